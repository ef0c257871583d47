// The managers' tool bars of the main frame as widgets: the drop-downs ask
// to be filled when they open and report the row chosen or the text typed;
// the layer lists carry the views whose layer states the user switches;
// the bars' controller answers from the bars and toggles them through the
// frame's command; items are updated through the frame's route and are
// disabled without one. The dialogs of the bars answer as the user left
// them. Offscreen; the frame is not shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/main_menus.h"
#include "app/naro_view.h"
#include "app/process_state.h"
#include "app/qt_main_frame.h"
#include "app/qt_manager_toolbars.h"
#include "app/qt_startup_host.h"
#include "app/qt_toolbar_dialogs.h"
#include "app/qt_window_system.h"
#include "app/startup.h"
#include "commands/toolbar_ui.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/app/qt_application.h"
#include "tests/support/temp_folder.h"

namespace {

// One event a drop-down sent.
struct SentByCombo {
  ToolbarEvent event;
  uint32_t id;
  int64_t value;     // index, value or point
  std::string text;  // typed text (CP932)
  // Compares all four fields, so a test can check a whole event at once, unused fields included.
  bool operator==(const SentByCombo&) const = default;
};

// Records what the drop-downs send; the fill runs `fill` on the combo.
struct ComboRecorder {
  // Stands in for the view behind a drop-down: it fills the list when asked, answers yes or no,
  // and keeps every event in the order sent.
  std::vector<SentByCombo> sent;
  std::function<void(ToolbarCombo&)> fill;
  // False plays the part of a frame with no view to take the event: the fill is skipped and the
  // route returns false.
  bool answer = true;

  // The returned route holds a pointer to this recorder, which must outlive the combo. The
  // fixture's member does, since the combos are locals of the test bodies.
  ToolbarEventRoute Route() {
    return [this](ToolbarEvent event, uint32_t id, int64_t data) {
      SentByCombo s{event, id, 0, {}};
      if (event == ToolbarEvent::kFillCombo) {
        // For a fill the data is the address of the combo, carried in the integer. It is not
        // recorded, so the event's value stays 0.
        if (answer && fill) fill(*reinterpret_cast<ToolbarCombo*>(static_cast<intptr_t>(data)));
      } else if (event == ToolbarEvent::kComboEdit) {
        // Here the data is the address of a string, which is copied at once so that the record
        // does not depend on the sender's buffer.
        s.text = *reinterpret_cast<const std::string*>(static_cast<intptr_t>(data));
      } else {
        s.value = data;
      }
      // Refused events are recorded too.
      sent.push_back(s);
      return answer;
    };
  }
};

// Clicks the row of a list view (the drop-down's own list or a layer list).
void ClickListRow(QAbstractItemView* view, int row, int column = 0) {
  const QModelIndex index = view->model()->index(row, column);
  // A row outside the visible part has a rectangle outside the viewport, and the click would miss
  // it, so the row is scrolled in before its rectangle is read.
  view->scrollTo(index);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// Samples the centre of the 12 by 12 swatch, so a border drawn around it does not matter.
QColor SwatchColor(const QIcon& icon) { return icon.pixmap(12, 12).toImage().pixelColor(6, 6); }

class ToolbarComboTest : public ::testing::Test {
 protected:
  // Qt needs an application object before the first widget is made.
  void SetUp() override { EnsureQtApplication(); }
  ComboRecorder recorder_;
};

// Follows one list through its cycle: closed with one row holding the current value, filled on
// opening, a row clicked, then closed and updated again.
TEST_F(ToolbarComboTest, APlainListIsFilledWhenItOpensAndSendsTheRowChosen) {
  QtToolbarCombo combo(31340, ToolbarComboKind::kPlain, false, recorder_.Route());
  combo.resize(120, 24);
  combo.ShowValue("内側");
  EXPECT_EQ(combo.count(), 1);
  EXPECT_EQ(combo.currentText(), QString("内側"));
  recorder_.fill = [](ToolbarCombo& c) {
    EXPECT_EQ(c.Kind(), ToolbarComboKind::kPlain);
    c.ResetContent();
    for (const char* mode : {"内側", "境内", "外側", "境外"}) c.AddString(Jp(mode));
    c.SetCurSel(1);
  };
  // Opening sends the fill event, and the fill runs before showPopup returns, so the rows can be
  // counted right after it.
  combo.showPopup();
  ASSERT_TRUE(combo.IsListOpen());
  EXPECT_EQ(combo.count(), 4);
  EXPECT_EQ(combo.currentIndex(), 1);
  // While the list is open an update leaves it alone.
  combo.ShowValue("境内");
  EXPECT_EQ(combo.count(), 4);
  ClickListRow(combo.view(), 2);
  QApplication::processEvents();
  ASSERT_EQ(recorder_.sent.size(), 2u);
  EXPECT_EQ(recorder_.sent[0].event, ToolbarEvent::kFillCombo);
  // A plain list reports the row index: row 2 is the third text added.
  EXPECT_EQ(recorder_.sent[1], (SentByCombo{ToolbarEvent::kComboSelect, 31340, 2, {}}));
  EXPECT_FALSE(combo.IsListOpen());
  // Closed again, the next update shows the manager's value.
  combo.ShowValue("外側");
  EXPECT_EQ(combo.count(), 1);
  EXPECT_EQ(combo.currentText(), QString("外側"));
}

TEST_F(ToolbarComboTest, WithoutAViewToFillItTheListStaysShut) {
  QtToolbarCombo combo(31404, ToolbarComboKind::kPlain, false, recorder_.Route());
  // The fill event is refused, and an unfilled list must not open.
  recorder_.answer = false;
  combo.showPopup();
  EXPECT_FALSE(combo.IsListOpen());
  EXPECT_FALSE(combo.view()->isVisible());
}

TEST_F(ToolbarComboTest, EnterInAnEditableOneSendsTheTypedTextWhichUpdatesDoNotOverwrite) {
  QtToolbarCombo combo(31321, ToolbarComboKind::kPlain, true, recorder_.Route());
  combo.show();
  combo.ShowValue("10mm");
  EXPECT_EQ(combo.currentText(), QString("10mm"));
  combo.lineEdit()->setFocus();
  // With the old text selected, the typed "25" replaces "10mm" instead of being added to it.
  combo.lineEdit()->selectAll();
  QTest::keyClicks(combo.lineEdit(), "25");
  // The idle pass updates meanwhile: the typing stays.
  combo.ShowValue("10mm");
  EXPECT_EQ(combo.currentText(), QString("25"));
  QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
  // Exactly one event: the list was never opened, so no fill was asked for, and the single keys
  // sent nothing.
  ASSERT_EQ(recorder_.sent.size(), 1u);
  EXPECT_EQ(recorder_.sent[0], (SentByCombo{ToolbarEvent::kComboEdit, 31321, 0, "25"}));
  // The box keeps no typed rows, and shows the manager's answer next.
  EXPECT_EQ(combo.count(), 0);
  combo.ShowValue("25mm");
  EXPECT_EQ(combo.currentText(), QString("25mm"));
}

TEST_F(ToolbarComboTest, TheColourListShowsSwatches) {
  QtToolbarCombo combo(31401, ToolbarComboKind::kColor, false, recorder_.Route());
  recorder_.fill = [](ToolbarCombo& c) {
    ASSERT_EQ(c.Kind(), ToolbarComboKind::kColor);
    c.ResetColorData();
    c.AddColorData(0, 0x00FFFFFF, Jp("レイヤー色"));
    // The colour value holds red in the low byte and blue in the third: 0x000000FF is red and
    // 0x00FF0000 is blue, as the swatches checked below show.
    c.AddColorData(1, 0x000000FF, Jp("赤"));
    c.AddColorData(2, 0x00FF0000, Jp("青"));
    c.SetPos(2);
  };
  combo.showPopup();
  ASSERT_EQ(combo.count(), 3);
  // Colour 0 shows its name alone, while the others have their number in front, as in "1 赤".
  EXPECT_EQ(combo.itemText(0), QString("レイヤー色"));
  EXPECT_EQ(combo.itemText(1), QString("1 赤"));
  EXPECT_EQ(SwatchColor(combo.itemIcon(1)), QColor(255, 0, 0));
  EXPECT_EQ(SwatchColor(combo.itemIcon(2)), QColor(0, 0, 255));
  EXPECT_EQ(combo.currentIndex(), 2);
  combo.hidePopup();
  // Set on a closed list, the colour replaces all three rows with the one to show.
  combo.SetColorData(1, 0x000000FF, Jp("赤"));
  ASSERT_EQ(combo.count(), 1);
  EXPECT_EQ(combo.currentText(), QString("1 赤"));
  EXPECT_EQ(SwatchColor(combo.itemIcon(0)), QColor(255, 0, 0));
}

TEST(LayerFlagStateTest, TheStateIsBitOneBeforeBitZero) {
  const struct {
    uint8_t flags;
    // Bit one wins when both are set, so 0x03 gives 2. Higher bits are ignored: 0x84 gives 0 and
    // 0x85 gives 1.
    int state;
  } kCases[] = {{0x00, 0}, {0x01, 1}, {0x02, 2}, {0x03, 2}, {0x84, 0}, {0x85, 1}};
  for (const auto& c : kCases) EXPECT_EQ(LayerFlagState(c.flags), c.state) << int(c.flags);
  // Writing a state keeps the other bits.
  for (int state : {0, 1, 2}) {
    // 0xF7 has both state bits set along with others. Whatever state is written, the rest must
    // remain 0xF4.
    const uint8_t written = WithLayerFlagState(0xF7, state);
    EXPECT_EQ(LayerFlagState(written), state);
    EXPECT_EQ(written & ~0x3, 0xF4);
  }
}

// Adds the fill data for the layer and group lists. Each view carries one flag byte per layer,
// whose low two bits mean shown (0), grey (1) or hidden (2).
class LayerComboTest : public ToolbarComboTest {
 protected:
  // Layers 5 and 1300 (shown as 20), the whole drawing and one screen
  // with one view, which greys layer 5.
  void FillLayers(ToolbarCombo& c) {
    c.ResetLayerData();
    c.AddLayerData(5, 5, 0x0000FF00, Jp("壁"));
    // The first number is the one displayed and the second the real layer, so the row reads "20"
    // while the choice reports 1300.
    c.AddLayerData(20, 1300, 0x00FF0000, Jp("給水 [上水]"));
    c.SetArchitectureFlag(1);
    c.RemoveViewDataAll();
    // The flags are indexed by the real layer number, so the vectors must reach past 1300.
    std::vector<uint8_t> whole(1550, 0), view(1550, 0);
    view[5] = 0x01;
    c.AddViewData({0, Jp("全体"), whole});
    // Id -1 with no flags makes a title row: it has no state to show or switch.
    c.AddViewData({-1, Jp("1階"), {}});
    c.AddViewData({7, Jp("平面(1/100.0)"), view});
    c.SetPos(0);
    c.AllowViewEdit(allowEdit_);
  }
  // In the whole drawing layer 5 is shown and layer 6 hidden, so their common group starts with a
  // mixed state.
  void FillGroups(ToolbarCombo& c) {
    c.ResetGroupData();
    c.AddGroupData(0, 0, Jp("汎用"), {5, 6});
    c.AddGroupData(0, 2, Jp("空衛"), {1300});
    c.RemoveViewDataAll();
    std::vector<uint8_t> whole(1550, 0);
    whole[6] = 0x02;
    c.AddViewData({0, Jp("全体"), whole});
    c.SetPos(0);
    c.AllowViewEdit(true);
  }
  // Read at every fill, so a test can withdraw the permission between two openings of the same
  // combo.
  bool allowEdit_ = true;
};

TEST_F(LayerComboTest, ChoosingALayerSendsItsNumberAndTheLastRowMakesANewOne) {
  QtToolbarCombo combo(31400, ToolbarComboKind::kLayer, false, recorder_.Route());
  recorder_.fill = [this](ToolbarCombo& c) { FillLayers(c); };
  // Row 1 is layer 1300, row 2 the new layer; closing without a choice
  // sends nothing chosen.
  const struct {
    int row;
    int64_t value;
  } kChoices[] = {{1, 1300}, {0, 5}, {2, -1}, {-1, -2}};
  // One combo serves all the choices, so each opening must start clean after the previous one.
  for (const auto& choice : kChoices) {
    SCOPED_TRACE(choice.row);
    recorder_.sent.clear();
    combo.showPopup();
    ASSERT_TRUE(combo.IsListOpen());
    ASSERT_EQ(combo.LayerList()->count(), 3);
    EXPECT_EQ(combo.LayerList()->item(1)->text(), QString("20 給水 [上水]"));
    EXPECT_EQ(SwatchColor(combo.LayerList()->item(0)->icon()), QColor(0, 255, 0));
    EXPECT_EQ(combo.ArchitectureFlag(), 1);
    if (choice.row >= 0) {
      ClickListRow(combo.LayerList(), choice.row);
    } else {
      // Closing without a click still sends a selection event, with the value -2.
      combo.hidePopup();
    }
    EXPECT_FALSE(combo.IsListOpen());
    QApplication::processEvents();
    // Each round sends two events: the fill on opening, then the choice on closing.
    ASSERT_EQ(recorder_.sent.size(), 2u);
    EXPECT_EQ(recorder_.sent[1], (SentByCombo{ToolbarEvent::kComboSelect, 31400, choice.value, {}}));
  }
}

TEST_F(LayerComboTest, TheViewListSwitchesTheHighlightedLayerPerViewAndReportsTheEditedRows) {
  QtToolbarCombo combo(31400, ToolbarComboKind::kLayer, false, recorder_.Route());
  recorder_.fill = [this](ToolbarCombo& c) { FillLayers(c); };
  combo.showPopup();
  QTreeWidget* views = combo.ViewList();
  ASSERT_EQ(views->topLevelItemCount(), 3);
  // Layer 5 is highlighted: shown in the whole drawing, grey in the view.
  EXPECT_EQ(views->topLevelItem(0)->text(1), QString("表示"));
  EXPECT_EQ(views->topLevelItem(1)->text(1), QString());
  EXPECT_EQ(views->topLevelItem(2)->text(1), QString("グレー"));
  // The view's state column: grey, hidden, shown again; the title row
  // does not change.
  ClickListRow(views, 2, 1);
  // A click moves the state one step round the cycle shown, grey, hidden, shown. The view started
  // grey, so it is now hidden.
  EXPECT_EQ(views->topLevelItem(2)->text(1), QString("非表示"));
  EXPECT_FALSE(combo.CycleViewState(1));
  EXPECT_TRUE(combo.CycleViewState(2));
  EXPECT_EQ(views->topLevelItem(2)->text(1), QString("表示"));
  // Two steps from shown pass grey and end at hidden, which is the state left for the check of the
  // edited rows.
  EXPECT_TRUE(combo.CycleViewState(2));
  EXPECT_TRUE(combo.CycleViewState(2));
  EXPECT_EQ(views->topLevelItem(2)->text(1), QString("非表示"));
  // Another layer highlighted: its own states.
  combo.LayerList()->setCurrentRow(1);
  // Layer 1300 has flag 0 in this view, so the edits to layer 5 must not appear here.
  EXPECT_EQ(views->topLevelItem(2)->text(1), QString("表示"));
  combo.hidePopup();
  std::vector<LayerComboViewRow> rows;
  // The edits are collected after the list has closed, and all three rows come back, not just the
  // changed one.
  ASSERT_TRUE(combo.TakeEditedViews(&rows));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].id, 7);
  EXPECT_EQ(rows[2].flags[5], 0x02);
  EXPECT_EQ(rows[0].flags[5], 0x00);
  // Taken once.
  EXPECT_FALSE(combo.TakeEditedViews(&rows));

  // Without the manager's leave nothing can be switched.
  allowEdit_ = false;
  combo.showPopup();
  EXPECT_FALSE(combo.CycleViewState(0));
  combo.hidePopup();
  // The refused switch left no edit behind, so there is nothing to take.
  EXPECT_FALSE(combo.TakeEditedViews(&rows));
}

TEST_F(LayerComboTest, AGroupIsChosenByItsPlaceAndItsViewStateCoversAllItsLayers) {
  QtToolbarCombo combo(31405, ToolbarComboKind::kLayerGroup, false, recorder_.Route());
  recorder_.fill = [this](ToolbarCombo& c) { FillGroups(c); };
  combo.showPopup();
  // No new-layer row in the group list.
  ASSERT_EQ(combo.LayerList()->count(), 2);
  // Layers 5 and 6 differ in the whole drawing.
  EXPECT_EQ(combo.ViewList()->topLevelItem(0)->text(1), QString("混在"));
  // From a mixed state the first step sets every layer of the group to grey, which makes them
  // agree.
  ASSERT_TRUE(combo.CycleViewState(0));
  EXPECT_EQ(combo.ViewList()->topLevelItem(0)->text(1), QString("グレー"));
  ClickListRow(combo.LayerList(), 1);
  QApplication::processEvents();
  ASSERT_EQ(recorder_.sent.size(), 2u);
  // The value is the group's place in the list, 1 for the second row, not a layer or group number.
  EXPECT_EQ(recorder_.sent[1], (SentByCombo{ToolbarEvent::kComboSelect, 31405, 1, {}}));
  std::vector<LayerComboViewRow> rows;
  ASSERT_TRUE(combo.TakeEditedViews(&rows));
  // Both layers of the first group became grey, though they started as 0 and 2. Layer 1300 belongs
  // to the other group and keeps 0.
  EXPECT_EQ(rows[0].flags[5], 0x01);
  EXPECT_EQ(rows[0].flags[6], 0x01);
  EXPECT_EQ(rows[0].flags[1300], 0x00);
  combo.SetGroupCmbData(2, -1, 0, Jp("汎用"));
  EXPECT_EQ(combo.currentText(), QString("汎用 (非表示)"));
}

// ---- The bars in the frame ----------------------------------------------------------------------

class ManagerToolBarsTest : public QtFrameTest {
 protected:
  void SetUp() override {
    QtFrameTest::SetUp();
    // Set before a test reads or writes a setting, so the user's own settings are neither used nor
    // changed.
    SetSettingsHomeForTest(temp_.File("home").c_str());
  }
  ManagerToolBars& Bars() { return frame_->ManagerBars(); }
  TempFolder temp_;
};

TEST_F(ManagerToolBarsTest, EachBarHoldsItsItemsAndItsViewMenuItemShowsAndHidesIt) {
  // Buttons are found as actions of the frame and drop-downs through the bars, so each bar lists
  // the two kinds apart.
  const struct {
    int barId;
    const char* objectName;
    std::vector<uint32_t> buttons;
    std::vector<uint32_t> combos;
  } kBars[] = {
      {kSearchToolBar, "SearchToolBar", {31300, 31301, 31302, 31303, 31304, 31305, 31306, 31307, 31309, 31310}, {}},
      {kReformToolBar, "ReformToolBar", {31320, 31322, 31325, 31326}, {31321, 31323, 31324}},
      {kEntitySelectToolBar, "EntitySelectToolBar", {31341, 31342, 31343, 31344, 31346, 31347}, {31340}},
      {kMaskToolBar, "MaskToolBar", {31350, 31351, 31352, 31353, 31360, 31372}, {}},
      {kSettingToolBar, "SettingToolBar", {30830}, {31404, 31400, 31405, 31401, 31402, 31403, 31406, 31407}},
  };
  for (const auto& b : kBars) {
    SCOPED_TRACE(b.objectName);
    QToolBar* bar = Bars().Bar(b.barId);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->objectName(), QString(b.objectName));
    for (uint32_t id : b.buttons) {
      QAction* action = frame_->ActionFor(id);
      ASSERT_NE(action, nullptr) << id;
      // The bar must hold the very action the frame keeps for the id, so that updating the one
      // updates the other.
      EXPECT_TRUE(bar->actions().contains(action)) << id;
      EXPECT_FALSE(action->text().isEmpty()) << id;
      EXPECT_FALSE(action->toolTip().isEmpty()) << id;
    }
    for (uint32_t id : b.combos) {
      ASSERT_NE(Bars().Combo(id), nullptr) << id;
      EXPECT_EQ(Bars().Combo(id)->parentWidget(), bar) << id;
    }
    // Its item in the View menu: checked while the bar shows.
    const bool shown = bar->isVisibleTo(frame_.get());
    EXPECT_EQ(frame_->CommandUpdate(b.barId).checked, shown);
    // The bar's id is also its command id. The state is read first and the command must flip it,
    // so the check works for bars that start shown and for those that start hidden.
    EXPECT_TRUE(frame_->RunCommand(b.barId));
    // The frame itself is never shown, so isVisible() would be false for every bar.
    // isVisibleTo(frame) tells whether the bar would show with the frame.
    EXPECT_EQ(bar->isVisibleTo(frame_.get()), !shown);
    EXPECT_EQ(frame_->CommandUpdate(b.barId).checked, !shown);
  }
  // The drop-downs' kinds.
  EXPECT_EQ(Bars().Combo(31400)->Kind(), ToolbarComboKind::kLayer);
  EXPECT_EQ(Bars().Combo(31405)->Kind(), ToolbarComboKind::kLayerGroup);
  EXPECT_EQ(Bars().Combo(31401)->Kind(), ToolbarComboKind::kColor);
  EXPECT_TRUE(Bars().Combo(31321)->isEditable());
  EXPECT_TRUE(Bars().Combo(31406)->isEditable());
  EXPECT_FALSE(Bars().Combo(31340)->isEditable());
  // Group 15 is the last with a button.
  EXPECT_NE(frame_->ActionFor(31372), nullptr);
  EXPECT_EQ(frame_->ActionFor(31373), nullptr);
}

TEST_F(ManagerToolBarsTest, TheControllerAnswersFromTheBarsAndTogglesThemThroughTheFrame) {
  ToolBarsControl* control = GetToolBarsControl();
  // The global accessor must give the controller of this frame's own bars, so both ways act on the
  // same widgets.
  ASSERT_EQ(control, &Bars().Controller());
  for (int barId : {kEntitySelectToolBar, kMaskToolBar, kReformToolBar, kSearchToolBar}) {
    SCOPED_TRACE(barId);
    EXPECT_FALSE(control->IsShowTB(barId));
    // The loop toggles twice, which leaves each bar hidden again as it was found.
    control->ToggleTB(barId);
    EXPECT_TRUE(control->IsShowTB(barId));
    EXPECT_TRUE(Bars().Bar(barId)->isVisibleTo(frame_.get()));
    EXPECT_FALSE(control->IsFloatingTB(barId));
    control->ToggleTB(barId);
    EXPECT_FALSE(control->IsShowTB(barId));
  }
  // An id that belongs to no bar answers false.
  EXPECT_FALSE(control->IsShowTB(123));
  // The automatic display's switches from the Ini store.
  EXPECT_FALSE(control->IsNotAutoShowSrchTB());
  EXPECT_TRUE(control->IsAutoShowDockingTB());
  SetIniInt("NotAutoShowSrchTB", 1);
  SetIniInt("NotAutoShowMaskTB", 1);
  SetIniInt("AutoShowDockingTB", 0);
  EXPECT_TRUE(control->IsNotAutoShowSrchTB());
  // Only the search and mask switches were set, so the reform and selection ones must still read
  // false.
  EXPECT_FALSE(control->IsNotAutoShowRefmTB());
  EXPECT_FALSE(control->IsNotAutoShowEntsTB());
  EXPECT_TRUE(control->IsNotAutoShowMaskTB());
  EXPECT_FALSE(control->IsNotAutoShowMoveFrm());
  EXPECT_FALSE(control->IsAutoShowDockingTB());
  // The frame's controller goes with it.
  windows_->SetMainFrame(nullptr);
  // The window system has been told to forget the frame before the frame is destroyed. The global
  // controller must then be null, not a pointer into the destroyed frame.
  frame_.reset();
  EXPECT_EQ(GetToolBarsControl(), nullptr);
}

TEST_F(ManagerToolBarsTest, ItemsAreUpdatedThroughTheRouteAndDisabledWithoutOne) {
  // No drawing window: nothing can be used.
  frame_->UpdateCommandStates();
  for (uint32_t id : {31321u, 31340u, 31400u, 31401u}) EXPECT_FALSE(Bars().Combo(id)->isEnabled()) << id;
  for (uint32_t id : {31301u, 31350u}) EXPECT_FALSE(frame_->ActionFor(id)->isEnabled()) << id;

  // A view that answers: the search buttons by a flag word, the length
  // pitch with its text, the colour with its swatch; everything else as
  // preset.
  int word = 0x04;
  std::vector<int> asked;
  // The first function takes commands and the second sets an item's state. Returning false from
  // the second means that the view does not handle the id.
  frame_->SetViewRoute([](uint32_t) { return true; },
                       [&](uint32_t id, CommandState& state) {
                         if (id == 31301) state.checked = (word & 0x04) != 0;
                         if (id == 31302) state.enabled = false;
                         return id >= 31300 && id < 31500;
                       });
  frame_->SetToolbarRoute([](ToolbarEvent, uint32_t, int64_t) { return true; },
                          [&](ToolbarItemUI& item) {
                            // Noting every id asked for lets the test prove further down that a
                            // drop-down it does not change, 31406, is still offered for update.
                            asked.push_back(item.Id());
                            if (item.Id() == 31321) item.SetText(Jp("10mm"));
                            if (item.Id() == 31323) item.Enable(false);
                            // The same update may reach an item without a drop-down, so the combo
                            // is checked for null before its colour is set.
                            if (item.Id() == 31401 && item.Combo()) item.Combo()->SetColorData(3, 0x0000FF00, Jp("緑"));
                            return true;
                          });
  frame_->UpdateCommandStates();
  EXPECT_TRUE(frame_->ActionFor(31301)->isChecked());
  EXPECT_FALSE(frame_->ActionFor(31302)->isEnabled());
  // The route touches neither the check nor the enabling of 31303, so it is enabled just because
  // the route accepted the id.
  EXPECT_TRUE(frame_->ActionFor(31303)->isEnabled());
  EXPECT_TRUE(Bars().Combo(31321)->isEnabled());
  EXPECT_EQ(Bars().Combo(31321)->currentText(), QString("10mm"));
  EXPECT_FALSE(Bars().Combo(31323)->isEnabled());
  EXPECT_EQ(Bars().Combo(31401)->currentText(), QString("3 緑"));
  EXPECT_EQ(SwatchColor(Bars().Combo(31401)->itemIcon(0)), QColor(0, 255, 0));
  EXPECT_NE(std::find(asked.begin(), asked.end(), 31406), asked.end());
  // The mask buttons' arrows follow their buttons.
  EXPECT_TRUE(Bars().DropDownArrow(31351)->isEnabled());
  // The route reads this variable by reference, so the next update sees bit 0x04 cleared and
  // unchecks the search button.
  word = 0;
  frame_->UpdateCommandStates();
  EXPECT_FALSE(frame_->ActionFor(31301)->isChecked());
  // The routes hold references to this test's locals while the frame lives on into TearDown, so
  // they must be removed before the test returns.
  frame_->SetViewRoute(nullptr, nullptr);
  frame_->SetToolbarRoute(nullptr, nullptr);
}

TEST_F(ManagerToolBarsTest, AButtonsArrowAndTheDropDownsReachTheRouteWithTheirIds) {
  std::vector<SentByCombo> sent;
  frame_->SetToolbarRoute(
      [&](ToolbarEvent event, uint32_t id, int64_t data) {
        // The data of a fill is an address that differs from run to run, so 0 is stored to keep
        // the event comparable.
        sent.push_back({event, id, event == ToolbarEvent::kFillCombo ? 0 : data, {}});
        return true;
      },
      [](ToolbarItemUI&) { return true; });
  frame_->SetViewRoute([](uint32_t) { return true; }, [](uint32_t, CommandState&) { return true; });
  // The bar is shown so that the button has its place when the arrow reports a screen position.
  Bars().Bar(kMaskToolBar)->show();
  frame_->UpdateCommandStates();
  Bars().DropDownArrow(31352)->trigger();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].event, ToolbarEvent::kDropDown);
  EXPECT_EQ(sent[0].id, 31352u);
  // The point is the button's bottom left on the screen.
  QWidget* button = Bars().Bar(kMaskToolBar)->widgetForAction(frame_->ActionFor(31352));
  const QPoint corner = button->mapToGlobal(button->rect().bottomLeft());
  // One integer carries the point: x in the low 32 bits, y in the high 32. For x 10 and y 20 it is
  // 20 * 2^32 + 10. The casts to int32_t bring back the sign of each half.
  EXPECT_EQ(static_cast<int32_t>(sent[0].value & 0xFFFFFFFF), corner.x());
  EXPECT_EQ(static_cast<int32_t>(sent[0].value >> 32), corner.y());
  Bars().Combo(31402)->showPopup();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], (SentByCombo{ToolbarEvent::kFillCombo, 31402, 0, {}}));
  // The list is closed while the route is still set, so the event sent on closing has somewhere to
  // go.
  Bars().Combo(31402)->hidePopup();
  frame_->SetViewRoute(nullptr, nullptr);
  frame_->SetToolbarRoute(nullptr, nullptr);
}

TEST(ManagerToolBarsStartTest, TheBarsComeBackWhereAndAsTheUserLeftThem) {
  // Two starts of the program with one settings folder: the first moves
  // the search bar to the left, shows the mask bar and hides the setting
  // bar, and is closed by the user; the second finds them so.
  ResetProcessState();
  EnsureQtApplication();
  TempFolder home;
  // Declared outside the loop so that it gathers the message boxes of both runs for the check at
  // the end.
  RecordingMessages messages;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // Clears what the first run left in memory, so the second can learn the layout only from the
    // settings folder.
    ResetProcessState();
    SetMessageBackend(&messages);
    SetSettingsHomeForTest(home.path().c_str());
    QtWindowSystem windows(false);
    QtStartupHost host(windows);
    NaroApp app(host, "NARO", false);
    ASSERT_TRUE(app.InitInstance());
    MainFrame* frame = host.Frame();
    ASSERT_NE(frame, nullptr);
    QApplication::processEvents();
    ManagerToolBars& bars = frame->ManagerBars();
    if (run == 0) {
      EXPECT_FALSE(bars.Bar(kMaskToolBar)->isVisibleTo(frame));
      EXPECT_TRUE(bars.Bar(kSettingToolBar)->isVisibleTo(frame));
      // The bar is moved while still hidden. The command in the next line then shows it in its new
      // place.
      frame->addToolBar(Qt::LeftToolBarArea, bars.Bar(kSearchToolBar));
      EXPECT_TRUE(frame->RunCommand(kSearchToolBar));
      EXPECT_TRUE(frame->RunCommand(kMaskToolBar));
      EXPECT_TRUE(frame->RunCommand(kSettingToolBar));
      // The layout must survive an ordinary close, and the frame has to accept it: a refused close
      // ends the test here.
      ASSERT_TRUE(frame->close());
      QApplication::processEvents();
    } else {
      EXPECT_EQ(frame->toolBarArea(bars.Bar(kSearchToolBar)), Qt::LeftToolBarArea);
      EXPECT_TRUE(bars.Bar(kSearchToolBar)->isVisibleTo(frame));
      EXPECT_TRUE(bars.Bar(kMaskToolBar)->isVisibleTo(frame));
      EXPECT_FALSE(bars.Bar(kSettingToolBar)->isVisibleTo(frame));
      EXPECT_FALSE(bars.Bar(kReformToolBar)->isVisibleTo(frame));
      // The message bar keeps its own place beside them.
      EXPECT_TRUE(frame->MessageBar()->isVisibleTo(frame));
    }
    // The message bar's place is taken while the frame still exists, the frame is destroyed next,
    // and the application ends last.
    host.KeepMessageBarPlaceAtExit();
    host.DestroyFrame();
    app.ExitInstance();
  }
  EXPECT_TRUE(messages.BoxTextsUtf8().empty()) << ::testing::PrintToString(messages.BoxTextsUtf8());
  // The backend points at a local object, so it is taken out before that object goes out of scope.
  SetMessageBackend(nullptr);
  ResetProcessState();
}

// ---- The dialogs ----------------------------------------------------------------------------

// Answers the first dialog of the name that shows.
template <typename Answer>
void AnswerBarDialog(const char* objectName, Answer answer) {
  // Made on the heap because it must go on after this function returns. It deletes itself once it
  // has found its dialog.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, objectName, answer] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      // Hidden dialogs are passed over: the same dialog object can be run again and stays in the
      // list of windows in between.
      if (!dialog || !dialog->isVisible() || dialog->objectName() != objectName) continue;
      // Stopped before the answer runs, so that events handled during the answer cannot start it a
      // second time.
      timer->stop();
      timer->deleteLater();
      answer(*dialog);
      return;
    }
  });
  timer->start(20);
}

TEST(ToolbarDialogsTest, TheMaskDialogShowsTheKindsItemsAndAnswersTheChecksOnOk) {
  EnsureQtApplication();
  const struct {
    MaskItemsKind kind;
    int items;
  } kKinds[] = {{MaskItemsKind::kColor, 256}, {MaskItemsKind::kLinePattern, 32}, {MaskItemsKind::kPenWidth, 16}};
  for (const auto& k : kKinds) {
    SCOPED_TRACE(k.items);
    // One dialog object runs twice, first accepted and then cancelled, so it must take its checks
    // from the new flags each time.
    QtMaskItemsDialog dialog(nullptr);
    for (const bool ok : {true, false}) {
      // Item 1 masked, item 3 not; items past those shown keep their flags.
      std::vector<uint8_t> masked(static_cast<size_t>(k.items) + 5, 0);
      masked[1] = 1;
      masked[static_cast<size_t>(k.items) + 2] = 1;
      int shown = 0;
      AnswerBarDialog("MaskItemsDialog", [&](QDialog& d) {
        auto* list = d.findChild<QListWidget*>("Items");
        shown = list->count();
        // Row 0 stands for item 1, since index 0 of the flags has no row. Row 2 is therefore item
        // 3.
        EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
        list->item(0)->setCheckState(Qt::Unchecked);
        list->item(2)->setCheckState(Qt::Checked);
        ok ? d.accept() : d.reject();
      });
      EXPECT_EQ(dialog.Run(k.kind, 10, 10, &masked), ok);
      EXPECT_EQ(shown, k.items);
      // After OK items 1 and 3 have swapped their flags. After cancelling, the edits made in the
      // list are dropped and the vector is as it was.
      EXPECT_EQ(masked[1], ok ? 0 : 1);
      EXPECT_EQ(masked[3], ok ? 1 : 0);
      EXPECT_EQ(masked[static_cast<size_t>(k.items) + 2], 1);
    }
  }
}

TEST(ToolbarDialogsTest, TheTypeMenuAnswersTheTypeChosenAndTheClassDialogItsChecks) {
  EnsureQtApplication();
  std::vector<TypeMaskMenuGroup> groups(2);
  groups[0].caption = Jp("配管");
  // The two flags after the name are checked and greyed: type 12 comes up checked, type 13
  // disabled.
  groups[0].items = {{12, Jp("管"), true, false}, {13, Jp("継手"), false, true}};
  groups[1].caption = Jp("建築");
  groups[1].items = {{40, Jp("壁"), false, false}};
  QtTypeMaskMenu menu(nullptr);
  // Queued before the menu runs, since Run returns only when the menu has closed.
  QTimer::singleShot(50, [] {
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->actions().size(), 2);
    QMenu* pipes = shown->actions()[0]->menu();
    ASSERT_NE(pipes, nullptr);
    EXPECT_TRUE(pipes->actions()[0]->isChecked());
    EXPECT_FALSE(pipes->actions()[1]->isEnabled());
    // Triggering the item makes the choice, and the close that follows must not turn it into a
    // cancelled menu.
    shown->actions()[1]->menu()->actions()[0]->trigger();
    shown->close();
  });
  // The answer is the id of the type, 40, not its place in the submenu.
  EXPECT_EQ(menu.Run(10, 10, groups), 40);

  // The two flags are pickable and changeable. Row 1 has neither, so it is shown disabled and
  // "All" must pass it by.
  std::vector<ClassMaskRow> rows = {
      {50, Jp("管"), true, true}, {51, Jp("継手"), false, false}, {52, Jp("壁"), false, true}};
  QtClassMaskDialog classes(nullptr);
  AnswerBarDialog("ClassMaskDialog", [](QDialog& d) {
    auto* list = d.findChild<QListWidget*>("Items");
    EXPECT_FALSE(list->item(1)->flags() & Qt::ItemIsEnabled);
    // "All" checks what may change only.
    d.findChild<QPushButton*>("All")->click();
    list->item(0)->setCheckState(Qt::Unchecked);
    d.accept();
  });
  ASSERT_TRUE(classes.Run(10, 10, &rows));
  EXPECT_FALSE(rows[0].pickable);
  EXPECT_FALSE(rows[1].pickable);
  // Row 2 was set by "All" alone. Row 0 was set by it as well, but then unchecked by hand.
  EXPECT_TRUE(rows[2].pickable);
}

TEST(ToolbarDialogsTest, TheNewLayerDialogOffersTheFreeLayersOfTheAreasAllowed) {
  EnsureQtApplication();
  LayerSetupRequest request;
  request.allowGeneral = true;
  request.allowServices = true;
  // Area 2 is the services area, so the dialog opens with that button checked.
  request.firstArea = 2;
  request.freeGeneral = {3, 4};
  // Services layers are displayed 1280 lower than their real number: 1290 reads "10" and 1300
  // reads "20".
  request.freeServices = {1290, 1300};
  request.groupNames = {Jp("一階"), Jp("二階"), Jp("その他")};
  request.number = 1300;
  // Group 0 matches none of the numbered groups, which count from 1, and the dialog shows the last
  // name for it.
  request.group = 0;
  request.color = 5;
  request.linePattern = 2;
  request.penWidth = 3;
  QtLayerSetupDialog dialog(nullptr);
  AnswerBarDialog("LayerSetupDialog", [](QDialog& d) {
    auto* number = d.findChild<QComboBox*>("Layer");
    // The services area first: numbers as the area shows them.
    EXPECT_TRUE(d.findChild<QRadioButton*>("Services")->isChecked());
    ASSERT_EQ(number->count(), 2);
    EXPECT_EQ(number->itemText(0), QString("10"));
    EXPECT_EQ(number->currentText(), QString("20"));
    EXPECT_EQ(d.findChild<QComboBox*>("Group")->currentText(), QString("その他"));
    // No name: no layer.
    auto* ok = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // The name is still empty at this point. OK becomes available only after a name has been
    // typed.
    EXPECT_FALSE(ok->isEnabled());
    d.findChild<QRadioButton*>("General")->setChecked(true);
    // Changing the area refills the number list with the free general layers, 3 and 4, shown under
    // their real numbers.
    EXPECT_EQ(number->itemText(1), QString("4"));
    number->setCurrentIndex(1);
    d.findChild<QLineEdit*>("Name")->setText(QString("柱"));
    d.findChild<QComboBox*>("Group")->setCurrentIndex(1);
    EXPECT_TRUE(ok->isEnabled());
    ok->click();
  });
  LayerSetupResult result;
  ASSERT_TRUE(dialog.Run(request, &result));
  EXPECT_EQ(result.layer, 4);
  EXPECT_EQ(result.name, Jp("柱"));
  // List index 1 comes back as group 2, because groups count from one.
  EXPECT_EQ(result.group, 2);
  // Colour, line pattern and pen width were not touched in the dialog, so they come back as
  // requested.
  EXPECT_EQ(result.color, 5);
  EXPECT_EQ(result.linePattern, 2);
  EXPECT_EQ(result.penWidth, 3);
  EXPECT_FALSE(result.hasService);
}

}  // namespace
