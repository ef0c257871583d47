#pragma once
// The entity inspector (command 32386): lists the selected entities (and
// every one the user Shift+clicks in the 3D view) as a tree of records,
// their subrecords and the entities of the child chains those hold; shows
// the selected node's values; keeps the values the user changes until they
// are applied, in one undoable step; deletes a record or a subrecord;
// finds a record by its number; and saves the dump of the whole tree as a
// text file (CP932, CR LF).
//
// The bar holds the tree, the value list and the pending edits; its window
// (app/) shows them, turns the user's changes into the bar's members and
// posts the bar's action (31200) with an action code. Texts are CP932.
//
// UI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/command_bar.h"
#include "commands/naro_cmd.h"
#include "tools/inspector_dump.h"
#include "tools/inspector_edit.h"

constexpr int kInspectorCommandId = 32386;

// The inspector's bar.
class UCmdBar_T_DumpEntity3 : public NaroCmdBar {
 public:
  // The action codes of the bar's buttons; any other code shows the
  // selected node.
  static constexpr int kShowNode = 0;
  static constexpr int kSaveText = 1;
  static constexpr int kFind = 2;
  static constexpr int kApply = 3;
  static constexpr int kDelete = 4;

  const char* GetCaption() const override;

  // The position of the node at the path (tools/inspector_dump.h).
  InspectorPosition GetPosition(const std::vector<int>& path) const { return PositionOf(m_tree, path); }
  // Forgets the pending edits (after they were applied).
  void InitAllData();
  // Records the text typed into the value row of the selected node (a
  // label row takes none). Edits belong to one record: an edit of another
  // record's node first forgets the pending ones. False when not taken.
  bool AddPendingEdit(int row, const std::string& text);
  // The pending edit shown in place of the row's value: the last one of
  // the selected node and row, or null.
  const InspectorPendingEdit* MatchPendingEdit(int row) const;

  // The tree: one root per listed record, in order.
  std::vector<InspectorNode> m_tree;
  // The selected node (indexes from the roots down; empty: none).
  std::vector<int> m_selected;
  // The value list of the selected node.
  std::vector<InspectorRow> m_rows;
  int m_nAction = kShowNode;
  uint64_t m_nSearchNumber = 0;
  std::vector<InspectorPendingEdit> m_edits;
  int m_nEditedRecord = -1;  // the root whose record the edits change
  bool m_bShowEdits = true;
  bool m_bChildDump = true;
  bool m_bDeleteAll = false;
  std::string m_strStatus;
};

// Asks for the path of the text file to write (program text); false:
// cancelled. The windowed program installs its file dialog; without one
// nothing is saved.
using InspectorSaveDialog = std::function<bool(std::string* path)>;
void SetInspectorSaveDialog(InspectorSaveDialog dialog);

class UCmd_T_DumpEntity3 : public NaroCmd {
 public:
  // What the next Execute does.
  static constexpr int kList = 0;
  static constexpr int kApplyEdits = 1;
  static constexpr int kDeleteNodes = 2;
  static constexpr int kAddPicked = 3;

  UCmd_T_DumpEntity3();
  ~UCmd_T_DumpEntity3() override;
  static NaroCmd* CreateObject();

  int Begin(bool preselected) override;
  int NextArg(int repeat, int stackCount) override;
  int Execute(int repeat) override;
  int BarAction(int repeat, int index) override;
  int OnPick3D(uint64_t entity, const double* hit) override;
  const char* GetCommandName() const override;

  UCmdBar_T_DumpEntity3* GetBar() const { return m_pBar; }
  // The ids of the listed records, in tree order (one may come twice).
  const std::vector<uint64_t>& Listed() const { return m_listed; }
  int Mode() const { return m_nMode; }

 private:
  void AddRecord(Index* record);
  void RebuildEntityTree();
  void RefreshSelectedNode();

  UCmdBar_T_DumpEntity3* m_pBar = nullptr;
  std::vector<uint64_t> m_listed;
  InspectorPosition m_position;
  uint64_t m_nPicked = 0;
  int m_nMode = kList;
};
