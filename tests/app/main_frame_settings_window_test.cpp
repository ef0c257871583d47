// The main window's settings commands on Qt's offscreen platform, each
// reached as the user reaches it: the drawing-table dialog from the
// Settings menu changes a colour and keeps it in "color.tb"; the paper
// list dialog from the same menu adds a paper; the new-drawing drop-down
// without recent templates holds only its settings item, which opens the
// new-drawing settings; the application-type list sets the type.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "app/drawing_table_files.h"
#include "app/frame_settings.h"
#include "app/main_frame_bars.h"
#include "app/process_state.h"
#include "app/qt_main_frame.h"
#include "document/screen_tables.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/app/qt_application.h"
#include "tests/support/temp_folder.h"

namespace {

// Fixture for dialogs that block the call opening them. A test first queues its answer with
// WhenUp, then triggers the menu item found by SettingsItem. The answer runs inside the dialog's
// own event loop and closes it, so checks after the trigger see the final state.
class MainFrameSettingsWindowTest : public QtFrameTest {
 protected:
  MainFrameSettingsWindowTest() : QtFrameTest(true) {}
  void SetUp() override {
    QtFrameTest::SetUp();
    // The palette, pen tables and paper list are static, shared by the whole process. They are
    // reset before and after each test, so one test's changes cannot reach the next.
    ResetColorPalette();
    ResetPenTables();
    PaperData63::ResetList();
    // Settings files go to the test's own folder, where the tests read back color.tb and
    // TileMenu.tb.
    SetSettingsHomeForTest(home_.path().c_str());
    RegCtrl::SetRegString(11, (home_.path() + "/").c_str());
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its command
    // table.
    ASSERT_TRUE(frame_->CommandControl().Initialize(ProgramCommandTable()));
  }
  void TearDown() override {
    QtFrameTest::TearDown();
    ResetColorPalette();
    ResetPenTables();
    PaperData63::ResetList();
    ResetFrameSettings();
    // The drop-down test switches this to 1 through its check box, so it is put back here.
    SetCustomFrm(0);
  }
  // Returns null when no modal window is up, when its object name differs, or when it is no
  // QDialog. WhenUp takes null as "not yet".
  static QDialog* ModalDialog(const char* name) {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->objectName() == name ? qobject_cast<QDialog*>(modal) : nullptr;
  }
  // Runs `step` once the named modal dialog (or, with an empty name, a
  // pop-up menu) is up: the command may pump events before it opens it.
  static void WhenUp(const char* name, std::function<void(QWidget*)> step, int tries = 200) {
    // The timer is served by whichever event loop is running, including the nested one of a dialog
    // or menu. The lambda keeps only the name's pointer, so callers pass string literals, which
    // live long enough.
    QTimer::singleShot(5, [name, step, tries] {
      QWidget* up = *name ? static_cast<QWidget*>(ModalDialog(name)) : QApplication::activePopupWidget();
      if (up) {
        step(up);
      } else if (tries > 0) {
        // Each retry is a new 5 ms timer, not a loop, so the window can open in between. With 200
        // tries left at the start there are 201 looks, about one second.
        WhenUp(name, step, tries - 1);
      } else {
        ADD_FAILURE() << "never shown: " << name;
      }
    });
  }
  // The Settings menu's item of the command (its menu holds it).
  QAction* SettingsItem(uint32_t id) const {
    // The menu is found by its exact title in the current language, and the item by being the same
    // QAction the frame holds for the id. An action that exists but sits in another menu therefore
    // gives null.
    for (QAction* popup : frame_->menuBar()->actions()) {
      if (!popup->menu() || popup->text() != FromProgramText(JpEn("設定(&S)", "Settings(&S)"))) continue;
      for (QAction* item : popup->menu()->actions())
        if (item == frame_->ActionFor(id)) return item;
    }
    return nullptr;
  }

  TempFolder home_;
};

TEST_F(MainFrameSettingsWindowTest, TheDrawTablesDialogFromTheMenuKeepsAChangedColour) {
  frame_->show();
  QAction* item = SettingsItem(kCmdDrawTables);
  ASSERT_NE(item, nullptr);
  bool seen = false;
  // Queued before the trigger, since trigger() does not return until the dialog has closed.
  WhenUp("DrawTablesDialog", [&seen](QWidget* up) {
    auto* dialog = qobject_cast<QDialog*>(up);
    seen = true;
    auto* colors = dialog->findChild<QTableWidget*>("ColorList");
    ASSERT_NE(colors, nullptr);
    // Row 5 is colour 5 and the text is read as hex pairs: "123456" becomes red 0x12, green 0x34,
    // blue 0x56.
    colors->item(5, 1)->setText("123456");
    colors->item(6, 1)->setText("not a colour");  // keeps its colour
    auto* pens = dialog->findChild<QTableWidget*>("PenWidthList");
    // Pen rows count from zero but pens from one, so row 2 is pen 3, the one checked below.
    pens->item(2, 1)->setText("0.65");
    dialog->accept();
  });
  item->trigger();
  ASSERT_TRUE(seen);
  EXPECT_EQ(ColorPalette::GetRenderColor(5), MakeRenderColor(0x12, 0x34, 0x56));
  EXPECT_EQ(ColorPalette::GetRenderColor(6), ColorPalette::GetDefaultRenderColor(6));
  EXPECT_DOUBLE_EQ(ApplicationPenWidth().GetPrintWidth(3), 0.65);
  ColorTable saved;
  ASSERT_TRUE(ReadColorTable(home_.File("color.tb"), &saved));
  // The file is compared with the whole palette, so the refused text for colour 6 must not have
  // reached the disk either.
  EXPECT_TRUE(saved == ColorTable::FromPalette());

  // Cancelled: nothing changes.
  WhenUp("DrawTablesDialog", [](QWidget* up) {
    auto* dialog = qobject_cast<QDialog*>(up);
    // Black differs from the 0x12, 0x34, 0x56 kept above, so a cancelled dialog that still applied
    // its rows would show.
    dialog->findChild<QTableWidget*>("ColorList")->item(5, 1)->setText("000000");
    dialog->reject();
  });
  item->trigger();
  EXPECT_EQ(ColorPalette::GetRenderColor(5), MakeRenderColor(0x12, 0x34, 0x56));
}

TEST_F(MainFrameSettingsWindowTest, ThePaperListDialogFromTheMenuAddsAPaper) {
  frame_->show();
  QAction* item = SettingsItem(kCmdPaperSizes);
  ASSERT_NE(item, nullptr);
  // The count is taken first, so the test does not depend on the length of the default list.
  const size_t before = PaperData63::m_PSC.papers.size();
  WhenUp("PaperSizesDialog", [](QWidget* up) {
    auto* dialog = qobject_cast<QDialog*>(up);
    auto* list = dialog->findChild<QTableWidget*>("PaperList");
    dialog->findChild<QPushButton*>("PaperAdd")->click();
    // The add button appends, so the new paper is the last row at this moment. The index must be
    // read before the second click adds another.
    const int row = list->rowCount() - 1;
    list->item(row, 0)->setText("W1");
    list->item(row, 2)->setText("1000");
    list->item(row, 3)->setText("700");
    // A second new row without a size is no paper.
    dialog->findChild<QPushButton*>("PaperAdd")->click();
    dialog->accept();
  });
  item->trigger();
  // Two rows were added, but only the one with a size counts.
  ASSERT_EQ(PaperData63::m_PSC.papers.size(), before + 1);
  EXPECT_EQ(PaperData63::m_PSC.papers.back().name, "W1");
  EXPECT_DOUBLE_EQ(PaperData63::m_PSC.papers.back().width, 1000.0);
}

TEST_F(MainFrameSettingsWindowTest, TheNewDrawingDropDownWithoutTemplatesHoldsOnlyTheSettingsItem) {
  frame_->show();
  auto* dropDown = frame_->StandardToolBar()->findChild<QToolButton*>("NewDrawingDropDown");
  ASSERT_NE(dropDown, nullptr);
  QStringList texts;
  bool settingsShown = false;
  // The outer step answers the menu and queues the inner step for the dialog that the menu's item
  // opens.
  WhenUp("", [&texts, &settingsShown](QWidget* up) {
    auto* menu = qobject_cast<QMenu*>(up);
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QString("-") : action->text());
    // Choosing the item opens the settings dialog.
    WhenUp("NewDrawingTemplateDialog", [&settingsShown](QWidget* dialogUp) {
      auto* dialog = qobject_cast<QDialog*>(dialogUp);
      settingsShown = true;
      dialog->findChild<QCheckBox*>("NewDrawingOwnTemplate")->setChecked(true);
      dialog->findChild<QLineEdit*>("NewDrawingTemplatePath")->setText("/t/own.frm");
      dialog->accept();
    });
    // The inner step is already queued when the click is sent, so it can answer even if the click
    // opens the dialog before returning. The last action is the settings item.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().last()).center());
  });
  dropDown->click();
  EXPECT_EQ(texts, QStringList{QString::fromUtf8("『新規図面』の設定...")});
  ASSERT_TRUE(settingsShown);
  EXPECT_EQ(IsCustomFrm(), 1);
  // The path typed in the dialog is kept as given under key 2001.
  EXPECT_EQ(RegCtrl::GetRegString(2001), "/t/own.frm");

  // The template now heads the menu by its file name.
  texts.clear();
  WhenUp("", [&texts](QWidget* up) {
    auto* menu = qobject_cast<QMenu*>(up);
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QString("-") : action->text());
    menu->close();
  });
  dropDown->click();
  // Only the file name of "/t/own.frm" is shown, with a separator before the settings item. The
  // test never creates that file.
  EXPECT_EQ(texts, (QStringList{"own.frm", "-", QString::fromUtf8("『新規図面』の設定...")}));
}

TEST_F(MainFrameSettingsWindowTest, ThePlotAndTileMenuDialogsFromTheMenuKeepTheirValues) {
  frame_->show();
  QAction* plot = SettingsItem(kCmdPlotSettings);
  ASSERT_NE(plot, nullptr);
  WhenUp("PlotTablesDialog", [](QWidget* up) {
    auto* dialog = qobject_cast<QDialog*>(up);
    auto* hpgl = dialog->findChild<QTableWidget*>("HpglLineTypes");
    ASSERT_NE(hpgl, nullptr);
    // Row 1 is line type 2, which is read back below as 3.
    qobject_cast<QSpinBox*>(hpgl->cellWidget(1, 2))->setValue(3);
    auto* pens = dialog->findChild<QTableWidget*>("PlotPenList");
    qobject_cast<QSpinBox*>(pens->cellWidget(0, 2))->setValue(5);
    pens->item(0, 3)->setText("0.45");
    dialog->accept();
  });
  plot->trigger();
  // Fresh objects load the stored values, so the checks do not rely on anything the dialog still
  // holds in memory.
  PlotLinePattern_HPGL hpgl;
  PlotLinePattern_MHGL mhgl;
  PlotPenWidth pens;
  ASSERT_TRUE(hpgl.Load());
  ASSERT_TRUE(mhgl.Load());
  ASSERT_TRUE(pens.Load());
  EXPECT_EQ(hpgl.GetLineType(2), 3);
  // The MHGL table stays at 0, which shows that the HPGL edit did not spill into it.
  EXPECT_EQ(mhgl.GetLineType(2), 0);
  EXPECT_EQ(pens.GetPlotPen(1), 5);
  EXPECT_DOUBLE_EQ(pens.GetPlotWidth(1), 0.45);

  QAction* tiles = SettingsItem(kCmdCustomiseTileMenu);
  ASSERT_NE(tiles, nullptr);
  WhenUp("TileMenuDialog", [](QWidget* up) {
    auto* dialog = qobject_cast<QDialog*>(up);
    dialog->findChild<QSpinBox*>("TileSize")->setValue(80);
    dialog->findChild<QComboBox*>("TileMode")->setCurrentIndex(2);
    dialog->accept();
  });
  tiles->trigger();
  EXPECT_EQ(frame_->Settings().TileMenu().tileSize, 80);
  EXPECT_EQ(frame_->Settings().TileMenu().mode, 2);
  TileMenuTable saved;
  // The values must match both in the frame's settings and in the file, so the loaded table is
  // compared as a whole.
  ASSERT_TRUE(saved.Load(home_.File("TileMenu.tb")));
  EXPECT_EQ(saved, frame_->Settings().TileMenu());
}

TEST_F(MainFrameSettingsWindowTest, TheApplicationTypeListSetsTheType) {
  frame_->show();
  auto* combo = frame_->StandardToolBar()->findChild<QComboBox*>("AppTypeCombo");
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), kAppTypeCount);
  EXPECT_EQ(combo->currentIndex(), 0);
  combo->setCurrentIndex(4);
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent by
  // hand.
  emit combo->activated(4);
  // The type is not the list index: index 4 gives type 16.
  EXPECT_EQ(GetAppType(), 16);
  // A utility dialog from the menu shows its notice and changes nothing.
  QAction* item = SettingsItem(kCmdZairyouDialog);
  ASSERT_NE(item, nullptr);
  bool noticed = false;
  WhenUp("UtilityDialog31052", [&noticed](QWidget* up) {
    auto* dialog = qobject_cast<QDialog*>(up);
    // The result is carried out in a flag, so a dialog that never came up also fails the check
    // after the trigger.
    noticed = dialog->findChild<QLabel*>("UtilityNotice") != nullptr;
    dialog->reject();
  });
  item->trigger();
  EXPECT_TRUE(noticed);
  EXPECT_EQ(GetAppType(), 16);
}

}  // namespace
