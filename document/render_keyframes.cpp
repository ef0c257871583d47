/*
 * Converts a camera between an eye with a viewing direction and the stored form with two angles,
 * and keeps the drawing's bounded list of stored views. Inserting goes through ToStored and
 * reading back through FromStored, so the two must stay inverse in axis and angle conventions.
 */
#include "document/render_keyframes.h"

#include <algorithm>
#include <cmath>

#include "document/database.h"
#include "platform/paths.h"

void RenderKeyframeData::Set(const Point3d& eye, const Point3d& unitDirection) {
  // An eye at (1, 2, 3) is kept as (1, 2, -3), and GetEye negates z again; the direction is not
  // flipped.
  position = {eye.x, eye.y, -eye.z};
  direction = unitDirection;
}

float RenderKeyframeData::Direction() const {
  if (direction.x == 0 && direction.y == 0) return 0.0f;
  // The arguments are x then y, so the angle is measured from +y: (1, 0, 0) gives pi/2.
  return static_cast<float>(std::atan2(direction.x, direction.y));
}

float RenderKeyframeData::Elevation() const {
  const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  if (length <= 0) return 0.0f;
  // The clamp keeps rounding from pushing the ratio outside asin's domain. For (0, 3, 4) the
  // length is 5 and the result asin(0.8), about 0.927.
  return static_cast<float>(std::asin(std::clamp(direction.z / length, -1.0, 1.0)));
}

RenderKeyframeData RenderKeyframeData::FromStored(const RenderKeyframe& stored) {
  RenderKeyframeData keyframe;
  keyframe.position = {stored.position[0], stored.position[1], stored.position[2]};
  const double c = std::cos(stored.angles[0]);
  keyframe.direction = {std::sin(stored.angles[1]) * c, std::cos(stored.angles[1]) * c, std::sin(stored.angles[0])};
  keyframe.name = stored.name;
  keyframe.imagePath = stored.imageFile;
  return keyframe;
}

// Number and duration are not stored, so a key frame read back has both at 0.
RenderKeyframe RenderKeyframeData::ToStored() const {
  RenderKeyframe stored;
  stored.imageFile = imagePath;
  stored.name = name;
  stored.position[0] = static_cast<float>(position.x);
  stored.position[1] = static_cast<float>(position.y);
  stored.position[2] = static_cast<float>(position.z);
  stored.angles[0] = Elevation();
  stored.angles[1] = Direction();
  return stored;
}

void InsertStoredKeyframe(Database* db, const RenderKeyframeData& keyframe, bool atFront) {
  if (!db) return;
  RenderKeyframeArray& list = db->Shading().keyframes2;
  // The home view stays at index 0 unless atFront replaces it, which moves the old one to index 1.
  const size_t at = atFront || list.empty() ? 0 : 1;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), keyframe.ToStored());
  while (list.size() > static_cast<size_t>(kMaxStoredKeyframes)) {
    if (!list.back().imageFile.empty()) RemoveTempFile(list.back().imageFile.c_str());
    list.pop_back();
  }
}

bool GetStoredKeyframe(const Database* db, int index, RenderKeyframeData* out) {
  if (!db || db->Shading().keyframes2.empty()) return false;
  const RenderKeyframeArray& list = db->Shading().keyframes2;
  // The list is known not to be empty here, so index 0 exists.
  if (index < 0 || static_cast<size_t>(index) >= list.size()) index = 0;
  if (out) *out = RenderKeyframeData::FromStored(list[static_cast<size_t>(index)]);
  return true;
}

int StoredKeyframeCount(const Database* db) { return db ? static_cast<int>(db->Shading().keyframes2.size()) : 0; }

int StoredKeyframeFiles(const Database* db, std::vector<std::string>* files) {
  const int count = StoredKeyframeCount(db);
  // A null `files` skips the loop but still yields the count, which includes key frames without a
  // file.
  for (int i = 0; files && i < count; ++i) {
    const std::string& path = db->Shading().keyframes2[static_cast<size_t>(i)].imageFile;
    if (!path.empty() && FileExists(path.c_str())) files->push_back(path);
  }
  return count;
}
