/*
 * Turns the colour, line pattern, pen width and plotter tables into tab-separated text and back.
 * Each reader gets its lines from TableFilesReadLines, splits them with TableFilesFields, checks
 * each value and fills a copy that replaces the real table only after the last line has passed.
 * Lines may come in any order; a number without a line keeps its present value, and of two lines
 * for one number the later wins. Each writer prints the whole table into an AtomicFile and returns
 * what Commit says. LoadDrawingTables and SaveDrawingTables move the program's three tables, while
 * the plot classes hold their own values and are loaded and saved one by one.
 */
#include "app/drawing_table_files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace {

// Headers are compared as whole lines, number included, so changing one makes files written with
// the old text unreadable.
constexpr char kTableFilesColorHeader[] = "VamoColorTable 1";
constexpr char kTableFilesPatternHeader[] = "VamoLinePatternTable 1";
constexpr char kTableFilesPenHeader[] = "VamoPenWidthTable 1";
constexpr char kTableFilesPlotPatternHeader[] = "VamoPlotLinePatternTable 1";
constexpr char kTableFilesPlotPenHeader[] = "VamoPlotPenWidthTable 1";
// No table of these is anywhere near this size; a bigger file is not ours.
constexpr size_t kTableFilesLimit = 1 << 20;

// The file's lines after its header; false when it cannot be read or the
// header is another one.
bool TableFilesReadLines(const std::string& path, const char* header, std::vector<std::string>* lines) {
  std::string bytes;
  if (!ReadFileBytes(path, &bytes, kTableFilesLimit)) return false;
  std::istringstream stream(bytes);
  std::string line;
  // An empty file has no first line and fails here.
  if (!std::getline(stream, line)) return false;
  // A file saved with CR LF line ends still matches its header, because getline leaves the CR at
  // the end.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line != header) return false;
  lines->clear();
  while (std::getline(stream, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are dropped, so a file with nothing but its header gives an empty list, which
    // the readers accept as a table without changes.
    if (!line.empty()) lines->push_back(line);
  }
  return true;
}

// Splits at tabs.
std::vector<std::string> TableFilesFields(const std::string& line) {
  // A line with n tabs gives n + 1 fields, empty ones included: "3", tab, tab, "Dash" splits into
  // "3", "" and "Dash". The readers' exact field counts depend on that.
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

// Takes a whole decimal number only: strtol stops at the first character it cannot use, so "12x"
// leaves end at 'x' and fails.
bool TableFilesInt(const std::string& text, int* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // A number too large for long comes back as LONG_MAX or LONG_MIN, which this range also refuses,
  // so errno needs no look and the cast to int loses nothing.
  if (*end != '\0' || parsed < -1000000 || parsed > 1000000) return false;
  *value = static_cast<int>(parsed);
  return true;
}

bool TableFilesDouble(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // strtod accepts "inf" and "nan" and turns "1e999" into infinity; isfinite refuses all three.
  if (*end != '\0' || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

// The name is appended as it is, so registry string 11 has to end with its own separator.
std::string TableFilesFolderPath(const char* fileName) { return RegCtrl::GetRegString(11) + fileName; }

}  // namespace

ColorTable ColorTable::FromPalette() {
  ColorTable table;
  for (int n = 0; n < kPaletteSize; ++n) table.colors[n] = ColorPalette::GetRenderColor(n);
  return table;
}

void ColorTable::ToPalette() const {
  for (int n = 0; n < kPaletteSize; ++n) ColorPalette::SetRenderColor(n, colors[n]);
}

// Compares the full 32-bit values, although a file keeps only the low 24 bits of each colour.
bool ColorTable::operator==(const ColorTable& other) const {
  for (int n = 0; n < kPaletteSize; ++n)
    if (colors[n] != other.colors[n]) return false;
  return true;
}

std::string DrawingTablePath(const char* fileName) { return TableFilesFolderPath(fileName); }

bool WriteColorTable(const std::string& path, const ColorTable& table) {
  AtomicFile file;
  if (!file.Open(path.c_str(), true)) return false;
  std::fprintf(file.Stream(), "%s\n", kTableFilesColorHeader);
  for (int n = 0; n < kPaletteSize; ++n) {
    // The file has the usual RRGGBB order, the reverse of the 0x00BBGGRR value in memory: colour 5
    // holding 0x0000FF (red) is written as 5, tab, FF0000.
    const uint32_t c = table.colors[n] & 0xFFFFFF;
    std::fprintf(file.Stream(), "%d\t%02X%02X%02X\n", n, RenderColorRed(c), RenderColorGreen(c), RenderColorBlue(c));
  }
  return file.Commit();
}

bool ReadColorTable(const std::string& path, ColorTable* table) {
  std::vector<std::string> lines;
  if (!TableFilesReadLines(path, kTableFilesColorHeader, &lines)) return false;
  ColorTable read = *table;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = TableFilesFields(line);
    int number = 0;
    if (fields.size() != 2 || !TableFilesInt(fields[0], &number) || number < 0 || number >= kPaletteSize) return false;
    // The length is checked first, so a short form such as "FFF" is refused and not read as a dark
    // blue.
    if (fields[1].size() != 6) return false;
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(fields[1].c_str(), &end, 16);
    if (*end != '\0') return false;
    // For "FF8000" the shifts and the uint8_t casts give red 0xFF, green 0x80 and blue 0x00.
    read.colors[number] =
        MakeRenderColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
  }
  *table = read;
  return true;
}

// Each line holds the number, the dash lengths separated by commas, and the name. A pattern
// without dashes leaves the middle field empty, so there are still three fields.
bool WriteLinePatternTable(const std::string& path, const LinePattern& table) {
  AtomicFile file;
  if (!file.Open(path.c_str(), true)) return false;
  std::fprintf(file.Stream(), "%s\n", kTableFilesPatternHeader);
  for (int n = 1; n <= kLinePatternCount; ++n) {
    const LinePatternDef& pattern = table.GetPattern(n);
    std::fprintf(file.Stream(), "%d\t", n);
    const int count = table.GetDashCount(n);
    // 17 significant digits are enough for a double to read back as the same value.
    for (int i = 0; i < count; ++i) std::fprintf(file.Stream(), "%s%.17g", i ? "," : "", pattern.dashes[i]);
    // A name never holds a line break or a tab of its own.
    std::string name = pattern.name;
    // A tab would make a fourth field and a line break would cut the line in two, and
    // ReadLinePatternTable refuses the whole file for a wrong field count. Only the copy of the
    // name is changed.
    for (char& c : name)
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    std::fprintf(file.Stream(), "\t%s\n", name.c_str());
  }
  return file.Commit();
}

bool ReadLinePatternTable(const std::string& path, LinePattern* table) {
  std::vector<std::string> lines;
  if (!TableFilesReadLines(path, kTableFilesPatternHeader, &lines)) return false;
  LinePattern read = *table;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = TableFilesFields(line);
    int number = 0;
    if (fields.size() != 3 || !TableFilesInt(fields[0], &number) || number < 1 || number > kLinePatternCount)
      return false;
    LinePatternDef pattern;
    pattern.name = fields[2];
    int count = 0;
    std::istringstream dashes(fields[1]);
    std::string dash;
    // An empty field yields no dash at all, which is how a pattern without dashes comes back. In
    // "5,,2" the empty middle piece fails in TableFilesDouble and the file is refused.
    while (std::getline(dashes, dash, ',')) {
      double value = 0.0;
      // The count is tested before the store, so one dash more than kLinePatternMaxDashes refuses
      // the file and never writes past the limit.
      if (count >= kLinePatternMaxDashes || !TableFilesDouble(dash, &value) || value <= 0.0) return false;
      pattern.dashes[count++] = value;
    }
    read.SetPattern(number, pattern);
  }
  *table = read;
  return true;
}

bool WritePenWidthTable(const std::string& path, const PenWidth& table) {
  AtomicFile file;
  if (!file.Open(path.c_str(), true)) return false;
  std::fprintf(file.Stream(), "%s\n", kTableFilesPenHeader);
  for (int pen = 1; pen <= kPenCount; ++pen) std::fprintf(file.Stream(), "%d\t%.17g\n", pen, table.GetPrintWidth(pen));
  return file.Commit();
}

bool ReadPenWidthTable(const std::string& path, PenWidth* table) {
  std::vector<std::string> lines;
  if (!TableFilesReadLines(path, kTableFilesPenHeader, &lines)) return false;
  PenWidth read = *table;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = TableFilesFields(line);
    int pen = 0;
    double width = 0.0;
    // A width of 0 is accepted; only negative and non-finite widths refuse the file.
    if (fields.size() != 2 || !TableFilesInt(fields[0], &pen) || pen < 1 || pen > kPenCount ||
        !TableFilesDouble(fields[1], &width) || width < 0.0)
      return false;
    read.SetPrintWidth(pen, width);
  }
  *table = read;
  return true;
}

// The palette is reached through functions, so its colours pass through a ColorTable and go back
// only after a complete read; the other two are read straight into the application's objects. The
// three results are independent, and the plot tables are not loaded here.
void LoadDrawingTables() {
  ColorTable colors = ColorTable::FromPalette();
  if (ReadColorTable(DrawingTablePath("color.tb"), &colors)) colors.ToPalette();
  (void)ReadLinePatternTable(DrawingTablePath("linepattern.tb"), &ApplicationLinePattern());
  (void)ReadPenWidthTable(DrawingTablePath("penwidth.tb"), &ApplicationPenWidth());
}

// The three writes run before their results are combined; joined directly with &&, a failed colour
// table would keep the other two from being written.
bool SaveDrawingTables() {
  const bool colors = WriteColorTable(DrawingTablePath("color.tb"), ColorTable::FromPalette());
  const bool patterns = WriteLinePatternTable(DrawingTablePath("linepattern.tb"), ApplicationLinePattern());
  const bool pens = WritePenWidthTable(DrawingTablePath("penwidth.tb"), ApplicationPenWidth());
  return colors && patterns && pens;
}

PlotLinePattern::PlotLinePattern(const char* fileName) : m_fileName(fileName) { Reset(); }

void PlotLinePattern::Reset() {
  for (int& type : m_types) type = 0;
}

std::string PlotLinePattern::DefaultPath() const { return DrawingTablePath(m_fileName.c_str()); }

bool PlotLinePattern::Load(const std::string& path) {
  std::vector<std::string> lines;
  if (!TableFilesReadLines(path.empty() ? DefaultPath() : path, kTableFilesPlotPatternHeader, &lines)) return false;
  // Lines go into this copy, so a bad line halfway through leaves m_types as it was. Slot 0 is
  // carried along but no file line can set it, as numbers start at 1.
  int types[kLinePatternCount + 1] = {};
  for (int n = 0; n <= kLinePatternCount; ++n) types[n] = m_types[n];
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = TableFilesFields(line);
    int number = 0;
    int type = 0;
    if (fields.size() != 2 || !TableFilesInt(fields[0], &number) || number < 1 || number > kLinePatternCount ||
        !TableFilesInt(fields[1], &type) || type < 0 || type > kPlotLineTypeMax)
      return false;
    types[number] = type;
  }
  for (int n = 0; n <= kLinePatternCount; ++n) m_types[n] = types[n];
  return true;
}

bool PlotLinePattern::Save(const std::string& path) const {
  AtomicFile file;
  if (!file.Open((path.empty() ? DefaultPath() : path).c_str(), true)) return false;
  std::fprintf(file.Stream(), "%s\n", kTableFilesPlotPatternHeader);
  for (int n = 1; n <= kLinePatternCount; ++n) std::fprintf(file.Stream(), "%d\t%d\n", n, m_types[n]);
  return file.Commit();
}

int PlotLinePattern::GetLineType(int number) const {
  return number >= 1 && number <= kLinePatternCount ? m_types[number] : 0;
}

void PlotLinePattern::SetLineType(int number, int type) {
  if (number < 1 || number > kLinePatternCount || type < 0 || type > kPlotLineTypeMax) return;
  m_types[number] = type;
}

// Only the line types count: the pattern names and the file name are left out, so an MHGL and an
// HPGL table with the same types are equal.
bool PlotLinePattern::operator==(const PlotLinePattern& other) const {
  for (int n = 1; n <= kLinePatternCount; ++n)
    if (m_types[n] != other.m_types[n]) return false;
  return true;
}

PlotPenWidth::PlotPenWidth() { Reset(); }

// Clearing m_stored matters as much as the values: it lets the next SetPenWidth fill the plot
// widths again.
void PlotPenWidth::Reset() {
  m_widths = PenWidth();
  for (int pen = 1; pen <= kPenCount; ++pen) {
    m_plotPen[pen] = 1;
    m_width[pen] = m_widths.GetPrintWidth(pen);
  }
  m_stored = false;
}

bool PlotPenWidth::Load(const std::string& path) {
  std::vector<std::string> lines;
  if (!TableFilesReadLines(path.empty() ? DrawingTablePath("plotpenwidth.tb") : path, kTableFilesPlotPenHeader, &lines))
    return false;
  int plotPen[kPenCount + 1] = {};
  double width[kPenCount + 1] = {};
  for (int pen = 1; pen <= kPenCount; ++pen) {
    plotPen[pen] = m_plotPen[pen];
    width[pen] = m_width[pen];
  }
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = TableFilesFields(line);
    int pen = 0;
    int plot = 0;
    double w = 0.0;
    // The fields are pen, plotter pen and width: "3", "2", "0.25" plots pen 3 with plotter pen 2
    // at 0.25 mm.
    if (fields.size() != 3 || !TableFilesInt(fields[0], &pen) || pen < 1 || pen > kPenCount ||
        !TableFilesInt(fields[1], &plot) || plot < 1 || plot > kPlotPenMax || !TableFilesDouble(fields[2], &w) ||
        w < 0.0)
      return false;
    plotPen[pen] = plot;
    width[pen] = w;
  }
  for (int pen = 1; pen <= kPenCount; ++pen) {
    m_plotPen[pen] = plotPen[pen];
    m_width[pen] = width[pen];
  }
  // Set only after the whole file was accepted. From then on SetPenWidth leaves the plot widths
  // alone, even if the file named only some of the pens.
  m_stored = true;
  return true;
}

bool PlotPenWidth::Save(const std::string& path) const {
  AtomicFile file;
  if (!file.Open((path.empty() ? DrawingTablePath("plotpenwidth.tb") : path).c_str(), true)) return false;
  std::fprintf(file.Stream(), "%s\n", kTableFilesPlotPenHeader);
  for (int pen = 1; pen <= kPenCount; ++pen)
    std::fprintf(file.Stream(), "%d\t%d\t%.17g\n", pen, m_plotPen[pen], m_width[pen]);
  return file.Commit();
}

// The table for the names is always replaced, the plot widths only while no file has been loaded.
// Without a loaded file, widths set by SetPlotWidth are overwritten here, so call this first and
// SetPlotWidth afterwards.
void PlotPenWidth::SetPenWidth(const PenWidth& widths) {
  m_widths = widths;
  if (m_stored) return;
  for (int pen = 1; pen <= kPenCount; ++pen) m_width[pen] = widths.GetPrintWidth(pen);
}

int PlotPenWidth::GetPlotPen(int pen) const { return pen >= 1 && pen <= kPenCount ? m_plotPen[pen] : 0; }
double PlotPenWidth::GetPlotWidth(int pen) const { return pen >= 1 && pen <= kPenCount ? m_width[pen] : 0.0; }

void PlotPenWidth::SetPlotPen(int pen, int plotPen) {
  if (pen < 1 || pen > kPenCount || plotPen < 1 || plotPen > kPlotPenMax) return;
  m_plotPen[pen] = plotPen;
}

void PlotPenWidth::SetPlotWidth(int pen, double width) {
  // NaN is not less than 0, so the range test alone would let it through; isfinite stops it.
  if (pen < 1 || pen > kPenCount || !std::isfinite(width) || width < 0.0) return;
  m_width[pen] = width;
}

// m_widths and m_stored are not compared, so a loaded table equals a fresh one with the same pens
// and widths.
bool PlotPenWidth::operator==(const PlotPenWidth& other) const {
  for (int pen = 1; pen <= kPenCount; ++pen)
    if (m_plotPen[pen] != other.m_plotPen[pen] || m_width[pen] != other.m_width[pen]) return false;
  return true;
}
