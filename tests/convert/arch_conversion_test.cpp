// Single architecture members through the converter: what a figure yields
// (nothing, its 2D entities with the source text, or the member behind
// them), the log lines and counts of members that were not built and their
// one message each, the door and window layer, the colours, the hand-over
// to the opening editors, and members built through their frames landing
// where the drawing's outline lies.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "convert/architecture_converter.h"
#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "convert/read_summary.h"
#include "convert_arch_elec/arch_log.h"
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
using archtest::Entities;
using archtest::LayerOf;

constexpr double kPi = 3.14159265358979323846;
// Class codes as the source gives them, from which the converter picks the member to build. The
// tests also use 8208, a code it has no member for.
constexpr uint32_t kWall = 8197;
constexpr uint32_t kBeam = 8199;
constexpr uint32_t kSlab = 8202;
constexpr uint32_t kDoor = 8204;

// One 2D item of a member figure: a line, or with `filled` a painted area.
struct DrawnItem {
  // Source layer number. The converter maps it to a drawing layer, so tests that care about layers
  // set a property for the numbers they use.
  int layer2d = 3;
  uint32_t rgb = MakeRenderColor(0, 0, 255);
  bool filled = false;
};

// Builds the source figure the converter reads. The attribute is copied field by field into an
// object the figure owns, so one member can serve several figures. A field not listed here does
// not reach the converter; a test that needs another one must add it. A null member gives a figure
// without attribute, and empty items give one without 2D.
std::unique_ptr<OTEntityProperty> MemberFigure(uint32_t classCode, uint64_t element, const ArchMemberAttribute* member,
                                               const std::vector<DrawnItem>& items = {DrawnItem{}}) {
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = kArchMemberAttributeKind;
  figure->category = 4;
  figure->classCode = classCode;
  figure->elementNumber = element;
  if (member != nullptr) {
    auto attribute = std::make_unique<ArchMemberAttribute>();
    attribute->outline = member->outline;
    attribute->referencePoints = member->referencePoints;
    attribute->text = member->text;
    std::copy(std::begin(member->sectionSizes), std::end(member->sectionSizes), attribute->sectionSizes);
    attribute->haunchKind = member->haunchKind;
    std::copy(std::begin(member->haunchValues), std::end(member->haunchValues), attribute->haunchValues);
    attribute->trapezoidWidth = member->trapezoidWidth;
    // Only the first opening size is carried over; the others keep their defaults.
    attribute->openingSizes[0] = member->openingSizes[0];
    figure->attributes.push_back(std::move(attribute));
  }
  double offset = 0.0;
  for (const DrawnItem& item : items) {
    if (item.filled) {
      auto area = std::make_unique<OTPrimPolylineProperty>();
      area->points = {FPoint(0, 0), FPoint(100, 0), FPoint(100, 100), FPoint(0, 100)};
      area->fillIndicator = 0;
      area->patternIndicator = -1;
      area->color = item.rgb;
      area->layer = item.layer2d;
      figure->primitives.push_back(std::move(area));
    } else {
      auto line = std::make_unique<OTPrimLineProperty>();
      line->start = FPoint(0, offset);
      line->end = FPoint(1000, offset);
      line->color = item.rgb;
      line->layer = item.layer2d;
      figure->primitives.push_back(std::move(line));
    }
    offset += 10.0;
  }
  return figure;
}

// Reference points along the plan direction (degrees) from `at`.
FPointArray ReferenceAlong(const FPoint& at, double degrees) {
  // Turns the angle into a unit vector, so the factors 500 and 1000 below are lengths. At 30
  // degrees the last point lies about (866, 500) from the first.
  const FPoint d(std::cos(degrees * kPi / 180.0), std::sin(degrees * kPi / 180.0), 0.0);
  return {at, at + d * 500.0, at + d * 1000.0};
}

// A straight wall in plan from `start` along `degrees`, `length` long,
// standing on z = 0 with its top at `height` (end A) and `heightB` (end B),
// 150 thick: point 0 the top of end A, point 1 its foot, point 2 the top
// of end B, points 3 to 6 the plan corners.
ArchMemberAttribute Wall(const FPoint& start, double degrees, double length, double height, double heightB) {
  const double a = degrees * kPi / 180.0;
  const FPoint along(std::cos(a), std::sin(a), 0.0);
  // The plan direction turned a quarter to the left; the corners use it with half the thickness,
  // 75, to each side.
  const FPoint across(-std::sin(a), std::cos(a), 0.0);
  const FPoint end = start + along * length;
  ArchMemberAttribute wall;
  // The order of the points is what the converter goes by. From the origin at 0 degrees with
  // length 4000 and both heights 3000 this gives (0,0,3000), (0,0,0), (4000,0,3000), then the
  // corners (4000,-75), (0,-75), (0,75) and (4000,75) at z = 0.
  wall.outline = {start + FPoint(0, 0, height), start,
                  end + FPoint(0, 0, heightB),  end - across * 75.0,
                  start - across * 75.0,        start + across * 75.0,
                  end + across * 75.0};
  wall.referencePoints = ReferenceAlong(start, degrees);
  wall.text = "W1";
  // Has to agree with the corners, which lie 75 to each side of the axis.
  wall.trapezoidWidth = 150.0;
  return wall;
}

// A door 900 wide and 2000 high in a wall 150 thick along X at the origin.
ArchMemberAttribute Door() {
  ArchMemberAttribute door;
  // The same order of seven points as in a wall. The plan corners reach 450 to each side of point
  // 1, while point 2 lies the full width of 900 along X.
  door.outline = {FPoint(0, 0, 2000),  FPoint(0, 0, 0),    FPoint(900, 0, 2000), FPoint(-450, -75, 0),
                  FPoint(450, -75, 0), FPoint(450, 75, 0), FPoint(-450, 75, 0)};
  door.referencePoints = ReferenceAlong(FPoint(0, 0, 0), 0.0);
  door.text = "D1";
  door.openingSizes[0] = 900.0;
  return door;
}

// A level slab 200 thick: point 0 a corner, point 1 200 below it, then the
// other three corners.
ArchMemberAttribute Slab() {
  ArchMemberAttribute slab;
  slab.outline = {FPoint(0, 0, 3000), FPoint(0, 0, 2800), FPoint(4000, 0, 3000), FPoint(4000, 3000, 3000),
                  FPoint(0, 3000, 3000)};
  slab.referencePoints = ReferenceAlong(FPoint(0, 0, 3000), 0.0);
  slab.text = "S1";
  return slab;
}

int32_t ModeNumber(const Index* e) {
  int32_t mode = 0, modeNo = 0;
  // This check does not stop the test: if the mode can't be read, the failure is noted and 0 is
  // returned.
  EXPECT_EQ(GetEntityMode(e, &mode, &modeNo), 0);
  return modeNo;
}

bool HasColour(const Index* e) {
  int32_t colour = 0;
  // Status 0 means the subrecord was found, so this tells an entity with no colour record from one
  // with a colour; the value itself is dropped.
  return GetSubrecord(e, kKindColor, 1, &colour) == 0;
}

std::vector<SRectangle2> Boxes(const Index* e) {
  std::vector<SRectangle2> out;
  // Subrecords are numbered from 1. A failing read ends the loop early, and the shorter list then
  // fails the callers' size checks.
  for (int32_t n = 1; n <= CountSubrecords(e, kKindSrectangle2); ++n) {
    SRectangle2 box{};
    if (GetSubrecord(e, kKindSrectangle2, n, &box) != 0) break;
    out.push_back(box);
  }
  return out;
}

void ExpectPoint(const double actual[3], const FPoint& expected, double tolerance) {
  EXPECT_NEAR(actual[0], expected.x, tolerance);
  EXPECT_NEAR(actual[1], expected.y, tolerance);
  EXPECT_NEAR(actual[2], expected.z, tolerance);
}

// Adds a way to place named layers to the base fixture, which supplies the converter, the drawing,
// the recorded messages and the Convert and Result helpers. A test that replaces converter_ must
// itself set m_db and call LoadArchSettings before converting, since the new converter has
// neither.
class ArchConversionTest : public archtest::ArchConverterFixture {
 protected:
  // A drawing layer of the converter's list (as the layer map makes them).
  void AddLayer(int layer, const char* name, const char* kindName) {
    // Written straight into the list, so the layer exists without any figure being drawn on it.
    auto record = std::make_unique<ConvLayerRecord>();
    record->layer = layer;
    record->name = name;
    record->kindName = kindName;
    converter_->Context().m_layers.push_back(std::move(record));
  }
};

// ---------------------------------------------------------------------------
// What a figure yields.

TEST_F(ArchConversionTest, FigureWithoutAttributeOrWithout2DYieldsNothing) {
  const ArchMemberAttribute wall = Wall(FPoint(), 0.0, 4000, 3000, 3000);
  // This figure does have its default 2D line; what it lacks is the attribute. The next one has
  // the attribute but no 2D. Each must be enough on its own to yield nothing.
  auto bare = MemberFigure(kWall, 11, nullptr);
  EXPECT_EQ(Convert(bare.get()), 1);
  auto undrawn = MemberFigure(kWall, 12, &wall, {});
  EXPECT_EQ(Convert(undrawn.get()), 1);
  EXPECT_EQ(converter_->Context().m_resultChain, nullptr);
  EXPECT_TRUE(converter_->Context().m_logList.empty());
  EXPECT_EQ(converter_->Context().m_archUndefined + converter_->Context().m_archUnconvertible, 0);
  // The wall must not reach the opening editor either, although the second figure carries a
  // complete outline.
  EXPECT_TRUE(converter_->Context().m_openWall->Boards().empty());
}

TEST_F(ArchConversionTest, UnknownMemberTypeKeepsItsDrawingWithTheSourceText) {
  const ArchMemberAttribute wall = Wall(FPoint(), 0.0, 4000, 3000, 3000);
  auto figure = MemberFigure(8208, 12, &wall);
  EXPECT_EQ(Convert(figure.get()), 1);
  const std::vector<Index*> result = Result();
  // The source text heads the chain and the figure's single 2D line follows; a member would have
  // been the third entity.
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0]->classNo, 77);
  EXPECT_EQ(result[0]->variant, 87);
  EXPECT_EQ(result[1]->classNo, 51);
  EXPECT_EQ(ModeNumber(result[1]), 1);  // drawn, not hidden behind a member
  // The log line holds the element number, an empty field, the category and the class code.
  EXPECT_EQ(converter_->Context().m_logList, std::vector<std::string>{"12,,Architecture,8208"});
  // An unknown class counts as undefined, not as unconvertible; the two counters lead to different
  // messages at the end.
  EXPECT_EQ(converter_->Context().m_archUndefined, 1);
  EXPECT_EQ(converter_->Context().m_archUnconvertible, 0);
  // The figure is linked to its entities through the first one.
  std::vector<uint64_t> links;
  db_.GetEntityLinks(12, &links);
  EXPECT_EQ(links, std::vector<uint64_t>{EntityIdOf(*result[0])});
}

TEST_F(ArchConversionTest, RefusedMembersCountAsUndefinedOrUnconvertible) {
  ArchMemberAttribute shortBeam;
  shortBeam.outline = {FPoint(0, 0, 3000), FPoint(0, 0, 2400)};
  shortBeam.referencePoints = ReferenceAlong(FPoint(), 0.0);
  ArchMemberAttribute haunch9;
  // All seven points are present here, so the refusal can come from the haunch kind alone and not
  // from the outline.
  haunch9.outline = {FPoint(0, 0, 3000),    FPoint(0, 0, 2400),   FPoint(6000, 0, 3000),  FPoint(6000, -150, 3000),
                     FPoint(0, -150, 3000), FPoint(0, 150, 3000), FPoint(6000, 150, 3000)};
  haunch9.referencePoints = ReferenceAlong(FPoint(), 0.0);
  haunch9.haunchKind = 9;
  ArchMemberAttribute door6 = Door();
  // Leaves six of the seven points a door needs; the wall below is cut in the same way.
  door6.outline.pop_back();
  ArchMemberAttribute wall6 = Wall(FPoint(), 0.0, 4000, 3000, 3000);
  wall6.outline.pop_back();
  const struct {
    const char* name;
    uint32_t code;
    ArchMemberAttribute member;
    bool undefined;
  } cases[] = {
      {"trapezoidal beam of 2 points", kBeam, shortBeam, true},
      {"trapezoidal beam of haunch kind 9", kBeam, haunch9, true},
      {"door of 6 points", kDoor, door6, false},
      {"wall of 6 points", kWall, wall6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading the settings also zeroes both counters, so each case counts from 0. The log list is
    // not part of that and is cleared by hand.
    converter_->Architecture().LoadArchSettings();
    converter_->Context().m_logList.clear();
    auto figure = MemberFigure(c.code, 40, &c.member);
    EXPECT_EQ(Convert(figure.get()), 1);
    EXPECT_EQ(converter_->Context().m_archUndefined, c.undefined ? 1 : 0);
    EXPECT_EQ(converter_->Context().m_archUnconvertible, c.undefined ? 0 : 1);
    EXPECT_EQ(converter_->Context().m_logList.size(), 1u);
    // Source text and the line: no member entity.
    const std::vector<Index*> result = Result();
    // This loop does not release the chain between cases, so more than two entities are allowed,
    // and only the place right after the text and the line is checked for a member.
    ASSERT_GE(result.size(), 2u);
    EXPECT_EQ(result[0]->classNo, 77);
    EXPECT_EQ(result[1]->classNo, 51);
    EXPECT_TRUE(result.size() == 2u || result[2]->classNo != 58) << "no member of this figure";
  }
}

TEST_F(ArchConversionTest, BuiltWallFollowsItsSourceTextAndHidden2DInTheChain) {
  const ArchMemberAttribute wall = Wall(FPoint(), 0.0, 4000, 3000, 3000);
  // Two lines, so the expected chain is the source text, two lines and the member: four entities.
  auto figure = MemberFigure(kWall, 21, &wall, {DrawnItem{}, DrawnItem{}});
  EXPECT_EQ(Convert(figure.get()), 1);
  const std::vector<Index*> result = Result();
  ASSERT_EQ(result.size(), 4u);
  EXPECT_EQ(result[0]->classNo, 77);
  for (int k : {1, 2}) {
    EXPECT_EQ(result[k]->classNo, 51);
    // Mode number 6 marks the 2D behind a built member, and the member itself has 7. The line of
    // the unknown type above keeps 1.
    EXPECT_EQ(ModeNumber(result[k]), 6);
  }
  EXPECT_EQ(result[3]->classNo, 58);
  EXPECT_EQ(result[3]->variant, 86);
  EXPECT_EQ(ModeNumber(result[3]), 7);
  EXPECT_TRUE(converter_->Context().m_logList.empty());
  EXPECT_EQ(converter_->Context().m_archUndefined + converter_->Context().m_archUnconvertible, 0);
  // Every entity is numbered; the figure links to the chain's head.
  for (Index* e : result) EXPECT_NE(EntityIdOf(*e), 0u);
  std::vector<uint64_t> links;
  db_.GetEntityLinks(21, &links);
  // Only the head is linked, also when the figure was built: the source text stands for the whole
  // chain.
  EXPECT_EQ(links, std::vector<uint64_t>{EntityIdOf(*result[0])});
}

// ---------------------------------------------------------------------------
// The opening editors.

TEST_F(ArchConversionTest, WallsAndDoorsGoToTheWallEditorBuiltOrNot) {
  const ArchMemberAttribute wall = Wall(FPoint(), 30.0, 4000, 3000, 3000);
  ArchMemberAttribute failed = Wall(FPoint(), 0.0, 4000, 3000, 3000);
  // Six points make the wall fail to build, but its plan direction can still be read from the
  // reference points.
  failed.outline.resize(6);
  const ArchMemberAttribute door = Door();
  auto built = MemberFigure(kWall, 1, &wall);
  auto refused = MemberFigure(kWall, 2, &failed);
  auto opening = MemberFigure(kDoor, 3, &door);
  for (OTEntityProperty* f : {built.get(), refused.get(), opening.get()}) EXPECT_EQ(Convert(f), 1);
  EXPECT_EQ(converter_->Context().m_archUnconvertible, 1);
  // Both walls are boards, keyed by element number, though one of them was refused as a member.
  // The door is held apart as an opening under its own number, 3.
  const auto& boards = converter_->Context().m_openWall->Boards();
  ASSERT_EQ(boards.size(), 2u);
  // The angle is the plan direction in degrees, as given to ReferenceAlong.
  EXPECT_NEAR(boards.at(1)->angle, 30.0, 1e-9);
  EXPECT_NEAR(boards.at(2)->angle, 0.0, 1e-9);
  EXPECT_EQ(converter_->Context().m_openWall->Openings().size(), 1u);
  EXPECT_EQ(converter_->Context().m_openWall->Openings().count(3), 1u);
  EXPECT_TRUE(converter_->Context().m_openSlab->Boards().empty());

  // One call serves both kinds: number 1 is a wall's board and number 3 the door's opening.
  converter_->Architecture().RemoveOpeningElement(1);
  converter_->Architecture().RemoveOpeningElement(3);
  EXPECT_EQ(converter_->Context().m_openWall->Boards().count(1), 0u);
  EXPECT_TRUE(converter_->Context().m_openWall->Openings().empty());
}

TEST_F(ArchConversionTest, SlabOnAnOpeningLayerIsAnOpeningOfTheSlabs) {
  // 2D layer 3 becomes drawing layer 10, named by its property.
  OTLayerProperty property;
  property.kind = 1;  // architecture
  const ArchMemberAttribute slab = Slab();
  const struct {
    const char* layerName;
    // The layer name alone decides, as the slab is the same in each case. The word may stand among
    // others, as in "Floor Opening 2".
    bool opening;
  } cases[] = {{"Opening", true}, {"Floor Opening 2", true}, {"Floor", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layerName);
    // A new converter for each case, so that source layer 3 is mapped again under the new name
    // instead of keeping an earlier mapping.
    converter_ = std::make_unique<converttest::LayerPropertyConverter>();
    converter_->Context().m_db = &db_;
    converter_->Architecture().LoadArchSettings();
    // The only free number, so source layer 3 must become drawing layer 10.
    converter_->Context().m_freeLayers = {10};
    property.name = c.layerName;
    converter_->layers[3] = property;
    auto figure = MemberFigure(kSlab, 5, &slab);
    EXPECT_EQ(Convert(figure.get()), 1);
    // The slab goes to one of the two lists and must be missing from the other.
    EXPECT_EQ(converter_->Context().m_openSlab->Openings().count(5), c.opening ? 1u : 0u);
    EXPECT_EQ(converter_->Context().m_openSlab->Boards().count(5), c.opening ? 0u : 1u);
    // Released before the next case replaces the converter that holds the head; the pointer is
    // nulled so that nothing can free the chain again.
    FreeEntityChain(converter_->Context().m_resultChain);
    converter_->Context().m_resultChain = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Door and window layer.

TEST_F(ArchConversionTest, DoorTakesItsOpeningLayerElseTheFixtureLayerElseItsLowestLayer) {
  const ArchMemberAttribute door = Door();
  const struct {
    const char* name;
    const char* drawnOn;  // name of the door's first 2D layer (its last drawn item, 2D layer 7)
    bool fixture;         // an architecture layer named exactly "Fixture" exists (30)
    // Drawing layer for both the source text and the door. Row 1 takes the opening layer 15 even
    // though a fixture layer exists; row 2 has no opening layer and takes 30; row 3 has neither
    // and takes the lower of 12 and 15.
    int expected;
  } cases[] = {
      {"drawn on an opening layer", "Opening", true, 15},  // 2D layer 6 became 12, 7 became 15
      {"fixture layer", "Wall", true, 30},
      {"lowest own layer", "Wall", false, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    converter_ = std::make_unique<converttest::LayerPropertyConverter>();
    converter_->Context().m_db = &db_;
    converter_->Architecture().LoadArchSettings();
    // Free numbers are given out in order, and the layer 6 item is converted first, which makes 6
    // become 12 and 7 become 15.
    converter_->Context().m_freeLayers = {12, 15};
    OTLayerProperty drawn;
    drawn.kind = 1;
    drawn.name = "Frame";
    converter_->layers[6] = drawn;
    // The property object is reused; the first entry keeps "Frame" because the map holds its own
    // copy.
    drawn.name = c.drawnOn;
    converter_->layers[7] = drawn;
    if (c.fixture) {
      // Stands earlier in the list and differs only by its ending: taking 29 would mean that the
      // name was matched in part.
      AddLayer(29, "Fixture 2", "Architecture");
      AddLayer(30, "Fixture", "Architecture");
    }
    DrawnItem first, second;
    first.layer2d = 6;
    second.layer2d = 7;
    auto figure = MemberFigure(kDoor, 8, &door, {first, second});
    EXPECT_EQ(Convert(figure.get()), 1);
    const std::vector<Index*> result = Result();
    // Source text, two lines and the door, so index 3 is the member.
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[0]->classNo, 77);
    // The text moves to the door's layer together with it.
    EXPECT_EQ(LayerOf(result[0]), c.expected);
    EXPECT_EQ(result[3]->classNo, 58);
    EXPECT_EQ(result[3]->variant, 90);
    EXPECT_EQ(LayerOf(result[3]), c.expected);
    FreeEntityChain(converter_->Context().m_resultChain);
    converter_->Context().m_resultChain = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Colours.

TEST_F(ArchConversionTest, MemberTakesTheFillColourInItsStyleAndTheLineColourAsItsColour) {
  const ArchMemberAttribute wall = Wall(FPoint(), 0.0, 4000, 3000, 3000);
  DrawnItem line;
  line.rgb = MakeRenderColor(255, 0, 0);
  DrawnItem area;
  area.filled = true;
  area.rgb = MakeRenderColor(0, 255, 0);
  // The area stands between two lines, so neither colour can be found just by taking the first or
  // the last item.
  auto figure = MemberFigure(kWall, 9, &wall, {line, area, line});
  EXPECT_EQ(Convert(figure.get()), 1);
  const std::vector<Index*> result = Result();
  // Source text, three 2D items and the member.
  ASSERT_EQ(result.size(), 5u);
  // The 2D chain as it was converted heads the rest of the result.
  int32_t fill = 0;
  // Starts at index 1 to leave out the source text. The expected colours are read from the
  // converted 2D, so the test need not know which palette numbers red and green become.
  ASSERT_TRUE(GetArchFaceColor(result[1], &fill));
  const int32_t lineColour = GetChainLineColor(result[1]);
  // Both colours must exist and differ, otherwise the comparisons below could pass with the two
  // mixed up.
  ASSERT_GT(fill, 0);
  ASSERT_GT(lineColour, 0);
  ASSERT_NE(fill, lineColour);
  const Index* member = result[4];
  EXPECT_EQ(ColourOf(member), lineColour);
  const std::vector<SRectangle2> boxes = Boxes(member);
  ASSERT_EQ(boxes.size(), 1u);
  // Bits 21 to 23 of the style word are 1 when the colour came from the drawing's own fill; the
  // next test expects 0 for a colour from the settings. Bits 5 to 20 hold the colour number.
  EXPECT_EQ((boxes[0].sur[0] >> 21) & 7u, 1u);
  EXPECT_EQ((boxes[0].sur[0] >> 5) & 0xFFFFu, static_cast<uint32_t>(fill));
}

TEST_F(ArchConversionTest, MemberWithoutFillTakesTheMemberOrFittingColourFromTheSettings) {
  const struct {
    const char* name;
    uint32_t code;
    int memberSetting;  // -1: not set
    int expected;       // 0: no colour record
  } cases[] = {
      // In this order: the settings stay set for the later cases.
      {"wall, default member colour", kWall, -1, 169},
      {"door, default fitting colour", kDoor, -1, 170},
      {"wall, member colour 12", kWall, 12, 12},
      {"wall, member colour 0", kWall, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // -1 leaves the setting as it is. It has to be written before LoadArchSettings, which copies
    // it into the converter.
    if (c.memberSetting >= 0) SetIniInt("CGFillColorKUTAI", c.memberSetting);
    converter_ = std::make_unique<converttest::LayerPropertyConverter>();
    converter_->Context().m_db = &db_;
    converter_->Architecture().LoadArchSettings();
    const ArchMemberAttribute member = c.code == kDoor ? Door() : Wall(FPoint(), 0.0, 4000, 3000, 3000);
    auto figure = MemberFigure(c.code, 9, &member);
    EXPECT_EQ(Convert(figure.get()), 1);
    const std::vector<Index*> result = Result();
    ASSERT_EQ(result.size(), 3u);
    const Index* built = result[2];
    ASSERT_EQ(built->classNo, 58);
    // Colour 0 means no colour record at all rather than a record holding 0. The 2D line does have
    // a colour, but without a fill the settings decide.
    EXPECT_EQ(HasColour(built), c.expected != 0);
    EXPECT_EQ(ColourOf(built), c.expected);
    const std::vector<SRectangle2> boxes = Boxes(built);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ((boxes[0].sur[0] >> 21) & 7u, 0u);
    // With the default of 169 these bits add up to 169 * 32 = 5408 in the style word; the three
    // bits above them stay 0.
    EXPECT_EQ((boxes[0].sur[0] >> 5) & 0xFFFFu, static_cast<uint32_t>(c.expected));
    FreeEntityChain(converter_->Context().m_resultChain);
    converter_->Context().m_resultChain = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Settings, messages and the end of the conversion.

TEST_F(ArchConversionTest, SettingsAreReadAndTheCountersZeroed) {
  SetIniInt("CGFillColorTATEGU", 44);
  // The line style is a whole number: 6.8 becomes 6, so the fraction is cut off, not rounded.
  SetIniDouble("Sinsensty", 6.8);
  // Set to other than 0 first, so that the zeros below show a reset.
  converter_->Context().m_archUndefined = 3;
  converter_->Context().m_archUnconvertible = 4;
  converter_->Architecture().LoadArchSettings();
  // Not set by this test, so the default must come through, while the fitting colour takes the 44
  // set above.
  EXPECT_EQ(converter_->Context().m_archMemberColor, 169);
  EXPECT_EQ(converter_->Context().m_archFittingColor, 44);
  EXPECT_EQ(converter_->Context().m_archCoreLineStyle, 6);
  EXPECT_EQ(converter_->Context().m_archUndefined, 0);
  EXPECT_EQ(converter_->Context().m_archUnconvertible, 0);
  // Loading the settings turns this flag on, and unloading the solid library turns it off.
  EXPECT_TRUE(converter_->Context().m_hasBrepDifference);
  converter_->Architecture().UnloadSolidLibrary();
  EXPECT_FALSE(converter_->Context().m_hasBrepDifference);
}

TEST_F(ArchConversionTest, FinishReportsEachKindOfRefusalOnceWithItsCount) {
  const struct {
    const char* name;
    bool english;
    int undefined;
    int unconvertible;
    std::vector<std::string> expected;
  } cases[] = {
      {"nothing to report", true, 0, 0, {}},
      {"two undefined",
       true,
       2,
       0,
       {"There are 2 undefined figures inside architectural figure.The figures will be shown in 2D."}},
      {"both",
       true,
       1,
       3,
       {"There are 1 undefined figures inside architectural figure.The figures will be shown in 2D.",
        "There are 3 figures which could not be converted to 3D inside architectural figure."
        "The figures will be shown in 2D."}},
      {"Japanese", false, 0, 1, {"建築図中に３Ｄ図形に変換できない部材が1個ありました。２Ｄ図形として読み込みます。"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetEngMode(c.english ? 1 : 0);
    // Messages pile up over the cases; without this the second case would also see those of the
    // earlier ones.
    messages_->Clear();
    // The counters are set directly, so the texts are tested without converting a figure. A
    // counter of 0 gives no message, and with both set the undefined ones are reported first.
    converter_->Context().m_archUndefined = c.undefined;
    converter_->Context().m_archUnconvertible = c.unconvertible;
    // Set by hand because the settings are not loaded again here; only then does the false at the
    // end show that finishing cleared it.
    converter_->Context().m_hasBrepDifference = true;
    converter_->Architecture().FinishArchitecture();
    EXPECT_EQ(messages_->FailTextsUtf8(), c.expected);
    for (const auto& event : messages_->Events()) {
      if (event.type == RecordingMessages::Event::Fail) {
        EXPECT_EQ(event.value, 20);
      }
    }
    EXPECT_FALSE(converter_->Context().m_hasBrepDifference);
  }
}

TEST_F(ArchConversionTest, TwoUndefinedMembersGiveOneMessageAtTheEndOfARead) {
  const ArchMemberAttribute wall = Wall(FPoint(), 0.0, 4000, 3000, 3000);
  // Unlike the test above, this one lets the conversion do the counting: two figures raise the
  // counter to 2, and the single message comes from the finish.
  for (uint64_t element : {1, 2}) {
    auto figure = MemberFigure(8208, element, &wall);
    Convert(figure.get());
  }
  converter_->Architecture().FinishArchitecture();
  EXPECT_EQ(messages_->FailTextsUtf8(),
            std::vector<std::string>{
                "There are 2 undefined figures inside architectural figure.The figures will be shown in 2D."});
}

TEST_F(ArchConversionTest, ReadSummaryCountsBuiltMembersAsConvertedAndRefusedOnesAsFailed) {
  // The summary is reached through free functions and not through the converter, so counts left by
  // earlier conversions must be cleared first.
  ResetReadSummary();
  const ArchMemberAttribute wall = Wall(FPoint(), 0.0, 4000, 3000, 3000);
  auto built = MemberFigure(kWall, 1, &wall);
  auto unknown = MemberFigure(8208, 2, &wall);
  auto plain = MemberFigure(kWall, 3, &wall);
  plain->kind = 1;  // neither member nor group: kept as drawn
  for (OTEntityProperty* f : {built.get(), unknown.get(), plain.get()}) EXPECT_EQ(converter_->ConvertFigure(f), 1);
  // 4 is the category MemberFigure gives its figures.
  const ReadCategoryCounts& counts = LastReadSummary().categories.at(4);
  // The three figures split into one converted, one failed (the unknown class) and one plain
  // drawing.
  EXPECT_EQ(counts.figures, 3);
  EXPECT_EQ(counts.converted, 1);
  // Asked with count because at would throw for a reason that has no entry.
  EXPECT_EQ(counts.kept.count(KeptReason::kNotBuiltYet), 0u);
  EXPECT_EQ(counts.kept.at(KeptReason::kFailed), 1);
  EXPECT_EQ(counts.kept.at(KeptReason::kPlainDrawing), 1);
}

TEST_F(ArchConversionTest, RotatedDrawingViewFramesBothEditors) {
  // Without a rotated view the call answers false and sets no frame; the kind and the angle set
  // next make it answer true.
  EXPECT_FALSE(converter_->Architecture().ApplyViewRotation());
  EXPECT_FALSE(converter_->Context().m_openWall->HasDrawingFrame());
  converter_->Context().m_zumen.viewRotationKind = 1;
  converter_->Context().m_zumen.viewRotationAngle = 60.0;
  EXPECT_TRUE(converter_->Architecture().ApplyViewRotation());
  EXPECT_TRUE(converter_->Context().m_openWall->HasDrawingFrame());
  EXPECT_TRUE(converter_->Context().m_openSlab->HasDrawingFrame());
}

// ---------------------------------------------------------------------------
// Members built in their frames land on the drawing's outline.

TEST_F(ArchConversionTest, WallBuiltInItsMemberFrameEndsWhereTheOutlineLies) {
  // 30 degrees in plan from (1000, 2000), 4000 long, 3000 high at end A,
  // 2400 at end B.
  const FPoint start(1000, 2000, 0);
  // The differing heights make the ends distinguishable: a swap of end A and end B would show in
  // the centres and in the heights.
  const ArchMemberAttribute wall = Wall(start, 30.0, 4000, 3000, 2400);
  auto figure = MemberFigure(kWall, 4, &wall);
  EXPECT_EQ(Convert(figure.get()), 1);
  const std::vector<Index*> result = Result();
  ASSERT_EQ(result.size(), 3u);
  const std::vector<SRectangle2> boxes = Boxes(result[2]);
  ASSERT_EQ(boxes.size(), 1u);
  // Point 2, at about (4464.1, 4000, 2400): 4000 along 30 degrees adds 3464.1 in x and 2000 in y
  // to the start.
  const FPoint& endTop = wall.outline[2];
  // An end is stored by its centre, so end A lies at half of 3000 and end B at half of 2400.
  ExpectPoint(boxes[0].s[0].o, FPoint(start.x, start.y, 1500), 1e-6);
  ExpectPoint(boxes[0].s[1].o, FPoint(endTop.x, endTop.y, 1200), 1e-6);
  EXPECT_NEAR(boxes[0].s[0].r[1], 3000.0, 1e-6);
  EXPECT_NEAR(boxes[0].s[1].r[1], 2400.0, 1e-6);
  // The thickness runs across the wall in plan.
  const double a = 30.0 * kPi / 180.0;
  // The end's x axis projected on the direction across the wall. It may point to either side,
  // hence the absolute value.
  EXPECT_NEAR(std::fabs(boxes[0].s[0].x[0] * -std::sin(a) + boxes[0].s[0].x[1] * std::cos(a)), 1.0, 1e-9);
}

TEST_F(ArchConversionTest, MemberAndItsDrawingStandOnTheSheetsFloor) {
  // Heights are given above the floor of the sheet, which lies at 4000.
  converter_->Context().m_sheetLevel = 4000.0;
  // The outline stands on z = 0, so whatever height shows up below comes from the sheet level.
  const ArchMemberAttribute wall = Wall(FPoint(0, 0, 0), 0.0, 4000, 3000, 3000);
  auto figure = MemberFigure(kWall, 4, &wall);
  EXPECT_EQ(Convert(figure.get()), 1);
  const std::vector<Index*> result = Result();
  ASSERT_EQ(result.size(), 3u);
  PPoint text{};
  ASSERT_EQ(GetSubrecord(result[0], kKindPpoint, 1, &text), 0);
  // The text and the line are drawn at z = 0 and must be lifted by the same 4000 as the member, or
  // the 2D and the built wall would part.
  EXPECT_DOUBLE_EQ(text.p[2], 4000.0);
  PLine line{};
  ASSERT_EQ(GetSubrecord(result[1], kKindPline, 1, &line), 0);
  EXPECT_DOUBLE_EQ(line.s[2], 4000.0);
  const std::vector<SRectangle2> boxes = Boxes(result[2]);
  ASSERT_EQ(boxes.size(), 1u);
  // 4000 for the floor plus half the wall height: 4000 + 3000 / 2 = 5500.
  EXPECT_NEAR(boxes[0].s[0].o[2], 5500.0, 1e-6);
}

TEST_F(ArchConversionTest, SteepBeamBuiltInItsBeamFrameEndsWhereTheOutlineLies) {
  // A beam rising 75 degrees, 600 deep, 300 and 400 wide, turned 40 degrees
  // in plan and moved to (500, -300, 3000).
  const double rise = 75.0 * kPi / 180.0;
  const double turn = 40.0 * kPi / 180.0;
  const FPoint along(std::cos(turn), std::sin(turn), 0.0);
  const FPoint across(-std::sin(turn), std::cos(turn), 0.0);
  // Unit vector up the slope: about 0.259 along the plan direction and 0.966 in z.
  const FPoint axis = along * std::cos(rise) + FPoint(0, 0, std::sin(rise));
  // At right angles to the axis within the same vertical plane. On a beam this steep the depth
  // runs mostly sideways, so point 1 lies about 580 along the plan and only 155 lower than point
  // 0.
  const FPoint hang = along * std::sin(rise) - FPoint(0, 0, std::cos(rise));
  const FPoint p0(500, -300, 3000);
  const FPoint p2 = p0 + axis * 5000.0;
  ArchMemberAttribute beam;
  // The same order as in a wall, with point 1 giving the depth of 600. The corners lie 150 to each
  // side at p0 and 200 at p2, which makes the widths 300 and 400.
  beam.outline = {
      p0, p0 + hang * 600.0, p2, p2 - across * 200.0, p0 - across * 150.0, p0 + across * 150.0, p2 + across * 200.0};
  beam.referencePoints = ReferenceAlong(p0, 40.0);
  auto figure = MemberFigure(kBeam, 6, &beam);
  EXPECT_EQ(Convert(figure.get()), 1);
  // Tells a refusal apart from a wrong position: a refused beam would have left a log line.
  EXPECT_TRUE(converter_->Context().m_logList.empty());
  const std::vector<Index*> result = Result();
  ASSERT_EQ(result.size(), 3u);
  const std::vector<SRectangle2> boxes = Boxes(result[2]);
  ASSERT_EQ(boxes.size(), 1u);
  // Square end cuts centred half the depth below points 0 and 2 along the
  // hang of point 1.
  ExpectPoint(boxes[0].s[0].o, p0 + hang * 300.0, 1e-3);
  // Half the depth is taken along the hang and not straight down; taken vertically, the centre
  // would be well off at 75 degrees.
  ExpectPoint(boxes[0].s[1].o, p2 + hang * 300.0, 1e-3);
  EXPECT_NEAR(boxes[0].s[0].r[0], 300.0, 1e-6);
  EXPECT_NEAR(boxes[0].s[1].r[0], 400.0, 1e-6);
  // Both ends must have the full depth and a normal parallel to the axis, pointing either way,
  // which is what makes the cuts square.
  for (const SRectangle& end : boxes[0].s) {
    EXPECT_NEAR(end.r[1], 600.0, 1e-3);
    EXPECT_NEAR(std::fabs(end.z[0] * axis.x + end.z[1] * axis.y + end.z[2] * axis.z), 1.0, 1e-6);
  }
}

}  // namespace
