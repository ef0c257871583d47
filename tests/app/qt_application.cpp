#include "tests/app/qt_application.h"

#include <QApplication>
#include <cstdlib>

#include "app/process_state.h"
#include "app/qt_main_frame.h"
#include "app/qt_window_system.h"
#include "app/window_system.h"

void EnsureQtApplication() {
  if (QApplication::instance()) return;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  // Lives until the test program ends: Qt allows one per process.
  [[maybe_unused]] static QApplication* application = new QApplication(argc, argv);
  KeepNumbersInCLocale();
}

QtFrameTest::QtFrameTest(bool messageBoxes) : messageBoxes_(messageBoxes) {}

QtFrameTest::~QtFrameTest() = default;

void QtFrameTest::SetUp() {
  ResetProcessState();
  EnsureQtApplication();
  windows_ = std::make_unique<QtWindowSystem>(messageBoxes_);
  frame_ = std::make_unique<MainFrame>();
  windows_->SetMainFrame(frame_.get());
}

void QtFrameTest::TearDown() {
  windows_->SetMainFrame(nullptr);
  frame_.reset();
  windows_.reset();
  ResetProcessState();
}

#if defined(VAMO_SANITIZER_RUNTIME)
// fontconfig keeps its font cache until the process ends and Qt never frees
// it: not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
