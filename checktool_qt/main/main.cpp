// vidscout: looks for the graphics library of the 3D view and starts
// vidscout-sub, next to this program, with "/NR". Its messages are boxes
// when a display is there, else lines on the terminal.
#include <QApplication>
#include <memory>

#include "checktool/vidscout_report.h"
#include "checktool_qt/vidscout_window.h"

int main(int argc, char** argv) {
  std::unique_ptr<QApplication> application;
  std::unique_ptr<QtCheckMessages> messages;
  if (DisplayAvailable()) {
    application = std::make_unique<QApplication>(argc, argv);
    messages = std::make_unique<QtCheckMessages>();
  }
  return RunVidscout();
}
