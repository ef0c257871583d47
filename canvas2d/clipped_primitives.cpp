// The clipped figures of the canvas: each goes through the current clip
// item and the clip window before the device operations draw it. The
// callers have already taken their points through the current view.
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/canvas_points.h"
#include "document/database.h"
#include "document/shading.h"
#include "document/view_list.h"
#include "geometry/clip.h"
#include "geometry/plane2d.h"
#include "geometry/section_frame.h"
#include "geometry/space3d.h"
#include "geometry/tessellate.h"

namespace {

constexpr double kQuarterTurn = 1.570796327;
constexpr int kWindowAxes = kClipAxisX | kClipAxisY;
// The most lines one hatch family draws, and the most steps its search
// for the first crossing line takes.
constexpr int kHatchLineLimit = 10000;
// The most points one arc or circle becomes (and the closing one).
constexpr int kCurveBuffer = kMaxCurvePoints + 1;

// A clip item's box limits z too only when it has depth.
int ClipItemAxes(const ClipFrameRecord& clip) {
  return std::fabs(clip.clipMax.z - clip.clipMin.z) > 0.001 ? (kWindowAxes | kClipAxisZ) : kWindowAxes;
}

Point3d IntoClipFrame(const ClipFrameRecord& clip, const Point3d& p) {
  return TransformedDirection(p, clip.sheetToFrame);
}

Point3d OutOfClipFrame(const ClipFrameRecord& clip, const Point3d& p) {
  return TransformedDirection(p, clip.frameToSheet);
}

// The drawing's own curve division, or the default one without a drawing.
const TessellationSettings& CurveDivision(const PLCanvas& canvas) {
  static const TessellationSettings kDefault{};
  if (canvas.m_pDatabase == nullptr) return kDefault;
  return canvas.m_pDatabase->Shading().settings.drawingDivision;
}

}  // namespace

namespace canvas_clip {

bool ClipSegment(const PLCanvas& canvas, Point3d* a, Point3d* b, int* moved) {
  int bits = 0;
  if (const ClipFrameRecord* clip = canvas.m_pCurrentClip) {
    Point3d ra, rb;
    const int r = ClipSegmentToBoxAxes(IntoClipFrame(*clip, *a), IntoClipFrame(*clip, *b), clip->clipMin, clip->clipMax,
                                       ClipItemAxes(*clip), &ra, &rb);
    if (r < 0) return false;
    if (r & 1) *a = OutOfClipFrame(*clip, ra);
    if (r & 2) *b = OutOfClipFrame(*clip, rb);
    bits |= r;
  }
  Point3d wa, wb;
  const int r = ClipSegmentToBoxAxes(*a, *b, canvas.m_clipMin, canvas.m_clipMax, kWindowAxes, &wa, &wb);
  if (r < 0) return false;
  *a = wa;
  *b = wb;
  bits |= r;
  if (moved != nullptr) *moved = bits;
  return true;
}

int TrivialTest(const PLCanvas& canvas, const Point3d* points, int count, Point3d* rotated, bool* itemOutside,
                bool* windowOutside) {
  bool itemOut = false;
  if (const ClipFrameRecord* clip = canvas.m_pCurrentClip) {
    std::vector<Point3d> own;
    Point3d* frame = rotated;
    if (frame == nullptr) {
      own.resize(static_cast<size_t>(count));
      frame = own.data();
    }
    for (int i = 0; i < count; ++i) frame[i] = IntoClipFrame(*clip, points[i]);
    const int r = PointsAllOutsideBox(frame, count, clip->clipMin, clip->clipMax, ClipItemAxes(*clip));
    if (r < 0) return -1;
    itemOut = r != 0;
  }
  const int w = PointsAllOutsideBox(points, count, canvas.m_clipMin, canvas.m_clipMax, kWindowAxes);
  if (w < 0) return -1;
  if (itemOutside != nullptr) *itemOutside = itemOut;
  if (windowOutside != nullptr) *windowOutside = w != 0;
  return (itemOut || w != 0) ? 1 : 0;
}

}  // namespace canvas_clip

using canvas_clip::ClipSegment;
using canvas_clip::TrivialTest;
using canvas_points::Add;
using canvas_points::Along;
using canvas_points::Scale;
using canvas_points::Sub;

int PLCanvas::DrawLine(const Point3d& start, const Point3d& end) {
  Point3d a = start, b = end;
  if (!ClipSegment(*this, &a, &b, nullptr)) return -1;
  DrawDeviceLine(a.x, a.y, b.x, b.y);
  return 0;
}

int PLCanvas::DrawMarker(int kind, const Point3d& point) {
  if (const ClipFrameRecord* clip = m_pCurrentClip) {
    if (PointInBoxAxes(IntoClipFrame(*clip, point), clip->clipMin, clip->clipMax, ClipItemAxes(*clip)) != 0) {
      return -1;
    }
  }
  if (PointInBoxAxes(point, m_clipMin, m_clipMax, kWindowAxes) != 0) return -1;
  DrawDeviceMark(kind, point.x, point.y);
  return 0;
}

void PLCanvas::DrawPolyline(const Point3d* points, int count) {
  if (points == nullptr || count < 2) return;
  Point3d run[kPolylineRunLimit];
  int n = 0;
  bool open = false;
  for (int i = 0; i + 1 < count; ++i) {
    Point3d a = points[i], b = points[i + 1];
    int moved = 0;
    if (!ClipSegment(*this, &a, &b, &moved)) {
      if (n >= 2) DrawDevicePolyline(run, n);
      n = 0;
      open = false;
      continue;
    }
    if ((moved & 1) || !open) {
      if (n > 1) DrawDevicePolyline(run, n);
      n = 0;
      run[n++] = a;
      open = true;
    }
    run[n++] = b;
    // A run ends where the figure leaves the window, and once it is full:
    // the next segment then starts a new run at the point this one ended
    // with, so that the pieces join.
    if ((moved & 2) || n >= kPolylineRunLimit) {
      DrawDevicePolyline(run, n);
      n = 0;
      open = false;
    }
  }
  if (n >= 2) DrawDevicePolyline(run, n);
}

void PLCanvas::DrawArc(const Point3d& centre, const Point3d& xDir, const Point3d& normal, double radius, double start,
                       double end) {
  if (PixelFromValue(2.0 * radius * m_dScaleX) <= 1) {
    // (void): a marker outside the window is simply not drawn.
    (void)DrawMarker(6, centre);
    return;
  }
  Point3d corners[4];
  (void)RectCornersInFrame(centre, xDir, normal, 2.0 * radius, 2.0 * radius, corners);  // (void): always 0
  const int test = TrivialTest(*this, corners, 4, nullptr, nullptr, nullptr);
  if (test < 0) return;
  const bool inside = test == 0;
  const bool flat = std::fabs(normal.x) <= 0.001 && std::fabs(normal.y) <= 0.001;
  const bool huge = PixelFromValue(radius * m_dScaleX) > 2999;
  if (flat && !huge && inside) {
    const double a = VectorAngle2D(xDir);
    if (normal.z < 0) {
      DrawDeviceArc(centre.x, centre.y, radius, NormalizeAngleRad(a - end), NormalizeAngleRad(a - start));
    } else {
      DrawDeviceArc(centre.x, centre.y, radius, NormalizeAngleRad(a + start), NormalizeAngleRad(a + end));
    }
    return;
  }
  Point3d points[kCurveBuffer];
  const int n = TessellateArc(centre, radius, start, end, xDir, normal, CurveDivision(*this), points);
  if (n == 1) {
    (void)DrawMarker(6, points[0]);  // (void): a marker outside the window is simply not drawn
  } else if (n >= 2) {
    // Only a figure wholly inside may skip the clipping.
    if (inside) {
      DrawDevicePolyline(points, n);
    } else {
      DrawPolyline(points, n);
    }
  }
}

void PLCanvas::DrawCircle(const Point3d& centre, const Point3d& xDir, const Point3d& normal, double radius) {
  if (PixelFromValue(2.0 * radius * m_dScaleX) <= 1) {
    (void)DrawMarker(6, centre);  // (void): a marker outside the window is simply not drawn
    return;
  }
  Point3d corners[4];
  (void)RectCornersInFrame(centre, xDir, normal, 2.0 * radius, 2.0 * radius, corners);  // (void): always 0
  const int test = TrivialTest(*this, corners, 4, nullptr, nullptr, nullptr);
  if (test < 0) return;
  const bool inside = test == 0;
  const bool flat = std::fabs(normal.x) <= 0.001 && std::fabs(normal.y) <= 0.001;
  const bool huge = PixelFromValue(radius * m_dScaleX) > 2999;
  if (flat && !huge) {
    if (inside) {
      DrawDeviceCircle(centre.x, centre.y, radius);
      return;
    }
  } else if (inside && std::fabs(normal.z) <= 0.001) {
    // Seen edge-on the circle is the line across it, perpendicular to the
    // normal in the drawing plane.
    DrawDeviceLine(centre.x + radius * normal.y, centre.y - radius * normal.x, centre.x - radius * normal.y,
                   centre.y + radius * normal.x);
    return;
  }
  Point3d points[kCurveBuffer];
  const int n = TessellateCircle(centre, radius, normal, CurveDivision(*this), points);
  if (n < 2) return;
  if (inside) {
    DrawDevicePolyline(points, n);
  } else {
    DrawPolyline(points, n);
  }
}

void PLCanvas::FillPolygon(const Point3d* points, int count) {
  if (points == nullptr || count < 3) return;
  const ClipFrameRecord* clip = m_pCurrentClip;
  const int itemAxes = clip != nullptr ? ClipItemAxes(*clip) : kWindowAxes;
  // Each clip stage may double the points; the box clips on two or three
  // axes, the window on two.
  const int itemFactor = itemAxes == kWindowAxes ? 4 : 8;
  // Stack buffers below kFillStackLimit points: the polygon in the clip
  // item's frame, the box clip's output and the window clip's output.
  constexpr int kStackPoints = kFillStackLimit - 1;
  constexpr int kStackOutput = kStackPoints * 8;
  Point3d stackCopy[kStackPoints];
  Point3d stackFirst[kStackOutput];
  Point3d stackSecond[kStackOutput];
  Point3d* copy = stackCopy;
  Point3d* first = stackFirst;
  std::unique_ptr<Point3d[]> heapCopy, heapFirst, heapSecond;
  if (count >= kFillStackLimit) {
    ++m_nHeapFills;
    heapCopy.reset(new (std::nothrow) Point3d[static_cast<size_t>(count)]);
    heapFirst.reset(new (std::nothrow) Point3d[static_cast<size_t>(count) * itemFactor]);
    // Nothing is drawn; what was had goes with the pointers.
    if (heapCopy == nullptr || heapFirst == nullptr) return;
    copy = heapCopy.get();
    first = heapFirst.get();
  }
  bool itemOutside = false, windowOutside = false;
  if (TrivialTest(*this, points, count, clip != nullptr ? copy : nullptr, &itemOutside, &windowOutside) < 0) return;

  // The window clip of a polygon of k points; its output may double the
  // points twice.
  auto fillClippedToWindow = [&](const Point3d* polygon, int k) {
    Point3d* second = stackSecond;
    if (static_cast<int64_t>(k) * 4 > kStackOutput) {
      heapSecond.reset(new (std::nothrow) Point3d[static_cast<size_t>(k) * 4]);
      if (heapSecond == nullptr) return;
      second = heapSecond.get();
    }
    const int m = ClipPolygonToBoxAxes(polygon, k, m_clipMin, m_clipMax, kWindowAxes, second);
    if (m > 2) FillDevicePolygon(second, m);
  };
  if (clip != nullptr && itemOutside) {
    const int k = ClipPolygonToBoxAxes(copy, count, clip->clipMin, clip->clipMax, itemAxes, first);
    if (k <= 2) return;
    for (int i = 0; i < k; ++i) first[i] = OutOfClipFrame(*clip, first[i]);
    if (windowOutside) {
      fillClippedToWindow(first, k);
    } else {
      FillDevicePolygon(first, k);
    }
  } else if (windowOutside) {
    fillClippedToWindow(points, count);
  } else {
    FillDevicePolygon(points, count);
  }
}

void PLCanvas::HatchPolygon(const Point3d* points, int count) {
  if (points == nullptr || count < 1 || count > kHatchPolygonLimit) return;
  Point3d rotated[kHatchPolygonLimit];
  const int test = TrivialTest(*this, points, count, m_pCurrentClip != nullptr ? rotated : nullptr, nullptr, nullptr);
  if (test < 0) return;
  const int clip = test != 0 ? 1 : 0;
  const double angle = m_dHatchAngle;
  Point3d o{0.0, 0.0, 0.0};
  const Point3d spacingStep{m_dHatchSpacing * std::cos(angle - kQuarterTurn),
                            m_dHatchSpacing * std::sin(angle - kQuarterTurn), 0.0};
  for (int i = 0; i < m_nHatchCount; ++i) {
    HatchLines(points, count, o, angle, m_dHatchPitch, clip);
    o = Add(o, spacingStep);
  }
  if (m_nHatchMode == 2) {
    // The second direction of a cross hatch steps its families by one
    // drawing unit, whatever the spacing.
    o = Point3d{0.0, 0.0, 0.0};
    const Point3d unitStep{std::cos(angle), std::sin(angle), 0.0};
    for (int i = 0; i < m_nHatchCount; ++i) {
      HatchLines(points, count, o, angle + kQuarterTurn, m_dHatchPitch, clip);
      o = Add(o, unitStep);
    }
  }
}

void PLCanvas::HatchLines(const Point3d* points, int count, const Point3d& offset, double angle, double pitch,
                          int clip) {
  if (points == nullptr || count < 1 || pitch == 0) return;
  const Point3d s{pitch * std::cos(angle - kQuarterTurn), pitch * std::sin(angle - kQuarterTurn), 0.0};
  const Point3d d{pitch * std::cos(angle), pitch * std::sin(angle), 0.0};

  // The hatch line nearest the first vertex on the offset's grid.
  Point3d foot;
  double unused = 0;
  if (ProjectPointOnLine3D(offset, Add(offset, s), points[0], &foot, &unused) < 0) return;
  const double m = GetDistance3D(foot, offset);
  const double k = std::trunc(m / std::fabs(pitch));
  Point3d p = GetDistance3D(foot, Add(offset, s)) > m ? Along(offset, s, -k) : Along(offset, s, k);
  p.z = 0.0;
  Point3d q = Add(p, d);

  auto crosses = [&] { return SegmentCrossesPolygon2D(p, q, points, count) >= 1; };
  auto side = [&] { return DotProduct(Sub(points[0], p), s) >= 0 ? 1 : -1; };
  double direction = 1.0;
  if (!crosses()) {
    const int start = side();
    direction = static_cast<double>(start);
    int steps = 0;
    while (!crosses() && side() == start) {
      if (++steps > kHatchLineLimit) return;
      p = Along(p, s, direction);
      q = Along(q, s, direction);
    }
  } else {
    int steps = 0;
    while (crosses()) {
      if (++steps > kHatchLineLimit) return;
      p = Sub(p, s);
      q = Sub(q, s);
    }
    p = Add(p, s);
    q = Add(q, s);
  }

  std::vector<Point3d> crossings(static_cast<size_t>(count));
  for (int line = 0; line < kHatchLineLimit; ++line) {
    const int n = SegmentPolylineIntersections2D(p, q, points, count, crossings.data(), clip);
    if (n < 1) break;
    if (SortPoints2D(crossings.data(), n, crossings.data()) == 0) {
      for (int i = 0; i + 1 < n; i += 2) {
        if (clip != 0) {
          (void)DrawLine(crossings[i], crossings[i + 1]);  // (void): a piece outside is simply not drawn
        } else {
          DrawDeviceLine(crossings[i].x, crossings[i].y, crossings[i + 1].x, crossings[i + 1].y);
        }
      }
    }
    p = Along(p, s, direction);
    q = Along(q, s, direction);
  }
}
