// The layer, mask and code tables of a drawing and their accessors. Setters
// only change the drawing's own tables and mark them changed; the command
// end writes changed tables back into their entities through the history
// (document/table_entities.cpp).
#include <algorithm>
#include <cstring>
#include <iterator>

#include "document/database.h"
#include "document/screen_tables.h"
#include "document/table_entities.h"
#include "platform/color_palette.h"
#include "store/display_masks.h"

namespace {

bool IsTableLayer(int layer) { return layer >= 1 && layer < kLayerTableSize; }
// Getters read layer 1 for a layer outside 1..1549.
size_t LayerSlot(int layer) { return static_cast<size_t>(IsTableLayer(layer) ? layer : 1); }

bool IsGroupLayer(int layer) { return layer >= kFirstGroupLayer && layer < kFirstGroupLayer + kGroupLayerCount; }

constexpr uint32_t kColorMask = 0xFFFF0000u;
constexpr uint32_t kPenWidthMask = 0x0000FF00u;
constexpr uint32_t kPatternMask = 0x000000FFu;

constexpr uint8_t kMaskBit1 = 0x01;
constexpr uint8_t kMaskBit2 = 0x02;

}  // namespace

// ---------------------------------------------------------------------------
// Layer table.

uint32_t Database::GetLayerGroupIndex(int layer) const { return m_anLayerGroupIndex[LayerSlot(layer)]; }

const std::string& Database::GetLayerName(int layer) const { return m_astrLayerName[LayerSlot(layer)]; }

int Database::GetLayerPattern(int layer) const { return static_cast<int>(m_store.LayerDefaultStyle[LayerSlot(layer)] & kPatternMask); }

int Database::GetLayerPenWidth(int layer) const {
  return static_cast<int>((m_store.LayerDefaultStyle[LayerSlot(layer)] & kPenWidthMask) >> 8);
}

uint32_t Database::GetLayerColorRef(int layer) const { return ColorPalette::GetRenderColor(GetLayerColor(layer)); }

void Database::SetLayerColor(int layer, int color) {
  if (!IsTableLayer(layer)) return;
  const uint32_t value = color >= 1 && color <= 256 ? static_cast<uint32_t>(color) : 1u;
  uint32_t& word = m_store.LayerDefaultStyle[layer];
  word = (word & ~kColorMask) | value << 16;
  m_bLayersChanged = 1;
}

void Database::SetLayerPattern(int layer, int pattern) {
  if (!IsTableLayer(layer)) return;
  const uint32_t value = pattern >= 1 && pattern <= 32 ? static_cast<uint32_t>(pattern) : 1u;
  uint32_t& word = m_store.LayerDefaultStyle[layer];
  word = (word & ~kPatternMask) | value;
  m_bLayersChanged = 1;
}

void Database::SetLayerPenWidth(int layer, int width) {
  if (!IsTableLayer(layer)) return;
  const uint32_t value = width >= 1 && width <= 16 ? static_cast<uint32_t>(width) : 1u;
  uint32_t& word = m_store.LayerDefaultStyle[layer];
  word = (word & ~kPenWidthMask) | value << 8;
  m_bLayersChanged = 1;
}

uint32_t Database::GetLayerValue(int layer) const { return m_anLayerValue[LayerSlot(layer)]; }

void Database::SetLayerValue(int layer, uint32_t value) {
  if (!IsTableLayer(layer)) return;
  m_anLayerValue[layer] = value;
  m_bLayersChanged = 1;
}

void Database::SetLayerGroupIndex(int layer, int index) {
  if (!IsTableLayer(layer) || index < 0 || index >= GetLayerGroupCount()) return;
  m_anLayerGroupIndex[layer] = static_cast<uint32_t>(index);
  m_bLayersChanged = 1;
}

void Database::SetLayerGroupByName(int layer, const char* name, int start) {
  if (!IsTableLayer(layer)) return;
  int index = FindLayerGroup(name, start);
  if (index < 0) index = AddLayerGroup(name);
  m_anLayerGroupIndex[layer] = static_cast<uint32_t>(index);
  m_bLayersChanged = 1;
}

void Database::GetLayerGroupTable(uint32_t out[kLayerTableSize]) const {
  std::memcpy(out, m_anLayerGroupIndex, sizeof m_anLayerGroupIndex);
}

void Database::SetLayerName(int layer, const char* name) {
  if (!IsTableLayer(layer)) return;
  m_astrLayerName[static_cast<size_t>(layer)] = name ? name : "";
  m_bLayersChanged = 1;
}

void Database::CopyLayerNames(std::string out[kLayerTableSize]) const {
  std::copy(m_astrLayerName.begin(), m_astrLayerName.end(), out);
}

void Database::CopyLayerTablesToGlobals() {
  // Nothing to copy: the store reads the current drawing's own tables.
}

// ---------------------------------------------------------------------------
// Layer groups.

int Database::AddLayerGroup(const char* name) {
  m_astrGroupNames.emplace_back(name ? name : "");
  // Both arrays grow together; a value array that fell behind (a damaged
  // drawing) is filled up first so the new group gets its own value.
  m_anGroupFlags.resize(m_astrGroupNames.size() - 1, 0);
  m_anGroupFlags.push_back(0);
  m_bLayersChanged = 1;
  return static_cast<int>(m_astrGroupNames.size()) - 1;
}

int Database::FindLayerGroup(const char* name, int start) const {
  if (!name) return -1;
  for (size_t i = static_cast<size_t>(std::max(start, 0)); i < m_astrGroupNames.size(); ++i) {
    if (m_astrGroupNames[i] == name) return static_cast<int>(i);
  }
  return -1;
}

int Database::GetLayerGroupCount() const { return static_cast<int>(m_astrGroupNames.size()); }

int Database::GetLayerGroupName(int index, std::string* out) const {
  if (index < 0 || index >= GetLayerGroupCount()) return 0;
  if (out) *out = m_astrGroupNames[static_cast<size_t>(index)];
  return 1;
}

void Database::GetLayerGroupNames(std::vector<std::string>* out) const {
  if (out) *out = m_astrGroupNames;
}

int Database::GetGroupLayer(int layer, uint32_t* value, std::string* name) const {
  if (!IsGroupLayer(layer)) return 0;
  if (value) *value = m_anLayerValue[layer];
  if (name) *name = m_astrGroupLayerName[static_cast<size_t>(layer - kFirstGroupLayer)];
  return 1;
}

void Database::SetGroupLayer(int layer, uint32_t value, const char* name) {
  if (!IsGroupLayer(layer)) return;
  m_anLayerValue[layer] = value;
  m_astrGroupLayerName[static_cast<size_t>(layer - kFirstGroupLayer)] = name ? name : "";
  m_bLayersChanged = 1;
}

// ---------------------------------------------------------------------------
// Masks.

int Database::IsLayerMaskBit1Clear(int layer) const { return (m_store.LayerMaskTable[LayerSlot(layer)] & kMaskBit1) ? 0 : 1; }

int Database::IsLayerMaskBit2Clear(int layer) const { return (m_store.LayerMaskTable[LayerSlot(layer)] & kMaskBit2) ? 0 : 1; }

void Database::SetLayerMaskBit1(int layer, int clear) {
  if (!IsTableLayer(layer)) return;
  if (clear)
    m_store.LayerMaskTable[layer] = static_cast<uint8_t>(m_store.LayerMaskTable[layer] & ~kMaskBit1);
  else
    m_store.LayerMaskTable[layer] |= kMaskBit1;
  m_bMasksChanged = 1;
}

void Database::SetLayerMaskBit2(int layer, int clear) {
  if (!IsTableLayer(layer)) return;
  if (clear)
    m_store.LayerMaskTable[layer] = static_cast<uint8_t>(m_store.LayerMaskTable[layer] & ~kMaskBit2);
  else
    m_store.LayerMaskTable[layer] |= kMaskBit2;
  m_bMasksChanged = 1;
}

void Database::SetLayerMaskAll(const uint8_t mask[kLayerTableSize]) {
  if (mask) SendToViews(mask);
}

int Database::SetLayerMask(const uint8_t mask[kLayerTableSize]) {
  if (!mask || std::memcmp(mask, m_store.LayerMaskTable, sizeof m_store.LayerMaskTable) == 0) return 0;
  std::memcpy(m_store.LayerMaskTable, mask, sizeof m_store.LayerMaskTable);
  m_bMasksChanged = 1;
  return 1;
}

// ---------------------------------------------------------------------------
// Code/name table.

const char* Database::LookupNameByCode(uint32_t code) const {
  const size_t count = std::min(m_anCode.size(), m_astrCodeName.size());
  for (size_t i = 0; i < count; ++i) {
    if (m_anCode[i] == code) return m_astrCodeName[i].c_str();
  }
  return nullptr;
}

void Database::SetCodeName(uint32_t code, const char* name) {
  if (!name) return;
  const size_t count = std::min(m_anCode.size(), m_astrCodeName.size());
  size_t i = 0;
  while (i < count && m_anCode[i] != code) ++i;
  if (i < count) {
    m_astrCodeName[i] = name;
  } else {
    // Keep the two arrays parallel even if they ever fell out of step.
    m_anCode.resize(count);
    m_astrCodeName.resize(count);
    m_anCode.push_back(code);
    m_astrCodeName.emplace_back(name);
  }
  m_bLayersChanged = 1;
}

// ---------------------------------------------------------------------------
// Dimension settings, layer tags, layouts.

void Database::GetMeasureSize(MeasureSizeRecord* out) const {
  if (out) std::memcpy(out, &m_measureSize, sizeof m_measureSize);
}

void Database::SetMeasureSize(const MeasureSizeRecord* block) {
  if (block)
    std::memcpy(&m_measureSize, block, sizeof m_measureSize);
  else
    SetDefaultMeasureSize(&m_measureSize);
}

int32_t Database::GetLayerTag(int32_t key) const {
  const auto found = m_mapLayerTag.find(key);
  return found == m_mapLayerTag.end() ? -1 : found->second;
}

void Database::SetLayerTag(int32_t key, int32_t value) { m_mapLayerTag[key] = value; }

void Database::AddLayout(const LayoutData& layout) { m_arrLayouts.push_back(new LayoutData(layout)); }

void Database::ClearLayouts() {
  for (LayoutData* layout : m_arrLayouts) delete layout;
  m_arrLayouts.clear();
}

int Database::GetLayout(int index, LayoutData* out) const {
  if (index < 0 || static_cast<size_t>(index) >= m_arrLayouts.size()) return 0;
  if (out) *out = *m_arrLayouts[static_cast<size_t>(index)];
  return 1;
}

Database::LayoutRelease::~LayoutRelease() { owner->ClearLayouts(); }

// ---------------------------------------------------------------------------
// Counting.

void Database::CountEntitiesByKind(int32_t* modelCounts, int32_t* drawCounts, int byModeNumber) const {
  if (!modelCounts || !drawCounts) return;
  if (byModeNumber) {
    std::fill(modelCounts, modelCounts + 64, 0);
    std::fill(drawCounts, drawCounts + 64, 0);
  }
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next) {
    if (e->flags & kFlagsDelBit) continue;
    const int32_t mode = static_cast<int32_t>(e->flags >> 30);
    if (mode > 1) continue;
    const int32_t modeno = static_cast<int32_t>((e->flags >> 24) & 0x3f);
    int32_t* counts = mode == 0 ? modelCounts : drawCounts;
    if (byModeNumber) {
      if (GetEntityNumber(*e) == 0 || e->classNo == kClassSystem) continue;
      ++counts[modeno];
    } else {
      if (modeno == 0 || e->layer < 0 || e->layer >= kLayerTableSize) continue;
      ++counts[e->layer];
    }
  }
}
