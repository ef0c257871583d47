#pragma once
// The sub-program on a terminal: the dialog's page shown as UTF-8 text, the
// button presses and menu commands read from the keyboard, and the
// clipboard of the desktop when there is one.
#include <iosfwd>
#include <string>
#include <vector>

#include "checktool/vidscout_dlg.h"

class DisplayProbe;

// The page as the terminal shows it: the window caption, then the page's
// images (as their texts) and texts in document order.
std::string RenderVidscoutPage(const CVidscoutDlg& dlg);

// The prompt of the keyboard: the context menu's enabled commands by their
// letters, and Enter for the check button.
std::string RenderVidscoutPrompt(const CVidscoutDlg& dlg);

// The desktop's clipboard through wl-copy, xclip or xsel when a display
// session is there; without one (or when none of them takes the text) the
// log is written to `out`, with a line that says so. Texts go out in UTF-8.
class TerminalClipboard : public Clipboard {
 public:
  explicit TerminalClipboard(std::ostream& out, bool useDesktop = true) : out_(out), useDesktop_(useDesktop) {}
  bool SetText(const std::string& cp932) override;

 private:
  std::ostream& out_;
  bool useDesktop_;
};

// The sub-program: starts the dialog with `args` (without the program's
// name), shows the page and runs it. Interactive: Enter presses the check
// button, the menu's letters choose its commands, end of input closes the
// window. Otherwise the check button is pressed once (the check), and once
// more (the end). Returns 1 when the start was refused, else 0.
int RunVidscoutSub(const std::vector<std::string>& args, DisplayProbe& probe, Clipboard& clipboard, std::istream& in,
                   std::ostream& out, bool interactive);

// Whether the program may read the keyboard: standard input is a terminal
// whose foreground is this process's group.
bool StdinIsInteractive();
