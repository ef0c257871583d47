#pragma once
// The main frame's customising windows over Qt: the log window that shows
// the message-bar lines collected in log mode, the keyboard dialog that
// edits the user's key table, the tool-bar customise dialog (which bars
// show) and the keys of a table as Qt key sequences.
//
// UI thread only.
#include <QDialog>
#include <QKeySequence>
#include <functional>
#include <string>
#include <vector>

#include "app/frame_customise.h"
#include "platform/accel_key_table.h"

class QLabel;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;

// The key sequence of a table's key, and the table's key of a sequence
// (false for a sequence the table cannot hold).
QKeySequence AccelKeySequence(const AccelKey& key);
bool AccelKeyFromSequence(const QKeySequence& sequence, int command, AccelKey* key);

// Object name "LogWindow"; the text is CP932.
class QtLogWindow : public QDialog {
 public:
  QtLogWindow(QWidget* parent, const std::string& text);
  QPlainTextEdit* Text() const { return m_text; }

 private:
  QPlainTextEdit* m_text;
};

// The keyboard dialog (object name "KeyboardDialog"): the commands of the
// command control, each with its default and user keys; a chosen command
// takes a new user key or loses its user keys.
class QtKeyboardDialog : public KeyboardCustomiseDialog {
 public:
  explicit QtKeyboardDialog(QWidget* parent) : m_parent(parent) {}
  bool Run(const AccelKeyTable& defaults, AccelKeyTable& user, const CmdCtrl& commands) override;

 private:
  QWidget* m_parent;
};

// The tool-bar customise dialog (object name "ToolbarCustomiseDialog",
// modeless): a check box per tool bar of the main window shows or hides
// it; the buttons "StoreLayout1".."StoreLayout5" keep the arrangement as a
// layout, "ApplyLayout1".."ApplyLayout5" put one back (each runs its
// command through `command`). Closing the window asks the frame to close
// it (`closed`).
class QtToolbarCustomiseDialog : public QDialog {
 public:
  QtToolbarCustomiseDialog(QMainWindow& frame, std::function<void()> closed,
                           std::function<void(uint32_t id)> command = nullptr);

 protected:
  void reject() override;

 public:
  // The command of the button the user took hold of (its name, CP932;
  // object name "ToolbarCustomiseCommand").
  void ShowCommand(const std::string& name);
  QLabel* CommandLabel() const { return m_command; }

 private:
  std::function<void()> m_closed;
  QLabel* m_command = nullptr;
};

// The numeric keypad of an editable combo box's edit field (object name
// "NumPadDialog", modal; its keys "NumPad0".."NumPad9", "NumPadPoint",
// "NumPadSign", "NumPadBack", "NumPadClear", its text "NumPadText"). OK
// gives the edit field the pad's text as if typed and finished; true then.
bool RunNumPad(QWidget* parent, QLineEdit* edit);
