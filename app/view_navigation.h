#pragma once
// The arithmetic of the 2D view's navigation, apart from any window: the
// zoom factor of a zoom drag and of the wheel, the wheel's virtual point,
// the zoom about a point, the pan steps of the view commands and the
// fill-mode menu.
//
// Pixels are client pixels of the view (y grows downwards).
#include <cstdint>
#include <vector>

// The factor of a zoom drag from the press point by (dx, dy) = press -
// point (pixels): 200 pixels up double the zoom, the sideways distance
// speeds it up (100 pixels sideways double the exponent); a move downwards
// divides. Limited to kMinZoomDragFactor ... kMaxZoomDragFactor.
constexpr double kMinZoomDragFactor = 0.05;
constexpr double kMaxZoomDragFactor = 20.0;
double ZoomDragFactor(int dx, int dy);

// The wheel zoom: each notch moves a virtual point by a step (pixels) so
// that the zoom drag's factor multiplies by `factorPerNotch` (setting
// 3004). 0 when the factor is not a usable one (not positive, not finite).
int WheelZoomStep(double factorPerNotch);
// How far the virtual point may lie from the press point before the notches
// stop moving it (pixels).
constexpr int kWheelZoomReach = 1900;
// The virtual point's y after one notch (delta >= 0: away from the user,
// zoom in): up or down by `step` unless it already lies kWheelZoomReach or
// more beyond the press point that way.
int NextWheelPointY(int pointY, int pressY, int delta, int step);
// A mouse move of more than this (pixels, x or y) from the wheel's anchor
// applies the wheel zoom; the wheel zoom's timer (milliseconds) does it
// when no notch follows.
constexpr int kWheelZoomEndDistance = 20;
constexpr int kWheelZoomTimerMs = 750;

// A drawing rectangle zoomed by `factor` about (px, py): each corner moves
// towards the point to P + (corner - P) / factor, so the point stays where
// it is on the window.
struct DrawingRect {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
DrawingRect ZoomRectAbout(const DrawingRect& rect, double px, double py, double factor);

// The pan commands 30809-30816: the fractions of the window's width and
// height (times setting 3002) the view's origin moves by. False for other
// ids.
constexpr uint32_t kCmdPanFirst = 30809;
constexpr uint32_t kCmdPanLast = 30816;
bool PanCommandStep(uint32_t id, double step, double* fx, double* fy);

// The fill-mode menu: items 1..7 toggle the category bits 0x01..0x40 (6
// and 7 only in debug mode), 8 turns every category on, 9 turns them off;
// any other choice (0: dismissed) keeps the mask.
constexpr int kFillMenuAllOn = 8;
constexpr int kFillMenuAllOff = 9;
int ApplyFillModeMenuItem(int mask, int item, bool debugMode);
// The menu's items for a mask: number, caption (CP932), checked; number 0 is
// the separator.
struct FillModeMenuItem {
  int number = 0;
  const char* caption = nullptr;
  bool checked = false;
};
std::vector<FillModeMenuItem> FillModeMenuItems(int mask, bool debugMode);

// What the status bar shows while the mouse moves during a navigation or
// in a navigation mouse mode (1 pan, 2 zoom drag, 3 zoom window): the
// command id of the navigation, and the hint of the mouse mode (CP932;
// empty when the mouse mode is not the navigation's).
struct NavigationHint {
  int commandId = 0;
  const char* text = "";
};
NavigationHint NavigationStatusHint(int navigation, int mouseMode);
