#pragma once
// The shading data of a drawing's 3D view, kept in the drawing's Database
// and built, drawn and emptied by the renderer. The drawing document calls
// only the operations below; the renderer fills them in and adds its render
// entities and face, line and transparent containers to ShadingData.
#include <cstdint>
#include <string>
#include <vector>

class Database;
struct Index;

// One keyframe of the 3D view's camera path; `imageFile` names the
// keyframe's image (a CP932 path, empty when it has none).
struct RenderKeyframe {
  std::string imageFile;
};
using RenderKeyframeArray = std::vector<RenderKeyframe>;

constexpr int kShadingViewParamCount = 8;

struct ShadingData {
  uint32_t flags = 0;
  // Model box: minimum x, y, z, then maximum x, y, z; empty while the
  // minimum lies above the maximum.
  float modelBox[6] = {};
  // The area the 3D view looks at first: lower-left x, y, upper-right x, y
  // (all 0 when none was given).
  float clientRect[4] = {};
  // The two keyframe arrays of the view. The images named by the second
  // one are working files: the drawing deletes them when it goes away.
  RenderKeyframeArray keyframes;
  RenderKeyframeArray keyframes2;
  int32_t viewParams[kShadingViewParamCount] = {};
  // Display flags per layer (1550, index = layer) and per mode number (64,
  // index = mode number); their bits are in render3d/shading_flags.h.
  uint8_t layerFlags[1550] = {};
  uint8_t modeNumberFlags[64] = {};
};

// Initialises the shading data: no render entities, an empty model box.
void ResetShadingExtents(Database& db, int redraw);
// Stores the extents of the drawing's model (minimum x, y, z and maximum
// x, y, z) as the shading data's model box.
void SetShadingExtents(Database& db, const float minimum[3], const float maximum[3]);
// Stores the area the 3D view looks at first (lower-left and upper-right
// corners in plan).
void SetShadingClientRects(Database& db, const float lowerLeft[2], const float upperRight[2]);
// Empty their part of the shading data; with `redraw` 0 no window is
// redrawn.
void ClearShadingData(Database& db, int redraw);
void ClearTransparentShading(Database& db, int redraw);
void ClearToolShading(Database& db, int redraw);
void ClearSectionShading(Database& db, int redraw);

void GetShadingViewParams(const Database& db, int32_t params[kShadingViewParamCount]);
void SetShadingViewParams(Database& db, const int32_t params[kShadingViewParamCount]);

// Redraws every shading window of the drawing's document.
void InvalidateShadingWindows(Database& db);
// Posts the shading rebuild command to the frame of the shading window.
void PostShadingCommand(Database& db);

// The keyframes and view words of the 3D view from / into the document's
// record (after a read / before a save and after a load).
void LoadKeyframes(Database& db);
void SaveKeyframes(Database& db);

// Rebuilds the render entities of the entities from `entity` towards newer
// ones; returns the number of changes.
int RebuildShadingChain(Database& db, Index* entity, int flag);
// The same for the entities an undo or redo hid and showed.
int RebuildEntitiesShading(Database& db, const std::vector<Index*>& leftList,
                           const std::vector<Index*>& cameBackList);
