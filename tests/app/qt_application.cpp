#include "tests/app/qt_application.h"

#include <QApplication>
#include <cstdlib>

void EnsureQtApplication() {
  if (QApplication::instance()) return;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  // Lives until the test program ends: Qt allows one per process.
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
}

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its font cache until the process ends and Qt never frees
// it: not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
