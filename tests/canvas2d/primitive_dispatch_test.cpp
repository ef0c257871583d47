// The choices the entity drawing makes for each primitive: the pen of a
// primitive with and without the entity's overrides, the brush and tint of
// a face, the hatch parameters through a view, the fill categories and the
// process-wide fill settings, the embedded item's frame, and which
// operation each subrecord kind reaches in the line and the fill sweep.
#include <gtest/gtest.h>

#include <cmath>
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
    int override[3];  // colour, width, pattern
    int given[3];
    int entity[3];
    int expected[3];
  };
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
    ASSERT_EQ(canvas_.SetFillMode(kFillCopy), kFillNone) << c.what;
    canvas_.SetFaceFill(c.colour, c.fill);
    const DeviceBrush brush = canvas_.m_fillBrush;

    // The same brush as the device fill makes of the expected choice.
    PLCanvas reference;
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
  EXPECT_NE(canvas_.PaletteColor(5), canvas_.PaletteColor(9));
}

TEST_F(PrimitiveDispatchTest, ATintSettingOfZeroRemovesTheBrushesOfTintedFaces) {
  SetFillTintPercent(0);
  (void)canvas_.SetFillMode(kFillCopy);  // from none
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
  const Case cases[] = {
      {"count 0 is one line", 0, 10, 1.0, 1, 10.0},          {"a negative count is one line", -4, 10, 1.0, 1, 10.0},
      {"one line repeats every pitch", 1, 10, 1.0, 1, 10.0}, {"three lines one apart every 12", 3, 10, 1.0, 3, 12.0},
      {"fifteen lines a half apart", 15, 20, 0.5, 15, 27.0}, {"pitch 0", 2, 0, 1.0, 2, 1.0},
  };
  for (const Case& c : cases) {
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
    canvas_.m_pCurrentView = nullptr;
  }
  // Without a view the values stay.
  canvas_.SetHatch(1, 0, 10, 3, 1.0);
  EXPECT_DOUBLE_EQ(canvas_.m_dHatchPitch, 12.0);
}

// ---- Fill categories and the process-wide settings.

TEST_F(PrimitiveDispatchTest, AFillCategoryIsOnWhenItsBitIsSetInTheFirstSet) {
  SetDrawFillMode(0b0000101);  // categories 1 and 3
  SetDrawFillMode2(kDrawFillModeAll);
  struct Case {
    int category;
    bool on;
  };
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
  EXPECT_FALSE(canvas_.IsFillCategoryOn(1));
  EXPECT_EQ(canvas_.GetFillMode(), 0);
}

TEST_F(PrimitiveDispatchTest, TheFillSettingsStartAtTheirDefaultsAndKeepSevenBits) {
  EXPECT_EQ(GetDrawFillMode(), 127);
  EXPECT_EQ(GetDrawFillMode2(), 127);
  EXPECT_EQ(GetFillTintPercent(), 50);
  EXPECT_EQ(GetHatchSwitch(), 1);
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

}  // namespace primitive_dispatch_tests
