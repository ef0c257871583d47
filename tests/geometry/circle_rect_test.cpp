// Circles and arcs against rectangles and bands.
#include "geometry/circle_rect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry_test_support.h"

namespace {

using namespace geomtest;

// Checks bounding boxes, the classification of boxes, circles and arcs against a rectangle, the
// common line of two planes, and the clipping of an arc to a band. Small tables fix codes and
// tolerances, and random cases are compared with references that walk along the arc in small
// steps. Arcs run counter-clockwise, so the references turn a pair of angles into a sweep first;
// equal angles sweep 0 and need a full turn put in where they mean a circle.
constexpr Point3d kCircleRectO = {0, 0, 0};
constexpr Point3d kR1 = {0, 0, 0};
constexpr Point3d kR2 = {10, 10, 0};
constexpr double kTwoPi = 2 * M_PI;

// fmod keeps the sign of its first argument, so a negative remainder needs one more turn: -pi/2
// becomes 3pi/2.
double Reduce(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

// Counter-clockwise sweep from a to b in [0, 2pi).
double Sweep(double a, double b) { return Reduce(b - a); }

// Signed distance of p from the rectangle's boundary: positive inside,
// negative outside (Euclidean).
double SignedDistanceToRect(const Point3d& p, const Point3d& r1, const Point3d& r2) {
  const double x0 = std::min(r1.x, r2.x), x1 = std::max(r1.x, r2.x);
  const double y0 = std::min(r1.y, r2.y), y1 = std::max(r1.y, r2.y);
  // dx and dy are how far p lies beyond the rectangle along each axis, 0 within its range. For the
  // rectangle 0 to 10 the point (13, 14) gives 3 and 4, hence -5; the point (2, 5) gives 0 and 0,
  // and its nearest side is 2 away.
  const double dx = std::max({x0 - p.x, 0.0, p.x - x1}), dy = std::max({y0 - p.y, 0.0, p.y - y1});
  if (dx > 0 || dy > 0) return -std::hypot(dx, dy);
  return std::min({p.x - x0, x1 - p.x, p.y - y0, y1 - p.y});
}

// The classification of an arc (sweep from start) by dense sampling: 0, 1,
// -1, or 9 when the outline comes too close to the boundary to tell.
int SampledClass(const Point3d& c, double r, double start, double sweep, const Point3d& r1, const Point3d& r2) {
  const int n = 4000;
  const double spacing = r * sweep / n;
  // Between two samples the outline gets at most half a spacing nearer to the boundary, so samples
  // all beyond this margin prove the whole arc is on that side. A full circle of radius 20 has a
  // spacing of about 0.031 and a margin of 0.063.
  const double margin = std::max(0.01, 2 * spacing);
  bool in = false, out = false, near = false;
  for (int i = 0; i <= n; ++i) {
    const double a = start + sweep * i / n;
    const double d = SignedDistanceToRect({c.x + r * std::cos(a), c.y + r * std::sin(a), 0}, r1, r2);
    if (d > margin) {
      in = true;
    } else if (d < -margin) {
      out = true;
    } else {
      near = true;
    }
  }
  // Has to come before the near test: an outline that really crosses often has samples near the
  // boundary too, and clear samples on both sides settle the case.
  if (in && out) return 1;
  if (near) return 9;
  return in ? 0 : -1;
}

// ---- Bounds --------------------------------------------------------------------

TEST(CircleRectBounds, CircleBounds) {
  Point3d min = {7, 7, 7}, max = {7, 7, 7};
  EXPECT_EQ(0, CircleBounds2D({1, 2, 3}, 4, &min, &max));
  ExpectPointNear({-3, -2, 0}, min);
  ExpectPointNear({5, 6, 0}, max);
  min = max = {7, 7, 7};
  EXPECT_EQ(-1, CircleBounds2D({1, 2, 3}, 0.001, &min, &max));
  ExpectPointNear({7, 7, 7}, min);
}

TEST(CircleRectBounds, ArcExtentsExamples) {
  // Boxes are relative to the centre, for radius 2. An arc that passes an axis direction reaches
  // the full radius there: from 45 to 135 degrees the top is 2, although both ends are only
  // sqrt(2) high.
  struct Case {
    double start, end;
    Point3d min, max;
  } const cases[] = {
      {0, M_PI / 2, {0, 0, 0}, {2, 2, 0}},
      {3 * M_PI / 2, M_PI / 2, {0, -2, 0}, {2, 2, 0}},
      {-M_PI / 2, M_PI / 2, {0, -2, 0}, {2, 2, 0}},
      {0, kTwoPi, {-2, -2, 0}, {2, 2, 0}},
      {M_PI / 4, 3 * M_PI / 4, {-std::sqrt(2.0), std::sqrt(2.0), 0}, {std::sqrt(2.0), 2, 0}},
  };
  for (const Case& c : cases) {
    Point3d min, max;
    ArcExtents2D({10, 20, 5}, -2, c.start, c.end, &min, &max);  // |r| is used
    // The expected z is the centre's 5, whereas CircleBounds2D gives 0.
    ExpectPointNear(Add(c.min, {10, 20, 5}), min, 1e-8);
    ExpectPointNear(Add(c.max, {10, 20, 5}), max, 1e-8);
  }
}

TEST(CircleRectBounds, ArcExtentsAgreeWithSampledArcs) {
  std::mt19937 rng(5);
  // Angles beyond one turn either way run where their reduced angles run.
  std::uniform_real_distribution<double> angle(-3 * M_PI, 5 * M_PI), radius(0.5, 20);
  for (int i = 0; i < 1000; ++i) {
    const double s = angle(rng), e = angle(rng), r = radius(rng);
    const double sweep = Sweep(s, e);
    double lo_x = 1e9, lo_y = 1e9, hi_x = -1e9, hi_y = -1e9;
    const int n = 20000;
    for (int k = 0; k <= n; ++k) {
      const double a = s + sweep * k / n;
      lo_x = std::min(lo_x, r * std::cos(a));
      hi_x = std::max(hi_x, r * std::cos(a));
      lo_y = std::min(lo_y, r * std::sin(a));
      hi_y = std::max(hi_y, r * std::sin(a));
    }
    Point3d min, max;
    ArcExtents2D(kCircleRectO, r, s, e, &min, &max);
    // A step is at most 2pi / 20000, so the samples miss an extreme by no more than about 1.2e-8 *
    // r, well below this tolerance.
    const double tol = 1e-6 * r;
    EXPECT_NEAR(lo_x, min.x, tol) << s << " " << e;
    EXPECT_NEAR(lo_y, min.y, tol) << s << " " << e;
    EXPECT_NEAR(hi_x, max.x, tol) << s << " " << e;
    EXPECT_NEAR(hi_y, max.y, tol) << s << " " << e;
  }
}

// ---- Against rectangles ----------------------------------------------------------

TEST(CircleRectClassify, BoxVsRect) {
  // 0 is inside, 1 overlapping, -1 apart; a box that encloses the rectangle also gives -1, so -1
  // does not mean that they share no area.
  struct Case {
    const char* what;
    Point3d p, q;
    int result;
  } const cases[] = {
      {"inside", {2, 2, 0}, {4, 4, 0}, 0},         {"overlapping a corner", {5, 5, 0}, {15, 15, 0}, 1},
      {"across", {-5, 4, 0}, {15, 6, 0}, 1},       {"apart", {20, 20, 0}, {30, 30, 0}, -1},
      {"enclosing", {-5, -5, 0}, {15, 15, 0}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, BoxVsRect2D(c.p, c.q, kR1, kR2)) << c.what;
    EXPECT_EQ(c.result, BoxVsRect2D(c.q, c.p, kR2, kR1)) << c.what;
  }
  // A rectangle of 0.0005 by 0.001 has its own code, which takes precedence over the -1 for
  // enclosing.
  EXPECT_EQ(-2, BoxVsRect2D({-5, -5, 0}, {15, 15, 0}, {3, 3, 0}, {3.0005, 3.001, 0}));
}

TEST(CircleRectClassify, CircleVsRect) {
  // The outline is judged, not the disc, so a circle around the rectangle gives -1. Radius 5.0005
  // overshoots each side by 0.0005 and still counts as inside. The circle about (12, 12) is 2.83
  // from the corner (10, 10), more than its radius 2.5, although its bounding square starts at
  // 9.5.
  struct Case {
    const char* what;
    Point3d centre;
    double radius;
    int result;
  } const cases[] = {
      {"small, in the middle", {5, 5, 0}, 1, 0},
      {"touching all sides from inside", {5, 5, 0}, 5.0005, 0},
      {"enclosing the rectangle", {5, 5, 0}, 20, -1},
      {"cutting one side", {10, 5, 0}, 2, 1},
      {"through the corners", {5, 5, 0}, std::sqrt(50.0), 1},
      {"beside", {30, 5, 0}, 2, -1},
      {"off a corner, bounding square overlapping", {12, 12, 0}, 2.5, -1},
      {"radius 0.0005", {5, 5, 0}, 0.0005, -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, CircleVsRect2D(kR1, kR2, c.centre, c.radius)) << c.what;
    EXPECT_EQ(c.result, CircleVsRect2D(kR2, kR1, c.centre, c.radius)) << c.what;
  }
  EXPECT_EQ(-2, CircleVsRect2D({3, 3, 0}, {3.0005, 3.001, 0}, {20, 20, 0}, 1));
}

TEST(CircleRectClassify, ArcVsRect) {
  // A start above the end passes angle 0. From 5.5 to 4.0 both ends dip below y = 10 and the arc
  // leaves the rectangle between them; from 6.0 to 3.0 it stays above. The arc from -60 to 60
  // degrees about (12, 5) keeps x at 13.5 or more, while its whole circle reaches 9. Ends lying on
  // the side count as crossing.
  struct Case {
    const char* what;
    Point3d centre;
    double start, end, radius;
    int result;
  } const cases[] = {
      {"inside", {5, 5, 0}, 0, M_PI / 2, 3, 0},
      {"ends on the side", {10, 5, 0}, -M_PI / 2, M_PI / 2, 2, 1},
      {"crossing a side", {12, 5, 0}, M_PI / 2, 3 * M_PI / 2, 3, 1},
      {"its circle crosses, the arc does not", {12, 5, 0}, -M_PI / 3, M_PI / 3, 3, -1},
      {"arc of a circle enclosing the rectangle", {5, 5, 0}, 0, 1, 20, -1},
      {"start above end, crossing", {5, 12, 0}, 5.5, 4.0, 3, 1},
      {"start above end, outside", {5, 12, 0}, 6.0, 3.0, 3, -1},
      {"full circle by equal angles", {10, 5, 0}, 0, 0, 2, 1},
      {"full circle by a whole turn", {5, 5, 0}, 1, 1 + 6.283185308, 3, 0},
      {"bad radius", {5, 5, 0}, 0, 1, 0.001, -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, ArcVsRect2D(c.centre, c.start, c.end, c.radius, kR1, kR2)) << c.what;
  }
  EXPECT_EQ(-2, ArcVsRect2D({5, 5, 0}, 0, 1, 3, {3, 3, 0}, {3.0005, 3.001, 0}));
  // Equal angles behave as the circle.
  for (double r : {1.0, 2.0, 5.001, 7.0, 20.0}) {
    EXPECT_EQ(CircleVsRect2D(kR1, kR2, {6, 5, 0}, r), ArcVsRect2D({6, 5, 0}, 0, 0, r, kR1, kR2));
  }
}

TEST(CircleRectClassify, AgreesWithSampledOutlines) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> coord(-15, 25), radius(0.5, 20), angle(0, kTwoPi);
  int counts[3] = {0, 0, 0};
  for (int i = 0; i < 3000; ++i) {
    const Point3d c = {coord(rng), coord(rng), 0};
    const double r = radius(rng);
    const Point3d r1 = {coord(rng), coord(rng), 0}, r2 = {coord(rng), coord(rng), 0};
    if (std::fabs(r1.x - r2.x) < 0.5 || std::fabs(r1.y - r2.y) < 0.5) continue;
    const int circle = SampledClass(c, r, 0, kTwoPi, r1, r2);
    if (circle != 9) {
      EXPECT_EQ(circle, CircleVsRect2D(r1, r2, c, r)) << i;
      ++counts[circle + 1];
    }
    const double s = angle(rng), e = angle(rng);
    // Ends within 0.001 of each other make the full circle.
    const double sweep = std::fabs(s - e) <= 0.001 ? kTwoPi : Sweep(s, e);
    const int arc = SampledClass(c, r, s, sweep, r1, r2);
    if (arc != 9) {
      EXPECT_EQ(arc, ArcVsRect2D(c, s, e, r, r1, r2)) << i;
    }
  }
  for (int k : counts) EXPECT_GT(k, 10);
}

// ---- Planes ----------------------------------------------------------------------

TEST(CircleRectPlanes, PlanePlaneLinePoint) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int i = 0; i < 300; ++i) {
    const Point3d a = {u(rng), u(rng), u(rng)}, b = {u(rng), u(rng), u(rng)};
    const Point3d n1 = {u(rng), u(rng), u(rng)}, n2 = {u(rng), u(rng), u(rng)};
    // The cross product of unit normals has the sine of their angle as its length; below 0.05,
    // about 2.9 degrees, the line is poorly determined and may run far away.
    if (Norm(Cross(Unit(n1), Unit(n2))) < 0.05) continue;
    Point3d point, dir;
    PlanePlaneLinePoint(a, n1, b, n2, &point, &dir);
    EXPECT_NEAR(0, Dot(Sub(point, a), Unit(n1)), 1e-8) << i;
    EXPECT_NEAR(0, Dot(Sub(point, b), Unit(n2)), 1e-8) << i;
    EXPECT_NEAR(1, Norm(dir), 1e-12) << i;
    EXPECT_NEAR(0, Dot(dir, n1), 1e-9) << i;
    EXPECT_NEAR(0, Dot(dir, n2), 1e-9) << i;
    EXPECT_NEAR(0, Dot(point, dir), 1e-8) << i;  // the foot nearest the origin
  }
  Point3d point = {7, 7, 7}, dir;
  // Parallel planes have no common line; the opposite normals do not hide that, and the point is
  // set to the origin in place of the 7s.
  PlanePlaneLinePoint({0, 0, 1}, {0, 0, 1}, {0, 0, 5}, {0, 0, -2}, &point, &dir);
  ExpectPointNear(kCircleRectO, point);
  // Axis planes x = 2 and y = 3 meet in the vertical through (2, 3).
  PlanePlaneLinePoint({2, -5, 9}, {1, 0, 0}, {8, 3, -1}, {0, 1, 0}, &point, &dir);
  ExpectPointNear({2, 3, 0}, point, 1e-9);
  ExpectPointNear({0, 0, 1}, dir, 1e-12);
}

// ---- Arcs in a band ----------------------------------------------------------------

struct SubArcs {
  int n;
  double starts[kBandSubArcs], ends[kBandSubArcs];
};

// l1 and l2 are points on the two edges of the band and d is the direction of both edges. The
// angles are preset to -7, which no reduced angle can be, so an entry left unwritten can be told.
SubArcs Band(const Point3d& l1, const Point3d& l2, const Point3d& d, const Point3d& c, double r, double s, double e) {
  SubArcs a = {0, {-7, -7, -7}, {-7, -7, -7}};
  a.n = ClipArcToBand2D(l1, l2, d, c, r, s, e, a.starts, a.ends);
  return a;
}

TEST(CircleRectBand, Examples) {
  const Point3d dx = {1, 0, 0};
  // The unit circle crosses the lines at 30, 150, 210 and 330 degrees. The first part runs over
  // angle 0, so its start 5.7596 is greater than its end 0.5236.
  SubArcs a = Band({0, -0.5, 0}, {0, 0.5, 0}, dx, kCircleRectO, 1, 0, 0);
  ASSERT_EQ(2, a.n);
  EXPECT_NEAR(5.7596, a.starts[0], 1e-4);
  EXPECT_NEAR(0.5236, a.ends[0], 1e-4);
  EXPECT_NEAR(2.6180, a.starts[1], 1e-4);
  EXPECT_NEAR(3.6652, a.ends[1], 1e-4);

  a = Band({0, -2, 0}, {0, 2, 0}, dx, kCircleRectO, 1, 1, 4);
  ASSERT_EQ(1, a.n);
  EXPECT_DOUBLE_EQ(1, a.starts[0]);
  EXPECT_DOUBLE_EQ(4, a.ends[0]);
  a = Band({0, 2, 0}, {0, 3, 0}, dx, kCircleRectO, 1, 1, 4);
  EXPECT_EQ(0, a.n);
  EXPECT_EQ(-7, a.starts[0]);  // nothing written

  // Starting exactly on the lower line's left crossing (210 degrees) leads
  // out of the band at once: the only part inside runs from 330 to 30.
  a = Band({0, -0.5, 0}, {0, 0.5, 0}, dx, kCircleRectO, 1, 7 * M_PI / 6, M_PI / 2);
  ASSERT_EQ(1, a.n);
  EXPECT_NEAR(11 * M_PI / 6, a.starts[0], 1e-6);
  EXPECT_NEAR(M_PI / 6, a.ends[0], 1e-6);

  // Starting on the upper line's left crossing (150 degrees) leads into it.
  a = Band({0, -0.5, 0}, {0, 0.5, 0}, dx, kCircleRectO, 1, 5 * M_PI / 6, 3 * M_PI / 2);
  ASSERT_EQ(1, a.n);
  EXPECT_NEAR(5 * M_PI / 6, a.starts[0], 1e-6);
  EXPECT_NEAR(7 * M_PI / 6, a.ends[0], 1e-6);

  // Three parts: an arc from 20 to 340 degrees through a band about y = 0
  // on a turned, shifted picture.
  const double t = 0.7;
  auto turn = [t](double x, double y) {
    return Point3d{5 + x * std::cos(t) - y * std::sin(t), -3 + x * std::sin(t) + y * std::cos(t), 0};
  };
  // The edge points sit at x = 4 and x = -9 because their place along the edge must not matter.
  // The direction is a difference of two turned points, so the shift by (5, -3) cancels.
  a = Band(turn(4, -0.5), turn(-9, 0.5), Sub(turn(1, 0), turn(0, 0)), turn(0, 0), 1, Reduce(20 * M_PI / 180 + t),
           Reduce(340 * M_PI / 180 + t));
  ASSERT_EQ(3, a.n);
  const double expected[3][2] = {{20, 30}, {150, 210}, {330, 340}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Reduce(expected[i][0] * M_PI / 180 + t), a.starts[i], 1e-6) << i;
    EXPECT_NEAR(Reduce(expected[i][1] * M_PI / 180 + t), a.ends[i], 1e-6) << i;
  }

  // Near the top of the circle an upper line at 0.99 runs within 0.001 of the
  // circle over a stretch longer than 0.001: an arc starting there, just
  // above the line, is outside until it crosses the line at 98.1 degrees.
  const double deg = M_PI / 180;
  // Left crossing of y = 0.99, about 98.1 degrees; asin alone gives the right one at 81.9.
  const double ql = M_PI - std::asin(0.99);
  a = Band({0, -2, 0}, {0, 0.99, 0}, dx, kCircleRectO, 1, 97.9 * deg, 60 * deg);
  ASSERT_EQ(1, a.n);
  EXPECT_NEAR(ql, a.starts[0], 1e-6);
  EXPECT_NEAR(60 * deg, a.ends[0], 1e-9);
  // Both ends just above the line at 0.995, the arc between them 0.005
  // above it: wholly outside.
  EXPECT_EQ(0, Band({0, -2, 0}, {0, 0.995, 0}, dx, kCircleRectO, 1, 84.5 * deg, 95.5 * deg).n);
  // Both ends on the crossings of the lower line, through the bottom: outside;
  // the other way round, through the band: the whole arc.
  const double pl = M_PI + std::asin(0.5), pr = kTwoPi - std::asin(0.5);
  EXPECT_EQ(0, Band({0, -0.5, 0}, {0, 3, 0}, dx, kCircleRectO, 1, pl, pr).n);
  a = Band({0, -0.5, 0}, {0, 3, 0}, dx, kCircleRectO, 1, pr, pl);
  ASSERT_EQ(1, a.n);
  EXPECT_DOUBLE_EQ(pr, a.starts[0]);
  EXPECT_DOUBLE_EQ(pl, a.ends[0]);

  EXPECT_EQ(0, Band({0, -0.5, 0}, {0, 0.5, 0}, dx, kCircleRectO, 0.001, 0, 1).n);
  EXPECT_EQ(0, Band({0, 0.2, 0}, {7, 0.2005, 0}, dx, kCircleRectO, 1, 0, 1).n);  // empty band
}

TEST(CircleRectBand, AgreesWithSampledArcs) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> angle(0, kTwoPi), off(-6, 6), radius(0.5, 5);
  int parts[4] = {0, 0, 0, 0};
  for (int i = 0; i < 3000; ++i) {
    const double phi = angle(rng);
    // nrm is d turned a quarter to the left, so the heights h1, h2 and h below are measured along
    // it.
    const Point3d d = {std::cos(phi), std::sin(phi), 0}, nrm = {-d.y, d.x, 0};
    const Point3d c = {off(rng), off(rng), 0};
    const double r = radius(rng);
    // Lines up to 1.5 r from the centre: most of them cross the circle.
    const double h1 = off(rng) * r / 4, h2 = off(rng) * r / 4;
    if (std::fabs(h1 - h2) < 0.05) continue;
    const Point3d l1 = Add(Add(c, Mul(nrm, h1)), Mul(d, off(rng)));
    const Point3d l2 = Add(Add(c, Mul(nrm, h2)), Mul(d, off(rng)));
    const bool full = i % 5 == 0;
    const double s = angle(rng), e = full ? s : angle(rng);
    const double sweep = full ? kTwoPi : Sweep(s, e);
    const SubArcs a = Band(l1, l2, d, c, r, s, e);
    ASSERT_GE(a.n, 0);
    // Has to pass before a.n is used as an index into parts and as the bound for the two angle
    // arrays.
    ASSERT_LE(a.n, kBandSubArcs);
    ++parts[a.n];
    const double lo = std::min(h1, h2), hi = std::max(h1, h2);
    for (int k = 0; k <= 720; ++k) {
      const double t = s + sweep * k / 720;
      const double h = r * std::sin(t - phi);  // height over the centre across the lines
      if (std::fabs(h - lo) < 0.01 || std::fabs(h - hi) < 0.01) continue;
      const bool in_band = h > lo && h < hi;
      bool in_part = false;
      for (int j = 0; j < a.n; ++j) {
        const double span = Sweep(a.starts[j], a.ends[j]);
        // Measured from the part's start, so a part over angle 0 needs no special case: for 330 to
        // 30 degrees the angle 10 gives 40, within the span of 60. Equal ends give a span of 0,
        // which here stands for the full circle. The 1e-9 lets rounding pass at the part's end.
        in_part |= span == 0 ? true : Sweep(a.starts[j], t) <= span + 1e-9;
      }
      ASSERT_EQ(in_band, in_part) << "case " << i << " sample " << k << " n " << a.n;
    }
  }
  // Cases with 0, 1, 2 and 3 parts must each have come up more than 10 times.
  for (int n : parts) EXPECT_GT(n, 10);
}

}  // namespace
