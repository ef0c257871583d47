/*
 * Keeps a drawing's saved views as the key frames of its shading data and works out where the
 * panel's slider lies. A view is known by its position in that list, so the functions that take an
 * index check it against the current count first. Camera and tour use a converted form, and the
 * list holds the stored one.
 */
#include "app/view_panel.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "document/database.h"
#include "document/render_keyframes.h"
#include "platform/text.h"
#include "render3d/keyframe_camera.h"
#include "render3d/render_property.h"

namespace {
constexpr float kViewPanelTourSeconds = 2.0f;
}  // namespace

int SavedViewCount(const Database& db) { return static_cast<int>(db.Shading().keyframes.size()); }

std::string SavedViewName(const Database& db, int index) {
  if (index < 0 || index >= SavedViewCount(db)) return std::string();
  return db.Shading().keyframes[static_cast<size_t>(index)].name;
}

int AddSavedView(Database& db, const RenderViewProperty& camera, const std::string& name) {
  RenderKeyframe stored = KeyframeFromCamera(camera).ToStored();
  stored.name = name;
  db.Shading().keyframes.push_back(std::move(stored));
  return SavedViewCount(db) - 1;
}

bool RenameSavedView(Database& db, int index, const std::string& name) {
  if (index < 0 || index >= SavedViewCount(db)) return false;
  db.Shading().keyframes[static_cast<size_t>(index)].name = name;
  return true;
}

bool DeleteSavedView(Database& db, int index) {
  if (index < 0 || index >= SavedViewCount(db)) return false;
  RenderKeyframeArray& list = db.Shading().keyframes;
  // Later views move down by one, so an index remembered from before the deletion may name another
  // view or none.
  list.erase(list.begin() + index);
  return true;
}

bool GetSavedView(const Database& db, int index, RenderKeyframeData* out) {
  if (index < 0 || index >= SavedViewCount(db) || !out) return false;
  *out = RenderKeyframeData::FromStored(db.Shading().keyframes[static_cast<size_t>(index)]);
  return true;
}

bool PrepareSavedViewsTour(const Database& db, RenderProperty& property) {
  const int count = SavedViewCount(db);
  if (count < 2) return false;
  std::vector<RenderKeyframeData> tour;
  for (int i = 0; i < count; ++i) {
    RenderKeyframeData keyframe;
    GetSavedView(db, i, &keyframe);
    // Set on the copy, so the durations stored with the drawing stay as they are.
    keyframe.duration = kViewPanelTourSeconds;
    tour.push_back(std::move(keyframe));
  }
  property.animationKeyframes = std::move(tour);
  property.animationKind = 3;
  return true;
}

std::string NextSavedViewName(const Database& db) {
  const std::string stem = JpEn("ビュー", "View ");
  // The loop ends by the count plus one at the latest, since each saved view can block one number.
  // Gaps are filled: with "View 1" and "View 3" present the result is "View 2".
  for (int n = 1;; ++n) {
    const std::string name = stem + std::to_string(n);
    const RenderKeyframeArray& list = db.Shading().keyframes;
    if (std::none_of(list.begin(), list.end(), [&name](const RenderKeyframe& view) { return view.name == name; }))
      return name;
  }
}

int ViewPanelRightEdge(int left, int right, double ratio, int dpi) {
  const double w = (right - left - kViewPanelSliderWidth) * ratio;
  // 200 pixels at 96 dpi, 300 at 144. The minimum is tested before the limit at the right, so it
  // wins in a very narrow area.
  const int minimum = 200 * dpi / 96;
  if (w < left + minimum) return left + minimum;
  return std::min(right - kViewPanelSliderWidth, static_cast<int>(w));
}

int ViewPanelDragPosition(int x, int left, int right) {
  // A pointer at 503 gives 500. The left limit is applied last and wins when the area is narrower
  // than the slider.
  return std::max(left, std::min(right - kViewPanelSliderWidth, x - kViewPanelSliderWidth / 2));
}

double ViewPanelSplitRatio(int x, int left, int right) {
  // Uses the same reduced width as ViewPanelRightEdge: in an area from 0 to 1006, position 500
  // gives 0.5, which leads back to 500.
  const int width = right - left - kViewPanelSliderWidth;
  return width <= 0 ? 0.0 : static_cast<double>(x - left) / width;
}
