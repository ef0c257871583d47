// The choices the entity drawing makes for each primitive: the pen of a
// primitive with and without the entity's overrides, the brush and tint of
// a face, the hatch parameters through a view, the fill categories and the
// process-wide fill settings, the embedded item's frame, and which
// operation each subrecord kind reaches in the line and the fill sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/layer_reset.h"
#include "canvas2d/recording_device.h"
#include "document/database.h"
#include "document/ole_items.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"
#include "platform/mode.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

// A namespace of its own: the batched build compiles the canvas tests in
// one unit.
namespace primitive_dispatch_tests {

// Checks the decisions between an entity's subrecords and the device: which pen, brush, tint and
// hatch a primitive gets, and which drawing its kind leads to. The first tests call the choosing
// methods directly and read the canvas's fields. The later ones build an entity from subrecords
// and run the line sweep, DrawEntityList, and the fill sweep, FillEntityList, over its list, then
// inspect the recorded device calls. Fill modes, tint and the hatch switch are process-wide, so
// the fixture resets them before and after each test.
class PrimitiveDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCanvas2dLayer();
    ResetModeState();
    canvas_.m_pColorPalette = &palette_;
    canvas_.m_pLinePattern = &patterns_;
    canvas_.m_pPenWidth = &pens_;
    ASSERT_TRUE(canvas_.AttachDC(&rec_));
    rec_.ClearLog();
  }
  void TearDown() override {
    // The font is released while the canvas still has its context, so this stays ahead of
    // DetachDC.
    canvas_.ReleaseTextFont();
    (void)canvas_.DetachDC();  // the fixture's own context comes back
    ResetModeState();
    ResetCanvas2dLayer();
  }

  ColorPalette palette_;
  LinePattern patterns_;
  PenWidth pens_;
  RecordingDeviceContext rec_;
  PLCanvas canvas_;
};

// ---- The pen of a primitive.

TEST_F(PrimitiveDispatchTest, APrimitivePenTakesTheOverrideThenItsOwnValueThenTheEntitys) {
  struct Case {
    const char* what;
    // The word is special to C++ only after a member function's declarator, so it can serve as a
    // field name here.
    int override[3];  // colour, width, pattern
    int given[3];
    int entity[3];
    int expected[3];
  };
  // Each of the three values is chosen by itself. An override counts from 1 up to 299 for a
  // colour, 29 for a width and 44 for a pattern; otherwise the given value is taken under the same
  // limits, and failing that the entity's. So 300, 30 and 45 are the first values to be rejected,
  // while 299, 29 and 44 still pass.
  const Case cases[] = {
      {"its own values", {0, 0, 0}, {7, 3, 2}, {5, 1, 1}, {7, 3, 2}},
      {"the overrides", {9, 4, 6}, {7, 3, 2}, {5, 1, 1}, {9, 4, 6}},
      {"overrides out of range are none", {300, 30, 45}, {7, 3, 2}, {5, 1, 1}, {7, 3, 2}},
      {"negative overrides are none", {-1, -1, -1}, {7, 3, 2}, {5, 1, 1}, {7, 3, 2}},
      {"values of 0 take the entity's", {0, 0, 0}, {0, 0, 0}, {5, 2, 3}, {5, 2, 3}},
      {"values out of range take the entity's", {0, 0, 0}, {300, 30, 45}, {5, 2, 3}, {5, 2, 3}},
      {"the top of each range", {0, 0, 0}, {299, 29, 44}, {5, 2, 3}, {299, 29, 44}},
      {"overrides beat values out of range", {8, 6, 4}, {300, 30, 45}, {5, 2, 3}, {8, 6, 4}},
  };
  for (const Case& c : cases) {
    canvas_.m_nColorOverride = c.override[0];
    canvas_.m_nPenWidthOverride = c.override[1];
    canvas_.m_nLinePatternOverride = c.override[2];
    canvas_.m_nEntityColor = c.entity[0];
    canvas_.m_nEntityPenWidth = c.entity[1];
    canvas_.m_nEntityLinePattern = c.entity[2];
    canvas_.SetPrimitivePen(c.given[0], c.given[1], c.given[2]);
    EXPECT_EQ(canvas_.m_nColor, c.expected[0]) << c.what;
    EXPECT_EQ(canvas_.m_nPenWidth, c.expected[1]) << c.what;
    EXPECT_EQ(canvas_.m_nLinePattern, c.expected[2]) << c.what;
    // The context holds the pen of the chosen colour.
    EXPECT_EQ(canvas_.m_nPenColor, canvas_.PaletteColor(c.expected[0])) << c.what;
  }
}

// ---- The brush of a face.

TEST_F(PrimitiveDispatchTest, AFaceIsFilledPureInItsOwnColourElseTintedInTheChosenOne) {
  struct Case {
    const char* what;
    int override;
    int colour;  // the primitive's
    int fill;    // the face word's
    int entity;
    int tintSetting;
    int expectedColour;
    int expectedTint;
  };
  // An override in range wins and is tinted. Without one, a fill colour in the face word is used
  // pure, at 100. The colour then falls back from the fill colour to the primitive's and on to the
  // entity's. Purity depends on the fill colour being given, not on its being usable: with fill
  // 300 the colour falls back to 3, yet the tint stays 100.
  const Case cases[] = {
      {"no fill colour: the primitive's, tinted", 0, 3, 0, 5, 50, 3, 50},
      {"the tint setting applies", 0, 3, 0, 5, 30, 3, 30},
      {"a fill colour of its own: pure", 0, 3, 7, 5, 50, 7, 100},
      {"an override (a highlight): tinted", 9, 3, 7, 5, 50, 9, 50},
      {"no colours at all: the entity's, tinted", 0, 0, 0, 5, 50, 5, 50},
      {"a fill colour out of range still makes it pure", 0, 3, 300, 5, 50, 3, 100},
      {"an override out of range is none", 300, 3, 7, 5, 50, 7, 100},
      {"the primitive's colour out of range", 0, 300, 0, 5, 50, 5, 50},
  };
  for (const Case& c : cases) {
    SetFillTintPercent(c.tintSetting);
    canvas_.m_nColorOverride = c.override;
    canvas_.m_nEntityColor = c.entity;
    // SetFillMode returns the mode that was in force, so this also confirms that the case before
    // left the canvas without one.
    ASSERT_EQ(canvas_.SetFillMode(kFillCopy), kFillNone) << c.what;
    canvas_.SetFaceFill(c.colour, c.fill);
    // Taken as a copy, since the canvas's brush is dropped at the end of the case.
    const DeviceBrush brush = canvas_.m_fillBrush;

    // The same brush as the device fill makes of the expected choice.
    PLCanvas reference;
    // The expected colour is computed by a second canvas with the same palette, so the test pins
    // the choice of colour and tint without repeating the arithmetic of the tint.
    reference.m_pColorPalette = &palette_;
    (void)reference.SetFillMode(kFillCopy);  // a fresh canvas had none
    reference.SetFillColor(c.expectedColour, c.expectedTint);
    ASSERT_FALSE(reference.m_fillBrush.null) << c.what;
    EXPECT_FALSE(brush.null) << c.what;
    EXPECT_EQ(brush.color, reference.m_fillBrush.color) << c.what;
    (void)canvas_.SetFillMode(kFillNone);  // each case starts without brushes
    canvas_.SetFillColor(0, 0);
  }
  // The colours the cases rely on differ, so the choice is seen.
  EXPECT_NE(canvas_.PaletteColor(3), canvas_.PaletteColor(7));
  // If two of these palette entries were equal, a wrong choice would give the right brush and the
  // cases above would prove nothing.
  EXPECT_NE(canvas_.PaletteColor(5), canvas_.PaletteColor(9));
}

TEST_F(PrimitiveDispatchTest, ATintSettingOfZeroRemovesTheBrushesOfTintedFaces) {
  SetFillTintPercent(0);
  (void)canvas_.SetFillMode(kFillCopy);  // from none
  // A pure face ignores the tint setting, so it gets a brush even at 0. It comes first so that the
  // tinted face after it has a brush to remove.
  canvas_.SetFaceFill(3, 7);             // its own colour: pure, filled
  EXPECT_FALSE(canvas_.m_fillBrush.null);
  canvas_.SetFaceFill(3, 0);  // tinted at 0: no brush
  EXPECT_TRUE(canvas_.m_fillBrush.null);
}

// ---- Hatch parameters.

TEST_F(PrimitiveDispatchTest, AHatchGroupRepeatsEveryPitchPlusItsInnerSpacings) {
  struct Case {
    const char* what;
    int count;
    int pitch;
    double spacing;
    int expectedCount;
    double expectedPitch;
  };
  // The period of a group is its pitch plus the gaps inside it, pitch + (count - 1) * spacing: 10
  // + 2 * 1.0 = 12 and 20 + 14 * 0.5 = 27. Counts below 1 are raised to 1 first, which leaves the
  // bare pitch.
  const Case cases[] = {
      {"count 0 is one line", 0, 10, 1.0, 1, 10.0},          {"a negative count is one line", -4, 10, 1.0, 1, 10.0},
      {"one line repeats every pitch", 1, 10, 1.0, 1, 10.0}, {"three lines one apart every 12", 3, 10, 1.0, 3, 12.0},
      {"fifteen lines a half apart", 15, 20, 0.5, 15, 27.0}, {"pitch 0", 2, 0, 1.0, 2, 1.0},
  };
  for (const Case& c : cases) {
    // The pitch goes before the count here, the reverse of their order in Case. Both are int, so
    // the compiler won't notice a swap.
    canvas_.SetHatch(2, 45, c.pitch, c.count, c.spacing);
    EXPECT_EQ(canvas_.m_nHatchMode, 2) << c.what;
    EXPECT_EQ(canvas_.m_nHatchCount, c.expectedCount) << c.what;
    EXPECT_DOUBLE_EQ(canvas_.m_dHatchPitch, c.expectedPitch) << c.what;
    EXPECT_DOUBLE_EQ(canvas_.m_dHatchSpacing, c.spacing) << c.what;
  }
}

TEST_F(PrimitiveDispatchTest, HatchAnglesAreDegreesOfTheDrawingsOwnPi) {
  const int angles[] = {0, 45, 90, 180, 255};
  for (int a : angles) {
    canvas_.SetHatch(1, a, 10, 1, 1.0);
    // Pi is written with nine decimals on purpose. EXPECT_DOUBLE_EQ allows a few units in the last
    // place, so a full-precision pi would fail for each angle but 0.
    EXPECT_DOUBLE_EQ(canvas_.m_dHatchAngle, a * 3.141592654 / 180.0) << a;
  }
}

TEST_F(PrimitiveDispatchTest, AViewScalesHatchPitchAndSpacingByItsLengthOverItsHatchScale) {
  struct Case {
    const char* what;
    double hatchScale;
    double lengthScale;
    double expectedSpacing;
    double expectedPitch;  // pitch 10, count 3
  };
  // Both lengths are multiplied by length scale over hatch scale. For 4 over 2 the factor is 2, so
  // the spacing becomes 2 and the pitch of 12 becomes 24. A hatch scale of 0 is replaced by 1,
  // which avoids a division by zero: 2 / 1 again gives 24.
  const Case cases[] = {
      {"scales of 1", 1.0, 1.0, 1.0, 12.0},
      {"length scale 4, hatch scale 2", 2.0, 4.0, 2.0, 24.0},
      {"hatch scale 4 divides by 4", 4.0, 1.0, 0.25, 3.0},
      {"a hatch scale of 0 is taken as 1", 0.0, 2.0, 2.0, 24.0},
  };
  for (const Case& c : cases) {
    ViewRecord view{};
    view.placement[0].scale = c.hatchScale;
    view.placement[1].scale = c.lengthScale;
    canvas_.m_pCurrentView = &view;
    canvas_.SetHatch(1, 0, 10, 3, 1.0);
    EXPECT_DOUBLE_EQ(canvas_.m_dHatchSpacing, c.expectedSpacing) << c.what;
    EXPECT_DOUBLE_EQ(canvas_.m_dHatchPitch, c.expectedPitch) << c.what;
    // The view lives for one pass of the loop, so the canvas must let go of it before the pass
    // ends.
    canvas_.m_pCurrentView = nullptr;
  }
  // Without a view the values stay.
  canvas_.SetHatch(1, 0, 10, 3, 1.0);
  EXPECT_DOUBLE_EQ(canvas_.m_dHatchPitch, 12.0);
}

// ---- Fill categories and the process-wide settings.

TEST_F(PrimitiveDispatchTest, AFillCategoryIsOnWhenItsBitIsSetInTheFirstSet) {
  // Category n is bit n - 1, so the bits 0 and 2 stand for the categories 1 and 3. The second set
  // is switched on completely: reading it by mistake would turn the expected false results true.
  SetDrawFillMode(0b0000101);  // categories 1 and 3
  SetDrawFillMode2(kDrawFillModeAll);
  struct Case {
    int category;
    bool on;
  };
  // The numbers outside 1 to 7 matter as much as those inside. Shifting by a negative count is
  // undefined in C++, so the range has to be checked before a bit is picked.
  const Case cases[] = {{-1, false}, {0, false}, {1, true},  {2, false}, {3, true},
                        {4, false},  {7, false}, {8, false}, {9, false}, {32, false}};
  for (const Case& c : cases) EXPECT_EQ(canvas_.IsFillCategoryOn(c.category), c.on) << c.category;
  EXPECT_EQ(canvas_.GetFillMode(), 0b0000101);

  // Category 7 is the top bit; category 0 is never on, even with every bit.
  SetDrawFillMode(kDrawFillModeAll);
  EXPECT_TRUE(canvas_.IsFillCategoryOn(7));
  EXPECT_FALSE(canvas_.IsFillCategoryOn(0));
  // The second set is not the canvas's.
  SetDrawFillMode(0);
  // The second set is still full at this point, and category 1 is off all the same.
  EXPECT_FALSE(canvas_.IsFillCategoryOn(1));
  EXPECT_EQ(canvas_.GetFillMode(), 0);
}

TEST_F(PrimitiveDispatchTest, TheFillSettingsStartAtTheirDefaultsAndKeepSevenBits) {
  // The defaults are visible because SetUp has just reset the settings. A setter called before
  // these lines would spoil them.
  EXPECT_EQ(GetDrawFillMode(), 127);
  EXPECT_EQ(GetDrawFillMode2(), 127);
  EXPECT_EQ(GetFillTintPercent(), 50);
  EXPECT_EQ(GetHatchSwitch(), 1);
  // Bits above the seventh are dropped rather than refused: 0x1FF becomes 0x7F, 0x185 becomes
  // 0x05, and -1, with every bit set, becomes 0x7F.
  SetDrawFillMode(0x1FF);
  SetDrawFillMode2(0x185);
  EXPECT_EQ(GetDrawFillMode(), 0x7F);
  EXPECT_EQ(GetDrawFillMode2(), 0x05);
  SetDrawFillMode(-1);
  EXPECT_EQ(GetDrawFillMode(), 0x7F);
  SetFillTintPercent(30);
  SetHatchSwitch(0);
  ResetModeState();
  EXPECT_EQ(GetFillTintPercent(), 50);
  EXPECT_EQ(GetHatchSwitch(), 1);
}

// ---- The line sweep.

// An entity of one primitive, and what the sweeps draw of it.
class SweepTest : public PrimitiveDispatchTest {
 protected:
  void SetUp() override {
    // The base class comes first, because it resets the layer and attaches the context that the
    // rest builds on. TearDown goes the other way round and frees the entity before the base class
    // cleans up.
    PrimitiveDispatchTest::SetUp();
    // A window wide enough that none of the shapes in these tests is cut off.
    canvas_.m_clipMin = Point3d{-1000, -1000, 0};
    canvas_.m_clipMax = Point3d{1000, 1000, 0};
    canvas_.m_nEntityColor = 1;
    entity_ = AllocEntity();
    ASSERT_NE(entity_, nullptr);
  }
  void TearDown() override {
    FreeEntity(entity_);
    PrimitiveDispatchTest::TearDown();
  }
  void Add(int32_t kind, const void* record, ChildCopy children = DefaultChildCopy()) {
    // A failed ASSERT returns from this helper alone. The test is marked as failed but carries on
    // with its next line.
    ASSERT_EQ(AddSubrecords(entity_, kind, {record}, children), kDbOk);
  }
  // The drawing calls of the log (pens, brushes and colours left out).
  std::vector<std::string> Drawn() const {
    std::vector<std::string> out;
    for (const std::string& line : rec_.Log()) {
      // SetPixel starts with "Set" like the calls that change a setting, but it puts something on
      // the drawing and is therefore kept.
      const bool setting =
          line.rfind("Select", 0) == 0 || (line.rfind("Set", 0) == 0 && line.rfind("SetPixel", 0) != 0);
      if (!setting) out.push_back(line);
    }
    return out;
  }

  // Owned by the fixture. A test that needs a fresh list frees this entity and stores a new one in
  // its place, and TearDown frees the last.
  Index* entity_ = nullptr;
};

// Colour 1 and z of 0 at both ends. The remaining fields are zero, so width and pattern come from
// the entity.
PLine PrimitiveDispatchLine(double x1, double y1, double x2, double y2) {
  PLine line{};
  line.col = 1;
  line.s[0] = x1;
  line.s[1] = y1;
  line.e[0] = x2;
  line.e[1] = y2;
  return line;
}

TEST_F(SweepTest, EachPlaneKindReachesItsDrawingAndOtherKindsArePassedOver) {
  PPoint point{};
  point.col = 1;
  point.p[0] = point.p[1] = 20;
  const PLine line = PrimitiveDispatchLine(10, 10, 40, 10);
  PCircle circle{};
  circle.col = 1;
  circle.o[0] = circle.o[1] = 50;
  circle.r[0] = 10;
  // The two axes must be set: with the zeroed ones the circle would have no plane to lie in. The
  // same holds for the arcs and ellipses below.
  circle.x[0] = 1;
  circle.y[1] = 1;
  PArc arc{};
  arc.col = 1;
  arc.o[0] = arc.o[1] = 50;
  arc.r[0] = 10;
  arc.x[0] = 1;
  arc.y[1] = 1;
  arc.e = 90;
  PEllipse ellipse{};
  ellipse.col = 1;
  ellipse.o[0] = ellipse.o[1] = 50;
  ellipse.r[0] = 20;
  ellipse.r[1] = 10;
  ellipse.x[0] = 1;
  ellipse.y[1] = 1;
  PEllipArc ellipseArc{};
  ellipseArc.col = 1;
  ellipseArc.o[0] = ellipseArc.o[1] = 50;
  ellipseArc.r[0] = 20;
  ellipseArc.r[1] = 10;
  ellipseArc.x[0] = 1;
  ellipseArc.y[1] = 1;
  ellipseArc.e = 180;
  PText text{};
  text.col = 1;
  text.p[0] = text.p[1] = 50;
  text.xv[0] = 1;
  text.yv[1] = 1;
  text.w = text.h = 20;
  char letters[] = "AB";
  text.text = letters;
  // Kinds with geometry but no drawing in the views: a spiral shaped as
  // the arc, a pipe, a mesh and an ellipse solid.
  PPipe pipe{};
  pipe.col = 1;
  pipe.sta = circle;
  pipe.end = circle;
  SMesh mesh{};
  mesh.head.col = 1;
  mesh.c[0] = mesh.c[1] = 2;
  SEllipse ellipseSolid{};
  ellipseSolid.head.col = 1;
  ellipseSolid.r[0] = ellipseSolid.r[1] = 10;
  ellipseSolid.z[2] = 1;

  struct Case {
    const char* what;
    int32_t kind;
    const void* record;
    bool drawn;
  };
  // The first seven kinds are drawn in the line sweep and the last five are passed over. Two rows
  // borrow a record of another kind, the spiral that of the arc and the selliparc that of the
  // ellipse solid.
  const Case cases[] = {
      {"ppoint", kKindPpoint, &point, true},
      {"pline", kKindPline, &line, true},
      {"ptext", kKindPtext, &text, true},
      {"pcircle", kKindPcircle, &circle, true},
      {"parc", kKindParc, &arc, true},
      {"pellipse", kKindPellipse, &ellipse, true},
      {"pelliparc", kKindPelliparc, &ellipseArc, true},
      {"spiral", kKindSpiral, &arc, false},
      {"ppipe", kKindPpipe, &pipe, false},
      {"smesh", kKindSmesh, &mesh, false},
      {"sellipse", kKindSellipse, &ellipseSolid, false},
      {"selliparc", kKindSelliparc, &ellipseSolid, false},
  };
  for (const Case& c : cases) {
    // Subrecords are appended to the list, so without a new entity each case would also draw the
    // kinds of the cases before it.
    FreeEntity(entity_);
    entity_ = AllocEntity();
    Add(c.kind, c.record);
    rec_.ClearLog();
    canvas_.DrawEntityList(entity_->firstSubrecord);
    EXPECT_EQ(!Drawn().empty(), c.drawn) << c.what;
    // None of them has a face.
    rec_.ClearLog();
    canvas_.FillEntityList(entity_->firstSubrecord);
    EXPECT_TRUE(Drawn().empty()) << c.what;
  }
}

TEST_F(SweepTest, TheLineSweepDrawsThePrimitivesInListOrder) {
  const PLine first = PrimitiveDispatchLine(10, 10, 40, 10);
  const PLine second = PrimitiveDispatchLine(10, 30, 40, 30);
  Add(kKindPline, &first);
  const int32_t value = 5;
  // Sits between the two lines to show that a kind without a drawing is skipped and doesn't end
  // the sweep.
  Add(kKindUint, &value);  // not a primitive
  Add(kKindPline, &second);
  canvas_.DrawEntityList(entity_->firstSubrecord);
  const std::vector<std::string> drawn = Drawn();
  ASSERT_GE(drawn.size(), 4u);
  EXPECT_EQ(drawn[0], "MoveTo 10 10");
  EXPECT_EQ(drawn[1], "LineTo 40 10");
  // Searched for instead of expected at a fixed place, because the first line may be followed by a
  // further call such as its end pixel.
  const auto secondStart = std::find(drawn.begin(), drawn.end(), "MoveTo 10 30");
  EXPECT_NE(secondStart, drawn.end());
  // An empty list draws nothing.
  rec_.ClearLog();
  // A null head is how an entity without subrecords looks to both sweeps.
  canvas_.DrawEntityList(nullptr);
  canvas_.FillEntityList(nullptr);
  EXPECT_TRUE(rec_.Log().empty());
}

TEST_F(SweepTest, ARecordCutShortIsNotDrawn) {
  PLine line = PrimitiveDispatchLine(10, 10, 40, 10);
  // Built by hand, since the test needs a length that disagrees with the data. The node points at
  // the local record and nothing is freed.
  SubrecordNode node{static_cast<uint32_t>(kKindPline), static_cast<int32_t>(sizeof(PLine)), &line, nullptr};
  canvas_.DrawEntityList(&node);
  EXPECT_FALSE(Drawn().empty());

  // Nothing at all, a part of the record, one byte too few, and a negative length. The last one
  // matters because compared as unsigned it would look larger than the record.
  const int32_t shortLengths[] = {0, 24, static_cast<int32_t>(sizeof(PLine)) - 1, -1};
  for (int32_t length : shortLengths) {
    rec_.ClearLog();
    node.length = length;
    canvas_.DrawEntityList(&node);
    EXPECT_TRUE(Drawn().empty()) << length;
  }
  // Nor is a node without data.
  rec_.ClearLog();
  node.length = sizeof(PLine);
  // The length is put back to the full size first, so it is the null pointer alone that stops the
  // drawing.
  node.data = nullptr;
  canvas_.DrawEntityList(&node);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(SweepTest, APrimitiveWhoseViewShowsASubstituteDrawsOnlyTheSubstitute) {
  // The substitute: a child entity named as the view, with a line of its
  // own.
  Index* child = AllocEntity();
  ASSERT_NE(child, nullptr);
  // The name ties the child to a view: the substitute is shown when the current view's name equals
  // this one.
  ASSERT_EQ(AddSubrecords(child, kKindEntname, {"plan"}), kDbOk);
  const PLine substituteLine = PrimitiveDispatchLine(10, 50, 40, 50);
  ASSERT_EQ(AddSubrecords(child, kKindPline, {&substituteLine}), kDbOk);
  PLine line = PrimitiveDispatchLine(10, 10, 40, 10);
  // With kShare below, the child chain passes to the entity's subrecord. It must not be freed
  // here, as it goes with the entity in TearDown.
  line.children = child;
  Add(kKindPline, &line, ChildCopy::kShare);  // the subrecord takes the chain over

  ViewRecord view{};
  MatrixIdentity(&view.modelToSheet);
  MatrixIdentity(&view.sheetToModel);
  view.placement[0].scale = view.placement[1].scale = 1.0;
  char planName[] = "plan";
  char sectionName[] = "section";
  struct Case {
    const char* what;
    char* name;
    const char* expectedStart;
  };
  const Case cases[] = {
      {"the view of the substitute", planName, "MoveTo 10 50"},
      {"another view", sectionName, "MoveTo 10 10"},
  };
  for (const Case& c : cases) {
    // The two cases differ in the name alone, so the change in the drawing comes from the
    // comparison with the child's name.
    view.name = c.name;
    canvas_.m_pCurrentView = &view;
    rec_.ClearLog();
    canvas_.DrawEntityList(entity_->firstSubrecord);
    const std::vector<std::string> drawn = Drawn();
    ASSERT_GE(drawn.size(), 2u) << c.what;
    EXPECT_EQ(drawn[0], c.expectedStart) << c.what;
    // The first call shows what was drawn, and this count shows what was not: the primitive's own
    // line is absent beside the substitute and appears once without it.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), std::string("MoveTo 10 10")),
              std::string(c.expectedStart) == "MoveTo 10 10" ? 1 : 0)
        << c.what;
  }
  // Without a view the primitive draws itself.
  canvas_.m_pCurrentView = nullptr;
  rec_.ClearLog();
  canvas_.DrawEntityList(entity_->firstSubrecord);
  ASSERT_FALSE(Drawn().empty());
  EXPECT_EQ(Drawn()[0], "MoveTo 10 10");
}

// ---- The frame of an embedded item.

// An item that knows the size of its picture.
class SizedItem : public FOleClientItem {
 public:
  // The size is given in hundredths of a millimetre, so 8000 x 3000 is the picture of 80 x 30 mm.
  // With known false the item exists but can't tell its size.
  SizedItem(int32_t cx, int32_t cy, bool known) : cx_(cx), cy_(cy), known_(known) {}
  bool GetCachedExtent(int32_t* cx, int32_t* cy) const override {
    // Returns before writing, so the caller's variables keep whatever they held.
    if (!known_) return false;
    *cx = cx_;
    *cy = cy_;
    return true;
  }

 private:
  int32_t cx_, cy_;
  bool known_;
};

TEST_F(SweepTest, AnEmbeddedItemsFrameFollowsThePictureSizeFromItsTopLeftCorner) {
  // Optional parts are given as -1 and then left out of the entity, which is different from being
  // present with the value 0.
  struct Case {
    const char* what;
    int flag;      // -1: no `flag`
    int scale;     // -1: no second `uint`
    int edges;     // `pline` subrecords
    int item;      // 0 none, 1 with its size, 2 without
    double right;  // expected right x and bottom y of the frame
    double bottom;
  };
  // The frame is 50 x 40 with its top-left corner at (0, 100); the picture
  // 80 x 30 mm.
  const Case cases[] = {
      {"fitted", -1, -1, 4, 1, 80, 70},          {"a flag without bit 0", 2, -1, 4, 1, 80, 70},
      {"a fixed size", 1, -1, 4, 1, 50, 60},     {"scale 50 %", -1, 50, 4, 1, 40, 85},
      {"scale 0 is 100 %", -1, 0, 4, 1, 80, 70}, {"a missing edge", -1, -1, 3, 1, 50, 60},
      {"no item", -1, -1, 4, 0, 50, 60},         {"an item without a size", -1, -1, 4, 2, 50, 60},
  };
  for (const Case& c : cases) {
    Database db;
    canvas_.m_pDatabase = &db;
    FreeEntity(entity_);
    entity_ = AllocEntity();
    // These numbers go into the entity's id, which is what connects it with its item below.
    entity_->no = 17;
    entity_->classNo = 93;
    if (c.flag >= 0) Add(kKindFlag, &c.flag);
    // The first uint subrecord holds the id and the second the scale. The order of the two Add
    // calls is therefore part of the format.
    const uint32_t compact = CompactOleId(EntityIdOf(*entity_));
    Add(kKindUint, &compact);
    if (c.scale >= 0) Add(kKindUint, &c.scale);
    // Round the frame from the top-left corner: top, right, bottom, left, each edge starting where
    // the one before ended. With three edges it is the left one that is missing.
    const PLine edges[4] = {PrimitiveDispatchLine(0, 100, 50, 100), PrimitiveDispatchLine(50, 100, 50, 60),
                            PrimitiveDispatchLine(50, 60, 0, 60), PrimitiveDispatchLine(0, 60, 0, 100)};
    for (int i = 0; i < c.edges; ++i) Add(kKindPline, &edges[i]);
    if (c.item != 0) {
      auto* item = new SizedItem(8000, 3000, c.item == 1);
      // The item is found by this id, so it has to be set to that of the frame's entity.
      item->m_nEntityId = EntityIdOf(*entity_);
      db.Views().AddOleItem(item);  // the drawing owns it
    }
    rec_.ClearLog();
    canvas_.FitOleFrame(entity_);
    // Sufficient as a test because each frame that is fitted here ends up with another width, 80
    // or 40, and each one left alone keeps 50.
    const bool changed = c.right != 50;
    // The old area is erased only when the frame changes.
    EXPECT_EQ(!rec_.Log().empty(), changed) << c.what;

    PLine e[4] = {};
    // The result is the number of subrecords found, so the case with a missing edge expects 3. It
    // has no complete frame to compare and is finished here.
    ASSERT_EQ(GetSubrecords(entity_, kKindPline, {&e[0], &e[1], &e[2], &e[3]}), c.edges) << c.what;
    if (c.edges < 4) continue;
    // The left x of 0 and the top y of 100 appear unchanged in each row. Just the right and bottom
    // values depend on the case.
    const double expected[4][4] = {{0, 100, c.right, 100},
                                   {c.right, 100, c.right, c.bottom},
                                   {c.right, c.bottom, 0, c.bottom},
                                   {0, c.bottom, 0, 100}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_DOUBLE_EQ(e[i].s[0], expected[i][0]) << c.what << " edge " << i;
      EXPECT_DOUBLE_EQ(e[i].s[1], expected[i][1]) << c.what << " edge " << i;
      EXPECT_DOUBLE_EQ(e[i].e[0], expected[i][2]) << c.what << " edge " << i;
      EXPECT_DOUBLE_EQ(e[i].e[1], expected[i][3]) << c.what << " edge " << i;
    }
    canvas_.m_pDatabase = nullptr;
  }
}

TEST_F(SweepTest, AFrameOfThePicturesSizeToAThousandthStaysAsItIs) {
  Database db;
  canvas_.m_pDatabase = &db;
  entity_->no = 17;
  const uint32_t compact = CompactOleId(EntityIdOf(*entity_));
  // No flag and no scale: the frame would be fitted if its size were found to differ.
  Add(kKindUint, &compact);
  // 33.3303 wide and 30.0004 high: 33.33 and 30 to a thousandth, the
  // picture's 33.33 x 30 mm.
  const PLine edges[4] = {
      PrimitiveDispatchLine(0, 100, 33.3303, 100), PrimitiveDispatchLine(33.3303, 100, 33.3303, 69.9996),
      PrimitiveDispatchLine(33.3303, 69.9996, 0, 69.9996), PrimitiveDispatchLine(0, 69.9996, 0, 100)};
  for (const PLine& edge : edges) Add(kKindPline, &edge);
  // 3333 hundredths are 33.33 mm. The frame's 33.3303 rounds to 33.330 and its height, 100 -
  // 69.9996 = 30.0004, to 30.000, so both sides count as equal.
  auto* item = new SizedItem(3333, 3000, true);
  item->m_nEntityId = EntityIdOf(*entity_);
  db.Views().AddOleItem(item);
  canvas_.FitOleFrame(entity_);
  EXPECT_TRUE(rec_.Log().empty());
  PLine top{};
  ASSERT_EQ(GetSubrecord(entity_, kKindPline, 1, &top), kDbOk);
  // The odd value is still there. Had the frame been rewritten with the picture's size, this would
  // read 33.33.
  EXPECT_DOUBLE_EQ(top.e[0], 33.3303);
  // No entity, no frame.
  canvas_.FitOleFrame(nullptr);
  canvas_.m_pDatabase = nullptr;
}

// ---- Faces through the sweeps: the fill and hatch rules.

constexpr uint32_t kCategoryOne = 1u << kSurFillShift;

// Packs a face word from fill category, fill colour and hatch mode. The mode starts at bit 28, so
// mode 1 is 0x10000000. A fill colour of 0 means that the face has none of its own. The arguments
// aren't masked, so a value too large for its bits would spill into the next field.
uint32_t Face(int category, int fillColour, int hatchMode) {
  return static_cast<uint32_t>(category) << kSurFillShift | static_cast<uint32_t>(fillColour) << kSurFillColorShift |
         static_cast<uint32_t>(hatchMode) << 28;
}
// The argument order is count, angle, pitch. HatchWord(1, 0, 10) is a single line at 0 degrees,
// repeated every 10.
uint32_t HatchWord(int count, int angle, int pitch) {
  return static_cast<uint32_t>(count) << kHatCShift | static_cast<uint32_t>(angle) << kHatAShift |
         static_cast<uint32_t>(pitch) << kHatPShift;
}

// A disc of radius 40 about (100, 100) in colour 3, with its axis along z so that it is seen face
// on. Its diameter of 80 decides how many hatch lines fit.
SCircle Disc(uint32_t sur, uint32_t hat) {
  SCircle disc{};
  disc.head.col = 3;
  disc.head.sur = sur;
  disc.head.hat = hat;
  disc.o[0] = disc.o[1] = 100;
  disc.x[0] = 1;
  disc.z[2] = 1;
  disc.r[0] = 40;
  return disc;
}

class FaceRulesTest : public SweepTest {
 protected:
  void SetUp() override {
    // The fill mode is set after the base class has reset and attached the canvas. Without it no
    // brush would be at hand for the fill sweep.
    SweepTest::SetUp();
    (void)canvas_.SetFillMode(kFillCopy);  // as the fill pass has it
  }
  // The brush colours of the fills the sweep made.
  std::vector<std::string> Fills() const {
    std::vector<std::string> out;
    for (const std::string& line : rec_.Log()) {
      // "FillRegion left top right bottom colour mode"
      if (line.rfind("FillRegion", 0) != 0) continue;
      // Reads the entry from its end: the last space precedes the mode and the one before it the
      // colour. "FillRegion 1 2 3 4 0000FF 9" gives "0000FF".
      const size_t modeAt = line.rfind(' ');
      const size_t colourAt = line.rfind(' ', modeAt - 1) + 1;
      out.push_back(line.substr(colourAt, modeAt - colourAt));
    }
    return out;
  }
  // Counts outline and hatch lines together, so tests compare it with the count of an outline
  // alone.
  int Lines() const { return rec_.Count("LineTo"); }
  std::string Tinted(int colour, int tint) const {
    PLCanvas reference;
    reference.m_pColorPalette = &palette_;
    (void)reference.SetFillMode(kFillCopy);  // a fresh canvas had none
    reference.SetFillColor(colour, tint);
    char text[16];
    // Six upper-case hex digits, the form in which the log writes a colour, so that the two can be
    // compared as text.
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(reference.m_fillBrush.color & 0xFFFFFF));
    return text;
  }
};

TEST_F(FaceRulesTest, AFaceIsFilledOnlyWhenItsCategoryIsOn) {
  struct Case {
    const char* what;
    int category;
    int flags;
    bool filled;
  };
  // Category n needs bit n - 1 of the flags: 0b100 is category 3 and 0b1000000 category 7.
  // Category 0 has no bit, which is why it stays unfilled with all flags set.
  const Case cases[] = {
      {"category 1, all on", 1, kDrawFillModeAll, true},
      {"category 0 never", 0, kDrawFillModeAll, false},
      {"category 3 switched off", 3, kDrawFillModeAll & ~0b100, false},
      {"category 3 on alone", 3, 0b100, true},
      {"category 7", 7, 0b1000000, true},
  };
  for (const Case& c : cases) {
    FreeEntity(entity_);
    entity_ = AllocEntity();
    const SCircle disc = Disc(Face(c.category, 0, 0), 0);
    Add(kKindScircle, &disc);
    SetDrawFillMode(c.flags);
    rec_.ClearLog();
    canvas_.FillEntityList(entity_->firstSubrecord);
    EXPECT_EQ(!Fills().empty(), c.filled) << c.what;
  }
  // Switched back on, the same face fills again.
  SetDrawFillMode(kDrawFillModeAll);
  // The entity left from the last case, with category 7, is used again. The settings are read at
  // each sweep and nothing about them is kept in the entity.
  rec_.ClearLog();
  canvas_.FillEntityList(entity_->firstSubrecord);
  EXPECT_FALSE(Fills().empty());
}

TEST_F(FaceRulesTest, AFaceWithoutAFillColourIsTintedAndOneWithItsOwnIsPure) {
  struct Case {
    const char* what;
    int fillColour;
    int override;
    int tintSetting;
    int colour;
    int tint;
  };
  // The colour the face gets is 3, the disc's own, until the face word names one. An override of 9
  // beats the word's colour 1 and brings the tint back, so the result is 9 at 50 and not at 100.
  const Case cases[] = {
      {"no fill colour at 50 %", 0, 0, 50, 3, 50},
      {"no fill colour at 20 %", 0, 0, 20, 3, 20},
      {"fill colour 1", 1, 0, 50, 1, 100},
      {"a highlight", 1, 9, 50, 9, 50},
  };
  for (const Case& c : cases) {
    FreeEntity(entity_);
    entity_ = AllocEntity();
    const SCircle disc = Disc(Face(1, c.fillColour, 0), 0);
    Add(kKindScircle, &disc);
    SetFillTintPercent(c.tintSetting);
    canvas_.m_nColorOverride = c.override;
    rec_.ClearLog();
    canvas_.FillEntityList(entity_->firstSubrecord);
    const std::vector<std::string> fills = Fills();
    ASSERT_FALSE(fills.empty()) << c.what;
    // A face may be filled in several regions, and each of them has to carry the expected colour.
    for (const std::string& f : fills) EXPECT_EQ(f, Tinted(c.colour, c.tint)) << c.what;
    // The brush shows the tint: pure and tinted differ in these colours.
    EXPECT_NE(Tinted(c.colour, 100), Tinted(c.colour, 50)) << c.what;
  }
}

TEST_F(FaceRulesTest, TheHatchSwitchRemovesHatchesButNotFills) {
  const SCircle hatched = Disc(Face(1, 0, 1), HatchWord(1, 0, 10));
  // The hatch word is the same in both discs. The mode in the face word alone decides whether it
  // is used, so this one gives the bare outline to compare with.
  const SCircle plain = Disc(Face(1, 0, 0), HatchWord(1, 0, 10));
  Add(kKindScircle, &plain);
  canvas_.DrawEntityList(entity_->firstSubrecord);
  const int outlineOnly = Lines();
  const std::vector<std::string> outline = Drawn();

  FreeEntity(entity_);
  entity_ = AllocEntity();
  Add(kKindScircle, &hatched);
  rec_.ClearLog();
  canvas_.DrawEntityList(entity_->firstSubrecord);
  EXPECT_GT(Lines(), outlineOnly);  // the hatch lines, 10 apart across 80
  // The hatch goes first, the outline lies on top.
  const std::vector<std::string> drawn = Drawn();
  // Needed before the next check: std::equal reads as many entries from the second sequence as the
  // first one has.
  ASSERT_GE(drawn.size(), outline.size());
  // Compares backwards from the end, so it asks whether the log ends with the complete outline,
  // whatever the hatch drew before it.
  EXPECT_TRUE(std::equal(outline.rbegin(), outline.rend(), drawn.rbegin()));

  SetHatchSwitch(0);
  rec_.ClearLog();
  canvas_.DrawEntityList(entity_->firstSubrecord);
  // With the switch off the hatched disc must give the same calls as the plain one, not just as
  // many lines.
  EXPECT_EQ(Drawn(), outline);
  rec_.ClearLog();
  canvas_.FillEntityList(entity_->firstSubrecord);
  EXPECT_FALSE(Fills().empty());
}

TEST_F(FaceRulesTest, AnSarcIsNeverFilledOrHatched) {
  SArc arc{};
  arc.col = 3;
  arc.o[0] = arc.o[1] = 100;
  arc.x[0] = 1;
  arc.z[2] = 1;
  arc.r[0] = 40;
  arc.e = 180;
  Add(kKindSarc, &arc);
  canvas_.DrawEntityList(entity_->firstSubrecord);
  const std::vector<std::string> outline = Drawn();
  EXPECT_FALSE(outline.empty());

  // The same arc with a face word asking for a fill and a hatch.
  FreeEntity(entity_);
  entity_ = AllocEntity();
  // Colour 7, category 1 and hatch mode 2, which would fill and hatch a disc. For this kind the
  // word has no effect on either sweep.
  arc.sur = Face(1, 7, 2);
  Add(kKindSarc, &arc);
  rec_.ClearLog();
  canvas_.DrawEntityList(entity_->firstSubrecord);
  EXPECT_EQ(Drawn(), outline);
  rec_.ClearLog();
  canvas_.FillEntityList(entity_->firstSubrecord);
  // The whole log is checked here, not just its fills, so not even a brush may be selected.
  EXPECT_TRUE(rec_.Log().empty());
}

TEST_F(FaceRulesTest, ASpolylineWithBit31IsNotHatched) {
  SPolylinePoint points[4] = {};
  const double corners[4][2] = {{50, 50}, {150, 50}, {150, 150}, {50, 150}};
  for (int i = 0; i < 4; ++i) {
    points[i].typ = 1;
    points[i].x = corners[i][0];
    points[i].y = corners[i][1];
  }
  SPolyline polyline{};
  polyline.head.col = 3;
  polyline.head.hat = HatchWord(1, 0, 10);
  polyline.flg = 1;
  polyline.cnt = 4;
  // The points stay in the local array while the record is handed to Add, and they are shared by
  // the three cases.
  polyline.p = points;
  struct Case {
    const char* what;
    uint32_t sur;
    bool hatched;
  };
  // The second and third words differ in bit 31 alone, so the hatch disappears because of that bit
  // although the mode still asks for it.
  const Case cases[] = {
      {"no hatch", Face(1, 0, 0), false},
      {"hatched", Face(1, 0, 1), true},
      {"bit 31", Face(1, 0, 1) | 0x80000000u, false},
  };
  int outlineOnly = -1;
  for (const Case& c : cases) {
    FreeEntity(entity_);
    entity_ = AllocEntity();
    polyline.head.sur = c.sur;
    Add(kKindSpolyline, &polyline);
    rec_.ClearLog();
    canvas_.DrawEntityList(entity_->firstSubrecord);
    // The first case sets the count of the bare outline that the others are measured against, so
    // the unhatched row must remain first.
    if (outlineOnly < 0) outlineOnly = Lines();
    EXPECT_EQ(Lines() > outlineOnly, c.hatched) << c.what;
    // Bit 31 keeps the fill.
    rec_.ClearLog();
    canvas_.FillEntityList(entity_->firstSubrecord);
    EXPECT_FALSE(Fills().empty()) << c.what;
  }
}

TEST_F(FaceRulesTest, ASolidShownAsItsViewsSubstituteIsStillFilled) {
  Index* child = AllocEntity();
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(AddSubrecords(child, kKindEntname, {"plan"}), kDbOk);
  const PLine substituteLine = PrimitiveDispatchLine(10, 50, 40, 50);
  ASSERT_EQ(AddSubrecords(child, kKindPline, {&substituteLine}), kDbOk);
  // Given a hatch as well, so the expected calls below also show that the hatch disappears
  // together with the outline.
  SCircle disc = Disc(Face(1, 0, 1), HatchWord(1, 0, 10));
  disc.head.children = child;
  Add(kKindScircle, &disc, ChildCopy::kShare);  // the subrecord takes the chain over
  ViewRecord view{};
  MatrixIdentity(&view.modelToSheet);
  MatrixIdentity(&view.sheetToModel);
  view.placement[0].scale = view.placement[1].scale = 1.0;
  char name[] = "plan";
  view.name = name;
  canvas_.m_pCurrentView = &view;
  canvas_.DrawEntityList(entity_->firstSubrecord);
  // The complete drawing: the substitute's line and its end pixel. The disc contributes nothing to
  // the line sweep, though the fill sweep below still fills it.
  const std::vector<std::string> expected = {"MoveTo 10 50", "LineTo 40 50", "SetPixel 40 50 0000FF"};
  EXPECT_EQ(Drawn(), expected);
  rec_.ClearLog();
  canvas_.FillEntityList(entity_->firstSubrecord);
  EXPECT_FALSE(Fills().empty());
  canvas_.m_pCurrentView = nullptr;
}

// A section in the drawing plane at `x`, seen face on (its axis along z).
template <typename Section>
void PlaceSection(Section& section, double x, uint32_t sur) {
  // Works on any record with these members, which lets the fan, the polygon and the sections of
  // the tube share it. It sets position, colour and axes, while the sizes are left to the caller.
  section.head.col = 3;
  section.head.sur = sur;
  section.o[0] = x;
  section.o[1] = 100;
  section.x[0] = 1;
  section.z[2] = 1;
}

TEST_F(FaceRulesTest, EachSolidKindReachesItsOutlineAndItsFill) {
  const uint32_t face = Face(1, 0, 0);
  SCircle disc = Disc(face, 0);
  // The rectangle uses the same record type as the disc, with the two entries of r as its sizes.
  SCircle rectangle = Disc(face, 0);
  rectangle.r[0] = 60;
  rectangle.r[1] = 40;
  SFan fan{};
  PlaceSection(fan, 100, face);
  fan.r[0] = 40;
  fan.e = 90;
  SPolygon polygon{};
  PlaceSection(polygon, 100, face);
  polygon.r = 40;
  polygon.n = 6;
  SBall ball{};
  ball.head.col = 3;
  ball.head.sur = face;
  ball.o[0] = ball.o[1] = 100;
  ball.r = 40;
  // Bodies seen along the drawing: two sections 100 apart, the path along x.
  SCircle2 tube{};
  tube.head.col = 3;
  tube.head.sur = face;
  for (int i = 0; i < 2; ++i) {
    // One section at x = 50 and one at x = 150. PlaceSection turns them face on, so the axes are
    // replaced next: the normal goes along x, the direction of the path, and the section's own x
    // axis along y.
    PlaceSection(tube.s[i], 50 + 100 * i, face);
    tube.s[i].z[2] = 0;
    tube.s[i].z[0] = 1;
    tube.s[i].x[0] = 0;
    tube.s[i].x[1] = 1;
    tube.s[i].r[0] = 20;
  }
  tube.l = 1;

  struct Case {
    const char* what;
    int32_t kind;
    const void* record;
  };
  const Case cases[] = {
      {"scircle", kKindScircle, &disc}, {"srectangle", kKindSrectangle, &rectangle},
      {"sfan", kKindSfan, &fan},        {"spolygon", kKindSpolygon, &polygon},
      {"sball", kKindSball, &ball},     {"scircle2", kKindScircle2, &tube},
  };
  // Each solid must give an outline in one sweep and a fill in the other, with nothing of the one
  // in the other. The log is cleared between the sweeps to keep them apart.
  for (const Case& c : cases) {
    FreeEntity(entity_);
    entity_ = AllocEntity();
    Add(c.kind, c.record);
    rec_.ClearLog();
    canvas_.DrawEntityList(entity_->firstSubrecord);
    EXPECT_FALSE(Drawn().empty()) << c.what;
    EXPECT_TRUE(Fills().empty()) << c.what;  // the line sweep fills nothing
    rec_.ClearLog();
    canvas_.FillEntityList(entity_->firstSubrecord);
    EXPECT_FALSE(Fills().empty()) << c.what;
    EXPECT_EQ(Lines(), 0) << c.what;  // the fill sweep draws no lines
  }
}

}  // namespace primitive_dispatch_tests
