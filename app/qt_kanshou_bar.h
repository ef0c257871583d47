#pragma once
// The window's view of the interference check's bar (UCmdBar_T_Kanshou):
// three pages, the check options, the result list and the exclusion list.
// The options and the selections go into the bar's members as the user
// makes them; every button sets the bar's action code and posts the bar
// action (31200), which the command turns into its next input or its
// Execute (a code its BarAction does not handle itself ends the pending
// input, so that Execute runs with it).
//
// UI thread only.
#include <vector>

#include "app/qt_command_frame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class UCmdBar_T_Kanshou;

// The bar's action codes the view's buttons set.
enum KanshouBarButton {
  kKanshouGoToHit = 1,
  kKanshouCheckAll = 2,
  kKanshouDeleteSelected = 5,
  kKanshouDeleteAll = 6,
  kKanshouNarrowByArea = 7,
  kKanshouReleaseNarrowing = 8,
  kKanshouNarrowToSelected = 9,
  kKanshouToggleBalls = 12,
  kKanshouExcludeSelected = 13,
  kKanshouRemoveExclusion = 14,
  kKanshouClearExclusions = 15,
  kKanshouToggleColour = 16,
};

// The bar command of every button: the bar's action.
inline constexpr int kBarCommandAction = 31200;

class QtKanshouBarView : public QtCommandBarView {
 public:
  QtKanshouBarView(UCmdBar_T_Kanshou* bar, NaroCmd* command, QWidget* parent);

  void Refresh() override;
  void Detach() override;

  // Sets the action code and posts the bar action (what a button does).
  void Press(int action);

  // The widgets, for tests.
  QTabWidget* Pages() const { return m_pages; }
  QTreeWidget* ResultList() const { return m_results; }
  QTreeWidget* ExclusionList() const { return m_exclusions; }
  QPushButton* Button(int action) const;
  QCheckBox* Option(int index) const;
  QComboBox* Range() const { return m_range; }
  QLabel* Count() const { return m_count; }

 private:
  void TakeOptions();
  void TakeResultSelection();
  void TakeExclusionSelection();
  QPushButton* AddButton(QWidget* page, class QLayout* layout, int action, const char* japanese, const char* english);

  UCmdBar_T_Kanshou* m_bar;
  bool m_refreshing = false;
  QLabel* m_info = nullptr;
  QTabWidget* m_pages = nullptr;
  std::vector<QCheckBox*> m_options;
  QComboBox* m_range = nullptr;
  QLineEdit* m_ballRadius = nullptr;
  QTreeWidget* m_results = nullptr;
  QLabel* m_count = nullptr;
  QTreeWidget* m_exclusions = nullptr;
  std::vector<std::pair<int, QPushButton*>> m_buttons;
};

// Registers the view for the bar's class (InstallQtCommandFrames does).
void RegisterQtKanshouBarView();
