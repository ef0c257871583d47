// The camera of the 3D view: its frame against the renderer's view matrix,
// the clicked rays, the initial views and the motion laws.
#include <gtest/gtest.h>

#include <cmath>

#include "document/shading_settings.h"
#include "render3d/layer_reset.h"
#include "render3d/render_property.h"

namespace {

constexpr float kPi = 3.14159265358979f;

struct Vec {
  double x, y, z;
};

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }

Vec Eye(const RenderViewProperty& c) { return {c.eye[0], c.eye[1], c.eye[2]}; }
Vec ViewVector(const RenderViewProperty& c) {
  float eye[3], view[3];
  c.GetPosition(eye, view);
  return {view[0], view[1], view[2]};
}
Vec Target(const RenderViewProperty& c) { return Eye(c) + ViewVector(c) * c.targetDistance; }

// A point in view space by the renderer's view matrix, row vectors:
// T(-eye) · Rz(direction) · Rx(elevation + pi/2), the rotations as the
// Direct3D-shaped layer builds them (Rz rows (c, s, 0), (-s, c, 0), (0, 0, 1);
// Rx rows (1, 0, 0), (0, c, s), (0, -s, c)).
Vec ToView(const RenderViewProperty& c, Vec p) {
  Vec v = p - Eye(c);
  const double cz = std::cos(c.direction), sz = std::sin(c.direction);
  v = {v.x * cz - v.y * sz, v.x * sz + v.y * cz, v.z};
  const double a = c.elevation + kPi / 2;
  const double cx = std::cos(a), sx = std::sin(a);
  return {v.x, v.y * cx - v.z * sx, v.y * sx + v.z * cx};
}
Vec ToViewDirection(const RenderViewProperty& c, Vec d) { return ToView(c, Eye(c) + d); }

class RenderViewPropertyTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRender3dLayer(); }
  void TearDown() override { ResetRender3dLayer(); }
};

const float kAngles[][2] = {{0, 0}, {0.7f, -0.4f}, {-2.5f, 0.9f}, {kPi / 2, -kPi / 2}, {3.0f, 1.2f}};

TEST_F(RenderViewPropertyTest, FrameAgreesWithTheRenderersViewMatrix) {
  for (const auto& a : kAngles) {
    SCOPED_TRACE(testing::Message() << a[0] << " " << a[1]);
    RenderViewProperty c;
    c.direction = a[0];
    c.elevation = a[1];
    c.eye[0] = 100, c.eye[1] = -50, c.eye[2] = 20;
    // The view vector is the view's +z.
    const Vec f = ToViewDirection(c, ViewVector(c));
    EXPECT_NEAR(f.x, 0, 1e-6);
    EXPECT_NEAR(f.y, 0, 1e-6);
    EXPECT_NEAR(f.z, 1, 1e-6);
    // The eye is the origin.
    const Vec o = ToView(c, Eye(c));
    EXPECT_NEAR(Length(o), 0, 1e-9);
    // A level camera sees model up (render -z) as the view's +y.
    if (std::fabs(c.elevation) < 1e-6) {
      const Vec up = ToViewDirection(c, {0, 0, -1});
      EXPECT_NEAR(up.y, 1, 1e-6);
    }
  }
}

TEST_F(RenderViewPropertyTest, AnglesFollowTheirConventions) {
  RenderViewProperty c;
  c.direction = kPi / 2;  // toward +x
  Vec v = ViewVector(c);
  EXPECT_NEAR(v.x, 1, 1e-6);
  c.direction = 0;
  c.elevation = 0.5f;  // looking up: model z grows, render z falls
  v = ViewVector(c);
  EXPECT_NEAR(v.z, -std::sin(0.5), 1e-6);
}

TEST_F(RenderViewPropertyTest, ClickedVectorsSpanTheFieldOfView) {
  RenderViewProperty::s_fFovY = 60.0f;
  for (const auto& a : kAngles) {
    SCOPED_TRACE(testing::Message() << a[0] << " " << a[1]);
    RenderViewProperty c;
    c.direction = a[0];
    c.elevation = a[1];
    c.eye[2] = -1600;
    float origin[3], ray[3];
    c.GetClickedVector(0, 0, 1.5f, origin, ray);
    const Vec centre{ray[0], ray[1], ray[2]};
    EXPECT_NEAR(Length(centre - ViewVector(c)), 0, 1e-6);
    EXPECT_EQ(origin[2], -1600);

    // The corners: in view space at x/z = tan(30 deg) * aspect and
    // y/z = tan(30 deg), y up, x to the right.
    const float t = std::tan(30.0f * kPi / 180);
    for (const auto& corner : {std::pair{1.0f, 1.0f}, std::pair{-1.0f, 0.5f}}) {
      c.GetClickedVector(corner.first, corner.second, 1.5f, origin, ray);
      EXPECT_NEAR(Length({ray[0], ray[1], ray[2]}), 1, 1e-6);
      const Vec v = ToViewDirection(c, {ray[0], ray[1], ray[2]});
      ASSERT_GT(v.z, 0);
      EXPECT_NEAR(v.x / v.z, corner.first * t * 1.5, 1e-5);
      EXPECT_NEAR(v.y / v.z, corner.second * t, 1e-5);
    }
  }
}

TEST_F(RenderViewPropertyTest, InitViewShowsTheWholeBox) {
  struct Case {
    float minimum[3];
    float maximum[3];
    float direction;
    float elevation;
    float fov;
    float aspect;  // window width / height
  };
  const Case cases[] = {
      {{0, 0, -3000}, {20000, 10000, 0}, 0, -0.21816617f, 45, 1},
      {{-500, -500, -500}, {500, 500, 500}, 1.0f, 0, 30, 1},
      {{0, 0, 0}, {100000, 10, 10}, -2.0f, -1.2f, 60, 1},
      {{5, 5, 5}, {5, 5, 5}, 0.3f, 0.2f, 45, 1},  // a point
      // A window twice as tall as wide, and one twice as wide as tall.
      {{0, 0, -3000}, {20000, 10000, 0}, 0, -0.21816617f, 45, 0.5f},
      {{-500, -500, -500}, {500, 500, 500}, 1.0f, 0, 30, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.maximum[0] << " " << k.elevation);
    RenderViewProperty::s_fFovY = k.fov;
    RenderViewProperty c;
    c.direction = k.direction;
    c.InitView(k.minimum, k.maximum, k.elevation, k.aspect);
    EXPECT_FLOAT_EQ(c.elevation, k.elevation);
    EXPECT_FLOAT_EQ(c.direction, k.direction);
    // It looks at the box's centre from the target distance.
    const Vec centre{(k.minimum[0] + k.maximum[0]) / 2.0, (k.minimum[1] + k.maximum[1]) / 2.0,
                     (k.minimum[2] + k.maximum[2]) / 2.0};
    EXPECT_LT(Length(Target(c) - centre), 1e-3 * c.targetDistance);
    // Every corner inside the field of view of the window, both ways.
    const double t = std::tan(k.fov / 2 * kPi / 180);
    for (int corner = 0; corner < 8; ++corner) {
      const Vec p{(corner & 1) ? k.maximum[0] : k.minimum[0], (corner & 2) ? k.maximum[1] : k.minimum[1],
                  (corner & 4) ? k.maximum[2] : k.minimum[2]};
      const Vec v = ToView(c, p);
      ASSERT_GT(v.z, RenderViewProperty::s_fZN);
      EXPECT_LE(std::fabs(v.y / v.z), t + 1e-6) << corner;
      EXPECT_LE(std::fabs(v.x / v.z), t * k.aspect + 1e-6) << corner;
    }
  }
}

TEST_F(RenderViewPropertyTest, InitViewIgnoresAnEmptyBox) {
  RenderViewProperty c;
  const float minimum[3] = {1, 0, 0}, maximum[3] = {0, 1, 1};
  c.InitView(minimum, maximum, -0.5f);
  EXPECT_EQ(c.elevation, 0);
  EXPECT_EQ(c.eye[2], -1600);
}

TEST_F(RenderViewPropertyTest, PlanNavigationStartsLookingDownOnTheCentre) {
  RenderViewProperty c;
  c.direction = 1.0f;
  const float minimum[3] = {0, 0, -100}, maximum[3] = {1000, 2000, 0};
  c.InitNaviView(minimum, maximum);
  EXPECT_EQ(c.naviViewInitialised, 1);
  EXPECT_EQ(c.direction, 0);
  const Vec v = ViewVector(c);
  EXPECT_NEAR(v.z, 1, 1e-6);  // model down
  EXPECT_NEAR(c.eye[0], 500, 1e-2);
  EXPECT_NEAR(c.eye[1], 1000, 1e-2);
  EXPECT_LT(c.eye[2], -100);  // above the box
}

// Orbiting keeps the target and the distance to it, whatever drives it.
TEST_F(RenderViewPropertyTest, OrbitKeepsTheDistanceToTheTarget) {
  struct Case {
    const char* what;
    int type;
    int fixedCheck;
    void (*move)(RenderViewProperty&);
  };
  const Case cases[] = {
      {"examine left drag", -1, 0, [](RenderViewProperty& c) { c.OnLButton(0, 0, 40, 25, 0.5f); }},
      {"walk shift right drag", 0, 0, [](RenderViewProperty& c) { c.OnRButton(1, 1, -60, 30, 0.3f); }},
      {"walk shift right immediate", 1, 0, [](RenderViewProperty& c) { c.OnRButton(1, 0, 17, -9); }},
      {"fixed check left drag", 0, 1, [](RenderViewProperty& c) { c.OnLButton(0, 0, 80, -40, 0.2f); }},
      {"fixed check left immediate", 0, 1, [](RenderViewProperty& c) { c.OnLButton(0, 0, 5, 5); }},
      {"examine arrows", -1, 0, [](RenderViewProperty& c) { c.OnArrowKey(1 | 4, 0, 0, 0.4f); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RenderProperty::s_bFixedCheckOperation = k.fixedCheck;
    RenderViewProperty c;
    c.navigationType = k.type;
    c.eye[0] = 300, c.eye[1] = -2000, c.eye[2] = -1500;
    c.direction = 0.2f;
    c.elevation = -0.3f;
    c.targetDistance = 5000;
    const Vec target = Target(c);
    const float d0 = c.direction, e0 = c.elevation;
    k.move(c);
    EXPECT_TRUE(c.direction != d0 || c.elevation != e0);
    EXPECT_NEAR(Length(Target(c) - target), 0, 0.05);
    EXPECT_NEAR(Length(target - Eye(c)), 5000, 0.05);
    EXPECT_FLOAT_EQ(c.targetDistance, 5000);
  }
}

TEST_F(RenderViewPropertyTest, WalkMovesLevelAndTurns) {
  RenderViewProperty c;
  c.elevation = -0.5f;  // looking down: the walk stays level
  c.targetDistance = 4000;
  c.OnLButton(0, 0, 0, 50, 0.1f);  // half the rate for 0.1 s
  EXPECT_NEAR(c.eye[1], 0.5 * 0.1 * 4000, 1e-3);
  EXPECT_EQ(c.eye[2], -1600);
  EXPECT_EQ(c.direction, 0);

  // Ctrl doubles; dx turns to the right (toward +x).
  RenderViewProperty d;
  d.OnLButton(0, 1, 100, 0, 0.5f);
  EXPECT_NEAR(d.direction, 2 * kPi / 4 * 0.5f, 1e-6);
}

TEST_F(RenderViewPropertyTest, WheelStepsAreShareOfTheTargetDistance) {
  RenderViewProperty c;
  c.targetDistance = 5000;
  const Vec target = Target(c);
  c.OnWheel(0, 0, 1);
  EXPECT_FLOAT_EQ(c.targetDistance, 4000);
  EXPECT_NEAR(Length(Target(c) - target), 0, 1e-3);
  c.OnWheel(0, 1, -1);  // Ctrl: two fifths back
  EXPECT_FLOAT_EQ(c.targetDistance, 5600);

  // The examine type zooms about the target.
  RenderViewProperty e;
  e.navigationType = -1;
  e.targetDistance = 1000;
  const Vec t = Target(e);
  e.OnWheel(0, 0, 2);
  EXPECT_NEAR(e.targetDistance, 640, 1e-3);
  EXPECT_NEAR(Length(Target(e) - t), 0, 1e-3);

  // The distance keeps a least value; the eye walks on past the target.
  RenderViewProperty n;
  n.targetDistance = 110;
  n.OnWheel(0, 0, 1);
  EXPECT_FLOAT_EQ(n.targetDistance, 100);
}

TEST_F(RenderViewPropertyTest, LimitsOfElevationAndHeight) {
  RenderViewProperty c;
  c.OnPageKey(1, 0, 0, 10.0f);  // look up for ten seconds
  EXPECT_FLOAT_EQ(c.elevation, kPi / 2);
  ShadingSettings settings;
  settings.maxViewHeight = 2000;
  c.settings = &settings;
  c.OnArrowKey(1, 1, 0, 10.0f);  // Shift: rise
  EXPECT_FLOAT_EQ(c.eye[2], -2000);
}

TEST_F(RenderViewPropertyTest, PlanNavigationClickSetsTheAzimuth) {
  RenderViewProperty c;
  c.navigationType = 2;
  c.OnLButton(0, 0, 10, 0);  // to the right of the click: toward +x
  EXPECT_NEAR(c.direction, kPi / 2, 1e-6);
  c.OnLButton(0, 0, 0, -10);  // below: toward -y
  EXPECT_NEAR(std::fabs(c.direction), kPi, 1e-6);
}

TEST_F(RenderViewPropertyTest, ChangeModeKeepsTheCamera) {
  RenderViewProperty c;
  c.eye[0] = 12;
  c.direction = 0.4f;
  c.dragVectorFlags[0] = 1;
  c.ChangeMode(-1);
  EXPECT_EQ(c.navigationType, -1);
  EXPECT_EQ(c.eye[0], 12);
  EXPECT_EQ(c.direction, 0.4f);
  EXPECT_EQ(c.dragVectorFlags[0], 0);
}

}  // namespace
