/*
 * Asks for the part libraries to rebuild and adds the menu item that starts the command. The item
 * posts the command id to the active document; the dialog is a separate modal step that fills in
 * the library list and the "without asking" flag.
 */
#include "app/update_index_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/command_router.h"
#include "app/naro_doc.h"
#include "app/qt_main_frame.h"
#include "commands/cmd_manager.h"
#include "platform/text.h"

// Returns 1 for OK and 2 for anything else. The caller's values are written after OK only, so a
// cancel leaves them as they were; either pointer may be null.
int QtUpdateIndexDialog::DoModal(std::string* libraryList, int* updateWithoutAsking) {
  // The dialog lives on the stack and owns the widgets created below, which are deleted with it;
  // none of them needs a delete of its own.
  QDialog dialog(m_parent);
  dialog.setObjectName("UpdateIndexDialog");
  dialog.setWindowTitle(FromProgramText(JpEn("部材ライブラリの更新", "Update Part Libraries")));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout();
  auto* list = new QLineEdit(&dialog);
  list->setObjectName("LibraryNumbers");
  if (libraryList) list->setText(FromProgramText(*libraryList));
  list->setPlaceholderText("3,5-7");
  form->addRow(FromProgramText(JpEn("ファイルNo", "File No.")), list);
  layout->addLayout(form);
  auto* ask = new QCheckBox(FromProgramText(JpEn("確認せずに更新する", "Update without asking")), &dialog);
  ask->setObjectName("UpdateWithoutAsking");
  ask->setChecked(updateWithoutAsking && *updateWithoutAsking != 0);
  layout->addWidget(ask);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return 2;
  // The text goes back in the program's CP932, as typed: the list's syntax is not checked here.
  if (libraryList) *libraryList = Utf8ToSjis(list->text().toUtf8().toStdString());
  if (updateWithoutAsking) *updateWithoutAsking = ask->isChecked() ? 1 : 0;
  return 1;
}

void AddUpdateIndexCommand(CommandRouter& commands, std::function<CNARODoc*()> activeDocument) {
  commands.Add(
      kUpdateIndexCommandId,
      [activeDocument] {
        if (CNARODoc* document = activeDocument()) document->GetCmdManager().PostCmdID(kUpdateIndexCommandId);
      },
      [activeDocument](CommandState& state) {
        // Asked for at each update, so the item follows the drawing that is active at that moment.
        CNARODoc* document = activeDocument();
        if (document) {
          document->OnUpdateCommand(kUpdateIndexCommandId, state);
        } else {
          state.enabled = false;
        }
        // The item is no tick box.
        state.checked = false;
      });
}
