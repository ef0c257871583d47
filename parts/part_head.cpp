// The part head tables and the column fit of their names.
#include "parts/part_head.h"

#include <cstdio>
#include <map>
#include <vector>

#include "parts/table_files.h"
#include "platform/jtext.h"

namespace {

struct PartHeadRow {
  std::string name;  // EUC-JP
  int32_t library = 0;
  int32_t classValue = 0;
  int32_t third = 0;
};

using PartHeadCache = std::map<int32_t, PartHeadRow>;

PartHeadCache& SystemHeads() {
  static PartHeadCache cache;
  return cache;
}

PartHeadCache& UserHeads() {
  static PartHeadCache cache;
  return cache;
}

// The highest class value a part head row may carry.
constexpr uint32_t kMaxPartClassValue = 1001;
// Columns of a part head name.
constexpr int kPartHeadNameColumns = 40;
// Rows kept of one table: a damaged table costs no more than this.
constexpr size_t kMaxPartHeadRows = 200000;

// Reads a part head table into an empty cache; the first row of a number
// wins.
void ReadPartHeadTable(TableFile& table, PartHeadCache& cache) {
  std::string line;
  std::vector<char> word;
  while (cache.size() < kMaxPartHeadRows && table.ReadLine(line)) {
    word.assign(line.size() + 1, '\0');
    PartHeadRow row;
    int number = 0;
    if (std::sscanf(line.c_str(), "%d %s %d %d %d", &number, word.data(), &row.library, &row.classValue, &row.third) !=
        5)
      continue;
    row.name = word.data();
    cache.emplace(number, std::move(row));
  }
}

// A name the core library knows for a part head number. There is no such
// source here: the table's name is used.
bool GetUniqueSheetName2(int32_t /*partNumber*/, std::string* /*name*/) { return false; }

// One EUC-JP character at text[i]: its byte length (never past the end) and
// its columns. A character cut by the end of the text has length 0.
void EucCharAt(const std::string& text, size_t i, size_t* length, int* columns) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  size_t need = 1;
  int cols = 1;
  if (c == 0x8E) {
    need = 2;  // half-width kana
  } else if (c == 0x8F) {
    need = 3;  // JIS X 0212: three bytes, so that the next character is not split
    cols = 2;
  } else if (c > 0xA0) {
    need = 2;
    cols = 2;
  }
  *length = i + need <= text.size() ? need : 0;
  *columns = cols;
}

// Width in columns of the widest line.
int TextColumns(const std::string& text) {
  int widest = 0;
  int col = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      col = 0;
      ++i;
      continue;
    }
    size_t length = 0;
    int columns = 0;
    EucCharAt(text, i, &length, &columns);
    if (length == 0) break;
    col += columns;
    if (col > widest) widest = col;
    i += length;
  }
  return widest;
}

// The text cut at the first character that would take its line past
// `width` columns.
std::string CutToColumns(const std::string& text, int width) {
  int col = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') {
      col = 0;
      ++i;
      continue;
    }
    size_t length = 0;
    int columns = 0;
    EucCharAt(text, i, &length, &columns);
    if (length == 0 || col + columns > width) break;
    col += columns;
    i += length;
  }
  return text.substr(0, i);
}

}  // namespace

int FitTextToWidth(int width, const char* source, const char* fill, int after, std::string* out) {
  if (width < 2 || width > 1023) return kFitTextBadWidth;
  std::string text = source != nullptr ? source : "";
  const int columns = TextColumns(text);
  if (columns > width) {
    text = CutToColumns(text, width);
  } else if (columns < width && fill != nullptr && *fill != '\0') {
    std::string padding;
    for (int i = columns; i < width; ++i) padding += fill;
    text = after != 0 ? text + padding : padding + text;
  }
  if (out != nullptr) *out = text;
  return 0;
}

int GetPartHead(int32_t partNumber, std::string* name, int32_t* library, int32_t* classValue, int32_t* third) {
  if (name != nullptr) name->clear();
  if (library != nullptr) *library = 0;
  if (classValue != nullptr) *classValue = 0;
  if (third != nullptr) *third = 0;

  const bool user = IsUserAreaPart(partNumber) == 1;
  PartHeadCache& cache = user ? UserHeads() : SystemHeads();
  if (cache.empty()) {
    TableFile table;
    bool open = false;
    if (user) {
      char root[1024];
      GetUserPartRoot(partNumber, root, sizeof root);
      if (root[0] != '\0') open = table.OpenPath((std::string(root) + "\\MyTable\\UbzihedUser.tb").c_str());
    } else {
      open = table.Open(kFolderSystemTables, "Ubzihed.tb");
    }
    if (open) ReadPartHeadTable(table, cache);
    if (cache.empty()) return kPartHeadNotFound;
  }

  const auto it = cache.find(partNumber);
  if (it == cache.end()) return kPartHeadNotFound;
  const PartHeadRow& row = it->second;
  if (static_cast<uint32_t>(row.classValue) > kMaxPartClassValue) return kPartHeadBadClass;

  if (name != nullptr) {
    std::string known;
    if (GetUniqueSheetName2(partNumber, &known)) {
      if (known.size() > static_cast<size_t>(kPartHeadNameColumns)) known.resize(kPartHeadNameColumns);
      *name = SjisToEucText(known);
    } else {
      FitTextToWidth(kPartHeadNameColumns, row.name.c_str(), "", 1, name);
    }
  }
  if (library != nullptr) *library = row.library;
  if (classValue != nullptr) *classValue = row.classValue;
  if (third != nullptr) *third = row.third;
  return 0;
}

void SetPartHeadRow(int32_t partNumber, const char* name, int32_t library, int32_t classValue, int32_t third) {
  PartHeadRow row;
  row.name = name != nullptr ? name : "";
  row.library = library;
  row.classValue = classValue;
  row.third = third;
  SystemHeads()[partNumber] = row;
}

void ResetPartHeadTable() {
  SystemHeads().clear();
  UserHeads().clear();
}
