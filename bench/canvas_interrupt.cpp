// How soon an interruptible full redraw of the 2D canvas answers the user:
// the seeded drawing of 100,000 model entities (bench/support/
// redraw_drawing.h) drawn with PLCanvas::DrawAll(1) into a 1920 x 1080
// image bitmap, with the Qt window system's pump installed (offscreen).
//
// BM_InterruptibleRedraw: the whole redraw; a probe event that posts
// itself again each time it is handed on measures how long an event waits
// for the pump. Counter longest_wait_ms is the longest of those waits (the
// worst answer to a key), iteration time the redraw with its pumping
// (compare bench_canvas_redraw's mix for what the pumping costs).
// BM_EscapeStopsRedraw: 100 ms into the redraw a timer posts Esc to a
// widget whose handler stops the drawing; the time from the post to the
// redraw's return is counter stop_ms. The goal for both is 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/qt_window_system.h"
#include "bench/support/seeded_drawing.h"
#include "canvas2d/canvas.h"
#include "canvas2d/image_device.h"
#include "canvas2d/plan_view.h"
#include "document/database.h"
#include "document/view_list.h"
#include "platform/color_palette.h"
#include "platform/mode.h"
#include "store/entity_classes.h"
#include "store/store.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void EnsureApplication() {
  if (QApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "bench_canvas_interrupt";
  static char* argv[] = {name, nullptr};
  [[maybe_unused]] static QApplication* application = new QApplication(argc, argv);
}

// An event that posts itself again whenever it is handed on, and keeps
// the longest time one waited.
class Probe : public QObject {
 public:
  void Start() {
    running_ = true;
    Post();
  }
  void Stop() { running_ = false; }
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    longest_ = std::max(longest_, posted_.nsecsElapsed());
    if (running_) Post();
    return true;
  }
  double LongestMs() const { return longest_ / 1e6; }

 private:
  void Post() {
    posted_.start();
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
  }
  QElapsedTimer posted_;
  qint64 longest_ = 0;
  bool running_ = false;
};

// Stops the canvas when Esc reaches it.
class EscapeStops : public QWidget {
 public:
  explicit EscapeStops(PLCanvas& canvas) : canvas_(canvas) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) (void)canvas_.StopDrawing();  // 0 only when already stopped
  }

 private:
  PLCanvas& canvas_;
};

// The seeded drawing on a canvas through the plan view, as the 2D view
// redraws it.
class RedrawFixture {
 public:
  RedrawFixture() {
    EnsureApplication();
    windows_ = std::make_unique<QtWindowSystem>(false);
    db_.PushCurrent(nullptr);
    StartSeededDrawing(SeededKind::kMix);
    SetDrawFillMode(0x1F);
    bitmap_ = ImageDeviceContext::MakeBitmap(kWidth, kHeight);
    dc_.SelectBitmap(bitmap_.get());
    ready_ = PlaceSeededCanvas(canvas_, db_, palette_, kWidth, kHeight) && canvas_.AttachDC(&dc_);
    if (ready_) {
      canvas_.PrepareDrawing();
      ready_ = plan_.ApplyTo(canvas_);
    }
  }
  ~RedrawFixture() {
    (void)canvas_.DetachDC();  // the context goes back before the bitmap
    SetDrawFillMode(0);
    FreeViewList();
    db_.PopCurrent();
  }
  bool Ready() const { return ready_; }
  PLCanvas& Canvas() { return canvas_; }

 private:
  std::unique_ptr<QtWindowSystem> windows_;
  Database db_;
  std::unique_ptr<DeviceBitmap> bitmap_;
  ImageDeviceContext dc_;
  ColorPalette palette_;
  PLCanvas canvas_;
  PlanView plan_;
  bool ready_ = false;
};

void BM_InterruptibleRedraw(benchmark::State& state) {
  RedrawFixture fixture;
  if (!fixture.Ready()) {
    state.SkipWithError("the canvas takes no drawing");
    return;
  }
  PLCanvas& canvas = fixture.Canvas();
  Probe probe;
  for (auto _ : state) {
    canvas.FillBackground();
    probe.Start();
    benchmark::DoNotOptimize(canvas.DrawAll(1));
    probe.Stop();
    QCoreApplication::processEvents();  // the last probe goes
    canvas.ResetDirtyRect();
  }
  state.counters["longest_wait_ms"] = probe.LongestMs();
}

void BM_EscapeStopsRedraw(benchmark::State& state) {
  RedrawFixture fixture;
  if (!fixture.Ready()) {
    state.SkipWithError("the canvas takes no drawing");
    return;
  }
  PLCanvas& canvas = fixture.Canvas();
  EscapeStops target(canvas);
  double longest = 0;
  for (auto _ : state) {
    canvas.FillBackground();
    QElapsedTimer posted;
    QTimer::singleShot(100, &target, [&] {
      posted.start();
      QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    const int done = canvas.DrawAll(1);
    if (done || !posted.isValid()) {
      state.SkipWithError("the redraw ended before Esc came");
      return;
    }
    longest = std::max(longest, posted.nsecsElapsed() / 1e6);
    canvas.ResetDirtyRect();
  }
  state.counters["stop_ms"] = longest;
}

}  // namespace

BENCHMARK(BM_InterruptibleRedraw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EscapeStopsRedraw)->Unit(benchmark::kMillisecond)->Iterations(5);
