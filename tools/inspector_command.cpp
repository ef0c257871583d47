// The entity inspector command and its bar.
#include "tools/inspector_command.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "commands/cmd_manager.h"
#include "commands/get_ents.h"
#include "document/database.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "store/store.h"

namespace {

// Runs the entity inspector as a command with its own bar. BarAction saves, finds and shows a node
// at once, but for applying and deleting it only sets m_nMode and ends the argument step, so that
// the next Execute does the work; OnPick3D hands over a 3D pick the same way. m_listed and the
// bar's m_tree run in parallel, one root per id, so an index into one serves the other and both
// must change together. Between steps the command keeps record ids rather than pointers and looks
// the records up again.
InspectorSaveDialog& InspectorSaveDialogSlot() {
  static InspectorSaveDialog dialog;
  return dialog;
}

// The root index is not compared here; the caller must first check that both places belong to the
// same record, as MatchPendingEdit does.
bool InspectorSamePlace(const InspectorPendingEdit& edit, const InspectorPosition& at) {
  return edit.level == at.level && edit.subrecord == at.subrecord && edit.child == at.child &&
         edit.childSubrecord == at.childSubrecord;
}

}  // namespace

// ---- The bar -----------------------------------------------------------------------

const char* UCmdBar_T_DumpEntity3::GetCaption() const { return Jp("図形データの表示"); }

void UCmdBar_T_DumpEntity3::InitAllData() {
  m_edits.clear();
  m_nEditedRecord = -1;
}

// The row counts within m_rows, so m_rows must still belong to the selected node. Level 0 (the
// header) is refused, and so is level -1, which an empty or outdated path gives. Typing twice into
// one row stores two edits.
bool UCmdBar_T_DumpEntity3::AddPendingEdit(int row, const std::string& text) {
  const InspectorPosition at = GetPosition(m_selected);
  if (at.level < 1 || row < 0 || static_cast<size_t>(row) >= m_rows.size() ||
      m_rows[static_cast<size_t>(row)].kind == '0')
    return false;
  if (!m_edits.empty() && m_nEditedRecord != at.entity) m_edits.clear();
  m_nEditedRecord = at.entity;
  InspectorPendingEdit edit;
  edit.level = at.level;
  edit.subrecord = at.subrecord;
  edit.child = at.child;
  edit.childSubrecord = at.childSubrecord;
  edit.row = row;
  // Counts the label rows above the edited one, so that the row can be related to the values
  // alone. With labels in rows 0 to 2 and values from row 3 on, an edit of row 4 stores 3.
  edit.labelRowsBefore = static_cast<int>(
      std::count_if(m_rows.begin(), m_rows.begin() + row, [](const InspectorRow& r) { return r.kind == '0'; }));
  edit.text = text;
  m_edits.push_back(std::move(edit));
  return true;
}

const InspectorPendingEdit* UCmdBar_T_DumpEntity3::MatchPendingEdit(int row) const {
  if (!m_bShowEdits) return nullptr;
  const InspectorPosition at = GetPosition(m_selected);
  if (at.entity != m_nEditedRecord) return nullptr;
  // Searched from the back because edits are appended: the newest text for a row hides the earlier
  // ones.
  for (auto it = m_edits.rbegin(); it != m_edits.rend(); ++it)
    if (it->row == row && InspectorSamePlace(*it, at)) return &*it;
  return nullptr;
}

void SetInspectorSaveDialog(InspectorSaveDialog dialog) { InspectorSaveDialogSlot() = std::move(dialog); }

// ---- The command -----------------------------------------------------------------------

UCmd_T_DumpEntity3::UCmd_T_DumpEntity3() : NaroCmd(false, true) {
  m_bPick3D = true;
  m_nPickOption = 1;
}

UCmd_T_DumpEntity3::~UCmd_T_DumpEntity3() {
  // The frame goes before the bar it shows.
  NaroCmd::Terminate();
  // The command owns the bar that Begin created; without a Begin the pointer is null and the
  // delete does nothing.
  delete m_pBar;
  m_pBar = nullptr;
  m_listed.clear();
  SetPickTarget(nullptr);
  SetRenderGuide(nullptr);
}

NaroCmd* UCmd_T_DumpEntity3::CreateObject() { return new UCmd_T_DumpEntity3(); }

const char* UCmd_T_DumpEntity3::GetCommandName() const { return Jp("図形データの表示"); }

int UCmd_T_DumpEntity3::Begin(bool /*preselected*/) {
  BindGetter(&GetEntityGetter());
  m_pBar = new UCmdBar_T_DumpEntity3();
  CreateBarFrame(m_pBar);
  // Every step starts a new cycle: the command stays until the user ends it.
  m_bRunsAgain = true;
  SetPickTarget(this);
  SetRenderGuide(Jp("表示する部材を<Shift>キーを押しながら選択します。"));
  return 1;
}

int UCmd_T_DumpEntity3::NextArg(int /*repeat*/, int stackCount) {
  // Entities are asked for only while listing. In the other modes nothing is pushed, so the step
  // can go on to Execute without a selection.
  if (stackCount == 0 && m_nMode == kList) {
    GetEntityGetter().m_strPrompt = Jp("参照する要素を選んでください");
    PushGetter(&GetEntityGetter());
  }
  return 1;
}

// Only notes the number and the mode; the record is looked up in Execute, which the posted step
// starts.
int UCmd_T_DumpEntity3::OnPick3D(uint64_t entity, const double* /*hit*/) {
  m_nPicked = entity;
  m_nMode = kAddPicked;
  PostCmdID(kStepDoExecute);
  return 1;
}

void UCmd_T_DumpEntity3::AddRecord(Index* record) {
  if (!m_pBar || !record) return;
  // The id is stored only if a root was appended, which keeps m_listed and m_tree the same length.
  // A record that is already listed gets a second root.
  if (AddEntityNode(&m_pBar->m_tree, record)) m_listed.push_back(EntityIdOf(*record));
  m_pBar->Changed();
}

void UCmd_T_DumpEntity3::RebuildEntityTree() {
  if (!m_pBar) return;
  m_pBar->m_tree.clear();
  m_pBar->m_rows.clear();
  // The old path may name another node once roots or subrecords are gone, so the selection and
  // m_position are both dropped.
  m_pBar->m_selected.clear();
  m_pBar->m_strStatus.clear();
  std::vector<uint64_t> kept;
  for (const uint64_t id : m_listed) {
    Index* record = nullptr;
    // A record deleted meanwhile leaves the list with its node.
    if (FindEntityByNumber(id, &record) != kDbOk || !record) continue;
    // Ids are kept under the same condition as their nodes, so the new list matches the new tree
    // index by index.
    if (AddEntityNode(&m_pBar->m_tree, record)) kept.push_back(id);
  }
  m_listed = std::move(kept);
  m_position = InspectorPosition{};
  m_pBar->Changed();
}

void UCmd_T_DumpEntity3::RefreshSelectedNode() {
  if (!m_pBar) return;
  // Cleared before the lookup, so that a record that is no longer stored, or an empty selection,
  // leaves an empty value list instead of the previous node's values.
  m_pBar->m_rows.clear();
  const InspectorPosition at = m_pBar->GetPosition(m_pBar->m_selected);
  if (at.level >= 0) {
    Index* record = nullptr;
    if (FindEntityByNumber(m_pBar->m_tree[static_cast<size_t>(at.entity)].data, &record) == kDbOk && record)
      NodeRows(GetDatabase(), record, at, &m_pBar->m_rows);
  }
  m_pBar->Changed();
}

int UCmd_T_DumpEntity3::Execute(int /*repeat*/) {
  if (!m_pBar) return 1;
  Database* database = GetDatabase();
  switch (m_nMode) {
    case kAddPicked: {
      Index* record = nullptr;
      if (FindEntityByNumber(m_nPicked, &record) != kDbOk || !record) return 0;
      AddRecord(record);
      m_nMode = kList;
      return 1;
    }
    case kList: {
      const GetEnts& getter = GetEntityGetter();
      // Units without a record are skipped; the others are added in the order of the selection.
      for (int i = 0; i < getter.GetConfirmedCount(); ++i) {
        const ArgUnitEnt* unit = getter.GetSelected(i);
        if (unit && unit->GetEntity().record) AddRecord(unit->GetEntity().record);
      }
      return 1;
    }
    case kApplyEdits: {
      const int edited = m_pBar->m_nEditedRecord;
      // The edited root's index picks the id from m_listed; the range check also covers -1, the
      // state without pending edits.
      if (edited >= 0 && static_cast<size_t>(edited) < m_listed.size() && !m_pBar->m_edits.empty())
        ApplyInspectorEdits(database, m_listed[static_cast<size_t>(edited)], m_pBar->m_edits);
      m_pBar->InitAllData();
      m_nMode = kList;
      // Reads the rows again after the edits are forgotten, so the list shows stored values.
      RefreshSelectedNode();
      return 1;
    }
    case kDeleteNodes: {
      if (m_pBar->m_bDeleteAll) {
        // The loop reads the tree, so the tree and the lists are cleared only after it.
        for (const InspectorNode& root : m_pBar->m_tree) DeleteInspectorNode(database, root.data, 0, -1);
        m_pBar->m_tree.clear();
        m_pBar->m_rows.clear();
        m_pBar->m_selected.clear();
        m_pBar->m_strStatus.clear();
        m_listed.clear();
        m_pBar->Changed();
      } else if (m_position.entity >= 0 && static_cast<size_t>(m_position.entity) < m_listed.size()) {
        // Copied rather than referenced, because the erase below moves the elements of m_listed
        // while the id is still needed.
        const uint64_t id = m_listed[static_cast<size_t>(m_position.entity)];
        if (m_position.level == 0) {
          // Removes every entry with this id, as a record may be listed twice; RebuildEntityTree
          // then makes the matching tree. Of the other nodes only those of level 1 are deleted,
          // while levels 2 and 3 just lead to the rebuild.
          m_listed.erase(std::remove(m_listed.begin(), m_listed.end(), id), m_listed.end());
          DeleteInspectorNode(database, id, 0, -1);
        } else if (m_position.level == 1) {
          DeleteInspectorNode(database, id, 1, m_position.subrecord);
        }
        RebuildEntityTree();
      }
      m_nMode = kList;
      return 1;
    }
    default:
      return 1;
  }
}

int UCmd_T_DumpEntity3::BarAction(int /*repeat*/, int /*index*/) {
  if (!m_pBar) return 1;
  switch (m_pBar->m_nAction) {
    case UCmdBar_T_DumpEntity3::kSaveText: {
      std::string path;
      const InspectorSaveDialog& dialog = InspectorSaveDialogSlot();
      // Without an installed dialog, after a cancel or with an empty path nothing is written and
      // no message appears; only a failed write reaches the message.
      if (dialog && dialog(&path) && !path.empty() &&
          !WriteDumpTree(GetDatabase(), m_pBar->m_tree, m_pBar->m_bChildDump, path))
        // The user learns that nothing was written, rather than finding no
        // file later.
        MBErrorO(Jp("ファイルへ出力"), Jp("ファイルに書き込めませんでした。"));
      break;
    }
    case UCmdBar_T_DumpEntity3::kFind: {
      Index* record = nullptr;
      if (FindEntityByNumber(m_pBar->m_nSearchNumber, &record) != kDbOk || !record) {
        char text[160];
        std::snprintf(text, sizeof text, "%s0x%X%s", Jp("この図面に"),
                      static_cast<unsigned>(m_pBar->m_nSearchNumber & 0xFFFFFFFFu), Jp("の要素はありません。"));
        MBWarningO(Jp("検索"), text);
        break;
      }
      AddRecord(record);
      // AddRecord appends at the end, so the new root is the last one: with three roots before,
      // the path becomes {3}.
      m_pBar->m_selected = {static_cast<int>(m_pBar->m_tree.size()) - 1};
      m_position = m_pBar->GetPosition(m_pBar->m_selected);
      RefreshSelectedNode();
      break;
    }
    case UCmdBar_T_DumpEntity3::kApply:
      if (!m_listed.empty()) {
        // The mode must be set before FinishAtArg, since Execute chooses its work by it.
        m_nMode = kApplyEdits;
        FinishAtArg(-1);
      }
      break;
    case UCmdBar_T_DumpEntity3::kDelete:
      if (!m_listed.empty()) {
        m_nMode = kDeleteNodes;
        FinishAtArg(-1);
      }
      // Puts the action code back, so that the delete code does not stay in the bar after the
      // request.
      m_pBar->m_nAction = UCmdBar_T_DumpEntity3::kShowNode;
      break;
    default:
      m_pBar->m_rows.clear();
      // A waiting deletion works on m_position, so showing another node in the meantime must not
      // move its target.
      if (m_nMode != kDeleteNodes) m_position = m_pBar->GetPosition(m_pBar->m_selected);
      RefreshSelectedNode();
      break;
  }
  return 1;
}
