// Spec texts, part sets and parametric parts.
#include "parts/part_tables.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/store.h"

namespace {

// ---- Spec texts

using SpecTextCache = std::map<int32_t, std::vector<std::string>>;

SpecTextCache& SpecTexts() {
  static SpecTextCache cache;
  return cache;
}

// Texts kept in the cache: a damaged table costs no more than this.
constexpr size_t kMaxSpecTexts = 200000;
// A cached spec text is converted into a buffer of this size.
constexpr size_t kSpecTextBuffer = 256;

// The kind of a spec table row: 1 opens a block, 2 is a text, 0 anything
// else.
int SpecRowKind(const std::string& line) {
  int kind = 0;
  if (!GetTableCsvInt(line, 1, &kind)) return 0;
  return kind == 1 || kind == 2 ? kind : 0;
}

// The text of a "2,..." row: everything after the first comma without its
// leading blanks.
std::string SpecRowText(const std::string& line) {
  const size_t comma = line.find(',');
  if (comma == std::string::npos) return std::string();
  size_t start = comma + 1;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  size_t end = line.size();
  while (end > start && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
  return line.substr(start, end - start);
}

// An EUC-JP text cut to at most `size` bytes at a character boundary.
std::string CutEuc(const std::string& text, size_t size) {
  if (text.size() <= size) return text;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = c == 0x8F ? 3 : (c == 0x8E || c > 0xA0) ? 2 : 1;
    if (i + length > size) break;
    i += length;
  }
  return text.substr(0, i);
}

void AddSpecText(Index* entity, const std::string& euc) {
  // The spec text (the part's written description) only annotates the
  // cached part: a part without it is still whole.
  if (entity != nullptr) (void)AddSubrecords(entity, kKindString, {euc.c_str()});
}

// Fills the cache from one table.
void FillSpecTexts(TableFile& table, SpecTextCache& cache) {
  std::string line;
  int32_t current = 0;
  size_t count = 0;
  while (count < kMaxSpecTexts && table.ReadLine(line)) {
    const int kind = SpecRowKind(line);
    if (kind == 1) {
      int part = 0;
      if (!GetTableCsvInt(line, 2, &part)) continue;
      current = part;
      cache.emplace(current, std::vector<std::string>());
      ++count;
    } else if (kind == 2) {
      const auto it = cache.find(current);
      if (it == cache.end()) continue;
      it->second.push_back(SpecRowText(line));
      ++count;
    }
  }
}

// ---- Parametric tables

struct ParametricEntry {
  int32_t number = 0;
  int32_t partClass = 0;
  int32_t third = 0;
};

// Paths compare without regard to the case of their ASCII letters; the
// second byte of a CP932 character is never folded.
std::string FoldPath(const std::string& path) {
  std::string folded = path;
  for (size_t i = 0; i < folded.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(folded[i]);
    if (IsSjisLeadByte(c)) {
      ++i;
      continue;
    }
    if (c >= 'A' && c <= 'Z') folded[i] = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

using ParametricTableCache = std::map<std::string, std::vector<ParametricEntry>>;  // by folded path

ParametricTableCache& ParametricTables() {
  static ParametricTableCache cache;
  return cache;
}

constexpr size_t kMaxParametricRows = 200000;

// The part class table of the parametric look-up, initialised once.
struct ParametricClasses {
  BuzaiTable table;
  bool initialised = false;
};

ParametricClasses& ParametricClassTable() {
  static ParametricClasses classes;
  return classes;
}

// The cached rows of a parametric table, read on first use; null when the
// file cannot be opened (it is tried again next time).
const std::vector<ParametricEntry>* ParametricRows(const std::string& path) {
  auto& cache = ParametricTables();
  const std::string key = FoldPath(path);
  const auto it = cache.find(key);
  if (it != cache.end()) return &it->second;
  TableFile table;
  if (!table.OpenPath(path.c_str())) return nullptr;
  std::vector<ParametricEntry> rows;
  std::string line;
  while (rows.size() < kMaxParametricRows && table.ReadLine(line)) {
    ParametricEntry entry;
    if (!GetTableCsvInt(line, 2, &entry.number) || !GetTableCsvInt(line, 56, &entry.partClass) ||
        !GetTableCsvInt(line, 57, &entry.third))
      continue;
    rows.push_back(entry);
  }
  return &cache.emplace(key, std::move(rows)).first->second;
}

// The user part root whatever the library: library 101 always belongs to
// the user, so its root is the Ini folder when in use, else folder 7
// without its trailing separators.
std::string UserRootForParametric() {
  char root[1024];
  GetUserPartRoot(101, root, sizeof root);
  return root;
}

// ---- Set and stand tables

std::string PartClassFile(int32_t partClass, const char* extension) {
  return GetTableFilePath(kFolderSystemTables, FormatString("Ubzi%03d.%s", partClass, extension).c_str());
}

// Reads the "number name" lines of the stand table of a class until
// `take` accepts one; false when none is taken or the table is missing.
template <typename Take>
bool ScanStandTable(int32_t partClass, Take take) {
  TableFile table;
  if (!table.OpenPath(PartClassFile(partClass, "dai").c_str())) return false;
  std::string line;
  std::vector<char> word;
  while (table.ReadLine(line)) {
    word.assign(line.size() + 1, '\0');
    int number = 0;
    if (std::sscanf(line.c_str(), "%d %s", &number, word.data()) != 2) continue;
    if (take(number, word.data())) return true;
  }
  return false;
}

// The set name of set number n in the stand table of a class.
bool FindStandName(int32_t partClass, int n, std::string* name) {
  return ScanStandTable(partClass, [&](int number, const char* word) {
    if (number != n) return false;
    *name = word;
    return true;
  });
}

// The set number of a set name in the stand table of a class.
bool FindStandNumber(int32_t partClass, const std::string& name, int* n) {
  return ScanStandTable(partClass, [&](int number, const char* word) {
    if (name != word) return false;
    *n = number;
    return true;
  });
}

}  // namespace

// ---- Spec texts -----------------------------------------------------------------------------------

void ReadSpecTextsCached(int folder, const char* file, int32_t part, Index* entity) {
  SpecTextCache& cache = SpecTexts();
  if (cache.empty()) {
    TableFile table;
    if (table.Open(folder, file)) FillSpecTexts(table, cache);
  }
  const auto it = cache.find(part);
  if (it == cache.end()) return;
  for (const std::string& text : it->second) AddSpecText(entity, CutEuc(SjisToEucText(text), kSpecTextBuffer - 1));
}

void SetPartSpecTexts(int32_t library, int32_t part, Index* entity) {
  if (library == 0) {
    ReadSpecTextsCached(kFolderSpecTexts, "UpSpec000.tb", part, entity);
    return;
  }
  char root[1024];
  GetUserPartRoot(library, root, sizeof root);
  TableFile table;
  const bool open = root[0] != '\0' ? table.OpenPath((std::string(root) + "\\MySpec\\UpSpec200.tb").c_str())
                                    : table.Open(kFolderSpecTexts, "UpSpec000.tb");
  if (!open) return;
  std::string line;
  bool inBlock = false;
  while (table.ReadLine(line)) {
    const int kind = SpecRowKind(line);
    if (kind == 1) {
      if (inBlock) break;  // the next block ends the part's texts
      int number = 0;
      inBlock = GetTableCsvInt(line, 2, &number) && number == part;
    } else if (kind == 2 && inBlock) {
      AddSpecText(entity, SjisToEucText(SpecRowText(line)));
    }
  }
}

// ---- Part sets ------------------------------------------------------------------------------------

int GetPartSetDai(int32_t partClass, const char* partName, int32_t type[3]) {
  int32_t scratch[3];
  if (type == nullptr) type = scratch;
  type[0] = 0;
  type[1] = 99;
  type[2] = 0;
  if (partClass == 99) return 0;

  BuzaiTable table;
  table.Initialize();
  const int pos = table.FindPos(partClass);
  if (pos < 0) return 0;
  const BuzaiUnit& unit = table[pos];
  const int32_t group = unit.group;
  int32_t base = 99;
  bool anyBase = false;
  for (int i = 0; i < table.Count(); ++i) {
    const BuzaiUnit& other = table[i];
    if (other.group != group || other.name != unit.name) continue;
    if (!anyBase || other.number < base) base = other.number;
    anyBase = true;
  }

  int32_t set = 0;
  const std::string setPath = PartClassFile(partClass, "set");
  if (setPath.empty() || !FileExists(setPath.c_str())) {
    set = 10000;
  } else {
    TableFile setTable;
    int n = 0;
    if (setTable.OpenPath(setPath.c_str())) {
      const std::string wanted = partName != nullptr ? partName : "";
      std::string line;
      std::vector<char> word;
      while (setTable.ReadLine(line)) {
        word.assign(line.size() + 1, '\0');
        int number = 0;
        if (std::sscanf(line.c_str(), "%s %d", word.data(), &number) != 2) continue;
        if (wanted == word.data()) {
          n = number;
          break;
        }
      }
      setTable.Close();
      if (n != 0) {
        if (partClass == base) {
          set = n;
        } else {
          std::string setName;
          int baseNumber = 0;
          if (FindStandName(partClass, n, &setName) && FindStandNumber(base, setName, &baseNumber)) set = baseNumber;
        }
      }
    }
  }
  type[0] = group;
  type[1] = base;
  type[2] = set;
  return 0;
}

// ---- Parametric parts -----------------------------------------------------------------------------

int GetParametricPart(int flag, int32_t parametric, int32_t type[3]) {
  int32_t scratch[3];
  if (type == nullptr) type = scratch;
  type[0] = 0;
  type[1] = 150;
  type[2] = 0;

  std::vector<std::string> files;
  if (flag != 0) {
    files.push_back(UserRootForParametric() + "\\MyTable\\ParametricUser.tb");
  } else {
    files.push_back(GetTableFilePath(kFolderInstallTables, "Parametric.tb"));
    files.push_back(GetTableFilePath(kFolderSystemTables, "ParametricDef.tb"));
  }
  for (const std::string& path : files) {
    if (path.empty()) continue;
    const std::vector<ParametricEntry>* rows = ParametricRows(path);
    if (rows == nullptr) continue;
    bool found = false;
    for (const ParametricEntry& entry : *rows) {
      if (entry.number != parametric) continue;
      type[1] = entry.partClass;
      type[2] = entry.third;
      found = true;
      break;
    }
    if (found) break;
  }

  ParametricClasses& classes = ParametricClassTable();
  if (!classes.initialised) {
    classes.table.Initialize();
    classes.initialised = true;
  }
  const int pos = classes.table.FindPos(type[1]);
  if (pos >= 0) type[0] = classes.table[pos].group;
  return 1;
}

void ResetPartTableCaches() {
  SpecTexts().clear();
  ParametricTables().clear();
  ParametricClassTable() = ParametricClasses();
}
