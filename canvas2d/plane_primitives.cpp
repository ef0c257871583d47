// The simple primitives of the entities (points, lines, circles, arcs,
// ellipses, clip boxes): mapped through the current view, drawn with their
// pen by the clipped figures, with their end marks, linked dimensions and
// the axis arrows of the debugging display.
#include <cmath>

#include "canvas2d/canvas.h"
#include "canvas2d/canvas_points.h"
#include "canvas2d/view_mapping.h"
#include "document/database.h"
#include "document/shading.h"
#include "document/view_list.h"
#include "entitygeom/text_geometry.h"
#include "geometry/clip.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "platform/mode.h"
#include "store/primitives.h"
#include "store/value_records.h"

using canvas_points::Add;
using canvas_points::Along;
using canvas_points::Sub;

namespace {

constexpr double kDegree = 3.141592654 / 180.0;
constexpr int kDimensionTextBuffer = 64;

// The second `real` value of a view: the scale of its radii, widths and
// text sizes.
double LengthScale(const ViewRecord& view) { return view.placement[1].scale; }

const TessellationSettings& PlaneCurveDivision(const PLCanvas& canvas) {
  static const TessellationSettings kDefault{};
  if (canvas.m_pDatabase == nullptr) return kDefault;
  return canvas.m_pDatabase->Shading().settings.drawingDivision;
}

int StartMark(uint32_t mea) { return static_cast<int>((mea & kMeaStartMask) >> kMeaStartShift); }
int EndMark(uint32_t mea) { return static_cast<int>((mea & kMeaEndMask) >> kMeaEndShift); }

// The plane of a circle or an arc in the view: its centre, X direction and
// normal, with the axis arrows drawn when they are switched on.
struct CirclePlane {
  Point3d centre;
  Point3d x;
  Point3d normal;
};
CirclePlane MapCirclePlane(PLCanvas& canvas, const ViewMapping& map, const double o[3], const double xd[3],
                           const double yd[3]) {
  CirclePlane plane{map.Point(o), map.Direction(xd), Point3d{0, 0, 0}};
  const Point3d y = map.Direction(yd);
  UnitCrossProduct(plane.x, y, &plane.normal);
  if (IsDrawAxisArrows()) canvas.DrawAxisArrows(plane.centre, &plane.x, &y, nullptr);
  return plane;
}

}  // namespace

void PLCanvas::DrawPpoint(const PPoint& point) {
  if (point.atr & 1) return;
  const ViewMapping map{m_pCurrentView};
  SetPrimitivePen(point.col, point.sty >> 8, point.sty & 0xFF);
  (void)DrawMarker(point.typ, map.Point(point.p));  // (void): a point outside the window is simply not drawn
}

void PLCanvas::DrawPline(const PLine& line) {
  if (line.atr & 1) return;
  const ViewMapping map{m_pCurrentView};
  Point3d start = PointFromArray(line.s), end = PointFromArray(line.e);
  double scale = m_pCurrentView != nullptr ? LengthScale(*m_pCurrentView) : 1.0;
  // (void): with a record and outputs it cannot fail.
  (void)GetLengthDimensionPointsInView(line, m_pMeasureSize, m_pCurrentView != nullptr ? &scale : nullptr, &start,
                                       &end);
  SetPrimitivePen(line.col, line.sty >> 8, line.sty & 0xFF);
  (void)DrawLine(map.Point(start), map.Point(end));  // (void): a line outside the window is simply not drawn
  const Point3d s = PointFromArray(line.s), e = PointFromArray(line.e);
  if (const int t = StartMark(line.mea)) DrawTerminator(t, s, e, nullptr);
  if (const int t = EndMark(line.mea)) DrawTerminator(t, e, s, nullptr);
  if (line.mea & kMeaN) {
    PText text{};
    char buffer[kDimensionTextBuffer] = {};
    if (FillLengthDimensionRecord(&line, m_pMeasureSize, &text, buffer, sizeof buffer) == 0) DrawPtext(text);
  }
}

void PLCanvas::DrawPcircle(const PCircle& circle) {
  if (circle.atr & 1) return;
  const ViewMapping map{m_pCurrentView};
  const CirclePlane plane = MapCirclePlane(*this, map, circle.o, circle.x, circle.y);
  SetPrimitivePen(circle.col, circle.sty >> 8, circle.sty & 0xFF);
  DrawCircle(plane.centre, plane.x, plane.normal, map.Length(circle.r[0]));
}

void PLCanvas::DrawParc(const PArc& arc) {
  if (arc.atr & 1) return;
  const ViewMapping map{m_pCurrentView};
  const CirclePlane plane = MapCirclePlane(*this, map, arc.o, arc.x, arc.y);
  const Point3d& normal = plane.normal;
  SetPrimitivePen(arc.col, arc.sty >> 8, arc.sty & 0xFF);
  DrawArc(plane.centre, plane.x, normal, map.Length(arc.r[0]), arc.s * kDegree, arc.e * kDegree);
  // Seen edge-on the arc is a line: its marks and its dimension would
  // stand on nothing.
  if (std::fabs(normal.z) <= 0.001) return;
  const Point3d recordCentre = PointFromArray(arc.o);
  const int marks[2] = {StartMark(arc.mea), EndMark(arc.mea)};
  for (int atEnd = 0; atEnd < 2; ++atEnd) {
    if (marks[atEnd] == 0) continue;
    Point3d point, reference;
    if (ComputeAngleDimensionPoints(arc, atEnd, &point, &reference) == 0) {
      DrawTerminator(marks[atEnd], point, reference, &recordCentre);
    }
  }
  if (arc.mea & kMeaN) {
    // The value is judged through the view, and reads along the drawing's
    // x axis taken back into the record's space.
    const Matrix4d& view = m_pCurrentView != nullptr ? m_pCurrentView->modelToSheet : UnitMatrix;
    const Matrix4d& direction = m_pCurrentView != nullptr ? m_pCurrentView->sheetToModel : UnitMatrix;
    PText text{};
    char buffer[kDimensionTextBuffer] = {};
    if (FillAngleDimensionRecord(&arc, m_pMeasureSize, view, direction, &text, buffer, sizeof buffer) == 0) {
      DrawPtext(text);
    }
  }
}

void PLCanvas::DrawPellipse(const PEllipse& ellipse) {
  if (ellipse.atr & 1) return;
  const ViewMapping map{m_pCurrentView};
  const Point3d centre = map.Point(ellipse.o);
  const Point3d x = map.Direction(ellipse.x), y = map.Direction(ellipse.y);
  Point3d normal;
  UnitCrossProduct(x, y, &normal);
  if (IsDrawAxisArrows()) DrawAxisArrows(centre, &x, &y, nullptr);
  Point3d points[kMaxCurvePoints + 1];
  const int n = TessellateEllipse(centre, map.Length(ellipse.r[0]), map.Length(ellipse.r[1]), x, normal,
                                  PlaneCurveDivision(*this), points);
  if (n < 2) return;
  SetPrimitivePen(ellipse.col, ellipse.sty >> 8, ellipse.sty & 0xFF);
  DrawPolyline(points, n);
}

void PLCanvas::DrawPelliparc(const PEllipArc& arc) {
  if (arc.atr & 1) return;
  const ViewMapping map{m_pCurrentView};
  const Point3d centre = map.Point(arc.o);
  const Point3d x = map.Direction(arc.x), y = map.Direction(arc.y);
  Point3d normal;
  UnitCrossProduct(x, y, &normal);
  if (IsDrawAxisArrows()) DrawAxisArrows(centre, &x, &y, nullptr);
  Point3d points[kMaxCurvePoints + 1];
  const int n = TessellateEllipseArc(centre, map.Length(arc.r[0]), map.Length(arc.r[1]), arc.s * kDegree,
                                     arc.e * kDegree, x, normal, PlaneCurveDivision(*this), points);
  if (n < 2) return;
  SetPrimitivePen(arc.col, arc.sty >> 8, arc.sty & 0xFF);
  DrawPolyline(points, n);
}

void PLCanvas::DrawPclip(const PClip& clip) {
  if ((clip.atr & 1) || m_pCurrentView == nullptr) return;
  // The box shows whole whatever clip item the entity is drawn through.
  const ClipFrameRecord* const saved = m_pCurrentClip;
  m_pCurrentClip = nullptr;
  const ViewMapping map{m_pCurrentView};

  Matrix4d toFrame, fromFrame;
  AxisFrameMatrices(PointFromArray(clip.x), PointFromArray(clip.y), &toFrame, &fromFrame);
  const Point3d a = TransformedPoint(PointFromArray(clip.min), toFrame);
  const Point3d b = TransformedPoint(PointFromArray(clip.max), toFrame);
  const Point3d lo{std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
  const Point3d hi{std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
  // Corners 0..3 at the top, 4..7 the same at the bottom.
  const Point3d frameCorners[8] = {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z},
                                   {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}};
  Point3d c[8];
  for (int i = 0; i < 8; ++i) c[i] = map.Point(TransformedPoint(frameCorners[i], fromFrame));

  SetPrimitivePen(clip.col, clip.sty >> 8, clip.sty & 0xFF);
  // (void) on the lines below: a piece outside the window is simply not drawn.
  if (hi.z - lo.z > 0.001) {
    for (int i = 0; i < 4; ++i) {
      (void)DrawLine(c[i], c[(i + 1) % 4]);
      (void)DrawLine(c[4 + i], c[4 + (i + 1) % 4]);
      (void)DrawLine(c[i], c[4 + i]);
    }
  } else {
    for (int i = 0; i < 4; ++i) (void)DrawLine(c[4 + i], c[4 + (i + 1) % 4]);
    // The clip plane seen from the drawing: the lines it makes through the
    // corners, across the whole window.
    Point3d n = TransformedDirection(TransformedDirection(Point3d{0, 0, 1}, fromFrame), m_pCurrentView->modelToSheet);
    (void)NormalizeVector(n, &n);  // (void): a zero normal falls to the last case and draws nothing
    const bool xOff = std::fabs(n.x) <= 0.001, yOff = std::fabs(n.y) <= 0.001, zOff = std::fabs(n.z) <= 0.001;
    for (int i = 4; i < 8; ++i) {
      if (!xOff && yOff && zOff) {
        (void)DrawLine(Point3d{m_clipMin.x, c[i].y, c[i].z}, Point3d{m_clipMax.x, c[i].y, c[i].z});
      } else if (xOff && !yOff && zOff) {
        (void)DrawLine(Point3d{c[i].x, m_clipMin.y, c[i].z}, Point3d{c[i].x, m_clipMax.y, c[i].z});
      } else if (xOff && yOff) {
        break;
      } else {
        Point3d p1, p2;
        if (ClipLineToBox2D(c[i], Add(c[i], n), m_clipMin, m_clipMax, &p1, &p2) == 0) (void)DrawLine(p1, p2);
      }
    }
  }
  m_pCurrentClip = saved;
}

void PLCanvas::DrawTerminator(int type, const Point3d& tip, const Point3d& other, const Point3d* centre) {
  const ViewMapping map{m_pCurrentView};
  const Point3d t = map.Point(tip), o = map.Point(other);
  Point3d mappedCentre{};
  if (centre != nullptr) mappedCentre = map.Point(*centre);
  if (std::fabs(t.x - o.x) <= 0.001 && std::fabs(t.y - o.y) <= 0.001) return;
  // The sizes of every mark come from the dimension settings.
  if (m_pMeasureSize == nullptr) return;
  if (type == 1 || type == 6) {
    const Point3d xAxis{1, 0, 0}, up{0, 0, 1};
    const double r = m_pMeasureSize->dot;
    DrawCircle(t, xAxis, up, r);
    if (type == 6) {
      Point3d points[kMaxCurvePoints + 1];
      const int n = TessellateCircle(t, r, up, PlaneCurveDivision(*this), points);
      if (n >= 2) {
        const int previous = SetFillMode(kFillCopy);
        SetFillColor(m_nColor, 100);
        FillPolygon(points, n);
        SetFillMode(previous);
      }
    }
    return;
  }
  Point3d starts[3], ends[3];
  const int n =
      BuildTerminatorLines(type, t, o, centre != nullptr ? &mappedCentre : nullptr, *m_pMeasureSize, starts, ends);
  for (int i = 0; i < n; ++i) (void)DrawLine(starts[i], ends[i]);  // (void): a piece outside is not drawn
}

void PLCanvas::DrawAxisArrows(const Point3d& point, const Point3d* d1, const Point3d* d2, const Point3d* d3) {
  const double length = 50.0 / m_dScaleX;
  struct Arrow {
    const Point3d* direction;
    int colour;
    double sense;
  };
  const Arrow arrows[3] = {{d1, 286, 1.0}, {d2, 285, 1.0}, {d3, 284, -1.0}};
  for (const Arrow& arrow : arrows) {
    const Point3d* d = arrow.direction;
    if (d == nullptr || (std::fabs(d->x) <= 0.001 && std::fabs(d->y) <= 0.001)) continue;
    const Point3d tip = Along(point, *d, arrow.sense * length);
    Point3d barb1, barb2;
    LineEndsAtAngle(tip, point, length / 10.0, length / 20.0, &barb1, &barb2);
    (void)SetStyle(arrow.colour, 25, 40);  // (void): the numbers are in range
    // (void) on the lines: a piece outside the window is simply not drawn.
    (void)DrawLine(point, tip);
    (void)DrawLine(tip, barb1);
    (void)DrawLine(tip, barb2);
  }
}
