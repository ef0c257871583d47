#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <memory>

#include "app/main_menus.h"
#include "app/process_state.h"
#include "app/qt_main_frame.h"
#include "app/qt_window_system.h"
#include "platform/messages.h"
#include "platform/window_messages.h"
#include "tests/app/qt_application.h"

namespace {

class MainWindowTest : public QtFrameTest {
 protected:
  // Lets the event queue run dry, as the event loop does between inputs.
  void ProcessEvents() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  QStringList MenuTitles() const {
    QStringList titles;
    for (QAction* action : frame_->menuBar()->actions()) titles << action->text();
    return titles;
  }
};

TEST_F(MainWindowTest, ShowsTitleMenusToolBarStatusBarAndMessageBar) {
  frame_->resize(800, 600);
  frame_->show();
  ProcessEvents();
  EXPECT_EQ(frame_->windowTitle(), QString("Vamo MODUN"));
  EXPECT_EQ(MenuTitles(), QStringList({"ファイル(&F)", "表示(&V)", "設定(&S)", "ヘルプ(&H)"}));
  ASSERT_NE(frame_->StandardToolBar(), nullptr);
  EXPECT_FALSE(frame_->StandardToolBar()->actions().isEmpty());
  EXPECT_TRUE(frame_->StandardToolBar()->isVisible());
  EXPECT_TRUE(frame_->statusBar()->isVisible());
  EXPECT_TRUE(frame_->MessageBar()->isVisible());
  EXPECT_EQ(frame_->MessageBar()->windowTitle(), QString("メッセージバー"));
  ASSERT_NE(frame_->MdiArea(), nullptr);

  const QPixmap picture = frame_->grab();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), frame_->size());
  // The bars take room: the drawing area is smaller than the frame.
  EXPECT_LT(frame_->MdiArea()->height(), frame_->height());
}

// Counts the layout requests a widget receives.
class LayoutRequestCounter : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) ++count;
    return false;
  }
};

// The 3D view sets the coordinates at every frame of a turn: a new text of
// the width the pane has must not lay the frame out again (that repaints
// the whole window), and a longer text widens the pane to show it whole.
TEST_F(MainWindowTest, CoordinatePanesKeepTheFrameLaidOutAndWidenForLongerTexts) {
  frame_->resize(800, 600);
  frame_->show();
  ProcessEvents();
  QLabel* x = frame_->StatusPane(2);
  ASSERT_NE(x, nullptr);
  SBarSetXYZ(0, 0, 0);
  ProcessEvents();
  const int width = x->width();
  LayoutRequestCounter requests;
  frame_->statusBar()->installEventFilter(&requests);
  frame_->installEventFilter(&requests);
  for (int step = 1; step <= 20; ++step) {
    SBarSetXYZ(step * 1.25, -step * 3.5, step);
    ProcessEvents();
  }
  EXPECT_EQ(x->text(), QString("25.000"));
  EXPECT_EQ(requests.count, 0);
  EXPECT_EQ(x->width(), width);

  SBarSetXYZ(-123456789012.5, 0, 0);
  ProcessEvents();
  EXPECT_GE(x->contentsRect().width(), x->fontMetrics().horizontalAdvance(x->text())) << x->text().toStdString();
  const int wide = x->width();
  EXPECT_GT(wide, width);
  // A shorter text again keeps the width: the panes do not jump as the
  // numbers change.
  SBarSetXYZ(1, 2, 3);
  ProcessEvents();
  EXPECT_EQ(x->text(), QString("1.000"));
  EXPECT_EQ(x->width(), wide);
  frame_->statusBar()->removeEventFilter(&requests);
  frame_->removeEventFilter(&requests);
}

TEST_F(MainWindowTest, TheMenuWithADrawingAddsEditToolsAndWindow) {
  frame_->SetMenuForDocument(true);
  EXPECT_EQ(MenuTitles(), QStringList({"ファイル(&F)", "編集(&E)", "表示(&V)", "設定(&S)", "ツール(&T)",
                                       "ウィンドウ(&W)", "ヘルプ(&H)"}));
  frame_->SetMenuForDocument(false);
  EXPECT_EQ(MenuTitles().size(), 4);
}

TEST_F(MainWindowTest, PostedCommandReachesTheRouterAfterTheQueuedEvents) {
  int ran = 0;
  frame_->Commands().Add(31015, [&] { ++ran; });
  EXPECT_EQ(PostWindowMessage(frame_.get(), kWmCommand, 31015, 0), 1);
  EXPECT_EQ(ran, 0);  // posted, not sent
  ProcessEvents();
  EXPECT_EQ(ran, 1);
  // A sent command runs at once.
  SendWindowMessage(frame_.get(), kWmCommand, 31015, 0);
  EXPECT_EQ(ran, 2);
}

TEST_F(MainWindowTest, ItemsWithoutHandlerAreDisabledAndUpdateHandlersCheckThem) {
  frame_->show();
  ProcessEvents();
  // An id no handler of the frame takes (and no drawing window to route
  // it to).
  QAction* options = frame_->CommandAction(31099, QStringLiteral("unhandled"));
  frame_->UpdateCommandStates();
  ASSERT_NE(options, nullptr);
  EXPECT_FALSE(options->isEnabled());
  options->trigger();  // a disabled item does nothing

  QAction* messageBar = frame_->ActionFor(kCmdMessageBar);
  ASSERT_NE(messageBar, nullptr);
  frame_->UpdateCommandStates();
  EXPECT_TRUE(messageBar->isEnabled());
  EXPECT_TRUE(messageBar->isChecked());
  messageBar->trigger();
  frame_->UpdateCommandStates();
  EXPECT_FALSE(frame_->MessageBar()->isVisible());
  EXPECT_FALSE(messageBar->isChecked());

  // Window arrangement needs a child window.
  EXPECT_FALSE(frame_->ActionFor(kCmdWindowCascade) && frame_->ActionFor(kCmdWindowCascade)->isEnabled());
}

TEST_F(MainWindowTest, QueuedFrameMessagesArriveOnePerIdlePass) {
  int ran = 0;
  frame_->Commands().Add(31015, [&] { ++ran; });
  Window* target = frame_.get();
  for (int i = 0; i < 3; ++i) frame_->IdleQueue().QueuePostedMessage(target, kWmCommand, 31015, 0);
  EXPECT_TRUE(windows_->RunIdlePass());  // posts the first record
  QApplication::sendPostedEvents();
  EXPECT_EQ(ran, 1);
  windows_->RunIdlePass();
  windows_->RunIdlePass();
  QApplication::sendPostedEvents();
  EXPECT_EQ(ran, 3);
  EXPECT_FALSE(windows_->RunIdlePass());
}

TEST_F(MainWindowTest, RecentFileItemsReplaceThePlaceholder) {
  QAction* placeholder = frame_->ActionFor(kRecentFileFirstCommand);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->text(), QString("最近使ったファイル"));
  EXPECT_FALSE(placeholder->isEnabled());
  frame_->SetRecentFileItems({"&1 a.db", "&2 b.db"});
  ASSERT_NE(frame_->ActionFor(kRecentFileFirstCommand + 1), nullptr);
  EXPECT_EQ(frame_->ActionFor(kRecentFileFirstCommand + 1)->text(), QString("&2 b.db"));
  frame_->SetRecentFileItems({});
  EXPECT_EQ(frame_->ActionFor(kRecentFileFirstCommand + 1), nullptr);
  EXPECT_EQ(frame_->ActionFor(kRecentFileFirstCommand)->text(), QString("最近使ったファイル"));
}

}  // namespace
