// Pick tests of the solids with circular sections: the single circle and
// arc sections, the sphere, the swept circle, arc and sector, and the
// transition from a rectangular to a circular section.
#include <cmath>

#include "entitygeom/pick_helpers.h"
#include "entitygeom/pick_tests_solids.h"
#include "geometry/clip.h"
#include "geometry/connection_path.h"
#include "geometry/kernel.h"
#include "geometry/outline_rows.h"
#include "geometry/projected_circle.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "store/primitives.h"

static_assert(kStPickScircle2Skipped == static_cast<DbStatus>(0xd4015100u));
static_assert(kStPickSfan2Missed == static_cast<DbStatus>(0xd4018200u));
static_assert(kStPickSballMissed == static_cast<DbStatus>(0xd4920200u));
static_assert(kOutlineRowLength <= kPickOutlinePoints && kConnectionPathMaxPoints <= kPickOutlinePoints);

using namespace pickhelp;

namespace {

// The outline row (entity coordinates, `count` points) of one outline
// element. A straight or corner hit writes the segment and its sub-index
// and leaves colour and style alone (the entity's are reported); a curved
// hit writes the whole row as a polyline piece with the primitive's own
// colour and style. `element` is the element's number, `part` its number
// within its line. *status becomes `curvedMiss` when a curved row reaches
// the classification without a hit.
bool OutlineRowHit(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                   const Matrix4d& modelToSheet, int32_t type, const Point3d* row, int count, int element, int part,
                   uint16_t ownColor, uint16_t ownStyle, DbStatus curvedMiss, DbStatus* status, int* subIndex,
                   int* hitKind, double* geometry, int* color, int* style) {
  if (count < 2 || count > kPickOutlinePoints) return false;
  Point3d sheet[kPickOutlinePoints];
  for (int i = 0; i < count; ++i) sheet[i] = TransformedPoint(row[i], modelToSheet);
  if (type == 1 || type == 2) {
    int from = 0;
    int reported = element;
    if (type == 1) {
      if (count != 2) return false;
    } else if (count == 3) {
      from = part;
    } else if (count == 2) {
      // The corner collapsed into a straight line: its one segment stands
      // for both legs, and a continued test goes on after the second.
      reported = element + 1;
    } else {
      return false;
    }
    if (!SegmentMeetsSquare(boxMin, boxMax, sheet[from], sheet[from + 1])) return false;
    *subIndex = reported;
    *hitKind = 123;
    PutSegment(geometry, sheet[from], sheet[from + 1], sheetToModel);
    return true;
  }
  bool near = false;
  for (int i = 0; i + 1 < count && !near; ++i) near = SegmentOutsideRect2D(boxMin, boxMax, sheet[i], sheet[i + 1]) == 0;
  if (!near) return false;
  for (int i = 0; i + 1 < count; ++i) {
    if (ClassifySegmentInRect2D(sheet[i], sheet[i + 1], boxMin, boxMax) < 0) continue;
    *subIndex = element;
    *hitKind = 154;
    geometry[0] = count;
    for (int p = 0; p < count; ++p) Put(geometry + 3 + 3 * p, TransformedPoint(sheet[p], sheetToModel));
    *color = ownColor;
    *style = ownStyle;
    return true;
  }
  *status = curvedMiss;
  return false;
}

// Which line an outline element belongs to and its number within it.
struct LinePart {
  int line, part;
};
LinePart OutlineLinePart(int element, int firstOutline, int perLine) {
  return LinePart{(element - firstOutline) / perLine, (element - firstOutline) % perLine};
}

}  // namespace

DbStatus PickTestScircle(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                         const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                         double* geometry, int* color, int* style, const TessellationSettings&, const PickClip* clip) {
  const auto& ci = *static_cast<const SCircle*>(data);
  if (Skipped(ci.head.atr, skipMask) || continueFlag != 0 || HiddenWord(ci.head.sur)) return kStPickScircleSkipped;
  if (!CentreAndBoundsPass(boxMin, boxMax, modelToSheet, ci.o, ci.r[0], clip)) return kStPickScircleMissed;
  const SectionPlane f = MakePlane(ci.o, ci.x, ci.z);
  if (ClassifyCircleInRect2D(boxMin, boxMax, modelToSheet, PointFromArray(ci.x), f.v, f.o, ci.r[0], ci.r[1]) < 0) {
    return kStPickScircleMissed;
  }
  *subIndex = 0;
  *hitKind = 124;
  Put(geometry, ci.o);
  Put(geometry + 3, ci.x);
  Put(geometry + 6, f.v);
  geometry[9] = ci.r[0];
  *color = ci.head.col;
  *style = ci.head.sty;
  return 0;
}

DbStatus PickTestSarc(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                      const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                      double* geometry, int* color, int* style, const TessellationSettings&, const PickClip* clip) {
  const auto& ar = *static_cast<const SArc*>(data);
  if (Skipped(ar.atr, skipMask) || continueFlag != 0 || HiddenWord(ar.sur)) return kStPickSarcSkipped;
  if (!CentreAndBoundsPass(boxMin, boxMax, modelToSheet, ar.o, ar.r[0], clip)) return kStPickSarcMissed;
  const SectionPlane f = MakePlane(ar.o, ar.x, ar.z);
  if (ClassifyArcInRect2D(boxMin, boxMax, modelToSheet, PointFromArray(ar.x), f.v, f.o, ar.r[0], ar.r[1], 0.0,
                          Rad(ar.s), Rad(ar.e)) < 0) {
    return kStPickSarcMissed;
  }
  *subIndex = 0;
  *hitKind = 125;
  Put(geometry, ar.o);
  Put(geometry + 3, ar.x);
  Put(geometry + 6, f.v);
  geometry[9] = ar.r[0];
  geometry[10] = ar.s;
  geometry[11] = ar.e;
  geometry[12] = 0.0;
  *color = ar.col;
  *style = ar.sty;
  return 0;
}

DbStatus PickTestSball(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                       const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                       double* geometry, int* color, int* style, const TessellationSettings&, const PickClip* clip) {
  const auto& ball = *static_cast<const SBall*>(data);
  if (Skipped(ball.head.atr, skipMask) || continueFlag != 0 || HiddenWord(ball.head.sur)) return kStPickSballSkipped;
  const Point3d c = TransformedPoint(PointFromArray(ball.o), modelToSheet);
  if (!ClipBoxHoldsPoint(clip, c)) return kStPickSballMissed;
  // A sphere shows the same circle from every side: radius s about c.
  const double s = ball.r * MatrixScaleFactor(modelToSheet);
  if (CircleBoundsOverlapRect2D(boxMin, boxMax, c, s) != 0 ||
      ClassifyCircleInRect2D(boxMin, boxMax, UnitMatrix, Point3d{1, 0, 0}, Point3d{0, 1, 0}, c, s, s) < 0) {
    return kStPickSballMissed;
  }
  // Reported as that circle in the entity's coordinates: the view's own x
  // and y axes.
  Point3d u{sheetToModel.m[0][0], sheetToModel.m[0][1], sheetToModel.m[0][2]};
  Point3d v{sheetToModel.m[1][0], sheetToModel.m[1][1], sheetToModel.m[1][2]};
  NormalizeVector(u, &u);
  NormalizeVector(v, &v);
  *subIndex = 0;
  *hitKind = 124;
  Put(geometry, ball.o);
  Put(geometry + 3, u);
  Put(geometry + 6, v);
  geometry[9] = ball.r;
  *color = ball.head.col;
  *style = ball.head.sty;
  return 0;
}

DbStatus PickTestScircle2(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                          const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                          double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                          const PickClip* clip) {
  const auto& so = *static_cast<const SCircle2*>(data);
  if (Skipped(so.head.atr, skipMask)) return kStPickScircle2Skipped;
  if (!CentresPassClip(clip, modelToSheet, so.s[0].o, so.s[1].o, so.l == 1)) return kStPickScircle2Missed;
  const int start = continueFlag != 0 ? *subIndex + 1 : 0;
  DbStatus status = kStPickScircle2Missed;
  for (int e = start < 0 ? 0 : start; e < 2; ++e) {
    int local = 0;
    status = PickTestScircle(0, boxMin, boxMax, sheetToModel, modelToSheet, &so.s[e], skipMask, &local, hitKind,
                             geometry, color, style, tessellation, clip);
    if (status == 0) {
      *subIndex = e;
      return 0;
    }
  }
  const int b = LineElements(so.l, true);
  if (b == 0 || HiddenWord(so.head.sur)) return status;
  const int first = FirstSection(so.s[0].o, so.s[0].z, so.s[1].o, so.s[1].z);
  const SCircle& p = so.s[first];
  const SCircle& q = so.s[1 - first];
  Point3d rows[kOutlineRowsPoints];
  int count[2] = {0, 0};
  const bool formed = ConnectionOutlineCore(PointFromArray(p.o), PointFromArray(p.z), p.r[0], PointFromArray(q.o),
                                            PointFromArray(q.z), q.r[0], so.r, so.l, tessellation.chordLength,
                                            tessellation, modelToSheet, sheetToModel, rows, &count[0], &count[1]) == 0;
  if (!formed) return status;
  for (int element = start > 2 ? start : 2; element < 2 + 2 * b; ++element) {
    const LinePart lp = OutlineLinePart(element, 2, b);
    if (OutlineRowHit(boxMin, boxMax, sheetToModel, modelToSheet, so.l, rows + lp.line * kOutlineSideBOffset,
                      count[lp.line], element, lp.part, so.head.col, so.head.sty, kStPickScircle2Skipped, &status,
                      subIndex, hitKind, geometry, color, style)) {
      return 0;
    }
  }
  return status;
}

DbStatus PickTestSarc2(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                       const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                       double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                       const PickClip* clip) {
  const auto& so = *static_cast<const SArc2*>(data);
  if (Skipped(so.head.atr, skipMask)) return kStPickSarc2Skipped;
  if (!CentresPassClip(clip, modelToSheet, so.s[0].o, so.s[1].o, so.l == 1)) return kStPickSarc2Missed;
  const int start = continueFlag != 0 ? *subIndex + 1 : 0;
  DbStatus status = kStPickSarc2Missed;
  for (int e = start < 0 ? 0 : start; e < 2; ++e) {
    int local = 0;
    status = PickTestSarc(0, boxMin, boxMax, sheetToModel, modelToSheet, &so.s[e], skipMask, &local, hitKind, geometry,
                          color, style, tessellation, clip);
    if (status == 0) {
      *subIndex = e;
      return 0;
    }
  }
  const int b = LineElements(so.l, false);
  if (b == 0 || HiddenWord(so.head.sur)) return status;
  const int first = FirstSection(so.s[0].o, so.s[0].z, so.s[1].o, so.s[1].z);
  const SArc& p = so.s[first];
  const SArc& q = so.s[1 - first];
  Point3d sides[2][kOutlineRowLength];
  Point3d edges[2][kOutlineRowLength];
  int sideCount[2] = {0, 0};
  int edgeCount[2] = {0, 0};
  if (ConnectionOutlineInView(PointFromArray(p.o), PointFromArray(p.x), PointFromArray(p.z), p.r[0],
                              PointFromArray(q.o), PointFromArray(q.x), PointFromArray(q.z), q.r[0], Rad(p.s), Rad(p.e),
                              so.r, so.l, tessellation.chordLength, tessellation, modelToSheet, sheetToModel, sides,
                              &sideCount[0], &sideCount[1], edges, &edgeCount[0], &edgeCount[1]) != 0) {
    return status;
  }
  for (int element = start > 2 ? start : 2; element < 2 + 2 * b; ++element) {
    const LinePart lp = OutlineLinePart(element, 2, b);
    if (OutlineRowHit(boxMin, boxMax, sheetToModel, modelToSheet, so.l, edges[lp.line], edgeCount[lp.line], element,
                      lp.part, so.head.col, so.head.sty, kStPickSarc2Skipped, &status, subIndex, hitKind, geometry,
                      color, style)) {
      return 0;
    }
  }
  return status;
}

DbStatus PickTestSfan2(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                       const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                       double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                       const PickClip* clip) {
  const auto& so = *static_cast<const SFan2*>(data);
  if (Skipped(so.atr, skipMask)) return kStPickSfan2Skipped;
  if (!CentresPassClip(clip, modelToSheet, so.s[0].o, so.s[1].o, so.l == 1)) return kStPickSfan2Missed;
  const int start = continueFlag != 0 ? *subIndex + 1 : 0;
  DbStatus status = kStPickSfan2Missed;
  // Each fan from its own sub-element on: 0 and 1 its radii, 2 its arc. The
  // fan test walks on to its last sub-element itself.
  for (int i = start < 0 ? 0 : start; i < 6; i = (i / 3 + 1) * 3) {
    const int fan = i / 3;
    int local = i % 3 - 1;
    status = PickTestSfan(i % 3, boxMin, boxMax, sheetToModel, modelToSheet, &so.s[fan], skipMask, &local, hitKind,
                          geometry, color, style, tessellation, clip);
    if (status == 0) {
      *subIndex = 3 * fan + local;
      return 0;
    }
  }
  const int d = LineElements(so.l, false);
  if (d == 0) return status;
  const int first = FirstSection(so.s[0].o, so.s[0].z, so.s[1].o, so.s[1].z);
  const SFan& p = so.s[first];
  const SFan& q = so.s[1 - first];
  Point3d sides[2][kOutlineRowLength];
  Point3d edges[2][kOutlineRowLength];
  Point3d path[kConnectionPathMaxPoints];
  int sideCount[2] = {0, 0};
  int edgeCount[2] = {0, 0};
  int pathCount = 0;
  bool formed = false;
  bool tried = false;
  for (int element = start > 6 ? start : 6; element < 6 + 3 * d; ++element) {
    const LinePart lp = OutlineLinePart(element, 6, d);
    // Line c lies between faces c and c + 1 (face 3 being face 0).
    if (HiddenWord(so.sur[lp.line]) && HiddenWord(so.sur[(lp.line + 1) % 3])) continue;
    if (!tried) {
      tried = true;
      formed = ConnectionOutlineWithPath(PointFromArray(p.o), PointFromArray(p.x), PointFromArray(p.z), p.r[0],
                                         PointFromArray(q.o), PointFromArray(q.x), PointFromArray(q.z), q.r[0],
                                         Rad(p.s), Rad(p.e), so.r, so.l, tessellation.chordLength, tessellation,
                                         modelToSheet, sheetToModel, sides, &sideCount[0], &sideCount[1], edges,
                                         &edgeCount[0], &edgeCount[1], path, &pathCount) == 0;
    }
    if (!formed) continue;
    const Point3d* row = lp.line < 2 ? edges[lp.line] : path;
    const int count = lp.line < 2 ? edgeCount[lp.line] : pathCount;
    if (OutlineRowHit(boxMin, boxMax, sheetToModel, modelToSheet, so.l, row, count, element, lp.part, so.col, so.sty,
                      kStPickSfan2Skipped, &status, subIndex, hitKind, geometry, color, style)) {
      return 0;
    }
  }
  return status;
}

DbStatus PickTestSrectcircle(int continueFlag, const Point3d& boxMin, const Point3d& boxMax,
                             const Matrix4d& sheetToModel, const Matrix4d& modelToSheet, const void* data, int skipMask,
                             int* subIndex, int* hitKind, double* geometry, int* color, int* style,
                             const TessellationSettings& tessellation, const PickClip* clip) {
  const auto& so = *static_cast<const SRectCircle*>(data);
  if (Skipped(so.head.atr, skipMask)) return kStPickSrectcircleSkipped;
  if (clip != nullptr && !ClipBoxMeetsSegment(clip, TransformedPoint(PointFromArray(so.r.o), modelToSheet),
                                              TransformedPoint(PointFromArray(so.c.o), modelToSheet))) {
    return kStPickSrectcircleMissed;
  }
  Point3d c[5];
  RectCornersInFrame(PointFromArray(so.r.o), PointFromArray(so.r.x), PointFromArray(so.r.z), so.r.r[0], so.r.r[1], c);
  for (int k = 0; k < 4; ++k) c[k] = TransformedPoint(c[k], modelToSheet);
  c[4] = c[0];
  const SectionPlane f = MakePlane(so.c.o, so.c.x, so.c.z);
  Point3d q[4];
  for (int k = 0; k < 4; ++k) {
    const double a = k * kHalfPi;
    q[k] = TransformedPoint(f.At(so.c.r[0] * std::cos(a), so.c.r[0] * std::sin(a)), modelToSheet);
  }
  const int start = continueFlag != 0 ? *subIndex + 1 : 0;
  if (start > 12) return kStPickSrectcircleMissed;
  for (int i = start < 0 ? 0 : start; i < 12; ++i) {
    Point3d a, b;
    const SolidHeader* owner;
    if (i < 4) {
      if (HiddenWord(so.r.head.sur)) continue;
      a = c[i];
      b = c[i + 1];
      owner = &so.r.head;
    } else {
      // Side lines c0-q0, c1-q0, c1-q1, c2-q1, c2-q2, c3-q2, c3-q3, c0-q3.
      if (HiddenWord(so.head.sur)) continue;
      a = c[(i - 3) / 2];
      b = q[(i - 4) / 2];
      owner = &so.head;
    }
    if (!SegmentMeetsSquare(boxMin, boxMax, a, b)) continue;
    *subIndex = i;
    *hitKind = 123;
    PutSegment(geometry, a, b, sheetToModel);
    *color = owner->col;
    *style = owner->sty;
    return 0;
  }
  int local = 0;
  const DbStatus status = PickTestScircle(0, boxMin, boxMax, sheetToModel, modelToSheet, &so.c, skipMask, &local,
                                          hitKind, geometry, color, style, tessellation, clip);
  if (status != 0) return status;
  *subIndex = 12;
  return 0;
}
