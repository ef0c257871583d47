// The shading settings the user saved: written to the Ini store and read
// back by a later run, values out of range left at what the run has, and
// the mode-number filter of the 3D view.
#include "render3d/render_property.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/settings.h"
#include "render3d/layer_reset.h"
#include "tests/support/temp_folder.h"

namespace {

class RenderPropertyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRender3dLayer();
    SetSettingsHomeForTest(folder_.path().c_str());
    RegCtrl::SetRootKey("Software\\DIVAVAR\\TEST");
    ASSERT_EQ(IniCtrl::Load(), 1);
  }
  void TearDown() override {
    ResetRender3dLayer();
    SetSettingsHomeForTest(nullptr);
  }

  // Saves the store and starts again from the defaults and the saved file,
  // as the next run does.
  static void NextRun() {
    ASSERT_EQ(IniCtrl::Save(), 1);
    IniCtrl::Delete();
    ResetRenderProperty();
    ASSERT_EQ(IniCtrl::Load(), 1);
    LoadRenderProperty();
  }

  TempFolder folder_;
};

TEST_F(RenderPropertyTest, SavedSettingsAreReadBackByTheNextRun) {
  RenderProperty::s_nDataMask = 0x0B;
  RenderProperty::s_dDivlen = 7.5;
  RenderProperty::s_nDivMin = 12;
  RenderProperty::s_nDivMax = 96;
  RenderProperty::s_dScale = 100.0;
  RenderProperty::s_nAlpha = 128;
  RenderProperty::s_nVRMLUnit = 1;
  RenderProperty::s_bOpenVRML = 1;
  RenderProperty::s_nDrawEdgeLine = 2;
  RenderProperty::s_nEdgeLineColor = 1;
  RenderProperty::s_bSimpleEnable = 1;
  RenderProperty::s_dMaxViewH = 2500.0;
  SaveRenderProperty();
  NextRun();
  EXPECT_EQ(RenderProperty::s_nDataMask, 0x0B);
  EXPECT_DOUBLE_EQ(RenderProperty::s_dDivlen, 7.5);
  EXPECT_EQ(RenderProperty::s_nDivMin, 12);
  EXPECT_EQ(RenderProperty::s_nDivMax, 96);
  EXPECT_DOUBLE_EQ(RenderProperty::s_dScale, 100.0);
  EXPECT_EQ(RenderProperty::s_nAlpha, 128);
  EXPECT_EQ(RenderProperty::s_nVRMLUnit, 1);
  EXPECT_EQ(RenderProperty::s_bOpenVRML, 1);
  EXPECT_EQ(RenderProperty::s_nDrawEdgeLine, 2);
  EXPECT_EQ(RenderProperty::s_nEdgeLineColor, 1);
  EXPECT_EQ(RenderProperty::s_bSimpleEnable, 1);
  EXPECT_DOUBLE_EQ(RenderProperty::s_dMaxViewH, 2500.0);
}

TEST_F(RenderPropertyTest, NothingSavedKeepsTheDefaults) {
  NextRun();
  EXPECT_EQ(RenderProperty::s_nDataMask, 0);
  EXPECT_DOUBLE_EQ(RenderProperty::s_dDivlen, 20.0);
  EXPECT_EQ(RenderProperty::s_nDivMin, 8);
  EXPECT_EQ(RenderProperty::s_nDivMax, 180);
  EXPECT_EQ(RenderProperty::s_nAlpha, 255);
  EXPECT_EQ(RenderProperty::s_nVRMLUnit, 0);
}

TEST_F(RenderPropertyTest, ValuesOutOfRangeAreNotTaken) {
  struct Case {
    const char* key;
    const char* value;
  };
  // Each stored value is refused: the setting keeps its default.
  const Case cases[] = {
      {"RenderDivLen", "0"},       {"RenderDivLen", "-3"},  {"RenderDivLen", "nan"}, {"RenderDivLen", "inf"},
      {"RenderDivMin", "0"},       {"RenderDivMax", "181"}, {"RenderAlpha", "256"},  {"RenderAlpha", "-1"},
      {"RenderDrawEdgeLine", "3"}, {"RenderMaxViewH", "0"}, {"RenderAlpha", "12x"},  {"RenderDivMin", "1.5"},
  };
  for (const Case& c : cases) {
    ResetRenderProperty();
    IniCtrl::Store().SetString(c.key, c.value);
    LoadRenderProperty();
    EXPECT_DOUBLE_EQ(RenderProperty::s_dDivlen, 20.0) << c.key << "=" << c.value;
    EXPECT_EQ(RenderProperty::s_nDivMin, 8) << c.key << "=" << c.value;
    EXPECT_EQ(RenderProperty::s_nDivMax, 180) << c.key << "=" << c.value;
    EXPECT_EQ(RenderProperty::s_nAlpha, 255) << c.key << "=" << c.value;
    EXPECT_EQ(RenderProperty::s_nDrawEdgeLine, 0) << c.key << "=" << c.value;
    EXPECT_DOUBLE_EQ(RenderProperty::s_dMaxViewH, 100000.0) << c.key << "=" << c.value;
    IniCtrl::Store().Remove(c.key);
  }

  // A maximum below the minimum rises to it.
  ResetRenderProperty();
  SetIniInt("RenderDivMin", 40);
  SetIniInt("RenderDivMax", 10);
  LoadRenderProperty();
  EXPECT_EQ(RenderProperty::s_nDivMin, 40);
  EXPECT_EQ(RenderProperty::s_nDivMax, 40);
}

TEST_F(RenderPropertyTest, HiddenModeNumbersAreNotShown) {
  EXPECT_TRUE(RenderProperty::IsShowRenderModeNumber(6));
  RenderProperty::s_abModeNumberFlags[6] = 0x11;
  RenderProperty::s_abModeNumberFlags[7] = 0x10;  // hidden in the export's own settings only
  EXPECT_FALSE(RenderProperty::IsShowRenderModeNumber(6));
  EXPECT_TRUE(RenderProperty::IsShowRenderModeNumber(7));
  EXPECT_TRUE(RenderProperty::IsShowRenderModeNumber(-1));
  EXPECT_TRUE(RenderProperty::IsShowRenderModeNumber(64));
  ResetRenderProperty();
  EXPECT_TRUE(RenderProperty::IsShowRenderModeNumber(6));
}

}  // namespace
