#include "render3d/keyframe_camera.h"

#include <cmath>

#include "document/render_keyframes.h"
#include "render3d/render_property.h"

RenderKeyframeData KeyframeFromCamera(const RenderViewProperty& camera) {
  RenderKeyframeData keyframe;
  keyframe.position = {camera.eye[0], camera.eye[1], camera.eye[2]};
  const double c = std::cos(camera.elevation);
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
