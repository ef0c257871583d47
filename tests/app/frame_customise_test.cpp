/*
 * Sends menu commands and combo choices to FrameCustomise and checks the mouse mode, the window
 * design switches, the tip switch, the customise dialog, the keyboard table and the stored tool
 * bar layouts. The fixture registers the object with a CommandRouter, so OnCommand runs a command
 * and Update reports whether its menu item is checked or enabled. What the frame would have to do
 * arrives at a recording host as a line in calls. Mode and switches are process-wide state, so the
 * fixture resets it before and after each test.
 */
#include "app/frame_customise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_frame_bars.h"
#include "app/naro_view.h"
#include "app/process_state.h"
#include "commands/reform_manager.h"
#include "commands/toolbar_ui.h"
#include "platform/accel_key_table.h"
#include "platform/cmd_ctrl.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/app/listed_combo.h"
#include "tests/support/temp_folder.h"

namespace {

class FrameRecordingCustomiseHost : public FrameCustomiseHost {
 public:
  std::vector<std::string> calls;
  bool maximized = false;
  bool dragging = false;
  bool dialogOpens = true;
  void ShowCursorTip(const char* text) override { calls.push_back("tip " + SjisToUtf8(text)); }
  void ApplyChildBars() override { calls.push_back("bars"); }
  void SetFrameCaption(bool shown) override { calls.push_back(shown ? "caption on" : "caption off"); }
  void SetChildCaptions(bool shown) override { calls.push_back(shown ? "titles on" : "titles off"); }
  bool ActiveChildMaximized() override { return maximized; }
  bool ButtonDragRunning() override { return dragging; }
  void CancelButtonDrag() override { calls.push_back("cancel drag"); }
  void HideReformTip() override { calls.push_back("hide reform tip"); }
  bool OpenCustomiseDialog() override {
    calls.push_back(dialogOpens ? "open" : "open failed");
    return dialogOpens;
  }
  void CloseCustomiseDialog() override { calls.push_back("close"); }
  void EnableMenuAndDrawings(bool enable) override { calls.push_back(enable ? "enable" : "disable"); }
  void RebuildAccelerators(const AccelKeyTable& user) override {
    calls.push_back("accelerators " + std::to_string(user.Keys().size()));
  }
};

// Adds a key to the user's table and answers as scripted.
class ScriptedKeyboardDialog : public KeyboardCustomiseDialog {
 public:
  bool answer = true;
  // The key is set before the answer is given, so a cancelled dialog has changed the user's table
  // too and the caller must undo it.
  bool Run(const AccelKeyTable&, AccelKeyTable& user, const CmdCtrl&) override {
    user.Set({kAccelCtrl, 'Q', 32400});
    return answer;
  }
};

class FrameCustomiseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetSettingsHomeForTest(home.path().c_str());
    // The settings home and string 11 both lead to the temporary folder, so AccelKey.tb is saved
    // and looked for there.
    RegCtrl::SetRegString(11, (home.path() + "/").c_str());
    customise.AddCommands(router);
  }
  void TearDown() override { ResetProcessState(); }

  TempFolder home;
  FrameRecordingCustomiseHost host;
  AccelKeyTable defaults;
  AccelKeyTable user;
  CmdCtrl commands;
  ScriptedKeyboardDialog keyboard;
  // Must stay below the members it is given: they are constructed in declaration order, and it
  // works on the fixture's own user table, not on a copy.
  FrameCustomise customise{host, defaults, user, commands, &keyboard};
  CommandRouter router;
};

TEST_F(FrameCustomiseTest, MouseModeCommandsStepSetAndToggleBack) {
  const struct {
    std::vector<uint32_t> commands;
    int mode;
  } cases[] = {
      {{kCmdMouseModePan}, 1},
      {{kCmdMouseModePan, kCmdMouseModePan}, 0},
      {{kCmdMouseModeZoomWindow, kCmdMouseModeZoomDrag}, 2},
      {{kCmdMouseModeZoomWindow, kCmdNextMouseMode}, 0},
      {{kCmdNextMouseMode, kCmdNextMouseMode}, 2},
      {{kCmdMouseModeZoomDrag, kCmdMouseModeNormal}, 0},
  };
  for (const auto& c : cases) {
    // A mode's own command sent while that mode is on returns to 0, so each row needs a known
    // start. The next command counts up from 0 to 1 and 2, and wraps from 3 back to 0.
    customise.SetMouseMode(0);
    for (uint32_t id : c.commands) EXPECT_TRUE(router.OnCommand(id));
    EXPECT_EQ(FrameMouseMode(), c.mode);
    for (uint32_t id = kCmdMouseModeNormal; id <= kCmdMouseModeZoomWindow; ++id)
      EXPECT_EQ(router.Update(id).checked, id - kCmdMouseModeNormal == static_cast<uint32_t>(c.mode)) << id;
  }
  host.calls.clear();
  // The last row left mode 0, so this turns panning on rather than off. 4 and -1 are refused
  // without a tip, which is why the call list holds one entry.
  router.OnCommand(kCmdMouseModePan);
  customise.SetMouseMode(4);
  customise.SetMouseMode(-1);
  EXPECT_EQ(FrameMouseMode(), 1);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"tip パーン"}));
}

TEST_F(FrameCustomiseTest, MouseModeComboShowsTheNamesAndTakesOnlyItsIndexes) {
  customise.SetMouseMode(2);
  ListedCombo combo;
  EXPECT_TRUE(customise.FillCombo(kCmdNextMouseMode, combo));
  EXPECT_EQ(combo.rows, (std::vector<std::string>{"通常", "パーン", "ストレッチ", "矩形拡大"}));
  EXPECT_EQ(combo.selected, 2);
  ListedCombo other;
  EXPECT_FALSE(customise.FillCombo(31046, other));
  EXPECT_EQ(other.selected, -2);
  // The rows build on each other. An index outside 0 to 3 keeps the mode, yet the answer is true,
  // because it tells whether the id belongs to this combo.
  const struct {
    int index;
    int mode;
  } cases[] = {{4, 2}, {-1, 2}, {3, 3}, {0, 0}};
  customise.SetMouseMode(2);
  for (const auto& c : cases) {
    EXPECT_TRUE(customise.SelectCombo(kCmdNextMouseMode, c.index));
    EXPECT_EQ(FrameMouseMode(), c.mode) << c.index;
  }
  EXPECT_FALSE(customise.SelectCombo(31046, 1));
}

TEST_F(FrameCustomiseTest, WindowDesignSwitchesFlipAndRearrangeTheWindows) {
  // At start: scroll bars hidden, the rest shown.
  EXPECT_FALSE(router.Update(kCmdScrollBars).checked);
  for (uint32_t id : {kCmdTabSheet, kCmdMainTitle, kCmdWindowTitles}) EXPECT_TRUE(router.Update(id).checked) << id;
  // A checked item means shown while the IsHide functions mean hidden, so one flip shows the
  // scroll bars and hides the other three. Scroll bars and tab sheet use the same host call, hence
  // "bars" twice.
  for (uint32_t id : {kCmdScrollBars, kCmdTabSheet, kCmdMainTitle, kCmdWindowTitles}) router.OnCommand(id);
  EXPECT_FALSE(IsHideScrollBar());
  EXPECT_TRUE(IsHideTabSheet());
  EXPECT_TRUE(IsHideMainTitle());
  EXPECT_TRUE(IsHideChildTitle());
  EXPECT_EQ(host.calls, (std::vector<std::string>{"bars", "bars", "caption off", "titles off"}));
  router.OnCommand(kCmdMainTitle);
  EXPECT_FALSE(IsHideMainTitle());
  // A maximised drawing window has no caption of its own: 31036 waits.
  host.maximized = true;
  EXPECT_FALSE(router.Update(kCmdWindowTitles).enabled);
  EXPECT_FALSE(router.OnCommand(kCmdWindowTitles));
  EXPECT_TRUE(IsHideChildTitle());
  host.maximized = false;
  EXPECT_TRUE(router.Update(kCmdWindowTitles).enabled);
}

TEST_F(FrameCustomiseTest, ReformTipSwitchFlipsAndItsTipGoesWhenOff) {
  ReformManager::SetTipEnabled(1);
  EXPECT_TRUE(router.Update(kCmdReformTips).checked);
  router.OnCommand(kCmdReformTips);
  EXPECT_EQ(ReformManager::TipSwitch(), 0);
  EXPECT_FALSE(router.Update(kCmdReformTips).checked);
  router.OnCommand(kCmdReformTips);
  EXPECT_EQ(ReformManager::TipSwitch(), 1);
  // Two flips give one call: turning the tips on hides nothing.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"hide reform tip"}));
}

TEST_F(FrameCustomiseTest, CustomiseDialogGreysTheMenusUntilTheSecondCommand) {
  host.dialogOpens = false;
  router.OnCommand(kCmdCustomiseToolBars);
  EXPECT_FALSE(customise.CustomiseDialogOpen());
  host.dialogOpens = true;
  router.OnCommand(kCmdCustomiseToolBars);
  EXPECT_TRUE(customise.CustomiseDialogOpen());
  router.OnCommand(kCmdCustomiseToolBars);
  EXPECT_FALSE(customise.CustomiseDialogOpen());
  // A failed open neither disables the menus nor counts as open, so the next command tries again.
  // Disabling follows a successful open, and enabling follows the close.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"open failed", "open", "disable", "close", "enable"}));
  // Esc's drag cancel acts only on a running drag.
  host.calls.clear();
  router.OnCommand(kCmdCancelButtonDrag);
  host.dragging = true;
  router.OnCommand(kCmdCancelButtonDrag);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"cancel drag"}));
}

TEST_F(FrameCustomiseTest, KeyboardDialogSavesOnOkAndCancelReloadsTheFile) {
  router.OnCommand(kCmdCustomiseKeyboard);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"accelerators 1"}));
  AccelKeyTable saved;
  ASSERT_TRUE(saved.Load(home.File("AccelKey.tb")));
  EXPECT_EQ(saved.GetAccelKeyName(32400), "Ctrl+Q");

  // Cancel: the dialog's change goes, the file's keys come back.
  user.Clear();
  // This key is in memory but not in the file. Cancel puts the file's keys in place of the whole
  // table, so it goes together with the dialog's change. The accelerators are not rebuilt, and
  // calls keeps its one entry.
  user.Set({0, 0x70, 57667});
  keyboard.answer = false;
  user.Remove(kAccelCtrl, 'Q');
  router.OnCommand(kCmdCustomiseKeyboard);
  EXPECT_EQ(user.Keys(), saved.Keys());
  EXPECT_EQ(host.calls.size(), 1u);
  // Nothing saved yet: cancel leaves the empty table the user started with.
  std::remove(home.File("AccelKey.tb").c_str());
  router.OnCommand(kCmdCustomiseKeyboard);
  EXPECT_TRUE(user.Empty());
}

}  // namespace

namespace {

class LayoutCustomiseHost : public FrameRecordingCustomiseHost {
 public:
  std::string state = "first";
  std::vector<std::string> applied;
  std::string ToolBarState() override { return state; }
  bool SetToolBarState(const std::string& text) override {
    applied.push_back(text);
    return true;
  }
};

TEST_F(FrameCustomiseTest, ToolBarLayoutsAreKeptAndPutBackByNumber) {
  LayoutCustomiseHost layouts;
  // A second object with its own host and router, because the fixture's router leads to the
  // fixture's object.
  FrameCustomise frame(layouts, defaults, user, commands, nullptr);
  CommandRouter own;
  frame.AddCommands(own);
  // Nothing kept yet: the five apply commands wait.
  for (int n = 0; n < kToolBarLayoutCount; ++n) EXPECT_FALSE(own.Update(kCmdApplyToolBarLayout1 + n).enabled) << n;
  // Layout numbers in the keys start at 1 while the command offsets start at 0: offset 1 is stored
  // under ToolBarLayoutKey(2). Applying layout 1, which was not stored, answers false and reaches
  // no host.
  EXPECT_TRUE(own.OnCommand(kCmdStoreToolBarLayout1 + 1));
  layouts.state = "second";
  EXPECT_TRUE(own.OnCommand(kCmdStoreToolBarLayout1 + 4));
  std::string kept;
  Smp2Ctrl::Store().GetString(ToolBarLayoutKey(2).c_str(), kept);
  EXPECT_EQ(kept, "first");
  EXPECT_FALSE(own.OnCommand(kCmdApplyToolBarLayout1));
  EXPECT_TRUE(own.OnCommand(kCmdApplyToolBarLayout1 + 4));
  EXPECT_TRUE(own.OnCommand(kCmdApplyToolBarLayout1 + 1));
  EXPECT_EQ(layouts.applied, (std::vector<std::string>{"second", "first"}));
  // 31033 lies past the ten.
  EXPECT_EQ(kCmdApplyToolBarLayout1 + kToolBarLayoutCount, kCmdScrollBars);
}

}  // namespace
