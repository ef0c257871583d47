#pragma once
// The frame's settings dialog over Qt (object name "SettingsDialog"): the
// pages as a tree of their groups on the left ("SettingsPages"), the chosen
// page on the right, each setting an edit field named by its key (a spin
// box for a number, a check box for a switch, a line for a text); a page
// without settings shows its title and a notice. OK writes the changed
// fields into their stores, Cancel writes nothing.
//
// UI thread only.
#include <QDialog>
#include <functional>
#include <vector>

#include "app/settings_dialog.h"

class QStackedWidget;
class QTreeWidget;

class QtSettingsDialog : public QDialog {
 public:
  QtSettingsDialog(QWidget* parent, const std::vector<const SettingsPage*>& pages, int firstPage);

  // The id of the page shown.
  int CurrentPage() const;
  // Shows the page of the id (false: no such page).
  bool ShowPage(int id);
  // Writes every field the user changed into its store (a setting left
  // alone keeps its key as it was, absent ones absent).
  void WriteFields() const;

 private:
  struct Field {
    const SettingsField* setting;
    QWidget* editor;
    SettingsValue shown;  // the value the field opened with
  };

  QWidget* BuildPage(const SettingsPage& page);

  std::vector<const SettingsPage*> m_pages;
  std::vector<Field> m_fields;
  QTreeWidget* m_tree = nullptr;
  QStackedWidget* m_stack = nullptr;
};

// The runner of the frame: the dialog over `parent` (over the active modal
// window when one is open), run modally. `shown`,
// when set, is called with the open dialog (tests fill it in from there).
class QtSettingsDialogRunner : public SettingsDialogRunner {
 public:
  explicit QtSettingsDialogRunner(QWidget* parent) : m_parent(parent) {}
  bool Run(const std::vector<const SettingsPage*>& pages, int firstPage, int* currentPage) override;
  void SetShownHook(std::function<void(QtSettingsDialog&)> shown) { m_shown = std::move(shown); }

 private:
  QWidget* m_parent;
  std::function<void(QtSettingsDialog&)> m_shown;
};
