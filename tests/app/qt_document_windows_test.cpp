// A drawing's child window in the main window: a new drawing under the 2D
// application waits for its read before it gets its 3D view, and the
// window's title follows the drawing's.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "app/document_commands.h"
#include "app/naro_doc.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "tests/app/qt_application.h"
#include "tests/support/temp_folder.h"

namespace {

class QtDocumentWindowsTest : public QtFrameTest {
 protected:
  void SetUp() override {
    QtFrameTest::SetUp();
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(folder_.path().c_str());
    RegCtrl::SetRegString(2, (std::string(VAMO_SOURCE_DIR) + "/data/base/").c_str());
    RegisterCommandClasses();
    SetSoftwareType(5);
  }

  TempFolder folder_;
  RecordingMessages messages_;
};

TEST_F(QtDocumentWindowsTest, ANewDrawingWaitsForItsReadAndItsWindowFollowsTheTitle) {
  QtDocuments documents(*frame_, nullptr, nullptr);
  documents.ShowDrawingWindows(true);
  ASSERT_TRUE(frame_->Commands().OnCommand(kCmdFileNew));
  CNARODoc* drawing = documents.Documents().Active();
  ASSERT_NE(drawing, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  QtChildFrame* window = documents.FrameOf(drawing);
  ASSERT_NE(window, nullptr);
  // The read queued by the view asks for the 3D view; nothing made it yet.
  EXPECT_EQ(window->RenderWidget(), nullptr);
  EXPECT_FALSE(window->Frame().HasRenderWindow());
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("３Ｄ図面(1)"));

  // What a read stores names the drawing; the window follows.
  drawing->GetDatabase().SetDrawingInfo(7, "C:\\plans\\", "plan.dwg", {});
  drawing->RefreshTitle(false);
  EXPECT_EQ(window->windowTitle(), QString("plan.dwg (3D) "));
  EXPECT_EQ(frame_->windowTitle(), QString("Vamo3D - plan.dwg (3D) "));
  documents.CloseAll();
}

}  // namespace
