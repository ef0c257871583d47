// vidscout: looks for the graphics library of the 3D view and starts
// vidscout-sub, next to this program, with "/NR". Its messages are boxes
// when a display is there, else lines on the terminal.
#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "checktool/vidscout_report.h"
#include "checktool_qt/vidscout_window.h"

int main(int argc, char** argv) {
  std::unique_ptr<QApplication> application;
  std::unique_ptr<QtCheckMessages> messages;
  const std::string platforms = WindowPlatforms();
  if (!platforms.empty()) {
    setenv("QT_QPA_PLATFORM", platforms.c_str(), 1);
    application = std::make_unique<QApplication>(argc, argv);
    messages = std::make_unique<QtCheckMessages>();
  }
  return RunVidscout();
}
