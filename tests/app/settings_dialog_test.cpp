/*
 * Tests the settings dialog at two levels: the page table, the reading and writing of fields and
 * the open, OK and cancel flow run against a scripted runner, then the Qt dialog itself is driven
 * inside the main frame. A value goes from a page's field into the process-wide Ini or Def store,
 * and on OK from the store to its file. Tests therefore call ReLoad where they must tell what was
 * saved from what is only in memory. Both fixtures point the settings home at a temporary folder
 * before they load the stores, so each test starts without saved settings.
 */
#include "app/settings_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <string>
#include <vector>

#include "app/document_list.h"
#include "app/main_menus.h"
#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/qt_main_frame.h"
#include "app/qt_settings_dialog.h"
#include "parts/bend_radii.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "tests/app/null_document_host.h"
#include "tests/app/qt_application.h"
#include "tests/support/temp_folder.h"

namespace {

// Answers as scripted and writes one value on OK, as a user's edit does.
class ScriptedSettingsRunner : public SettingsDialogRunner {
 public:
  bool answer = true;
  int leaveOn = 0;  // the page the user leaves the dialog on (0: the first shown)
  // One entry per Run call, so back() is the page passed at the latest opening.
  std::vector<int> firstPages;
  std::vector<size_t> pageCounts;
  bool Run(const std::vector<const SettingsPage*>& pages, int firstPage, int* currentPage) override {
    firstPages.push_back(firstPage);
    pageCounts.push_back(pages.size());
    // Both stores are changed before the answer is given, and also when it is a cancel. That lets
    // a test see whether the dialog takes the edits back.
    IniCtrl::Store().SetDouble("CGKoshoLimit", 900);
    DefCtrl::Store().SetInt("CGConfirmLay", 120);
    *currentPage = leaveOn != 0 ? leaveOn : firstPage;
    return answer;
  }
};

// Stands in for the frame. The triggers pile up over all openings of a test, so a later check
// counts the earlier ones too.
class RecordingSettingsHost : public SettingsDialogHost {
 public:
  bool frameParent = true;
  std::vector<int> triggers;
  bool ParentIsFrame() override { return frameParent; }
  void SelectTriggerInDocuments(int trigger) override { triggers.push_back(trigger); }
};

class SettingsDialogTest : public ::testing::Test {
 protected:
  // The order matters: the reset clears what an earlier test left, and the home must be set before
  // the loads, which read from it.
  void SetUp() override {
    ResetProcessState();
    SetSettingsHomeForTest(home.path().c_str());
    IniCtrl::Load();
    DefCtrl::Load();
  }
  void TearDown() override { ResetProcessState(); }

  // The value the store's file holds (read back from the disk).
  static double SavedLimit() {
    // A start value no test saves, so it cannot be mistaken for the 900 of the runner. The reload
    // replaces what the Ini store holds in memory, so check unsaved values before calling this.
    double value = -1;
    (void)IniCtrl::ReLoad();  // an absent file reads as empty
    (void)IniCtrl::Store().GetDouble("CGKoshoLimit", value);
    return value;
  }

  TempFolder home;
  RecordingSettingsHost host;
  ScriptedSettingsRunner runner;
  // Declared after host and runner because members are built in declaration order and the dialog
  // is given both.
  IniSettingsDialog dialog{host, &runner};
};

TEST_F(SettingsDialogTest, PagesComeInTheirOrderWithTheirGroupsAndUniqueIds) {
  const std::vector<SettingsPage>& pages = SettingsPages();
  ASSERT_EQ(pages.size(), 30u);
  const struct {
    size_t index;
    int id;
    const char* group;
    const char* page;
  } cases[] = {
      {0, 1315, "空衛", "管路"},        {2, 1313, "空衛", "単線・記号のペン変換"},
      {11, 1300, "空衛", "キャンバス"}, {14, 1306, "空衛", "呼称記入"},
      {21, 1321, "空衛", "設計"},       {22, 1405, "設備", "情報表示"},
      {28, 1409, "設備", "保温"},       {29, 1607, "ツール", "シェーディング画面の傍記"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pages[c.index].id, c.id) << c.index;
    EXPECT_STREQ(pages[c.index].group, c.group) << c.index;
    EXPECT_STREQ(pages[c.index].page, c.page) << c.index;
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    // Comparing addresses, not contents, proves that the ids are unique: with a shared id the
    // lookup would return the same entry for both pages, and one of them would fail.
    EXPECT_EQ(FindSettingsPage(pages[i].id), &pages[i]);
  }
  // 0 must stay free as an id, since Open takes it as "no page asked for".
  EXPECT_EQ(FindSettingsPage(0), nullptr);
  EXPECT_EQ(FindSettingsPage(1323), nullptr);
}

TEST_F(SettingsDialogTest, FieldsReadTheirDefaultsUntilTheStoreHoldsAValue) {
  // Each key appears in one row only, so its first read finds the store without it. Where stored
  // and expected differ, the value was brought into the field's range: 20000 reads as 10000, 7 in
  // a check box as 1, -2 as 0. A stored empty text stays empty and does not fall back to the
  // default.
  const struct {
    int page;
    const char* key;
    SettingsValue missing;
    SettingsValue stored;  // written and read back
    SettingsValue expected;
  } cases[] = {
      {1607, "CGKoshoLimit", {0, 1200.0, ""}, {0, 750.5, ""}, {0, 750.5, ""}},
      {1607, "CGKoshoFaceName", {0, 0.0, Jp("ＭＳ ゴシック")}, {0, 0.0, "Sans"}, {0, 0.0, "Sans"}},
      {1607, "CGConfirmLay", {102, 0.0, ""}, {5000, 0.0, ""}, {1549, 0.0, ""}},  // the highest layer
      {1607, "CGKoshoBold", {0, 0.0, ""}, {7, 0.0, ""}, {1, 0.0, ""}},
      {1405, "SEktakasa", {1, 0.0, ""}, {-2, 0.0, ""}, {0, 0.0, ""}},
      {1306, "ApKoshoReibaiSFmtH", {0, 0.0, Jp("FL%高さ(1)%")}, {0, 0.0, ""}, {0, 0.0, ""}},
      {1306, "ApKoshoPipeFmt", {0, 0.0, ""}, {0, 0.0, Jp("%サイズ1%")}, {0, 0.0, Jp("%サイズ1%")}},
      {1316, "Bendohankeil", {0, 150.0, ""}, {0, 20000.0, ""}, {0, 10000.0, ""}},
      {1303, "DuctBunkiType10", {0, 0.0, ""}, {12, 0.0, ""}, {12, 0.0, ""}},
      {1409, "Pdannetusty", {0, 0.0, ""}, {-4, 0.0, ""}, {0, 0.0, ""}},
  };
  for (const auto& c : cases) {
    const SettingsPage* page = FindSettingsPage(c.page);
    ASSERT_NE(page, nullptr);
    const SettingsField* field = nullptr;
    for (const SettingsField& f : page->fields)
      if (std::string(f.key) == c.key) field = &f;
    // Stops the test before the null pointer is used, and names the key that the page lacks.
    ASSERT_NE(field, nullptr) << c.key;
    EXPECT_EQ(ReadSettingsField(*field), c.missing) << c.key;
    WriteSettingsField(*field, c.stored);
    EXPECT_EQ(ReadSettingsField(*field), c.expected) << c.key;
  }
  // The label layer is the Def store's; the rest the Ini store's.
  int layer = 0;
  // The getters return 1 when the key is held and 0 when it is absent, so this pair shows which
  // store the write went to.
  EXPECT_EQ(DefCtrl::Store().GetInt("CGConfirmLay", layer), 1);
  EXPECT_EQ(IniCtrl::Store().GetInt("CGConfirmLay", layer), 0);
}

// What a page writes is what the program's readers of the setting read.
TEST_F(SettingsDialogTest, ReadersOfTheSettingsTakeWhatThePagesWrite) {
  // Writes the first field with the key and returns; reaching the end means the page has no such
  // key, which fails the test. The page id must exist, as the lookup is used unchecked.
  const auto write = [](int page, const char* key, SettingsValue value) {
    for (const SettingsField& field : FindSettingsPage(page)->fields)
      if (std::string(field.key) == key) return WriteSettingsField(field, value);
    ADD_FAILURE() << key;
  };
  write(1316, "Bendosize", {0, 30.0, ""});
  write(1316, "Bendohankeis", {0, 90.0, ""});
  write(1316, "Bendohankeil", {0, 160.0, ""});
  write(1310, "Reibaisize", {0, 40.0, ""});
  write(1310, "Reibaihankeil", {0, 260.0, ""});
  write(1409, "Ddannetusty", {3, 0.0, ""});
  // The duct radius changes from 90 to 160 at size 30, the refrigerant one from 150 to 260 at size
  // 40. Size 35 lies between the two limits, so it takes the large duct radius but still the small
  // refrigerant one. The 150 is not written above: it is the default.
  const struct {
    double size;
    double duct;
    double refrigerant;
  } cases[] = {{25, 90, 150}, {35, 160, 150}, {45, 160, 260}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetDuctBendRadius(c.size), c.duct) << c.size;
    EXPECT_EQ(GetRefrigerantPipeBendRadius(c.size), c.refrigerant) << c.size;
  }
  double style = 0;
  // This reader returns 0 when it finds the value, unlike the stores' getters, and gives the whole
  // number back as a double.
  EXPECT_EQ(GetDefineSymbol("Ddannetusty", &style), 0);
  EXPECT_EQ(style, 3);
}

TEST_F(SettingsDialogTest, OpensOnTheAskedPageOrOnThePageLeftLast) {
  const struct {
    uint64_t wParam;
    int leaveOn;
    int expectedFirst;
    int expectedLast;  // remembered afterwards
  } cases[] = {
      {0, 1318, 0, 1318},        // never shown: the dialog starts on its first page
      {0, 1405, 1318, 1405},     // left on 1318 last time
      {1607, 1300, 1607, 1405},  // a page asked for: what it is left on is not kept
      {0, 0, 1405, 1405},
  };
  // The rows share one dialog and must run in this order: each expected first page rests on the
  // page remembered from the rows before.
  for (const auto& c : cases) {
    runner.leaveOn = c.leaveOn;
    EXPECT_EQ(dialog.Open(c.wParam), 0);
    EXPECT_EQ(runner.firstPages.back(), c.expectedFirst);
    EXPECT_EQ(dialog.LastPage(), c.expectedLast);
  }
  EXPECT_EQ(runner.pageCounts.back(), SettingsPages().size());
}

TEST_F(SettingsDialogTest, OkSavesBothStoresAndReselectsTheTriggerCancelKeepsTheSavedValues) {
  IniCtrl::Store().SetDouble("CGKoshoLimit", 1500);  // set before, not saved yet
  runner.answer = false;
  dialog.Open(0);
  // The value set before the dialog was saved as it opened; the dialog's
  // change went with the cancel.
  double limit = 0;
  IniCtrl::Store().GetDouble("CGKoshoLimit", limit);
  EXPECT_EQ(limit, 1500);
  int layer = 0;
  // The key was absent when the dialog opened, so a cancel has to remove the 120 again, not just
  // restore an older number.
  EXPECT_EQ(DefCtrl::Store().GetInt("CGConfirmLay", layer), 0);
  EXPECT_TRUE(host.triggers.empty());

  runner.answer = true;
  dialog.Open(0);
  // Exactly one entry: the cancelled opening added none, this one added its own.
  EXPECT_EQ(host.triggers, (std::vector<int>{kSettingsRefreshTrigger}));
  EXPECT_EQ(SavedLimit(), 900);
  (void)DefCtrl::ReLoad();  // read from the file
  EXPECT_EQ(DefCtrl::Store().GetInt("CGConfirmLay", layer), 1);
  EXPECT_EQ(layer, 120);

  // With another window holding the boxes the drawings are not told.
  host.frameParent = false;
  dialog.Open(0);
  // Still the single entry of the opening before, although this one also ended with OK.
  EXPECT_EQ(host.triggers.size(), 1u);
}

// The dialog's OK reaches the trigger bar of every open drawing.
TEST_F(SettingsDialogTest, EveryOpenDrawingSelectsTheTriggerAgain) {
  // Declared before the drawings so that it is destroyed after them.
  NullDocumentHost documents;
  CNARODoc first(documents);
  CNARODoc second(documents);
  // Without this check the test could pass even if the call below did nothing.
  EXPECT_NE(first.GetCmdManager().GetLastTrigger(), kSettingsRefreshTrigger);
  SelectTriggerInAllDocuments(kSettingsRefreshTrigger);
  EXPECT_EQ(first.GetCmdManager().GetLastTrigger(), kSettingsRefreshTrigger);
  EXPECT_EQ(second.GetCmdManager().GetLastTrigger(), kSettingsRefreshTrigger);
}

// Open returns 0 here just as it does after a shown dialog, so the remembered page and the host's
// list are what show that nothing happened.
TEST_F(SettingsDialogTest, WithoutADialogNothingOpensOrChanges) {
  IniSettingsDialog none(host, nullptr);
  EXPECT_EQ(none.Open(1607), 0);
  EXPECT_EQ(none.LastPage(), 0);
  EXPECT_TRUE(host.triggers.empty());
}

// The Qt dialog in the frame: 31022 from the menu and message 1038.
class SettingsWindowTest : public QtFrameTest {
 protected:
  // The stores are loaded again after the base's set-up, so that they hold what the temporary
  // folder has and not what was read before.
  void SetUp() override {
    QtFrameTest::SetUp();
    SetSettingsHomeForTest(home.path().c_str());
    IniCtrl::Load();
    DefCtrl::Load();
  }
  TempFolder home;
};

TEST_F(SettingsWindowTest, MenuItemOpensTheDialogAndOkWritesTheEditedFields) {
  QAction* options = frame_->ActionFor(kCmdSettingsDialog);
  ASSERT_NE(options, nullptr);
  // Brings the enabled state up to date first; Qt ignores trigger() on a disabled action.
  frame_->UpdateCommandStates();
  ASSERT_TRUE(options->isEnabled());
  int shownPage = -1;
  // The hook runs while trigger() below is still executing, so the locals it captures by reference
  // are alive. An ASSERT inside it leaves only the hook, not the test.
  frame_->SettingsRunner().SetShownHook([&](QtSettingsDialog& dialog) {
    shownPage = dialog.CurrentPage();
    ASSERT_TRUE(dialog.ShowPage(1607));
    // Each editor carries its setting's key as its object name, which is how the hook finds it.
    auto* limit = dialog.findChild<QDoubleSpinBox*>("CGKoshoLimit");
    auto* font = dialog.findChild<QLineEdit*>("CGKoshoFaceName");
    auto* bold = dialog.findChild<QCheckBox*>("CGKoshoBold");
    auto* layer = dialog.findChild<QSpinBox*>("CGConfirmLay");
    ASSERT_TRUE(limit && font && bold && layer);
    EXPECT_EQ(limit->value(), 1200);
    EXPECT_EQ(font->text(), QString::fromUtf8("ＭＳ ゴシック"));
    limit->setValue(800);
    font->setText(QString::fromUtf8("IPAゴシック"));
    bold->setChecked(true);
    layer->setValue(130);
    dialog.accept();
  });
  options->trigger();
  EXPECT_EQ(shownPage, 1315);  // the first page
  // Opened without a page asked for, so the page it was left on is remembered.
  EXPECT_EQ(frame_->SettingsDialog().LastPage(), 1607);
  (void)IniCtrl::ReLoad();  // what the file holds
  (void)DefCtrl::ReLoad();
  double limit = 0;
  std::string font;
  int bold = 0;
  int layer = 0;
  EXPECT_EQ(IniCtrl::Store().GetDouble("CGKoshoLimit", limit), 1);
  EXPECT_EQ(limit, 800);
  EXPECT_EQ(IniCtrl::Store().GetString("CGKoshoFaceName", font), 1);
  // The editor works in Unicode but the store keeps Shift-JIS, so the text is converted back
  // before comparing.
  EXPECT_EQ(SjisToUtf8(font), "IPAゴシック");
  EXPECT_EQ(IniCtrl::Store().GetInt("CGKoshoBold", bold), 1);
  EXPECT_EQ(bold, 1);
  EXPECT_EQ(DefCtrl::Store().GetInt("CGConfirmLay", layer), 1);
  EXPECT_EQ(layer, 130);
  // Settings left alone keep their keys absent: their readers' defaults
  // stay in force.
  double width = 0;
  std::string format;
  EXPECT_EQ(IniCtrl::Store().GetDouble("CGKoshoWidth", width), 0);
  EXPECT_EQ(IniCtrl::Store().GetString("ApKoshoReibaiSFmt", format), 0);
  EXPECT_EQ(IniCtrl::Store().GetDouble("HopperL", width), 0);
}

TEST_F(SettingsWindowTest, MessageOpensOnItsPageAndCancelWritesNothing) {
  bool notice = false;
  int shownPage = -1;
  frame_->SettingsRunner().SetShownHook([&](QtSettingsDialog& dialog) {
    shownPage = dialog.CurrentPage();
    // A page this program has no settings of shows a notice.
    auto* label = dialog.findChild<QLabel*>("SettingsNotice");
    notice = label != nullptr;
    auto* limit = dialog.findChild<QDoubleSpinBox*>("SEtubasz");
    ASSERT_NE(limit, nullptr);
    limit->setValue(75);
    dialog.reject();
  });
  // The message's first parameter carries the page. The call returns only after the hook has
  // closed the dialog, so the results can be checked right away.
  EXPECT_EQ(SendWindowMessage(frame_.get(), kFrameMsgSettingsDialog, 1400, 0), 0);
  EXPECT_EQ(shownPage, 1400);
  EXPECT_TRUE(notice);
  (void)IniCtrl::ReLoad();
  double width = 0;
  // The 75 was typed in but rejected, so the file must not have the key at all.
  EXPECT_EQ(IniCtrl::Store().GetDouble("SEtubasz", width), 0);
  // A page asked for is not the one 31022 starts on later.
  EXPECT_EQ(frame_->SettingsDialog().LastPage(), 0);
}

}  // namespace
