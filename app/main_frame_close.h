#pragma once
// What the main frame does when it is asked to close while drawings are
// being drawn, and its help command. Plain C++: the frame itself is reached
// through small host interfaces that the Qt main frame fills and tests
// record.
#include <string>

// What the close check needs of the main frame.
class MainFrameCloseHost {
 public:
  virtual ~MainFrameCloseHost() = default;
  // Posts the close (WM_CLOSE) to the frame again, so that it is retried
  // once the drawings have stopped.
  virtual void RepostClose() = 0;
};

enum class MainFrameCloseAnswer {
  kClose,    // nothing is being drawn: the frame closes now
  kRetried,  // drawing was stopped and the close posted again
  kRefused,  // a drawing is busy and could not be stopped: the user was told
};

// The close rules of the main frame: while any open drawing is being drawn,
// every drawing is asked to stop; when one of them was drawing, the close
// is posted again and this one does not happen; when none was, the close
// is refused with a message. No drawing is ever asked to save.
MainFrameCloseAnswer CheckMainFrameClose(MainFrameCloseHost& host);

// What the help command needs of the window system.
class HelpHost {
 public:
  virtual ~HelpHost() = default;
  // The frame leaves its context-help mode and every window cancels its
  // modes (mouse capture, menus) before help opens.
  virtual void CancelModes() {}
  // Opens the help file at its table of contents; false when no help window
  // came up (the default has no viewer and answers false).
  virtual bool OpenHelpContents(const std::string& path);
};

// The program's help, pages of HTML shipped beside the program: the home
// folder (settings string 2) and "help/index.html", its table of contents.
std::string HelpFilePath();
// Help contents (57667): opens the help file; when that fails, a warning
// says that help cannot be started. True when help opened.
bool ShowHelpContents(HelpHost& host);
