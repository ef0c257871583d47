/*
 * Answers class-bit look-ups for a code and mode from one process-wide set of tables.
 * CheckMaterial tries the registered pairs first, then goes by mode to the Kanzai rows or to the
 * part classes, which it loads on demand through AddPartClassRow. SetMaterialClass writes only the
 * registered pairs, while ResetMaterialClasses drops both maps and the loaded mark together.
 */
#include "handover/material_classes.h"

#include <map>
#include <utility>

#include "handover/core_tables.h"
#include "platform/table_report.h"

namespace {

constexpr int kModePart = 0;
constexpr int kModeMaterial = 3;

struct MaterialClassTables {
  std::map<std::pair<int, int>, int> registered;  // (code, mode) -> class bits
  bool partClassesLoaded = false;
  TableRowCounts partClassCounts;
  std::map<int, int> partClasses;  // "BuzaiClass.tb": part code -> class bits
};

MaterialClassTables& Classes() {
  static MaterialClassTables tables;
  return tables;
}

TableRowResult AddPartClassRow(void* /*context*/, const std::vector<std::string>& f) {
  if (f.size() < 2) return TableRowResult::Bad;
  int32_t code = 0;
  int bits = 0;
  if (!ReadTableInt(f[0], &code) || !ReadTableBits(f[1], &bits)) return TableRowResult::Bad;
  return Classes().partClasses.emplace(code, bits).second ? TableRowResult::Added : TableRowResult::Repeated;
}

}  // namespace

int CheckMaterial(int material, int mode) {
  const auto& table = Classes().registered;
  const auto it = table.find({material, mode});
  // A registered value of 0 also answers here, so registering 0 hides the bits a file gives.
  if (it != table.end()) return it->second;
  if (mode == kModeMaterial) {
    const KanzaiTableRow* row = FindKanzaiTableRow(material);
    return row != nullptr ? row->classBits : 0;
  }
  if (mode == kModePart) {
    LoadBuzaiClassTable();
    const auto& parts = Classes().partClasses;
    const auto part = parts.find(material);
    return part != parts.end() ? part->second : 0;
  }
  return 0;
}

void SetMaterialClass(int material, int mode, int bits) { Classes().registered[{material, mode}] = bits; }

const TableRowCounts& LoadBuzaiClassTable() {
  MaterialClassTables& tables = Classes();
  if (!tables.partClassesLoaded) {
    // Set before the read, so a read that adds no rows is not repeated on later look-ups until the
    // reset.
    tables.partClassesLoaded = true;
    tables.partClassCounts = ReadTableRows(kFolderSystemTables, kBuzaiClassTableFile, AddPartClassRow, nullptr);
  }
  return tables.partClassCounts;
}

void ResetMaterialClasses() { Classes() = MaterialClassTables(); }
