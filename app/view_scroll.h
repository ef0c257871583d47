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
