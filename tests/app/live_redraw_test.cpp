// The 2D view redraws live: an interruptible redraw of a big drawing hands
// on the events that arrive meanwhile, a newer redraw request or Esc stops
// it, and the Qt window system's pump reports a request to end the program
// while leaving it to the event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

#include "app/naro_doc.h"
#include "app/naro_view.h"
#include "app/qt_canvas_view.h"
#include "app/qt_child_frame.h"
#include "app/qt_main_frame.h"
#include "app/qt_window_system.h"
#include "canvas2d/canvas.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/window_messages.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/app/null_document_host.h"
#include "tests/app/qt_application.h"

namespace {

void Need(DbStatus status) { ASSERT_EQ(status, kDbOk); }

// Posts an event to itself that runs `action` when handed on.
class Poster : public QObject {
 public:
  explicit Poster(std::function<void()> action) : action_(std::move(action)) {}
  void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    action_();
    return true;
  }

 private:
  std::function<void()> action_;
};

// Pumps until the pump has really handed events on (it works in time
// slices) or a second has gone.
PumpOutcome PumpUntil(MessageQueuePump& pump, bool* done) {
  PumpOutcome all;
  QElapsedTimer clock;
  clock.start();
  while (!*done && clock.elapsed() < 1000) {
    const PumpOutcome outcome = pump.PumpPending([](void*) { return false; }, nullptr);
    all.quit = all.quit || outcome.quit;
    all.inputHandled += outcome.inputHandled;
    if (outcome.quit) break;
  }
  return all;
}

using QtPumpTest = QtFrameTest;

TEST_F(QtPumpTest, InstalledWithTheWindowSystem) {
  ASSERT_NE(CurrentMessageQueuePump(), nullptr);
  windows_.reset();
  EXPECT_EQ(CurrentMessageQueuePump(), nullptr);
  windows_ = std::make_unique<QtWindowSystem>(false);
  windows_->SetMainFrame(frame_.get());
  EXPECT_NE(CurrentMessageQueuePump(), nullptr);
}

TEST_F(QtPumpTest, HandsOnPostedEventsAndCountsInput) {
  MessageQueuePump& pump = *CurrentMessageQueuePump();
  QPushButton button;
  button.show();
  bool handled = false;
  Poster poster([&handled] { handled = true; });
  poster.Post();
  QCoreApplication::postEvent(&button, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
  const PumpOutcome outcome = PumpUntil(pump, &handled);
  EXPECT_TRUE(handled);
  EXPECT_FALSE(outcome.quit);
  EXPECT_EQ(outcome.inputHandled, 1);
}

TEST_F(QtPumpTest, QuitDuringAPumpIsReportedAndEndsTheEventLoopAfterwards) {
  MessageQueuePump& pump = *CurrentMessageQueuePump();
  bool asked = false;
  PumpOutcome seen;
  // A handler handed on by the pump asks the program to end, as the
  // frame's exit does.
  Poster quitter([&asked] {
    asked = true;
    QCoreApplication::quit();
  });
  QTimer::singleShot(0, [&] {
    quitter.Post();
    seen = PumpUntil(pump, &asked);
    // Reported again to the next drawing until the loop has ended: the
    // drawing stops.
    PLCanvas drawing;
    EXPECT_EQ(drawing.PumpMessages(), 1);
    EXPECT_EQ(drawing.m_bStop, 1);
  });
  // Without the request kept, the loop would run until this. The timer is
  // the test's own, so that it cannot end a later test's event loop.
  QTimer backstop;
  backstop.setSingleShot(true);
  QObject::connect(&backstop, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  backstop.start(3000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(seen.quit);
  // The next loop starts afresh.
  bool handled = false;
  Poster poster([&handled] { handled = true; });
  poster.Post();
  EXPECT_FALSE(PumpUntil(pump, &handled).quit);
}

TEST_F(QtPumpTest, MainWindowEnabledStateIsTheMainFrames) {
  MessageQueuePump& pump = *CurrentMessageQueuePump();
  EXPECT_TRUE(pump.IsMainWindowEnabled());
  pump.EnableMainWindow(false);
  EXPECT_FALSE(frame_->isEnabled());
  EXPECT_FALSE(pump.IsMainWindowEnabled());
  pump.EnableMainWindow(true);
  EXPECT_TRUE(frame_->isEnabled());
}

// A child window whose drawing has many lines on its sheet.
class LiveRedrawTest : public QtFrameTest {
 protected:
  void SetUp() override {
    QtFrameTest::SetUp();
    SetMessageBackend(&messages_);
    document_ = std::make_unique<CNARODoc>(documentHost_);
    window_ = std::make_unique<QtChildFrame>(*frame_, *document_, [](QtChildFrame*) { return true; });
    window_->resize(500, 300);
    window_->show();
    Settle();
    Database& db = document_->GetDatabase();
    db.PushCurrent(nullptr);
    for (int i = 0; i < kLines; ++i) {
      Index* e = AllocEntity();
      ASSERT_NE(e, nullptr);
      Need(SetEntityMode(e, 0, 1));
      e->layer = 1;
      e->classNo = kClassLine;
      PLine line{};
      line.col = 1;
      const double x = (i % 400) + 10, y = (i / 400) % 280 + 10;
      line.s[0] = x;
      line.s[1] = y;
      line.e[0] = x + 5;
      line.e[1] = y + 3;
      Need(AddSubrecords(e, kKindPline, {&line}));
      if (i == 0) {
        ASSERT_EQ(InsertEntityChain(e), 0);
      } else {
        Need(CommitEntity(e, kCommitAdd));
      }
    }
    db.PopCurrent();
  }
  void TearDown() override {
    SetNotInterruptDraw(0);
    window_.reset();
    document_.reset();
    QtFrameTest::TearDown();
  }
  static void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  CNAROView& View() { return *window_->View(); }

  static constexpr int kLines = 100000;
  RecordingMessages messages_;
  NullDocumentHost documentHost_;
  std::unique_ptr<CNARODoc> document_;
  std::unique_ptr<QtChildFrame> window_;
};

TEST_F(LiveRedrawTest, AStopDuringTheRedrawEndsItAndTheNewestRequestCompletes) {
  struct Case {
    const char* name;
    int request;  // 0 a second redraw request, 1 Esc on the view, 2 a command
    int redraws;  // redraws run
    bool lastStopped;
  };
  const Case cases[] = {
      {"a newer redraw request", 0, 2, false},
      {"Esc on the view", 1, 1, true},
      // The command runs after the stopped redraw, and the image is drawn
      // again after it.
      {"a command of the document", 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int redraws = View().RedrawCount();
    const int stopped = View().StoppedRedrawCount();
    View().Canvas().PostRedraw();
    if (c.request == 0) {
      View().Canvas().PostRedraw();
    } else if (c.request == 1) {
      QCoreApplication::postEvent(window_->CanvasWidget(),
                                  new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    } else {
      PostWindowMessage(&View(), kWmCommand, 30950, 0);
    }
    Settle();
    EXPECT_EQ(View().RedrawCount() - redraws, c.redraws);
    EXPECT_EQ(View().StoppedRedrawCount() - stopped, 1) << "the first redraw was stopped";
    EXPECT_EQ(View().LastRedrawStopped(), c.lastStopped);
    EXPECT_FALSE(View().IsBusyDrawing());
  }
}

TEST_F(LiveRedrawTest, AnUninterruptibleRedrawRunsToItsEnd) {
  SetNotInterruptDraw(1);
  const int redraws = View().RedrawCount();
  View().Canvas().PostRedraw();
  View().Canvas().PostRedraw();
  Settle();
  EXPECT_EQ(View().RedrawCount() - redraws, 2);
  EXPECT_EQ(View().StoppedRedrawCount(), 0);
}

TEST_F(LiveRedrawTest, AQueuedRedrawDuringAFullOneRunsAfterIt) {
  const int redraws = View().RedrawCount();
  View().Canvas().PostRedraw();
  // Queued while the full redraw runs: the full redraw empties the queue
  // first, so this key must come after it.
  Poster queue([this] { View().Canvas().PostQueuedRedraw(5); });
  queue.Post();
  Settle();
  EXPECT_EQ(View().RedrawCount() - redraws, 1);
  EXPECT_EQ(View().StoppedRedrawCount(), 0);
  EXPECT_TRUE(View().Canvas().m_pendingKeys.empty()) << "the queued redraw ran";
}

}  // namespace
