#include "app/window_system.h"

#include <QApplication>
#include <cstdlib>

#include "app/qt_app_commands.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "app/qt_startup_host.h"
#include "app/qt_window_system.h"
#include "app/render_commands.h"
#include "app/startup.h"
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
  QApplication application(argc, argv);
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
  host.SetDocumentOpener([&documents](const std::string& path) { return documents.Open(path); });
  const int result = QApplication::exec();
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
