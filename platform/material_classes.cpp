/*
 * Keeps class bits in one process-wide map keyed by the pair of code and mode, so the same code
 * can hold different bits under each mode.
 */
#include "platform/material_classes.h"

#include <map>
#include <utility>

namespace {

// (code, mode) -> class bits.
std::map<std::pair<int, int>, int>& MaterialClasses() {
  // Built on first use, so registration during static initialisation already finds a constructed
  // map.
  static std::map<std::pair<int, int>, int> table;
  return table;
}

}  // namespace

int CheckMaterial(int material, int mode) {
  const auto& table = MaterialClasses();
  const auto it = table.find({material, mode});
  return it == table.end() ? 0 : it->second;
}

void SetMaterialClass(int material, int mode, int bits) {
  MaterialClasses()[{material, mode}] = bits;
}

void ResetMaterialClasses() { MaterialClasses().clear(); }
