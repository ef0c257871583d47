// Mapping rows of library, parametric and region-box parts, their
// expressions, and the category tables of equipment part heads.
#include "convert/part_mapping.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "convert/equipment_converter.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

// A damaged table costs no more than this many rows per file.
constexpr int kMaxTableRows = 200000;
// Letters that refer to one another can double a text per letter; a text
// longer than this is taken as a damaged row.
constexpr size_t kMaxExpressionLength = 65536;
// Parentheses and signs nested deeper than this are not evaluated.
constexpr int kMaxExpressionDepth = 256;

// ReadMappingEntry reads this file from the system table folder when it first needs a row for a
// duct or pipe part.
const char* const kConveyanceMappingFile = "KiroBuzaiMappingP.tb";
// The position in the array is the index passed to Load. The files are read in this order, so a
// code found in both the first and the third file ends up with the row of the third.
const char* const kBuzaiConvFiles[3] = {"KiroBuzaiMappingS.tb", "KiroBuzaiMappingA.tb", "KiroBuzaiMappingE.tb"};

// Strips blanks and tabs only. A text made of nothing else comes back empty, because the two ends
// meet.
std::string Trim(const std::string& text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

// The apostrophe counts only as the very first character; a line with a blank before it is kept as
// a row.
bool IsCommentLine(const std::string& line) { return line.empty() || line[0] == '\''; }

// The key of a mapping row: the trimmed text before the first comma; a row
// without a comma has the empty key.
std::string MappingKey(const std::string& line) {
  size_t comma = line.find(',');
  if (comma == std::string::npos) return std::string();
  return Trim(line.substr(0, comma));
}

// atoi without its undefined overflow: the leading integer, clamped.
int ToInt(const std::string& text) {
  errno = 0;
  long v = std::strtol(text.c_str(), nullptr, 10);
  // Where long has 64 bits, strtol returns larger numbers as they are, so they are clamped before
  // the cast. A text that does not start with a number gives 0.
  if (v > 2147483647L) return 2147483647;
  if (v < -2147483647L - 1) return -2147483647 - 1;
  return static_cast<int>(v);
}

// atof that keeps only finite values.
double ToDouble(const std::string& text) {
  // strtod also accepts words such as "inf". Those and overflowing numbers become 0, so the angles
  // of a row stay finite.
  double v = std::strtod(text.c_str(), nullptr);
  return std::isfinite(v) ? v : 0.0;
}

// Splits at commas into at most `maxColumns` columns (no quoting).
std::vector<std::string> SplitColumns(const std::string& line, int maxColumns) {
  std::vector<std::string> columns;
  size_t start = 0;
  // At the limit the rest of the line is dropped: "a,b,c" with a limit of 2 gives "a" and "b". A
  // trailing comma below the limit still yields a last, empty column.
  while (static_cast<int>(columns.size()) < maxColumns) {
    size_t comma = line.find(',', start);
    if (comma == std::string::npos) {
      columns.push_back(line.substr(start));
      break;
    }
    columns.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  return columns;
}

void PartMappingReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // The search goes on behind the inserted text, so a replacement that itself contains `from` is
    // not expanded again and the loop ends.
    pos += to.size();
  }
}

// A value as "%g", or as "%.2f" when `twoDecimals`.
std::string PartMappingFormat(bool twoDecimals, double value) {
  // A finite double has at most 309 digits before the point, so "%.2f" fits the buffer. "%g" keeps
  // six significant digits: 1234567 becomes "1.23457e+06", and its small e is not taken for a
  // parameter letter.
  char buffer[512];
  if (twoDecimals) {
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
  } else {
    std::snprintf(buffer, sizeof buffer, "%g", value);
  }
  return buffer;
}

// Reads the mapping rows of a line file into the map (later rows of a key
// replace earlier ones).
void ReadMappingRows(TableFile& file, std::map<std::string, std::string>* rows) {
  std::string line;
  // Comment lines count towards the limit as well. Rows are stored as whole lines and split at
  // look-up, so a row with too few columns is noticed only there.
  for (int n = 0; n < kMaxTableRows && file.ReadLine(line); ++n) {
    if (IsCommentLine(line)) continue;
    (*rows)[MappingKey(line)] = line;
  }
}

// ---- The expression reader.

class ExpressionReader {
 public:
  // Holds a view only, so the text must outlive the reader. The methods form a recursive descent:
  // Sum calls Product, Product calls Unary, and Primary goes back to Sum for a parenthesis.
  explicit ExpressionReader(std::string_view text) : text_(text) {}

  bool Read(double* value) {
    if (!Sum(value, 0)) return false;
    SkipBlanks();
    // Text left over after a complete sum makes the whole expression invalid, so "2 3" fails
    // instead of giving 2.
    return pos_ == text_.size() && std::isfinite(*value);
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  // On true, pos_ stands on the character itself, past any blanks; the callers rely on this when
  // they consume it with pos_++.
  bool Peek(char c) {
    SkipBlanks();
    return pos_ < text_.size() && text_[pos_] == c;
  }

  // Works from left to right: "10-4-3" goes from 10 to 6 to 3. Each operand is a full product,
  // which gives * and / their precedence.
  bool Sum(double* value, int depth) {
    if (!Product(value, depth)) return false;
    for (;;) {
      if (Peek('+') || Peek('-')) {
        char op = text_[pos_++];
        double rhs = 0.0;
        if (!Product(&rhs, depth)) return false;
        *value = op == '+' ? *value + rhs : *value - rhs;
      } else {
        return true;
      }
    }
  }

  bool Product(double* value, int depth) {
    if (!Unary(value, depth)) return false;
    for (;;) {
      if (Peek('*') || Peek('/')) {
        char op = text_[pos_++];
        double rhs = 0.0;
        if (!Unary(&rhs, depth)) return false;
        if (op == '/') {
          // A zero divisor fails the whole expression, not just this term.
          if (rhs == 0.0) return false;
          *value /= rhs;
        } else {
          *value *= rhs;
        }
      } else {
        return true;
      }
    }
  }

  bool Unary(double* value, int depth) {
    // Every recursion, through a sign or a parenthesis, passes here with a raised depth, so this
    // one test bounds the stack use for hostile nesting such as thousands of "(".
    if (depth > kMaxExpressionDepth) return false;
    if (Peek('+') || Peek('-')) {
      char op = text_[pos_++];
      // Signs may be repeated and may follow an operator, which lets negative figure values be
      // inserted without parentheses: "5--3" is 8.
      if (!Unary(value, depth + 1)) return false;
      if (op == '-') *value = -*value;
      return true;
    }
    return Primary(value, depth);
  }

  bool Primary(double* value, int depth) {
    SkipBlanks();
    if (pos_ >= text_.size()) return false;
    if (text_[pos_] == '(') {
      ++pos_;
      // ResolveMappingLetters wraps each text in parentheses, so a reference to an empty parameter
      // arrives here as "()".
      if (Peek(')')) {  // an empty parameter stands for 0
        ++pos_;
        *value = 0.0;
        return true;
      }
      if (!Sum(value, depth + 1)) return false;
      if (!Peek(')')) return false;
      ++pos_;
      return true;
    }
    return Number(value);
  }

  // Digits with an optional fraction and exponent (no "inf", "nan" or hex).
  bool Number(double* value) {
    size_t start = pos_;
    size_t p = pos_;
    auto digits = [&] {
      size_t s = p;
      while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') ++p;
      return p - s;
    };
    // Digits before and after the point are counted together, so "5." and ".5" are numbers while a
    // lone "." is not.
    size_t n = digits();
    if (p < text_.size() && text_[p] == '.') {
      ++p;
      n += digits();
    }
    if (n == 0) return false;
    if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
      size_t q = p;
      ++p;
      if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
      // With "2e" the number ends before the e; the letter stays unread and Read then rejects the
      // text.
      if (digits() == 0) p = q;  // not an exponent
    }
    double v = 0.0;
    // from_chars does not depend on the locale and must consume exactly the span found above. A
    // number out of range, such as "1e999", is refused.
    auto result = std::from_chars(text_.data() + start, text_.data() + p, v, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != text_.data() + p) return false;
    pos_ = p;
    *value = v;
    return true;
  }

  std::string_view text_;
  // Index of the next unread character; it moves only forward.
  size_t pos_ = 0;
};

// ---- The part-code conversion table.

struct BuzaiConvState {
  // Whole lines under their trimmed code.
  std::map<std::string, std::string> rows;
  // Tells that loading was attempted, not that a file was opened.
  bool loaded = false;
};

// The one table state of the process. VamoBuzaiConvTable has no data of its own, so each object of
// that class works on these rows.
BuzaiConvState& ConvState() {
  static BuzaiConvState state;
  return state;
}

// A capital anywhere marks a parameter as still referring to another one. This includes the E of
// "1E5", so exponents in parameter columns have to be written with a small e.
bool HasCapitalLetter(const std::string& text) {
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

}  // namespace

bool ParsePartMappingLine(const std::string& line, PartMappingEntry* entry) {
  std::vector<std::string> columns = SplitColumns(line, kMappingColumns);
  if (static_cast<int>(columns.size()) < kMappingMinColumns) return false;
  // Only the code is trimmed; the name and the expressions keep their blanks.
  entry->code = MappingKey(line);
  entry->partNumber = ToInt(columns[1]);
  entry->name = columns[2];
  entry->rotationMode = ToInt(columns[3]);
  for (int i = 0; i < 3; ++i) entry->angles[i] = ToDouble(columns[4 + i]);
  for (int i = 0; i < 3; ++i) entry->offsets[i] = columns[7 + i];
  entry->variant = ToInt(columns[10]);
  for (int i = 0; i < kMappingParameterCount; ++i) {
    // Parameter A is column index 11. A row of 13 columns therefore fills A and B and leaves C to
    // Z empty.
    size_t column = static_cast<size_t>(kMappingMinColumns + i);
    entry->parameters[i] = column < columns.size() ? columns[column] : std::string();
  }
  return true;
}

bool EvaluateMappingExpression(std::string_view text, double* value) {
  *value = 0.0;
  // The value is already 0 at this point, so each failing path leaves 0 behind.
  if (text.size() > kMaxExpressionLength) return false;
  double v = 0.0;
  ExpressionReader reader(text);
  if (!reader.Read(&v)) return false;
  *value = v;
  return true;
}

std::string ReplaceMappingPlaceholders(const std::string& text, const MappingFigureValues& part,
                                       bool twoDecimalValues) {
  std::string out = text;
  char key[32];
  // These numbers have one digit, so "\12" is read as "\1" followed by a 2.
  for (int n = 1; n <= 8; ++n) {
    std::snprintf(key, sizeof key, "\\%d", n);
    PartMappingReplaceAll(out, key, PartMappingFormat(false, part.parameters[n - 1]));
  }
  // Longer numbers first, so that "&12" is never read as "&1" and a 2.
  for (int n = 16; n >= 1; --n) {
    std::snprintf(key, sizeof key, "&%d", n);
    // Values go in without parentheses. With -3 for "&1" and two decimals, "5-&1" becomes
    // "5--3.00", which the expression reader takes as 8.
    PartMappingReplaceAll(out, key, PartMappingFormat(twoDecimalValues, part.values[n - 1]));
  }
  // Counts down for the same reason as the part values. A number above the count, such as "#3"
  // with two sizes, stays in the text and makes the expression impossible to evaluate.
  for (size_t n = part.pipeSizes.size(); n >= 1; --n) {
    std::snprintf(key, sizeof key, "#%zu", n);
    PartMappingReplaceAll(out, key, PartMappingFormat(false, part.pipeSizes[n - 1]));
  }
  // The letter behind the number ends it, so "$1W" cannot match inside "$12W" and the order does
  // not matter.
  for (size_t n = 1; n <= part.ductSizes.size(); ++n) {
    std::snprintf(key, sizeof key, "$%zuW", n);
    PartMappingReplaceAll(out, key, PartMappingFormat(false, part.ductSizes[n - 1].first));
    std::snprintf(key, sizeof key, "$%zuH", n);
    PartMappingReplaceAll(out, key, PartMappingFormat(false, part.ductSizes[n - 1].second));
  }
  for (size_t n = 1; n <= part.refrigerantSizes.size(); ++n) {
    std::snprintf(key, sizeof key, "$%zuG", n);
    PartMappingReplaceAll(out, key, PartMappingFormat(false, part.refrigerantSizes[n - 1].first));
    std::snprintf(key, sizeof key, "$%zuL", n);
    PartMappingReplaceAll(out, key, PartMappingFormat(false, part.refrigerantSizes[n - 1].second));
  }
  return out;
}

int ResolveMappingLetters(const std::string parameters[kMappingParameterCount], double values[kMappingParameterCount]) {
  // Zeroed first, so a return of 0 leaves all values at 0.
  for (int i = 0; i < kMappingParameterCount; ++i) values[i] = 0.0;
  std::vector<std::string> texts(parameters, parameters + kMappingParameterCount);
  for (const std::string& t : texts) {
    if (t.size() > kMaxExpressionLength) return 0;
  }
  // Each round puts the finished texts into the others until a round finishes no further one. With
  // A "B+1", B "2*C" and C "3", round 1 turns B into "2*(3)", round 2 turns A into "(2*(3))+1",
  // and the values are A 7, B 6, C 3.
  int previous = kMappingParameterCount;
  for (;;) {
    int unresolved = 0;
    for (int j = 0; j < kMappingParameterCount; ++j) {
      if (HasCapitalLetter(texts[static_cast<size_t>(j)])) {
        ++unresolved;
        continue;
      }
      const std::string letter(1, static_cast<char>('A' + j));
      // The parentheses keep the precedence: A "B*2" with B "1+3" becomes "(1+3)*2", which is 8
      // and not 7.
      const std::string replacement = "(" + texts[static_cast<size_t>(j)] + ")";
      for (std::string& t : texts) {
        size_t count = 0;
        for (size_t pos = t.find(letter); pos != std::string::npos; pos = t.find(letter, pos + 1)) ++count;
        if (count == 0) continue;
        // Each replaced letter adds the replacement's length less one. The size is checked before
        // the text grows, so letters that double one another cannot exhaust memory.
        if (t.size() + count * (replacement.size() - 1) > kMaxExpressionLength) return 0;
        PartMappingReplaceAll(t, letter, replacement);
      }
    }
    // No progress since the last round. Letters still left then form or depend on a cycle, as with
    // A "B" and B "A"; with none left the texts are ready.
    if (unresolved == previous) {
      if (unresolved > 0) return 0;
      break;
    }
    previous = unresolved;
  }
  for (int i = 0; i < kMappingParameterCount; ++i) {
    const std::string& t = texts[static_cast<size_t>(i)];
    if (t.empty()) continue;
    double v = 0.0;
    // A text that cannot be evaluated, such as "1/0", leaves 0 and does not turn the result into a
    // failure.
    if (EvaluateMappingExpression(t, &v)) values[i] = v;
  }
  return 1;
}

bool VamoBuzaiConvTable::Load(int index, const std::string& path) {
  if (index < 0 || index > 2) return false;
  TableFile file;
  if (path.empty() || !file.OpenPath(path.c_str())) return false;
  // Adds to the rows already there; only ResetBuzaiConvTable empties them.
  ReadMappingRows(file, &ConvState().rows);
  return true;
}

bool VamoBuzaiConvTable::FindUnit(const std::string& code, BuzaiConvUnit* unit) const {
  const auto& rows = ConvState().rows;
  auto it = rows.find(code);
  if (it == rows.end()) return false;
  // The row is split on each look-up, and the unit stays untouched when it has too few columns.
  return ParsePartMappingLine(it->second, unit);
}

VamoBuzaiConvTable& GetBuzaiConvTable() {
  static VamoBuzaiConvTable table;
  return table;
}

void LoadBuzaiConvTableOnce() {
  BuzaiConvState& state = ConvState();
  if (state.loaded) return;
  // Set before reading, so files that do not open are not tried again for every conversion.
  state.loaded = true;
  for (int i = 0; i < 3; ++i) {
    GetBuzaiConvTable().Load(i, GetTableFilePath(kFolderSystemTables, kBuzaiConvFiles[i]));
  }
}

void ResetBuzaiConvTable() {
  BuzaiConvState& state = ConvState();
  state.rows.clear();
  state.loaded = false;
}

const char* GetCategoryFileName(const std::string& classification, const std::string& code) {
  if (code.empty()) return nullptr;
  // Any other classification text selects the first table of the discipline. Only a capital S or A
  // at the start of the code has tables.
  const bool second = classification == Jp("分類②");
  if (code[0] == 'S') return second ? "ConvKiroCategoryS2.tb" : "ConvKiroCategoryS1.tb";
  if (code[0] == 'A') return second ? "ConvKiroCategoryA2.tb" : "ConvKiroCategoryA1.tb";
  return nullptr;
}

// ---- The converter's operations.

void EquipmentConverter::PrepareEquipmentConversion() {
  m_equipmentConverted = 0;
  m_equipmentPartial = 0;
  m_equipmentFailed = 0;
  // An empty map makes ReadMappingEntry read the file again, so each conversion sees the current
  // conveyance table, while the equipment table stays loaded.
  m_conveyanceMappingLines.clear();
  LoadBuzaiConvTableOnce();
  m_fillColorCeramic = 172;
  GetIniInt("CGFillColorCeramic", m_fillColorCeramic);
  m_fillColorNozzle = 173;
  GetIniInt("CGFillColorNozzle", m_fillColorNozzle);
  m_fillColorOther = 171;
  GetIniInt("CGFillColorKikiEtc", m_fillColorOther);
}

int EquipmentConverter::ReadMappingEntry(const MappingFigureValues& part, MappingEntryValues* entry) {
  if (part.mainCode.empty()) {
    AddConversionMessage(
        JpEn("読み込めない搬送部材がありました", "There are duct/pipe parts which could not be converted."));
    return 0;
  }
  if (m_conveyanceMappingLines.empty()) {
    TableFile file;
    if (!file.Open(kFolderSystemTables, kConveyanceMappingFile)) {
      AddConversionMessage(JpEn("マッピング用定義ファイル(table/KiroBuzaiMappingP.tb)を開くことができませんでした",
                                "Could not open the mapping file(table/KiroBuzaiMappingP.tb)."));
      return 0;
    }
    ReadMappingRows(file, &m_conveyanceMappingLines);
  }
  auto it = m_conveyanceMappingLines.find(part.mainCode);
  // A code without a row gives 0 without a message.
  if (it == m_conveyanceMappingLines.end()) return 0;
  PartMappingEntry row;
  if (!ParsePartMappingLine(it->second, &row)) return 0;
  entry->partNumber = row.partNumber;
  entry->name = row.name;
  entry->rotationMode = row.rotationMode;
  for (int i = 0; i < 3; ++i) entry->angles[i] = row.angles[i];
  entry->variant = row.variant;
  // The plain columns are already in the entry here, so after a 0 its contents are incomplete and
  // must not be used.
  return ExpandMappingExpressions(part, row.offsets, row.parameters, &entry->offset, entry->values) ? 1 : 0;
}

int EquipmentConverter::FindEquipmentMapping(const std::string& code, PartMappingEntry* entry) {
  if (code.empty()) {
    AddConversionMessage(
        JpEn("読み込めない機器・器具がありました", "There are equipment which could not be converted."));
    return 0;
  }
  return FindBuzaiConvUnit(code, entry);
}

int EquipmentConverter::FindBuzaiConvUnit(const std::string& code, PartMappingEntry* entry) {
  BuzaiConvUnit unit;
  if (!GetBuzaiConvTable().FindUnit(code, &unit)) return 0;
  *entry = unit;
  return 1;
}

bool EquipmentConverter::ExpandMappingExpressions(const MappingFigureValues& part, const std::string offsets[3],
                                                  const std::string parameters[26], FPoint* offset, double values[26]) {
  std::string texts[kMappingParameterCount];
  // Part values enter the parameters with two decimals but the offsets below with "%g".
  for (int i = 0; i < kMappingParameterCount; ++i) texts[i] = ReplaceMappingPlaceholders(parameters[i], part, true);
  int failedOffsets = 0;
  double* coordinates[3] = {&offset->x, &offset->y, &offset->z};
  for (int i = 0; i < 3; ++i) {
    // Parameter letters are not resolved in offsets, so an offset such as "A+1" fails.
    std::string text = ReplaceMappingPlaceholders(offsets[i], part, false);
    // An empty offset column is no offset, like an empty parameter.
    if (Trim(text).empty()) {
      *coordinates[i] = 0.0;
    } else if (!EvaluateMappingExpression(text, coordinates[i])) {
      ++failedOffsets;
    }
  }
  if (ResolveParameterLetters(texts, values) == 0) {
    AddConversionMessage(JpEn("パラメトリック部材（搬送部材）の作成に失敗しました。パラメータの値が不正です",
                              "Failed to create parametric duct/pipe parts. Parametric values are invalid."));
    return false;
  }
  // Failed offsets are reported only after the parameters, so a row with both faults gives just
  // the parameter message.
  if (failedOffsets > 0) {
    AddConversionMessage(JpEn("搬送部材の領域ボックスの作成に失敗しました",
                              "Failed to create existing-region-box figures for duct/pipe parts."));
    return false;
  }
  return true;
}

int EquipmentConverter::ResolveParameterLetters(const std::string parameters[26], double values[26]) {
  return ResolveMappingLetters(parameters, values);
}

int EquipmentConverter::ReadCategoryEntry(const std::string& classification, const std::string& code, int values[3]) {
  const char* name = GetCategoryFileName(classification, code);
  if (name == nullptr) return 0;
  TableFile file;
  if (!file.Open(kFolderSystemTables, name)) return 0;
  if (code.size() < 5) return 0;  // no three-character key
  // Characters 3 to 5 of the code form the key: "SXABC01" looks for rows that start with "ABC".
  const std::string key = code.substr(2, 3);
  std::string line;
  for (int n = 0; n < kMaxTableRows && file.ReadLine(line); ++n) {
    if (IsCommentLine(line) || line.compare(0, 3, key) != 0) continue;
    int found = 0;
    for (int i = 0; i < 3; ++i) {
      std::string field;
      if (!GetCsvData2(line, i + 2, &field)) continue;
      values[i] = ToInt(field);
      ++found;
    }
    // The first row with the key decides, even when it lacks a number; values already read from it
    // stay in the array.
    return found == 3 ? 1 : 0;
  }
  return 0;
}
