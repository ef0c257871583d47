#pragma once
// The entity inspector's bar in the windowed program: the tree of listed
// records on the left, the selected node's values on the right (the value
// cells of field rows are edited in place; an edit stays pending, shown in
// its cell, until "適用" applies all of them in one undo step), a search by
// index number, the text dump to a file the user chooses, and deleting the
// selected node or every listed record.
//
// UI thread only.
#include "app/qt_command_frame.h"

class QCheckBox;
class QLineEdit;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class UCmdBar_T_DumpEntity3;

class QtInspectorBarView : public QtCommandBarView {
 public:
  QtInspectorBarView(UCmdBar_T_DumpEntity3* bar, NaroCmd* command, QWidget* parent);
  void Refresh() override;
  void Detach() override;

  // For tests and the user's hands alike: the widgets.
  QTreeWidget* Tree() const { return m_tree; }
  QTableWidget* Values() const { return m_values; }
  QLineEdit* Search() const { return m_search; }
  // Runs a bar action (UCmdBar_T_DumpEntity3::kApply ...).
  void RunAction(int action);

 private:
  void FillTree();
  void FillValues();
  void OnSelectionChanged();
  void OnValueEdited(int row, int column);
  void OnFind();

  UCmdBar_T_DumpEntity3* m_bar;
  QTreeWidget* m_tree = nullptr;
  QTableWidget* m_values = nullptr;
  QLineEdit* m_search = nullptr;
  QCheckBox* m_childDump = nullptr;
  QCheckBox* m_deleteAll = nullptr;
  QCheckBox* m_showEdits = nullptr;
  bool m_filling = false;
};

// Registers the view for the bar's class and the file dialog of the text
// dump (InstallQtCommandFrames does).
void RegisterQtInspectorBarView();
