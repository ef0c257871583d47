#include "parts/symbol_tables.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "handover/core_tables.h"
#include "parts/entity_helpers.h"
#include "parts/table_files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// Every ".kh" table starts with this many header lines.
constexpr int kKhHeaderLines = 10;

// Reads the header lines of a ".kh" table; false when the file ends within
// them.
bool SkipKhHeader(TableFile& table) {
  std::string line;
  for (int i = 0; i < kKhHeaderLines; ++i) {
    if (!table.ReadLine(line)) return false;
  }
  return true;
}

// A define symbol, or `fallback` when it is not defined.
double DefineOr(const char* name, double fallback) {
  double value = fallback;
  if (GetDefineSymbol(name, &value) != 0) return fallback;
  return value;
}

// The job standard number "Khsiyoubangou" truncated to an int; 0 when it
// is missing, not a finite number, or below 1. Huge values are capped: no
// table has that many rows, so they fail like any number past the group.
int JobStandardNumber() {
  double value = 0.0;
  if (GetDefineSymbol("Khsiyoubangou", &value) != 0) return 0;
  if (!std::isfinite(value) || value < 1.0) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

// Takes the next blank-separated word, as sscanf's "%s" does; false when
// only blanks are left.
bool TakeWord(const char** p, std::string* word) {
  const char* s = *p;
  while (*s != '\0' && std::isspace(static_cast<unsigned char>(*s))) ++s;
  const char* start = s;
  while (*s != '\0' && !std::isspace(static_cast<unsigned char>(*s))) ++s;
  if (s == start) return false;
  word->assign(start, s);
  *p = s;
  return true;
}

// A row "%s %d".
bool ParseNameFlag(const std::string& line, std::string* name, int* flag) {
  const char* p = line.c_str();
  if (!TakeWord(&p, name)) return false;
  return std::sscanf(p, "%d", flag) == 1;
}

// The part of a table name after its last '/'.
std::string AfterLastSlash(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Where the file name of a CP932 path begins: after its last '\', '/' or
// drive colon. The trail byte of a double-byte character can be 0x5C, so
// the path is walked character by character.
size_t FileNameStart(const char* path) {
  size_t start = 0;
  for (size_t i = 0; path[i] != '\0';) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (IsSjisLeadByte(c) && path[i + 1] != '\0') {
      i += 2;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') start = i + 1;
    ++i;
  }
  return start;
}

// Equal ignoring the case of single-byte letters; double-byte characters
// compare as they are.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (IsSjisLeadByte(ca)) {
      if (i + 1 < a.size()) {
        if (ca != cb || a[i + 1] != b[i + 1]) return false;
        ++i;
        continue;
      }
    }
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; };
    if (fold(ca) != fold(cb)) return false;
  }
  return true;
}

// The scale class of the mark family: 0 when the scale is at most the first
// threshold, 1 when at most the second, else 9.
int ScaleClass(double scale, int family) {
  char name[32];
  std::snprintf(name, sizeof name, "Syuku%d%d", family, 0);
  const double s0 = DefineOr(name, 50.0);
  std::snprintf(name, sizeof name, "Syuku%d%d", family, 1);
  const double s1 = DefineOr(name, 50.0);
  if (scale <= s0) return 0;
  if (s1 >= scale) return 1;
  return 9;
}

double MarkSize(int family, int scaleClass, int group) {
  char name[48];
  std::snprintf(name, sizeof name, "Ksiz%d%d%d", family, scaleClass, group);
  return DefineOr(name, 4.0);
}

// The group index of a joint mark in the section "図面記号" of "Mark.tb":
// the number of group lines of the section before the symbol's line, minus
// one; 0 when the symbol is not listed or the table cannot be read.
int MarkGroupIndex(int32_t symbol) {
  TableFile table;
  if (!table.Open(kFolderSystemTables, "Mark.tb")) return 0;
  const std::string section = Jp("図面記号");
  bool inSection = false;
  int groups = 0;
  std::string line;
  while (table.ReadLine(line)) {
    int type = 0;
    if (!GetTableCsvInt(line, 1, &type)) continue;
    if (type == 1) {
      std::string name;
      GetTableCsvField(line, 2, &name);
      if (name == section) {
        inSection = true;
      } else if (inSection) {
        return 0;  // past the section without the symbol
      }
    } else if (type == 2) {
      if (inSection) ++groups;
    } else if (type == 3) {
      int number = 0;
      if (GetTableCsvInt(line, 3, &number) && number == symbol) return groups - 1;
    }
  }
  return 0;
}

// ---- The cache of "buribzi.tb" ----

using BuribziKey = std::tuple<int32_t, int32_t, int32_t, double, double>;

std::map<BuribziKey, std::string>& BuribziCache() {
  static std::map<BuribziKey, std::string> cache;
  return cache;
}

// One row "%d,%d,%d,%lg,%lg,%s"; false when it does not give all six
// fields or a real key is not finite (it could not be ordered).
bool ParseBuribziRow(const std::string& line, BuribziKey* key, std::string* name) {
  int k1 = 0;
  int k2 = 0;
  int k3 = 0;
  double k4 = 0.0;
  double k5 = 0.0;
  char word[kMaxBuribziName + 1] = {};
  static_assert(kMaxBuribziName == 1023, "the width below is the name limit");
  if (std::sscanf(line.c_str(), "%d,%d,%d,%lg,%lg,%1023s", &k1, &k2, &k3, &k4, &k5, word) != 6) {
    return false;
  }
  if (!std::isfinite(k4) || !std::isfinite(k5)) return false;
  std::string text = word;
  if (text.size() > 1 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  *key = BuribziKey(k1, k2, k3, k4, k5);
  *name = std::move(text);
  return true;
}

}  // namespace

int ReadUtanstyTable(int32_t n, int32_t* code) {
  int32_t scratch = 0;
  if (code == nullptr) code = &scratch;
  *code = 0;
  TableFile table;
  if (!table.Open(kFolderInstallTables, "utansty.tp")) {
    const std::string text = GetTableFilePath(kFolderInstallTables, "utansty.tp") + Jp("を開くことが出来ませんでした");
    FailMsg(text.c_str(), 0, kUtanstyMissing);
    return kUtanstyMissing;
  }
  if (n < 1) return kUtanstyNoLine;
  std::string line;
  for (int32_t i = 0; i < n; ++i) {
    if (!table.ReadLine(line)) return kUtanstyNoLine;
  }
  // "%d %s": pen, line type.
  int pen = 0;
  int consumed = 0;
  std::string type;
  if (std::sscanf(line.c_str(), "%d%n", &pen, &consumed) != 1) return kUtanstyBadLine;
  const char* rest = line.c_str() + consumed;
  if (!TakeWord(&rest, &type)) return kUtanstyBadLine;
  // A numeric type is taken as atoi would take it, bounded to the style byte
  // range of an int so that a long digit run cannot overflow.
  const long value = std::strtol(type.c_str(), nullptr, 10);
  const auto v = static_cast<int32_t>(value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : value));
  if (v != 0) {
    *code = static_cast<int32_t>((static_cast<uint32_t>(pen) << 8) | static_cast<uint32_t>(v));
  } else {
    *code = MakeStyleCode(pen, type.c_str());
  }
  return 0;
}

int ReadKigouchgTable(int32_t* symbol) {
  TableFile table;
  if (!table.Open(kFolderSystemTables, "kigouchg.kh")) return kKigouchgMissing;
  if (!SkipKhHeader(table)) return kKhHeaderShort;
  if (symbol == nullptr) return kKigouchgNotListed;
  std::string line;
  while (table.ReadLine(line)) {
    int from = 0;
    int to = 0;
    if (std::sscanf(line.c_str(), "%d %d", &from, &to) != 2) continue;
    if (from == *symbol) {
      *symbol = to;
      return 0;
    }
  }
  return kKigouchgNotListed;
}

int ReadMarkTable(int32_t symbol, int32_t* kind, double* size) {
  int32_t kindScratch = 0;
  double sizeScratch = 0.0;
  if (kind == nullptr) kind = &kindScratch;
  if (size == nullptr) size = &sizeScratch;
  const double scale = DefineOr("Kscale", 50.0);
  *kind = 0;
  *size = 0.0;
  if (symbol == 0) {
    *size = DefineOr("Kkankaku", 40.0);
    return 0;
  }
  const bool ductileJoint = IsDakutairuTugiteKigouNumber(symbol);
  if ((symbol >= 1000 && symbol <= 1699) || (symbol >= 4100 && symbol <= 4499) || ductileJoint) {
    *kind = 100;
    const int f = ScaleClass(scale, 2);
    const int g = ductileJoint ? 8 : MarkGroupIndex(symbol);
    *size = MarkSize(2, f, g);
    return 0;
  }
  const int t = symbol / 1000;
  const int h = symbol / 100 - 10 * t;
  if (t < 0 || t > 8 || h < 0 || h > 9) return kMarkBadSymbol;
  const int f = ScaleClass(scale, t + 1);
  *size = MarkSize(t + 1, f, h);
  *kind = (t == 2 || (t == 0 && h == 1)) ? 101 : 100;
  return 0;
}

int ReadTablechgTable(char* path, size_t size) {
  const int n = JobStandardNumber();
  if (n == 0) return 0;
  TableFile table;
  if (!table.Open(kFolderSystemTables, "tablechg.kh")) return kTablechgMissing;
  if (path == nullptr || size == 0) return kTablechgNotFound;
  const size_t nameStart = FileNameStart(path);
  const std::string key = path + nameStart;
  if (!SkipKhHeader(table)) return kTablechgHeaderShort;

  std::string line;
  std::string name;
  int flag = 0;
  bool found = false;
  while (!found && table.ReadLine(line)) {
    if (!ParseNameFlag(line, &name, &flag)) continue;
    found = flag == 0 && EqualsIgnoringCase(AfterLastSlash(name), key);
  }
  if (!found) return kTablechgNotFound;

  for (int i = 0; i < n; ++i) {
    if (!table.ReadLine(line)) return kTablechgGroupShort;
    if (!ParseNameFlag(line, &name, &flag)) return kTablechgBadRow;
    if (flag == 0) return kTablechgZeroFlag;
  }
  // The drive and folder of the path stay; a replacement that does not fit
  // leaves the path as it was rather than cutting it.
  const std::string replaced = std::string(path, nameStart) + AfterLastSlash(name);
  if (replaced.size() >= size) return kTablechgPathTooLong;
  CopyBounded(path, size, replaced);
  return 0;
}

int ReadTokusyuTable(int32_t joint, const TokusyuJoint& record, int32_t out[5]) {
  int32_t scratch[5];
  if (out == nullptr) out = scratch;
  out[0] = joint;
  for (int i = 1; i < 5; ++i) out[i] = 0;
  if (JobStandardNumber() <= 0 || record.kind != 2) return 0;
  TableFile table;
  if (!table.Open(kFolderSystemTables, "tokusyu.kh")) return kTokusyuMissing;
  if (!SkipKhHeader(table)) return kKhHeaderShort;
  std::string line;
  while (table.ReadLine(line)) {
    int v[5] = {};
    if (std::sscanf(line.c_str(), "%d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5) continue;
    if (v[0] != joint) continue;
    for (int i = 0; i < 4; ++i) out[i + 1] = record.portEntities[i] != 0 ? v[i + 1] : 0;
    return 0;
  }
  return kTokusyuNotListed;
}

int ReadUbenkigoTable(int32_t valve, int column, int32_t* out) {
  int32_t scratch = 0;
  if (out == nullptr) out = &scratch;
  *out = 0;
  if (column < 0 || column > 9) return kUbenkigoBadColumn;
  TableFile table;
  if (!table.Open(kFolderSystemTables, "ubenkigo.tb")) return kUbenkigoMissing;
  std::string line;
  while (table.ReadLine(line)) {
    int v[10] = {};
    if (std::sscanf(line.c_str(), "%d%d%d%d%d%d%d%d%d%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                    &v[9]) != 10) {
      continue;
    }
    if (v[0] != valve) continue;
    *out = v[column];
    return 0;
  }
  return kUbenkigoNotListed;
}

int ReadBuribziTable(int32_t k1, int32_t k2, int32_t k3, double k4, double k5, char* text, size_t size) {
  if (text != nullptr && size > 0) text[0] = '\0';
  auto& cache = BuribziCache();
  if (cache.empty()) {
    TableFile table;
    if (!table.Open(kFolderSystemTables, "buribzi.tb")) return kBuribziMissing;
    std::string line;
    BuribziKey key;
    std::string name;
    while (cache.size() < kMaxBuribziRows && table.ReadLine(line)) {
      if (!ParseBuribziRow(line, &key, &name)) continue;
      cache.emplace(key, name);  // the first name of a key stays
    }
    if (cache.empty()) return kBuribziNotFound;
  }
  // A key that is not a finite number matches no row (and could not be
  // ordered against the cached keys).
  if (!std::isfinite(k4) || !std::isfinite(k5)) return kBuribziNotFound;
  const auto it = cache.find(BuribziKey(k1, k2, k3, k4, k5));
  if (it == cache.end()) return kBuribziNotFound;
  if (text != nullptr) CopyBounded(text, size, it->second);
  return 0;
}

void ResetSymbolTableCaches() { BuribziCache().clear(); }
