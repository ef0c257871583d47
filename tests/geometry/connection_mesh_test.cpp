// Section meshes of connection bodies, checked against the analytic body:
// every ring lies about its station, at the station's radius, square to the
// path; the section angles start on the end's reference axis; corners, bends
// and curves meet the legs where the geometry says they must.
#include "geometry/connection_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/kernel.h"
#include "geometry/layer_reset.h"
#include "geometry/meshes.h"
#include "geometry/tessellate.h"
#include "geometry/vector.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

using namespace geomtest;

constexpr double kConnectionMeshFull = 6.283185308;  // the kernel's 2pi
constexpr double kHalf = 3.141592654;                // the kernel's pi
// Angles built from the kernel's pi are off by about 4e-10 rad.
constexpr double kTol = 1e-6;

struct Body {
  Point3d p1{0, 0, 0}, d1{1, 0, 0}, u1{0, 1, 0};
  double r1 = 50;
  Point3d p2{100, 0, 0}, d2{1, 0, 0}, u2{0, 1, 0};
  double r2 = 50;
  double start = 0, end = kConnectionMeshFull;
  int fan = 0;
  double bend = 0;
  int type = 1;
  double chord = 10;
};

// Outputs of one ConnectionBodyMesh call, in arrays of exactly the
// documented size so that the address sanitizer sees a write past them.
struct Mesh {
  int status = 0;
  int columns = 0;
  std::vector<int> rows_per_line = std::vector<int>(182, -7);
  int path_count = 0;
  std::vector<Point3d> path = std::vector<Point3d>(182);
  int corner_count = 0;
  std::vector<Point3d> corner = std::vector<Point3d>(182);
  std::vector<Point3d> mesh = std::vector<Point3d>(kMeshPoints);

  const Point3d& At(int row, int column) const { return *MeshPoint(mesh.data(), row, column); }
};

Mesh Build(const Body& b, const TessellationSettings& tessellation = TessellationSettings{}) {
  Mesh m;
  m.status = ConnectionBodyMesh(b.p1, b.d1, b.u1, b.r1, b.p2, b.d2, b.u2, b.r2, b.start, b.end, b.fan, b.bend, b.type,
                                b.chord, tessellation, UnitMatrix, UnitMatrix, m.mesh.data(), &m.columns,
                                m.rows_per_line.data(), &m.path_count, m.path.data(), &m.corner_count, m.corner.data());
  return m;
}

// Every point of ring `row` (fan points excluded) lies at `radius` from
// `centre` in the plane square to `tangent`.
void ExpectRing(const Mesh& m, int row, int first, int last, const Point3d& centre, const Point3d& tangent,
                double radius) {
  for (int i = first; i <= last; ++i) {
    const Point3d r = Sub(m.At(row, i), centre);
    EXPECT_NEAR(Norm(r), radius, kTol) << "ring " << row << " point " << i;
    EXPECT_NEAR(Dot(r, Unit(tangent)), 0.0, kTol) << "ring " << row << " point " << i;
  }
}

class ConnectionMeshTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeometryLayer(); }
  void TearDown() override { ResetGeometryLayer(); }

  // The settings the cases pass (chord 10, 8 to 180 segments).
  TessellationSettings tessellation_;
};

// ---- Straight bodies and the section angles ------------------------------

TEST_F(ConnectionMeshTest, StraightBodyOfInitialSettings) {
  // r = 50, chord 10: trunc(314.16 / 10) = 31 segments, cut to 28: 29 points.
  const Mesh m = Build(Body{});
  ASSERT_EQ(m.status, 0);
  ASSERT_EQ(m.columns, 29);
  ASSERT_EQ(m.path_count, 2);
  EXPECT_EQ(m.corner_count, 0);
  ExpectPointNear(Point3d{0, 0, 0}, m.path[0], 0.0);
  ExpectPointNear(Point3d{100, 0, 0}, m.path[1], 0.0);
  for (int i = 0; i < 29; ++i) EXPECT_EQ(m.rows_per_line[i], 2) << i;
  EXPECT_EQ(m.rows_per_line[29], -7);  // nothing past the last column
  ExpectRing(m, 0, 0, 28, {0, 0, 0}, {1, 0, 0}, 50);
  ExpectRing(m, 1, 0, 28, {100, 0, 0}, {1, 0, 0}, 50);
  // Angle 0 on U1, a quarter (7 of 28 segments) on D x U1 = +Z, closed.
  ExpectPointNear(Point3d{0, 50, 0}, m.At(0, 0), kTol);
  ExpectPointNear(Point3d{0, 0, 50}, m.At(0, 7), kTol);
  ExpectPointNear(m.At(0, 0), m.At(0, 28), kTol);
  // Generator lines run parallel to the axis.
  for (int i = 0; i < 29; ++i) ExpectPointNear(Add(m.At(0, i), {100, 0, 0}), m.At(1, i), kTol);
}

TEST_F(ConnectionMeshTest, SectionAnglesStartOnTheReferenceAxis) {
  // The rings' own angle-0 axis is K x D with K the unit normal of the two
  // directions; the section must start on U1 whether U1 is that axis, its
  // opposite or any other perpendicular.
  const Point3d d = Unit({1, 2, 2});
  Point3d k, l0;
  UnitCrossProduct(d, d, &k);
  UnitCrossProduct(k, d, &l0);
  const Point3d w = Unit(Cross(d, l0));
  const double t = 1.0;  // l0 turned by 1 rad about d
  const Point3d turned = Add(Mul(l0, std::cos(t)), Mul(w, std::sin(t)));
  struct Case {
    const char* what;
    Point3d u1;
  } const cases[] = {
      {"U1 is the rings' axis", l0},
      {"U1 opposite: angles shifted by pi", Mul(l0, -1)},
      {"U1 turned by 1 rad", turned},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Body b;
    b.p1 = {5, 5, 5};
    b.d1 = b.d2 = d;
    b.p2 = Add(b.p1, Mul(d, 80));
    b.u1 = c.u1;
    b.start = 0;
    b.end = kHalf;  // half ring: 14 segments, raised to 15 (not a multiple of 4)
    const Mesh m = Build(b);
    ASSERT_EQ(m.status, 0);
    ASSERT_EQ(m.columns, 16);
    const Point3d across = Unit(Cross(d, c.u1));
    ExpectPointNear(Add(b.p1, Mul(c.u1, 50)), m.At(0, 0), kTol);
    ExpectPointNear(Add(b.p1, Mul(c.u1, -50)), m.At(0, 15), kTol);
    // Counter-clockwise about D: the middle of the half ring lies on D x U1.
    const Point3d mid = Sub(m.At(0, 7), b.p1);
    EXPECT_GT(Dot(mid, across), 49.0);
    ExpectRing(m, 1, 0, 15, b.p2, d, 50);
  }
}

TEST_F(ConnectionMeshTest, StationRadiiFollowTheStationIndex) {
  // A right-angle bend of the largest radius (100): both ends lie on the
  // arc, and chord 30 gives 20 segments a turn, 4 for the quarter: 5
  // stations, no lead pieces.
  Body b;
  b.p1 = {-100, 0, 0};
  b.d1 = {1, 0, 0};
  b.p2 = {0, 100, 0};
  b.d2 = {0, 1, 0};
  b.u1 = {0, 1, 0};
  b.type = 3;
  b.chord = 30;
  const Point3d centre{-100, 100, 0};
  struct Case {
    const char* what;
    double r2;
    double radius[5];
  } const cases[] = {
      {"10 to 20", 20, {10, 12.5, 15, 17.5, 20}},
      {"within 0.001: every station r1", 10.0005, {10, 10, 10, 10, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    b.r1 = 10;
    b.r2 = c.r2;
    const Mesh m = Build(b);
    ASSERT_EQ(m.status, 0);
    ASSERT_EQ(m.path_count, 5);
    ASSERT_GT(m.columns, 2);
    ExpectPointNear(b.p1, m.path[0], kTol);
    ExpectPointNear(b.p2, m.path[4], kTol);
    for (int s = 0; s < 5; ++s) {
      EXPECT_NEAR(Dist(m.path[s], centre), 100, kTol) << s;
      const Point3d tangent = Cross({0, 0, 1}, Sub(m.path[s], centre));
      ExpectRing(m, s, 0, m.columns - 1, m.path[s], tangent, c.radius[s]);
    }
    // An ordinary bend keeps every generator line whole.
    for (int i = 0; i < m.columns; ++i) EXPECT_EQ(m.rows_per_line[i], 5) << i;
    EXPECT_EQ(m.corner_count, 3);
  }
}

TEST_F(ConnectionMeshTest, UnknownJointTypesAreStraight) {
  Body b;
  b.p2 = {100, 40, 0};
  b.d2 = Unit({1, 1, 0});
  const Mesh straight = Build(b);
  for (const int type : {7, 0, -3}) {
    SCOPED_TRACE(type);
    b.type = type;
    const Mesh m = Build(b);
    ASSERT_EQ(m.status, 0);
    ASSERT_EQ(m.columns, straight.columns);
    ASSERT_EQ(m.path_count, 2);
    for (int i = 0; i < m.columns; ++i) {
      EXPECT_EQ(m.rows_per_line[i], 2);
      ExpectPointNear(straight.At(0, i), m.At(0, i), 0.0);
      ExpectPointNear(straight.At(1, i), m.At(1, i), 0.0);
    }
  }
}

// ---- Fan closure and the 182-point limits --------------------------------

TEST_F(ConnectionMeshTest, FanClosesEveryRingThroughItsStation) {
  Body b;
  b.end = kHalf;
  b.fan = 1;
  const Mesh m = Build(b);
  ASSERT_EQ(m.status, 0);
  // Half ring: 14 segments raised to 15, 16 points, plus the two fan points.
  ASSERT_EQ(m.columns, 18);
  for (int s = 0; s < 2; ++s) {
    ExpectPointNear(m.path[s], m.At(s, 0), 0.0);
    ExpectPointNear(m.path[s], m.At(s, 17), 0.0);
    ExpectRing(m, s, 1, 16, m.path[s], {1, 0, 0}, 50);
    ExpectPointNear(Add(m.path[s], {0, 50, 0}), m.At(s, 1), kTol);
    ExpectPointNear(Add(m.path[s], {0, -50, 0}), m.At(s, 16), kTol);
  }
}

TEST_F(ConnectionMeshTest, RingCountsAreCappedToAMeshRow) {
  // r = 500 with chord 10 asks for 314 segments a turn.
  struct Case {
    const char* what;
    int min_segments, max_segments, fan, columns;
  } const cases[] = {
      {"180 segments: 181 points", 8, 180, 0, 181},
      {"fan: cut to 176 segments plus the two fan points", 8, 180, 1, 179},
      {"settings above 180 count as 180", 8, 1000, 0, 181},
      {"minimum above 180", 400, 1000, 1, 179},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tessellation_.minSegments = c.min_segments;
    tessellation_.maxSegments = c.max_segments;
    Body b;
    b.r1 = b.r2 = 500;
    b.fan = c.fan;
    const Mesh m = Build(b, tessellation_);
    ASSERT_EQ(m.status, 0);
    ASSERT_EQ(m.columns, c.columns);
    ExpectRing(m, 0, c.fan, c.columns - 1 - c.fan, {0, 0, 0}, {1, 0, 0}, 500);
    ExpectPointNear(m.At(0, c.fan), m.At(0, c.columns - 1 - c.fan), 1e-5);
  }
}

TEST_F(ConnectionMeshTest, RingCountThatCannotBeComputed) {
  // No ring count for a radius or chord not above 0: columns -1, no ring
  // points, status 0; the path is still there.
  for (const double chord : {10.0, 0.0}) {
    Body b;
    b.chord = chord;
    if (chord > 0) b.r1 = b.r2 = 0;
    const Mesh m = Build(b);
    EXPECT_EQ(m.status, 0);
    EXPECT_EQ(m.columns, -1);
    EXPECT_EQ(m.path_count, 2);
    EXPECT_EQ(m.rows_per_line[0], -7);
  }
}

// ---- Corner joints -------------------------------------------------------

Body RightAngle() {
  Body b;
  b.p1 = {-100, 0, 0};
  b.d1 = {1, 0, 0};
  b.p2 = {0, 100, 0};
  b.d2 = {0, 1, 0};
  b.u1 = {0, 1, 0};
  b.u2 = {-1, 0, 0};
  return b;
}

TEST_F(ConnectionMeshTest, CornerJointHasAMitreRing) {
  Body b = RightAngle();
  b.type = 2;
  const Mesh m = Build(b);
  ASSERT_EQ(m.status, 0);
  ASSERT_EQ(m.path_count, 3);
  ASSERT_EQ(m.columns, 29);
  ExpectPointNear(Point3d{0, 0, 0}, m.path[1], kTol);
  ExpectRing(m, 0, 0, 28, b.p1, b.d1, 50);
  ExpectRing(m, 2, 0, 28, b.p2, b.d2, 50);
  // The mitre ring lies in the plane halving the turn, stretched by sqrt 2
  // within the bend plane (angle 0) and not across it (angle pi/2).
  const Point3d mitre_normal = Unit({1, 1, 0});
  for (int i = 0; i < 29; ++i) EXPECT_NEAR(Dot(m.At(1, i), mitre_normal), 0.0, kTol) << i;
  EXPECT_NEAR(Norm(m.At(1, 0)), 50 * std::sqrt(2.0), kTol);
  EXPECT_NEAR(Norm(m.At(1, 7)), 50, kTol);
  ExpectPointNear(Point3d{-50, 50, 0}, m.At(1, 0), kTol);
}

TEST_F(ConnectionMeshTest, MitrePointsLieOnTheGeneratorLinesOfBothLegs) {
  // Generator line i of the legs meets the mitre plane at point i of the
  // mitre ring, also for section arcs that do not start or end on a
  // quarter angle.
  for (const auto& arc : {std::pair{0.0, kConnectionMeshFull}, std::pair{0.3, 2.2}, std::pair{4.0, 1.0}}) {
    SCOPED_TRACE(arc.first);
    Body b = RightAngle();
    b.type = 2;
    b.start = arc.first;
    b.end = arc.second;
    const Mesh m = Build(b);
    ASSERT_EQ(m.status, 0);
    ASSERT_EQ(m.path_count, 3);
    for (int i = 0; i < m.columns; ++i) {
      EXPECT_NEAR(geomtest::DistanceFromLine(m.At(1, i), m.At(0, i), b.d1), 0.0, kTol) << i;
      EXPECT_NEAR(geomtest::DistanceFromLine(m.At(1, i), m.At(2, i), b.d2), 0.0, kTol) << i;
    }
  }
}

TEST_F(ConnectionMeshTest, CornerThatCannotBeFormedIsStraight) {
  struct Case {
    const char* what;
    Point3d p2, d2;
  } const cases[] = {
      {"U-turn", {-100, 300, 0}, {-1, 0, 0}},
      {"parallel offset ends", {100, 30, 0}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Body b;
    b.type = 2;
    b.p2 = c.p2;
    b.d2 = c.d2;
    const Mesh m = Build(b);
    ASSERT_EQ(m.status, 0);
    EXPECT_EQ(m.path_count, 2);
    for (int i = 0; i < m.columns; ++i) EXPECT_EQ(m.rows_per_line[i], 2);
  }
}

// ---- Bends ---------------------------------------------------------------

TEST_F(ConnectionMeshTest, BendWithLeadPieces) {
  // Ends 200 from the corner, bend radius 50: arc from (-50, 0) to (0, 50)
  // about (-50, 50); 28 segments a turn give 8 points for the quarter, and
  // the path has the two ends more.
  Body b = RightAngle();
  b.p1 = {-200, 0, 0};
  b.p2 = {0, 200, 0};
  b.r1 = b.r2 = 10;
  b.type = 4;
  b.bend = 50;
  const Mesh m = Build(b);
  ASSERT_EQ(m.status, 0);
  ASSERT_EQ(m.path_count, 10);
  const Point3d centre{-50, 50, 0};
  ExpectPointNear(b.p1, m.path[0], kTol);
  ExpectPointNear(Point3d{-50, 0, 0}, m.path[1], kTol);
  ExpectPointNear(Point3d{0, 50, 0}, m.path[8], kTol);
  ExpectPointNear(b.p2, m.path[9], kTol);
  ExpectRing(m, 0, 0, m.columns - 1, b.p1, b.d1, 10);
  ExpectRing(m, 9, 0, m.columns - 1, b.p2, b.d2, 10);
  for (int s = 1; s <= 8; ++s) {
    EXPECT_NEAR(Dist(m.path[s], centre), 50, kTol) << s;
    ExpectRing(m, s, 0, m.columns - 1, m.path[s], Cross({0, 0, 1}, Sub(m.path[s], centre)), 10);
  }
  for (int i = 0; i < m.columns; ++i) EXPECT_EQ(m.rows_per_line[i], 10) << i;
}

TEST_F(ConnectionMeshTest, TightBendFoldsItsInnerLinesIntoCorners) {
  // Bend radius 20 below the section radius 50: on the inner side the legs'
  // lines cross before the tangent points. Angle 0 (U1 = +Y) is the inner
  // side: its line becomes leg start, crossing (-50, 50), leg end.
  Body b = RightAngle();
  b.p1 = {-200, 0, 0};
  b.p2 = {0, 200, 0};
  b.type = 4;
  b.bend = 20;
  const Mesh m = Build(b);
  ASSERT_EQ(m.status, 0);
  ASSERT_EQ(m.columns, 29);
  const int rows = m.path_count;
  ASSERT_GT(rows, 3);
  EXPECT_EQ(m.corner_count, 3);
  ExpectPointNear(Point3d{0, 0, 0}, m.corner[1], kTol);

  ASSERT_EQ(m.rows_per_line[0], 3);
  ExpectPointNear(Point3d{-200, 50, 0}, m.At(0, 0), kTol);
  ExpectPointNear(Point3d{-50, 50, 0}, m.At(1, 0), kTol);
  ExpectPointNear(Point3d{-50, 200, 0}, m.At(2, 0), kTol);
  // The top (angle pi/2) and the outer side (angle pi) keep every row.
  EXPECT_EQ(m.rows_per_line[7], rows);
  EXPECT_EQ(m.rows_per_line[14], rows);
  ExpectPointNear(Point3d{-200, -50, 0}, m.At(0, 14), kTol);
  ExpectPointNear(Point3d{50, 200, 0}, m.At(rows - 1, 14), kTol);
  for (int i = 0; i < 29; ++i) {
    const int n = m.rows_per_line[i];
    EXPECT_TRUE(n == 3 || n == rows) << i << ": " << n;
  }
}

TEST_F(ConnectionMeshTest, BendTessellationFailureBuildsNothing) {
  Body b = RightAngle();
  b.type = 3;
  b.chord = 0;
  const Mesh m = Build(b);
  EXPECT_EQ(m.status, -1);
  EXPECT_EQ(m.columns, 0);
  EXPECT_EQ(m.path_count, 0);
  EXPECT_EQ(m.corner_count, 0);
  EXPECT_EQ(m.rows_per_line[0], -7);
}

TEST_F(ConnectionMeshTest, DirectionLengthsDoNotMatter) {
  // Directions need not be unit: a longer D1 gives the same body, also for
  // a section arc and the corner of the tight-bend pass.
  for (const int type : {2, 3, 4}) {
    SCOPED_TRACE(type);
    Body b = RightAngle();
    b.type = type;
    b.bend = 20;
    b.start = 0.3;
    b.end = 2.0;
    const Mesh unit = Build(b);
    b.d1 = {3, 0, 0};
    b.d2 = {0, 0.5, 0};
    const Mesh longer = Build(b);
    ASSERT_EQ(unit.status, 0);
    ASSERT_EQ(longer.status, 0);
    ASSERT_EQ(longer.columns, unit.columns);
    ASSERT_EQ(longer.path_count, unit.path_count);
    for (int i = 0; i < unit.columns; ++i) {
      ASSERT_EQ(longer.rows_per_line[i], unit.rows_per_line[i]) << i;
      for (int r = 0; r < unit.rows_per_line[i]; ++r) {
        ExpectPointNear(unit.At(r, i), longer.At(r, i), kTol);
      }
    }
  }
}

// ---- Curves --------------------------------------------------------------

TEST_F(ConnectionMeshTest, CurveJointRunsGeneratorCurvesBetweenTheEndRings) {
  Body b = RightAngle();
  b.p1 = {0, 0, 0};
  b.p2 = {100, 100, 0};
  b.r1 = 10;
  b.r2 = 20;
  b.type = 5;
  const Mesh m = Build(b);
  ASSERT_EQ(m.status, 0);
  const int n = m.path_count;
  ASSERT_GT(n, 10);  // the curve is longer than ten chords
  ExpectPointNear(b.p1, m.path[0], 0.0);
  ExpectPointNear(b.p2, m.path[n - 1], kTol);
  ExpectRing(m, 0, 0, m.columns - 1, b.p1, b.d1, 10);
  ExpectRing(m, n - 1, 0, m.columns - 1, b.p2, b.d2, 20);
  ExpectPointNear(Point3d{0, 10, 0}, m.At(0, 0), kTol);
  for (int i = 0; i < m.columns; ++i) {
    EXPECT_EQ(m.rows_per_line[i], n);
    // Each generator line leaves its end ring along D1 and arrives along D2
    // (its first and last chords turn from them by a fraction of a step).
    EXPECT_GT(Dot(Unit(Sub(m.At(1, i), m.At(0, i))), b.d1), std::cos(0.1)) << i;
    EXPECT_GT(Dot(Unit(Sub(m.At(n - 1, i), m.At(n - 2, i))), b.d2), std::cos(0.1)) << i;
  }
}

TEST_F(ConnectionMeshTest, FilletCurveWithLeadRings) {
  // Ends 200 from the corner, radii 10: the fillet feet lie 10 from the
  // corner on each centre line; lead rings at the ends, the curve between.
  Body b = RightAngle();
  b.p1 = {-200, 0, 0};
  b.p2 = {0, 200, 0};
  b.r1 = b.r2 = 10;
  b.type = 6;
  const Mesh m = Build(b);
  ASSERT_EQ(m.status, 0);
  const int n = m.path_count;
  ASSERT_GE(n, 12);
  ExpectPointNear(b.p1, m.path[0], 0.0);
  ExpectPointNear(Point3d{-10, 0, 0}, m.path[1], kTol);
  ExpectPointNear(Point3d{0, 10, 0}, m.path[n - 2], kTol);
  ExpectPointNear(b.p2, m.path[n - 1], 0.0);
  ExpectRing(m, 0, 0, m.columns - 1, b.p1, b.d1, 10);
  ExpectRing(m, 1, 0, m.columns - 1, m.path[1], b.d1, 10);
  ExpectRing(m, n - 2, 0, m.columns - 1, m.path[n - 2], b.d2, 10);
  ExpectRing(m, n - 1, 0, m.columns - 1, b.p2, b.d2, 10);
  // The lead piece is a straight generator line along D1.
  for (int i = 0; i < m.columns; ++i) {
    EXPECT_NEAR(geomtest::DistanceFromLine(m.At(1, i), m.At(0, i), b.d1), 0.0, kTol);
  }
}

TEST_F(ConnectionMeshTest, FilletCurveSharesTheRowsWithItsLeadRings) {
  // A fine chord asks for far more curve points than a mesh has rows: the
  // curve gets 180, the two lead rings the rest.
  Body b = RightAngle();
  b.p1 = {-1000, 0, 0};
  b.p2 = {0, 1000, 0};
  b.r1 = b.r2 = 10;
  b.type = 6;
  b.chord = 0.05;
  const Mesh m = Build(b);
  ASSERT_EQ(m.status, 0);
  ASSERT_EQ(m.path_count, 182);
  ASSERT_EQ(m.columns, 181);
  EXPECT_EQ(m.rows_per_line[180], 182);
  ExpectPointNear(b.p1, m.path[0], 0.0);
  ExpectPointNear(Point3d{-10, 0, 0}, m.path[1], kTol);
  ExpectPointNear(Point3d{0, 10, 0}, m.path[180], kTol);
  ExpectPointNear(b.p2, m.path[181], 0.0);
  ExpectRing(m, 181, 0, 180, b.p2, b.d2, 10);
}

TEST_F(ConnectionMeshTest, FilletThatCannotBeFormedIsACurve) {
  // Collinear ends have no fillet: the curve joint between the ends.
  Body b;
  b.type = 6;
  const Mesh m = Build(b);
  ASSERT_EQ(m.status, 0);
  ASSERT_EQ(m.path_count, 10);
  for (int s = 0; s < 10; ++s) {
    ExpectPointNear(Point3d{100.0 * s / 9, 0, 0}, m.path[s], kTol);
    ExpectRing(m, s, 0, m.columns - 1, m.path[s], {1, 0, 0}, 50);
  }
}

TEST_F(ConnectionMeshTest, RingsWithoutPathTreatFilletCurvesAsStraight) {
  Body b = RightAngle();
  b.p1 = {-200, 0, 0};
  b.p2 = {0, 200, 0};
  int rows = 0, columns = 0;
  ASSERT_EQ(BuildConnectionRingsNoPath(b.p1, b.d1, b.u1, 10, b.p2, b.d2, b.u2, 10, 0, kConnectionMeshFull, 0, 0, 6, 10,
                                       tessellation_, UnitMatrix, UnitMatrix, KernelWorkMesh2, &rows, &columns),
            0);
  EXPECT_EQ(rows, 2);
  EXPECT_GT(columns, 2);
}

// ---- Inputs inside the meshes --------------------------------------------

TEST_F(ConnectionMeshTest, InputsMayLieInTheWorkMeshes) {
  Body b = RightAngle();
  b.type = 4;
  b.bend = 20;
  const Mesh expected = Build(b);
  SectionMesh[0] = b.p1;
  SectionMesh[1] = b.d1;
  SectionMesh[2] = b.u1;
  CornerMesh[0] = b.p2;
  CornerMesh[1] = b.d2;
  Mesh m;
  m.status = ConnectionBodyMesh(SectionMesh[0], SectionMesh[1], SectionMesh[2], b.r1, CornerMesh[0], CornerMesh[1],
                                b.u2, b.r2, b.start, b.end, b.fan, b.bend, b.type, b.chord, tessellation_, UnitMatrix,
                                UnitMatrix, m.mesh.data(), &m.columns, m.rows_per_line.data(), &m.path_count,
                                m.path.data(), &m.corner_count, m.corner.data());
  ASSERT_EQ(m.status, 0);
  ASSERT_EQ(m.columns, expected.columns);
  for (int i = 0; i < m.columns; ++i) {
    ASSERT_EQ(m.rows_per_line[i], expected.rows_per_line[i]);
    for (int r = 0; r < m.rows_per_line[i]; ++r) {
      ExpectPointNear(expected.At(r, i), m.At(r, i), 0.0);
    }
  }
}

// ---- Reference axes from the view ----------------------------------------

TEST_F(ConnectionMeshTest, ViewMeshTakesItsReferenceAxisFromTheView) {
  Matrix4d turn, turn_inv;
  MatrixRotateZ(0.5, &turn);
  MatrixRotateZ(-0.5, &turn_inv);
  Point3d x_back;
  MultiplyPointMatrix(Point3d{1, 0, 0}, turn_inv, &x_back);
  struct Case {
    const char* what;
    Point3d d;
    const Matrix4d *view, *inverse;
    Point3d first;  // unit direction of ring 0's first point
  } const cases[] = {
      {"across the direction as seen", {1, 0, 0}, &UnitMatrix, &UnitMatrix, {0, -1, 0}},
      {"seen along its axis: the view's X", {0, 0, 1}, &UnitMatrix, &UnitMatrix, {1, 0, 0}},
      {"seen along its axis in a turned view", {0, 0, 1}, &turn, &turn_inv, x_back},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Point3d p1{1, 2, 3};
    const Point3d p2 = Add(p1, Mul(c.d, 100));
    Mesh m;
    ConnectionBodyViewMesh(p1, c.d, 50, p2, c.d, 50, 0, 1, 10, tessellation_, *c.view, *c.inverse, m.mesh.data(),
                           &m.columns, m.rows_per_line.data(), &m.path_count, m.path.data(), &m.corner_count,
                           m.corner.data());
    ASSERT_EQ(m.columns, 29);
    ASSERT_EQ(m.path_count, 2);
    ExpectPointNear(Add(p1, Mul(c.first, 50)), m.At(0, 0), kTol);
    ExpectPointNear(m.At(0, 0), m.At(0, 28), kTol);
    ExpectRing(m, 1, 0, 28, p2, c.d, 50);
  }
}

TEST_F(ConnectionMeshTest, ViewMeshCountsAreZeroWhenTheBuildFails) {
  Mesh m;
  m.columns = m.path_count = m.corner_count = 5;
  ConnectionBodyViewMesh({-100, 0, 0}, {1, 0, 0}, 10, {0, 100, 0}, {0, 1, 0}, 10, 0, 3, 0, tessellation_, UnitMatrix,
                         UnitMatrix, m.mesh.data(), &m.columns, m.rows_per_line.data(), &m.path_count, m.path.data(),
                         &m.corner_count, m.corner.data());
  EXPECT_EQ(m.columns, 0);
  EXPECT_EQ(m.path_count, 0);
  EXPECT_EQ(m.corner_count, 0);
}

// ---- Point buffers -------------------------------------------------------

TEST_F(ConnectionMeshTest, KernelPointBuffersAreZeroedByTheReset) {
  KernelPointBuffers[0][0] = {1, 2, 3};
  KernelPointBuffers[3][181] = {4, 5, 6};
  ResetGeometryLayer();
  ExpectPointNear(Point3d{0, 0, 0}, KernelPointBuffers[0][0], 0.0);
  ExpectPointNear(Point3d{0, 0, 0}, KernelPointBuffers[3][181], 0.0);
}

}  // namespace
