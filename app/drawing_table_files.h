#pragma once
// The drawing tables of the program in the table folder (registry string
// 11): "color.tb" (the colour palette), "linepattern.tb" (the line
// patterns) and "penwidth.tb" (the pen widths), and the plot tables of the
// plot settings beside them.
//
// The files are this program's own text forms (docs/design.md, "Tables of
// the CAD family"): a header line, then one line per number. They are
// written whole (a temporary file renamed over the old one) and read
// whole: a file that is missing, has another header or holds a damaged
// line changes nothing, so a table of another program in the folder never
// half-replaces the built-in values.
//
// UI thread only.
#include <cstdint>
#include <string>

#include "handover/pen_tables.h"
#include "platform/color_palette.h"

// A copy of the colour palette's 300 colours (0x00BBGGRR).
struct ColorTable {
  uint32_t colors[kPaletteSize] = {};
  // The program's palette as it is now / into the program's palette.
  static ColorTable FromPalette();
  void ToPalette() const;
  bool operator==(const ColorTable& other) const;
};

// The files' names in the table folder.
std::string DrawingTablePath(const char* fileName);

// One table to or from a file; true when the whole file was written or
// read (on false the table is unchanged).
bool WriteColorTable(const std::string& path, const ColorTable& table);
bool ReadColorTable(const std::string& path, ColorTable* table);
bool WriteLinePatternTable(const std::string& path, const LinePattern& table);
bool ReadLinePatternTable(const std::string& path, LinePattern* table);
bool WritePenWidthTable(const std::string& path, const PenWidth& table);
bool ReadPenWidthTable(const std::string& path, PenWidth* table);

// The program's three tables from "color.tb", "linepattern.tb" and
// "penwidth.tb" (start-up); each missing or foreign file leaves its table
// built-in. / The three written there; true when all three were written.
void LoadDrawingTables();
bool SaveDrawingTables();

// The plotter tables: the line type a plotter draws each line pattern with
// (one table for each of the two plotter languages) and the plotter pen
// and width of each pen. Each names its patterns or pens after the
// program's tables (SetLinePattern, SetPenWidth) and keeps its own file in
// the table folder.
constexpr int kPlotLineTypeMax = 8;  // plotter line types 0 (solid) .. 8
constexpr int kPlotPenMax = 8;       // plotter pens 1..8

class PlotLinePattern {
 public:
  explicit PlotLinePattern(const char* fileName);
  // Every pattern drawn solid.
  void Reset();
  // The default file (empty name) or the named one; false leaves the
  // table as it was.
  bool Load(const std::string& path = std::string());
  bool Save(const std::string& path = std::string()) const;
  // The names the dialog shows come from these patterns.
  void SetLinePattern(const LinePattern& patterns) { m_patterns = patterns; }
  const LinePattern& Patterns() const { return m_patterns; }
  // The plotter line type of pattern 1..32 (0 outside); a type outside
  // 0..kPlotLineTypeMax or a number outside 1..32 changes nothing.
  int GetLineType(int number) const;
  void SetLineType(int number, int type);
  bool operator==(const PlotLinePattern& other) const;

 private:
  std::string DefaultPath() const;
  std::string m_fileName;
  LinePattern m_patterns;
  int m_types[kLinePatternCount + 1] = {};
};

// The MHGL and HPGL tables ("plotlinepattern_mhgl.tb", "..._hpgl.tb").
class PlotLinePattern_MHGL : public PlotLinePattern {
 public:
  PlotLinePattern_MHGL() : PlotLinePattern("plotlinepattern_mhgl.tb") {}
};
class PlotLinePattern_HPGL : public PlotLinePattern {
 public:
  PlotLinePattern_HPGL() : PlotLinePattern("plotlinepattern_hpgl.tb") {}
};

// "plotpenwidth.tb": the plotter pen (1..8) and the plotted width (mm) of
// pens 1..16; a new table plots pen n with plotter pen 1 at the pen's own
// printed width (SetPenWidth takes the widths of the table it is given).
class PlotPenWidth {
 public:
  PlotPenWidth();
  void Reset();
  bool Load(const std::string& path = std::string());
  bool Save(const std::string& path = std::string()) const;
  // The names and, for pens never stored, the widths.
  void SetPenWidth(const PenWidth& widths);
  const PenWidth& Widths() const { return m_widths; }
  int GetPlotPen(int pen) const;  // 0 outside 1..16
  double GetPlotWidth(int pen) const;
  // Out-of-range values or pens change nothing.
  void SetPlotPen(int pen, int plotPen);
  void SetPlotWidth(int pen, double width);
  bool operator==(const PlotPenWidth& other) const;

 private:
  PenWidth m_widths;
  int m_plotPen[kPenCount + 1] = {};
  double m_width[kPenCount + 1] = {};
  bool m_stored = false;  // the widths came from the file
};
