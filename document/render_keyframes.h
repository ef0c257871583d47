#pragma once
// Camera key frames of the 3D view: a camera as a key frame, the camera
// set from one, and the drawing's list of stored key frames (the views the
// user keeps with Space; the first one is the view the window opened with).
//
// UI thread only.
#include <string>
#include <vector>

#include "document/shading.h"
#include "geometry/vector.h"

class Database;

// A key frame of the 3D view's camera: the eye and the unit direction it
// looks along, with the name and number of a saved view. The eye is kept as
// the 3D window keeps it: x, y and the negated z; the direction is a model
// direction (z up).
struct RenderKeyframeData {
  Point3d position{0, 0, 0};   // x, y, -z of the eye
  Point3d direction{0, 1, 0};  // unit viewing direction
  std::string name;
  int number = 0;
  // Thumbnail file of a stored key frame (CP932, empty when none).
  std::string imagePath;
  // Seconds to reach this key frame from the previous one in an animation.
  float duration = 0.0f;
  // Sets the eye (world coordinates) and the unit direction.
  void Set(const Point3d& eye, const Point3d& unitDirection);
  // The eye in world coordinates.
  Point3d GetEye() const { return {position.x, position.y, -position.z}; }

  // The camera's angles: direction 0 looks toward +y, pi/2 toward +x;
  // elevation positive looks up.
  float Direction() const;
  float Elevation() const;

  // The drawing's stored form: position = the eye as kept here, angles[0]
  // the elevation and angles[1] the direction.
  static RenderKeyframeData FromStored(const RenderKeyframe& stored);
  RenderKeyframe ToStored() const;
};

// The most stored key frames a drawing keeps (the first is the home view).
constexpr int kMaxStoredKeyframes = 10;

// Inserts a stored key frame: at the front when `atFront`, else behind the
// home view (or first in an empty list), so newer views follow the home
// view newest first. Beyond kMaxStoredKeyframes the last entry goes and
// its thumbnail file is deleted. Without a drawing nothing happens.
void InsertStoredKeyframe(Database* db, const RenderKeyframeData& keyframe, bool atFront);
// Stored key frame #index (an index outside the list gives #0); false and
// `out` untouched when the list is empty.
bool GetStoredKeyframe(const Database* db, int index, RenderKeyframeData* out);
int StoredKeyframeCount(const Database* db);
// Appends the thumbnail file of every stored key frame whose file still
// exists; the number of stored key frames.
int StoredKeyframeFiles(const Database* db, std::vector<std::string>* files);
