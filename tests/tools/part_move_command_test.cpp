// The part move: direction indices, the marker's offset, the move file's
// layout, and the command from the pick of a pipe through the hand-over to
// the check after the 2D application's answer, against a block whose
// clearance is known in closed form.
#include "tools/part_move_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/file_state.h"
#include "interference/result_record.h"
#include "platform/hand_back.h"
#include "platform/messages.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "tests/interference/straight_solids_support.h"
#include "tests/parts/drawing_network_support.h"
#include "tools/tool_link.h"

namespace {

using drawingtest::DrawingFixture;

// ---- Plain pieces ---------------------------------------------------------------------

TEST(PartMoveDirectionTest, IndicesWrapIntoTheSixDirections) {
  // The remainder in C++ keeps the sign of its left side, so -7 % 6 is -1 and needs another 6 to
  // reach 5. The rows for -1 and -7 pin that down, 6 and 8 the wrap at the upper end.
  const struct {
    int index;
    int normalised;
    Point3d direction;
  } cases[] = {
      {-1, 5, {0, 0, 1}}, {-7, 5, {0, 0, 1}}, {0, 0, {1, 0, 0}},  {3, 3, {0, -1, 0}},
      {6, 0, {1, 0, 0}},  {8, 2, {0, 1, 0}},  {4, 4, {0, 0, -1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizeMoveDirection(c.index), c.normalised) << c.index;
    Point3d direction{}, second{};
    MoveDirectionVectors(c.index, &direction, &second);
    EXPECT_EQ(direction.x, c.direction.x) << c.index;
    EXPECT_EQ(direction.y, c.direction.y) << c.index;
    EXPECT_EQ(direction.z, c.direction.z) << c.index;
  }
}

class PartMoveMarkerTest : public DrawingFixture {};

// The marker moves against the ray, by half the section plus 325: 50 + 325 = 375 for the cylinder,
// 80 / 2 + 325 = 365 for the box. With a vertical axis x moves as well as z, each by the full 375
// and not by a share of the diagonal.
TEST_F(PartMoveMarkerTest, TheMarkerLeavesThePartBySectionAnd325TowardsTheViewer) {
  Index* cylinder = Make(kClassPipe, 9);
  const SCircle2 c = straightsolid::Cylinder({0, 0, 0}, {0, 100, 0}, 50, {1, 0, 0});
  ASSERT_EQ(AddSubrecords(cylinder, kKindScircle2, {&c}), 0);
  Index* box = Make(kClassPipe, 9);
  const SRectangle2 b = straightsolid::Box({0, 0, 0}, {100, 0, 0}, {0, 1, 0}, 40, 80);
  ASSERT_EQ(AddSubrecords(box, kKindSrectangle2, {&b}), 0);
  Index* bare = Make(kClassPipe, 9);
  const struct {
    const char* name;
    const Index* figure;
    Point3d ray;
    Point3d axis;
    bool found;
    Point3d marker;  // from (10, 20, 30)
  } cases[] = {
      {"a cylinder seen from above", cylinder, {0, 0, -1}, {0, 1, 0}, true, {10, 20, 30 + 375}},
      {"seen from below", cylinder, {0, 0, 1}, {0, 1, 0}, true, {10, 20, 30 - 375}},
      {"a box: half its height", box, {0, 0, -1}, {1, 0, 0}, true, {10, 20, 30 + 365}},
      {"a vertical axis moves x too", cylinder, {-1, 0, -1}, {0, 0, 1}, true, {10 + 375, 20, 30 + 375}},
      {"upside down, ray along +x", cylinder, {1, 0, -1}, {0, 0, -1}, true, {10 - 375, 20, 30 + 375}},
      {"no solid: 325 all the same", bare, {0, 0, -1}, {0, 1, 0}, false, {10, 20, 30 + 325}},
  };
  for (const auto& k : cases) {
    Point3d marker{10, 20, 30};
    // The result tells whether a solid gave the section. It does not tell whether the marker
    // moved: the bare figure returns false and still gets its 325.
    EXPECT_EQ(OffsetMarkerPoint(k.figure, k.ray, k.axis, &marker), k.found) << k.name;
    EXPECT_DOUBLE_EQ(marker.x, k.marker.x) << k.name;
    EXPECT_DOUBLE_EQ(marker.y, k.marker.y) << k.name;
    EXPECT_DOUBLE_EQ(marker.z, k.marker.z) << k.name;
  }
}

// The move file's body read back by its layout.
struct PartMoveFileView {
  // Point, direction and distance in that order: 3 + 3 + 1 doubles.
  double values[7] = {};
  std::vector<std::string> sheets;
  std::vector<std::pair<Point3d, int64_t>> items;
  // The offset where reading stopped. Equal to the body's size, it shows that the counts and texts
  // account for every byte.
  size_t end = 0;
};

// Walks the body front to back: seven doubles, a 32-bit sheet count, the zero-terminated sheet
// names, a 32-bit item count, then the items. The names vary in length, so the second count has no
// fixed place and is found by stepping over them.
PartMoveFileView ReadMoveBody(const std::string& body) {
  PartMoveFileView view;
  // Copied rather than cast, here and below: behind the texts the numbers lie at arbitrary offsets
  // with no alignment.
  std::memcpy(view.values, body.data(), sizeof view.values);
  size_t at = 56;
  int32_t n = 0;
  std::memcpy(&n, body.data() + at, 4);
  at += 4;
  for (int32_t i = 0; i < n; ++i) {
    // The constructor stops at the terminating zero, so the text's size plus one leads to the next
    // name. An empty name still takes one byte.
    const std::string text(body.c_str() + at);
    view.sheets.push_back(text);
    at += text.size() + 1;
  }
  int32_t m = 0;
  std::memcpy(&m, body.data() + at, 4);
  at += 4;
  for (int32_t i = 0; i < m; ++i) {
    double xyz[3];
    int64_t element = 0;
    std::memcpy(xyz, body.data() + at, sizeof xyz);
    // Read as signed, so an element of all one bits comes out as -1.
    std::memcpy(&element, body.data() + at + 24, 8);
    view.items.push_back({{xyz[0], xyz[1], xyz[2]}, element});
    at += 32;
  }
  view.end = at;
  return view;
}

// The fixed 64 bytes are 7 x 8 for the doubles and 2 x 4 for the counts; an item is three doubles
// and a 64-bit element, 24 + 8 = 32.
TEST(PartMoveFileTest, TheBodyIs64BytesTheTextsAnd32PerItem) {
  MoveData data;
  data.point = {1, 2, 3};
  data.direction = {0, 0, 1};
  data.distance = 150;
  data.items = {{{4, 5, 6}, 77}, {{7, 8, 9}, ~uint64_t{0}}};
  const std::string none = data.Serialize();
  EXPECT_EQ(none.size(), 64u + 32 * 2);
  int32_t itemCount = 0;
  // Offset 60 is 56 for the doubles plus 4 for the sheet count, which is zero here.
  std::memcpy(&itemCount, none.data() + 60, 4);  // no sheet: the items follow at once
  EXPECT_EQ(itemCount, 2);

  // The three names cover plain text, multi-byte text and an empty name, which must keep its place
  // in the list. The expected size measures the converted text, as its byte count depends on the
  // encoding.
  data.sheets = {"1F", Jp("２階"), ""};
  const std::string body = data.Serialize();
  EXPECT_EQ(body.size(), 64u + (2 + 1) + (std::strlen(Jp("２階")) + 1) + (0 + 1) + 32 * 2);
  const PartMoveFileView view = ReadMoveBody(body);
  EXPECT_EQ(view.end, body.size());
  EXPECT_EQ(view.sheets, data.sheets);
  const double expected[7] = {1, 2, 3, 0, 0, 1, 150};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(view.values[i], expected[i]) << i;
  ASSERT_EQ(view.items.size(), 2u);
  EXPECT_EQ(view.items[0].second, 77);
  EXPECT_EQ(view.items[1].first.z, 9);
  EXPECT_EQ(view.items[1].second, -1);
}

// ---- The command ------------------------------------------------------------------------

constexpr double kPartMoveBlockTop = 100;
// With the block's top at 100, a pipe whose axis is at z has its bottom at z - 5, which gives the
// clearances below by simple subtraction.
constexpr double kPartMoveRadius = 5;

class PartMoveCommandTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    // The pending move lives outside the command objects, so one left by an earlier test would
    // change what Begin does here.
    ResetPartMoveState();
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char folder[] = "/tmp/vamo-a2-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    runtime_ = folder;
    const char* old = getenv("XDG_RUNTIME_DIR");
    // Copied at once, since the setenv below may invalidate the pointer. The flag beside it tells
    // an unset variable from an empty one, so that TearDown can restore either.
    oldRuntime_ = old ? old : "";
    hadRuntime_ = old != nullptr;
    setenv("XDG_RUNTIME_DIR", folder, 1);
    ToolLink link;
    // The file has to be read during the call: once the move is answered the command deletes it,
    // and a test looking afterwards would find nothing.
    link.send = [this](const std::string& target, const std::string& text) {
      // The file is the last quoted field, before "@OUT".
      const size_t end = text.rfind('"');
      // Searching back from just before the closing quote finds the quote that opens the same
      // field.
      const size_t begin = text.rfind('"', end - 1);
      std::string path = text.substr(begin + 1, end - begin - 1);
      // The suffix is there when the application is linked and absent otherwise, so it is cut off
      // only if found.
      if (path.size() > 4 && path.compare(path.size() - 4, 4, "@OUT") == 0) path.resize(path.size() - 4);
      std::ifstream in(path, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      sent_.push_back({target, text, bytes.str(), path});
      return answers_;
    };
    link.linked = [this] { return linked_; };
    SetToolLink(link);
    db_.SetDrawingInfo(12, "/plans/a.dwg", "a.dwg", {"1F", "2F"});
    db_.File().Title() = "a.dwg (3D) ";
  }
  void TearDown() override {
    // The link's functions hold a pointer to this fixture, so they are replaced before it goes
    // away.
    SetToolLink({});
    ResetPartMoveState();
    RemoveAllHandBackFiles();
    if (hadRuntime_)
      setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtime_);
    DrawingFixture::TearDown();
  }

  // A pipe part along y at height z on its route (linked to the element),
  // which lists it by `bziidx`.
  EntityId Pipe(uint64_t element, double z) {
    Index* route = Make(kClassRoute);
    Index* pipe = Make(kClassPipe, 9);
    // Both numbers are taken before any record is added, because the route and the pipe refer to
    // each other.
    const EntityId pipeId = Id(pipe), routeId = Id(route);
    PLine line{};
    line.s[1] = -100;
    line.s[2] = z;
    line.e[1] = 100;
    line.e[2] = z;
    EXPECT_EQ(AddSubrecords(route, kKindPline, {&line}), 0);
    EXPECT_EQ(AddSubrecords(route, kKindBziidx, {&pipeId}), 0);
    EXPECT_EQ(AddSubrecords(pipe, kKindIno, {&routeId}), 0);
    const SCircle2 c = straightsolid::Cylinder({0, -100, z}, {0, 100, z}, kPartMoveRadius, {1, 0, 0});
    EXPECT_EQ(AddSubrecords(pipe, kKindScircle2, {&c}), 0);
    // The element is linked to the route and not to the pipe, so a test that picks the pipe also
    // checks the way from the pipe to its route.
    db_.AddEntityLink(element, routeId);
    return pipeId;
  }
  // The block: x and y -50..50, z 0..100, in the interference colour.
  EntityId Block() {
    Index* block = Make(69);
    // The centre line runs at z 50; 100 across gives y -50..50 and 100 high gives z 0..100.
    const SRectangle2 b = straightsolid::Box({-50, 0, 50}, {50, 0, 50}, {0, 1, 0}, 100, kPartMoveBlockTop);
    EXPECT_EQ(AddSubrecords(block, kKindSrectangle2, {&b}), 0);
    AddTempColor(block, 1, 280);
    return Id(block);
  }
  // The interference record with the pairs at the positions.
  void Record(const std::vector<std::pair<EntityId, EntityId>>& pairs, const std::vector<Point3d>& positions) {
    Index* record = Make(kClassIntervention);
    int32_t number = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
      // Each pair is stored with the smaller number first, whatever order the caller gives;
      // expected pairs must be built the same way.
      const EntityId a = std::min(pairs[i].first, pairs[i].second);
      const EntityId b = std::max(pairs[i].first, pairs[i].second);
      const double loc[3] = {positions[i].x, positions[i].y, positions[i].z};
      ++number;
      // A hit adds one number, two entity numbers, two strings and one position. StoredPairs
      // relies on this: hit 2 owns entity numbers 3 and 4.
      ASSERT_EQ(AddSubrecords(record, kKindNumber, {&number}), 0);
      ASSERT_EQ(AddSubrecords(record, kKindIno, {&a, &b}), 0);
      ASSERT_EQ(AddSubrecords(record, kKindString, {"a", "b"}), 0);
      ASSERT_EQ(AddSubrecords(record, kKindLoc, {loc}), 0);
    }
  }
  static std::vector<std::pair<EntityId, EntityId>> StoredPairs() {
    std::vector<std::pair<EntityId, EntityId>> pairs;
    // No record at all reads as no pairs.
    Index* record = FindInterventionRecord();
    if (!record) return pairs;
    for (int32_t hit = 1; hit <= CountSubrecords(record, kKindNumber); ++hit) {
      EntityId a = 0, b = 0;
      EXPECT_EQ(GetSubrecord(record, kKindIno, 2 * hit - 1, &a), 0);
      EXPECT_EQ(GetSubrecord(record, kKindIno, 2 * hit, &b), 0);
      pairs.push_back({a, b});
    }
    return pairs;
  }
  // The 2D application moved the pipe up by `rise`: its new version.
  static void Raise(EntityId pipe, double rise) {
    // The change is made on a copy that is then added to the store, and the tests go on using the
    // same entity number for the raised pipe.
    Index* copy = nullptr;
    ASSERT_EQ(CopyEntityByNumber(pipe, &copy), 0);
    SCircle2 c{};
    ASSERT_EQ(GetSubrecord(copy, kKindScircle2, 1, &c), 0);
    // Both ends rise alike, which keeps the axis level and the clearance the same along the pipe.
    c.s[0].o[2] += rise;
    c.s[1].o[2] += rise;
    ASSERT_EQ(SetSubrecords(copy, kKindScircle2, {&c}), 0);
    ASSERT_EQ(AddEntityChain(copy), 0);
  }

  struct Sent {
    std::string target, text, file, path;
  };
  std::string runtime_, oldRuntime_;
  bool hadRuntime_ = false;
  bool answers_ = true;
  bool linked_ = true;
  std::vector<Sent> sent_;
};

TEST_F(PartMoveCommandTest, APickedPipeIsMovedOffItsPartnerAndTheAnswerFreesThePair) {
  // The pipe's bottom 10 below the block's top: it must rise 10.1.
  const double z = kPartMoveBlockTop - 10 + kPartMoveRadius;
  const EntityId pipe = Pipe(40, z);
  const EntityId block = Block();
  // A second pair that has nothing to do with the move; it must outlive the check that removes the
  // first.
  Index* a = Make(59);
  Index* b = Make(59);
  const EntityId other1 = Id(a), other2 = Id(b);
  Record({{pipe, block}, {other1, other2}}, {{0, 0, 100}, {500, 500, 0}});
  StoreAll();

  RecordingMessages messages;
  {
    UCmd_T_BuzaiMove command;
    ASSERT_EQ(command.Begin(false), 1);
    // The pick is on top of the pipe, at z + 5 = 100, looking straight down.
    command.SetPick(pipe, {0, 20, z + 5}, {0, 0, -1});
    command.GetBar()->m_nDirection = -1;  // up, once normalised
    ASSERT_EQ(command.Execute(0), 1);
    EXPECT_EQ(command.GetBar()->m_nState, UCmdBar_T_BuzaiMove::kStateDistance);
    EXPECT_EQ(command.GetBar()->m_nDirection, 5);
    EXPECT_EQ(command.Element(), 40u);
    EXPECT_EQ(command.Moved(), std::set<uint64_t>{pipe});
    EXPECT_EQ(command.Partners(), std::set<uint64_t>{block});
    EXPECT_FALSE(command.m_bPick3D);  // picks wait while the distance is asked
    EXPECT_EQ(StoredTempColors(pipe), (std::vector<std::pair<int32_t, int32_t>>{{3, 281}}));
    ASSERT_TRUE(command.GetBar()->m_bHasClearance);
    // The axis is at 95 and the bottom at 90, so 10 brings it level with the block's top at 100
    // and the remaining 0.1 is the gap kept.
    EXPECT_DOUBLE_EQ(command.GetBar()->m_dForward, 10.1);
    // Backward distances are negative. Going down, the pipe's top at 100 has to pass the block's
    // underside at 0, so the way is longer than 100.
    EXPECT_LT(command.GetBar()->m_dBackward, -(z + kPartMoveRadius));

    command.GetBar()->m_dDistance = 12;
    command.GetBar()->m_nState = UCmdBar_T_BuzaiMove::kStateSend;
    ASSERT_EQ(command.Execute(0), 1);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].target, "APP_VAMO_2D:BZIMOVE");
    EXPECT_EQ(sent_[0].text, "[THRDCON(102,\"/plans/a.dwg\",\"12\",\"" + sent_[0].path + "@OUT\")]");
    EXPECT_FALSE(std::filesystem::exists(sent_[0].path));  // answered: read and gone
    const std::string& file = sent_[0].file;
    ASSERT_GE(file.size(), 4u);
    uint32_t length = 0;
    std::memcpy(&length, file.data(), 4);
    // The leading length does not count its own four bytes. Each two-letter sheet name takes 3
    // with its zero, and there is one item: 64 + 3 + 3 + 32 = 102.
    EXPECT_EQ(length, 64u + 3 + 3 + 32);
    ASSERT_EQ(file.size(), 4u + length);
    const PartMoveFileView view = ReadMoveBody(file.substr(4));
    const double expected[7] = {0, 20, z + 5, 0, 0, 1, 12};
    for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(view.values[i], expected[i]) << i;
    EXPECT_EQ(view.sheets, (std::vector<std::string>{"1F", "2F"}));
    ASSERT_EQ(view.items.size(), 1u);
    EXPECT_EQ(view.items[0].second, 40);
    EXPECT_EQ(view.items[0].first.y, -100);  // the route's start
    EXPECT_EQ(PendingMoveTarget(), "a.dwg (3D) ");
    EXPECT_EQ(GetPendingMove().element, 40u);
    EXPECT_EQ(GetPendingMove().partners, std::set<uint64_t>{block});
    command.End(true);
    EXPECT_TRUE(StoredTempColors(pipe).empty());
    EXPECT_TRUE(ShowsMovePreview(&db_));  // the ruler stays for the answer
  }

  // The answer: the pipe came up by 12, the read emptied the target and
  // starts the command again.
  Raise(pipe, 12);
  // Must come before Begin: a target still set makes it ask about the waiting move instead of
  // going straight to the check.
  PendingMoveTarget().clear();
  UCmd_T_BuzaiMove again;
  // Begin does the check. The bottom is now at 90 + 12 = 102, clear of the block, so the pair and
  // the block's colour go and no new clearance is offered.
  ASSERT_EQ(again.Begin(false), 1);
  EXPECT_TRUE(messages.Boxes().empty());
  EXPECT_FALSE(again.GetBar()->m_bHasClearance);
  EXPECT_EQ(StoredPairs(),
            (std::vector<std::pair<EntityId, EntityId>>{{std::min(other1, other2), std::max(other1, other2)}}));
  EXPECT_TRUE(StoredTempColors(block).empty());
  EXPECT_EQ(GetPendingMove().element, 0u);
}

TEST_F(PartMoveCommandTest, AnAnswerThatLeavesThePairsMeetingKeepsThemAndTheirColour) {
  const double z = kPartMoveBlockTop - 10 + kPartMoveRadius;
  const EntityId pipe = Pipe(41, z);
  const EntityId block = Block();
  Record({{pipe, block}}, {{0, 0, 100}});
  StoreAll();
  Raise(pipe, 4);  // not far enough
  // Another drawing's move is not checked here.
  const Database other;
  // The pending move names the drawing it belongs to. With another drawing's address Begin starts
  // normally but leaves the move as it is.
  GetPendingMove() = {41, {pipe}, {block}, {0, 0, 1}, &other};
  {
    UCmd_T_BuzaiMove elsewhere;
    ASSERT_EQ(elsewhere.Begin(false), 1);
    EXPECT_FALSE(elsewhere.GetBar()->m_bHasClearance);
    EXPECT_EQ(GetPendingMove().element, 41u);
  }
  GetPendingMove().drawing = &db_;
  UCmd_T_BuzaiMove command;
  ASSERT_EQ(command.Begin(false), 1);
  ASSERT_TRUE(command.GetBar()->m_bHasClearance);
  // The bottom stands at 90 + 4 = 94, so 6 are still missing, plus the gap of 0.1.
  EXPECT_DOUBLE_EQ(command.GetBar()->m_dForward, 6.1);
  EXPECT_EQ(StoredPairs().size(), 1u);
  EXPECT_EQ(StoredTempColors(block), (std::vector<std::pair<int32_t, int32_t>>{{1, 280}}));
  // The check uses up the pending move even when the pair still meets.
  EXPECT_EQ(GetPendingMove().element, 0u);
}

// A target that is not empty marks a move as waiting. No makes Begin return 0 and keeps the
// target; Yes clears it and the command starts.
TEST_F(PartMoveCommandTest, AMoveWaitingForItsAnswerAsksAtTheNextStart) {
  RecordingMessages messages;
  PendingMoveTarget() = "a.dwg (3D) ";
  {
    messages.ScriptAnswers({kIdNo});
    UCmd_T_BuzaiMove command;
    EXPECT_EQ(command.Begin(false), 0);
    EXPECT_EQ(PendingMoveTarget(), "a.dwg (3D) ");
  }
  messages.ScriptAnswers({kIdYes});
  UCmd_T_BuzaiMove command;
  EXPECT_EQ(command.Begin(false), 1);
  EXPECT_TRUE(PendingMoveTarget().empty());
  ASSERT_EQ(messages.Boxes().size(), 2u);
  EXPECT_EQ(messages.MessageBarUtf8().size(), 1u);
}

TEST_F(PartMoveCommandTest, RefusedFiguresAndUnansweredMovesLeaveNothingPending) {
  Index* surface = Make(kClassSurface, 84);  // not a part's surface
  const EntityId refused = Id(surface);
  Index* unlinked = Make(kClassSurface, 85);  // no element
  const EntityId noElement = Id(unlinked);
  Index* part = Make(kClassPart, 92);
  Index* member = Make(kClassPart, 92);
  Chain({part, member});
  // The frame's second row points to -x, while the part's axis is expected to point to +x, the
  // opposite way.
  const Mat3Record frame{{{0, 0, 0}, {-1, 0, 0}, {0, 0, -1}}};
  ASSERT_EQ(AddSubrecords(member, kKindMat3, {&frame}), 0);
  db_.AddEntityLink(60, Id(member));
  const EntityId partId = Id(part), memberId = Id(member);
  StoreAll();
  RecordingMessages messages;
  UCmd_T_BuzaiMove command;
  ASSERT_EQ(command.Begin(false), 1);
  for (const EntityId id : {refused, noElement}) {
    command.SetPick(id, {0, 0, 0}, {0, 0, -1});
    // A refused pick does not end the command: Execute still returns 1, the state stays at picking
    // and one message box is shown for each figure.
    ASSERT_EQ(command.Execute(0), 1);
    EXPECT_EQ(command.GetBar()->m_nState, UCmdBar_T_BuzaiMove::kStatePick);
    EXPECT_TRUE(command.Moved().empty());
  }
  EXPECT_EQ(messages.Boxes().size(), 2u);

  // A 3D part takes its element and frame from the member that carries the
  // link: both are highlighted and moved.
  command.SetPick(partId, {0, 0, 0}, {0, 0, -1});
  ASSERT_EQ(command.Execute(0), 1);
  EXPECT_EQ(command.Element(), 60u);
  EXPECT_EQ(command.Moved(), (std::set<uint64_t>{partId, memberId}));
  EXPECT_DOUBLE_EQ(command.PartAxis().x, 1);

  // Sending without a preview writes a zero direction; both members share
  // one element and so give one item. Unlinked: no "@OUT".
  linked_ = false;
  answers_ = false;
  // Setting the state directly skips the distance step, so no direction has been chosen when the
  // file is written.
  command.GetBar()->m_nState = UCmdBar_T_BuzaiMove::kStateSend;
  EXPECT_EQ(command.Execute(0), 0);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].text.substr(sent_[0].text.size() - 7), ".txt\")]");
  // The first four bytes are the length, which ReadMoveBody does not expect.
  const PartMoveFileView view = ReadMoveBody(sent_[0].file.substr(4));
  EXPECT_EQ(view.values[3], 0);
  EXPECT_EQ(view.values[4], 0);
  EXPECT_EQ(view.values[5], 0);
  EXPECT_EQ(view.items.size(), 1u);
  EXPECT_TRUE(PendingMoveTarget().empty());
  EXPECT_EQ(GetPendingMove().element, 0u);
  EXPECT_TRUE(std::filesystem::exists(sent_[0].path));  // kept for a late reader until exit
}

}  // namespace
