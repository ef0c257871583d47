#pragma once
// The scroll bars of a child frame's 2D view: what a scroll bar's action
// does to the view's window over its canvas's bitmap. The bars span the
// bitmap (its pixel rectangle, right and bottom inclusive); their position
// is the window's scroll origin and their page the window's size.
#include <cstdint>

// The scroll messages of a view: the action in wParam, the thumb's
// position (for the thumb actions) in lParam.
constexpr uint32_t kWmHScroll = 0x0114;
constexpr uint32_t kWmVScroll = 0x0115;

// The actions of a scroll bar.
enum ScrollAction {
  kScrollLineUp = 0,  // also left
  kScrollLineDown = 1,
  kScrollPageUp = 2,
  kScrollPageDown = 3,
  kScrollThumbPosition = 4,
  kScrollThumbTrack = 5,
  kScrollTop = 6,  // also left end
  kScrollBottom = 7,
  kScrollEnd = 8,  // the user let go of the bar
};

// A line of the scroll bars, in pixels.
constexpr int kScrollLinePixels = 10;

// The pixel offset one action of one bar moves the window by. `origin` is
// the window's scroll origin along the bar, `size` the window's width or
// height, `low` and `high` the bitmap's first and last pixel along it;
// `position` is the thumb's (thumb actions only). 0 for kScrollEnd and
// unknown actions.
int ScrollBarOffset(int action, int position, int origin, int size, int low, int high);

// The vertical scroll bar as the wheel (the IsVScrollWheel switch): a
// vertical scroll message that does not come from the user working the bar
// (a pointing device that scrolls by bar steps, or the wheel turned over
// the bar) turns the view's wheel instead of scrolling.
//
// Where a vertical scroll message comes from: whether it names the bar,
// whether the window under the cursor is that bar or the bar holds the
// mouse capture, whether a window other than the view holds the capture,
// and the mouse buttons held (the mouse messages' key flags).
struct VScrollSource {
  bool fromBar = true;
  bool cursorOverBar = false;
  bool barHasCapture = false;
  bool otherHasCapture = false;
  uint64_t buttons = 0;
};
// The user works the bar: it names the bar and the cursor is over it or
// the bar holds the capture, or another window holds the capture.
bool VScrollFromUser(const VScrollSource& source);

// What a vertical scroll message does while the bar acts as the wheel.
// From the user it scrolls, and the remembered direction is forgotten.
// Otherwise nothing scrolls: a step down (line, page, to the end)
// remembers -1, a step up +1, and the end of the scroll with a direction
// remembered turns the wheel by one notch that way (`wheelDelta`, 0 for
// none). One direction for every view, 0 at start.
struct VScrollWheelAction {
  bool scroll = true;
  int wheelDelta = 0;
};
VScrollWheelAction VScrollAsWheel(int action, const VScrollSource& source);
int VScrollWheelDirection();
void ResetVScrollWheelDirection();
