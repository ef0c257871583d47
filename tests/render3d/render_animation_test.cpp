// Camera animations of the 3D window: the key-frame interpolation, the
// fly-to's compressed first stretch, pause and resume, and the view presets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/render_keyframes.h"
#include "platform/clock.h"
#include "render3d/keyframe_camera.h"
#include "tests/render3d/render_wnd_d3d_fixture.h"

namespace {

constexpr float kAnimationTestPi = 3.14159265f;

RenderKeyframeData AnimationTestKey(float x, float directionDegrees, float duration) {
  RenderViewProperty camera;
  camera.eye[0] = x;
  camera.eye[1] = 0;
  camera.eye[2] = -1600;
  camera.direction = directionDegrees * kAnimationTestPi / 180;
  camera.elevation = 0;
  RenderKeyframeData key = KeyframeFromCamera(camera);
  key.duration = duration;
  return key;
}

}  // namespace

TEST(AnimateKeyframesTest, TheCameraMovesBetweenTheKeyFramesAroundTheTime) {
  // Key 1 is reached in 2 s (no duration of its own), key 2 in 4 s more.
  const std::vector<RenderKeyframeData> keys = {AnimationTestKey(0, 170, 0), AnimationTestKey(1000, -170, 0),
                                                AnimationTestKey(3000, -170, 4)};
  struct Case {
    float seconds;
    int reached;
    float x;
    float directionDegrees;
  };
  const Case cases[] = {
      {0, 1, 0, 170},
      // Halfway to key 1 the direction has turned the short way, past 180.
      {1, 1, 500, 180},
      {2, 2, 1000, -170},
      {4, 2, 2000, -170},
      // Past the end the camera stands at the last key frame.
      {6, 3, 3000, -170},
      {60, 3, 3000, -170},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    RenderViewProperty camera;
    EXPECT_EQ(AnimateKeyframes(keys, c.seconds, camera), c.reached);
    EXPECT_NEAR(camera.eye[0], c.x, 0.01);
    const float degrees = camera.direction * 180 / kAnimationTestPi;
    EXPECT_NEAR(std::remainder(degrees - c.directionDegrees, 360.0f), 0, 0.01);
  }
  RenderViewProperty camera;
  EXPECT_EQ(AnimateKeyframes({}, 1, camera), 0);
  EXPECT_EQ(AnimateKeyframes({AnimationTestKey(7, 0, 0)}, 1, camera), 1);
  EXPECT_FLOAT_EQ(camera.eye[0], 7);
}

class RenderAnimationTest : public RenderWndD3DTest {
 protected:
  void SetUp() override {
    RenderWndD3DTest::SetUp();
    SetClock(&clock_);
  }
  void TearDown() override {
    SetClock(nullptr);
    RenderWndD3DTest::TearDown();
  }
  // Timer ticks of `ms` each until `totalMs` passed.
  void Ticks(int ms, int totalMs) {
    for (int passed = 0; passed < totalMs; passed += ms) {
      clock_.Advance(static_cast<uint64_t>(ms));
      window_->OnTimer(1);
    }
  }
  ManualClock clock_;
};

TEST_F(RenderAnimationTest, ALongFlightPassesAllButItsLastSecondInTwoSeconds) {
  struct Case {
    const char* name;
    int key;  // held: 0, Ctrl 0x11, Shift 0x10
    int realMs;
    float animationTime;
  };
  const Case cases[] = {
      {"plain", 0, 2000, 9.0f},
      {"then the last second at normal speed", 0, 2500, 9.5f},
      // Ctrl doubles every step, Shift halves it.
      {"ctrl", 0x11, 1000, 9.0f},
      {"shift", 0x10, 4000, 9.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.keysDown.clear();
    if (c.key) host_.keysDown.push_back(c.key);
    property_->animationKeyframes = {AnimationTestKey(0, 0, 0), AnimationTestKey(10000, 0, 10)};
    property_->animationKind = 3;
    ASSERT_TRUE(window_->PlayAnimation(true));
    // Quarter-second ticks keep the sums exact.
    Ticks(250, c.realMs);
    EXPECT_FLOAT_EQ(window_->AnimationTime(), c.animationTime);
    EXPECT_EQ(window_->Mode(), kNavAnimation);
    window_->StopAnimation();
    EXPECT_EQ(window_->Mode(), kNavIdle);
  }
}

TEST_F(RenderAnimationTest, APlaybackEndsAtItsLastKeyFrameAndAPauseKeepsItsTime) {
  property_->animationKeyframes = {AnimationTestKey(0, 0, 0), AnimationTestKey(1000, 0, 1)};
  property_->animationKind = 3;
  ASSERT_TRUE(window_->PlayAnimation(false));
  Ticks(100, 400);
  EXPECT_EQ(window_->AnimationPosition(), 1);  // on the way to the second
  window_->ToggleAnimation();                  // pause
  EXPECT_EQ(window_->Mode(), kNavIdle);
  const float eye = property_->View().eye[0];
  EXPECT_NEAR(eye, 400, 1);
  Ticks(100, 1000);  // paused: nothing moves
  EXPECT_FLOAT_EQ(property_->View().eye[0], eye);
  window_->ToggleAnimation();  // resume from 0.4 s
  EXPECT_EQ(window_->Mode(), kNavAnimation);
  Ticks(100, 300);
  EXPECT_NEAR(property_->View().eye[0], 700, 1);
  Ticks(100, 1000);
  EXPECT_EQ(window_->Mode(), kNavIdle);
  EXPECT_FLOAT_EQ(property_->View().eye[0], 1000);
  EXPECT_EQ(property_->animationKind, 0);
  EXPECT_EQ(window_->AnimationPosition(), 2);  // at the end
  // A stopped animation shows its start.
  property_->animationKind = 3;
  ASSERT_TRUE(window_->PlayAnimation(false));
  Ticks(100, 300);
  window_->StopAnimation();
  EXPECT_EQ(window_->AnimationPosition(), 0);
}

TEST_F(RenderAnimationTest, ViewPresetsLookAtThePointAtTheTargetDistance) {
  const float half = kAnimationTestPi / 2;
  struct Case {
    int preset;
    float offset[3];  // eye - the point looked at, render coordinates (z negated)
    float direction, elevation;
  };
  const Case cases[] = {
      {1, {0, 0, -1000}, 0, -half}, {2, {0, 0, 1000}, 0, half}, {3, {-1000, 0, 0}, half, 0},
      {4, {1000, 0, 0}, -half, 0},  {5, {0, -1000, 0}, 0, 0},   {6, {0, 1000, 0}, kAnimationTestPi, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    RenderViewProperty& camera = property_->View();
    camera.eye[0] = 100, camera.eye[1] = 200, camera.eye[2] = -1600;
    camera.direction = 0.3f;
    camera.elevation = -0.2f;
    camera.targetDistance = 1000;
    float origin[3], ray[3];
    window_->GetClickedVector({host_.width / 2, host_.height / 2}, origin, ray);
    float point[3];
    for (int i = 0; i < 3; ++i) point[i] = origin[i] + 1000 * ray[i];
    window_->SetViewDirection(c.preset);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera.eye[i] - point[i], c.offset[i], 0.5) << i;
    EXPECT_NEAR(camera.direction, c.direction, 1e-5);
    EXPECT_NEAR(camera.elevation, c.elevation, 1e-5);
    EXPECT_TRUE(CRenderWnd::IsAtPresetDirection(c.preset, camera.direction, camera.elevation));
    // Asked again, the camera already looks that way: nothing moves, also
    // with Shift (no flight starts).
    const float eye[3] = {camera.eye[0], camera.eye[1], camera.eye[2]};
    host_.keysDown = {0x10};
    window_->SetViewDirection(c.preset);
    host_.keysDown.clear();
    EXPECT_EQ(window_->Mode(), kNavIdle);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(camera.eye[i], eye[i]);
  }
  EXPECT_FALSE(CRenderWnd::IsAtPresetDirection(7, 0, 0));
  // With Shift the camera flies there.
  host_.keysDown = {0x10};
  window_->SetViewDirection(1);
  EXPECT_EQ(window_->Mode(), kNavAnimation);
  ASSERT_EQ(property_->animationKeyframes.size(), 2u);
  EXPECT_NEAR(property_->animationKeyframes[1].Elevation(), -half, 1e-4);
}
