// The shading, camera and light settings the user saved: written to the Ini
// store and read back by a later run, values out of range left at what the
// run has, and the mode-number filter of the 3D view.
#include "render3d/render_property.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/shading_settings.h"
#include "platform/settings.h"
#include "render3d/layer_reset.h"
#include "render3d/video_writer.h"
#include "tests/support/temp_folder.h"

namespace {

// Checks that the render settings survive a save and a reload, and that bad stored values leave
// the current ones in place. A test sets the static render, camera, light and video members and
// settings_, then either saves them and calls NextRun, or writes raw text into the Ini store and
// loads it directly. The static members outlive a single test, so the layer is reset both before
// and after each one. In-memory values have to go back to their defaults before a load, or an old
// value could pass for a loaded one.
class RenderPropertyTest : public ::testing::Test {
 protected:
  // The settings home points into the temporary folder before the first load, so that the load
  // already works on this test's own folder. A fatal failure here keeps the test body from
  // running.
  void SetUp() override {
    ResetRender3dLayer();
    SetSettingsHomeForTest(folder_.path().c_str());
    RegCtrl::SetRootKey("Software\\DIVAVAR\\TEST");
    ASSERT_EQ(IniCtrl::Load(), 1);
  }
  // Runs while folder_ still exists, since members are destroyed only after TearDown; the home is
  // cleared before its path goes away.
  void TearDown() override {
    ResetRender3dLayer();
    SetSettingsHomeForTest(nullptr);
  }

  // Saves the store and starts again from the defaults and the saved file,
  // as the next run does.
  void NextRun() {
    // The save has to come before IniCtrl::Delete, which drops the store in memory. A failed
    // ASSERT in this helper ends only the helper, and the calling test goes on.
    ASSERT_EQ(IniCtrl::Save(), 1);
    IniCtrl::Delete();
    ResetRenderProperty();
    // The video settings have a reset of their own. Without these resets, a value that was never
    // written to the file would still be in memory and the round trip would seem to work.
    RenderVideoFileProperty::Reset();
    settings_ = ShadingSettings{};
    ASSERT_EQ(IniCtrl::Load(), 1);
    LoadRenderProperty(&settings_);
  }

  TempFolder folder_;
  ShadingSettings settings_;
};

TEST_F(RenderPropertyTest, SavedSettingsAreReadBackByTheNextRun) {
  // The values differ from the defaults seen in the next test, such as a chord length of 7.5
  // against 20 and an alpha of 128 against 255, so a setting that is not saved shows up. The
  // maximum of 96 stays above the minimum of 12, which keeps the load from raising it.
  settings_.dataMask = 0x0B;
  settings_.division.chordLength = 7.5;
  settings_.division.minSegments = 12;
  settings_.division.maxSegments = 96;
  settings_.scale = 100.0;
  settings_.alpha = 128;
  settings_.vrmlUnit = 1;
  settings_.openVrml = 1;
  RenderProperty::s_nDrawEdgeLine = 2;
  RenderProperty::s_nEdgeLineColor = 1;
  RenderProperty::s_bSimpleEnable = 1;
  settings_.maxViewHeight = 2500.0;
  RenderVideoFileProperty::s_nFrame_msec = 40;
  RenderVideoFileProperty::s_selected_compressor = 1;
  SaveRenderProperty(settings_);
  NextRun();
  EXPECT_EQ(RenderVideoFileProperty::s_nFrame_msec, 40);
  EXPECT_EQ(RenderVideoFileProperty::s_selected_compressor, 1);
  EXPECT_EQ(settings_.dataMask, 0x0B);
  EXPECT_DOUBLE_EQ(settings_.division.chordLength, 7.5);
  EXPECT_EQ(settings_.division.minSegments, 12);
  EXPECT_EQ(settings_.division.maxSegments, 96);
  EXPECT_DOUBLE_EQ(settings_.scale, 100.0);
  EXPECT_EQ(settings_.alpha, 128);
  EXPECT_EQ(settings_.vrmlUnit, 1);
  EXPECT_EQ(settings_.openVrml, 1);
  EXPECT_EQ(RenderProperty::s_nDrawEdgeLine, 2);
  EXPECT_EQ(RenderProperty::s_nEdgeLineColor, 1);
  EXPECT_EQ(RenderProperty::s_bSimpleEnable, 1);
  EXPECT_DOUBLE_EQ(settings_.maxViewHeight, 2500.0);
}

TEST_F(RenderPropertyTest, NothingSavedKeepsTheDefaults) {
  // Saves and loads a store in which this test has put no render setting, so a missing key has to
  // leave the default alone.
  NextRun();
  EXPECT_EQ(settings_.dataMask, 0);
  EXPECT_DOUBLE_EQ(settings_.division.chordLength, 20.0);
  EXPECT_EQ(settings_.division.minSegments, 8);
  EXPECT_EQ(settings_.division.maxSegments, 180);
  EXPECT_EQ(settings_.alpha, 255);
  EXPECT_EQ(settings_.vrmlUnit, 0);
}

TEST_F(RenderPropertyTest, ValuesOutOfRangeAreNotTaken) {
  struct Case {
    const char* key;
    const char* value;
  };
  // Each stored value is refused: the setting keeps its default.
  const Case cases[] = {
      {"RenderDivLen", "0"},         {"RenderDivLen", "-3"},         {"RenderDivLen", "nan"}, {"RenderDivLen", "inf"},
      {"RenderDivMin", "0"},         {"RenderDivMax", "181"},        {"RenderAlpha", "256"},  {"RenderAlpha", "-1"},
      {"RenderDrawEdgeLine", "3"},   {"RenderMaxViewH", "0"},        {"RenderAlpha", "12x"},  {"RenderDivMin", "1.5"},
      {"RenderVideoFrameMsec", "0"}, {"RenderVideoCompressor", "2"},
  };
  for (const Case& c : cases) {
    ResetRenderProperty();
    settings_ = ShadingSettings{};
    // Stores the text directly, which allows malformed values that SaveRenderProperty would have
    // no reason to write.
    IniCtrl::Store().SetString(c.key, c.value);
    LoadRenderProperty(&settings_);
    // All eight settings are compared in each round, so a refused value must not disturb another
    // setting either.
    EXPECT_DOUBLE_EQ(settings_.division.chordLength, 20.0) << c.key << "=" << c.value;
    EXPECT_EQ(settings_.division.minSegments, 8) << c.key << "=" << c.value;
    EXPECT_EQ(settings_.division.maxSegments, 180) << c.key << "=" << c.value;
    EXPECT_EQ(settings_.alpha, 255) << c.key << "=" << c.value;
    EXPECT_EQ(RenderProperty::s_nDrawEdgeLine, 0) << c.key << "=" << c.value;
    EXPECT_DOUBLE_EQ(settings_.maxViewHeight, 100000.0) << c.key << "=" << c.value;
    EXPECT_EQ(RenderVideoFileProperty::s_nFrame_msec, 100) << c.key << "=" << c.value;
    EXPECT_EQ(RenderVideoFileProperty::s_selected_compressor, 0) << c.key << "=" << c.value;
    // Without the removal the next round would load two bad values, and a failure could be blamed
    // on the wrong key.
    IniCtrl::Store().Remove(c.key);
  }

  // A maximum below the minimum rises to it.
  ResetRenderProperty();
  settings_ = ShadingSettings{};
  // Either number is acceptable alone; only the pair conflicts. The minimum wins: 40 and 10 become
  // 40 and 40.
  SetIniInt("RenderDivMin", 40);
  SetIniInt("RenderDivMax", 10);
  LoadRenderProperty(&settings_);
  EXPECT_EQ(settings_.division.minSegments, 40);
  EXPECT_EQ(settings_.division.maxSegments, 40);
}

// The camera and light defaults, checked after a refused value.
void ExpectCameraAndLightDefaults(const std::string& what) {
  EXPECT_FLOAT_EQ(RenderViewProperty::s_fFovY, 45.0f) << what;
  EXPECT_FLOAT_EQ(RenderViewProperty::s_fZN, 10.0f) << what;
  EXPECT_FLOAT_EQ(RenderViewProperty::s_fZF, 1000000.0f) << what;
  EXPECT_EQ(RenderLightProperty::s_nType, 0) << what;
  EXPECT_EQ(RenderLightProperty::s_nAmbient, 80) << what;
  EXPECT_EQ(RenderLightProperty::s_nDiffuse, 200) << what;
  EXPECT_EQ(RenderLightProperty::s_nSpecular, 60) << what;
  EXPECT_EQ(RenderLightProperty::s_nSpecularPower, 20) << what;
}

TEST_F(RenderPropertyTest, CameraAndLightSettingsAreReadBackByTheNextRunAndResetToTheDefaults) {
  // The fractions are exact in binary, and the light levels 0 and 255 are the ends of the accepted
  // range, as the next test has -1 and 256 refused.
  RenderViewProperty::s_fFovY = 30.5f;
  RenderViewProperty::s_fZN = 2.5f;
  RenderViewProperty::s_fZF = 250000.0f;
  RenderViewProperty::s_bFixedCheckOperation = 1;
  RenderLightProperty::s_nType = 1;
  RenderLightProperty::s_nAmbient = 0;
  RenderLightProperty::s_nDiffuse = 255;
  RenderLightProperty::s_nSpecular = 7;
  RenderLightProperty::s_nSpecularPower = 128;
  SaveRenderProperty(settings_);
  NextRun();
  EXPECT_FLOAT_EQ(RenderViewProperty::s_fFovY, 30.5f);
  EXPECT_FLOAT_EQ(RenderViewProperty::s_fZN, 2.5f);
  EXPECT_FLOAT_EQ(RenderViewProperty::s_fZF, 250000.0f);
  EXPECT_EQ(RenderLightProperty::s_nType, 1);
  EXPECT_EQ(RenderLightProperty::s_nAmbient, 0);
  EXPECT_EQ(RenderLightProperty::s_nDiffuse, 255);
  EXPECT_EQ(RenderLightProperty::s_nSpecular, 7);
  EXPECT_EQ(RenderLightProperty::s_nSpecularPower, 128);
  // The camera's fixed-check switch is the render settings' one.
  EXPECT_EQ(RenderProperty::s_bFixedCheckOperation, 1);
  // Equal values could come from two copies; equal addresses show that both names are one
  // variable, so a write through either is seen through both.
  EXPECT_EQ(&RenderViewProperty::s_bFixedCheckOperation, &RenderProperty::s_bFixedCheckOperation);

  ResetRenderProperty();
  settings_ = ShadingSettings{};
  ExpectCameraAndLightDefaults("after reset");
  EXPECT_EQ(RenderViewProperty::s_bFixedCheckOperation, 0);
}

TEST_F(RenderPropertyTest, CameraAndLightValuesOutOfRangeAreNotTaken) {
  struct Case {
    const char* key;
    const char* value;
  };
  // Each stored value alone is refused: camera and light keep their defaults.
  const Case cases[] = {
      {"RenderFovY", "0"},
      {"RenderFovY", "180"},
      {"RenderFovY", "-20"},
      {"RenderFovY", "nan"},
      {"RenderFovY", "179.99999999999"},  // 180 once it is a float
      {"RenderZNear", "0"},
      {"RenderZNear", "-1"},
      {"RenderZNear", "1e-60"},    // 0 once it is a float
      {"RenderZNear", "1000000"},  // not below the kept far distance
      {"RenderZNear", "2e6"},
      {"RenderZFar", "10"},  // not beyond the kept near distance
      {"RenderZFar", "5"},
      {"RenderZFar", "inf"},
      {"RenderZFar", "1e39"},  // beyond a float
      {"RenderLightType", "256"},
      {"RenderLightType", "-1"},
      {"RenderLightAmbient", "256"},
      {"RenderLightDiffuse", "-1"},
      {"RenderLightSpecular", "300"},
      {"RenderLightSpecularPower", "256"},
      {"RenderLightSpecularPower", "2.5"},
  };
  for (const Case& c : cases) {
    ResetRenderProperty();
    settings_ = ShadingSettings{};
    IniCtrl::Store().SetString(c.key, c.value);
    LoadRenderProperty(&settings_);
    ExpectCameraAndLightDefaults(std::string(c.key) + "=" + c.value);
    // A leftover near or far distance would form a pair with the one stored in the next round and
    // change what that round tests.
    IniCtrl::Store().Remove(c.key);
  }
}

TEST_F(RenderPropertyTest, ClipDistancesAreTakenAsAPair) {
  struct Case {
    const char* zNear;
    const char* zFar;
    float wantNear;
    float wantFar;
  };
  // Taking the distances one at a time would fail in either order. Near first, 2000000 is refused
  // against the default far 1000000; far first, 8 is refused against the default near 10. The pair
  // 50 and 50 shows that near must be strictly below far.
  const Case cases[] = {
      // Both beyond the defaults: each alone would pass the kept other one.
      {"2000000", "3000000", 2000000.0f, 3000000.0f},
      {"0.5", "8", 0.5f, 8.0f},
      // Near beyond far: neither is taken.
      {"50", "40", 10.0f, 1000000.0f},
      {"50", "50", 10.0f, 1000000.0f},
      // A bad near distance keeps a good far one out too.
      {"0", "500", 10.0f, 1000000.0f},
  };
  for (const Case& c : cases) {
    ResetRenderProperty();
    settings_ = ShadingSettings{};
    // Both keys are overwritten in each round, so no removal is needed here.
    IniCtrl::Store().SetString("RenderZNear", c.zNear);
    IniCtrl::Store().SetString("RenderZFar", c.zFar);
    LoadRenderProperty(&settings_);
    EXPECT_FLOAT_EQ(RenderViewProperty::s_fZN, c.wantNear) << c.zNear << " " << c.zFar;
    EXPECT_FLOAT_EQ(RenderViewProperty::s_fZF, c.wantFar) << c.zNear << " " << c.zFar;
  }
}

TEST_F(RenderPropertyTest, HiddenModeNumbersAreNotShown) {
  EXPECT_TRUE(RenderProperty::IsShowRenderModeNumber(6));
  // 0x11 and 0x10 differ only in the lowest bit, and that bit is what hides mode 6 while mode 7
  // stays visible.
  RenderProperty::s_abModeNumberFlags[6] = 0x11;
  RenderProperty::s_abModeNumberFlags[7] = 0x10;  // hidden in the export's own settings only
  EXPECT_FALSE(RenderProperty::IsShowRenderModeNumber(6));
  EXPECT_TRUE(RenderProperty::IsShowRenderModeNumber(7));
  // Numbers such as -1 and 64 count as shown instead of being refused.
  EXPECT_TRUE(RenderProperty::IsShowRenderModeNumber(-1));
  EXPECT_TRUE(RenderProperty::IsShowRenderModeNumber(64));
  ResetRenderProperty();
  settings_ = ShadingSettings{};
  EXPECT_TRUE(RenderProperty::IsShowRenderModeNumber(6));
}

}  // namespace
