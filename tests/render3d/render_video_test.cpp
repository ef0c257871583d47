// Video output of the 3D window: the AVI writer read back by ffprobe and
// ffmpeg (outside decoders), and the recording's dialogs, refusals and the
// target file that is replaced only after a clean close.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/render_keyframes.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/gpu_recording.h"
#include "render3d/keyframe_camera.h"
#include "render3d/video_settings.h"
#include "render3d/video_writer.h"
#include "tests/render3d/render_wnd_d3d_fixture.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"

namespace {

// Asks the shell's `command -v`, whose exit status is 0 only when the tool is found; its output is
// thrown away to keep the test log readable. Tests use the answer to skip the checks that need an
// outside decoder.
bool VideoToolOnPath(const char* tool) {
  const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Frame `index` of the file decoded by ffmpeg as RGB bytes.
std::vector<uint8_t> DecodeVideoFrame(const std::string& path, int index, const std::string& folder) {
  // Each call decodes into this same file, and `-y` in the command lets a later call overwrite the
  // earlier frame instead of stopping to ask.
  const std::string raw = folder + "/frame.rgb";
  // The comma inside `eq(n\,3)` is escaped because ffmpeg's filter syntax would otherwise take it
  // as the separator between two filters. The paths stand in single shell quotes, so they must not
  // contain one themselves.
  const std::string command = "ffmpeg -v error -y -i '" + path + "' -vf 'select=eq(n\\," + std::to_string(index) +
                              ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw + "' 2>&1";
  // A failed decode gives an empty vector, which the callers catch by comparing the size before
  // they index into it.
  if (std::system(command.c_str()) != 0) return {};
  const std::string bytes = ReadWholeFile(raw);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A picture of one colour.
std::vector<uint8_t> VideoTestPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgba;
  // Four bytes a pixel with full alpha, so a 64 x 48 picture has 64 * 48 * 4 = 12288 bytes.
  for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
  return rgba;
}

}  // namespace

TEST(VideoFileWriterTest, FfprobeReadsTheFramesAndSizeTheRecordingMade) {
  if (!VideoToolOnPath("ffprobe") || !VideoToolOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  TempFolder folder;
  struct Case {
    const char* encoder;
    int width, height, frames;
    const char* probe;
  };
  const Case cases[] = {
      {"mjpeg", 64, 48, 7, "mjpeg,64,48,7"},
      // Odd sizes are rounded down to even ones for 4:2:0.
      {"mpeg4", 81, 61, 5, "mpeg4,80,60,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoder);
    const std::string path = folder.path() + "/" + c.encoder + ".avi";
    VideoFileWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, c.width, c.height, 100, c.encoder, &error)) << error;
    for (int i = 0; i < c.frames; ++i) {
      // Frame 3 is green, the others red; pictures of another size are scaled.
      const int w = i == 1 ? c.width * 2 : c.width;
      // Only frame 1 comes at double size (128 x 96 in the first case), so the writer meets a
      // change of picture size in the middle of a file and has to go back again for frame 2.
      const int h = i == 1 ? c.height * 2 : c.height;
      const auto picture = i == 3 ? VideoTestPicture(w, h, 0, 200, 0) : VideoTestPicture(w, h, 200, 0, 0);
      ASSERT_TRUE(writer.WriteFrame(picture, w, h, &error)) << error;
    }
    EXPECT_EQ(writer.FrameCount(), c.frames);
    ASSERT_TRUE(writer.Close(&error)) << error;
    EXPECT_EQ(ProbeVideo(path), c.probe);
    const std::vector<uint8_t> green = DecodeVideoFrame(path, 3, folder.path());
    // Integer division drops the odd column and row: 81 x 61 becomes 80 x 60, which at three bytes
    // a pixel is 14400. The assertion also protects the indexing below from an empty decode.
    ASSERT_EQ(green.size(), static_cast<size_t>(c.width / 2 * 2) * (c.height / 2 * 2) * 3);
    // Halving the pixel count before multiplying by 3 keeps the index on a red byte, with green
    // right after it. For 80 x 60 that is pixel 2400, the start of row 30, at byte 7200.
    const size_t centre = (green.size() / 3 / 2) * 3;
    // Both codecs are lossy, so the limits leave room around the painted values 0 and 200 instead
    // of asking for them exactly.
    EXPECT_LT(green[centre], 40);
    EXPECT_GT(green[centre + 1], 160);
    const std::vector<uint8_t> red = DecodeVideoFrame(path, 1, folder.path());
    // `centre` was worked out from the green frame, so it is a valid index here only if both
    // frames have the same size.
    ASSERT_EQ(red.size(), green.size());
    EXPECT_GT(red[centre], 160);
  }
}

TEST(VideoFileWriterTest, AnUnknownEncoderOrAnAbandonedVideoLeavesNoFile) {
  TempFolder folder;
  const std::string path = folder.path() + "/v.avi";
  VideoFileWriter writer;
  std::string error;
  // The same writer is used again below, so a failed Open must also leave it able to open another
  // video.
  EXPECT_FALSE(writer.Open(path, 64, 48, 100, "no-such-encoder", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(writer.Open(path, 64, 48, 100, "mjpeg", &error)) << error;
  ASSERT_TRUE(writer.WriteFrame(VideoTestPicture(64, 48, 1, 2, 3), 64, 48, &error));
  writer.Abandon();
  EXPECT_FALSE(std::filesystem::exists(path));
  // Abandon ended the video, so a late frame must be refused and not start a file again.
  EXPECT_FALSE(writer.WriteFrame(VideoTestPicture(64, 48, 1, 2, 3), 64, 48, &error));
}

// ---- The window's recording ----------------------------------------------------------

class RenderVideoTest : public RenderWndD3DTest {
 protected:
  // The order matters: the base SetUp resets the host to 640 x 480, so the small size has to be
  // set after it, and before CreateWindow, which passes the host's size to the window.
  void SetUp() override {
    RenderWndD3DTest::SetUp();
    host_.width = 64;
    host_.height = 48;
    ASSERT_TRUE(CreateWindow());
    target_ = folder_.path() + "/movie.avi";
  }
  // Fills the back buffer with one colour (what the frame showed).
  void Paint(uint8_t r, uint8_t g, uint8_t b) {
    // A fatal assertion in a helper leaves only the helper, so after a failure here the calling
    // test still runs on, with the back buffer unpainted.
    auto* texture = dynamic_cast<RecordingTexture2D*>(window_->SwapChain()->BackBuffer());
    ASSERT_NE(texture, nullptr);
    for (size_t i = 0; i + 4 <= texture->bytes.size(); i += 4) {
      texture->bytes[i] = r;
      texture->bytes[i + 1] = g;
      texture->bytes[i + 2] = b;
      texture->bytes[i + 3] = 255;
    }
  }
  // Sets the request before every start, because a request is used up once it has been handled.
  // The host's fake dialog takes an empty answer as cancelled, so the path given here is what lets
  // the recording go ahead.
  bool StartRecording() {
    property_->videoRequest = 1;
    host_.videoDialogAnswer = target_;
    return window_->VideoOutput(false);
  }
  std::vector<std::string> Boxes() const { return messages_->BoxTextsUtf8(); }
  // Lists the top level only, in whatever order the file system gives. The callers expect no name
  // or a single one, so the order does not matter, and a leftover working file would show up as an
  // extra name.
  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  TempFolder folder_;
  // The path the dialog answers with. No file exists there until a test writes one or a recording
  // closes, and a test may change it before StartRecording.
  std::string target_;
};

TEST_F(RenderVideoTest, ARecordingReplacesAnOlderFileOnlyAfterItsCleanClose) {
  { std::ofstream(target_) << "older video"; }
  ASSERT_TRUE(StartRecording());
  EXPECT_TRUE(RenderVideoFileProperty::s_bInAVI);
  for (int i = 0; i < 4; ++i) {
    Paint(0, 0, 200);
    ASSERT_TRUE(window_->WriteVideoFrame());
  }
  EXPECT_EQ(window_->VideoFrameCount(), 4);
  // While it records the older file is untouched.
  EXPECT_EQ(ReadWholeFile(target_), "older video");
  window_->EndVideo();
  EXPECT_FALSE(RenderVideoFileProperty::s_bInAVI);
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  // A single name shows that whatever the recording wrote to while the older file stayed in place
  // is gone after the close.
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"movie.avi"});
  EXPECT_NE(ReadWholeFile(target_), "older video");
  if (VideoToolOnPath("ffprobe")) {
    EXPECT_EQ(ProbeVideo(target_), "mjpeg,64,48,4");
  }
}

TEST_F(RenderVideoTest, TheVideoSettingsChooseTheCodecTheRateAndTheFileOfTheNextRecording) {
  // A recording asked for its file before; the settings now say not to ask.
  ASSERT_TRUE(StartRecording());
  window_->EndVideo();
  VideoSettings settings;
  settings.compressor = 1;  // MPEG-4
  settings.frameMs = 250;
  settings.askFile = false;
  settings.folder = folder_.path();
  settings.fileName = "tour";
  ASSERT_TRUE(ApplyVideoSettings(settings));

  // The first recording did open the dialog, so its entry has to go before the list can show that
  // the second one opened none.
  host_.videoDialogFolders.clear();
  property_->videoRequest = 1;
  ASSERT_TRUE(window_->VideoOutput(false));
  EXPECT_TRUE(host_.videoDialogFolders.empty()) << "no file dialog";
  for (int i = 0; i < 3; ++i) {
    Paint(200, 0, 0);
    ASSERT_TRUE(window_->WriteVideoFrame());
  }
  window_->EndVideo();
  const std::string tour = folder_.path() + "/tour.avi";
  ASSERT_TRUE(std::filesystem::exists(tour));
  // Without ffprobe the test stops here, having still checked that the file has the name from the
  // settings.
  if (!VideoToolOnPath("ffprobe")) return;
  EXPECT_EQ(ProbeVideo(tour), "mpeg4,64,48,3");
  // Four frames a second: one every 250 ms.
  const std::string rate = folder_.path() + "/rate.txt";
  // Errors go into the same text file as the answer, so a complaint from ffprobe makes the
  // comparison fail and appears in its message.
  const std::string command = "ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 '" +
                              tour + "' > '" + rate + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // 1000 ms / 250 ms = 4, which ffprobe prints as a fraction.
  EXPECT_EQ(ReadWholeFile(rate), "4/1\n");
}

TEST_F(RenderVideoTest, AFailedRecordingShowsItsTextAndKeepsTheOlderFile) {
  { std::ofstream(target_) << "older video"; }
  ASSERT_TRUE(StartRecording());
  ASSERT_TRUE(window_->WriteVideoFrame());
  // The failure is planted: the frame above was written without error, and only this shared text
  // tells EndVideo to show a box and drop the new video.
  RenderVideoFileProperty::s_strErrMessage = Jp("動画ファイルの作成に失敗しました。");
  window_->EndVideo();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"動画ファイルの作成に失敗しました。"});
  EXPECT_EQ(ReadWholeFile(target_), "older video");
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"movie.avi"});
  EXPECT_FALSE(RenderVideoFileProperty::s_bInAVI);
}

TEST_F(RenderVideoTest, RefusedRecordingsShowTheirBoxAndWriteNothing) {
  const std::string anotherWindow =
      "他のウインドウで動画ファイルを出力中です。\n\nその出力が完了した後、再度動画ファイルを出力してください。";
  const std::string codec = "動画ファイルの作成環境（コーデック）に不備があり、動画ファイルを作成できませんでした。";
  struct Case {
    const char* name;
    bool otherWindowRecords;
    bool cancelled;
    const char* encoder;
    std::string box;  // empty: none
  };
  const Case cases[] = {
      {"another window records", true, false, "mjpeg", anotherWindow},
      {"the dialog is cancelled", false, true, "mjpeg", ""},
      {"the codec cannot open", false, false, "no-such-encoder", codec},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_->Clear();
    // The flag is static and so shared by all windows; setting it by hand is enough to look like a
    // recording in another one.
    RenderVideoFileProperty::s_bInAVI = c.otherWindowRecords;
    // The codec table is replaced by a single row, so index 0 always selects this case's encoder.
    RenderVideoFileProperty::s_pCompressor_info = {{c.encoder, "test"}};
    RenderVideoFileProperty::s_selected_compressor = 0;
    property_->videoRequest = 1;
    host_.videoDialogAnswer = c.cancelled ? "" : target_;
    // The animation is refused: it ends at its first tick.
    property_->animationKind = 3;
    property_->animationKeyframes = {RenderKeyframeData(), RenderKeyframeData()};
    // A refusal returns false and uses up the request, yet the window still enters animation mode;
    // the first timer tick then takes it back to idle.
    EXPECT_FALSE(window_->PlayAnimation(false));
    EXPECT_EQ(property_->videoRequest, 0);
    EXPECT_EQ(window_->Mode(), kNavAnimation);
    window_->OnTimer(1);
    EXPECT_EQ(window_->Mode(), kNavIdle);
    EXPECT_EQ(window_->AnimationPosition(), 2);  // the panel shows the end
    if (c.box.empty()) {
      EXPECT_TRUE(Boxes().empty());
    } else {
      EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    }
    EXPECT_TRUE(FilesInFolder().empty());
    // A refused recording must not clear a flag that belongs to another window, so in the first
    // case it has to be still true.
    EXPECT_EQ(RenderVideoFileProperty::s_bInAVI, c.otherWindowRecords);
    RenderVideoFileProperty::s_bInAVI = false;
  }
  // Without a request the animation plays and nothing is asked.
  host_.videoDialogFolders.clear();
  property_->animationKind = 3;
  // The last refusal left videoRequest at 0, so this call plays without a video.
  EXPECT_TRUE(window_->PlayAnimation(false));
  EXPECT_TRUE(host_.videoDialogFolders.empty());
}

TEST_F(RenderVideoTest, AFileThatCannotBeMadeIsSaidAndNothingIsLeft) {
  // The subfolder does not exist, so no file can be created at this path.
  target_ = folder_.path() + "/missing/movie.avi";
  EXPECT_FALSE(StartRecording());
  ASSERT_EQ(Boxes().size(), 1u);
  // `rfind` with position 0 tests for a prefix. The box may go on after this sentence, so only its
  // beginning is compared.
  EXPECT_EQ(Boxes()[0].rfind("動画ファイルの作成に失敗しました。", 0), 0u) << Boxes()[0];
  EXPECT_FALSE(RenderVideoFileProperty::s_bInAVI);
  // The list would also name a subfolder, so this shows that "missing" was not created either.
  EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(RenderVideoTest, TheDialogStartsInTheFolderOfTheLastVideo) {
  RegCtrl::SetRegString(4, (folder_.path() + "/").c_str());
  property_->videoRequest = 1;
  EXPECT_FALSE(window_->VideoOutput(false));  // cancelled
  // A path from this session takes precedence over the stored folder; its file name is cut off,
  // which leaves "/somewhere/else/".
  RenderVideoFileProperty::s_strFilePath = "/somewhere/else/last.avi";
  property_->videoRequest = 1;
  EXPECT_FALSE(window_->VideoOutput(false));
  // The fake host notes the folder before it looks at its answer, so cancelled dialogs are listed
  // too.
  EXPECT_EQ(host_.videoDialogFolders, (std::vector<std::string>{folder_.path() + "/", "/somewhere/else/"}));
}

// The renderer's own frame (which writes the video) over the recording back
// end, instead of the fixture's present-only one.
class VideoTickWnd : public TestRenderWnd {
 public:
  using TestRenderWnd::TestRenderWnd;
  bool Render() override {
    ++renders;
    // Names the base class directly to pass over TestRenderWnd::Render, which only presents and
    // would write no video frame.
    return CRenderWndD3D::Render();
  }
};

TEST_F(RenderVideoTest, ARecordedAnimationAdvancesOneFrameIntervalPerCountedTick) {
  struct Case {
    const char* name;
    bool flyTo;
    float duration;
    // Counted ticks (frames) the animation takes, at least and at most.
    int leastFrames, mostFrames;
  };
  const Case cases[] = {
      {"a playback of 1 s", false, 1.0f, 10, 11},
      // 9 s in 2 s of video (0.45 s a frame), the last second at 0.1 s a
      // frame.
      {"a fly-to of 10 s", true, 10.0f, 26, 31},
  };
  ManualClock clock;
  SetClock(&clock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_->Clear();
    // Removes the previous case's video, so the probe at the end can only read the one made here.
    std::filesystem::remove(target_);
    // The fixture's window only presents, so it is replaced. The new one needs its host and its
    // Create call again, in the same order as in the fixture.
    window_ = std::make_unique<VideoTickWnd>(nullptr, property_.get());
    window_->SetHost(&host_);
    ASSERT_TRUE(CreateWindow());
    window_->SetReady(true);
    RenderVideoFileProperty::s_nFrame_msec = 100;
    RenderViewProperty a, b;
    b.eye[0] = 1000;
    RenderKeyframeData from = KeyframeFromCamera(a), to = KeyframeFromCamera(b);
    // The duration belongs to the key frame being moved to, and so sets the length of the whole
    // trip here.
    to.duration = c.duration;
    property_->animationKeyframes = {from, to};
    property_->animationKind = 3;
    property_->videoRequest = 1;
    host_.videoDialogAnswer = target_;
    ASSERT_TRUE(window_->PlayAnimation(c.flyTo));
    ASSERT_TRUE(RenderVideoFileProperty::s_bInAVI);

    // Timer ticks every 30 ms: only one that comes 100 ms or more after the
    // last counted one counts (every fourth here), and it moves the
    // animation by exactly one frame interval whatever time really passed
    // (a fly-to's long first stretch by 4.5 of them).
    int counted = 0;
    float expected = 0;
    // The limit of 400 ticks, or 100 counted ones, only stops an animation that never ends; the
    // longest case needs 31.
    for (int tick = 1; tick <= 400 && window_->Mode() == kNavAnimation; ++tick) {
      SCOPED_TRACE(tick);
      clock.Advance(30);
      const int rendersBefore = window_->renders;
      window_->OnTimer(1);
      window_->HandleWindowMessage(kWmUser, 0, 0);  // the posted redraw
      // Three ticks make 90 ms, still short of the interval; the fourth makes 120 ms and counts.
      if (tick % 4 == 0) {
        ++counted;
        // After 20 long steps a fly-to stands at about 9.0 of 10 s, right at the 1 s limit, so
        // rounding may decide whether a 21st follows. With it the trip takes 21 + 6 = 27 frames,
        // without it about 30; the case's bounds admit both.
        expected += c.flyTo && c.duration - expected > 1.0f ? 0.45f : 0.1f;
        EXPECT_GT(window_->renders, rendersBefore);
      } else {
        // A tick that does not count must not draw, since a drawn frame would add a picture to the
        // video.
        EXPECT_EQ(window_->renders, rendersBefore);
      }
      // Checked after uncounted ticks as well, where the animation time has to stand still.
      EXPECT_NEAR(window_->AnimationTime(), expected, 1e-4);
      if (counted == 20 && c.flyTo) {
        EXPECT_NEAR(window_->AnimationTime(), 9.0f, 0.46f);  // 2 s of video
      }
    }
    // Tells an animation that finished from one that ran out of ticks.
    ASSERT_EQ(window_->Mode(), kNavIdle);
    // The frame of the last key frame is in the video too.
    EXPECT_GE(counted, c.leastFrames);
    EXPECT_LE(counted, c.mostFrames);
    EXPECT_FALSE(RenderVideoFileProperty::s_bInAVI);
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
    // One picture for each counted tick, with none lost or doubled at the start or the end.
    EXPECT_EQ(window_->VideoFrameCount(), counted);
    EXPECT_FLOAT_EQ(property_->View().eye[0], 1000);
    if (VideoToolOnPath("ffprobe")) {
      EXPECT_EQ(ProbeVideo(target_), "mjpeg,64,48," + std::to_string(counted));
    }
  }
  // The clock is a local variable, so the global pointer to it must be cleared before the test
  // returns.
  SetClock(nullptr);
}
