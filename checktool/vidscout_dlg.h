#pragma once
// The sub-program's dialog: its page, the page's events and menu, the
// window that holds the page, the copy of the log, and the display check
// with its verdict.
//
// All texts are Japanese only (CP932), in both language modes. The dialog
// does not draw: the terminal front end (vidscout_terminal.h) shows its page
// and feeds it the button presses and menu commands.
#include <cstdint>
#include <string>
#include <vector>

#include "checktool/vidscout_page.h"

class DisplayProbe;

// Where "copy to clipboard" puts the log. SetText takes CP932 text and
// answers false when it could not be placed.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual bool SetText(const std::string& cp932) = 0;
};

// Device findings (a bit set; bits are only ever added).
constexpr uint32_t FLAG_ACCEL_LOW = 0x02;       // software renderer, OpenGL offered
constexpr uint32_t FLAG_DDRAW_OFF = 0x04;       // software renderer, no OpenGL offered
constexpr uint32_t FLAG_D3D_OFF = 0x08;         // no OpenGL context can be made
constexpr uint32_t FLAG_NO_D3D = 0x10;          // no OpenGL 4.5 core context on the hardware
constexpr uint32_t FLAG_MEMORY_ERROR = 0x20;    // display memory 8 MB or less
constexpr uint32_t FLAG_MEMORY_WARNING = 0x40;  // display memory more than 8 and at most 32 MB
constexpr uint32_t kAccelerationFlags = 0x1F;

// Menu commands of the context menu (menu 105).
constexpr int kCmdStartCheck = 32782;
constexpr int kCmdCopyToClipboard = 32783;
constexpr int kCmdExit = 32784;

enum class PageEvent { MouseOver, Click, MouseOut };

// Where the dialog is in its life: refused (no valid switch), loading (the
// page has not completed), ready (intro shown), done (the check has run),
// closed.
enum class DialogState { Refused, Loading, Ready, Done, Closed };

struct MenuItem {
  int id;
  const char* text;  // CP932, with its "&" accelerator
  bool enabled;
};

// The window that holds the page, in screen pixels. The frame takes
// kFrameWidth x kFrameHeight of the outer size; the rest is the client area.
struct DialogWindow {
  static constexpr int kFrameWidth = 16;
  static constexpr int kFrameHeight = 39;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool shown = false;
  bool onTop = false;
  int showCount = 0;  // how often it was shown (each show is a new picture)
  int ClientWidth() const { return width > kFrameWidth ? width - kFrameWidth : 0; }
  int ClientHeight() const { return height > kFrameHeight ? height - kFrameHeight : 0; }
};

class CVidscoutDlg {
 public:
  // The probe and the clipboard are not owned and must outlive the dialog.
  CVidscoutDlg(DisplayProbe& probe, Clipboard& clipboard);

  // Start with the program's arguments (the program name not included).
  // False when the start was refused: the error box was shown and the
  // dialog has ended; the page is never loaded.
  bool OnInitDialog(const std::vector<std::string>& args);
  // A completed load of the page.
  void OnDocumentComplete();
  // Gives the window the page's size and shows it; 0, or the failure of the
  // body look-up.
  int FitWindowToPage();

  // The page's event table: element, event, handler. False when the
  // element has no handler for the event (or is not on the page).
  bool DispatchPageEvent(const char* elementId, PageEvent event);

  // The context menu as it would pop up now.
  std::vector<MenuItem> ShowContextMenu() const;
  // A menu command; false for an unknown or greyed one.
  bool OnCommand(int id);

  void CopyLogToClipboard();
  // The display check; true when the display is not usable.
  bool RunCheck();

  // The check's steps.
  int CreateProvider();
  // Appends the device section to `t`; answers the failure of the probe
  // proper (not of the device list), 0 when it read everything.
  int WriteDeviceSection(std::string& t);
  int ProbeAndLog(std::string& r);
  int ReadSystemInfo(std::string& r);
  int ReadDisplayDevices(std::string& r);
  std::string GetDeviceInfoText();
  static void AppendResultCode(int result, std::string line, std::string& t);
  static void AlignColons(std::string& x);

  // The page's data exchange: true reads the page into the texts, false
  // writes them to the page.
  void UpdateData(bool saveAndValidate);

  DialogState State() const;
  bool Ended() const { return ended_; }
  // kIdOk when the dialog ended by its button or a box, 0 by the menu's exit.
  int EndResult() const { return endResult_; }
  int Mode() const { return m_nMode; }
  const std::string& ProductName() const { return m_strProductName; }
  const std::string& Caption() const { return caption_; }
  const std::string& Answer() const { return m_strAnswer; }
  const std::string& Log() const { return m_strLog; }
  uint32_t DeviceFlags() const { return m_nDeviceFlags; }
  bool Checked() const { return m_bChecked; }
  bool PageLoaded() const { return m_bPageLoaded; }
  const HtmlPage& Page() const { return page_; }
  HtmlPage& Page() { return page_; }
  const DialogWindow& Window() const { return window_; }

 private:
  void OnCheckMouseOver(PageElement& element);
  void OnClickCheck(PageElement& element);
  void OnCheckMouseOut(PageElement& element);
  void OnClipMouseOver(PageElement& element);
  void OnClickClip(PageElement& element);
  void OnClipMouseOut(PageElement& element);
  void OnStartCheck();
  // Steps of a check run by the button or the menu.
  void CheckAndShow(PageElement& button);
  void SetImage(const char* elementId, const char* imageName);
  void EndDialog(int result);
  void MoveWindow(int left, int top, int width, int height);

  DisplayProbe* m_pProbe;
  Clipboard* clipboard_;
  int m_nMode = 0;
  std::string m_strProductName;
  std::string m_strLog;
  std::string m_strAnswer;
  bool m_bPageLoaded = false;
  bool m_bWindowFitted = false;
  bool m_bChecked = false;
  uint32_t m_nDeviceFlags = 0;

  std::string caption_;
  HtmlPage page_;
  DialogWindow window_;
  bool ended_ = false;
  int endResult_ = 0;
};

// The check's texts of the sub-program's string table (106-127), in CP932;
// an empty text for an id that is not in the table.
const char* VidscoutString(int id);
