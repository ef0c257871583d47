#include "tests/canvas2d/gui_application.h"

#include <QGuiApplication>
#include <cstdlib>

void EnsureGuiApplication() {
  if (QGuiApplication::instance() != nullptr) return;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "test_canvas2d";
  static char* argv[] = {name, nullptr};
  // Lives until the test program ends: Qt allows one per process.
  [[maybe_unused]] static QGuiApplication* application = new QGuiApplication(argc, argv);
}

#if defined(VAMO_SANITIZER_RUNTIME)
// fontconfig keeps its font cache until the process ends and Qt never frees
// it: not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
