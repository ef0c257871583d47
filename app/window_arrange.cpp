/*
 * Computes the places of child windows as plain rectangles and then has the host move the windows
 * there. Each command takes one snapshot of the host's children, picks the indices it may arrange,
 * and pairs rectangle i with the i-th picked child. The cascade and the tilings restore maximised
 * children before they ask for the client rectangle; icons are just moved.
 */
#include "app/window_arrange.h"

#include <algorithm>

std::vector<ArrangeRect> CascadeRects(const ArrangeRect& client, int step, int count) {
  std::vector<ArrangeRect> rects(count > 0 ? count : 0);
  if (rects.empty()) return rects;
  // A client of 900 by 600 with step 25 gives k = 200 / 25 = 8: windows of 700 by 400, and nine
  // positions before the restart. The ninth ends exactly at the client's right and bottom edges. A
  // step of 0 must not reach the division.
  const int k = step > 0 ? (std::min(client.Width(), client.Height()) / 3) / step : 0;
  ArrangeRect first = client;
  first.right -= k * step;
  first.bottom -= k * step;
  ArrangeRect rect = first;
  int sinceRestart = 0;
  // The lowest window goes first, so the active one ends up in front.
  for (int i = count - 1; i >= 0; --i) {
    rects[i] = rect;
    if (++sinceRestart == k + 1) {
      sinceRestart = 0;
      rect = first;
    } else {
      rect.left += step;
      rect.top += step;
      rect.right += step;
      rect.bottom += step;
    }
  }
  return rects;
}

std::vector<ArrangeRect> TileRects(const ArrangeRect& client, int border, int count, bool columns) {
  std::vector<ArrangeRect> rects;
  if (count <= 0) return rects;
  int rows = 0;
  while ((rows + 1) * (rows + 1) <= count) ++rows;  // floor(sqrt(count))
  // Two windows get two rows (1 < 2), five stay at two (5 < 5 fails), six get three (5 < 6).
  if (rows * (rows + 1) - 1 < count) ++rows;
  if (rows < 1) return rects;
  // Described for rows; columns swap the roles of x and y.
  const int b = border;
  const int along0 = columns ? client.top : client.left;  // within a row
  const int alongEnd = columns ? client.bottom : client.right;
  int across = columns ? client.left : client.top;  // row after row
  const int acrossEnd = columns ? client.right : client.bottom;
  int remaining = count;
  for (int k = rows; k >= 1; --k) {
    // Takes off the k + 1 border strips, shares the rest, and gives each row its own two borders
    // back. From 0 to 604 with border 4 and two rows: 592 / 2 + 8 = 304, and the next row starts
    // at 300. Dividing what is left anew for each row lets the last one end exactly at the edge,
    // whatever was rounded before.
    const int height = (acrossEnd - across - (k + 1) * b) / k + 2 * b;
    // Rounding down puts the extra windows in the later rows: five in two rows are 2, then 3.
    const int n = remaining / k;
    remaining -= n;
    int x = along0;
    int limit = alongEnd - (n + 1) * b;
    for (int m = n; m >= 1; --m) {
      const int width = (limit - x) / m + 2 * b;
      ArrangeRect r;
      if (columns) {
        r = {across, x, across + height, x + width};
      } else {
        r = {x, across, x + width, across + height};
      }
      rects.push_back(r);
      x += width - b;
      // One window fewer is left in the row, so one border strip fewer has to be kept free.
      limit += b;
    }
    across += height - b;
  }
  return rects;
}

namespace {

// The children to arrange (indices into the host's list), restoring the
// maximised ones.
std::vector<int> CollectChildren(ChildArrangeHost& host) {
  std::vector<int> collected;
  const std::vector<ArrangeChild> children = host.Children();
  for (int i = 0; i < static_cast<int>(children.size()); ++i) {
    if (children[i].drawingFrame && !children[i].minimized) collected.push_back(i);
  }
  // Runs after the picking is complete. The indices still mean positions in the snapshot, and the
  // callers pass them on to MoveChild.
  for (int i : collected) {
    if (children[i].maximized) host.RestoreChild(i);
  }
  return collected;
}

}  // namespace

void CascadeChildren(ChildArrangeHost& host) {
  const std::vector<int> children = CollectChildren(host);
  if (children.empty()) return;
  const std::vector<ArrangeRect> rects =
      CascadeRects(host.ClientRect(), host.CascadeStep(), static_cast<int>(children.size()));
  for (int i = static_cast<int>(children.size()) - 1; i >= 0; --i) host.MoveChild(children[i], rects[i]);
}

void TileChildren(ChildArrangeHost& host, bool columns) {
  const std::vector<int> children = CollectChildren(host);
  if (children.empty()) return;
  // The border of the topmost picked child stands for all of them.
  const std::vector<ArrangeRect> rects =
      TileRects(host.ClientRect(), host.ChildBorder(children[0]), static_cast<int>(children.size()), columns);
  for (size_t i = 0; i < rects.size() && i < children.size(); ++i) host.MoveChild(children[i], rects[i]);
}

std::vector<ArrangeRect> IconRects(const ArrangeRect& client, int width, int height, int count) {
  std::vector<ArrangeRect> rects;
  if (width <= 0 || height <= 0) return rects;
  // At least 1, since the loop divides by it when icons are wider than the client.
  const int perRow = std::max(1, client.Width() / width);
  for (int i = 0; i < count; ++i) {
    // With three icons a row, index 4 is column 1 of the second row from the bottom.
    const int left = client.left + (i % perRow) * width;
    const int bottom = client.bottom - (i / perRow) * height;
    rects.push_back({left, bottom - height, left + width, bottom});
  }
  return rects;
}

void ArrangeIcons(ChildArrangeHost& host, int iconWidth, int iconHeight) {
  const std::vector<ArrangeChild> children = host.Children();
  std::vector<int> icons;
  for (int i = 0; i < static_cast<int>(children.size()); ++i)
    if (children[i].drawingFrame && children[i].minimized) icons.push_back(i);
  const std::vector<ArrangeRect> rects =
      IconRects(host.ClientRect(), iconWidth, iconHeight, static_cast<int>(icons.size()));
  // Runs over the rectangles, as there are none for an icon size that is not positive; the icons
  // then stay put.
  for (size_t i = 0; i < rects.size(); ++i) host.MoveChild(icons[i], rects[i]);
}
