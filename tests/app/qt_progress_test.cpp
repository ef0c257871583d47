// Long work with the windows up: the status bar shows its progress, the
// user's input is held back meanwhile, and ESC asks the work to stop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/process_state.h"
#include "app/qt_main_frame.h"
#include "app/qt_window_system.h"
#include "platform/messages.h"
#include "tests/app/qt_application.h"

namespace {

class QtProgressTest : public QtFrameTest {
 protected:
  QtProgressTest() : QtFrameTest(true) {}
  void SetUp() override {
    QtFrameTest::SetUp();
    frame_->show();
    QApplication::processEvents();
  }

  QProgressBar* Bar() const { return frame_->findChild<QProgressBar*>("Progress"); }
};

TEST_F(QtProgressTest, ProgressShowsOnTheStatusBarAndEscStopsIt) {
  ASSERT_NE(Bar(), nullptr);
  EXPECT_FALSE(Bar()->isVisible());
  SBarStartProgress(0, 10, 1);
  EXPECT_TRUE(Bar()->isVisible());
  EXPECT_EQ(SBarSetPosProgress(3), 0);
  EXPECT_EQ(Bar()->value(), 3);

  QApplication::postEvent(frame_.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  EXPECT_NE(SBarSetPosProgress(4), 0);
  SBarEndProgress();
  EXPECT_FALSE(Bar()->isVisible());

  // The next work starts afresh.
  SBarStartProgress(0, 10, 1);
  EXPECT_EQ(SBarSetPosProgress(1), 0);
  SBarEndProgress();
}

// Counts the paints of the object it watches.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
  int paints = 0;
};

// Work of many quick steps: a repaint of the bar recomposes the whole
// window (with a 3D view, through the GPU), so the bar does not repaint at
// every step; it still shows the first and the last one, and ESC is heard
// at once in between.
TEST_F(QtProgressTest, ManyQuickStepsRepaintTheBarSeldomButShowTheLastAndHearEsc) {
  constexpr int kSteps = 200;
  PaintCounter counter;
  Bar()->installEventFilter(&counter);
  SBarStartProgress(0, kSteps, 1);
  EXPECT_EQ(SBarSetPosProgress(1), 0);
  EXPECT_EQ(Bar()->value(), 1);
  for (int i = 2; i < kSteps; ++i) ASSERT_EQ(SBarSetPosProgress(i), 0) << i;
  EXPECT_EQ(SBarSetPosProgress(kSteps), 0);
  EXPECT_EQ(Bar()->value(), kSteps);
  // Each step moves the bar visibly, so repainting at every step makes
  // about kSteps / 2 paints; a 40 ms pace makes a handful unless the
  // machine takes over 10 ms a step.
  EXPECT_LT(counter.paints, kSteps / 4) << counter.paints;

  QApplication::postEvent(frame_.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  EXPECT_NE(SBarSetPosProgress(kSteps / 2), 0);
  SBarEndProgress();
  Bar()->removeEventFilter(&counter);
}

TEST_F(QtProgressTest, InputOtherThanEscWaitsWhileWorkRuns) {
  int clicks = 0;
  auto* button = new QPushButton("x", frame_.get());
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  button->show();
  QApplication::processEvents();

  SBarStartProgress(0, 10, 1);
  const QPointF centre(button->width() / 2.0, button->height() / 2.0);
  QApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre),
                                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre),
                                                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  QApplication::postEvent(frame_.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier));
  EXPECT_EQ(SBarSetPosProgress(5), 0);
  SBarEndProgress();
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(frame_->isVisible());
  // The application keeps the modifiers of the last key event it saw as
  // held: Ctrl goes up again, or the tests after this one would run with it.
  QTest::keyRelease(frame_->windowHandle(), Qt::Key_Control);
  QApplication::processEvents();
  EXPECT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
}

TEST_F(QtProgressTest, MessageBarAndStatusTextGoToTheFrame) {
  MBarAddText("%s %d", "line", 1);
  SBarSetText("status");
  QApplication::processEvents();
  const auto* text = frame_->findChild<QLabel*>("StatusMessage");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), QString("status"));
  const auto* log = frame_->MessageBar()->findChild<QPlainTextEdit*>();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->toPlainText(), QString("line 1"));
}

}  // namespace
