// The OLE items of a drawing and the compact ids their entities keep.
#include "document/ole_items.h"

#include <algorithm>

#include "document/database.h"
#include "document/view_registry.h"
#include "store/entity_classes.h"

namespace {

constexpr uint32_t kCompactNumberBits = 0x007FFFFFu;
constexpr uint32_t kCompactFlagBits = 0xFF800000u;

// The compact id an `ole` entity holds; false when it holds none.
bool ReadCompactId(const Index* entity, uint32_t* compact) {
  return GetSubrecord(entity, kKindUint, 1, compact) == kDbOk;
}

bool IsLiveOle(const Index* e) { return e->classNo == kClassOle && !(e->flags & kFlagsDelBit); }

}  // namespace

uint32_t CompactOleId(uint64_t entityId) {
  const uint32_t number = static_cast<uint32_t>(entityId) & kCompactNumberBits;
  const uint32_t flags = static_cast<uint32_t>(entityId >> 32) & kCompactFlagBits;
  return number | flags;
}

uint64_t WidenOleId(uint32_t compact) {
  return static_cast<uint64_t>(compact & kCompactFlagBits) << 32 | (compact & kCompactNumberBits);
}

void ViewRegistry::AddOleItem(FOleClientItem* item) {
  if (!item) return;
  OleItems().push_back(item);
  item->m_bListed = 1;
}

void ViewRegistry::FreeOleItems() {
  for (FOleClientItem* item : OleItems()) delete item;
  OleItems().clear();
}

int ViewRegistry::FindOleItem(uint64_t id) const {
  for (size_t i = 0; i < OleItems().size(); ++i) {
    if (OleItems()[i] && OleItems()[i]->m_nEntityId == id) return static_cast<int>(i);
  }
  return -1;
}

FOleClientItem* ViewRegistry::GetOleItem(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= OleItems().size()) return nullptr;
  return OleItems()[static_cast<size_t>(index)];
}

void ViewRegistry::ReconcileOleItems(int start, Index* chain) {
  Index* const head = chain ? chain : CurrentStore().StoreHead;
  // Each item finds its entity again by the compact id, which survived the
  // renumbering; an item without one has lost its place in the drawing.
  size_t i = static_cast<size_t>(std::max(start, 0));
  while (i < OleItems().size()) {
    FOleClientItem* item = OleItems()[i];
    const Index* found = nullptr;
    for (const Index* e = head; e && item && !found; e = e->next) {
      uint32_t compact = 0;
      if (IsLiveOle(e) && ReadCompactId(e, &compact) && WidenOleId(compact) == item->m_nEntityId) found = e;
    }
    if (found) {
      item->m_nEntityId = EntityIdOf(*found);
      ++i;
      continue;
    }
    delete item;
    OleItems().erase(OleItems().begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Then every entity's compact id follows its current number and flags.
  for (Index* e = head; e; e = e->next) {
    uint32_t compact = 0;
    if (!IsLiveOle(e) || !ReadCompactId(e, &compact)) continue;
    if (GetEntityNumber(*e) > kCompactNumberBits) continue;  // does not fit
    const uint32_t fresh = CompactOleId(EntityIdOf(*e));
    if (fresh == compact) continue;
    // A rewrite that fails (no memory) leaves the old compact id: the item
    // is then not found at the next reconcile, as if the entity had gone.
    static_cast<void>(ReplaceSubrecord(e, kKindUint, 1, &fresh));
  }
}

// ---------------------------------------------------------------------------
// The drawing's names for these, which the converters call.

void Database::ReconcileOleItems(int start, Index* chain) { Views().ReconcileOleItems(start, chain); }
