// Frames of member outlines: the plane angles they are built from, the
// drawing's view turn, and the member and beam frames, checked by where
// the outline's points land and by the backward matrix bringing every
// point back to the drawing.
#include "convert_arch_elec/member_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "convert_arch_elec/layer_reset.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"

namespace {

constexpr double kTol = 1e-6;

FPoint Times(const FPoint& p, const Matrix4d& m) {
  Point3d q;
  TransformPoint(Point3d{p.x, p.y, p.z}, m, &q);
  return FPoint(q.x, q.y, q.z);
}

void MemberFramesExpectPoint(const FPoint& got, const FPoint& want, const std::string& what, double tol = kTol) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

void ExpectIdentity(const Matrix4d& m, const std::string& what) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], r == c ? 1.0 : 0.0) << what << " [" << r << "][" << c << "]";
  }
}

double MemberFramesDistance(const FPoint& a, const FPoint& b) { return (a - b).Length(); }

// A point of the wall, beam and column outlines turned in plan by `degrees`
// about the origin and moved to `at`.
FPoint Placed(const FPoint& p, double degrees, const FPoint& at) {
  const double a = degrees * std::acos(-1.0) / 180.0;
  return FPoint(p.x * std::cos(a) - p.y * std::sin(a) + at.x, p.x * std::sin(a) + p.y * std::cos(a) + at.y, p.z + at.z);
}
FPointArray PlacedAll(const FPointArray& points, double degrees, const FPoint& at) {
  FPointArray out;
  for (const FPoint& p : points) out.push_back(Placed(p, degrees, at));
  return out;
}

class MemberFramesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConvertArchElecLayer(); }
  void TearDown() override { ResetConvertArchElecLayer(); }
};

// ---- Plane angles -----------------------------------------------------------------------

TEST_F(MemberFramesTest, PlaneAnglesRunFromTheFirstAxisTowardsTheSecond) {
  struct Case {
    FPoint v;
    double xz, yz, zx;
  };
  const Case cases[] = {
      {{1, 0, 0}, 0, 0, 90},     {{0, 0, 1}, 90, 90, 0},        {{1, 5, 1}, 45, 11.309932474020215, 45},
      {{-1, 0, 0}, 180, 0, -90}, {{0, -1, -1}, -90, -135, 180}, {{0, 0, -2}, -90, -90, 180},
      {{0, 7, 0}, 0, 0, 0},  // no x or z: XZ and ZX see a zero projection, which gives 0
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.v.x) + "," + std::to_string(c.v.y) + "," + std::to_string(c.v.z);
    EXPECT_NEAR(c.v.GetAngleXZ(), c.xz, 1e-12) << what;
    EXPECT_NEAR(c.v.GetAngleYZ(), c.yz, 1e-12) << what;
    EXPECT_NEAR(c.v.GetAngleZX(), c.zx, 1e-12) << what;
  }
  EXPECT_EQ(FPoint().GetAngleXZ(), 0.0);
  EXPECT_EQ(FPoint().GetAngleYZ(), 0.0);
  EXPECT_EQ(FPoint().GetAngleZX(), 0.0);
}

// ---- View turn --------------------------------------------------------------------------

TEST_F(MemberFramesTest, ViewKindBelowOneLeavesTheOutline) {
  for (const int kind : {0, -1}) {
    FPointArray outline = {{1, 2, 3}, {4, 5, 6}};
    const FPointArray before = outline;
    Matrix4d forward, backward;
    EXPECT_FALSE(ApplyViewRotation({kind, 30.0}, &outline, &forward, &backward));
    ExpectIdentity(forward, "forward");
    ExpectIdentity(backward, "backward");
    for (size_t i = 0; i < outline.size(); ++i) MemberFramesExpectPoint(outline[i], before[i], "untouched");
  }
}

TEST_F(MemberFramesTest, ViewKindsTurnTheOutlineAndBackwardUndoesIt) {
  struct Case {
    DrawingViewRotation view;
    FPoint in;
    FPoint out;
  };
  const Case cases[] = {
      {{2, 0.0}, {0, 1, 0}, {-1, 0, 0}},    // side view: the drawing's y onto the X axis
      {{2, 45.0}, {0, 0, 1}, {0, 1, 0}},    // (its angle plays no part)
      {{1, 90.0}, {3, -4, 5}, {3, -4, 5}},  // angle 90: nothing moves
      {{1, 0.0}, {0, 1, 0}, {0, 0, 1}},     // angle 0: the drawing's y stands up into z
      {{3, 180.0}, {0, 1, 0}, {0, 0, -1}}, {{1, 60.0}, {7, 2, 0}, {7, std::sqrt(3.0), 1}},
  };
  for (const Case& c : cases) {
    const std::string what = "kind " + std::to_string(c.view.kind) + " angle " + std::to_string(c.view.angle);
    FPointArray outline = {c.in, {10, 20, 30}};
    Matrix4d forward, backward;
    ASSERT_TRUE(ApplyViewRotation(c.view, &outline, &forward, &backward)) << what;
    MemberFramesExpectPoint(outline[0], c.out, what);
    MemberFramesExpectPoint(Times(c.in, forward), c.out, what + " forward");
    MemberFramesExpectPoint(Times(outline[1], backward), FPoint(10, 20, 30), what + " backward");
  }
}

// ---- Member frame -----------------------------------------------------------------------

// A trapezoidal wall drawn in elevation: top of the near end, its foot, top
// of the far end (3000 and 2400 high, 5000 long), then the points that give
// the thicknesses (150 at the near end between points 4 and 5, 200 at the
// far end between points 3 and 6).
const FPointArray kWallElevation = {{0, 3000, 0}, {0, 0, 0},  {5000, 2400, 0}, {5000, 0, 100},
                                    {0, 0, -75},  {0, 0, 75}, {5000, 0, -100}};

TEST_F(MemberFramesTest, MemberFrameStandsTheFirstEdgeDownFromTheOrigin) {
  struct Case {
    std::string name;
    FPointArray outline;
  };
  const Case cases[] = {
      {"elevation", kWallElevation},
      {"turned 75 and moved", PlacedAll(kWallElevation, 75.0, FPoint(1200, -3400, 800))},
      {"turned -150", PlacedAll(kWallElevation, -150.0, FPoint(-5, 9, 0))},
      {"tilted in space", {{10, 20, 30}, {410, -280, 1230}, {900, 900, 900}, {0, 1, 2}}},
      {"edge straight up", {{0, 0, 0}, {0, 0, 2500}, {100, 0, 0}}},
  };
  for (const Case& c : cases) {
    FPointArray local;
    Matrix4d forward, backward;
    BuildMemberFrame(c.outline, &local, &forward, &backward);
    ASSERT_EQ(local.size(), c.outline.size()) << c.name;
    MemberFramesExpectPoint(local[0], FPoint(0, 0, 0), c.name + " point 0");
    MemberFramesExpectPoint(local[1], FPoint(0, 0, -MemberFramesDistance(c.outline[0], c.outline[1])),
                            c.name + " point 1", 1e-5);
    // The frame is rigid: distances between the points stay.
    for (size_t i = 1; i < local.size(); ++i) {
      EXPECT_NEAR(MemberFramesDistance(local[i], local[0]), MemberFramesDistance(c.outline[i], c.outline[0]), 1e-6)
          << c.name;
    }
  }
}

TEST_F(MemberFramesTest, MemberFrameGivesTheWallItsEndHeights) {
  for (const double turn : {0.0, 75.0, 200.0}) {
    FPointArray local;
    Matrix4d forward, backward;
    BuildMemberFrame(PlacedAll(kWallElevation, turn, FPoint(300, 400, 500)), &local, &forward, &backward);
    // The kernel's pi literal (3.141592654) leaves a few millionths.
    EXPECT_NEAR(local[0].z - local[1].z, 3000.0, 1e-5) << turn;  // height at the near end
    EXPECT_NEAR(local[2].z - local[1].z, 2400.0, 1e-5) << turn;  // height at the far end
    EXPECT_NEAR(MemberFramesDistance(local[4], local[5]), 150.0, 1e-6) << turn;
    EXPECT_NEAR(MemberFramesDistance(local[3], local[6]), 200.0, 1e-6) << turn;
  }
}

// ---- Beam frame -------------------------------------------------------------------------

// A beam seen in plan (point 1 level with point 0): start, the far side of
// the start, the end.
const FPointArray kBeamPlan = {{0, 0, 0}, {0, -300, 0}, {6000, 0, 0}, {6000, -300, 0}};
// A beam drawn in elevation: top of the start, its underside 600 lower, top
// of the end.
const FPointArray kBeamElevation = {{0, 0, 0}, {0, 0, -600}, {6000, 0, 0}, {6000, 0, -600}};

TEST_F(MemberFramesTest, BeamFrameLaysTheBeamAlongX) {
  struct Case {
    std::string name;
    DrawingViewRotation view;
    FPointArray outline;
    bool level;  // point 1 not below point 0 after the view turn: point 2 onto +X
  };
  const Case cases[] = {
      {"plan", {}, kBeamPlan, true},
      {"plan turned 75", {}, PlacedAll(kBeamPlan, 75.0, FPoint(500, 600, 3000)), true},
      {"plan sloped", {}, {{0, 0, 0}, {0, -300, 0}, {6000, 0, 800}}, true},
      {"plan under view angle 90", {1, 90.0}, PlacedAll(kBeamPlan, 30.0, FPoint(1, 2, 3)), true},
      {"elevation", {}, kBeamElevation, false},
      {"elevation turned 75", {}, PlacedAll(kBeamElevation, 75.0, FPoint(-40, 70, 2800)), false},
      {"elevation skewed", {}, {{0, 0, 0}, {100, 50, -600}, {6000, 2000, 300}}, false},
      // Drawn in the view's plane: the view turn stands the drawing's y up
      // (point 1 ends 600 below point 0).
      {"section view", {1, 0.0}, {{0, 0, 0}, {0, -600, 0}, {6000, 0, 0}}, false},
  };
  for (const Case& c : cases) {
    FPointArray local;
    Matrix4d forward, backward;
    BuildBeamFrame(c.view, c.outline, &local, &forward, &backward);
    ASSERT_EQ(local.size(), c.outline.size()) << c.name;
    MemberFramesExpectPoint(local[0], FPoint(0, 0, 0), c.name + " point 0");
    EXPECT_NEAR(local[1].y, 0.0, 1e-5) << c.name;
    EXPECT_LE(local[1].z, 1e-6) << c.name << ": point 1 below the axis";
    if (c.level) {
      MemberFramesExpectPoint(local[2], FPoint(MemberFramesDistance(c.outline[0], c.outline[2]), 0, 0),
                              c.name + " point 2", 1e-5);
    } else {
      // The plane of the first three points is the XZ plane.
      EXPECT_NEAR(local[2].y, 0.0, 1e-5) << c.name;
      EXPECT_LT(local[1].z, 0.0) << c.name;
    }
  }
  // An elevation beam drawn straight lies along X with its underside below.
  FPointArray local;
  Matrix4d forward, backward;
  BuildBeamFrame({}, PlacedAll(kBeamElevation, 75.0, FPoint(-40, 70, 2800)), &local, &forward, &backward);
  MemberFramesExpectPoint(local[1], FPoint(0, 0, -600), "underside", 1e-5);
  MemberFramesExpectPoint(local[2], FPoint(6000, 0, 0), "end", 1e-5);
}

TEST_F(MemberFramesTest, BeamFrameChoosesItsTurnAtAThousandthBelowPointZero) {
  // Point 1 lies sideways and a hair below point 0; the sloped end point
  // shows which turn was taken: the level turn puts it on +X, the other
  // lays the outline's (nearly vertical) plane into XZ with it far off X.
  for (const double drop : {0.0005, 0.001, 0.002}) {
    const FPointArray outline = {{0, 0, 0}, {0, 100, -drop}, {1000, 0, 500}};
    FPointArray local;
    Matrix4d forward, backward;
    BuildBeamFrame({}, outline, &local, &forward, &backward);
    const double length = std::sqrt(1000.0 * 1000.0 + 500.0 * 500.0);
    if (drop <= 0.001) {
      MemberFramesExpectPoint(local[2], FPoint(length, 0, 0), "drop " + std::to_string(drop), 1e-5);
    } else {
      EXPECT_NEAR(local[2].y, 0.0, 1e-6);
      EXPECT_GT(std::fabs(local[2].z), 1000.0) << "drop " << drop;
    }
  }
}

// ---- Both frames: forward, then backward, is the identity ----------------------------

TEST_F(MemberFramesTest, BackwardTakesEveryFramePointBackToTheDrawing) {
  const FPointArray outlines[] = {
      kWallElevation,
      PlacedAll(kWallElevation, 75.0, FPoint(1200, -3400, 800)),
      kBeamPlan,
      PlacedAll(kBeamPlan, -110.0, FPoint(1e5, 2e5, 3000)),
      kBeamElevation,
      PlacedAll(kBeamElevation, 75.0, FPoint(-40, 70, 2800)),
      {{10, 20, 30}, {410, -280, 1230}, {900, 900, 900}, {0, 1, 2}},
      {{0, 0, 0}, {0, 0, 2500}, {100, 0, 0}},
      {{5, 5, 5}, {5, 5, 4.9995}, {-700, 300, 5}},    // point 1 a hair below point 0
      {{0, 0, 0}, {300, 200, 100}, {300, 200, 100}},  // points 1 and 2 together
  };
  const DrawingViewRotation views[] = {{0, 0.0}, {1, 90.0}, {1, 30.0}, {2, 0.0}, {4, -45.0}};
  // A point that is not on any outline goes there and back too.
  const FPoint stray(-1234.5, 678.9, 42.0);

  for (size_t o = 0; o < std::size(outlines); ++o) {
    const FPointArray& outline = outlines[o];
    {
      const std::string what = "member frame, outline " + std::to_string(o);
      FPointArray local;
      Matrix4d forward, backward;
      BuildMemberFrame(outline, &local, &forward, &backward);
      for (size_t i = 0; i < outline.size(); ++i) {
        MemberFramesExpectPoint(Times(outline[i] - outline[0], forward), local[i], what + " forward", 1e-6);
        MemberFramesExpectPoint(Times(local[i], backward), outline[i], what + " backward", 1e-6);
      }
      MemberFramesExpectPoint(Times(Times(stray - outline[0], forward), backward), stray, what + " stray", 1e-6);
    }
    for (const DrawingViewRotation& view : views) {
      const std::string what = "beam frame, outline " + std::to_string(o) + ", view " + std::to_string(view.kind) +
                               "/" + std::to_string(view.angle);
      FPointArray local;
      Matrix4d forward, backward;
      BuildBeamFrame(view, outline, &local, &forward, &backward);
      FPointArray viewed = {stray - outline[0]};
      for (const FPoint& p : outline) viewed.push_back(p - outline[0]);
      Matrix4d viewForward, viewBackward;
      ApplyViewRotation(view, &viewed, &viewForward, &viewBackward);
      for (size_t i = 0; i < outline.size(); ++i) {
        MemberFramesExpectPoint(Times(viewed[i + 1], forward), local[i], what + " forward", 1e-6);
        MemberFramesExpectPoint(Times(local[i], backward), outline[i], what + " backward", 1e-6);
      }
      MemberFramesExpectPoint(Times(Times(viewed[0], forward), backward), stray, what + " stray", 1e-6);
    }
  }
}

TEST_F(MemberFramesTest, ShortOutlinesGetNoFrame) {
  const FPoint p0(100, 200, 300);
  const FPoint p1(400, 600, 300);
  struct Case {
    std::string name;
    bool beam;
    FPointArray outline;
  };
  const Case cases[] = {
      {"member, empty", false, {}},
      {"member, one point", false, {p0}},
      {"beam, empty", true, {}},
      {"beam, two points", true, {p0, p1}},
  };
  for (const Case& c : cases) {
    FPointArray local = {FPoint(9, 9, 9)};  // emptied first
    Matrix4d forward, backward;
    // A view turn would move the points; a short beam outline is not turned.
    if (c.beam) {
      BuildBeamFrame({2, 0.0}, c.outline, &local, &forward, &backward);
    } else {
      BuildMemberFrame(c.outline, &local, &forward, &backward);
    }
    ExpectIdentity(forward, c.name + " forward");
    ExpectIdentity(backward, c.name + " backward");
    ASSERT_EQ(local.size(), c.outline.size()) << c.name;
    for (size_t i = 0; i < local.size(); ++i) MemberFramesExpectPoint(local[i], c.outline[i] - p0, c.name);
  }
}

}  // namespace
