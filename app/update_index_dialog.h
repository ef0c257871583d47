#pragma once
// The window side of the part library rebuild command (32391): its dialog
// in Qt, and the frame's menu item that starts the command in the active
// drawing.
//
// UI thread only.
#include <functional>

#include "parts/update_index_command.h"

class CNARODoc;
class CommandRouter;
class QWidget;

// The dialog: the library numbers ("3,5-7") and "update without asking".
class QtUpdateIndexDialog : public UpdateIndexDialog {
 public:
  explicit QtUpdateIndexDialog(QWidget* parent) : m_parent(parent) {}
  int DoModal(std::string* libraryList, int* updateWithoutAsking) override;

 private:
  QWidget* m_parent;
};

// The frame's item 32391: posted to the active drawing's view, which starts
// the command as it starts every command of the table; enabled while a
// drawing is active and its command manager allows the command (its class
// registered, see RegisterCommandClasses).
void AddUpdateIndexCommand(CommandRouter& commands, std::function<CNARODoc*()> activeDocument);
