#pragma once
// The saved-views panel on the left of a drawing window's 3D face: the
// drawing's saved views (kept with the drawing, document/shading.h's
// `keyframes`) added from the camera, renamed, deleted and gone to, and
// where the panel and its slider lie in the frame. Plain C++: the panel's
// window is app/qt_view_panel.h; after a change it tells the frame with
// render request code 0 (the drawing is modified and every window of the
// drawing lists its views again).
//
// UI thread only.
#include <string>

class Database;
class RenderProperty;
class RenderViewProperty;
struct RenderKeyframeData;

// The number of saved views of the drawing.
int SavedViewCount(const Database& db);
// The name of saved view #index (CP932); empty outside the list.
std::string SavedViewName(const Database& db, int index);
// The camera's view kept as a new saved view at the list's end under
// `name` (CP932); its index.
int AddSavedView(Database& db, const RenderViewProperty& camera, const std::string& name);
// False (nothing changed) for an index outside the list.
bool RenameSavedView(Database& db, int index, const std::string& name);
bool DeleteSavedView(Database& db, int index);
// Saved view #index as a key frame the camera can take; false outside the
// list.
bool GetSavedView(const Database& db, int index, RenderKeyframeData* out);
// The name a new saved view gets: "View n" ("ビューn" in Japanese mode)
// with the smallest n from 1 that no saved view has yet.
std::string NextSavedViewName(const Database& db);

// The tour of the panel's Play and Record: the camera's animation goes
// through the saved views in the list's order, each reached in 2 seconds.
// False (nothing set) with fewer than two saved views.
bool PrepareSavedViewsTour(const Database& db, RenderProperty& property);

// The panel's slider is this wide (pixels).
constexpr int kViewPanelSliderWidth = 6;
// The right edge of the panel in a client area from `left` to `right` at
// the split ratio: the ratio's share of the width less the slider, at
// least 200 pixels at 96 dpi (scaled by `dpi`) and at most up to the
// slider's room at the right edge.
int ViewPanelRightEdge(int left, int right, double ratio, int dpi);
// Where the guide line of a slider drag at x lies: the x of the slider's
// left edge (the pointer is in its middle), kept inside the client area.
int ViewPanelDragPosition(int x, int left, int right);
// The split ratio of a slider dropped at drag position x (0 when the area
// is no wider than the slider).
double ViewPanelSplitRatio(int x, int left, int right);
