#pragma once
// The application's pen-width and line-pattern tables.
//
// Entities carry a style word: the line pattern number 1..32 in its low
// byte and the pen number 1..16 in the next byte (0 = take the layer's).
// These tables say what the numbers stand for: a pen is a printed width in
// millimetres with a name, a line pattern a named dash sequence.
//
// The CAD family's "penwidth.tb" and "linepattern.tb" have a format not
// known here: a table starts with the built-in values of docs/design.md
// ("Tables of the CAD family"), which the program's own files of those
// names replace at start (app/drawing_table_files.h). The process keeps one pair
// of tables for the whole program (ApplicationPenWidth,
// ApplicationLinePattern) that callers may change; ResetPenTables() puts
// the built-in values back (process reset). Other objects of the classes
// are private copies (a canvas's print tables, a test's table).
//
// The 2D canvas reads the tables in one of two modes. In display mode (the
// program's tables, and every table as it is made) a pen is a width in
// screen pixels and a dash a length in screen pixels, taken from the
// printed millimetres at 96 pixels an inch (docs/design.md, "Tables of the
// CAD family"). In print mode they are the millimetres times a factor
// (operator*=): a window canvas's print-pen copies multiply them by the
// canvas's pixels per millimetre. Numbers the canvas may ask beyond the
// tables (pens 17..29, patterns 33..44) are width 0 and solid.
//
// UI thread only.
#include <string>

constexpr int kPenCount = 16;          // pen numbers 1..16
constexpr int kLinePatternCount = 32;  // line pattern numbers 1..32
constexpr int kLinePatternMaxDashes = 11;

// Modes of the tables.
constexpr int kPenModePrint = 0;
constexpr int kPenModeDisplay = 1;
// Screen pixels of a millimetre in display mode (96 pixels an inch).
constexpr double kDisplayPixelsPerMillimetre = 96.0 / 25.4;

class PenWidth {
 public:
  PenWidth();  // the built-in widths

  // The printed width of a pen in millimetres; 0 outside 1..16.
  double GetPrintWidth(int pen) const;
  // Changes one pen's printed width; ignored outside 1..16 or for a width
  // that is negative or not finite.
  void SetPrintWidth(int pen, double width);
  // The pen's name ("0.25mm" style, Shift-JIS); empty outside 1..16.
  std::string GetWidthName(int pen) const;
  // The pen among first..last (clipped to 1..16) whose printed width is
  // nearest to the width (absolute difference; on a tie the lower number).
  // -1 when the range is empty or the width is not a finite number.
  int FindNearOfPrint(double width, int first, int last) const;
  // Puts the built-in widths back, in display mode with factor 1.
  void Reset();

  // kPenModeDisplay or kPenModePrint; other values are ignored.
  void SetMode(int mode);
  int GetMode() const { return mode_; }
  // Multiplies the print-mode values by the factor (a positive finite
  // one; others are ignored).
  PenWidth& operator*=(double factor);
  // The width the canvas draws a pen with: display mode its screen pixels
  // (GetDisplayWidth), print mode its millimetres times the factor; 0
  // outside 1..16.
  double GetWidth(int pen) const;
  // The pen's screen pixels: its millimetres at 96 pixels an inch,
  // truncated; 0 outside 1..16.
  int GetDisplayWidth(int pen) const;

 private:
  double width_[kPenCount + 1];  // [0] unused
  int mode_ = kPenModeDisplay;
  double factor_ = 1.0;
};

// One line pattern: dash lengths in millimetres, drawn and skipped pieces
// alternating from a drawn one, ending at the first 0 or after 11 entries;
// a first entry of 0 is a solid line.
struct LinePatternDef {
  std::string name;  // Shift-JIS
  double dashes[kLinePatternMaxDashes] = {};
};

class LinePattern {
 public:
  LinePattern();  // the built-in patterns

  // The pattern of a number; number 1 (solid) outside 1..32.
  const LinePatternDef& GetPattern(int number) const;
  // The pattern's name; empty outside 1..32.
  std::string GetPatternName(int number) const;
  // The number of dash entries before the first 0 (0 for a solid line).
  int GetDashCount(int number) const;
  // Changes one pattern; ignored outside 1..32. Negative or non-finite
  // dash entries end the sequence there.
  void SetPattern(int number, const LinePatternDef& pattern);
  // The first pattern among first..last (clipped to 1..32) with exactly
  // this name (case-sensitive); 0 when none.
  int FindByName(const std::string& name, int first, int last) const;
  // The pattern among first..last (clipped to 1..32) whose dash sequence
  // is nearest to the given one (count entries, drawn first; count 0 or a
  // null list is a solid line). Sequences are compared piece by piece over
  // one period of the longer of the two, a missing piece counting as 0;
  // on a tie the lower number. -1 when the range is empty.
  int FindNear(const double* dashes, int count, int first, int last) const;
  // Puts the built-in patterns back, in display mode with factor 1.
  void Reset();

  // kPenModeDisplay or kPenModePrint; other values are ignored.
  void SetMode(int mode);
  int GetMode() const { return mode_; }
  // Multiplies the print-mode lengths by the factor (a positive finite
  // one; others are ignored).
  LinePattern& operator*=(double factor);
  // The dash lengths the canvas lays a line out with, into out[0..10]:
  // display mode screen pixels (each dash's millimetres at 96 pixels an
  // inch, truncated, at least 1), print mode the millimetres times the
  // factor; the entries after the sequence are 0, and a solid line (or a
  // number outside 1..32) is all 0. Answers the count of dashes.
  int GetPattern(int number, double out[kLinePatternMaxDashes]) const;
  // The same dashes as angles (radians) along a circle whose radius is
  // halfSizePixels pixels: each length divided by the radius. A radius
  // that is not positive gives a solid line.
  int GetPattern(int number, double halfSizePixels, double out[kLinePatternMaxDashes]) const;

 private:
  LinePatternDef pattern_[kLinePatternCount + 1];  // [0] unused
  int mode_ = kPenModeDisplay;
  double factor_ = 1.0;
};

// The program's tables (what "penwidth.tb" and "linepattern.tb" would hold).
PenWidth& ApplicationPenWidth();
LinePattern& ApplicationLinePattern();

// Puts both program tables back to their built-in values (process reset).
void ResetPenTables();
