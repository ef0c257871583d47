// The main window's customising on Qt's offscreen platform: the log mode
// collects the message bar's lines into the log window; the tool-bar
// customise dialog greys the menus and the drawing area until the second
// command; the keyboard dialog gives a command a key of the user's; the
// mouse-mode list and commands agree; a typed character in a menu runs
// its one item or steps through several.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "app/frame_customise.h"
#include "app/main_frame_bars.h"
#include "app/qt_frame_dialogs.h"
#include "app/qt_main_frame.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/app/qt_application.h"
#include "tests/support/temp_folder.h"

namespace {

class MainFrameCustomiseWindowTest : public QtFrameTest {
 protected:
  // The frame's own widgets show the program's messages.
  MainFrameCustomiseWindowTest() : QtFrameTest(true) {}
  // The base class comes first because it provides frame_. Registry string 11 names the folder,
  // with its closing slash, in which the keyboard test later finds AccelKey.tb. The control needs
  // its command table before commands are run.
  void SetUp() override {
    QtFrameTest::SetUp();
    SetSettingsHomeForTest(home_.path().c_str());
    RegCtrl::SetRegString(11, (home_.path() + "/").c_str());
    ASSERT_TRUE(frame_->CommandControl().Initialize(ProgramCommandTable()));
  }
  // Handling one event can post others, so a few rounds are run; the fixed number keeps a steady
  // stream of events from holding the test.
  static void ProcessEvents() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // Hidden widgets are skipped, so a dialog that was closed but not yet deleted counts as gone.
  // The result is also null when the first match is not a T.
  template <typename T>
  static T* TopLevel(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == name && widget->isVisible()) return dynamic_cast<T*>(widget);
    }
    return nullptr;
  }
  // Compares the whole text with its "&" mark, so the title must be given as "表示(&V)".
  QMenu* MenuTitled(const QString& title) const {
    for (QAction* action : frame_->menuBar()->actions())
      if (action->text() == title) return action->menu();
    return nullptr;
  }

  TempFolder home_;
};

TEST_F(MainFrameCustomiseWindowTest, LogModeShowsTheCollectedLinesInTheLogWindow) {
  frame_->show();
  // Added before the log mode starts, so it belongs in the message bar but not in the log window.
  MBarAddText("before");
  SBarSetMBar(1);
  MBarAddText("first %d", 1);
  MBarAddText("second");
  // Lines are only collected while the mode is on; the window comes when it ends.
  EXPECT_EQ(TopLevel<QDialog>("LogWindow"), nullptr);
  SBarSetMBar(0);
  ProcessEvents();
  auto* log = TopLevel<QtLogWindow>("LogWindow");
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->Text()->toPlainText(), QString("first 1\nsecond\n"));
  // The message bar has every line.
  auto* bar = frame_->MessageBar()->findChild<QPlainTextEdit*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->toPlainText(), QString("before\nfirst 1\nsecond"));
  // A new log mode closes the window and starts again.
  SBarSetMBar(1);
  // No line was added in this round, so ending it opens no window.
  SBarSetMBar(0);
  ProcessEvents();
  EXPECT_EQ(TopLevel<QDialog>("LogWindow"), nullptr);
}

TEST_F(MainFrameCustomiseWindowTest, TheCustomiseDialogGreysTheMenusUntilTheSecondCommand) {
  frame_->show();
  // Returns with the dialog still open, so the test can go on to inspect the frame and press the
  // dialog's buttons.
  ASSERT_TRUE(frame_->RunCommand(kCmdCustomiseToolBars));
  ProcessEvents();
  ASSERT_NE(TopLevel<QDialog>("ToolbarCustomiseDialog"), nullptr);
  for (QAction* popup : frame_->menuBar()->actions()) EXPECT_FALSE(popup->isEnabled()) << popup->text().toStdString();
  EXPECT_FALSE(frame_->MdiArea()->isEnabled());
  // No key runs a command meanwhile.
  EXPECT_TRUE(frame_->ActionFor(57601)->shortcuts().isEmpty());
  // The dialog's check box hides its bar.
  QWidget* dialog = frame_->CustomiseDialog();
  auto* standard = dialog->findChild<QCheckBox*>("StandardToolBar");
  ASSERT_NE(standard, nullptr);
  // Stored while the bar is still shown; after the next step the layout would hold a hidden bar.
  dialog->findChild<QPushButton*>("StoreLayout3")->click();
  standard->setChecked(false);
  EXPECT_FALSE(frame_->StandardToolBar()->isVisible());
  // Layout 3 kept the bar shown: putting it back shows the bar again.
  dialog->findChild<QPushButton*>("ApplyLayout3")->click();
  ProcessEvents();
  EXPECT_TRUE(frame_->StandardToolBar()->isVisible());
  standard->setChecked(false);
  // Its close button is the second command.
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
  ProcessEvents();
  EXPECT_EQ(TopLevel<QDialog>("ToolbarCustomiseDialog"), nullptr);
  // The frame no longer has the dialog, so neither dialog nor standard may be used from here on.
  EXPECT_EQ(frame_->CustomiseDialog(), nullptr);
  for (QAction* popup : frame_->menuBar()->actions()) EXPECT_TRUE(popup->isEnabled());
  EXPECT_TRUE(frame_->MdiArea()->isEnabled());
  EXPECT_EQ(frame_->ActionFor(57601)->shortcut(), QKeySequence(QKeySequence::Open));
}

TEST_F(MainFrameCustomiseWindowTest, TheKeyboardDialogGivesACommandAUserKey) {
  frame_->show();
  // RunCommand below does not return until the keyboard dialog is closed. The work on the dialog
  // is therefore queued first and runs inside the dialog's own event loop.
  QTimer::singleShot(0, [] {
    auto* dialog = TopLevel<QDialog>("KeyboardDialog");
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QTreeWidget*>("KeyboardCommands");
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      // The row is found by the command id kept under Qt::UserRole, so the order of the list does
      // not matter.
      if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 31002) list->setCurrentItem(list->topLevelItem(i));
    }
    dialog->findChild<QKeySequenceEdit*>("KeyboardKey")->setKeySequence(QKeySequence("Ctrl+Shift+M"));
    dialog->findChild<QPushButton*>("KeyboardAssign")->click();
    dialog->accept();
  });
  ASSERT_TRUE(frame_->RunCommand(kCmdCustomiseKeyboard));
  EXPECT_EQ(frame_->UserKeys().GetAccelKeyName(31002), "Ctrl+Shift+M");
  // Read into a separate table, which shows that the keys reached the file and not just the
  // frame's memory.
  AccelKeyTable saved;
  ASSERT_TRUE(saved.Load(home_.File("AccelKey.tb")));
  EXPECT_EQ(saved.Keys(), frame_->UserKeys().Keys());
  // The key runs its command and shows in the item and its tip.
  bool bound = false;
  // Looks through all shortcuts below the frame, since the key may be bound by any one of them.
  for (QShortcut* shortcut : frame_->findChildren<QShortcut*>())
    bound = bound || shortcut->key() == QKeySequence("Ctrl+Shift+M");
  EXPECT_TRUE(bound);
  QAction* item = frame_->ActionFor(31002);
  // In a Qt menu the text after a tab is shown as the item's key.
  EXPECT_TRUE(item->text().endsWith("\tCtrl+Shift+M")) << item->text().toStdString();
  EXPECT_TRUE(item->toolTip().contains("( Ctrl+Shift+M )")) << item->toolTip().toStdString();

  // Cancelled: the dialog's change goes, the file's keys stay.
  QTimer::singleShot(0, [] {
    auto* dialog = TopLevel<QDialog>("KeyboardDialog");
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QTreeWidget*>("KeyboardCommands");
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 31002) list->setCurrentItem(list->topLevelItem(i));
    }
    dialog->findChild<QPushButton*>("KeyboardRemove")->click();
    dialog->reject();
  });
  // Running the command succeeds although its dialog is cancelled. The removal made in the dialog
  // must not reach the frame's keys.
  ASSERT_TRUE(frame_->RunCommand(kCmdCustomiseKeyboard));
  EXPECT_EQ(frame_->UserKeys().GetAccelKeyName(31002), "Ctrl+Shift+M");
}

TEST_F(MainFrameCustomiseWindowTest, TheMouseModeListAndCommandsAgree) {
  auto* combo = frame_->findChild<QComboBox*>("MouseModeCombo");
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 4);
  EXPECT_EQ(combo->itemText(1), QString("パーン"));
  // Emits the signal of a user's choice. Setting the index from code would not emit activated, and
  // the mode would stay as it was.
  combo->activated(3);
  EXPECT_EQ(FrameMouseMode(), 3);
  ASSERT_TRUE(frame_->RunCommand(kCmdMouseModePan));
  // The command changes the mode; the list and the check mark are compared after this update. The
  // mode goes from 3 to 1 here.
  frame_->UpdateCommandStates();
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_TRUE(frame_->ActionFor(kCmdMouseModePan)->isChecked());
  // Running the command of the mode already in force switches it off: 1 goes back to 0, the first
  // entry of the list.
  ASSERT_TRUE(frame_->RunCommand(kCmdMouseModePan));
  frame_->UpdateCommandStates();
  EXPECT_EQ(FrameMouseMode(), 0);
  EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_F(MainFrameCustomiseWindowTest, ATypedCharacterRunsItsOneItemOrStepsThroughSeveral) {
  QMenu* view = MenuTitled(QString("表示(&V)"));
  ASSERT_NE(view, nullptr);
  // Sends the key straight to the menu, which is never opened here, and returns once it has been
  // handled.
  const auto type = [view](Qt::Key key, const char* text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
    QApplication::sendEvent(view, &press);
  };
  // Two items have "&T": the first is selected, then the next.
  type(Qt::Key_T, "t");
  ASSERT_NE(view->activeAction(), nullptr);
  EXPECT_EQ(view->activeAction(), frame_->ActionFor(kCmdCustomiseToolBars));
  type(Qt::Key_T, "t");
  EXPECT_EQ(view->activeAction(), frame_->ActionFor(kCmdMainTitle));
  // One item has "&M": it runs (the message bar goes).
  frame_->show();
  ProcessEvents();
  // A widget counts as visible only while its window is shown, hence the show just before;
  // otherwise the check after the key would prove nothing.
  ASSERT_TRUE(frame_->MessageBar()->isVisible());
  type(Qt::Key_M, "m");
  ProcessEvents();
  EXPECT_FALSE(frame_->MessageBar()->isVisible());
}

}  // namespace

namespace {

TEST_F(MainFrameCustomiseWindowTest, ARightClickIntoAnEditableComboOpensTheKeypad) {
  frame_->show();
  // Added after the frame was built, so the keypad must also work for fields the frame did not
  // make. The tool bar owns the combo.
  auto* combo = new QComboBox(frame_->StandardToolBar());
  combo->setEditable(true);
  combo->show();
  QLineEdit* edit = combo->lineEdit();
  bool finished = false;
  QObject::connect(edit, &QLineEdit::editingFinished, [&finished] { finished = true; });
  bool opened = false;
  // Queued before the click, because the press below returns only once the keypad has closed.
  QTimer::singleShot(0, [&opened] {
    auto* pad = TopLevel<QDialog>("NumPadDialog");
    opened = pad != nullptr;
    if (!pad) return;
    // The keys build 1, then 1. and 1.5 and 1.50; Back takes the last 0 away, leaving 1.5, and the
    // sign key makes it -1.5.
    for (const char* key : {"NumPad1", "NumPadPoint", "NumPad5", "NumPad0", "NumPadBack", "NumPadSign"})
      pad->findChild<QPushButton*>(key)->click();
    pad->accept();
  });
  QTest::mousePress(edit, Qt::RightButton);
  EXPECT_TRUE(opened);
  EXPECT_EQ(edit->text(), QString("-1.5"));
  // The keypad has to finish the edit as Enter would, so that whoever listens for editingFinished
  // takes the value.
  EXPECT_TRUE(finished);

  // A read-only field takes the click itself.
  edit->setReadOnly(true);
  opened = false;
  // If a keypad did open, it is rejected here, so that the test fails and does not hang.
  QTimer::singleShot(0, [&opened] {
    auto* pad = TopLevel<QDialog>("NumPadDialog");
    opened = pad != nullptr;
    if (pad) pad->reject();
  });
  QTest::mousePress(edit, Qt::RightButton);
  // With no keypad there is no inner event loop, so the queued check runs here; it must run before
  // opened goes out of scope.
  ProcessEvents();
  EXPECT_FALSE(opened);
  EXPECT_EQ(edit->text(), QString("-1.5"));
}

}  // namespace

namespace {

TEST_F(MainFrameCustomiseWindowTest, WindowTitlesGoFromEveryDrawingWindowAndFromNewOnes) {
  frame_->show();
  // One window exists before the command and one is added after it, since the setting must reach
  // both. The MDI area owns them.
  auto* first = frame_->MdiArea()->addSubWindow(new QWidget);
  first->show();
  ProcessEvents();
  ASSERT_TRUE(frame_->RunCommand(kCmdWindowTitles));
  ProcessEvents();
  EXPECT_TRUE(first->windowFlags() & Qt::FramelessWindowHint);
  auto* second = frame_->MdiArea()->addSubWindow(new QWidget);
  second->show();
  frame_->MdiArea()->setActiveSubWindow(second);
  ProcessEvents();
  EXPECT_TRUE(second->windowFlags() & Qt::FramelessWindowHint);
  // The second run turns the setting back, and both windows must get their titles again, including
  // the one created without.
  ASSERT_TRUE(frame_->RunCommand(kCmdWindowTitles));
  ProcessEvents();
  for (QMdiSubWindow* window : {first, second}) EXPECT_FALSE(window->windowFlags() & Qt::FramelessWindowHint);
}

}  // namespace
