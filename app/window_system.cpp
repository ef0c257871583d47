#include "app/window_system.h"

#include <QApplication>
#include <QSaveFile>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "app/naro_doc.h"
#include "app/qt_app_commands.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "app/qt_request_link.h"
#include "app/qt_render_window.h"
#include "app/qt_startup_host.h"
#include "app/qt_window_system.h"
#include "app/render_commands.h"
#include "app/startup.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace {
bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}
}  // namespace

bool WindowSystemAvailable() {
  if (Named("DISPLAY") || Named("WAYLAND_DISPLAY")) return true;
  // A platform plug-in chosen by hand: the ones that draw into memory or
  // straight onto a device need no display server.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform) return false;
  const std::string name(platform);
  return name.rfind("offscreen", 0) == 0 || name.rfind("minimal", 0) == 0 || name.rfind("vnc", 0) == 0 ||
         name.rfind("linuxfb", 0) == 0 || name.rfind("eglfs", 0) == 0;
}

int RunWithWindows(int argc, char** argv, bool english) {
  // Every 3D window's context shares one group (made with the
  // application) and is OpenGL 4.5 core.
  PrepareQtRenderContexts();
  QApplication application(argc, argv);
  QtRenderGpu gpu;
  QtWindowSystem windows(true);
  QtStartupHost host(windows);
  NaroApp app(host, "NARO", english);
  if (!app.InitInstance()) {
    host.DestroyFrame();
    app.ExitInstance();
    return 1;
  }
  // The recent-file list exists from the start, at the length the user
  // chose (settings number 12).
  app.SetRecentFileCount(RegCtrl::GetRegInt(12));
  ApplicationCommands commands(*host.Frame(), &app, &host);
  QtDocuments documents(*host.Frame(), &app, &host);
  documents.ShowDrawingWindows(gpu.Available());
  // A test's look at the 3D view: the drawing VAMO3D_TEST_OPEN is opened
  // once the program runs; with VAMO3D_TEST_GRAB its 3D window's picture is
  // written there (PNG) a moment later and the program ends.
  const char* testOpen = std::getenv("VAMO3D_TEST_OPEN");
  const char* testGrab = std::getenv("VAMO3D_TEST_GRAB");
  if (testOpen) {
    const std::string drawing = ProgramPathFromArgument(testOpen);
    const QString grab = testGrab ? QString::fromLocal8Bit(testGrab) : QString();
    QTimer::singleShot(0, &application, [&documents, drawing, grab] {
      if (!documents.Open(drawing) || grab.isEmpty()) return;
      QTimer::singleShot(1500, qApp, [&documents, grab] {
        QtChildFrame* frame = documents.FrameOf(documents.Documents().Active());
        QtRenderWindow* widget = frame ? frame->RenderWidget() : nullptr;
        if (widget) {
          QSaveFile file(grab);
          if (!file.open(QIODevice::WriteOnly) || !widget->grabFramebuffer().save(&file, "PNG") || !file.commit()) {
            QApplication::exit(4);
            return;
          }
        }
        QApplication::exit(widget ? 0 : 3);
      });
    });
  }
  host.SetDocumentOpener([&documents](const std::string& path) { return documents.Open(path); });
  // The 2D application's requests; without the link the program runs alone.
  auto requests = std::make_unique<QtRequestLink>(*host.Frame(), documents);
  requests->Start();
  // A test's look at a request: once the first request was handled and the
  // active drawing has its window, the drawing's title is written to the
  // file VAMO3D_TEST_REQUEST names and the program ends.
  if (const char* testRequest = std::getenv("VAMO3D_TEST_REQUEST")) {
    auto* poll = new QTimer(&application);
    const std::string report = testRequest;
    QObject::connect(poll, &QTimer::timeout, &application, [&documents, &requests, report] {
      CNARODoc* active = documents.Documents().Active();
      if (requests->HandledRequests() == 0 || !active || !documents.FrameOf(active)) return;
      // Written whole or not at all: the test reads it as soon as it exists.
      QSaveFile file(QString::fromLocal8Bit(report.c_str()));
      const QByteArray title = QByteArray(active->GetTitle().c_str()) + "\n";
      const bool written = file.open(QIODevice::WriteOnly) && file.write(title) == title.size() && file.commit();
      QApplication::exit(written ? 0 : 4);
    });
    poll->start(100);
  }
  const int result = QApplication::exec();
  // No request is served once the windows start to go.
  requests.reset();
  // The drawings go before their window: their journals and protect files
  // are removed as at a close.
  host.SetDocumentOpener(nullptr);
  documents.CloseAll();
  host.SaveMessageBarPlace();
  SaveRenderSettings();
  host.DestroyFrame();
  app.ExitInstance();
  return result;
}
