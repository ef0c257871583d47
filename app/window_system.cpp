#include "app/window_system.h"

#include <unistd.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/example_job.h"
#include "app/idle_queue.h"
#include "app/naro_doc.h"
#include "app/qt_app_commands.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "app/qt_render_window.h"
#include "app/qt_request_link.h"
#include "app/qt_startup_host.h"
#include "app/qt_window_system.h"
#include "app/render_commands.h"
#include "app/request_link.h"
#include "app/startup.h"
#include "commands/cmd_manager.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace {
constexpr char kOwnNotification[] = "APP_VAMO_3D:3DVIEW";

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// Whether a test drives this run (any VAMO3D_TEST_* variable): then
// nothing is opened unasked.
bool TestHookSet() {
  for (char** entry = environ; entry && *entry; ++entry) {
    if (std::strncmp(*entry, "VAMO3D_TEST_", 12) == 0) return true;
  }
  return false;
}

// The read of the bundled example has finished: its drawing carries the
// drawing information and no command runs on it, or its window went.
bool ExampleReadFinished(QtDocuments& documents) {
  const auto& open = documents.Documents().Documents();
  if (open.empty()) return false;
  CNARODoc* first = open.front().get();
  if (!documents.FrameOf(first)) return false;
  std::string name;
  first->GetDatabase().GetDrawingInfo(nullptr, nullptr, &name, nullptr);
  return !name.empty() && first->GetCmdManager().IsIdle();
}

// A test's look at requests (VAMO3D_TEST_REQUEST names a file): once a
// request was handled and has settled (its drawing window is there, the
// main frame's queue is empty, no command runs, and the read has stored
// the drawing information, or nothing happened for three seconds), a line
// goes to the file: the request's number, the active drawing's title, the
// number of open drawings, how often the read was queued for an open
// drawing, the active drawing's information and its figure information. After
// VAMO3D_TEST_REQUESTS such lines (default 1) the program ends (exit 0;
// 4 when the file could not be written).
void StartRequestReport(QApplication& application, QtDocuments& documents, QtStartupHost& host,
                        QtRequestLink& requests) {
  const char* file = std::getenv("VAMO3D_TEST_REQUEST");
  if (!file) return;
  const char* count = std::getenv("VAMO3D_TEST_REQUESTS");
  const int wanted = count ? std::max(1, std::atoi(count)) : 1;
  struct State {
    QString file;
    int wanted = 1;
    int reported = 0;
    int settled = 0;  // polls in a row that found the request settled
    QByteArray lines;
  };
  auto state = std::make_shared<State>();
  state->file = QString::fromLocal8Bit(file);
  state->wanted = wanted;
  auto* poll = new QTimer(&application);
  QObject::connect(poll, &QTimer::timeout, &application, [&documents, &host, &requests, state] {
    CNARODoc* active = documents.Documents().Active();
    const bool quiet = requests.HandledRequests() > state->reported && active && documents.FrameOf(active) &&
                       host.Frame()->IdleQueue().PendingMessages() == 0 && active->GetCmdManager().IsIdle();
    state->settled = quiet ? state->settled + 1 : 0;
    if (!quiet) return;
    int32_t number = 0;
    std::string path, name;
    active->GetDatabase().GetDrawingInfo(&number, &path, &name, nullptr);
    // Two polls in a row (a posted command may be on its way), and the
    // drawing information, or a while without it.
    if (state->settled < 2 || (name.empty() && state->settled < 30)) return;
    state->settled = 0;
    ++state->reported;
    state->lines += QByteArray::number(state->reported) + "\ttitle=" + QByteArray(active->GetTitle().c_str()) +
                    "\tdocuments=" + QByteArray::number(qsizetype(documents.Documents().Documents().size())) +
                    "\tqueued=" + QByteArray::number(requests.QueuedReads()) +
                    "\tdrawing=" + QByteArray::number(number) + "|" + QByteArray(path.c_str()) + "|" +
                    QByteArray(name.c_str()) + "\tfiginfo=" + QByteArray(active->GetDatabase().FigInfoText().c_str()) +
                    "\n";
    // Written whole or not at all: the test reads it as soon as it exists.
    QSaveFile out(state->file);
    const bool written =
        out.open(QIODevice::WriteOnly) && out.write(state->lines) == state->lines.size() && out.commit();
    if (!written) {
      QApplication::exit(4);
    } else if (state->reported >= state->wanted) {
      QApplication::exit(0);
    }
  });
  poll->start(100);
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

void KeepNumbersInCLocale() { std::setlocale(LC_NUMERIC, "C"); }

QTranslator* InstallQtTranslations(bool english) {
  if (english || !QCoreApplication::instance()) return nullptr;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

int RunWithWindows(int argc, char** argv, bool english, const CommandLineRequest* request) {
  // Every 3D window's context shares one group (made with the
  // application) and is OpenGL 4.5 core.
  PrepareQtRenderContexts();
  QApplication application(argc, argv);
  KeepNumbersInCLocale();
  (void)InstallQtTranslations(english);  // without them Qt's dialogs stay English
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
  // The request of the command line goes to the own link as the 2D
  // application's would; without one, the bundled example is shown.
  std::string example;
  if (request) {
    requests->HandOver(request->notification, request->text);
  } else if (!TestHookSet()) {
    std::string error;
    example = CopyExampleHandover(&error);
    if (example.empty()) {
      MBarAddText("%s\r\n", error.c_str());
    } else {
      requests->HandOver(kOwnNotification, "3DVIEW,NEW," + example);
      // The copy goes once its read has finished (or at exit).
      auto* watch = new QTimer(&application);
      QObject::connect(watch, &QTimer::timeout, &application, [&documents, &example, watch] {
        if (!ExampleReadFinished(documents)) return;
        RemoveExampleHandover(example);
        example.clear();
        watch->stop();
      });
      watch->start(500);
    }
  }
  StartRequestReport(application, documents, host, *requests);
  const int result = QApplication::exec();
  // No request is served once the windows start to go.
  requests.reset();
  RemoveExampleHandover(example);
  // The drawings go before their window: their journals and protect files
  // are removed as at a close.
  host.SetDocumentOpener(nullptr);
  documents.CloseAll();
  host.KeepMessageBarPlaceAtExit();
  SaveRenderSettings();
  host.DestroyFrame();
  app.ExitInstance();
  return result;
}
