/*
 * Keeps the mouse mode and the child windows' design switches in process-wide variables and
 * supplies the commands that change them. AddCommands gives the router an action for each command
 * and, where a menu shows a state, an update handler that reads the same variables. An action
 * changes the variable first and then asks the host to make the windows follow. Tool-bar layouts
 * travel as texts between the host and the settings store, and the user's keys between the dialog,
 * the table and its file. The router's handlers hold a pointer to the FrameCustomise object, so it
 * must live as long as they can be called.
 */
#include "app/frame_customise.h"

#include "app/main_frame_bars.h"
#include "app/naro_view.h"
#include "commands/reform_manager.h"
#include "commands/toolbar_ui.h"
#include "platform/accel_key_table.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

// Bounds the range checks, the combo's rows, the wrap of the next-mode command and the command
// loop. Modes map to ids from 31006 on, so a fifth mode would land on 31010, the keyboard command,
// and would also need a name in MouseModeName.
constexpr int kCustomiseModeCount = 4;

// The frame is one per process; so are its mode and the window design.
int g_customiseMouseMode = 0;
// These starting values are repeated in ResetFrameCustomise; change both together.
bool g_customiseHideScrollBar = true;
bool g_customiseHideTabSheet = false;
bool g_customiseHideChildTitle = false;

}  // namespace

int FrameMouseMode() { return g_customiseMouseMode; }

void SetFrameMouseMode(int mode) {
  if (mode >= 0 && mode < kCustomiseModeCount) g_customiseMouseMode = mode;
}

const char* MouseModeName(int mode) {
  switch (mode) {
    case 0:
      return Jp("通常");
    case 1:
      return Jp("パーン");
    case 2:
      return Jp("ストレッチ");
    case 3:
      return Jp("矩形拡大");
    default:
      return "";
  }
}

// The switches store "hide" while the menus show "shown", so the update handlers negate them. The
// setters only store: the caller must ask the host to re-arrange the windows afterwards.
bool IsHideScrollBar() { return g_customiseHideScrollBar; }
bool IsHideTabSheet() { return g_customiseHideTabSheet; }
bool IsHideChildTitle() { return g_customiseHideChildTitle; }
void SetHideScrollBar(bool hide) { g_customiseHideScrollBar = hide; }
void SetHideTabSheet(bool hide) { g_customiseHideTabSheet = hide; }
void SetHideChildTitle(bool hide) { g_customiseHideChildTitle = hide; }

// Storing and applying both build the key here, so they meet on the same entry; layout 2 gives
// "ToolBarLayout2".
std::string ToolBarLayoutKey(int layout) { return "ToolBarLayout" + std::to_string(layout); }

// The main title's switch is kept elsewhere and is not reset here.
void ResetFrameCustomise() {
  g_customiseMouseMode = 0;
  g_customiseHideScrollBar = true;
  g_customiseHideTabSheet = false;
  g_customiseHideChildTitle = false;
}

FrameCustomise::FrameCustomise(FrameCustomiseHost& host, const AccelKeyTable& defaultKeys, AccelKeyTable& userKeys,
                               const CmdCtrl& commands, KeyboardCustomiseDialog* keyboard)
    : m_host(host), m_defaultKeys(defaultKeys), m_userKeys(userKeys), m_commands(commands), m_keyboard(keyboard) {}

void FrameCustomise::SetMouseMode(int mode) {
  // SetFrameMouseMode checks the range too, but without this return a refused mode would still
  // reach the tip, with an empty name.
  if (mode < 0 || mode >= kCustomiseModeCount) return;
  SetFrameMouseMode(mode);
  m_host.ShowCursorTip(MouseModeName(mode));
}

bool FrameCustomise::FillCombo(uint32_t id, ToolbarCombo& combo) const {
  if (id != kCmdNextMouseMode) return false;
  combo.ResetContent();
  // Rows are added in mode order because SelectCombo takes the row index as the mode.
  for (int mode = 0; mode < kCustomiseModeCount; ++mode) combo.AddString(MouseModeName(mode));
  combo.SetCurSel(g_customiseMouseMode);
  return true;
}

bool FrameCustomise::SelectCombo(uint32_t id, int index) {
  if (id != kCmdNextMouseMode) return false;
  if (index >= 0 && index < kCustomiseModeCount) SetMouseMode(index);
  // The id alone decides the answer: an index such as -1 is still reported as handled, though the
  // mode stays.
  return true;
}

void FrameCustomise::ToggleCustomiseDialog() {
  // The flag changes only in this method, so opening and closing stay paired with disabling and
  // enabling the menu and drawings.
  if (m_customiseOpen) {
    m_host.CloseCustomiseDialog();
    m_customiseOpen = false;
    m_host.EnableMenuAndDrawings(true);
    return;
  }
  // A dialog that cannot be made changes nothing.
  if (!m_host.OpenCustomiseDialog()) return;
  // Set only after the dialog was made; otherwise the next call would try to close a dialog that
  // never opened.
  m_customiseOpen = true;
  m_host.EnableMenuAndDrawings(false);
}

void FrameCustomise::CustomiseKeyboard() {
  if (!m_keyboard) return;
  const std::string path = UserAccelKeyPath();
  // The dialog edits m_userKeys itself, not a copy. That is why a cancel has to load the file
  // again to drop the changes.
  if (m_keyboard->Run(m_defaultKeys, m_userKeys, m_commands)) {
    // A failed write is not reported: the keys hold for this run.
    (void)m_userKeys.Save(path);
    // The frame's running keys are built from the table, so an edit takes effect only after this
    // call.
    m_host.RebuildAccelerators(m_userKeys);
    return;
  }
  // A missing file is the empty table the user started from.
  (void)m_userKeys.Load(path);
}

void FrameCustomise::AddCommands(CommandRouter& router) {
  router.Add(kCmdCancelButtonDrag, [this] {
    if (m_host.ButtonDragRunning()) m_host.CancelButtonDrag();
  });
  router.Add(kCmdCustomiseToolBars, [this] { ToggleCustomiseDialog(); });
  // The remainder wraps the modes: 0, 1, 2, 3 and back to 0.
  router.Add(kCmdNextMouseMode, [this] { SetMouseMode((g_customiseMouseMode + 1) % kCustomiseModeCount); });
  router.Add(
      kCmdMouseModeNormal, [this] { SetMouseMode(0); },
      [](CommandState& state) { state.checked = g_customiseMouseMode == 0; });
  // Each of these commands is a switch: with mode 2 on, its command 31008 returns to mode 0, while
  // 31007 goes to mode 1. The loop variable is captured by value, as it is gone when the handlers
  // run.
  for (int mode = 1; mode < kCustomiseModeCount; ++mode) {
    router.Add(
        kCmdMouseModeNormal + static_cast<uint32_t>(mode),
        [this, mode] { SetMouseMode(g_customiseMouseMode == mode ? 0 : mode); },
        [mode](CommandState& state) { state.checked = g_customiseMouseMode == mode; });
  }
  router.Add(kCmdCustomiseKeyboard, [this] { CustomiseKeyboard(); });
  router.AddRange(kCmdStoreToolBarLayout1, kCmdStoreToolBarLayout1 + kToolBarLayoutCount - 1, [this](uint32_t id) {
    const std::string state = m_host.ToolBarState();
    // Ids count from the first of the range and layouts from 1, so 31025 is layout 3.
    const int layout = static_cast<int>(id - kCmdStoreToolBarLayout1) + 1;
    Smp2Ctrl::Store().SetString(ToolBarLayoutKey(layout).c_str(), state.c_str());
  });
  // A layout never stored has nothing to put back: its command waits.
  router.AddRange(
      kCmdApplyToolBarLayout1, kCmdApplyToolBarLayout1 + kToolBarLayoutCount - 1,
      [this](uint32_t id) {
        // Reads the text again when the command runs instead of relying on the update handler, and
        // passes no empty text to the host.
        std::string state;
        Smp2Ctrl::Store().GetString(ToolBarLayoutKey(static_cast<int>(id - kCmdApplyToolBarLayout1) + 1).c_str(),
                                    state);
        // A text that fits no bars leaves them where they are.
        if (!state.empty()) (void)m_host.SetToolBarState(state);
      },
      [](uint32_t id, CommandState& state) {
        // The store is read at each update, so a layout just stored enables its command without
        // further notice.
        std::string stored;
        Smp2Ctrl::Store().GetString(ToolBarLayoutKey(static_cast<int>(id - kCmdApplyToolBarLayout1) + 1).c_str(),
                                    stored);
        state.enabled = !stored.empty();
      });
  router.Add(
      kCmdReformTips,
      [this] {
        // Turning the tips off must also hide one already showing, as the switch alone does not
        // ask the host to remove it.
        const int on = ReformManager::TipSwitch() ? 0 : 1;
        ReformManager::SetTipEnabled(on);
        if (!on) m_host.HideReformTip();
      },
      [](CommandState& state) { state.checked = ReformManager::TipSwitch() != 0; });
  router.Add(
      kCmdScrollBars,
      [this] {
        SetHideScrollBar(!IsHideScrollBar());
        m_host.ApplyChildBars();
      },
      [](CommandState& state) { state.checked = !IsHideScrollBar(); });
  router.Add(
      kCmdTabSheet,
      [this] {
        SetHideTabSheet(!IsHideTabSheet());
        m_host.ApplyChildBars();
      },
      [](CommandState& state) { state.checked = !IsHideTabSheet(); });
  router.Add(
      kCmdMainTitle,
      [this] {
        // The new value is worked out once, since the switch wants "hide" and the caption wants
        // "shown".
        const bool hide = !IsHideMainTitle();
        SetHideMainTitle(hide);
        m_host.SetFrameCaption(!hide);
      },
      [](CommandState& state) { state.checked = !IsHideMainTitle(); });
  router.Add(
      kCmdWindowTitles,
      [this] {
        SetHideChildTitle(!IsHideChildTitle());
        // Read after the flip, so the host gets the new state: from hidden, the switch becomes
        // false and the captions are asked for with true.
        m_host.SetChildCaptions(!IsHideChildTitle());
      },
      [this](CommandState& state) {
        state.checked = !IsHideChildTitle();
        // A maximised window shows no caption of its own to switch.
        state.enabled = !m_host.ActiveChildMaximized();
      });
}
