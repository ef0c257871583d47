// The VRML97 writer: file and unit, settings, colours and the fixed parts of
// the file (header, world information, viewpoints, appearance).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "document/database.h"
#include "platform/color_palette.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vrml_file_text.h"
#include "tools/layer_reset.h"
#include "tools/open_vrml.h"

namespace {

// Resets the tools layer around each test and gives each one a temporary folder for its output.
class VrmlWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetToolsLayer(); }
  void TearDown() override { ResetToolsLayer(); }

  // The text a writer produces between Open and Close.
  std::string Write(const std::function<void(OpenVRML&)>& body, bool metres = false, Database* drawing = nullptr) {
    const std::string path = folder_.File("out.wrl");
    OpenVRML writer(nullptr);
    // Without a drawing the writer has no palette colours, so tests that expect some must pass
    // one. It has to outlive this call only, because the writer ends here too.
    writer.SetDatabase(drawing);
    EXPECT_TRUE(writer.Open(path.c_str(), metres));
    body(writer);
    // Closed before reading, so that everything the body wrote has reached the file.
    EXPECT_TRUE(writer.Close());
    return vrmltest::ReadVrmlText(path);
  }

  TempFolder folder_;
};

TEST_F(VrmlWriterTest, OpenSetsTheUnitAndReplacesTheFile) {
  const std::string path = folder_.File("world.wrl");
  // Old contents make sure that Open empties an existing file rather than writing over its start.
  WriteWholeFile(path, "old contents that must go");
  OpenVRML writer(nullptr);
  EXPECT_FALSE(writer.IsOpen());
  ASSERT_TRUE(writer.Open(path.c_str(), true));
  EXPECT_TRUE(writer.IsOpen());
  // Model units are millimetres: 0.001 turns them into metres, and 1.0 leaves them as they are.
  EXPECT_DOUBLE_EQ(writer.OutputScale(), 0.001);
  EXPECT_TRUE(writer.Close());
  EXPECT_FALSE(writer.IsOpen());
  // Open and Close add nothing of their own; even the header line comes only from WriteHeader.
  EXPECT_EQ(ReadWholeFile(path), "");

  // Reopening closes the first file and takes the new unit.
  ASSERT_TRUE(writer.Open(path.c_str(), true));
  // Opened again without a Close in between. The destructor closes this second file at the end of
  // the test.
  ASSERT_TRUE(writer.Open(folder_.File("second.wrl").c_str(), false));
  EXPECT_DOUBLE_EQ(writer.OutputScale(), 1.0);
}

TEST_F(VrmlWriterTest, OpenFailsWithoutAPathOrAFolderButKeepsTheUnit) {
  OpenVRML writer(nullptr);
  // A null path and an empty one are both refused without a file being opened.
  EXPECT_FALSE(writer.Open(nullptr, true));
  EXPECT_FALSE(writer.Open("", true));
  EXPECT_FALSE(writer.IsOpen());

  const std::string missing = folder_.File("no such folder/out.wrl");
  EXPECT_FALSE(writer.Open(missing.c_str(), true));
  // The unit is taken even though the file could not be created, so points are still formatted in
  // metres with four decimals.
  EXPECT_DOUBLE_EQ(writer.OutputScale(), 0.001);
  EXPECT_EQ(writer.FormatPoint(Point3d{1000, 2000, 3000}), "1.0000 3.0000 -2.0000");
  // Nothing is written without a file.
  EXPECT_FALSE(writer.WriteHeader());
  EXPECT_FALSE(writer.WriteWorldInfo("t", {}));
}

TEST_F(VrmlWriterTest, PathsWithBackslashesAreOpened) {
  // The separator is a backslash on purpose. Reading the file back through the folder's own path
  // shows that it was created inside the folder.
  const std::string path = folder_.path() + "\\win.wrl";
  OpenVRML writer(nullptr);
  ASSERT_TRUE(writer.Open(path.c_str(), false));
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(ReadWholeFile(folder_.File("win.wrl")), "");
}

// A point is written as x, z, -y times the unit, with four decimals in metres and two in
// millimetres. In the third case y = 0.004 becomes -0.004 and prints as -0.00: the sign survives
// the rounding.
TEST_F(VrmlWriterTest, PointsAreMappedToVrmlAxesInTheUnit) {
  struct Case {
    bool metres;
    Point3d p;
    const char* text;
  };
  const Case cases[] = {
      {true, {1000, 2000, 3000}, "1.0000 3.0000 -2.0000"},
      {false, {1000, 2000, 3000}, "1000.00 3000.00 -2000.00"},
      {false, {-1.005, 0.004, -0.5}, "-1.00 -0.50 -0.00"},
      {true, {12345.6, -7, 0}, "12.3456 0.0000 0.0070"},
  };
  for (const Case& c : cases) {
    OpenVRML writer(nullptr);
    // Opened only to set the unit; nothing is written to the file.
    writer.Open(folder_.File("p.wrl").c_str(), c.metres);
    EXPECT_EQ(writer.FormatPoint(c.p), c.text);
    // The overload with a caller's buffer must give the same text as the one that returns a
    // string.
    char buffer[kVrmlPointTextSize];
    EXPECT_STREQ(writer.FormatPoint(c.p, buffer, sizeof buffer), c.text);
  }
}

TEST_F(VrmlWriterTest, HugeCoordinatesAreWrittenWhole) {
  OpenVRML writer(nullptr);
  // The y value is positive because it is negated on output, which makes all three numbers
  // negative and as long as possible. Each takes a sign, 309 digits, a point and two decimals, 313
  // characters; with two spaces that makes 941.
  const std::string text = writer.FormatPoint(Point3d{-1.7e308, 1.7e308, -1.7e308});
  // Three negative numbers of 309 digits with two decimals, nothing cut.
  EXPECT_EQ(text.size(), 3u * 313u + 2u);
  EXPECT_EQ(text.substr(text.size() - 3), ".00");
}

TEST_F(VrmlWriterTest, SettingsKeepTheirValueUnlessPositive) {
  OpenVRML writer(nullptr);
  // These defaults also give the factors behind the text sizes: 1 / 0.02 = 50 for paper sizes and
  // 20 for the size factor.
  EXPECT_DOUBLE_EQ(writer.DivisionPitch(), 20.0);
  EXPECT_DOUBLE_EQ(writer.TextScale(), 0.02);
  EXPECT_DOUBLE_EQ(writer.SizeFactor(), 20.0);
  struct Case {
    double value;
    bool accepted;
    double after;
  };
  // The cases build on each other: the refused values must leave the 5.0 of the first one in
  // place. NaN compares false with everything, so a setter has to ask for value > 0; refusing
  // value <= 0 would let NaN through.
  const Case cases[] = {{5.0, true, 5.0}, {0.0, false, 5.0}, {-3.0, false, 5.0}, {NAN, false, 5.0}, {0.25, true, 0.25}};
  for (const Case& c : cases) {
    EXPECT_EQ(writer.SetDivisionPitch(c.value), c.accepted) << c.value;
    EXPECT_DOUBLE_EQ(writer.DivisionPitch(), c.after);
    EXPECT_EQ(writer.SetTextScale(c.value), c.accepted) << c.value;
    EXPECT_DOUBLE_EQ(writer.TextScale(), c.after);
  }
}

TEST_F(VrmlWriterTest, ColoursComeFromThePaletteOnlyWithADrawing) {
  // Channels are divided by 255, so 51 comes back as 0.2.
  ColorPalette::SetRenderColor(7, MakeRenderColor(255, 51, 0));
  OpenVRML writer(nullptr);
  // Filled beforehand to show that a failed GetColor leaves the caller's values alone.
  double rgb[3] = {0.5, 0.5, 0.5};
  EXPECT_FALSE(writer.GetColor(7, rgb));
  EXPECT_EQ(rgb[0], 0.5);

  Database drawing;
  writer.SetDatabase(&drawing);
  // Colour numbers of zero or less are refused even with a drawing.
  EXPECT_FALSE(writer.GetColor(0, rgb));
  EXPECT_FALSE(writer.GetColor(-4, rgb));
  EXPECT_EQ(rgb[0], 0.5);
  ASSERT_TRUE(writer.GetColor(7, rgb));
  EXPECT_DOUBLE_EQ(rgb[0], 1.0);
  EXPECT_DOUBLE_EQ(rgb[1], 0.2);
  EXPECT_DOUBLE_EQ(rgb[2], 0.0);
}

TEST_F(VrmlWriterTest, HeaderHasNavigationSpeedAndBackgroundColours) {
  // Index 279 is the first sky colour, 278 the second, and 277 serves for both ground colours.
  // Three different colours make a mixed-up index visible.
  ColorPalette::SetRenderColor(279, MakeRenderColor(0, 0, 255));
  ColorPalette::SetRenderColor(278, MakeRenderColor(255, 255, 255));
  ColorPalette::SetRenderColor(277, MakeRenderColor(0, 255, 0));
  Database drawing;
  const std::string head =
      "#VRML V2.0 utf8\n"
      "NavigationInfo {\n"
      "\tavatarSize      [0, 1.6, 0.75]\n"
      "\theadlight       TRUE\n";
  // VRML wants one colour more than there are angles, hence two colours for the single angle of
  // 1.571, about a quarter turn.
  const std::string tail =
      "\ttype            [\"WALK\", \"ANY\"]\n"
      "}\n"
      "Background {\n"
      "\tgroundAngle  [1.571]\n"
      "\tgroundColor  [0.000000 1.000000 0.000000, 0.000000 1.000000 0.000000]\n"
      "\tskyAngle     [1.571]\n"
      "\tskyColor     [0.000000 0.000000 1.000000, 1.000000 1.000000 1.000000]\n"
      "}\n";
  // The speed is given in file units per second, so 0.5 in metres and 500.0 in millimetres are the
  // same pace. Nothing else in the header changes with the unit.
  EXPECT_EQ(Write([](OpenVRML& w) { EXPECT_TRUE(w.WriteHeader()); }, true, &drawing),
            head + "\tspeed           0.5\n" + tail);
  EXPECT_EQ(Write([](OpenVRML& w) { EXPECT_TRUE(w.WriteHeader()); }, false, &drawing),
            head + "\tspeed           500.0\n" + tail);
}

TEST_F(VrmlWriterTest, WorldInfoListsItsLinesInUtf8) {
  // Without info lines the whole info field is left out. Otherwise a comma follows each line but
  // the last.
  struct Case {
    std::vector<std::string> info;
    std::string expected;
  };
  // The title goes in as Jp() text and is expected back in UTF-8, the encoding that the file's
  // first line announces.
  const std::string title = Jp("配管図.wrl");
  const std::string head = "WorldInfo {\n\ttitle\t\"配管図.wrl\"\n";
  const Case cases[] = {
      {{}, head + "}\n"},
      {{"Version : 1.0"}, head + "\tinfo\t[\n\t\t\t\"Version : 1.0\"\n\t\t]\n}\n"},
      {{"Application : Vamo3D", Jp("著作権 : 社")},
       head + "\tinfo\t[\n\t\t\t\"Application : Vamo3D\" ,\n\t\t\t\"著作権 : 社\"\n\t\t]\n}\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Write([&](OpenVRML& w) { EXPECT_TRUE(w.WriteWorldInfo(title.c_str(), c.info)); }), c.expected);
  }
}

TEST_F(VrmlWriterTest, TextsAreWrittenAsDataNotAsFormats) {
  // Passed to a printf function as its format, these texts would be read as conversions with no
  // arguments behind them. They must come out letter for letter in all three places.
  const std::string text = Write([](OpenVRML& w) {
    w.WriteWorldInfo("%s%n%d", {"%x %s"});
    w.WriteNearViewpoint("%s%s", Point3d{0, 0, 0}, Point3d{0, 1, 0});
  });
  EXPECT_NE(text.find("\ttitle\t\"%s%n%d\"\n"), std::string::npos);
  EXPECT_NE(text.find("\t\t\t\"%x %s\"\n"), std::string::npos);
  EXPECT_NE(text.find("\tdescription\t\"%s%s\"\n"), std::string::npos);
}

// A quote or backslash in a title, an info line or a description would
// end the VRML string early (or start an escape): they are escaped. A
// CP932 character whose second byte is 0x5C ("表") stays one character.
TEST_F(VrmlWriterTest, QuotesAndBackslashesInStringsAreEscaped) {
  struct Case {
    std::string text;  // CP932
    std::string written;
  };
  // A backslash followed by a quote must become four characters. Escaping the quote first and the
  // backslashes after it would double the backslash just added. Escaping the last case byte by
  // byte would split 表, whose second byte looks like a backslash.
  const Case cases[] = {
      {"plain", "plain"},   {"say \"hi\"", "say \\\"hi\\\""}, {"C:\\drawings\\a.wrl", "C:\\\\drawings\\\\a.wrl"},
      {"\\\"", "\\\\\\\""}, {Jp("表\"示"), "表\\\"示"},
  };
  for (const Case& c : cases) {
    const std::string text = Write([&](OpenVRML& w) {
      // Title, info line and viewpoint description are separate places in the file, so each text
      // is checked in all of them.
      w.WriteWorldInfo(c.text.c_str(), {c.text});
      w.WriteNearViewpoint(c.text.c_str(), Point3d{0, 0, 0}, Point3d{0, 1, 0});
    });
    EXPECT_NE(text.find("\ttitle\t\"" + c.written + "\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\t\"" + c.written + "\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tdescription\t\"" + c.written + "\"\n"), std::string::npos) << text;
  }
}

// Every line of the file ends with CR LF (the helper that reads the files
// of these tests fails on any other line end); the bytes themselves:
TEST_F(VrmlWriterTest, LinesEndWithCrLf) {
  const std::string path = folder_.File("crlf.wrl");
  OpenVRML writer(nullptr);
  ASSERT_TRUE(writer.Open(path.c_str(), true));
  writer.WriteHeader();
  // A bare newline inside a title is turned into CR LF as well, not just the line ends the writer
  // adds itself.
  writer.WriteWorldInfo("a\nb", {});
  ASSERT_TRUE(writer.Close());
  // Read as raw bytes here, because this test is about the line ends themselves.
  const std::string bytes = ReadWholeFile(path);
  // 31 bytes are the 15 of the first line, CR LF, and the 14 of NavigationInfo.
  EXPECT_EQ(bytes.substr(0, 31), "#VRML V2.0 utf8\r\nNavigationInfo");
  EXPECT_NE(bytes.find("\ttitle\t\"a\r\nb\"\r\n}\r\n"), std::string::npos);
  // Two CRs in a row would mean that a line end had been converted twice.
  EXPECT_EQ(bytes.find("\r\r"), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "}\r\n");
}

// Turns v about the unit axis by angle (right hand).
Point3d Rotate(const Point3d& v, const Point3d& k, double angle) {
  // Rodrigues' formula with the axis used as it is. A zero axis with angle 0 gives v back
  // unchanged, which is what the writer's "0 0 0 0" needs.
  const double c = std::cos(angle), s = std::sin(angle);
  const Point3d kxv = {k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
  const double kv = k.x * v.x + k.y * v.y + k.z * v.z;
  return {v.x * c + kxv.x * s + k.x * kv * (1 - c), v.y * c + kxv.y * s + k.y * kv * (1 - c),
          v.z * c + kxv.z * s + k.z * kv * (1 - c)};
}

TEST_F(VrmlWriterTest, NearViewpointLooksAtItsTarget) {
  // The orientation must turn VRML's default view direction (0, 0, -1) onto
  // the target direction in VRML axes.
  const Point3d position = {100, 200, 300};
  // The last offset, -y, is VRML's +z, exactly opposite to the default view. The cross product of
  // the two directions is zero there, so it cannot supply an axis for the half turn.
  const Point3d offsets[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {3, 4, 5}, {-2, -7, 1}, {0, -1, 0}};
  for (const Point3d& d : offsets) {
    const Point3d target = {position.x + d.x, position.y + d.y, position.z + d.z};
    const std::string text = Write([&](OpenVRML& w) { EXPECT_EQ(w.WriteNearViewpoint("v", position, target), 1); });
    const size_t at = text.find("\torientation\t");
    ASSERT_NE(at, std::string::npos);
    Point3d axis;
    double angle;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "\torientation\t%lf %lf %lf %lf", &axis.x, &axis.y, &axis.z, &angle), 4);
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The unit vector to the target in VRML's axes (x, z, -y). Straight up in the model, (0, 0,
    // 1), becomes (0, 1, 0).
    const Point3d want = {d.x / length, d.z / length, -d.y / length};
    // Without a turn the axis may be zero, so its length is checked only where there is an angle.
    if (angle > 1e-9) {
      EXPECT_NEAR(std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z), 1.0, 1e-5);
    }
    const Point3d got = Rotate(Point3d{0, 0, -1}, axis, angle);
    // %g keeps six digits.
    EXPECT_NEAR(got.x, want.x, 1e-5) << d.x << " " << d.y << " " << d.z;
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
  }
}

TEST_F(VrmlWriterTest, NearViewpointTextStraightAheadAndOnItsTarget) {
  // The target lies along the model's +y, which is VRML's -z and thus the default view direction:
  // no turn is needed. The distance does not matter.
  const std::string straight =
      "DEF near Viewpoint {\n"
      "\tposition\t1.00 3.00 -2.00\n"
      "\tdescription\t\"干渉No.3\"\n"
      "\torientation\t0 0 0 0\n"
      "}\n";
  EXPECT_EQ(Write([](OpenVRML& w) {
              w.WriteNearViewpoint(Jp("干渉No.3"), Point3d{1, 2, 3}, Point3d{1, 5000, 3});
            }),
            straight);
  // A target on the position gives no direction: no turn rather than NaN.
  EXPECT_EQ(Write([](OpenVRML& w) {
              w.WriteNearViewpoint(Jp("干渉No.3"), Point3d{1, 2, 3}, Point3d{1, 2, 3});
            }),
            straight);
}

TEST_F(VrmlWriterTest, NumberedViewpointsLookBackAlongThePath) {
  EXPECT_EQ(Write(
                [](OpenVRML& w) {
                  // A single point has no previous point to take a direction from, so the
                  // orientation line is missing. The -0.0000 is the negated y of 0.
                  EXPECT_EQ(w.WriteViewpoint({Point3d{1000, 0, 1500}}), 1);
                },
                true),
            "DEF near Viewpoint {\n\tposition\t1.0000 1.5000 -0.0000\n\tdescription\t\"0\"\n}\n");

  // The first point has no orientation here either. For the others the turn about the vertical
  // axis is the direction to the previous point, as an angle in the model's xy plane, plus 90
  // degrees: -90 gives 0, and 0 gives 1.5708.
  const std::string text = Write([](OpenVRML& w) {
    w.WriteViewpoint({Point3d{0, 0, 0}, Point3d{0, 1000, 0}, Point3d{-1000, 1000, 0}});
  });
  // Walking +y the previous point lies at -90 degrees: 0 turn; walking -x
  // it lies at 0 degrees: a quarter turn.
  EXPECT_EQ(text,
            "DEF near Viewpoint {\n\tposition\t0.00 0.00 -0.00\n\tdescription\t\"0\"\n}\n"
            "DEF near Viewpoint {\n\tposition\t0.00 0.00 -1000.00\n\torientation\t0 1 0 0\n"
            "\tdescription\t\"1\"\n}\n"
            "DEF near Viewpoint {\n\tposition\t-1000.00 0.00 -1000.00\n\torientation\t0 1 0 1.5708\n"
            "\tdescription\t\"2\"\n}\n");
  // A path without points writes nothing at all.
  EXPECT_EQ(Write([](OpenVRML& w) { w.WriteViewpoint({}); }), "");
}

TEST_F(VrmlWriterTest, AppearanceByMaterialIndentAndLayerTransparency) {
  const double rgb[3] = {1.0, 0.5, 0.25};
  // The form for surfaces: only the diffuse colour is the caller's, while emissive and specular
  // are fixed greys. The text form below repeats the caller's colour in all three, and the order
  // of the fields differs as well.
  const std::string plain =
      "\t\tappearance Appearance {\n"
      "\t\t\tmaterial Material {\n"
      "\t\t\t\tdiffuseColor 1.000000 0.500000 0.250000\n"
      "\t\t\t\tambientIntensity 0.7\n"
      "\t\t\t\temissiveColor 0.2 0.2 0.2\n"
      "\t\t\t\tshininess 1\n"
      "\t\t\t\tspecularColor 0.7 0.7 0.7\n"
      "\t\t\t\ttransparency 0.5\n"
      "\t\t\t}\n"
      "\t\t}\n";
  const std::string text =
      "appearance Appearance {\n"
      "\tmaterial Material {\n"
      "\t\tdiffuseColor 1.000000 0.500000 0.250000\n"
      "\t\temissiveColor 1.000000 0.500000 0.250000\n"
      "\t\tspecularColor 1.000000 0.500000 0.250000\n"
      "\t\tambientIntensity 0.7\n"
      "\t\tshininess 1\n"
      "\t\ttransparency 0\n"
      "\t}\n"
      "}\n";
  EXPECT_EQ(Write([&](OpenVRML& w) {
              // Transparency is kept per layer, and the second value for layer 12 takes the place
              // of the first. Layer 13 was given none and is written with 0. The third argument is
              // the indent in tabs.
              w.SetLayerTransparency(12, 0.8);
              w.SetLayerTransparency(12, 0.5);  // replaces
              EXPECT_EQ(w.WriteAppearance(12, rgb, 2, false), 1);
              EXPECT_EQ(w.WriteAppearance(13, rgb, 0, true), 1);
            }),
            plain + text);
}

TEST_F(VrmlWriterTest, FaceSetOptions) {
  // In VRML, solid FALSE makes a viewer draw the faces from both sides instead of leaving out
  // their backs.
  EXPECT_EQ(Write([](OpenVRML& w) { EXPECT_EQ(w.WriteFaceSetOptions(), 1); }),
            "\t\tsolid\tFALSE\n\t\tcreaseAngle\t25\n");
}

TEST_F(VrmlWriterTest, TheDestructorClosesTheFile) {
  const std::string path = folder_.File("d.wrl");
  {
    // The inner block ends the writer without a Close. The text can be read afterwards only if the
    // destructor has flushed and closed the file.
    OpenVRML writer(nullptr);
    ASSERT_TRUE(writer.Open(path.c_str(), false));
    writer.WriteFaceSetOptions();
  }
  EXPECT_EQ(vrmltest::ReadVrmlText(path), "\t\tsolid\tFALSE\n\t\tcreaseAngle\t25\n");
}

}  // namespace
