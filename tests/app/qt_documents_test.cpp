// The drawings of the main window: the file commands open, make, save and
// close drawings, and the window's title and menu follow the drawing opened
// last.
#include "app/qt_documents.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QToolBar>
#include <string>

#include "app/main_menus.h"
#include "app/naro_doc.h"
#include "app/qt_main_frame.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/app/qt_application.h"
#include "tests/support/temp_folder.h"

namespace {

class QtDocumentsTest : public QtFrameTest {
 protected:
  void SetUp() override {
    QtFrameTest::SetUp();
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(folder_.path().c_str());
    // The shipped template lies in the program folder of an installation.
    RegCtrl::SetRegString(2, (std::string(VAMO_SOURCE_DIR) + "/data/base/").c_str());
  }
  int MenuCount() const { return frame_->menuBar()->actions().size(); }

  TempFolder folder_;
  RecordingMessages messages_;
};

TEST_F(QtDocumentsTest, NewSaveCloseAndOpenThroughTheFrame) {
  QtDocuments documents(*frame_, nullptr, nullptr);
  const int withoutDrawing = MenuCount();
  // New is a button of the tool bar (it has no menu item).
  ASSERT_NE(frame_->ActionFor(kCmdFileNew), nullptr);
  EXPECT_TRUE(frame_->StandardToolBar()->actions().contains(frame_->ActionFor(kCmdFileNew)));

  ASSERT_TRUE(frame_->Commands().OnCommand(kCmdFileNew));
  ASSERT_EQ(documents.Documents().Documents().size(), 1u) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  EXPECT_EQ(frame_->windowTitle(), QString::fromUtf8("Vamo3D - 新規図面1"));
  EXPECT_GT(MenuCount(), withoutDrawing);  // the menu of a drawing

  // Saved under a name through the document, then closed by the command.
  const std::string path = folder_.File("plan.db");
  ASSERT_TRUE(documents.Documents().Active()->OnSaveDocument(path.c_str()));
  EXPECT_EQ(frame_->windowTitle(), QString("Vamo3D - plan.db"));
  EXPECT_TRUE(FileExists(folder_.File("plan.$db").c_str()));  // held while open
  ASSERT_TRUE(frame_->Commands().OnCommand(kCmdFileClose));
  EXPECT_TRUE(documents.Documents().Documents().empty());
  EXPECT_EQ(frame_->windowTitle(), QString("Vamo3D"));
  EXPECT_EQ(MenuCount(), withoutDrawing);
  EXPECT_FALSE(FileExists(folder_.File("plan.$db").c_str()));

  // What a recent file or a dropped file opens.
  EXPECT_TRUE(documents.Open(path));
  EXPECT_EQ(frame_->windowTitle(), QString("Vamo3D - plan.db"));
  EXPECT_FALSE(documents.Open(folder_.File("missing.db")));
  EXPECT_EQ(documents.Documents().Documents().size(), 1u);
  ASSERT_FALSE(messages_.BoxTextsUtf8().empty());
  EXPECT_EQ(messages_.BoxTextsUtf8().back(), "指定されたファイルが見つかりません。");
  documents.CloseAll();
  EXPECT_FALSE(FileExists(folder_.File("plan.$db").c_str()));
}

}  // namespace
