// The curve routines of the snaps: line-arc and arc-arc crossings on the
// exact way against the analytic crossings of circles, on the chord way and
// the nearest points on ellipses against GEOS on the same chords; the small
// cases of the nearest-point routines and of the height lift.
#include "commands/curve_solvers.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/tessellate.h"

namespace curve_solvers_test {

constexpr double kPi = 3.141592654;
constexpr double kTwoPi = 6.283185308;

Matrix4d Identity() {
  Matrix4d m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
  return m;
}

// Uniform scale k, then a turn by theta about z, an optional mirror of y
// (applied first) and a tilt about x by `tilt` (applied before the turn),
// then a shift.
Matrix4d Placement(double k, double theta, bool mirror, double tilt, const Point3d& shift) {
  const double c = std::cos(theta), s = std::sin(theta), ct = std::cos(tilt), st = std::sin(tilt);
  const double my = mirror ? -1 : 1;
  // Rows: the images of the unit vectors. Tilt: (x, y, z) -> (x, y ct - z st, y st + z ct).
  const Point3d ex{1, 0, 0}, ey{0, my * ct, my * st}, ez{0, -st, ct};
  auto turn = [&](const Point3d& p) { return Point3d{k * (p.x * c - p.y * s), k * (p.x * s + p.y * c), k * p.z}; };
  Matrix4d m = Identity();
  const Point3d rows[3] = {turn(ex), turn(ey), turn(ez)};
  for (int r = 0; r < 3; ++r) {
    m.m[r][0] = rows[r].x;
    m.m[r][1] = rows[r].y;
    m.m[r][2] = rows[r].z;
  }
  m.m[3][0] = shift.x;
  m.m[3][1] = shift.y;
  m.m[3][2] = shift.z;
  return m;
}

double Plan(const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The parameter angle of a plan point X on the mapped circle (centre c,
// axes u', v' of length k, radius a), in [0, 2pi).
double ParameterOf(const Point3d& x, const Point3d& c, const Point3d& u, const Point3d& v) {
  const double dx = x.x - c.x, dy = x.y - c.y;
  double t = std::atan2(dx * v.x + dy * v.y, dx * u.x + dy * u.y);
  if (t < 0) t += 2 * M_PI;
  return t;
}

// Within the counter-clockwise range s..e (e raised when not above s), and
// the distance in angle to the nearer end.
bool InRange(double t, double s, double e, double* margin) {
  s = std::fmod(s, 2 * M_PI);
  if (s < 0) s += 2 * M_PI;
  double sweep = e - s;
  while (sweep <= 0) sweep += 2 * M_PI;
  double d = t - s;
  while (d < 0) d += 2 * M_PI;
  while (d >= 2 * M_PI) d -= 2 * M_PI;
  double toEnd = std::fabs(d - sweep), toStart = std::min(d, 2 * M_PI - d);
  *margin = std::min(toStart, toEnd);
  return d <= sweep;
}

// Too near an end of the range to tell: the kernel allows 0.001 in angle
// and 0.001 in plan at the ends.
bool Unclear(double margin, double r) { return margin < 0.002 || margin * r < 0.01; }

// Expects the two sets of plan points to agree within 0.001, in any order.
void ExpectSamePoints(std::vector<Point3d> want, const std::vector<Point3d>& got, const std::string& where) {
  ASSERT_EQ(got.size(), want.size()) << where;
  for (const Point3d& g : got) {
    bool matched = false;
    for (auto it = want.begin(); it != want.end(); ++it) {
      if (Plan(*it, g) <= 0.001) {
        want.erase(it);
        matched = true;
        break;
      }
    }
    EXPECT_TRUE(matched) << where << ": (" << g.x << ", " << g.y << ") is not a crossing";
  }
}

std::vector<Point3d> Results(int count, const Point3d& a, const Point3d& b) {
  if (count == 1) return {a};
  if (count == 2) return {a, b};
  return {};
}

// The kernel takes a line within 0.001 of axis-parallel (its run or rise, or
// its slope) as axis-parallel through its first point, which moves
// crossings and feet on long nearly-level lines by more than 0.001; such
// cases say nothing about the search and are left out.
bool LevelledByKernel(const Point3d& p, const Point3d& q) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  return std::fabs(dx) <= 0.0011 || std::fabs(dy) <= 0.0011 || std::fabs(dy / dx) <= 0.0011;
}

// The chord of the polyline nearest the point.
size_t NearestChord(const std::vector<Point3d>& line, const Point3d& p) {
  size_t best = 0;
  double bestDistance = 1e300;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const Point3d& a = line[i];
    const Point3d& b = line[i + 1];
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    const double d = std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// A crossing lies on a levelled chord of either polyline.
bool CrossesLevelledChord(const std::vector<Point3d>& crossings, const std::vector<Point3d>& a,
                          const std::vector<Point3d>& b) {
  for (const Point3d& x : crossings) {
    const size_t i = NearestChord(a, x), j = NearestChord(b, x);
    if (LevelledByKernel(a[i], a[i + 1]) || LevelledByKernel(b[j], b[j + 1])) return true;
  }
  return false;
}

// A crossing this near a chord end is found on both chords there (their
// boxes are widened by 0.001), which the count of the found list shows.
bool NearChordEnd(const std::vector<Point3d>& crossings, const std::vector<Point3d>& a, const std::vector<Point3d>& b) {
  for (const Point3d& x : crossings) {
    for (const auto* line : {&a, &b}) {
      for (const Point3d& p : *line) {
        if (std::fabs(p.x - x.x) <= 0.002 && std::fabs(p.y - x.y) <= 0.002) return true;
      }
    }
  }
  return false;
}

// GEOS on plan polylines.
class Geos {
 public:
  Geos() : m_h(GEOS_init_r()) {}
  ~Geos() { GEOS_finish_r(m_h); }
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  GEOSGeometry* Line(const std::vector<Point3d>& points) const {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(m_h, static_cast<unsigned>(points.size()), 2);
    for (size_t i = 0; i < points.size(); ++i)
      GEOSCoordSeq_setXY_r(m_h, seq, static_cast<unsigned>(i), points[i].x, points[i].y);
    return GEOSGeom_createLineString_r(m_h, seq);
  }
  // The crossing points of two polylines; false when they share a piece.
  bool Crossings(const std::vector<Point3d>& a, const std::vector<Point3d>& b, std::vector<Point3d>* out) const {
    GEOSGeometry* ga = Line(a);
    GEOSGeometry* gb = Line(b);
    GEOSGeometry* x = GEOSIntersection_r(m_h, ga, gb);
    bool ok = x != nullptr;
    out->clear();
    if (ok && !GEOSisEmpty_r(m_h, x)) {
      const int n = GEOSGetNumGeometries_r(m_h, x);
      for (int i = 0; i < n && ok; ++i) {
        const GEOSGeometry* g = GEOSGetGeometryN_r(m_h, x, i);
        if (GEOSGeomTypeId_r(m_h, g) != GEOS_POINT) {
          ok = false;
          break;
        }
        double px = 0, py = 0;
        GEOSGeomGetX_r(m_h, g, &px);
        GEOSGeomGetY_r(m_h, g, &py);
        out->push_back(Point3d{px, py, 0});
      }
    }
    GEOSGeom_destroy_r(m_h, x);
    GEOSGeom_destroy_r(m_h, ga);
    GEOSGeom_destroy_r(m_h, gb);
    return ok;
  }
  // The point of the polyline nearest p.
  Point3d Nearest(const std::vector<Point3d>& line, const Point3d& p) const {
    GEOSGeometry* g = Line(line);
    GEOSGeometry* q = GEOSGeom_createPointFromXY_r(m_h, p.x, p.y);
    GEOSCoordSequence* seq = GEOSNearestPoints_r(m_h, g, q);
    Point3d r{0, 0, 0};
    GEOSCoordSeq_getXY_r(m_h, seq, 0, &r.x, &r.y);
    GEOSCoordSeq_destroy_r(m_h, seq);
    GEOSGeom_destroy_r(m_h, q);
    GEOSGeom_destroy_r(m_h, g);
    return r;
  }

 private:
  GEOSContextHandle_t m_h;
};

// The chord ring of a full circle or ellipse on the chord way: 46 chords of
// 2pi/46, mapped.
std::vector<Point3d> ChordRing(const SnapCurve& c, const Matrix4d& m) {
  std::vector<Point3d> ring;
  for (int k = 0; k <= 46; ++k) {
    const double t = k * (kTwoPi / 46);
    const Point3d p{c.centre.x + c.a * std::cos(t) * c.u.x + c.b * std::sin(t) * c.v.x,
                    c.centre.y + c.a * std::cos(t) * c.u.y + c.b * std::sin(t) * c.v.y,
                    c.centre.z + c.a * std::cos(t) * c.u.z + c.b * std::sin(t) * c.v.z};
    ring.push_back(TransformedPoint(p, m));
  }
  return ring;
}

class CurveSolversTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::internal::CaptureStderr(); }
  void TearDown() override { testing::internal::GetCapturedStderr(); }
  std::mt19937 rng_{20261219};
  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  Point3d RandomPoint(double r) { return Point3d{Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)}; }
  // A flat circle or arc in the plan turned by phi within it.
  SnapCurve FlatCurve(bool full) {
    SnapCurve c;
    const double phi = Uniform(0, 2 * M_PI);
    c.u = Point3d{std::cos(phi), std::sin(phi), 0};
    c.v = Point3d{-std::sin(phi), std::cos(phi), 0};
    c.centre = RandomPoint(20);
    c.a = c.b = Uniform(1, 30);
    c.s = full ? 0 : Uniform(0, 2 * M_PI);
    c.e = full ? kTwoPi : c.s + Uniform(0.1, 2 * M_PI - 0.1);
    if (!full && c.e > 2 * M_PI && Uniform(0, 1) < 0.5) c.e -= 2 * M_PI;  // also ends below their start
    return c;
  }
  Matrix4d FlatPlacement() {
    return Placement(Uniform(0.2, 3), Uniform(0, 2 * M_PI), Uniform(0, 1) < 0.3, 0, RandomPoint(50));
  }
};

TEST_F(CurveSolversTest, ExactLineArcCrossingsAgreeWithTheCircleEquation) {
  int compared = 0;
  for (int n = 0; n < 10000; ++n) {
    const SnapCurve c = FlatCurve(n % 4 == 0);
    const Matrix4d mc = FlatPlacement(), ml = FlatPlacement();
    const Point3d p1 = RandomPoint(60), p2 = RandomPoint(60);
    const Point3d c1 = TransformedPoint(c.centre, mc), u1 = TransformedDirection(c.u, mc),
                  v1 = TransformedDirection(c.v, mc);
    const double r = c.a * MatrixScaleFactor(mc);
    const Point3d a = TransformedPoint(p1, ml), b = TransformedPoint(p2, ml);
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (len < 0.01) continue;
    // Foot of the centre and the half chord.
    const double lambda = ((c1.x - a.x) * dx + (c1.y - a.y) * dy) / (len * len);
    const Point3d foot{a.x + lambda * dx, a.y + lambda * dy, 0};
    const double dist = Plan(foot, c1);
    if (std::fabs(dist - r) < 0.01) continue;  // too near a tangent to tell
    std::vector<Point3d> want;
    bool ambiguous = false;
    if (dist < r) {
      const double half = std::sqrt(r * r - dist * dist) / len;
      for (double sign : {-1.0, 1.0}) {
        const Point3d x{foot.x + sign * half * dx, foot.y + sign * half * dy, 0};
        double margin = 0;
        const bool in = InRange(ParameterOf(x, c1, u1, v1), c.s, c.e, &margin) || n % 4 == 0;
        if (n % 4 != 0 && Unclear(margin, r)) ambiguous = true;
        if (in) want.push_back(x);
      }
    }
    if (ambiguous) continue;
    Point3d o1{9, 9, 9}, o2{9, 9, 9};
    const int k = SolveLineArcIntersection(ml, p1, p2, mc, c, &o1, &o2);
    const std::vector<Point3d> got = Results(k, o1, o2);
    if (want.empty()) {
      EXPECT_EQ(k, -1) << "case " << n;
    } else {
      ExpectSamePoints(want, got, "case " + std::to_string(n));
      for (const Point3d& g : got) EXPECT_EQ(g.z, 0) << "case " << n;
    }
    ++compared;
  }
  EXPECT_GT(compared, 9000);
}

TEST_F(CurveSolversTest, ExactArcArcCrossingsAgreeWithTheCircleEquations) {
  int compared = 0;
  for (int n = 0; n < 10000; ++n) {
    const SnapCurve c1 = FlatCurve(n % 3 == 0), c2 = FlatCurve(n % 5 == 0);
    const Matrix4d m1 = FlatPlacement(), m2 = FlatPlacement();
    const Point3d k1 = TransformedPoint(c1.centre, m1), k2 = TransformedPoint(c2.centre, m2);
    const double r1 = c1.a * MatrixScaleFactor(m1), r2 = c2.a * MatrixScaleFactor(m2);
    const double d = Plan(k1, k2);
    if (d < 0.01 || std::fabs(d - (r1 + r2)) < 0.01 || std::fabs(d - std::fabs(r1 - r2)) < 0.01) continue;
    std::vector<Point3d> want;
    bool ambiguous = false;
    if (d < r1 + r2 && d > std::fabs(r1 - r2)) {
      const double along = (r1 * r1 - r2 * r2 + d * d) / (2 * d), h = std::sqrt(r1 * r1 - along * along);
      const double ex = (k2.x - k1.x) / d, ey = (k2.y - k1.y) / d;
      for (double sign : {-1.0, 1.0}) {
        const Point3d x{k1.x + along * ex - sign * h * ey, k1.y + along * ey + sign * h * ex, 0};
        double g1 = 0, g2 = 0;
        const bool in1 = InRange(ParameterOf(x, k1, TransformedDirection(c1.u, m1), TransformedDirection(c1.v, m1)),
                                 c1.s, c1.e, &g1) ||
                         n % 3 == 0;
        const bool in2 = InRange(ParameterOf(x, k2, TransformedDirection(c2.u, m2), TransformedDirection(c2.v, m2)),
                                 c2.s, c2.e, &g2) ||
                         n % 5 == 0;
        if ((n % 3 != 0 && Unclear(g1, r1)) || (n % 5 != 0 && Unclear(g2, r2))) ambiguous = true;
        if (in1 && in2) want.push_back(x);
      }
    }
    if (ambiguous) continue;
    Point3d o1{9, 9, 9}, o2{9, 9, 9};
    const int k = SolveArcArcIntersection(m1, c1, m2, c2, &o1, &o2);
    if (want.empty()) {
      EXPECT_EQ(k, -1) << "case " << n;
    } else {
      ExpectSamePoints(want, Results(k, o1, o2), "case " + std::to_string(n));
    }
    ++compared;
  }
  EXPECT_GT(compared, 9000);
}

// Fewer cases than the exact ways: two GEOS overlays and 46 x 46 chord
// tests a case.
TEST_F(CurveSolversTest, ChordWayCrossingsAgreeWithGeosOnTheSameChords) {
  constexpr int kChordCases = 3000;
  const Geos geos;
  int lineCases = 0, curveCases = 0;
  for (int n = 0; n < kChordCases; ++n) {
    // A tilted circle, or an ellipse (radii apart) in the plan.
    auto chordCurve = [&](Matrix4d* m) {
      SnapCurve c = FlatCurve(true);
      if (Uniform(0, 1) < 0.5) {
        c.b = c.a * Uniform(0.3, 0.9);
        *m = FlatPlacement();
      } else {
        *m = Placement(Uniform(0.2, 3), Uniform(0, 2 * M_PI), false, Uniform(0.1, 1.4), RandomPoint(50));
      }
      return c;
    };
    Matrix4d mc, mc2;
    const SnapCurve c = chordCurve(&mc);
    const std::vector<Point3d> ring = ChordRing(c, mc);

    // With a line, unbounded: GEOS crosses the ring with a long stretch of it.
    const Matrix4d ml = FlatPlacement();
    const Point3d p1 = RandomPoint(60), p2 = RandomPoint(60);
    const Point3d a = TransformedPoint(p1, ml), b = TransformedPoint(p2, ml);
    const double len = Plan(a, b);
    std::vector<Point3d> want;
    if (len > 0.01) {
      const Point3d d{(b.x - a.x) / len, (b.y - a.y) / len, 0};
      const std::vector<Point3d> line = {{a.x - 1e4 * d.x, a.y - 1e4 * d.y, 0}, {a.x + 1e4 * d.x, a.y + 1e4 * d.y, 0}};
      if (geos.Crossings(ring, line, &want) && want.size() <= 2 && !LevelledByKernel(a, b) &&
          !CrossesLevelledChord(want, ring, ring) && !NearChordEnd(want, ring, ring)) {
        Point3d o1, o2;
        const int k = SolveLineArcIntersection(ml, p1, p2, mc, c, &o1, &o2);
        if (want.empty()) {
          EXPECT_EQ(k, -1) << "line case " << n;
        } else {
          ExpectSamePoints(want, Results(k, o1, o2), "line case " + std::to_string(n));
        }
        ++lineCases;
      }
    }

    // With a second curve of the chord way.
    const SnapCurve c2 = chordCurve(&mc2);
    const std::vector<Point3d> ring2 = ChordRing(c2, mc2);
    if (!geos.Crossings(ring, ring2, &want) || CrossesLevelledChord(want, ring, ring2) ||
        NearChordEnd(want, ring, ring2)) {
      continue;
    }
    Point3d o1, o2;
    const int k = SolveArcArcIntersection(mc, c, mc2, c2, &o1, &o2);
    if (want.size() <= 2) {
      if (want.empty()) {
        EXPECT_EQ(k, -1) << "curve case " << n;
      } else {
        ExpectSamePoints(want, Results(k, o1, o2), "curve case " + std::to_string(n));
      }
    } else if (want.size() <= 4) {
      // The first and the third found, both among the crossings.
      ASSERT_EQ(k, 2) << "curve case " << n;
      for (const Point3d& g : {o1, o2}) {
        bool among = false;
        for (const Point3d& w : want) among = among || Plan(w, g) <= 0.001;
        EXPECT_TRUE(among) << "curve case " << n;
      }
    } else {
      EXPECT_EQ(k, -1) << "five or more crossings give none, case " << n;
    }
    ++curveCases;
  }
  EXPECT_GT(lineCases, kChordCases * 9 / 10);
  EXPECT_GT(curveCases, kChordCases * 9 / 10);
}

TEST_F(CurveSolversTest, NearestPointOnAnEllipseIsGeosNearestPointOfItsChords) {
  const Geos geos;
  const TessellationSettings division = SnapTessellation();
  int compared = 0;
  for (int n = 0; n < 10000; ++n) {
    const double phi = Uniform(0, 2 * M_PI), tilt = Uniform(0, 1) < 0.5 ? 0 : Uniform(0.1, 1.2);
    const Point3d u{std::cos(phi), std::sin(phi), 0}, v{-std::sin(phi), std::cos(phi), 0};
    const Point3d centre = RandomPoint(20);
    const double a = Uniform(1, 200), b = a * Uniform(0.2, 1.0);
    const bool full = n % 2 == 0;
    const double s = full ? 0 : Uniform(0, 2 * M_PI), e = full ? kTwoPi : s + Uniform(0.2, 2 * M_PI - 0.2);
    const Matrix4d m = Placement(Uniform(0.2, 3), Uniform(0, 2 * M_PI), n % 7 == 0, tilt, RandomPoint(50));
    const Point3d pick = RandomPoint(300);

    Point3d normal;
    UnitCrossProduct(u, v, &normal);
    Point3d ring[kMaxBodyPoints];
    const int count =
        TessellateEllipseArc3D(centre, u, normal, s, e, a, b, 0, 0, division.chordLength, Identity(), division, ring);
    ASSERT_GE(count, 2);
    std::vector<Point3d> mapped;
    for (int i = 0; i < count; ++i) mapped.push_back(TransformedPoint(ring[i], m));

    Point3d nearA{0, 0, 0}, nearB{0, 0, 0};
    ASSERT_EQ(NearestPointsOnEllipse(pick, m, u, v, centre, a, b, s, e, 0, &nearA, &nearB), 0) << "case " << n;
    const Point3d want = geos.Nearest(mapped, pick);
    const size_t chord = NearestChord(mapped, want);
    const double dx = mapped[chord + 1].x - mapped[chord].x, dy = mapped[chord + 1].y - mapped[chord].y;
    if (std::fabs(dx) <= 0.0011 || std::fabs(dy) <= 0.0011) continue;  // the kernel's levelled foot
    EXPECT_NEAR(Plan(nearA, pick), Plan(want, pick), 0.001) << "case " << n;
    EXPECT_LE(Plan(nearA, want), 0.001) << "case " << n << ": (" << nearA.x << ", " << nearA.y << ") against ("
                                        << want.x << ", " << want.y << ")";
    ++compared;
  }
  EXPECT_GT(compared, 9000);
}

TEST_F(CurveSolversTest, NearestPointsOnCirclesAndArcs) {
  const Matrix4d id = Identity();
  const Point3d u{1, 0, 0}, v{0, 1, 0};
  const Matrix4d tilted = Placement(1, 0, false, kPi / 6, {0, 0, 0});
  const struct {
    const char* what;
    Matrix4d m;
    bool arc;
    double h, s, e;
    Point3d centre, pick, wantA, wantB;
    double tolerance;
  } cases[] = {
      {"flat circle, exact", id, false, 0, 0, 0, {0, 0, 4}, {20, 0, 0}, {10, 0, 4}, {-10, 0, 4}, 1e-9},
      // B: the end of chord 23, the nearest point of that chord.
      {"tilted circle, 46 chords",
       tilted,
       false,
       0,
       0,
       0,
       {0, 0, 0},
       {20, 0, 0},
       {10, 0, 0},
       {-9.906859, -1.179239, -0.680835},
       1e-5},
      {"quarter arc: the whole circle", id, true, 0, 0, kPi / 2, {0, 0, 0}, {-20, 0, 0}, {-10, 0, 0}, {10, 0, 0}, 1e-9},
      {"spiral rise 5 over half a turn", id, true, 5, 0, kPi, {0, 0, 1}, {0, 20, 0}, {0, 10, 3.5}, {0, -10, 8.5}, 1e-6},
  };
  for (const auto& c : cases) {
    Point3d a{0, 0, 0}, b{0, 0, 0};
    const int r = c.arc ? NearestPointsOnArc(c.pick, c.m, u, v, c.centre, 10, 10, c.h, c.s, c.e, &a, &b)
                        : NearestPointsOnCircle(c.pick, c.m, u, v, c.centre, 10, 10, &a, &b);
    ASSERT_EQ(r, 0) << c.what;
    EXPECT_NEAR(a.x, c.wantA.x, c.tolerance) << c.what;
    EXPECT_NEAR(a.y, c.wantA.y, c.tolerance) << c.what;
    EXPECT_NEAR(a.z, c.wantA.z, c.tolerance) << c.what;
    EXPECT_NEAR(b.x, c.wantB.x, c.tolerance) << c.what;
    EXPECT_NEAR(b.y, c.wantB.y, c.tolerance) << c.what;
    EXPECT_NEAR(b.z, c.wantB.z, c.tolerance) << c.what;
  }
  // Degenerate input writes nothing.
  Point3d a{7, 7, 7}, b{7, 7, 7};
  EXPECT_EQ(NearestPointsOnCircle({0, 0, 0}, id, u, v, {0, 0, 0}, 10, 10, &a, &b), -1) << "a pick on the centre";
  EXPECT_EQ(NearestPointsOnCircle({5, 0, 0}, id, u, v, {0, 0, 0}, 0.001, 10, &a, &b), -1) << "a radius of 0.001";
  EXPECT_EQ(NearestPointsOnArc({5, 0, 0}, id, u, v, {0, 0, 0}, 10, 0.0005, 0, 0, 1, &a, &b), -1);
  EXPECT_EQ(NearestPointsOnEllipse({5, 0, 0}, id, u, v, {0, 0, 0}, 0, 5, 0, kTwoPi, 0, &a, &b), -1);
  EXPECT_EQ(a.x, 7);
  EXPECT_EQ(b.z, 7);
}

TEST_F(CurveSolversTest, TheSpiralHeightFollowsThePlanDirectionOnTheExactWay) {
  // Rise 5 over 180 degrees: a point 90 degrees from the start sits 2.5 up.
  Point3d a, b;
  ASSERT_EQ(NearestPointsOnArc({0, 30, 0}, Identity(), {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, 10, 10, 5, 0, kPi, &a, &b), 0);
  EXPECT_NEAR(a.z, 4.5, 1e-6);
  // The same under a matrix of scale 2: the rise doubles.
  const Matrix4d twice = Placement(2, 0, false, 0, {0, 0, 0});
  ASSERT_EQ(NearestPointsOnArc({0, 30, 0}, twice, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 10, 10, 5, 0, kPi, &a, &b), 0);
  EXPECT_NEAR(a.y, 20, 1e-9);
  EXPECT_NEAR(a.z, 5, 1e-6);
}

TEST_F(CurveSolversTest, MirroredArcsAreSearchedOverTheMirroredRange) {
  // An arc from 0 to 90 degrees under a mirror of y lies between 270 and 360.
  const Matrix4d mirror = Placement(1, 0, true, 0, {0, 0, 0});
  SnapCurve arc;
  arc.a = arc.b = 10;
  arc.s = 0;
  arc.e = kPi / 2;
  Point3d o1, o2;
  EXPECT_EQ(SolveLineArcIntersection(Identity(), {5, -20, 0}, {5, 20, 0}, mirror, arc, &o1, &o2), 1);
  EXPECT_NEAR(o1.x, 5, 1e-9);
  EXPECT_NEAR(o1.y, -std::sqrt(75.0), 1e-9);
  EXPECT_EQ(SolveLineArcIntersection(Identity(), {-5, -20, 0}, {-5, 20, 0}, mirror, arc, &o1, &o2), -1);
}

TEST_F(CurveSolversTest, TheChordWayCountsCrossingsAsTheFoundListSays) {
  // An ellipse-shaped pcircle: chord way. A line through the centre meets two
  // chords; the chord points lie 10 along u and 5 along v.
  SnapCurve ellipse;
  ellipse.a = 10;
  ellipse.b = 5;
  ellipse.e = kTwoPi;
  Point3d o1, o2;
  ASSERT_EQ(SolveLineArcIntersection(Identity(), {-20, 0, 0}, {20, 0, 0}, Identity(), ellipse, &o1, &o2), 2);
  EXPECT_NEAR(std::fabs(o1.x), 10, 1e-9);
  EXPECT_NEAR(o1.x, -o2.x, 1e-9);
  ASSERT_EQ(SolveLineArcIntersection(Identity(), {0, -20, 0}, {0, 20, 0}, Identity(), ellipse, &o1, &o2), 2);
  EXPECT_NEAR(std::fabs(o1.y), 5, 0.02);  // the quarter point is no chord end: within the chord's sag
  EXPECT_EQ(SolveLineArcIntersection(Identity(), {-20, 6, 0}, {20, 6, 0}, Identity(), ellipse, &o1, &o2), -1);
  // An arc of no sweep counts as a full turn.
  SnapCurve none = ellipse;
  none.e = 0;
  EXPECT_EQ(SolveLineArcIntersection(Identity(), {-20, 0, 0}, {20, 0, 0}, Identity(), none, &o1, &o2), 2);
}

TEST_F(CurveSolversTest, EveryArcArcCallWritesItsDiagnostic) {
  testing::internal::GetCapturedStderr();
  SnapCurve c1, c2;
  c1.a = c1.b = c2.a = c2.b = 10;
  c1.e = c2.e = kTwoPi;
  c2.centre = Point3d{12, 0, 0};
  const struct {
    Point3d centre2;
    int want;
  } cases[] = {{{12, 0, 0}, 2}, {{30, 0, 0}, -1}, {{0, 0, 0}, -1}};  // two, apart, the same circle
  for (const auto& c : cases) {
    c2.centre = c.centre2;
    testing::internal::CaptureStderr();
    Point3d o1, o2;
    EXPECT_EQ(SolveArcArcIntersection(Identity(), c1, Identity(), c2, &o1, &o2), c.want);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ba3202:stat = " + std::to_string(c.want) + "\n");
  }
  // Circles touching from outside meet on the 3D line between the centres.
  c2.centre = Point3d{15, 0, 6};
  c2.a = c2.b = 5;
  testing::internal::CaptureStderr();
  Point3d o1, o2;
  ASSERT_EQ(SolveArcArcIntersection(Identity(), c1, Identity(), c2, &o1, &o2), 1);
  testing::internal::GetCapturedStderr();
  const double along = 10 / std::hypot(15.0, 6.0);
  EXPECT_NEAR(o1.x, 15 * along, 1e-9);
  EXPECT_NEAR(o1.z, 6 * along, 1e-9);
  testing::internal::CaptureStderr();  // for TearDown
}

TEST_F(CurveSolversTest, LiftPointOntoLine) {
  const struct {
    Point3d p1, p2, x;
    int ok;  // 0 lifted, 1 refused
    double z;
  } cases[] = {
      {{0, 0, 0}, {10, 0, 10}, {5, 0, 0}, 0, 5}, {{0, 0, 0}, {10, 0, 10}, {-5, 0, 0}, 0, -5},
      {{0, 0, 0}, {10, 0, 10}, {5, 1, 0}, 1, 0}, {{0, 0, 3}, {10, 0, 10}, {0, 0, 0}, 0, 3},
      {{2, 2, 1}, {2, 2, 9}, {2, 2, 0}, 1, 0},  // no plan length
  };
  for (const auto& c : cases) {
    Point3d x = c.x;
    const int r = LiftPointOntoLine(c.p1, c.p2, &x);
    EXPECT_EQ(r != 0, c.ok != 0) << c.x.x << "," << c.x.y;
    EXPECT_EQ(x.x, c.x.x);
    EXPECT_EQ(x.y, c.x.y);
    EXPECT_NEAR(x.z, c.z, 1e-9) << c.x.x << "," << c.x.y;
  }
}

}  // namespace curve_solvers_test
