#pragma once
// The application's pen-width and line-pattern tables.
//
// Entities carry a style word: the line pattern number 1..32 in its low
// byte and the pen number 1..16 in the next byte (0 = take the layer's).
// These tables say what the numbers stand for: a pen is a printed width in
// millimetres with a name, a line pattern a named dash sequence.
//
// The CAD family's "penwidth.tb" and "linepattern.tb" have a format not
// known here and are not read: a table starts with the built-in values of
// docs/design.md ("Tables of the CAD family"). The process keeps one pair
// of tables for the whole program (ApplicationPenWidth,
// ApplicationLinePattern) that callers may change; ResetPenTables() puts
// the built-in values back (process reset). Other objects of the classes
// are private copies (a canvas's print tables, a test's table).
//
// UI thread only.
#include <string>

constexpr int kPenCount = 16;          // pen numbers 1..16
constexpr int kLinePatternCount = 32;  // line pattern numbers 1..32
constexpr int kLinePatternMaxDashes = 11;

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
  // Puts the built-in widths back.
  void Reset();

 private:
  double width_[kPenCount + 1];  // [0] unused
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
  // Puts the built-in patterns back.
  void Reset();

 private:
  LinePatternDef pattern_[kLinePatternCount + 1];  // [0] unused
};

// The program's tables (what "penwidth.tb" and "linepattern.tb" would hold).
PenWidth& ApplicationPenWidth();
LinePattern& ApplicationLinePattern();

// Puts both program tables back to their built-in values (process reset).
void ResetPenTables();
