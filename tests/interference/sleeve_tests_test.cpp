// Sleeve passage tests on sleeves whose inside is plain to see: a tube and a
// square box along x, and a quarter bend in plan. Points are placed by hand
// against the tolerance bands; solids either pass through a sleeve along its
// axis (a passage: forgiven) or cross its wall square to it (not forgiven).
#include "interference/sleeve_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "interference/cylinder_box.h"
#include "interference/layer_reset.h"
#include "interference/pair_dispatch.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/interference/primitive_records.h"

namespace {

using namespace primrec;

constexpr double kPiDeg = 3.141592654 / 180.0;

// A primitive block of any kind, kept in storage aligned for doubles.
struct Prim {
  int32_t kind = 0;
  std::vector<double> storage;
  const void* data() const { return storage.data(); }
};

template <typename T>
Prim MakePrim(int32_t kind, const T& rec) {
  Prim p;
  p.kind = kind;
  p.storage.resize((sizeof(T) + sizeof(double) - 1) / sizeof(double));
  std::memcpy(static_cast<void*>(p.storage.data()), &rec, sizeof(T));
  return p;
}

// The sleeves: a tube of radius 50 and a 100 x 100 box, both along x from 0
// to 200.
SCircle2 TubeSleeve() { return MakeScircle2({0, 0, 0}, {200, 0, 0}, {0, 1, 0}, 50); }
SRectangle2 BoxSleeve() { return MakeSrectangle2({0, 0, 0}, {200, 0, 0}, {0, 1, 0}, 100, 100); }

// A quarter bend in plan about the origin, radius 10 at the centre line
// (inner side 8, outer side 12), height 2 at z = 0: from angle 0 (end 0,
// centre (10, 0, 0)) to angle 90 (end 1, centre (0, 10, 0)). Width
// directions point outward; corner directions follow the path.
SRectangle8 QuarterBend() {
  auto rec = Zeroed<SRectangle8>();
  SRectangle2& b = rec.base;
  Set(b.s[0].o, {10, 0, 0});
  Set(b.s[0].x, {1, 0, 0});
  Set(b.s[0].z, {0, 1, 0});
  Set(b.s[1].o, {0, 10, 0});
  Set(b.s[1].x, {0, 1, 0});
  Set(b.s[1].z, {-1, 0, 0});
  for (SRectangle& s : b.s) {
    s.r[0] = 4;
    s.r[1] = 2;
  }
  for (int k = 0; k < 4; ++k) b.l[k] = 4;
  b.r[0] = 8;
  b.r[1] = 8;
  b.r[2] = 12;
  b.r[3] = 12;
  for (int k = 0; k < 4; ++k) {
    Set(rec.v[0][k], {0, 1, 0});
    Set(rec.v[1][k], {-1, 0, 0});
  }
  return rec;
}

Point3d Polar(double radius, double degrees, double z) {
  return {radius * std::cos(degrees * kPiDeg), radius * std::sin(degrees * kPiDeg), z};
}

class SleeveTests : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override {
    for (Index* e : entities_) FreeEntity(e);
    ResetInterferenceLayer();
  }

  // An entity holding the given primitives in order (owned by the fixture).
  Index* Element(std::initializer_list<const Prim*> prims) {
    Index* e = AllocEntity();
    entities_.push_back(e);
    for (const Prim* p : prims) EXPECT_EQ(AddSubrecords(e, p->kind, {p->data()}), 0);
    return e;
  }

  std::vector<Index*> entities_;
};

// ---- FReferEntityList ---------------------------------------------------------------

TEST_F(SleeveTests, ListIteratesInOrderAndKeepsOneCursor) {
  Index a{}, b{}, c{};
  FReferEntityList list;
  EXPECT_EQ(list.GetFirst(), nullptr);
  EXPECT_EQ(list.GetNext(), nullptr);
  list.Add(&a);
  list.Add(nullptr);  // ignored
  list.Add(&b);
  list.Add(&a);  // duplicates are kept
  EXPECT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(list.GetFirst(), &a);
  EXPECT_EQ(list.GetNext(), &b);
  EXPECT_EQ(list.GetNext(), &a);
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_EQ(list.GetNext(), nullptr);  // stays off the end
  EXPECT_EQ(list.GetLast(), &a);
  EXPECT_EQ(list.GetNext(), nullptr);

  // A copy holds the same entries with its own cursor; the cursor of one
  // list copied into another walks the rest of the first.
  list.Add(&c);
  FReferEntityList copy(list);
  EXPECT_EQ(copy.GetCount(), 4u);
  EXPECT_EQ(copy.m_position, nullptr);
  list.GetFirst();
  list.GetNext();
  FReferEntityList walker;
  walker.m_position = list.m_position;
  EXPECT_EQ(walker.GetNext(), &a);
  EXPECT_EQ(walker.GetNext(), &c);
  EXPECT_EQ(walker.GetNext(), nullptr);
  copy.AddAll(copy);  // a list added to itself doubles once
  EXPECT_EQ(copy.GetCount(), 8u);
}

// ---- Points inside sleeve solids ----------------------------------------------------

struct PointCase {
  const char* name;
  Point3d p;
  bool inside;
};

TEST_F(SleeveTests, PointInTubeByHeightBandAndSquaredRadius) {
  // Radius 1 along z from 0 to 10.
  const SCircle2 tube = MakeScircle2({0, 0, 0}, {0, 0, 10}, {1, 0, 0}, 1);
  const PointCase cases[] = {
      {"on the first end plane", {0.5, 0, 0}, true},
      {"on the second end plane", {0, 0.5, 10}, true},
      {"below the end within 0.001", {0, 0, -0.0009}, true},
      {"below the end beyond 0.001", {0, 0, -0.01}, false},
      {"above the far end", {0, 0, 10.01}, false},
      {"at r + 0.0004: d2 - r2 = 0.0008", {1.0004, 0, 5}, true},
      {"at r + 0.01", {1.01, 0, 5}, false},
      {"diagonal inside", {0.7, 0.7, 5}, true},
      {"diagonal outside", {0.72, 0.72, 5}, false},
  };
  for (const PointCase& c : cases) {
    EXPECT_EQ(PointInScircle2(nullptr, &tube, c.p), c.inside) << c.name;
  }
  EXPECT_FALSE(PointInScircle2(nullptr, nullptr, {0, 0, 5}));
}

TEST_F(SleeveTests, PointInSlantedTubeFollowsTheAxis) {
  // End sections square to z, centres shifted by 4 in x from one end to the
  // other: the axis point at height 5 is (2, 0, 5).
  SCircle2 tube = MakeScircle2({0, 0, 0}, {0, 0, 10}, {1, 0, 0}, 1);
  Set(tube.s[1].o, {4, 0, 10});
  EXPECT_TRUE(PointInScircle2(nullptr, &tube, {2.9, 0, 5}));
  EXPECT_FALSE(PointInScircle2(nullptr, &tube, {0.9, 0, 5}));
  EXPECT_TRUE(PointInScircle2(nullptr, &tube, {4, 0.5, 9.5}));

  // A tube along x: heights are measured along its own axis.
  const SCircle2 along_x = MakeScircle2({0, 0, 0}, {10, 0, 0}, {0, 1, 0}, 1);
  EXPECT_TRUE(PointInScircle2(nullptr, &along_x, {5, 0, 0.99}));
  EXPECT_FALSE(PointInScircle2(nullptr, &along_x, {5, 0, 1.1}));
  EXPECT_FALSE(PointInScircle2(nullptr, &along_x, {10.5, 0, 0}));

  // Both end centres at one height along the tube's own axis: nothing is
  // inside, not even the centres.
  SCircle2 flat = MakeScircle2({0, 0, 0}, {0, 0, 10}, {1, 0, 0}, 5);
  Set(flat.s[1].o, {3, 0, 0});
  EXPECT_FALSE(PointInScircle2(nullptr, &flat, {0, 0, 0}));
  EXPECT_FALSE(PointInScircle2(nullptr, &flat, {1.5, 0, 0}));
}

TEST_F(SleeveTests, PointInBoxByWidthAlongXAndHeightAcross) {
  // Width 4 along x, height 2 along y, from z = 0 to 10.
  const SRectangle2 box = MakeSrectangle2({0, 0, 0}, {0, 0, 10}, {1, 0, 0}, 4, 2);
  // The same box turned: width along y, so the height lies along x.
  const SRectangle2 turned = MakeSrectangle2({0, 0, 0}, {0, 0, 10}, {0, 1, 0}, 4, 2);
  const PointCase cases[] = {
      {"corner", {2, 1, 5}, true},
      {"width bound within 0.001", {2.0009, 0, 5}, true},
      {"beyond the width", {2.01, 0, 5}, false},
      {"beyond the height", {0, 1.01, 5}, false},
      {"on the far end face", {0, 0, 10}, true},
      {"past the far end", {0, 0, 10.01}, false},
  };
  for (const PointCase& c : cases) {
    EXPECT_EQ(PointInSrectangle2(nullptr, &box, c.p), c.inside) << c.name;
    const Point3d swapped{c.p.y, c.p.x, c.p.z};
    EXPECT_EQ(PointInSrectangle2(nullptr, &turned, swapped), c.inside) << "turned: " << c.name;
  }
  EXPECT_FALSE(PointInSrectangle2(nullptr, nullptr, {0, 0, 5}));
}

TEST_F(SleeveTests, PointInBendByHeightRadiusAndSpan) {
  const SRectangle8 bend = QuarterBend();
  const PointCase cases[] = {
      {"middle of the bend", Polar(10, 45, 0), true},
      {"top within 0.001", Polar(10, 45, 1.0009), true},
      {"above the top", Polar(10, 45, 1.1), false},
      {"inside the outer margin of 1.0", Polar(12.9, 45, 0), true},
      {"beyond the outer margin", Polar(13.5, 45, 0), false},
      {"inside the inner margin", Polar(7.1, 45, 0), true},
      {"beyond the inner margin", Polar(6.5, 45, 0), false},
      {"before the first end line", Polar(10, -10, 0), false},
      {"after the second end line", Polar(10, 100, 0), false},
      {"near the first end", Polar(10, 5, 0), true},
      // The end lines cross at the bend centre: the quarter opposite the bend
      // lies between them as well, but is not inside the box.
      {"opposite quarter", Polar(10, 225, 0), false},
  };
  for (const PointCase& c : cases) {
    EXPECT_EQ(PointInSrectangle8(nullptr, &bend, c.p), c.inside) << c.name;
  }

  // A straight eight-corner box has no bend centre: nothing is inside.
  const SRectangle8 straight = MakeSrectangle8({0, 0, 0}, {0, 10, 0}, {1, 0, 0}, 4, 2);
  EXPECT_FALSE(PointInSrectangle8(nullptr, &straight, {0, 5, 0}));
  EXPECT_FALSE(PointInSrectangle8(nullptr, nullptr, {0, 5, 0}));
}

// ---- Bounds corner tests --------------------------------------------------------------

TEST_F(SleeveTests, CylinderBoundsCornerInside) {
  const SCircle2 small = MakeScircle2({0, 0, 0}, {0, 0, 10}, {1, 0, 0}, 1);
  const SCircle2 large = MakeScircle2({0, 0, -5}, {0, 0, 15}, {1, 0, 0}, 5);
  const SCircle2 far = MakeScircle2({100, 0, 0}, {100, 0, 10}, {1, 0, 0}, 1);
  // Crossing at right angles: they overlap, but no corner of one lies in
  // the other's bounds.
  const SCircle2 along_x = MakeScircle2({-10, 0, 0}, {10, 0, 0}, {0, 1, 0}, 1);
  const SCircle2 along_y = MakeScircle2({0, -10, 0}, {0, 10, 0}, {1, 0, 0}, 1);
  // Bounds [0, 2] x [0, 2] x [0, 3] and a cylinder whose minimum corner
  // lies 0.0005 (then 0.002) beyond that maximum on every axis.
  const SCircle2 cell = MakeScircle2({1, 1, 1}, {1, 1, 2}, {1, 0, 0}, 1);
  const SCircle2 near = MakeScircle2({3.0005, 3.0005, 4.0005}, {3.0005, 3.0005, 6}, {1, 0, 0}, 1);
  const SCircle2 beyond = MakeScircle2({3.002, 3.002, 4.002}, {3.002, 3.002, 6}, {1, 0, 0}, 1);

  EXPECT_TRUE(CylinderBoundsCornerInside(small, large));
  EXPECT_TRUE(CylinderBoundsCornerInside(large, small));
  EXPECT_FALSE(CylinderBoundsCornerInside(small, far));
  EXPECT_FALSE(CylinderBoundsCornerInside(along_x, along_y));
  EXPECT_TRUE(CylinderBoundsCornerInside(cell, near));
  EXPECT_FALSE(CylinderBoundsCornerInside(cell, beyond));

  // Only the first end's radius widens the bounds.
  SCircle2 flared = small;
  flared.s[1].r[0] = 50;
  EXPECT_FALSE(CylinderBoundsCornerInside(flared, far));
}

TEST_F(SleeveTests, CylinderBoxBoundsUseTheLargerSideOfEachEnd) {
  // A flat box 2 wide (along y) and 8 high along x: its bounds reach 4 to
  // each side on y and z, which holds the small cylinder's minimum corner.
  const SRectangle2 box = MakeSrectangle2({-10, 0, 0}, {10, 0, 0}, {0, 1, 0}, 2, 8);
  const SCircle2 cylinder = MakeScircle2({0, 3, -0.5}, {0, 3, 0.5}, {1, 0, 0}, 1);
  EXPECT_TRUE(CylinderBoxBoundsCornerInside(cylinder, box));
  const SCircle2 off = MakeScircle2({0, 5.5, -0.5}, {0, 5.5, 0.5}, {1, 0, 0}, 1);
  EXPECT_FALSE(CylinderBoxBoundsCornerInside(off, box));

  // Ends of different sizes: each widens the bound on its own side. The
  // large end (half side 10) sits at x = 10, the small one (half side 1) at
  // x = -10: the bounds run from x = -11 to 20.
  SRectangle2 tapered = MakeSrectangle2({10, 0, 0}, {-10, 0, 0}, {0, 1, 0}, 2, 2);
  tapered.s[0].r[1] = 20;
  const SCircle2 by_large_end = MakeScircle2({16, 0, 0}, {16, 0, 1}, {1, 0, 0}, 1);
  const SCircle2 by_small_end = MakeScircle2({-14, 0, 0}, {-14, 0, 1}, {1, 0, 0}, 1);
  EXPECT_TRUE(CylinderBoxBoundsCornerInside(by_large_end, tapered));
  EXPECT_FALSE(CylinderBoxBoundsCornerInside(by_small_end, tapered));
}

// ---- Solid tests --------------------------------------------------------------------

// Elements square to the sleeves through (100, 0, 0), crossing both walls,
// and elements along the sleeves' axis, narrower than them and longer, that
// pass through both end openings.
struct SolidCase {
  const char* name;
  Prim crossing;
  Prim passing;
};

std::vector<SolidCase> SolidCases() {
  const Point3d lo{100, 0, -150}, hi{100, 0, 150};
  const Point3d in{-100, 0, 0}, out{300, 0, 0};
  return {
      {"srectangle", MakePrim(kKindSrectangle, MakeFlat({100, 0, 0}, {0, 0, 1}, {1, 0, 0}, 300, 20, false)),
       MakePrim(kKindSrectangle, MakeFlat({100, 0, 0}, {1, 0, 0}, {0, 0, 1}, 400, 20, false))},
      // The ribbon stands 1 off the plane y = 0, in which the points of the
      // tube's section rings lie: the facet kernel does not see a ribbon cut
      // through a ring's points there.
      {"sline2", MakePrim(kKindSline2, MakeSline2({100, 1, -150}, {100, 1, 150}, {1, 0, 0}, 20, false)),
       MakePrim(kKindSline2, MakeSline2(in, out, {0, 1, 0}, 20, false))},
      {"scircle2", MakePrim(kKindScircle2, MakeScircle2(lo, hi, {1, 0, 0}, 10)),
       MakePrim(kKindScircle2, MakeScircle2(in, out, {0, 1, 0}, 20))},
      {"sarc2", MakePrim(kKindSarc2, MakeSarc2(lo, hi, {1, 0, 0}, 10, 0, 180)),
       MakePrim(kKindSarc2, MakeSarc2(in, out, {0, 1, 0}, 20, 0, 180))},
      {"srectangle2", MakePrim(kKindSrectangle2, MakeSrectangle2(lo, hi, {1, 0, 0}, 20, 20)),
       MakePrim(kKindSrectangle2, MakeSrectangle2(in, out, {0, 1, 0}, 20, 20))},
      {"spolygon2", MakePrim(kKindSpolygon2, MakeSpolygon2(lo, hi, {1, 0, 0}, 10, 6)),
       MakePrim(kKindSpolygon2, MakeSpolygon2(in, out, {0, 1, 0}, 20, 6))},
      {"srectcircle", MakePrim(kKindSrectcircle, MakeSrectcircle(lo, hi, {1, 0, 0}, {0, 0, 1}, 20, 20, 10)),
       MakePrim(kKindSrectcircle, MakeSrectcircle(in, out, {0, 1, 0}, {1, 0, 0}, 20, 20, 15))},
      {"srectangle8", MakePrim(kKindSrectangle8, MakeSrectangle8(lo, hi, {1, 0, 0}, 20, 20)),
       MakePrim(kKindSrectangle8, MakeSrectangle8(in, out, {0, 1, 0}, 20, 20))},
  };
}

TEST_F(SleeveTests, ElementCrossingTheWallIsNotForgiven) {
  const SCircle2 tube = TubeSleeve();
  const SRectangle2 box = BoxSleeve();
  const Prim tube_prim = MakePrim(kKindScircle2, tube);
  const Prim box_prim = MakePrim(kKindSrectangle2, box);
  for (const SolidCase& c : SolidCases()) {
    for (const Prim* sleeve : {&tube_prim, &box_prim}) {
      const std::string name = std::string(c.name) + (sleeve == &tube_prim ? " in tube" : " in box");
      Point3d contact{1e9, 1e9, 1e9};
      int passage = -5;
      EXPECT_EQ(CheckSleeveAgainstSolid(nullptr, sleeve->kind, sleeve->data(), c.crossing.kind, c.crossing.data(),
                                        &contact, &passage),
                0)
          << name;
      EXPECT_EQ(passage, 1) << name;
      // The contact lies on the sleeve's wall (the chords of a tube sag a
      // little), within its length.
      const double wall = std::max(std::fabs(contact.y), std::fabs(contact.z));
      const double radial = std::hypot(contact.y, contact.z);
      EXPECT_NEAR(sleeve == &tube_prim ? radial : wall, 50.0, 1.0) << name << " " << contact;
      EXPECT_GT(contact.x, 80.0) << name;
      EXPECT_LT(contact.x, 120.0) << name;

      Index* e = Element({sleeve});
      FReferEntityList sleeves;
      sleeves.Add(e);
      EXPECT_FALSE(SleeveExcusesContact(nullptr, &sleeves, {100, 0, 30}, c.crossing.kind, c.crossing.data())) << name;
    }
  }
}

TEST_F(SleeveTests, ElementPassingThroughIsForgiven) {
  const Prim tube = MakePrim(kKindScircle2, TubeSleeve());
  const Prim box = MakePrim(kKindSrectangle2, BoxSleeve());
  for (const SolidCase& c : SolidCases()) {
    for (const Prim* sleeve : {&tube, &box}) {
      const std::string name = std::string(c.name) + (sleeve == &tube ? " in tube" : " in box");
      Point3d contact{0, 0, 0};
      int passage = -5;
      const int r = CheckSleeveAgainstSolid(nullptr, sleeve->kind, sleeve->data(), c.passing.kind, c.passing.data(),
                                            &contact, &passage);
      EXPECT_TRUE(r != 0 || passage == 0) << name << ": r " << r << ", passage " << passage;

      Index* e = Element({sleeve});
      FReferEntityList sleeves;
      sleeves.Add(e);
      EXPECT_TRUE(SleeveExcusesContact(nullptr, &sleeves, {100, 0, 30}, c.passing.kind, c.passing.data())) << name;
    }
  }
}

TEST_F(SleeveTests, WholeTubeInsideOrAroundTheSleeve) {
  // The prisms of a tube around the sleeve and of the sleeve do not cross,
  // but one lies inside the other, so the pre-test lets the pair go on; a
  // bounds corner inside lets the exact test see that the sleeve lies in
  // the tube: the wall is crossed.
  const SCircle2 sleeve = TubeSleeve();
  const SCircle2 around = MakeScircle2({-100, 0, 0}, {300, 0, 0}, {0, 1, 0}, 100);
  Point3d contact{0, 0, 0};
  ASSERT_EQ(InterfereCylinderAsBox(&sleeve, kKindScircle2, &around, &contact, TessellationSettings{}), 0);
  int passage = -5;
  EXPECT_EQ(
      CheckCylinderAgainstSolid(nullptr, &sleeve, kKindScircle2, &around, &contact, &passage, TessellationSettings{}),
      0);
  EXPECT_EQ(passage, 1);

  // A short tube wholly inside the sleeve touches nothing of it.
  const SCircle2 inside = MakeScircle2({50, 0, 0}, {150, 0, 0}, {0, 1, 0}, 10);
  EXPECT_NE(
      CheckCylinderAgainstSolid(nullptr, &sleeve, kKindScircle2, &inside, &contact, &passage, TessellationSettings{}),
      0);

  // Far apart, no corner inside: the pre-test's own code comes back.
  const SCircle2 far = MakeScircle2({0, 500, 0}, {200, 500, 0}, {0, 0, 1}, 10);
  Point3d pre_contact{0, 0, 0};
  const int pre = InterfereCylinderAsBox(&sleeve, kKindScircle2, &far, &pre_contact, TessellationSettings{});
  ASSERT_NE(pre, 0);
  EXPECT_EQ(
      CheckCylinderAgainstSolid(nullptr, &sleeve, kKindScircle2, &far, &contact, &passage, TessellationSettings{}),
      pre);
}

TEST_F(SleeveTests, TransitionThroughTheEndDiscIsAPassage) {
  const SCircle2 sleeve = TubeSleeve();
  // Rectangle end inside the sleeve, circle end beyond its far end disc,
  // all within the tube's radius: only the end disc is met.
  const SRectCircle through = MakeSrectcircle({150, 0, 0}, {250, 0, 0}, {0, 1, 0}, {1, 0, 0}, 40, 40, 30);
  Point3d contact{0, 0, 0};
  int passage = -5;
  EXPECT_EQ(CheckCylinderAgainstSolid(nullptr, &sleeve, kKindSrectcircle, &through, &contact, &passage,
                                      TessellationSettings{}),
            0);
  EXPECT_EQ(passage, 0);
  // Flaring out to radius 80 it cuts the tube wall.
  const SRectCircle flared = MakeSrectcircle({150, 0, 0}, {250, 0, 0}, {0, 1, 0}, {1, 0, 0}, 40, 40, 80);
  passage = -5;
  EXPECT_EQ(CheckCylinderAgainstSolid(nullptr, &sleeve, kKindSrectcircle, &flared, &contact, &passage,
                                      TessellationSettings{}),
            0);
  EXPECT_EQ(passage, 1);
}

TEST_F(SleeveTests, CodesOfRecordsAndKindsWithoutATest) {
  const SCircle2 tube = TubeSleeve();
  const SRectangle2 box = BoxSleeve();
  const SRectangle8 bend = QuarterBend();
  const SCircle2 post = MakeScircle2({100, 0, -150}, {100, 0, 150}, {1, 0, 0}, 10);
  Point3d contact{0, 0, 0};
  int passage = -5;

  EXPECT_EQ(CheckSleeveAgainstSolid(nullptr, kKindScircle2, nullptr, kKindScircle2, &post, &contact, &passage), -1);
  EXPECT_EQ(CheckSleeveAgainstSolid(nullptr, kKindScircle2, &tube, kKindScircle2, nullptr, &contact, &passage), -1);
  EXPECT_EQ(CheckSleeveAgainstSolid(nullptr, kKindSrectangle8, &bend, kKindScircle2, &post, &contact, &passage), -1);

  // A wire ribbon across a tube or box sleeve: -3. A wire sheet across a
  // box sleeve is tested as it is.
  const SCircle wire_sheet = MakeFlat({100, 0, 0}, {0, 0, 1}, {1, 0, 0}, 300, 20, true);
  const SLine2 wire_ribbon = MakeSline2({100, 0, -150}, {100, 0, 150}, {1, 0, 0}, 20, true);
  // A wire sheet never meets as first operand, so the pre-test already
  // answers with its code for a sheet apart.
  EXPECT_EQ(CheckCylinderAgainstSolid(nullptr, &tube, kKindSrectangle, &wire_sheet, &contact, &passage,
                                      TessellationSettings{}),
            -7);
  EXPECT_EQ(
      CheckCylinderAgainstSolid(nullptr, &tube, kKindSline2, &wire_ribbon, &contact, &passage, TessellationSettings{}),
      -3);
  EXPECT_EQ(CheckBoxAgainstSolid(nullptr, &box, kKindSline2, &wire_ribbon, &contact, &passage, TessellationSettings{}),
            -3);
  EXPECT_EQ(
      CheckBoxAgainstSolid(nullptr, &box, kKindSrectangle, &wire_sheet, &contact, &passage, TessellationSettings{}), 0);

  // A facet set across either sleeve has no solid test: -2, and the box
  // test leaves the passage flag alone.
  const Polyline facet({{100, -100, -100}, {100, 100, -100}, {100, 0, 100}}, 1);
  EXPECT_EQ(
      CheckCylinderAgainstSolid(nullptr, &tube, kKindSpolyline, &facet.rec, &contact, &passage, TessellationSettings{}),
      -2);
  passage = -5;
  EXPECT_EQ(CheckBoxAgainstSolid(nullptr, &box, kKindSpolyline, &facet.rec, &contact, &passage, TessellationSettings{}),
            -2);
  EXPECT_EQ(passage, -5);
}

// ---- Contacts inside the sleeves of a list ------------------------------------------

TEST_F(SleeveTests, FirstSleeveHoldingTheContactDecides) {
  const Prim tube = MakePrim(kKindScircle2, TubeSleeve());
  const Prim box = MakePrim(kKindSrectangle2, BoxSleeve());
  const Prim far_tube = MakePrim(kKindScircle2, MakeScircle2({0, 500, 0}, {200, 500, 0}, {0, 1, 0}, 50));
  const Prim post = MakePrim(kKindScircle2, MakeScircle2({100, 0, -150}, {100, 0, 150}, {1, 0, 0}, 10));
  const Prim pipe = MakePrim(kKindScircle2, MakeScircle2({-100, 0, 0}, {300, 0, 0}, {0, 1, 0}, 20));
  const Prim line = MakePrim(kKindPline, MakeLine({0, 0, 0}, {200, 0, 0}));
  const Point3d contact{100, 0, 30};

  // No list, an empty list, or a contact outside every sleeve: not forgiven.
  FReferEntityList empty;
  EXPECT_FALSE(SleeveExcusesContact(nullptr, nullptr, contact, pipe.kind, pipe.data()));
  EXPECT_FALSE(SleeveExcusesContact(nullptr, &empty, contact, pipe.kind, pipe.data()));
  {
    FReferEntityList sleeves;
    sleeves.Add(Element({&far_tube}));
    EXPECT_FALSE(SleeveExcusesContact(nullptr, &sleeves, contact, pipe.kind, pipe.data()));
  }
  // An element without a sleeve solid and a sleeve that does not hold the
  // contact are passed over; the second holds it and forgives the pipe.
  {
    FReferEntityList sleeves;
    sleeves.Add(Element({&line}));
    sleeves.Add(Element({&far_tube}));
    sleeves.Add(Element({&tube}));
    EXPECT_TRUE(SleeveExcusesContact(nullptr, &sleeves, contact, pipe.kind, pipe.data()));
  }
  // Two sleeves both hold the contact: the first decides, even when the
  // second would forgive. The post crosses the box's wall; a far sleeve
  // first changes nothing.
  {
    FReferEntityList sleeves;
    sleeves.Add(Element({&box}));
    sleeves.Add(Element({&tube}));
    EXPECT_FALSE(SleeveExcusesContact(nullptr, &sleeves, contact, post.kind, post.data()));
  }
  // An element holding both solids is a tube sleeve: its box is not asked.
  {
    const Prim big_box = MakePrim(kKindSrectangle2, MakeSrectangle2({0, 0, 0}, {200, 0, 0}, {0, 1, 0}, 1000, 1000));
    FReferEntityList sleeves;
    sleeves.Add(Element({&big_box, &far_tube}));
    EXPECT_FALSE(SleeveExcusesContact(nullptr, &sleeves, contact, pipe.kind, pipe.data()));
  }
}

TEST_F(SleeveTests, BendSleeveAndUntestedKindsForgive) {
  const Prim bend = MakePrim(kKindSrectangle8, QuarterBend());
  const Prim tube = MakePrim(kKindScircle2, TubeSleeve());
  const Prim box = MakePrim(kKindSrectangle2, BoxSleeve());
  // An eight-corner box sleeve forgives whatever holds a contact inside it.
  const Prim post = MakePrim(kKindScircle2, MakeScircle2(Polar(10, 45, -5), Polar(10, 45, 5), {1, 0, 0}, 3));
  {
    FReferEntityList sleeves;
    sleeves.Add(Element({&bend}));
    EXPECT_TRUE(SleeveExcusesContact(nullptr, &sleeves, Polar(10, 45, 0), post.kind, post.data()));
    EXPECT_FALSE(SleeveExcusesContact(nullptr, &sleeves, Polar(10, 225, 0), post.kind, post.data()));
  }
  // A facet set or a placed part whose contact lies in a tube or box sleeve
  // has no solid test there: forgiven.
  const Polyline facet({{100, -100, -100}, {100, 100, -100}, {100, 0, 100}}, 1);
  const Brep part = MakeBrep(false);
  for (const Prim* sleeve : {&tube, &box}) {
    FReferEntityList sleeves;
    sleeves.Add(Element({sleeve}));
    EXPECT_TRUE(SleeveExcusesContact(nullptr, &sleeves, {100, 0, 30}, kKindSpolyline, &facet.rec));
    EXPECT_TRUE(SleeveExcusesContact(nullptr, &sleeves, {100, 0, 30}, kKindBrep, &part));
  }
}

}  // namespace
