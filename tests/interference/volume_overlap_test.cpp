// The volume judgement behind the exact tests: straight cylinders and boxes
// that share volume against ones that only touch (faces, lines, points) or
// stand apart, one inside another, the point-in-shell parity test, and the
// square-prism pre-test, which must never drop a pair that shares volume.
#include "interference/volume_overlap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/kernel.h"
#include "interference/cylinder_box.h"
#include "interference/facet_kernel.h"
#include "interference/pair_dispatch.h"
#include "interference/results.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/interference/straight_solids_support.h"

namespace {

using namespace geomtest;
using straightsolid::Box;
using straightsolid::Cylinder;

const Point3d kXAxis{1, 0, 0};
const Point3d kYAxis{0, 1, 0};
const Point3d kZAxis{0, 0, 1};

// One solid of a case: a cylinder (h = 0) or a box.
struct Solid {
  int32_t kind;
  SCircle2 cylinder;
  SRectangle2 box;
  const void* data() const { return kind == kKindScircle2 ? static_cast<const void*>(&cylinder) : &box; }
};

Solid Pipe(const Point3d& from, const Point3d& to, double r, const Point3d& ref = kYAxis) {
  return {kKindScircle2, Cylinder(from, to, r, ref), {}};
}
Solid Duct(const Point3d& from, const Point3d& to, const Point3d& across, double w, double h) {
  return {kKindSrectangle2, {}, Box(from, to, across, w, h)};
}

struct OverlapCase {
  std::string name;
  Solid a;
  Solid b;
  bool overlap;
};

TEST(VolumeOverlap, SharedVolumeAgainstTouchingAndApart) {
  const Point3d diag = Unit({0, 1, 1});
  const std::vector<OverlapCase> cases = {
      {"parallel pipes r50 at 90", Pipe({0, 0, 0}, {1000, 0, 0}, 50), Pipe({0, 90, 0}, {1000, 90, 0}, 50), true},
      {"parallel pipes r50 at 99.99", Pipe({0, 0, 0}, {1000, 0, 0}, 50), Pipe({0, 99.99, 0}, {1000, 99.99, 0}, 50),
       true},
      {"parallel pipes r50 at 100 (touching)", Pipe({0, 0, 0}, {1000, 0, 0}, 50), Pipe({0, 100, 0}, {1000, 100, 0}, 50),
       false},
      {"parallel pipes r50 at 101", Pipe({0, 0, 0}, {1000, 0, 0}, 50), Pipe({0, 101, 0}, {1000, 101, 0}, 50), false},
      {"crossing pipes, axes 99 apart", Pipe({0, 0, 0}, {1000, 0, 0}, 50),
       Pipe({500, -500, 99}, {500, 500, 99}, 50, kXAxis), true},
      {"crossing pipes, axes 100 apart (touching at a point)", Pipe({0, 0, 0}, {1000, 0, 0}, 50),
       Pipe({500, -500, 100}, {500, 500, 100}, 50, kXAxis), false},
      {"collinear pipes end to end (touching)", Pipe({0, 0, 0}, {1000, 0, 0}, 50), Pipe({1000, 0, 0}, {2000, 0, 0}, 50),
       false},
      {"thin pipe inside a cone",
       Pipe({0, 0, 0}, {100, 0, 0}, 5),
       {kKindScircle2,
        [] {
          SCircle2 c = Cylinder({-10, 0, 0}, {200, 0, 0}, 10, kYAxis);
          c.s[1].r[0] = c.s[1].r[1] = 30;
          return c;
        }(),
        {}},
       true},
      {"ducts side by side, 300 apart", Duct({0, 0, 0}, {1000, 0, 0}, kYAxis, 400, 200),
       Duct({0, 300, 0}, {1000, 300, 0}, kYAxis, 400, 200), true},
      {"ducts side by side, 400 apart (touching)", Duct({0, 0, 0}, {1000, 0, 0}, kYAxis, 400, 200),
       Duct({0, 400, 0}, {1000, 400, 0}, kYAxis, 400, 200), false},
      {"ducts touching along an edge", Duct({0, 0, 0}, {1000, 0, 0}, kYAxis, 400, 200),
       Duct({0, 400, 200}, {1000, 400, 200}, kYAxis, 400, 200), false},
      {"duct turned 45 degrees, corner sunk into another", Duct({0, 0, 0}, {1000, 0, 0}, kYAxis, 200, 200),
       Duct({0, 0, 100 + 70}, {1000, 0, 100 + 70}, diag, 100, 100), true},
      {"duct turned 45 degrees, corner on the other's face", Duct({0, 0, 0}, {1000, 0, 0}, kYAxis, 200, 200),
       Duct({0, 0, 100 + 50 * std::sqrt(2.0)}, {1000, 0, 100 + 50 * std::sqrt(2.0)}, diag, 100, 100), false},
      {"small duct inside a large one", Duct({0, 0, 0}, {1000, 0, 0}, kYAxis, 400, 200),
       Duct({100, 0, 0}, {900, 0, 0}, kYAxis, 200, 100), true},
      {"pipe resting on a duct", Duct({0, 0, 0}, {1000, 0, 0}, kYAxis, 400, 200), Pipe({0, 0, 150}, {1000, 0, 150}, 50),
       false},
      {"pipe sunk 1 into a duct", Duct({0, 0, 0}, {1000, 0, 0}, kYAxis, 400, 200),
       Pipe({0, 0, 149}, {1000, 0, 149}, 50), true},
      {"duct on a pipe's axis, corners outside the pipe", Pipe({0, 0, 0}, {1000, 0, 0}, 100),
       Duct({100, 0, 0}, {900, 0, 0}, kYAxis, 170, 130), true},
      {"vertical pipe standing on a duct's top", Duct({0, 0, 0}, {1000, 0, 0}, kYAxis, 400, 200),
       Pipe({500, 0, 100}, {500, 0, 600}, 50), false},
      // A short pipe piece leaving a unit's box: its end lies on the box's
      // side (or end) face within the rounding of its computed ends, and
      // its axis is not exactly unit. Its rim must not be moved along the
      // axis when a search direction runs along it.
      {"short pipe standing on a box's side", Duct({3600, 3600, 6700}, {3600, 3600, 6930}, kXAxis, 840, 840),
       Pipe({3403.1750000000002, 4019.9999999993502, 6800}, {3403.1750000000002, 4049.9999999378201, 6800}, 7.94,
            kXAxis),
       false},
      {"short pipe standing on a box's end", Duct({3600, 3180, 6815}, {3600, 4020, 6815}, kXAxis, 840, 230),
       Pipe({3403.1750000000002, 4019.9999999993502, 6800}, {3403.1750000000002, 4049.9999999378201, 6800}, 7.94,
            kXAxis),
       false},
      {"short pipe sunk 1 into a box's side", Duct({3600, 3600, 6700}, {3600, 3600, 6930}, kXAxis, 840, 840),
       Pipe({3403.175, 4019, 6800}, {3403.175, 4050, 6800}, 7.94, kXAxis), true},
  };
  for (const OverlapCase& c : cases) {
    Point3d contact{1e9, 1e9, 1e9};
    EXPECT_EQ(PrimitiveVolumesOverlap(c.a.kind, c.a.data(), c.b.kind, c.b.data(), &contact), c.overlap) << c.name;
    EXPECT_EQ(PrimitiveVolumesOverlap(c.b.kind, c.b.data(), c.a.kind, c.a.data(), nullptr), c.overlap)
        << c.name << " (swapped)";
    if (c.overlap) {
      // The contact lies in both where the centres or their midpoint allow.
      ConvexSolid sa, sb;
      ASSERT_TRUE(ConvexSolidOf(c.a.kind, c.a.data(), &sa));
      ASSERT_TRUE(ConvexSolidOf(c.b.kind, c.b.data(), &sb));
      EXPECT_TRUE(PointInConvexSolid(sa, contact, -0.001) || PointInConvexSolid(sb, contact, -0.001)) << c.name;
    }
  }
}

TEST(VolumeOverlap, OnlyStraightCylindersAndBoxesAreJudged) {
  ConvexSolid s;
  const Solid pipe = Pipe({0, 0, 0}, {100, 0, 0}, 10);
  EXPECT_TRUE(ConvexSolidOf(kKindScircle2, &pipe.cylinder, &s));
  EXPECT_NEAR(s.length, 100, 1e-9);
  // A bend: the axis directions of its ends differ.
  SCircle2 bend = pipe.cylinder;
  bend.s[1].z[0] = 0;
  bend.s[1].z[1] = 1;
  EXPECT_FALSE(ConvexSolidOf(kKindScircle2, &bend, &s));
  // Ends whose centres leave the axis line.
  SCircle2 skewed = pipe.cylinder;
  skewed.s[1].o[1] = 5;
  EXPECT_FALSE(ConvexSolidOf(kKindScircle2, &skewed, &s));
  // No length, no section.
  SCircle2 flat_pipe = pipe.cylinder;
  flat_pipe.s[1].o[0] = 0;
  EXPECT_FALSE(ConvexSolidOf(kKindScircle2, &flat_pipe, &s));
  const Solid thin = Duct({0, 0, 0}, {100, 0, 0}, kYAxis, 0, 10);
  EXPECT_FALSE(ConvexSolidOf(kKindSrectangle2, &thin.box, &s));
  // Other kinds are not judged, nor is a null record.
  EXPECT_FALSE(ConvexSolidOf(kKindSline2, &pipe.cylinder, &s));
  EXPECT_FALSE(ConvexSolidOf(kKindScircle2, nullptr, &s));
  EXPECT_FALSE(PrimitiveVolumesOverlap(kKindScircle2, &bend, kKindScircle2, &pipe.cylinder, nullptr));
}

// The cylinders a bend is taken as lie inside the bend (the tube of radius
// r about its centre arc, measured at points all over each cylinder's side
// and ends) and follow it from end to end.
TEST(VolumeOverlap, BendPiecesLieInsideTheBendAndFollowIt) {
  constexpr double kRadius = 50, kBend = 150;
  SCircle2 bend = Pipe({0, 0, 0}, {kBend, kBend, 0}, kRadius, kZAxis).cylinder;
  bend.s[0].z[0] = 1, bend.s[0].z[1] = 0;
  bend.s[1].z[0] = 0, bend.s[1].z[1] = 1;
  bend.l = kJointGivenBend;
  bend.r = kBend;
  std::vector<ConvexSolid> pieces;
  ASSERT_TRUE(ConvexPiecesOf(kKindScircle2, &bend, &pieces));
  ASSERT_GE(pieces.size(), 4u);
  // Distance from the centre arc: about (0, kBend) in the plane z = 0.
  auto off_arc = [](const Point3d& q) {
    const double rho = std::hypot(q.x, q.y - kBend);
    return std::hypot(rho - kBend, q.z);
  };
  double covered = 0;
  for (const ConvexSolid& p : pieces) {
    ASSERT_EQ(p.shape, ConvexSolid::Shape::kCylinder);
    covered += p.length;
    for (int t = 0; t <= 10; ++t) {
      const Point3d on_axis = Add(p.o[0], Mul(p.axis, p.length * t / 10));
      for (int k = 0; k < 24; ++k) {
        const double angle = 2 * kPi * k / 24;
        for (double reach : {p.half_w[0], p.half_w[0] / 2}) {
          const Point3d q =
              Add(on_axis, Add(Mul(p.across, reach * std::cos(angle)), Mul(p.up, reach * std::sin(angle))));
          EXPECT_LT(off_arc(q), kRadius) << q.x << "," << q.y << "," << q.z;
        }
      }
    }
  }
  EXPECT_GT(covered, 0.95 * kPi / 2 * kBend);
  // A straight joint between ends of different directions is no bend.
  bend.l = kJointStraight;
  pieces.clear();
  EXPECT_FALSE(ConvexPiecesOf(kKindScircle2, &bend, &pieces));
}

// The inside of a hexagonal prism against its six triangles about the
// axis (seeded points; those within 0.01 of a side are left out).
TEST(VolumeOverlap, PrismInsideAgreesWithItsTriangles) {
  constexpr double kCorner = 100;
  SPolygon2 rec{};
  const double o[2][3] = {{0, 0, 0}, {500, 0, 0}};
  for (int e = 0; e < 2; ++e) {
    for (int i = 0; i < 3; ++i) {
      rec.s[e].o[i] = o[e][i];
      rec.s[e].z[i] = i == 0 ? 1 : 0;
      rec.s[e].x[i] = i == 1 ? 1 : 0;
    }
    rec.s[e].r = kCorner;
    rec.s[e].n = 6;
  }
  rec.l = kJointStraight;
  std::vector<ConvexSolid> pieces;
  ASSERT_TRUE(ConvexPiecesOf(kKindSpolygon2, &rec, &pieces));
  ASSERT_EQ(pieces.size(), 1u);
  const ConvexSolid& prism = pieces[0];
  // Corner k at angle 60k from y in the y-z plane.
  auto in_triangles = [](double y, double z, double* margin) {
    *margin = HUGE_VAL;
    for (int k = 0; k < 6; ++k) {
      const double a0 = kPi / 3 * k, a1 = kPi / 3 * (k + 1);
      const double y0 = kCorner * std::cos(a0), z0 = kCorner * std::sin(a0);
      const double y1 = kCorner * std::cos(a1), z1 = kCorner * std::sin(a1);
      // Inside the triangle (0, c0, c1): left of each edge, counter-clockwise.
      const double s0 = y0 * z - z0 * y;
      const double s1 = (y1 - y0) * (z - z0) - (z1 - z0) * (y - y0);
      const double s2 = -y1 * (z - z1) + z1 * (y - y1);
      if (s0 >= 0 && s1 >= 0 && s2 >= 0) {
        *margin = s1 / std::hypot(y1 - y0, z1 - z0);
        return true;
      }
      *margin = std::min(*margin, std::fabs(s1 / std::hypot(y1 - y0, z1 - z0)));
    }
    return false;
  };
  std::mt19937 random(65u);
  std::uniform_real_distribution<double> across(-120, 120);
  int inside = 0;
  for (int i = 0; i < 2000; ++i) {
    const Point3d p{250, across(random), across(random)};
    double margin = 0;
    const bool expected = in_triangles(p.y, p.z, &margin);
    if (margin < 0.01) continue;
    inside += expected;
    EXPECT_EQ(PointInConvexSolid(prism, p, 0.0), expected) << p.y << "," << p.z;
  }
  EXPECT_GT(inside, 500);
  // Corner counts the prism test does not take.
  for (int n : {2, 1000}) {
    rec.s[0].n = rec.s[1].n = n;
    pieces.clear();
    EXPECT_FALSE(ConvexPiecesOf(kKindSpolygon2, &rec, &pieces)) << n;
  }
}

// Seeded random pairs against exact answers of their own: parallel pipes by
// the distance of their axes, oriented boxes by the separating axes of the
// two boxes. Pairs within 0.01 of touching are left out (the tolerance
// decides those).
TEST(VolumeOverlap, RandomPairsAgreeWithExactAnswers) {
  std::mt19937 rng(20261217);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_real_distribution<double> size(5.0, 100.0);
  int judged = 0;
  for (int i = 0; i < 400; ++i) {
    const double r1 = size(rng), r2 = size(rng);
    const Point3d off{0, unit(rng) * 150, unit(rng) * 150};
    const double x0 = unit(rng) * 300, x1 = x0 + size(rng) * 5;
    const Solid a = Pipe({0, 0, 0}, {400, 0, 0}, r1);
    const Solid b = Pipe({x0, off.y, off.z}, {x1, off.y, off.z}, r2);
    const double gap = std::hypot(off.y, off.z) - (r1 + r2);
    const double along = std::min(400.0, x1) - std::max(0.0, x0);
    if (std::fabs(gap) < 0.01 || std::fabs(along) < 0.01) continue;
    ++judged;
    EXPECT_EQ(PrimitiveVolumesOverlap(a.kind, a.data(), b.kind, b.data(), nullptr), gap < 0 && along > 0)
        << "pipes " << i;
  }
  for (int i = 0; i < 400; ++i) {
    Point3d axes[2][3];
    double half[2][3];
    Point3d centre[2];
    Solid boxes[2];
    for (int k = 0; k < 2; ++k) {
      const Point3d axis = Unit({unit(rng), unit(rng), unit(rng)});
      const Point3d across = Unit(Cross(axis, Unit({unit(rng), unit(rng), unit(rng)})));
      const double length = size(rng) * 2, w = size(rng), h = size(rng);
      centre[k] = {unit(rng) * 80, unit(rng) * 80, unit(rng) * 80};
      const Point3d from = Add(centre[k], Mul(axis, -length / 2));
      const Point3d to = Add(centre[k], Mul(axis, length / 2));
      boxes[k] = Duct(from, to, across, w, h);
      axes[k][0] = axis;
      axes[k][1] = across;
      axes[k][2] = Cross(axis, across);
      half[k][0] = length / 2;
      half[k][1] = w / 2;
      half[k][2] = h / 2;
    }
    // The least overlap of the two boxes' shadows over the fifteen axes.
    std::vector<Point3d> tests;
    for (int k = 0; k < 2; ++k)
      for (const Point3d& v : axes[k]) tests.push_back(v);
    for (const Point3d& u : axes[0])
      for (const Point3d& v : axes[1])
        if (Norm(Cross(u, v)) > 1e-6) tests.push_back(Unit(Cross(u, v)));
    double depth = HUGE_VAL;
    const Point3d d = Add(centre[1], Mul(centre[0], -1));
    for (const Point3d& l : tests) {
      double reach = 0;
      for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 3; ++j) reach += half[k][j] * std::fabs(Dot(axes[k][j], l));
      depth = std::min(depth, reach - std::fabs(Dot(d, l)));
    }
    if (std::fabs(depth) < 0.01) continue;
    ++judged;
    EXPECT_EQ(PrimitiveVolumesOverlap(kKindSrectangle2, &boxes[0].box, kKindSrectangle2, &boxes[1].box, nullptr),
              depth > 0)
        << "boxes " << i << " depth " << depth;
  }
  EXPECT_GT(judged, 700);
}

// The twelve triangles of an axis-aligned box.
std::vector<Point3d> BoxShell(const Point3d& lo, const Point3d& hi) {
  const Point3d c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  std::vector<Point3d> t;
  for (const auto& q : quads) {
    t.insert(t.end(), {c[q[0]], c[q[1]], c[q[2]], c[q[2]], c[q[3]], c[q[0]]});
  }
  return t;
}

TEST(VolumeOverlap, PointInFacetShellByParity) {
  const std::vector<Point3d> shell = BoxShell({0, 0, 0}, {10, 20, 30});
  struct Case {
    const char* name;
    Point3d p;
    bool inside;
  };
  const Case cases[] = {
      {"middle", {5, 10, 15}, true},
      {"near a corner", {0.01, 0.01, 0.01}, true},
      {"on a face", {0, 10, 15}, false},
      {"on an edge", {0, 0, 15}, false},
      {"outside beside a face", {-1, 10, 15}, false},
      {"outside past a corner", {11, 21, 31}, false},
      {"level with a face, outside", {5, 10, 30.5}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PointInFacetShell(shell, c.p), c.inside) << c.name;
  EXPECT_FALSE(PointInFacetShell({}, {5, 10, 15}));
}

// The square-prism pre-test says "apart" only where it is sure: a solid
// inside the prism, or holding it, goes on to the exact test.
TEST(VolumeOverlap, SquarePrismPreTestNeverDropsASharedVolume) {
  const SCircle2 pipe = Cylinder({0, 0, 0}, {1000, 0, 0}, 100, kYAxis);
  struct Case {
    const char* name;
    Solid other;
    bool may_meet;
  };
  const Case cases[] = {
      {"duct on the axis, corners outside the pipe", Duct({100, 0, 0}, {900, 0, 0}, kYAxis, 170, 130), true},
      {"small duct wholly inside the pipe", Duct({100, 0, 0}, {900, 0, 0}, kYAxis, 50, 50), true},
      {"thin pipe on the axis", Pipe({100, 0, 0}, {900, 0, 0}, 10), true},
      {"large duct around the pipe", Duct({-100, 0, 0}, {1100, 0, 0}, kYAxis, 400, 400), true},
      {"duct in the prism's corner, outside the pipe", Duct({100, 90, 90}, {900, 90, 90}, kYAxis, 10, 10), true},
      {"duct beside the prism", Duct({100, 0, 300}, {900, 0, 300}, kYAxis, 100, 100), false},
      {"pipe beside the prism", Pipe({100, 0, 300}, {900, 0, 300}, 50), false},
  };
  for (const Case& c : cases) {
    Point3d contact{0, 0, 0};
    EXPECT_EQ(
        InterfereCylinderAsBox(&pipe, c.other.kind, c.other.data(), &contact, TessellationSettings{}) == kPairMeet,
        c.may_meet)
        << c.name;
  }
  // Through the cylinder row the duct whose corners stick out of the pipe
  // meets; the one in the prism's corner is apart.
  Point3d contact{0, 0, 0};
  const Solid on_axis = Duct({100, 0, 0}, {900, 0, 0}, kYAxis, 170, 130);
  EXPECT_EQ(
      InterferePrimitivePair(kKindScircle2, &pipe, kKindSrectangle2, &on_axis.box, &contact, TessellationSettings{}),
      kPairMeet);
  const Solid corner = Duct({100, 90, 90}, {900, 90, 90}, kYAxis, 10, 10);
  EXPECT_NE(
      InterferePrimitivePair(kKindScircle2, &pipe, kKindSrectangle2, &corner.box, &contact, TessellationSettings{}),
      kPairMeet);
}

}  // namespace
