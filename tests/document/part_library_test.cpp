// The shipped part library: its archive is built from the readable source
// byte for byte, the built parts read back through the archive reader, and
// the source's errors name their line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/database.h"
#include "document/layer_reset.h"
#include "document/part_library_source.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "tests/support/temp_folder.h"

namespace {

// Parses part statements into a PartLibrarySource, turns that into archive bytes, and checks the
// bytes or the error text. The fixture points registry folder 10 at a temporary folder, so an
// archive written there as B7.brt is what ReadPartFromArchive opens for number 7. The comparison
// with the shipped archive reads both of its files from the source tree instead and leaves the
// temporary folder alone.
const std::string kSource = std::string(VAMO_SOURCE_DIR) + "/data/src/parts/B1.txt";
const std::string kArchive = std::string(VAMO_SOURCE_DIR) + "/data/base/buzai/B1.brt";

class PartLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings home moves to the temporary folder before the registry string is written, so
    // that the write lands in the test's own settings.
    ResetDocumentLayer();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(10, (temp_.path() + "/").c_str());
  }
  void TearDown() override { ResetDocumentLayer(); }

  TempFolder temp_;
};

TEST_F(PartLibraryTest, ShippedArchiveIsBuiltFromItsSource) {
  PartLibrarySource library;
  std::string error;
  ASSERT_TRUE(ParsePartLibrarySource(ReadWholeFile(kSource), "B1.txt", &library, &error)) << error;
  const std::string built = BuildPartArchive(library);
  const std::string shipped = ReadWholeFile(kArchive);
  ASSERT_EQ(built.size(), shipped.size());
  // Compared as a bool, so a mismatch prints this message instead of dumping two binary archives.
  EXPECT_TRUE(built == shipped) << "data/base/buzai/B1.brt is not what data/src/parts/B1.txt builds";
}

TEST_F(PartLibraryTest, BuiltPartsReadBackThroughTheArchiveReader) {
  PartLibrarySource library;
  std::string error;
  // The source has a comment line and a blank line between two parts; both must be skipped for the
  // parse to succeed.
  ASSERT_TRUE(
      ParsePartLibrarySource("part %BOX\nbox 0 0 0 10 20 30\n# a comment\n\npart %CYL\n"
                             "cylinder 0 0 0 0 0 100 5 8\npart %TRI\ntriangle 0 0 0 1 0 0 0 1 0\n",
                             "t.txt", &library, &error))
      << error;
  ASSERT_TRUE(WriteFileAtomically(temp_.path() + "/B7.brt", BuildPartArchive(library)));
  // A box has 6 faces of 2 triangles, which makes 12. The cylinder's last number is its 8 sides,
  // and 32 is four triangles per side.
  struct Case {
    const char* name;
    size_t triangles;
  } cases[] = {{"%BOX", 12}, {"%CYL", 32}, {"%TRI", 1}};
  for (const Case& c : cases) {
    Database::PartRecords shape;
    ASSERT_TRUE(Database::ReadPartFromArchive(7, c.name, &shape)) << c.name;
    EXPECT_EQ(shape.records.size(), c.triangles) << c.name;
  }
  Database::PartRecords box;
  ASSERT_TRUE(Database::ReadPartFromArchive(7, "%BOX", &box));
  double top = 0.0;
  for (const PartTriangle& t : box.records) {
    const double length = std::sqrt(t.v[0].extra[0] * t.v[0].extra[0] + t.v[0].extra[1] * t.v[0].extra[1] +
                                    t.v[0].extra[2] * t.v[0].extra[2]);
    EXPECT_NEAR(length, 1.0, 1e-12);  // every vertex carries the unit face normal
    for (const PartVertex& v : t.v) top = std::fmax(top, v.z);
  }
  // The box starts at z 0 and its last number is 30, so its highest vertex lies at 30.
  EXPECT_DOUBLE_EQ(top, 30.0);
  Database::PartRecords none;
  EXPECT_FALSE(Database::ReadPartFromArchive(7, "%NONE", &none));
}

TEST_F(PartLibraryTest, SourceErrorsNameTheirLine) {
  // The expected text is compared whole, with the file name passed in and a line number counted
  // from 1. A double ends near 1.8e308: box edges of 1e300 multiply to 1e600, and the triangle
  // from -1e308 to 1e308 overflows already in its edge of 2e308.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"box 0 0 0 1 1 1\n", "s.txt:1: box before the first part"},
      {"part %A\npart %A\n", "s.txt:2: part %A is named twice"},
      {"part A\n", "s.txt:1: a part name begins with '%' and has 1 to 254 more characters"},
      {"part %A\nbox 0 0 0 1 1\n", "s.txt:2: box takes 6 numbers"},
      {"part %A\nbox 0 0 0 1 x 1\n", "s.txt:2: 'x' is not a number"},
      {"part %A\nbox 0 0 0 1 0 1\n", "s.txt:2: box has no extent"},
      {"part %A\ncylinder 0 0 0 0 0 1 1 2\n", "s.txt:2: a cylinder has 3 to 256 sides"},
      {"part %A\ncylinder 0 0 0 0 0 0 1 8\n", "s.txt:2: cylinder has no extent"},
      {"part %A\ntriangle 0 0 0 1 1 1 2 2 2\n", "s.txt:2: triangle has no extent"},
      {"part %A\nsphere 1\n", "s.txt:2: unknown statement 'sphere'"},
      {"part %A\nbox 0 0 0 1 1 inf\n", "s.txt:2: 'inf' is not a number"},
      // Finite numbers whose face normals overflow would put NaN normals in
      // the archive.
      {"part %A\nbox 0 0 0 1e300 1e300 1e300\n", "s.txt:2: box is too large"},
      {"part %A\ntriangle 0 0 0 1e200 0 0 0 1e200 0\n", "s.txt:2: triangle is too large"},
      {"part %A\ntriangle -1e308 0 0 1e308 0 0 0 1 0\n", "s.txt:2: triangle is too large"},
      {"part %A\ncylinder 0 0 0 0 0 1 1e300 8\n", "s.txt:2: cylinder is too large"},
  };
  for (const Case& c : cases) {
    PartLibrarySource library;
    std::string error;
    EXPECT_FALSE(ParsePartLibrarySource(c.text, "s.txt", &library, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  PartLibrarySource empty;
  // A library without parts builds no bytes at all, not an archive with a zero count.
  EXPECT_EQ(BuildPartArchive(empty), "");
}

}  // namespace
