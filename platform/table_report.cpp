// The report of a shipped table that cannot be read, and the comma-row
// reader of our own table files.
//
// Table files come with the installation but are read as untrusted text:
// lines and texts are bounded, rows that do not read are skipped and
// counted, and the number of rows looked at is limited, so that a damaged
// file costs no more than its size.
#include "platform/table_report.h"

#include <cstdio>

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

std::vector<std::string>& Reported() {
  static std::vector<std::string> names;
  return names;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The comma-separated fields of a row, trimmed. Blanks and commas are never
// trail bytes of CP932, so splitting bytewise is safe.
std::vector<std::string> SplitRow(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    const size_t stop = comma == std::string::npos ? line.size() : comma;
    size_t a = start;
    size_t b = stop;
    while (a < b && IsBlank(line[a])) ++a;
    while (b > a && IsBlank(line[b - 1])) --b;
    fields.push_back(line.substr(a, b - a));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

// One line without its LF or CR LF, cut to kMaxTableRowLine bytes (the
// rest of a longer line is skipped); false at the end of the file.
bool ReadLine(FILE* file, std::string* line) {
  line->clear();
  bool any = false;
  int c = 0;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line->size() < kMaxTableRowLine) line->push_back(static_cast<char>(c));
  }
  if (!any) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

}  // namespace

void ReportMissingTable(const char* name, const std::string& folder) {
  const std::string file = name != nullptr ? name : "";
  for (const std::string& reported : Reported()) {
    if (reported == file) return;
  }
  Reported().push_back(file);
  std::string text;
  if (folder.empty()) {
    text = std::string(JpEn("テーブルファイル「", "The table file \"")) + file +
           JpEn("」を読めません。テーブルのフォルダーが設定されていません。",
                "\" cannot be read: its table folder is not set.");
  } else if (FileExists((folder + file).c_str()) && !IsDirectory((folder + file).c_str())) {
    text = std::string(JpEn("テーブルファイル「", "The table file \"")) + file + JpEn("」を ", "\" in ") + folder +
           JpEn(" から読めません。", " cannot be read.");
  } else {
    text = std::string(JpEn("テーブルファイル「", "The table file \"")) + file + JpEn("」が ", "\" was not found in ") +
           folder + JpEn(" にありません。", ".");
  }
  MBWarningO(JpEn("テーブル", "Tables"), text.c_str());
}

const std::vector<std::string>& MissingTables() { return Reported(); }

void ResetTableReport() { Reported().clear(); }

TableRowCounts ReadTableLines(int folder, const char* name, TableLineHandler handler, void* context) {
  TableRowCounts counts;
  if (name == nullptr || *name == '\0') return counts;
  std::string base = RegCtrl::GetRegString(folder);
  if (!base.empty()) base = WithTrailingSeparator(base);
  const std::string path = base + name;
  FILE* file = nullptr;
  if (!base.empty() && !IsDirectory(path.c_str())) file = OpenFile(path.c_str(), "rb");
  if (file == nullptr) {
    ReportMissingTable(name, base);
    return counts;
  }
  counts.opened = true;
  std::string line;
  while (counts.rows < kMaxTableFileRows && ReadLine(file, &line)) {
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first == line.size() || line[first] == '\'') continue;
    ++counts.rows;
    switch (handler(context, line)) {
      case TableRowResult::Added:
        ++counts.added;
        break;
      case TableRowResult::Bad:
        ++counts.bad;
        break;
      case TableRowResult::Repeated:
        break;
    }
  }
  std::fclose(file);
  return counts;
}

namespace {

struct RowSplitter {
  TableRowHandler handler;
  void* context;
};

TableRowResult SplitAndHandle(void* context, const std::string& line) {
  const auto* splitter = static_cast<const RowSplitter*>(context);
  return splitter->handler(splitter->context, SplitRow(line));
}

}  // namespace

TableRowCounts ReadTableRows(int folder, const char* name, TableRowHandler handler, void* context) {
  RowSplitter splitter{handler, context};
  return ReadTableLines(folder, name, SplitAndHandle, &splitter);
}

bool ReadTableInt(const std::string& text, int32_t* value) {
  if (text.empty() || text.size() > 11) return false;
  const bool negative = text[0] == '-';
  size_t i = negative ? 1 : 0;
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  if (value != nullptr) *value = static_cast<int32_t>(v);
  return true;
}

bool ReadTableBits(const std::string& text, int* bits) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (text.size() > 10) return false;
    uint32_t value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
      const char c = text[i];
      uint32_t digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
      value = value << 4 | digit;
    }
    if (bits != nullptr) *bits = static_cast<int>(value);
    return true;
  }
  int32_t value = 0;
  if (!ReadTableInt(text, &value)) return false;
  if (bits != nullptr) *bits = value;
  return true;
}

bool ReadTableNumber(const std::string& text, double* value) {
  double v = 0.0;
  if (!TextToDouble(text, &v)) return false;
  if (value != nullptr) *value = v;
  return true;
}

std::string CutTableText(const std::string& text) {
  if (text.size() <= kMaxTableRowText) return text;
  size_t end = 0;
  while (end < text.size()) {
    const size_t width = IsSjisLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
    if (end + width > kMaxTableRowText) break;
    end += width;
  }
  return text.substr(0, end);
}
