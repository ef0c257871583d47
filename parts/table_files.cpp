// Table files of the CAD family and the readers that keep nothing between
// calls.
#include "parts/table_files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "handover/core_tables.h"
#include "parts/conveyance_helpers.h"
#include "platform/failure.h"
#include "platform/jtext.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/table_report.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// ---- Registered core tables

std::map<int32_t, KanzaiUnit>& KanzaiUnits() {
  // A static local is built on the first call, so code that registers units while other statics
  // are still being constructed finds a ready map. SetKanzaiUnit, FindUnit and the reset all work
  // on this one object.
  static std::map<int32_t, KanzaiUnit> units;
  return units;
}

// Units made from the rows of "Kanzai.tb", made again at each look-up so
// that they follow the file's rows.
std::map<int32_t, KanzaiUnit>& KanzaiFileUnits() {
  static std::map<int32_t, KanzaiUnit> units;
  return units;
}

// Part classes registered by SetBuzaiUnit. They are kept apart from the file's rows so that
// Initialize can give them precedence.
std::map<int32_t, BuzaiUnit>& BuzaiUnits() {
  static std::map<int32_t, BuzaiUnit> units;
  return units;
}

// "Buzai.tb", read on first use.
struct BuzaiFile {
  // Set before the read and cleared only by ResetTableFileState, so a read that failed is not
  // tried again at each call.
  bool loaded = false;
  TableRowCounts counts;
  std::map<int32_t, BuzaiUnit> units;
};

// Shared by LoadBuzaiTable and its row callback AddBuzaiRow, which reaches the rows through this
// function and leaves its context argument unused.
BuzaiFile& BuzaiFileRows() {
  static BuzaiFile file;
  return file;
}

// Row callback of ReadTableRows. Fields 0 and 2 must be integers; fields after the third are
// ignored.
TableRowResult AddBuzaiRow(void* /*context*/, const std::vector<std::string>& f) {
  if (f.size() < 3) return TableRowResult::Bad;
  BuzaiUnit unit;
  if (!ReadTableInt(f[0], &unit.number) || !ReadTableInt(f[2], &unit.group)) return TableRowResult::Bad;
  unit.name = CutTableText(f[1]);
  // emplace leaves an existing entry alone, so the first row of a number stays and a later one is
  // only reported as repeated.
  return BuzaiFileRows().units.emplace(unit.number, unit).second ? TableRowResult::Added : TableRowResult::Repeated;
}

// The size-step table of a table number.
std::string SizeStepTableName(int table) { return FormatString("uksiz%03d.sz", table); }

// One row "%lf %lf %lf" of a size-step table: column 2 and column 3.
bool ParseSizeRow(const std::string& line, double* size, double* extra) {
  // Column 1 is converted only so that all three conversions can be counted. A short row such as
  // "1 15" has already written *size when false is returned, so the outputs may be used only after
  // true.
  double first = 0.0;
  return std::sscanf(line.c_str(), "%lf %lf %lf", &first, size, extra) == 3;
}

// The settings entity of the current drawing and its id, or null.
Index* FindSettingsEntity(EntityId* id) {
  // The caller only tests the returned pointer for null and works on a copy made from *id.
  Index* cursor = nullptr;
  *id = 0;
  if (FindEntityByKind(kSearchFirst, 0, 0, kClassSetData, id, &cursor) != 0) return nullptr;
  return cursor;
}

// Messages of the command message file that are stored in EUC-JP.
bool IsEucMessage(int n) { return n == 12 || n == 13 || n == 14 || n == 32 || n == 35 || n == 36; }

// The longest start of `text` of at most `maxBytes` bytes that ends on a
// character boundary, walking whole characters from the start: EUC-JP
// characters of one to three bytes, or Shift-JIS ones of one or two.
size_t CharacterCut(const std::string& text, size_t maxBytes, bool euc) {
  // Length of the whole characters accepted so far. With maxBytes 1024, a two-byte character
  // starting at offset 1023 would end at 1025, so the walk stops and 1023 is returned.
  size_t kept = 0;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t step = 1;
    if (euc) {
      const int kind = EucByteClass(c);
      // Class 3 leads a three-byte character, any other non-zero class a two-byte one, and class 0
      // stands alone.
      step = kind == 3 ? 3 : kind != 0 ? 2 : 1;
    } else if (IsSjisLeadByte(c)) {
      step = 2;
    }
    if (i + step > maxBytes) break;
    i += step;
    // A lead byte at the very end of the text moves i past it; the clamp keeps the result within
    // the text's length.
    kept = i < text.size() ? i : text.size();
  }
  return kept;
}

}  // namespace

// ---- Folders and lines ---------------------------------------------------------------------------

std::string GetTableFolder(int folder) {
  std::string path = RegCtrl::GetRegString(folder);
  // The spec texts sit with the system tables unless a folder of their own
  // is set.
  if (path.empty() && folder == kFolderSpecTexts) path = RegCtrl::GetRegString(kFolderSystemTables);
  // Returned empty, without a separator, because GetTableFilePath recognises an unset folder by
  // the empty string.
  if (path.empty()) return path;
  return WithTrailingSeparator(path);
}

std::string GetTableFilePath(int folder, const char* name) {
  if (name == nullptr || *name == '\0') return std::string();
  if (folder == -1) return name;
  const std::string base = GetTableFolder(folder);
  // Returning the bare name here would let the open fall back to the working folder.
  if (base.empty()) return base;
  return base + name;
}

bool TableFile::Open(int folder, const char* name) {
  const std::string path = GetTableFilePath(folder, name);
  if (path.empty()) {
    // A failed open also drops the file opened before, so ReadLine cannot go on reading the old
    // table.
    Close();
    return false;
  }
  return OpenPath(path.c_str());
}

bool TableFile::OpenPath(const char* path) {
  Close();
  // Directories are refused up front, since some platforms open one for reading and fail only at
  // the first read.
  if (path == nullptr || *path == '\0' || IsDirectory(path)) return false;
  // Binary mode leaves CR LF pairs as they are on every platform; ReadLine removes the CR itself.
  file_ = OpenFile(path, "rb");
  return file_ != nullptr;
}

bool TableFile::ReadLine(std::string& line) {
  line.clear();
  if (file_ == nullptr) return false;
  int c = 0;
  // Tells an empty line from the end of the file: "a\n\nb" yields "a", "", "b" and then false, and
  // a final LF adds no extra line.
  bool any = false;
  while ((c = std::fgetc(file_)) != EOF) {
    any = true;
    if (c == '\n') break;
    // Bytes beyond the limit are still consumed, so the next call starts at the next real line and
    // not in the middle of this one.
    if (line.size() < kMaxTableLine) line += static_cast<char>(c);
  }
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void TableFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  // Cleared so that a second Close, or the destructor after an explicit one, does not close the
  // handle twice.
  file_ = nullptr;
}

// Quotes have no special meaning. In "12,,7" field 2 is empty but present (true), field 3 is "7"
// and field 4 is missing (false). The field string is cleared first, so it must not be the line
// itself.
bool GetTableCsvField(const std::string& line, int n, std::string* field) {
  if (field != nullptr) field->clear();
  if (n < 1) return false;
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const size_t comma = line.find(',', start);
    if (comma == std::string::npos) return false;
    start = comma + 1;
  }
  const size_t end = line.find(',', start);
  if (field != nullptr) *field = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}

bool GetTableCsvInt(const std::string& line, int n, int* value) {
  std::string field;
  if (!GetTableCsvField(line, n, &field)) return false;
  const char* text = field.c_str();
  char* end = nullptr;
  // strtol sets errno only on failure; without the reset an ERANGE left by an earlier call would
  // reject a good number.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // An unmoved end pointer covers empty and blank fields. The INT32 limits matter where long has
  // 64 bits, ERANGE where it has 32.
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
  if (*end != '\0') return false;
  if (value != nullptr) *value = static_cast<int>(v);
  return true;
}

// ---- Core library tables --------------------------------------------------------------------------

int KanzaiTable::Load(const char* /*file*/) {
  LoadKanzaiTable();
  // The condition covers both tests: 0 only when nothing is registered and the file gave no rows.
  return KanzaiUnits().empty() && KanzaiTableRowCount() == 0 ? 0 : 1;
}

const KanzaiUnit* KanzaiTable::FindUnit(int32_t material) const {
  const auto& units = KanzaiUnits();
  const auto it = units.find(material);
  if (it != units.end()) return &it->second;
  const KanzaiTableRow* row = FindKanzaiTableRow(material);
  if (row == nullptr) return nullptr;
  // The row is copied into a static map because the caller gets a pointer. Map nodes do not move,
  // so it stays valid while other materials are looked up, until ResetTableFileState. Another
  // look-up of the same material rewrites the unit at the same address.
  KanzaiUnit& unit = KanzaiFileUnits()[material];
  unit = KanzaiUnit();
  unit.number = row->number;
  unit.name1 = row->name1;
  unit.name2 = row->name2;
  unit.value1 = row->value1;
  unit.value2 = row->value2;
  unit.text3 = row->text3;
  unit.value3 = row->value3;
  unit.text4 = row->text4;
  static_assert(sizeof unit.last == sizeof row->value3);
  // Copies the raw bytes of the double; the assertion above keeps the two sizes equal.
  std::memcpy(unit.last, &row->value3, sizeof unit.last);
  return &unit;
}

// Assigns in place, so a pointer FindUnit returned earlier for this registered number shows the
// new values.
void SetKanzaiUnit(const KanzaiUnit& unit) { KanzaiUnits()[unit.number] = unit; }

const TableRowCounts& LoadBuzaiTable() {
  BuzaiFile& file = BuzaiFileRows();
  if (!file.loaded) {
    file.loaded = true;
    // AddBuzaiRow fills the units of this same object while the call runs; only the counts come
    // back as the result.
    file.counts = ReadTableRows(kFolderSystemTables, kBuzaiTableFile, AddBuzaiRow, nullptr);
  }
  return file.counts;
}

int BuzaiTable::Initialize() {
  LoadBuzaiTable();
  // Merges into a copy, leaving the registered map untouched. emplace then adds only numbers not
  // yet there: with 5 registered and 5 and 7 in the file, the result is the registered 5 and the
  // file's 7.
  std::map<int32_t, BuzaiUnit> merged = BuzaiUnits();
  for (const auto& [number, unit] : BuzaiFileRows().units) merged.emplace(number, unit);
  units_.clear();
  // The map runs in ascending number, the order that FindPos needs for its binary search.
  for (const auto& [number, unit] : merged) units_.push_back(unit);
  return units_.empty() ? 0 : 1;
}

int BuzaiTable::FindPos(int32_t number) const {
  const auto it = std::lower_bound(units_.begin(), units_.end(), number,
                                   [](const BuzaiUnit& u, int32_t n) { return u.number < n; });
  // lower_bound stops at the first number not below the one sought: with 3 and 7 held, a search
  // for 5 lands on 7, so equality must be tested.
  if (it == units_.end() || it->number != number) return -1;
  return static_cast<int>(it - units_.begin());
}

int BuzaiTable::Count() const { return static_cast<int>(units_.size()); }

// at() throws std::out_of_range for a bad position. The -1 of FindPos becomes a huge index and
// throws too, so test it first.
const BuzaiUnit& BuzaiTable::operator[](int pos) const { return units_.at(static_cast<size_t>(pos)); }

void SetBuzaiUnit(int32_t number, const char* name, int32_t group) {
  BuzaiUnit unit;
  unit.number = number;
  unit.name = name != nullptr ? name : "";
  unit.group = group;
  BuzaiUnits()[number] = unit;
}

bool YoutoKumiawaseTable::GetData(const char* path, int32_t n, YoutoKumiawaseUnit* unit) {
  TableFile table;
  if (unit == nullptr) return false;
  if (!table.OpenPath(path)) {
    // An empty path is not reported here; GetServiceCombination reports that case itself, with the
    // file name it expected.
    if (path != nullptr && *path != '\0') {
      std::string folder;
      std::string name;
      folder = PathFolder(path);
      name = PathFileName(path);
      ReportMissingTable(name.c_str(), folder);
    }
    return false;
  }
  std::string line;
  while (table.ReadLine(line)) {
    YoutoKumiawaseUnit row;
    int32_t* v = row.values;
    // Rows with fewer than eleven integers, such as headings, are skipped. The row is a local, so
    // *unit changes only on a match.
    if (std::sscanf(line.c_str(), "%d %d %d %d %d %d %d %d %d %d %d", &row.number, &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5], &v[6], &v[7], &v[8], &v[9]) != 11)
      continue;
    if (row.number == n) {
      *unit = row;
      return true;
    }
  }
  return false;
}

// Pointers returned by FindUnit become invalid here, while an initialised BuzaiTable keeps its own
// copies. The fresh BuzaiFile has loaded = false, so the next LoadBuzaiTable reads the file again.
void ResetTableFileState() {
  KanzaiUnits().clear();
  KanzaiFileUnits().clear();
  BuzaiUnits().clear();
  BuzaiFileRows() = BuzaiFile();
}

// ---- Readers -------------------------------------------------------------------------------------

int IsUkaeriNumber(int32_t n, int* found) {
  int dummy = 0;
  if (found == nullptr) found = &dummy;
  *found = 0;
  TableFile table;
  if (!table.Open(kFolderSystemTables, "ukaeri.tb")) return kUkaeriTableMissing;
  std::string line;
  while (table.ReadLine(line)) {
    int value = 0;
    if (std::sscanf(line.c_str(), "%d", &value) != 1) continue;
    if (value == n) {
      *found = 1;
      break;
    }
    // Relies on the order of the file: in a list 3, 12, 7 a search for 7 would stop at 12 and
    // report 0.
    if (value > n) break;  // the list is ascending
  }
  return 0;
}

int GetSizeStep(int table, double x, int k, double* value, double* extra) {
  TableFile file;
  if (!file.Open(kFolderSystemTables, SizeStepTableName(table).c_str())) return VAMO_FAIL(kSizeStepNoTable);
  std::string line;
  double size = 0.0;
  double more = 0.0;
  bool found = false;
  while (file.ReadLine(line)) {
    if (ParseSizeRow(line, &size, &more) && size >= x) {
      found = true;
      break;
    }
  }
  if (!found) return VAMO_FAIL(kSizeStepNoRow);
  // With sizes 15, 20, 25 and x = 18 the row found is 20 and already counts as step 1, so k = 0
  // and k = 1 both give 20 and k = 2 gives 25. With x = 20 the count starts at 0 and k = 1 gives
  // 25.
  int steps = size > x ? 1 : 0;
  while (steps < k) {
    // Each line read counts as a step, whether it parses or not; only the line finally reached is
    // parsed below.
    if (!file.ReadLine(line)) return VAMO_FAIL(kSizeStepNoRow);
    ++steps;
  }
  if (!ParseSizeRow(line, &size, &more)) return VAMO_FAIL(kSizeStepNoRow);
  if (value != nullptr) *value = size;
  if (extra != nullptr) *extra = more;
  return 0;
}

int GetSizeStepValue(int table, double x, double* value, double* extra) {
  TableFile file;
  if (!file.Open(kFolderSystemTables, SizeStepTableName(table).c_str())) return 0;
  std::string line;
  // Negative means that no row was taken yet; real distances are never below 0.
  double best = -1.0;
  double size = 0.0;
  double more = 0.0;
  while (file.ReadLine(line)) {
    if (!ParseSizeRow(line, &size, &more)) continue;
    const double d = std::fabs(size - x);
    // With sizes 15, 20, 25 and x = 18 the distances are 3, 2, 7: 15 is taken, then 20, and 25
    // ends the search. An equal distance ends it too, so x = 17.5 keeps 15.
    if (best < 0.0 || d < best) {
      if (value != nullptr) *value = size;
      if (extra != nullptr) *extra = more;
      best = d;
    } else {
      return 0;  // moving away from x again
    }
  }
  return VAMO_FAIL(kSizeStepNoRow);
}

int GetKoujiTablePath(std::string* path) {
  if (path != nullptr) *path = GetTableFilePath(kFolderInstallTables, "ukouji.tb");
  return 0;
}

int ReadKoujiTable(int* number, std::string* name) {
  int resultNumber = 0;
  std::string resultName;
  // The fallback when the table is missing or has no parsable row; otherwise the first parsable
  // row replaces it.
  int defaultNumber = 1;
  std::string defaultName;
  bool current = false;
  std::string path;
  GetKoujiTablePath(&path);
  TableFile table;
  if (table.OpenPath(path.c_str())) {
    std::string line;
    bool first = true;
    std::vector<char> word;
    while (table.ReadLine(line)) {
      // %s has no width limit here, so the buffer is sized to hold the whole line and its
      // terminator. A name containing a blank makes the third conversion fail, and the row is
      // skipped.
      word.assign(line.size() + 1, '\0');
      int rowNumber = 0;
      int flag = 0;
      if (std::sscanf(line.c_str(), "%d %s %d", &rowNumber, word.data(), &flag) != 3) continue;
      if (first) {
        defaultNumber = rowNumber;
        defaultName = word.data();
        first = false;
      }
      if (flag == 1) {
        resultNumber = rowNumber;
        resultName = word.data();
        current = true;
        break;
      }
    }
  }
  if (!current) {
    resultNumber = defaultNumber;
    resultName = defaultName;
  }
  if (number != nullptr) *number = resultNumber;
  if (name != nullptr) *name = resultName;
  return 0;
}

int GetCurrentKoujiSystem(int* project, int* system) {
  int projectNumber = 0;
  int systemNumber = 0;
  // Cleared first, so that a return with a store status leaves zeros in both outputs.
  if (project != nullptr) *project = 0;
  if (system != nullptr) *system = 0;

  EntityId id = 0;
  Index* stored = FindSettingsEntity(&id);
  if (stored == nullptr) {
    ReadKoujiTable(&projectNumber, nullptr);
    systemNumber = 1;
    Index* entity = nullptr;
    const DbStatus made = CreateEntity(kClassSetData, 1, 0, 0, &entity);
    if (made != 0) return static_cast<int>(made);
    const double values[2] = {static_cast<double>(projectNumber), static_cast<double>(systemNumber)};
    if (SetSubrecords(entity, kKindReal, {&values[0], &values[1]}) != 0) {
      FreeEntity(entity);
    } else {
      const DbStatus committed = CommitEntity(entity, kCommitAdd);
      // Only a failed commit leaves the new entity to be freed here; after a successful one it is
      // not touched again.
      if (committed != 0) {
        FreeEntity(entity);
        return static_cast<int>(committed);
      }
    }
  } else {
    Index* copy = nullptr;
    const DbStatus copied = CopyEntityByNumber(id, &copy);
    if (copied != 0) return static_cast<int>(copied);
    double first = 0.0;
    double second = 0.0;
    // A settings entity lacking either value gets both written anew, the project from the project
    // table and system 1.
    if (GetSubrecord(copy, kKindReal, 1, &first) != 0 || GetSubrecord(copy, kKindReal, 2, &second) != 0) {
      ReadKoujiTable(&projectNumber, nullptr);
      systemNumber = 1;
      const double values[2] = {static_cast<double>(projectNumber), 1.0};
      DbStatus status = SetSubrecords(copy, kKindReal, {&values[0], &values[1]});
      if (status == 0) status = CommitEntity(copy, kCommitAdd);
      if (status != 0) {
        FreeEntity(copy);
        return static_cast<int>(status);
      }
    } else {
      // Damaged values must not overflow the conversion to int.
      auto truncate = [](double v) {
        // Written as a negated range so that NaN, which fails both comparisons, also gives 0.
        if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
        return static_cast<int>(v);
      };
      projectNumber = truncate(first);
      systemNumber = truncate(second);
      FreeEntity(copy);
    }
  }
  // Corrects only the returned value; the stored one stays as it is.
  if (systemNumber < 1 || systemNumber > 50) systemNumber = 1;
  if (project != nullptr) *project = projectNumber;
  if (system != nullptr) *system = systemNumber;
  // Both outputs are already set, so a caller that gets kKoujiProjectZero still has the system
  // number.
  return projectNumber == 0 ? kKoujiProjectZero : 0;
}

int GetJkTableName(std::string* path) {
  if (path != nullptr) path->clear();
  int project = 0;
  int system = 0;
  const int status = GetCurrentKoujiSystem(&project, &system);
  // This includes kKoujiProjectZero, so a project of 0 leaves the path empty.
  if (status != 0) return status;
  if (system < 1 || system > 50) {
    // Unreachable while GetCurrentKoujiSystem keeps the system in range;
    // kept for a settings entity that another program wrote.
    std::string message;
    GetCommandMessage(221, &message);
    std::fprintf(stderr, "\n%s\n", SjisToUtf8(EucToSjisText(message)).c_str());
    return kJkSystemOutOfRange;
  }
  // System 3 gives "ujk03.tb". With folder 11 not set the path is empty although the result is 0,
  // so callers must test the path as well.
  if (path != nullptr) *path = GetTableFilePath(kFolderInstallTables, FormatString("ujk%02d.tb", system).c_str());
  return 0;
}

int GetCommandMessage(int n, std::string* text) {
  std::string result = "non";
  TableFile table;
  if (n >= 1 && table.Open(kFolderSystemTables, "ucommand.nm")) {
    std::string line;
    int count = 0;
    while (count < n && table.ReadLine(line)) ++count;
    // Reached only if n lines were read, and then line holds the last of them. An empty line n
    // therefore gives an empty text, while a file of five lines gives "non" for n = 6.
    if (count == n) {
      // Cut on a character boundary: half a character at the end would turn
      // into a broken one (or vanish) in the code conversion.
      const bool euc = IsEucMessage(n);
      if (line.size() > 1024) line.resize(CharacterCut(line, 1024, euc));
      result = euc ? EucToSjisText(line) : line;
    }
  }
  if (text != nullptr) *text = result;
  return 0;
}

int GetMaterialInfo(int32_t material, MaterialInfo* info) {
  MaterialInfo cleared;
  if (info == nullptr) info = &cleared;
  *info = MaterialInfo();
  KanzaiTable table;
  if (!table.Load()) return kMaterialTableNotLoaded;
  const KanzaiUnit* unit = table.FindUnit(material);
  if (unit == nullptr) return kMaterialNotFound;
  info->name1 = unit->name1;
  info->name2 = unit->name2;
  info->value1 = unit->value1;
  info->value2 = unit->value2;
  info->text3 = unit->text3;
  info->value3 = unit->value3;
  info->text4 = unit->text4;
  // Fills the first 8 bytes of the 80-byte block; the others stay zero from the clearing above.
  std::memcpy(info->block, unit->last, sizeof unit->last);
  // The negated form also refuses NaN.
  if (!(info->value1 >= 0.0 && info->value1 <= 10000.0)) return kMaterialValue1Range;
  if (!(info->value2 >= 0.0 && info->value2 <= 1000000.0)) return kMaterialValue2Range;
  return 0;
}

int GetServiceCombination(int32_t n, int32_t values[kServiceCombinationValues]) {
  int32_t scratch[kServiceCombinationValues];
  // An array parameter is really a pointer and may be null; the scratch array lets the range
  // checks run all the same.
  if (values == nullptr) values = scratch;
  std::fill(values, values + kServiceCombinationValues, 0);
  if (n < 1 || n > 1000) return kCombinationNumberRange;
  std::string path;
  const int status = GetJkTableName(&path);
  if (status != 0) return status;
  if (path.empty()) {
    // The installation table folder is not set: the table cannot be read.
    int project = 0;
    int system = 1;
    // Asked again only to name the expected file in the report, since GetJkTableName returned no
    // path.
    GetCurrentKoujiSystem(&project, &system);
    ReportMissingTable(FormatString("ujk%02d.tb", system).c_str(), std::string());
    return VAMO_FAIL(kCombinationNotInTable);
  }
  YoutoKumiawaseUnit unit;
  if (!YoutoKumiawaseTable::GetData(path.c_str(), n, &unit)) return VAMO_FAIL(kCombinationNotInTable);
  std::copy(unit.values, unit.values + kServiceCombinationValues, values);
  namespace field = service_combination;
  // The codes count values from 1, so index 2 gives kCombinationValue3Range. Only the first value
  // out of range is told, and all ten integers stay filled.
  if (values[field::kSymbolMode] < 1 || values[field::kSymbolMode] > 8) return kCombinationValue3Range;
  if (values[field::kMaterial] < 1 || values[field::kMaterial] > 1000) return kCombinationValue4Range;
  if (values[field::kSymbolNumber] < 1 || values[field::kSymbolNumber] > 199) return kCombinationValue5Range;
  return 0;
}

int GetDefineSymbol(const char* name, double* value) {
  if (name == nullptr || *name == '\0') return kDefineSymbolMissing;
  // Read into a local so that *value changes only when the key was found.
  double v = 0.0;
  if (!GetIniDouble(name, v)) return kDefineSymbolMissing;
  if (value != nullptr) *value = v;
  return 0;
}
