// Circle section rings of swept bodies, checked against the analytic tube:
// every ring is a circle about its station of the station's radius in the
// plane across the path, starting at angle 0 = unit(N x t).
#include "geometry/circle_rings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/layer_reset.h"
#include "geometry/meshes.h"
#include "geometry/section_mesh.h"
#include "geometry_test_support.h"

namespace {

using geomtest::Add;
using geomtest::Cross;
using geomtest::Dist;
using geomtest::Dot;
using geomtest::Mul;
using geomtest::Norm;
using geomtest::Sub;
using geomtest::Unit;

constexpr double kEps = 1e-6;
constexpr double kFull = 6.283185308;  // the kernel's 2pi

// A point no build writes, to see which rows a build touched.
constexpr Point3d kCircleRingsUntouched = {-7777, -7777, -7777};

class CircleRingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGeometryLayer();
    for (Point3d& p : mesh_) p = kCircleRingsUntouched;
  }
  void TearDown() override { ResetGeometryLayer(); }

  int Build(const Point3d& end1, const Point3d& dir1, double radius1, const Point3d& end2, const Point3d& dir2,
            double radius2, double bend_radius, int joint_type) {
    return BuildCircleRings(end1, dir1, radius1, end2, dir2, radius2, bend_radius, joint_type, mesh_.data(), &rings_,
                            &points_);
  }

  const Point3d& At(int ring, int point) const { return *MeshPoint(mesh_.data(), ring, point); }

  // Ring `ring` is the full circle about centre of the radius in the plane
  // across the unit tangent, its first point at angle 0 = unit(N x t) and
  // its last repeating its first.
  void ExpectCircle(int ring, const Point3d& centre, double radius, const Point3d& tangent, const Point3d& normal) {
    SCOPED_TRACE("ring " + std::to_string(ring));
    Point3d e;
    UnitCrossProduct(normal, tangent, &e);
    const Point3d f = Cross(tangent, e);
    for (int i = 0; i < points_; ++i) {
      const double angle = i * kFull / (points_ - 1);
      const Point3d want = Add(centre, Mul(Add(Mul(e, std::cos(angle)), Mul(f, std::sin(angle))), radius));
      const Point3d& got = At(ring, i);
      EXPECT_NEAR(got.x, want.x, kEps) << "point " << i;
      EXPECT_NEAR(got.y, want.y, kEps) << "point " << i;
      EXPECT_NEAR(got.z, want.z, kEps) << "point " << i;
    }
  }

  // Rows 0..rings_-1 written, row rings_ untouched: the reported count is
  // the count of rings written.
  void ExpectRingCountMatchesRows() {
    for (int r = 0; r < rings_; ++r) EXPECT_NE(At(r, 0).x, kCircleRingsUntouched.x) << "row " << r;
    if (rings_ < kMeshRows) {
      EXPECT_EQ(At(rings_, 0).x, kCircleRingsUntouched.x) << "row " << rings_;
    }
    if (points_ < kMeshStride) {
      EXPECT_EQ(At(0, points_).x, kCircleRingsUntouched.x);
    }
  }

  std::vector<Point3d> mesh_ = std::vector<Point3d>(kMeshPoints);
  int rings_ = -5, points_ = -5;
};

Point3d BendNormal(const Point3d& d1, const Point3d& d2) {
  Point3d n;
  UnitCrossProduct(d1, d2, &n);
  return n;
}

// ---- Straight tubes --------------------------------------------------------

TEST_F(CircleRingsTest, StraightTubeRadiiAndCounts) {
  struct Case {
    const char* what;
    double radius1, radius2;
    double want1, want2;
  } const cases[] = {
      {"equal radii", 50, 50, 50, 50},
      {"radii within 0.001 count as equal", 50, 50.0005, 50, 50},
      {"radii exactly 0.001 apart count as equal", 50, 50.001, 50, 50},
      {"a growing radius", 10, 20, 10, 20},
      {"a shrinking radius", 30, 12.5, 30, 12.5},
  };
  const Point3d d = Unit({1, 2, 2});
  const Point3d end1 = {10, -20, 30}, end2 = Add(end1, Mul(d, 250));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Point3d& p : mesh_) p = kCircleRingsUntouched;
    ASSERT_EQ(Build(end1, d, c.radius1, end2, d, c.radius2, 0, 1), 0);
    EXPECT_EQ(rings_, 2);
    // 46 steps of 8 degrees over the kernel's 2pi: 47 points.
    EXPECT_EQ(points_, 47);
    const Point3d n = BendNormal(d, d);
    ExpectCircle(0, end1, c.want1, d, n);
    ExpectCircle(1, end2, c.want2, d, n);
    geomtest::ExpectPointNear(At(0, 0), At(0, points_ - 1), kEps);
    ExpectRingCountMatchesRows();
  }
}

TEST_F(CircleRingsTest, SteppedRingsFollowTheStepAndStayInTheMesh) {
  struct Case {
    const char* what;
    double ring_step;
    int points;
  } const cases[] = {
      {"4 degrees", kFull / 90, 92},
      {"a quarter turn", kFull / 4, 6},
      // Far more points than a mesh row holds: the step is widened.
      {"a tiny step", kFull / 1000, kMeshStride},
  };
  const Point3d d = {0, 0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(BuildCircleRingsStepped({0, 0, 0}, d, 5, {0, 0, 40}, d, 5, 0, 1, kFull / 45, c.ring_step, mesh_.data(),
                                      &rings_, &points_),
              0);
    EXPECT_EQ(points_, c.points);
    ExpectCircle(0, {0, 0, 0}, 5, d, BendNormal(d, d));
    ExpectCircle(1, {0, 0, 40}, 5, d, BendNormal(d, d));
  }
}

// ---- Corner ----------------------------------------------------------------

TEST_F(CircleRingsTest, CornerRingIsTheMitreEllipse) {
  // Legs along +x, then +y, meeting at (100, 0, 5).
  struct Case {
    const char* what;
    double radius1, radius2;
  } const cases[] = {
      {"equal radii", 20, 20},
      {"different radii: the corner takes their mean", 20, 30},
  };
  const Point3d end1 = {0, 0, 5}, end2 = {100, 80, 5}, d1 = {1, 0, 0}, d2 = {0, 1, 0};
  const Point3d corner = {100, 0, 5};
  const Point3d n = BendNormal(d1, d2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Build(end1, d1, c.radius1, end2, d2, c.radius2, 0, 2), 0);
    ASSERT_EQ(rings_, 3);
    ASSERT_EQ(points_, 47);
    ExpectCircle(0, end1, c.radius1, d1, n);
    ExpectCircle(2, end2, c.radius2, d2, n);
    const double mid = (c.radius1 + c.radius2) / 2;
    const Point3d b = Unit(Add(d1, d2));
    Point3d e;
    UnitCrossProduct(n, b, &e);
    double along_e = 0;
    for (int i = 0; i < points_; ++i) {
      const Point3d r = Sub(At(1, i), corner);
      EXPECT_NEAR(Dot(r, b), 0.0, kEps) << "point " << i << " off the mitre plane";
      // On the ellipse with semi-axes mid / cos 45 (in the bend plane) and mid.
      const double x = Dot(r, e) / (mid * std::sqrt(2.0)), y = Dot(r, n) / mid;
      EXPECT_NEAR(x * x + y * y, 1.0, kEps) << "point " << i;
      along_e = std::fmax(along_e, std::fabs(Dot(r, e)));
    }
    EXPECT_NEAR(along_e, mid * std::sqrt(2.0), kEps);
    // Angle 0 lies on the bend-plane semi-axis.
    geomtest::ExpectPointNear(Add(corner, Mul(e, mid * std::sqrt(2.0))), At(1, 0), kEps);
    ExpectRingCountMatchesRows();
  }
}

// ---- Bends -----------------------------------------------------------------

TEST_F(CircleRingsTest, BendRingsFollowTheArcWithRadiiByStation) {
  // Ends 100 before and 300 after the corner at the origin: the largest
  // bend (type 3) has radius 100 about (-100, 100) and starts at end1 itself,
  // so end1 adds no station and end2 is appended. The given radius 50 (type
  // 4) leaves straight pieces at both ends.
  struct Case {
    const char* what;
    int joint_type;
    double bend_radius;
    Point3d centre;
    double radius;
    bool lead_in, lead_out;
  } const cases[] = {
      {"largest bend", 3, 0, {-100, 100, 0}, 100, false, true},
      {"given radius", 4, 50, {-50, 50, 0}, 50, true, true},
  };
  const Point3d end1 = {-100, 0, 0}, end2 = {0, 300, 0}, d1 = {1, 0, 0}, d2 = {0, 1, 0};
  const Point3d n = BendNormal(d1, d2);
  const double r1 = 10, r2 = 23;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Point3d& p : mesh_) p = kCircleRingsUntouched;
    ASSERT_EQ(Build(end1, d1, r1, end2, d2, r2, c.bend_radius, c.joint_type), 0);
    // A quarter turn in steps of at most 8 degrees: 12 steps, 13 points.
    const int arc = 13;
    const int stations = arc + (c.lead_in ? 1 : 0) + (c.lead_out ? 1 : 0);
    ASSERT_EQ(rings_, stations);
    ASSERT_EQ(points_, 47);
    int j = 0;
    auto radius_at = [&](int k) { return r1 + k * (r2 - r1) / (stations - 1); };
    if (c.lead_in) {
      ExpectCircle(j, end1, radius_at(j), d1, n);
      ++j;
    }
    for (int k = 0; k < arc; ++k, ++j) {
      const double phi = -kFull / 4 + k * (kFull / 4) / (arc - 1);
      const Point3d station = Add(c.centre, {c.radius * std::cos(phi), c.radius * std::sin(phi), 0});
      const Point3d tangent = {-std::sin(phi), std::cos(phi), 0};
      ExpectCircle(j, station, radius_at(j), tangent, n);
    }
    if (c.lead_out) ExpectCircle(j, end2, radius_at(j), d2, n);
    ExpectRingCountMatchesRows();
  }
}

TEST_F(CircleRingsTest, TinyArcStepKeepsEveryStationInTheMesh) {
  const Point3d d1 = {1, 0, 0}, d2 = {0, 1, 0};
  ASSERT_EQ(BuildCircleRingsStepped({-300, 0, 0}, d1, 5, {0, 300, 0}, d2, 5, 50, 4, 1e-6, kFull / 45, mesh_.data(),
                                    &rings_, &points_),
            0);
  // Both straight leads and an arc widened to fit between them.
  EXPECT_EQ(rings_, kMeshRows);
  geomtest::ExpectPointNear(At(0, 0), Add({-300, 0, 0}, Mul(Cross(BendNormal(d1, d2), d1), 5)), kEps);
  geomtest::ExpectPointNear(At(1, 0), Add({-50, 0, 0}, Mul(Cross(BendNormal(d1, d2), d1), 5)), kEps);
  ExpectCircle(kMeshRows - 1, {0, 300, 0}, 5, d2, BendNormal(d1, d2));
}

// ---- Curves ----------------------------------------------------------------

TEST_F(CircleRingsTest, CurveRingCountsByTheShapeOfTheEnds) {
  struct Case {
    const char* what;
    Point3d end2, dir2;
    double radius2;
    int rings;
  } const cases[] = {
      {"both ends along the chord, equal radii: a straight tube", {0, 0, 200}, {0, 0, 1}, 8, 2},
      {"along the chord, growing radius", {0, 0, 200}, {0, 0, 1}, 12, 11},
      {"parallel ends beside each other", {50, 0, 200}, {0, 0, 1}, 8, 11},
      {"parallel ends at one point", {0, 0, 0}, {0, 0, 1}, 12, 2},
      {"ends turned against each other", {100, 0, 100}, {1, 0, 0}, 8, 11},
  };
  const Point3d end1 = {0, 0, 0}, dir1 = {0, 0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Point3d& p : mesh_) p = kCircleRingsUntouched;
    ASSERT_EQ(Build(end1, dir1, 8, c.end2, c.dir2, c.radius2, 0, 5), 0);
    EXPECT_EQ(rings_, c.rings);
    EXPECT_EQ(points_, 47);
    // The first and the last ring are the end circles in any case.
    const Point3d n = BendNormal(dir1, c.dir2);
    ExpectCircle(0, end1, 8, dir1, n);
    ExpectCircle(rings_ - 1, c.end2, c.radius2, c.dir2, n);
    ExpectRingCountMatchesRows();
  }
}

TEST_F(CircleRingsTest, FilletCurveMeshesTheStraightLeads) {
  // Corner at (200, 0, 0); offsets 30 from both lines put the fillet's feet
  // at (170, 0, 0) and (200, 30, 0).
  const Point3d d1 = {1, 0, 0}, d2 = {0, 1, 0};
  const Point3d n = BendNormal(d1, d2);
  struct Case {
    const char* what;
    Point3d end1, end2;
    int rings;
  } const cases[] = {
      {"leads at both ends", {0, 0, 0}, {200, 200, 0}, 13},
      {"no lead in front", {170, 0, 0}, {200, 200, 0}, 12},
      {"no lead behind", {0, 0, 0}, {200, 30, 0}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Point3d& p : mesh_) p = kCircleRingsUntouched;
    ASSERT_EQ(Build(c.end1, d1, 30, c.end2, d2, 30, 0, 6), 0);
    ASSERT_EQ(rings_, c.rings);
    const bool lead_in = Dist(c.end1, {170, 0, 0}) > 1;
    const bool lead_out = Dist(c.end2, {200, 30, 0}) > 1;
    const int first = lead_in ? 1 : 0;
    if (lead_in) ExpectCircle(0, c.end1, 30, d1, n);
    ExpectCircle(first, {170, 0, 0}, 30, d1, n);
    ExpectCircle(first + 10, {200, 30, 0}, 30, d2, n);
    if (lead_out) ExpectCircle(first + 11, c.end2, 30, d2, n);
    ExpectRingCountMatchesRows();
  }
}

// The twin builder of arc and fan sections gives the same rings for a full
// circle whose angle 0 is the circle builder's: the two follow one path rule.
TEST_F(CircleRingsTest, SameRingsAsTheSectionBuilderForEveryJointType) {
  struct Case {
    const char* what;
    Point3d end1, dir1, end2, dir2;
    double radius1, radius2, bend_radius;
    int joint_type;
  } const cases[] = {
      {"straight", {0, 0, 0}, {0, 0, 1}, {0, 0, 90}, {0, 0, 1}, 5, 7, 0, 1},
      {"corner", {0, 0, 5}, {1, 0, 0}, {100, 80, 5}, Unit({1, 1, 0}), 20, 10, 0, 2},
      {"largest bend", {-100, 0, 0}, {1, 0, 0}, {0, 300, 0}, {0, 1, 0}, 10, 10, 0, 3},
      {"given bend with a rise", {-100, 0, 0}, {1, 0, 0}, {0, 300, 40}, {0, 1, 0}, 10, 14, 40, 4},
      {"curve", {0, 0, 0}, {0, 0, 1}, {100, 0, 100}, {1, 0, 0}, 8, 12, 0, 5},
      {"fillet curve", {0, 0, 0}, {1, 0, 0}, {200, 200, 0}, {0, 1, 0}, 30, 20, 0, 6},
  };
  std::vector<Point3d> twin(kMeshPoints);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Build(c.end1, c.dir1, c.radius1, c.end2, c.dir2, c.radius2, c.bend_radius, c.joint_type), 0);
    Point3d n, v0;
    UnitCrossProduct(c.dir1, c.dir2, &n);
    UnitCrossProduct(n, c.dir1, &v0);
    int rings = 0, points = 0;
    ASSERT_EQ(BuildSectionRings(c.end1, c.dir1, v0, c.radius1, c.end2, c.dir2, nullptr, c.radius2, 0, kFull, 0,
                                c.bend_radius, c.joint_type, twin.data(), &rings, &points),
              0);
    ASSERT_EQ(rings_, rings);
    ASSERT_EQ(points_, points);
    for (int r = 0; r < rings; ++r) {
      for (int i = 0; i < points; ++i) {
        geomtest::ExpectPointNear(*MeshPoint(twin.data(), r, i), At(r, i), kEps);
      }
    }
  }
}

// ---- Failures --------------------------------------------------------------

TEST_F(CircleRingsTest, FailuresLeaveTheCountsUnset) {
  struct Case {
    const char* what;
    Point3d end1, dir1, end2, dir2;
    int joint_type;
    bool mesh_untouched;
  } const cases[] = {
      {"joint type 0", {0, 0, 0}, {1, 0, 0}, {100, 0, 0}, {1, 0, 0}, 0, true},
      {"joint type 7", {0, 0, 0}, {1, 0, 0}, {100, 0, 0}, {1, 0, 0}, 7, true},
      {"corner of parallel lines", {0, 0, 0}, {1, 0, 0}, {100, 50, 0}, {1, 0, 0}, 2, true},
      {"corner whose tangents cancel", {0, 0, 0}, {1, 0, 0}, {0, 50, 0}, {-1, 0, 0}, 2, true},
      {"bend of equal directions", {0, 0, 0}, {1, 0, 0}, {100, 50, 0}, {1, 0, 0}, 3, true},
      {"fillet of parallel lines", {0, 0, 0}, {1, 0, 0}, {100, 50, 0}, {1, 0, 0}, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rings_ = points_ = -5;
    for (Point3d& p : mesh_) p = kCircleRingsUntouched;
    EXPECT_EQ(Build(c.end1, c.dir1, 10, c.end2, c.dir2, 10, 20, c.joint_type), -1);
    EXPECT_EQ(rings_, -5);
    EXPECT_EQ(points_, -5);
    if (c.mesh_untouched) {
      EXPECT_EQ(At(0, 0).x, kCircleRingsUntouched.x);
    }
  }
  // A step not above 0 has no ring.
  EXPECT_EQ(BuildCircleRingsStepped({0, 0, 0}, {1, 0, 0}, 5, {9, 0, 0}, {1, 0, 0}, 5, 0, 1, kFull / 45, 0.0,
                                    mesh_.data(), &rings_, &points_),
            -1);
  EXPECT_EQ(rings_, -5);
}

}  // namespace
