// The rows of the flat circle `scircle` and the flat arc `sarc`. Expected
// answers come from the plain geometry of the shapes: where a rim or an arc
// crosses a plane, whether that point lies within a radius or a polygon,
// and whether a curve passes through a body's wall.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "interference/layer_reset.h"
#include "interference/pair_dispatch.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/interference/interference_test_support.h"
#include "tests/interference/primitive_records.h"
#include "tests/interference/row_test_support.h"

namespace {

using geomtest::Cross;
using geomtest::Sub;
using geomtest::Unit;

class RowDiscTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override { ResetInterferenceLayer(); }
};

using interferencetest::Across;

// ---- Records ------------------------------------------------------------------

SCircle Disc(const Point3d& o, const Point3d& normal, double r, bool wire = false, const Point3d* x = nullptr) {
  return primrec::MakeFlat(o, x != nullptr ? *x : Across(normal), normal, r, 0, wire);
}
SArc Arc(const Point3d& o, const Point3d& x, const Point3d& normal, double r, double s, double e) {
  return primrec::MakeSarc(o, x, normal, r, s, e);
}
SFan Fan(const Point3d& o, const Point3d& x, const Point3d& normal, double r, double s, double e, bool wire) {
  return primrec::MakeSfan(o, x, normal, r, s, e, wire);
}
SPolygon FlatPolygon(const Point3d& o, const Point3d& x, const Point3d& normal, double r, int n, bool wire) {
  return primrec::MakeSpolygon(o, x, normal, r, n, wire);
}

// Swept solids along the straight path from `from` to `to`, straight joints,
// the section's first direction across the path.
Point3d AcrossPath(const Point3d& from, const Point3d& to) { return Across(Unit(Sub(to, from))); }

SCircle2 Cylinder(const Point3d& from, const Point3d& to, double r) {
  return primrec::MakeScircle2(from, to, AcrossPath(from, to), r);
}
SArc2 ArcSolid(const Point3d& from, const Point3d& to, double r, double s, double e) {
  return primrec::MakeSarc2(from, to, AcrossPath(from, to), r, s, e);
}
SFan2 FanSolid(const Point3d& from, const Point3d& to, double r, double s, double e) {
  return primrec::MakeSfan2(from, to, AcrossPath(from, to), r, s, e);
}
SPolygon2 PolygonSolid(const Point3d& from, const Point3d& to, double r, int n) {
  return primrec::MakeSpolygon2(from, to, AcrossPath(from, to), r, n);
}
SRectangle2 Box(const Point3d& from, const Point3d& to, double w, double h) {
  return primrec::MakeSrectangle2(from, to, AcrossPath(from, to), w, h);
}
SRectangle8 Box8(const Point3d& from, const Point3d& to, double w, double h) {
  return primrec::MakeSrectangle8(from, to, AcrossPath(from, to), w, h);
}
// A band whose section line runs along `across`.
SLine2 Band(const Point3d& from, const Point3d& to, const Point3d& across, double w, bool wire) {
  return primrec::MakeSline2(from, to, across, w, wire);
}
SBall Ball(const Point3d& o, double r) { return primrec::MakeSball(o, r); }
using primrec::Polyline;

// ---- Calls ------------------------------------------------------------------------

// The disc row; its own tests never write the contact point.
int DiscRow(const SCircle& disc, int32_t kind, const void* b) {
  return rowtest::RowKeepingContact(InterfereScircle, &disc, kind, b);
}
int ArcRow(const SArc& arc, int32_t kind, const void* b) {
  return rowtest::RowKeepingContact(InterfereSarc, &arc, kind, b);
}

// The same with the second operand's record itself.
template <class Record>
requires(!std::is_pointer_v<Record>) int DiscRow(const SCircle& disc, int32_t kind, const Record& b) {
  return DiscRow(disc, kind, static_cast<const void*>(&b));
}

template <class Record>
requires(!std::is_pointer_v<Record>) int ArcRow(const SArc& arc, int32_t kind, const Record& b) {
  return ArcRow(arc, kind, static_cast<const void*>(&b));
}

const Point3d kX{1, 0, 0};
const Point3d kY{0, 1, 0};
const Point3d kZ{0, 0, 1};

// ---- Disc row -------------------------------------------------------------------------

TEST_F(RowDiscTest, NullOperandsAndUnhandledKinds) {
  const SCircle disc = Disc({0, 0, 0}, kZ, 5);
  Point3d contact{};
  EXPECT_EQ(-1, InterfereScircle(nullptr, kKindScircle, &disc, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereScircle(&disc, kKindScircle, nullptr, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSarc(nullptr, kKindScircle, &disc, &contact, TessellationSettings{}));
  EXPECT_EQ(-2, InterfereScircle(&disc, kKindPtext, &disc, &contact, TessellationSettings{}));
  EXPECT_EQ(-2, InterfereScircle(&disc, kKindSmesh, &disc, &contact, TessellationSettings{}));
  const SArc arc = Arc({0, 0, 0}, kX, kZ, 5, 0, 90);
  EXPECT_EQ(-2, InterfereSarc(&arc, kKindPtext, &disc, &contact, TessellationSettings{}));
}

// Two discs, each wire or filled; their rims never cross here. Which pairs
// meet depends on which face a rim passes through, and the answer is the
// same in both orders.
TEST_F(RowDiscTest, DiscAgainstDiscByFill) {
  struct Layout {
    const char* what;
    SCircle a, b;
  };
  const Layout layouts[] = {
      // b stands upright through a's middle: b's rim passes a's plane at
      // x = +-5, inside a; a's rim passes b's plane at x = +-10, outside b.
      {"upright small disc through a large one", Disc({0, 0, 0}, kZ, 10), Disc({0, 0, 0}, kY, 5)},
      // Coplanar, b inside a without touching a's rim: no edge crosses the
      // other's plane (they lie in it), so nothing pierces.
      {"coplanar, one inside the other", Disc({0, 0, 0}, kZ, 10), Disc({1, 1, 0}, kZ, 3)},
      {"far apart", Disc({0, 0, 0}, kZ, 10), Disc({40, 0, 0}, kY, 5)},
  };
  struct Fill {
    bool a_wire, b_wire;
    int expected[3];  // per layout
  };
  const Fill fills[] = {
      {false, false, {0, -1, -1}},  // b's rim pierces a's face
      {false, true, {0, -1, -1}},   // b's rim still pierces a's face
      {true, false, {-1, -1, -1}},  // a's rim passes b's plane outside b
      {true, true, {-1, -1, -1}},   // rims only, and they do not cross
  };
  for (const Fill& f : fills) {
    for (int k = 0; k < 3; ++k) {
      SCircle a = layouts[k].a, b = layouts[k].b;
      a.head.sur = f.a_wire ? kSurHidden : 0;
      b.head.sur = f.b_wire ? kSurHidden : 0;
      EXPECT_EQ(f.expected[k], DiscRow(a, kKindScircle, &b))
          << layouts[k].what << ", a wire " << f.a_wire << ", b wire " << f.b_wire;
      EXPECT_EQ(f.expected[k], DiscRow(b, kKindScircle, &a))
          << layouts[k].what << " swapped, a wire " << f.a_wire << ", b wire " << f.b_wire;
    }
  }
}

TEST_F(RowDiscTest, CrossingRimsMeetWhateverTheFill) {
  for (int w = 0; w < 4; ++w) {
    const SCircle a = Disc({0, 0, 0}, kZ, 10, (w & 1) != 0);
    const SCircle b = Disc({15, 0, 0}, kZ, 10, (w & 2) != 0);
    EXPECT_EQ(0, DiscRow(a, kKindScircle, &b)) << w;
  }
  // A disc without a rim (radius 0) has no points: apart.
  const SCircle a = Disc({0, 0, 0}, kZ, 10);
  const SCircle none = Disc({0, 0, 0}, kY, 0);
  EXPECT_EQ(-1, DiscRow(a, kKindScircle, &none));
  EXPECT_EQ(-1, DiscRow(none, kKindScircle, &a));
}

// A vertical segment through the disc's plane at 4 degrees, half-way along
// a rim chord, so that only the piercing test can find it.
TEST_F(RowDiscTest, OpenPolylinePiercesWithinTolerance) {
  const double c = std::cos(4 * 3.141592654 / 180), s = std::sin(4 * 3.141592654 / 180);
  struct Case {
    const char* what;
    double radius;  // distance of the crossing from the centre
    int filled;
    int wire;
  };
  const Case cases[] = {
      {"at the centre", 0.0, 0, -1},
      {"inside the rim", 9.0, 0, -1},
      {"0.0005 outside the rim", 10.0005, 0, -1},
      {"1 outside the rim", 11.0, -1, -1},
  };
  for (const Case& k : cases) {
    const Polyline line({{k.radius * c, k.radius * s, -5}, {k.radius * c, k.radius * s, 5}}, false);
    EXPECT_EQ(k.filled, DiscRow(Disc({0, 0, 0}, kZ, 10, false, &kX), kKindSpolyline, &line.rec)) << k.what;
    EXPECT_EQ(k.wire, DiscRow(Disc({0, 0, 0}, kZ, 10, true, &kX), kKindSpolyline, &line.rec)) << k.what;
  }
}

TEST_F(RowDiscTest, PolylinesCrossingTheRim) {
  // In the disc's plane, across the rim: a crossing whatever the fill.
  const Polyline across({{5, 0, 0}, {15, 1, 0}}, false);
  EXPECT_EQ(0, DiscRow(Disc({0, 0, 0}, kZ, 10, true), kKindSpolyline, &across.rec));
  // An upright triangle: its first edge passes the disc's plane at y = 13,
  // outside the rim; the second runs parallel to it; only the closing edge
  // (0, 5, 1) - (0, 13, -1) passes it within the rim, at y = 9.
  const Polyline closed({{0, 13, -1}, {0, 13, 1}, {0, 5, 1}}, true);
  const Polyline open({{0, 13, -1}, {0, 13, 1}, {0, 5, 1}}, false);
  EXPECT_EQ(0, DiscRow(Disc({0, 0, 0}, kZ, 10), kKindSpolyline, &closed.rec));
  EXPECT_EQ(-1, DiscRow(Disc({0, 0, 0}, kZ, 10), kKindSpolyline, &open.rec));
  EXPECT_EQ(-1, DiscRow(Disc({0, 0, 0}, kZ, 10, true), kKindSpolyline, &closed.rec));
  // A polyline without its point block has no segments.
  SPolyline empty{};
  empty.cnt = 5;
  empty.flg = 1;
  EXPECT_EQ(-1, DiscRow(Disc({0, 0, 0}, kZ, 10), kKindSpolyline, &empty));
}

// A fan and a regular polygon standing in the plane y = 0 (their y axis
// along -z), and a disc at z = -3 whose rim passes their plane at (1, 0, -3)
// and (11, 0, -3), inside both shapes; their own edges reach the disc's
// plane farther than 5 from its centre.
TEST_F(RowDiscTest, DiscAgainstFanAndPolygonByFill) {
  const SFan fan_filled = Fan({0, 0, 0}, kX, kY, 20, 0, 90, false);
  const SFan fan_wire = Fan({0, 0, 0}, kX, kY, 20, 0, 90, true);
  const SPolygon poly_filled = FlatPolygon({0, 0, 0}, kX, kY, 20, 4, false);
  const SPolygon poly_wire = FlatPolygon({0, 0, 0}, kX, kY, 20, 4, true);
  struct Case {
    bool disc_wire;
    bool flat_wire;
    int expected;
  };
  const Case cases[] = {
      {true, false, 0},  // the rim pierces the filled face
      {false, false, 0},
      {true, true, -1},   // outlines do not cross
      {false, true, -1},  // the outline's edges pass the disc's plane outside it
  };
  for (const Case& c : cases) {
    const SCircle disc = Disc({6, 0, -3}, kZ, 5, c.disc_wire);
    EXPECT_EQ(c.expected, DiscRow(disc, kKindSfan, c.flat_wire ? &fan_wire : &fan_filled))
        << c.disc_wire << c.flat_wire;
    EXPECT_EQ(c.expected, DiscRow(disc, kKindSpolygon, c.flat_wire ? &poly_wire : &poly_filled))
        << c.disc_wire << c.flat_wire;
  }
  // A disc in the fan's quadrant but off the polygon's side: (-6, 0, -3)
  // puts its rim crossings at x = -1 and -11, outside the fan (x >= 0) but
  // inside the polygon.
  const SCircle left = Disc({-6, 0, -3}, kZ, 5, true);
  EXPECT_EQ(-1, DiscRow(left, kKindSfan, &fan_filled));
  EXPECT_EQ(0, DiscRow(left, kKindSpolygon, &poly_filled));
  // A polygon of fewer than 3 vertices has no outline.
  const SPolygon two = FlatPolygon({0, 0, 0}, kX, kY, 20, 2, false);
  EXPECT_EQ(-1, DiscRow(Disc({6, 0, -3}, kZ, 5, true), kKindSpolygon, &two));
}

TEST_F(RowDiscTest, DiscAgainstArc) {
  // An arc in the plane y = 0 about (6, 0, -3) from -90 to 90 degrees (its
  // y axis is -z): it passes the disc's plane at (9, 0, -3), 3 from the
  // centre.
  const SArc arc = Arc({6, 0, -3}, kX, kY, 3, -90, 90);
  EXPECT_EQ(0, DiscRow(Disc({6, 0, -3}, kZ, 5), kKindSarc, &arc));
  EXPECT_EQ(-1, DiscRow(Disc({6, 0, -3}, kZ, 5, true), kKindSarc, &arc));
  // In the disc's plane, across its rim.
  const SArc across = Arc({10, 0, -3}, kX, kZ, 2, 0, 360);
  EXPECT_EQ(0, DiscRow(Disc({6, 0, -3}, kZ, 5, true), kKindSarc, &across));
}

// Swept solids of every round and square kind and a ball around the z axis
// from z = -5 to 5, about 2 wide; `bodies` points into the object, so it is
// not copied.
struct AxisBodies {
  struct Body {
    const char* what;
    int32_t kind;
    const void* rec;
  };
  const Point3d bottom{0, 0, -5}, top{0, 0, 5};
  const SCircle2 cylinder = Cylinder(bottom, top, 2);
  const SArc2 tube = ArcSolid(bottom, top, 2, 0, 360);
  const SRectangle2 box = Box(bottom, top, 4, 4);
  const SFan2 fan = FanSolid(bottom, top, 2, 0, 360);
  const SPolygon2 poly = PolygonSolid(bottom, top, 2, 8);
  const SBall ball = Ball({0, 0, 0}, 2);
  const Body bodies[6] = {
      {"scircle2", kKindScircle2, &cylinder},  {"sarc2", kKindSarc2, &tube},
      {"srectangle2", kKindSrectangle2, &box}, {"sfan2", kKindSfan2, &fan},
      {"spolygon2", kKindSpolygon2, &poly},    {"sball", kKindSball, &ball},
  };

  AxisBodies() = default;
  AxisBodies(const AxisBodies&) = delete;
  AxisBodies& operator=(const AxisBodies&) = delete;
};

// Swept solids and a ball around the z axis, about 2 wide. A disc in the
// plane z = 0 about the origin holds them in its middle: only its spokes
// reach them. One about (11, 0, 0) has its rim through them; one about
// (30, 0, 0) is far.
TEST_F(RowDiscTest, DiscAgainstSweptSolids) {
  const AxisBodies set;
  for (const AxisBodies::Body& b : set.bodies) {
    EXPECT_EQ(0, DiscRow(Disc({0, 0, 0}, kZ, 10), b.kind, b.rec)) << b.what << ": spokes";
    EXPECT_EQ(-1, DiscRow(Disc({0, 0, 0}, kZ, 10, true), b.kind, b.rec)) << b.what << ": wire";
    EXPECT_EQ(0, DiscRow(Disc({11, 0, 0}, kZ, 10, true), b.kind, b.rec)) << b.what << ": rim";
    EXPECT_EQ(-1, DiscRow(Disc({30, 0, 0}, kZ, 10), b.kind, b.rec)) << b.what << ": far";
  }
}

// The kernel's segment test of a band finds a segment that meets its
// outline, not one that only pierces its face.
// This band lies in the plane y = 0 with side lines x = +-2, z in [-5, 5].
TEST_F(RowDiscTest, SolidBandIsMetAlongItsSideLines) {
  const SLine2 band = Band({0, 0, -5}, {0, 0, 5}, kX, 4, false);
  // The spoke from the rim point at angle 0, (10, 0, 0), runs in the band's
  // plane across the side line x = 2; a wire disc has no spokes.
  EXPECT_EQ(0, DiscRow(Disc({0, 0, 0}, kZ, 10, false, &kX), kKindSline2, &band));
  EXPECT_EQ(-1, DiscRow(Disc({0, 0, 0}, kZ, 10, true, &kX), kKindSline2, &band));
  // A wire rim in the plane z = 0 whose first point (angle 0 along -x) is
  // the side line's point (2, 0, 0).
  const Point3d minus_x{-1, 0, 0};
  EXPECT_EQ(0, DiscRow(Disc({12, 0, 0}, kZ, 10, true, &minus_x), kKindSline2, &band));
  EXPECT_EQ(-1, DiscRow(Disc({30, 0, 0}, kZ, 10, true, &minus_x), kKindSline2, &band));
  // An arc starting on that point, and one farther out.
  EXPECT_EQ(0, ArcRow(Arc({5, 0, 0}, minus_x, kZ, 3, 0, 90), kKindSline2, band));
  EXPECT_EQ(-1, ArcRow(Arc({30, 0, 0}, minus_x, kZ, 3, 0, 90), kKindSline2, band));
}

TEST_F(RowDiscTest, DiscAgainstWireBandUsesItsOutline) {
  // The band's outline is the rectangle x in [-2, 2], z in [-5, 5] of the
  // plane y = 0; its sides x = +-2 pass the disc's plane inside the disc.
  const SLine2 band = Band({0, 0, -5}, {0, 0, 5}, kX, 4, true);
  EXPECT_EQ(0, DiscRow(Disc({0, 0, 0}, kZ, 10), kKindSline2, &band));
  EXPECT_EQ(-1, DiscRow(Disc({0, 0, 0}, kZ, 10, true), kKindSline2, &band));
  // A wire disc in the band's plane whose rim crosses the outline.
  EXPECT_EQ(0, DiscRow(Disc({2, 0, 5}, kY, 1, true), kKindSline2, &band));
}

TEST_F(RowDiscTest, DiscAgainstEightCornerBoxTestsTheRimOnly) {
  const SRectangle8 box = Box8({0, 0, -5}, {0, 0, 5}, 4, 4);
  EXPECT_EQ(0, DiscRow(Disc({11, 0, 0}, kZ, 10, true), kKindSrectangle8, &box));
  // The box inside a filled disc: no spokes are tried.
  EXPECT_EQ(-12, DiscRow(Disc({0, 0, 0}, kZ, 10), kKindSrectangle8, &box));
  EXPECT_EQ(-12, DiscRow(Disc({30, 0, 0}, kZ, 10), kKindSrectangle8, &box));
}

TEST_F(RowDiscTest, PartWithoutFacesIsApart) {
  Brep brep{};
  std::strcpy(brep.code, "PART");
  EXPECT_EQ(-3, DiscRow(Disc({0, 0, 0}, kZ, 10), kKindBrep, &brep));
  EXPECT_EQ(-3, ArcRow(Arc({0, 0, 0}, kX, kZ, 10, 0, 90), kKindBrep, &brep));
}

// Pairs the disc row passes on come back decided by the other row; the
// dispatcher answers the same in both orders.
TEST_F(RowDiscTest, PassedPairsAgreeInBothOrders) {
  const SCircle disc = Disc({0, 0, 0}, kZ, 10);
  const SFan2 fan = FanSolid({0, 0, -5}, {0, 0, 5}, 2, 0, 360);
  const SFan2 far_fan = FanSolid({40, 0, -5}, {40, 0, 5}, 2, 0, 360);
  Point3d contact{};
  EXPECT_EQ(0, InterferePrimitivePair(kKindScircle, &disc, kKindSfan2, &fan, &contact, TessellationSettings{}));
  EXPECT_EQ(0, InterferePrimitivePair(kKindSfan2, &fan, kKindScircle, &disc, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterferePrimitivePair(kKindScircle, &disc, kKindSfan2, &far_fan, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterferePrimitivePair(kKindSfan2, &far_fan, kKindScircle, &disc, &contact, TessellationSettings{}));
  // sarc against scircle is decided by the disc row.
  const SArc arc = Arc({10, 0, 0}, kX, kZ, 2, 0, 360);
  EXPECT_EQ(0, InterferePrimitivePair(kKindSarc, &arc, kKindScircle, &disc, &contact, TessellationSettings{}));
  EXPECT_EQ(0, ArcRow(arc, kKindScircle, &disc));
}

// ---- Arc row ----------------------------------------------------------------------------

TEST_F(RowDiscTest, ArcAgainstArc) {
  // Upper half of the circle about the origin; the circle about (5, 0, 0)
  // crosses it at (2.5, +-4.33).
  const SArc upper = Arc({0, 0, 0}, kX, kZ, 5, 0, 180);
  EXPECT_EQ(0, ArcRow(upper, kKindSarc, Arc({5, 0, 0}, kX, kZ, 5, 90, 270)));
  // The right half (270 to 90 through 0) stays at x >= 5: apart.
  EXPECT_EQ(-8, ArcRow(upper, kKindSarc, Arc({5, 0, 0}, kX, kZ, 5, 270, 90)));
  // An arc without points has no segments.
  EXPECT_EQ(-8, ArcRow(upper, kKindSarc, Arc({5, 0, 0}, kX, kZ, 0, 0, 360)));
}

// A quarter fan and a square (vertices on the axes) of radius 20 in the
// plane z = 0, and small circles about (8, 8).
TEST_F(RowDiscTest, ArcAgainstFanAndPolygon) {
  struct Case {
    const char* what;
    SArc arc;
    int filled;
    int wire;
  };
  const Case cases[] = {
      // In the plane and inside: nothing crosses, nothing pierces.
      {"inside, in the plane", Arc({8, 8, 0}, kX, kZ, 2, 0, 360), -1, -1},
      // Upright through the plane at (8, 6) and (8, 10).
      {"upright through the face", Arc({8, 8, 0}, kY, kX, 2, 0, 360), 0, -1},
      {"far", Arc({80, 8, 0}, kY, kX, 2, 0, 360), -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.filled, ArcRow(c.arc, kKindSfan, Fan({0, 0, 0}, kX, kZ, 20, 0, 90, false))) << c.what;
    EXPECT_EQ(c.wire, ArcRow(c.arc, kKindSfan, Fan({0, 0, 0}, kX, kZ, 20, 0, 90, true))) << c.what;
    EXPECT_EQ(c.filled, ArcRow(c.arc, kKindSpolygon, FlatPolygon({0, 0, 0}, kX, kZ, 20, 4, false))) << c.what;
    EXPECT_EQ(c.wire, ArcRow(c.arc, kKindSpolygon, FlatPolygon({0, 0, 0}, kX, kZ, 20, 4, true))) << c.what;
  }
  // In the plane across an outline: the fan's edge x = 0, the square's
  // edge x + y = 20.
  EXPECT_EQ(0, ArcRow(Arc({0, 8, 0}, kX, kZ, 2, 0, 360), kKindSfan, Fan({0, 0, 0}, kX, kZ, 20, 0, 90, true)));
  EXPECT_EQ(0, ArcRow(Arc({10, 10, 0}, kX, kZ, 2, 0, 360), kKindSpolygon, FlatPolygon({0, 0, 0}, kX, kZ, 20, 4, true)));
}

TEST_F(RowDiscTest, ArcAgainstSweptSolids) {
  const AxisBodies set;
  for (const AxisBodies::Body& b : set.bodies) {
    // Half circle of radius 3 about (3, 0, 0) through the origin.
    EXPECT_EQ(0, ArcRow(Arc({3, 0, 0}, kY, kZ, 3, 0, 180), b.kind, b.rec)) << b.what;
    EXPECT_EQ(-1, ArcRow(Arc({10, 0, 0}, kY, kZ, 3, 0, 180), b.kind, b.rec)) << b.what;
  }
}

TEST_F(RowDiscTest, ArcAgainstWireBandAndPolylines) {
  // Wire band: the rectangle x in [-5, 5], y in [-2, 2] of the plane z = 0.
  const SLine2 band = Band({-5, 0, 0}, {5, 0, 0}, kY, 4, true);
  EXPECT_EQ(0, ArcRow(Arc({0, 3, 0}, kX, kZ, 2, 0, 360), kKindSline2, &band));
  // Through the band's face only: a wire band meets only along its outline.
  EXPECT_EQ(-1, ArcRow(Arc({0, 0, 0}, kX, kY, 1, 0, 360), kKindSline2, &band));

  const SArc arc = Arc({0, 0, 0}, kX, kZ, 5, 0, 180);
  const Polyline across({{0, 3, 0}, {0, 8, 0}}, false);
  EXPECT_EQ(0, ArcRow(arc, kKindSpolyline, &across.rec));
  // Around the arc from inside to outside, by way of the lower half plane
  // where the arc is not: only the closing edge (0, 8) - (0, 3) crosses it.
  const Polyline closed({{0, 3, 0}, {0, -8, 0}, {8, -8, 0}, {8, 8, 0}, {0, 8, 0}}, true);
  const Polyline open({{0, 3, 0}, {0, -8, 0}, {8, -8, 0}, {8, 8, 0}, {0, 8, 0}}, false);
  EXPECT_EQ(0, ArcRow(arc, kKindSpolyline, &closed.rec));
  EXPECT_EQ(-1, ArcRow(arc, kKindSpolyline, &open.rec));
}

}  // namespace
