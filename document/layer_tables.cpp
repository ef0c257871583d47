// The layer, mask and code tables of a drawing and their accessors. Setters
// only change the drawing's own tables and mark them changed; the command
// end writes changed tables back into their entities through the history
// (document/table_entities.cpp).
#include <algorithm>
#include <cstring>
#include <iterator>

#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/screen_tables.h"
#include "document/table_entities.h"
#include "document/view_registry.h"
#include "platform/color_palette.h"
#include "store/display_masks.h"

namespace {

// Slot 0 exists in the tables but counts as no layer: the setters for a single layer return
// without a change or a changed mark.
bool IsTableLayer(int layer) { return layer >= 1 && layer < kLayerTableSize; }
// Getters read layer 1 for a layer outside 1..1549.
size_t LayerSlot(int layer) { return static_cast<size_t>(IsTableLayer(layer) ? layer : 1); }

// Group layers keep their values in LayerValues() under the layer number itself, but their names
// in a separate array counted from kFirstGroupLayer. The range must stay inside the layer table,
// as callers index with no further check.
bool IsGroupLayer(int layer) { return layer >= kFirstGroupLayer && layer < kFirstGroupLayer + kGroupLayerCount; }

// One style word holds three fields: the colour in the upper 16 bits, the pen width in bits 8 to
// 15, the pattern in the low byte. Colour 3, width 2 and pattern 1 make 0x00030201.
constexpr uint32_t kColorMask = 0xFFFF0000u;
constexpr uint32_t kPenWidthMask = 0x0000FF00u;
constexpr uint32_t kPatternMask = 0x000000FFu;

constexpr uint8_t kMaskBit1 = 0x01;
constexpr uint8_t kMaskBit2 = 0x02;

}  // namespace

// ---------------------------------------------------------------------------
// Layer table.

uint32_t DrawingTables::GetLayerGroupIndex(int layer) const { return LayerGroupIndex()[LayerSlot(layer)]; }

const std::string& DrawingTables::GetLayerName(int layer) const { return LayerNames()[LayerSlot(layer)]; }

int DrawingTables::GetLayerPattern(int layer) const {
  return static_cast<int>(m_db.Store().LayerDefaultStyle[LayerSlot(layer)] & kPatternMask);
}

int DrawingTables::GetLayerPenWidth(int layer) const {
  return static_cast<int>((m_db.Store().LayerDefaultStyle[LayerSlot(layer)] & kPenWidthMask) >> 8);
}

// The style word holds a colour number, which the palette has to turn into a colour for drawing.
uint32_t DrawingTables::GetLayerColorRef(int layer) const { return ColorPalette::GetRenderColor(GetLayerColor(layer)); }

void DrawingTables::SetLayerColor(int layer, int color) {
  if (!IsTableLayer(layer)) return;
  // A colour outside 1..256 is stored as 1, not refused. 256 takes nine bits, so this field could
  // not be a single byte.
  const uint32_t value = color >= 1 && color <= 256 ? static_cast<uint32_t>(color) : 1u;
  uint32_t& word = m_db.Store().LayerDefaultStyle[layer];
  // Empties the colour field before filling it, so width and pattern survive: colour 5 turns
  // 0x00030201 into 0x00050201.
  word = (word & ~kColorMask) | value << 16;
  LayersChanged() = 1;
}

void DrawingTables::SetLayerPattern(int layer, int pattern) {
  if (!IsTableLayer(layer)) return;
  // Patterns run from 1 to 32; 0 or 33 is stored as 1, so a setter never leaves 0 in the field.
  const uint32_t value = pattern >= 1 && pattern <= 32 ? static_cast<uint32_t>(pattern) : 1u;
  uint32_t& word = m_db.Store().LayerDefaultStyle[layer];
  word = (word & ~kPatternMask) | value;
  LayersChanged() = 1;
}

void DrawingTables::SetLayerPenWidth(int layer, int width) {
  if (!IsTableLayer(layer)) return;
  // The limit of 16 also keeps the shifted value inside its byte: 16 becomes 0x1000, clear of the
  // colour bits.
  const uint32_t value = width >= 1 && width <= 16 ? static_cast<uint32_t>(width) : 1u;
  uint32_t& word = m_db.Store().LayerDefaultStyle[layer];
  word = (word & ~kPenWidthMask) | value << 8;
  LayersChanged() = 1;
}

uint32_t DrawingTables::GetLayerValue(int layer) const { return LayerValues()[LayerSlot(layer)]; }

void DrawingTables::SetLayerValue(int layer, uint32_t value) {
  if (!IsTableLayer(layer)) return;
  LayerValues()[layer] = value;
  LayersChanged() = 1;
}

void DrawingTables::SetLayerGroupIndex(int layer, int index) {
  // An index that names no group leaves the layer in the group it had. AddLayerGroup only appends,
  // so indexes stored earlier keep their meaning.
  if (!IsTableLayer(layer) || index < 0 || index >= GetLayerGroupCount()) return;
  LayerGroupIndex()[layer] = static_cast<uint32_t>(index);
  LayersChanged() = 1;
}

void DrawingTables::SetLayerGroupByName(int layer, const char* name, int start) {
  if (!IsTableLayer(layer)) return;
  // Only groups from `start` on are searched. With groups A and B, the name A and start 1, nothing
  // is found and a second A is added as index 2. A null name is never found either and adds a
  // group with an empty name.
  int index = FindLayerGroup(name, start);
  if (index < 0) index = AddLayerGroup(name);
  LayerGroupIndex()[layer] = static_cast<uint32_t>(index);
  LayersChanged() = 1;
}

void DrawingTables::GetLayerGroupTable(uint32_t out[kLayerTableSize]) const {
  // The accessor has to return a reference to the array: with a pointer, sizeof would give the
  // size of the pointer and most of the table would not be copied.
  std::memcpy(out, LayerGroupIndex(), sizeof LayerGroupIndex());
}

void DrawingTables::SetLayerName(int layer, const char* name) {
  if (!IsTableLayer(layer)) return;
  LayerNames()[static_cast<size_t>(layer)] = name ? name : "";
  LayersChanged() = 1;
}

void DrawingTables::CopyLayerNames(std::string out[kLayerTableSize]) const {
  std::copy(LayerNames().begin(), LayerNames().end(), out);
}

void DrawingTables::CopyLayerTablesToGlobals() {
  // Nothing to copy: the store reads the current drawing's own tables.
}

// ---------------------------------------------------------------------------
// Layer groups.

int DrawingTables::AddLayerGroup(const char* name) {
  // Does not look for an equal name; a caller that wants no duplicates searches with
  // FindLayerGroup first, as SetLayerGroupByName does.
  GroupNames().emplace_back(name ? name : "");
  // Both arrays grow together; a value array that fell behind (a damaged
  // drawing) is filled up first so the new group gets its own value.
  GroupFlags().resize(GroupNames().size() - 1, 0);
  // The resize above also cuts a value array that is too long. With two groups before the call it
  // leaves exactly two values, and this third one belongs to the new group.
  GroupFlags().push_back(0);
  LayersChanged() = 1;
  return static_cast<int>(GroupNames().size()) - 1;
}

int DrawingTables::FindLayerGroup(const char* name, int start) const {
  if (!name) return -1;
  // A negative start searches from the first group; a start past the end finds nothing. The
  // comparison is exact, including case.
  for (size_t i = static_cast<size_t>(std::max(start, 0)); i < GroupNames().size(); ++i) {
    if (GroupNames()[i] == name) return static_cast<int>(i);
  }
  return -1;
}

int DrawingTables::GetLayerGroupCount() const { return static_cast<int>(GroupNames().size()); }

int DrawingTables::GetLayerGroupName(int index, std::string* out) const {
  if (index < 0 || index >= GetLayerGroupCount()) return 0;
  // With a null `out` the call only tells whether the group exists.
  if (out) *out = GroupNames()[static_cast<size_t>(index)];
  return 1;
}

void DrawingTables::GetLayerGroupNames(std::vector<std::string>* out) const {
  if (out) *out = GroupNames();
}

int DrawingTables::GetGroupLayer(int layer, uint32_t* value, std::string* name) const {
  // For any other layer both outputs stay untouched, so the caller must look at the result before
  // using them.
  if (!IsGroupLayer(layer)) return 0;
  if (value) *value = LayerValues()[layer];
  if (name) *name = GroupLayerNames()[static_cast<size_t>(layer - kFirstGroupLayer)];
  return 1;
}

void DrawingTables::SetGroupLayer(int layer, uint32_t value, const char* name) {
  if (!IsGroupLayer(layer)) return;
  // This is the same slot SetLayerValue writes, so the later of the two calls wins.
  LayerValues()[layer] = value;
  GroupLayerNames()[static_cast<size_t>(layer - kFirstGroupLayer)] = name ? name : "";
  LayersChanged() = 1;
}

// ---------------------------------------------------------------------------
// Masks.

int DrawingTables::IsLayerMaskBit1Clear(int layer) const {
  return (m_db.Store().LayerMaskTable[LayerSlot(layer)] & kMaskBit1) ? 0 : 1;
}

int DrawingTables::IsLayerMaskBit2Clear(int layer) const {
  return (m_db.Store().LayerMaskTable[LayerSlot(layer)] & kMaskBit2) ? 0 : 1;
}

// `clear` has the sense of IsLayerMaskBit1Clear, not of the bit: 1 removes the bit, 0 sets it. An
// answer of that getter can be passed back as it is.
void DrawingTables::SetLayerMaskBit1(int layer, int clear) {
  if (!IsTableLayer(layer)) return;
  // The complement is computed as an int, hence the cast back to a byte; the other seven bits keep
  // their values.
  if (clear)
    m_db.Store().LayerMaskTable[layer] = static_cast<uint8_t>(m_db.Store().LayerMaskTable[layer] & ~kMaskBit1);
  else
    m_db.Store().LayerMaskTable[layer] |= kMaskBit1;
  // Masks have a changed mark of their own, so switching a mask bit does not mark the layer
  // tables.
  MasksChanged() = 1;
}

void DrawingTables::SetLayerMaskBit2(int layer, int clear) {
  if (!IsTableLayer(layer)) return;
  if (clear)
    m_db.Store().LayerMaskTable[layer] = static_cast<uint8_t>(m_db.Store().LayerMaskTable[layer] & ~kMaskBit2);
  else
    m_db.Store().LayerMaskTable[layer] |= kMaskBit2;
  MasksChanged() = 1;
}

void DrawingTables::SetLayerMaskAll(const uint8_t mask[kLayerTableSize]) {
  // Passes the mask to the view registry; unlike SetLayerMask, this function itself neither writes
  // the drawing's table nor marks it.
  if (mask) m_db.Views().SendToViews(mask);
}

int DrawingTables::SetLayerMask(const uint8_t mask[kLayerTableSize]) {
  // An equal mask counts as no change and leaves the mark alone, so the command end has nothing to
  // write back for it.
  if (!mask || std::memcmp(mask, m_db.Store().LayerMaskTable, sizeof m_db.Store().LayerMaskTable) == 0) return 0;
  std::memcpy(m_db.Store().LayerMaskTable, mask, sizeof m_db.Store().LayerMaskTable);
  MasksChanged() = 1;
  return 1;
}

// ---------------------------------------------------------------------------
// Code/name table.

const char* DrawingTables::LookupNameByCode(uint32_t code) const {
  // Only places present in both arrays count as pairs, which keeps the loop in bounds when one
  // array is longer.
  const size_t count = std::min(Codes().size(), CodeNames().size());
  for (size_t i = 0; i < count; ++i) {
    // The first match wins. The pointer leads into the table's own string, so copy the name before
    // a SetCodeName call can change or move it.
    if (Codes()[i] == code) return CodeNames()[i].c_str();
  }
  return nullptr;
}

void DrawingTables::SetCodeName(uint32_t code, const char* name) {
  // Null is ignored here, whereas SetLayerName takes it as an empty name.
  if (!name) return;
  const size_t count = std::min(Codes().size(), CodeNames().size());
  size_t i = 0;
  while (i < count && Codes()[i] != code) ++i;
  if (i < count) {
    CodeNames()[i] = name;
  } else {
    // Keep the two arrays parallel even if they ever fell out of step.
    Codes().resize(count);
    // With five codes and four names, count is 4: the fifth code, which has no name, is dropped
    // and the new pair takes index 4 in both arrays.
    CodeNames().resize(count);
    Codes().push_back(code);
    CodeNames().emplace_back(name);
  }
  LayersChanged() = 1;
}

// ---------------------------------------------------------------------------
// Dimension settings, layer tags, layouts.

void DrawingTables::GetMeasureSize(MeasureSizeRecord* out) const {
  if (out) std::memcpy(out, &Measure(), sizeof Measure());
}

void DrawingTables::SetMeasureSize(const MeasureSizeRecord* block) {
  // Null asks for the default settings; it does not mean "leave as is".
  if (block)
    std::memcpy(&Measure(), block, sizeof Measure());
  else
    SetDefaultMeasureSize(&Measure());
}

int32_t DrawingTables::GetLayerTag(int32_t key) const {
  const auto found = LayerTags().find(key);
  // A stored -1 cannot be told from a missing key.
  return found == LayerTags().end() ? -1 : found->second;
}

void DrawingTables::SetLayerTag(int32_t key, int32_t value) { LayerTags()[key] = value; }

// The list owns a heap copy of each layout, freed by ClearLayouts or the destructor.
void DrawingTables::AddLayout(const LayoutData& layout) { Layouts().push_back(new LayoutData(layout)); }

void DrawingTables::ClearLayouts() {
  // Clearing the list drops only the pointers, so the layouts have to be deleted first.
  for (LayoutData* layout : Layouts()) delete layout;
  Layouts().clear();
}

int DrawingTables::GetLayout(int index, LayoutData* out) const {
  if (index < 0 || static_cast<size_t>(index) >= Layouts().size()) return 0;
  // Hands out a copy, which stays valid after ClearLayouts.
  if (out) *out = *Layouts()[static_cast<size_t>(index)];
  return 1;
}

DrawingTables::~DrawingTables() {
  for (LayoutData* layout : m_arrLayouts) delete layout;
}

// ---------------------------------------------------------------------------
// Counting.

void DrawingTables::CountEntitiesByKind(int32_t* modelCounts, int32_t* drawCounts, int byModeNumber) const {
  if (!modelCounts || !drawCounts) return;
  // Counting by mode number needs 64 entries per array and starts from zero. Counting by layer
  // needs kLayerTableSize entries and adds to what the arrays hold, so a caller who wants plain
  // totals zeroes them first.
  if (byModeNumber) {
    std::fill(modelCounts, modelCounts + 64, 0);
    std::fill(drawCounts, drawCounts + 64, 0);
  }
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next) {
    if (e->flags & kFlagsDelBit) continue;
    // The top two bits are the mode and the six below them the mode number: a top byte of 0x45
    // means mode 1, mode number 5.
    const int32_t mode = static_cast<int32_t>(e->flags >> 30);
    // Modes 2 and 3 have no array to be counted in.
    if (mode > 1) continue;
    const int32_t modeno = static_cast<int32_t>((e->flags >> 24) & 0x3f);
    int32_t* counts = mode == 0 ? modelCounts : drawCounts;
    if (byModeNumber) {
      // Unnumbered entities and those of the system class are left out of this count only.
      if (GetEntityNumber(*e) == 0 || e->classNo == kClassSystem) continue;
      ++counts[modeno];
    } else {
      // Mode number 0 is left out here, though the other count includes it. The layer check
      // protects the array index; layer 0 passes it.
      if (modeno == 0 || e->layer < 0 || e->layer >= kLayerTableSize) continue;
      ++counts[e->layer];
    }
  }
}

// ---------------------------------------------------------------------------
// The drawing's names for these, which the converters call.

uint32_t Database::GetLayerGroupIndex(int layer) const { return Tables().GetLayerGroupIndex(layer); }

// Returns a reference into the table, so a later SetLayerName for that layer shows through it.
const std::string& Database::GetLayerName(int layer) const { return Tables().GetLayerName(layer); }

void Database::SetLayerValue(int layer, uint32_t value) { Tables().SetLayerValue(layer, value); }

void Database::SetLayerGroupByName(int layer, const char* name, int start) {
  Tables().SetLayerGroupByName(layer, name, start);
}

void Database::SetLayerName(int layer, const char* name) { Tables().SetLayerName(layer, name); }

int Database::GetLayerGroupName(int index, std::string* out) const { return Tables().GetLayerGroupName(index, out); }

void Database::SetGroupLayer(int layer, uint32_t value, const char* name) {
  Tables().SetGroupLayer(layer, value, name);
}

void Database::GetMeasureSize(MeasureSizeRecord* out) const { Tables().GetMeasureSize(out); }

void Database::AddLayout(const LayoutData& layout) { Tables().AddLayout(layout); }

int Database::GetLayout(int index, LayoutData* out) const { return Tables().GetLayout(index, out); }

// ---------------------------------------------------------------------------
// The drawing's names for these, which the other folders call.

void Database::SetLayerColor(int layer, int color) { Tables().SetLayerColor(layer, color); }

void Database::SetLayerPattern(int layer, int pattern) { Tables().SetLayerPattern(layer, pattern); }

void Database::SetLayerPenWidth(int layer, int width) { Tables().SetLayerPenWidth(layer, width); }

// As in the table's setter, a non-zero `clear` removes the bit.
void Database::SetLayerMaskBit1(int layer, int clear) { Tables().SetLayerMaskBit1(layer, clear); }

void Database::SetLayerMaskBit2(int layer, int clear) { Tables().SetLayerMaskBit2(layer, clear); }

void Database::CountEntitiesByKind(int32_t* modelCounts, int32_t* drawCounts, int byModeNumber) const {
  Tables().CountEntitiesByKind(modelCounts, drawCounts, byModeNumber);
}
