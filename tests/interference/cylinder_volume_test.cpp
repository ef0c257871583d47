// Cylinder tests with a volume check, on solids whose relation is plain to
// see: tubes crossing, one tube inside another, tubes along one axis, a box
// swallowing a tube's end, a box rod through a tube's end disc. With a side
// flag a solid lying inside the other meets although no facets cross, and a
// touch at an end face alone does not; without one both are facet searches.
#include "interference/cylinder_volume.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/kernel.h"
#include "interference/facet_kernel.h"
#include "interference/layer_reset.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/interference/interference_test_support.h"

namespace {

using namespace geomtest;

const Point3d kUnset{1e9, 1e9, 1e9};

// A straight tube of radius r from `from` to `to`.
CircleSolidGroup Tube(const Point3d& from, const Point3d& to, double r) {
  CircleSolidGroup g{};
  g.o[0] = from;
  g.o[1] = to;
  g.z[0] = g.z[1] = Unit(Sub(to, from));
  // Any direction square to the axis.
  const Point3d a = std::fabs(g.z[0].z) < 0.9 ? Point3d{0, 0, 1} : Point3d{1, 0, 0};
  g.x[0] = g.x[1] = Unit(Cross(a, g.z[0]));
  g.r[0] = g.r[1] = r;
  g.bend = 0;
  g.joint = 1;
  return g;
}

// The main tube: radius 50 along +x from the origin to (200, 0, 0).
CircleSolidGroup Main() { return Tube({0, 0, 0}, {200, 0, 0}, 50); }

RectSolidGroup Duct(const Point3d& from, const Point3d& to, const Point3d& across, double w, double h) {
  return interferencetest::StraightDuct(from, to, across, w, h);
}

using interferencetest::AxisDistance;

class CylinderVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override { ResetInterferenceLayer(); }
};

// ---- Tube against tube -------------------------------------------------------

TEST_F(CylinderVolumeTest, CrossingTubesMeetOnBothWalls) {
  const CircleSolidGroup post = Tube({100, 0, -100}, {100, 0, 100}, 10);
  for (const bool with_flag : {false, true}) {
    int flag = -5;
    Point3d hit = kUnset;
    ASSERT_EQ(IntersectScircle2Scircle2(Main(), post, &hit, with_flag ? &flag : nullptr, TessellationSettings{}), 0);
    EXPECT_EQ(flag, with_flag ? 1 : -5);
    // Within the sag of the section chords of both tubes.
    EXPECT_NEAR(AxisDistance(hit), 50.0, 1.0) << hit;
    EXPECT_NEAR(std::hypot(hit.x - 100, hit.y), 10.0, 1.0) << hit;
  }
}

TEST_F(CylinderVolumeTest, TubeInsideALargerTubeMeetsOnlyByVolume) {
  // Cylinder 1 lies wholly inside cylinder 2: no facet or disc crosses.
  const CircleSolidGroup outer = Tube({-100, 0, 0}, {300, 0, 0}, 100);
  Point3d hit = kUnset;
  EXPECT_EQ(IntersectScircle2Scircle2(Main(), outer, &hit, nullptr, TessellationSettings{}), -1);
  ExpectPointNear(kUnset, hit);

  int flag = -5;
  ASSERT_EQ(IntersectScircle2Scircle2(Main(), outer, &hit, &flag, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 1);
  ExpectPointNear({0, 0, 0}, hit);  // cylinder 1's o[0]
}

TEST_F(CylinderVolumeTest, TubesAlongOneAxisWithFacesInOnePlaneAreDecidedByTheirVolumes) {
  // Same radius, same axis, same section points: their wall facets lie in
  // one plane where they overlap. The plain search asks the volumes: the
  // overlapping tube meets (contact inside both), the one end to end with
  // the main tube only touches it. Under the side flag such faces stay
  // apart.
  const CircleSolidGroup next = Tube({100, 0, 0}, {300, 0, 0}, 50);
  const CircleSolidGroup end_to_end = Tube({200, 0, 0}, {400, 0, 0}, 50);
  Point3d hit = kUnset;
  EXPECT_EQ(IntersectScircle2Scircle2(Main(), next, &hit, nullptr, TessellationSettings{}), 0);
  ExpectPointNear({150, 0, 0}, hit);
  hit = kUnset;
  EXPECT_EQ(IntersectScircle2Scircle2(Main(), end_to_end, &hit, nullptr, TessellationSettings{}), -1);
  int flag = -5;
  hit = kUnset;
  EXPECT_EQ(IntersectScircle2Scircle2(Main(), next, &hit, &flag, TessellationSettings{}), -1);
  ExpectPointNear(kUnset, hit);
}

TEST_F(CylinderVolumeTest, RodThroughTheEndDiscMeetsInTheSecondPass) {
  // A thin rod inside the main tube, leaving it through its end disc at
  // x = 200; its section stays inside the circle, so the volume check does
  // not count it.
  const CircleSolidGroup rod = Tube({150, 5, 0}, {300, 5, 0}, 10);
  Point3d hit = kUnset;
  ASSERT_EQ(IntersectScircle2Scircle2(Main(), rod, &hit, nullptr, TessellationSettings{}), 0);
  EXPECT_NEAR(hit.x, 200.0, 1e-6);

  int flag = -5;
  hit = kUnset;
  ASSERT_EQ(IntersectScircle2Scircle2(Main(), rod, &hit, &flag, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(hit.x, 200.0, 1e-6);
  EXPECT_LE(std::hypot(hit.y - 5, hit.z), 10.0 + 1e-6);
}

TEST_F(CylinderVolumeTest, ClearTubesAndADegenerateCylinderAreApart) {
  const CircleSolidGroup far = Tube({0, 200, 0}, {200, 200, 0}, 50);
  // End centres that coincide leave no chord to take the volume along.
  const CircleSolidGroup point = Tube({0, 0, 0}, {0, 0, 0}, 50);
  int flag = -5;
  Point3d hit = kUnset;
  EXPECT_EQ(IntersectScircle2Scircle2(Main(), far, &hit, &flag, TessellationSettings{}), -1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(IntersectScircle2Scircle2(point, far, &hit, &flag, TessellationSettings{}), -1);
  EXPECT_EQ(IntersectScircle2Scircle2(far, point, &hit, &flag, TessellationSettings{}), -1);
  ExpectPointNear(kUnset, hit);
}

TEST_F(CylinderVolumeTest, BentTubeInsideALargerTubeMeetsByVolumeAlongItsChord) {
  // A quarter bend of radius 200 from the origin (along +x) to (200, 200, 0)
  // (along +y); its section axis x[0] is square to its first end, not to its
  // chord. It lies wholly inside a tube of radius 200 along that chord.
  CircleSolidGroup bend = Main();
  bend.o[1] = {200, 200, 0};
  bend.z[1] = {0, 1, 0};
  bend.x[0] = {0, 1, 0};
  bend.x[1] = {-1, 0, 0};
  bend.bend = 200;
  bend.joint = 4;
  const CircleSolidGroup outer = Tube({-100, -100, 0}, {300, 300, 0}, 200);
  Point3d hit = kUnset;
  EXPECT_EQ(IntersectScircle2Scircle2(bend, outer, &hit, nullptr, TessellationSettings{}), -1);
  int flag = -5;
  ASSERT_EQ(IntersectScircle2Scircle2(bend, outer, &hit, &flag, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 1);
  ExpectPointNear({0, 0, 0}, hit);

  // A rod far beyond the bend's end, clear of it and of its chord cylinder
  // (which ends 282.8 along the chord). A frame built on the slanted x[0]
  // would stretch the cylinder 400 along +x and put the rod across its rim.
  const CircleSolidGroup rod = Tube({360, 50, 0}, {450, 50, 0}, 10);
  flag = -5;
  hit = kUnset;
  EXPECT_EQ(IntersectScircle2Scircle2(bend, rod, &hit, &flag, TessellationSettings{}), -1);
  EXPECT_EQ(flag, 0);
}

// ---- Tube against box -----------------------------------------------------------

TEST_F(CylinderVolumeTest, BoxAcrossTheTubeMeetsForEitherSubject) {
  const RectSolidGroup post = Duct({100, 0, 0}, {100, 0, 100}, {1, 0, 0}, 20, 20);
  struct Case {
    bool with_flag;
    int subject;
  } cases[] = {{false, 0}, {true, 0}, {true, 1}};
  for (const Case& c : cases) {
    int flag = -5;
    Point3d hit = kUnset;
    ASSERT_EQ(IntersectScircle2Srectangle2(post, Main(), &hit, c.with_flag ? &flag : nullptr, c.subject,
                                           TessellationSettings{}),
              0)
        << "subject " << c.subject;
    EXPECT_EQ(flag, c.with_flag ? 1 : -5);
    EXPECT_NEAR(AxisDistance(hit), 50.0, 1.0) << hit;
    EXPECT_LE(std::fabs(hit.x - 100), 10.0 + 1e-6) << hit;
  }
}

TEST_F(CylinderVolumeTest, BoxSwallowingTheTubeEnd) {
  // The tube's wall passes through the box's end face at x = 150 and stays
  // inside; its end disc at x = 200 lies inside the box.
  const RectSolidGroup box = Duct({150, 0, 0}, {400, 0, 0}, {0, 1, 0}, 300, 300);

  // The plain search: the wall against the end face.
  Point3d hit = kUnset;
  ASSERT_EQ(IntersectScircle2Srectangle2(box, Main(), &hit, nullptr, 0, TessellationSettings{}), 0);
  EXPECT_NEAR(hit.x, 150.0, 1e-6);

  // The box's own check: a touch of its end face alone is apart.
  int flag = -5;
  hit = kUnset;
  EXPECT_EQ(IntersectScircle2Srectangle2(box, Main(), &hit, &flag, 1, TessellationSettings{}), -1);
  EXPECT_EQ(flag, 0);
  ExpectPointNear(kUnset, hit);

  // The tube's check: the box reaches round the tube's end section, a
  // volume meeting; the wall contact is final.
  flag = -5;
  ASSERT_EQ(IntersectScircle2Srectangle2(box, Main(), &hit, &flag, 0, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_NEAR(hit.x, 150.0, 1e-6);
}

TEST_F(CylinderVolumeTest, BoxRodThroughTheEndDisc) {
  // A 20 x 20 rod along the axis from x = -50 to 50: inside the tube, it
  // meets only its end disc at x = 0.
  const RectSolidGroup rod = Duct({-50, 0, 0}, {50, 0, 0}, {0, 1, 0}, 20, 20);
  Point3d hit = kUnset;
  ASSERT_EQ(IntersectScircle2Srectangle2(rod, Main(), &hit, nullptr, 0, TessellationSettings{}), 0);
  EXPECT_NEAR(hit.x, 0.0, 1e-6);

  // The tube's check: a disc contact alone, with no volume meeting, is
  // apart.
  int flag = -5;
  hit = kUnset;
  EXPECT_EQ(IntersectScircle2Srectangle2(rod, Main(), &hit, &flag, 0, TessellationSettings{}), -1);
  EXPECT_EQ(flag, 0);
  ExpectPointNear(kUnset, hit);

  // The box's check: the disc crosses the rod's sides, not its end faces,
  // which is a crossing.
  flag = -5;
  ASSERT_EQ(IntersectScircle2Srectangle2(rod, Main(), &hit, &flag, 1, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_NEAR(hit.x, 0.0, 1e-6);
}

TEST_F(CylinderVolumeTest, BoxClearOfTheTubeIsApart) {
  const RectSolidGroup box = Duct({100, 0, 60}, {100, 0, 160}, {1, 0, 0}, 20, 20);
  for (int subject = 0; subject < 2; ++subject) {
    int flag = -5;
    Point3d hit = kUnset;
    EXPECT_EQ(IntersectScircle2Srectangle2(box, Main(), &hit, &flag, subject, TessellationSettings{}), -1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(IntersectScircle2Srectangle2(box, Main(), &hit, nullptr, subject, TessellationSettings{}), -1);
    ExpectPointNear(kUnset, hit);
  }
}

}  // namespace
