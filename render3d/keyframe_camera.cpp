/*
 * Turns the camera's two angles into a key frame's direction vector and back, and places the
 * camera along a timed path of key frames. Playback blends eye and angles inside a leg and hands
 * over to ApplyKeyframe at the end, so the last view is not an interpolated one.
 */
#include "render3d/keyframe_camera.h"

#include <cmath>

#include "document/render_keyframes.h"
#include "render3d/render_property.h"

RenderKeyframeData KeyframeFromCamera(const RenderViewProperty& camera) {
  RenderKeyframeData keyframe;
  keyframe.position = {camera.eye[0], camera.eye[1], camera.eye[2]};
  const double c = std::cos(camera.elevation);
  // Direction 0 at elevation 0 looks along +y, and a direction of pi/2 along +x.
  keyframe.direction = {std::sin(camera.direction) * c, std::cos(camera.direction) * c, std::sin(camera.elevation)};
  return keyframe;
}

void ApplyKeyframe(const RenderKeyframeData& keyframe, RenderViewProperty& camera) {
  camera.eye[0] = static_cast<float>(keyframe.position.x);
  camera.eye[1] = static_cast<float>(keyframe.position.y);
  camera.eye[2] = static_cast<float>(keyframe.position.z);
  camera.direction = keyframe.Direction();
  camera.elevation = keyframe.Elevation();
}

int AnimateKeyframes(const std::vector<RenderKeyframeData>& keyframes, float seconds, RenderViewProperty& camera) {
  const int count = static_cast<int>(keyframes.size());
  if (count < 2) {
    if (count == 1) ApplyKeyframe(keyframes[0], camera);
    return count;
  }
  // The time at which key frame i - 1 is reached; the first key frame's own duration is not read.
  // With durations of 3 and 0 on the next two, 4 seconds lies in the second leg, 1 of its 2
  // seconds in: s is 0.5 and the answer 2.
  float start = 0;
  for (int i = 1; i < count; ++i) {
    const float duration =
        keyframes[static_cast<size_t>(i)].duration > 0 ? keyframes[static_cast<size_t>(i)].duration : 2.0f;
    if (seconds < start + duration) {
      const float s = seconds <= start ? 0.0f : (seconds - start) / duration;
      const RenderKeyframeData& a = keyframes[static_cast<size_t>(i - 1)];
      const RenderKeyframeData& b = keyframes[static_cast<size_t>(i)];
      camera.eye[0] = static_cast<float>(a.position.x + (b.position.x - a.position.x) * s);
      camera.eye[1] = static_cast<float>(a.position.y + (b.position.y - a.position.y) * s);
      camera.eye[2] = static_cast<float>(a.position.z + (b.position.z - a.position.z) * s);
      // The direction turns the short way round.
      const float from = a.Direction();
      // From 3.0 to -3.0 the difference of -6 becomes about 0.28, so the camera passes through pi;
      // the resulting direction may exceed pi and is not wrapped back.
      float turn = b.Direction() - from;
      constexpr float kPi = 3.14159265f;
      while (turn > kPi) turn -= 2 * kPi;
      while (turn < -kPi) turn += 2 * kPi;
      camera.direction = from + turn * s;
      camera.elevation = a.Elevation() + (b.Elevation() - a.Elevation()) * s;
      return i;
    }
    start += duration;
  }
  ApplyKeyframe(keyframes.back(), camera);
  return count;
}
