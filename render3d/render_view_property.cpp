// The camera of a 3D view: how drags, the wheel and keys move it.
//
// The camera is an eye, a direction (0 toward +y, pi/2 toward +x) and an
// elevation (positive looks up), in render coordinates (z is the negated
// model z, so "up" is -z), and a target point at targetDistance along the
// view. Its frame, consistent with the renderer's view matrix
// T(-eye)·Rz(direction)·Rx(elevation+pi/2):
//   forward f = (sin d cos e, cos d cos e, -sin e)
//   right   r = (cos d, -sin d, 0)
//   up      u = (-sin d sin e, -cos d sin e, -cos e)
//
// Timed calls (seconds > 0, from the window's 10 ms timer) take the drag
// offset as a speed: the camera moves or turns at a rate proportional to
// how far the pointer is from the drag start (beyond the window's dead
// zone). Immediate calls (seconds 0) move by the pointer's motion since the
// last call, as if the scene were held by the pointer. Distances scale with
// the target distance, so a building and a room feel alike. Ctrl doubles
// every motion; Shift switches to the alternative motion the status texts
// name (zoom, orbit, pan).
#include <algorithm>
#include <cmath>

#include "document/shading_settings.h"
#include "render3d/render_property.h"

namespace {

constexpr float kViewPi = 3.14159265358979f;
constexpr float kViewHalfPi = kViewPi / 2;

// Pointer offsets in pixels at which a timed drive reaches its base rate.
constexpr float kRatePixels = 100.0f;
// Turning rate of a timed drive at kRatePixels: 45 degrees a second.
constexpr float kTurnRate = kViewPi / 4;
// Moving rate of a timed drive at kRatePixels: the target distance a second.
constexpr float kMoveRate = 1.0f;
// Keys: turning 45 degrees a second, moving half the target distance a
// second.
constexpr float kKeyTurnRate = kViewPi / 4;
constexpr float kKeyMoveRate = 0.5f;
// Immediate drags: a quarter of a degree per pixel; the pan moves the
// target plane by one pixel of a 600-pixel-high view per pixel.
constexpr float kPixelTurn = kViewPi / 720;
constexpr float kPixelViewHeight = 600.0f;
// A wheel notch moves a fifth of the target distance.
constexpr float kWheelStep = 0.2f;
// The target distance never falls below this (model units, mm).
constexpr float kMinTargetDistance = 100.0f;

struct Frame {
  float f[3];
  float r[3];
  float u[3];
};

Frame CameraFrame(float direction, float elevation) {
  const float sd = std::sin(direction), cd = std::cos(direction);
  const float se = std::sin(elevation), ce = std::cos(elevation);
  return {{sd * ce, cd * ce, -se}, {cd, -sd, 0.0f}, {-sd * se, -cd * se, -ce}};
}

float WrapAngle(float a) {
  while (a > kViewPi) a -= 2 * kViewPi;
  while (a <= -kViewPi) a += 2 * kViewPi;
  return a;
}

float ClampElevation(float e) { return std::clamp(e, -kViewHalfPi, kViewHalfPi); }

float Speed(int ctrl) { return ctrl ? 2.0f : 1.0f; }

void AddScaled(float eye[3], const float v[3], float s) {
  for (int i = 0; i < 3; ++i) eye[i] += v[i] * s;
}

}  // namespace

// ---- Camera primitives ---------------------------------------------------------

namespace {

// Moves the eye (render coordinates) along a vector, the target with it.
void Move(RenderViewProperty& c, const float v[3], float amount) { AddScaled(c.eye, v, amount); }

// The horizontal forward direction.
void LevelForward(const RenderViewProperty& c, float out[3]) {
  out[0] = std::sin(c.direction);
  out[1] = std::cos(c.direction);
  out[2] = 0.0f;
}

// Turns the camera about the target point: the eye stays targetDistance
// from it.
void Orbit(RenderViewProperty& c, float dDirection, float dElevation) {
  const Frame before = CameraFrame(c.direction, c.elevation);
  float target[3] = {c.eye[0], c.eye[1], c.eye[2]};
  AddScaled(target, before.f, c.targetDistance);
  c.direction = WrapAngle(c.direction + dDirection);
  c.elevation = ClampElevation(c.elevation + dElevation);
  const Frame after = CameraFrame(c.direction, c.elevation);
  for (int i = 0; i < 3; ++i) c.eye[i] = target[i] - after.f[i] * c.targetDistance;
}

// Moves along the view toward the target; the target stays put until the
// least target distance, then moves on with the eye.
void Approach(RenderViewProperty& c, float amount) {
  const Frame fr = CameraFrame(c.direction, c.elevation);
  Move(c, fr.f, amount);
  c.targetDistance = std::max(c.targetDistance - amount, kMinTargetDistance);
}

// The eye stays at or below the highest eye height of the navigation
// (render z is the negated height).
void LimitHeight(RenderViewProperty& c) {
  const float highest = static_cast<float>(c.settings ? c.settings->maxViewHeight : ShadingSettings{}.maxViewHeight);
  if (highest > 0 && -c.eye[2] > highest) c.eye[2] = -highest;
}

// One pixel of an immediate pan at the target distance.
float PixelPan(const RenderViewProperty& c) {
  const float halfFov = RenderViewProperty::s_fFovY * kViewPi / 360.0f;
  return 2.0f * c.targetDistance * std::tan(halfFov) / kPixelViewHeight;
}

void MarkDragging(RenderViewProperty& c, int dx, int dy) {
  c.dragVectorFlags[0] = dx != 0;
  c.dragVectorFlags[1] = dy != 0;
}

}  // namespace

void RenderViewProperty::GetPosition(float eyeOut[3], float viewVector[3]) const {
  const Frame fr = CameraFrame(direction, elevation);
  for (int i = 0; i < 3; ++i) {
    eyeOut[i] = eye[i];
    viewVector[i] = fr.f[i];
  }
}

void RenderViewProperty::GetClickedVector(float nx, float ny, float aspect, float origin[3],
                                          float rayDirection[3]) const {
  const Frame fr = CameraFrame(direction, elevation);
  const float t = std::tan(s_fFovY * kViewPi / 360.0f);
  const float a = aspect > 0 ? aspect : 1.0f;
  float v[3];
  for (int i = 0; i < 3; ++i) v[i] = fr.f[i] + nx * t * a * fr.r[i] + ny * t * fr.u[i];
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; i < 3; ++i) {
    origin[i] = eye[i];
    rayDirection[i] = v[i] / length;
  }
}

// Left button. Timed: walk (dy forward along the level view, dx turns), with
// Shift approach along the view; examine (-1): orbit, Shift approach; plan
// navigation (2): dy forward, dx turns, Shift approach; with the fixed check
// operation: orbit. Immediate: plan navigation (and examine) take (dx, dy)
// as the offset from the click and turn the view to it (the azimuth);
// otherwise (the fixed check operation) the camera orbits by the motion.
void RenderViewProperty::OnLButton(int shift, int ctrl, int dx, int dy, float seconds) {
  const float k = Speed(ctrl);
  if (seconds <= 0) {
    if (navigationType == 2 || navigationType == -1) {
      if (dx != 0 || dy != 0) direction = WrapAngle(std::atan2(static_cast<float>(dx), static_cast<float>(dy)));
    } else {
      Orbit(*this, -dx * kPixelTurn * k, dy * kPixelTurn * k);
    }
    LimitHeight(*this);
    return;
  }
  MarkDragging(*this, dx, dy);
  const float sx = dx / kRatePixels * seconds * k;
  const float sy = dy / kRatePixels * seconds * k;
  if (s_bFixedCheckOperation || navigationType == -1) {
    if (navigationType == -1 && shift) {
      Approach(*this, sy * kMoveRate * targetDistance);
    } else {
      Orbit(*this, -sx * kTurnRate, sy * kTurnRate);
    }
  } else if (shift) {
    Approach(*this, sy * kMoveRate * targetDistance);
    direction = WrapAngle(direction + sx * kTurnRate);
  } else {
    float level[3];
    LevelForward(*this, level);
    Move(*this, level, sy * kMoveRate * targetDistance);
    direction = WrapAngle(direction + sx * kTurnRate);
  }
  LimitHeight(*this);
}

// Right button. Timed: walk and viewpoint pan (dx sideways, dy up and
// down), with Shift orbit; examine and plan navigation scroll (pan); with
// the fixed check operation pan. Immediate (Shift held in walk): orbit by
// the motion; otherwise the scene follows the pointer.
void RenderViewProperty::OnRButton(int shift, int ctrl, int dx, int dy, float seconds) {
  const float k = Speed(ctrl);
  const Frame fr = CameraFrame(direction, elevation);
  if (seconds <= 0) {
    if (shift && !s_bFixedCheckOperation && (navigationType == 0 || navigationType == 1)) {
      Orbit(*this, -dx * kPixelTurn * k, dy * kPixelTurn * k);
    } else {
      const float p = PixelPan(*this) * k;
      Move(*this, fr.r, -dx * p);
      Move(*this, fr.u, -dy * p);
    }
    LimitHeight(*this);
    return;
  }
  MarkDragging(*this, dx, dy);
  const float sx = dx / kRatePixels * seconds * k;
  const float sy = dy / kRatePixels * seconds * k;
  if (shift && !s_bFixedCheckOperation && (navigationType == 0 || navigationType == 1)) {
    Orbit(*this, -sx * kTurnRate, sy * kTurnRate);
  } else if (navigationType == 2) {
    // Plan scroll: across and along the level view.
    float level[3];
    LevelForward(*this, level);
    Move(*this, fr.r, sx * kMoveRate * targetDistance);
    Move(*this, level, sy * kMoveRate * targetDistance);
  } else {
    Move(*this, fr.r, sx * kMoveRate * targetDistance);
    Move(*this, fr.u, sy * kMoveRate * targetDistance);
  }
  LimitHeight(*this);
}

// Middle button (immediate): the scene follows the pointer in the view
// plane; with Shift dy approaches. Timed: a pan drive.
void RenderViewProperty::OnMButton(int shift, int ctrl, int dx, int dy, float seconds) {
  const float k = Speed(ctrl);
  const Frame fr = CameraFrame(direction, elevation);
  if (seconds > 0) {
    MarkDragging(*this, dx, dy);
    const float sx = dx / kRatePixels * seconds * k * kMoveRate * targetDistance;
    const float sy = dy / kRatePixels * seconds * k * kMoveRate * targetDistance;
    Move(*this, fr.r, sx);
    Move(*this, fr.u, sy);
  } else {
    const float p = PixelPan(*this) * k;
    if (shift) {
      Approach(*this, dy * p);
    } else {
      Move(*this, fr.r, -dx * p);
      Move(*this, fr.u, -dy * p);
    }
  }
  LimitHeight(*this);
}

// A notch forward moves a fifth of the target distance toward the target
// (Ctrl: two fifths, Shift: a tenth). The examine type zooms about the
// target instead: the distance shrinks by that share, the target stays.
void RenderViewProperty::OnWheel(int shift, int ctrl, int notches) {
  if (notches == 0) return;
  float share = kWheelStep * Speed(ctrl) * (shift ? 0.5f : 1.0f);
  share = std::min(share, 0.9f);
  if (navigationType == -1) {
    const Frame fr = CameraFrame(direction, elevation);
    float target[3] = {eye[0], eye[1], eye[2]};
    AddScaled(target, fr.f, targetDistance);
    const float factor = std::pow(1.0f - share, static_cast<float>(notches));
    targetDistance = std::max(targetDistance * factor, kMinTargetDistance);
    for (int i = 0; i < 3; ++i) eye[i] = target[i] - fr.f[i] * targetDistance;
  } else {
    Approach(*this, share * targetDistance * static_cast<float>(notches));
  }
  LimitHeight(*this);
}

// Arrow keys. Walk and viewpoint: up and down walk along the level view,
// left and right turn; with Shift they pan (up and down rise and sink).
// Examine: orbit. Plan navigation: scroll.
void RenderViewProperty::OnArrowKey(int bits, int shift, int ctrl, float seconds) {
  if (seconds <= 0) return;
  const float k = Speed(ctrl) * seconds;
  const int along = (bits & 1) ? 1 : (bits & 2) ? -1 : 0;
  const int across = (bits & 4) ? 1 : (bits & 8) ? -1 : 0;
  const Frame fr = CameraFrame(direction, elevation);
  float level[3];
  LevelForward(*this, level);
  const float move = kKeyMoveRate * targetDistance * k;
  if (navigationType == -1) {
    Orbit(*this, -across * kKeyTurnRate * k, along * kKeyTurnRate * k);
  } else if (navigationType == 2) {
    Move(*this, fr.r, across * move);
    Move(*this, level, along * move);
  } else if (shift) {
    Move(*this, fr.r, across * move);
    const float up[3] = {0.0f, 0.0f, -1.0f};
    Move(*this, up, along * move);
  } else {
    Move(*this, level, along * move);
    direction = WrapAngle(direction + across * kKeyTurnRate * k);
  }
  LimitHeight(*this);
}

// Page Up / Page Down. Walk and viewpoint: look up and down; with Shift
// approach and back away. Examine and plan navigation: zoom about the
// target.
void RenderViewProperty::OnPageKey(int key, int shift, int ctrl, float seconds) {
  if (seconds <= 0 || (key != 1 && key != 2)) return;
  const float sign = key == 1 ? 1.0f : -1.0f;
  const float k = Speed(ctrl) * seconds;
  if (navigationType == -1 || navigationType == 2) {
    const Frame fr = CameraFrame(direction, elevation);
    float target[3] = {eye[0], eye[1], eye[2]};
    AddScaled(target, fr.f, targetDistance);
    targetDistance = std::max(targetDistance * std::exp(-sign * kKeyMoveRate * k), kMinTargetDistance);
    for (int i = 0; i < 3; ++i) eye[i] = target[i] - fr.f[i] * targetDistance;
  } else if (shift) {
    Approach(*this, sign * kKeyMoveRate * targetDistance * k);
  } else {
    elevation = ClampElevation(elevation + sign * kKeyTurnRate * k);
  }
  LimitHeight(*this);
}

// The eye looks at the box's centre at the elevation along the current
// direction, far enough that the box's bounding sphere fits the vertical
// field of view (and so the whole view of a window at least as wide as it
// is high).
void RenderViewProperty::InitView(const float minimum[3], const float maximum[3], float elevationRadians,
                                  float aspect) {
  float centre[3], radius2 = 0;
  for (int i = 0; i < 3; ++i) {
    if (!(minimum[i] <= maximum[i])) return;
    centre[i] = (minimum[i] + maximum[i]) / 2;
    const float h = (maximum[i] - minimum[i]) / 2;
    radius2 += h * h;
  }
  const float radius = std::max(std::sqrt(radius2), kMinTargetDistance);
  // The narrower of the two fields of view decides: a window taller than it
  // is wide sees less across than up and down.
  const float halfFovY = s_fFovY * kViewPi / 360.0f;
  const float halfFovX = std::atan(std::tan(halfFovY) * (aspect > 0 ? aspect : 1.0f));
  const float distance = radius / std::sin(std::min(halfFovY, halfFovX));
  elevation = ClampElevation(elevationRadians);
  targetDistance = distance;
  const Frame fr = CameraFrame(direction, elevation);
  for (int i = 0; i < 3; ++i) eye[i] = centre[i] - fr.f[i] * distance;
  ResetDragVector();
}

// Plan navigation starts looking straight down on the box's centre, high
// enough to see all of it.
void RenderViewProperty::InitNaviView(const float minimum[3], const float maximum[3], float aspect) {
  direction = 0.0f;
  InitView(minimum, maximum, -kViewHalfPi, aspect);
  naviViewInitialised = 1;
}

void RenderViewProperty::ResetDragVector() { dragVectorFlags[0] = dragVectorFlags[1] = 0; }

void RenderViewProperty::ChangeMode(int32_t type) {
  navigationType = type;
  ResetDragVector();
}
