// The setting drop-downs: the mode drop-down's choice among the offered
// modes, what a change posts with and without a running command, and the
// lists, choices and shown texts of the colour, line-pattern, pen-width
// and pipe-size drop-downs.
#include "commands/trigger_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/cmd_manager.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "handover/core_tables.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "tests/commands/trigger_fixture.h"

namespace {

using triggertest::HearingCommand;
using triggertest::RecordingCombo;
using triggertest::RecordingItem;
using triggertest::TriggerTest;

// ---- The mode drop-down on its own ---------------------------------------------------------------

TEST(TriggerModeTest, TheCurrentModeFollowsTheOfferedModesAndTheUsersLastChoice) {
  // One row sets up an optional earlier choice, then offers a new set of mode bits and names the
  // mode that must become current.
  struct Case {
    const char* name;
    int choiceOffered;  // the user first chose the mode at `choiceIndex` among these (0: no choice)
    int choiceIndex;
    int offered;
    int expected;
  };
  // choiceIndex counts the offered bits from the lowest up: among 4 | 8, index 0 is mode 4 and
  // index 1 is mode 8. In the row "drawing side prefers 8, 16, 4" the user thus picks 8 first;
  // when 4 | 16 is offered next, 8 is gone and 16 wins over 4. Without that choice the model side
  // would prefer 4.
  const Case cases[] = {
      {"model side picks the plain model mode", 0, 0, 1 | 2 | 4, 4},
      {"of 1 and 2 the view-only one at first", 0, 0, 1 | 2, 1},
      {"one mode is the current one", 0, 0, 16, 16},
      {"nothing offered", 0, 0, 0, 0},
      {"model side before the drawing", 0, 0, 4 | 8, 4},
      {"after choosing the drawing", 4 | 8, 1, 4 | 8, 8},
      {"after choosing the model", 4 | 8, 0, 4 | 8, 4},
      {"drawing side prefers 8, 16, 4", 4 | 8, 1, 4 | 16, 16},
      {"drawing side: the remembered of 1 and 2", 1 | 8, 1, 1 | 2, 1},
      {"after choosing the shared view", 1 | 2, 1, 1 | 2, 2},
      {"the plain model mode before the view modes", 1 | 2, 1, 1 | 2 | 4, 4},
      {"after choosing the shared view, the drawing offered too", 1 | 2, 1, 1 | 2 | 8, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trgr_Mode mode;
    // The earlier choice goes through OnSelect, as a click in the list would, because the side and
    // the view mode it leaves behind decide the later rows.
    if (c.choiceOffered != 0) {
      mode.SetModes(c.choiceOffered);
      mode.OnSelect(kTriggerMode, c.choiceIndex);
    }
    // The second offer replaces the first one; what carries over is the memory of the choice, not
    // the old mode bits.
    mode.SetModes(c.offered);
    EXPECT_EQ(mode.GetMode(), c.expected);
    // The drop-down is enabled as soon as one mode is offered, even if there is nothing to choose
    // between.
    EXPECT_EQ(mode.IsEnable(), c.offered != 0);
  }
}

// ChooseMode answers with the mode that is current afterwards, so a refused request shows as the
// old mode: 3 is two bits at once and leaves 8 in place, and 8 is refused once only 4 is offered.
TEST(TriggerModeTest, ChooseModeTakesOnlyAnOfferedSingleMode) {
  Trgr_Mode mode;
  mode.SetModes(0x3f);  // masked to 0x1f
  EXPECT_EQ(mode.GetAvailable(), 0x1f);
  EXPECT_EQ(mode.ChooseMode(8), 8);
  EXPECT_TRUE(mode.IsDrawMode());
  EXPECT_EQ(mode.ChooseMode(3), 8);
  mode.SetModes(4);
  EXPECT_EQ(mode.ChooseMode(8), 4);
  EXPECT_TRUE(mode.IsModelMode());
  // Mode 16 counts as neither model nor drawing, so the two queries are not each other's opposite.
  mode.SetModes(16);
  EXPECT_FALSE(mode.IsModelMode());
  EXPECT_FALSE(mode.IsDrawMode());
}

// ---- Changes and what they post ------------------------------------------------------------------

TEST_F(TriggerTest, ModeListChoicesAndReselectingTheCurrentModePostsNothing) {
  // Three modes are offered and none has been chosen yet, so the plain model mode 4 is current.
  // The list runs from the lowest bit up, 1, 4, 8, which puts mode 4 at index 1.
  manager_->SetDrawingModes(1 | 4 | 8, 0, 0);
  RecordingCombo combo;
  manager_->TriggerFillList(kTriggerMode, &combo);
  EXPECT_EQ(combo.strings, (std::vector<std::string>{"モデル(ビュー専)", "モデル", "ドロー"}));
  EXPECT_EQ(combo.selection, 1);
  RecordingItem item(kTriggerMode);
  manager_->TriggerUpdate(item);
  EXPECT_EQ(item.text, "モデル");
  EXPECT_TRUE(item.enabled);

  // Index 1 is the mode already current, so nothing may be posted; index 2 is mode 8 and posts the
  // mode step.
  manager_->TriggerSelect(kTriggerMode, 1);
  EXPECT_TRUE(Pump().empty());
  manager_->TriggerSelect(kTriggerMode, 2);
  EXPECT_EQ(Pump(), (std::vector<int>{kStepModeChange}));
  EXPECT_EQ(manager_->GetDrawingMode(), 8);
  EXPECT_EQ(manager_->GetLastTrigger(), kTriggerMode);
  // The waiting selection input takes the chosen mode.
  EXPECT_EQ(manager_->GetDefaultCommand()->GetEntityGetter().GetInputTarget(), 8);
  manager_->TriggerUpdate(item);
  EXPECT_EQ(item.text, "ドロー");
}

TEST_F(TriggerTest, AChangeStartsTheSettingCommandWhenIdleAndTellsARunningCommand) {
  struct Case {
    int id;
    int idlePost;  // 0: nothing
    int busyPost;
    int bits;  // what the running command hears
  };
  // The table is run twice, first idle and then with a main command. The mode row posts the same
  // step both times. Its bits of 0 and those of 31409 are not compared, since the check of heard
  // applies to option changes alone.
  const Case cases[] = {
      {kTriggerLayer, kSetLayerCommand, kStepOptionChange, 0x1},
      {kTriggerColor, kSetColorCommand, kStepOptionChange, 0x100},
      {kTriggerLinePattern, kSetLinePatternCommand, kStepOptionChange, 0x200},
      {kTriggerPenWidth, kSetPenWidthCommand, kStepOptionChange, 0x400},
      {kTriggerMode, kStepModeChange, kStepModeChange, 0},
      {kTriggerLayerGroup, 0, kStepOptionChange, 0x10},
      {kTriggerKanSize1, kSetKanSize1Command, kStepOptionChange, 0x2000},
      {kTriggerKanSize2, kSetKanSize2Command, kStepOptionChange, 0x4000},
      {31408, 0, kStepOptionChange, 0x10000},
      {31409, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // SelectTrigger reports a change without altering a value, so the loop tests the posting apart
    // from the lists.
    manager_->SelectTrigger(c.id);
    EXPECT_EQ(manager_->GetLastTrigger(), c.id);
    // Pump also hands the posted id back to the manager, so the checks below see the state after
    // the setting command was tried.
    EXPECT_EQ(Pump(), c.idlePost ? std::vector<int>{c.idlePost} : std::vector<int>{});
    // The setting commands have no class: they end without a word and the
    // default command keeps its input.
    EXPECT_TRUE(messages_->FailTextsUtf8().empty());
    EXPECT_EQ(manager_->GetActiveCommand(), manager_->GetDefaultCommand());
  }
  // From here the same selections must reach the running command instead of starting a setting
  // command.
  StartHearing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The list is shared and grows with each notification; without clearing it the comparison with
    // a single entry would fail from the second option change on.
    HearingCommand::heard.clear();
    manager_->SelectTrigger(c.id);
    EXPECT_EQ(Pump(), c.busyPost ? std::vector<int>{c.busyPost} : std::vector<int>{});
    if (c.busyPost == kStepOptionChange) {
      EXPECT_EQ(HearingCommand::heard, std::vector<int>{c.bits});
      EXPECT_EQ(manager_->GetLastTrigger(), c.id);
    }
  }
}

TEST_F(TriggerTest, AColourChosenWhileACommandRunsReachesIt) {
  RecordingCombo combo(ToolbarComboKind::kColor);
  manager_->TriggerFillList(kTriggerColor, &combo);
  // The list index is the colour number itself, because row 0 is the layer's colour and colour n
  // stands at row n.
  manager_->TriggerSelect(kTriggerColor, 7);
  EXPECT_EQ(Pump(), (std::vector<int>{kSetColorCommand}));
  EXPECT_EQ(manager_->GetCurColor(), 7);
  StartHearing();
  // The value is set in both states; only the post differs. Idle gives the colour command, and now
  // the option step, which the command hears as bit 0x100.
  manager_->TriggerSelect(kTriggerColor, 9);
  EXPECT_EQ(Pump(), (std::vector<int>{kStepOptionChange}));
  EXPECT_EQ(manager_->GetLastTrigger(), kTriggerColor);
  EXPECT_EQ(HearingCommand::heard, std::vector<int>{0x100});
  EXPECT_EQ(manager_->GetCurColor(), 9);
}

TEST_F(TriggerTest, IdsWithoutADropDownAnswerHandledAndDoNothing) {
  RecordingCombo combo;
  RecordingItem item(31408, &combo);
  // 1 means handled: an id without a drop-down is accepted and ignored, while OnCommand answers 0
  // for the colour trigger.
  EXPECT_EQ(manager_->TriggerFillList(31408, &combo), 1);
  EXPECT_EQ(manager_->TriggerEdit(31408, "5"), 1);
  EXPECT_EQ(manager_->TriggerSelect(31408, 2), 1);
  EXPECT_EQ(manager_->TriggerUpdate(item), 1);
  EXPECT_EQ(Triggers().OnCommand(31408), 1);
  EXPECT_EQ(Triggers().OnCommand(kTriggerColor), 0);
  // The starting values of the recorders are still there, which shows that neither the combo nor
  // the item was touched.
  EXPECT_EQ(combo.selection, -2);
  EXPECT_EQ(item.text, "unset");
  EXPECT_TRUE(Pump().empty());
  // Typed text is only the pipe sizes' to take.
  EXPECT_EQ(manager_->TriggerEdit(kTriggerColor, "5"), 0);
  EXPECT_EQ(manager_->GetCurColor(), 0);
}

// ---- Colour, line pattern, pen width -------------------------------------------------------------

TEST_F(TriggerTest, TheColourListStartsWithTheLayersColour) {
  // Layer 1 gets colour 5 and becomes current, so that row 0 must show the display colour of 5
  // rather than one of its own.
  db_.SetLayerColor(1, 5);
  manager_->SetCurLayer(1);
  manager_->SetCurColor(12);
  RecordingCombo combo(ToolbarComboKind::kColor);
  manager_->TriggerFillList(kTriggerColor, &combo);
  // One row for the layer's colour and 256 for the colours 1 to 256.
  ASSERT_EQ(combo.colors.size(), 257u);
  EXPECT_EQ(combo.colors[0].number, 0);
  EXPECT_EQ(combo.colors[0].name, "レイヤー色");
  EXPECT_EQ(combo.colors[0].color, ColorPalette::GetDispColor(5));
  EXPECT_EQ(combo.colors[256].number, 256);
  EXPECT_EQ(combo.colors[256].color, ColorPalette::GetDispColor(256));
  EXPECT_EQ(combo.selection, 12);

  struct Choice {
    int index;
    int color;
  };
  // Valid indexes are 0 to 256. After 256 the index 257 brings the colour back to 0, so an index
  // out of range resets the choice and does not keep the old one. The last choice, 3, shows that
  // selecting still works afterwards.
  for (const Choice& c : {Choice{0, 0}, Choice{256, 256}, Choice{257, 0}, Choice{-1, 0}, Choice{3, 3}}) {
    SCOPED_TRACE(c.index);
    manager_->TriggerSelect(kTriggerColor, c.index);
    EXPECT_EQ(manager_->GetCurColor(), c.color);
  }
  // With colour 0 the shown entry has to be looked up through the layer, giving number 0 but the
  // display colour of 5.
  manager_->SetCurColor(0);
  manager_->EnableColorTrigger(true);
  RecordingItem item(kTriggerColor, &combo);
  manager_->TriggerUpdate(item);
  EXPECT_EQ(combo.shownColor.number, 0);
  EXPECT_EQ(combo.shownColor.name, "レイヤー色");
  EXPECT_EQ(combo.shownColor.color, ColorPalette::GetDispColor(5));
  EXPECT_TRUE(item.enabled);
  // A control that is no colour drop-down is disabled.
  RecordingCombo plain;
  RecordingItem other(kTriggerColor, &plain);
  // Set to true beforehand, so that the false below can only come from the update.
  other.enabled = true;
  manager_->TriggerUpdate(other);
  EXPECT_FALSE(other.enabled);
}

TEST_F(TriggerTest, LinePatternAndPenWidthListsAndTexts) {
  RecordingCombo patterns;
  manager_->SetCurLinePattern(3);
  manager_->TriggerFillList(kTriggerLinePattern, &patterns);
  // Row 0 stands for the layer's pattern, followed by the patterns 1 to 32.
  ASSERT_EQ(patterns.strings.size(), 33u);
  EXPECT_EQ(patterns.strings[0], "0: レイヤーラインパターン");
  EXPECT_EQ(patterns.strings[2], "2: " + SjisToUtf8(ApplicationLinePattern().GetPatternName(2)));
  EXPECT_EQ(patterns.selection, 3);
  // The last row is 32, so 33 is out of range and sets the pattern back from 3 to 0.
  manager_->TriggerSelect(kTriggerLinePattern, 33);
  EXPECT_EQ(manager_->GetCurLinePattern(), 0);
  RecordingItem patternItem(kTriggerLinePattern);
  manager_->TriggerUpdate(patternItem);
  EXPECT_EQ(patternItem.text, "0: レイヤーラインパターン");
  EXPECT_FALSE(patternItem.enabled);

  RecordingCombo widths;
  manager_->TriggerFillList(kTriggerPenWidth, &widths);
  // Row 0 for the layer's pen and the widths 1 to 16.
  ASSERT_EQ(widths.strings.size(), 17u);
  EXPECT_EQ(widths.strings[0], "0: レイヤーペン");
  EXPECT_EQ(widths.strings[16], "16: " + SjisToUtf8(ApplicationPenWidth().GetWidthName(16)));
  EXPECT_EQ(widths.selection, 0);
  manager_->TriggerSelect(kTriggerPenWidth, 4);
  EXPECT_EQ(manager_->GetCurPenWidth(), 4);
  manager_->EnablePenWidthTrigger(true);
  RecordingItem widthItem(kTriggerPenWidth);
  manager_->TriggerUpdate(widthItem);
  EXPECT_EQ(widthItem.text, "4: " + SjisToUtf8(ApplicationPenWidth().GetWidthName(4)));
  EXPECT_TRUE(widthItem.enabled);
  // Nothing was pumped until now, so both posts appear in order. The pattern command is among them
  // although its index was out of range: that selection still changed the value to 0.
  EXPECT_EQ(Pump(), (std::vector<int>{kSetLinePatternCommand, kSetPenWidthCommand}));
}

// ---- Pipe sizes ----------------------------------------------------------------------------------

TEST_F(TriggerTest, PipeSizeTextsAndEnablingByKind) {
  struct Case {
    int kind;
    double size1, size2;
    const char* text1;
    bool enabled1;
    const char* text2;
    bool enabled2;
  };
  // The kind decides the suffix and whether a second size exists; only kinds 2 and 3 have one
  // here. A negative size gives an empty text but leaves the item enabled, as with kind 3 and 300,
  // -1. Kind 6 shows the bare number, 12.5, and the kinds -1 and 0 show it too but disabled.
  const Case cases[] = {
      {1, 25, 10, "25A", true, "", false},       {4, 25, 10, "25φ", true, "", false},
      {5, 25, 10, "25φ", true, "", false},       {2, 20, 15, "20(ｶﾞｽ)", true, "15(液)", true},
      {3, 300, 200, "300W", true, "200H", true}, {3, 300, -1, "300W", true, "", true},
      {1, -1, 10, "", true, "", false},          {6, 12.5, 10, "12.5", true, "", false},
      {-1, 25, 10, "25", false, "", false},      {0, 25, 10, "25", false, "", false},
  };
  // The common switch must be on, or the kind could not enable either item.
  manager_->EnableKanSizeTrigger(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Kinds 1 and 3 occur twice, so the size is traced as well to tell the rows apart.
    SCOPED_TRACE(c.size1);
    manager_->SetKanSizeValue(c.size1, c.size2, c.kind);
    // New items for each row start with the text "unset", so an expected empty text must have been
    // written by the update.
    RecordingItem first(kTriggerKanSize1);
    RecordingItem second(kTriggerKanSize2);
    manager_->TriggerUpdate(first);
    manager_->TriggerUpdate(second);
    EXPECT_EQ(first.text, c.text1);
    EXPECT_EQ(first.enabled, c.enabled1);
    EXPECT_EQ(second.text, c.text2);
    EXPECT_EQ(second.enabled, c.enabled2);
  }
  // The switch overrules the kind: kind 1 with size 25 was enabled in the first row and is
  // disabled now.
  manager_->EnableKanSizeTrigger(false);
  manager_->SetKanSizeValue(25, 10, 1);
  RecordingItem first(kTriggerKanSize1);
  manager_->TriggerUpdate(first);
  EXPECT_FALSE(first.enabled);
}

TEST_F(TriggerTest, PipeSizesAreTypedOrChosenFromTheKindsTable) {
  SetKanSizeRows(1, {15, 20, 25});
  SetKanSizeRows(2, {6.35, 9.52});
  // 20 is the second row of table 1, hence selection 1 below.
  manager_->SetKanSizeValue(20, 9.52, 1);
  RecordingCombo combo;
  manager_->TriggerFillList(kTriggerKanSize1, &combo);
  EXPECT_EQ(combo.strings, (std::vector<std::string>{"15", "20", "25"}));
  EXPECT_EQ(combo.selection, 1);
  // Index 2 sets the size to 25. Index 3 lies past the three rows and leaves 25, yet each of the
  // two calls posts the command.
  manager_->TriggerSelect(kTriggerKanSize1, 2);
  manager_->TriggerSelect(kTriggerKanSize1, 3);  // no such row: the size stays, the change is told
  double size1 = 0;
  double size2 = 0;
  int kind = 0;
  manager_->GetKanSizeValue(&size1, &size2, &kind);
  EXPECT_EQ(size1, 25);
  EXPECT_EQ(Pump(), (std::vector<int>{kSetKanSize1Command, kSetKanSize1Command}));

  // Kind 5 offers table 2; the second size is selected by its own value.
  manager_->SetKanSizeValue(25, 9.52, 5);
  manager_->TriggerFillList(kTriggerKanSize2, &combo);
  EXPECT_EQ(combo.strings, (std::vector<std::string>{"6.35", "9.52"}));
  EXPECT_EQ(combo.selection, 1);
  // The first size is 25, which table 2 does not hold, so the selection is set to -1; the
  // recorder's own start value would be -2.
  manager_->TriggerFillList(kTriggerKanSize1, &combo);
  EXPECT_EQ(combo.selection, -1);

  // Typed text.
  manager_->SetKanSizeValue(0, 0, 1);
  EXPECT_EQ(manager_->TriggerEdit(kTriggerKanSize1, "25"), 1);
  RecordingItem item(kTriggerKanSize1);
  manager_->TriggerUpdate(item);
  EXPECT_EQ(item.text, "25A");
  // Text that is no number is still answered as handled and posts its command, but the second size
  // remains 0.
  EXPECT_EQ(manager_->TriggerEdit(kTriggerKanSize2, "x"), 1);
  manager_->GetKanSizeValue(&size1, &size2, &kind);
  EXPECT_EQ(size2, 0);
  EXPECT_EQ(Pump(), (std::vector<int>{kSetKanSize1Command, kSetKanSize2Command}));
}

}  // namespace
