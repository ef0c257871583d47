// A tool-bar button dragged with the mouse on the main window: Alt and the
// left button take it, the release drops it before the button under the
// cursor; Esc in between leaves it where it was, and a drop off the bars
// takes it off its bar. The frame holds the mouse while the button moves,
// which Qt's offscreen platform cannot give: without a display the test
// runs itself again on a virtual one (xvfb-run).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "app/frame_customise.h"
#include "app/main_frame_bars.h"
#include "app/main_menus.h"
#include "app/naro_view.h"
#include "app/qt_frame_dialogs.h"
#include "app/qt_main_frame.h"
#include "app/toolbar_drag.h"
#include "platform/window_messages.h"
#include "tests/app/qt_application.h"
#include "tests/app/virtual_display.h"

namespace {

class ToolBarDragWindowTest : public QtFrameTest {
 protected:
  void ShowFrame() {
    frame_->resize(900, 600);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    bar_ = frame_->StandardToolBar();
  }
  // The commands of the standard bar's buttons, in their order (0 for a
  // separator or a drop-down).
  std::vector<uint32_t> Buttons() const {
    std::vector<uint32_t> ids;
    for (QAction* action : bar_->actions()) ids.push_back(action->data().toUInt());
    return ids;
  }
  QToolButton* ButtonOf(uint32_t id) const {
    for (QAction* action : bar_->actions())
      if (action->data().toUInt() == id) return qobject_cast<QToolButton*>(bar_->widgetForAction(action));
    return nullptr;
  }
  // Takes hold of the button with Alt and the left button.
  void TakeButton(uint32_t id) {
    QToolButton* button = ButtonOf(id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mousePress(button, Qt::LeftButton, Qt::AltModifier, button->rect().center());
    ASSERT_TRUE(frame_->ButtonDrag().Dragging());
  }
  // A point on the left quarter of a button, in its own coordinates.
  static QPoint LeftPart(QWidget* widget) { return QPoint(widget->width() / 4, widget->height() / 2); }

  QToolBar* bar_ = nullptr;
};

TEST_F(ToolBarDragWindowTest, AButtonMovesBeforeTheOneItIsDroppedOn) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  ASSERT_NO_FATAL_FAILURE(ShowFrame());
  const std::vector<uint32_t> before = Buttons();
  ASSERT_GE(before.size(), 9u);
  const uint32_t moved = before[0];  // new drawing
  const uint32_t target = 31002;     // the message bar's button
  ASSERT_NO_FATAL_FAILURE(TakeButton(moved));
  QToolButton* onto = ButtonOf(target);
  ASSERT_NE(onto, nullptr);
  QTest::mouseMove(onto, LeftPart(onto));
  QApplication::processEvents();
  EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
            Qt::DragMoveCursor);
  QTest::mouseRelease(onto, Qt::LeftButton, Qt::AltModifier, LeftPart(onto));
  EXPECT_FALSE(frame_->ButtonDrag().Dragging());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  std::vector<uint32_t> expected(before.begin() + 1, before.end());
  expected.insert(std::find(expected.begin(), expected.end(), target), moved);
  EXPECT_EQ(Buttons(), expected);
}

TEST_F(ToolBarDragWindowTest, EscCancelsTheDragAndADropOffTheBarsRemovesTheButton) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  ASSERT_NO_FATAL_FAILURE(ShowFrame());
  const std::vector<uint32_t> before = Buttons();
  const uint32_t moved = before[1];  // open
  ASSERT_NO_FATAL_FAILURE(TakeButton(moved));
  QToolButton* onto = ButtonOf(before[5]);
  QTest::mouseMove(onto, LeftPart(onto));
  QTest::keyClick(frame_.get(), Qt::Key_Escape);
  EXPECT_FALSE(frame_->ButtonDrag().Dragging());
  // The release after the cancel is the button's no more.
  QTest::mouseRelease(onto, Qt::LeftButton, Qt::NoModifier, LeftPart(onto));
  EXPECT_EQ(Buttons(), before);

  // Dropped on the drawing area the button leaves its bar.
  ASSERT_NO_FATAL_FAILURE(TakeButton(moved));
  QWidget* area = frame_->MdiArea()->viewport();
  QTest::mouseMove(area, area->rect().center());
  EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
            Qt::ForbiddenCursor);
  QTest::mouseRelease(area, Qt::LeftButton, Qt::AltModifier, area->rect().center());
  std::vector<uint32_t> expected = before;
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(Buttons(), expected);
}

TEST_F(ToolBarDragWindowTest, WithTheCustomiseDialogOpenAPlainPressTakesTheButtonAndNamesItsCommand) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  ASSERT_NO_FATAL_FAILURE(ShowFrame());
  ASSERT_TRUE(frame_->RunCommand(kCmdCustomiseToolBars));
  auto* dialog = dynamic_cast<QtToolbarCustomiseDialog*>(frame_->CustomiseDialog());
  ASSERT_NE(dialog, nullptr);
  const std::vector<uint32_t> before = Buttons();
  QToolButton* button = ButtonOf(kCmdMessageBar);
  ASSERT_NE(button, nullptr);
  QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
  EXPECT_TRUE(frame_->ButtonDrag().Dragging());
  EXPECT_FALSE(dialog->CommandLabel()->text().isEmpty());
  // Without a move the button stays where it is.
  QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
  EXPECT_FALSE(frame_->ButtonDrag().Dragging());
  EXPECT_EQ(Buttons(), before);
  ASSERT_TRUE(frame_->RunCommand(kCmdCustomiseToolBars));  // closes it
}

}  // namespace

namespace {

// The bars' context menu is not built: a right click on a tool bar opens
// nothing.
class FrameBarsContextMenuTest : public QtFrameTest {};

TEST_F(FrameBarsContextMenuTest, ARightClickOnTheToolBarsOpensNoMenu) {
  frame_->resize(800, 600);
  frame_->show();
  QApplication::processEvents();
  EXPECT_EQ(frame_->createPopupMenu(), nullptr);
  QToolBar* bar = frame_->StandardToolBar();
  const QPoint inside = bar->rect().bottomRight() - QPoint(2, 2);
  // A menu that opened would hold the event loop: it is closed and noted.
  bool opened = false;
  QTimer::singleShot(200, frame_.get(), [&opened] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      opened = true;
      popup->close();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, inside, bar->mapToGlobal(inside));
  QApplication::sendEvent(bar, &event);
  QTest::qWait(300);
  EXPECT_FALSE(opened);
}

}  // namespace

namespace {

// The bars' notifications as the frame answers them: its own block takes
// the mouse-mode combo, the view's ranges go to the active view's route.
class FrameToolbarNoticeTest : public QtFrameTest {};

TEST_F(FrameToolbarNoticeTest, NoticesReachTheFrameOrTheViewByTheirRange) {
  struct Routed {
    int event;
    uint32_t id;
    int64_t data;
  };
  std::vector<Routed> routed;
  bool viewTakes = true;
  frame_->SetToolbarRoute(
      [&](ToolbarEvent event, uint32_t id, int64_t data) {
        routed.push_back({static_cast<int>(event), id, data});
        return viewTakes;
      },
      nullptr);
  const struct {
    uint32_t message;
    uint32_t id;
    int64_t data;
    bool viewTakes;
    int64_t answer;
    int routedEvent;  // -1: the view is not asked
    int mouseMode;    // after the notice
  } cases[] = {
      {kFrameMsgToolBarSelect, 31005, 2, true, 1, -1, 2},  // the frame's mouse-mode combo
      {kFrameMsgToolBarSelect, 31005, 7, true, 1, -1, 2},  // an index past the modes changes nothing
      {kFrameMsgToolBarEditText, 31005, 0, true, 1, -1, 2},
      {kFrameMsgToolBarEditText, 30830, 0, true, 1, -1, 2},  // the view's own ids take no text
      {kFrameMsgToolBarSelect, 31404, 3, true, 1, static_cast<int>(ToolbarEvent::kComboSelect), 2},
      {kFrameMsgToolBarFill, 31600, 0, true, 1, static_cast<int>(ToolbarEvent::kFillCombo), 2},
      {kFrameMsgToolBarEditText, 30901, 0, true, 1, static_cast<int>(ToolbarEvent::kComboEdit), 2},
      {kFrameMsgToolBarSelect, 31404, 1, false, 0, static_cast<int>(ToolbarEvent::kComboSelect), 2},  // no view
      {kFrameMsgToolBarSelect, 30799, 1, true, 0, -1, 2},                                             // no range
      {kFrameMsgBarIgnored1, 31404, 1, true, 0, -1, 2},
      {kFrameMsgBarIgnored2, 31404, 1, true, 0, -1, 2},
  };
  for (const auto& c : cases) {
    routed.clear();
    viewTakes = c.viewTakes;
    EXPECT_EQ(SendWindowMessage(frame_.get(), c.message, c.id, c.data), c.answer) << c.message << " " << c.id;
    if (c.routedEvent < 0) {
      EXPECT_TRUE(routed.empty()) << c.message << " " << c.id;
    } else {
      ASSERT_EQ(routed.size(), 1u) << c.message << " " << c.id;
      EXPECT_EQ(routed[0].event, c.routedEvent);
      EXPECT_EQ(routed[0].id, c.id);
      EXPECT_EQ(routed[0].data, c.data);
    }
    EXPECT_EQ(FrameMouseMode(), c.mouseMode) << c.message << " " << c.id;
  }
  frame_->SetToolbarRoute(nullptr, nullptr);
}

}  // namespace
