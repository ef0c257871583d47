// vidscout-sub: checks whether this machine can show the 3D view and shows
// the verdict, the advice and the detail log: in a window when a display is
// there, else on the terminal. It runs only when started with "/VM" or
// "/NR".
#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "checktool/display_probe.h"
#include "checktool/vidscout_terminal.h"
#include "checktool_qt/vidscout_window.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::unique_ptr<DisplayProbe> probe = MakeEglProbe();
  const std::string platforms = WindowPlatforms();
  if (!platforms.empty()) {
    setenv("QT_QPA_PLATFORM", platforms.c_str(), 1);
    QApplication application(argc, argv);
    QtCheckMessages messages;
    QtClipboard clipboard;
    return RunVidscoutSubWindow(args, *probe, clipboard);
  }
  TerminalClipboard clipboard(std::cout);
  return RunVidscoutSub(args, *probe, clipboard, std::cin, std::cout, StdinIsInteractive());
}
