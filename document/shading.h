#pragma once
// The shading data of a drawing's 3D view, kept in the drawing's Database,
// and the shading calls the drawing makes.
//
// The data and its plain accessors (model box, start area, view words,
// layer and mode-number display flags) are the drawing's own. Building,
// drawing and emptying the render entities is the renderer's work: the
// drawing reaches it only through the ShadingRenderer installed here
// (render3d/shading.h installs the renderer's). Without one installed the
// renderer's calls do nothing and the rebuilds report no change.
//
// UI thread only.
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/clip_records.h"
#include "document/shading_settings.h"

class Database;
struct Index;
class ShadingWindow;

// One keyframe of the 3D view's camera path; `imageFile` names the
// keyframe's image (a CP932 path, empty when it has none).
struct RenderKeyframe {
  std::string imageFile;
  // ---- Stored with the drawing (its `setrender` entity: `loc`, `dloc`,
  // `name`, `int` per keyframe; render3d's SaveKeyframes / LoadKeyframes).
  std::string name = {};   // CP932
  float position[3] = {};  // the camera's position
  float angles[2] = {};    // the camera's two angle values
  uint8_t flag = 0;
};
using RenderKeyframeArray = std::vector<RenderKeyframe>;

// The main frame's command that redraws every 3D view (posted by the light
// dialog and by a read that changed the display flags).
constexpr uint32_t kCmdRedrawShading = 31062;

constexpr int kShadingViewParamCount = 8;
constexpr int kShadingLayerFlagCount = 1550;
constexpr int kShadingModeFlagCount = 64;

// Layer flags (index = layer 1..1549): 2 hidden, 4 translucent in the
// shading settings; 0x20 hidden and 0x40 translucent in the VRML export's
// own settings. Mode-number flags (index = mode number 1..63): 1 hidden in
// the shading, 0x10 hidden in the VRML export's own settings.
struct ShadingData {
  // The shading settings the drawing's 3D view data, exports and labels are
  // made with (the program's, handed over when the drawing is made and
  // whenever the user changes them).
  ShadingSettings settings;
  // 1 while the drawing holds built shading data (the renderer's build sets
  // it; ResetShadingExtents and a failed build clear it).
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
  // Display flags per layer and per mode number (bits above).
  uint8_t layerFlags[kShadingLayerFlagCount] = {};
  uint8_t modeNumberFlags[kShadingModeFlagCount] = {};
  // The renderer's data of the drawing (its render entities and bundles),
  // made by the renderer on first use and freed with the drawing; its type
  // is the renderer's, so it is held type-erased with the renderer's deleter.
  // Resetting it drops every render entity.
  std::shared_ptr<void> renderData;
  // ---- The renderer's per-drawing state (render3d/shading_build.h).
  // The 3D windows that show the drawing (not owned): each window adds
  // itself when it is made and removes itself when it goes.
  std::vector<ShadingWindow*> renderWindows;
  // The mode given with the last build of the clipping planes' transparent
  // faces (0 after ResetShadingExtents and ClearTransparentShading).
  uint8_t transparentMode = 0;
  // The clipping command's records (document/clip_records.h): the six box
  // faces first, then the user's planes; they outlive the command.
  std::vector<ClipVectorData> clipRecords;
};

// ---- The drawing's shading data ---------------------------------------------

// Initialises the shading data: no render entities, an empty model box.
void ResetShadingExtents(Database& db, int redraw);
// Stores the extents of the drawing's model (minimum x, y, z and maximum
// x, y, z) as the shading data's model box.
void SetShadingExtents(Database& db, const float minimum[3], const float maximum[3]);
// Stores the area the 3D view looks at first (lower-left and upper-right
// corners in plan).
void SetShadingClientRects(Database& db, const float lowerLeft[2], const float upperRight[2]);

void GetShadingViewParams(const Database& db, int32_t params[kShadingViewParamCount]);
void SetShadingViewParams(Database& db, const int32_t params[kShadingViewParamCount]);

// The defaults of a drawing whose flags were never stored: every layer 0
// except 1025..1280 (0x44, translucent); every mode number 0x11 (hidden)
// except 1-5, 7-10, 20 and 26-29 (0, shown).
void ResetShadingMasks(Database& db);

// What the flags show, for the 3D view and for every check that follows
// it. A layer outside 1..1549 counts as shown opaque; `translucent` 0 asks
// whether the layer is shown and not translucent, non-zero whether it is
// shown translucent. A mode number outside 0..63 counts as shown.
bool ShadingShowsLayer(const uint8_t layerFlags[kShadingLayerFlagCount], int32_t layer, int32_t translucent);
bool ShadingShowsModeNumber(const uint8_t modeFlags[kShadingModeFlagCount], int32_t modeNumber);
// Sheets hidden in the 3D view: bit (sheet + 32768) set for a hidden sheet
// (a signed 16-bit number); a sheet outside that range counts as shown.
using HiddenSheetSet = std::bitset<65536>;
bool ShadingShowsSheet(const HiddenSheetSet& hidden, int32_t sheet);

// Copy the drawing's 1550 layer flags out / in (null drawing: nothing).
void GetLayerShadingFlags(const Database* db, uint8_t flags[kShadingLayerFlagCount]);
void SetLayerShadingFlags(Database* db, const uint8_t flags[kShadingLayerFlagCount]);
// Copy the drawing's 64 mode-number flags out / in (null drawing: nothing).
void GetShadingModelMask(const Database* db, uint8_t flags[kShadingModeFlagCount]);
void SetShadingModelMask(Database* db, const uint8_t flags[kShadingModeFlagCount]);

// ---- The renderer's calls -----------------------------------------------------

// What the renderer does for a drawing; see the functions below.
class ShadingRenderer {
 public:
  virtual ~ShadingRenderer() = default;
  virtual void ClearShadingData(Database& db, int redraw) = 0;
  virtual void ClearTransparentShading(Database& db, int redraw) = 0;
  virtual void ClearToolShading(Database& db, int redraw) = 0;
  virtual void ClearSectionShading(Database& db, int redraw) = 0;
  virtual void InvalidateShadingWindows(Database& db) = 0;
  virtual void PostShadingCommand(Database& db) = 0;
  virtual void LoadKeyframes(Database& db) = 0;
  virtual void SaveKeyframes(Database& db) = 0;
  virtual int RebuildShadingChain(Database& db, Index* entity, int flag) = 0;
  virtual int RebuildEntitiesShading(Database& db, const std::vector<Index*>& leftList,
                                     const std::vector<Index*>& cameBackList) = 0;
  virtual int ReplaceEntityShading([[maybe_unused]] Database& db, [[maybe_unused]] Index* entity) { return 0; }
  virtual void RefreshShadingWindows([[maybe_unused]] Database& db) {}
};

// The renderer the calls below go to (not owned; null: none). It is
// installed once at start-up and outlives every drawing.
void SetShadingRenderer(ShadingRenderer* renderer);
ShadingRenderer* GetShadingRenderer();

// Empty their part of the shading data; with `redraw` 0 no window is
// redrawn.
void ClearShadingData(Database& db, int redraw);
void ClearTransparentShading(Database& db, int redraw);
void ClearToolShading(Database& db, int redraw);
void ClearSectionShading(Database& db, int redraw);

// Redraws every shading window of the drawing's document.
void InvalidateShadingWindows(Database& db);
// Posts the shading rebuild command to the frame of the shading window.
void PostShadingCommand(Database& db);

// The keyframes and view words of the 3D view from / into the document's
// record (after a read / before a save and after a load).
void LoadKeyframes(Database& db);
void SaveKeyframes(Database& db);

// Rebuilds the render entities of the entities from `entity` towards newer
// ones (flag 0; non-zero: towards older ones); answers 1 when something
// changed, 0 when nothing did (and without a renderer), -1 on memory
// shortage.
int RebuildShadingChain(Database& db, Index* entity, int flag);
// The same for the entities an undo or redo hid and showed.
int RebuildEntitiesShading(Database& db, const std::vector<Index*>& leftList, const std::vector<Index*>& cameBackList);
// Replaces the render entity of one drawing entity by one built from the
// record as it is now (a command's repainted copy): -1 memory shortage, 1
// when something changed, else 0 (and without a renderer).
int ReplaceEntityShading(Database& db, Index* entity);
// The first 3D window of the drawing rebuilds its buffer managers from the
// render entities, so that replaced ones show.
void RefreshShadingWindows(Database& db);
