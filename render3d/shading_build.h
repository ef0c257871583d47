#pragma once
// Building the shading data of a drawing from its entities, and the services
// that keep it current (rebuilds after a command, an undo or a redo; the
// stored shading settings and keyframes; temporary figures; queries).
//
// The data is the drawing's ShadingModel (render3d/shading_model.h): one
// RenderEntity per shaded entity, whose meshes and lines go to the bundle
// maps. Which entities are shaded: mode 1, layer 1..1549, a type without
// class-table flag 8, mode number 1..63 whose model-mask byte has bit 0
// clear (IsShadable), subject to the figure-group filter of the data mask
// (render3d/shading_flags.h).
//
// The 3D windows of a drawing register themselves (AddShadingWindow); the
// build hands each new entity and the bundles to the first of them. The
// program has no 3D window yet, so without a registered window the bundles
// stay in the bundle maps until the data is cleared.
//
// Every build and rebuild divides curves with the drawing's shading
// settings (ShadingData::settings.division), which the converters pass to
// the geometry routines.
//
// UI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "document/shading.h"
#include "geometry/vector.h"

class Database;
struct Index;
struct RenderEntity;
struct UnconvertedTally;

// ---- The 3D windows of a drawing ----------------------------------------------

// What the shading data asks of a 3D window showing the drawing.
class ShadingWindow {
 public:
  virtual ~ShadingWindow() = default;
  // Makes the GPU buffers of the entity's own records (faces, billboards,
  // and meshes and lines that are not bundled).
  virtual void CreateEntityBuffers(RenderEntity& entity) = 0;
  // Turns the drawing's bundle maps into the shared buffer managers and
  // empties the bundle maps.
  virtual void RebuildManagers() = 0;
  // Redraws once (a request already queued is not queued again).
  virtual void Invalidate() = 0;
  virtual void SetSimpleMode(bool simple) = 0;
  virtual void SetSpeed(float speed) = 0;
  // Asks the window's frame to close.
  virtual void CloseFrame() = 0;
  // Posts the re-creation of the shading data (frame command 31059).
  virtual void PostRecreate() = 0;
};

// The window list of the drawing (ShadingData::renderWindows): a window is
// added once; removing one that is not listed changes nothing.
void AddShadingWindow(Database& db, ShadingWindow* window);
void RemoveShadingWindow(Database& db, ShadingWindow* window);
// The first window of the list, or null.
ShadingWindow* FirstShadingWindow(Database& db);

// The first window makes the entity's own buffers / rebuilds the managers
// from the bundles; without a window nothing happens.
void NotifyEntityAdded(Database& db, RenderEntity& entity);
void RefreshShadingViews(Database& db);

// ---- Tessellation -------------------------------------------------------------

// How the shading data of the drawing divides curves: its shading settings'
// division.
const TessellationSettings& ShadingTessellationOf(const Database& db);

// ---- The build ----------------------------------------------------------------

// True while the drawing holds built shading data.
bool HasShadingData(const Database& db);

// The full build: has-shading 1, BuildShadingDataLoop; when that does not
// answer 1 the data is cleared and has-shading goes back to 0. Then the
// windows' simple mode (SetShadingSimpleMode). Answers has-shading.
// `firstBuild`: the first build of the drawing (status text, ESC note and
// the report of unconverted primitives); clear for a re-creation.
bool BuildShadingData(Database& db, bool firstBuild, bool simpleOff);
// Clears the data, then converts every visible mode-1 entity in chain order
// with progress on the status bar. 1 when every entity was handled, 0 when
// the user pressed ESC (the cancel note is shown), -1 on memory shortage
// (the memory box is shown).
int BuildShadingDataLoop(Database& db, bool firstBuild);
// Converts one entity into a RenderEntity, bundles its meshes and lines and
// enters it in the entity map: 1 made, 0 not shaded or nothing made, -1
// memory shortage (box shown). The entity override of the model is the
// caller's.
int BuildEntityShading(Database& db, Index* entity);
bool IsShadable(const Database& db, const Index* entity);

// The "[警告]" lines of the tally's kinds (ascending) that failed; empty
// when none did.
std::string FormatUnconvertedReport(const UnconvertedTally& tally);

// What the data holds, as the statistics count it.
struct ShadingCounts {
  int entities = 0;
  int meshFaces = 0;
  int meshVertices = 0;
  int lineVectors = 0;
  int texts = 0;
  int textFaces = 0;
  int textVectors = 0;
  // The six counts after `entities`.
  int64_t Total() const;
};
ShadingCounts CountShadingData(Database& db);
// The counts on the message bar.
void ReportShadingStatistics(Database& db);
// True above 1,000,000 in Total.
bool IsShadingDataLarge(Database& db);

// Deletes the bundles and every RenderEntity of the entity map (the
// transparent, tool and section lists stay). True when the map held any.
bool ClearShadingData(Database& db);

// ---- Services -----------------------------------------------------------------

// ClearShadingData, has-shading 0, and every window's frame asked to close.
void CloseShadingWindows(Database& db);

// Replaces one entity's shading (RemoveEntityShading, then
// BuildEntityShading) with the tessellation settings as they are: -1 memory
// shortage, 1 when either did something, else 0.
int AddEntityShading(Database& db, Index* entity);
// Deletes the RenderEntity of the key and its bundled meshes and lines: 1
// when there was one, else 0.
int RemoveEntityShading(Database& db, uint64_t key);

// The rebuilds below keep built data current: without it (HasShadingData
// false) they do nothing and answer 0.
//
// Rebuild after a command: the mode-1 entities from `entity` to the head of
// the chain (flag 0: the command end's range, the newest first), or from
// `entity` to the end of the chain (flag non-zero). New ones are built,
// changed ones replaced, deleted ones removed. -1 memory shortage, 1 when
// something changed, else 0.
int RebuildShadingRange(Database& db, Index* entity, int flag);
// Rebuild after an undo or redo: the shading of `removed` goes, that of
// `changed` (visible ones) is made again. Results as above.
int RebuildShadingEntities(Database& db, const std::vector<Index*>& removed, const std::vector<Index*>& changed);

// Windows.
void InvalidateWindows(Database& db);
void PostRecreateShading(Database& db);
// Every window's simple mode := RenderProperty::s_bSimpleEnable and not
// simpleOff.
void SetShadingSimpleMode(Database& db, bool simpleOff);
void SetShadingSpeed(Database& db, float speed);

// Temporary shading lists.
enum class ShadingList { kTransparent, kTool, kSection };
// Deletes every entity of the list (the transparent list also resets the
// transparent mode); `redraw` non-zero: InvalidateWindows.
void ClearShadingList(Database& db, ShadingList list, int redraw);
// The list's entities (for the windows and the tests).
std::vector<RenderEntity*> ShadingListEntities(Database& db, ShadingList list);

// One clipping plane of the clipping command.
struct ClipPlaneRecord {
  Point3d base{};     // a point of the plane
  Point3d normal{};   // unit normal
  uint8_t flip = 0;   // the box lies on the other side
  double offset = 0;  // along the normal
  double width = 0;
  double height = 0;
  uint16_t colour = 0;
  uint8_t shown = 0;
  uint8_t active = 0;
};
// The transparent faces of the clipping planes that are shown and active
// (a box of thickness 10 around each plane) into the transparent list.
void BuildClipPlaneShading(Database& db, const std::vector<ClipPlaneRecord>& clips, uint8_t mode);
// A transparent arrow (shaft and head, colour 291) at `point` along
// `direction`, its flat side facing `reference`, into the transparent list.
void BuildMoveArrow(Database& db, const Point3d& point, const Point3d& direction, const Point3d& reference);

// Layer flags and counts. Layers outside 1..1549 are ignored.
void SetLayerShadingFlag(Database& db, int layer, uint8_t value);
void CountShadingByLayer(Database& db, int32_t counts[kShadingLayerFlagCount]);
// The ground area (lower-left x, y, upper-right x, y) and the extents.
void GetShadingArea(const Database& db, float area[4], float minimum[3], float maximum[3]);
// The drawing's render scale (its shading settings' scale, or 50 when that
// is not above 0).
double GetShadingTextScale(const Database& db);

// The drawing's `setrender` entity (class 97, mode 0, mode number 0): masks
// and keyframes in, after the defaults (ResetShadingMasks) / out, made when
// missing.
void LoadShadingSettings(Database& db);
void SaveShadingSettings(Database& db);
