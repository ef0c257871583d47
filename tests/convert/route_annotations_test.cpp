// Annotation texts of routes and branch nodes: the size block and the size,
// height and slope lines by material class and display settings, the
// calculation texts of every type (expected texts are formatted here from
// the system's UTF-8 formats and compared through iconv), the type taken
// from the entity's own records, and the annotation record placed on a
// route or node (position, reading angle, offset beside the pipe, style)
// or removed when no text can be built.
#include "convert/route_annotations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "convert/layer_reset.h"
#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// Material codes of the tests and their classes.
constexpr int kRouteAnnotationsPipe = 11;         // no class bits: nominal size "A"
constexpr int kPipeOuter = 12;                    // class 0x08: size with outer size
constexpr int kPipeMetric = 13;                   // class 0x20: diameter
constexpr int kRouteAnnotationsRoundDuct = 14;    // class 0xf000
constexpr int kRouteAnnotationsRectDuct = 15;     // class 0xf00, rectangular duct material
constexpr int kRouteAnnotationsRefrigerant = 16;  // refrigerant pair

// The format attribute lets the compiler check the arguments against the printf format, so a wrong
// type in an expected text shows up as a build warning.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...) {
  // vsnprintf cuts off whatever does not fit, so an expected text of 2048 bytes or more would come
  // back shortened and the comparison would fail. Japanese characters take three bytes each in
  // UTF-8.
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string RouteAnnotationsUtf8(const std::string& sjis) { return SjisToUtf8(sjis); }

// Lets unique_ptr hand the entity back through FreeEntity, the counterpart of AllocEntity, so a
// test that leaves early through an ASSERT still releases it.
struct RouteAnnotationsEntityDeleter {
  void operator()(Index* entity) const { FreeEntity(entity); }
};
using RouteAnnotationsEntityPtr = std::unique_ptr<Index, RouteAnnotationsEntityDeleter>;

class RouteAnnotationsTest : public ::testing::Test {
 protected:
  // Starts from a reset convert layer and registers the material classes. kRouteAnnotationsPipe is
  // left out on purpose: with no class bits it takes the nominal size line. Tests that loop over
  // settings call this again between cases, so it must stay repeatable.
  void SetUp() override {
    ResetConvertLayer();
    SetMaterialClass(kPipeOuter, 3, 0x08);
    SetMaterialClass(kPipeMetric, 3, 0x20);
    SetMaterialClass(kRouteAnnotationsRoundDuct, 3, 0xf000);
    SetMaterialClass(kRouteAnnotationsRectDuct, 3, 0xf00);
    // The rectangular duct gets both class bits and a material flag, while the refrigerant pair
    // gets just a flag and no class bits.
    SetKanzaiFlags(kRouteAnnotationsRectDuct, kKanzaiDuctKaku);
    SetKanzaiFlags(kRouteAnnotationsRefrigerant, kKanzaiHaikanReibaikan);
  }
  void TearDown() override { ResetConvertLayer(); }

  static RouteAnnotationsEntityPtr Make(int classNo) {
    RouteAnnotationsEntityPtr entity(AllocEntity());
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns the entity.
    EXPECT_EQ(SetEntityClass(entity.get(), classNo), 0);
    return entity;
  }
  // Type record: slot 2 holds the figure style (0 double lines, 1 single line) and slot 3 the
  // material code that selects the size format. A failing ASSERT in this and the next helpers
  // leaves the helper, not the calling test.
  static void AddJk(Index* e, int material, int style = 0) {
    JktypeRecord jk{};
    jk.dat[2] = style;
    jk.dat[3] = material;
    ASSERT_EQ(AddSubrecords(e, kKindJktype, {&jk}), 0);
  }
  // The first pair holds the printed sizes, the second of which also serves as outer size for the
  // offset. The last two values matter to the refrigerant pair, whose offset is taken from their
  // sum.
  static void AddSize(Index* e, double s1, double s2, double r3 = 0, double r4 = 0) {
    KsizehiRecord size{};
    size.ksize[0] = s1;
    size.ksize[1] = s2;
    size.khi[0] = r3;
    size.khi[1] = r4;
    ASSERT_EQ(AddSubrecords(e, kKindKsizehi, {&size}), 0);
  }
  static void AddLine(Index* e, Point3d s, Point3d t) {
    PLine line{};
    PointToArray(s, line.s);
    PointToArray(t, line.e);
    ASSERT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
  }
  // A route of the material with sizes and one axis.
  static RouteAnnotationsEntityPtr Route(int material, Point3d s, Point3d t, double s1 = 100, double s2 = 114.3) {
    RouteAnnotationsEntityPtr e = Make(kClassRoute);
    AddJk(e.get(), material);
    AddSize(e.get(), s1, s2);
    AddLine(e.get(), s, t);
    return e;
  }
  // The standard pipe: 1000 long, falling from 1505 to 1495 (height 1500,
  // slope 1/100).
  static RouteAnnotationsEntityPtr StandardPipe() {
    return Route(kRouteAnnotationsPipe, {0, 0, 1505}, {1000, 0, 1495});
  }
  // Its size block as the wide formats print it.
  static std::string StandardHead() {
    // The double backslash puts a backslash and the letter n into the text, not a line feed; the
    // annotation texts carry their line ends in this two-character form.
    return Fmt("配管サイズ     %g A\\n", 100.0) + Fmt("高さ           FL%s%g\\n", "+", 1500.0) +
           Fmt("勾配           1/%g\\n", 100.0);
  }

  // Returns the text whatever the result was, so a caller can pass 0 as the expected result and
  // still check the part that was built before the failure.
  static std::string SizeBlock(const Index* e, int expectResult = 1) {
    std::string text;
    EXPECT_EQ(ConfirmSizeBlock(e, &text), expectResult);
    return RouteAnnotationsUtf8(text);
  }
  // Callers that do not care about the error bits get a local variable in their place. The result
  // expected by default is 0, even where a missing record sets a bit, because such gaps are
  // reported through the bits.
  static std::string Calc(const Index* e, int type, int* bits = nullptr, int expectResult = 0) {
    std::string text;
    int local = 0;
    EXPECT_EQ(BuildCalcResultText(e, &text, type, bits != nullptr ? bits : &local), expectResult);
    return RouteAnnotationsUtf8(text);
  }
};

// ---------------------------------------------------------------------------
// Rounding and kinds.

TEST(RoundForTextTest, RoundsHalfAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    double expected;
  };
  // 0.125, 1234.5 and -0.5 are exact ties in binary and must move away from zero. 1e300 must come
  // back unchanged, which rounding through an integer type could not give. For -0.49 the
  // comparison also accepts a negative zero.
  const Case cases[] = {
      {2.45, 1, 2.5}, {-2.45, 1, -2.5}, {2.44, 1, 2.4},     {1234.5, 0, 1235}, {-0.5, 0, -1},
      {-0.49, 0, 0},  {0.125, 2, 0.13}, {99.994, 2, 99.99}, {1e300, 2, 1e300}, {7, 0, 7},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(RoundForText(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
  }
}

TEST(AnnotationTypeOfKindTest, MapsEveryKind) {
  // Indexed by kind. Types 1 to 10 appear once each, and kinds 3, 8 and 9 have no type. The two
  // checks after the loop sit just outside the table, at 13 and -1.
  const int expected[] = {1, 10, 4, -1, 5, 8, 6, 7, -1, -1, 3, 9, 2};
  for (int kind = 0; kind <= 12; ++kind) EXPECT_EQ(AnnotationTypeOfKind(kind), expected[kind]) << kind;
  EXPECT_EQ(AnnotationTypeOfKind(13), -1);
  EXPECT_EQ(AnnotationTypeOfKind(-1), -1);
}

// ---------------------------------------------------------------------------
// Size lines by material class.

TEST_F(RouteAnnotationsTest, SizeLinesByMaterialClass) {
  struct Case {
    int material;
    double s1, s2;
    std::string wide;
    std::string narrow;
  };
  // The values show the decimals per class: nominal and duct sizes round to one (100.04 to 100,
  // 300.06 to 300.1, 300.25 to 300.3), pipe diameters to two (20.006 to 20.01, where one decimal
  // would give 20).
  const Case cases[] = {
      {kRouteAnnotationsPipe, 100.04, 0, Fmt("配管サイズ     %g A\\n", 100.0), Fmt("配管サイズ   %gA\\n", 100.0)},
      {kPipeOuter, 20.006, 27.2, Fmt("配管サイズ     %g φ(%gφ)\\n", 20.01, 27.2),
       Fmt("配管サイズ   %gφ(%gφ)\\n", 20.01, 27.2)},
      {kPipeMetric, 12.704, 0, Fmt("配管サイズ     %g φ\\n", 12.7), Fmt("配管サイズ %gφ\\n", 12.7)},
      {kRouteAnnotationsRoundDuct, 300.06, 0, Fmt("ダクトサイズ   %g φ\\n", 300.1), Fmt("ダクトサイズ %gφ\\n", 300.1)},
      {kRouteAnnotationsRectDuct, 500, 300.25, Fmt("ダクトサイズ   %g W×%g H\\n", 500.0, 300.3),
       Fmt("ダクトサイズ %gW×%gH\\n", 500.0, 300.3)},
  };
  // Setting 3 turns off the height and slope lines. That is why these routes succeed with result 1
  // although they have no axis line at all.
  SetIniInt("SEktakasa", 3);
  SetIniInt("SEkkoubai", 3);
  for (const Case& c : cases) {
    RouteAnnotationsEntityPtr e = Make(kClassRoute);
    AddJk(e.get(), c.material);
    AddSize(e.get(), c.s1, c.s2);
    EXPECT_EQ(SizeBlock(e.get()), c.wide) << c.material;
    // ConfirmTextPipeDuct builds the same lines as the size block but with tighter labels and no
    // blank before the unit, so both forms are checked on the same entity.
    std::string narrow;
    EXPECT_EQ(ConfirmTextPipeDuct(e.get(), &narrow), 1);
    EXPECT_EQ(RouteAnnotationsUtf8(narrow), c.narrow) << c.material;
  }
}

TEST_F(RouteAnnotationsTest, SizeBlockNeedsTypeAndSizeRecords) {
  // The size line needs the material from the type record to choose its format and the sizes from
  // the size record. With either one absent the block is empty and the result is 0, even though
  // the axis is there.
  RouteAnnotationsEntityPtr noSize = Make(kClassRoute);
  AddJk(noSize.get(), kRouteAnnotationsPipe);
  AddLine(noSize.get(), {0, 0, 0}, {1000, 0, 0});
  EXPECT_EQ(SizeBlock(noSize.get(), 0), "");

  RouteAnnotationsEntityPtr noType = Make(kClassRoute);
  AddSize(noType.get(), 100, 0);
  AddLine(noType.get(), {0, 0, 0}, {1000, 0, 0});
  EXPECT_EQ(SizeBlock(noType.get(), 0), "");

  // Without its axis the block keeps the size line it built.
  RouteAnnotationsEntityPtr noLine = Make(kClassRoute);
  AddJk(noLine.get(), kRouteAnnotationsPipe);
  AddSize(noLine.get(), 100, 0);
  // The default settings ask for height and slope, which need the axis, so the result is 0 here
  // although the size line is complete.
  EXPECT_EQ(SizeBlock(noLine.get(), 0), Fmt("配管サイズ     %g A\\n", 100.0));
}

// ---------------------------------------------------------------------------
// Height and slope lines.

TEST_F(RouteAnnotationsTest, HeightAndSlopeDecimalsFollowTheSettings) {
  // Marks a setting that is left unset, so the built-in default applies. It must differ from -1,
  // which the last case really stores and which hides the line.
  constexpr int kMissing = -100;
  struct Case {
    int heightSetting;
    int slopeSetting;
    const char* height;  // empty: no height line
    const char* slope;   // empty: no slope line
  };
  // Height 1500.125; the slope ratio 1000 / 7.75 = 129.032...
  const Case cases[] = {
      {kMissing, kMissing, "FL+1500.1", "1/129"},
      {0, 2, "FL+1500", "1/129.03"},
      {2, 0, "FL+1500.13", "1/129"},
      {3, 1, "", "1/129"},
      {1, 3, "FL+1500.1", ""},
      {-1, -1, "", ""},
  };
  for (const Case& c : cases) {
    // Resets the layer before the settings of the next case are stored, so no case builds on what
    // the one before it left.
    SetUp();
    if (c.heightSetting != kMissing) SetIniInt("SEktakasa", c.heightSetting);
    if (c.slopeSetting != kMissing) SetIniInt("SEkkoubai", c.slopeSetting);
    RouteAnnotationsEntityPtr e = Route(kRouteAnnotationsPipe, {0, 0, 1504}, {1000, 0, 1496.25});
    std::string expected = Fmt("配管サイズ     %g A\\n", 100.0);
    // An empty expected string stands for a line that must be absent altogether, label included.
    if (*c.height != 0) expected += std::string("高さ           ") + c.height + "\\n";
    if (*c.slope != 0) expected += std::string("勾配           ") + c.slope + "\\n";
    EXPECT_EQ(SizeBlock(e.get()), expected) << c.heightSetting << " " << c.slopeSetting;
  }
}

TEST_F(RouteAnnotationsTest, SlopeLineDirectionAndThresholds) {
  struct Case {
    Point3d start, end;
    std::string slope;  // empty: no slope line
  };
  // The slope is the plan length divided by the fall from start to end. The nearly vertical pipe
  // has 0.5 / 10 = 0.05, under the 0.1 limit. The diagonal has a plan length of 1000 from 600 and
  // 800, and a fall of 10, hence 1/100.
  const Case cases[] = {
      {{0, 0, 1505}, {1000, 0, 1495}, "1/100"},   // falling 10 over 1000
      {{1000, 0, 1495}, {0, 0, 1505}, "-1/100"},  // the same pipe from its low end
      {{0, 0, 1500.05}, {1000, 0, 1499.95}, ""},  // 0.1 is level
      {{0, 0, 1500}, {0.5, 0, 1510}, ""},         // nearly vertical: k below 0.1
      {{0, 0, 1500}, {600, 800, 1490}, "1/100"},  // plan length of a diagonal
  };
  for (const Case& c : cases) {
    RouteAnnotationsEntityPtr e = Route(kRouteAnnotationsPipe, c.start, c.end);
    const std::string text = SizeBlock(e.get());
    const std::string::size_type at = text.find("勾配");
    if (c.slope.empty()) {
      EXPECT_EQ(at, std::string::npos) << text;
    } else {
      // Compares everything from the label to the end, so the slope must also be the last line of
      // the block. If the label is missing, substr throws on npos and the test fails.
      EXPECT_EQ(text.substr(at), "勾配           " + c.slope + "\\n");
    }
  }
}

TEST_F(RouteAnnotationsTest, HeightSignAndRounding) {
  struct Case {
    double z;
    std::string height;
  };
  // Both ends lie at z, so the height equals z. The sign has to follow the rounded value: -0.04
  // becomes 0 at one decimal and takes the plus sign, as an exact 0 does.
  const Case cases[] = {
      {-300.04, "FL-300"},
      {0, "FL+0"},
      {-0.04, "FL+0"},  // prints as 0: no "FL-0"
      {2750.26, "FL+2750.3"},
  };
  SetIniInt("SEkkoubai", 3);
  for (const Case& c : cases) {
    RouteAnnotationsEntityPtr e = Route(kRouteAnnotationsPipe, {0, 0, c.z}, {1000, 0, c.z});
    EXPECT_EQ(SizeBlock(e.get()), Fmt("配管サイズ     %g A\\n", 100.0) + "高さ           " + c.height + "\\n") << c.z;
  }
}

TEST_F(RouteAnnotationsTest, DuctHeightsAndNoSlopeOnRectangularDucts) {
  // Rectangular: mean of line 2 minus half the vertical spans of lines 3 and
  // 4; the sloped axis gives no slope line.
  RouteAnnotationsEntityPtr rect = Make(kClassRoute);
  AddJk(rect.get(), kRouteAnnotationsRectDuct);
  AddSize(rect.get(), 500, 300);
  // This axis falls 100 over 1000 and would give 1/10 on a pipe, so the absence of a slope line
  // comes from the material and not from a level axis.
  AddLine(rect.get(), {0, 0, 3100}, {1000, 0, 3000});
  AddLine(rect.get(), {0, 0, 3000}, {1000, 0, 3000});
  AddLine(rect.get(), {0, 0, 3000}, {0, 0, 3100});
  AddLine(rect.get(), {0, 0, 3200}, {0, 0, 3000});
  std::string narrow;
  EXPECT_EQ(ConfirmTextPipeDuct(rect.get(), &narrow), 1);
  EXPECT_EQ(RouteAnnotationsUtf8(narrow),
            Fmt("ダクトサイズ %gW×%gH\\n", 500.0, 300.0) + Fmt("高さ         FL%s%g\\n", "+", 2850.0));

  // A missing side line leaves the size line alone.
  RouteAnnotationsEntityPtr partial = Make(kClassRoute);
  AddJk(partial.get(), kRouteAnnotationsRectDuct);
  AddSize(partial.get(), 500, 300);
  AddLine(partial.get(), {0, 0, 3000}, {1000, 0, 3000});
  AddLine(partial.get(), {0, 0, 3000}, {1000, 0, 3000});
  EXPECT_EQ(SizeBlock(partial.get(), 0), Fmt("ダクトサイズ   %g W×%g H\\n", 500.0, 300.0));

  // Round duct: the height of line 2, the slope of line 1.
  RouteAnnotationsEntityPtr round = Make(kClassRoute);
  AddJk(round.get(), kRouteAnnotationsRoundDuct);
  AddSize(round.get(), 300, 0);
  AddLine(round.get(), {0, 0, 2510}, {2000, 0, 2490});
  AddLine(round.get(), {0, 0, 2400}, {2000, 0, 2400});
  EXPECT_EQ(SizeBlock(round.get()), Fmt("ダクトサイズ   %g φ\\n", 300.0) +
                                        Fmt("高さ           FL%s%g\\n", "+", 2400.0) +
                                        Fmt("勾配           1/%g\\n", 100.0));
}

// ---------------------------------------------------------------------------
// Type 1: dimensions.

TEST_F(RouteAnnotationsTest, DimensionsText) {
  struct Case {
    int material;
    Point3d start, end;
    int heightSetting, slopeSetting;
    std::string expected;
  };
  // Height and slope share one pair of brackets, and a part that is hidden or level takes its
  // comma with it; with both gone the brackets vanish too. The plain pipe prints just its first
  // size, the outer-size class joins both with a comma, and the rectangular duct uses a
  // multiplication sign and shows no slope.
  const Case cases[] = {
      {kRouteAnnotationsPipe, {0, 0, 1505}, {1000, 0, 1495}, 1, 1, "100(+1500,1/100)\\n"},
      {kRouteAnnotationsPipe, {1000, 0, 1495}, {0, 0, 1505}, 1, 1, "100(+1500,-1/100)\\n"},
      {kRouteAnnotationsPipe, {0, 0, -300.04}, {1000, 0, -300.04}, 1, 1, "100(-300)\\n"},
      {kRouteAnnotationsPipe, {0, 0, 1505}, {1000, 0, 1495}, 3, 1, "100(1/100)\\n"},
      {kRouteAnnotationsPipe, {0, 0, 1505}, {1000, 0, 1495}, 3, 3, "100\\n"},
      {kPipeOuter, {0, 0, 1500}, {1000, 0, 1500}, 0, 1, "100,114.3(+1500)\\n"},
      {kRouteAnnotationsRectDuct, {0, 0, 1505}, {1000, 0, 1495}, 1, 1, "100×114.3(+1500)\\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    SetIniInt("SEktakasa", c.heightSetting);
    SetIniInt("SEkkoubai", c.slopeSetting);
    RouteAnnotationsEntityPtr e = Route(c.material, c.start, c.end);
    if (c.material == kRouteAnnotationsRectDuct) {
      // The rectangular height comes from lines 2..4.
      AddLine(e.get(), c.start, c.end);
      AddLine(e.get(), {0, 0, 0}, {0, 0, 0});
      AddLine(e.get(), {0, 0, 0}, {0, 0, 0});
    }
    std::string text;
    EXPECT_EQ(ConfirmTextDimensions(e.get(), &text), 1);
    EXPECT_EQ(RouteAnnotationsUtf8(text), c.expected);
  }
}

TEST_F(RouteAnnotationsTest, DimensionsWithoutAxisOrRecords) {
  RouteAnnotationsEntityPtr noLine = Make(kClassRoute);
  AddJk(noLine.get(), kRouteAnnotationsPipe);
  AddSize(noLine.get(), 100, 0);
  std::string text;
  // The result 0 reports the missing axis, yet the size already built stays in the text.
  EXPECT_EQ(ConfirmTextDimensions(noLine.get(), &text), 0);
  EXPECT_EQ(RouteAnnotationsUtf8(text), "100\\n");

  RouteAnnotationsEntityPtr noSize = Make(kClassRoute);
  AddJk(noSize.get(), kRouteAnnotationsPipe);
  // The string still holds the text of the call before, so the empty text below shows that the
  // function clears its output even when it fails at once.
  EXPECT_EQ(ConfirmTextDimensions(noSize.get(), &text), 0);
  EXPECT_EQ(text, "");

  // The dispatcher leaves the text as built and sets the type's bit.
  int bits = 0;
  // The direct call returned 0 as a failure, while here 0 is the normal result and the gap is told
  // through the bit alone.
  EXPECT_EQ(Calc(noLine.get(), kConfirmTypeDimensions, &bits), "100\\n");
  EXPECT_EQ(bits, kConfirmErrorDimensions);
  bits = 0;
  EXPECT_EQ(Calc(noLine.get(), kConfirmTypePipeDuct, &bits), Fmt("配管サイズ   %gA\\n", 100.0));
  EXPECT_EQ(bits, kConfirmErrorPipeDuct);
}

// ---------------------------------------------------------------------------
// Calculation texts.

TEST_F(RouteAnnotationsTest, CalculationTextsOfEveryType) {
  const std::string head = StandardHead();

  RouteAnnotationsEntityPtr flow = StandardPipe();
  KryuuryouRecord kr{};
  kr.ryuuryou = 120.04;
  // Stored pressure losses are converted before printing. The expected numbers fit a factor of
  // 9.80665: 10 gives 98.0665, printed as 98.1.
  kr.athuson = 10;
  kr.ryusoku = 1.25;
  kr.ondo = 60;
  ASSERT_EQ(AddSubrecords(flow.get(), kKindKryuuryou, {&kr}), 0);
  EXPECT_EQ(Calc(flow.get(), kConfirmTypeFlow),
            Fmt("%s流量           %g l/min\\n圧損           %g Pa/m\\n流速           %g m/s\\n温度           %g ℃\\n",
                head.c_str(), 120.0, 98.1, 1.3, 60.0));

  RouteAnnotationsEntityPtr supply = StandardPipe();
  KfukaRecord kf{};
  // The load units come from the second slot of zathu, the flow from osui[0] and the friction from
  // osui[1], where 20 becomes 196.133 and prints as 196.1.
  kf.zathu[1] = 25.5;
  kf.osui[0] = 40;
  kf.osui[1] = 20;
  ASSERT_EQ(AddSubrecords(supply.get(), kKindKfuka, {&kf}), 0);
  EXPECT_EQ(Calc(supply.get(), kConfirmTypeSupplyLoad),
            Fmt("%s給水負荷単位   %g FU\\n同時使用流量   %g l/min\\n摩擦抵抗       %g Pa/m\\n", head.c_str(), 25.5,
                40.0, 196.1));

  RouteAnnotationsEntityPtr fixtures = StandardPipe();
  KsethuzokuRecord ks{};
  // Count and bracketed value form a pair: zathu[0] with zathu[1], osu[0] with osu[1]. The
  // bracketed 4.54 is rounded to 4.5, while the count 3.25 keeps both decimals.
  ks.zathu[0] = 3.25;  // counts are printed as stored
  ks.zathu[1] = 4.54;
  ks.osu[0] = 2;
  ks.osu[1] = 16;
  ks.size = 50;
  ASSERT_EQ(AddSubrecords(fixtures.get(), kKindKsethuzoku, {&ks}), 0);
  EXPECT_EQ(Calc(fixtures.get(), kConfirmTypeFixtures),
            Fmt("%s接続管口径     %g φ\\n一般器具       %g 個(%g)\\n大便器(洗浄弁) %g 個(%g)\\n", head.c_str(), 50.0,
                3.25, 4.5, 2.0, 16.0));

  RouteAnnotationsEntityPtr drain = StandardPipe();
  HtaniRecord ht{};
  // The print order is the reverse of the storage order: zathu[1] gives the load units on the
  // first line and zathu[0] the count on the second. The count 2.25 is again not rounded.
  ht.zathu[0] = 2.25;
  ht.zathu[1] = 12.5;
  ht.osui[0] = 75;
  ASSERT_EQ(AddSubrecords(drain.get(), kKindHtani, {&ht}), 0);
  EXPECT_EQ(
      Calc(drain.get(), kConfirmTypeDrainLoad),
      Fmt("%s排水負荷単位   %g FUL\\n大便器の数　   %g 個\\nトラップ口径   %g φ\\n", head.c_str(), 12.5, 2.25, 75.0));

  RouteAnnotationsEntityPtr airflow = StandardPipe();
  DfuuryouRecord df{};
  df.fuuryou = 1200;
  // 0.1 becomes 0.98 after the conversion and rounds to 1.0, so %g prints a plain 1.
  df.seiathu = 0.1;
  // 5.55 has no exact binary form, so the expected text takes its rounding from RoundForText
  // instead of fixing which way the near-tie goes.
  df.fuusoku = 5.55;
  df.asupekuto = 2;
  ASSERT_EQ(AddSubrecords(airflow.get(), kKindDfuuryou, {&df}), 0);
  EXPECT_EQ(Calc(airflow.get(), kConfirmTypeAirflow),
            Fmt("%s風量　　       %g m3/h\\n静圧　　       %g Pa/m\\n風速　　       %g m/s\\nアスペクト比   %g\\n",
                head.c_str(), 1200.0, 1.0, RoundForText(5.55, 1), 2.0));
}

TEST_F(RouteAnnotationsTest, VentTextByVentCode) {
  struct Case {
    int code;
    const char* label;
    int gradient;
  };
  // The stored code decides both the label and the gradient: 1050 prints as 1/50 under the first
  // label, 200 as 1/200 under the second.
  const Case cases[] = {{1050, "伸頂通気  ", 50}, {200, "ループ通気", 200}};
  for (const Case& c : cases) {
    RouteAnnotationsEntityPtr e = StandardPipe();
    HryuuryouRecord hr{};
    hr.syori = 75;
    hr.koubai = c.code;
    hr.tei = 30.06;
    // Count and bracketed value for six fixtures. The pair of zeros must still print its line, and
    // in the last pair 0.5 stays as stored while 1.25 rounds to 1.3.
    const double pairs[6][2] = {{1, 8}, {2, 4}, {3, 3}, {0, 0}, {1, 2}, {0.5, 1.25}};
    // Lists the record's arrays in the order the text prints them, so row i of the pairs belongs
    // to fixture line i. Keep both lists in step.
    double* slots[6] = {hr.dai, hr.syou, hr.sen, hr.yoku, hr.sya, hr.sonota};
    for (int i = 0; i < 6; ++i) slots[i][0] = pairs[i][0], slots[i][1] = pairs[i][1];
    ASSERT_EQ(AddSubrecords(e.get(), kKindHryuuryou, {&hr}), 0);
    EXPECT_EQ(Calc(e.get(), kConfirmTypeVent),
              Fmt("%s%s     1/%d\\n平均排水流量   %g l/min\\nトラップ口径   %d φ\\n大便器　       %g 個(%g)\\n"
                  "小便器　       %g 個(%g)\\n洗面器　       %g 個(%g)\\n浴槽　　       %g 個(%g)\\n"
                  "シャワー       %g 個(%g)\\nその他　       %g 個(%g)\\n",
                  StandardHead().c_str(), c.label, c.gradient, 30.1, 75, 1.0, 8.0, 2.0, 4.0, 3.0, 3.0, 0.0, 0.0, 1.0,
                  2.0, 0.5, 1.3));
  }
}

TEST_F(RouteAnnotationsTest, SectionTextsOnRoutesAndNodes) {
  KsonshithuRecord ks{};
  ks.sno = 12;
  ks.ryuuryou = 55.55;
  ks.ryuusoku = 1.04;
  // On a route this loss is printed in kPa with two decimals: 300 x 9.80665 = 2941.995 Pa, hence
  // 2.94.
  ks.tei = 300;
  RouteAnnotationsEntityPtr pipe = StandardPipe();
  ASSERT_EQ(AddSubrecords(pipe.get(), kKindKsonshithu, {&ks}), 0);
  EXPECT_EQ(Calc(pipe.get(), kConfirmTypePipeSection),
            Fmt("区間Ｎｏ       %-12d\\n%s流量　      　 %g l/min\\n流速　      　 %g m/s\\n単位抵抗    　 %g kPa/m\\n",
                12, StandardHead().c_str(), RoundForText(55.55, 1), 1.0, 2.94));
  // The same record on a node gives the section number alone, padded to two places rather than
  // twelve. The node has no type or size record, and none is needed.
  RouteAnnotationsEntityPtr node = Make(kClassBranch);
  ASSERT_EQ(AddSubrecords(node.get(), kKindKsonshithu, {&ks}), 0);
  EXPECT_EQ(Calc(node.get(), kConfirmTypePipeSection), Fmt("区間Ｎｏ       %-2d\\n", 12));

  DsonshithuRecord ds{};
  ds.sno = 3;
  ds.fuuryou = 1500;
  ds.fuusoku = 6.2;
  // Printed on the node, where 0.25 rounds to 0.3, and left out on the route, which shows air
  // volume and speed instead. Both print the loss of 2 as 19.6 Pa.
  ds.keisuu = 0.25;
  ds.tei = 2;
  RouteAnnotationsEntityPtr duct = StandardPipe();
  ASSERT_EQ(AddSubrecords(duct.get(), kKindDsonshithu, {&ds}), 0);
  EXPECT_EQ(Calc(duct.get(), kConfirmTypeDuctSection),
            Fmt("区間Ｎｏ       %d\\n%s風量　　       %g m3/h\\n風速　　       %g m/s\\n抵抗　　       %g Pa\\n", 3,
                StandardHead().c_str(), 1500.0, 6.2, 19.6));
  RouteAnnotationsEntityPtr ductNode = Make(kClassBranch);
  ASSERT_EQ(AddSubrecords(ductNode.get(), kKindDsonshithu, {&ds}), 0);
  EXPECT_EQ(Calc(ductNode.get(), kConfirmTypeDuctSection),
            Fmt("区間Ｎｏ       %d\\n抵抗係数       %g\\n抵抗           %g Pa\\n", 3, 0.3, 19.6));
}

TEST_F(RouteAnnotationsTest, HeadTexts) {
  struct Case {
    int kind;
    bool withFlow;
    std::string expected;
    int bits;
  };
  const std::string head = StandardHead();
  // The head count and the flow come from separate records. Without the flow record kinds 0 and 1
  // still print a flow of 0 and set the bit. Kind 2 puts its label before the size block, prints
  // neither count nor flow, and so misses nothing.
  const Case cases[] = {
      {0, true, Fmt("%s%s     %g 個\\n流量           %g l/min\\n", head.c_str(), "ＳＰヘッド", 4.0, 320.0), 0},
      {1, true, Fmt("%s%s     %g 個\\n流量           %g l/min\\n", head.c_str(), "泡ヘッド  ", 4.0, 320.0), 0},
      {0, false, Fmt("%s%s     %g 個\\n流量           %g l/min\\n", head.c_str(), "ＳＰヘッド", 4.0, 0.0),
       kConfirmErrorHeadsFlow},
      {2, false, Fmt("感知ヘッド\\n%s", head.c_str()), 0},
  };
  for (const Case& c : cases) {
    RouteAnnotationsEntityPtr e = StandardPipe();
    SphedRecord sp{};
    sp.no = c.kind;
    sp.kazu = 4;
    ASSERT_EQ(AddSubrecords(e.get(), kKindSphed, {&sp}), 0);
    if (c.withFlow) {
      KryuuryouRecord kr{};
      kr.ryuuryou = 320;
      ASSERT_EQ(AddSubrecords(e.get(), kKindKryuuryou, {&kr}), 0);
    }
    int bits = 0;
    EXPECT_EQ(Calc(e.get(), kConfirmTypeHeads, &bits), c.expected) << c.kind;
    EXPECT_EQ(bits, c.bits) << c.kind;
  }
}

TEST_F(RouteAnnotationsTest, MissingCalculationRecordsSetTheirBits) {
  struct Case {
    int type;
    int bit;
    bool sizeBlockStandsIn;
  };
  // For these types the bit is 1 shifted left by the type plus one: type 2 gives 0x8, type 10
  // gives 0x800. Types 7 and 9 leave the text empty, while the others still give the size block.
  const Case cases[] = {
      {2, 0x8, true},    {3, 0x10, true},  {4, 0x20, true},   {5, 0x40, true},   {6, 0x80, true},
      {7, 0x100, false}, {8, 0x200, true}, {9, 0x400, false}, {10, 0x800, true},
  };
  // One entity serves for the whole loop, since building a text takes it as const and adds no
  // records.
  RouteAnnotationsEntityPtr e = StandardPipe();
  for (const Case& c : cases) {
    int bits = 0;
    EXPECT_EQ(Calc(e.get(), c.type, &bits), c.sizeBlockStandsIn ? StandardHead() : "") << c.type;
    EXPECT_EQ(bits, c.bit) << c.type;
  }
}

// ---------------------------------------------------------------------------
// The type from the entity's own records.

TEST_F(RouteAnnotationsTest, TypeFromTheEntitysRecords) {
  // A `number` record names the type.
  RouteAnnotationsEntityPtr numbered = StandardPipe();
  const int32_t type = kConfirmTypeDimensions;
  ASSERT_EQ(AddSubrecords(numbered.get(), kKindNumber, {&type}), 0);
  // Type -1 asks the function to find the type in the entity's records. The number record holds
  // the type itself and needs no mapping, unlike the kind in a text record.
  EXPECT_EQ(Calc(numbered.get(), -1), "100(+1500,1/100)\\n");

  // Else the annotation kind of the text record.
  struct Case {
    int kind;
    int result;
    int bits;
  };
  // Kinds 5 and 12 map to types 8 and 2, whose records are missing here, so their bits are set
  // with result 0. Kind 13 lies outside the table and kind 3 inside it without a type; both return
  // -1 but set different bits.
  const Case cases[] = {{5, 0, 0x200}, {13, -1, 0x1}, {3, -1, 0x1000}, {12, 0, 0x8}};
  for (const Case& c : cases) {
    RouteAnnotationsEntityPtr e = StandardPipe();
    PText text{};
    text.col = static_cast<uint16_t>(c.kind);
    text.text = const_cast<char*>("x");
    ASSERT_EQ(AddSubrecords(e.get(), kKindPtext, {&text}), 0);
    int bits = 0;
    std::string out;
    EXPECT_EQ(BuildCalcResultText(e.get(), &out, -1, &bits), c.result) << c.kind;
    EXPECT_EQ(bits, c.bits) << c.kind;
  }

  // Kind 5 with its record: the air-volume text.
  RouteAnnotationsEntityPtr air = StandardPipe();
  PText text{};
  text.col = 5;
  text.text = const_cast<char*>("x");
  ASSERT_EQ(AddSubrecords(air.get(), kKindPtext, {&text}), 0);
  DfuuryouRecord df{};
  df.fuuryou = 900;
  ASSERT_EQ(AddSubrecords(air.get(), kKindDfuuryou, {&df}), 0);
  EXPECT_NE(Calc(air.get(), -1).find("風量　　       900 m3/h"), std::string::npos);

  RouteAnnotationsEntityPtr bare = StandardPipe();
  // Filled beforehand to show that the output is emptied even when no type is found. That case
  // returns -2, apart from the -1 for an unknown type, and the bits pointer may be null.
  std::string out = "stale";
  EXPECT_EQ(BuildCalcResultText(bare.get(), &out, -1, nullptr), -2);
  EXPECT_EQ(out, "");
  int bits = 0;
  EXPECT_EQ(BuildCalcResultText(bare.get(), &out, 11, &bits), -1);
  EXPECT_EQ(bits, kConfirmErrorType);
}

// ---------------------------------------------------------------------------
// The annotation record.

class ConfirmTextTest : public RouteAnnotationsTest {
 protected:
  // Builds type 0 with identity matrices; the stored text record.
  static PText Build(Index* e, int expectResult = 0, int kind = 0, int high = 0, int low = 0) {
    int bits = 0;
    EXPECT_EQ(BuildConfirmText(e, kConfirmTypePipeDuct, UnitMatrix, UnitMatrix, kind, high, low, &bits), expectResult);
    PText record{};
    if (GetSubrecord(e, kKindPtext, 1, &record) != 0) return PText{};
    return record;
  }
  // The system's pi (3.141592654) leaves a trace of the turned offset
  // along the axis.
  static void ExpectPoint(const double p[3], Point3d expected) {
    EXPECT_NEAR(p[0], expected.x, 1e-6);
    EXPECT_NEAR(p[1], expected.y, 1e-6);
    EXPECT_NEAR(p[2], expected.z, 1e-6);
  }
  static void Release(PText* record) {
    DbFree(record->text);
    // Clearing the pointer keeps a record variable that is used for several builds from having the
    // same text freed twice.
    record->text = nullptr;
  }
};

TEST_F(ConfirmTextTest, StoresTypeAndTextOnTheRoute) {
  RouteAnnotationsEntityPtr e = StandardPipe();
  // Uses distinct non-zero values so that a mix-up shows: the kind 7 must land in col, and 0x12
  // and 0x34 must combine to the style 0x1234, the high part in the upper byte.
  PText record = Build(e.get(), 0, 7, 0x12, 0x34);
  // Starts at -1 because the stored type is 0 here; a read that left the variable alone could
  // otherwise pass unnoticed.
  int32_t number = -1;
  ASSERT_EQ(GetSubrecord(e.get(), kKindNumber, 1, &number), 0);
  EXPECT_EQ(number, kConfirmTypePipeDuct);

  std::string sjis;
  ASSERT_EQ(ConfirmTextPipeDuct(e.get(), &sjis), 1);
  ASSERT_NE(record.text, nullptr);
  // The stored text is the EUC-JP form of the built text.
  EXPECT_EQ(std::string(record.text), ConvertText(sjis, TextCode::Cp932, TextCode::EucJp));
  EXPECT_EQ(record.atr, 120);
  EXPECT_EQ(record.col, 7);
  EXPECT_EQ(record.sty, 0x1234);
  EXPECT_EQ(record.dec.p, 1);
  EXPECT_EQ(record.dec.flags, 0u);
  EXPECT_EQ(record.angle_mode, 0);
  // Half the outer size 114.3 to the left of the reading direction (+x).
  ExpectPoint(record.p, {500, 57.15, 1500});
  // Must come before the variable is assigned again below, or this test loses its pointer to the
  // first text.
  Release(&record);

  // Rebuilt boxed: the first text record is replaced.
  SetIniInt("APConfirmTextBox", 1);
  record = Build(e.get());
  // The box flag follows the setting, as the first build had no flags. The kind is 0 this time, so
  // col also shows that the record was rewritten and not kept.
  EXPECT_EQ(record.dec.flags, 0x40000000u);
  EXPECT_EQ(record.col, 0);
  EXPECT_EQ(CountSubrecords(e.get(), kKindPtext), 1);
  EXPECT_EQ(CountSubrecords(e.get(), kKindNumber), 1);
  Release(&record);
}

TEST_F(ConfirmTextTest, ReadingAngleIsUpright) {
  struct Case {
    double directionDeg;  // plan direction from the end to the start
    double expected;
  };
  // Angles between about 90.1 and 270.1 are turned by 180 degrees so that the text does not read
  // upside down; 90.11 becomes 270.11 and 270.09 becomes 90.09. The cases just beside the limits
  // pin the small tolerance. Negative angles are brought into 0 to 360, so -45 gives 315.
  const Case cases[] = {{0, 0},          {180, 0},         {90.09, 90.09}, {90.11, 270.11},
                        {270.09, 90.09}, {270.11, 270.11}, {-45, 315}};
  for (const Case& c : cases) {
    const double a = c.directionDeg * kPi / 180.0;
    // Start = end + 1000 along the direction.
    RouteAnnotationsEntityPtr e = Route(kRouteAnnotationsPipe, {1000 * std::cos(a), 1000 * std::sin(a), 0}, {0, 0, 0});
    SetIniInt("SEkkoubai", 3);
    PText record = Build(e.get());
    EXPECT_NEAR(record.a, c.expected, 1e-6) << c.directionDeg;
    Release(&record);
  }
}

TEST_F(ConfirmTextTest, OffsetBesideDoubleLinePipes) {
  struct Case {
    int material;
    int style;
    Point3d expected;
  };
  // Routes from (0,0) to (1000,0): reading angle 0, left is +y.
  const Case cases[] = {
      {kRouteAnnotationsPipe, 0, {500, 30, 0}},         // half the outer size 60
      {kRouteAnnotationsPipe, 1, {500, 0, 0}},          // single-line figure: on the axis
      {kRouteAnnotationsRefrigerant, 0, {500, 15, 0}},  // half of (12 + 18)
  };
  for (const Case& c : cases) {
    RouteAnnotationsEntityPtr e = Make(kClassRoute);
    AddJk(e.get(), c.material, c.style);
    AddSize(e.get(), 50, 60, 12, 18);
    AddLine(e.get(), {0, 0, 0}, {1000, 0, 0});
    PText record = Build(e.get());
    ExpectPoint(record.p, c.expected);
    Release(&record);
  }

  // A rectangular duct drawn with double lines stands on its working line.
  RouteAnnotationsEntityPtr duct = Make(kClassRoute);
  AddJk(duct.get(), kRouteAnnotationsRectDuct, 0);
  AddSize(duct.get(), 500, 300);
  AddLine(duct.get(), {0, 0, 3000}, {1000, 0, 3000});
  // Shifted by 100 in y so that the expected point (500, 100, 3000) can come from this line alone,
  // with no offset of half the duct size on top.
  AddLine(duct.get(), {0, 100, 3000}, {1000, 100, 3000});
  // The two side lines are needed for the duct height; having no length, they leave it unchanged.
  AddLine(duct.get(), {0, 0, 3000}, {0, 0, 3000});
  AddLine(duct.get(), {0, 0, 3000}, {0, 0, 3000});
  PText record = Build(duct.get());
  ExpectPoint(record.p, {500, 100, 3000});
  Release(&record);

  // The placement matrix turns the offset but does not move it.
  RouteAnnotationsEntityPtr pipe = Make(kClassRoute);
  AddJk(pipe.get(), kRouteAnnotationsPipe);
  AddSize(pipe.get(), 50, 60);
  AddLine(pipe.get(), {0, 0, 0}, {1000, 0, 0});
  Matrix4d placement;
  MatrixScale(2.0, &placement);
  // With row vectors the translation sits in row 3. The expected point keeps x at 500, so neither
  // the 7000 nor the scale touches the midpoint, while the offset of 30 is doubled to 60.
  placement.m[3][0] = 7000;
  ASSERT_EQ(BuildConfirmText(pipe.get(), 0, placement, UnitMatrix, 0, 0, 0, nullptr), 0);
  ASSERT_EQ(GetSubrecord(pipe.get(), kKindPtext, 1, &record), 0);
  ExpectPoint(record.p, {500, 60, 0});
  Release(&record);
}

TEST_F(ConfirmTextTest, ViewMatrixDecidesLengthAndAngle) {
  // Seen from the side (x becomes z), a route along x has no plan length.
  Matrix4d side{};
  // Together with m[2][0] this swaps x and z. The 1000 along x turns into depth, leaving no length
  // in the view's plan.
  side.m[0][2] = 1;
  side.m[1][1] = 1;
  side.m[2][0] = 1;
  side.m[3][3] = 1;
  RouteAnnotationsEntityPtr e = Route(kRouteAnnotationsPipe, {0, 0, 1500}, {1000, 0, 1500});
  // A route seen end-on counts as having nothing to annotate: the result is 0 and neither a text
  // nor a number record is stored.
  EXPECT_EQ(BuildConfirmText(e.get(), 0, UnitMatrix, side, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(CountSubrecords(e.get(), kKindPtext), 0);
  EXPECT_EQ(CountSubrecords(e.get(), kKindNumber), 0);

  // A view turned by 90 degrees turns the reading angle.
  Matrix4d turn;
  MatrixRotateZ(-kPi / 2, &turn);  // row vectors turn counter-clockwise
  // Start and end are swapped here because the reading angle runs from end to start. Without the
  // view's turn the angle would be 0.
  RouteAnnotationsEntityPtr f = Route(kRouteAnnotationsPipe, {1000, 0, 0}, {0, 0, 0});
  ASSERT_EQ(BuildConfirmText(f.get(), 0, UnitMatrix, turn, 0, 0, 0, nullptr), 0);
  PText record{};
  ASSERT_EQ(GetSubrecord(f.get(), kKindPtext, 1, &record), 0);
  EXPECT_NEAR(record.a, 90, 1e-6);
  Release(&record);
}

TEST_F(ConfirmTextTest, NothingChangesWithoutGeometryOrForOtherClasses) {
  // 0.05 long in plan.
  RouteAnnotationsEntityPtr shortRoute = Route(kRouteAnnotationsPipe, {0, 0, 0}, {0.03, 0.04, 0});
  // The plan length from 0.03 and 0.04 is 0.05, too short to give a direction. This is a success
  // without records, unlike the cases below, where a needed record is missing and the result is
  // not 0.
  EXPECT_EQ(BuildConfirmText(shortRoute.get(), 0, UnitMatrix, UnitMatrix, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(CountSubrecords(shortRoute.get(), kKindNumber), 0);
  EXPECT_EQ(CountSubrecords(shortRoute.get(), kKindPtext), 0);

  RouteAnnotationsEntityPtr noType = Make(kClassRoute);
  AddLine(noType.get(), {0, 0, 0}, {1000, 0, 0});
  EXPECT_NE(BuildConfirmText(noType.get(), 0, UnitMatrix, UnitMatrix, 0, 0, 0, nullptr), 0);
  // The number record must not be stored ahead of the checks, or a failed build would leave a type
  // on an entity that has no text.
  EXPECT_EQ(CountSubrecords(noType.get(), kKindNumber), 0);

  RouteAnnotationsEntityPtr noLine = Make(kClassRoute);
  AddJk(noLine.get(), kRouteAnnotationsPipe);
  EXPECT_NE(BuildConfirmText(noLine.get(), 0, UnitMatrix, UnitMatrix, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(CountSubrecords(noLine.get(), kKindNumber), 0);

  // A node needs its point record for the position, as a route needs its axis.
  RouteAnnotationsEntityPtr noPoint = Make(kClassBranch);
  EXPECT_NE(BuildConfirmText(noPoint.get(), 7, UnitMatrix, UnitMatrix, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(CountSubrecords(noPoint.get(), kKindNumber), 0);

  // Has a usable axis, so it is the class alone that makes the build skip it. Other classes and a
  // null entity both give 0, which lets a caller pass whatever it meets.
  RouteAnnotationsEntityPtr other = Make(kClassLine);
  AddLine(other.get(), {0, 0, 0}, {1000, 0, 0});
  EXPECT_EQ(BuildConfirmText(other.get(), 0, UnitMatrix, UnitMatrix, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(CountSubrecords(other.get(), kKindNumber), 0);
  EXPECT_EQ(BuildConfirmText(nullptr, 0, UnitMatrix, UnitMatrix, 0, 0, 0, nullptr), 0);
}

TEST_F(ConfirmTextTest, BranchNodeStandsAtItsPoint) {
  RouteAnnotationsEntityPtr node = Make(kClassBranch);
  PPoint point{};
  PointToArray({10, 20, 30}, point.p);
  ASSERT_EQ(AddSubrecords(node.get(), kKindPpoint, {&point}), 0);
  // The node has neither type nor size record; the point and the section record are enough for
  // this text.
  KsonshithuRecord ks{};
  ks.sno = 4;
  ASSERT_EQ(AddSubrecords(node.get(), kKindKsonshithu, {&ks}), 0);
  ASSERT_EQ(BuildConfirmText(node.get(), kConfirmTypePipeSection, UnitMatrix, UnitMatrix, 0, 0, 0, nullptr), 0);
  PText record{};
  ASSERT_EQ(GetSubrecord(node.get(), kKindPtext, 1, &record), 0);
  ExpectPoint(record.p, {10, 20, 30});
  // A node has no direction, so its text stays level, and with no pipe width it stands exactly on
  // the point.
  EXPECT_EQ(record.a, 0);
  // The stored text is EUC-JP and is converted for the comparison. The blank after the 4 comes
  // from padding the number to two places.
  EXPECT_EQ(EucToUtf8(record.text), "区間Ｎｏ       4 \\n");
  Release(&record);
}

TEST_F(ConfirmTextTest, NoTextRemovesTheStaleAnnotation) {
  struct Case {
    int type;
    int result;
    int bits;
  };
  // Type 7 without its record builds an empty text; type 11 is unknown.
  const Case cases[] = {{kConfirmTypePipeSection, 0, kConfirmErrorPipeSection}, {11, -1, kConfirmErrorType}};
  for (const Case& c : cases) {
    RouteAnnotationsEntityPtr e = StandardPipe();
    PText old{};
    old.text = const_cast<char*>("old");
    const int32_t oldType = 2;
    // Two records of each kind are stored, so a removal that stopped after the first would leave a
    // count of 1 and fail below.
    ASSERT_EQ(AddSubrecords(e.get(), kKindPtext, {&old, &old}), 0);
    ASSERT_EQ(AddSubrecords(e.get(), kKindNumber, {&oldType, &oldType}), 0);
    int bits = 0;
    EXPECT_EQ(BuildConfirmText(e.get(), c.type, UnitMatrix, UnitMatrix, 0, 0, 0, &bits), c.result);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(CountSubrecords(e.get(), kKindPtext), 0);
    EXPECT_EQ(CountSubrecords(e.get(), kKindNumber), 0);
  }
}

}  // namespace
