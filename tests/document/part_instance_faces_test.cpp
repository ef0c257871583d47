// The faces of a placed part: the unit cube read from the user part folder
// or a shipped archive and placed by a known matrix, against the analytic
// result; the failures that append nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/layer_reset.h"
#include "document/part_shapes.h"
#include "entitygeom/part_shape_source.h"
#include "entitygeom/primitive_extents.h"
#include "entitygeom/primitive_style.h"
#include "platform/settings.h"
#include "store/primitives.h"
#include "tests/document/part_shape_support.h"
#include "tests/support/temp_folder.h"

namespace {

// Turned a quarter about z, scaled by 2, moved to (10, 20, 30): with row
// vectors (x, y, z) goes to (10 - 2y, 20 + 2x, 30 + 2z).
Point3d Expected(const PartVertex& v) { return {10 - 2 * v.y, 20 + 2 * v.x, 30 + 2 * v.z}; }

Brep PlacedPart(const char* code, int16_t fileNo = 0) {
  Brep brep{};
  std::snprintf(brep.code, sizeof brep.code, "%s", code);
  brep.fileNo = fileNo;
  const double m[4][4] = {{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {10, 20, 30, 1}};
  std::memcpy(brep.matSet, m, sizeof m);
  return brep;
}

std::string U32(uint32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

class PartInstanceFacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocumentLayer();
    SetSettingsHomeForTest(home_.path().c_str());
    RegCtrl::SetRegString(10, (parts_.path() + "/").c_str());
    partshape::WriteUserPart(parts_.path(), "CUBE", partshape::UnitCube());
    db_.PushCurrent(nullptr);
  }
  void TearDown() override {
    db_.PopCurrent();
    ResetDocumentLayer();
  }

  void ExpectPlacedCube(const std::vector<Point3d>& points, size_t from) {
    const PartRecords cube = partshape::UnitCube();
    ASSERT_EQ(points.size(), from + 3 * cube.records.size());
    for (size_t t = 0; t < cube.records.size(); ++t) {
      for (int k = 0; k < 3; ++k) {
        const Point3d want = Expected(cube.records[t].v[k]);
        const Point3d& got = points[from + 3 * t + k];
        EXPECT_NEAR(got.x, want.x, 1e-12) << t << "/" << k;
        EXPECT_NEAR(got.y, want.y, 1e-12) << t << "/" << k;
        EXPECT_NEAR(got.z, want.z, 1e-12) << t << "/" << k;
      }
    }
  }

  TempFolder home_;
  TempFolder parts_;
  Database db_;
};

TEST_F(PartInstanceFacesTest, UserPartIsPlacedByItsMatrixInStoredOrder) {
  const Brep brep = PlacedPart("CUBE");
  std::vector<Point3d> points = {{-1, -1, -1}};  // faces go behind what is there
  ASSERT_EQ(GetPartInstanceFaces(&brep, &points), 0);
  EXPECT_EQ(points[0].x, -1);
  ExpectPlacedCube(points, 1);

  // The same faces with the flag bytes of their vertices.
  std::vector<PartInstanceFace> faces;
  ASSERT_EQ(GetPartInstanceFaceRecords(&brep, &faces), 0);
  ASSERT_EQ(faces.size(), 12u);
  for (size_t t = 0; t < faces.size(); ++t) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(faces[t].v[k].x, points[1 + 3 * t + k].x);
      EXPECT_EQ(faces[t].v[k].y, points[1 + 3 * t + k].y);
      EXPECT_EQ(faces[t].v[k].z, points[1 + 3 * t + k].z);
      EXPECT_EQ(faces[t].flags[k], k + 1);
    }
  }

  // The box of the placed cube: x 8..10, y 20..22, z 30..32.
  Point3d min{}, max{};
  ASSERT_EQ(ExtentsBrep(&brep, &min, &max), 0);
  EXPECT_NEAR(min.x, 8, 1e-12);
  EXPECT_NEAR(max.x, 10, 1e-12);
  EXPECT_NEAR(min.y, 20, 1e-12);
  EXPECT_NEAR(max.y, 22, 1e-12);
  EXPECT_NEAR(min.z, 30, 1e-12);
  EXPECT_NEAR(max.z, 32, 1e-12);

  // The shape stays cached in the drawing: the file is not needed again.
  std::filesystem::remove_all(parts_.path() + "/MyBuzai");
  points.clear();
  ASSERT_EQ(GetPartInstanceFaces(&brep, &points), 0);
  ExpectPlacedCube(points, 0);
}

TEST_F(PartInstanceFacesTest, ShippedPartFromTheArchiveOfItsUnsignedNumber) {
  // Archive 40000 (stored in the record's 16 bits as -25536) with "%CUBE".
  const std::string block = SerializePartRecords(partshape::UnitCube());
  const std::string name = "%CUBE";
  const uint32_t offset = static_cast<uint32_t>(4 + 4 + name.size() + 4);
  WriteWholeFile(parts_.File("B40000.brt"), U32(1) + U32(static_cast<uint32_t>(name.size())) + name + U32(offset) +
                                                U32(static_cast<uint32_t>(block.size())) + block);
  const Brep brep = PlacedPart("%CUBE", static_cast<int16_t>(-25536));
  std::vector<Point3d> points;
  ASSERT_EQ(GetPartInstanceFaces(&brep, &points), 0);
  ExpectPlacedCube(points, 0);
}

TEST_F(PartInstanceFacesTest, CodeFillingItsWholeFieldIsReadWithinIt) {
  const std::string name(sizeof(Brep{}.code), 'Q');
  partshape::WriteUserPart(parts_.path(), name, partshape::UnitCube());
  Brep brep = PlacedPart("");
  std::memset(brep.code, 'Q', sizeof brep.code);  // no NUL inside the field
  std::vector<Point3d> points;
  ASSERT_EQ(GetPartInstanceFaces(&brep, &points), 0);
  ExpectPlacedCube(points, 0);
}

TEST_F(PartInstanceFacesTest, PartWithoutTrianglesHasNoFacesAndNoBox) {
  // A usable file (one triangle's length) whose count is 0.
  WriteWholeFile(parts_.path() + "/MyBuzai/BEMPTY.brt", U32(0) + std::string(168, '\0'));
  const Brep brep = PlacedPart("EMPTY");
  std::vector<Point3d> points;
  ASSERT_EQ(GetPartInstanceFaces(&brep, &points), 0);
  EXPECT_TRUE(points.empty());
  Point3d min{5, 5, 5}, max{6, 6, 6};
  ASSERT_EQ(ExtentsBrep(&brep, &min, &max), 0);
  EXPECT_EQ(min.x, 5);
  EXPECT_EQ(max.z, 6);
}

TEST_F(PartInstanceFacesTest, FailuresAppendNothing) {
  const Brep cube = PlacedPart("CUBE");
  const Brep missing = PlacedPart("NOSUCHPART");
  const Brep shipped = PlacedPart("%CUBE", 3);  // no archive 3
  std::vector<Point3d> points = {{1, 2, 3}};
  EXPECT_EQ(GetPartInstanceFaces(nullptr, &points), -1);
  EXPECT_EQ(GetPartInstanceFaces(&cube, nullptr), -1);
  EXPECT_EQ(GetPartInstanceFaces(&missing, &points), -1);
  EXPECT_EQ(GetPartInstanceFaces(&shipped, &points), -1);
  Point3d min{}, max{};
  EXPECT_EQ(ExtentsBrep(&missing, &min, &max), -1);

  // Without a current drawing there is no part store to ask.
  db_.PopCurrent();
  EXPECT_EQ(GetPartInstanceFaces(&cube, &points), -1);
  db_.PushCurrent(nullptr);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].z, 3);
}

// The faces are asked of the installed part shape source by the record's
// code (cut at the end of its field) and its archive number (unsigned);
// without a source no part has faces.
std::string AskedCode;
int AskedArchive = -1;
std::vector<PartShapeTriangle> OneTriangle;

const std::vector<PartShapeTriangle>* RecordingSource(const std::string& code, int archive) {
  AskedCode = code;
  AskedArchive = archive;
  return code == "NONE" ? nullptr : &OneTriangle;
}

TEST(PartShapeSourceTest, FacesComeFromTheInstalledSource) {
  ResetDocumentLayer();
  const PartShapeSource before = GetPartShapeSource();
  OneTriangle.assign(1, PartShapeTriangle{});
  for (int k = 0; k < 3; ++k) {
    OneTriangle[0].v[k].x = k;
    OneTriangle[0].v[k].flag = static_cast<uint8_t>(0x80 + k);
  }
  SetPartShapeSource(RecordingSource);

  Brep brep = PlacedPart("", -2);
  std::memset(brep.code, 'A', sizeof brep.code);  // no terminating NUL
  std::vector<PartInstanceFace> faces;
  ASSERT_EQ(GetPartInstanceFaceRecords(&brep, &faces), 0);
  EXPECT_EQ(AskedCode, std::string(sizeof brep.code, 'A'));
  EXPECT_EQ(AskedArchive, 65534);
  ASSERT_EQ(faces.size(), 1u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(faces[0].v[k].x, 10);
    EXPECT_EQ(faces[0].v[k].y, 20 + 2 * k);
    EXPECT_EQ(faces[0].flags[k], 0x80 + k);
  }

  std::vector<Point3d> points;
  const Brep none = PlacedPart("NONE");
  EXPECT_EQ(GetPartInstanceFaces(&none, &points), -1);
  SetPartShapeSource(nullptr);
  EXPECT_EQ(GetPartInstanceFaces(&brep, &points), -1);
  EXPECT_TRUE(points.empty());

  SetPartShapeSource(before);
  ResetDocumentLayer();
}

}  // namespace
