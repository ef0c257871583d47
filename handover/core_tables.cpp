/*
 * Answers queries about pipe and duct materials, services, service types, pipe sizes, duct type
 * codes and type-change entries. Most answers have two sources: a value registered by a Set or
 * Register function wins, and otherwise the row of a table file counts, which a Load function
 * reads on first use. Duct type codes need no file, as their parts come from registered entries or
 * from the bits of the code. All state is process-wide and lives in function statics, which
 * ResetCoreTables empties so that the next query reads the files again. The Youto and KanSize
 * table objects take their selector, rows or sizes in Initialize, so call that first.
 */
#include "handover/core_tables.h"

#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "handover/material_classes.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/table_report.h"

namespace {

// A service of "Youto.tb".
struct YoutoRow {
  std::string name;
  std::string shortName;  // optional fourth column; empty: none
  // Left false, the service counts as a pipe service, as does one that no table lists.
  bool duct = false;
  int type = 0;  // optional fifth column; 0: none
};

// Holds registered values and file rows in separate maps, so that a registration can hide a row
// without changing it and does not depend on whether the file has been read yet. The loaded flags
// belong to the same object, so replacing the object also forgets that the files were read.
struct CoreTables {
  std::map<int, unsigned> kanzai;         // registered: material code -> kKanzai* bits
  std::map<int, bool> ductServices;       // registered: service number -> duct service
  // Holds no kind 0, because SetDuctTypeKind erases the entry instead of storing it.
  std::map<int, int> ductKinds;           // duct type code -> fitting kind
  std::map<int, std::string> services;    // registered: service number -> CP932 name (may be empty)
  std::map<int, std::string> shortNames;  // registered: service number -> CP932 abbreviation (may be empty)
  // The files, read on first use.
  bool kanzaiLoaded = false;
  TableRowCounts kanzaiCounts;
  std::map<int, KanzaiTableRow> kanzaiRows;
  bool youtoLoaded = false;
  TableRowCounts youtoCounts;
  std::map<int, YoutoRow> youtoRows;
  // A registered 0 is an entry too: it hides the type given by the file.
  std::map<int, int> serviceTypes;  // registered: service number -> service type (0 none)
  // Service types: registered and read, by (family, type); the file's in
  // file order.
  std::map<std::pair<int, int>, std::string> typeNames;
  bool youtoTypeLoaded = false;
  TableRowCounts youtoTypeCounts;
  // A vector and not a map, because the order of the file is the order in which YoutoTypeTable
  // lists the types.
  std::vector<std::pair<int, YoutoTypeRow>> youtoTypeRows;  // (family, row)
  // A registered list replaces the file's sizes of that table as a whole, and an empty list means
  // that the table has no sizes.
  std::map<int, std::vector<double>> kanSizes;              // registered: table -> sizes
  bool kanSizeLoaded = false;
  TableRowCounts kanSizeCounts;
  std::map<int, std::vector<double>> kanSizeRows;
  std::map<int32_t, std::string> typeChanges;  // registered: part number -> entry text
  bool typeChangeLoaded = false;
  TableRowCounts typeChangeCounts;
  std::map<int32_t, std::string> typeChangeRows;
};

// Built on the first call, so registrations made during static initialisation of other code find
// it ready. The reference outlives ResetCoreTables, which assigns into the same object, but
// pointers to rows inside it do not.
CoreTables& Tables() {
  static CoreTables tables;
  return tables;
}

// The predicate names of the flags column of "Kanzai.tb".
struct KanzaiFlagName {
  const char* name;
  unsigned bit;
};
// ReadKanzaiFlags compares whole names with case kept, and a name not listed here makes the row
// bad. A new flag therefore needs its entry here before a table file may use it.
constexpr KanzaiFlagName kKanzaiFlagNames[] = {
    {"flex-or-enkan", kKanzaiFlexOrEnkan},
    {"reibaikan", kKanzaiHaikanReibaikan},
    {"duct-maru-enkei", kKanzaiDuctMaruEnkei},
    {"duct-flex-group", kKanzaiDuctFlexGroup},
    {"haikan-enkan", kKanzaiHaikanEnkan},
    {"haikan-porikan", kKanzaiHaikanPorikan},
    {"duct-maru-sp", kKanzaiDuctMaruSp},
    {"duct-maru-flex", kKanzaiDuctMaruFlex},
    {"duct-maru-teijyaku-flex", kKanzaiDuctMaruTeijyakuFlex},
    {"duct-kaku", kKanzaiDuctKaku},
    {"duct-maru", kKanzaiDuctMaru},
};

// The second loop stops at a, so a text of blanks alone ends with a equal to b and gives an empty
// string.
std::string Trimmed(const std::string& text) {
  size_t a = 0;
  size_t b = text.size();
  while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
  return text.substr(a, b - a);
}

// The flags column: names separated by '|' (blanks around them allowed);
// empty is no flag. False for an empty or unknown name.
bool ReadKanzaiFlags(const std::string& text, unsigned* flags) {
  *flags = 0;
  // Needed before the loop, which would otherwise take the empty column for one empty, unknown
  // name and refuse the row.
  if (text.empty()) return true;
  size_t start = 0;
  while (true) {
    const size_t bar = text.find('|', start);
    // With "reibaikan | duct-kaku" the bar is at 10, so the first name is cut from 0 to 10 and
    // trimmed, and the second runs from 11 to the end. After a closing bar, as in "duct-maru|",
    // start equals the length: substr still allows that and gives an empty name, which is refused.
    const std::string name = Trimmed(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    bool known = false;
    for (const KanzaiFlagName& flag : kKanzaiFlagNames) {
      if (name == flag.name) {
        *flags |= flag.bit;
        known = true;
      }
    }
    // The bits of the names before the unknown one stay in *flags, so a caller must drop the value
    // when the answer is false.
    if (!known) return false;
    if (bar == std::string::npos) return true;
    start = bar + 1;
  }
}

// Needs ten columns and ignores further ones. The row is stored after all its numbers, flags and
// class bits have read, so a bad column leaves nothing behind.
TableRowResult AddKanzaiRow(void* /*context*/, const std::vector<std::string>& f) {
  if (f.size() < 10) return TableRowResult::Bad;
  KanzaiTableRow row;
  if (!ReadTableInt(f[0], &row.number) || !ReadTableNumber(f[3], &row.value1) || !ReadTableNumber(f[4], &row.value2) ||
      !ReadTableNumber(f[6], &row.value3) || !ReadKanzaiFlags(f[8], &row.flags) ||
      !ReadTableBits(f[9], &row.classBits)) {
    return TableRowResult::Bad;
  }
  row.name1 = CutTableText(f[1]);
  row.name2 = CutTableText(f[2]);
  row.text3 = CutTableText(f[5]);
  row.text4 = CutTableText(f[7]);
  // emplace leaves an existing entry alone, so the first row of a material number counts and a
  // later one is reported as repeated.
  return Tables().kanzaiRows.emplace(row.number, row).second ? TableRowResult::Added : TableRowResult::Repeated;
}

// The number, the name and the duct column are required, while the abbreviation and type may be
// missing, so rows of three columns remain readable.
TableRowResult AddYoutoRow(void* /*context*/, const std::vector<std::string>& f) {
  if (f.size() < 3) return TableRowResult::Bad;
  int32_t service = 0;
  int32_t duct = 0;
  if (!ReadTableInt(f[0], &service) || f[1].empty() || !ReadTableInt(f[2], &duct) || (duct != 0 && duct != 1)) {
    return TableRowResult::Bad;
  }
  YoutoRow row;
  row.name = CutTableText(f[1]);
  if (f.size() > 3) row.shortName = CutTableText(f[3]);
  // An empty type column means no type, but one that holds text must read as a number from 0 up,
  // or the whole row is refused.
  if (f.size() > 4 && !f[4].empty()) {
    int32_t type = 0;
    if (!ReadTableInt(f[4], &type) || type < 0) return TableRowResult::Bad;
    row.type = type;
  }
  row.duct = duct == 1;
  return Tables().youtoRows.emplace(service, row).second ? TableRowResult::Added : TableRowResult::Repeated;
}

// The key is family and type together, so type 3 may stand once under -1 and once under -2. Types
// of 0 and below are refused, since 0 stands for no type elsewhere here.
TableRowResult AddYoutoTypeRow(void* /*context*/, const std::vector<std::string>& f) {
  int32_t family = 0;
  int32_t type = 0;
  if (f.size() < 3 || !ReadTableInt(f[0], &family) || (family != -1 && family != -2) || !ReadTableInt(f[1], &type) ||
      type <= 0 || f[2].empty()) {
    return TableRowResult::Bad;
  }
  auto& rows = Tables().youtoTypeRows;
  for (const auto& [rowFamily, row] : rows)
    if (rowFamily == family && row.type == type) return TableRowResult::Repeated;
  rows.push_back({family, YoutoTypeRow{type, CutTableText(f[2])}});
  return TableRowResult::Added;
}

// Rows sharing a table number are gathered into one list in file order. A size given twice is kept
// twice, so this reader never reports a repeated row.
TableRowResult AddKanSizeRow(void* /*context*/, const std::vector<std::string>& f) {
  int32_t table = 0;
  double size = 0.0;
  if (f.size() < 2 || !ReadTableInt(f[0], &table) || !ReadTableNumber(f[1], &size) || size <= 0.0) {
    return TableRowResult::Bad;
  }
  Tables().kanSizeRows[table].push_back(size);
  return TableRowResult::Added;
}

// Looks at file rows and not at registered flags. The pointer leads into the map and stays good
// until ResetCoreTables.
const KanzaiTableRow* FindKanzaiRow(int material) {
  LoadKanzaiTable();
  const auto& rows = Tables().kanzaiRows;
  const auto it = rows.find(material);
  return it == rows.end() ? nullptr : &it->second;
}

const YoutoRow* FindYoutoRow(int service) {
  LoadYoutoTable();
  const auto& rows = Tables().youtoRows;
  const auto it = rows.find(service);
  return it == rows.end() ? nullptr : &it->second;
}

// A registered mask replaces the file's mask and is not combined with it: after SetKanzaiFlags(m,
// 0) each flag query for m is false, whatever the file says. A registered material is answered
// without reading the file.
bool HasKanzaiFlag(int material, unsigned flag) {
  const auto& table = Tables().kanzai;
  const auto it = table.find(material);
  if (it != table.end()) return (it->second & flag) != 0;
  const KanzaiTableRow* row = FindKanzaiRow(material);
  return row != nullptr && (row->flags & flag) != 0;
}

}  // namespace

const TableRowCounts& LoadKanzaiTable() {
  CoreTables& tables = Tables();
  if (!tables.kanzaiLoaded) {
    // Set before the read, whatever its outcome: a file that could not be read is not tried again
    // on each query, and later calls return the same counts until the reset.
    tables.kanzaiLoaded = true;
    tables.kanzaiCounts = ReadTableRows(kFolderSystemTables, kKanzaiTableFile, AddKanzaiRow, nullptr);
  }
  return tables.kanzaiCounts;
}

// Flags set through SetKanzaiFlags do not show in the row returned here; the IsKanzai_ queries
// take them into account.
const KanzaiTableRow* FindKanzaiTableRow(int material) { return FindKanzaiRow(material); }

size_t KanzaiTableRowCount() {
  LoadKanzaiTable();
  return Tables().kanzaiRows.size();
}

const TableRowCounts& LoadYoutoTable() {
  CoreTables& tables = Tables();
  if (!tables.youtoLoaded) {
    tables.youtoLoaded = true;
    tables.youtoCounts = ReadTableRows(kFolderSystemTables, kYoutoTableFile, AddYoutoRow, nullptr);
  }
  return tables.youtoCounts;
}

// The usage argument has no effect on the answer, here or in the other IsKanzai_ queries below.
bool IsKanzai_FlexOrEnkan(int material, int /*usage*/) { return HasKanzaiFlag(material, kKanzaiFlexOrEnkan); }

bool IsKanzai_Haikan_Reibaikan(int material, int /*usage*/) { return HasKanzaiFlag(material, kKanzaiHaikanReibaikan); }

bool IsKanzai_Duct_Maru_Enkei(int material, int /*usage*/) { return HasKanzaiFlag(material, kKanzaiDuctMaruEnkei); }

// Replaces the whole mask of the material, so pass all flags that are to hold and not just the one
// to add.
void SetKanzaiFlags(int material, unsigned flags) { Tables().kanzai[material] = flags; }

// An unknown service answers false, the same as a pipe service. Code that must tell the two apart
// has to check separately that the service is known.
bool IsDuctYoutoNumber(int service) {
  const auto& table = Tables().ductServices;
  const auto it = table.find(service);
  if (it != table.end()) return it->second;
  const YoutoRow* row = FindYoutoRow(service);
  return row != nullptr && row->duct;
}

void SetDuctYoutoNumber(int service, bool duct) { Tables().ductServices[service] = duct; }

namespace {

// A code built by MakeDuctType carries its parts in its bits: joint type
// 1..127 in bits 24..30, kind 1..18 in bits 16..23, sub type in bits 0..15.
// Decoding them makes a code stored in a drawing mean the same in every run
// (before, a code read back in another process than the one that made it
// answered kind 0, and its fitting was dropped as unknown).
bool IsMadeDuctType(int ductType) {
  const int joint = (ductType >> 24) & 0x7f;
  const int kind = (ductType >> 16) & 0xff;
  // A positive code has bit 31 clear, which the joint mask would not notice. For example
  // 0x020E0005 gives joint 2 and kind 14 and passes, while a small number such as 300 has joint 0
  // and is not decoded.
  return ductType > 0 && joint != 0 && kind >= 1 && kind <= 18;
}

}  // namespace

// A registered kind comes before the one in the bits; 0 means that the kind is unknown.
int GetDuctType_Kind(int ductType) {
  const auto& table = Tables().ductKinds;
  const auto it = table.find(ductType);
  if (it != table.end()) return it->second;
  return IsMadeDuctType(ductType) ? (ductType >> 16) & 0xff : 0;
}

void SetDuctTypeKind(int ductType, int kind) {
  // Kind 0 removes the registration and does not store a 0. For a code that carries its parts,
  // GetDuctType_Kind then answers the kind in the bits again.
  if (kind == 0) {
    Tables().ductKinds.erase(ductType);
  } else {
    Tables().ductKinds[ductType] = kind;
  }
}

namespace {

// The service type of a service: registered, else the file's; 0 none.
int ServiceType(int service) {
  // The entry's presence decides, not its value, so a registered 0 is returned without asking the
  // file.
  const auto& table = Tables().serviceTypes;
  const auto it = table.find(service);
  if (it != table.end()) return it->second;
  const YoutoRow* row = FindYoutoRow(service);
  return row != nullptr ? row->type : 0;
}

// Whether a table of the selector holds a service.
bool SelectorHolds(int selector, int service) {
  // Selector 0 takes all services, -1 and -2 split them by the duct flag, and another value is
  // compared with the service type, so that selector 3 holds the services of type 3.
  if (selector == 0) return true;
  if (selector == -1) return !IsDuctYoutoNumber(service);
  if (selector == -2) return IsDuctYoutoNumber(service);
  return ServiceType(service) == selector;
}

// Whether a service is known: a registered name or a file row.
bool ServiceKnown(int service) {
  const auto& names = Tables().services;
  const auto it = names.find(service);
  // An empty registered name withdraws the service even when the file lists it. A duct flag or
  // type registered alone does not make a service known.
  if (it != names.end()) return !it->second.empty();
  return FindYoutoRow(service) != nullptr;
}

}  // namespace

// Remembers the selector for GetType and answers 1 when at least one known service fits it, else
// 0.
int YoutoTable::Initialize(int selector) {
  m_selector = selector;
  // Must come before the loops, as they go through youtoRows directly and not through
  // FindYoutoRow, which would load the file itself.
  LoadYoutoTable();
  // Joins registered and file services without duplicates. Withdrawn services get in as well,
  // which is why ServiceKnown is asked for each candidate below.
  std::set<int> services;
  for (const auto& [service, name] : Tables().services) services.insert(service);
  for (const auto& [service, row] : Tables().youtoRows) services.insert(service);
  for (int service : services)
    if (ServiceKnown(service) && SelectorHolds(selector, service)) return 1;
  return 0;
}

// Answers false for a service outside the selector given to Initialize and for one without a type;
// *type is then left as it was.
bool YoutoTable::GetType(int service, int* type) const {
  if (type == nullptr || !ServiceKnown(service) || !SelectorHolds(m_selector, service)) return false;
  const int found = ServiceType(service);
  if (found <= 0) return false;
  *type = found;
  return true;
}

void SetYoutoType(int service, int type) { Tables().serviceTypes[service] = type; }

const TableRowCounts& LoadYoutoTypeTable() {
  CoreTables& tables = Tables();
  if (!tables.youtoTypeLoaded) {
    tables.youtoTypeLoaded = true;
    tables.youtoTypeCounts = ReadTableRows(kFolderSystemTables, kYoutoTypeTableFile, AddYoutoTypeRow, nullptr);
  }
  return tables.youtoTypeCounts;
}

// Lists family -1 before -2, and within a family the registered names by rising type, then the
// file's rows in file order. If the file has types 5, 2, 9 and type 2 is registered with an empty
// name and 7 with a real one, the list is 7, 5, 9.
int YoutoTypeTable::Initialize(int family) {
  m_rows.clear();
  LoadYoutoTypeTable();
  const CoreTables& tables = Tables();
  for (int f : {-1, -2}) {
    if (family != 0 && family != f) continue;
    // Starts afresh for each family, because a type registered in one must not hide the same
    // number in the other.
    std::set<int> taken;
    for (const auto& [key, name] : tables.typeNames) {
      if (key.first != f) continue;
      // Noted even when the name is empty: this is how an empty registration hides the file's row.
      taken.insert(key.second);
      if (!name.empty()) m_rows.push_back(YoutoTypeRow{key.second, name});
    }
    for (const auto& [rowFamily, row] : tables.youtoTypeRows)
      if (rowFamily == f && taken.count(row.type) == 0) m_rows.push_back(row);
  }
  return m_rows.empty() ? 0 : 1;
}

// After Initialize(0) the rows of both families are searched, and for a type found in both the
// name from family -1 is returned, as its rows come first.
bool YoutoTypeTable::GetName(int type, std::string* name) const {
  if (name == nullptr) return false;
  for (const YoutoTypeRow& row : m_rows) {
    if (row.type == type) {
      *name = row.name;
      return true;
    }
  }
  return false;
}

// A null name is stored as empty and hides the type. Table objects already initialised keep their
// rows until Initialize is called again.
void SetYoutoTypeName(int family, int type, const char* name) {
  Tables().typeNames[{family, type}] = name != nullptr ? name : "";
}

const TableRowCounts& LoadKanSizeTable() {
  CoreTables& tables = Tables();
  if (!tables.kanSizeLoaded) {
    tables.kanSizeLoaded = true;
    tables.kanSizeCounts = ReadTableRows(kFolderSystemTables, kKanSizeTableFile, AddKanSizeRow, nullptr);
  }
  return tables.kanSizeCounts;
}

// Takes the sizes as they stand at the call, so a later SetKanSizeRows shows after the next
// Initialize. A table without sizes leaves the list empty and answers 0.
int KanSizeTable::Initialize(int table) {
  LoadKanSizeTable();
  const CoreTables& tables = Tables();
  const auto registered = tables.kanSizes.find(table);
  if (registered != tables.kanSizes.end()) {
    m_sizes = registered->second;
  } else {
    const auto read = tables.kanSizeRows.find(table);
    m_sizes = read != tables.kanSizeRows.end() ? read->second : std::vector<double>{};
  }
  return m_sizes.empty() ? 0 : 1;
}

void SetKanSizeRows(int table, const std::vector<double>& sizes) { Tables().kanSizes[table] = sizes; }

// Does not look at the selector, unlike GetType, so a service outside it still gets its name.
bool YoutoTable::GetName(int service, std::string* name) const {
  if (name == nullptr) return false;
  const auto& table = Tables().services;
  const auto it = table.find(service);
  if (it != table.end()) {
    if (it->second.empty()) return false;
    *name = it->second;
    return true;
  }
  const YoutoRow* row = FindYoutoRow(service);
  if (row == nullptr) return false;
  *name = row->name;
  return true;
}

// Null or an empty text withdraws the service: GetName fails, and Initialize and GetType treat it
// as unknown.
void SetYoutoName(int service, const char* name) { Tables().services[service] = name != nullptr ? name : ""; }

// Abbreviations are registered apart from names, so one may be found for a service whose name has
// been withdrawn. A row without an abbreviation answers false and leaves *name unchanged.
bool YoutoTable::GetShortName(int service, std::string* name) const {
  if (name == nullptr) return false;
  const auto& table = Tables().shortNames;
  const auto it = table.find(service);
  if (it != table.end()) {
    if (it->second.empty()) return false;
    *name = it->second;
    return true;
  }
  const YoutoRow* row = FindYoutoRow(service);
  if (row == nullptr || row->shortName.empty()) return false;
  *name = row->shortName;
  return true;
}

void SetYoutoShortName(int service, const char* name) { Tables().shortNames[service] = name != nullptr ? name : ""; }

namespace {

// Ductile-iron joint symbol numbers (IsDakutairuTugiteKigouNumber).
std::set<int>& DakutairuJointSymbols() {
  static std::set<int> symbols;
  return symbols;
}

// Duct types in the round-duct group (IsDuctBuzaiType_Kind_MaruductOkBuzaiGroup).
std::set<int>& RoundDuctTypes() {
  static std::set<int> types;
  return types;
}

}  // namespace

// Sub types and joint types of duct type codes (defined below).
void ResetDuctTypeParts();

// Clears registrations, file rows and loaded flags together. Row pointers handed out earlier
// become invalid. The joint symbols, round-duct types and duct type parts are statics of their
// own, so a further static added here needs its own line in this function.
void ResetCoreTables() {
  Tables() = CoreTables();
  DakutairuJointSymbols().clear();
  RoundDuctTypes().clear();
  ResetDuctTypeParts();
}

bool IsDakutairuTugiteKigouNumber(int symbol) { return DakutairuJointSymbols().count(symbol) != 0; }

void SetDakutairuTugiteKigouNumber(int symbol, bool holds) {
  if (holds) {
    DakutairuJointSymbols().insert(symbol);
  } else {
    DakutairuJointSymbols().erase(symbol);
  }
}

bool IsKanzai_Duct_FlexGroup(int material, int /*usage*/) { return HasKanzaiFlag(material, kKanzaiDuctFlexGroup); }

bool IsKanzai_Haikan_Enkan(int material, int /*usage*/) { return HasKanzaiFlag(material, kKanzaiHaikanEnkan); }

bool IsKanzai_Haikan_Porikan(int material, int /*usage*/) { return HasKanzaiFlag(material, kKanzaiHaikanPorikan); }

bool IsKanzai_Duct_Maru_Sp(int material, int /*usage*/) { return HasKanzaiFlag(material, kKanzaiDuctMaruSp); }

// Compares the whole name with case kept, so a path or an extension around it does not match.
bool IsJointFileName_Bendo(const char* fileName) { return fileName != nullptr && std::string(fileName) == "bendo"; }

bool IsKanzai_Duct_Maru_Flex(int material, int /*usage*/) { return HasKanzaiFlag(material, kKanzaiDuctMaruFlex); }

bool IsKanzai_Duct_Maru_TeijyakuFlex(int material, int /*usage*/) {
  return HasKanzaiFlag(material, kKanzaiDuctMaruTeijyakuFlex);
}

bool IsKanzai_Duct_Kaku(int material, int /*usage*/) { return HasKanzaiFlag(material, kKanzaiDuctKaku); }

bool IsKanzai_Duct_Maru(int material, int /*usage*/) { return HasKanzaiFlag(material, kKanzaiDuctMaru); }

// Takes a part number and tests the class bits from CheckMaterial, whereas IsKanzai_Duct_Kaku
// takes a material and tests the flags column.
bool IsBuzai_Duct_Kaku(int partNumber) { return (CheckMaterial(partNumber, 0) & kMaterialClassRectDuct) != 0; }

bool IsBuzai_Duct_Maru(int partNumber) { return (CheckMaterial(partNumber, 0) & kMaterialClassRoundDuct) != 0; }

// Uses the kind from GetDuctType_Kind, so a registered kind can change the answer for a code whose
// bits say otherwise.
bool IsDuctBuzaiType_Kind_Box(int ductType) {
  const int kind = GetDuctType_Kind(ductType);
  return kind == 14 || kind == 18;
}

// Filled by SetDuctBuzaiTypeMaruductOk alone, so nothing belongs to the group until it is
// registered.
bool IsDuctBuzaiType_Kind_MaruductOkBuzaiGroup(int ductType) { return RoundDuctTypes().count(ductType) != 0; }

// Lets a caller tell a group that was never filled from one that does not list its duct type.
bool HasDuctBuzaiTypeMaruductOkGroup() { return !RoundDuctTypes().empty(); }

void SetDuctBuzaiTypeMaruductOk(int ductType, bool holds) {
  if (holds) {
    RoundDuctTypes().insert(ductType);
  } else {
    RoundDuctTypes().erase(ductType);
  }
}

namespace {

struct DuctTypeParts {
  std::map<int, int> subTypes;    // duct type code -> sub type
  std::map<int, int> jointTypes;  // duct type code -> joint type
};

DuctTypeParts& DuctParts() {
  static DuctTypeParts parts;
  return parts;
}

// Keeps zeros out of the maps, so that a missing entry lets the getters fall back to the bits of
// the code.
void SetOrErase(std::map<int, int>* table, int key, int value) {
  if (value == 0) {
    table->erase(key);
  } else {
    (*table)[key] = value;
  }
}

}  // namespace

void ResetDuctTypeParts() { DuctParts() = DuctTypeParts(); }

// Asks the registered entry first, since that holds sub types too large for the 16 bits of the
// code.
int GetDuctType_SubType(int ductType) {
  const auto it = DuctParts().subTypes.find(ductType);
  if (it != DuctParts().subTypes.end()) return it->second;
  return IsMadeDuctType(ductType) ? ductType & 0xffff : 0;
}

int GetDuctType_JointType(int ductType) {
  const auto it = DuctParts().jointTypes.find(ductType);
  if (it != DuctParts().jointTypes.end()) return it->second;
  return IsMadeDuctType(ductType) ? (ductType >> 24) & 0x7f : 0;
}

void SetDuctTypeSubType(int ductType, int subType) { SetOrErase(&DuctParts().subTypes, ductType, subType); }

void SetDuctTypeJointType(int ductType, int jointType) { SetOrErase(&DuctParts().jointTypes, ductType, jointType); }

int MakeDuctType(int jointType, int kind, int subType) {
  // Joint 2, kind 14 and sub type 5 give 0x020E0005, which decodes to the same parts and is not
  // registered. Joint 0 with kind 14 and sub type 5 gives 0x000E0005, which does not count as a
  // made code, so its parts are registered below.
  const int code = ((jointType & 0x7f) << 24) | ((kind & 0xff) << 16) | (subType & 0xffff);
  // A code that carries its parts needs no entry: registering one would
  // make a code decode differently in the run that made it than in the
  // next. Parts the bits cannot carry are registered as before.
  if (!IsMadeDuctType(code) || (code >> 16 & 0xff) != kind || (code & 0xffff) != subType ||
      (code >> 24 & 0x7f) != jointType) {
    // These entries last for this process and until ResetCoreTables. A part of 0 leaves no entry,
    // as the setters erase it.
    SetDuctTypeKind(code, kind);
    SetDuctTypeSubType(code, subType);
    SetDuctTypeJointType(code, jointType);
  }
  return code;
}

// Passes a code through unchanged when its kind is known, by registration or by its bits, and
// turns others into 0.
int ConvertNewDuctType(int ductType) { return GetDuctType_Kind(ductType) != 0 ? ductType : 0; }

bool IsTansen(int drawingStyle) { return drawingStyle != 0; }

// The four IsJointBunkiType_ tests divide the kinds 1 to 19 without overlap: 1 and 11 here, 4 as
// straight, 5 to 10 and 13 to 15 as separate, the rest as corner. Other values fail all four. Keep
// the division when adding a kind.
bool IsJointBunkiType_End(int kind) { return kind == 1 || kind == 11; }

bool IsJointBunkiType_Straight(int kind) { return kind == 4; }

bool IsJointBunkiType_Corner(int kind) {
  switch (kind) {
    case 2:
    case 3:
    case 12:
    case 16:
    case 17:
    case 18:
    case 19:
      return true;
    default:
      return false;
  }
}

bool IsJointBunkiType_Separate(int kind) { return (kind >= 5 && kind <= 10) || (kind >= 13 && kind <= 15); }

namespace {

bool IsBlankByte(char c) { return c == ' ' || c == '\t'; }

// One entry of "utypchg.tb". Its lines are blank-separated words, not comma
// rows, and an entry keeps its whole line. Blanks and tabs are never trail
// bytes of CP932, so the bytewise split is safe.
TableRowResult AddTypeChangeLine(void* context, const std::string& line) {
  // The context is the map to fill, so ReadTableLines must be given a map of exactly this type.
  auto* rows = static_cast<std::map<int32_t, std::string>*>(context);
  size_t first = 0;
  while (first < line.size() && IsBlankByte(line[first])) ++first;
  size_t end = first;
  while (end < line.size() && !IsBlankByte(line[end])) ++end;
  int32_t part = 0;
  // The first word is the key, while the stored text is the whole line: "120 5 A" is kept under
  // 120 as "120 5 A".
  if (!ReadTableInt(line.substr(first, end - first), &part)) return TableRowResult::Bad;
  return rows->emplace(part, line).second ? TableRowResult::Added : TableRowResult::Repeated;
}

}  // namespace

const TableRowCounts& LoadTypeChangeTable() {
  CoreTables& tables = Tables();
  if (!tables.typeChangeLoaded) {
    tables.typeChangeLoaded = true;
    tables.typeChangeCounts =
        ReadTableLines(kFolderSystemTables, kTypeChangeTableFile, AddTypeChangeLine, &tables.typeChangeRows);
  }
  return tables.typeChangeCounts;
}

// Returns 0 when an entry is found, registered ones first; text may be null for a mere test. An
// entry registered with an empty text still counts as found, unlike an empty service name.
int FindTypeChangeEntry(int32_t partNumber, std::string* text) {
  LoadTypeChangeTable();
  const CoreTables& tables = Tables();
  const std::string* found = nullptr;
  const auto registered = tables.typeChanges.find(partNumber);
  if (registered != tables.typeChanges.end()) {
    found = &registered->second;
  } else {
    const auto row = tables.typeChangeRows.find(partNumber);
    if (row != tables.typeChangeRows.end()) found = &row->second;
  }
  if (found == nullptr) {
    // Separates having no entries at all from a part number that is not listed, which gives -1. In
    // both cases *text stays unchanged.
    return tables.typeChanges.empty() && tables.typeChangeRows.empty() ? kTypeChangeTableEmpty : -1;
  }
  if (text != nullptr) *text = *found;
  return 0;
}

// The text is stored as given, without checking that it begins with the part number as the file's
// lines do.
void RegisterTypeChangeEntry(int32_t partNumber, const char* text) {
  Tables().typeChanges[partNumber] = text != nullptr ? text : "";
}
