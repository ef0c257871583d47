/*
 * Counts the selected entities by type and the pipes by material class, then uses the counts to
 * steer the tool bar drop-downs, admit commands and pick a context menu. CountSelection feeds the
 * counts one entity at a time, so an entity that was added must be reported again when it leaves.
 * Command limits and menu rows are then judged from the counts through kind filters, without
 * visiting the entities again.
 */
#include "commands/selection_stats.h"

#include <cstring>

#include "commands/cmd_manager.h"
#include "commands/context_menus.h"
#include "handover/material_classes.h"
#include "platform/cmd_ctrl.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/store.h"

namespace {

// Type indices are used as they are, from 1, so slot 0 stays unused; the size matches
// KindFilter::allowed.
constexpr int kTypeSlots = 192;
bool g_debugContext = false;

}  // namespace

bool IsDebugContextNoMsg() { return g_debugContext; }
void SetDebugContextNoMsg(bool on) { g_debugContext = on; }

KindFilter MakeKindFilter(const char* kinds) {
  KindFilter filter;
  if (!kinds) return filter;
  // Zero-filled with one spare element; the loop below takes the first 0 as the end of the list.
  int values[kEntityTypeCount + 1] = {};
  ParseNumberList(kinds, kEntityTypeCount, values);
  for (int i = 0; i < kEntityTypeCount && values[i] != 0; ++i) {
    if (values[i] >= 1 && values[i] <= kEntityTypeCount) filter.allowed[values[i]] = 1;
  }
  return filter;
}

// The exact tests must come first, because 8 and 0x20 also lie within 0xff. A combination such as
// 0x28 therefore gives 1, and 0x108 gives 1 too, as the low byte is tested before 0xf00.
int PipeClassOfMaterialBits(int bits) {
  if (bits == 8) return 2;
  if (bits == 0x20) return 5;
  if (bits & 0xff) return 1;
  if (bits & 0xf00) return 3;
  if (bits & 0xf000) return 4;
  return 0;
}

FCmdList::FCmdList(SelectionDropDowns* owner) : m_counts(new int32_t[kTypeSlots]()), m_owner(owner) {}

FCmdList::~FCmdList() { delete[] m_counts; }

// The owner is not told, so the drop-downs keep their state until the next counted entity updates
// them.
void FCmdList::Clear() {
  std::memset(m_counts, 0, sizeof(int32_t) * kTypeSlots);
  m_total = 0;
  for (int32_t& count : m_pipeCounts) count = 0;
}

int FCmdList::GetCount(int typeIndex) const {
  return typeIndex >= 1 && typeIndex <= kEntityTypeCount ? m_counts[typeIndex] : 0;
}

int FCmdList::GetPipeClassCount(int pipeClass) const {
  return pipeClass >= 1 && pipeClass <= kPipeClassCount ? m_pipeCounts[pipeClass - 1] : 0;
}

// Gives 0 both for no pipes and for a mixture, so the pipe size drop-down is enabled only for a
// uniform class.
int FCmdList::SinglePipeClass() const {
  int single = 0;
  for (int c = 1; c <= kPipeClassCount; ++c) {
    if (m_pipeCounts[c - 1] == 0) continue;
    if (single != 0) return 0;
    single = c;
  }
  return single;
}

// Needs a non-null owner, which CountSelection checks first. Both sizes are blanked here; an added
// pipe may fill them in afterwards.
void FCmdList::UpdateKanSizeTrigger() {
  const int single = SinglePipeClass();
  m_owner->EnableKanSizeTrigger(single != 0);
  m_owner->SetKanSizeValue(-1, -1, single);
}

void FCmdList::CountSelection(const Index* entity, bool added, bool updateDropDowns, bool takeValues) {
  if (!entity || entity->classNo < 1 || entity->classNo > kEntityClassCount) return;
  const int step = added ? 1 : -1;
  m_total += step;
  const int type = GetEntityTypeIndex(entity);
  // An entity without a usable type index still counts in the total, so the total can exceed the
  // sum of the type counts.
  if (type >= 1 && type <= kEntityTypeCount) m_counts[type] += step;

  // Pipes (class 91) count by the class of their material.
  int pipeClass = 0;
  if (entity->classNo == 91) {
    JktypeRecord jktype{};
    if (GetSubrecord(entity, kKindJktype, 1, &jktype) == 0) {
      // The class is looked up again on removal, so the counts balance only while the material is
      // the same as when the pipe was added.
      pipeClass = PipeClassOfMaterialBits(CheckMaterial(jktype.dat[jktype_field::kMaterial], 3));
      if (pipeClass != 0) m_pipeCounts[pipeClass - 1] += step;
    }
  }

  if (!updateDropDowns || !m_owner) return;
  if (added) {
    // Only the first entity switches these three on; they stay on until the total returns to 0.
    if (m_total == 1) {
      m_owner->EnableColorTrigger(true);
      m_owner->EnableLinePatternTrigger(true);
      m_owner->EnablePenWidthTrigger(true);
    }
    UpdateKanSizeTrigger();
  } else if (m_total == 0) {
    m_owner->EnableColorTrigger(false);
    m_owner->EnableLinePatternTrigger(false);
    m_owner->EnablePenWidthTrigger(false);
    m_owner->EnableKanSizeTrigger(false);
  } else {
    UpdateKanSizeTrigger();
  }

  if (!takeValues) return;
  m_owner->SetCurLayer(entity->layer & 0xffff);  // the high bits hold layer details
  int32_t color = 0;
  if (GetSubrecord(entity, kKindColor, 1, &color) != 0) color = 0;
  m_owner->SetCurColor(color);
  uint32_t style = 0;
  if (GetSubrecord(entity, kKindStyle, 1, &style) != 0) style = 0;
  // The low byte is the line pattern and the next byte the pen width: 0x0302 gives pattern 2 and
  // width 3.
  m_owner->SetCurLinePattern(static_cast<int>(style & 0xff));
  m_owner->SetCurPenWidth(static_cast<int>((style >> 8) & 0xff));

  // Must follow UpdateKanSizeTrigger, which would otherwise reset the sizes to -1.
  if (added && pipeClass != 0) {
    KsizehiRecord size{};
    if (GetSubrecord(entity, kKindKsizehi, 1, &size) != 0) size = KsizehiRecord{};
    // Only classes 2 and 3 pass a second size; the others pass -1 for none.
    m_owner->SetKanSizeValue(size.ksize[0], pipeClass == 2 || pipeClass == 3 ? size.ksize[1] : -1, pipeClass);
  }
}

// An empty selection fits any filter, so FindContextSelectorRow checks the total before calling
// this.
bool FCmdList::SelectionFits(const KindFilter& filter) const {
  for (int type = 1; type <= kEntityTypeCount; ++type) {
    if (m_counts[type] > 0 && !filter.allowed[type]) return false;
  }
  return true;
}

bool FCmdList::CanStartCommand(int id, bool checkSelection) const {
  // This edition's command control holds only its own application's
  // commands, so a row there is the application test. A control that was
  // never given its table knows nothing and cannot say no.
  if (const CmdCtrl* control = GetCommandControl(); control && control->IsInitialized() && !control->Find(id))
    return false;
  if (!checkSelection) return true;
  const CommandTableEntry* row = FindCommandEntry(id);
  if (!row) return false;
  // With nothing selected the row's minimum is not applied; a command that needs two entities may
  // still start.
  if (m_total == 0) return true;
  // A maximum of -1 means no upper limit. With limits 2 and 2, one or three selected entities are
  // refused.
  if (m_total < row->minimum || (row->maximum != -1 && m_total > row->maximum)) return false;
  // A null filter means the row sets no restriction on kinds.
  if (const KindFilter* filter = GetCommandKindFilter(*row); filter && !SelectionFits(*filter)) return false;
  return true;
}

int FCmdList::FindContextSelectorRow() const {
  if (m_total == 0) return -1;
  // The first fitting row wins, so a row with broad kinds hides narrower ones placed after it. A
  // menu number of 0 ends the table.
  for (int row = 0; kContextMenuSelectors[row].menu != 0; ++row) {
    if (SelectionFits(*GetContextSelectorFilter(row))) return row;
  }
  return -1;
}

int FCmdList::FindContextMenu() const {
  const int row = FindContextSelectorRow();
  if (row < 0) return 0;
  const ContextMenuSelector& selector = kContextMenuSelectors[row];
  if (IsDebugContextNoMsg()) {
    MBarAddText("%s", Jp("\r\n選択要素: "));
    for (int type = 1; type <= kEntityTypeCount; ++type) {
      if (m_counts[type] <= 0) continue;
      if (const char* name = GetTypeClassName(type)) MBarAddText("%s,", name);
    }
    MBarAddText("%s%d%s%d%s%s\"\r\n", Jp("\r\nコンテキストメニュー: 行="), row, Jp(" , 番号="), selector.menu,
                Jp(" , 設定要素=\""), selector.kinds);
  }
  return selector.menu;
}
