#pragma once
// The shell's own dialogs: the user-settings export and import, the About
// box and the system information it opens.
#include <QDialog>
#include <string>
#include <vector>

#include "app/system_info.h"
#include "app/user_settings.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class Window;

// The export dialog: one checkable row per section of the export table,
// the selected section's description and the file to write.
class ExportUserSettingsDialog : public QDialog {
 public:
  ExportUserSettingsDialog(QWidget* parent, const std::string& path);
  // What the checked sections export, and the chosen file.
  const ExportSelection& Selection() const { return m_selection; }
  std::string Path() const;

  void accept() override;

  // The widgets, for tests.
  QListWidget* Sections() const { return m_list; }
  QPlainTextEdit* Description() const { return m_description; }
  QLineEdit* FileName() const { return m_path; }

 private:
  void UpdateDescription();
  void CheckAll(bool checked);
  void Browse();

  std::vector<ExportSection> m_sections;
  ExportSelection m_selection;
  QListWidget* m_list;
  QPlainTextEdit* m_description;
  QLineEdit* m_path;
};

// The import dialog: the file to read and the section names it holds; OK
// asks to confirm that the current settings are overwritten.
class ImportUserSettingsDialog : public QDialog {
 public:
  ImportUserSettingsDialog(QWidget* parent, const std::string& path);
  std::string Path() const;

  void accept() override;

  QLineEdit* FileName() const { return m_path; }
  QPlainTextEdit* Contents() const { return m_contents; }
  void ShowFileContents();

 private:
  void Browse();

  QLineEdit* m_path;
  QPlainTextEdit* m_contents;
};

// The system information on its tab pages, with the copy to the clipboard.
class SystemInfoDialog : public QDialog {
 public:
  SystemInfoDialog(QWidget* parent, const std::string& product, const std::string& version);
  const SystemInfoFacts& Facts() const { return m_facts; }
  QTabWidget* Pages() const { return m_tabs; }
  // Asks, then puts the report text on the clipboard; true when it did.
  bool CopyToClipboard();

 private:
  SystemInfoFacts m_facts;
  QTabWidget* m_tabs;
};

// The About box (VersionDlg): product, version, build date, the web link
// and the system information; OK registers the main window with the 2D
// application's link again.
class VersionDialog : public QDialog {
 public:
  VersionDialog(QWidget* parent, Window* mainWindow, const std::string& buildText);
  static const char* ProductText();
  static const char* VersionText();

  void accept() override;
  QPushButton* SystemInfoButton() const { return m_systemInfo; }

 private:
  Window* m_mainWindow;
  QPushButton* m_systemInfo;
};

// Commands 31055 and 31056 with the dialogs above.
class QtUserSettingsHost : public UserSettingsHost {
 public:
  explicit QtUserSettingsHost(QWidget* parent) : m_parent(parent) {}
  void EndRunningCommand() override;
  bool RunExportDialog(ExportSelection* selection, std::string* path) override;
  bool RunImportDialog(std::string* path) override;

 private:
  QWidget* m_parent;
};
