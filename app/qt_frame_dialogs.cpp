/*
 * Converts accelerator keys between the program's virtual-key numbers and Qt key sequences, and
 * builds the log, keyboard, tool-bar and keypad windows. The keyboard and keypad dialogs run
 * modally inside one call and return whether OK was pressed, while the log and tool-bar windows
 * are objects that live on after construction. The keyboard dialog writes to the caller's user
 * table at each button press; the keypad touches its edit field only on OK.
 */
#include "app/qt_frame_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/frame_bar_requests.h"
#include "app/qt_main_frame.h"
#include "platform/cmd_ctrl.h"
#include "platform/text.h"

namespace {

// Pairs the two numberings for keys that have no arithmetic relation. Both lookups below read the
// same table, so a new pair works in both directions.
struct FrameDialogNamedKey {
  int virtualKey;
  Qt::Key key;
};
constexpr FrameDialogNamedKey kFrameDialogKeys[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},    {0x0D, Qt::Key_Return},   {0x1B, Qt::Key_Escape},
    {0x20, Qt::Key_Space},     {0x21, Qt::Key_PageUp}, {0x22, Qt::Key_PageDown}, {0x23, Qt::Key_End},
    {0x24, Qt::Key_Home},      {0x25, Qt::Key_Left},   {0x26, Qt::Key_Up},       {0x27, Qt::Key_Right},
    {0x28, Qt::Key_Down},      {0x2D, Qt::Key_Insert}, {0x2E, Qt::Key_Delete},
};

// Letters and digits have the same number in both systems and pass unchanged. Function keys keep
// their distance from F1, so 0x74 gives F1 + 4, that is F5. Zero means that the key has no
// counterpart here.
int FrameDialogQtKey(int virtualKey) {
  if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) return virtualKey;
  if (virtualKey >= 0x70 && virtualKey <= 0x7B) return Qt::Key_F1 + (virtualKey - 0x70);
  for (const FrameDialogNamedKey& named : kFrameDialogKeys) {
    if (named.virtualKey == virtualKey) return named.key;
  }
  return 0;
}

int FrameDialogVirtualKey(int qtKey) {
  if ((qtKey >= 'A' && qtKey <= 'Z') || (qtKey >= '0' && qtKey <= '9')) return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return 0x70 + (qtKey - Qt::Key_F1);
  // The keypad's Enter shares 0x0D with Return; the table holds only Return, so converting back
  // gives Return.
  if (qtKey == Qt::Key_Enter) return 0x0D;
  for (const FrameDialogNamedKey& named : kFrameDialogKeys) {
    if (named.key == qtKey) return named.virtualKey;
  }
  return 0;
}

QString FrameDialogKeyNames(const std::vector<AccelKey>& keys) {
  QStringList names;
  for (const AccelKey& key : keys) names << QString::fromStdString(AccelKeyName(key.modifiers, key.key));
  return names.join(QStringLiteral(" , "));
}

}  // namespace

// An unknown key gives an empty sequence, whatever its modifiers.
QKeySequence AccelKeySequence(const AccelKey& key) {
  const int qtKey = FrameDialogQtKey(key.key);
  if (qtKey == 0) return QKeySequence();
  Qt::KeyboardModifiers modifiers;
  if (key.modifiers & kAccelCtrl) modifiers |= Qt::ControlModifier;
  if (key.modifiers & kAccelShift) modifiers |= Qt::ShiftModifier;
  if (key.modifiers & kAccelAlt) modifiers |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(qtKey)));
}

// Takes a sequence of exactly one key press, so an empty field and a multi-step shortcut are both
// refused. `key` is written only after the checks and stays unchanged on false.
bool AccelKeyFromSequence(const QKeySequence& sequence, int command, AccelKey* key) {
  if (sequence.count() != 1) return false;
  const QKeyCombination combination = sequence[0];
  const int virtualKey = FrameDialogVirtualKey(combination.key());
  if (virtualKey == 0) return false;
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
  key->modifiers = ((modifiers & Qt::ControlModifier) ? kAccelCtrl : 0) |
                   ((modifiers & Qt::ShiftModifier) ? kAccelShift : 0) |
                   ((modifiers & Qt::AltModifier) ? kAccelAlt : 0);
  key->key = virtualKey;
  key->command = command;
  return true;
}

// The window deletes itself on close, so it must be created with new, and no plain pointer to it
// may be used afterwards. The text is put in once, here.
QtLogWindow::QtLogWindow(QWidget* parent, const std::string& text) : QDialog(parent) {
  setObjectName("LogWindow");
  setWindowTitle(FromProgramText(JpEn("ログ", "Log")));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  m_text = new QPlainTextEdit(this);
  m_text->setReadOnly(true);
  m_text->setPlainText(FromProgramText(text));
  layout->addWidget(m_text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  layout->addWidget(buttons);
  resize(520, 360);
}

// Lists the commands that have a name and lets Assign and Remove change `user` straight away,
// before OK or Cancel is pressed. Nothing is put back on Cancel; the return value alone tells the
// caller whether OK ended the dialog.
bool QtKeyboardDialog::Run(const AccelKeyTable& defaults, AccelKeyTable& user, const CmdCtrl& commands) {
  QDialog dialog(m_parent);
  dialog.setObjectName("KeyboardDialog");
  dialog.setWindowTitle(FromProgramText(JpEn("キーボード", "Keyboard")));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QTreeWidget(&dialog);
  list->setObjectName("KeyboardCommands");
  list->setColumnCount(3);
  list->setHeaderLabels({FromProgramText(JpEn("コマンド", "Command")),
                         FromProgramText(JpEn("標準のキー", "Default keys")),
                         FromProgramText(JpEn("ユーザーのキー", "User keys"))});
  list->setRootIsDecorated(false);
  for (int i = 0; i < commands.Count(); ++i) {
    const CmdUnit* row = commands.At(i);
    std::string name;
    if (!row || !commands.GetCmdName(row->id, &name) || name.empty()) continue;
    auto* item = new QTreeWidgetItem(list);
    // The command id travels with the row, so the buttons find the command again without relying
    // on the row's position or the shown name.
    item->setData(0, Qt::UserRole, row->id);
    item->setText(0, FromProgramText(name));
    item->setText(1, FrameDialogKeyNames(defaults.FindByCmd(row->id)));
    item->setText(2, FrameDialogKeyNames(user.FindByCmd(row->id)));
  }
  layout->addWidget(list);
  auto* keyRow = new QHBoxLayout;
  auto* edit = new QKeySequenceEdit(&dialog);
  edit->setObjectName("KeyboardKey");
  auto* assign = new QPushButton(FromProgramText(JpEn("割り当て(&S)", "Assign(&S)")), &dialog);
  assign->setObjectName("KeyboardAssign");
  auto* remove = new QPushButton(FromProgramText(JpEn("削除(&D)", "Remove(&D)")), &dialog);
  remove->setObjectName("KeyboardRemove");
  keyRow->addWidget(edit, 1);
  keyRow->addWidget(assign);
  keyRow->addWidget(remove);
  layout->addLayout(keyRow);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);

  // Rereads the user keys of every row, so the column follows the table whichever commands a
  // change touched.
  const auto refresh = [list, &user] {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list->topLevelItem(i);
      item->setText(2, FrameDialogKeyNames(user.FindByCmd(item->data(0, Qt::UserRole).toInt())));
    }
  };
  QObject::connect(assign, &QPushButton::clicked, &dialog, [list, edit, &user, refresh] {
    QTreeWidgetItem* item = list->currentItem();
    AccelKey key;
    // Without a selected row or a usable key the press does nothing, and the entered sequence
    // stays in the field.
    if (!item || !AccelKeyFromSequence(edit->keySequence(), item->data(0, Qt::UserRole).toInt(), &key)) return;
    (void)user.Set(key);  // a key of the table always has a name
    edit->clear();
    refresh();
  });
  QObject::connect(remove, &QPushButton::clicked, &dialog, [list, &user, refresh] {
    QTreeWidgetItem* item = list->currentItem();
    if (!item) return;
    // All user keys of the command go at once; the default keys are not touched.
    for (const AccelKey& key : user.FindByCmd(item->data(0, Qt::UserRole).toInt()))
      (void)user.Remove(key.modifiers, key.key);  // each key was found just now
    refresh();
  });
  dialog.resize(560, 420);
  return dialog.exec() == QDialog::Accepted;
}

QtToolbarCustomiseDialog::QtToolbarCustomiseDialog(QMainWindow& frame, std::function<void()> closed,
                                                   std::function<void(uint32_t id)> command)
    : QDialog(&frame), m_closed(std::move(closed)) {
  setObjectName("ToolbarCustomiseDialog");
  setWindowTitle(FromProgramText(JpEn("ツールバー", "Toolbars")));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  // The bars are looked up once, when the dialog is built. Each box starts with its bar's present
  // visibility, and toggling it acts on the bar directly.
  for (QToolBar* bar : frame.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    auto* box = new QCheckBox(bar->windowTitle(), this);
    box->setObjectName(bar->objectName());
    box->setChecked(bar->isVisible());
    connect(box, &QCheckBox::toggled, bar, &QToolBar::setVisible);
    layout->addWidget(box);
  }
  // The five stored arrangements: kept and put back.
  for (const bool store : {true, false}) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(
        FromProgramText(store ? JpEn("配置を保存", "Keep layout") : JpEn("配置を戻す", "Restore layout")), this));
    for (int n = 1; n <= kToolBarLayoutCount; ++n) {
      auto* button = new QPushButton(QString::number(n), this);
      button->setObjectName(QString(store ? "StoreLayout%1" : "ApplyLayout%1").arg(n));
      // Keeps Enter in the dialog from pressing this button as an automatic default.
      button->setAutoDefault(false);
      // The ids of each group must be consecutive: restore button 3 sends kCmdApplyToolBarLayout1
      // + 2.
      const uint32_t id = (store ? kCmdStoreToolBarLayout1 : kCmdApplyToolBarLayout1) + static_cast<uint32_t>(n - 1);
      // The callback is copied into the handler, as the constructor's parameter is gone by the
      // time a button is pressed.
      connect(button, &QPushButton::clicked, this, [command, id] {
        if (command) command(id);
      });
      row->addWidget(button);
    }
    layout->addLayout(row);
  }
  // A button taken hold of on a bar names its command here.
  m_command = new QLabel(this);
  m_command->setObjectName("ToolbarCustomiseCommand");
  layout->addWidget(m_command);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void QtToolbarCustomiseDialog::ShowCommand(const std::string& name) { m_command->setText(FromProgramText(name)); }

// Escape, the Close button and the title bar's close all come here. The base method is not called,
// so the dialog does not hide itself and stays up unless the callback closes it.
void QtToolbarCustomiseDialog::reject() {
  // The frame closes the dialog (and gives the menus back) as its second
  // customise command would.
  if (m_closed) m_closed();
}

// Works on a copy of the text in a read-only field, so Cancel leaves the edit field as it was and
// returns false.
bool RunNumPad(QWidget* parent, QLineEdit* edit) {
  QDialog dialog(parent);
  dialog.setObjectName("NumPadDialog");
  dialog.setWindowTitle(FromProgramText(JpEn("テンキー", "Numeric Keypad")));
  auto* layout = new QVBoxLayout(&dialog);
  auto* shown = new QLineEdit(edit->text(), &dialog);
  shown->setObjectName("NumPadText");
  shown->setReadOnly(true);
  layout->addWidget(shown);
  auto* keys = new QGridLayout;
  // The order gives the place in a four-column grid. `key` is the code passed to NumPadKey and can
  // differ from the label, as 'B' does for "BS".
  const struct {
    char key;
    const char* label;
    const char* name;
  } kPadKeys[] = {
      {'7', "7", "NumPad7"}, {'8', "8", "NumPad8"},     {'9', "9", "NumPad9"}, {'B', "BS", "NumPadBack"},
      {'4', "4", "NumPad4"}, {'5', "5", "NumPad5"},     {'6', "6", "NumPad6"}, {'C', "C", "NumPadClear"},
      {'1', "1", "NumPad1"}, {'2', "2", "NumPad2"},     {'3', "3", "NumPad3"}, {'-', "+/-", "NumPadSign"},
      {'0', "0", "NumPad0"}, {'.', ".", "NumPadPoint"},
  };
  int place = 0;
  for (const auto& padKey : kPadKeys) {
    auto* button = new QPushButton(QString::fromLatin1(padKey.label), &dialog);
    button->setObjectName(padKey.name);
    button->setAutoDefault(false);
    const char key = padKey.key;
    // Each press replaces the whole text with what NumPadKey makes of the old text and the key, so
    // the editing rules are not in this dialog.
    QObject::connect(button, &QPushButton::clicked, &dialog, [shown, key] {
      shown->setText(QString::fromStdString(NumPadKey(shown->text().toStdString(), key)));
    });
    // The point is entry 13, counted from 0: 13 / 4 = 3 and 13 % 4 = 1 put it in the fourth row,
    // second column.
    keys->addWidget(button, place / 4, place % 4);
    ++place;
  }
  layout->addLayout(keys);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  // setText does not emit editingFinished, so the signal is sent by hand below. The text must be
  // set first, so that the receivers read the new value.
  edit->setText(shown->text());
  // The owner hears of the value as of a typed one.
  emit edit->editingFinished();
  return true;
}
