// The shell's dialogs in the main window: About and the system information
// open from the Help menu's command, the export dialog's sections, and
// Qt's own dialogs in the Japanese interface.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/main_menus.h"
#include "app/qt_app_commands.h"
#include "app/qt_main_frame.h"
#include "app/qt_shell_dialogs.h"
#include "app/window_system.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "tests/app/qt_application.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs `act` on the dialog of type T once it is shown (the modal loop of
// the command under test runs meanwhile); gives up after two seconds.
template <typename T>
void WhenShown(std::function<void(T*)> act, int triesLeft = 200) {
  QTimer::singleShot(10, [act, triesLeft] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = dynamic_cast<T*>(widget); dialog && dialog->isVisible()) {
        act(dialog);
        return;
      }
    }
    if (triesLeft > 0) WhenShown<T>(act, triesLeft - 1);
  });
}

class ShellDialogsWindowTest : public QtFrameTest {
 protected:
  void SetUp() override {
    QtFrameTest::SetUp();
    // A test before this one may have ended the application's loop from
    // outside it, which leaves every modal loop returning at once until the
    // application's own loop has run again.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(home_.path().c_str());
    ::setenv("VAMO3D_BASE", VAMO_SOURCE_DIR "/data/base", 1);
  }
  void TearDown() override {
    ::unsetenv("VAMO3D_BASE");
    QtFrameTest::TearDown();
  }
  TempFolder home_;
  std::unique_ptr<RecordingMessages> messages_;
};

TEST_F(ShellDialogsWindowTest, AboutOpensFromTheHelpMenuAndShowsTheSystemInformation) {
  SetSoftwareType(5);
  ApplicationCommands commands(*frame_);
  std::string product, version;
  int pages = 0, libraries = 0;
  bool about = false;
  WhenShown<VersionDialog>([&](VersionDialog* dialog) {
    about = true;
    WhenShown<SystemInfoDialog>([&, dialog](SystemInfoDialog* info) {
      pages = info->Pages()->count();
      libraries = static_cast<int>(info->Facts().libraries.size());
      product = info->Facts().product;
      version = info->Facts().version;
      info->accept();
      dialog->accept();
    });
    dialog->SystemInfoButton()->click();
  });
  EXPECT_TRUE(frame_->RunCommand(kCmdAppAbout));
  EXPECT_TRUE(about);
  // Under the 2D application (software type 5) the product page is left out.
  EXPECT_EQ(pages, 3);
  EXPECT_GT(libraries, 0);
  EXPECT_EQ(product, VersionDialog::ProductText());
  EXPECT_EQ(version, "Ver.7.0");
}

TEST_F(ShellDialogsWindowTest, ExportDialogChecksSelectAndNothingCheckedIsRefused) {
  ExportUserSettingsDialog dialog(frame_.get(), "/x/User.ust");
  QListWidget* list = dialog.Sections();
  ASSERT_GE(list->count(), 2);
  EXPECT_EQ(list->currentRow(), 0);
  const QString first = dialog.Description()->toPlainText();
  EXPECT_FALSE(first.isEmpty());
  list->item(1)->setCheckState(Qt::Checked);
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_NE(dialog.Description()->toPlainText(), first);
  list->item(1)->setCheckState(Qt::Unchecked);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  ASSERT_EQ(messages_->Boxes().size(), 1u);
  EXPECT_EQ(messages_->BoxTextsUtf8()[0], "出力項目が選ばれていません");
  list->item(0)->setCheckState(Qt::Checked);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.Selection().registry);
  EXPECT_EQ(dialog.Path(), "/x/User.ust");
}

// The File menu's export and import as the user runs them: the export
// dialog with the settings section checked writes the file, the import
// dialog shows its sections and, once confirmed, reads it back.
TEST_F(ShellDialogsWindowTest, ExportAndImportFromTheFileMenu) {
  ApplicationCommands commands(*frame_);
  TempFolder out;
  const QString file = QString::fromStdString(out.File("User.ust"));
  SetSmp2Int("Carried", 42);
  WhenShown<ExportUserSettingsDialog>([&](ExportUserSettingsDialog* dialog) {
    dialog->Sections()->item(0)->setCheckState(Qt::Checked);
    dialog->FileName()->setText(file);
    dialog->accept();
  });
  EXPECT_TRUE(frame_->RunCommand(kCmdExportUserSettings));
  ASSERT_TRUE(FileExists(out.File("User.ust").c_str()));

  SetSmp2Int("Carried", 0);
  std::string contents;
  messages_->ScriptAnswers({kIdOk});
  WhenShown<ImportUserSettingsDialog>([&](ImportUserSettingsDialog* dialog) {
    dialog->FileName()->setText(file);
    dialog->ShowFileContents();
    contents = dialog->Contents()->toPlainText().toStdString();
    dialog->accept();
  });
  EXPECT_TRUE(frame_->RunCommand(kCmdImportUserSettings));
  EXPECT_EQ(contents, "プログラムの設定\n");
  int carried = 0;
  EXPECT_TRUE(GetSmp2Int("Carried", carried));
  EXPECT_EQ(carried, 42);
  const std::vector<std::string> boxes = messages_->BoxTextsUtf8();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("インポートを行なうことにより", 0), 0u);
}

// Qt's file dialog speaks Japanese in the Japanese interface, English in
// the English one.
TEST_F(ShellDialogsWindowTest, QtDialogsFollowTheInterfaceLanguage) {
  EXPECT_EQ(InstallQtTranslations(true), nullptr);
  QTranslator* japanese = InstallQtTranslations(false);
  ASSERT_NE(japanese, nullptr) << "Qt's translations (qt6-translations-l10n) are missing";
  {
    QFileDialog dialog(frame_.get());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), "キャンセル");
  }
  // The other tests of this program keep Qt's English.
  QCoreApplication::removeTranslator(japanese);
  delete japanese;
}

}  // namespace
