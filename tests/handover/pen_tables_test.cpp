/*
 * Checks the pen width table, the line pattern table and the palette's nearest-colour look-ups.
 * Most pen and pattern cases change a local PenWidth or LinePattern, while the reset case and the
 * last palette case write to tables shared by the whole program. Look-ups run from a value back to
 * a table number within a first..last range, and the reading methods turn table millimetres into
 * screen pixels, scaled print lengths or arc angles. The mode set on an object decides which of
 * these units come out.
 */
#include "handover/pen_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "handover/layer_reset.h"
#include "platform/color_palette.h"

namespace {

class PenTablesTest : public ::testing::Test {
 protected:
  // Both resets run before and after each case, since some cases write to program-wide tables and
  // a leftover change would alter the numbers a later case expects.
  void SetUp() override {
    ResetHandoverLayer();
    ResetPenTables();
  }
  void TearDown() override {
    ResetHandoverLayer();
    ResetPenTables();
  }
};

TEST_F(PenTablesTest, PenWidthsRiseAndHaveNames) {
  const PenWidth pens;
  // Starts at 2 because each pen is compared with the one before it; equal neighbours fail too.
  // Numbers outside 1..16 give width 0 and an empty name.
  for (int pen = 2; pen <= kPenCount; ++pen) EXPECT_GT(pens.GetPrintWidth(pen), pens.GetPrintWidth(pen - 1)) << pen;
  EXPECT_EQ(pens.GetPrintWidth(0), 0.0);
  EXPECT_EQ(pens.GetPrintWidth(17), 0.0);
  EXPECT_EQ(pens.GetWidthName(5), "0.25mm");
  EXPECT_EQ(pens.GetWidthName(0), "");
}

TEST_F(PenTablesTest, FindNearOfPrintTakesTheNearestPenInRange) {
  PenWidth pens;
  struct Case {
    const char* name;
    double width;
    int first, last;
    int expected;
  };
  // A width of 0.29 is 0.04 from pen 5 (0.25) and 0.01 from pen 6 (0.30), so 6 wins. The range
  // -5..40 is cut to 1..16, whereas first above last, NaN and infinity give -1.
  const Case cases[] = {
      {"exact", 0.25, 1, 16, 5},
      {"between 0.25 and 0.30, nearer 0.30", 0.29, 1, 16, 6},
      {"below every pen", 0.0, 1, 16, 1},
      {"above every pen", 9.0, 1, 16, 16},
      {"negative", -1.0, 1, 16, 1},
      {"range limits the answer", 2.0, 1, 4, 4},
      {"range clipped to the table", 2.0, -5, 40, 16},
      {"empty range", 0.25, 9, 8, -1},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 1, 16, -1},
      {"infinity", std::numeric_limits<double>::infinity(), 1, 16, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pens.FindNearOfPrint(c.width, c.first, c.last), c.expected);
  }
  // A width halfway between two pens takes the lower one.
  pens.SetPrintWidth(1, 1.0);
  // 1.0, 1.5 and 2.0 are exact in binary, so both distances are exactly 0.5 and the tie is real.
  pens.SetPrintWidth(2, 2.0);
  EXPECT_EQ(pens.FindNearOfPrint(1.5, 1, 2), 1);
}

TEST_F(PenTablesTest, SetPrintWidthChangesTheLookUpAndIgnoresBadValues) {
  PenWidth pens;
  pens.SetPrintWidth(16, 3.0);
  // A negative width, NaN and pen 17 are dropped without a trace, so pen 3 still reads its default
  // 0.18 below.
  pens.SetPrintWidth(3, -1.0);
  pens.SetPrintWidth(3, std::nan(""));
  pens.SetPrintWidth(17, 5.0);
  EXPECT_EQ(pens.GetPrintWidth(16), 3.0);
  EXPECT_EQ(pens.GetPrintWidth(3), 0.18);
  // 2.9 is 0.1 from the changed pen 16 (3.0), while every other pen lies below 2.0 and so at least
  // 0.9 away.
  EXPECT_EQ(pens.FindNearOfPrint(2.9, 1, 16), 16);
  pens.Reset();
  EXPECT_EQ(pens.GetPrintWidth(16), 2.0);
}

TEST_F(PenTablesTest, LinePatternsHaveDashesAndNames) {
  const LinePattern patterns;
  EXPECT_EQ(patterns.GetDashCount(1), 0);  // solid
  for (int n = 2; n <= kLinePatternCount; ++n) {
    EXPECT_GE(patterns.GetDashCount(n), 2) << n;
    EXPECT_EQ(patterns.GetDashCount(n) % 2, 0) << n;  // drawn and skipped in pairs
    EXPECT_FALSE(patterns.GetPatternName(n).empty()) << n;
    // The round trip from number to name and back also proves the names distinct: of two patterns
    // sharing a name, one would come back with the other's number.
    EXPECT_EQ(patterns.FindByName(patterns.GetPatternName(n), 1, kLinePatternCount), n);
  }
  EXPECT_EQ(patterns.GetPatternName(33), "");
  // Comparing addresses shows that number 0 is answered with the solid pattern's own entry, not a
  // copy.
  EXPECT_EQ(&patterns.GetPattern(0), &patterns.GetPattern(1));
  // An unknown name gives 0, unlike FindNear, which gives -1 when its range is empty.
  EXPECT_EQ(patterns.FindByName("no such pattern", 1, kLinePatternCount), 0);
}

TEST_F(PenTablesTest, FindNearMatchesDashSequences) {
  const LinePattern patterns;
  const LinePatternDef& dash = patterns.GetPattern(2);
  EXPECT_EQ(patterns.FindNear(dash.dashes, patterns.GetDashCount(2), 1, kLinePatternCount), 2);
  // No dashes at all count as solid, so a null pointer is accepted with a count of 0.
  EXPECT_EQ(patterns.FindNear(nullptr, 0, 1, kLinePatternCount), 1);
  const double nearlySolid[] = {0.0, 3.0};  // a first 0 ends the sequence
  EXPECT_EQ(patterns.FindNear(nearlySolid, 2, 1, kLinePatternCount), 1);
  const double slightlyLonger[] = {dash.dashes[0] + 0.1, dash.dashes[1]};
  EXPECT_EQ(patterns.FindNear(slightlyLonger, 2, 1, kLinePatternCount), 2);
  // Starting the range at 3 leaves pattern 2 out, so the best match must be another one.
  EXPECT_EQ(patterns.FindNear(slightlyLonger, 2, 3, kLinePatternCount) != 2, true);
  EXPECT_EQ(patterns.FindNear(slightlyLonger, 2, 5, 4), -1);
}

TEST_F(PenTablesTest, SetPatternStopsAtTheFirstBadDash) {
  LinePattern patterns;
  LinePatternDef def;
  def.name = "Mine";
  def.dashes[0] = 3.0;
  def.dashes[1] = 1.0;
  // The negative third dash ends the sequence: 3.0 and 1.0 stay, and the valid 5.0 behind it is
  // dropped and reads as 0.
  def.dashes[2] = -2.0;
  def.dashes[3] = 5.0;
  patterns.SetPattern(7, def);
  EXPECT_EQ(patterns.GetDashCount(7), 2);
  EXPECT_EQ(patterns.GetPattern(7).dashes[3], 0.0);
  EXPECT_EQ(patterns.FindByName("Mine", 1, kLinePatternCount), 7);
}

TEST_F(PenTablesTest, ResetRestoresTheProgramTables) {
  ApplicationPenWidth().SetPrintWidth(1, 1.5);
  LinePatternDef def;
  def.name = "Changed";
  ApplicationLinePattern().SetPattern(2, def);
  ResetPenTables();
  // Freshly built objects supply the expected defaults, so the case holds whatever values the
  // tables contain.
  EXPECT_EQ(ApplicationPenWidth().GetPrintWidth(1), PenWidth().GetPrintWidth(1));
  EXPECT_EQ(ApplicationLinePattern().GetPatternName(2), LinePattern().GetPatternName(2));
}

// ---- What the 2D canvas reads: display pixels and print lengths.

TEST_F(PenTablesTest, DisplayModeGivesScreenPixelsAndPrintModeScaledMillimetres) {
  PenWidth pens;
  EXPECT_EQ(pens.GetMode(), kPenModeDisplay);
  // mm * 96 / 25.4, truncated.
  struct Case {
    int pen;
    int pixels;
  };
  // Pen 5 is 0.25 * 96 / 25.4 = 0.94, cut to 0; pen 6 (0.30) gives 1.13, cut to 1; pen 16 (2.0)
  // gives 7.56, cut to 7. Numbers outside the table give 0.
  const Case cases[] = {{1, 0}, {5, 0}, {6, 1}, {9, 1}, {10, 2}, {12, 3}, {13, 3}, {16, 7}, {0, 0}, {17, 0}, {29, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(pens.GetDisplayWidth(c.pen), c.pixels) << c.pen;
    EXPECT_EQ(pens.GetWidth(c.pen), c.pixels) << c.pen;
  }
  pens.SetMode(kPenModePrint);
  pens *= 10.0;
  pens *= -1.0;  // ignored
  EXPECT_DOUBLE_EQ(pens.GetWidth(5), 2.5);
  EXPECT_EQ(pens.GetWidth(20), 0.0);
  EXPECT_DOUBLE_EQ(pens.GetPrintWidth(5), 0.25);  // the table itself keeps its millimetres
  pens.SetMode(7);                                // ignored
  EXPECT_EQ(pens.GetMode(), kPenModePrint);
  // Reset puts the mode back to display as well as the widths, so GetWidth answers in pixels
  // again.
  pens.Reset();
  EXPECT_EQ(pens.GetMode(), kPenModeDisplay);
  EXPECT_EQ(pens.GetWidth(16), 7);
}

TEST_F(PenTablesTest, PatternsGivePixelsForLinesAndAnglesForArcs) {
  LinePattern patterns;
  // The buffer must hold kLinePatternMaxDashes entries even for a short pattern, because the
  // unused ones are written as 0.
  double out[kLinePatternMaxDashes];
  // Dash (4.0, 1.5 mm): 15 and 5 pixels; the rest of the entries 0.
  EXPECT_EQ(patterns.GetPattern(2, out), 2);
  EXPECT_EQ(out[0], 15.0);
  EXPECT_EQ(out[1], 5.0);
  for (int i = 2; i < kLinePatternMaxDashes; ++i) EXPECT_EQ(out[i], 0.0);
  // The fine dot at half size (0.15, 0.3 mm) keeps a pixel for each dash.
  EXPECT_EQ(patterns.GetPattern(21, out), 2);
  // 0.15 mm is 0.57 pixels and would be cut to 0, which ends a sequence, so it is raised to 1; 0.3
  // mm is 1.13 and becomes 1 anyway.
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], 1.0);
  // Solid, and numbers beyond the table (33..44), are solid.
  for (int number : {1, 0, 33, 44}) {
    EXPECT_EQ(patterns.GetPattern(number, out), 0) << number;
    EXPECT_EQ(out[0], 0.0) << number;
  }
  // Along a circle of radius 10 pixels: lengths / 10 radians.
  EXPECT_EQ(patterns.GetPattern(2, 10.0, out), 2);
  // The angles come from the whole pixels, 15 / 10 and 5 / 10, not from the exact 15.12 and 5.67.
  EXPECT_DOUBLE_EQ(out[0], 1.5);
  EXPECT_DOUBLE_EQ(out[1], 0.5);
  // Radius 0 has no angle to give, so the pattern comes back as solid.
  EXPECT_EQ(patterns.GetPattern(2, 0.0, out), 0);
  EXPECT_EQ(out[0], 0.0);
  // Print mode: the millimetres times the factor.
  patterns.SetMode(kPenModePrint);
  patterns *= 2.0;
  // The first dash of pattern 4 is 6.0 mm, so factor 2 gives 12; along a radius of 4 that is 12 /
  // 4 = 3 radians.
  EXPECT_EQ(patterns.GetPattern(4, out), 4);
  EXPECT_DOUBLE_EQ(out[0], 12.0);
  EXPECT_DOUBLE_EQ(out[2], 1.0);
  EXPECT_EQ(patterns.GetPattern(4, 4.0, out), 4);
  EXPECT_DOUBLE_EQ(out[0], 3.0);
  EXPECT_EQ(patterns.GetPattern(4).dashes[0], 6.0);  // the table keeps its millimetres
}

// ---- The palette's nearest-colour look-ups.

TEST_F(PenTablesTest, PaletteFindsTheNearestColour) {
  struct Case {
    const char* name;
    uint32_t color;
    int first, last;
    int expected;
  };
  // Of equally near entries the lowest number wins, and a range is cut to the table before the
  // search. Both look-ups must agree on each row as long as the paper colour is not skipped.
  const Case cases[] = {
      {"exact red", MakeRenderColor(255, 0, 0), 1, 256, 1},
      {"near red", MakeRenderColor(240, 10, 5), 1, 256, 1},
      {"dark red", MakeRenderColor(120, 5, 0), 1, 256, 10},
      {"white: 7 before any later white", MakeRenderColor(255, 255, 255), 1, 256, 7},
      {"range starts after red", MakeRenderColor(255, 0, 0), 2, 256, 10},
      {"top byte ignored", MakeRenderColor(0, 0, 255) | 0xFF000000u, 1, 256, 5},
      {"empty range", MakeRenderColor(0, 0, 0), 10, 9, -1},
      {"range clipped", MakeRenderColor(255, 255, 255), -10, 400, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ColorPalette::FindNearOfRenderPaintMode(c.color, c.first, c.last), c.expected);
    EXPECT_EQ(ColorPalette::FindNearOfDisp(c.color, c.first, c.last, false), c.expected);
  }
}

TEST_F(PenTablesTest, PaletteDisplayLookUpCanSkipThePaperColour) {
  EXPECT_EQ(ColorPalette::GetDispColor(kColorPaper), ColorPalette::GetRenderColor(kColorPaper));
  const uint32_t white = MakeRenderColor(255, 255, 255);
  EXPECT_EQ(ColorPalette::FindNearOfDisp(white, 1, 256, false), 7);
  const int skipped = ColorPalette::FindNearOfDisp(white, 1, 256, true);
  EXPECT_NE(skipped, 7);
  // Checks the colour as well as the number, so another white entry standing in for 7 would fail.
  EXPECT_NE(ColorPalette::GetDispColor(skipped), white);
  // Skipping the only entry in the range leaves nothing to choose, which gives -1 as an empty
  // range does.
  EXPECT_EQ(ColorPalette::FindNearOfDisp(white, 7, 7, true), -1);
  // Changed entries are found by their new colour.
  ColorPalette::SetRenderColor(200, MakeRenderColor(1, 2, 3));
  EXPECT_EQ(ColorPalette::FindNearOfRenderPaintMode(MakeRenderColor(1, 2, 3), 17, 256), 200);
}

}  // namespace
