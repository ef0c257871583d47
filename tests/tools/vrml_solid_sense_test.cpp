// Closed solids are exported with every face facing out: the signed volume
// of the exported mesh of each solid (the sum over its faces of the
// tetrahedra they span with a fixed point) is its positive volume. A face
// turned inwards subtracts where it should add, so the sum misses the
// solid's volume by far; solids lie away from the origin to make that
// plain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "document/database.h"
#include "geometry/vector.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vrml_file_text.h"
#include "tools/layer_reset.h"
#include "tools/open_vrml.h"

namespace {

struct EntityDeleter {
  void operator()(Index* e) const { FreeEntity(e); }
};
using EntityPtr = std::unique_ptr<Index, EntityDeleter>;

void Set3(double v[3], const Point3d& p) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

// One section of a two-section solid: centre, first in-section direction
// and the direction along the axis.
template <typename Section>
void Place(Section* s, const Point3d& o, const Point3d& x, const Point3d& z) {
  Set3(s->o, o);
  Set3(s->x, x);
  Set3(s->z, z);
}

// The signed volume of every face set in a written file, in the file's
// own (VRML) axes, which are a rotation of the model's: the sign is kept.
// Faces are fanned from their first corner.
double SignedVolume(const std::string& text, size_t* faceSets) {
  double volume = 0.0;
  *faceSets = 0;
  for (size_t at = text.find("IndexedFaceSet"); at != std::string::npos; at = text.find("IndexedFaceSet", at + 1)) {
    ++*faceSets;
    const size_t pointsFrom = text.find("point [", at) + 7;
    std::string list = text.substr(pointsFrom, text.find(']', pointsFrom) - pointsFrom);
    for (char& c : list)
      if (c == ',') c = ' ';
    std::vector<Point3d> points;
    std::istringstream pointText(list);
    double a, b, c;
    while (pointText >> a >> b >> c) points.push_back(Point3d{a, b, c});
    const size_t indexFrom = text.find("coordIndex [", at) + 12;
    std::string indices = text.substr(indexFrom, text.find(']', indexFrom) - indexFrom);
    for (char& ch : indices)
      if (ch == ',') ch = ' ';
    std::istringstream indexText(indices);
    std::vector<int> face;
    int index = 0;
    while (indexText >> index) {
      if (index >= 0) {
        face.push_back(index);
        continue;
      }
      for (size_t k = 1; k + 1 < face.size(); ++k) {
        const Point3d& p = points.at(face[0]);
        const Point3d& q = points.at(face[k]);
        const Point3d& r = points.at(face[k + 1]);
        volume += (p.x * (q.y * r.z - q.z * r.y) - p.y * (q.x * r.z - q.z * r.x) + p.z * (q.x * r.y - q.y * r.x)) / 6.0;
      }
      face.clear();
    }
  }
  return volume;
}

class VrmlSolidSenseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToolsLayer();
    drawing_ = std::make_unique<Database>();
  }
  void TearDown() override {
    drawing_.reset();
    ResetToolsLayer();
  }

  // The file written for one entity holding one primitive, in millimetres.
  template <typename T>
  std::string WriteSolid(int32_t kind, const T& solid) {
    EntityPtr e(AllocEntity());
    e->layer = 10;
    EXPECT_EQ(AddSubrecords(e.get(), kind, {&solid}), 0u);
    const std::string path = folder_.File("solid.wrl");
    OpenVRML writer(nullptr);
    writer.SetDatabase(drawing_.get());
    writer.SetDivisionPitch(5.0);
    EXPECT_TRUE(writer.Open(path.c_str(), false));
    EXPECT_EQ(writer.WriteEntity(e.get()), 1);
    EXPECT_TRUE(writer.Close());
    return vrmltest::ReadVrmlText(path);
  }

  TempFolder folder_;
  std::unique_ptr<Database> drawing_;
};

// A box from `from` to `to` (the sections' order in the record) of width w
// along `x` and height h across it; `flipZ` stores the sections' axis
// directions pointing back from `to` to `from`.
SRectangle2 Box(const Point3d& from, const Point3d& to, const Point3d& x, double w, double h, bool flipZ) {
  SRectangle2 box{};
  Point3d z{to.x - from.x, to.y - from.y, to.z - from.z};
  NormalizeVector(z, &z);
  if (flipZ) z = Point3d{-z.x, -z.y, -z.z};
  Place(&box.s[0], from, x, z);
  Place(&box.s[1], to, x, z);
  for (int k = 0; k < 2; ++k) {
    box.s[k].r[0] = w;
    box.s[k].r[1] = h;
  }
  for (int i = 0; i < 4; ++i) box.l[i] = 1;
  return box;
}

SCircle2 Cylinder(const Point3d& from, const Point3d& to, const Point3d& x, double r, bool flipZ) {
  SCircle2 c{};
  Point3d z{to.x - from.x, to.y - from.y, to.z - from.z};
  NormalizeVector(z, &z);
  if (flipZ) z = Point3d{-z.x, -z.y, -z.z};
  Place(&c.s[0], from, x, z);
  Place(&c.s[1], to, x, z);
  c.s[0].r[0] = c.s[1].r[0] = r;
  c.l = 1;
  return c;
}

TEST_F(VrmlSolidSenseTest, BoxesAndDuctsFaceOutOfTheirVolume) {
  struct Case {
    const char* what;
    Point3d from, to, x;
    bool flipZ;
  };
  // Straight boxes: a column standing up, ducts along x and y, drawn either
  // way, their axis directions stored either way.
  const Case cases[] = {
      {"column", {5000, 3000, 0}, {5000, 3000, 3000}, {1, 0, 0}, false},
      {"column drawn downwards", {5000, 3000, 3000}, {5000, 3000, 0}, {1, 0, 0}, false},
      {"duct along x", {1000, 2000, 2500}, {4000, 2000, 2500}, {0, 1, 0}, false},
      {"duct along -x, axis stored backwards", {4000, 2000, 2500}, {1000, 2000, 2500}, {0, 1, 0}, true},
      {"duct along y, width across z", {-3000, 1000, 2500}, {-3000, 4000, 2500}, {0, 0, 1}, false},
      {"duct on a slope", {1000, 1000, 1000}, {3000, 2500, 1800}, {0, 0, 1}, false},
  };
  for (const Case& c : cases) {
    const double length =
        std::sqrt((c.to.x - c.from.x) * (c.to.x - c.from.x) + (c.to.y - c.from.y) * (c.to.y - c.from.y) +
                  (c.to.z - c.from.z) * (c.to.z - c.from.z));
    Point3d x = c.x;
    // A section direction across the axis.
    Point3d axis{c.to.x - c.from.x, c.to.y - c.from.y, c.to.z - c.from.z};
    Point3d across;
    UnitCrossProduct(axis, c.x, &across);
    UnitCrossProduct(across, axis, &x);
    size_t faceSets = 0;
    const double volume =
        SignedVolume(WriteSolid(kKindSrectangle2, Box(c.from, c.to, x, 400, 200, c.flipZ)), &faceSets);
    EXPECT_EQ(faceSets, 6u) << c.what;
    EXPECT_NEAR(volume, 400.0 * 200.0 * length, 1e-4 * 400.0 * 200.0 * length) << c.what;

    // The eight-direction form, its corners leaving along the axis.
    SRectangle8 box8{};
    box8.base = Box(c.from, c.to, x, 400, 200, c.flipZ);
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < 4; ++i) Set3(box8.v[k][i], axis);
    const double volume8 = SignedVolume(WriteSolid(kKindSrectangle8, box8), &faceSets);
    EXPECT_NEAR(volume8, 400.0 * 200.0 * length, 1e-4 * 400.0 * 200.0 * length) << c.what;
  }
}

TEST_F(VrmlSolidSenseTest, CylindersFaceOutOfTheirVolume) {
  struct Case {
    const char* what;
    Point3d from, to, x;
    bool flipZ;
  };
  const Case cases[] = {
      {"pipe along x", {1000, 2000, 2500}, {4000, 2000, 2500}, {0, 0, 1}, false},
      {"pipe along -x", {4000, 2000, 2500}, {1000, 2000, 2500}, {0, 0, 1}, false},
      {"pipe along y, axis stored backwards", {1000, 2000, 2500}, {1000, 5000, 2500}, {1, 0, 0}, true},
      {"riser", {-2000, 1000, 0}, {-2000, 1000, 3000}, {1, 0, 0}, false},
  };
  for (const Case& c : cases) {
    const double length =
        std::sqrt((c.to.x - c.from.x) * (c.to.x - c.from.x) + (c.to.y - c.from.y) * (c.to.y - c.from.y) +
                  (c.to.z - c.from.z) * (c.to.z - c.from.z));
    size_t faceSets = 0;
    const double volume = SignedVolume(WriteSolid(kKindScircle2, Cylinder(c.from, c.to, c.x, 50, c.flipZ)), &faceSets);
    EXPECT_EQ(faceSets, 3u) << c.what;  // the body and two caps
    // The faces are chords of the circle: a little less than the round
    // volume, never more.
    const double round = std::numbers::pi * 50.0 * 50.0 * length;
    EXPECT_LT(volume, round * 1.0001) << c.what;
    EXPECT_GT(volume, round * 0.97) << c.what;
  }
}

TEST_F(VrmlSolidSenseTest, BentPipesAndSectorsFaceOutOfTheirVolume) {
  // A quarter bend of radius 500 about (3000, 2500, 1000), either way round.
  for (const bool reversed : {false, true}) {
    const Point3d p0{3000, 2000, 1000}, p1{3500, 2500, 1000};
    const Point3d d0{1, 0, 0}, d1{0, 1, 0};
    SCircle2 bend{};
    Place(&bend.s[reversed ? 1 : 0], p0, Point3d{0, 0, 1}, reversed ? Point3d{-1, 0, 0} : d0);
    Place(&bend.s[reversed ? 0 : 1], p1, Point3d{0, 0, 1}, reversed ? Point3d{0, -1, 0} : d1);
    bend.s[0].r[0] = bend.s[1].r[0] = 50;
    bend.l = 4;
    bend.r = 500;
    size_t faceSets = 0;
    const double volume = SignedVolume(WriteSolid(kKindScircle2, bend), &faceSets);
    const double round = std::numbers::pi * 50.0 * 50.0 * std::numbers::pi / 2 * 500;
    EXPECT_GT(volume, round * 0.95) << reversed;
    EXPECT_LT(volume, round * 1.05) << reversed;
  }

  // A quarter of a round duct (a sector section swept straight).
  SFan2 sector{};
  for (int k = 0; k < 2; ++k) {
    Place(&sector.s[k], Point3d{1000.0 + 3000.0 * k, 2000, 2500}, Point3d{0, 1, 0}, Point3d{1, 0, 0});
    sector.s[k].r[0] = 100;
    sector.s[k].e = 90;
  }
  sector.l = 1;
  size_t faceSets = 0;
  const double quarter = std::numbers::pi * 100 * 100 / 4 * 3000;
  const double volume = SignedVolume(WriteSolid(kKindSfan2, sector), &faceSets);
  EXPECT_GT(volume, quarter * 0.97);
  EXPECT_LT(volume, quarter * 1.0001);
}

TEST_F(VrmlSolidSenseTest, PrismsAndTransitionsFaceOutOfTheirVolume) {
  // A hexagonal prism along x, its sections stored from its far end.
  SPolygon2 prism{};
  for (int k = 0; k < 2; ++k) {
    Place(&prism.s[k], Point3d{k == 0 ? 4000.0 : 1000.0, 2000, 2500}, Point3d{0, 0, 1}, Point3d{-1, 0, 0});
    prism.s[k].r = 100;
    prism.s[k].n = 6;
  }
  prism.l = 1;
  size_t faceSets = 0;
  const double hexagon = 6 * 100.0 * 100.0 * std::sqrt(3.0) / 4.0;
  EXPECT_NEAR(SignedVolume(WriteSolid(kKindSpolygon2, prism), &faceSets), hexagon * 3000, hexagon * 3000 * 1e-4);
  EXPECT_EQ(faceSets, 6u + 2u);

  // A square-to-round transition one way up and the other: between the
  // volumes of the round and of the square prism.
  for (const bool upwards : {true, false}) {
    SRectCircle t{};
    const double zr = upwards ? 1000 : 1500;
    const double zc = upwards ? 1500 : 1000;
    Place(&t.r, Point3d{3000, 2000, zr}, Point3d{1, 0, 0}, Point3d{0, 0, 1});
    t.r.r[0] = 200;
    t.r.r[1] = 200;
    Place(&t.c, Point3d{3000, 2000, zc}, Point3d{1, 0, 0}, Point3d{0, 0, 1});
    t.c.r[0] = 100;
    const double volume = SignedVolume(WriteSolid(kKindSrectcircle, t), &faceSets);
    EXPECT_EQ(faceSets, 3u) << upwards;  // the sides and both ends
    EXPECT_GT(volume, std::numbers::pi * 100 * 100 * 500) << upwards;
    EXPECT_LT(volume, 200.0 * 200.0 * 500) << upwards;
  }
}

// The turning of a face of its own (not part of a solid) stays as built.
TEST_F(VrmlSolidSenseTest, FacesOfTheirOwnKeepTheirTurning) {
  SCircle rect{};
  Place(&rect, Point3d{0, 0, 0}, Point3d{1, 0, 0}, Point3d{0, 0, -1});
  rect.r[0] = 100;
  rect.r[1] = 50;
  const std::string text = WriteSolid(kKindSrectangle, rect);
  EXPECT_NE(text.find("coordIndex [ 0 1 2 3 -1 ]"), std::string::npos) << text;
}

}  // namespace
