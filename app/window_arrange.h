#pragma once
// The main frame's own arrangement of the drawings' child windows: cascade,
// and two tilings (rows or columns) in which neighbouring windows share
// their borders. The arithmetic is plain; the windows are reached through
// ChildArrangeHost, which the Qt main frame fills and tests record.
#include <vector>

// A rectangle in the coordinates of the MDI client (right and bottom are
// one past the last pixel, so the width is right - left).
struct ArrangeRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const ArrangeRect&) const = default;
};

// One MDI child as the arrangement sees it.
struct ArrangeChild {
  bool drawingFrame = false;  // a drawing's child frame (others stay put)
  bool minimized = false;
  bool maximized = false;
};

class ChildArrangeHost {
 public:
  virtual ~ChildArrangeHost() = default;
  // Every MDI child in Z-order from the top (the active one first).
  virtual std::vector<ArrangeChild> Children() = 0;
  // The client rectangle of the MDI client.
  virtual ArrangeRect ClientRect() = 0;
  // Caption height plus sizing-frame height: the cascade's step.
  virtual int CascadeStep() = 0;
  // The width of the child's left window edge (its non-client border).
  virtual int ChildBorder(int child) = 0;
  // The maximised child becomes a normal window.
  virtual void RestoreChild(int child) = 0;
  // Moves the child's whole window to the rectangle and repaints it; the
  // Z-order is not changed.
  virtual void MoveChild(int child, const ArrangeRect& rect) = 0;
};

// Rectangles of a cascade of `count` windows in `client` with step `step`,
// one per window in the order given (index 0 is the top of the Z-order):
// k = (min(width, height) / 3) / step, every window k * step smaller than
// the client in both directions, placed from the last window to the first,
// each (step, step) further on, and after k + 1 windows again at the top
// left.
std::vector<ArrangeRect> CascadeRects(const ArrangeRect& client, int step, int count);
// Rectangles of `count` windows tiled in rows (`columns` false) or columns,
// neighbours overlapping by `border` so that a shared edge shows one border.
// The number of rows r is floor(sqrt(count)), one more when r * (r + 1) - 1
// < count; the later rows take the remainder (3: one, then two).
std::vector<ArrangeRect> TileRects(const ArrangeRect& client, int border, int count, bool columns);

// The commands: the drawing frames that are not minimised are arranged;
// maximised ones are restored first. Nothing to arrange: nothing happens.
void CascadeChildren(ChildArrangeHost& host);
void TileChildren(ChildArrangeHost& host, bool columns);

// Rectangles of `count` minimised windows of `width` by `height` placed
// along the bottom of the client from the left, a new row above the last
// when a row is full (one window a row at least).
std::vector<ArrangeRect> IconRects(const ArrangeRect& client, int width, int height, int count);
// Arrange icons (57649): the minimised drawing frames, in Z-order from the
// top, go in a row along the bottom of the client.
void ArrangeIcons(ChildArrangeHost& host, int iconWidth, int iconHeight);
