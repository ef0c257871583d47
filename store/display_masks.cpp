#include "store/display_masks.h"

#include <cstring>
#include <unordered_set>

#include "store/dictionary.h"
#include "store/search.h"
#include "store/store.h"

uint8_t ColorHideMask[kColorHideMaskSize] = {};
uint8_t LineTypeHideMask[kLineTypeHideMaskSize] = {};
uint8_t LineWidthHideMask[kLineWidthHideMaskSize] = {};

void ResetDisplayMaskState() {
  StoreContext& store = CurrentStore();
  std::memset(store.EntityMaskTable, 0, sizeof store.EntityMaskTable);
  std::memset(store.LayerMaskTable, 0, sizeof store.LayerMaskTable);
  std::memset(store.ModelDrawMaskTable, 0, sizeof store.ModelDrawMaskTable);
  std::memset(ColorHideMask, 0, sizeof ColorHideMask);
  std::memset(LineTypeHideMask, 0, sizeof LineTypeHideMask);
  std::memset(LineWidthHideMask, 0, sizeof LineWidthHideMask);
  std::memset(store.LayerDefaultStyle, 0, sizeof store.LayerDefaultStyle);
}

int32_t TestMaskBit(int32_t maskKind, int32_t index, int32_t bits) {
  const StoreContext& store = CurrentStore();
  const uint8_t* table = nullptr;
  int32_t last = 0;
  switch (maskKind) {
    case kMaskKindEntity:
      table = store.EntityMaskTable;
      last = kEntityMaskTableSize - 1;
      break;
    case kMaskKindLayer:
      table = store.LayerMaskTable;
      last = kLayerMaskTableSize - 1;
      break;
    case kMaskKindModel:
      table = store.ModelDrawMaskTable;
      last = kModelDrawMaskHalf - 1;
      break;
    case kMaskKindDraw:
      table = store.ModelDrawMaskTable + kModelDrawMaskHalf;
      last = kModelDrawMaskHalf - 1;
      break;
    default:
      return kStTestMaskBitBadKind;
  }
  if (index < 1 || index > last) return kStTestMaskBitBadIndex;
  if ((bits & kMaskBitsAllowed) == 0 || (bits & ~kMaskBitsAllowed) != 0) return kStTestMaskBitBadBits;
  return (table[index] & bits) != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Attributes.

namespace {

// Every primitive block starts with a flag byte, a pad byte, the u16 colour
// and the u16 style (line type in the low byte, line width in the high one).
constexpr int kBlockColorOffset = 2;
constexpr int kBlockStyleOffset = 4;
constexpr int kBlockHeadBytes = 6;

// Where the attribute blocks of a primitive lie in its data: the
// primitive's own at 0 and, for the two-section solids, the two embedded
// end sections. The section offsets follow from the record layouts: a
// 32-byte solid header before the sections (56 bytes in `srectangle2` and
// `srectangle8`, with four surface and four hatch words; 48 in `sfan2`, with
// three each), then section records of 96 (`sline2`), 120 (`scircle`,
// `spolygon`, `srectangle`), 128 (`sarc`) or 136 (`sfan`) bytes.
struct AttributeBlocks {
  int count;
  int offset[3];
};

AttributeBlocks BlocksOfKind(uint32_t kind) {
  switch (kind) {
    case kKindPpoint:
    case kKindPline:
    case kKindPcircle:
    case kKindParc:
    case kKindPtext:
    case kKindPclip:
    case kKindScircle:
    case kKindSarc:
    case kKindSrectangle:
    case kKindSfan:
    case kKindSpolygon:
    case kKindSball:
    case kKindSpolyline:
    case kKindPellipse:
    case kKindPelliparc:
    case kKindSellipse:
    case kKindSelliparc:
      return {1, {0, 0, 0}};
    case kKindSline2:
      return {3, {0, 32, 32 + 96}};
    case kKindScircle2:
    case kKindSpolygon2:
    case kKindSrectcircle:
      return {3, {0, 32, 32 + 120}};
    case kKindSarc2:
      return {3, {0, 32, 32 + 128}};
    case kKindSrectangle2:
    case kKindSrectangle8:
      return {3, {0, 56, 56 + 120}};
    case kKindSfan2:
      return {3, {0, 48, 48 + 136}};
    default:
      return {0, {0, 0, 0}};
  }
}

enum class Attribute { kColor, kLineType, kLineWidth };

uint32_t LayerStyleOf(const Index* entity) {
  const int32_t layer = entity ? entity->layer : 1;
  return CurrentStore().LayerDefaultStyle[layer >= 1 && layer < kLayerDefaultStyleSize ? layer : 1];
}

int32_t FirstWordOf(const Index* entity, int32_t kind, bool* found) {
  int32_t value = 0;
  *found = entity && GetSubrecord(entity, kind, 1, &value) == 0;
  return *found ? value : 0;
}

int32_t EntityAttribute(const Index* entity, Attribute attribute) {
  const uint32_t layerStyle = LayerStyleOf(entity);
  bool found = false;
  if (attribute == Attribute::kColor) {
    const int32_t color = FirstWordOf(entity, kKindColor, &found);
    return found && color != 0 ? color : static_cast<int32_t>(layerStyle >> 16);
  }
  const int32_t styleWord = FirstWordOf(entity, kKindStyle, &found);
  const uint32_t style = found ? static_cast<uint32_t>(styleWord) & 0xffff : layerStyle & 0xffff;
  const int shift = attribute == Attribute::kLineType ? 0 : 8;
  const uint32_t own = (style >> shift) & 0xff;
  return static_cast<int32_t>(own != 0 ? own : (layerStyle >> shift) & 0xff);
}

// The value a block carries for the attribute; 0 stands for the entity's.
int32_t BlockAttribute(const SubrecordNode* node, int offset, Attribute attribute, int32_t own) {
  const auto* bytes = static_cast<const uint8_t*>(node->data) + offset;
  uint16_t word = 0;
  if (attribute == Attribute::kColor) {
    std::memcpy(&word, bytes + kBlockColorOffset, sizeof word);
    return word != 0 ? word : own;
  }
  std::memcpy(&word, bytes + kBlockStyleOffset, sizeof word);
  const int32_t value = attribute == Attribute::kLineType ? (word & 0xff) : (word >> 8);
  return value != 0 ? value : own;
}

// Calls `visit` with the effective value of every attribute block of every
// primitive of the entity, in list order, until it answers false.
template <typename Visit>
void ForEachBlockValue(const Index* entity, Attribute attribute, Visit visit) {
  const int32_t own = EntityAttribute(entity, attribute);
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    const AttributeBlocks blocks = BlocksOfKind(node->kind);
    for (int i = 0; i < blocks.count; ++i) {
      if (node->length < blocks.offset[i] + kBlockHeadBytes) continue;  // a short block carries nothing
      if (!visit(BlockAttribute(node, blocks.offset[i], attribute, own))) return;
    }
  }
}

int IsMaskedBy(const Index* entity, Attribute attribute, const uint8_t* mask, int32_t size) {
  if (!entity || mask[0] == 0) return 0;
  int result = 1;
  ForEachBlockValue(entity, attribute, [&](int32_t value) {
    const bool hidden = value > 0 && value < size && (mask[value] & 1) != 0;
    if (!hidden) result = 0;
    return result == 1;
  });
  return result;
}

int MarkUsed(const Index* entity, Attribute attribute, uint8_t* table, int32_t size) {
  if (!entity) return 0;
  if (!table) return 1;
  ForEachBlockValue(entity, attribute, [&](int32_t value) {
    if (value >= 0 && value < size) table[value] = 0;
    return true;
  });
  return 1;
}

}  // namespace

int32_t GetEntityColor(const Index* entity) { return EntityAttribute(entity, Attribute::kColor); }
int32_t GetEntityLineType(const Index* entity) { return EntityAttribute(entity, Attribute::kLineType); }
int32_t GetEntityLineWidth(const Index* entity) { return EntityAttribute(entity, Attribute::kLineWidth); }

int IsColorMasked(const Index* entity) {
  return IsMaskedBy(entity, Attribute::kColor, ColorHideMask, kColorHideMaskSize);
}
int IsLineTypeMasked(const Index* entity) {
  return IsMaskedBy(entity, Attribute::kLineType, LineTypeHideMask, kLineTypeHideMaskSize);
}
int IsLineWidthMasked(const Index* entity) {
  return IsMaskedBy(entity, Attribute::kLineWidth, LineWidthHideMask, kLineWidthHideMaskSize);
}

int MarkUsedColor(const Index* entity, uint8_t* table) {
  return MarkUsed(entity, Attribute::kColor, table, kColorHideMaskSize);
}
int MarkUsedLineType(const Index* entity, uint8_t* table) {
  return MarkUsed(entity, Attribute::kLineType, table, kLineTypeHideMaskSize);
}
int MarkUsedLineWidth(const Index* entity, uint8_t* table) {
  return MarkUsed(entity, Attribute::kLineWidth, table, kLineWidthHideMaskSize);
}

// ---------------------------------------------------------------------------
// Group walks.

Index* NavigateGroup(int32_t mode, Index* entity) {
  if (!entity) return nullptr;
  switch (mode) {
    case kGroupNext:
      return GetGroupNext(entity);
    case kGroupPrev:
      return GetGroupPrev(entity);
    case kGroupLast:
    case kGroupFirst: {
      // The links come from the drawing file; a damaged one can make them a
      // ring, so a member met a second time ends the walk.
      std::unordered_set<uint64_t> seen{EntityIdOf(*entity) & ~kIdDelBit};
      Index* last = entity;
      for (;;) {
        Index* step = mode == kGroupLast ? GetGroupNext(last) : GetGroupPrev(last);
        if (!step || !seen.insert(EntityIdOf(*step) & ~kIdDelBit).second) return last;
        last = step;
      }
    }
    default:
      return nullptr;
  }
}
