/*
 * Checks what happens to primitives whose sense of direction a mirror reverses.
 * ReorientMirroredPrimitives exchanges and negates sweep angles, changes the sign of rises and
 * swaps paired sides; MirrorEntityX must reflect the points and give the same corrections. Tests
 * store blocks with known values, run one of the two calls and read the blocks back in the order
 * they were added. The fixture resets the layer before and after each test, so that state left in
 * it does not pass from one to the next.
 */
#include "entitygeom/mirror.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "entitygeom/layer_reset.h"
#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

struct MirrorEntityDeleter {
  // unique_ptr does not call its deleter for a null pointer, so FreeEntity gets a real entity
  // here.
  void operator()(Index* e) const { FreeEntity(e); }
};
using MirrorEntityPtr = std::unique_ptr<Index, MirrorEntityDeleter>;

// Nothing checks that T is the block type of `kind`, and the store is given just an address, so
// the caller must pass a matching pair. `parc` and `spiral` both use PArc.
template <typename T>
MirrorEntityPtr EntityWith(int32_t kind, const T& block) {
  MirrorEntityPtr e(AllocEntity());
  EXPECT_EQ(AddSubrecords(e.get(), kind, {&block}), 0);
  return e;
}

template <typename T>
T& First(Index* e) {
  return *static_cast<T*>(e->firstSubrecord->data);
}

class mirrorReorient : public ::testing::Test {
 protected:
  void SetUp() override { ResetEntitygeomLayer(); }
  void TearDown() override { ResetEntitygeomLayer(); }
};

// ---------------------------------------------------------------------------
// Sweeps.

struct Sweep {
  double s, e, wantS, wantE;
};
const Sweep kSweeps[] = {
    {30.0, 90.0, 270.0, 330.0},  {300.0, 60.0, 300.0, 60.0}, {0.0, 360.0, 0.0, 0.0},    {-45.0, 400.0, 320.0, 45.0},
    {90.0, 180.0, 180.0, 270.0}, {0.0, 0.0, 0.0, 0.0},       {720.5, -0.5, 0.5, 359.5},
};

TEST_F(mirrorReorient, ArcAndFanSweepsRunTheOtherWay) {
  for (const Sweep& w : kSweeps) {
    SCOPED_TRACE(std::to_string(w.s) + ".." + std::to_string(w.e));
    SArc arc{};
    arc.s = w.s, arc.e = w.e, arc.r[0] = 5.0;
    MirrorEntityPtr a = EntityWith(kKindSarc, arc);
    SFan fan{};
    fan.s = w.s, fan.e = w.e;
    ASSERT_EQ(AddSubrecords(a.get(), kKindSfan, {&fan}), 0);
    SArc2 arc2{};
    arc2.s[0].s = w.s, arc2.s[0].e = w.e;
    arc2.s[1].s = w.s, arc2.s[1].e = w.e;
    ASSERT_EQ(AddSubrecords(a.get(), kKindSarc2, {&arc2}), 0);
    SFan2 fan2{};
    fan2.s[0].s = w.s, fan2.s[0].e = w.e;
    fan2.s[1].s = w.e, fan2.s[1].e = w.s;  // section B the other way round
    ASSERT_EQ(AddSubrecords(a.get(), kKindSfan2, {&fan2}), 0);

    EXPECT_EQ(ReorientMirroredPrimitives(a.get(), 1), 0);
    SubrecordNode* n = a->firstSubrecord;
    const auto& ra = *static_cast<SArc*>(n->data);
    const auto& rf = *static_cast<SFan*>(n->next->data);
    const auto& ra2 = *static_cast<SArc2*>(n->next->next->data);
    const auto& rf2 = *static_cast<SFan2*>(n->next->next->next->data);
    const std::initializer_list<std::pair<double, double>> sweeps = {
        {ra.s, ra.e}, {rf.s, rf.e}, {ra2.s[0].s, ra2.s[0].e}, {ra2.s[1].s, ra2.s[1].e}, {rf2.s[0].s, rf2.s[0].e}};
    // The bounds are checked apart from the values because the tolerance alone would accept an
    // angle just below 0. The upper bound is open: 360 itself must come back as 0.
    for (auto [s, e] : sweeps) {
      EXPECT_NEAR(s, w.wantS, 1e-9);
      EXPECT_NEAR(e, w.wantE, 1e-9);
      EXPECT_GE(s, 0.0);
      EXPECT_LT(s, 360.0);
      EXPECT_GE(e, 0.0);
      EXPECT_LT(e, 360.0);
    }
    // Section B was stored from e to s, so its new start is 360 - s, the wanted end of the others,
    // and its new end is 360 - e.
    EXPECT_NEAR(rf2.s[1].s, w.wantE, 1e-9);
    EXPECT_NEAR(rf2.s[1].e, w.wantS, 1e-9);
    EXPECT_EQ(ra.r[0], 5.0);
  }
}

// These kinds carry the direction in the rise `a`, so its sign changes and the angles stay, where
// an `sarc` has its angles exchanged.
TEST_F(mirrorReorient, RiseOfArcsAndSpiralsChangesSign) {
  struct Case {
    int32_t kind;
    double rise, want;
  } cases[] = {{kKindParc, 5.0, -5.0}, {kKindParc, 0.0, 0.0}, {kKindSpiral, -2.5, 2.5}, {kKindSpiral, 0.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " rise " + std::to_string(c.rise));
    PArc arc{};
    arc.a = c.rise, arc.s = 30.0, arc.e = 90.0, arc.r[0] = 4.0;
    MirrorEntityPtr e = EntityWith(c.kind, arc);
    EXPECT_EQ(ReorientMirroredPrimitives(e.get(), 1), 0);
    const PArc& out = First<PArc>(e.get());
    EXPECT_EQ(out.a, c.want);
    // Negating 0.0 gives -0.0, which compares equal to 0.0, so the check above cannot tell them
    // apart and the sign bit is looked at.
    EXPECT_FALSE(std::signbit(out.a) && c.want == 0.0) << "0 stays 0, not -0";
    EXPECT_EQ(out.s, 30.0);
    EXPECT_EQ(out.e, 90.0);
    EXPECT_EQ(out.r[0], 4.0);
  }
}

// Each slot gets its own value, so the result shows which slot it came from. The fan's three words
// are reversed, which leaves the middle one; the rectangle's `l` and `r` swap 0 with 1 and 2 with
// 3.
TEST_F(mirrorReorient, PairedSidesOfFanAndRectangleSolidsTradePlaces) {
  SFan2 fan2{};
  for (int k = 0; k < 3; ++k)
    fan2.sur[k] = 0x100u + static_cast<uint32_t>(k), fan2.hat[k] = 0x200u + static_cast<uint32_t>(k);
  fan2.l = 4, fan2.r = 7.0;
  MirrorEntityPtr e = EntityWith(kKindSfan2, fan2);
  SRectangle2 rect2{};
  for (int k = 0; k < 4; ++k) {
    rect2.sur[k] = 0x300u + static_cast<uint32_t>(k);
    rect2.hat[k] = 0x400u + static_cast<uint32_t>(k);
    rect2.l[k] = k + 1;
    rect2.r[k] = 10.0 * (k + 1);
  }
  ASSERT_EQ(AddSubrecords(e.get(), kKindSrectangle2, {&rect2}), 0);
  SRectangle8 rect8{};
  rect8.base = rect2;
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 4; ++k) rect8.v[s][k][0] = s * 10 + k, rect8.v[s][k][1] = -1.0 * k, rect8.v[s][k][2] = 0.5;
  ASSERT_EQ(AddSubrecords(e.get(), kKindSrectangle8, {&rect8}), 0);

  EXPECT_EQ(ReorientMirroredPrimitives(e.get(), 0), 0);
  const auto& f = *static_cast<SFan2*>(e->firstSubrecord->data);
  EXPECT_EQ(f.sur[0], 0x102u);
  EXPECT_EQ(f.sur[1], 0x101u);
  EXPECT_EQ(f.sur[2], 0x100u);
  EXPECT_EQ(f.hat[0], 0x202u);
  EXPECT_EQ(f.hat[1], 0x201u);
  EXPECT_EQ(f.hat[2], 0x200u);
  EXPECT_EQ(f.l, 4);
  EXPECT_EQ(f.r, 7.0);

  // Reading the `srectangle8` block as an SRectangle2 works because `base` lies at its start.
  for (SubrecordNode* n : {e->firstSubrecord->next, e->firstSubrecord->next->next}) {
    SCOPED_TRACE(n->kind);
    const auto& r = *static_cast<SRectangle2*>(n->data);
    const int32_t wantL[4] = {2, 1, 4, 3};
    const double wantR[4] = {20.0, 10.0, 40.0, 30.0};
    // The words follow another order than `l` and `r`. If side k runs from corner k to the next,
    // exchanging corners 0 with 1 and 2 with 3 leaves sides 0 and 2 in place and exchanges sides 1
    // and 3.
    const uint32_t wantSur[4] = {0x300, 0x303, 0x302, 0x301};
    const uint32_t wantHat[4] = {0x400, 0x403, 0x402, 0x401};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(r.l[k], wantL[k]) << k;
      EXPECT_EQ(r.r[k], wantR[k]) << k;
      EXPECT_EQ(r.sur[k], wantSur[k]) << k;
      EXPECT_EQ(r.hat[k], wantHat[k]) << k;
    }
  }
  const auto& r8 = *static_cast<SRectangle8*>(e->firstSubrecord->next->next->data);
  const int wantCorner[4] = {1, 0, 3, 2};
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(r8.v[s][k][0], s * 10 + wantCorner[k]) << s << "," << k;
      EXPECT_EQ(r8.v[s][k][1], -1.0 * wantCorner[k]) << s << "," << k;
      EXPECT_EQ(r8.v[s][k][2], 0.5);
    }
}

// A block of the kind full of a byte pattern (child chain null).
std::vector<uint8_t> MirrorPattern(int32_t kind) {
  // Just the chain word is cleared, so a kind that holds another pointer, such as `ptext`, must
  // not be built with this.
  std::vector<uint8_t> bytes(static_cast<size_t>(GetSubrecordKindSize(kind)));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
  if (ChildChainOffset(kind) >= 0) std::memset(&bytes[static_cast<size_t>(ChildChainOffset(kind))], 0, 8);
  return bytes;
}

// Reorienting is its own inverse for angles in range: 12.5..250 goes to 110..347.5 and back to
// 12.5..250. An angle of 400 would come back as 40.
TEST_F(mirrorReorient, ReorientingTwiceGivesTheStartValues) {
  // Angles are taken within [0, 360) so that they come back as they were.
  for (int32_t kind :
       {kKindParc, kKindSpiral, kKindSarc, kKindSfan, kKindSarc2, kKindSfan2, kKindSrectangle2, kKindSrectangle8}) {
    SCOPED_TRACE(kind);
    std::vector<uint8_t> bytes = MirrorPattern(kind);
    auto setAngle = [&](size_t offset, double v) { std::memcpy(&bytes[offset], &v, 8); };
    switch (kind) {
      case kKindParc:
      case kKindSpiral:
        setAngle(offsetof(PArc, a), 3.5);
        break;
      case kKindSarc:
        setAngle(offsetof(SArc, s), 12.5), setAngle(offsetof(SArc, e), 250.0);
        break;
      case kKindSfan:
        setAngle(offsetof(SFan, s), 359.0), setAngle(offsetof(SFan, e), 1.0);
        break;
      case kKindSarc2:
        setAngle(offsetof(SArc2, s[0].s), 10.0), setAngle(offsetof(SArc2, s[0].e), 20.0);
        setAngle(offsetof(SArc2, s[1].s), 30.0), setAngle(offsetof(SArc2, s[1].e), 40.0);
        break;
      case kKindSfan2:
        setAngle(offsetof(SFan2, s[0].s), 50.0), setAngle(offsetof(SFan2, s[0].e), 60.0);
        setAngle(offsetof(SFan2, s[1].s), 70.0), setAngle(offsetof(SFan2, s[1].e), 80.0);
        break;
      default:
        break;
    }
    MirrorEntityPtr e(AllocEntity());
    ASSERT_EQ(AddSubrecords(e.get(), kind, {bytes.data()}), 0);
    ReorientMirroredPrimitives(e.get(), 1);
    ReorientMirroredPrimitives(e.get(), 1);
    const auto* after = static_cast<const uint8_t*>(e->firstSubrecord->data);
    for (size_t i = 0; i < bytes.size(); i += 8) {
      double was, now;
      std::memcpy(&was, &bytes[i], 8);
      std::memcpy(&now, after + i, 8);
      // Equal bits are accepted first because pattern bytes may form a NaN, which EXPECT_NEAR
      // would reject even against itself. The tolerance is then left for angles that picked up
      // rounding.
      if (std::memcmp(&was, &now, 8) != 0) {
        EXPECT_NEAR(now, was, 1e-9) << "bytes " << i << "..";
      }
    }
  }
}

// The stored block is compared with the input bytes, so this also needs the store to keep these
// blocks bit for bit.
TEST_F(mirrorReorient, OtherKindsStayAsTheyAre) {
  for (int32_t kind :
       {kKindPcircle, kKindPellipse, kKindPelliparc, kKindSelliparc, kKindScircle, kKindSrectangle, kKindSpolygon,
        kKindScircle2, kKindSpolygon2, kKindSline2, kKindPline, kKindPpipe, kKindBrep, kKindLoc}) {
    SCOPED_TRACE(kind);
    const std::vector<uint8_t> bytes = MirrorPattern(kind);
    MirrorEntityPtr e(AllocEntity());
    ASSERT_EQ(AddSubrecords(e.get(), kind, {bytes.data()}), 0);
    EXPECT_EQ(ReorientMirroredPrimitives(e.get(), 1), 0);
    EXPECT_EQ(std::memcmp(e->firstSubrecord->data, bytes.data(), bytes.size()), 0);
  }
}

// An entity whose `pline` carries, in its child chain, an entity with an
// `sfan` from 30 to 90 degrees.
MirrorEntityPtr LineWithFanChild() {
  // release() hands the child over to the line's block; keeping it in the smart pointer as well
  // would free it while the owner still points to it.
  MirrorEntityPtr child(AllocEntity());
  SFan fan{};
  fan.s = 30.0, fan.e = 90.0;
  EXPECT_EQ(AddSubrecords(child.get(), kKindSfan, {&fan}), 0);
  PLine line{};
  line.s[0] = 1.0, line.s[1] = 2.0, line.s[2] = 3.0;
  line.children = child.release();
  MirrorEntityPtr owner(AllocEntity());
  EXPECT_EQ(AddSubrecords(owner.get(), kKindPline, {&line}, ChildCopy::kShare), 0);
  return owner;
}

const SFan& ChildFan(Index* e) { return First<SFan>(First<PLine>(e).children); }

TEST_F(mirrorReorient, ChildChainsAreReorientedToo) {
  MirrorEntityPtr e = LineWithFanChild();
  EXPECT_EQ(ReorientMirroredPrimitives(e.get(), 1), 0);
  EXPECT_NEAR(ChildFan(e.get()).s, 270.0, 1e-9);
  EXPECT_NEAR(ChildFan(e.get()).e, 330.0, 1e-9);
}

TEST_F(mirrorReorient, NullEntity) {
  // A null entity is an error for this call, while MirrorEntityX takes it as nothing to do. The
  // status has its top bit set, hence the comparison as unsigned.
  EXPECT_EQ(static_cast<uint32_t>(ReorientMirroredPrimitives(nullptr, 1)), 0xd1429100u);
  EXPECT_EQ(MirrorEntityX(nullptr, 1), 0);
}

// ---------------------------------------------------------------------------
// The mirror in X.

// The point of an `sarc` at angle t (degrees): o + r (cos t x + sin t (z × x)).
Point3d ArcPoint(const SArc& a, double t) {
  // The point lies on the circle only if x and z are perpendicular unit vectors. For x = (1, 0, 0)
  // and z = (0, 0, 1), y comes out as (0, 1, 0).
  const Point3d x{a.x[0], a.x[1], a.x[2]}, z{a.z[0], a.z[1], a.z[2]};
  const Point3d y{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};
  const double c = std::cos(t * kPi / 180.0), s = std::sin(t * kPi / 180.0);
  return {a.o[0] + a.r[0] * (c * x.x + s * y.x), a.o[1] + a.r[0] * (c * x.y + s * y.y),
          a.o[2] + a.r[0] * (c * x.z + s * y.z)};
}

TEST_F(mirrorReorient, MirrorInXReflectsPointsAndKeepsArcsOnTheirSide) {
  MirrorEntityPtr e = LineWithFanChild();
  SArc arc{};
  arc.o[0] = 4.0, arc.o[1] = -1.0, arc.o[2] = 2.0;
  // A tilted frame: x in the plane, z perpendicular to it.
  const double c = std::cos(0.4), s = std::sin(0.4);
  // Both axes have length 1 (0.36 + 0.64 for z) and their product -0.6 cs + 0.6 cs is 0, as
  // ArcPoint needs.
  arc.x[0] = c, arc.x[1] = s, arc.x[2] = 0.0;
  arc.z[0] = -s * 0.6, arc.z[1] = c * 0.6, arc.z[2] = 0.8;
  arc.r[0] = 3.0;
  arc.s = 30.0, arc.e = 135.0;
  ASSERT_EQ(AddSubrecords(e.get(), kKindSarc, {&arc}), 0);

  EXPECT_EQ(MirrorEntityX(e.get(), 1), 0);
  const PLine& line = First<PLine>(e.get());
  EXPECT_EQ(line.s[0], -1.0);
  EXPECT_EQ(line.s[1], 2.0);
  EXPECT_EQ(line.s[2], 3.0);
  EXPECT_NEAR(ChildFan(e.get()).s, 270.0, 1e-9);

  // The mirrored arc covers the mirror image of the original: its start is
  // the image of the old end and its end the image of the old start (up to
  // the kernel's pi, a few 1e-10 off).
  const SArc& out = *static_cast<SArc*>(e->firstSubrecord->next->data);
  const Point3d oldStart = ArcPoint(arc, arc.s), oldEnd = ArcPoint(arc, arc.e);
  const Point3d newStart = ArcPoint(out, out.s), newEnd = ArcPoint(out, out.e);
  EXPECT_NEAR(newStart.x, -oldEnd.x, 1e-7);
  EXPECT_NEAR(newStart.y, oldEnd.y, 1e-7);
  EXPECT_NEAR(newStart.z, oldEnd.z, 1e-7);
  EXPECT_NEAR(newEnd.x, -oldStart.x, 1e-7);
  EXPECT_NEAR(newEnd.y, oldStart.y, 1e-7);
  EXPECT_NEAR(newEnd.z, oldStart.z, 1e-7);
  // An angle t must land at 360 - t, so 80 goes to 280, inside the new sweep of 225 to 330. The
  // end points alone would also fit an arc round the other side of the circle.
  const Point3d oldMid = ArcPoint(arc, 80.0), newMid = ArcPoint(out, 360.0 - 80.0);
  EXPECT_NEAR(newMid.x, -oldMid.x, 1e-7);
  EXPECT_NEAR(newMid.y, oldMid.y, 1e-7);
}

}  // namespace
