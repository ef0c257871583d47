// Steel members: the rectangles of each section are checked against the
// spans worked out by hand from the section sizes (in the section frame u,
// w of the member), the cylinder against its diameter, and the converter's
// entry against what it makes of a figure.
#include "convert/steel_sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert/open_vamo2d.h"
#include "document/database.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"

namespace {

struct SteelSectionsVec {
  double x, y, z;
};
SteelSectionsVec operator+(SteelSectionsVec a, SteelSectionsVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
SteelSectionsVec operator-(SteelSectionsVec a, SteelSectionsVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
SteelSectionsVec operator*(SteelSectionsVec a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double Dot(SteelSectionsVec a, SteelSectionsVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the operands matters: the face's second side is z x x, and swapping them would turn
// it round.
SteelSectionsVec SteelSectionsCross(SteelSectionsVec a, SteelSectionsVec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
SteelSectionsVec SteelSectionsV(const double p[3]) { return {p[0], p[1], p[2]}; }

// The member runs 1000 along +X from O; the side point lies towards +Y, so
// u = +Y and w = u x v = -Z.
const SteelSectionsVec kOrigin{100, 200, 300};
const SteelSectionsVec kU{0, 1, 0};
const SteelSectionsVec kW{0, 0, -1};
const SteelSectionsVec kLength{1000, 0, 0};
// Start, end and side point. The side point is 50 away, but no expected span depends on that
// distance: only its direction sets u.
const FPointArray kThreePoints = {FPoint(100, 200, 300), FPoint(1100, 200, 300), FPoint(100, 250, 300)};

// A rectangle of a section as the spans it covers in (u, w) from O.
struct Span {
  double u0, u1, w0, w1;
};

// The span of a face record: its four corners measured along u and w.
Span SpanOf(const SRectangle& face) {
  // o is the centre of the face, x its first side and z its normal; the second side is not stored
  // and comes from z x x. r holds full side lengths, hence the corners at plus and minus one half:
  // a web of 184 centred at u 100 runs from 8 to 192.
  const SteelSectionsVec o = SteelSectionsV(face.o), x = SteelSectionsV(face.x),
                         y = SteelSectionsCross(SteelSectionsV(face.z), SteelSectionsV(face.x));
  // Starts inside out, so the first corner sets both ends of each range. A face turned against u
  // and w would yield its bounding box, not its own sides.
  Span s{1e300, -1e300, 1e300, -1e300};
  for (double i : {-0.5, 0.5}) {
    for (double j : {-0.5, 0.5}) {
      const SteelSectionsVec c = o + x * (i * face.r[0]) + y * (j * face.r[1]) - kOrigin;
      s.u0 = std::min(s.u0, Dot(c, kU));
      s.u1 = std::max(s.u1, Dot(c, kU));
      s.w0 = std::min(s.w0, Dot(c, kW));
      s.w1 = std::max(s.w1, Dot(c, kW));
    }
  }
  return s;
}

std::vector<SRectangle2> Rectangles(const Index* e) {
  // A negative count, as an error answer would be, is held at 0; turned into size_t it would ask
  // for a huge vector. Subrecords are numbered from 1, hence i + 1 below, and the layout order is
  // kept.
  std::vector<SRectangle2> out(static_cast<size_t>(std::max(0, CountSubrecords(e, kKindSrectangle2))));
  for (size_t i = 0; i < out.size(); ++i) GetSubrecord(e, kKindSrectangle2, static_cast<int32_t>(i + 1), &out[i]);
  return out;
}

class SteelSectionTest : public converttest::PartOwningFixture {};

struct SectionCase {
  const char* name;
  const char* code;
  // The raw part values. Outer sizes are whole units, but the web and flange thicknesses of H,
  // channel and angle are in hundredths (550 is 5.5), and the box wall is in tenths (32 is 3.2).
  double values[4];
  std::vector<Span> spans;  // in layout order
};

TEST_F(SteelSectionTest, SectionsCoverTheirHandWorkedSpans) {
  // Channel: web 5, flanges 7.5, so the web runs in u from 7.5 to 100 - 7.5 = 92.5. Angle: the
  // first leg is 6 thick and starts at u 5, where the second leg ends. Box: 25 - 3.2 = 21.8 and 50
  // - 3.2 = 46.8. The pieces touch without overlapping.
  const SectionCase cases[] = {
      // a 200, b 100, web 5.5, flanges 8: web 184 x 5.5 at u 100, w 50;
      // flanges 8 x 100 at u 4 and 196.
      {"H", kSteelHCode, {200, 100, 550, 800}, {{8, 192, 47.25, 52.75}, {0, 8, 0, 100}, {192, 200, 0, 100}}},
      // The channel's web lies on the w = 0 side, so it opens towards +w.
      {"channel", kSteelChannelCode, {100, 50, 500, 750}, {{7.5, 92.5, 0, 5}, {0, 7.5, 0, 50}, {92.5, 100, 0, 50}}},
      {"angle", kSteelAngleCode, {65, 40, 600, 500}, {{5, 65, 0, 6}, {0, 5, 0, 40}}},
      // a 100 along w, b 50 along u, walls &3 / 10 = 3.2 on all four sides,
      // centred on O.
      {"box",
       kSteelBoxCode,
       {100, 50, 32, 0},
       {{-21.8, 21.8, 46.8, 50}, {-21.8, 21.8, -50, -46.8}, {-25, -21.8, -50, 50}, {21.8, 25, -50, 50}}},
  };
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Index* e = NewPart();
    ASSERT_EQ(BuildSteelSection(c.code, c.values, kThreePoints, e), 1);
    const std::vector<SRectangle2> rects = Rectangles(e);
    // The counts must agree before the loop indexes both lists side by side.
    ASSERT_EQ(rects.size(), c.spans.size());
    for (size_t i = 0; i < rects.size(); ++i) {
      SCOPED_TRACE(i);
      const Span got = SpanOf(rects[i].s[0]);
      EXPECT_NEAR(got.u0, c.spans[i].u0, 1e-9);
      EXPECT_NEAR(got.u1, c.spans[i].u1, 1e-9);
      EXPECT_NEAR(got.w0, c.spans[i].w0, 1e-9);
      EXPECT_NEAR(got.w1, c.spans[i].w1, 1e-9);
      // The top face is the bottom one at the member's far end.
      const SteelSectionsVec shift = SteelSectionsV(rects[i].s[1].o) - SteelSectionsV(rects[i].s[0].o);
      EXPECT_NEAR(shift.x, kLength.x, 1e-9);
      EXPECT_NEAR(shift.y, kLength.y, 1e-9);
      EXPECT_NEAR(shift.z, kLength.z, 1e-9);
      // Bottom and top face carry the same normal, along the member and not outwards, and the same
      // sizes, so the solid is a straight prism.
      for (int f = 0; f < 2; ++f) {
        EXPECT_DOUBLE_EQ(rects[i].s[f].z[0], 1.0) << "normal along the member";
        EXPECT_DOUBLE_EQ(rects[i].s[f].r[0], rects[i].s[0].r[0]);
        EXPECT_DOUBLE_EQ(rects[i].s[f].r[1], rects[i].s[0].r[1]);
      }
      for (int32_t flag : rects[i].l) EXPECT_EQ(flag, 1);
    }
  }
}

TEST_F(SteelSectionTest, HSectionSizesAndPlaces) {
  Index* e = NewPart();
  const double values[4] = {200, 100, 550, 800};
  ASSERT_EQ(BuildSteelSection(kSteelHCode, values, kThreePoints, e), 1);
  const std::vector<SRectangle2> rects = Rectangles(e);
  ASSERT_EQ(rects.size(), 3u);
  // Side lengths are checked directly here, which the spans do only through the corners: r[0] lies
  // along u, 200 - 2 * 8 = 184, and r[1] along w.
  EXPECT_DOUBLE_EQ(rects[0].s[0].r[0], 184.0);
  EXPECT_DOUBLE_EQ(rects[0].s[0].r[1], 5.5);
  EXPECT_NEAR(Dot(SteelSectionsV(rects[0].s[0].o) - kOrigin, kU), 100.0, 1e-9);
  EXPECT_NEAR(Dot(SteelSectionsV(rects[0].s[0].o) - kOrigin, kW), 50.0, 1e-9);
  // The flange centres: half of the thickness 8 in from either end of the 200, so 4 and 196.
  const double flangeU[2] = {4.0, 196.0};
  for (int i = 1; i <= 2; ++i) {
    EXPECT_DOUBLE_EQ(rects[i].s[0].r[0], 8.0);
    EXPECT_DOUBLE_EQ(rects[i].s[0].r[1], 100.0);
    EXPECT_NEAR(Dot(SteelSectionsV(rects[i].s[0].o) - kOrigin, kU), flangeU[i - 1], 1e-9);
  }
}

TEST_F(SteelSectionTest, RoundMemberIsOneCylinderOfTheDiameter) {
  Index* e = NewPart();
  // The diameter is given in tenths: 1143 is 114.3. The other values stay 0, as a round member
  // needs just the one.
  const double values[4] = {1143, 0, 0, 0};
  const FPointArray points = {FPoint(0, 0, 0), FPoint(0, 0, 2500)};
  ASSERT_EQ(BuildSteelSection(kSteelRoundCode, values, points, e), 1);
  ASSERT_EQ(CountSubrecords(e, kKindScircle2), 1);
  SCircle2 c{};
  ASSERT_EQ(GetSubrecord(e, kKindScircle2, 1, &c), kDbOk);
  for (int f = 0; f < 2; ++f) {
    // For circles r holds the radius, so it is doubled here; the rectangles store full lengths.
    EXPECT_DOUBLE_EQ(2.0 * c.s[f].r[0], 114.3);
    EXPECT_DOUBLE_EQ(2.0 * c.s[f].r[1], 114.3);
    EXPECT_DOUBLE_EQ(c.s[f].z[2], 1.0);
    // The reference direction expected for this member along Z is (1, 1, 1) brought to length 1.
    // It is not at right angles to the axis.
    const double k = 1.0 / std::sqrt(3.0);
    EXPECT_NEAR(c.s[f].x[0], k, 1e-12);
    EXPECT_NEAR(c.s[f].x[1], k, 1e-12);
    EXPECT_NEAR(c.s[f].x[2], k, 1e-12);
  }
  EXPECT_DOUBLE_EQ(c.s[0].o[2], 0.0);
  EXPECT_DOUBLE_EQ(c.s[1].o[2], 2500.0);
  EXPECT_EQ(c.l, 1);
}

TEST_F(SteelSectionTest, MembersThatCannotBePlacedGetNoSolid) {
  // Sizes that do build an H section elsewhere in these tests, so the refusals below come from the
  // points or the code.
  const double values[4] = {200, 100, 550, 800};
  const FPointArray two = {FPoint(0, 0, 0), FPoint(1000, 0, 0)};
  const FPoint sameAsStart(0, 0, 0);
  struct Case {
    const char* name;
    const char* code;
    FPointArray points;
  } cases[] = {
      {"rectangle section with 2 points", kSteelHCode, two},
      {"rectangle section with 4 points", kSteelBoxCode, {two[0], two[1], FPoint(0, 10, 0), FPoint(0, 0, 10)}},
      {"round section with 3 points", kSteelRoundCode, kThreePoints},
      {"member of no length", kSteelChannelCode, {two[0], sameAsStart, FPoint(0, 10, 0)}},
      {"side point on the start", kSteelAngleCode, {two[0], two[1], sameAsStart}},
      {"round member of no length", kSteelRoundCode, {two[0], sameAsStart}},
      {"not a steel code", "DSNTKOZIX0", kThreePoints},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* e = NewPart();
    EXPECT_EQ(BuildSteelSection(c.code, values, c.points, e), 0);
    // A refusal must come before anything is added: the entity has no subrecord at all, not just
    // no solid.
    EXPECT_EQ(e->firstSubrecord, nullptr);
  }
}

// A steel figure: a drawn child on 2D layer 3 in red and, when asked, a
// painted polyline child of class 9229 in blue.
std::unique_ptr<OTEntityProperty> SteelFigure(const ConveyancePartAttribute* part, bool painted) {
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = kConveyancePartAttributeKind;
  figure->category = 2;
  figure->elementNumber = 4711;
  // Without a part the figure gets its kind and number but no attribute, which is the figure the
  // converter has to refuse.
  if (part != nullptr) {
    auto attribute = std::make_unique<OTAttributeProperty>(kConveyancePartAttributeKind);
    // The part is written into the attribute's fields, so the converter has to read it back from
    // there as it would from a real figure.
    AddConveyancePartFields(*part, &attribute->fields);
    figure->attributes.push_back(std::move(attribute));
  }
  auto child = std::make_unique<OTEntityProperty>();
  auto line = std::make_unique<OTPrimLineProperty>();
  line->end = FPoint(1000, 0);
  line->layer = 3;
  // The low byte is red, so 0x0000FF is red and 0xFF0000 further down is blue.
  line->color = 0x0000FF;  // red
  child->primitives.push_back(std::move(line));
  figure->AddChildEntity(std::move(child));
  if (painted) {
    auto paint = std::make_unique<OTEntityProperty>();
    paint->classCode = 9229;
    auto polyline = std::make_unique<OTPrimPolylineProperty>();
    polyline->points = {FPoint(0, 0), FPoint(10, 0), FPoint(10, 10)};
    polyline->fillIndicator = 0;
    polyline->patternIndicator = -1;
    polyline->color = 0xFF0000;  // blue
    paint->primitives.push_back(std::move(polyline));
    figure->AddChildEntity(std::move(paint));
  }
  return figure;
}

// An H member of 200 x 100 with web 5.5 and flanges 8. The points are the caller's choice: three
// give a solid, two do not.
ConveyancePartAttribute HMember(FPointArray points) {
  ConveyancePartAttribute part;
  part.partCode = kSteelHCode;
  part.partValues[0] = 200;
  part.partValues[1] = 100;
  part.partValues[2] = 550;
  part.partValues[3] = 800;
  part.points = std::move(points);
  return part;
}

TEST_F(SteelSectionTest, ConverterMakesOneNumberedLinkedPartEntity) {
  const ConveyancePartAttribute part = HMember(kThreePoints);
  auto figure = SteelFigure(&part, true);
  ASSERT_EQ(converter_.Conveyance().ConvertSteelSection(figure.get()), 1);
  Index* e = converter_.Context().m_resultChain;
  ASSERT_NE(e, nullptr);
  // The drawn line and the painted polyline make no entities of their own; they lend their colours
  // to the one part.
  EXPECT_EQ(e->next, nullptr);
  EXPECT_EQ(e->classNo, kClassPart);
  EXPECT_EQ(e->variant, kSteelSectionVariant);
  EXPECT_NE(e->no, 0u) << "numbered";
  // The link leads from the new entity's id back to the element number of the figure it came from.
  EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*e)), 4711u);
  int32_t color = 0;
  ASSERT_EQ(GetSubrecord(e, kKindColor, 1, &color), kDbOk);
  // The entity takes the colour of the drawn line; the blue of the painted child goes into the
  // faces' surface words instead.
  EXPECT_EQ(color, 1) << "red";
  const std::vector<SRectangle2> rects = Rectangles(e);
  ASSERT_EQ(rects.size(), 3u);
  // The painted child gives every face fill kind 1 with its render colour.
  for (const SRectangle2& r : rects) {
    for (const SRectangle& face : r.s) {
      EXPECT_EQ((face.head.sur & kSurFillMask) >> kSurFillShift, 1u);
      EXPECT_NE((face.head.sur & kSurFillColorMask) >> kSurFillColorShift, 0u);
    }
  }
}

TEST_F(SteelSectionTest, ConverterKeepsAMemberWithoutASolidAndRefusesAFigureWithoutAttribute) {
  const ConveyancePartAttribute twoPoints = HMember({FPoint(0, 0, 0), FPoint(1000, 0, 0)});
  auto figure = SteelFigure(&twoPoints, false);
  // BuildSteelSection refuses an H member with two points, yet the converter still answers 1 and
  // keeps the entity, just without rectangles.
  ASSERT_EQ(converter_.Conveyance().ConvertSteelSection(figure.get()), 1);
  ASSERT_NE(converter_.Context().m_resultChain, nullptr);
  EXPECT_EQ(CountSubrecords(converter_.Context().m_resultChain, kKindSrectangle2), 0);

  Index* before = converter_.Context().m_resultChain;
  auto bare = SteelFigure(nullptr, false);
  EXPECT_EQ(converter_.Conveyance().ConvertSteelSection(bare.get()), 0);
  // A refused figure must leave the result chain of the call before as it was, neither cleared nor
  // extended.
  EXPECT_EQ(converter_.Context().m_resultChain, before);
  EXPECT_EQ(converter_.Conveyance().ConvertSteelSection(nullptr), 0);
}

TEST(SteelPartValuesTest, PartValuesTravelThroughTheAttributeText) {
  ConveyancePartAttribute part;
  part.partCode = kSteelBoxCode;
  // Slot 1 between two set values stays 0 and slot 15 is the last one, so a writer that skipped
  // zeros or stopped early would shift or lose values. 7.5 shows that fractions survive the text.
  part.partValues[0] = 100;
  part.partValues[2] = 32;
  part.partValues[15] = 7.5;
  OTAttributeProperty attribute(kConveyancePartAttributeKind);
  AddConveyancePartFields(part, &attribute.fields);
  ConveyancePartAttribute back;
  ASSERT_TRUE(ReadConveyancePartFields(attribute, &back));
  for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(back.partValues[i], part.partValues[i]) << i;

  // A part without values writes no key, so older texts stay as they were.
  OTAttributeProperty plain(kConveyancePartAttributeKind);
  AddConveyancePartFields(ConveyancePartAttribute{}, &plain.fields);
  EXPECT_EQ(plain.fields.Find("partValues"), nullptr);
}

}  // namespace
