#pragma once
// The main frame's own commands of its customising block: the mouse mode
// of the 2D views, the tool-bar combo box of the mouse mode, the
// window-design switches (scroll bars, tab sheet, main title, window
// titles), the tool-bar customise dialog and the keyboard dialog with the
// user's key table. Plain C++: the windows are reached through
// FrameCustomiseHost, the dialogs through their own interfaces.
#include <cstdint>
#include <string>

#include "app/command_router.h"

class AccelKeyTable;
class CmdCtrl;
class ToolbarCombo;

// Command ids of the block.
// 31000 cancels a tool-bar button drag (kCmdCancelButtonDrag, app/naro_view.h).
constexpr uint32_t kCmdCustomiseToolBars = 31001;
constexpr uint32_t kCmdNextMouseMode = 31005;
constexpr uint32_t kCmdMouseModeNormal = 31006;
constexpr uint32_t kCmdMouseModePan = 31007;
constexpr uint32_t kCmdMouseModeZoomDrag = 31008;
constexpr uint32_t kCmdMouseModeZoomWindow = 31009;
constexpr uint32_t kCmdCustomiseKeyboard = 31010;
constexpr uint32_t kCmdReformTips = 31021;
// 31023..31027 keep the tool bars' arrangement as layout 1..5, 31028..31032
// put layout 1..5 back.
constexpr uint32_t kCmdStoreToolBarLayout1 = 31023;
constexpr uint32_t kCmdApplyToolBarLayout1 = 31028;
constexpr int kToolBarLayoutCount = 5;
constexpr uint32_t kCmdScrollBars = 31033;
constexpr uint32_t kCmdTabSheet = 31034;
constexpr uint32_t kCmdMainTitle = 31035;
constexpr uint32_t kCmdWindowTitles = 31036;

// The mouse mode of the 2D views: 0 normal, 1 pan, 2 zoom drag, 3 zoom
// window. Process-wide, as the frame is one.
int FrameMouseMode();
// Sets the mode without a tip (the views' own way back to mode 0); a mode
// outside 0..3 is ignored.
void SetFrameMouseMode(int mode);
// The mode's name (CP932, the same in both languages); empty outside 0..3.
const char* MouseModeName(int mode);

// The window-design switches the child frames read (start: scroll bars
// hidden, tab sheet and window titles shown). The main title's switch is
// IsHideMainTitle (app/main_frame_bars.h).
bool IsHideScrollBar();
bool IsHideTabSheet();
bool IsHideChildTitle();
void SetHideScrollBar(bool hide);
void SetHideTabSheet(bool hide);
void SetHideChildTitle(bool hide);

// The Smp2 key of a stored tool-bar layout (1..5): "ToolBarLayout<n>".
std::string ToolBarLayoutKey(int layout);

// Back to the start: mode 0, the switches as at start.
void ResetFrameCustomise();

// What the commands ask of the window system.
class FrameCustomiseHost {
 public:
  virtual ~FrameCustomiseHost() = default;
  // The cursor's tip shows the text (CP932).
  virtual void ShowCursorTip([[maybe_unused]] const char* text) {}
  // Every child frame re-arranges its bars after a switch changed.
  virtual void ApplyChildBars() {}
  // The main frame gets or loses its caption.
  virtual void SetFrameCaption([[maybe_unused]] bool shown) {}
  // Every child frame gets or loses its caption.
  virtual void SetChildCaptions([[maybe_unused]] bool shown) {}
  virtual bool ActiveChildMaximized() { return false; }
  // A tool-bar button drag: whether one runs; cancel it (the capture is
  // released).
  virtual bool ButtonDragRunning() { return false; }
  virtual void CancelButtonDrag() {}
  // The tool-bar customise dialog: made and shown (false: it could not
  // be), closed. While it is open the menu bar's pop-ups are grey and the
  // drawing windows take no input.
  virtual bool OpenCustomiseDialog() { return false; }
  virtual void CloseCustomiseDialog() {}
  virtual void EnableMenuAndDrawings([[maybe_unused]] bool enable) {}
  // The tool bars' arrangement as a text of the window system, and the
  // arrangement put back from one (false: the text fits no bars of the
  // frame, nothing moved).
  virtual std::string ToolBarState() { return std::string(); }
  virtual bool SetToolBarState([[maybe_unused]] const std::string& state) { return false; }
  // The tip the reform tool bar's values show goes.
  virtual void HideReformTip() {}
  // The frame's keys are made again from the user's table.
  virtual void RebuildAccelerators([[maybe_unused]] const AccelKeyTable& user) {}
};

// The keyboard dialog: edits the user's table beside the default one;
// true on OK.
class KeyboardCustomiseDialog {
 public:
  virtual ~KeyboardCustomiseDialog() = default;
  virtual bool Run(const AccelKeyTable& defaults, AccelKeyTable& user, const CmdCtrl& commands) = 0;
};

class FrameCustomise {
 public:
  // The host, the key tables and the command control must outlive the
  // object; the dialog may be null (the command then does nothing).
  FrameCustomise(FrameCustomiseHost& host, const AccelKeyTable& defaultKeys, AccelKeyTable& userKeys,
                 const CmdCtrl& commands, KeyboardCustomiseDialog* keyboard);

  // Adds the block's commands with their update handlers.
  void AddCommands(CommandRouter& router);

  // A mode above 3 (or below 0) is ignored; the cursor's tip shows the
  // new mode's name.
  void SetMouseMode(int mode);
  // The mouse-mode combo box (31005): filled with the four names, the
  // current one selected; a choice of 0..3 becomes the mode. Other ids and
  // indexes change nothing; true when the id is the combo's.
  bool FillCombo(uint32_t id, ToolbarCombo& combo) const;
  bool SelectCombo(uint32_t id, int index);

  bool CustomiseDialogOpen() const { return m_customiseOpen; }
  // 31001: opens the dialog, or closes the open one.
  void ToggleCustomiseDialog();
  // 31010: the keyboard dialog. OK saves the user's table to
  // "AccelKey.tb" and rebuilds the keys; any other answer loads the table
  // back from that file, dropping the dialog's changes.
  void CustomiseKeyboard();

 private:
  FrameCustomiseHost& m_host;
  const AccelKeyTable& m_defaultKeys;
  AccelKeyTable& m_userKeys;
  const CmdCtrl& m_commands;
  KeyboardCustomiseDialog* m_keyboard;
  bool m_customiseOpen = false;
};
