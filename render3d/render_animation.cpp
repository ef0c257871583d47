// Camera animations of the 3D window: key-frame playback and fly-to (also
// while a video is recorded), pause and resume, and the view presets.
#include <cmath>

#include "document/render_keyframes.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "render3d/keyframe_camera.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd.h"

namespace {

constexpr int kAnimationVkShift = 0x10, kAnimationVkControl = 0x11;
constexpr float kAnimationPi = 3.14159265f;
// Seconds a preset's fly-to takes.
constexpr float kPresetFlightSeconds = 2.0f;
// Seconds a double-click's turn or levelling takes.
constexpr float kAnimationTransitionSeconds = 1.0f;
// 45 degrees.
constexpr double kAnimationPresetStep = 0.7853982;

// The tolerance is absolute and angles are not wrapped, so -pi does not match pi.
bool AnimationNear(float a, float b) { return std::fabs(a - b) < 0.001f; }

}  // namespace

// While an animation runs, this only restarts its clock, on whatever key frames the property now
// holds, and does not ask for video output again. Otherwise a refused video still enters the mode:
// the next AnimationTick sees the flag, marks the animation as finished and ends it, while the
// caller gets false.
bool CRenderWnd::PlayAnimation(bool flyTo) {
  m_flyTo = flyTo;
  if (m_mode == kNavAnimation) {
    m_animationTime = 0;
    return true;
  }
  m_videoRefused = false;
  if (!VideoOutput(flyTo)) m_videoRefused = true;
  if (!SetMode(kNavAnimation, true)) return false;
  return !m_videoRefused;
}

void CRenderWnd::ToggleAnimation() {
  if (m_mode == kNavAnimation) {
    // Read before EndMode and written to m_pausedTime after it, so the saved time does not depend
    // on what ending the mode does to either field. A pause at time 0 is kept as a tiny positive
    // value, which tells it from no pause.
    const float time = m_animationTime;
    EndMode(kNavAnimation, true);
    m_pausedTime = time > 0 ? time : 1e-6f;
    return;
  }
  // Resuming bypasses PlayAnimation, so no video output is requested. The time is taken before
  // SetMode and put back after it.
  const float resumeAt = m_pausedTime;
  if (!SetMode(kNavAnimation, true)) return;
  m_animationTime = resumeAt;
  if (m_property) m_property->animationKind = 3;
}

void CRenderWnd::AnimationTick() {
  const int count = static_cast<int>(m_property->animationKeyframes.size());
  if (m_videoRefused || m_property->animationKind == 0) {
    // Reports the position of a completed run, although no frame was played.
    if (m_videoRefused) m_animationPosition = count;
    EndMode(kNavAnimation);
    return;
  }
  float dt = ElapsedSeconds();
  if (dt < 0) return;  // a video's frame interval has not passed yet
  if (m_flyTo && count >= 2) {
    // A long flight passes all but its last second in 2 seconds.
    const float duration = m_property->animationKeyframes[1].duration;
    // A 9 second flight runs at (9 - 1) / 2 = 4 times the speed until 1 second is left, then at
    // normal speed, about 3 seconds in all. At a duration of 3 the factor would be 1, so the speed
    // has no jump at that limit.
    if (duration > 3.0f && duration - m_animationTime > 1.0f) dt *= (duration - 1.0f) / 2.0f;
  }
  // Control wins when both keys are down, and either factor multiplies the fly-to speed-up above.
  if (m_host && m_host->IsKeyDown(kAnimationVkControl)) {
    dt *= 2.0f;
  } else if (m_host && m_host->IsKeyDown(kAnimationVkShift)) {
    dt *= 0.5f;
  }
  m_animationTime += dt;
  if (IsDebugMode()) MBarAddText("%f\r\n", static_cast<double>(m_animationTime));
  // The answer also decides the end: 1 to count - 1 means still under way, count means arrived,
  // and 0 means there were no key frames.
  const int reached = AnimateKeyframes(m_property->animationKeyframes, m_animationTime, m_property->View());
  m_animationPosition = reached;
  PostRedraw();
  if (reached < 1 || reached >= count) {
    // A recording ends with the view the animation reached: its frame goes
    // into the video before the video is closed.
    if (m_videoMode) Render();
    EndMode(kNavAnimation);
  }
}

// Compares angles only. A camera that already looks the right way counts as being at the preset
// wherever its eye stands, and SetViewDirection then leaves it alone.
bool CRenderWnd::IsAtPresetDirection(int preset, float direction, float elevation) {
  switch (preset) {
    case 1:
      return AnimationNear(direction, 0) && AnimationNear(elevation, -kAnimationPi / 2);
    case 2:
      return AnimationNear(direction, 0) && AnimationNear(elevation, kAnimationPi / 2);
    case 3:
      return AnimationNear(direction, kAnimationPi / 2) && AnimationNear(elevation, 0);
    case 4:
      return AnimationNear(direction, -kAnimationPi / 2) && AnimationNear(elevation, 0);
    case 5:
      return AnimationNear(direction, 0) && AnimationNear(elevation, 0);
    case 6:
      return AnimationNear(direction, kAnimationPi) && AnimationNear(elevation, 0);
    default:
      return false;
  }
}

// Builds the wanted view in a scratch camera, then either jumps there or, with Shift held, flies
// there from the current view.
void CRenderWnd::SetViewDirection(int preset) {
  if (!m_property || preset < 1) return;
  RenderViewProperty& camera = m_property->View();
  if (IsAtPresetDirection(preset, camera.direction, camera.elevation)) return;
  RenderKeyframeData target;
  // The six presets: the camera's own angles (a key frame's direction
  // vector loses the direction when looking straight up or down).
  RenderViewProperty preset6;
  if (preset >= 7) {
    GetStoredKeyframe(m_document, preset == 7 ? 0 : preset - 8, &target);
    ApplyKeyframe(target, preset6);
  } else {
    // The point looked at: the target distance along the ray through the
    // client centre (render coordinates, z negated).
    int l = 0, t = 0, r = 0, b = 0;
    if (m_host) m_host->ClientRect(&l, &t, &r, &b);
    float origin[3] = {}, ray[3] = {};
    GetClickedVector({(l + r) / 2, (t + b) / 2}, origin, ray);
    const float d = camera.targetDistance;
    float* eye = preset6.eye;
    // The eye first takes the looked-at point itself; the switch then backs it off by d against
    // the new view direction, which keeps that point in the centre. For preset 3, a point at x =
    // 100 with d = 20 puts the eye at x = 80, looking along +x.
    for (int i = 0; i < 3; ++i) eye[i] = origin[i] + d * ray[i];
    preset6.direction = 0;
    preset6.elevation = 0;
    switch (preset) {
      case 1:  // from above: model up is -z here
        // Elevation counts upwards in the model while the eye's z counts downwards, so a view from
        // above has a smaller z and a negative elevation.
        eye[2] -= d;
        preset6.elevation = -kAnimationPi / 2;
        break;
      case 2:
        eye[2] += d;
        preset6.elevation = kAnimationPi / 2;
        break;
      case 3:
        eye[0] -= d;
        preset6.direction = kAnimationPi / 2;
        break;
      case 4:
        eye[0] += d;
        preset6.direction = -kAnimationPi / 2;
        break;
      case 5:
        eye[1] -= d;
        break;
      default:  // 6
        eye[1] += d;
        preset6.direction = kAnimationPi;
        break;
    }
    target = KeyframeFromCamera(preset6);
  }
  if (m_host && m_host->IsKeyDown(kAnimationVkShift)) {
    // A stored key frame keeps its own positive duration. Shift also halves the speed in
    // AnimationTick, so holding it through a 2 second flight makes that take 4.
    if (target.duration <= 0) target.duration = kPresetFlightSeconds;
    m_property->animationKeyframes = {KeyframeFromCamera(camera), target};
    // Must be set before playback, since AnimationTick ends the mode at once when the kind is 0.
    m_property->animationKind = 3;
    PlayAnimation(true);
    return;
  }
  // Only eye and angles are taken over; the scratch camera's other settings are defaults and must
  // not reach the view.
  camera.eye[0] = preset6.eye[0];
  camera.eye[1] = preset6.eye[1];
  camera.eye[2] = preset6.eye[2];
  camera.direction = preset6.direction;
  camera.elevation = preset6.elevation;
  PostRedraw();
}

// Snaps to the nearest multiple of 45 degrees: 1.0 is 1.27 steps and becomes 0.785.
float RoundViewDirection(float direction) {
  return static_cast<float>(std::round(direction / kAnimationPresetStep) * kAnimationPresetStep);
}

void CRenderWnd::PlayTransition(const std::vector<RenderKeyframeData>& keyframes) {
  m_property->animationKeyframes = keyframes;
  // Needed when the mode is not running yet, because PlayAnimation itself zeroes the time only for
  // a running animation.
  m_animationTime = 0;
  m_property->animationKind = 2;
  PlayAnimation(false);
}

void CRenderWnd::InitViewOnce(float elevation) {
  if (!m_property) return;
  RenderViewProperty& camera = m_property->View();
  // Later calls leave the view alone, so what the user has navigated to is kept.
  if (camera.viewInitialised) return;
  float minimum[3] = {}, maximum[3] = {};
  GetAreaMinMax(minimum, maximum);
  camera.InitView(minimum, maximum, elevation, m_property->aspect);
  camera.viewInitialised = 1;
}

void CRenderWnd::OnLButtonDblClk(uint32_t, RenderPoint) {
  if (!m_property || m_mode != kNavIdle) return;
  RenderViewProperty& camera = m_property->View();
  if (camera.navigationType == 2) {
    float minimum[3] = {}, maximum[3] = {};
    GetAreaMinMax(minimum, maximum);
    camera.InitNaviView(minimum, maximum, m_property->aspect);
    PostRedraw();
    return;
  }
  if (camera.elevation == 0) return;
  // Taken before the elevation is changed, as both key frames are read from the same camera. The
  // camera then already holds the level view, and playback moves it back to the start and turns it
  // from there.
  const RenderKeyframeData from = KeyframeFromCamera(camera);
  camera.elevation = 0;
  RenderKeyframeData to = KeyframeFromCamera(camera);
  to.duration = kAnimationTransitionSeconds;
  PlayTransition({from, to});
}

void CRenderWnd::OnRButtonDblClk(uint32_t, RenderPoint) {
  if (!m_property || m_mode != kNavIdle) return;
  RenderViewProperty& camera = m_property->View();
  const float rounded = RoundViewDirection(camera.direction);
  if (rounded == camera.direction) return;
  const RenderKeyframeData from = KeyframeFromCamera(camera);
  camera.direction = rounded;
  // This navigation type takes the rounded direction at once, without a transition.
  if (camera.navigationType == 2) {
    PostRedraw();
    return;
  }
  RenderKeyframeData to = KeyframeFromCamera(camera);
  to.duration = kAnimationTransitionSeconds;
  PlayTransition({from, to});
}
