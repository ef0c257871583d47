// Equipment figures: code helpers, log lines, the layer and colour search,
// check-marker key frames and the region box conversion with its part
// head, ports and kept drawing.
#include "convert/equipment_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/equipment_converter.h"
#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "document/database.h"
#include "document/entity_links.h"
#include "handover/figure_props.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"

namespace {

// Class numbers as they stand in Index::classNo. The region box class covers the cylinder of a
// round body too; the two are told apart by the subrecord they carry, kKindSrectangle2 or
// kKindScircle2.
constexpr int kClassRegionBox = 59;
constexpr int kClassPartHead = 77;
constexpr int kClassPort = 79;

// The category defaults to 3, which the equipment figures use; the drawing children pass 0. The
// kind is a separate choice: a figure of kind 1 stays 2D even when its category is 3.
std::unique_ptr<OTEntityProperty> EquipmentConversionFigure(int kind, uint64_t element, int category = 3) {
  auto f = std::make_unique<OTEntityProperty>();
  f->kind = kind;
  f->category = category;
  f->elementNumber = element;
  return f;
}

// A child figure with one line of the colour on 2D layer 1.
std::unique_ptr<OTEntityProperty> LineChild(uint64_t element, uint32_t colour = 0xFF0000) {
  // The child has an element number of its own, yet the entities made from its line are linked to
  // the equipment's element, as the region box test checks. The line's group number is left at its
  // default unless a test sets it.
  auto child = EquipmentConversionFigure(1, element, 0);
  auto line = std::make_unique<OTPrimLineProperty>();
  line->start = FPoint(0, 0);
  line->end = FPoint(100, 0);
  line->color = colour;
  line->layer = 1;
  child->primitives.push_back(std::move(line));
  return child;
}

// An equipment attribute on an axis-aligned frame of scale 1 at `origin`.
std::unique_ptr<EquipmentAttribute> Equipment(const FPoint& origin, double l, double w, double h) {
  auto a = std::make_unique<EquipmentAttribute>();
  // The digit 3 in the second place is deliberate: after the conversion the code must read
  // "A0W11", so tests can tell the drawn code from the normalised one.
  a->code = "A3W11";
  a->name = "FAN";
  a->length = l;
  a->width = w;
  a->height = h;
  // Scale 1 means that each axis point lies 128 from the origin. A point at 256 gives that axis
  // scale 2, which the key frame test uses. The order is origin, X, Y, Z.
  a->frame = {origin, origin + FPoint(128, 0, 0), origin + FPoint(0, 128, 0), origin + FPoint(0, 0, 128)};
  return a;
}

// Keeps the order of the chain and gives an empty list for a null chain, so it can be used when
// nothing was made.
std::vector<Index*> OfClass(Index* chain, int classNo) {
  std::vector<Index*> found;
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (e->classNo == classNo) found.push_back(e);
  }
  return found;
}

size_t ChainLength(Index* chain) {
  size_t n = 0;
  for (Index* e = chain; e != nullptr; e = e->next) ++n;
  return n;
}

class EquipmentConversionTest : public converttest::ConverterFixture {
 protected:
};

// ---- Codes, names and log lines.

TEST_F(EquipmentConversionTest, CodesAreNormalisedOnTheirViewDigitOnly) {
  // The second character becomes 0 when the code goes on after it: "E9X" gives "E0X", while "A3"
  // stays as it is. A code that already has 0 there, and an empty one, come back unchanged.
  struct Case {
    const char* code;
    const char* normalized;
  } cases[] = {
      {"A3W11", "A0W11"}, {"S0Z11%3DCHECKMEN", "S0Z11%3DCHECKMEN"}, {"A3", "A3"}, {"", ""}, {"E9X", "E0X"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeEquipmentCode(c.code), c.normalized) << c.code;
}

TEST_F(EquipmentConversionTest, CheckMarkerAndCouplerCodesCompareExactly) {
  EXPECT_TRUE(IsCheckSymbolName("A0Z11%3DCHECKMEN"));
  EXPECT_TRUE(IsCheckSymbolName("E0X123DCHECKDAISYA"));
  // The comparison does no normalising of its own: this code differs from the accepted one in the
  // view digit alone and is refused. A drawn code has to go through NormalizeEquipmentCode first.
  EXPECT_FALSE(IsCheckSymbolName("A1Z11%3DCHECKMEN"));
  EXPECT_FALSE(IsCheckSymbolName("a0z11%3dcheckmen"));
  EXPECT_FALSE(IsCheckSymbolName(""));
  EXPECT_TRUE(IsCouplerCode("A5S93%FRON_COUPLER2"));
  // For the coupler the digit is part of the match: 5 is accepted and 6 is not.
  EXPECT_FALSE(IsCouplerCode("A6S93%FRON_COUPLER2"));
}

TEST_F(EquipmentConversionTest, DisplayNameTakesTheFirstNonEmptyText) {
  EquipmentAttribute a;
  // The texts are filled in from the lowest rank to the highest, and each new one takes over from
  // the last: code, altName2, altName1, name. Filling them in the other order would show nothing,
  // as the name would win from the start.
  a.code = "C";
  EXPECT_EQ(EquipmentDisplayName(a), "C");
  a.altName2 = "N2";
  EXPECT_EQ(EquipmentDisplayName(a), "N2");
  a.altName1 = "N1";
  EXPECT_EQ(EquipmentDisplayName(a), "N1");
  a.name = "N";
  EXPECT_EQ(EquipmentDisplayName(a), "N");
  EquipmentAttribute none;
  // The fallback text depends on the language, so it is fixed before the call.
  SetEngMode(1);
  EXPECT_EQ(EquipmentDisplayName(none), "Unknown Equipment");
}

TEST_F(EquipmentConversionTest, LogLinesNameTheElementAndTheEquipment) {
  SetEngMode(1);
  // The element number does not fit in 32 bits, so a formatter that narrowed it would print other
  // digits.
  auto figure = EquipmentConversionFigure(kEquipmentFigureKind, 1234567890123ull);
  EXPECT_EQ(converter_.Equipment().MakeEquipmentLogLine(figure.get()), "1234567890123,,Unknown(Equipments)");
  auto a = Equipment(FPoint(), 1, 1, 1);
  figure->attributes.push_back(std::move(a));
  EXPECT_EQ(converter_.Equipment().MakeEquipmentLogLine(figure.get()), "1234567890123,,Equipments,FAN");
  SetEngMode(0);
  // The Japanese line is in Shift-JIS and is converted to UTF-8 before it is compared with the
  // literal.
  EXPECT_EQ(SjisToUtf8(converter_.Equipment().MakeEquipmentLogLine(figure.get())), "1234567890123,,機器器具,FAN");
}

// ---- Layer and colour, key frames.

TEST_F(EquipmentConversionTest, LayerAndColourComeFromTheFirstDrawnPrimitiveOfTheChildren) {
  auto figure = EquipmentConversionFigure(kEquipmentFigureKind, 1);
  // The figure's own primitives are not searched.
  auto own = std::make_unique<OTPrimLineProperty>();
  own->color = 0x00FF00;
  figure->primitives.push_back(std::move(own));
  // Values that a successful search would replace. They must still be there after a failed one, so
  // a caller can set its defaults before the call.
  int layer = -5, colour = -5;
  EXPECT_FALSE(converter_.Equipment().FindFigureLayerAndColor(figure.get(), &layer, &colour, false));
  EXPECT_EQ(layer, -5);
  EXPECT_EQ(colour, -5);

  // A hidden circle is passed over; a grandchild is searched before the
  // next child.
  auto first = EquipmentConversionFigure(1, 2, 0);
  auto hidden = std::make_unique<OTPrimCircleProperty>();
  hidden->color = 255;
  hidden->radius = 1;
  first->primitives.push_back(std::move(hidden));
  first->children.push_back(LineChild(3, 0x0000FF));
  // The expected result is the blue line inside the first child, not the green line of the second
  // child: a child's whole subtree is searched before its next sibling.
  figure->children.push_back(std::move(first));
  figure->children.push_back(LineChild(4, 0x00FF00));
  ASSERT_TRUE(converter_.Equipment().FindFigureLayerAndColor(figure.get(), &layer, &colour, false));
  // The outputs are converted values, the store's layer number for 2D layer 1 and a colour index,
  // not the raw layer and RGB value of the primitive.
  EXPECT_EQ(layer, converter_.MapLayerNumber(1));
  EXPECT_EQ(colour, converter_.GetColorIndex(0x0000FF, false, false));
}

TEST_F(EquipmentConversionTest, CheckMarkerKeyframeLooksAlongTheFrameFromBehind) {
  auto a = Equipment(FPoint(1000, 500, 10), 0, 0, 100);
  // Scale 2 on Z: the eye rises by 2 * H.
  a->frame[3] = a->frame[0] + FPoint(0, 0, 256);
  // X axis rising and along -Y: only its plan direction counts.
  a->frame[1] = a->frame[0] + FPoint(0, -128, 50);
  // The X axis (0, -128, 50) loses its z and is scaled to length 1, giving (0, -1, 0). The eye
  // stands 3000 back against it, at y = 500 + 3000 = 3500, and rises by the scaled height, z = 10
  // + 2 * 100 = 210.
  ASSERT_TRUE(converter_.Equipment().AddCheckMarkerKeyframe(a.get(), 77));
  ASSERT_EQ(converter_.Context().m_checkMarkerKeyframes.size(), 1u);
  const auto& k = converter_.Context().m_checkMarkerKeyframes[0];
  EXPECT_DOUBLE_EQ(k.eye.x, 1000.0);
  EXPECT_DOUBLE_EQ(k.eye.y, 3500.0);
  EXPECT_DOUBLE_EQ(k.eye.z, 210.0);
  EXPECT_DOUBLE_EQ(k.direction.y, -1.0);
  EXPECT_EQ(k.direction.z, 0.0);
  EXPECT_EQ(k.name, "FAN");
  EXPECT_EQ(k.flag, 1);
  EXPECT_EQ(k.element, 77u);

  // With three points the frame has no Z axis and no scale for the rise, so the call fails and
  // adds no key frame.
  a->frame.resize(3);
  EXPECT_FALSE(converter_.Equipment().AddCheckMarkerKeyframe(a.get(), 78));
  EXPECT_EQ(converter_.Context().m_checkMarkerKeyframes.size(), 1u);
}

// ---- Figures.

TEST_F(EquipmentConversionTest, FigureWithoutAttributeFailsAndOtherClassesStay2D) {
  auto bare = EquipmentConversionFigure(kEquipmentFigureKind, 11);
  bare->children.push_back(LineChild(12));
  // Without an attribute the result is 0 and the failure is both counted and logged. The child's
  // line is not kept either, so the result chain stays null.
  EXPECT_EQ(converter_.Equipment().ConvertEquipmentCategory(bare.get()), 0);
  EXPECT_EQ(converter_.Context().m_equipmentFailed, 1);
  ASSERT_EQ(converter_.Context().m_logList.size(), 1u);
  EXPECT_EQ(converter_.Context().m_resultChain, nullptr);

  // Kind 1 is not the equipment kind. Its drawing is kept in 2D and neither counter moves; the
  // failure count of 1 checked below is left from the first figure.
  auto other = EquipmentConversionFigure(1, 13);
  other->children.push_back(LineChild(14));
  EXPECT_EQ(converter_.Equipment().ConvertEquipmentCategory(other.get()), 1);
  EXPECT_NE(converter_.Context().m_resultChain, nullptr);
  EXPECT_TRUE(OfClass(converter_.Context().m_resultChain, kClassRegionBox).empty());
  EXPECT_EQ(converter_.Context().m_equipmentFailed, 1);
  EXPECT_EQ(converter_.Context().m_equipmentConverted, 0);
}

TEST_F(EquipmentConversionTest, RegionBoxHasTheSizeAtTheFrameWithHeadPortsAndDrawing) {
  auto figure = EquipmentConversionFigure(kEquipmentFigureKind, 500);
  figure->children.push_back(LineChild(501));
  auto a = Equipment(FPoint(1000, 2000, 0), 600, 400, 300);
  // Moves the box away from the frame origin by 100 along x. Its effect shows in the centre of the
  // box, while y and z stay free of it.
  a->boxOffset = FPoint(100, 0, 0);
  EquipmentConnection port;
  port.position = FPoint(1000, 2100, 50);
  port.connectedElement = 900;
  a->connections.push_back(port);
  // The attribute is about to be moved into the figure, so its address is kept here to read the
  // normalised code after the conversion.
  EquipmentAttribute* attribute = a.get();
  figure->attributes.push_back(std::move(a));

  EXPECT_EQ(converter_.Equipment().ConvertEquipmentCategory(figure.get()), 1);
  EXPECT_EQ(attribute->normalizedCode, "A0W11");
  EXPECT_EQ(converter_.Context().m_equipmentConverted, 1);
  EXPECT_EQ(converter_.Context().m_equipmentPartial, 0);
  EXPECT_EQ(converter_.Context().m_equipmentFailed, 0);
  Index* chain = converter_.Context().m_resultChain;
  ASSERT_NE(chain, nullptr);
  // Ports first, then the part head and the box, then the drawing.
  EXPECT_EQ(chain->classNo, kClassPort);
  ASSERT_NE(chain->next, nullptr);
  EXPECT_EQ(chain->next->classNo, kClassPartHead);
  const std::vector<Index*> boxes = OfClass(chain, kClassRegionBox);
  ASSERT_EQ(boxes.size(), 1u);
  // One port, one head and one box make three entities; anything above that is the kept drawing.
  EXPECT_GT(ChainLength(chain), 3u);

  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(boxes[0], kKindSrectangle2, 1, &box), 0);
  // Bottom centre: origin + offset + half the size; top 300 higher.
  EXPECT_NEAR(box.s[0].o[0], 1400.0, 1e-6);
  // The frame origin is a corner of the box and the record holds its centre: x = 1000 + 100 + 600
  // / 2 = 1400 and y = 2000 + 0 + 400 / 2 = 2200.
  EXPECT_NEAR(box.s[0].o[1], 2200.0, 1e-6);
  EXPECT_NEAR(box.s[0].o[2], 0.0, 1e-6);
  EXPECT_NEAR(box.s[1].o[2], 300.0, 1e-6);
  EXPECT_NEAR(box.s[0].r[0], 600.0, 1e-6);
  EXPECT_NEAR(box.s[0].r[1], 400.0, 1e-6);

  // Every entity is numbered and linked to the element; the box is the
  // element's remembered entity; the connection is a part link.
  for (Index* e = chain; e != nullptr; e = e->next) {
    EXPECT_NE(GetEntityNumber(*e), 0u);
    EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*e)), 500u);
  }
  // The box's entity id is stored in the pointer itself, so both sides are compared as integers
  // and the pointer must not be dereferenced.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(db_.FindEntityData(500)), static_cast<uintptr_t>(EntityIdOf(*boxes[0])));
  ASSERT_EQ(db_.Links().PartLinks().count(500), 1u);
  EXPECT_EQ(db_.Links().PartLinks()[500].count(900), 1u);
}

TEST_F(EquipmentConversionTest, SizelessEquipmentGetsNoBoxAndIsStillConverted) {
  auto figure = EquipmentConversionFigure(kEquipmentFigureKind, 600);
  figure->children.push_back(LineChild(601));
  // A size of zero in all three directions leaves out the box but not the part head, and the
  // equipment still counts as converted. With no box there is no entity to remember for the
  // element, hence the null at the end.
  figure->attributes.push_back(Equipment(FPoint(0, 0, 0), 0, 0, 0));
  EXPECT_EQ(converter_.Equipment().ConvertEquipmentCategory(figure.get()), 1);
  EXPECT_TRUE(OfClass(converter_.Context().m_resultChain, kClassRegionBox).empty());
  EXPECT_EQ(OfClass(converter_.Context().m_resultChain, kClassPartHead).size(), 1u);
  EXPECT_EQ(converter_.Context().m_equipmentConverted, 1);
  EXPECT_EQ(db_.FindEntityData(600), nullptr);
}

TEST_F(EquipmentConversionTest, OutlinesWithoutTheirFigureGroupCountAsMadeInPart) {
  // Out of memory at each allocation in turn: an equipment counted as
  // converted whole has its outlines marked as unplaced (figure group -1),
  // or the viewer would lay them into a view of the box.
  for (int after = 0;; ++after) {
    SCOPED_TRACE(after);
    // Ends the loop with a failure if no number of allowed allocations ever leads to a whole
    // conversion.
    ASSERT_LT(after, 100);
    FreeEntityChain(converter_.Context().m_resultChain);
    converter_.Context().m_resultChain = nullptr;
    // The counters are zeroed in each pass because the check after the conversion looks for
    // exactly 1 converted equipment; counts from earlier passes would spoil it.
    converter_.Context().m_equipmentConverted = converter_.Context().m_equipmentPartial =
        converter_.Context().m_equipmentFailed = 0;
    auto figure = EquipmentConversionFigure(kEquipmentFigureKind, 650);
    auto a = Equipment(FPoint(0, 0, 0), 0, 0, 0);
    EquipmentOutline outline;
    outline.flag = 1;
    outline.points = {FPoint(0, 0, 0), FPoint(100, 0, 0), FPoint(100, 100, 0)};
    a->outlines.push_back(outline);
    figure->attributes.push_back(std::move(a));
    // The limit is set right before the conversion and lifted with -1 right after it, so the
    // checks below run with normal allocation. The return value is ignored, as it may differ from
    // pass to pass.
    FailStoreAllocationsAfterForTest(after);
    converter_.Equipment().ConvertEquipmentCategory(figure.get());
    FailStoreAllocationsAfterForTest(-1);
    // Passes that ended as partial or failed promise nothing about the outlines and are skipped.
    // The first pass counted as whole is checked, and then the loop ends.
    if (converter_.Context().m_equipmentConverted != 1) continue;
    const std::vector<Index*> outlines = OfClass(converter_.Context().m_resultChain, kClassSurface);
    ASSERT_EQ(outlines.size(), 1u);
    // Starts at 0, a valid figure group, so the -1 has to come from the record. It is read as
    // unsigned and compared as signed.
    uint32_t group = 0;
    ASSERT_EQ(GetSubrecord(outlines[0], kKindFiggroupno, 1, &group), 0);
    EXPECT_EQ(static_cast<int32_t>(group), -1);
    break;
  }
}

// The kept drawing lies in the drawing plane; on a sheet at floor level
// 4000 (an equipment standing on that floor: frame origin at z 4000) the
// view the placement lays onto the box (figure group 0: on top, 0.5 above
// it) comes from the frame, and what it leaves (a plain outline, an
// outline record) is raised to the floor. A box without height lifts the
// whole drawing onto itself from the frame's height, once.
TEST_F(EquipmentConversionTest, KeptDrawingLiesAtTheFloorOrOnTheBox) {
  struct Case {
    double height;
    double plainZ;    // the line without a figure group
    double placedZ;   // the line of figure group 0
    double outlineZ;  // the outline record
  };
  // With height 300 the placed line lies at 4000 + 300 + 0.5 = 4300.5. With height 0 the whole
  // drawing ends at 4000; adding both the sheet level and the frame's height would give 8000.
  const Case cases[] = {{300, 4000, 4300.5, 4000}, {0, 4000, 4000, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    FreeEntityChain(converter_.Context().m_resultChain);
    converter_.Context().m_resultChain = nullptr;
    converter_.Context().m_sheetLevel = 4000.0;
    auto figure = EquipmentConversionFigure(kEquipmentFigureKind, 660);
    auto plain = LineChild(661);
    auto placed = LineChild(662, 0x00FF00);
    // Group 0 marks this line as a view to be laid on the box. The other line keeps the default
    // group and must stay in the plain drawing.
    placed->primitives[0]->groupNumber = 0;
    figure->children.push_back(std::move(plain));
    figure->children.push_back(std::move(placed));
    auto a = Equipment(FPoint(1000, 2000, 4000), 600, 400, c.height);
    EquipmentOutline outline;
    outline.flag = 1;
    // The outline is given at z 0, in the drawing plane, although the frame stands at 4000, so the
    // expected 4000 shows the raise.
    outline.points = {FPoint(1000, 2000, 0), FPoint(1600, 2000, 0)};
    a->outlines.push_back(outline);
    figure->attributes.push_back(std::move(a));
    ASSERT_EQ(converter_.Equipment().ConvertEquipmentCategory(figure.get()), 1);

    int lines = 0;
    for (Index* e : OfClass(converter_.Context().m_resultChain, kClassLine)) {
      PLine line{};
      ASSERT_EQ(GetSubrecord(e, kKindPline, 1, &line), 0);
      int32_t group = -1;
      // A line counts as placed only when the record exists and holds 0. A missing record leaves
      // -1 and puts the line among the plain ones.
      const bool grouped = GetSubrecord(e, kKindFiggroupno, 1, &group) == 0 && group == 0;
      const double want = grouped ? c.placedZ : c.plainZ;
      EXPECT_NEAR(line.s[2], want, 1e-6) << (grouped ? "placed view" : "plain drawing");
      EXPECT_NEAR(line.e[2], want, 1e-6);
      ++lines;
    }
    // Makes sure that both lines were seen; with none in the chain the loop above would check
    // nothing.
    EXPECT_EQ(lines, 2);
    const std::vector<Index*> outlines = OfClass(converter_.Context().m_resultChain, kClassSurface);
    ASSERT_EQ(outlines.size(), 1u);
    void* data = nullptr;
    ASSERT_EQ(GetSubrecordData(outlines[0], kKindSpolyline, 1, &data), 0);
    const auto* polyline = static_cast<const SPolyline*>(data);
    // The points are read in place through the pointer, so the count is checked before the first
    // two are used.
    ASSERT_EQ(polyline->cnt, 2);
    EXPECT_NEAR(polyline->p[0].z, c.outlineZ, 1e-6);
    EXPECT_NEAR(polyline->p[1].z, c.outlineZ, 1e-6);
  }
}

TEST_F(EquipmentConversionTest, RoundBodyKeepsNoDrawingAndGetsACylinder) {
  auto figure = EquipmentConversionFigure(kEquipmentFigureKind, 700);
  figure->children.push_back(LineChild(701));
  // The equipment itself has no size, so it would get no box on its own. The body found below must
  // come from the round body attribute.
  figure->attributes.push_back(Equipment(FPoint(0, 0, 0), 0, 0, 0));
  auto round = std::make_unique<RoundBodyAttribute>();
  round->diameter = 250;
  round->height = 900;
  figure->attributes.push_back(std::move(round));
  EXPECT_EQ(converter_.Equipment().ConvertEquipmentCategory(figure.get()), 1);
  Index* chain = converter_.Context().m_resultChain;
  // Part head and cylinder only: the 2D line is gone.
  EXPECT_EQ(ChainLength(chain), 2u);
  const std::vector<Index*> boxes = OfClass(chain, kClassRegionBox);
  // The cylinder is filed under the same class as a box, with a circle record in place of the
  // rectangle one.
  ASSERT_EQ(boxes.size(), 1u);
  SCircle2 cylinder{};
  ASSERT_EQ(GetSubrecord(boxes[0], kKindScircle2, 1, &cylinder), 0);
  EXPECT_NEAR(cylinder.s[1].o[2] - cylinder.s[0].o[2], 900.0, 1e-6);
  EXPECT_EQ(converter_.Context().m_equipmentConverted, 1);
}

TEST_F(EquipmentConversionTest, GroupConvertsItsChildEquipmentUnderTheGroupElement) {
  auto group = EquipmentConversionFigure(kEquipmentFigureKind, 800);
  auto groupAttribute = Equipment(FPoint(0, 0, 0), 0, 0, 0);
  // The flag makes the conversion go into the child equipment. The group has no size of its own,
  // so the boxes found below come from the child.
  groupAttribute->groupFlag = 1;
  group->attributes.push_back(std::move(groupAttribute));
  auto child = EquipmentConversionFigure(kEquipmentFigureKind, 801, 3);
  child->children.push_back(LineChild(802));
  child->attributes.push_back(Equipment(FPoint(0, 0, 0), 100, 100, 100));
  group->children.push_back(std::move(child));

  EXPECT_EQ(converter_.Equipment().ConvertEquipmentCategory(group.get()), 1);
  // The child and the group itself each count.
  EXPECT_EQ(converter_.Context().m_equipmentConverted + converter_.Context().m_equipmentPartial, 2);
  const std::vector<Index*> boxes = OfClass(converter_.Context().m_resultChain, kClassRegionBox);
  ASSERT_FALSE(boxes.empty());
  for (Index* e = converter_.Context().m_resultChain; e != nullptr; e = e->next) {
    // The entities made from the child are linked to the group's element 800 and not to the
    // child's own 801.
    EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*e)), 800u);
  }
}

TEST_F(EquipmentConversionTest, StandardPartOfTheDrawingIsStoredUnderTheNormalisedCode) {
  auto figure = EquipmentConversionFigure(kEquipmentFigureKind, 900);
  figure->children.push_back(LineChild(901));
  figure->attributes.push_back(Equipment(FPoint(0, 0, 0), 100, 100, 100));
  auto part = std::make_unique<StandardPartAttribute>();
  // Vertex 0 keeps its default position. The x of 100 on vertex 1 is the value looked for in the
  // stored record.
  StandardPartTriangle t;
  t.v[1].position = FPoint(100, 0, 0);
  t.v[2].position = FPoint(0, 100, 0);
  part->triangles.push_back(t);
  figure->attributes.push_back(std::move(part));
  converter_.Equipment().ConvertEquipmentCategory(figure.get());
  const Database::PartRecords* records = nullptr;
  ASSERT_TRUE(db_.FindPartText("A0W11", &records));
  ASSERT_NE(records, nullptr);
  ASSERT_EQ(records->records.size(), 1u);
  EXPECT_EQ(records->records[0].v[1].x, 100.0);
  // Equipment that differs only in the view digit shares one key, so the code as drawn must not
  // find the part.
  EXPECT_FALSE(db_.FindPartText("A3W11", &records));
  // Whatever the part became, the figure is counted once.
  EXPECT_EQ(converter_.Context().m_equipmentConverted + converter_.Context().m_equipmentPartial +
                converter_.Context().m_equipmentFailed,
            1);
}

}  // namespace
