#include "canvas2d/entity_overrides.h"

#include <unordered_map>

#include "store/index.h"

namespace {

struct Kept {
  uint32_t no;
  uint32_t flags;
  EntityDrawOverrides overrides;
};

std::unordered_map<const Index*, Kept>& Table() {
  static std::unordered_map<const Index*, Kept> table;
  return table;
}

// The id bits of the flags word (mode, modeno and the high number bits;
// the deleted bit may change while the override stays).
constexpr uint32_t kIdFlagBits = ~kFlagsDelBit;

}  // namespace

EntityDrawOverrides GetEntityOverrides(const Index& entity) {
  auto& table = Table();
  if (table.empty()) return {};
  const auto found = table.find(&entity);
  if (found == table.end()) return {};
  const Kept& kept = found->second;
  if (kept.no != entity.no || (kept.flags & kIdFlagBits) != (entity.flags & kIdFlagBits)) {
    // The record was freed and made again for another entity.
    table.erase(found);
    return {};
  }
  return kept.overrides;
}

void SetEntityOverrides(const Index& entity, const EntityDrawOverrides& overrides) {
  auto& table = Table();
  if (overrides.colour == 0 && overrides.pattern == 0 && overrides.pen == 0) {
    table.erase(&entity);
    return;
  }
  table[&entity] = Kept{entity.no, entity.flags, overrides};
}

bool AnyEntityOverrides() { return !Table().empty(); }

void ClearEntityOverrides() { Table().clear(); }
