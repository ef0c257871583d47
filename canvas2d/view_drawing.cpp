// The drawing of one view of a canvas, the views' grids and frame boxes,
// the message pump of interruptible drawings and the incremental redraw
// after a command.
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "canvas2d/canvas.h"
#include "canvas2d/canvas_points.h"
#include "canvas2d/entity_overrides.h"
#include "canvas2d/view_mapping.h"
#include "document/view_list.h"
#include "geometry/clip.h"
#include "geometry/plane2d.h"
#include "geometry/vector.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/index.h"
#include "store/store.h"
#include "store/store_context.h"

using canvas_points::Add;
using canvas_points::Along;
using canvas_points::Scale;
using canvas_points::Sub;

namespace {

constexpr int kViewLastColour = 299;
constexpr int kViewLastSheetScreen = 63;
// The paper colour: drawing in it erases.
constexpr int kViewColourErase = 299;

// The grid pen.
constexpr int kGridColour = 295;
constexpr int kGridPenWidth = 29;
constexpr int kGridPattern = 44;
// The frame box of an extra screen's view: its corner marks, and the
// colours of its edges by direction.
constexpr int kFrameColour = 292;
constexpr int kFramePenWidth = 27;
constexpr int kFramePattern = 42;
constexpr int kFrameColourX = 286;
constexpr int kFrameColourY = 285;
constexpr int kFrameColourZ = 284;
constexpr int kMarkFirstCorner = 4;
constexpr int kMarkOppositeCorner = 5;

// What counts as zero for view directions.
constexpr double kFlat = 0.001;
// Grid pitches shorter than this many view units are not drawn.
constexpr double kShortestPitch = 1.0;

// History states of an entity record.
constexpr int32_t kHistoryChanged = 1;
constexpr int32_t kHistoryDeleted = 2;

int PaletteNumber(int v) { return (v >= 0 && v <= kViewLastColour) ? v : 0; }

double PlanLength(const Point3d& v) { return std::hypot(v.x, v.y); }
double PlanDistance(const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }
Point3d Flat(Point3d p) {
  p.z = 0;
  return p;
}

// The grid subrecord: the origin, then the pitches along x, y and z.
struct ViewGrid {
  Point3d origin;
  Point3d pitch;
};

ViewGrid ReadGrid(const ViewRecord& view) {
  double m[9];
  std::memcpy(m, view.grid, sizeof m);
  return ViewGrid{{m[0], m[1], m[2]}, {m[3], m[4], m[5]}};
}

// The steps from `from` to `to` along `step` (of length `length`), counted
// toward zero; negative when `to` lies behind `from`.
int StepsTowards(const Point3d& from, const Point3d& step, double length, const Point3d& to) {
  const double d = PlanDistance(from, to);
  const int n = static_cast<int>(std::trunc(d / length));
  return d < PlanDistance(Add(from, step), to) ? -n : n;
}

}  // namespace

const ViewRecord* PLCanvas::FindView(uint64_t key) const {
  for (int i = 0; i < m_nViews && i < kCanvasMaxViews; ++i)
    if (m_views[i] && m_views[i]->key == key) return m_views[i];
  return nullptr;
}

void PLCanvas::TakeRasterColours() {
  int v = 1;
  (void)GetIniInt("RasColor", v);  // a missing key keeps 1
  m_nRasterColor = PaletteColor(PaletteNumber(v));
  (void)GetIniInt("RasFrmColor", v);  // a missing key keeps the raster colour's number
  m_nRasterFrameColor = PaletteColor(PaletteNumber(v));
}

int PLCanvas::DrawView(uint64_t key, int mode) {
  const ViewRecord* view = FindView(key);
  if (!view) return 1;
  const int fill = BeginPasses(mode);
  int stop = 0;
  // Highlighted entities are drawn in the same passes as the others.
  if (fill != 0)
    stop = DrawPass(mode, view, kUseStoredOverride, kUseStoredOverride, kUseStoredOverride, kPassFillOnly, nullptr);
  if (!stop)
    stop = DrawPass(mode, view, kUseStoredOverride, kUseStoredOverride, kUseStoredOverride, kPassLineOnly, nullptr);
  if (!stop && IsRasterShown()) (void)SaveImage();  // without an image the raster is drawn again next time
  if (mode == 1) (void)StopDrawing();               // the drawing is over, stopped or not
  return stop ? 0 : 1;
}

void PLCanvas::DrawGrids() {
  for (int i = 0; i < m_nViews && i < kCanvasMaxViews; ++i) DrawGrid(m_views[i]);
}

void PLCanvas::DrawGrid(const ViewRecord* view) {
  if (!view) return;
  const ViewGrid grid = ReadGrid(*view);
  if (!(grid.pitch.x > 0) && !(grid.pitch.y > 0) && !(grid.pitch.z > 0)) return;
  const Matrix4d& m = view->modelToSheet;

  // The plane of the grid: XZ or YZ in elevations (whichever of X and Y
  // shows longer), else XY.
  const Point3d mx = TransformedDirection({1, 0, 0}, m);
  const Point3d my = TransformedDirection({0, 1, 0}, m);
  const Point3d mz = TransformedDirection({0, 0, 1}, m);
  const Point3d px = Flat(TransformedDirection({grid.pitch.x, 0, 0}, m));
  const Point3d py = Flat(TransformedDirection({0, grid.pitch.y, 0}, m));
  const Point3d pz = Flat(TransformedDirection({0, 0, grid.pitch.z}, m));
  Point3d u = px, v = py;
  if (std::fabs(mz.z) <= kFlat) {
    if (PlanLength(mx) >= PlanLength(my)) {
      v = pz;
    } else {
      u = py;
      v = pz;
    }
  }
  const Point3d o = Flat(TransformedPoint(grid.origin, m));
  const double f = PlanLength(u), g = PlanLength(v);
  if (f < kShortestPitch && g < kShortestPitch) return;

  (void)SetStyle(kGridColour, kGridPenWidth, kGridPattern);  // the numbers are in range
  m_pCurrentView = view;
  m_pCurrentClip = nullptr;
  SetViewWindow(view);
  double wx0 = 0, wy0 = 0, wx1 = 0, wy1 = 0;
  ViewWindowOf(*view, &wx0, &wy0, &wx1, &wy1);
  const Point3d c1{wx0, wy0, 0}, c2{wx1, wy1, 0};
  // The part of the line through p along d inside the view's window; false
  // when the line misses it.
  auto line = [&](const Point3d& p, const Point3d& d) {
    Point3d a, b;
    if (ClipLineToBox2D(p, Add(p, d), c1, c2, &a, &b) != 0) return false;
    (void)DrawLine(a, b);  // the clip window may still reject it
    return true;
  };

  Point3d hit;
  if (f < kShortestPitch) {
    (void)line(o, v);
    return;
  }
  if (g < kShortestPitch || IntersectLineLine2D(o, Add(o, u), o, Add(o, v), &hit) != 0) {
    (void)line(o, u);
    return;
  }

  const bool uHorizontal = std::fabs(u.y) <= kFlat, uVertical = std::fabs(u.x) <= kFlat;
  const bool vHorizontal = std::fabs(v.y) <= kFlat, vVertical = std::fabs(v.x) <= kFlat;
  if ((uHorizontal && vVertical) || (uVertical && vHorizontal)) {
    const double across = uHorizontal ? f : g;  // the pitch between vertical lines
    const double up = uHorizontal ? g : f;
    for (double x = o.x + std::trunc((wx0 - o.x) / across) * across; x < wx1; x += across)
      (void)DrawLine(Point3d{x, wy0, 0}, Point3d{x, wy1, 0});  // clipped like every grid line
    for (double y = o.y + std::trunc((wy0 - o.y) / up) * up; y < wy1; y += up)
      (void)DrawLine(Point3d{wx0, y, 0}, Point3d{wx1, y, 0});
    return;
  }

  // A skewed grid: from the grid point nearest the window's centre outward
  // in both directions, as long as the lines cross the window.
  const Point3d centre{(wx0 + wx1) / 2, (wy0 + wy1) / 2, 0};
  if (IntersectLineLine2D(o, Add(o, u), centre, Add(centre, v), &hit) != 0) return;
  const Point3d s = Along(o, u, StepsTowards(o, u, f, hit));
  if (IntersectLineLine2D(s, Add(s, v), centre, Add(centre, u), &hit) != 0) return;
  const Point3d t = Along(s, v, StepsTowards(s, v, g, hit));
  auto family = [&](const Point3d& along, const Point3d& step) {
    for (int k = 0; line(Along(t, step, k), along); ++k) {
    }
    for (int k = -1; line(Along(t, step, k), along); --k) {
    }
  };
  family(u, v);
  family(v, u);
}

void PLCanvas::DrawViewFrame(const ViewRecord* view) {
  if (!view || !view->clipFrames) return;
  const ClipFrameRecord& clip = *view->clipFrames;
  SetViewWindow(view);
  m_pCurrentView = view;
  m_pCurrentClip = nullptr;

  Point3d axis = clip.axisStored, reference = clip.referenceStored;
  (void)NormalizeVector(axis, &axis);  // a zero direction leaves a degenerate frame that draws a point
  (void)NormalizeVector(reference, &reference);
  Matrix4d toFrame, fromFrame;
  AxisFrameMatrices(axis, reference, &toFrame, &fromFrame);
  const Point3d a = TransformedPoint(clip.cornerA, toFrame);
  const Point3d b = TransformedPoint(clip.cornerB, toFrame);
  const Point3d lo{std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
  const Point3d hi{std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
  const Point3d box[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                          {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  Point3d c[8];
  for (int i = 0; i < 8; ++i) c[i] = TransformedPoint(TransformedPoint(box[i], fromFrame), view->modelToSheet);

  // (void) below: the numbers are in range, and a piece outside the clip
  // window is simply not drawn.
  (void)SetStyle(kFrameColour, kFramePenWidth, kFramePattern);
  (void)DrawMarker(kMarkFirstCorner, c[0]);
  (void)DrawMarker(kMarkOppositeCorner, c[6]);
  auto edges = [&](int colour, std::initializer_list<std::pair<int, int>> pairs) {
    (void)SetStyle(colour, kFramePenWidth, kFramePattern);
    for (const auto& [i, j] : pairs) (void)DrawLine(c[i], c[j]);
  };
  if (hi.z - lo.z > kFlat) {
    edges(kFrameColourX, {{0, 1}, {2, 3}, {4, 5}, {6, 7}});
    edges(kFrameColourY, {{1, 2}, {3, 0}, {5, 6}, {7, 4}});
    edges(kFrameColourZ, {{0, 4}, {1, 5}, {2, 6}, {3, 7}});
    return;
  }
  edges(kFrameColourX, {{0, 1}, {2, 3}});
  edges(kFrameColourY, {{1, 2}, {3, 0}});
  // A flat item: lines along its normal show which way it faces.
  (void)SetStyle(kFrameColourZ, kFramePenWidth, kFramePattern);
  Point3d n = TransformedDirection(TransformedDirection({0, 0, 1}, fromFrame), view->modelToSheet);
  (void)NormalizeVector(n, &n);  // a zero normal falls to the last case and draws nothing
  const bool xOff = std::fabs(n.x) <= kFlat, yOff = std::fabs(n.y) <= kFlat, zOff = std::fabs(n.z) <= kFlat;
  if (xOff && yOff) return;  // the item faces the viewer
  for (int i = 0; i < 4; ++i) {
    if (yOff && zOff) {
      (void)DrawLine(Point3d{m_clipMin.x, c[i].y, c[i].z}, Point3d{m_clipMax.x, c[i].y, c[i].z});
    } else if (xOff && zOff) {
      (void)DrawLine(Point3d{c[i].x, m_clipMin.y, c[i].z}, Point3d{c[i].x, m_clipMax.y, c[i].z});
    } else {
      Point3d p, q;
      if (ClipLineToBox2D(c[i], Add(c[i], n), m_clipMin, m_clipMax, &p, &q) == 0) (void)DrawLine(p, q);
    }
  }
}

int PLCanvas::PumpMessages() {
  if (m_bStop) return m_bStop;
  MessageQueuePump* pump = CurrentMessageQueuePump();
  if (!pump) return m_bStop;
  const PumpOutcome outcome =
      pump->PumpPending([](void* canvas) { return static_cast<PLCanvas*>(canvas)->m_bStop != 0; }, this);
  if (outcome.quit) {
    // The request to end stays queued: the event loop ends the program
    // once the drawing has given up.
    m_bStop = 1;
    return 1;
  }
  if (m_bStop) return m_bStop;  // a handler stopped the drawing
  if (outcome.inputHandled > 0) pump->RunIdle();
  return m_bStop;
}

void PLCanvas::DrawHistory(Index* position) {
  if (!position) return;
  Index* const head = CurrentStore().StoreHead;
  if (!head) return;
  // The redraw mark of the entities made within the step: an older version
  // among them never reached the screen, so there is nothing to erase.
  std::unordered_set<const Index*> madeInStep;
  auto newer = [&](auto&& visit) {
    for (Index* e = position == head ? nullptr : position->prev; e; e = (e == head) ? nullptr : e->prev) visit(e);
  };
  newer([&](Index* e) { madeInStep.insert(e); });
  newer([&](Index* e) {
    if (e->stat != kHistoryChanged && e->stat != kHistoryDeleted) return;
    Index* older = e->older;
    if (!older) {
      (void)MBErrorO("Command", Jp("履歴情報が異常です。"));  // an OK box: nothing to decide
      return;
    }
    if (madeInStep.count(older)) return;
    DrawEntity(older, nullptr, kViewColourErase, kUseStoredOverride, kUseStoredOverride, 0);
    EntityDrawOverrides kept = GetEntityOverrides(*older);
    kept.colour = 0;
    SetEntityOverrides(*older, kept);
  });
  newer([&](Index* e) {
    if (!(e->flags & kFlagsDelBit))
      DrawEntity(e, nullptr, kUseStoredOverride, kUseStoredOverride, kUseStoredOverride, 0);
  });
}
