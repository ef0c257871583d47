// Outlines of the solid primitives: the edges of each end section and the
// side edges or silhouette lines of the swept bodies, as seen in the
// current view. They are drawn after the faces, so they lie on top.
#include <algorithm>
#include <cmath>

#include "canvas2d/canvas.h"
#include "canvas2d/solid_mapping.h"
#include "geometry/circle_fit3d.h"
#include "geometry/connection_path.h"
#include "geometry/kernel.h"
#include "geometry/outline_rows.h"
#include "geometry/plane2d.h"
#include "geometry/section_frame.h"
#include "platform/mode.h"
#include "store/primitives.h"

using namespace solidmap;

namespace {

// Limit on vertices per polygon end. A larger count is cut, not refused: a record with 500
// vertices is drawn as a regular polygon of 360. The fixed vertex arrays below are sized by this
// value, so the cut must come before they are filled.
constexpr int kMaxOutlineVertices = 360;
// A spolyline with more vertices than this and arc vertices draws nothing.
constexpr int kMaxArcPolylineVertices = 1024;
// Straight spolyline runs are drawn every this many points.
constexpr int kStraightRunPoints = 256;
// Runs of an arc spolyline are drawn in pieces of this many points.
constexpr int kArcRunPiecePoints = 251;
// A pen pattern byte of this value: the segment is not drawn.
constexpr int kPatternNotDrawn = 0x21;
// The markers of an arc spolyline's vertices while the axis arrows show.
constexpr int kVertexMarkColour = 283;
constexpr int kVertexMarkWidth = 25;
constexpr int kVertexMarkPattern = 40;

// A spolyline whose vertices all have this type takes the plain run path of OutlineSpolyline. One
// vertex of another type sends the whole polyline to the arc walk.
constexpr int kVertexCorner = 1;
constexpr int kVertexArc = 2;
// Not an arc vertex, so a straight segment may lead to it, but a closed walk avoids starting here
// while a corner or a type 2 vertex exists.
constexpr int kVertexCornerPassed = 4;
// Lies on an arc but is passed over when the three points for a circle fit are picked.
constexpr int kVertexArcFurther = 6;

bool OutlineOff(uint32_t word) { return (word & kOutlineOff) != 0; }
// The style word holds the width in its high byte and the pattern in its low byte: 0x1921 gives
// width 25 and pattern 33, which is kPatternNotDrawn.
int PenWidthByte(uint16_t sty) { return sty >> 8; }
int PenPatternByte(uint16_t sty) { return sty & 0xFF; }

// Which end a swept body's paths start from: the second when the side
// test of the two ends answers negative.
bool SecondEndFirst(const Section& a, const Section& b) { return SideOfViewDirection(a.o, a.z, b.o, b.z) < 0; }

}  // namespace

// Also draws the two ends of a circle body, each with its own flags and pen. The axis arrows come
// before the size test, so a circle too small to draw still shows its axes.
void PLCanvas::OutlineScircle(const SCircle& circle) {
  if (Hidden(circle.head.atr) || OutlineOff(circle.head.sur)) return;
  const ViewMap map{m_pCurrentView};
  const Section s = MapSection(map, circle.o, circle.x, circle.z);
  const double r = map.Length(circle.r[0]);
  if (IsDrawAxisArrows()) DrawAxisArrows(s.o, &s.x, nullptr, &s.n);
  if (r <= kMinLength) return;
  SetPrimitivePen(circle.head.col, PenWidthByte(circle.head.sty), PenPatternByte(circle.head.sty));
  DrawCircle(s.o, s.x, s.n, r);
}

// The angles are stored in degrees and measured from the mapped reference direction. The view
// changes the section they refer to, not the angles themselves.
void PLCanvas::OutlineSarc(const SArc& arc) {
  if (Hidden(arc.atr) || OutlineOff(arc.sur)) return;
  const ViewMap map{m_pCurrentView};
  const Section s = MapSection(map, arc.o, arc.x, arc.z);
  const double r = map.Length(arc.r[0]);
  if (IsDrawAxisArrows()) DrawAxisArrows(s.o, &s.x, nullptr, &s.n);
  if (r <= kMinLength) return;
  SetPrimitivePen(arc.col, PenWidthByte(arc.sty), PenPatternByte(arc.sty));
  DrawArc(s.o, s.x, s.n, r, DegToRad(arc.s), DegToRad(arc.e));
}

void PLCanvas::OutlineSrectangle(const SCircle& rectangle) {
  if (Hidden(rectangle.head.atr) || OutlineOff(rectangle.head.sur)) return;
  const ViewMap map{m_pCurrentView};
  const Section s = MapSection(map, rectangle.o, rectangle.x, rectangle.z);
  const double w = map.Length(rectangle.r[0]);
  const double h = map.Length(rectangle.r[1]);
  if (IsDrawAxisArrows()) DrawAxisArrows(s.o, &s.x, nullptr, &s.n);
  if (w <= kMinLength || h <= kMinLength) return;
  Point3d corners[5];
  (void)RectCornersInFrame(s.o, s.x, s.n, w, h, corners);  // always 0
  SetPrimitivePen(rectangle.head.col, PenWidthByte(rectangle.head.sty), PenPatternByte(rectangle.head.sty));
  // A normal with almost no z component means that the rectangle is seen edge-on and projects to a
  // line. With a current clip the full outline is drawn even then. Otherwise one diagonal is
  // enough: both have the same length in space, so the one with the smaller z difference has the
  // longer projection and covers the other.
  if (std::fabs(s.n.z) > kLengthTolerance || m_pCurrentClip != nullptr) {
    corners[4] = corners[0];
    DrawPolyline(corners, 5);
    return;
  }
  // Seen edge-on the rectangle is one line: the diagonal that spans it.
  if (std::fabs(corners[1].z - corners[3].z) <= std::fabs(corners[0].z - corners[2].z)) {
    (void)DrawLine(corners[1], corners[3]);  // a rejected line has nothing to show
  } else {
    (void)DrawLine(corners[0], corners[2]);  // a rejected line has nothing to show
  }
}

// Draws the arc first, then the two radii from its ends to the centre. If the arc ends cannot be
// computed, the arc stays without its radii.
void PLCanvas::OutlineSfan(const SFan& fan) {
  if (Hidden(fan.head.atr) || OutlineOff(fan.head.sur)) return;
  const ViewMap map{m_pCurrentView};
  const Section s = MapSection(map, fan.o, fan.x, fan.z);
  const double r = map.Length(fan.r[0]);
  if (IsDrawAxisArrows()) DrawAxisArrows(s.o, &s.x, nullptr, &s.n);
  if (r <= kMinLength) return;
  const double start = DegToRad(fan.s);
  const double end = DegToRad(fan.e);
  SetPrimitivePen(fan.head.col, PenWidthByte(fan.head.sty), PenPatternByte(fan.head.sty));
  DrawArc(s.o, s.x, s.n, r, start, end);
  // ProjectArcToFrame takes both directions through pointers to non-const, so it is given copies
  // and the mapped section stays as it was.
  Point3d direction = s.x;
  Point3d reference = s.n;
  Point3d a, b;
  if (ProjectArcToFrame(s.o, r, &direction, &reference, start, end, &a, &b) != 0) return;
  (void)DrawLine(a, s.o);  // a rejected radius has nothing to show
  (void)DrawLine(b, s.o);  // a rejected radius has nothing to show
}

void PLCanvas::OutlineSpolygon(const SPolygon& polygon) {
  if (Hidden(polygon.head.atr) || OutlineOff(polygon.head.sur)) return;
  const ViewMap map{m_pCurrentView};
  const Section s = MapSection(map, polygon.o, polygon.x, polygon.z);
  const double r = map.Length(polygon.r);
  if (IsDrawAxisArrows()) DrawAxisArrows(s.o, &s.x, nullptr, &s.n);
  if (r <= kMinLength) return;
  const int n = std::min(polygon.n, kMaxOutlineVertices);
  // One place more than the vertex limit, for the first vertex repeated at the end to close the
  // outline.
  Point3d vertices[kMaxOutlineVertices + 1];
  if (RegularPolygonInFrame(s.o, s.x, s.n, r, n, vertices) != 0) return;
  vertices[n] = vertices[0];
  SetPrimitivePen(polygon.head.col, PenWidthByte(polygon.head.sty), PenPatternByte(polygon.head.sty));
  DrawPolyline(vertices, n + 1);
}

// The view moves the centre, but the circle is drawn with the fixed normal (0, 0, 1), so it faces
// the viewer whichever way the view is turned. No axis arrows are drawn here.
void PLCanvas::OutlineSball(const SBall& ball) {
  if (Hidden(ball.head.atr) || OutlineOff(ball.head.sur)) return;
  const ViewMap map{m_pCurrentView};
  const Point3d o = map.Point(ball.o);
  // A negative radius is a size in device millimetres, whatever the zoom.
  const double r = ball.r < 0 ? -ball.r * DrawingUnitsPerMillimetre() : map.Length(ball.r);
  // Tested after both kinds of size have become drawing units, so the limit means the same for a
  // radius stored as negative.
  if (r <= kMinLength) return;
  SetPrimitivePen(ball.head.col, PenWidthByte(ball.head.sty), PenPatternByte(ball.head.sty));
  DrawCircle(o, Point3d{1, 0, 0}, Point3d{0, 0, 1}, r);
}

// Draws one edge of a swept body with the pen the caller has selected. Points, directions and bend
// radius must already be in view coordinates, which is why both matrices passed on are the
// identity. Fewer than two path points draw nothing.
void PLCanvas::DrawConnectionOutline(const Point3d& p1, const Point3d& d1, const Point3d& c1, const Point3d& p2,
                                     const Point3d& d2, const Point3d& c2, double bendRadius, int jointType) {
  Point3d path[kConnectionPathMaxPoints];
  const int n = ConnectionPathPoints(p1, d1, c1, p2, d2, c2, bendRadius, jointType, kCanvasTessellation.chordLength,
                                     kCanvasTessellation, UnitMatrix, UnitMatrix, path, nullptr);
  if (n >= 2) DrawPolyline(path, n);
}

// Each end is a line with its own flags and pen, and the two side edges join the matching line
// ends. The a points belong to the first bend radius and joint type of the body, the b points to
// the second.
void PLCanvas::OutlineSline2(const SLine2& body) {
  const ViewMap map{m_pCurrentView};
  Section ends[2];
  Point3d a[2], b[2];
  for (int k = 0; k < 2; ++k) {
    const SLine2Section& end = body.s[k];
    ends[k] = MapSection(map, end.o, end.x, end.z);
    (void)BoxCornerInFrame(ends[k].o, ends[k].x, ends[k].n, map.Length(end.w), &a[k], &b[k]);  // always 0
    // Skips drawing this end only. Its two points are computed before the test because the side
    // edges need them even when the end line is hidden.
    if (Hidden(end.atr) || OutlineOff(end.sur)) continue;
    if (IsDrawAxisArrows()) DrawAxisArrows(ends[k].o, &ends[k].x, nullptr, &ends[k].n);
    SetPrimitivePen(end.col, PenWidthByte(end.sty), PenPatternByte(end.sty));
    (void)DrawLine(a[k], b[k]);  // a rejected line has nothing to show
  }
  if (Hidden(body.head.atr) || OutlineOff(body.head.sur)) return;
  // The swap applies to whole ends, so each point stays paired with the axis and centre of its own
  // section.
  const int first = SecondEndFirst(ends[0], ends[1]) ? 1 : 0;
  const Section& s1 = ends[first];
  const Section& s2 = ends[1 - first];
  SetPrimitivePen(body.head.col, PenWidthByte(body.head.sty), PenPatternByte(body.head.sty));
  DrawConnectionOutline(a[first], s1.z, s1.o, a[1 - first], s2.z, s2.o, map.Length(body.r[0]), body.l[0]);
  DrawConnectionOutline(b[first], s1.z, s1.o, b[1 - first], s2.z, s2.o, map.Length(body.r[1]), body.l[1]);
}

// The ends are drawn before the body's own flags are tested, so a body with its outline off can
// still show its end circles.
void PLCanvas::OutlineScircle2(const SCircle2& body) {
  OutlineScircle(body.s[0]);
  OutlineScircle(body.s[1]);
  if (Hidden(body.head.atr) || OutlineOff(body.head.sur)) return;
  const ViewMap map{m_pCurrentView};
  const int first = SecondEndFirst(MapSection(map, body.s[0].o, body.s[0].x, body.s[0].z),
                                   MapSection(map, body.s[1].o, body.s[1].x, body.s[1].z))
                        ? 1
                        : 0;
  const SCircle& e1 = body.s[first];
  const SCircle& e2 = body.s[1 - first];
  const Section s1 = MapSection(map, e1.o, e1.x, e1.z);
  const Section s2 = MapSection(map, e2.o, e2.x, e2.z);
  const double r1 = map.Length(e1.r[0]);
  const double r2 = map.Length(e2.r[0]);
  // One end that is too small suppresses both silhouettes, while the other end circle has already
  // been drawn.
  if (r1 <= kMinLength || r2 <= kMinLength) return;
  // One buffer holds both silhouettes: the first starts at index 0, the second at
  // kOutlineSideBOffset. It is static and keeps points from earlier bodies, so the two counts,
  // reset for each call, decide what may be read.
  static Point3d rows[kOutlineRowsPoints];
  int countA = 0, countB = 0;
  (void)ConnectionOutlineCore(s1.o, s1.z, r1, s2.o, s2.z, r2, map.Length(body.r), body.l,
                              kCanvasTessellation.chordLength, kCanvasTessellation, UnitMatrix, UnitMatrix, rows,
                              &countA, &countB);  // the counts say what can be drawn
  SetPrimitivePen(body.head.col, PenWidthByte(body.head.sty), PenPatternByte(body.head.sty));
  if (countA > 1) DrawPolyline(rows, countA);
  if (countB > 1) DrawPolyline(rows + kOutlineSideBOffset, countB);
}

namespace {

// The outline rows of an arc or fan body between its two ends, first end
// chosen by the side test; false when an end radius is too small.
struct ArcBodyRows {
  // Each row is valid up to its count. The counts start at zero, so a row that is not filled is
  // skipped by the callers' tests for more than one point.
  Point3d side[2][kOutlineRowLength];
  int sideCount[2] = {0, 0};
  Point3d arcEdge[2][kOutlineRowLength];
  int arcEdgeCount[2] = {0, 0};
  Point3d path[kConnectionPathMaxPoints];
  // Stays zero unless the rows are computed with the path, which the fan body asks for and the arc
  // body does not.
  int pathCount = 0;
};

// Works for arc and fan ends alike, since it uses just their section, first radius and two angles.
// A true result means that both radii were large enough, not that there are points to draw; the
// callers must still test each count.
template <typename End>
bool ArcBodyOutline(const ViewMap& map, const End (&ends)[2], double bendRadius, int jointType, bool withPath,
                    ArcBodyRows* rows) {
  Section mapped[2];
  double radius[2];
  for (int k = 0; k < 2; ++k) {
    mapped[k] = MapSection(map, ends[k].o, ends[k].x, ends[k].z);
    radius[k] = map.Length(ends[k].r[0]);
  }
  if (radius[0] <= kMinLength || radius[1] <= kMinLength) return false;
  const int first = SecondEndFirst(mapped[0], mapped[1]) ? 1 : 0;
  const Section& s1 = mapped[first];
  const Section& s2 = mapped[1 - first];
  // The angles come from the end where the path starts and serve for the whole body; those of the
  // other end are not read here.
  const double start = NormalizeAngleRad(DegToRad(ends[first].s));
  const double end = NormalizeAngleRad(DegToRad(ends[first].e));
  if (withPath) {
    (void)ConnectionOutlineWithPath(s1.o, s1.x, s1.z, radius[first], s2.o, s2.x, s2.z, radius[1 - first], start, end,
                                    map.Length(bendRadius), jointType, kCanvasTessellation.chordLength,
                                    kCanvasTessellation, UnitMatrix, UnitMatrix, rows->side, &rows->sideCount[0],
                                    &rows->sideCount[1], rows->arcEdge, &rows->arcEdgeCount[0], &rows->arcEdgeCount[1],
                                    rows->path, &rows->pathCount);  // the counts say what can be drawn
  } else {
    (void)ConnectionOutlineInView(s1.o, s1.x, s1.z, radius[first], s2.o, s2.x, s2.z, radius[1 - first], start, end,
                                  map.Length(bendRadius), jointType, kCanvasTessellation.chordLength,
                                  kCanvasTessellation, UnitMatrix, UnitMatrix, rows->side, &rows->sideCount[0],
                                  &rows->sideCount[1], rows->arcEdge, &rows->arcEdgeCount[0],
                                  &rows->arcEdgeCount[1]);  // the counts say what can be drawn
  }
  return true;
}

}  // namespace

void PLCanvas::OutlineSarc2(const SArc2& body) {
  OutlineSarc(body.s[0]);
  OutlineSarc(body.s[1]);
  if (Hidden(body.head.atr) || OutlineOff(body.head.sur)) return;
  static ArcBodyRows rows;
  // Zeroes the counts of the static rows, so that nothing computed for an earlier body can be
  // drawn with this one.
  rows = ArcBodyRows{};
  if (!ArcBodyOutline(ViewMap{m_pCurrentView}, body.s, body.r, body.l, false, &rows)) return;
  SetPrimitivePen(body.head.col, PenWidthByte(body.head.sty), PenPatternByte(body.head.sty));
  for (int k = 0; k < 2; ++k) {
    if (rows.sideCount[k] > 1) DrawPolyline(rows.side[k], rows.sideCount[k]);
  }
  for (int k = 0; k < 2; ++k) {
    if (rows.arcEdgeCount[k] > 1) DrawPolyline(rows.arcEdge[k], rows.arcEdgeCount[k]);
  }
}

// The three face words belong to the first flat side, the curved side and the second flat side.
// The body is skipped when all three outlines are off; otherwise each edge is decided by the two
// faces that meet in it.
void PLCanvas::OutlineSfan2(const SFan2& body) {
  OutlineSfan(body.s[0]);
  OutlineSfan(body.s[1]);
  const bool off0 = OutlineOff(body.sur[0]);
  const bool off1 = OutlineOff(body.sur[1]);
  const bool off2 = OutlineOff(body.sur[2]);
  if (Hidden(body.atr) || (off0 && off1 && off2)) return;
  static ArcBodyRows rows;
  rows = ArcBodyRows{};
  if (!ArcBodyOutline(ViewMap{m_pCurrentView}, body.s, body.r, body.l, true, &rows)) return;
  SetPrimitivePen(body.col, PenWidthByte(body.sty), PenPatternByte(body.sty));
  // Rows 0 and 1 are the curved side's silhouettes, row 2 and 3 the edges
  // where the curved side meets each flat side, row 4 the centre path
  // where the two flat sides meet.
  const Point3d* row[5] = {rows.side[0], rows.side[1], rows.arcEdge[0], rows.arcEdge[1], rows.path};
  const int count[5] = {rows.sideCount[0], rows.sideCount[1], rows.arcEdgeCount[0], rows.arcEdgeCount[1],
                        rows.pathCount};
  // An edge goes when both of its faces are off; one face still on keeps it. With words 0 and 1
  // off and 2 on, just row 2 is dropped. The silhouettes belong to no pair of faces and stay. This
  // differs from the rectangle body, where one face off removes the edge.
  const bool shown[5] = {true, true, !(off0 && off1), !(off1 && off2), !(off0 && off2)};
  for (int k = 0; k < 5; ++k) {
    if (shown[k] && count[k] > 1) DrawPolyline(row[k], count[k]);
  }
}

void PLCanvas::OutlineSpolygon2(const SPolygon2& body) {
  OutlineSpolygon(body.s[0]);
  OutlineSpolygon(body.s[1]);
  if (Hidden(body.head.atr) || OutlineOff(body.head.sur)) return;
  const ViewMap map{m_pCurrentView};
  Section mapped[2];
  for (int k = 0; k < 2; ++k) mapped[k] = MapSection(map, body.s[k].o, body.s[k].x, body.s[k].z);
  const int first = SecondEndFirst(mapped[0], mapped[1]) ? 1 : 0;
  // The count of end 0 is used for both ends, so that vertex k of one end has a partner k on the
  // other. The edge loop relies on this.
  const int n = std::min(body.s[0].n, kMaxOutlineVertices);
  static Point3d vertices[2][kMaxOutlineVertices];
  for (int k = 0; k < 2; ++k) {
    // Row 0 holds the end where the paths start, whichever end of the record that is. From here on
    // the rows must be paired with s1 and s2, not with the record's order.
    const int e = k == 0 ? first : 1 - first;
    const double r = map.Length(body.s[e].r);
    // Both ends are checked before the first edge is drawn, so a bad second end leaves no partial
    // set of side edges.
    if (r <= kMinLength) return;
    if (RegularPolygonInFrame(mapped[e].o, mapped[e].x, mapped[e].n, r, n, vertices[k]) != 0) return;
  }
  const Section& s1 = mapped[first];
  const Section& s2 = mapped[1 - first];
  SetPrimitivePen(body.head.col, PenWidthByte(body.head.sty), PenPatternByte(body.head.sty));
  for (int k = 0; k < n; ++k) {
    DrawConnectionOutline(vertices[0][k], s1.z, s1.o, vertices[1][k], s2.z, s2.o, map.Length(body.r), body.l);
  }
}

namespace {

// The corner edges of a rectangle body. `directions` (null: the ends'
// axes) gives each corner edge its own directions at both ends.
void RectangleBodyEdges(PLCanvas* canvas, const SRectangle2& body, const double (*directions)[4][3]) {
  // One word for each side face. An edge is drawn if both faces beside it are on: face 0 off
  // removes edge 0, between faces 3 and 0, and edge 1, between faces 0 and 1.
  const bool off[4] = {OutlineOff(body.sur[0]), OutlineOff(body.sur[1]), OutlineOff(body.sur[2]),
                       OutlineOff(body.sur[3])};
  if (Hidden(body.atr) || (off[0] && off[1] && off[2] && off[3])) return;
  const ViewMap map{canvas->m_pCurrentView};
  Section mapped[2];
  Point3d corners[2][4];
  for (int k = 0; k < 2; ++k) {
    const SRectangle& end = body.s[k];
    mapped[k] = MapSection(map, end.o, end.x, end.z);
    const double w = map.Length(end.r[0]);
    const double h = map.Length(end.r[1]);
    if (w <= kMinLength || h <= kMinLength) return;
    (void)RectCornersInFrame(mapped[k].o, mapped[k].x, mapped[k].n, w, h, corners[k]);  // always 0
  }
  const int first = SecondEndFirst(mapped[0], mapped[1]) ? 1 : 0;
  const int second = 1 - first;
  canvas->SetPrimitivePen(body.col, PenWidthByte(body.sty), PenPatternByte(body.sty));
  for (int i = 0; i < 4; ++i) {
    // Corner edge i lies between face i - 1 and face i.
    if (off[i] || off[(i + 3) % 4]) continue;
    Point3d d1 = mapped[first].z;
    Point3d d2 = mapped[second].z;
    if (directions != nullptr) {
      // The directions are indexed by end as stored in the record, then by corner. They must
      // follow the same swap as the corners, or an edge would leave one end with the direction of
      // the other.
      d1 = map.Direction(directions[first][i]);
      d2 = map.Direction(directions[second][i]);
    }
    // Bend radius and joint type belong to the corner edge, not to the end, so index i stays the
    // same when the ends are swapped.
    canvas->DrawConnectionOutline(corners[first][i], d1, mapped[first].o, corners[second][i], d2, mapped[second].o,
                                  map.Length(body.r[i]), body.l[i]);
  }
}

}  // namespace

void PLCanvas::OutlineSrectangle2(const SRectangle2& body) {
  OutlineSrectangle(body.s[0]);
  OutlineSrectangle(body.s[1]);
  RectangleBodyEdges(this, body, nullptr);
}

// Differs from the plain rectangle body in the directions: each corner edge leaves and arrives
// along its own stored direction instead of the section axes.
void PLCanvas::OutlineSrectangle8(const SRectangle8& body) {
  OutlineSrectangle(body.base.s[0]);
  OutlineSrectangle(body.base.s[1]);
  RectangleBodyEdges(this, body.base, body.v);
}

void PLCanvas::OutlineSrectcircle(const SRectCircle& body) {
  OutlineSrectangle(body.r);
  OutlineScircle(body.c);
  if (Hidden(body.head.atr) || OutlineOff(body.head.sur)) return;
  RectCircleSides sides;
  if (!MapRectCircleSides(ViewMap{m_pCurrentView}, body, &sides)) return;
  const Point3d* corners = sides.corners;
  const Point3d* quarter = sides.quarter;
  SetPrimitivePen(body.head.col, PenWidthByte(body.head.sty), PenPatternByte(body.head.sty));
  // Eight lines join the two shapes: quarter point i goes to corners i and i + 1. For i = 3 the
  // second corner is index 4, the repeated first corner, which closes the ring.
  for (int i = 0; i < 4; ++i) {
    (void)DrawLine(corners[i], quarter[i]);      // a rejected line has nothing to show
    (void)DrawLine(corners[i + 1], quarter[i]);  // a rejected line has nothing to show
  }
}

void PLCanvas::OutlineSpolyline(const SPolyline& polyline) {
  // Style 33 is width byte 0 with the not-drawn pattern and switches off the whole outline,
  // whatever styles the vertices carry.
  if (Hidden(polyline.head.atr) || polyline.head.sty == 33 || OutlineOff(polyline.head.sur)) return;
  const int n = polyline.cnt;
  if (n < 2 || polyline.p == nullptr) return;
  const int ownWidth = PenWidthByte(polyline.head.sty);
  const int ownPattern = PenPatternByte(polyline.head.sty);
  // The pen is passed on split into bytes, so that the arc walk can fall back on either one
  // separately.
  for (int k = 0; k < n; ++k) {
    if (polyline.p[k].typ != kVertexCorner) {
      DrawSpolylineArcs(polyline, polyline.head.col, ownWidth, ownPattern);
      return;
    }
  }
  const ViewMap map{m_pCurrentView};
  const bool closed = polyline.flg != 0;
  // A closed outline starts at its last vertex, so the closing segment
  // comes first.
  const int segments = closed ? n : n - 1;
  // Collects consecutive segments with the same vertex style so that they are drawn as one
  // polyline. A segment takes its style from the vertex where it starts.
  Point3d run[kStraightRunPoints];
  int runCount = 0;
  uint16_t runPen = 0;
  // A zero byte in the vertex style means the polyline's own value, separately for width and
  // pattern: 0x1900 gives width 25 with the polyline's pattern. The run is emptied even when it
  // was too short to draw.
  auto flush = [&]() {
    if (runCount >= 2) {
      const int w = PenWidthByte(runPen) != 0 ? PenWidthByte(runPen) : ownWidth;
      const int p = PenPatternByte(runPen) != 0 ? PenPatternByte(runPen) : ownPattern;
      SetPrimitivePen(polyline.head.col, w, p);
      DrawPolyline(run, runCount);
    }
    runCount = 0;
  };
  for (int j = 0; j < segments; ++j) {
    // With four vertices a closed outline runs 3 to 0, 0 to 1, 1 to 2, 2 to 3; an open one runs 0
    // to 1, 1 to 2, 2 to 3.
    const int from = closed ? (j + n - 1) % n : j;
    const int to = closed ? j : j + 1;
    const SPolylinePoint& v = polyline.p[from];
    // Ends the run before the gap. The next drawn segment finds the run empty and starts again
    // from its own first vertex, so nothing bridges the gap.
    if (PenPatternByte(v.sty) == kPatternNotDrawn) {
      flush();
      continue;
    }
    if (runCount > 0 && v.sty != runPen) flush();
    if (runCount == 0) {
      run[runCount++] = map.Point(Point3d{v.x, v.y, v.z});
      runPen = v.sty;
    }
    const SPolylinePoint& w = polyline.p[to];
    run[runCount++] = map.Point(Point3d{w.x, w.y, w.z});
    // A full buffer leaves no gap either: the next segment adds its start vertex again, which is
    // the last point just drawn.
    if (runCount == kStraightRunPoints) {
      flush();
    }
  }
  flush();
}

namespace {

// The walk over the vertices of an arc spolyline (DrawSpolylineArcs).
class ArcPolylineWalk {
 public:
  ArcPolylineWalk(PLCanvas* canvas, const SPolyline& polyline, int colour, int width, int pattern)
      : canvas_(canvas), rec_(polyline), colour_(colour), width_(width), pattern_(pattern), n_(polyline.cnt) {}

  void Run();

 private:
  static constexpr int kNone = -1;

  // Walk indices may go beyond the last vertex on a closed polyline, so each access by index
  // wraps. With five vertices, index 7 is vertex 2. Indices must not be negative.
  int Type(int k) const { return rec_.p[k % n_].typ; }
  uint16_t Pen(int k) const { return rec_.p[k % n_].sty; }
  const Point3d& At(int k) const { return points_[k % n_]; }
  bool ArcVertex(int k) const { return Type(k) == kVertexArc || Type(k) == kVertexArcFurther; }
  // The last vertex of an open polyline has no successor to shape an arc, so when the walk reaches
  // it directly it ends a straight segment even if its type is an arc type.
  bool LastOfOpen(int k) const { return !closed_ && k == n_ - 1; }
  bool Invisible(int k) const { return PenPatternByte(Pen(k)) == kPatternNotDrawn; }
  // The first index after k (at most d) whose vertex is not a further arc
  // point; d when there is none.
  int NextFitIndex(int k) const {
    for (int j = k + 1; j <= d_; ++j) {
      if (Type(j) != kVertexArcFurther) return j;
    }
    return d_;
  }
  // The same fallback as in the straight runs: a zero byte takes the width or pattern given for
  // the whole polyline.
  void SelectPen(int k) {
    const int w = PenWidthByte(Pen(k)) != 0 ? PenWidthByte(Pen(k)) : width_;
    const int p = PenPatternByte(Pen(k)) != 0 ? PenPatternByte(Pen(k)) : pattern_;
    canvas_->SetPrimitivePen(colour_, w, p);
  }
  // Angle of a vertex in the frame of the fitted circle. It has meaning only after a successful
  // fit, since it reads the centre, radius and frame stored by it. The optional flag tells whether
  // the vertex lies on that circle.
  double Angle(int k, int* on) const {
    double angle = 0;
    const int result = PointOnCircleInFrame(At(k), centre_, radius_, frame_, &angle);
    if (on != nullptr) *on = result;
    return angle;
  }
  // Equal angles draw nothing here; a full turn is recognised in ArcStretch and drawn there as a
  // circle.
  void DrawPendingArc(int penVertex, double from, double to) {
    if (from == to) return;
    SelectPen(penVertex);
    canvas_->DrawArc(centre_, PlaneX(), PlaneNormal(), radius_, from, to);
  }
  // The columns of the frame matrix are its axes: the first is the reference direction from which
  // the angles count, the third the plane normal.
  Point3d PlaneX() const { return Point3d{frame_.m[0][0], frame_.m[1][0], frame_.m[2][0]}; }
  Point3d PlaneNormal() const { return Point3d{frame_.m[0][2], frame_.m[1][2], frame_.m[2][2]}; }
  void DrawStraightRun();
  void ArcStretch(int s, int l);

  PLCanvas* canvas_;
  // A reference, not a copy: the polyline must outlive the walk.
  const SPolyline& rec_;
  int colour_, width_, pattern_;
  int n_;
  bool closed_ = false;
  // Last index of the walk: the last vertex when open, the start vertex plus the vertex count when
  // closed, which is the start vertex again.
  int d_ = 0;
  // The vertices in view coordinates, so fitting and drawing need no further mapping. The fixed
  // size is why DrawSpolylineArcs refuses longer polylines before it creates the walk.
  Point3d points_[kMaxArcPolylineVertices];
  // The open straight run: indices from runStart_ to runEnd_.
  int runStart_ = 0;
  int runEnd_ = 0;
  // The fitted circle.
  bool circle_ = false;
  Point3d centre_{0, 0, 0};
  double radius_ = 0;
  Matrix4d frame_{};
};

// The whole run takes the pen of its first vertex, because Run ends a run where the pen changes.
// An empty run returns at once, so callers need not test for it.
void ArcPolylineWalk::DrawStraightRun() {
  if (runEnd_ <= runStart_ || Invisible(runStart_)) return;
  SelectPen(runStart_);
  Point3d piece[kArcRunPiecePoints];
  int count = 0;
  for (int k = runStart_; k <= runEnd_; ++k) {
    piece[count++] = At(k);
    // Neighbouring pieces share a point so that the line has no gap. A run of 300 points is drawn
    // as points 0 to 250, then 250 to 299.
    if (count == kArcRunPiecePoints && k < runEnd_) {
      canvas_->DrawPolyline(piece, count);
      piece[0] = piece[count - 1];
      count = 1;
    }
  }
  if (count >= 2) canvas_->DrawPolyline(piece, count);
}

// Draws the segments from vertex s to vertex l, between which the arc vertices lie. A circle is
// fitted through a, b and c and kept while vertices stay on it; segments with equal pens are
// gathered into one pending arc. With open types 1, 2, 1 the circle goes through vertices 0, 1 and
// 2 and one arc is drawn at the end.
void ArcPolylineWalk::ArcStretch(int s, int l) {
  circle_ = false;
  int a = kNone;
  int b = s;
  int c = Type(s + 1) == kVertexArcFurther ? NextFitIndex(s + 1) : s + 1;
  // Angles on the current circle: g is where the pending arc starts, f the vertex reached, and j
  // the reference that tells a full turn from an arc of no length.
  double g = 0, f = 0, j = 0;
  for (int k = s + 1; k <= l; ++k) {
    if (circle_ && Type(k) == kVertexArcFurther) {
      // Keeps the angle of vertex k - 1, where the pending arc must end if the next fit vertex
      // turns out to lie off the circle.
      const double before = f;
      f = Angle(k, nullptr);
      // The walk has passed the third fit point, so the window moves on by one. A further arc
      // point is not tested itself; the next fit vertex decides whether the circle still holds. If
      // not, the refit below uses the window already moved.
      if (c < k) {
        a = b;
        b = c;
        c = NextFitIndex(k);
        int on = 0;
        (void)Angle(c, &on);  // only whether it lies on the circle counts
        if (!on) {
          DrawPendingArc(k - 1, g, before);
          circle_ = false;
        }
      }
    } else if (circle_) {
      int on = 0;
      const double angle = Angle(k, &on);
      if (on) {
        f = angle;
        if (c < k) {
          a = b;
          b = c;
          c = k;
        }
      } else {
        // f still belongs to vertex k - 1, so the old arc ends there. Clearing a makes the refit
        // below move the window on, starting from the old b and c.
        DrawPendingArc(k - 1, g, f);
        circle_ = false;
        a = kNone;
      }
    }
    if (!circle_) {
      bool fit = true;
      if (a == kNone) {
        if (c >= d_ && !closed_) {
          fit = false;  // the old c is the last vertex: nothing left to fit through
        } else {
          a = b;
          b = c;
          c = NextFitIndex(c);
        }
      }
      // If no circle can be fitted, circle_ stays false and the segment is drawn as a straight
      // line below.
      if (fit && CircleThroughThreePoints3D(At(a), At(b), At(c), &centre_, &radius_, &frame_) == 0) {
        circle_ = true;
        g = Angle(k - 1, nullptr);
        // j remembers the first step. On a closed ring with vertices at 0, 120 and 240 degrees, g
        // is 0 and j is 120; back at the start f equals g but not j, which means a full circle.
        f = j = Angle(k, nullptr);
      }
    }
    if (circle_) {
      // A pen change has already drawn what came before it, so dropping the pending angles here
      // loses just the segment that must not show.
      if (Invisible(k - 1)) {
        g = j = f;
      } else if (Pen(k) == Pen(k - 1) && k != l) {
        // the pending arc grows
      } else {
        if (f != g) {
          DrawPendingArc(k - 1, g, f);
        } else if (j != f) {
          SelectPen(k - 1);
          canvas_->DrawCircle(centre_, PlaneX(), PlaneNormal(), radius_);
        }
        // The next pending arc starts at this vertex.
        g = j = f;
      }
    } else if (!Invisible(k - 1)) {
      SelectPen(k - 1);
      (void)canvas_->DrawLine(At(k - 1), At(k));  // a rejected line has nothing to show
    }
  }
}

void ArcPolylineWalk::Run() {
  const ViewMap map{canvas_->m_pCurrentView};
  for (int k = 0; k < n_; ++k) points_[k] = map.Point(Point3d{rec_.p[k].x, rec_.p[k].y, rec_.p[k].z});
  closed_ = rec_.flg != 0;
  int s = 0;
  // A closed polyline starts at its first corner, so that no arc is split where the walk begins.
  // Without a corner it takes the first vertex that is neither type 4 nor type 6, and failing that
  // vertex 0.
  if (closed_) {
    s = -1;
    for (int k = 0; k < n_ && s < 0; ++k) {
      if (rec_.p[k].typ == kVertexCorner) s = k;
    }
    for (int k = 0; k < n_ && s < 0; ++k) {
      if (rec_.p[k].typ != kVertexCornerPassed && rec_.p[k].typ != kVertexArcFurther) s = k;
    }
    if (s < 0) s = 0;
    d_ = s + n_;
  } else {
    d_ = n_ - 1;
  }
  int e = s;
  runStart_ = runEnd_ = s;
  // e is the last vertex dealt with. Each pass either adds one vertex to the open straight run or
  // draws a whole arc stretch, so e grows every time and the loop ends.
  while (e < d_) {
    const int i = e + 1;
    if (!ArcVertex(i) || LastOfOpen(i)) {
      runEnd_ = i;
      // The run goes on while the new vertex has the run's pen and is not the end of the walk.
      // Otherwise it is drawn, and the next run starts at the same vertex so that the two meet.
      if (!(Pen(i) == Pen(runStart_) && i != d_)) {
        DrawStraightRun();
        runStart_ = runEnd_ = i;
      }
      e = i;
      continue;
    }
    // The stretch includes the first vertex after the arc vertices, because the segment that leads
    // to it still belongs to the curve.
    int l = d_;
    for (int k = i + 1; k <= d_; ++k) {
      if (!ArcVertex(k)) {
        l = k;
        break;
      }
    }
    ArcStretch(e, l);
    // The straight run that was open before the arc ends at e, where the arc began. It is drawn
    // now, and the next run starts where the arc ended.
    runEnd_ = e;
    DrawStraightRun();
    runStart_ = runEnd_ = l;
    e = l;
  }
  // The markers come last, because setting their style replaces the pen chosen for the outline.
  if (IsDrawAxisArrows()) {
    (void)canvas_->SetStyle(kVertexMarkColour, kVertexMarkWidth, kVertexMarkPattern);  // the numbers are in range
    for (int k = 0; k < n_; ++k) {
      (void)canvas_->DrawMarker(0, points_[k]);  // a rejected marker has nothing to show
    }
  }
}

}  // namespace

// The count is checked before the walk is built because its point array has a fixed size. The
// width and pattern given here apply where a vertex style leaves its byte zero.
void PLCanvas::DrawSpolylineArcs(const SPolyline& polyline, int colour, int width, int pattern) {
  if (polyline.cnt < 2 || polyline.cnt > kMaxArcPolylineVertices || polyline.p == nullptr) return;
  ArcPolylineWalk walk(this, polyline, colour, width, pattern);
  walk.Run();
}
