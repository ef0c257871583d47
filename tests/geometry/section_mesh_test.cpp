// Section meshes of swept bodies, checked against the analytic body: every
// ring lies about its station, at the station's size, in the plane
// perpendicular to the path.
#include "geometry/section_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/layer_reset.h"
#include "geometry/meshes.h"

namespace {

constexpr double kSectionMeshEps = 1e-6;
constexpr double kSectionMeshFull = 6.283185308;  // the kernel's 2pi
constexpr double kStep = 6.283185308 / 45;

Point3d SectionMeshAdd(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d SectionMeshSub(const Point3d& a, const Point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3d SectionMeshMul(const Point3d& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double SectionMeshDot(const Point3d& a, const Point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double SectionMeshLen(const Point3d& a) { return std::sqrt(SectionMeshDot(a, a)); }
Point3d SectionMeshUnit(const Point3d& a) { return SectionMeshMul(a, 1.0 / SectionMeshLen(a)); }
Point3d SectionMeshCross(const Point3d& a, const Point3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void SectionMeshExpectPoint(const Point3d& got, const Point3d& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, kSectionMeshEps) << what;
  EXPECT_NEAR(got.y, want.y, kSectionMeshEps) << what;
  EXPECT_NEAR(got.z, want.z, kSectionMeshEps) << what;
}

// The analytic station of a ring: its centre, the path's unit tangent and
// the section size there.
struct Station {
  Point3d centre;
  Point3d tangent;
  double size;
};

// Every arc point of ring `row` lies at the station's size from its centre,
// in the plane perpendicular to the tangent. With fan, the first and last
// points of the row are the centre.
void ExpectRingAbout(const Point3d* mesh, int row, int n_points, int fan, const Station& s) {
  const std::string where = "ring " + std::to_string(row);
  const Point3d* ring = MeshPoint(mesh, row, 0);
  int first = 0, last = n_points - 1;
  if (fan == 1) {
    SectionMeshExpectPoint(ring[0], s.centre, where + " fan start");
    SectionMeshExpectPoint(ring[n_points - 1], s.centre, where + " fan end");
    ++first;
    --last;
  }
  for (int j = first; j <= last; ++j) {
    const Point3d r = SectionMeshSub(ring[j], s.centre);
    EXPECT_NEAR(SectionMeshLen(r), s.size, kSectionMeshEps) << where << " point " << j;
    EXPECT_NEAR(SectionMeshDot(r, s.tangent), 0.0, kSectionMeshEps) << where << " point " << j;
  }
}

class SectionMeshTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeometryLayer(); }
  void TearDown() override { ResetGeometryLayer(); }

  int rings_ = 0, points_ = 0;
  int counts_[kMeshStride] = {};
  int lines_ = 0;
};

// ---- Straight bodies -----------------------------------------------------

TEST_F(SectionMeshTest, RingPointCountsOfStraightBodies) {
  struct Case {
    const char* what;
    double a0, a1;
    int fan;
    int points;
  } const cases[] = {
      // 44.99999... steps of 8 degrees: 44 + 2 points.
      {"full circle with the exact 2pi", 0, 6.283185307179586, 0, 46},
      // The kernel's 2pi divides into exactly 45 steps: 45 + 2 points.
      {"full circle with the kernel's 2pi", 0, kSectionMeshFull, 0, 47},
      // The centre, 13 arc points, the centre.
      {"quarter fan", 0, 1.570796327, 1, 15},
      {"half arc", 0, 3.141592654, 0, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Point3d p0 = {0, 0, 0}, p1 = {0, 0, 100}, d = {0, 0, 1}, v0 = {1, 0, 0};
    ASSERT_EQ(
        BuildSectionRings(p0, d, v0, 10, p1, d, nullptr, 10, c.a0, c.a1, c.fan, 0, 1, SectionMesh, &rings_, &points_),
        0);
    EXPECT_EQ(rings_, 2);
    EXPECT_EQ(points_, c.points);
    ExpectRingAbout(SectionMesh, 0, points_, c.fan, {p0, d, 10});
    ExpectRingAbout(SectionMesh, 1, points_, c.fan, {p1, d, 10});
  }
}

TEST_F(SectionMeshTest, StraightBodyRingsStartAtTheReferenceAngle) {
  // A tilted axis, a size growing from 10 to 20 and an open arc whose start
  // angle is measured from v0 counter-clockwise about d: point i of a ring
  // lies at angle a0 + i * sweep / (n - 1) from v0.
  const Point3d d = SectionMeshUnit({1, 2, 2});
  const Point3d p0 = {10, 20, 30}, p1 = SectionMeshAdd(p0, SectionMeshMul(d, 150));
  const Point3d side = SectionMeshUnit(SectionMeshCross(d, {0, 0, 1}));
  const Point3d up = SectionMeshCross(d, side);
  // The rings measure their angles from unit(N x d), N the fallback axis
  // of the cross product of two equal directions; the body's reference may
  // be that axis, its opposite or any other.
  Point3d normal, ring_axis;
  UnitCrossProduct(d, d, &normal);
  UnitCrossProduct(normal, d, &ring_axis);
  struct Case {
    const char* what;
    Point3d v0;
  } const cases[] = {
      {"reference along the rings' own axis", ring_axis},
      {"reference opposite the rings' axis", SectionMeshMul(ring_axis, -1)},
      {"a generic reference",
       SectionMeshUnit(SectionMeshAdd(SectionMeshMul(side, std::cos(0.7)), SectionMeshMul(up, std::sin(0.7))))},
      {"the opposite of a generic reference",
       SectionMeshMul(
           SectionMeshUnit(SectionMeshAdd(SectionMeshMul(side, std::cos(0.7)), SectionMeshMul(up, std::sin(0.7)))),
           -1)},
      {"the side axis", side},
      {"the up axis", up},
  };
  const double a0 = 0.3, a1 = 2.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(BuildSectionRings(p0, d, c.v0, 10, p1, d, nullptr, 20, a0, a1, 0, 0, 1, SectionMesh, &rings_, &points_),
              0);
    ASSERT_EQ(rings_, 2);
    ASSERT_EQ(points_, int((a1 - a0) / kStep) + 2);
    const Point3d w = SectionMeshCross(d, c.v0);
    for (int k = 0; k < 2; ++k) {
      const Point3d centre = k == 0 ? p0 : p1;
      const double size = k == 0 ? 10 : 20;
      for (int i = 0; i < points_; ++i) {
        const double angle = a0 + i * (a1 - a0) / (points_ - 1);
        const Point3d want = SectionMeshAdd(centre, SectionMeshMul(SectionMeshAdd(SectionMeshMul(c.v0, std::cos(angle)),
                                                                                  SectionMeshMul(w, std::sin(angle))),
                                                                   size));
        SectionMeshExpectPoint(*MeshPoint(SectionMesh, k, i), want,
                               "ring " + std::to_string(k) + " point " + std::to_string(i));
      }
    }
  }
}

// ---- Corner --------------------------------------------------------------

TEST_F(SectionMeshTest, CornerRingsAndTheMitreEllipse) {
  // Legs along +x and then +y, meeting at (100, 0, 5); size 20.
  const Point3d p0 = {0, 0, 5}, p1 = {100, 80, 5}, d0 = {1, 0, 0}, d1 = {0, 1, 0};
  const Point3d corner = {100, 0, 5};
  const Point3d v0 = {0, 1, 0};  // unit(N x d0): angle 0 lies in the bend plane
  for (const int fan : {0, 1}) {
    SCOPED_TRACE(fan);
    ASSERT_EQ(BuildSectionRings(p0, d0, v0, 20, p1, d1, nullptr, 20, 0, kSectionMeshFull, fan, 0, 2, SectionMesh,
                                &rings_, &points_),
              0);
    ASSERT_EQ(rings_, 3);
    ASSERT_EQ(points_, 47 + (fan == 1 ? 2 : 0));
    ExpectRingAbout(SectionMesh, 0, points_, fan, {p0, d0, 20});
    ExpectRingAbout(SectionMesh, 2, points_, fan, {p1, d1, 20});
    // The mitre ring lies in the mitre plane and on both legs' cylinders.
    const Point3d bisector = SectionMeshUnit(SectionMeshAdd(d0, d1));
    const int first = fan == 1 ? 1 : 0;
    const Point3d* mitre = MeshPoint(SectionMesh, 1, 0);
    if (fan == 1) {
      SectionMeshExpectPoint(mitre[0], corner, "fan start");
      SectionMeshExpectPoint(mitre[points_ - 1], corner, "fan end");
    }
    for (int j = first; j < points_ - first; ++j) {
      const Point3d r = SectionMeshSub(mitre[j], corner);
      EXPECT_NEAR(SectionMeshDot(r, bisector), 0.0, kSectionMeshEps) << j;
      EXPECT_NEAR(SectionMeshLen(SectionMeshCross(SectionMeshSub(mitre[j], p0), d0)), 20.0, kSectionMeshEps) << j;
      EXPECT_NEAR(SectionMeshLen(SectionMeshCross(SectionMeshSub(mitre[j], p1), d1)), 20.0, kSectionMeshEps) << j;
    }
    // Angle 0 is the semi-axis in the bend plane: size * sqrt(2).
    EXPECT_NEAR(SectionMeshLen(SectionMeshSub(mitre[first], corner)), 20 * std::sqrt(2.0), kSectionMeshEps);
    EXPECT_NEAR(mitre[first].z, 5.0, kSectionMeshEps);
  }
}

// ---- Bends ---------------------------------------------------------------

// Stations of a plane bend about `centre` of radius `radius` from angle
// phi0 to phi1 (counter-clockwise about +z) in `count` equal steps, with
// optional lead stations at p0 and p1; sizes linear in the station index.
std::vector<Station> BendStations(const Point3d& centre, double radius, double phi0, double phi1, int count,
                                  const Point3d* p0, const Point3d* p1, double r0, double r1) {
  std::vector<Station> s;
  if (p0) s.push_back({*p0, {0, 0, 0}, 0});
  for (int i = 0; i < count; ++i) {
    const double phi = phi0 + i * (phi1 - phi0) / (count - 1);
    s.push_back({SectionMeshAdd(centre, {radius * std::cos(phi), radius * std::sin(phi), 0}),
                 {-std::sin(phi), std::cos(phi), 0},
                 0});
  }
  if (p1) s.push_back({*p1, {0, 0, 0}, 0});
  if (p0) s.front().tangent = s[1].tangent;
  if (p1) s.back().tangent = s[s.size() - 2].tangent;
  for (size_t k = 0; k < s.size(); ++k) s[k].size = r0 + k * (r1 - r0) / (s.size() - 1);
  return s;
}

TEST_F(SectionMeshTest, BendRingsFollowTheArc) {
  const Point3d p0 = {0, 0, 0}, d0 = {1, 0, 0}, d1 = {0, 1, 0}, v0 = {0, 1, 0};
  const double quarter = 1.570796327;
  // A quarter turn sweeps 11.25 steps of 8 degrees: 13 arc stations.
  const Point3d lead_end = {200, 300, 0};
  struct Case {
    const char* what;
    int joint;
    double bend_radius;
    Point3d p1;
    Point3d centre;
    double radius;
    bool leads;
    double r0, r1;
  } const cases[] = {
      {"largest bend, no leads", 3, 0, {100, 100, 0}, {0, 100, 0}, 100, false, 20, 20},
      {"given radius with lead-in and lead-out", 4, 50, lead_end, {150, 50, 0}, 50, true, 20, 20},
      {"growing size", 4, 50, lead_end, {150, 50, 0}, 50, true, 10, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(BuildSectionRings(p0, d0, v0, c.r0, c.p1, d1, nullptr, c.r1, 0, kSectionMeshFull, 0, c.bend_radius,
                                c.joint, SectionMesh, &rings_, &points_),
              0);
    const std::vector<Station> stations = BendStations(c.centre, c.radius, -quarter, 0, 13, c.leads ? &p0 : nullptr,
                                                       c.leads ? &c.p1 : nullptr, c.r0, c.r1);
    ASSERT_EQ(rings_, int(stations.size()));
    ASSERT_EQ(points_, 47);
    for (int k = 0; k < rings_; ++k) ExpectRingAbout(SectionMesh, k, points_, 0, stations[k]);
    // The first ring starts at the reference direction.
    SectionMeshExpectPoint(*MeshPoint(SectionMesh, 0, 0), SectionMeshAdd(p0, SectionMeshMul(v0, c.r0)), "first point");
  }
}

TEST_F(SectionMeshTest, TightBendFoldsIntoTheCornerForm) {
  // Bend radius 10 under a section of 20: the inner generator lines fold.
  // Line j starts at (0, 20 cos, 20 sin) and ends at (100 - 20 cos, 100,
  // 20 sin) for its angle theta; its first and last segments cross at
  // (100 - 20 cos, 20 cos), which lies on both segments when cos >= 0.5.
  const Point3d p0 = {0, 0, 0}, p1 = {100, 100, 0}, d0 = {1, 0, 0}, d1 = {0, 1, 0};
  ASSERT_EQ(BuildSectionMesh(p0, d0, {0, 1, 0}, 20, p1, d1, nullptr, 20, 0, kSectionMeshFull, 0, 10, 4, SectionMesh,
                             &lines_, counts_),
            0);
  ASSERT_EQ(lines_, 47);
  const int full = 2 + 13;  // lead rings and the arc stations
  for (int j = 0; j < lines_; ++j) {
    SCOPED_TRACE(j);
    const double theta = j * kSectionMeshFull / 46, cs = std::cos(theta), sn = std::sin(theta);
    if (cs > 0.5) {
      ASSERT_EQ(counts_[j], 3);
      SectionMeshExpectPoint(*MeshPoint(SectionMesh, 0, j), {0, 20 * cs, 20 * sn}, "start");
      SectionMeshExpectPoint(*MeshPoint(SectionMesh, 1, j), {100 - 20 * cs, 20 * cs, 20 * sn}, "crossing");
      SectionMeshExpectPoint(*MeshPoint(SectionMesh, 2, j), {100 - 20 * cs, 100, 20 * sn}, "end");
    } else {
      EXPECT_EQ(counts_[j], full);
    }
  }
}

TEST_F(SectionMeshTest, TightBendLineWithParallelEndSegments) {
  // The largest bend (radius 100, no leads) under a section of 100: the
  // generator lines at angle 0 and 2pi run through the bend's centre at
  // every station, so their end segments are points in the bend plane.
  const Point3d p0 = {0, 0, 0}, p1 = {100, 100, 0}, d0 = {1, 0, 0}, d1 = {0, 1, 0};
  testing::internal::CaptureStderr();
  const int result = BuildSectionMesh(p0, d0, {0, 1, 0}, 100, p1, d1, nullptr, 100, 0, kSectionMeshFull, 0, 1000, 4,
                                      SectionMesh, &lines_, counts_);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(result, 0);
  ASSERT_EQ(lines_, 47);
  EXPECT_EQ(err, "line is parallel\nline is parallel\n");
  EXPECT_EQ(counts_[0], 0);
  EXPECT_EQ(counts_[46], 0);
  for (int j = 1; j < 46; ++j) EXPECT_GT(counts_[j], 0) << j;
}

TEST_F(SectionMeshTest, MeshOfOtherJointsKeepsEveryLineWhole) {
  const Point3d p0 = {0, 0, 0}, p1 = {100, 100, 0}, d0 = {1, 0, 0}, d1 = {0, 1, 0};
  struct Case {
    int joint;
    int rings;
  } const cases[] = {{1, 2}, {2, 3}, {3, 13}, {5, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joint);
    int counts[kMeshStride] = {};
    // Into another mesh than the section mesh: the lines are copied.
    ASSERT_EQ(BuildSectionMesh(p0, d0, {0, 1, 0}, 20, p1, d1, nullptr, 20, 0, kSectionMeshFull, 0, 0, c.joint,
                               KernelWorkMesh, &lines_, counts),
              0);
    ASSERT_EQ(lines_, 47);
    for (int j = 0; j < lines_; ++j) EXPECT_EQ(counts[j], c.rings) << j;
    for (int k = 0; k < c.rings; ++k)
      for (int j = 0; j < lines_; ++j)
        SectionMeshExpectPoint(*MeshPoint(KernelWorkMesh, k, j), *MeshPoint(SectionMesh, k, j), "copy");
  }
}

// ---- Curves --------------------------------------------------------------

TEST_F(SectionMeshTest, CurveBodies) {
  const Point3d z = {0, 0, 1};
  struct Case {
    const char* what;
    int joint;
    Point3d p0, d0, p1, d1;
    double r0, r1;
    int fan;
    int rings;
  } const cases[] = {
      {"curve between crossing directions", 5, {0, 0, 0}, {1, 0, 0}, {100, 100, 0}, {0, 1, 0}, 10, 15, 0, 11},
      {"curve as a fan", 5, {0, 0, 0}, {1, 0, 0}, {100, 100, 0}, {0, 1, 0}, 10, 15, 1, 11},
      {"offset parallel ends", 5, {0, 0, 0}, {1, 0, 0}, {100, 30, 0}, {1, 0, 0}, 10, 10, 0, 11},
      {"aligned ends of different size", 5, {0, 0, 0}, {1, 0, 0}, {100, 0, 0}, {1, 0, 0}, 10, 15, 0, 11},
      {"aligned ends of one size are straight", 5, {0, 0, 0}, {1, 0, 0}, {100, 0, 0}, {1, 0, 0}, 10, 10, 0, 2},
      {"fillet curve with lead pieces", 6, {0, 0, 0}, {1, 0, 0}, {200, 300, 0}, {0, 1, 0}, 10, 10, 0, 13},
      {"fillet curve as a fan", 6, {0, 0, 0}, {1, 0, 0}, {200, 300, 0}, {0, 1, 0}, 10, 10, 1, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(BuildSectionRings(c.p0, c.d0, z, c.r0, c.p1, c.d1, nullptr, c.r1, 0, kSectionMeshFull, c.fan, 0, c.joint,
                                SectionMesh, &rings_, &points_),
              0);
    ASSERT_EQ(rings_, c.rings);
    ASSERT_EQ(points_, c.fan == 1 ? 49 : 47);
    // The body begins and ends with the end sections.
    ExpectRingAbout(SectionMesh, 0, points_, c.fan, {c.p0, c.d0, c.r0});
    ExpectRingAbout(SectionMesh, rings_ - 1, points_, c.fan, {c.p1, c.d1, c.r1});
    if (c.joint == 6) {
      // Offsets 10 from the lines y = 0 and x = 200: the fillet's feet are
      // (190, 0) and (200, 10); the curve runs between them, the straight
      // lead pieces from p0 and to p1.
      ExpectRingAbout(SectionMesh, 1, points_, c.fan, {{190, 0, 0}, c.d0, 10});
      ExpectRingAbout(SectionMesh, rings_ - 2, points_, c.fan, {{200, 10, 0}, c.d1, 10});
    }
  }
}

// ---- Failures and caps ---------------------------------------------------

TEST_F(SectionMeshTest, BodiesThatCannotBeBuilt) {
  const Point3d p0 = {0, 0, 0}, p1 = {100, 100, 0}, d0 = {1, 0, 0}, d1 = {0, 1, 0};
  const Point3d v0 = {0, 1, 0};
  struct Case {
    const char* what;
    Point3d p1, d1;
    int joint;
    double a0, a1;
    double step;
  } const cases[] = {
      {"joint type 0", p1, d1, 0, 0, kSectionMeshFull, kStep},
      {"joint type 7", p1, d1, 7, 0, kSectionMeshFull, kStep},
      {"corner of parallel lines", {0, 50, 0}, d0, 2, 0, kSectionMeshFull, kStep},
      {"bend between equal directions", {100, 0, 0}, d0, 4, 0, kSectionMeshFull, kStep},
      {"zero ring step", p1, d1, 1, 0, kSectionMeshFull, 0},
      {"sweep that is not a number", p1, d1, 1, 0, std::nan(""), kStep},
      {"negative sweep", p1, d1, 1, 10, 0, kStep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rings_ = points_ = -5;
    EXPECT_EQ(BuildSectionRingsStepped(p0, d0, v0, 10, c.p1, c.d1, nullptr, 10, c.a0, c.a1, 0, 10, c.joint, kStep,
                                       c.step, SectionMesh, &rings_, &points_),
              -1);
    EXPECT_EQ(rings_, -5);
    EXPECT_EQ(points_, -5);
  }
}

TEST_F(SectionMeshTest, CountsNeverExceedTheMesh) {
  // Steps far below 8 degrees would ask for thousands of points: rings and
  // stations are cut to the 182 the mesh holds, still on the analytic body.
  const Point3d p0 = {0, 0, 0}, p1 = {200, 300, 0}, d0 = {1, 0, 0}, d1 = {0, 1, 0};
  for (const int fan : {0, 1}) {
    SCOPED_TRACE(fan);
    ASSERT_EQ(BuildSectionRingsStepped(p0, d0, {0, 1, 0}, 20, p1, d1, nullptr, 20, 0, kSectionMeshFull, fan, 50, 4,
                                       1e-6, 1e-9, SectionMesh, &rings_, &points_),
              0);
    EXPECT_EQ(points_, kMeshStride);
    EXPECT_EQ(rings_, kMeshRows);  // 180 arc stations and the two leads
    const std::vector<Station> stations = BendStations({150, 50, 0}, 50, -1.570796327, 0, 180, &p0, &p1, 20, 20);
    for (int k = 0; k < rings_; ++k) ExpectRingAbout(SectionMesh, k, points_, fan, stations[k]);
  }
}

// ---- Arc samplers and joined rows -----------------------------------------

TEST_F(SectionMeshTest, HelixAndEllipseSamplers) {
  const Point3d centre = {1, 2, 3};
  Point3d pts[kMeshStride], dirs[kMeshStride];
  // About +z the frame is the world's: angle t lies at (cos t, sin t).
  const int n = HelixArcPoints(centre, {2, 0, 0}, {0, 3, 0}, 0, 1.570796327, 10, 5, kStep, pts, dirs);
  ASSERT_EQ(n, 13);
  for (int i = 0; i < n; ++i) {
    const double t = i * 1.570796327 / 12;
    SectionMeshExpectPoint(pts[i], SectionMeshAdd(centre, {10 * std::cos(t), 10 * std::sin(t), i * 5.0 / 12}),
                           "helix " + std::to_string(i));
    SectionMeshExpectPoint(dirs[i], {-std::sin(t), std::cos(t), 0}, "direction " + std::to_string(i));
  }
  EXPECT_EQ(HelixArcPoints(centre, {1, 0, 0}, {-2, 0, 0}, 0, 1, 10, 0, kStep, pts, dirs), -1);
  EXPECT_EQ(HelixArcPoints(centre, {0, 0, 0}, {0, 1, 0}, 0, 1, 10, 0, kStep, pts, dirs), -1);

  // Ellipse with a along the reference and b across, turned by 90 degrees.
  const Point3d ref = {0, 1, 0}, axis = {1, 0, 0}, across = SectionMeshCross(axis, ref);
  const int m = EllipseArcPoints(centre, ref, axis, 0, kSectionMeshFull, 8, 3, 1.570796327, 0, kStep, pts);
  ASSERT_EQ(m, 47);
  for (int i = 0; i < m; ++i) {
    const double t = i * kSectionMeshFull / 46;
    const double u = -3 * std::sin(t), v = 8 * std::cos(t);  // (8 cos, 3 sin) turned
    SectionMeshExpectPoint(pts[i],
                           SectionMeshAdd(centre, SectionMeshAdd(SectionMeshMul(ref, u), SectionMeshMul(across, v))),
                           "ellipse " + std::to_string(i));
  }
}

TEST_F(SectionMeshTest, JoinSectionRowsPadsTheShorterLine) {
  for (int k = 0; k < 5; ++k)
    for (int j = 0; j < 3; ++j) *MeshPoint(SectionMesh, k, j) = {double(k), double(j), 0};
  struct Case {
    const char* what;
    int count_i, count_j;
    int result, n;
    std::vector<int> first, second;  // row of each listed point
  } const cases[] = {
      {"5 and 3", 5, 3, 0, 5, {0, 1, 2, 3, 4}, {0, 1, 1, 1, 2}},
      {"3 and 5", 3, 5, 0, 5, {0, 1, 1, 1, 2}, {0, 1, 2, 3, 4}},
      {"equal", 4, 4, 0, 4, {0, 1, 2, 3}, {0, 1, 2, 3}},
      {"2 and 5", 2, 5, 0, 5, {0, 0, 0, 0, 1}, {0, 1, 2, 3, 4}},
      {"a line of one point", 1, 5, -1, 0, {}, {}},
      {"a skipped line", 5, 0, -1, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int counts[kMeshStride] = {};
    counts[1] = c.count_i;
    counts[2] = c.count_j;
    Point3d a[kMeshRows], b[kMeshRows];
    int n = -1;
    ASSERT_EQ(JoinSectionRows(SectionMesh, counts, 1, 2, a, b, &n), c.result);
    ASSERT_EQ(n, c.n);
    for (int k = 0; k < n; ++k) {
      SectionMeshExpectPoint(a[k], {double(c.first[k]), 1, 0}, "first " + std::to_string(k));
      SectionMeshExpectPoint(b[k], {double(c.second[k]), 2, 0}, "second " + std::to_string(k));
    }
  }
  int counts[kMeshStride] = {};
  Point3d a[kMeshRows], b[kMeshRows];
  int n = -1;
  EXPECT_EQ(JoinSectionRows(SectionMesh, counts, -1, 182, a, b, &n), -1);
  EXPECT_EQ(n, 0);
}

}  // namespace
