// Classification tables of conveyance parts, services and joints, filled
// from our own comma-separated table files of the system table folder.
//
// The files come with the installation but are read as untrusted text:
// lines and texts are bounded, rows that do not read are skipped, and the
// number of rows kept is limited, so that a damaged file costs no more than
// its size.
#include "handover/conveyance_tables.h"

#include <map>
#include <tuple>
#include <vector>

#include "platform/settings.h"
#include "platform/table_report.h"
#include "platform/text.h"

namespace {

template <typename Unit, typename Key>
struct Table {
  std::vector<Unit> units;
  std::map<Key, size_t> positions;

  bool Add(const Key& key, const Unit& unit) {
    if (positions.count(key) != 0) return false;
    positions.emplace(key, units.size());
    units.push_back(unit);
    return true;
  }
  const Unit* Find(const Key& key) const {
    const auto hit = positions.find(key);
    return hit == positions.end() ? nullptr : &units[hit->second];
  }
  void Clear() {
    units.clear();
    positions.clear();
  }
};

using YoutoKey = std::tuple<int32_t, int32_t, int32_t>;

Table<BuzaiChangeUnit, std::string>& Parts() {
  static Table<BuzaiChangeUnit, std::string> table;
  return table;
}
Table<KanYoutoKigouUnit, std::string>& Symbols() {
  static Table<KanYoutoKigouUnit, std::string> table;
  return table;
}
Table<YoutoChangeUnit, YoutoKey>& Services() {
  static Table<YoutoChangeUnit, YoutoKey> table;
  return table;
}
Table<TugiteUnit, int>& Joints() {
  static Table<TugiteUnit, int> table;
  return table;
}
bool& InitializedFlag() {
  static bool initialized = false;
  return initialized;
}

// Reads the rows of the table file (the system table folder) and hands
// each one's fields to `add`, which answers whether a unit was added; the
// number of units added. The four tables belong to the shipped set: one
// that cannot be read is told to the user.
template <typename AddRow>
int ReadRows(const char* fileName, AddRow add) {
  struct Context {
    AddRow* add;
    int added;
  };
  Context context{&add, 0};
  ReadTableRows(
      kFolderSystemTables, fileName,
      [](void* c, const std::vector<std::string>& fields) {
        auto* ctx = static_cast<Context*>(c);
        if (!(*ctx->add)(fields)) return TableRowResult::Repeated;
        ++ctx->added;
        return TableRowResult::Added;
      },
      &context);
  return context.added;
}

}  // namespace

// ---- Conveyance parts.

int VamoHansouBuzaiTable::Initialize() {
  return ReadRows(kVamoHansouBuzaiFile, [](const std::vector<std::string>& f) {
    if (f.size() < 6 || f[0].empty()) return false;
    BuzaiChangeUnit unit;
    unit.code = CutTableText(f[0]);
    if (!ReadTableInt(f[1], &unit.material) || !ReadTableInt(f[2], &unit.secondCode) ||
        !ReadTableInt(f[3], &unit.fourthCode) || !ReadTableInt(f[4], &unit.shapeCode) ||
        !ReadTableInt(f[5], &unit.attributeFlag)) {
      return false;
    }
    if (f.size() > 6) unit.partText = CutTableText(f[6]);
    if (f.size() > 7) unit.secondText = CutTableText(f[7]);
    return AddUnit(unit);
  });
}

const BuzaiChangeUnit* VamoHansouBuzaiTable::FindUnit(const std::string& code) { return Parts().Find(code); }

bool VamoHansouBuzaiTable::AddUnit(const BuzaiChangeUnit& unit) { return Parts().Add(unit.code, unit); }

size_t VamoHansouBuzaiTable::Count() { return Parts().units.size(); }

// ---- Pipe-service symbols.

int VamoKanYoutoKigouTable::Initialize() {
  return ReadRows(kVamoKanYoutoKigouFile, [](const std::vector<std::string>& f) {
    if (f.size() < 2) return false;
    KanYoutoKigouUnit unit;
    unit.symbol = CutTableText(f[0]);
    if (!ReadTableInt(f[1], &unit.value)) return false;
    return AddUnit(unit);
  });
}

const KanYoutoKigouUnit* VamoKanYoutoKigouTable::FindUnit(const std::string& symbol) { return Symbols().Find(symbol); }

bool VamoKanYoutoKigouTable::AddUnit(const KanYoutoKigouUnit& unit) { return Symbols().Add(unit.symbol, unit); }

size_t VamoKanYoutoKigouTable::Count() { return Symbols().units.size(); }

// ---- Services.

int VamoYoutoTable::Initialize() {
  return ReadRows(kVamoYoutoFile, [](const std::vector<std::string>& f) {
    if (f.size() < 4) return false;
    YoutoChangeUnit unit;
    if (!ReadTableInt(f[0], &unit.duct) || !ReadTableInt(f[1], &unit.selector) || !ReadTableInt(f[2], &unit.code) ||
        !ReadTableInt(f[3], &unit.service)) {
      return false;
    }
    if (unit.duct != 0 && unit.duct != 1) return false;
    return AddUnit(unit);
  });
}

const YoutoChangeUnit* VamoYoutoTable::FindUnit(bool duct, int selector, int code) {
  return Services().Find(YoutoKey{duct ? 1 : 0, selector, code});
}

bool VamoYoutoTable::AddUnit(const YoutoChangeUnit& unit) {
  YoutoChangeUnit stored = unit;
  stored.duct = unit.duct != 0 ? 1 : 0;
  return Services().Add(YoutoKey{stored.duct, stored.selector, stored.code}, stored);
}

size_t VamoYoutoTable::Count() { return Services().units.size(); }

// ---- Joints.

int TugiteTable::Initialize() {
  return ReadRows(kTugiteFile, [](const std::vector<std::string>& f) {
    if (f.size() < 2) return false;
    TugiteUnit unit;
    if (!ReadTableInt(f[0], &unit.code)) return false;
    unit.name = CutTableText(f[1]);
    return AddUnit(unit);
  });
}

int TugiteTable::FindPos(int code) {
  const auto hit = Joints().positions.find(code);
  return hit == Joints().positions.end() ? -1 : static_cast<int>(hit->second);
}

const TugiteUnit* TugiteTable::GetData(int position) {
  if (position < 0 || static_cast<size_t>(position) >= Joints().units.size()) return nullptr;
  return &Joints().units[static_cast<size_t>(position)];
}

const TugiteUnit* TugiteTable::FindUnit(int code) { return Joints().Find(code); }

bool TugiteTable::AddUnit(const TugiteUnit& unit) { return Joints().Add(unit.code, unit); }

size_t TugiteTable::Count() { return Joints().units.size(); }

// ---- Once per process.

bool InitializeConveyanceTables() {
  if (InitializedFlag()) return false;
  InitializedFlag() = true;
  VamoHansouBuzaiTable::Initialize();
  VamoKanYoutoKigouTable::Initialize();
  VamoYoutoTable::Initialize();
  TugiteTable::Initialize();
  return true;
}

void ResetConveyanceTables() {
  Parts().Clear();
  Symbols().Clear();
  Services().Clear();
  Joints().Clear();
  InitializedFlag() = false;
}
