// The mask managers: the selection options and the type mask of the
// mask tool bar, the colour, line-pattern and pen-width masks with their
// dialogs, the store's hide tables they write (read by a real pick), and a
// getter's Begin switching the managers by its option bits.
#include "commands/mask_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/arg_getter.h"
#include "commands/naro_cmd.h"
#include "commands/reform_manager.h"
#include "commands/search_manager.h"
#include "commands/toolbar_dialogs.h"
#include "document/aperture_search.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/display_masks.h"
#include "store/primitives.h"
#include "tests/commands/manager_fixture.h"
#include "tests/document/view_search_support.h"

namespace {

using managertest::FakeBars;
using managertest::FakeCombo;
using managertest::FakeItem;
using managertest::ManagerFixture;

// The tests press, update and fill tool bar items by their ids through FCmdManager, then check
// three things: the manager's own state, the steps posted to the view, and the store's hide
// tables. Dialogs, menus and bars are fakes installed through global setters as plain pointers, so
// a test that installs a local fake also takes it out again. Rectangle mode, mask switches and
// hide tables are shared state as well, which is why order inside a test matters. Later fixtures
// let a getter's Begin, Stop and Restart drive the same managers, and finally run a real aperture
// search against the colour table.
class PlainCommand : public NaroCmd {
 public:
  PlainCommand() : NaroCmd(false, false) {}
};

// Masks the items it is told to (or unmasks everything) and answers OK.
class FakeItemsDialog : public MaskItemsDialog {
 public:
  // The offered items are copied to seen before they are changed, so a test can check what the
  // manager passed in. Item numbers start at 1 and slot 0 is left as it came. The edit is made
  // even when ok is false, so a cancelled run hands back a changed vector that the manager has to
  // ignore.
  bool Run(MaskItemsKind kind, int, int, std::vector<uint8_t>* masked) override {
    seenKind = kind;
    seen = *masked;
    for (size_t i = 1; i < masked->size(); ++i) (*masked)[i] = 0;
    // Items outside the vector are dropped. With 17 slots the highest usable item is 16, so a
    // request for 17 has no effect.
    for (int item : mask)
      if (item >= 1 && item < static_cast<int>(masked->size())) (*masked)[static_cast<size_t>(item)] = 1;
    return ok;
  }
  // The complete set of items to mask: Run clears the other items, so an empty list unmasks
  // everything offered.
  std::vector<int> mask;
  bool ok = true;
  MaskItemsKind seenKind = MaskItemsKind::kColor;
  std::vector<uint8_t> seen;
};

// Stands in for the popup menu: it keeps the groups it was offered and answers with a preset type,
// where 0 means that nothing was chosen.
class ChoosingMenu : public TypeMaskMenu {
 public:
  int Run(int, int, const std::vector<TypeMaskMenuGroup>& offered) override {
    groups = offered;
    return chosen;
  }
  int chosen = 0;
  std::vector<TypeMaskMenuGroup> groups;
};

// A type of the class table with flag 0x0001 (fixed, out of the mask
// lists) and one without; 0 when the table has none.
int FixedType() {
  // The search starts at 1, which leaves 0 free to mean that no such type exists.
  for (int t = 1; t <= kEntityTypeCount; ++t)
    if (TestClassFlag(t, kClassFlagNotInMaskLists)) return t;
  return 0;
}
// Finds the first type of the group that may appear in the mask lists. A result of 0 means the
// group has nothing to mask, and its button is then expected to be disabled.
int TypeOfGroup(int group) {
  for (int t = 1; t <= kEntityTypeCount; ++t)
    if (GetClassGroup(t) == group && !TestClassFlag(t, kClassFlagNotInMaskLists)) return t;
  return 0;
}

class MaskManagerTest : public ManagerFixture {
 protected:
  MaskManager& Masks() { return manager_->GetMaskManager(); }
};

TEST_F(MaskManagerTest, TheRectangleModeCyclesAndIsKept) {
  EXPECT_EQ(MaskManager::GetRectMode(), 0);
  // Both calls move the stored mode and return the new one: stepping back from 0 wraps to 3, and
  // the step forward from there wraps to 0. The loop below relies on being back at 0.
  EXPECT_EQ(MaskManager::PrevRectMode(), 3);
  EXPECT_EQ(MaskManager::NextRectMode(), 0);
  for (int press = 1; press <= 4; ++press) {
    manager_->RouteCommand(31340);
    // Four modes, so the presses give 1, 2, 3 and then 0 again.
    EXPECT_EQ(MaskManager::GetRectMode(), press % 4);
  }
  const std::vector<std::string> texts = {Jp("内側"), Jp("境内"), Jp("外側"), Jp("境外")};
  // The modes -1 and 4 lie just outside the range and must fall back to the first text.
  for (int mode = -1; mode <= 4; ++mode)
    EXPECT_EQ(MaskManager::GetRectModeText(mode), texts[mode >= 0 && mode <= 3 ? static_cast<size_t>(mode) : 0]);

  manager_->RouteSelect(31340, 2);
  FakeCombo combo;
  manager_->RouteFillList(31340, &combo);
  EXPECT_EQ(combo.rows, texts);
  EXPECT_EQ(combo.selected, 2);
  manager_->RouteSelect(31340, 4);
  EXPECT_EQ(MaskManager::GetRectMode(), 2) << "no fifth row";
  // The button is expected to be enabled while selection is on, and its text then follows the mode
  // chosen from the list.
  Masks().SetSelection(1, 1);
  const FakeItem item = Update(31340);
  EXPECT_EQ(item.enabled, 1);
  EXPECT_EQ(item.text, texts[2]);

  SaveCommandManagerSettings();
  // The mode is overwritten between saving and loading, so the 2 seen afterwards can only come
  // from the settings.
  MaskManager::SetRectMode(0);
  LoadCommandManagerSettings();
  EXPECT_EQ(MaskManager::GetRectMode(), 2);
}

TEST_F(MaskManagerTest, AltInvertsGroupSelectionAndCtrlTheDeselectMode) {
  // The rows fit one rule: selection, multiple and the switch must all be on, and Alt inverts that
  // result. In the last row selection is off, which gives 0, and Alt turns it into 1.
  const struct {
    int selection, multiple, groupSwitch, keys;
    int group;
  } groupCases[] = {
      {1, 1, 1, 0, 1},       {1, 1, 1, kKeyAlt, 0}, {1, 1, 0, 0, 0},
      {1, 1, 0, kKeyAlt, 1}, {1, 0, 1, 0, 0},       {0, 1, 1, kKeyAlt, 1},
  };
  for (const auto& c : groupCases) {
    SCOPED_TRACE(testing::Message() << c.selection << c.multiple << c.groupSwitch << " keys " << c.keys);
    Masks().SetSelection(c.selection, c.multiple);
    // The command only toggles the switch, and the switch keeps its value from row to row, so it
    // is pressed only when it differs from what the row needs.
    if (MaskManager::GetGroupSelectionSwitch() != (c.groupSwitch != 0)) manager_->RouteCommand(31342);
    keys_.keys = c.keys;
    EXPECT_EQ(Masks().IsGroupSelection(), c.group);
  }
  keys_.keys = 0;
  Masks().SetSelection(1, 0);
  EXPECT_EQ(Masks().IsDeselectMode(), 0);
  manager_->RouteCommand(31346);
  EXPECT_EQ(Masks().IsDeselectMode(), 1);
  EXPECT_EQ(Update(31346).checked, 1);
  keys_.keys = kKeyCtrl;
  EXPECT_EQ(Masks().IsDeselectMode(), 0);
  // Ctrl is still held from above. Without a selection the stored mode counts as 0, and the key
  // inverts it to 1 although the button itself is disabled.
  Masks().SetSelection(0, 0);
  EXPECT_EQ(Masks().IsDeselectMode(), 1) << "Ctrl inverts even without a selection";
  EXPECT_EQ(Update(31346).enabled, 0);
}

TEST_F(MaskManagerTest, SelectionButtonsPostTheGettersSteps) {
  // The order of the rows matters for 31347: it is a toggle, so its first press posts the step
  // that turns the restriction on and its second the one that turns it off.
  const struct {
    int id;
    std::vector<int> posts;
  } cases[] = {
      {31341, {kStepReselect}},
      {31343, {kStepChooseByMark}},
      {31344, {kStepSelectAll}},
      {31347, {kStepSameLayerOn}},
      {31347, {kStepSameLayerOff}},
      {31350, {kStepMaskChange}},
      {31360, {kStepMaskChange}},
      {31345, {}},
      {31389, {}},
  };
  for (const auto& c : cases) {
    // A command that posts nothing is still answered with 1, meaning that the manager took it.
    EXPECT_EQ(manager_->RouteCommand(c.id), 1);
    EXPECT_EQ(Posts(), c.posts) << c.id;
  }
}

TEST_F(MaskManagerTest, TheTypeMaskButtonsMaskAndUnmaskAvailableTypes) {
  // The type buttons work only while the type mask is enabled; the end of this test switches it
  // off and expects them disabled.
  Masks().SetTypeMaskEnabled(1);
  const int fixed = FixedType();
  // The class table may have no fixed type, and then these checks are skipped. Where there is one
  // it is masked and unavailable at the same time, two separate properties of a type.
  if (fixed) {
    EXPECT_TRUE(Masks().IsTypeMasked(fixed));
    EXPECT_FALSE(Masks().IsTypeAvailable(fixed));
  }
  const int line = FindTypeByName("line");
  ASSERT_NE(line, 0);
  EXPECT_TRUE(Masks().IsTypeAvailable(line));
  EXPECT_FALSE(Masks().IsTypeMasked(line));
  // Both queries must answer 0 for these type numbers, so their sum is 0 as well.
  EXPECT_EQ(Masks().IsTypeMasked(0) + Masks().IsTypeAvailable(192), 0);

  // 31350: some type pickable, so every available one is masked; the fixed
  // ones stay as they are; the second press makes them pickable again.
  EXPECT_EQ(Update(31350).checked, 1);
  manager_->RouteCommand(31350);
  EXPECT_TRUE(Masks().IsTypeMasked(line));
  EXPECT_EQ(Update(31350).checked, 0);
  manager_->RouteCommand(31350);
  EXPECT_FALSE(Masks().IsTypeMasked(line));
  if (fixed) {
    EXPECT_TRUE(Masks().IsTypeMasked(fixed));
  }

  // The group buttons: groups 3..22, only 3..15 exist.
  for (int id = 31360; id <= 31379; ++id) {
    const int group = id - 31357;
    const FakeItem item = Update(id);
    // A group button is enabled only if its group holds at least one type that is allowed in the
    // mask lists.
    EXPECT_EQ(item.enabled, TypeOfGroup(group) != 0 ? 1 : 0) << id;
    // From 31373 the group number is 31373 - 31357 = 16, one past the last group, so these must be
    // disabled whatever TypeOfGroup says.
    if (id >= 31373) {
      EXPECT_EQ(item.enabled, 0) << id;
    }
  }
  const int group = GetClassGroup(line);
  // The buttons start at group 3 with id 31360. A smaller group would give an id below that range,
  // and the presses below would test nothing.
  ASSERT_GE(group, 3);
  const int id = 31357 + group;
  // The line type is pickable again at this point, so the first press masks its group and the
  // second one frees it.
  manager_->RouteCommand(id);
  EXPECT_TRUE(Masks().IsTypeMasked(line));
  EXPECT_EQ(Update(id).checked, 0);
  manager_->RouteCommand(id);
  EXPECT_FALSE(Masks().IsTypeMasked(line));

  Masks().SetTypeMaskEnabled(0);
  EXPECT_EQ(Update(31350).enabled, 0);
  EXPECT_EQ(Update(id).enabled, 0);
}

TEST_F(MaskManagerTest, TheMaskSwitchesWidenTheTypeMask) {
  const int fixed = FixedType();
  if (!fixed) GTEST_SKIP() << "the class table has no fixed type";
  uint8_t mask[kTypeMaskSize];
  MaskManager::ResetTypeMask(mask);
  // With the switches off a fixed type carries the masked bit alone. Switching All on adds the
  // available bit but keeps the masked one, so the type is offered without becoming pickable by
  // itself.
  EXPECT_EQ(mask[fixed], kTypeMaskMaskedBit);
  SetCmdMaskAll(true);
  MaskManager::ResetTypeMask(mask);
  EXPECT_EQ(mask[fixed], kTypeMaskMaskedBit | kTypeMaskAvailableBit);
  for (int t = 1; t <= kEntityTypeCount; ++t) EXPECT_TRUE(mask[t] & kTypeMaskAvailableBit) << t;

  // A getter's own mask: Easing offers the listed types, All every type.
  uint8_t narrow[kTypeMaskSize];
  // Every type starts masked and not available, so any availability seen below comes from the
  // switches and not from the getter's mask.
  std::memset(narrow, kTypeMaskMaskedBit, sizeof narrow);
  const int line = FindTypeByName("line");
  const struct {
    bool all, easing;
    bool lineAvailable, fixedAvailable;
  } cases[] = {{false, false, false, false}, {false, true, true, false}, {true, false, true, true}};
  for (const auto& c : cases) {
    SetCmdMaskAll(c.all);
    SetCmdMaskEasing(c.easing);
    // The mask is widened while it is loaded, so both switches must be set before this call. Only
    // availability changes: the line type stays masked in all three rows.
    Masks().LoadTypeMask(narrow);
    EXPECT_EQ(Masks().IsTypeAvailable(line), c.lineAvailable ? 1 : 0);
    EXPECT_EQ(Masks().IsTypeAvailable(fixed), c.fixedAvailable ? 1 : 0);
    EXPECT_EQ(Masks().IsTypeMasked(line), 1);
  }

  // The switches come from the Ini store at start-up.
  ResetMaskManagerState();
  SetIniInt("CmdMaskAll", 1);
  SetIniInt("CmdMaskAllMenu", 0);
  LoadCommandManagerSettings();
  EXPECT_TRUE(IsCmdMaskAll());
  EXPECT_FALSE(IsCmdMaskEasing());
  EXPECT_FALSE(IsCmdMaskAllMenu());
}

TEST_F(MaskManagerTest, TheTypeMenuFlipsTheChosenType) {
  const int line = FindTypeByName("line");
  ChoosingMenu menu;
  menu.chosen = line;
  SetTypeMaskMenu(&menu);
  EXPECT_EQ(manager_->RouteToolbarCommand(31350, 10, 20), 1);
  EXPECT_TRUE(Masks().IsTypeMasked(line));
  EXPECT_EQ(Posts(), std::vector<int>{kStepMaskChange});
  // There is one entry per group and groups count from 1, so the entry of a group is found at its
  // number minus 1.
  ASSERT_EQ(menu.groups.size(), 15u);
  const auto& items = menu.groups[static_cast<size_t>(GetClassGroup(line) - 1)].items;
  const auto it = std::find_if(items.begin(), items.end(), [&](const TypeMaskMenuItem& i) { return i.type == line; });
  ASSERT_NE(it, items.end());
  // The check mark shows the state before the choice was applied: the type was pickable when
  // offered and is masked by now.
  EXPECT_TRUE(it->checked) << "pickable when the menu opened";
  // A menu closed without a choice must neither flip a type nor post a step.
  menu.chosen = 0;
  manager_->RouteToolbarCommand(31350, 10, 20);
  EXPECT_TRUE(Masks().IsTypeMasked(line));
  EXPECT_TRUE(Posts().empty());
  SetTypeMaskMenu(nullptr);
  // Without a menu nothing opens.
  manager_->RouteToolbarCommand(31350, 10, 20);
  EXPECT_TRUE(Posts().empty());
}

// Clears the pickable flag of one class and answers OK.
class ClassDialog : public ClassMaskDialog {
 public:
  // The rows are copied before the edit, so the test can look at what the manager offered.
  // Clearing pickable on one row is the user's change, and the answer is OK in every case.
  bool Run(int, int, std::vector<ClassMaskRow>* offered) override {
    rows = *offered;
    for (ClassMaskRow& row : *offered)
      if (row.entityClass == unpick) row.pickable = false;
    return true;
  }
  int unpick = 0;
  std::vector<ClassMaskRow> rows;
};

TEST_F(MaskManagerTest, WithoutTheTypeMenuTheClassDialogMasksWholeClasses) {
  // With this switch off the button opens the class dialog instead of the type menu.
  SetCmdMaskAllMenu(false);
  const int line = FindTypeByName("line");
  ClassDialog dialog;
  dialog.unpick = GetClassBaseType(line);
  // The dialog lists the classes 50 to 93, which makes 44 rows, and the row of a class is found at
  // class - 50. These bounds protect that index.
  ASSERT_GE(dialog.unpick, 50);
  ASSERT_LE(dialog.unpick, 93);
  SetClassMaskDialog(&dialog);
  manager_->RouteToolbarCommand(31350, 0, 0);
  ASSERT_EQ(dialog.rows.size(), 44u);
  EXPECT_EQ(dialog.rows.front().entityClass, 50);
  const ClassMaskRow& row = dialog.rows[static_cast<size_t>(dialog.unpick - 50)];
  EXPECT_TRUE(row.pickable);
  EXPECT_TRUE(row.available);
  EXPECT_TRUE(Masks().IsTypeMasked(line));
  // Only types whose base class lost its pickable flag are masked; arc belongs to another class
  // and stays free.
  EXPECT_FALSE(Masks().IsTypeMasked(FindTypeByName("arc")));
  EXPECT_EQ(Posts(), std::vector<int>{kStepMaskChange});
  SetClassMaskDialog(nullptr);
}

TEST_F(MaskManagerTest, TheColourMaskOffAndOnRestoresTheChosenItems) {
  FakeItemsDialog dialog;
  SetMaskItemsDialog(&dialog);
  ColorMaskManager& colors = manager_->GetColorMaskManager();
  EXPECT_EQ(colors.IsMaskOn(), 0);
  dialog.mask = {5, 200};
  EXPECT_EQ(manager_->RouteToolbarCommand(31351, 0, 0), 1);
  // One slot for each of the 256 colours, plus slot 0, which is not a colour.
  EXPECT_EQ(dialog.seen.size(), 257u);
  EXPECT_EQ(Posts(), std::vector<int>{kStepMaskChange});
  EXPECT_EQ(colors.IsMaskOn(), 1);
  // Slot 0 of the table is the switch for the whole mask; the slots after it hold 1 for a hidden
  // colour. The manager's own items use the opposite sense, where 0 is masked.
  EXPECT_EQ(ColorHideMask[0], 1);
  EXPECT_EQ(ColorHideMask[5], 1);
  EXPECT_EQ(ColorHideMask[6], 0);
  EXPECT_EQ(Update(31351).checked, 1);

  // Switching off clears the table only. The manager keeps its items, and that is how the next
  // press can fill in colours 5 and 200 again.
  manager_->RouteCommand(31351);  // off
  EXPECT_EQ(colors.IsMaskOn(), 0);
  EXPECT_EQ(ColorHideMask[0], 0);
  EXPECT_EQ(ColorHideMask[5], 0);
  EXPECT_EQ(colors.GetItem(5), 0) << "the manager keeps its items";
  manager_->RouteCommand(31351);  // on again
  EXPECT_EQ(ColorHideMask[0], 1);
  for (int c = 1; c <= 256; ++c) EXPECT_EQ(ColorHideMask[c], c == 5 || c == 200 ? 1 : 0) << c;

  // A cancelled dialog changes nothing.
  dialog.ok = false;
  // An empty list would unmask everything if it were accepted, so colour 5 still being hidden
  // shows that the cancelled result was dropped.
  dialog.mask = {};
  manager_->RouteToolbarCommand(31351, 0, 0);
  EXPECT_EQ(ColorHideMask[5], 1);
  // Posts was last read before the two plain presses, so this also shows that they post no step,
  // unlike an accepted dialog.
  EXPECT_TRUE(Posts().empty());
  SetMaskItemsDialog(nullptr);
}

TEST_F(MaskManagerTest, TheLinePatternDialogLeavesTheUnshownPatterns) {
  FakeItemsDialog dialog;
  SetMaskItemsDialog(&dialog);
  LinepatternMaskManager& patterns = manager_->GetLinepatternMaskManager();
  // Pattern 40 is masked directly in the manager because the dialog shows only 1 to 32 and could
  // not reach it.
  patterns.SetItem(40, 0);
  dialog.mask = {};
  manager_->RouteToolbarCommand(31352, 0, 0);
  EXPECT_EQ(dialog.seenKind, MaskItemsKind::kLinePattern);
  EXPECT_EQ(dialog.seen.size(), 33u);
  // The dialog hands back every shown pattern as unmasked. The manager must write back only those
  // it showed, or pattern 40 would lose its mask.
  EXPECT_EQ(patterns.GetItem(40), 0);
  EXPECT_EQ(patterns.IsMaskOn(), 0) << "a masked pattern beyond 32 does not turn the mask on";
  EXPECT_EQ(LineTypeHideMask[0], 0);
  dialog.mask = {3};
  manager_->RouteToolbarCommand(31352, 0, 0);
  EXPECT_EQ(patterns.IsMaskOn(), 1);
  EXPECT_EQ(LineTypeHideMask[3], 1);
  EXPECT_EQ(patterns.GetItem(40), 0);

  // Pen widths show 1..16.
  dialog.mask = {16, 17};
  manager_->RouteToolbarCommand(31353, 0, 0);
  // Item 17 does not fit in these 17 slots, so the fake drops it and the manager's item 17 remains
  // unmasked.
  EXPECT_EQ(dialog.seen.size(), 17u);
  EXPECT_EQ(LineWidthHideMask[16], 1);
  EXPECT_EQ(manager_->GetPenwidthMaskManager().GetItem(17), 1);
  SetMaskItemsDialog(nullptr);
}

TEST_F(MaskManagerTest, SelectionAndMaskBarsFollowTheManager) {
  const struct {
    const char* name;
    int selection, typeMask;
    bool selShown, maskShown;
    std::vector<int> toggled;
  } cases[] = {
      {"both off hide both", 0, 0, true, true, {kEntitySelectToolBar, kMaskToolBar}},
      {"both on show both", 1, 1, false, false, {kEntitySelectToolBar, kMaskToolBar}},
      {"already right", 1, 0, true, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBars bars;
    bars.shown[kEntitySelectToolBar] = c.selShown;
    bars.shown[kMaskToolBar] = c.maskShown;
    SetToolBarsControl(&bars);
    Masks().SetSelection(c.selection, 1);
    Masks().SetTypeMaskEnabled(c.typeMask);
    // Both calls run for each row, and a bar is toggled only when its state differs from what the
    // manager wants. The third row already agrees, so nothing is toggled.
    Masks().AutoHide();
    Masks().AutoShow();
    EXPECT_EQ(bars.toggled, c.toggled);
    // The fake bars live for one pass of the loop, so they are taken out before they are
    // destroyed.
    SetToolBarsControl(nullptr);
  }
  FakeBars bars;
  SetToolBarsControl(&bars);
  // The answer is the bar's earlier state: false the first time, true the second. The second call
  // finds the bar shown, which is why only one toggle is noted.
  EXPECT_FALSE(Masks().ShowMaskToolbar(true));
  EXPECT_TRUE(Masks().ShowMaskToolbar(true));
  EXPECT_EQ(bars.toggled, std::vector<int>{kMaskToolBar});
  SetToolBarsControl(nullptr);
}

// ---- A getter switches the managers -----------------------------------------

class GetterManagersTest : public ManagerFixture {
 protected:
  // The manager and the command are members of the fixture, so they outlive the getters, which are
  // locals of the tests.
  void Bind(ArgGetter& getter) { ASSERT_TRUE(getter.Bind(manager_.get(), &command_)); }
  PlainCommand command_;
};

TEST_F(GetterManagersTest, BeginEnablesTheManagersFromTheOptionBits) {
  // The rows tie option bits to managers: 0x1000 to search, 0x2000 to the type mask, 0x4000 to
  // selection. The reform use is put together from several bits: 0x400 alone gives 0x20, and with
  // 0x100 and 0x200 it becomes 0x31. A maximum of -1 allows several picks.
  const struct {
    const char* name;
    int flags;
    int maximum;
    int typeMask, selection, multiple, search, reformUse, color, pattern, width;
  } cases[] = {
      {"nothing", 0, -1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"search", 0x1000, 1, 0, 0, 0, 1, 0, 0, 0, 0},
      {"reforms", 0x100 | 0x200 | 0x400, 1, 0, 0, 0, 0, 0x31, 0, 0, 0},
      {"angle offset only", 0x400, 1, 0, 0, 0, 0, 0x20, 0, 0, 0},
      {"type mask and a single selection", 0x2000 | 0x4000, 1, 1, 1, 0, 0, 0, 0, 0, 0},
      {"several", 0x4000, -1, 0, 1, 1, 0, 0, 0, 0, 0},
      {"item masks", 0x200000 | 0x800000, 1, 0, 0, 0, 0, 0, 1, 0, 1},
  };
  // The bars are shared by all rows, so Begin must hide what the previous row showed as well as
  // show its own. The search bar of the second row, for example, has to be gone in the third.
  FakeBars bars;
  SetToolBarsControl(&bars);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GetEnts getter;
    Bind(getter);
    getter.m_nFlags = c.flags;
    getter.SetArgCount(0, c.maximum);
    manager_->GetColorMaskManager().Reset(1);
    ASSERT_TRUE(getter.Begin());
    EXPECT_EQ(manager_->GetMaskManager().IsTypeMaskEnabled(), c.typeMask);
    EXPECT_EQ(manager_->GetMaskManager().IsSelectionEnabled(), c.selection);
    EXPECT_EQ(manager_->GetMaskManager().IsGroupSelection(), c.multiple) << "group selection needs several";
    EXPECT_EQ(manager_->GetSearchManager().IsEnabled(), c.search);
    EXPECT_EQ(manager_->GetReformManager().GetUse(), c.reformUse);
    EXPECT_EQ(manager_->GetColorMaskManager().IsEnabled(), c.color);
    EXPECT_EQ(manager_->GetLinepatternMaskManager().IsEnabled(), c.pattern);
    EXPECT_EQ(manager_->GetPenwidthMaskManager().IsEnabled(), c.width);
    EXPECT_EQ(manager_->GetColorMaskManager().IsMaskOn(), 0) << "every colour passes for the new input";
    EXPECT_EQ(ColorHideMask[0], 0);
    // The bars follow.
    EXPECT_EQ(bars.IsShowTB(kSearchToolBar), c.search != 0);
    EXPECT_EQ(bars.IsShowTB(kReformToolBar), c.reformUse != 0);
    EXPECT_EQ(bars.IsShowTB(kMaskToolBar), c.typeMask != 0);
    EXPECT_EQ(bars.IsShowTB(kEntitySelectToolBar), c.selection != 0);
  }
  SetToolBarsControl(nullptr);
}

TEST_F(GetterManagersTest, AMaskedTypeLeavesTheGettersKindsFilter) {
  GetEnts getter;
  Bind(getter);
  getter.m_nFlags = kGetterTypeMask;
  ASSERT_TRUE(getter.SetKinds("line,arc", nullptr));
  const int line = FindTypeByName("line");
  const int arc = FindTypeByName("arc");
  ASSERT_TRUE(getter.Begin());
  MaskManager& masks = manager_->GetMaskManager();
  EXPECT_TRUE(masks.IsTypeAvailable(line));
  EXPECT_FALSE(masks.IsTypeAvailable(FindTypeByName("circle")));

  // The group of lines is masked with its button; the step that follows
  // copies the mask into the getter's filter.
  manager_->RouteCommand(31357 + GetClassGroup(line));
  ASSERT_EQ(Posts(), std::vector<int>{kStepMaskChange});
  // Window messages are only recorded in these tests, so the step is carried out by hand, as the
  // view would do on receiving it.
  getter.OnMaskChange();
  EXPECT_EQ(getter.GetKindsFilter()[line] & kKindMasked, kKindMasked);
  // The button masks a whole group. If arc shared the group of line it would be masked too, so it
  // is checked only when the groups differ.
  if (GetClassGroup(arc) != GetClassGroup(line)) {
    EXPECT_EQ(getter.GetKindsFilter()[arc] & kKindMasked, 0);
  }

  // New kinds of the active getter reach the tool bar at once.
  ASSERT_TRUE(getter.SetKinds("circle", nullptr));
  EXPECT_TRUE(masks.IsTypeAvailable(FindTypeByName("circle")));
  // The new list replaces the old one rather than adding to it.
  EXPECT_FALSE(masks.IsTypeAvailable(line));

  // The copy without a filter is a fresh type mask.
  GetPnts other;
  uint8_t copy[kKindsFilterSize];
  other.CopyKindFilter(copy);
  uint8_t fresh[kTypeMaskSize];
  MaskManager::ResetTypeMask(fresh);
  EXPECT_EQ(std::memcmp(copy, fresh, sizeof copy), 0);
}

TEST_F(GetterManagersTest, StopKeepsTheDeselectModeForRestart) {
  GetEnts getter;
  Bind(getter);
  getter.m_nFlags = kGetterSelectionBar;
  getter.SetArgCount(0, -1);
  ASSERT_TRUE(getter.Begin());
  manager_->RouteCommand(31346);
  ASSERT_EQ(manager_->GetMaskManager().IsDeselectMode(), 1);
  getter.Stop();
  EXPECT_EQ(getter.GetDeselectFlag(), 1);
  // Stop has stored the mode in the getter. Clearing the manager's copy makes sure that the 1
  // found after Restart was put back from there.
  manager_->GetMaskManager().SetDeselectMode(0);
  getter.Restart();
  EXPECT_EQ(manager_->GetMaskManager().IsDeselectMode(), 1);
  // With option 0x4 the restart forgets it; a Begin always does.
  getter.Stop();
  getter.m_nFlags |= kGetterRestartForgetsDeselect;
  getter.Restart();
  EXPECT_EQ(manager_->GetMaskManager().IsDeselectMode(), 0);

  // SetArgCount while active tells the bar whether several may be picked;
  // SetSameLayer the layer restriction.
  getter.SetArgCount(1, 1);
  EXPECT_EQ(Update(31342).enabled, 0);
  // The reference layer is the last selected entity's.
  ArgUnitEnt onLayer7;
  // The third value is the layer, 7, which SetSameLayer then takes as its reference.
  onLayer7.SetEntity(ArgEntityRef{1, 75, 7, 0, 0, 0, 0, 0});
  getter.AddUnit(onLayer7);
  getter.SetSameLayer(true);
  EXPECT_EQ(getter.m_referenceLayer, 7);
  EXPECT_EQ(Update(31347).checked, 1);
  getter.SetSameLayer(false);
  EXPECT_EQ(Update(31347).checked, 0);
}

TEST_F(GetterManagersTest, ShowingTheBarRefreshesTheToolbars) {
  FakeBars bars;
  bars.shown[kSearchToolBar] = true;
  SetToolBarsControl(&bars);
  // The search bar is shown although search is not enabled. A call with false leaves that alone; a
  // call with true brings the bars in line and so hides it.
  manager_->OnShowBar(false);
  EXPECT_TRUE(bars.toggled.empty());
  manager_->OnShowBar(true);
  EXPECT_EQ(bars.toggled, std::vector<int>{kSearchToolBar});
  SetToolBarsControl(nullptr);
}

// ---- The hide tables and a real pick ------------------------------------------

class MaskedPickTest : public ViewSearchTest {
 protected:
  void SetUp() override {
    ViewSearchTest::SetUp();
    canvas_.m_pWindow = &window_;
    db_->AddView(&canvas_);
    manager_ = std::make_unique<FCmdManager>(*db_);
  }
  // The dialog belongs to the test body, so the global pointer to it is cleared here. The manager
  // was built on the drawing and therefore goes before the view is removed and the base class
  // tears the drawing down.
  void TearDown() override {
    SetMaskItemsDialog(nullptr);
    manager_.reset();
    db_->RemoveView(&canvas_);
    ViewSearchTest::TearDown();
  }
  // A sheet line from (0, 10) to (50, 10) in the colour.
  Index* ColouredLine(int32_t color) {
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityMode(e, 0, 1), 0);
    EXPECT_EQ(SetEntityClass(e, 51), 0);
    e->layer = 1;
    PLine line{};
    line.s[1] = line.e[1] = 10;
    line.e[0] = 50;
    EXPECT_EQ(AddSubrecords(e, kKindColor, {&color}), 0);
    EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
    // The entity is committed last, once its class, layer, colour and geometry are in place.
    EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
    return e;
  }
  std::vector<Index*> Pick() {
    std::vector<Index*> all;
    uint64_t number = 0;
    int primitive = 0;
    Index* entity = nullptr;
    // A first argument of 0 starts the search at (20, 10), which lies on both lines, and 1 asks
    // for the next hit. Any status other than 0 ends the loop, and the limit of 10 stops a search
    // that would never end.
    for (DbStatus s = FindEntityInAperture(0, 20, 10, 1, 8, &number, &primitive, &entity, TessellationSettings{});
         s == 0 && all.size() < 10;
         s = FindEntityInAperture(1, 20, 10, 1, 8, &number, &primitive, &entity, TessellationSettings{}))
      all.push_back(entity);
    return all;
  }
  managertest::StandInWindow window_;
  ViewCanvas canvas_;
  std::unique_ptr<FCmdManager> manager_;
};

TEST_F(MaskedPickTest, AMaskedColourCannotBePicked) {
  Index* red = ColouredLine(5);
  Index* blue = ColouredLine(7);
  // The two lines coincide, and the one created later is found first.
  EXPECT_EQ(Pick(), (std::vector<Index*>{blue, red}));
  FakeItemsDialog dialog;
  dialog.mask = {5};
  SetMaskItemsDialog(&dialog);
  manager_->RouteToolbarCommand(31351, 0, 0);
  EXPECT_EQ(Pick(), std::vector<Index*>{blue});
  // The plain button switches the mask off and on without opening the dialog, and the search
  // follows the table each time.
  manager_->RouteCommand(31351);
  EXPECT_EQ(Pick(), (std::vector<Index*>{blue, red})) << "mask off";
  manager_->RouteCommand(31351);
  EXPECT_EQ(Pick(), std::vector<Index*>{blue}) << "mask on again";
}

}  // namespace
