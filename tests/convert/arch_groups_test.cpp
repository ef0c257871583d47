// Architecture group figures through the converter: walls, slabs and beams
// cut into one solid whose triangles are kept in the part store (closed,
// of the analytic volume), the faces of every layer group when the cut is
// not made, the opening pieces handed to the opening editor, colours and
// source texts, the figure drawn as lines when a group gives no face, and
// store failures.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "convert/architecture_converter.h"
#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "convert_arch_elec/brep_difference.h"
#include "convert_arch_elec/opening_editors.h"
#include "document/database.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "platform/color_palette.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/arch_test_support.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/temp_folder.h"

namespace {

using archtest::ColourOf;
using archtest::LayerOf;

// These numbers index the converter's layer table. They need to differ from one another because
// the tests tell layer groups apart by them; the layer names come from PrepareConverter.
constexpr uint32_t kWallLayer2D = 3;
constexpr uint32_t kWallLayer2DSecond = 4;
constexpr uint32_t kOpeningLayer2D = 5;
constexpr uint32_t kOtherLayer2D = 6;

// The points are kept exactly as given and no closing point is added. No fill is set here, so the
// colours expected for such records come from the converter's own choice and not from a fill; the
// colour test sets a fill afterwards on the returned record.
ArchGroupRecord Record(uint32_t layer2d, const FPointArray& points) {
  ArchGroupRecord record;
  record.layer = layer2d;
  record.lineWidth = 0.5;
  record.lineColor = MakeRenderColor(0, 0, 255);
  record.points = points;
  return record;
}

// The six faces of an axis-aligned box as outline records, each with its
// own corners as the 2D application writes them.
std::vector<ArchGroupRecord> BoxRecords(uint32_t layer2d, const FPoint& lo, const FPoint& hi) {
  // Corners 0 to 3 go round the bottom counterclockwise seen from above, and corner i + 4 lies
  // straight above corner i.
  const FPoint c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                       {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  // Each face runs counterclockwise seen from outside the box, so its normal points outward.
  // Neighbouring faces therefore pass their common edge in opposite directions: the bottom closes
  // with 1 to 0, while the side at lo.y starts with 0 to 1. Reversing one quad would break this
  // for all four of its edges.
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  std::vector<ArchGroupRecord> out;
  // One box gives six records in the order bottom, top, then the four sides. Tests that move
  // records to another layer or set piece breaks count on that order and number.
  for (const auto& q : quads) out.push_back(Record(layer2d, {c[q[0]], c[q[1]], c[q[2]], c[q[3]]}));
  return out;
}

// Appending at the end keeps the indices of the records already there, which the piece breaks in
// the tests depend on.
void Append(std::vector<ArchGroupRecord>* to, const std::vector<ArchGroupRecord>& more) {
  to->insert(to->end(), more.begin(), more.end());
}

// Builds a figure with a single attribute, owned by the caller. The piece breaks are indices into
// the records, each the first record of an opening piece; the default is no breaks. The element
// number also decides the name of a stored shape, so figure 77 is looked up as "$77".
std::unique_ptr<OTEntityProperty> GroupFigure(uint64_t element, const std::string& category,
                                              const std::vector<ArchGroupRecord>& records,
                                              const std::vector<int>& pieceBreaks = {}) {
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = kArchGroupAttributeKind;
  figure->category = 4;
  figure->elementNumber = element;
  auto attribute = std::make_unique<ArchGroupAttribute>();
  attribute->records = records;
  attribute->pieceBreaks = pieceBreaks;
  attribute->category = category;
  figure->attributes.push_back(std::move(attribute));
  return figure;
}

// A wall 4000 long, 200 thick, 3000 high; a door through it.
const FPoint kWallLo(0, 0, 0);
const FPoint kWallHi(4000, 200, 3000);
// The door starts at the floor and takes the full thickness, y from 0 to 200, so three of its
// faces lie in the planes of wall faces. The cut has to cope with these touching planes, not just
// with a hole inside the solid.
const FPoint kDoorLo(1000, 0, 0);
const FPoint kDoorHi(2000, 200, 2000);
// The leading 4000.0 makes the product a double: 2,400,000,000 would not fit a 32-bit int. Less
// the door's 400,000,000, the cut wall should hold 2,000,000,000.
const double kWallVolume = 4000.0 * 200 * 3000;
const double kDoorVolume = 1000.0 * 200 * 2000;

// Records 0 to 5 are the wall and 6 to 11 the door, so the wall's layer is the first group of the
// figure.
std::vector<ArchGroupRecord> WallWithDoor() {
  std::vector<ArchGroupRecord> records = BoxRecords(kWallLayer2D, kWallLo, kWallHi);
  Append(&records, BoxRecords(kOpeningLayer2D, kDoorLo, kDoorHi));
  return records;
}

std::string NameOf(const Index* e) {
  char* text = nullptr;
  if (GetSubrecord(e, kKindName, 1, &text) != 0) return "<none>";
  std::string out = EucToUtf8(text);
  DbFree(text);
  return out;
}

using EdgeKey = std::tuple<double, double, double, double, double, double>;

// Signed volume of stored triangles (positive when closed and outward),
// and whether every edge, start to end point as the vertex holds it, is
// met once the other way round.
double StoredVolume(const Database::PartRecords& shape, bool* closed) {
  // Sums a · (b × c) over the triangles, which is six times the signed volume of the tetrahedron
  // each one forms with the origin. On a closed surface the parts outside the solid cancel, so the
  // place of the origin does not matter. Triangles wound inward make the result negative.
  double six = 0.0;
  std::map<EdgeKey, int> edges;
  for (const Database::PartTriangle& t : shape.records) {
    const auto& a = t.v[0];
    const auto& b = t.v[1];
    const auto& c = t.v[2];
    six += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    // The edge's end point is read from the vertex's extra values and not from the next vertex, so
    // a wrong stored end point is noticed too. The keys compare exact doubles: corners that differ
    // by a rounding error count as different edges.
    for (const auto& v : t.v) ++edges[EdgeKey{v.x, v.y, v.z, v.extra[0], v.extra[1], v.extra[2]}];
  }
  *closed = !edges.empty();
  // An edge must occur once, and its reverse once. A lone triangle fails because no reverse
  // exists, and a triangle stored twice fails because its edges have a count of 2. A shape without
  // triangles has already been marked as not closed above.
  for (const auto& [key, count] : edges) {
    const auto& [x0, y0, z0, x1, y1, z1] = key;
    const auto back = edges.find(EdgeKey{x1, y1, z1, x0, y0, z0});
    if (count != 1 || back == edges.end() || back->second != 1) *closed = false;
  }
  return six / 6.0;
}

// Shared ground for the group tests: it names the 2D layers before conversion, and offers helpers
// to drop a result and to check a cut solid from its entity through to its triangles in the part
// store.
class ArchGroupsTest : public archtest::ArchConverterFixture {
 protected:
  // The middle file names the 2D layers.
  void PrepareConverter() override {
    // Four free drawing layers, as many as the 2D layers named below.
    converter_->Context().m_freeLayers = {20, 21, 22, 23};
    converter_->layers[kWallLayer2D].name = "Wall";
    converter_->layers[kWallLayer2DSecond].name = "Wall 2";
    converter_->layers[kOpeningLayer2D].name = "Wall Opening";
    converter_->layers[kOtherLayer2D].name = "Other";
  }

  // Frees the entities and then resets the head of the chain, which would otherwise point at freed
  // memory when the next conversion or Result() uses it. Loops over several figures call this so
  // that each case looks at its own entities.
  void ClearResult() {
    FreeEntityChain(converter_->Context().m_resultChain);
    converter_->Context().m_resultChain = nullptr;
  }
  // Expected layers go through the converter's own mapping, so the tests check which 2D layer an
  // entity came from without fixing its number in the drawing.
  int32_t DrawingLayer(uint32_t layer2d) { return converter_->MapLayerNumber(static_cast<int>(layer2d)); }

  // The cut solid of a one-solid result: its brep and stored triangles.
  void ExpectCutSolid(uint64_t element, double volume) {
    // A failed ASSERT in here leaves only this helper, not the test that called it. Callers wrap
    // the call in ASSERT_NO_FATAL_FAILURE so that they do not go on to read entities that are not
    // there.
    const std::vector<Index*> result = Result();
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0]->classNo, 77);
    EXPECT_EQ(result[0]->variant, 89);
    const Index* solid = result[1];
    EXPECT_EQ(solid->classNo, 58);
    EXPECT_EQ(solid->variant, 89);
    // A cut solid carries no face polylines of its own; its geometry is reached only through the
    // name in its brep.
    EXPECT_EQ(CountSubrecords(solid, kKindSpolyline), 0);
    ASSERT_EQ(CountSubrecords(solid, kKindBrep), 1);
    Brep brep{};
    ASSERT_EQ(GetSubrecord(solid, kKindBrep, 1, &brep), 0);
    const std::string name = "$" + std::to_string(element);
    EXPECT_EQ(std::string(brep.code), name);
    // With an identity matrix the stored triangles stand where the figure's own coordinates put
    // them, so the volume below can be compared without a transformation.
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_EQ(brep.matSet[r][c], r == c ? 1.0 : 0.0);
    }
    const Database::PartRecords* shape = nullptr;
    ASSERT_TRUE(db_.FindPartText(name, &shape));
    bool closed = false;
    // The tolerance is one millionth of the wall, 2400 against 2,400,000,000. A door left uncut
    // would be off by 400,000,000, and a solid turned inside out would have the wrong sign.
    EXPECT_NEAR(StoredVolume(*shape, &closed), volume, 1e-6 * kWallVolume);
    EXPECT_TRUE(closed);
    // The figure is linked to its entities through the first one.
    std::vector<uint64_t> links;
    db_.GetEntityLinks(element, &links);
    EXPECT_EQ(links, std::vector<uint64_t>{EntityIdOf(*result[0])});
  }
};

// The basic case: wall and door records lie in separate layer groups, and the result is one source
// text and one solid on the wall's layer, with the door taken out of its volume.
TEST_F(ArchGroupsTest, WallWithAnOpeningBecomesOneCutSolid) {
  auto figure = GroupFigure(77, "Wall", WallWithDoor());
  EXPECT_EQ(Convert(figure.get()), 1);
  ASSERT_NO_FATAL_FAILURE(ExpectCutSolid(77, kWallVolume - kDoorVolume));
  const Index* solid = Result()[1];
  EXPECT_EQ(LayerOf(solid), DrawingLayer(kWallLayer2D));
  EXPECT_EQ(ColourOf(solid), 169);
  EXPECT_EQ(NameOf(Result()[0]), "Wall（KIRO・Vamo）");
  // Its holes are cut already: nothing goes to the opening editor.
  EXPECT_TRUE(converter_->Context().m_openWall->Boards().empty());
  EXPECT_TRUE(converter_->Context().m_logList.empty());
}

TEST_F(ArchGroupsTest, TheSecondSolidGroupsPointsFollowThoseOfTheFirst) {
  // The wall's faces spread over two wall layers: the solid closes only
  // when the second group's indices continue the count.
  std::vector<ArchGroupRecord> records = BoxRecords(kWallLayer2D, kWallLo, kWallHi);
  // Bottom, top and one side stay on the first wall layer, and the other three sides move to the
  // second. Neither group is closed alone. If the second group's indices started again at zero,
  // they would pick corners of the first group and the edges would not pair up.
  for (size_t i = 3; i < records.size(); ++i) records[i].layer = kWallLayer2DSecond;
  Append(&records, BoxRecords(kOpeningLayer2D, kDoorLo, kDoorHi));
  auto figure = GroupFigure(78, "Wall", records);
  EXPECT_EQ(Convert(figure.get()), 1);
  ASSERT_NO_FATAL_FAILURE(ExpectCutSolid(78, kWallVolume - kDoorVolume));
}

// Each case is checked in two places, the brep on the entity and the shape in the part store,
// because the two must be present or absent together. The beam of two records keeps a cuttable
// category but falls below three records; the door has six records but the wrong category.
TEST_F(ArchGroupsTest, OnlyWallsSlabsAndBeamsOfThreeRecordsOrMoreAreCut) {
  const struct {
    const char* category;
    std::vector<ArchGroupRecord> records;
    bool cut;
  } cases[] = {
      {"Wall", WallWithDoor(), true},
      {"Slab", WallWithDoor(), true},
      {"Ceiling", WallWithDoor(), true},
      {"Beam", BoxRecords(kWallLayer2D, kWallLo, kWallHi), true},
      {"Beam",
       {Record(kWallLayer2D, {{0, 0, 0}, {4000, 0, 0}, {4000, 200, 0}, {0, 200, 0}}),
        Record(kWallLayer2D, {{0, 0, 500}, {4000, 0, 500}, {4000, 200, 500}, {0, 200, 500}})},
       false},
      {"Door", BoxRecords(kWallLayer2D, kWallLo, kWallHi), false},
      {"Opening", WallWithDoor(), false},
  };
  // Every case gets its own element number, 101 to 107, so a shape stored by an earlier case
  // cannot satisfy the lookup of a later one.
  uint64_t element = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.category) + " of " + std::to_string(c.records.size()) + " records");
    ClearResult();
    auto figure = GroupFigure(++element, c.category, c.records);
    EXPECT_EQ(Convert(figure.get()), 1);
    const std::vector<Index*> result = Result();
    ASSERT_GE(result.size(), 2u);
    EXPECT_EQ(CountSubrecords(result[1], kKindBrep), c.cut ? 1 : 0);
    const Database::PartRecords* shape = nullptr;
    EXPECT_EQ(db_.FindPartText("$" + std::to_string(element), &shape), c.cut);
  }
}

TEST_F(ArchGroupsTest, WithoutTheDifferenceEveryLayerGroupGetsFacesAndTheOpeningPiecesAreCounted) {
  // The switch is set before LoadArchSettings, the order used throughout these tests.
  SetBrepDifferenceAvailable(false);
  converter_->Architecture().LoadArchSettings();
  // Three opening pieces: a door, a piece whose only record gives no face,
  // and a window. Breaks at their first records.
  std::vector<ArchGroupRecord> records = BoxRecords(kWallLayer2D, kWallLo, kWallHi);  // 0..5
  Append(&records, BoxRecords(kOpeningLayer2D, kDoorLo, kDoorHi));                    // 6..11
  // Two points span no area, so this record gives no face although it forms a piece of its own.
  records.push_back(Record(kOpeningLayer2D, {{2500, 0, 1000}, {3000, 0, 1000}}));     // 12
  Append(&records, BoxRecords(kOpeningLayer2D, {2500, 0, 1000}, {3300, 200, 2000}));  // 13..18
  // The breaks split the opening records into 6 to 11, 12 alone, and 13 to 18. They give 6, 0 and
  // 6 faces: 12 polylines on the opening entity, and the counts {6, 6} once the empty piece is
  // left out.
  auto figure = GroupFigure(31, "Wall", records, {6, 12, 13});
  EXPECT_EQ(Convert(figure.get()), 1);

  const std::vector<Index*> result = Result();
  // The opening entity comes before the wall's in the chain although its records come later in the
  // figure. The source text still takes the layer of the first group, the wall's.
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[0]->classNo, 77);
  EXPECT_EQ(NameOf(result[0]), "Wall（KIRO・Vamo）");
  EXPECT_EQ(LayerOf(result[0]), DrawingLayer(kWallLayer2D));  // the first group's layer
  const Index* opening = result[1];
  const Index* wall = result[2];
  EXPECT_EQ(opening->classNo, 58);
  EXPECT_EQ(opening->variant, 90);
  EXPECT_EQ(LayerOf(opening), DrawingLayer(kOpeningLayer2D));
  EXPECT_EQ(CountSubrecords(opening, kKindSpolyline), 12);
  EXPECT_EQ(wall->classNo, 58);
  EXPECT_EQ(wall->variant, 89);
  EXPECT_EQ(LayerOf(wall), DrawingLayer(kWallLayer2D));
  EXPECT_EQ(CountSubrecords(wall, kKindSpolyline), 6);
  EXPECT_EQ(CountSubrecords(wall, kKindBrep), 0);
  for (const Index* e : {opening, wall}) EXPECT_EQ(ColourOf(e), 169);

  // The piece without faces records no count.
  const auto& boards = converter_->Context().m_openWall->Boards();
  // The editor keeps its boards by element number, here 31.
  ASSERT_EQ(boards.count(31), 1u);
  EXPECT_EQ(boards.at(31)->angle, 0.0);
  EXPECT_EQ(boards.at(31)->pieceCounts, (std::vector<int>{6, 6}));
  EXPECT_TRUE(converter_->Context().m_openSlab->Boards().empty());
  EXPECT_TRUE(converter_->Context().m_logList.empty());
}

// Slab and Ceiling share the slab editor, Wall has its own, and a beam goes to neither. Both
// editors are checked in every case, so a count sent to the wrong one shows up as well.
TEST_F(ArchGroupsTest, PieceCountsGoToTheEditorOfTheCategory) {
  SetBrepDifferenceAvailable(false);
  const struct {
    const char* category;
    bool wall;
    bool slab;
  } cases[] = {{"Wall", true, false}, {"Slab", false, true}, {"Ceiling", false, true}, {"Beam", false, false}};
  uint64_t element = 200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category);
    converter_->Architecture().LoadArchSettings();
    auto figure = GroupFigure(++element, c.category, WallWithDoor());
    EXPECT_EQ(Convert(figure.get()), 1);
    EXPECT_EQ(converter_->Context().m_openWall->Boards().count(element), c.wall ? 1u : 0u);
    EXPECT_EQ(converter_->Context().m_openSlab->Boards().count(element), c.slab ? 1u : 0u);
    // For the beam this refers to the slab editor's boards, but they are not read then: at() would
    // throw for an element that has no board.
    const auto& boards =
        c.wall ? converter_->Context().m_openWall->Boards() : converter_->Context().m_openSlab->Boards();
    if (c.wall || c.slab) {
      // No piece breaks are passed, so the whole opening group counts as a single piece with the
      // door's six faces.
      EXPECT_EQ(boards.at(element)->pieceCounts, std::vector<int>{6});
    }
    // A beam has no opening groups: its layer groups are plain faces.
    EXPECT_EQ(Result()[1]->variant, c.wall || c.slab ? 90 : 89);
  }
}

// The closing point is matched with a tolerance, not exactly: (0.05, 0, 0) is taken as a repeat of
// (0, 0, 0). The stored polyline then holds four points and does not repeat its start.
TEST_F(ArchGroupsTest, RepeatedClosingPointCountsOnce) {
  SetBrepDifferenceAvailable(false);
  converter_->Architecture().LoadArchSettings();
  // Four corners and the first again, 0.05 off: one face of four corners.
  auto figure = GroupFigure(
      41, "Slab", {Record(kWallLayer2D, {{0, 0, 0}, {1000, 0, 0}, {1000, 800, 0}, {0, 800, 0}, {0.05, 0, 0}})});
  EXPECT_EQ(Convert(figure.get()), 1);
  const std::vector<Index*> result = Result();
  ASSERT_EQ(result.size(), 2u);
  ASSERT_EQ(CountSubrecords(result[1], kKindSpolyline), 1);
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(result[1], kKindSpolyline, 1, &data), 0);
  EXPECT_EQ(static_cast<const SPolyline*>(data)->cnt, 4);
}

// The number of records decides before the category does: one record is called a 3D polyline even
// in a figure of category "Slab", while two records take the category's name.
TEST_F(ArchGroupsTest, SourceTextOfOneRecordIsThe3DPolyline) {
  const struct {
    std::vector<ArchGroupRecord> records;
    const char* text;
  } cases[] = {
      {{Record(kWallLayer2D, {{0, 0, 0}, {1000, 0, 0}, {1000, 800, 0}})}, "3D Polyline（KIRO・Vamo）"},
      {{Record(kWallLayer2D, {{0, 0, 0}, {1000, 0, 0}, {1000, 800, 0}}),
        Record(kWallLayer2D, {{0, 0, 100}, {1000, 0, 100}, {1000, 800, 100}})},
       "Slab（KIRO・Vamo）"},
  };
  uint64_t element = 50;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ClearResult();
    auto figure = GroupFigure(++element, "Slab", c.records);
    EXPECT_EQ(Convert(figure.get()), 1);
    ASSERT_FALSE(Result().empty());
    const Index* text = Result()[0];
    EXPECT_EQ(text->classNo, 77);
    EXPECT_EQ(text->variant, 89);
    EXPECT_EQ(NameOf(text), c.text);
    PPoint at{};
    ASSERT_EQ(GetSubrecord(text, kKindPpoint, 1, &at), 0);
    EXPECT_EQ(at.p[0], 0.0);
    EXPECT_EQ(at.p[1], 0.0);
  }
}

TEST_F(ArchGroupsTest, DoorsTakeTheFittingColourAndAFillItsNearestPaintColour) {
  const uint32_t fill = MakeRenderColor(200, 30, 40);
  const int nearest = ColorPalette::FindNearOfRenderPaintMode(fill, 1, 256);
  // Colour 0 is what an unpainted entity has, so an expected value of 0 would let the filled cases
  // pass without any painting.
  ASSERT_GT(nearest, 0);
  // Without a fill, doors and windows get 170 and the wall 169. A fill overrides both, whether the
  // entity is a cut solid or plain faces. The filled door has the difference available but is
  // still made of faces, since its category is not cut.
  const struct {
    const char* name;
    const char* category;
    bool filled;
    bool difference;
    int colour;
  } cases[] = {
      {"door faces", "Door", false, true, 170},         {"window faces", "Window", false, true, 170},
      {"wall faces", "Wall", false, false, 169},        {"filled wall faces", "Wall", true, false, nearest},
      {"filled cut wall", "Wall", true, true, nearest}, {"filled door", "Door", true, true, nearest},
  };
  uint64_t element = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearResult();
    SetBrepDifferenceAvailable(c.difference);
    converter_->Architecture().LoadArchSettings();
    std::vector<ArchGroupRecord> records = BoxRecords(kWallLayer2D, kWallLo, kWallHi);
    if (c.filled) {
      // Only the first of the six records is filled, and that is enough to colour the whole
      // entity.
      records.front().hasFill = 1;
      records.front().fillColor = fill;
    }
    auto figure = GroupFigure(++element, c.category, records);
    EXPECT_EQ(Convert(figure.get()), 1);
    ASSERT_EQ(Result().size(), 2u);
    EXPECT_EQ(ColourOf(Result()[1]), c.colour);
  }
}

TEST_F(ArchGroupsTest, GroupWithoutFacesIsLoggedCountedAndDrawnAsLines) {
  // All input heights are 0, so any height of 500 found below must have come from the sheet level.
  converter_->Context().m_sheetLevel = 500.0;
  // A faced slab group and a group of points on one line (no face).
  const FPointArray slab = {{0, 0, 0}, {1000, 0, 0}, {1000, 800, 0}, {0, 800, 0}};
  // Five points on one line enclose no area. Drawn as a closed outline they still give five edges,
  // the last running from 400 back to 0.
  const FPointArray straight = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {400, 0, 0}};
  auto figure = GroupFigure(61, "Slab", {Record(kWallLayer2D, slab), Record(kOtherLayer2D, straight)});
  EXPECT_EQ(Convert(figure.get()), 1);

  // The faceless group adds one log line and one to the undefined count, but the figure is not
  // counted as unconvertible and Convert still returns 1.
  EXPECT_EQ(converter_->Context().m_logList, std::vector<std::string>{"61,,Architecture,Slab"});
  EXPECT_EQ(converter_->Context().m_archUndefined, 1);
  EXPECT_EQ(converter_->Context().m_archUnconvertible, 0);
  const std::vector<Index*> result = Result();
  // Source text, the lines of every record of the figure (4 + 5 edges),
  // the faceless entity, the slab's faces.
  ASSERT_EQ(result.size(), 1u + 9u + 1u + 1u);
  EXPECT_EQ(result[0]->classNo, 77);
  // All nine lines lie on the faceless group's layer, including the four that come from the slab's
  // record.
  const int32_t otherLayer = DrawingLayer(kOtherLayer2D);
  int lines = 0;
  for (size_t i = 1; i <= 9; ++i) {
    const Index* line = result[i];
    EXPECT_EQ(line->classNo, 51);
    EXPECT_EQ(LayerOf(line), otherLayer);
    EXPECT_GT(ColourOf(line), 0);
    PLine pline{};
    ASSERT_EQ(GetSubrecord(line, kKindPline, 1, &pline), 0);
    EXPECT_EQ(pline.s[2], 500.0);
    EXPECT_EQ(pline.e[2], 500.0);
    EXPECT_EQ(pline.atr, 0);
    ++lines;
  }
  EXPECT_EQ(lines, 9);
  EXPECT_EQ(result[10]->classNo, 58);
  EXPECT_EQ(LayerOf(result[10]), otherLayer);
  EXPECT_EQ(CountSubrecords(result[10], kKindSpolyline), 0);
  EXPECT_EQ(ColourOf(result[10]), 0);  // not painted: it has no faces
  EXPECT_EQ(CountSubrecords(result[11], kKindSpolyline), 1);
  EXPECT_EQ(ColourOf(result[11]), 169);
  // The slab's heights are above the sheet's floor, like the lines.
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(result[11], kKindSpolyline, 1, &data), 0);
  const auto* face = static_cast<const SPolyline*>(data);
  ASSERT_GT(face->cnt, 0);
  for (int32_t i = 0; i < face->cnt; ++i) EXPECT_EQ(face->p[i].z, 500.0) << i;
}

// Lets the store fail after 0, 1, 2 and more allocations, so each step of the conversion gets its
// turn to be the one that fails. It runs once for the cut solid and once for the faces, as the two
// take different paths through the store.
TEST_F(ArchGroupsTest, StoreFailuresEndTheFigureWithNothingLeft) {
  for (const bool difference : {true, false}) {
    SCOPED_TRACE(difference ? "cut solid" : "faces");
    SetBrepDifferenceAvailable(difference);
    converter_->Architecture().LoadArchSettings();
    auto figure = GroupFigure(71, "Wall", WallWithDoor());
    ASSERT_EQ(Convert(figure.get()), 1);
    // The number of entities of an undisturbed conversion, the measure for when the failures no
    // longer reach the figure.
    const size_t whole = Result().size();
    ClearResult();
    bool refused = false;
    for (int allowed = 0; allowed < 5000; ++allowed) {
      converter_->Architecture().LoadArchSettings();
      FailStoreAllocationsAfterForTest(allowed);
      const int result = Convert(figure.get());
      // Passing -1 ends the forced failures before the result is inspected and before settings are
      // loaded for the next round, so only Convert runs under them.
      FailStoreAllocationsAfterForTest(-1);
      if (result == 0) {
        refused = true;
        // A refused figure must leave the chain empty, with no entities from the steps that
        // succeeded before the failure.
        EXPECT_EQ(converter_->Context().m_resultChain, nullptr);
        continue;
      }
      EXPECT_EQ(result, 1);
      const size_t made = Result().size();
      ClearResult();
      // A return of 1 alone does not end the search, since a conversion may succeed with fewer
      // entities. The loop stops once the full number is made, and the limit of 5000 keeps it
      // finite.
      if (made == whole && allowed > 0) break;
    }
    // Shows that at least one forced failure really reached the conversion; otherwise the checks
    // on the empty chain would never have run.
    EXPECT_TRUE(refused);
  }
}

// Covers an attribute with no records and a figure with no attribute at all. Both return 1, so 1
// means the figure was dealt with, not that entities were made; a refusal would be 0.
TEST_F(ArchGroupsTest, FigureWithoutRecordsYieldsNothing) {
  auto bare = GroupFigure(81, "Wall", {});
  EXPECT_EQ(Convert(bare.get()), 1);
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = kArchGroupAttributeKind;
  figure->category = 4;
  figure->elementNumber = 82;
  EXPECT_EQ(Convert(figure.get()), 1);
  EXPECT_EQ(converter_->Context().m_resultChain, nullptr);
  EXPECT_TRUE(converter_->Context().m_logList.empty());
}

// The cut solid names a shape in the drawing's part store: when that shape
// cannot be stored (here: no drawing to keep it in), no solid naming it is
// made and the figure is refused whole.
TEST_F(ArchGroupsTest, CutSolidIsMadeOnlyWithItsStoredShape) {
  SetBrepDifferenceAvailable(true);
  converter_->Architecture().LoadArchSettings();
  auto stored = GroupFigure(91, "Wall", WallWithDoor());
  ASSERT_EQ(Convert(stored.get()), 1);
  const Database::PartRecords* shape = nullptr;
  EXPECT_TRUE(db_.FindPartText("$91", &shape));
  EXPECT_NE(converter_->Context().m_resultChain, nullptr);
  // The first solid is dropped so that the later check for an empty chain speaks about the second
  // figure alone.
  FreeEntityChain(converter_->Context().m_resultChain);
  converter_->Context().m_resultChain = nullptr;

  // Only the converter loses its drawing. The fixture's db_ lives on, so it can still be asked
  // whether "$92" was stored.
  converter_->Context().m_db = nullptr;
  auto unstored = GroupFigure(92, "Wall", WallWithDoor());
  EXPECT_EQ(Convert(unstored.get()), 0);
  EXPECT_EQ(converter_->Context().m_resultChain, nullptr);
  EXPECT_FALSE(db_.FindPartText("$92", &shape));
}

}  // namespace
