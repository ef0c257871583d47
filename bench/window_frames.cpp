// The 3D view in the program's own window, on a display (run it under
// xvfb-run with a screen larger than the view, e.g.
//   xvfb-run -a -s "-screen 0 1920x1200x24" ./build/release/bench/bench_window_frames
// ), every time by the wall clock:
// - BM_WindowStartFirstFrame starts the program as a user does (a fresh
//   home, the bundled example read at start) and waits for the first paint
//   of its 3D view that shows the model, from the program's frame log
//   (VAMO3D_FRAME_LOG). "first frame" is the time from the start to it;
//   "paints before" counts the view's paints while the read ran.
// - BM_WindowTurn opens a drawing in the main window, sizes its 3D view to
//   the arguments and turns the camera one degree a frame: the scene is
//   drawn at full quality and the frame counts once the widget has swapped
//   it to the window. Set VAMO3D_BENCH_DRAWING
//   to the example drawing (see bench/render_frame.cpp).
// Both are skipped without a display offering OpenGL 4.5.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/document_commands.h"
#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "app/qt_render_window.h"
#include "app/qt_window_system.h"
#include "app/window_system.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd.h"

namespace {

bool WindowBenchHasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

long long WindowBenchNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One line of the frame log: time, drew the model, entities.
struct WindowBenchPaint {
  long long ms = 0;
  int ready = 0;
  long long entities = 0;
};

std::vector<WindowBenchPaint> WindowBenchReadLog(const std::string& path) {
  std::vector<WindowBenchPaint> paints;
  std::ifstream in(path);
  WindowBenchPaint paint;
  while (in >> paint.ms >> paint.ready >> paint.entities) paints.push_back(paint);
  return paints;
}

void BM_WindowStartFirstFrame(benchmark::State& state) {
  if (!WindowBenchHasDisplay()) {
    state.SkipWithError("no display");
    return;
  }
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("vamo3d-bench-start-" + std::to_string(getpid()));
  double firstTotal = 0;
  double paintsTotal = 0;
  int runs = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::filesystem::permissions(scratch, std::filesystem::perms::owner_all);
    const std::string log = (scratch / "frames.txt").string();
    const long long start = WindowBenchNowMs();
    const pid_t child = fork();
    if (child == 0) {
      const std::string home = scratch.string();
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
      setenv("VAMO3D_FRAME_LOG", log.c_str(), 1);
      if (chdir(home.c_str()) != 0) _exit(127);
      execl(VAMO_BENCH_PROGRAM, VAMO_BENCH_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    if (child < 0) {
      state.SkipWithError("fork failed");
      break;
    }
    // The first paint that drew a model, or give up after a minute.
    long long first = -1;
    size_t before = 0;
    while (first < 0 && WindowBenchNowMs() - start < 60000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::vector<WindowBenchPaint> paints = WindowBenchReadLog(log);
      for (size_t i = 0; i < paints.size(); ++i) {
        if (paints[i].ready && paints[i].entities > 0) {
          first = paints[i].ms - start;
          before = i;
          break;
        }
      }
      int status = 0;
      if (first < 0 && waitpid(child, &status, WNOHANG) == child) break;
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    if (first < 0) {
      state.SkipWithError("the program showed no model");
      break;
    }
    state.SetIterationTime(static_cast<double>(first) / 1000.0);
    firstTotal += static_cast<double>(first);
    paintsTotal += static_cast<double>(before);
    ++runs;
  }
  std::filesystem::remove_all(scratch);
  if (runs > 0) {
    state.counters["first frame ms"] = firstTotal / runs;
    state.counters["paints before"] = paintsTotal / runs;
  }
}
BENCHMARK(BM_WindowStartFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

QApplication* WindowBenchApplication() {
  if (QApplication* existing = qobject_cast<QApplication*>(QApplication::instance())) return existing;
  PrepareQtRenderContexts();
  static int argc = 1;
  static char name[] = "bench_window_frames";
  static char* argv[] = {name, nullptr};
  // Qt allows one per process; it lives until the benchmark ends.
  static QApplication* application = new QApplication(argc, argv);
  KeepNumbersInCLocale();
  return application;
}

void BM_WindowTurn(benchmark::State& state) {
  const char* drawing = std::getenv("VAMO3D_BENCH_DRAWING");
  if (!drawing) {
    state.SkipWithError("set VAMO3D_BENCH_DRAWING to the example drawing");
    return;
  }
  if (!WindowBenchHasDisplay()) {
    state.SkipWithError("no display");
    return;
  }
  WindowBenchApplication();
  // The process state goes back to its start first: that would take the
  // window's GPU back end away again.
  ResetProcessState();
  QtRenderGpu gpu;
  if (!gpu.Available()) {
    state.SkipWithError("the display offers no OpenGL 4.5");
    return;
  }
  // The settings of a fresh home, not those of whoever runs the benchmark.
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("vamo3d-bench-turn-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  SetSettingsHomeForTest(home.string().c_str());
  setenv("VAMO3D_BASE", VAMO_BENCH_BASE, 1);
  RecordingMessages messages;
  SetMessageBackend(&messages);
  RegCtrl::SetRegString(2, VAMO_BENCH_BASE);
  RegisterCommandClasses();
  SetSoftwareType(5);
  {
    QtWindowSystem windows(false);
    MainFrame frame;
    windows.SetMainFrame(&frame);
    {
      QtDocuments documents(frame, nullptr, nullptr);
      documents.ShowDrawingWindows(true);
      frame.show();
      if (!documents.Open(drawing)) {
        state.SkipWithError("the drawing did not open");
      } else {
        CNARODoc* document = documents.Documents().Active();
        if (QtChildFrame* window = document ? documents.FrameOf(document) : nullptr)
          frame.MdiArea()->setActiveSubWindow(window);
        QtRenderWindow* widget = nullptr;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (document && std::chrono::steady_clock::now() < deadline) {
          QApplication::processEvents(QEventLoop::AllEvents, 50);
          // The drawing's start command waits in the frame's idle queue.
          if (frame.IdleQueue().PendingMessages() > 0) (void)windows.RunIdlePass();
          // The drawing's window may be made again on the way.
          QtChildFrame* window = documents.FrameOf(document);
          widget = window ? window->RenderWidget() : nullptr;
          if (widget && widget->RenderWindow() && widget->RenderWindow()->IsReady()) break;
        }
        if (!widget || !widget->RenderWindow()) {
          state.SkipWithError("no 3D view");
        } else {
          // The 3D view at the size asked: the main window grows by what
          // its bars and frames take beside the view.
          const int width = static_cast<int>(state.range(0));
          const int height = static_cast<int>(state.range(1));
          for (int pass = 0; pass < 3; ++pass) {
            frame.resize(frame.width() + width - widget->width(), frame.height() + height - widget->height());
            QApplication::processEvents(QEventLoop::AllEvents, 100);
          }
          CRenderWnd* renderer = widget->RenderWindow();
          RenderViewProperty& camera = renderer->Property()->View();
          int swapped = 0;
          QObject::connect(widget, &QOpenGLWidget::frameSwapped, widget, [&swapped] { ++swapped; });
          for (auto _ : state) {
            const int before = swapped;
            camera.direction += 3.14159265f / 180.0f;
            // As a drag does: the scene drawn anew, then shown.
            if (!renderer->Render()) {
              state.SkipWithError("the frame failed");
              break;
            }
            widget->update();
            while (swapped == before) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
          }
          state.counters["fps"] =
              benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
          state.counters["view width"] = widget->width();
          state.counters["view height"] = widget->height();
        }
      }
      documents.CloseAll();
    }
    windows.SetMainFrame(nullptr);
  }
  SetMessageBackend(nullptr);
  ResetProcessState();
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_WindowTurn)
    ->Args({800, 600})
    ->Args({1600, 900})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

}  // namespace
