/*
 * Holds the built-in pen widths and line patterns and turns them into the sizes a line is drawn
 * with. Both classes store millimetres and apply mode and factor only when a drawing size is asked
 * for, so switching modes loses nothing, and the names and searches depend on neither. The two
 * program tables are function statics built on first use; ResetPenTables refills them in place, so
 * references to them stay valid.
 */
#include "handover/pen_tables.h"

#include <cmath>
#include <cstdio>

namespace {

// Printed widths of the pens 1..16 in millimetres: the usual plotter pen
// steps from fine to bold.
constexpr double kBuiltInWidths[kPenCount + 1] = {0.0,  0.10, 0.13, 0.18, 0.20, 0.25, 0.30, 0.35, 0.40,
                                                  0.50, 0.60, 0.70, 0.80, 1.00, 1.20, 1.40, 2.00};

struct BasePattern {
  const char* name;
  double dashes[6];
};

// The first twelve patterns; 13..22 repeat 2..11 at half size and 23..32
// at double size, so every basic shape exists fine, normal and coarse.
constexpr BasePattern kBasePatterns[12] = {
    {"Solid", {0}},
    {"Dash", {4.0, 1.5}},
    {"Dot", {0.5, 1.0}},
    {"Dash dot", {6.0, 1.0, 0.5, 1.0}},
    {"Dash dot dot", {6.0, 1.0, 0.5, 1.0, 0.5, 1.0}},
    {"Long dash", {12.0, 2.0}},
    {"Short dash", {2.0, 1.0}},
    {"Long dash dot", {15.0, 1.5, 1.0, 1.5}},
    {"Long dash dot dot", {15.0, 1.5, 1.0, 1.5, 1.0, 1.5}},
    {"Fine dot", {0.3, 0.6}},
    {"Wide dash", {8.0, 4.0}},
    {"Wide dot", {0.5, 3.0}},
};

// Maps a number to a base shape and a scale: 13 gives base 2 at half size, {2.0, 0.75} named "Dash
// (fine)", and 23 gives the same base doubled, {8.0, 3.0}. The entries beyond the six of a base
// shape stay 0.
LinePatternDef BuiltInPattern(int number) {
  LinePatternDef def;
  int base = number;
  double factor = 1.0;
  const char* suffix = "";
  if (number >= 13 && number <= 22) {
    base = number - 11;
    factor = 0.5;
    suffix = " (fine)";
  } else if (number >= 23 && number <= 32) {
    base = number - 21;
    factor = 2.0;
    suffix = " (coarse)";
  }
  if (base < 1 || base > 12) base = 1;
  const BasePattern& b = kBasePatterns[base - 1];
  def.name = std::string(b.name) + suffix;
  for (int i = 0; i < 6; ++i) def.dashes[i] = b.dashes[i] * factor;
  return def;
}

bool ValidDash(double d) { return std::isfinite(d) && d > 0.0; }

}  // namespace

// ---- Pens.

PenWidth::PenWidth() { Reset(); }

void PenWidth::Reset() {
  for (int i = 0; i <= kPenCount; ++i) width_[i] = kBuiltInWidths[i];
  mode_ = kPenModeDisplay;
  factor_ = 1.0;
}

void PenWidth::SetMode(int mode) {
  if (mode == kPenModeDisplay || mode == kPenModePrint) mode_ = mode;
}

// Factors accumulate: 2 and then 3 gives 6, until Reset starts again from 1. In display mode the
// factor is kept but has no effect.
PenWidth& PenWidth::operator*=(double factor) {
  if (std::isfinite(factor) && factor > 0.0) factor_ *= factor;
  return *this;
}

double PenWidth::GetWidth(int pen) const {
  if (pen < 1 || pen > kPenCount) return 0.0;
  return mode_ == kPenModeDisplay ? GetDisplayWidth(pen) : width_[pen] * factor_;
}

int PenWidth::GetDisplayWidth(int pen) const {
  if (pen < 1 || pen > kPenCount) return 0;
  return static_cast<int>(width_[pen] * kDisplayPixelsPerMillimetre);
}

double PenWidth::GetPrintWidth(int pen) const { return pen >= 1 && pen <= kPenCount ? width_[pen] : 0.0; }

void PenWidth::SetPrintWidth(int pen, double width) {
  if (pen < 1 || pen > kPenCount || !std::isfinite(width) || width < 0.0) return;
  width_[pen] = width;
}

// Made from the current width at each call, so SetPrintWidth also changes the name.
std::string PenWidth::GetWidthName(int pen) const {
  if (pen < 1 || pen > kPenCount) return std::string();
  char text[32];
  std::snprintf(text, sizeof text, "%.2fmm", width_[pen]);
  return text;
}

int PenWidth::FindNearOfPrint(double width, int first, int last) const {
  if (!std::isfinite(width)) return -1;
  if (first < 1) first = 1;
  if (last > kPenCount) last = kPenCount;
  int best = -1;
  double bestDistance = 0.0;
  for (int pen = first; pen <= last; ++pen) {
    const double d = std::fabs(width - width_[pen]);
    if (best < 0 || d < bestDistance) {
      best = pen;
      bestDistance = d;
    }
  }
  return best;
}

// ---- Line patterns.

LinePattern::LinePattern() { Reset(); }

void LinePattern::Reset() {
  pattern_[0] = LinePatternDef();
  for (int n = 1; n <= kLinePatternCount; ++n) pattern_[n] = BuiltInPattern(n);
  mode_ = kPenModeDisplay;
  factor_ = 1.0;
}

void LinePattern::SetMode(int mode) {
  if (mode == kPenModeDisplay || mode == kPenModePrint) mode_ = mode;
}

LinePattern& LinePattern::operator*=(double factor) {
  if (std::isfinite(factor) && factor > 0.0) factor_ *= factor;
  return *this;
}

int LinePattern::GetPattern(int number, double out[kLinePatternMaxDashes]) const {
  // Cleared first so that the early return below also leaves a solid line in out.
  for (int i = 0; i < kLinePatternMaxDashes; ++i) out[i] = 0.0;
  if (number < 1 || number > kLinePatternCount) return 0;
  const int count = GetDashCount(number);
  for (int i = 0; i < count; ++i) {
    const double mm = pattern_[number].dashes[i];
    if (mode_ == kPenModeDisplay) {
      // A dash never vanishes on the screen: a 0 would end the sequence.
      const int pixels = static_cast<int>(mm * kDisplayPixelsPerMillimetre);
      // The built-in pattern 21 has pieces of 0.15 and 0.3 mm, or 0.57 and 1.13 pixels, so both
      // come out as 1.
      out[i] = pixels < 1 ? 1.0 : pixels;
    } else {
      out[i] = mm * factor_;
    }
  }
  return count;
}

int LinePattern::GetPattern(int number, double halfSizePixels, double out[kLinePatternMaxDashes]) const {
  const int count = GetPattern(number, out);
  // The comparison is negated so that NaN is refused too. The call above has already filled out,
  // so it must be cleared again for a solid line.
  if (!(halfSizePixels > 0.0) || !std::isfinite(halfSizePixels)) {
    for (int i = 0; i < kLinePatternMaxDashes; ++i) out[i] = 0.0;
    return 0;
  }
  // The quotient is an angle only when radius and lengths share a unit: a length of 3 at radius 60
  // gives 0.05 radians.
  for (int i = 0; i < count; ++i) out[i] /= halfSizePixels;
  return count;
}

const LinePatternDef& LinePattern::GetPattern(int number) const {
  return pattern_[number >= 1 && number <= kLinePatternCount ? number : 1];
}

std::string LinePattern::GetPatternName(int number) const {
  if (number < 1 || number > kLinePatternCount) return std::string();
  return pattern_[number].name;
}

// Entries behind the first 0 are not seen, so a sequence must have no gaps. A number outside the
// range counts pattern 1, which GetPattern falls back to.
int LinePattern::GetDashCount(int number) const {
  const LinePatternDef& def = GetPattern(number);
  int count = 0;
  while (count < kLinePatternMaxDashes && def.dashes[count] > 0.0) ++count;
  return count;
}

void LinePattern::SetPattern(int number, const LinePatternDef& pattern) {
  if (number < 1 || number > kLinePatternCount) return;
  // Starts from all zeros, so the entries from the first invalid one on stay 0: {4, -1, 2} is
  // stored as just {4}.
  LinePatternDef def;
  def.name = pattern.name;
  for (int i = 0; i < kLinePatternMaxDashes && ValidDash(pattern.dashes[i]); ++i) def.dashes[i] = pattern.dashes[i];
  pattern_[number] = def;
}

int LinePattern::FindByName(const std::string& name, int first, int last) const {
  if (first < 1) first = 1;
  if (last > kLinePatternCount) last = kLinePatternCount;
  for (int n = first; n <= last; ++n) {
    if (pattern_[n].name == name) return n;
  }
  return 0;
}

// Adds up squared differences of the stored millimetres. For {4.0, 1.5} the built-in pattern 2
// gives 0, while the solid pattern 1 gives 16 + 2.25 = 18.25.
int LinePattern::FindNear(const double* dashes, int count, int first, int last) const {
  if (first < 1) first = 1;
  if (last > kLinePatternCount) last = kLinePatternCount;
  // The given sequence up to its first piece that is not a length.
  double given[kLinePatternMaxDashes] = {};
  int given_count = 0;
  if (dashes != nullptr) {
    while (given_count < count && given_count < kLinePatternMaxDashes && ValidDash(dashes[given_count])) {
      given[given_count] = dashes[given_count];
      ++given_count;
    }
  }
  int best = -1;
  double bestDistance = 0.0;
  for (int n = first; n <= last; ++n) {
    const int own = GetDashCount(n);
    const int length = own > given_count ? own : given_count;
    double d = 0.0;
    for (int i = 0; i < length; ++i) {
      const double a = i < own ? pattern_[n].dashes[i] : 0.0;
      const double b = i < given_count ? given[i] : 0.0;
      d += (a - b) * (a - b);
    }
    if (best < 0 || d < bestDistance) {
      best = n;
      bestDistance = d;
    }
  }
  return best;
}

// ---- The program's tables.

PenWidth& ApplicationPenWidth() {
  static PenWidth table;
  return table;
}

LinePattern& ApplicationLinePattern() {
  static LinePattern table;
  return table;
}

void ResetPenTables() {
  ApplicationPenWidth().Reset();
  ApplicationLinePattern().Reset();
}
