/*
 * Stands in for the window of the dialog: prints the page as text, turns typed lines into button
 * clicks and menu commands, and finds a place for the copied log. RunVidscoutSub drives it all;
 * the dialog must accept its arguments before the page load is reported, and from then on the page
 * is printed when the window's show count has moved. Dialog texts are CP932 and are converted on
 * the way out, while the image texts are UTF-8 already.
 */
#include "checktool/vidscout_terminal.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <istream>
#include <ostream>

#include "checktool/spawn.h"
#include "platform/text.h"

namespace {

void AddBlock(std::string& out, const std::string& utf8) {
  // Decorative images have an empty text and so leave no blank line on the page.
  if (utf8.empty()) return;
  out += utf8;
  if (out.back() != '\n') out += '\n';
}

bool HasEnv(const char* name) {
  const char* v = std::getenv(name);
  // A variable that is set but empty counts as not set.
  return v && *v;
}

// A menu text "チェックの開始(&S)" as the prompt shows it, and its letter.
std::string MenuLabel(const char* cp932, char* letter) {
  std::string label = SjisToUtf8(cp932);
  *letter = 0;
  const size_t amp = label.find('&');
  // The label for "チェックの開始(&S)" becomes "チェックの開始(S)" with the letter S. An "&" at the very end has
  // no letter behind it and stays in the label.
  if (amp != std::string::npos && amp + 1 < label.size()) {
    *letter = static_cast<char>(std::toupper(static_cast<unsigned char>(label[amp + 1])));
    label.erase(amp, 1);
  }
  return label;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string RenderVidscoutPage(const CVidscoutDlg& dlg) {
  std::string out = "== " + SjisToUtf8(dlg.Caption()) + " ==\n";
  for (const PageElement& e : dlg.Page().elements) {
    if (e.tag == "img") {
      auto src = e.attributes.find("src");
      const PageImage* image = src == e.attributes.end() ? nullptr : FindPageImage(src->second);
      if (image)
        AddBlock(out, image->terminalText);
      else if (src != e.attributes.end())
        AddBlock(out, "[" + src->second + "]");
    } else if (e.tag != "body" && e.tag != "table") {
      AddBlock(out, SjisToUtf8(e.innerText));
    }
  }
  out += '\n';
  return out;
}

// Enter is labelled with the button's current picture: "ch1.gif" shows "[ 判定開始 ]", and once the
// src names CH3 the prompt reads "[ 判定終了 ]". Greyed menu items are left out.
std::string RenderVidscoutPrompt(const CVidscoutDlg& dlg) {
  std::string out;
  for (const MenuItem& item : dlg.ShowContextMenu()) {
    if (!item.enabled) continue;
    char letter = 0;
    const std::string label = MenuLabel(item.text, &letter);
    out += label + "  ";
  }
  std::string button;
  if (const PageElement* b = dlg.Page().Find("Btn_Vidscout")) {
    auto src = b->attributes.find("src");
    if (const PageImage* image = src == b->attributes.end() ? nullptr : FindPageImage(src->second))
      button = image->terminalText;
  }
  out += "Enter: " + (button.empty() ? std::string("[ ]") : button) + " > ";
  return out;
}

// Tries the Wayland tool, then the two X11 tools, and moves on when one fails. Printing the log is
// the last resort and counts as placed, so the answer is true on every path.
bool TerminalClipboard::SetText(const std::string& cp932) {
  const std::string text = SjisToUtf8(cp932);
  if (useDesktop_) {
    if (HasEnv("WAYLAND_DISPLAY") && RunWithInput("wl-copy", {}, text)) return true;
    if (HasEnv("DISPLAY")) {
      if (RunWithInput("xclip", {"-selection", "clipboard"}, text)) return true;
      if (RunWithInput("xsel", {"--clipboard", "--input"}, text)) return true;
    }
  }
  out_ << "---- " << SjisToUtf8(Jp("クリップボードがないため、ログをここに書き出します。")) << " ----\n";
  out_ << text;
  if (!text.empty() && text.back() != '\n') out_ << '\n';
  out_ << "----\n";
  out_.flush();
  return true;
}

int RunVidscoutSub(const std::vector<std::string>& args, DisplayProbe& probe, Clipboard& clipboard, std::istream& in,
                   std::ostream& out, bool interactive) {
  CVidscoutDlg dlg(probe, clipboard);
  if (!dlg.OnInitDialog(args)) return 1;
  dlg.OnDocumentComplete();

  // The terminal shows the page each time the window is shown anew.
  int shown = 0;
  auto show = [&] {
    // Several shows between two calls give one printout, of the page as it is now. With the count
    // still at 0 nothing is printed.
    if (dlg.Window().showCount == shown) return;
    shown = dlg.Window().showCount;
    out << RenderVidscoutPage(dlg);
    out.flush();
  };
  show();

  // Reads no input: the first click runs the check, the second ends the dialog. The exit code
  // stays 0 whatever the verdict.
  if (!interactive) {
    dlg.DispatchPageEvent("Btn_Vidscout", PageEvent::Click);  // the check
    show();
    dlg.DispatchPageEvent("Btn_Vidscout", PageEvent::Click);  // the end
    return 0;
  }

  std::string line;
  while (!dlg.Ended()) {
    out << RenderVidscoutPrompt(dlg);
    out.flush();
    if (!std::getline(in, line)) {
      out << '\n';
      break;  // the window was closed
    }
    const std::string key = Trim(line);
    if (key.empty()) {
      dlg.DispatchPageEvent("Btn_Vidscout", PageEvent::Click);
    } else {
      const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
      // The loop walks the menu as it was before the command, since ShowContextMenu returns a
      // copy. Letters match in either case; longer input matches nothing and leads back to the
      // prompt.
      for (const MenuItem& item : dlg.ShowContextMenu()) {
        char itemLetter = 0;
        MenuLabel(item.text, &itemLetter);
        if (key.size() == 1 && itemLetter == letter) {
          dlg.OnCommand(item.id);
          break;
        }
      }
    }
    if (!dlg.Ended()) show();
  }
  return 0;
}

// Being a terminal is not enough: a background job that reads from its terminal is stopped, so the
// process group must also be in the foreground.
bool StdinIsInteractive() { return ::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp(); }
