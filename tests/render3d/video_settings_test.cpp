// The recording's settings as the video settings dialog edits them: which
// ones can be used, that they reach the recording's process-wide values,
// and that the next run reads them back.
#include "render3d/video_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/mode.h"
#include "platform/settings.h"
#include "render3d/layer_reset.h"
#include "render3d/video_writer.h"
#include "tests/support/temp_folder.h"

namespace {

// Exercises the video settings along their whole path: a VideoSettings value is checked, applied
// to the static members of RenderVideoFileProperty, saved through IniCtrl and read back. Those
// statics are shared by the whole process, so the fixture resets them before and after each test.
// The settings home is pointed at a temporary folder before IniCtrl::Load, which keeps the stored
// values of one test away from the next.
class VideoSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRender3dLayer();
    RenderVideoFileProperty::Reset();
    SetSettingsHomeForTest(folder_.path().c_str());
    RegCtrl::SetRootKey("Software\\DIVAVAR\\TEST");
    ASSERT_EQ(IniCtrl::Load(), 1);
  }
  void TearDown() override {
    RenderVideoFileProperty::Reset();
    ResetRender3dLayer();
    SetSettingsHomeForTest(nullptr);
  }
  // Built before SetUp and destroyed after TearDown, so the folder outlives the time it serves as
  // settings home.
  TempFolder folder_;
};

TEST_F(VideoSettingsTest, OnlyAListedCompressorAnIntervalInRangeAndANamedDefaultFileAreTaken) {
  // The expected problems below are the English texts, so the mode is switched on here and off
  // again at the end.
  SetEngMode(true);
  struct Case {
    int compressor, frameMs;
    bool askFile;
    const char* fileName;
    const char* problem;  // empty: taken
  };
  const Case cases[] = {
      {0, 100, true, "video", ""},
      {1, 10, true, "", ""},  // the name is not needed while each recording asks
      {1, 10000, false, "tour", ""},
      {-1, 100, true, "video", "Choose a compressor."},
      {2, 100, true, "video", "Choose a compressor."},  // MJPEG and MPEG-4 only
      {0, 9, true, "video", "The frame interval must be 10 to 10000 milliseconds."},
      {0, 10001, true, "video", "The frame interval must be 10 to 10000 milliseconds."},
      {0, 100, false, "", "Enter a file name."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.compressor) + " " + std::to_string(c.frameMs) + " " + c.fileName);
    // Without this, values taken by one case would remain for the next: after 10000 is taken, the
    // refused compressor -1 must still find 100 and 0.
    RenderVideoFileProperty::Reset();
    VideoSettings settings;
    settings.compressor = c.compressor;
    settings.frameMs = c.frameMs;
    settings.askFile = c.askFile;
    settings.fileName = c.fileName;
    EXPECT_EQ(CheckVideoSettings(settings), c.problem);
    const bool taken = std::string(c.problem).empty();
    EXPECT_EQ(ApplyVideoSettings(settings), taken);
    // Refused settings change nothing.
    EXPECT_EQ(RenderVideoFileProperty::s_nFrame_msec, taken ? c.frameMs : 100);
    EXPECT_EQ(RenderVideoFileProperty::s_selected_compressor, taken ? c.compressor : 0);
  }
  SetEngMode(false);
}

TEST_F(VideoSettingsTest, TakenSettingsAreWhatTheRecordingUsesAndTheNextRunReads) {
  // A path left from an earlier recording gives the apply something to clear; the check for an
  // empty path below depends on it.
  RenderVideoFileProperty::s_strFilePath = "/tmp/asked-before.avi";
  VideoSettings settings;
  settings.compressor = 1;
  settings.frameMs = 250;
  settings.askFile = false;
  settings.folder = folder_.path();
  settings.fileName = "tour";
  ASSERT_TRUE(ApplyVideoSettings(settings));
  EXPECT_EQ(RenderVideoFileProperty::SelectedEncoder(), "mpeg4");
  EXPECT_EQ(RenderVideoFileProperty::s_nDefFileNameSetMode, 0);
  EXPECT_EQ(RenderVideoFileProperty::s_strDefFolder, folder_.path());
  // Not asking, the next recording goes to the default file.
  EXPECT_EQ(RenderVideoFileProperty::s_strFilePath, "");

  ASSERT_EQ(IniCtrl::Save(), 1);
  // With the loaded settings and the statics both dropped after the save, 250 and "tour" can only
  // come back from what Save wrote.
  IniCtrl::Delete();
  RenderVideoFileProperty::Reset();
  ASSERT_EQ(IniCtrl::Load(), 1);
  LoadVideoSettings();
  const VideoSettings back = CurrentVideoSettings();
  EXPECT_EQ(back.compressor, 1);
  EXPECT_EQ(back.frameMs, 250);
  EXPECT_FALSE(back.askFile);
  EXPECT_EQ(back.folder, folder_.path());
  EXPECT_EQ(back.fileName, "tour");
}

TEST_F(VideoSettingsTest, StoredValuesThatCannotBeUsedLeaveTheDefaults) {
  // 7 is not a listed compressor and 5 is below the minimum of 10. An empty name passes the check
  // while asking is on, yet loading still keeps "video".
  SetIniInt("RenderVideoCompressor", 7);
  SetIniInt("RenderVideoFrameMsec", 5);
  SetIniString("RenderVideoFileName", "");
  LoadVideoSettings();
  const VideoSettings loaded = CurrentVideoSettings();
  EXPECT_EQ(loaded.compressor, 0);
  EXPECT_EQ(loaded.frameMs, 100);
  EXPECT_EQ(loaded.fileName, "video");
  EXPECT_TRUE(loaded.askFile);
}

}  // namespace
