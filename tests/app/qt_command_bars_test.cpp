// The command bars in the window: the frame the factory makes around a
// bar, the interference check's view of its bar (the lists show the bar's
// rows, the user's choices go back into its members, every button sets the
// action and posts the bar action) and the VRML export's options dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/qt_command_frame.h"
#include "app/qt_kanshou_bar.h"
#include "app/qt_main_frame.h"
#include "app/qt_vrml_dialog.h"
#include "commands/naro_cmd.h"
#include "interference/kanshou_bar.h"
#include "interference/kanshou_command.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "tests/app/qt_application.h"

namespace {

// Each test fills a bar, lets a view or a frame read it, then works the Qt widgets and reads the
// bar's members back. A view built on its own is brought up to date with Refresh(); one inside a
// frame catches up when events are processed. Button presses end in the poster that SetUp
// installs, which records them in posted_ and runs nothing, and message boxes land in messages_.
// Names go in as Shift-JIS and are compared as the UTF-8 text the widgets show.
TKanshouData KanshouRow(int number, const char* name1, const char* name2, uint64_t id1, uint64_t id2, Point3d at) {
  TKanshouData row;
  row.number = number;
  row.name1 = Utf8ToSjis(name1);
  row.name2 = Utf8ToSjis(name2);
  row.id1 = id1;
  row.id2 = id2;
  row.position = at;
  return row;
}

class QtCommandBarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    EnsureQtApplication();
    SetMessageBackend(&messages_);
    // The lambda captures this, so it must not outlive the fixture: TearDown puts an empty poster
    // in its place.
    SetBarCommandPoster([this](NaroCmd* command, int id) {
      posted_.push_back({command, id});
      return true;
    });
    InstallQtCommandFrames(nullptr);
  }
  void TearDown() override {
    UninstallQtCommandFrames();
    SetBarCommandPoster({});
    // Events the test left queued run here, while the fixture's members still exist.
    QApplication::processEvents();
    ResetProcessState();
  }

  // A bar with three hits and one exclusion.
  static void Fill(UCmdBar_T_Kanshou& bar) {
    bar.ClearList(1);
    // The ids 20 and 10 come larger first, while the selection test expects this pair as
    // KanshouKey(10, 20): the order of the two ids in a row must not matter.
    bar.AddList(KanshouRow(1, "壁", "配管", 20, 10, {1, 2, 3}));
    bar.AddList(KanshouRow(2, "壁", "ダクト", 20, 30, {4, 5, 6}));
    // 7.25 lies midway between two one-decimal values; the list test expects it as 7.2, not 7.3.
    bar.AddList(KanshouRow(3, "梁", "配管", 40, 10, {7.25, 8, 9}));
    bar.EndList();
    // Differs from the three rows added, so the count label can be told from the number of rows
    // listed.
    bar.SetListCount(4);
    // The position is left unset; the exclusion list shows it as 0.0, 0.0, 0.0.
    TKanshouExclusion excluded;
    excluded.id1 = 50;
    excluded.id2 = 60;
    excluded.name1 = Utf8ToSjis("柱");
    excluded.name2 = Utf8ToSjis("配管");
    bar.AddExlist(excluded);
    bar.ChangePage(1);
  }

  // Reads the cells as displayed, one inner vector per top-level row; child items are not visited.
  static std::vector<std::vector<std::string>> Shown(const QTreeWidget* list) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      std::vector<std::string> row;
      for (int c = 0; c < list->columnCount(); ++c) row.push_back(list->topLevelItem(i)->text(c).toStdString());
      rows.push_back(row);
    }
    return rows;
  }

  RecordingMessages messages_;
  NaroCmd command_{false, false};
  std::vector<std::pair<NaroCmd*, int>> posted_;
};

TEST_F(QtCommandBarsTest, TheFrameHostsTheViewOfTheBarsClassAndFollowsItsChanges) {
  UCmdBar_T_Kanshou bar;
  ASSERT_TRUE(command_.CreateBarFrame(&bar));
  // The cast fails for a frame of another class, so it also proves that the installed factory made
  // this one.
  auto* frame = dynamic_cast<QtCommandFrame*>(command_.GetBarFrame());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(bar.GetFrame(), frame);
  ASSERT_NE(frame->Window(), nullptr);
  EXPECT_TRUE(frame->IsVisible());
  // With this attribute Qt shows the window without taking the focus from the one the user works
  // in.
  EXPECT_TRUE(frame->Window()->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(frame->Window()->windowTitle(), FromProgramText(JpEn("干渉チェック", "Interference check")));
  auto* view = dynamic_cast<QtKanshouBarView*>(frame->View());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->ResultList()->topLevelItemCount(), 0);

  // What the command fills in shows once the event is over.
  Fill(bar);
  // Still empty: a refresh made inside Fill would already show rows here.
  EXPECT_EQ(view->ResultList()->topLevelItemCount(), 0);
  QApplication::processEvents();
  EXPECT_EQ(view->ResultList()->topLevelItemCount(), 3);
  // Page 1 comes from ChangePage(1) at the end of Fill.
  EXPECT_EQ(view->Pages()->currentIndex(), 1);

  // Deactivating only hides the frame; the same object is shown again below.
  command_.Activate(false);
  EXPECT_FALSE(frame->IsVisible());
  command_.Activate(true);
  EXPECT_TRUE(frame->IsVisible());
  // Both links to the frame are cleared and it leaves the open list, so `frame` and `view` are not
  // used past this step.
  command_.Terminate();
  EXPECT_EQ(command_.GetBarFrame(), nullptr);
  EXPECT_EQ(bar.GetFrame(), nullptr);
  EXPECT_TRUE(OpenCommandFrames().empty());
  // The bar changes after its frame went: nothing to show it.
  bar.ClearList(0);
  // A refresh still queued for the vanished view would run here.
  QApplication::processEvents();
}

// The view in the frame is given pointers to the command and its bar, so the frame has to go while
// both exist. Destroying the command must be enough for that.
TEST_F(QtCommandBarsTest, ACheckDeletedWithoutItsLastStepTakesItsFrameFirst) {
  auto command = std::make_unique<UCmd_T_Kanshou>();
  command->m_pBar->ClearList(0);
  ASSERT_TRUE(command->CreateBarFrame(command->m_pBar));
  ASSERT_EQ(OpenCommandFrames().size(), 1u);
  // As a closed drawing deletes its commands: no Terminate.
  command.reset();
  EXPECT_TRUE(OpenCommandFrames().empty());
  QApplication::processEvents();
}

TEST_F(QtCommandBarsTest, ABarWithoutAViewOrAProgramWithoutFramesGetsNoFrame) {
  // Adds nothing to the base, so only its class tells the factory that no view fits.
  class OtherBar : public NaroCmdBar {};
  OtherBar other;
  EXPECT_FALSE(command_.CreateBarFrame(&other));
  EXPECT_EQ(command_.GetBarFrame(), nullptr);
  // TearDown uninstalls again, so a second call has to be harmless.
  UninstallQtCommandFrames();
  UCmdBar_T_Kanshou bar;
  EXPECT_FALSE(command_.CreateBarFrame(&bar));
  EXPECT_EQ(bar.GetFrame(), nullptr);
}

TEST_F(QtCommandBarsTest, TheListsShowTheBarsRowsAndTheSelectionGoesBackIntoTheBar) {
  UCmdBar_T_Kanshou bar;
  Fill(bar);
  // Declared after the bar and therefore destroyed before it, while the pointer it was given is
  // still valid.
  QtKanshouBarView view(&bar, &command_, nullptr);
  view.Refresh();
  const std::vector<std::vector<std::string>> rows = {
      {"1", "壁", "配管", "1.0, 2.0, 3.0"},
      {"2", "壁", "ダクト", "4.0, 5.0, 6.0"},
      {"3", "梁", "配管", "7.2, 8.0, 9.0"},
  };
  EXPECT_EQ(Shown(view.ResultList()), rows);
  EXPECT_NE(view.Count()->text().toStdString().find('4'), std::string::npos) << "the count of every pair";
  EXPECT_EQ(Shown(view.ExclusionList()), (std::vector<std::vector<std::string>>{{"柱", "配管", "0.0, 0.0, 0.0"}}));

  // Two rows chosen: both pairs, the current row's number.
  view.ResultList()->topLevelItem(0)->setSelected(true);
  // The Select flag adds the third row to the selection and makes it current in one call.
  // m_nSelected then takes the row's number, 3, not its index, 2.
  view.ResultList()->setCurrentItem(view.ResultList()->topLevelItem(2), 0, QItemSelectionModel::Select);
  EXPECT_EQ(bar.m_selectedKeys, (std::set<KanshouKey>{KanshouKey(10, 20), KanshouKey(10, 40)}));
  EXPECT_EQ(bar.m_nSelected, 3);
  view.ExclusionList()->topLevelItem(0)->setSelected(true);
  // Unlike m_nSelected this is a zero-based index: 0 is the first exclusion.
  EXPECT_EQ(bar.m_nSelectedExclusion, 0);

  // The command selects a row (a picked ball): the list follows.
  bar.m_selectedKeys.clear();
  // Takes the row's number, so 2 means the pair 20 and 30 at index 1.
  bar.SetListSelected(2);
  view.Refresh();
  ASSERT_EQ(view.ResultList()->selectedItems().size(), 1);
  EXPECT_EQ(view.ResultList()->selectedItems().front()->text(0), "2");
  EXPECT_EQ(bar.m_selectedKeys, (std::set<KanshouKey>{KanshouKey(20, 30)}));

  // Deleted rows leave the list.
  bar.DeleteListSelectedAll();
  view.Refresh();
  EXPECT_EQ(view.ResultList()->topLevelItemCount(), 2);
}

TEST_F(QtCommandBarsTest, TheOptionsAreTheBarsAndTheUsersChoicesGoBack) {
  UCmdBar_T_Kanshou bar;
  bar.m_setting.checkSleeves = 1;
  bar.m_setting.range = 10;
  QtKanshouBarView view(&bar, &command_, nullptr);
  view.Refresh();
  EXPECT_FALSE(view.Option(0)->isChecked());
  // Options are addressed by index: 4 stands for checkSleeves and, below, 11 for withinSystem.
  EXPECT_TRUE(view.Option(4)->isChecked()) << "sleeves";
  EXPECT_EQ(view.Range()->currentData().toInt(), 10);

  view.Option(11)->setChecked(true);
  EXPECT_EQ(bar.m_setting.withinSystem, 1);
  view.Option(4)->setChecked(false);
  EXPECT_EQ(bar.m_setting.checkSleeves, 0);
  // Entries are found by the range they carry as data, not by their place in the list.
  view.Range()->setCurrentIndex(view.Range()->findData(0));
  EXPECT_EQ(bar.m_setting.range, 0);
  // A range the bar holds that the list lacks is shown as it is.
  bar.m_setting.range = 3;
  view.Refresh();
  // Without an entry for 3 the box would have no matching data to give back.
  EXPECT_EQ(view.Range()->currentData().toInt(), 3);
  // The user's page is the bar's page.
  view.Pages()->setCurrentIndex(2);
  EXPECT_EQ(bar.GetCurrentPage(), 2);
}

TEST_F(QtCommandBarsTest, EveryButtonSetsItsActionAndPostsTheBarAction) {
  const int actions[] = {kKanshouCheckAll,        kKanshouGoToHit,          kKanshouDeleteSelected,
                         kKanshouDeleteAll,       kKanshouExcludeSelected,  kKanshouToggleBalls,
                         kKanshouToggleColour,    kKanshouNarrowToSelected, kKanshouReleaseNarrowing,
                         kKanshouRemoveExclusion, kKanshouClearExclusions};
  UCmdBar_T_Kanshou bar;
  Fill(bar);
  // The loop requires every button to be enabled, and the release button is so only with a
  // narrowing.
  bar.EnableReleaseBtn(1);
  QtKanshouBarView view(&bar, &command_, nullptr);
  view.Refresh();
  view.ResultList()->topLevelItem(1)->setSelected(true);
  for (int action : actions) {
    SCOPED_TRACE(action);
    posted_.clear();
    // Not one of the actions, so a value left by the previous button cannot pass the check.
    bar.m_nAction = -1;
    QPushButton* button = view.Button(action);
    ASSERT_NE(button, nullptr);
    // Qt ignores click() on a disabled button; this check names that cause directly.
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(bar.m_nAction, action);
    EXPECT_EQ(posted_, (std::vector<std::pair<NaroCmd*, int>>{{&command_, kBarCommandAction}}));
  }
  // The narrowing takes the numbers of the selected rows.
  bar.m_additional.clear();
  view.Button(kKanshouNarrowToSelected)->click();
  // The loop pressed this button too, hence the clearing before. The selected row has index 1 and
  // number 2.
  EXPECT_EQ(bar.m_additional, std::vector<uint32_t>{2});
  // Without a narrowing there is nothing to release.
  bar.EnableReleaseBtn(0);
  view.Refresh();
  EXPECT_FALSE(view.Button(kKanshouReleaseNarrowing)->isEnabled());
  // A double click on a row goes to its hit.
  posted_.clear();
  // Emitted directly, so no mouse event or visible window is needed. The last action was the
  // narrowing, so kKanshouGoToHit can only come from this signal.
  emit view.ResultList()->itemDoubleClicked(view.ResultList()->topLevelItem(0), 0);
  EXPECT_EQ(bar.m_nAction, kKanshouGoToHit);
  EXPECT_EQ(posted_.size(), 1u);
}

TEST_F(QtCommandBarsTest, TheVrmlDialogShowsTheOptionsAndGivesBackAWrlName) {
  VrmlExportOptions options;
  options.path = "plan.wrl";
  options.dividePitch = 35;
  options.outputLine = 0;
  VrmlExportDialog dialog(nullptr, options);
  EXPECT_EQ(dialog.FileName()->text(), "plan.wrl");
  EXPECT_DOUBLE_EQ(dialog.DividePitch()->value(), 35);
  EXPECT_FALSE(dialog.OutputLine()->isChecked());

  struct Case {
    const char* typed;
    const char* path;  // what Options() gives
    bool accepted;
  };
  // A name without an extension gets .wrl; an extension in capitals is accepted and kept; another
  // extension is left as typed but refused; blanks are trimmed to an empty name and refused.
  const Case cases[] = {
      {"/tmp/out", "/tmp/out.wrl", true},
      {"/tmp/out.WRL", "/tmp/out.WRL", true},
      {"/tmp/out.txt", "/tmp/out.txt", false},
      {"  ", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    VrmlExportDialog one(nullptr, options);
    one.FileName()->setText(c.typed);
    one.OutputLine()->setChecked(true);
    EXPECT_EQ(one.Options().path, c.path);
    EXPECT_EQ(one.Options().outputLine, 1);
    // Boxes pile up over the cases, so each case compares with the count just before accept().
    const size_t boxes = messages_.BoxTextsUtf8().size();
    one.accept();
    // A new QDialog's result equals Rejected, so a refused accept() leaves it there.
    EXPECT_EQ(one.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(messages_.BoxTextsUtf8().size(), boxes + (c.accepted ? 0 : 1)) << "a wrong name is said";
  }
}

}  // namespace
