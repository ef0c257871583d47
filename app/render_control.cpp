#include "app/render_control.h"

#include "document/render_keyframes.h"
#include "render3d/render_property.h"

namespace {
constexpr float kRenderControlPlaybackSeconds = 2.0f;
}

bool PrepareKeyframePlayback(const Database* db, RenderProperty& property) {
  const int count = StoredKeyframeCount(db);
  if (count < 2) return false;
  // The list keeps the home view first and the newer views behind it
  // newest first: the tour goes home, then from the oldest to the newest.
  std::vector<RenderKeyframeData> tour;
  for (int i = 0; i < count; ++i) {
    RenderKeyframeData keyframe;
    GetStoredKeyframe(db, i == 0 ? 0 : count - i, &keyframe);
    if (keyframe.duration <= 0) keyframe.duration = kRenderControlPlaybackSeconds;
    tour.push_back(keyframe);
  }
  property.animationKeyframes = tour;
  property.animationKind = 3;
  return true;
}

std::string ScreenshotRequestText(const std::string& path, int width, int height) {
  if (width < 16 || height < 16) return path;
  return path + ">" + std::to_string(width) + "," + std::to_string(height);
}

int64_t PackScreenPoint(int x, int y) {
  return static_cast<int64_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}
