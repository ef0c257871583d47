/*
 * Gives the argument getters their Qt side: a tooltip at the mouse pointer, a modal list for
 * choosing marks and a modal prompt for an entity number. InstallGetterInput passes pointers to
 * file-level objects, so they outlast the windows and nothing has to free them. The number prompt
 * leaves the reading of the typed text to ParseEntityNumberText, which needs no window.
 */
#include "app/qt_getter_input.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QListWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdlib>

#include "app/qt_main_frame.h"
#include "app/view_cursor_source.h"
#include "commands/getter_searches.h"
#include "commands/toolbar_ui.h"
#include "document/database.h"
#include "document/view_canvas.h"
#include "platform/text.h"

namespace {

QtGetterTipSink g_getterTipSink;
QtGetEntsDialogs g_getterDialogs;
const QtGetterTipSink* g_installedGetterTipSink = nullptr;

}  // namespace

void QtGetterTipSink::ShowTip(int slot, const std::string& text, int /*x*/, int /*y*/) {
  if (slot != 1) return;
  // The same text again leaves the tooltip where it is, so it follows the pointer only when its
  // text changes.
  if (text == m_shown) return;
  m_shown = text;
  if (text.empty())
    QToolTip::hideText();
  else
    QToolTip::showText(QCursor::pos(), FromProgramText(text));
}

bool QtGetEntsDialogs::ChooseMarks(const std::vector<std::string>& names, std::vector<int>* chosen) {
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(FromProgramText(Jp("マーク選択")));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const std::string& name : names) list->addItem(FromProgramText(name));
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Cancelling leaves the caller's list untouched, while OK with nothing selected empties it.
  if (dialog.exec() != QDialog::Accepted) return false;
  chosen->clear();
  // A row number is also the index into names, because the items were added in that order and the
  // list is not sorted.
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->isSelected()) chosen->push_back(row);
  return true;
}

bool ParseEntityNumberText(const std::string& text, uint64_t* number) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return false;
  int base = 10;
  // The prefix sets the base and is skipped: "N1F" and "0x1F" both read as 31, while a plain "31"
  // stays decimal.
  if (text.compare(begin, 2, "0x") == 0 || text.compare(begin, 2, "0X") == 0) {
    base = 16;
    begin += 2;
  } else if (text[begin] == 'N' || text[begin] == 'n') {
    base = 16;
    begin += 1;
  }
  const std::string digits = text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
  if (digits.empty() || digits[0] == '-' || digits[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(digits.c_str(), &end, base);
  // errno reports a number too large for 64 bits, and a character left at end refuses text such as
  // "12a". Zero does not count as an entity number.
  if (errno != 0 || !end || *end != '\0' || value == 0) return false;
  *number = value;
  return true;
}

bool QtGetEntsDialogs::AskEntityNumber(uint64_t* number) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(QApplication::activeWindow(), FromProgramText(Jp("ｲﾝﾃﾞｯｸｽ番号で要素選択")),
                            FromProgramText(Jp("インデックス番号")), QLineEdit::Normal, QString(), &ok);
  return ok && ParseEntityNumberText(text.toStdString(), number);
}

// Switching off passes null to all three setters, which undoes what switching on installed.
void InstallGetterInput(bool on) {
  SetGetEntsDialogs(on ? &g_getterDialogs : nullptr);
  if (on)
    InstallViewCursorSource();
  else
    SetArgCursorSource(nullptr);
  SetGetterTipSink(on ? &g_getterTipSink : nullptr);
  g_installedGetterTipSink = on ? &g_getterTipSink : nullptr;
}

const QtGetterTipSink* InstalledGetterTipSink() { return g_installedGetterTipSink; }
