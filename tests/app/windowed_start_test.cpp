// The program's start with windows: the start-up sequence makes the Qt main
// frame with its bars, menus and message bar where it was left, and the exit
// keeps that place and the settings for the next start.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <memory>

#include "app/main_frame_bars.h"
#include "app/main_menus.h"
#include "app/process_state.h"
#include "app/qt_app_commands.h"
#include "app/qt_main_frame.h"
#include "app/qt_startup_host.h"
#include "app/qt_window_system.h"
#include "app/startup.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "tests/app/qt_application.h"
#include "tests/support/temp_folder.h"

namespace {

class WindowedStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    EnsureQtApplication();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(home_.path().c_str());
    windows_ = std::make_unique<QtWindowSystem>(false);
    host_ = std::make_unique<QtStartupHost>(*windows_);
  }
  void TearDown() override {
    host_.reset();
    windows_.reset();
    messages_.reset();
    ResetProcessState();
  }

  TempFolder home_;
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<QtWindowSystem> windows_;
  std::unique_ptr<QtStartupHost> host_;
};

TEST_F(WindowedStartTest, StartMakesTheMainWindowAndExitKeepsTheMessageBarsPlace) {
  {
    NaroApp app(*host_, "NARO", false);
    ASSERT_TRUE(app.InitInstance()) << (messages_->BoxTextsUtf8().empty() ? "" : messages_->BoxTextsUtf8()[0]);
    MainFrame* frame = host_->Frame();
    ASSERT_NE(frame, nullptr);
    ApplicationCommands commands(*frame, &app, host_.get());
    QApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->windowTitle(), QString("Vamo MODUN"));
    EXPECT_EQ(frame->menuBar()->actions().size(), 4);
    EXPECT_TRUE(frame->StandardToolBar()->isVisible());
    EXPECT_TRUE(frame->statusBar()->isVisible());
    EXPECT_EQ(frame->dockWidgetArea(frame->MessageBar()), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(frame->MessageBar()->isVisible());
    EXPECT_TRUE(frame->CommandControl().IsInitialized());
    // The hover of the 2D views is off until the options say otherwise.
    EXPECT_EQ(frame->IdleQueue().HoverDelay(), 0);
    // The command control names the buttons.
    EXPECT_EQ(frame->ActionFor(kCmdRenderProperty)->toolTip(), QString("シェーディングの設定"));
    EXPECT_TRUE(frame->ActionFor(kCmdRenderProperty)->isEnabled());
    EXPECT_FALSE(frame->grab().isNull());
    EXPECT_TRUE(messages_->BoxTextsUtf8().empty());

    // The user moves the message bar to the left and hides it.
    frame->addDockWidget(Qt::LeftDockWidgetArea, frame->MessageBar());
    frame->MessageBar()->hide();
    host_->SaveMessageBarPlace();
    host_->DestroyFrame();
    app.ExitInstance();
  }
  // The next start finds it there.
  NaroApp again(*host_, "NARO", false);
  ASSERT_TRUE(again.InitInstance());
  MainFrame* frame = host_->Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->dockWidgetArea(frame->MessageBar()), Qt::LeftDockWidgetArea);
  EXPECT_FALSE(frame->MessageBar()->isVisible());
  host_->DestroyFrame();
  again.ExitInstance();
}

TEST_F(WindowedStartTest, ClosingTheMainWindowKeepsTheMessageBarAsTheUserLeftIt) {
  // The user closes the main window (its close box: a close event), the
  // program ends as the windowed run ends, and the next start shows the
  // message bar as it was before the close.
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    {
      NaroApp app(*host_, "NARO", false);
      ASSERT_TRUE(app.InitInstance());
      MainFrame* frame = host_->Frame();
      ASSERT_NE(frame, nullptr);
      QApplication::processEvents();
      frame->MessageBar()->setVisible(shown);
      ASSERT_TRUE(frame->close());
      QApplication::processEvents();
      EXPECT_FALSE(frame->isVisible());
      host_->KeepMessageBarPlaceAtExit();
      host_->DestroyFrame();
      app.ExitInstance();
    }
    NaroApp again(*host_, "NARO", false);
    ASSERT_TRUE(again.InitInstance());
    MainFrame* frame = host_->Frame();
    ASSERT_NE(frame, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(frame->MessageBar()->isVisible(), shown);
    EXPECT_EQ(frame->dockWidgetArea(frame->MessageBar()), Qt::BottomDockWidgetArea);
    // Ended without a close (the session goes): the bar is kept as shown.
    frame->MessageBar()->setVisible(true);
    host_->KeepMessageBarPlaceAtExit();
    int kept = 0;
    GetSmp2Int("MsgBarShow", kept);
    EXPECT_EQ(kept, 1);
    host_->DestroyFrame();
    again.ExitInstance();
  }
}

TEST_F(WindowedStartTest, AFailedStartLeavesNoWindowAndExitsCleanly) {
  // Without its home folder the program cannot start: no window is made,
  // and the exit (even twice) touches nothing half made.
  RegCtrl::SetRootKey("Software\\DIVAVAR\\NARO");
  RegCtrl::SetRegString(2, home_.File("missing/").c_str());
  NaroApp app(*host_, "NARO", false);
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(host_->Frame(), nullptr);
  EXPECT_EQ(messages_->BoxTextsUtf8().size(), 1u);
  host_->DestroyFrame();
  app.ExitInstance();
  app.ExitInstance();
}

}  // namespace
