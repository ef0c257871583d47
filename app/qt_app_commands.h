#pragma once
// The application's own commands in the main window: the shading settings,
// the light dialog, the redraw the light asks for, exit and About. They are
// installed into the frame's command router and live as long as the frame.
#include <memory>

class MainFrame;
class NaroApp;
class QtStartupHost;

class ApplicationCommands {
 public:
  // With the application and its start-up host the recent-file commands
  // and the build date of the About box join in.
  explicit ApplicationCommands(MainFrame& frame, NaroApp* app = nullptr, QtStartupHost* host = nullptr);
  ~ApplicationCommands();
  ApplicationCommands(const ApplicationCommands&) = delete;
  ApplicationCommands& operator=(const ApplicationCommands&) = delete;

 private:
  class Hosts;
  std::unique_ptr<Hosts> m_hosts;
};
