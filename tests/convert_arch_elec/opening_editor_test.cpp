// The opening editors' bookkeeping: what they collect of boards and
// openings, how openings are matched to boards, and what an update does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert_arch_elec/opening_editors.h"
#include "document/database.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "opening_test_support.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"

namespace {

using namespace openingtest;

// Each test hands entities to an editor, then gives them to chain_, which frees them afterwards.
// The editor copies the primitives but holds the board itself by pointer, so a kept wall must
// outlive the updates that rebuild it.
class OpeningEditorTest : public OpeningFixture {
 protected:
  void TearDown() override {
    // The debug mode is set through a free function and outlasts the fixture, so it is reset here
    // for tests that switched it on.
    SetDebugMode(0);
    OpeningFixture::TearDown();
  }
  // A wall 10000 long, 200 thick and 3000 high along x.
  Index* Wall() {
    // The box is centred at z = 1500, the value the frame tests compare against.
    const SRectangle2 box = BoxAlongX(0, 10000, -100, 100, 0, 3000);
    return Member(86, kKindSrectangle2, {&box});
  }
  Index* Window(double x0, double x1) {
    // The depth of 600 (y from -300 to 300) passes right through the 200 thick wall, and z from
    // 1000 to 2000 leaves wall above and below.
    const SRectangle2 box = BoxAlongY(x0, x1, -300, 300, 1000, 2000);
    return Member(90, kKindSrectangle2, {&box});
  }
  // The wall (element 1) with a window (element 2) in its middle, both
  // handed to the editor; the wall is returned.
  Index* AddWallAndWindow(OpenWall* walls) {
    // The editor sees each entity before Keep links it. Keep sets the entity's neighbours in
    // chain_, while AddWall also takes in an opening that follows the board in its chain.
    Index* wall = Wall();
    walls->AddWall(1, 0.0, wall, nullptr);
    Keep(wall);
    Index* window = Window(4000, 6000);
    walls->AddOpening(2, window);
    Keep(window);
    return wall;
  }
};

TEST_F(OpeningEditorTest, UpdateWithNothingPendingDoesNothing) {
  RecordingMessages messages;
  SetDebugMode(1);
  OpenWall walls;
  OpenSlab slabs;
  EXPECT_FALSE(walls.UpdateOpenings(&chain_, TessellationSettings{}));
  EXPECT_FALSE(slabs.UpdateOpenings(&chain_, TessellationSettings{}));
  // Debug mode is on, so this also shows that an idle update returns before any progress or
  // message bar output.
  EXPECT_TRUE(messages.Events().empty());
}

TEST_F(OpeningEditorTest, CollectingKeepsCopiesOfTheKindsOfTheEditor) {
  OpenWall walls;
  // A wall opening keeps its boxes and cylinders; faces stay behind.
  const SRectangle2 box = BoxAlongY(4000, 6000, -300, 300, 1000, 2000);
  const SCircle2 round = CylinderAlongY(8000, 1500, 300, -300, 300);
  const FaceRecord face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  Index* body = Member(90, kKindSrectangle2, {&box});
  ASSERT_EQ(AddSubrecords(body, kKindScircle2, {&round}), 0);
  ASSERT_EQ(AddSubrecords(body, kKindSpolyline, {&face.poly}), 0);
  walls.AddOpening(7, body);
  Keep(body);
  ASSERT_EQ(walls.Openings().count(7), 1u);
  const std::vector<SubrecordNode*>& kept = walls.Openings().at(7)->primitives;
  // Three records went in and two come out, boxes before cylinders.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]->kind, static_cast<uint32_t>(kKindSrectangle2));
  EXPECT_EQ(kept[1]->kind, static_cast<uint32_t>(kKindScircle2));
  // Different data pointers show that the record has its own copy and does not depend on the
  // entity's subrecords.
  EXPECT_NE(kept[0]->data, body->firstSubrecord->data);

  // Re-adding the number replaces the record; it is pending once.
  Index* other = Window(100, 200);
  walls.AddOpening(7, other);
  Keep(other);
  ASSERT_EQ(walls.Openings().at(7)->primitives.size(), 1u);
  const auto* again = static_cast<const SRectangle2*>(walls.Openings().at(7)->primitives[0]->data);
  // The centre of 100 to 200 is 150; the first window's would be 5000, so the record was replaced
  // and not extended.
  EXPECT_DOUBLE_EQ(again->s[0].o[0], 150.0);
  EXPECT_EQ(walls.PendingKeys(), std::set<uint64_t>{7});

  // An opening figure without an opening body gives an empty record.
  Index* stray = Wall();
  walls.AddOpening(8, stray);
  Keep(stray);
  EXPECT_TRUE(walls.Openings().at(8)->primitives.empty());
}

TEST_F(OpeningEditorTest, BoardsTakeColourAngleAndTheFrame) {
  OpenWall walls;
  SRectangle2 box = BoxAlongX(0, 10000, -100, 100, 0, 3000);
  // The colour sits above the low five bits. The flag at bit 30 and the low bits 0x3 are set as
  // well, so reading back 123 proves that both are masked off.
  box.sur[0] = (123u << 5) | 0x40000000u | 0x3u;
  Index* wall = Member(86, kKindSrectangle2, {&box});
  walls.AddWall(1, 30.0, wall, nullptr);
  Keep(wall);
  const OpeningBase::BoardData& record = *walls.Boards().at(1);
  EXPECT_EQ(record.colour, 123);
  EXPECT_DOUBLE_EQ(record.angle, 30.0);
  EXPECT_EQ(record.boardEntity, wall);
  EXPECT_EQ(record.primitives.size(), 1u);

  // After SetDrawingFrame the copies are taken into the drawing's frame;
  // the earlier one stays as it was.
  Matrix4d forward;
  Matrix4d backward;
  // The same offset with sign 1 and then -1 gives a matrix and its inverse; the editor needs both
  // to collect in one frame and write back in the other.
  MatrixTranslate(Point3d{0, 0, 500}, 1, &forward);
  MatrixTranslate(Point3d{0, 0, 500}, -1, &backward);
  walls.SetDrawingFrame(forward, backward);
  Index* window = Window(4000, 6000);
  walls.AddOpening(2, window);
  Keep(window);
  const auto* moved = static_cast<const SRectangle2*>(walls.Openings().at(2)->primitives[0]->data);
  // The window's centre z of 1500 is lifted by 500. The wall was collected before the frame was
  // set, so it keeps 1500.
  EXPECT_DOUBLE_EQ(moved->s[0].o[2], 2000.0);
  const auto* still = static_cast<const SRectangle2*>(walls.Boards().at(1)->primitives[0]->data);
  EXPECT_DOUBLE_EQ(still->s[0].o[2], 1500.0);
}

TEST_F(OpeningEditorTest, UpdateMatchesOpeningsAndRebuildsTheirBoards) {
  RecordingMessages messages;
  SetDebugMode(1);
  OpenWall walls;
  Index* wall = Wall();
  walls.AddWall(1, 0.0, wall, nullptr);
  Keep(wall);
  Index* inside = Window(4000, 6000);
  walls.AddOpening(2, inside);
  Keep(inside);
  // Touching the wall's end counts as meeting.
  Index* touching = Window(10000, 11000);
  walls.AddOpening(3, touching);
  Keep(touching);
  Index* away = Window(20000, 21000);
  walls.AddOpening(4, away);
  Keep(away);

  EXPECT_TRUE(walls.UpdateOpenings(&chain_, TessellationSettings{}));
  EXPECT_EQ(walls.BoardOpenings().at(1), (std::set<uint64_t>{2, 3}));
  EXPECT_TRUE(walls.PendingKeys().empty());
  // The update lets go of the board pointer, so a later rebuild has to get the board from the
  // drawing.
  EXPECT_EQ(walls.Boards().at(1)->boardEntity, nullptr);
  EXPECT_EQ(CountKind(wall, kKindSrectangle2), 0);
  EXPECT_GT(CountKind(wall, kKindSpolyline), 0);
  EXPECT_EQ(walls.ClassifyKey(1), 0);
  EXPECT_EQ(walls.ClassifyKey(2), 1);
  // Opening 4 was collected but met no board, and is classed apart from the matched opening 2.
  EXPECT_EQ(walls.ClassifyKey(4), 2);

  int total = -1, ends = 0;
  for (const auto& e : messages.Events()) {
    if (e.type == RecordingMessages::Event::ProgressStart) total = e.total;
    if (e.type == RecordingMessages::Event::ProgressEnd) ++ends;
  }
  // Four keys were pending: wall 1 and openings 2, 3 and 4.
  EXPECT_EQ(total, 4);
  EXPECT_EQ(ends, 1);
  const std::vector<std::string> bar = messages.MessageBarUtf8();
  ASSERT_EQ(bar.size(), 1u);
  // The opening total of 3 includes the one that met no wall; the last two counts cover only the
  // single wall that was matched and rebuilt.
  EXPECT_EQ(bar[0], "【開口部の編集】壁の合計：1, 建具の合計：3, 対象の壁数：1, 今回更新した壁数：1\r\n");
}

TEST_F(OpeningEditorTest, WithoutAPairTestOnlyFacesMeet) {
  // This removes the test installed by the fixture. Box against box then finds no contact,
  // although the window runs through the wall.
  SetPrimitivePairTest(nullptr);
  OpenWall walls;
  Index* wall = AddWallAndWindow(&walls);
  EXPECT_TRUE(walls.UpdateOpenings(&chain_, TessellationSettings{}));
  // The wall still gets an entry in the map, with an empty set.
  EXPECT_TRUE(walls.BoardOpenings().at(1).empty());
  // The wall had no opening and stays as built.
  EXPECT_EQ(CountKind(wall, kKindSrectangle2), 1);
}

TEST_F(OpeningEditorTest, RemovingAnOpeningMarksItsBoardsPending) {
  OpenWall walls;
  AddWallAndWindow(&walls);
  // This update empties the pending set, so the key found there later can only come from the
  // removal.
  ASSERT_TRUE(walls.UpdateOpenings(&chain_, TessellationSettings{}));
  ASSERT_EQ(walls.BoardOpenings().at(1), std::set<uint64_t>{2});

  walls.RemoveElement(2);
  EXPECT_EQ(walls.Openings().count(2), 0u);
  EXPECT_TRUE(walls.BoardOpenings().at(1).empty());
  EXPECT_EQ(walls.PendingKeys(), std::set<uint64_t>{1});

  // Removing a board keeps its entry of the board-to-openings map.
  walls.RemoveElement(1);
  EXPECT_EQ(walls.Boards().count(1), 0u);
  EXPECT_EQ(walls.BoardOpenings().count(1), 1u);
  // An unknown number changes nothing.
  walls.RemoveElement(99);
  // Key 1 stays pending even though its board has been removed.
  EXPECT_EQ(walls.PendingKeys(), std::set<uint64_t>{1});
}

TEST_F(OpeningEditorTest, BoardsOfEarlierUpdatesAreFetchedFromTheDrawing) {
  Database db;
  Index* stored = Wall();
  ASSERT_NE(stored, nullptr);
  SetCurrentDatabase(&db);
  ASSERT_EQ(AssignEntityNumbers(stored), 0);
  ASSERT_EQ(AddEntityChain(stored), 0);
  // The link from element 1 to the stored entity is how the editor finds the board once it no
  // longer holds a pointer.
  db.AddEntityLink(1, EntityIdOf(*stored));

  // The drawing's frame lifts everything by 500; rebuilt boards go back.
  OpenWall walls;
  Matrix4d forward;
  Matrix4d backward;
  MatrixTranslate(Point3d{0, 0, 500}, 1, &forward);
  MatrixTranslate(Point3d{0, 0, 500}, -1, &backward);
  walls.SetDrawingFrame(forward, backward);
  Index* wall = Wall();
  walls.AddWall(1, 0.0, wall, nullptr);
  Keep(wall);
  ASSERT_TRUE(walls.UpdateOpenings(&chain_, TessellationSettings{}));  // nothing to cut yet

  Index* window = Window(4000, 6000);
  walls.AddOpening(2, window);
  Keep(window);
  // Taken after Keep, which itself changes the head of the chain; a different head after the
  // update is therefore the rebuilt copy.
  Index* before = chain_;
  ASSERT_TRUE(walls.UpdateOpenings(&chain_, TessellationSettings{}));
  Index* copy = chain_;
  ASSERT_NE(copy, before);
  EXPECT_EQ(copy->classNo, 58);
  EXPECT_EQ(CountKind(copy, kKindSrectangle2), 0);
  EXPECT_GT(CountKind(copy, kKindSpolyline), 0);
  std::vector<uint64_t> links;
  db.GetEntityLinks(1, &links);
  // The copy's id replaces the stored wall's in the links of element 1, so the next fetch finds
  // the copy.
  EXPECT_EQ(links, std::vector<uint64_t>{EntityIdOf(*copy)});
  for (const WrittenFace& w : ReadWrittenFaces(copy)) {
    for (const Point3d& p : w.face.points) {
      // Faces left in the lifted frame would span z from 500 to 3500 and fail the upper bound.
      EXPECT_GT(p.z, -1e-3);
      EXPECT_LT(p.z, 3000 + 1e-3);
    }
  }

  // Once the copy is stored, removing the opening fetches the board once
  // more: it gets the faces it was collected with, back in the drawing's
  // frame.
  ASSERT_EQ(UnlinkEntity(&chain_, copy), 0);
  ASSERT_EQ(AddEntityChain(copy), 0);
  walls.RemoveElement(2);
  ASSERT_TRUE(walls.UpdateOpenings(&chain_, TessellationSettings{}));
  Index* plain = chain_;
  ASSERT_NE(plain, copy);
  const std::vector<SRectangle2> boxes = facetest::ReadBoxes(plain);
  ASSERT_EQ(boxes.size(), 1u);
  // The collected box was centred at z = 2000 in the lifted frame; taking off 500 gives 1500
  // again.
  EXPECT_DOUBLE_EQ(boxes[0].s[0].o[2], 1500.0);
  EXPECT_EQ(CountKind(plain, kKindSpolyline), 0);
  // The database is local to this test, so it must stop being the current one before it is
  // destroyed.
  SetCurrentDatabase(nullptr);
}

TEST_F(OpeningEditorTest, OwnOpeningsAndPieceCountsAreKept) {
  OpenWall walls;
  const FaceRecord face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  const SRectangle2 box = BoxAlongY(4000, 6000, -300, 300, 1000, 2000);
  Index* board = Member(89, kKindSpolyline, {&face.poly});
  Index* own = Member(90, kKindSpolyline, {&face.poly, &face.poly});
  ASSERT_EQ(AddSubrecords(own, kKindSrectangle2, {&box}), 0);
  // The board's own opening is passed as the next entity in the chain, so the two are linked by
  // hand before AddWall.
  board->next = own;
  own->prev = board;
  const std::vector<int> counts = {2};
  walls.AddWall(5, 0.0, board, &counts);
  const OpeningBase::BoardData& record = *walls.Boards().at(5);
  EXPECT_EQ(record.boardEntity, board);
  ASSERT_NE(record.ownOpening, nullptr);
  // The two faces are kept, in line with the piece count of 2, and the box is left out; AddOpening
  // does the reverse.
  EXPECT_EQ(record.ownOpening->primitives.size(), 2u);
  EXPECT_EQ(record.pieceCounts, counts);
  EXPECT_EQ(record.colour, 0);
  // The hand-made links are undone first because Keep puts each entity into chain_ separately;
  // otherwise the opening would be linked in twice.
  board->next = nullptr;
  own->prev = nullptr;
  Keep(board);
  Keep(own);
}

}  // namespace
