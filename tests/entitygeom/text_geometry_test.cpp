#include "entitygeom/text_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "entitygeom/layer_reset.h"
#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "platform/add_comma.h"
#include "platform/text.h"
#include "store/primitives.h"
#include "store/value_records.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/store/store_test_support.h"

namespace {

using geomtest::ExpectPointNear;

constexpr double kTol = 1e-6;

// The style's terminator sizes and text settings as the store reads them
// before a file overrides them, plus sizes of our own.
MeasureSizeRecord TestStyle() {
  MeasureSizeRecord s{};
  s.dot = 0.5;
  s.arrow_w = 3.0;                   // arrow length
  s.arrow_h = 1.0;                   // arrow half width
  s.extra1 = kMeasureExtra1Default;  // tick length 3
  s.extra2 = kMeasureExtra2Default;  // tick angle 45
  s.extra3 = kMeasureExtra3Default;  // flag length 3
  s.extra4 = kMeasureExtra4Default;  // flag offset 0.8
  s.extra5 = kMeasureExtra5Default;  // wide arrow length 4.5
  s.extra6 = kMeasureExtra6Default;  // wide arrow half width 1.2
  s.offset_u = 5.0;
  s.offset_d = 10.0;
  s.text_w = 2.5;
  s.text_h = 3.0;
  s.text_ow = 0.5;
  s.text_oh = 1.0;
  s.text_lr = 0.25;
  s.extra7 = 0.125;
  std::strcpy(s.extra_name, "Gothic");
  return s;
}

PLine Line(Point3d s, Point3d e, uint32_t mea = 0) {
  PLine l{};
  l.s[0] = s.x, l.s[1] = s.y, l.s[2] = s.z;
  l.e[0] = e.x, l.e[1] = e.y, l.e[2] = e.z;
  l.mea = mea;
  return l;
}

PArc Arc(Point3d o, double r, double s, double e, Point3d x = {1, 0, 0}, Point3d y = {0, 1, 0}) {
  PArc a{};
  a.o[0] = o.x, a.o[1] = o.y, a.o[2] = o.z;
  a.r[0] = a.r[1] = r;
  a.x[0] = x.x, a.x[1] = x.y, a.x[2] = x.z;
  a.y[0] = y.x, a.y[1] = y.y, a.y[2] = y.z;
  a.s = s;
  a.e = e;
  return a;
}

uint32_t Marks(int startKind, int endKind) {
  return (static_cast<uint32_t>(startKind) << kMeaStartShift) | (static_cast<uint32_t>(endKind) << kMeaEndShift);
}

// ---- Value texts -----------------------------------------------------------

TEST(TextGeometryLabelTest, LengthLabelRoundsAndSeparates) {
  struct Case {
    double length;
    double step;
    int flags;
    bool style;
    const char* text;
  } cases[] = {
      {1234.4, 0.0, 0, true, "1234"},
      {1234.4, 5.0, 0, true, "1235"},
      {1234.4, 0.0, 1, true, "1,234"},
      {1234.5, 0.0, 0, true, "1235"},
      {1234.4, 0.0, 0, false, "1234"},  // no style: whole numbers
      {2.26, 0.5, 0, true, "2.5"},
      {0.4, 0.0, 0, true, "0"},
      {999.6, 0.0, 1, true, "1,000"},
      // "%lg" turns seven digits into an exponent, which takes no
      // separators: the plain text stays.
      {1234567.0, 0.0, 1, true, "1.23457e+06"},
  };
  for (const Case& c : cases) {
    MeasureSizeRecord style = TestStyle();
    style.round = c.step;
    style.extra_no = c.flags;
    const PLine line = Line({10, 20, 30}, {10 + c.length, 20, 30});
    char text[kDimensionLabelSize];
    ASSERT_EQ(FormatLengthLabel(line, c.style ? &style : nullptr, text, sizeof text), 0);
    EXPECT_STREQ(text, c.text) << c.length << " step " << c.step;
  }
}

TEST(TextGeometryLabelTest, AngleLabelCarriesTheEucDegreeMark) {
  struct Case {
    double start, end, step;
    const char* utf8;
  } cases[] = {
      {350.0, 10.0, 0.0, "20ﾟ"}, {0.0, 90.0, 0.0, "90ﾟ"}, {10.0, 350.0, 0.0, "340ﾟ"},
      {0.0, 33.0, 5.0, "35ﾟ"},   {30.0, 30.0, 0.0, "0ﾟ"},  // no sweep
  };
  for (const Case& c : cases) {
    MeasureSizeRecord style = TestStyle();
    style.round = c.step;
    char text[kDimensionLabelSize];
    ASSERT_EQ(FormatAngleLabel(Arc({0, 0, 0}, 10, c.start, c.end), &style, text, sizeof text), 0);
    EXPECT_EQ(EucToUtf8(text), c.utf8) << c.start << " to " << c.end;
  }
  char small[1];
  EXPECT_EQ(FormatAngleLabel(Arc({0, 0, 0}, 10, 0, 90), nullptr, nullptr, 8), -1);
  EXPECT_EQ(FormatAngleLabel(Arc({0, 0, 0}, 10, 0, 90), nullptr, small, 0), -1);
}

TEST(TextGeometryAddCommaTest, GroupsTheIntegerPart) {
  struct Case {
    const char* in;
    const char* out;  // null: refused
  } cases[] = {
      {"0", "0"},
      {"123", "123"},
      {"1234", "1,234"},
      {"123456", "123,456"},
      {"1234567", "1,234,567"},
      {"-1234567.25", "-1,234,567.25"},
      {"+1000.5", "+1,000.5"},
      {"1.5e+06", nullptr},
      {"inf", nullptr},
      {"", nullptr},
      {"-", nullptr},
      {"12 34", nullptr},
      {"1.", nullptr},
  };
  for (const Case& c : cases) {
    char out[32] = "untouched";
    EXPECT_EQ(AddComma(c.in, out, sizeof out), c.out != nullptr) << c.in;
    EXPECT_STREQ(out, c.out ? c.out : "untouched") << c.in;
  }
  // An output that does not fit is refused whole.
  char tight[6] = "xxxxx";
  EXPECT_FALSE(AddComma("12345", tight, sizeof tight));
  EXPECT_STREQ(tight, "xxxxx");
  char exact[7];
  EXPECT_TRUE(AddComma("12345", exact, sizeof exact));
  EXPECT_STREQ(exact, "12,345");
}

// ---- Dimension text records -------------------------------------------------

TEST(TextGeometryDimensionTest, LengthRecordTakesHeaderStyleAndMidpoint) {
  const MeasureSizeRecord style = TestStyle();
  PLine line = Line({0, 0, 0}, {1234.4, 0, 0});
  line.atr = 0x10;
  line.col = 7;
  line.sty = 0x0203;
  line.histy = 0x0405;
  line.sur = 0x12345678u;
  PText text;
  std::memset(&text, 0xAB, sizeof text);
  ASSERT_EQ(FillLengthDimensionRecord(&line, &style, &text), 0);
  EXPECT_EQ(text.atr, 0x10);
  EXPECT_EQ(text.col, 7);
  EXPECT_EQ(text.sty, 0x0203);
  EXPECT_EQ(text.histy, 0x0405);
  EXPECT_EQ(text.sur, 0x12345678u);
  EXPECT_EQ(text.children, nullptr);
  EXPECT_EQ(text.dec.flags, 0u);
  EXPECT_EQ(text.angle_mode, 1);
  EXPECT_EQ(text.vector_flag, 1);
  EXPECT_EQ(text.size_mode, 3);
  EXPECT_EQ(text.dec.p, 1);
  EXPECT_EQ(text.w, 2.5);
  EXPECT_EQ(text.h, 3.0);
  EXPECT_EQ(text.ow, 0.5);
  EXPECT_EQ(text.oh, 1.0);
  EXPECT_EQ(text.lr, 0.25);
  EXPECT_EQ(text.ud, 0.125);
  EXPECT_STREQ(text.facename, "Gothic");
  ExpectPointNear({617.2, 0, 0}, PointFromArray(text.p));
  ExpectPointNear({1, 0, 0}, PointFromArray(text.xv));
  EXPECT_STREQ(text.text, "1234");
}

TEST(TextGeometryDimensionTest, LengthRecordSidesDirectionAndBuffers) {
  const MeasureSizeRecord style = TestStyle();
  PText text;
  // The side bits choose the alignment and the readability option.
  PLine line = Line({10, 10, 0}, {10, 40, 0}, kDimensionTextOtherSide | kDimensionTextReadBack);
  ASSERT_EQ(FillLengthDimensionRecord(&line, &style, &text), 0);
  EXPECT_EQ(text.dec.p, 7);
  EXPECT_EQ(text.vector_flag, 9);
  ExpectPointNear({0, 1, 0}, PointFromArray(text.xv));
  ExpectPointNear({10, 25, 0}, PointFromArray(text.p));

  // A line without length reads along x; no style gives zero sizes.
  line = Line({5, 5, 5}, {5, 5, 5});
  ASSERT_EQ(FillLengthDimensionRecord(&line, nullptr, &text), 0);
  ExpectPointNear({1, 0, 0}, PointFromArray(text.xv));
  EXPECT_EQ(text.w, 0.0);
  EXPECT_EQ(text.ud, 0.0);
  EXPECT_STREQ(text.facename, "");
  EXPECT_STREQ(text.text, "0");

  // A caller's buffer takes the text; the function's own one survives
  // only until its next call.
  char mine[kDimensionLabelSize];
  line = Line({0, 0, 0}, {300, 400, 0});
  ASSERT_EQ(FillLengthDimensionRecord(&line, &style, &text, mine, sizeof mine), 0);
  EXPECT_EQ(text.text, mine);
  EXPECT_STREQ(mine, "500");

  EXPECT_EQ(FillLengthDimensionRecord(nullptr, &style, &text), -1);
  EXPECT_EQ(FillLengthDimensionRecord(&line, &style, nullptr), -1);
}

TEST(TextGeometryDimensionTest, AngleRecordFromThreeFiftyToTenSitsAtZero) {
  MeasureSizeRecord style = TestStyle();
  PArc arc = Arc({100, 50, 0}, 10, 350, 10);
  arc.col = 3;
  arc.sur = 0x55u;
  Matrix4d direction = UnitMatrix;
  direction.m[0][0] = 0.0;
  direction.m[0][1] = 2.0;  // the first row gives the text direction
  PText text;
  ASSERT_EQ(FillAngleDimensionRecord(&arc, &style, UnitMatrix, direction, &text), 0);
  ExpectPointNear({110, 50, 0}, PointFromArray(text.p), kTol);
  ExpectPointNear({0, 1, 0}, PointFromArray(text.xv));
  EXPECT_EQ(text.dec.p, 3);
  EXPECT_EQ(EucToUtf8(text.text), "20ﾟ");
  EXPECT_EQ(text.col, 3);
  EXPECT_EQ(text.sur, 0x55u);
  EXPECT_EQ(text.size_mode, 3);
  EXPECT_EQ(text.angle_mode, 1);
  EXPECT_EQ(text.vector_flag, 1);

  arc.mea = kDimensionTextOtherSide;
  Matrix4d zero{};
  ASSERT_EQ(FillAngleDimensionRecord(&arc, &style, UnitMatrix, zero, &text), 0);
  EXPECT_EQ(text.dec.p, 5);
  ExpectPointNear({1, 0, 0}, PointFromArray(text.xv));  // no direction: along x
  EXPECT_EQ(FillAngleDimensionRecord(nullptr, &style, UnitMatrix, zero, &text), -1);
}

TEST(TextGeometryDimensionTest, AngleTextStaysOutsideTheArc) {
  struct Case {
    double middle;  // degrees
    int outside;
    int inside;
  } cases[] = {
      {0, 3, 5},   {45, 0, 8},  {90, 1, 7},  {135, 2, 6},   {180, 5, 3},
      {225, 8, 0}, {270, 7, 1}, {315, 6, 2}, {90.05, 1, 7},  // within 0.1 degree
  };
  const MeasureSizeRecord style = TestStyle();
  for (const Case& c : cases) {
    for (int side = 0; side < 2; ++side) {
      PArc arc = Arc({0, 0, 0}, 10, c.middle - 20, c.middle + 20);
      arc.mea = side ? kDimensionTextOtherSide : 0;
      PText text;
      ASSERT_EQ(FillAngleDimensionRecord(&arc, &style, UnitMatrix, UnitMatrix, &text), 0);
      EXPECT_EQ(text.dec.p, side ? c.inside : c.outside) << c.middle << " side " << side;
    }
  }
  // The side is judged as the view shows the arc: turned a quarter
  // clockwise, a text at 90 degrees is seen at 0.
  Matrix4d view;
  MatrixRotateZ(kHalfPi, &view);
  PArc arc = Arc({0, 0, 0}, 10, 70, 110);
  PText text;
  ASSERT_EQ(FillAngleDimensionRecord(&arc, &style, view, UnitMatrix, &text), 0);
  EXPECT_EQ(text.dec.p, 3);
}

TEST(TextGeometryDimensionTest, AngleDimensionEndPointsAndTangentReferences) {
  Point3d point, reference;
  const PArc flat = Arc({1, 2, 3}, 10, 0, 90);
  ASSERT_EQ(ComputeAngleDimensionPoints(flat, 0, &point, &reference), 0);
  ExpectPointNear({11, 2, 3}, point, kTol);
  ExpectPointNear({11, 12, 3}, reference, kTol);
  ASSERT_EQ(ComputeAngleDimensionPoints(flat, 1, &point, &reference), 0);
  ExpectPointNear({1, 12, 3}, point, kTol);
  ExpectPointNear({11, 12, 3}, reference, kTol);

  // An arc standing in the XZ plane.
  const PArc standing = Arc({0, 0, 0}, 10, 90, 180, {1, 0, 0}, {0, 0, 1});
  ASSERT_EQ(ComputeAngleDimensionPoints(standing, 0, &point, &reference), 0);
  ExpectPointNear({0, 0, 10}, point, kTol);
  ExpectPointNear({-10, 0, 10}, reference, kTol);
  EXPECT_EQ(ComputeAngleDimensionPoints(standing, 0, nullptr, &reference), -1);
}

TEST(TextGeometryDimensionTest, DrawnEndsOfALengthDimension) {
  struct Case {
    int startKind, endKind;
    double scale;
    double sx, ex;
  } cases[] = {
      {0, 0, 1, 0, 100},  {4, 0, 1, -5, 100},  {0, 4, 1, 0, 105}, {4, 4, 2, -2.5, 102.5},
      {5, 0, 1, 10, 100}, {0, 5, 1, 0, 90},    {5, 5, 1, 10, 90}, {5, 5, 0, 10, 90},
      {5, 5, -3, 10, 90}, {5, 5, 0.1, 0, 100},  // shortening of 100: not below the length
      {1, 6, 1, 0, 100},
  };
  const MeasureSizeRecord style = TestStyle();
  for (const Case& c : cases) {
    const PLine line = Line({0, 7, 1}, {100, 7, 1}, Marks(c.startKind, c.endKind));
    Point3d s, e;
    ASSERT_EQ(GetLengthDimensionPoints(line, &style, c.scale, &s, &e), 0);
    ExpectPointNear({c.sx, 7, 1}, s, kTol);
    ExpectPointNear({c.ex, 7, 1}, e, kTol);
  }
  // Extension moves each end away from the (already moved) other end;
  // a line without length is not extended.
  Point3d s, e;
  const PLine dot = Line({3, 3, 3}, {3, 3, 3}, Marks(4, 4));
  ASSERT_EQ(GetLengthDimensionPoints(dot, &style, 1, &s, &e), 0);
  ExpectPointNear({3, 3, 3}, s);
  ExpectPointNear({3, 3, 3}, e);
  // No style: the line's own ends.
  const PLine line = Line({0, 0, 0}, {0, 30, 40}, Marks(4, 5));
  ASSERT_EQ(GetLengthDimensionPoints(line, nullptr, 1, &s, &e), 0);
  ExpectPointNear({0, 30, 40}, e);
  // In a view: its length scale, 1 without a view.
  ASSERT_EQ(GetLengthDimensionPointsInView(line, &style, nullptr, &s, &e), 0);
  ExpectPointNear({0, -3, -4}, s, kTol);
  ExpectPointNear({0, 24, 32}, e, kTol);
  const double scale = 5.0;
  ASSERT_EQ(GetLengthDimensionPointsInView(line, &style, &scale, &s, &e), 0);
  ExpectPointNear({0, -0.6, -0.8}, s, kTol);
  ExpectPointNear({0, 28.8, 38.4}, e, kTol);
  EXPECT_EQ(GetLengthDimensionPoints(line, &style, 1, nullptr, &e), -1);
}

// ---- Terminators -------------------------------------------------------------

TEST(TextGeometryTerminatorTest, SegmentsByKind) {
  struct Case {
    int kind;
    int count;
    Point3d s[3], e[3];
  } cases[] = {
      {2, 2, {{0, 0, 0}, {0, 0, 0}}, {{3, 1, 0}, {3, -1, 0}}},
      {3, 3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{-3, 1, 0}, {-3, -1, 0}, {-6, 0, 0}}},
      {7, 1, {{1.5 * M_SQRT1_2, 1.5 * M_SQRT1_2, 0}}, {{-1.5 * M_SQRT1_2, -1.5 * M_SQRT1_2, 0}}},
      {8, 1, {{1.5 * M_SQRT1_2, -1.5 * M_SQRT1_2, 0}}, {{-1.5 * M_SQRT1_2, 1.5 * M_SQRT1_2, 0}}},
      {9, 1, {{0, 0, 0}}, {{3, 0.8, 0}}},
      {10, 1, {{0, 0, 0}}, {{3, -0.8, 0}}},
      {11, 2, {{0, 0, 0}, {3, 0.8, 0}}, {{3, 0.8, 0}, {3, 0, 0}}},
      {12, 2, {{0, 0, 0}, {3, -0.8, 0}}, {{3, -0.8, 0}, {3, 0, 0}}},
      {13, 2, {{0, 0, 0}, {0, 0, 0}}, {{4.5, 1.2, 0}, {4.5, -1.2, 0}}},
      {0, 0, {}, {}},
      {1, 0, {}, {}},
      {4, 0, {}, {}},
      {5, 0, {}, {}},
      {6, 0, {}, {}},
      {14, 0, {}, {}},
  };
  const MeasureSizeRecord style = TestStyle();
  for (const Case& c : cases) {
    Point3d s[3], e[3];
    ASSERT_EQ(BuildTerminatorLines(c.kind, {0, 0, 0}, {10, 0, 0}, nullptr, style, s, e), c.count) << "kind " << c.kind;
    for (int i = 0; i < c.count; ++i) {
      ExpectPointNear(c.s[i], s[i], kTol);
      ExpectPointNear(c.e[i], e[i], kTol);
    }
  }
}

TEST(TextGeometryTerminatorTest, OrientationAndFlagSide) {
  const MeasureSizeRecord style = TestStyle();
  Point3d s[3], e[3];
  // Turned towards +y and raised: the arrow keeps the tip's height.
  ASSERT_EQ(BuildTerminatorLines(2, {10, 10, 5}, {10, 20, 5}, nullptr, style, s, e), 2);
  ExpectPointNear({9, 13, 5}, e[0], kTol);
  ExpectPointNear({11, 13, 5}, e[1], kTol);
  // Pointing left, the flag goes to the other side so that it reads.
  ASSERT_EQ(BuildTerminatorLines(9, {0, 0, 0}, {-10, 0, 0}, nullptr, style, s, e), 1);
  ExpectPointNear({-3, 0.8, 0}, e[0], kTol);
  // Straight down counts as left; straight up does not.
  ASSERT_EQ(BuildTerminatorLines(9, {0, 0, 0}, {0, -10, 0}, nullptr, style, s, e), 1);
  ExpectPointNear({-0.8, -3, 0}, e[0], kTol);
  ASSERT_EQ(BuildTerminatorLines(9, {0, 0, 0}, {0, 10, 0}, nullptr, style, s, e), 1);
  ExpectPointNear({-0.8, 3, 0}, e[0], kTol);
  // With a given point the flag leans away from it.
  const Point3d away = {0, 5, 7};
  ASSERT_EQ(BuildTerminatorLines(9, {0, 0, 0}, {10, 0, 0}, &away, style, s, e), 1);
  ExpectPointNear({3, -0.8, 0}, e[0], kTol);
  ASSERT_EQ(BuildTerminatorLines(10, {0, 0, 0}, {10, 0, 0}, &away, style, s, e), 1);
  ExpectPointNear({3, 0.8, 0}, e[0], kTol);
}

// ---- Numbered names ------------------------------------------------------------

class TextGeometryNumberNameTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEntitygeomLayer(); }
  void TearDown() override { ResetEntitygeomLayer(); }
};

TEST_F(TextGeometryNumberNameTest, FindsTheTextOfAnId) {
  EntityPtr e = NewTestEntity();
  NumberName one{1, "first"};
  NumberName two{2, "second"};
  NumberName again{1, "later"};
  ASSERT_EQ(AddSubrecords(e.get(), kKindNumbername, {&one, &two, &again}), kDbOk);
  EXPECT_STREQ(FindNumberName(e.get(), 2), "second");
  EXPECT_STREQ(FindNumberName(e.get(), 1), "first");
  EXPECT_EQ(FindNumberName(e.get(), 3), nullptr);
  EXPECT_EQ(FindNumberName(nullptr, 1), nullptr);
}

// ---- Text measurement -------------------------------------------------------------

// Sizes: w 4, h 5, spacing 1, line spacing 2, margin 0.5, vertical margin
// 0.25: a half-width character is 2 wide with spacing 0.25 at each side of
// a neighbour, a full-width one 4 with 0.5; a line grows by 2 margins.
TEST(TextGeometryMeasureTest, FirstLineWidthAndNextLine) {
  struct Case {
    const char* text;
    double width;
    int next;  // offset of the returned pointer
  } cases[] = {
      {"ab", 2 + 2 + 0.5 + 1, 2},
      {"ab\\nc", 5.5, 4},
      {"ab\\rc", 5.5, 4},
      {"ab\nc", 5.5, 3},
      {"\n", 0, 1},
      {"", 0, 0},
      {"\xA4\xA2\xA4\xA4", 4 + 4 + 1 + 1, 4},  // two full-width characters
      {"\x8E\xB1", 2 + 1, 2},                  // half-width kana
      {"\x8F\xA2\xAF", 4 + 1, 3},              // a JIS X 0212 character
      {"a\xA4\xA2", 2 + 4 + 0.75 + 1, 3},      // half next to full
      {"\\A1B2x", 4 + 2 + 0.75 + 1, 6},        // an external character
      {"\\A1Bx", 2 * 4 + 3 * 0.5 + 1, 5},      // not four digits: "A", "1", "B", "x"
      {"\\\\", 2 + 1, 2},                      // an escaped backslash
      {"\\", 2 + 1, 1},                        // a lone backslash at the end
      {"\xA4", 4 + 1, 1},                      // a cut character stops at the end
  };
  for (const Case& c : cases) {
    double width = -1;
    const char* next = ParseTextLine(c.text, 4, 5, 1, 0.5, 0, &width);
    EXPECT_NEAR(width, c.width, 1e-12) << c.text;
    EXPECT_EQ(next - c.text, c.next) << c.text;
  }
  double width = -1;
  EXPECT_EQ(ParseTextLine(nullptr, 4, 5, 1, 0.5, 0, &width), nullptr);
  EXPECT_EQ(width, 0);
  // A slant widens a line by the lean of its height.
  ParseTextLine("a", 4, 5, 1, 0.5, std::atan(0.2), &width);
  EXPECT_NEAR(width, 2 + 1 + 1, 1e-12);
}

TEST(TextGeometryMeasureTest, MultilineExtents) {
  struct Case {
    const char* text;
    double width, height;
  } cases[] = {
      {"ab\\nc", 5.5, 2 * 5 + 2 + 0.5},  // the first line is the wider one
      {"a\\nabc", 2 * 3 + 2 * 0.5 + 1, 12.5},
      {"\n", 0, 5 + 0.5},  // a single line feed: one empty line
      {"abc", 8, 5.5},
      {"a\\nb\\nc", 3, 3 * 5 + 2 * 2 + 0.5},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    double w = -1, h = -1;
    MeasureMultilineText(c.text, 4, 5, 1, 2, 0.5, 0.25, 0, &w, &h);
    EXPECT_NEAR(w, c.width, 1e-12) << c.text;
    EXPECT_NEAR(h, c.height, 1e-12) << c.text;
  }
  double w = -1, h = -1;
  MeasureMultilineText(nullptr, 4, 5, 1, 2, 0.5, 0.25, 0, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

PText TextRecord(const char* text, int sizeMode = 0) {
  PText t{};
  t.text = const_cast<char*>(text);
  t.w = 4;
  t.h = 5;
  t.ow = 1;
  t.oh = 2;
  t.lr = 0.5;
  t.ud = 0.25;
  t.size_mode = static_cast<uint8_t>(sizeMode);
  return t;
}

TEST(TextGeometryMeasureTest, ExtentsByKind) {
  struct Case {
    int kind;
    bool style;
    bool matrix;
    double width, height;
  } cases[] = {
      {0, false, false, 5.5, 12.5},
      {0, false, true, 11, 25},  // scaled by the matrix
      {1, false, true, 5.5, 12.5},
      {2, false, true, 5.5, 12.5},  // paper millimetres without an active view
      {3, false, false, 0, 0},      // a dimension value without a style
      // The style's sizes: w 2.5, h 3, spacing 0.5, line spacing 1, margins
      // 0.25 and 0.125.
      {3, true, true, 1.25 * 2 + 0.25 + 0.5, 3 * 2 + 1 + 0.25},
  };
  const MeasureSizeRecord style = TestStyle();
  Matrix4d twice;
  MatrixScale(2.0, &twice);
  for (const Case& c : cases) {
    const PText t = TextRecord("ab\\nc", c.kind);
    double w = -1, h = -1;
    MeasureTextExtentsByKind(t, c.style ? &style : nullptr, c.matrix ? &twice : nullptr, &w, &h);
    EXPECT_NEAR(w, c.width, 1e-12) << "kind " << c.kind;
    EXPECT_NEAR(h, c.height, 1e-12) << "kind " << c.kind;
  }
  double w = -1, h = -1;
  MeasureTextExtents(TextRecord("ab\\nc", 3), &w, &h);  // the record's own sizes
  EXPECT_NEAR(w, 5.5, 1e-12);
  EXPECT_NEAR(h, 12.5, 1e-12);
}

// ---- Text axes and frames -----------------------------------------------------------

TEST(TextGeometryAxesTest, ReadabilityOptions) {
  struct Case {
    Point3d direction;
    int options;
    int alignment;
    Point3d x;
    int usedAlignment;
    int used;
  } cases[] = {
      {{-2, 0, 0}, 1, 0, {1, 0, 0}, 0, 1},                                         // pointing left: reversed
      {{2, 0, 1}, 1, 0, {1, 0, 0}, 0, 0},                                          // pointing right: kept
      {{-1, 0, 0}, 2, 0, {-1, 0, 0}, 2, 2},                                        // mirrored left-right
      {{-1, 0, 0}, 2, 4, {-1, 0, 0}, 4, 2}, {{-1, 0, 0}, 4, 1, {-1, 0, 0}, 7, 4},  // mirrored top-bottom
      {{-1, 0, 0}, 6, 0, {-1, 0, 0}, 8, 6}, {{1, 0, 0}, 9, 0, {-1, 0, 0}, 0, 0},   // read from the other side
      {{-1, 0, 0}, 9, 0, {-1, 0, 0}, 0, 1}, {{0, -1, 0}, 1, 0, {0, 1, 0}, 0, 1},   // straight down counts as left
      {{0, 1, 0}, 1, 0, {0, 1, 0}, 0, 0},   {{-1, 0, 0}, 0, 3, {-1, 0, 0}, 3, 0},
  };
  for (const Case& c : cases) {
    PText t = TextRecord("a");
    t.angle_mode = 1;
    t.vector_flag = static_cast<uint8_t>(c.options);
    t.dec.p = static_cast<uint8_t>(c.alignment);
    t.xv[0] = c.direction.x, t.xv[1] = c.direction.y, t.xv[2] = c.direction.z;
    Point3d base, x, y;
    int alignment = -1, used = -1;
    ASSERT_EQ(ComputeTextAxes(t, nullptr, &base, &x, &y, &alignment, &used), 1);
    ExpectPointNear(c.x, x, kTol);
    ExpectPointNear({-c.x.y, c.x.x, 0}, y, kTol);
    EXPECT_EQ(alignment, c.usedAlignment) << c.options;
    EXPECT_EQ(used, c.used) << c.options;
  }
}

TEST(TextGeometryAxesTest, ModesAndMatrix) {
  Point3d base, x, y;
  int alignment, used;
  // Mode 0: the rotation angle.
  PText t = TextRecord("a");
  t.a = 90;
  t.p[0] = 1, t.p[1] = 2, t.p[2] = 3;
  Matrix4d shift = UnitMatrix;
  shift.m[3][0] = 10;
  ASSERT_EQ(ComputeTextAxes(t, &shift, &base, &x, &y, &alignment, &used), 1);
  ExpectPointNear({11, 2, 3}, base);
  ExpectPointNear({0, 1, 0}, x, kTol);
  ExpectPointNear({-1, 0, 0}, y, kTol);
  // Mode 1 standing straight up has no direction in plan.
  t.angle_mode = 1;
  t.xv[0] = 0, t.xv[1] = 0, t.xv[2] = 1;
  EXPECT_EQ(ComputeTextAxes(t, nullptr, &base, &x, &y, &alignment, &used), 0);
  // Mode 2: a text in a vertical plane is seen edge-on from above.
  t.angle_mode = 2;
  t.xv[0] = 3, t.xv[1] = 0, t.xv[2] = 0;
  t.yv[0] = 0, t.yv[1] = 0, t.yv[2] = 2;
  EXPECT_EQ(ComputeTextAxes(t, nullptr, &base, &x, &y, &alignment, &used), 0);
  t.yv[0] = 0, t.yv[1] = 1, t.yv[2] = 1;
  ASSERT_EQ(ComputeTextAxes(t, nullptr, &base, &x, &y, &alignment, &used), 1);
  ExpectPointNear({1, 0, 0}, x, kTol);
  ExpectPointNear({0, M_SQRT1_2, M_SQRT1_2}, y, kTol);
}

TEST(TextGeometryFrameTest, CornersByAlignment) {
  struct Case {
    int alignment;
    Point3d corner0;
  } cases[] = {{0, {10, 20, 0}}, {1, {7, 20, 0}}, {2, {4, 20, 0}}, {3, {10, 19, 0}},
               {4, {7, 19, 0}},  {8, {4, 18, 0}}, {9, {10, 20, 0}}};
  for (const Case& c : cases) {
    Point3d corners[4];
    BuildTextFrameCorners({10, 20, 0}, {1, 0, 0}, {0, 1, 0}, c.alignment, 6, 2, corners);
    ExpectPointNear(c.corner0, corners[0]);
    ExpectPointNear(geomtest::Add(c.corner0, {6, 0, 0}), corners[1]);
    ExpectPointNear(geomtest::Add(c.corner0, {6, 2, 0}), corners[2]);
    ExpectPointNear(geomtest::Add(c.corner0, {0, 2, 0}), corners[3]);
  }
}

TEST(TextGeometryFrameTest, FrameOfATextRecord) {
  PText t = TextRecord("ab\\nc");  // 5.5 x 12.5
  t.p[0] = 100, t.p[1] = 50;
  t.a = 90;
  t.dec.p = 2;  // bottom right
  Point3d corners[4];
  ASSERT_EQ(ComputeTextFrame(t, nullptr, nullptr, corners), 1);
  ExpectPointNear({100, 44.5, 0}, corners[0], kTol);
  ExpectPointNear({100, 50, 0}, corners[1], kTol);
  ExpectPointNear({87.5, 50, 0}, corners[2], kTol);
  ExpectPointNear({87.5, 44.5, 0}, corners[3], kTol);

  // Through a transform record: two values, then the matrix.
  double record[18] = {7, 8};
  Matrix4d m;
  MatrixScale(2.0, &m);
  m.m[3][2] = 4;
  std::memcpy(record + 2, m.m, sizeof m.m);
  ASSERT_EQ(ComputeTextFrameAt(t, nullptr, record, corners), 1);
  ExpectPointNear({200, 89, 4}, corners[0], kTol);
  ExpectPointNear({175, 100, 4}, corners[2], kTol);
  ASSERT_EQ(ComputeTextFrameAt(t, nullptr, nullptr, corners), 1);
  ExpectPointNear({100, 44.5, 0}, corners[0], kTol);

  // No extent or no direction: no frame.
  EXPECT_EQ(ComputeTextFrame(TextRecord(""), nullptr, nullptr, corners), 0);
  EXPECT_EQ(ComputeTextFrame(TextRecord("a", 3), nullptr, nullptr, corners), 0);
  t.angle_mode = 1;
  EXPECT_EQ(ComputeTextFrame(t, nullptr, nullptr, corners), 0);
}

TEST(TextGeometryStyleTest, TextSetDefaultsWithoutLoadedSets) {
  PText t = TextRecord("a", 3);
  t.slope = 15;
  t.thick = 1;
  std::strcpy(t.facename, "Mincho");
  t.dec.p = 4;
  InitTextStyle(12, &t);
  EXPECT_EQ(t.size_mode, 0);
  EXPECT_EQ(t.w, 0);
  EXPECT_EQ(t.h, 0);
  EXPECT_EQ(t.ud, 0);
  EXPECT_EQ(t.slope, 0);
  EXPECT_EQ(t.thick, 0);
  EXPECT_STREQ(t.facename, "");
  EXPECT_EQ(t.dec.p, 4);  // not a style field
  InitTextStyle(0, nullptr);
}

}  // namespace
