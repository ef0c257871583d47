// Closing the main frame while drawings are being drawn, and the help
// command.
#include "app/main_frame_close.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/document_list.h"
#include "app/process_state.h"
#include "document/shading_settings.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "tests/support/temp_folder.h"

namespace {

// A document that is drawing or not, and answers a stop as told.
class DrawingDocument : public OpenDocument {
 public:
  bool drawing = false;
  bool stopAnswer = false;
  int stops = 0;

  bool IsDrawing() override { return drawing; }
  // Counts each request, also when nothing is being drawn. A granted stop clears drawing, so the
  // next close check finds this document idle.
  bool StopDrawing() override {
    ++stops;
    if (stopAnswer) drawing = false;
    return stopAnswer;
  }
  void RedrawCanvases(int) override {}
  bool HasShadingData() override { return false; }
  bool BuildShading(bool) override { return false; }
  void InvalidateShadingWindows() override {}
  void CloseShadingWindows() override {}
  void SetShadingSimpleMode(bool) override {}
  void SetShadingSpeed(double) override {}
  void RemakeLabels() override {}
  int32_t GetDataMask() override { return 0; }
  void SetDataMask(int32_t) override {}
  void SetShadingSettings(const ShadingSettings&) override {}
};

class CountingCloseHost : public MainFrameCloseHost {
 public:
  int reposts = 0;
  // Only counts: no second close is sent, so a test that wants one calls CheckMainFrameClose again
  // itself.
  void RepostClose() override { ++reposts; }
};

class MainFrameCloseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(home_.path().c_str());
    RegCtrl::SetRootKey("Software\\DIVAVAR\\NARO");
  }
  void TearDown() override {
    messages_.reset();
    // home_ is destroyed only after TearDown, so the settings let go of its path first.
    SetSettingsHomeForTest(nullptr);
    ResetProcessState();
  }
  TempFolder home_;
  std::unique_ptr<RecordingMessages> messages_;
};

TEST_F(MainFrameCloseTest, BusyDrawingsStopAndTheCloseIsRetriedOrRefused) {
  // One granted stop is enough for a retry. In the last row a refuses and b stops, which gives
  // kRetried with one repost and no message; in the third row neither grants a stop, so the close
  // is refused.
  const struct Case {
    const char* what;
    bool aDrawing, aStops, bDrawing, bStops;
    MainFrameCloseAnswer answer;
    int reposts;
    int stopsEach;  // stop requests each document received
    bool refusal;
  } kCases[] = {
      {"nothing drawing: closes at once", false, false, false, false, MainFrameCloseAnswer::kClose, 0, 0, false},
      {"one drawing that stops: every document is asked, the close comes again", false, false, true, true,
       MainFrameCloseAnswer::kRetried, 1, 1, false},
      {"drawing but nothing was stopped: refused with the message", true, false, false, false,
       MainFrameCloseAnswer::kRefused, 0, 1, true},
      {"one stops, one does not: retried", true, false, true, true, MainFrameCloseAnswer::kRetried, 1, 1, false},
  };
  for (const Case& c : kCases) {
    messages_->Clear();
    DrawingDocument a, b;
    a.drawing = c.aDrawing;
    a.stopAnswer = c.aStops;
    b.drawing = c.bDrawing;
    b.stopAnswer = c.bStops;
    // The list refers to the two local documents, which is how their stop counters get counted up.
    AddToDocumentList(&a);
    AddToDocumentList(&b);
    CountingCloseHost host;
    EXPECT_EQ(CheckMainFrameClose(host), c.answer) << c.what;
    EXPECT_EQ(host.reposts, c.reposts) << c.what;
    // Idle documents are asked as well: in the second row a draws nothing and still receives one
    // request. With nothing drawing, no document is asked.
    EXPECT_EQ(a.stops, c.stopsEach) << c.what;
    EXPECT_EQ(b.stops, c.stopsEach) << c.what;
    if (c.refusal) {
      ASSERT_EQ(messages_->Boxes().size(), 1u) << c.what;
      EXPECT_EQ(messages_->Boxes()[0].kind, BoxKind::Error);
      EXPECT_EQ(messages_->BoxTextsUtf8(),
                std::vector<std::string>{"処理中のウィンドウがあります。\n終了できません。"});
    } else {
      EXPECT_TRUE(messages_->Boxes().empty()) << c.what;
    }
    // a and b end with this pass of the loop, so the list must be emptied before the next one adds
    // its own.
    ResetDocumentList();
  }
}

TEST_F(MainFrameCloseTest, TheRepostedCloseHappensOnceTheDrawingStopped) {
  DrawingDocument a;
  a.drawing = true;
  a.stopAnswer = true;
  AddToDocumentList(&a);
  CountingCloseHost host;
  // The first check stops a, whose drawing flag goes false, and reposts once. The second finds
  // nothing drawing and closes, leaving the count at 1.
  EXPECT_EQ(CheckMainFrameClose(host), MainFrameCloseAnswer::kRetried);
  EXPECT_EQ(CheckMainFrameClose(host), MainFrameCloseAnswer::kClose);
  EXPECT_EQ(host.reposts, 1);
  EXPECT_TRUE(messages_->Boxes().empty());
}

class RecordingHelpHost : public HelpHost {
 public:
  bool opens = false;
  std::vector<std::string> calls;
  // Recorded along with the opening, so the test can demand that the frame's modes are cancelled
  // first.
  void CancelModes() override { calls.push_back("cancel"); }
  bool OpenHelpContents(const std::string& path) override {
    calls.push_back("open " + path);
    return opens;
  }
};

TEST_F(MainFrameCloseTest, HelpOpensTheHelpFileOfTheHomeFolderOrWarns) {
  // The help path is this string followed by "help/index.html"; the slash between them comes from
  // the string.
  RegCtrl::SetRegString(2, "/opt/vamo3d/");
  for (bool opens : {true, false}) {
    messages_->Clear();
    RecordingHelpHost host;
    host.opens = opens;
    // The result is the host's own answer, and the warning box goes with false only.
    EXPECT_EQ(ShowHelpContents(host), opens);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"cancel", "open /opt/vamo3d/help/index.html"}));
    if (opens) {
      EXPECT_TRUE(messages_->Boxes().empty());
    } else {
      ASSERT_EQ(messages_->Boxes().size(), 1u);
      EXPECT_EQ(messages_->Boxes()[0].kind, BoxKind::Warning);
      EXPECT_EQ(messages_->BoxTextsUtf8(), std::vector<std::string>{"ヘルプが起動できません。"});
    }
  }
  // Without a help viewer (the default host) the warning is shown.
  messages_->Clear();
  // The base class is used as it stands, so this covers its own OpenHelpContents, which must
  // report failure.
  HelpHost none;
  EXPECT_FALSE(ShowHelpContents(none));
  EXPECT_EQ(messages_->Boxes().size(), 1u);
  // The pages ship with the program's base, which the build and the
  // installation put beside the program.
  EXPECT_TRUE(FileExists(VAMO_SOURCE_DIR "/data/base/help/index.html"));
}

}  // namespace
