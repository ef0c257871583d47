// The VRML97 text nodes written for `ptext` primitives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "store/primitives.h"
#include "store/value_records.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vrml_file_text.h"
#include "tools/layer_reset.h"
#include "tools/open_vrml.h"

namespace {

using geomtest::ExpectPointNear;

// Tolerance for points computed in memory. Tests that read values back from the file allow more,
// because the rounding of the printed decimals comes on top.
constexpr double kTol = 1e-6;
// Three different components, so a swapped colour channel would show in the expected text. All of
// them are exact in binary and print as 0.500000 0.250000 1.000000.
const double kGrey[3] = {0.5, 0.25, 1.0};

// Vertical writing and the line justification in the text's flags.
constexpr uint32_t kVertical = 1u << 2;
// The value is shifted up to bit 27 without a mask: Justify(2) is 0x10000000. It can be OR-ed with
// kVertical, which is bit 2.
uint32_t Justify(int t) { return static_cast<uint32_t>(t) << 27; }

// A zeroed record with only the basics filled in: 10 by 10 characters, axes along model x and y,
// no line gap, no margin, size mode 0, placed at the origin. Orientation 0 faces the screen, 1 and
// 2 are oriented texts. The record only borrows the character pointer, so the string must live as
// long as the record is used.
PText Text(const char* text, int orientation = 0, int alignment = 0) {
  PText t{};
  t.text = const_cast<char*>(text);
  t.angle_mode = static_cast<uint8_t>(orientation);
  t.dec.p = static_cast<uint8_t>(alignment);
  t.w = 10;
  t.h = 10;
  t.xv[0] = 1;
  t.yv[1] = 1;
  return t;
}

// The tools layer is reset before and after each test, so tests do not depend on the order in
// which they run.
class VrmlTextTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetToolsLayer(); }
  void TearDown() override { ResetToolsLayer(); }

  // What one WriteText call (with the writer's settings made by `setup`)
  // puts into the file, and its result in *result.
  template <typename Setup>
  std::string Written(const PText* text, bool figureGroup, Setup setup, bool metres = false, int* result = nullptr) {
    // A new writer per call, so settings from one call cannot reach the next. The file name is the
    // same each time, and Open replaces the contents, so a test may call this repeatedly. The
    // checks are EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    OpenVRML writer(nullptr);
    EXPECT_TRUE(writer.Open(folder_.File("t.wrl").c_str(), metres));
    // The settings are made after Open and before the text is written, so they act on this one
    // text.
    setup(writer);
    const int r = writer.WriteText(3, kGrey, true, text, figureGroup);
    if (result) *result = r;
    // The file has to be closed before it is read back, or buffered output could still be missing.
    EXPECT_TRUE(writer.Close());
    return vrmltest::ReadVrmlText(folder_.File("t.wrl"));
  }
  // With a bool as third argument both overloads match equally well, and C++ then prefers the one
  // that is no template. So Written(&t, false, true) means metres, not a setup function.
  std::string Written(const PText* text, bool figureGroup = false, bool metres = false) {
    return Written(
        text, figureGroup, [](OpenVRML&) {}, metres);
  }

  TempFolder folder_;
};

// The lines of `text` that contain `word`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& word) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find(word) != std::string::npos) out.push_back(line);
  }
  return out;
}

// Gives the zero point unless exactly one line holds a translation. The space at the start of the
// format skips the tabs before the word.
Point3d ParseTranslation(const std::string& text) {
  const auto lines = LinesWith(text, "translation");
  Point3d p{};
  if (lines.size() == 1) std::sscanf(lines[0].c_str(), " translation %lf %lf %lf", &p.x, &p.y, &p.z);
  return p;
}

// ---- Whole nodes -----------------------------------------------------------

TEST_F(VrmlTextTest, ScreenFacingTextInABillboard) {
  PText t = Text("AB");
  // VRML's axes are the model's x, z and -y, so the point (1000, 2000, 3000) is written as 1000
  // 3000 -2000.
  PointToArray({1000, 2000, 3000}, t.p);
  // The whole node is compared, tabs included. Spacing is 1 because the record has no line gap:
  // (10 + 0) / 10. In VRML an axisOfRotation of 0 0 0 makes the Billboard turn fully towards the
  // viewer.
  EXPECT_EQ(Written(&t),
            "Transform {\n"
            "\ttranslation 1000.00 3000.00 -2000.00\n"
            "\tchildren [ Billboard { axisOfRotation 0 0 0 \n"
            "\t\tchildren [ Shape {\n"
            "\t\tgeometry Text {\n"
            "\t\t\tstring [ \"AB\" ]\n"
            "\t\t\t\tfontStyle FontStyle {\n"
            "\t\t\t\t\tsize 10\n"
            "\t\t\t\t\tspacing\t1\n"
            "\t\t\t\t\thorizontal\tTRUE\n"
            "\t\t\t\t\tjustify\t\"BEGIN\"\n"
            "\t\t\t\t\tstyle\t\"PLAIN\"\n"
            "\t\t\t\t}\n"
            "\t\t}\n"
            "\t\tappearance Appearance {\n"
            "\t\t\tmaterial Material {\n"
            "\t\t\t\tdiffuseColor 0.500000 0.250000 1.000000\n"
            "\t\t\t\temissiveColor 0.500000 0.250000 1.000000\n"
            "\t\t\t\tspecularColor 0.500000 0.250000 1.000000\n"
            "\t\t\t\tambientIntensity 0.7\n"
            "\t\t\t\tshininess 1\n"
            "\t\t\t\ttransparency 0\n"
            "\t\t\t}\n"
            "\t\t}\n"
            "\t} ] } ]\n"
            "}\n");
}

TEST_F(VrmlTextTest, OrientedTextInRotatingTransforms) {
  // A text lying on the floor, reading along +x: the model's y is VRML's
  // -z, so the text is tipped back a quarter turn about x.
  PText t = Text("AB", 1, 0);
  // The anchor stays put here: one line aligned at the bottom needs no row step, and the left
  // column already matches justification 0 with a zero margin. The last rotation, -1.570796 about
  // x, takes VRML's y to -z, which is the model's +y.
  PointToArray({100, 200, 0}, t.p);
  EXPECT_EQ(Written(&t),
            "Transform {\n"
            "\ttranslation 100.00 0.00 -200.00\n"
            "\trotation 0.000000 0 1.000000 0.000000\n"
            "\tchildren [ Transform {\n"
            "\trotation 0 1 0 0.000000\n"
            "\tchildren [ Transform {\n"
            "\trotation 1 0 0 -1.570796\n"
            "\tchildren [ Shape {\n"
            "\t\tgeometry Text {\n"
            "\t\t\tstring [ \"AB\" ]\n"
            "\t\t\t\tfontStyle FontStyle {\n"
            "\t\t\t\t\tsize 10\n"
            "\t\t\t\t\tspacing\t1\n"
            "\t\t\t\t\thorizontal\tTRUE\n"
            "\t\t\t\t\tjustify\t\"BEGIN\"\n"
            "\t\t\t\t\tstyle\t\"PLAIN\"\n"
            "\t\t\t\t}\n"
            "\t\t}\n"
            "\t\tappearance Appearance {\n"
            "\t\t\tmaterial Material {\n"
            "\t\t\t\tdiffuseColor 0.500000 0.250000 1.000000\n"
            "\t\t\t\temissiveColor 0.500000 0.250000 1.000000\n"
            "\t\t\t\tspecularColor 0.500000 0.250000 1.000000\n"
            "\t\t\t\tambientIntensity 0.7\n"
            "\t\t\t\tshininess 1\n"
            "\t\t\t\ttransparency 0\n"
            "\t\t\t}\n"
            "\t\t}\n"
            "\t} ] } ] } ]\n"
            "}\n");
}

TEST_F(VrmlTextTest, FigureGroupTextStartsItsRotationsWithoutATab) {
  // Placed at its own point, justified from its start, whatever its
  // alignment.
  PText t = Text("AB", 1, 8);
  // Alignment 8 is the top row and right column. In an oriented text outside a figure group it
  // would move the anchor, so the unchanged translation below shows that the steps are skipped.
  t.dec.flags = Justify(2);
  PointToArray({100, 200, 0}, t.p);
  const std::string text = Written(&t, true);
  EXPECT_NE(text.find("\ttranslation 100.00 0.00 -200.00\n"
                      "rotation 0 0 1 0.000000\n"
                      "\tchildren [ Transform {\n"
                      "\trotation 1.000000 0.000000 0.000000 -1.570796\n"
                      "\tchildren [ Transform {\n"
                      "\trotation "),
            std::string::npos)
      << text;
  EXPECT_EQ(LinesWith(text, "justify"), std::vector<std::string>{"\t\t\t\t\tjustify\t\"BEGIN\""});
  // The first rotation line has no tab in front and still counts, because the search is by
  // substring.
  EXPECT_EQ(LinesWith(text, "rotation").size(), 3u);
  EXPECT_NE(text.find("\t} ] } ] } ]\n}\n"), std::string::npos);

  // A screen-facing text of a figure group has no rotations.
  t.angle_mode = 0;
  // The same record, now facing the screen, takes its justification from the alignment column
  // again: 8 is column 2, which is END.
  const std::string facing = Written(&t, true);
  EXPECT_TRUE(LinesWith(facing, "rotation").empty());
  EXPECT_EQ(LinesWith(facing, "justify"), std::vector<std::string>{"\t\t\t\t\tjustify\t\"END\""});
}

// The line break mark in a text is the two characters backslash and n, not a newline, hence the
// doubled backslash in the literals. A backslash before another letter, as in C:\temp, is ordinary
// text and comes out escaped. An empty text still gives one empty string.
TEST_F(VrmlTextTest, LinesBecomeStringsOfOneField) {
  struct Case {
    const char* euc;
    const char* field;
  } cases[] = {
      {"AB\\nCD", "\t\t\tstring [ \"AB\",\"CD\" ]"},
      {"A\\nB\\nC", "\t\t\tstring [ \"A\",\"B\",\"C\" ]"},
      {"", "\t\t\tstring [ \"\" ]"},
      // Quotes and other backslashes of the text stay inside the string.
      {"say \"hi\"", "\t\t\tstring [ \"say \\\"hi\\\"\" ]"},
      {"C:\\temp", "\t\t\tstring [ \"C:\\\\temp\" ]"},
  };
  for (const Case& c : cases) {
    const PText t = Text(c.euc);
    EXPECT_EQ(LinesWith(Written(&t), "string"), std::vector<std::string>{c.field}) << c.euc;
  }
  // Japanese text is written in UTF-8; "ソ" has a backslash byte in
  // Shift_JIS, which is no line break.
  const std::string euc = Utf8ToEuc("配管ソn\\n表");
  // The n right behind ソ matters: a search for the mark on Shift_JIS bytes would take the second
  // byte of ソ and this n for a line break. The named string keeps the characters alive while the
  // record points to them.
  const PText jp = Text(euc.c_str());
  EXPECT_EQ(LinesWith(Written(&jp), "string"), std::vector<std::string>{"\t\t\tstring [ \"配管ソn\",\"表\" ]"});
  // A null text pointer is written like an empty text.
  PText null = Text(nullptr);
  EXPECT_EQ(LinesWith(Written(&null), "string"), std::vector<std::string>{"\t\t\tstring [ \"\" ]"});
}

TEST_F(VrmlTextTest, UnconvertibleTextIsDropped) {
  const PText t = Text("\xA9\xA1");  // a row of JIS X 0208 without characters
  // Starts at 0, so the 1 expected below must come from the call. A dropped text leaves the file
  // empty, yet WriteText still returns 1.
  int result = 0;
  EXPECT_EQ(Written(
                &t, false, [](OpenVRML&) {}, false, &result),
            "");
  EXPECT_EQ(result, 1);
}

TEST_F(VrmlTextTest, NothingForAMissingRecordOrClosedFile) {
  // This writer is never opened. A null record gives 0, while a valid record without a file gives
  // 1, so the result does not tell whether anything was written.
  OpenVRML writer(nullptr);
  const PText t = Text("A");
  EXPECT_EQ(writer.WriteText(1, kGrey, true, nullptr, false), 0);
  EXPECT_EQ(writer.WriteText(1, kGrey, true, &t, false), 1);
}

// Orientations 0 and 1 follow the switch for 2D texts, orientation 2 the one for 3D texts. The
// switches decide only at visibility 0: 1 writes the text even with both off, and -1 hides it even
// with both on.
TEST_F(VrmlTextTest, OutputSwitchesAndVisibility) {
  struct Case {
    int orientation;
    int texts2D, texts3D;
    int visibility;
    bool written;
  } cases[] = {
      {0, 0, 1, 0, false},  {1, 0, 1, 0, false},  {2, 0, 1, 0, true},   // 2D texts off
      {0, 1, 0, 0, true},   {1, 1, 0, 0, true},   {2, 1, 0, 0, false},  // 3D texts off
      {0, 0, 0, 1, true},   {2, 0, 0, 1, true},                         // visibility 1 wins
      {0, 1, 1, -1, false}, {2, 1, 1, -1, false},                       // visibility -1 hides
      {1, 1, 1, 0, true},
  };
  for (const Case& c : cases) {
    PText t = Text("A", c.orientation);
    // The up axis points along the model's z, so the text stands upright. Orientation 1 is still
    // switched as a 2D text.
    t.yv[1] = 0, t.yv[2] = 1;
    int result = 0;
    const std::string text = Written(
        &t, false,
        [&c](OpenVRML& w) {
          w.SetOutputs(1, c.texts2D, c.texts3D);
          w.SetCurrentVisibility(c.visibility);
        },
        false, &result);
    EXPECT_EQ(!text.empty(), c.written) << c.orientation << " " << c.texts2D << c.texts3D << " " << c.visibility;
    // The result is 1 for hidden texts too; only the file content tells the cases apart.
    EXPECT_EQ(result, 1);
  }
}

// ---- Anchor -----------------------------------------------------------------

TEST_F(VrmlTextTest, RowStepMovesAlongTheUpDirection) {
  // The row is the alignment divided by 3: 0 bottom, 1 middle, 2 top. For n lines of pitch h the
  // anchor moves along the up direction by (n - 1)h, (n / 2 - 1)h or -h. Three lines in the middle
  // row give 0.5 * 12 = 6, hence y = 206, and two lines give no move. The alignments 0, 3 and 6
  // all lie in column 0.
  struct Case {
    const char* text;
    int alignment;
    int sizeMode;
    Point3d baseline;
    Point3d expected;
  } cases[] = {
      // Line pitch h = height 10 + gap 2 = 12.
      {"A", 6, 0, {1, 0, 0}, {100, 188, 0}},          // top: -h
      {"A\\nB\\nC", 0, 0, {1, 0, 0}, {100, 224, 0}},  // bottom: +2h for three lines
      {"A", 0, 0, {1, 0, 0}, {100, 200, 0}},
      {"A\\nB\\nC", 3, 0, {1, 0, 0}, {100, 206, 0}},  // middle: +h (3/2 - 1)
      {"A\\nB", 3, 0, {1, 0, 0}, {100, 200, 0}},
      {"A", 6, 1, {1, 0, 0}, {100, 200 - 12 * 50, 0}},  // paper size: k = 1 / 0.02
      {"A", 6, 2, {1, 0, 0}, {100, 200 - 12 * 20, 0}},  // size factor 20
      {"A", 6, 0, {0, 3, 0}, {112, 200, 0}},            // reading along +y: up is -x
      {"A", 9, 0, {1, 0, 0}, {100, 200, 0}},            // no anchor handling
  };
  for (const Case& c : cases) {
    // The writer is not opened, so the default text scale 0.02 and size factor 20 apply. They give
    // the factors 50 and 20 of the paper size and size factor cases.
    OpenVRML writer(nullptr);
    PText t = Text(c.text, 1, c.alignment);
    t.size_mode = static_cast<uint8_t>(c.sizeMode);
    t.w = 0;  // no width: no column move
    t.oh = 2;
    PointToArray(c.baseline, t.xv);
    PointToArray({100, 200, 0}, t.p);
    PText copy;
    // The moved anchor is read from the second record, the copy that the call fills.
    writer.AdjustTextAnchor(&t, &copy);
    ExpectPointNear(c.expected, PointFromArray(copy.p), kTol);
  }
  // A screen-facing text stays where it is.
  OpenVRML writer(nullptr);
  // As an oriented text this record, aligned at the top, would drop by its pitch of 10 to y = 190.
  PText t = Text("A", 0, 6);
  PointToArray({100, 200, 0}, t.p);
  PText copy;
  writer.AdjustTextAnchor(&t, &copy);
  ExpectPointNear({100, 200, 0}, PointFromArray(copy.p));
}

// The column is the alignment modulo 3, and the anchor moves from it to the column of the
// justification. The margin then counts inwards: +3 at the left, -3 at the right, nothing in the
// middle. From middle to left that is 100 - 16 / 2 + 3 = 95, from left to right 100 + 16 - 3 =
// 113. Alignment 4 is row 1, column 1, so only its column changes and it becomes 3.
TEST_F(VrmlTextTest, ColumnStepMovesToTheLineJustification) {
  struct Case {
    int alignment;
    int justify;
    bool vertical;
    double x;
    int newAlignment;
  } cases[] = {
      // Same column: only the frame margin (3).
      {0, 0, false, 103, 0},
      {2, 2, false, 97, 2},
      {1, 1, false, 100, 1},
      {2, 3, false, 97, 2},  // justification 3 counts as right
      // "AB" is 10 wide (two half-width characters of width 10, no
      // spacing) plus the two margins: 16.
      {1, 0, false, 100 - 8 + 3, 0},
      {0, 2, false, 100 + 16 - 3, 2},
      {4, 0, false, 100 - 8 + 3, 3},  // the row stays
      // Vertical writing justifies to the mirrored column.
      {0, 2, true, 100 + 3, 0},
      {0, 0, true, 100 - 16 - 3, 2},
  };
  for (const Case& c : cases) {
    OpenVRML writer(nullptr);
    PText t = Text("AB", 1, c.alignment);
    t.lr = 3;
    t.dec.flags = Justify(c.justify) | (c.vertical ? kVertical : 0);
    PointToArray({100, 0, 0}, t.p);
    // Works in place: the record gets both the new point and the new column in dec.p, which must
    // agree because the FontStyle's justify is taken from that column.
    writer.MoveTextAnchorColumn(&t);
    EXPECT_NEAR(t.p[0], c.x, kTol) << c.alignment << " " << c.justify;
    EXPECT_EQ(t.dec.p, c.newAlignment) << c.alignment << " " << c.justify;
  }
}

// The anchor steps must be added in model units, before the scaling to metres. Added afterwards,
// they would be a thousand times too large in the metre file.
TEST_F(VrmlTextTest, AnchorMovesInModelUnitsInMetresToo) {
  // Written in metres, the same text lands at the same place, a thousandth
  // of the numbers.
  PText t = Text("AB\\nCD", 1, 8);
  t.size_mode = 1;
  t.oh = 2;
  t.lr = 1;
  t.dec.flags = Justify(0);
  PointToArray({1000, 2000, 300}, t.p);
  const Point3d mm = ParseTranslation(Written(&t, false, false));
  const Point3d m = ParseTranslation(Written(&t, false, true));
  // The metre file has four decimals, so rounding alone costs up to 0.05 mm once multiplied by
  // 1000. The limit of 0.5 leaves room for that.
  ExpectPointNear(mm, geomtest::Mul(m, 1000.0), 0.5);
  // Unscaled, the step from right to left would be only about 11 (10 wide plus two margins, less
  // one margin). More than 100 therefore also needs the paper size factor of 50.
  EXPECT_GT(std::fabs(mm.x - 1000.0), 100.0);  // the anchor did move
}

// The baseline loses its z and is made a unit vector. It is turned round if its larger component
// is negative, with x deciding a tie: (-1, 1) becomes (1, -1), but (-1, 2) stays. The up direction
// is the result turned left by 90 degrees, (-y, x). A vertical baseline has no direction left in
// the plane, so it keeps its z and gets up = -x.
TEST_F(VrmlTextTest, LevelledAxesReadAlongPlusXOrPlusY) {
  struct Case {
    Point3d u;
    Point3d level, up;
  } cases[] = {
      {{2, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {{0, -1, 0}, {0, 1, 0}, {-1, 0, 0}},
      {{1, -1, 0}, {M_SQRT1_2, -M_SQRT1_2, 0}, {M_SQRT1_2, M_SQRT1_2, 0}},
      {{-1, 1, 0}, {M_SQRT1_2, -M_SQRT1_2, 0}, {M_SQRT1_2, M_SQRT1_2, 0}},
      {{-1, 2, 0}, {-1 / std::sqrt(5.0), 2 / std::sqrt(5.0), 0}, {-2 / std::sqrt(5.0), -1 / std::sqrt(5.0), 0}},
      {{3, 0, 4}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, 5}, {0, 0, 1}, {-1, 0, 0}},  // a vertical baseline gives up
      {{0, 0, -1}, {0, 0, -1}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    // The second vector is output only. It starts with values that fit no case, so one left unset
    // would be noticed.
    Point3d u = c.u, v = {7, 7, 7};
    OpenVRML::LevelTextAxes(&u, &v);
    ExpectPointNear(c.level, u, kTol);
    ExpectPointNear(c.up, v, kTol);
  }
}

// ---- FontStyle ----------------------------------------------------------------

TEST_F(VrmlTextTest, FontStyleBySizeModeAndStyle) {
  // The size is the mean of width and height, (6 + 10) / 2 = 8, times the factor of the size mode:
  // 1, then 50 for 400, then 20 for 160. Mode 3 takes width and height from the measure record
  // instead: (2 + 4) / 2 * 50 = 150. Metres scale the size to 0.008. Spacing is the ratio (10 + 5)
  // / 10 = 1.5, so no unit or factor changes it. Any nonzero slant or weight sets the style.
  struct Case {
    int sizeMode;
    bool metres;
    int16_t slant, weight;
    uint32_t flags;
    int alignment;
    const char* body;
  } cases[] = {
      {0, false, 0, 0, 0, 0,
       "\tsize 8\n\tspacing\t1.5\n\thorizontal\tTRUE\n\tjustify\t\"BEGIN\"\n\tstyle\t\"PLAIN\"\n"},
      {0, true, 0, 0, 0, 1,
       "\tsize 0.008\n\tspacing\t1.5\n\thorizontal\tTRUE\n\tjustify\t\"MIDDLE\"\n\tstyle\t\"PLAIN\"\n"},
      {1, false, 5, 0, 0, 2,
       "\tsize 400\n\tspacing\t1.5\n\thorizontal\tTRUE\n\tjustify\t\"END\"\n\tstyle\t\"ITALIC\"\n"},
      {2, false, 0, 1, kVertical, 9,
       "\tsize 160\n\tspacing\t1.5\n\thorizontal\tFALSE\n\ttopToBottom\tFALSE\n\tstyle\t\"BOLD\"\n"},
      {3, false, 1, 2, 0, 5,
       "\tsize 150\n\tspacing\t1.5\n\thorizontal\tTRUE\n\tjustify\t\"END\"\n\tstyle\t\"BOLDITALIC\"\n"},
  };
  // Set for every case, but it shows only in size mode 3; the others keep the record's own width
  // and height.
  MeasureSizeRecord measure{};
  measure.text_w = 2;
  measure.text_h = 4;
  for (const Case& c : cases) {
    OpenVRML writer(nullptr);
    ASSERT_TRUE(writer.Open(folder_.File("f.wrl").c_str(), c.metres));
    writer.SetMeasureSizeRecord(&measure);
    PText t = Text("A", 1, c.alignment);
    t.size_mode = static_cast<uint8_t>(c.sizeMode);
    t.w = 6;
    t.h = 10;
    t.oh = 5;
    t.slope = c.slant;
    t.thick = c.weight;
    t.dec.flags = c.flags;
    // The second argument is the indent in tabs. The expected bodies carry one tab of their own,
    // and the loop below puts the indent of 1 in front.
    writer.WriteFontStyle(&t, 1);
    EXPECT_TRUE(writer.Close());
    // Every line behind the indent.
    std::string expected = "\tfontStyle FontStyle {\n";
    std::istringstream body(c.body);
    for (std::string line; std::getline(body, line);) expected += "\t" + line + "\n";
    expected += "\t}\n";
    EXPECT_EQ(vrmltest::ReadVrmlText(folder_.File("f.wrl")), expected) << c.sizeMode;
  }
}

// The pitch ratio (h + gap) / h would divide by zero here, so spacing falls back to 1 although the
// gap is 3.
TEST_F(VrmlTextTest, TextWithoutHeightKeepsAPlainLinePitch) {
  PText t = Text("A");
  t.h = 0;
  t.oh = 3;
  EXPECT_EQ(LinesWith(Written(&t), "spacing"), std::vector<std::string>{"\t\t\t\t\tspacing\t1"});
}

// ---- Orientation, checked against the rotations it writes ----------------------

struct Rotation {
  Point3d axis;
  double angle;
};

// v turned about the unit axis (right-hand rule).
Point3d Rotate(const Rotation& r, const Point3d& v) {
  // Rodrigues' formula: v cos + (k x v) sin + k (k . v)(1 - cos). The axis is made a unit vector
  // first because it comes from rounded decimals; callers must leave out zero axes. Turning (0, 1,
  // 0) about x by -90 degrees gives (0, 0, -1).
  const Point3d k = geomtest::Unit(r.axis);
  const double c = std::cos(r.angle), s = std::sin(r.angle);
  const Point3d kv = geomtest::Cross(k, v);
  const double kd = geomtest::Dot(k, v);
  return {v.x * c + kv.x * s + k.x * kd * (1 - c), v.y * c + kv.y * s + k.y * kd * (1 - c),
          v.z * c + kv.z * s + k.z * kd * (1 - c)};
}

// VRML's axes of a model direction.
Point3d ToVrml(const Point3d& v) { return {v.x, v.z, -v.y}; }

// Where the nested Transforms of a written text take VRML's x and y.
void WrittenAxes(const std::string& text, Point3d* x, Point3d* y) {
  std::vector<Rotation> rotations;
  for (const std::string& line : LinesWith(text, "rotation")) {
    Rotation r{};
    // The leading space matches any amount of white space, none included, so the rotation of a
    // figure group that starts without a tab is read as well.
    if (std::sscanf(line.c_str(), " rotation %lf %lf %lf %lf", &r.axis.x, &r.axis.y, &r.axis.z, &r.angle) == 4) {
      rotations.push_back(r);
    }
  }
  // A gtest ASSERT needs a function returning void, which is why the axes go out through pointers.
  ASSERT_EQ(rotations.size(), 3u) << text;
  *x = {1, 0, 0};
  *y = {0, 1, 0};
  // The lines run from the outermost Transform to the innermost. The innermost acts on the
  // geometry first, so the rotations are applied from last to first.
  for (auto it = rotations.rbegin(); it != rotations.rend(); ++it) {
    // A zero axis (rotation by 0) leaves the vector as it is.
    if (geomtest::Norm(it->axis) < 1e-9) continue;
    *x = Rotate(*it, *x);
    *y = Rotate(*it, *y);
  }
}

// The expected axes come from LevelTextAxes, whose own results are checked against fixed numbers
// in an earlier test. This one shows that the written rotations reach the same axes, also for
// sloping baselines and for ones that get turned round.
TEST_F(VrmlTextTest, OrientedTextLiesFlatAlongItsLevelledBaseline) {
  const Point3d baselines[] = {{1, 0, 0},  {0, 1, 0},  {1, 1, 0},   {-1, 0.2, 0},
                               {0, -1, 0}, {2, -3, 0}, {1, 0.5, 2}, {-0.3, -1, 0}};
  for (const Point3d& b : baselines) {
    PText t = Text("A", 1, 0);
    PointToArray(b, t.xv);
    Point3d u = b, v = {};
    OpenVRML::LevelTextAxes(&u, &v);
    Point3d x, y;
    WrittenAxes(Written(&t), &x, &y);
    ExpectPointNear(ToVrml(u), x, 1e-5);
    ExpectPointNear(ToVrml(v), y, 1e-5);
  }
}

// Unlike the levelled texts, these keep both axes as given: a text reading along -x or straight up
// stays that way. The two vectors of each pair are perpendicular, since otherwise no rotation
// could take VRML's x and y onto both.
TEST_F(VrmlTextTest, FigureGroupTextKeepsItsOwnPlane) {
  struct Case {
    Point3d u, v;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}},  {{1, 0, 0}, {0, 0, 1}},  {{0, 1, 0}, {0, 0, 1}},
      {{1, 1, 0}, {0, 0, 1}},  {{0, 1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, -1, 0}},
      {{-1, 0, 0}, {0, 0, 1}}, {{1, 2, 3}, {-2, 1, 0}}, {{0, 0, 1}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    PText t = Text("A", 2, 0);
    PointToArray(c.u, t.xv);
    PointToArray(c.v, t.yv);
    Point3d x, y;
    WrittenAxes(Written(&t, true), &x, &y);
    ExpectPointNear(ToVrml(geomtest::Unit(c.u)), x, 1e-5);
    ExpectPointNear(ToVrml(geomtest::Unit(c.v)), y, 1e-5);
  }
}

}  // namespace
