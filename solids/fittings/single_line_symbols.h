#pragma once
// Single-line symbols of duct fittings: a fitting drawn in single-line form
// is not built as a solid but as a small figure of symbol size (centre
// lines carrying the port sizes, strokes, arcs, flat rectangles, a few
// small solids and a part-head label). Its size follows "Kscale" and the
// size of mark 800, not the duct.
//
// Most kinds are drawn once per enabled view pass ("Tansencal0" ..
// "Tansencal5"): pass 0 in model space, passes 1-5 in the frame of the plan
// and the four side views (PartRotationMatrix of the pass), with directions
// flattened into the view plane, the result turned back into model space.
// Silencer elbows and hagoitas are drawn once, in model space.
//
// The entry points of the builder table (BuildAltElbowBranch,
// BuildAltDuctOther, BuildAltSilencerElbow, BuildAltHagoita) are declared in
// duct_fitting_builders.h; this header holds the view classification, the
// per-pass builders they call and the shared symbol metrics.
//
// Pass builders: (work record in the pass's frame, layer, pass 0..5, out
// chain) -> status. On failure they free what they made and leave the out
// chain empty; centre-line ids written into portEntityIds before a failure
// stay. UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct FittingWorkRecord;

// ---- Statuses ---------------------------------------------------------------------------------------

// CheckAltMainRoutes: a main route seen end-on (the pass is skipped).
inline constexpr int32_t kAltMainRouteEndOn = 221671;    // the only main route
inline constexpr int32_t kAltFirstRouteEndOn = 221672;   // routes[0], both present
inline constexpr int32_t kAltSecondRouteEndOn = 221673;  // routes[2], both present
// BuildAltDuctOther: no symbol builder for the duct kind.
inline constexpr int32_t kAltNoViewBuilder = 221681;   // passes 1-5
inline constexpr int32_t kAltNoModelBuilder = 221682;  // pass 0
// BuildAltElbowBranch.
inline constexpr int32_t kAltVaneSplitTooWide = 221391;   // split width not below the main width
inline constexpr int32_t kAltNoPlaneBuilder = 221541;     // class 1 for another kind
inline constexpr int32_t kAltNoPassZeroBuilder = 221543;  // pass 0 for another kind
// ClassifyAltView.
inline constexpr int32_t kAltNoMainRoute = 221551;
inline constexpr int32_t kAltNoBranchRoute = 221552;
inline constexpr int32_t kAltSecondBranchEndOn = 221553;
inline constexpr int32_t kAltFirstBranchEndOn = 221554;
inline constexpr int32_t kAltStraightEndOn = 221555;
inline constexpr int32_t kAltFourSecondBranchEndOn = 221556;
inline constexpr int32_t kAltFourFirstBranchEndOn = 221557;
inline constexpr int32_t kAltFourStraightEndOn = 221558;
inline constexpr int32_t kAltFourMainStraightEndOn = 221559;
inline constexpr int32_t kAltFourMainSecondBranchEndOn = 2215510;
inline constexpr int32_t kAltFourMainBranchEndOn = 2215511;
// Pass builders of branches and elbows.
inline constexpr int32_t kAltBranchRoutesMissing = 0x42162001;
inline constexpr int32_t kAltElbowWrongKind = 221571;
// Pass builders of in-line fittings.
inline constexpr int32_t kAltHopperNoRoute = 0x42169001;
inline constexpr int32_t kAltDamperNoRoute = 0x42170001;
inline constexpr int32_t kAltCanvasNoRoute = 0x42172002;
inline constexpr int32_t kAltFlangeStopNoRoute = 0x42176001;
inline constexpr int32_t kAltSDuctRoutes = 221741;
inline constexpr int32_t kAltBeamWrapRoutes = 221751;
// Silencer elbow and hagoita.
inline constexpr int32_t kAltSilencerNotAligned = 221641;
inline constexpr int32_t kAltSilencerSubType = 221642;
inline constexpr int32_t kAltHagoitaNoRoute = 0x42166001;

// ---- Shared values ----------------------------------------------------------------------------------

// Classes of ClassifyAltView.
inline constexpr int kAltViewStraight = 0;      // nothing to draw
inline constexpr int kAltViewInPlane = 1;       // branch or elbow symbol
inline constexpr int kAltViewMainToward = 2;    // routes[0] end-on, toward the viewer
inline constexpr int kAltViewBranchToward = 3;  // routes[2] end-on, toward the viewer
inline constexpr int kAltViewMainAway = 4;      // routes[0] end-on, away from the viewer
inline constexpr int kAltViewBranchAway = 5;    // routes[2] end-on, away from the viewer

// The `param` entries the symbol builders read besides the fitting length
// (param[0]).
namespace alt_param {
inline constexpr int kLength = 0;
inline constexpr int kSDuctStraight = 1;  // S-duct: -1 draws one straight stroke
inline constexpr int kVaneSplit = 2;      // elbow: split width, or -1 / -2 split mode + 1
inline constexpr int kBeamWrapDip = 3;    // beam wrap: signed depth of the wrap
inline constexpr int kVaneBranch = 7;     // elbow: 1.0 = routes[2] has guide vanes
inline constexpr int kVaneSecond = 8;     // elbow: 1.0 = routes[3] has guide vanes
inline constexpr int kEndTicks = 9;       // not 0: ticks across the arm ends
}  // namespace alt_param

// Mark whose size gives the symbol size.
inline constexpr int32_t kAltSymbolMark = 800;
// Mode number of labels and of the once-drawn symbols.
inline constexpr int32_t kAltLabelModeNumber = 8;
// A direction whose x and y are both below this points along the view.
inline constexpr double kAltDirectionTolerance = 0.0017453292522222226;

// The metrics of one symbol build.
struct AltSymbolMetrics {
  double k = 0.0;      // "Kscale", 100 when missing
  double m = 0.0;      // the size of mark 800
  double s = 0.0;      // half size: k x m / 2
  double t = 0.0;      // half length of the end ticks: GetDuctSizeAllowance(s)
  int32_t thick = 0;   // pen 1, solid
  int32_t thin = 0;    // pen 4, solid
  int32_t pen2 = 0;    // pen 2, solid
  int32_t modeNo = 0;  // of the pass's entities
};

// Metrics for the pass (0..5; the mode number of GetViewModeNumber for
// material 101 and single-line code 1). Always 0.
int ReadAltSymbolMetrics(int pass, AltSymbolMetrics* out);

// 0 when each present route of routes[0] and routes[2] is at least 0.1
// long in plan in the current frame; else kAltMainRouteEndOn,
// kAltFirstRouteEndOn or kAltSecondRouteEndOn.
int32_t CheckAltMainRoutes(const FittingWorkRecord& work);

// How the fitting lies in the current frame (kAltView*); *viewClass starts
// at 0. 0 or one of the classification statuses.
int32_t ClassifyAltView(const FittingWorkRecord& work, int* viewClass);

// A class-76 entity (mode 1) holding one flat `srectangle` (flags 1) of the
// width along the axis and the height, normal (0, 0, 1). On failure null.
int32_t CreateRectangleSymbol(const Point3d& centre, double width, double height, const Point3d& axis, int32_t layer,
                              int32_t modeNo, Index** entity);

// ---- Pass builders ----------------------------------------------------------------------------------

using AltPassBuilder = int32_t (*)(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain);

// Branches (kinds 1, 2) and elbows (kind 10) lying in the view plane.
int32_t BuildAltBranch(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain);
int32_t BuildAltElbow(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain);
// routes[0] (endOn 0) or routes[2] (endOn 1) seen end-on, leaving toward or
// away from the viewer.
int32_t BuildAltEndOnToward(FittingWorkRecord* work, int32_t layer, int pass, int endOn, Index** outChain);
int32_t BuildAltEndOnAway(FittingWorkRecord* work, int32_t layer, int pass, int endOn, Index** outChain);

// In-line fittings, by duct kind.
int32_t BuildAltHopper(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain);      // 3
int32_t BuildAltDamper(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain);      // 4
int32_t BuildAltShortDuct(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain);   // 5
int32_t BuildAltCanvas(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain);      // 6
int32_t BuildAltCoil(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain);        // 7
int32_t BuildAltSDuctDrum(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain);   // 8, 17
int32_t BuildAltBeamWrap(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain);    // 9
int32_t BuildAltFlangeStop(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain);  // 12
int32_t BuildAltVavCav(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain);      // 16
