// Size, inch and insulation tables.
#include "parts/size_tables.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "handover/material_classes.h"
#include "parts/table_files.h"

namespace {

// Rows a process-wide map keeps at most, so that a damaged file costs no
// more than its size.
constexpr size_t kMaxCachedRows = 200000;

// Material class bits that make a pipe material.
constexpr unsigned kPipeMaterialMask = 0xF0FF;

// The map is built at the first call and lives until the process ends. Being empty is its only
// sign of not being loaded, so a file without usable rows is opened again at each lookup.
std::map<int, int>& PartSizeSystems() {
  static std::map<int, int> map;
  return map;
}
std::map<int, int>& MaterialSizeSystems() {
  static std::map<int, int> map;
  return map;
}
// Keys are compared as exact doubles, so a size is found only when it parses to the same value as
// the one asked for.
std::map<double, std::string>& InchNames() {
  static std::map<double, std::string> map;
  return map;
}

// Compares the byte directly. Shift-JIS bytes above 0x7F can be negative in a plain char, which
// the standard ctype functions do not accept.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The next whitespace-separated word from *p (like "%s", with no limit on
// what it reads; the caller bounds what it keeps). False when none.
bool ScanWord(const char** p, std::string* word) {
  // Works on a copy of the position: when only blanks remain, *p and *word keep their old values.
  const char* s = *p;
  while (*s != '\0' && IsBlank(*s)) ++s;
  if (*s == '\0') return false;
  const char* start = s;
  while (*s != '\0' && !IsBlank(*s)) ++s;
  word->assign(start, static_cast<size_t>(s - start));
  *p = s;
  return true;
}

// %n stores the characters consumed, leading blanks included, and is not counted in the result, so
// success is 1. From " 12 abc" the position moves 3. A text such as "2.5" gives 2 and leaves ".5"
// for the next scan.
bool ScanInt(const char** p, int* value) {
  int consumed = 0;
  if (std::sscanf(*p, "%d%n", value, &consumed) != 1) return false;
  *p += consumed;
  return true;
}

bool ScanReal(const char** p, double* value) {
  int consumed = 0;
  if (std::sscanf(*p, "%lf%n", value, &consumed) != 1) return false;
  *p += consumed;
  return true;
}

// The limit counts bytes, not characters.
std::string CutTo(const std::string& text, size_t limit) { return text.size() > limit ? text.substr(0, limit) : text; }

// Fills a part-number or material map from rows "%d %s %d". False when
// the file cannot be opened.
bool FillSizeSystemMap(const char* file, std::map<int, int>* map) {
  TableFile table;
  if (!table.Open(kFolderSystemTables, file)) return false;
  std::string line;
  // The size is tested before the read, so no further line is consumed once the map is full.
  while (map->size() < kMaxCachedRows && table.ReadLine(line)) {
    const char* p = line.c_str();
    int key = 0, value = 0;
    std::string unused;
    // The middle word must be present although it is dropped: "12 abc 3" maps 12 to 3, while "12
    // 3" is skipped.
    if (!ScanInt(&p, &key) || !ScanWord(&p, &unused) || !ScanInt(&p, &value)) continue;
    map->emplace(key, value);  // the first row of a key wins
  }
  // True means only that the file was opened; the map can still be empty.
  return true;
}

}  // namespace

// The number is padded to four digits: 42 gives "udan0042.tb" in the system folder, 9000 gives
// "udan9000.tb" in the installation folder.
int GetUdanTablePath(int n, std::string* path) {
  char name[32];
  std::snprintf(name, sizeof name, "udan%04d.tb", n);
  const int folder = n > 8999 ? kFolderInstallTables : kFolderSystemTables;
  if (path != nullptr) *path = GetTableFilePath(folder, name);
  return 0;
}

int ReadInsulationThickness(int n, double x, double* thickness) {
  double result = 0.0;
  if (n < 0) {
    // A negative number carries the thickness itself: -25 gives 25 and no file is opened.
    result = -static_cast<double>(n);
  } else if (n >= 1 && n <= 9999) {
    std::string path;
    GetUdanTablePath(n, &path);
    TableFile table;
    if (!path.empty() && table.OpenPath(path.c_str())) {
      std::string line;
      while (table.ReadLine(line)) {
        if (line.compare(0, 2, "//") == 0) continue;
        double key = 0.0, t = 0.0;
        if (std::sscanf(line.c_str(), "%lf %lf", &key, &t) != 2) continue;
        // Taken before the stop test, so the last row counts when none stops. With rows "50 20",
        // "100 30" and "0 40", x = 80 stops at the second and gives 30; x = 150 runs on to key 0
        // and gives 40.
        result = t;
        if (key == 0.0 || x <= key) break;
      }
    }
  }
  if (thickness != nullptr) *thickness = result;
  return 0;
}

int ReadPipeSizeTable(const char* name, double x, int* tableType, std::string* word1, std::string* word2,
                      double sizes[10], int* rowValue, double group[5], int selector) {
  int type = 0, value = 0;
  std::string w1, w2;
  double row[10] = {};
  double tail[5] = {};
  // Captures by reference, so each call hands out the current state of the locals. Outputs passed
  // as null are left out.
  auto publish = [&]() {
    if (tableType != nullptr) *tableType = type;
    if (word1 != nullptr) *word1 = w1;
    if (word2 != nullptr) *word2 = w2;
    if (sizes != nullptr) std::memcpy(sizes, row, sizeof row);
    if (rowValue != nullptr) *rowValue = value;
    if (group != nullptr) std::memcpy(group, tail, sizeof tail);
  };
  // Clears the outputs before the file is tried, so that the return for a missing file leaves
  // zeros and empty words.
  publish();

  // There is no base folder to resolve a relative name against: the name
  // is the path.
  const std::string path = name != nullptr ? name : "";
  TableFile table;
  bool open = false;
  const size_t at = path.find("upipe");
  // Only the part from "upipe" on is used here: "old/upipe1.tb" is looked for as "upipe1.tb". If
  // that fails, the full name is tried below.
  if (at != std::string::npos) open = table.Open(kFolderInstallTables, path.c_str() + at);
  if (!open && !path.empty()) open = table.OpenPath(path.c_str());
  if (!open) return kPipeSizeFileMissing;

  bool header = false;
  bool found = false;
  double z1 = 0.0, z2 = 0.0;
  std::string line;
  while (!found && table.ReadLine(line)) {
    const char* p = line.c_str();
    // Lines are passed over until one starts with an integer and two words. That line is used up
    // as the header even if it has further fields, so a size row can't stand before it.
    if (!header) {
      int t = 0;
      std::string a, b;
      if (ScanInt(&p, &t) && ScanWord(&p, &a) && ScanWord(&p, &b)) {
        type = t;
        w1 = CutTo(a, kMaxPipeTableWord);
        w2 = CutTo(b, kMaxPipeTableWord);
        header = true;
      }
      continue;
    }
    // Each row is parsed into locals and copied only when all 14 fields are there. A broken row
    // therefore leaves the last whole row intact.
    double s[10];
    int v = 0;
    double r[3];
    bool whole = true;
    for (int k = 0; k < 10 && whole; ++k) whole = ScanReal(&p, &s[k]);
    whole = whole && ScanInt(&p, &v);
    for (int k = 0; k < 3 && whole; ++k) whole = ScanReal(&p, &r[k]);
    if (!whole) continue;
    std::memcpy(row, s, sizeof s);
    value = v;
    tail[2] = r[0];
    tail[3] = r[1];
    tail[4] = r[2];
    // The reads stop at the row of x, so the nominal-0 row has to come before it for the selector
    // to have any effect.
    if (s[0] == 0.0) {
      z1 = r[0];
      z2 = r[1];
    }
    if (s[0] == x) found = true;
  }
  if (found && (selector == 1 || selector == 2) && x != 0.0) {
    const double c = selector == 1 ? z1 : z2;
    if (c != 0.0) {
      int e = 0;
      // There is no break, so the highest matching index wins when a size occurs twice. An e of 0
      // (no match) or 1 (already in front) needs no shift. With e = 3, sizes 3..8 move to 1..6,
      // and 7 and 8 become 0; row[0] and row[9] stay as read.
      for (int k = 1; k <= 8; ++k)
        if (row[k] == c) e = k;
      if (e >= 2) {
        // Reads run ahead of writes (e + k - 1 > k), so the shift is safe
        // in place.
        for (int k = 1; k <= 8; ++k) row[k] = e + k - 1 <= 8 ? row[e + k - 1] : 0.0;
      }
    }
  }
  publish();
  return found ? 0 : kPipeSizeNotFound;
}

int ReadBsiztypeTable(int part, int* sizeSystem) {
  if (sizeSystem != nullptr) *sizeSystem = 0;
  std::map<int, int>& map = PartSizeSystems();
  if (map.empty() && !FillSizeSystemMap("bsiztype.tb", &map)) return kBsiztypeFileMissing;
  const auto it = map.find(part);
  if (it == map.end()) return kBsiztypeNotListed;
  if (sizeSystem != nullptr) *sizeSystem = it->second;
  // The listed value has already been handed out, so a caller that ignores the status still
  // receives a number outside 0..9.
  return it->second < 0 || it->second > 9 ? kBsiztypeOutOfRange : 0;
}

int ReadKsiztypeTable(int material, int* sizeSystem) {
  if (sizeSystem != nullptr) *sizeSystem = 0;
  // Tested before the map is touched, so a material without a pipe class never causes the file to
  // be read.
  if ((static_cast<unsigned>(CheckMaterial(material, 3)) & kPipeMaterialMask) == 0) return kKsiztypeNoMaterialClass;
  std::map<int, int>& map = MaterialSizeSystems();
  // The result is dropped on purpose of the status: with the file missing the map stays empty and
  // the look-up below reports kKsiztypeNotListed.
  if (map.empty()) FillSizeSystemMap("ksiztype.tb", &map);
  const auto it = map.find(material);
  if (it == map.end()) return kKsiztypeNotListed;
  if (sizeSystem != nullptr) *sizeSystem = it->second;
  return it->second < 0 || it->second > 9 ? kKsiztypeOutOfRange : 0;
}

int ReadKsizchTable(int i, double x, int j, double* out) {
  if (i == j || x == 0.0 || i < 0 || i > 9 || j < 0 || j > 9) {
    if (out != nullptr) *out = x;
    return 0;
  }
  TableFile table;
  if (!table.Open(kFolderSystemTables, "ksizch.tb")) {
    if (out != nullptr) *out = 0.0;
    return kKsizchFileMissing;
  }
  double result = x;
  bool reached = false;
  std::string line;
  while (table.ReadLine(line)) {
    double c[10];
    if (std::sscanf(line.c_str(), "%lf%lf%lf%lf%lf%lf%lf%lf%lf%lf", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6],
                    &c[7], &c[8], &c[9]) != 10)
      continue;
    // Once a row reaches x, later rows are no longer compared, since their column i may hold -1.
    // For x = 50 and (i, j) columns (25, 20), (50, -1), (-1, 60), the first row is skipped, the
    // second has no counterpart and the third gives 60.
    if (!reached && c[i] < x) continue;
    reached = true;
    if (c[j] != -1.0) {
      result = c[j];
      break;
    }
  }
  if (out != nullptr) *out = result;
  return 0;
}

int ReadSpaceTable(int a, int b, double x, double* out) {
  double result = 0.0;
  char name[40];
  // Three digits are a minimum width: 5 and 12 give "space005_012.tb".
  std::snprintf(name, sizeof name, "space%03d_%03d.tb", a, b);
  TableFile table;
  if (table.Open(kFolderInstallTables, name)) {
    std::string line;
    while (table.ReadLine(line)) {
      double unused = 0.0, size = 0.0, value = 0.0;
      if (std::sscanf(line.c_str(), "%lf %lf %lf", &unused, &size, &value) != 3) continue;
      if (size == x) {
        result = value;
        break;
      }
    }
  }
  if (out != nullptr) *out = result;
  return 0;
}

int ReadSizeStepTable(int n, double x, double* size, double* extra) {
  char name[32];
  std::snprintf(name, sizeof name, "uksiz%03d.sz", n);
  TableFile table;
  // These values stand only when the table can't be opened; an opened table starts again from 0.
  double s = x, e = x;
  if (table.Open(kFolderSystemTables, name)) {
    s = 0.0;
    e = 0.0;
    std::string line;
    while (table.ReadLine(line)) {
      double c[3] = {0.0, s, e};
      const int got = std::sscanf(line.c_str(), "%lf %lf %lf", &c[0], &c[1], &c[2]);
      // A row that parses only partly still replaces what it gave.
      if (got >= 2) s = c[1];
      if (got >= 3) e = c[2];
      // Only a row with all three columns can stop the search. With "1 50 5" and "2 100 8", x = 80
      // gives 100 and 8; x = 150 gives the same, as the last row read.
      if (got == 3 && x <= c[1]) break;
    }
  }
  if (size != nullptr) *size = s;
  if (extra != nullptr) *extra = e;
  return 0;
}

int ReadHeadSizeTable(double keys[kHeadSizeEntries], double values[kHeadSizeEntries]) {
  char name[40];
  // keys[0] is both the table choice and the first output, so a caller has to set it again before
  // each call.
  if (keys[0] != 1.0) {
    std::snprintf(name, sizeof name, "sptable.tb");
  } else {
    double symbol = 0.0;
    GetDefineSymbol("Pawahed", &symbol);
    // A symbol outside the int range names no table rather than an
    // undefined conversion.
    const int n = symbol > -2147483648.0 && symbol < 2147483648.0 ? static_cast<int>(symbol) : -1;
    if (n < 0) return kHeadSizeTableBad;
    std::snprintf(name, sizeof name, "awatbl%d.tb", n);
  }
  TableFile table;
  if (!table.Open(kFolderSystemTables, name)) return kHeadSizeTableBad;
  int status = 0;
  std::string line;
  // The index advances with every line read, even one that does not parse, so such a line uses up
  // an entry.
  for (int i = 0; i < kHeadSizeEntries && table.ReadLine(line); ++i) {
    double key = keys[i], value = values[i];
    const int got = std::sscanf(line.c_str(), "%lf %lf", &key, &value);
    if (got >= 1) keys[i] = key;
    if (got >= 2) values[i] = value;
    // Overwritten by each line, so only the last one read decides. A file without lines returns 0
    // and changes nothing.
    status = got == 2 ? 0 : kHeadSizeTableBad;
  }
  return status;
}

int LookupHeadSizeTable(double x, const double keys[kHeadSizeEntries], const double values[kHeadSizeEntries],
                        double* value) {
  double result = values[0];
  // Runs through all entries without stopping, which suits keys in descending order: with 30, 20,
  // 10 and then zeros from index 1, x = 15 ends on index 2.
  for (int k = 1; k < kHeadSizeEntries; ++k)
    if (keys[k] >= x) result = values[k];
  if (value != nullptr) *value = result;
  return 0;
}

int ReadInchTable(double x, std::string* text) {
  if (text != nullptr) text->clear();
  std::map<double, std::string>& map = InchNames();
  if (map.empty()) {
    TableFile table;
    if (!table.Open(kFolderSystemTables, "uinch.tb")) return kInchFileMissing;
    std::string line;
    while (map.size() < kMaxCachedRows && table.ReadLine(line)) {
      const char* p = line.c_str();
      double size = 0.0;
      // A non-finite key would break the map's ordering.
      if (!ScanReal(&p, &size) || !std::isfinite(size)) continue;
      std::string word;
      ScanWord(&p, &word);  // a row without a name lists the size with none
      map.emplace(size, CutTo(word, kMaxInchName));
    }
  }
  // A NaN compares as equivalent to every key in an ordered map, so find() could return an
  // unrelated name.
  if (!std::isfinite(x)) return kInchNotListed;
  const auto it = map.find(x);
  if (it == map.end() || it->second.empty()) return kInchNotListed;
  if (text != nullptr) *text = it->second;
  return 0;
}

void ResetSizeTableCaches() {
  PartSizeSystems().clear();
  MaterialSizeSystems().clear();
  InchNames().clear();
}
