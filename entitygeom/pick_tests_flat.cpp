// Pick tests of the flat shapes (rectangle, fan, regular polygon) and of the
// ellipses and elliptical arcs.
#include <cmath>

#include "entitygeom/pick_helpers.h"
#include "entitygeom/pick_tests_solids.h"
#include "geometry/clip.h"
#include "geometry/kernel.h"
#include "geometry/projected_circle.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "store/primitives.h"

// Finds which piece of a flat shape's or an ellipse's outline lies under the pick square. Each
// test reads its record through data, turns away skipped primitives, applies the clip frame, and
// then tests the pieces in sheet coordinates in number order. The first hit fills the outputs and
// returns 0. For the shapes of several pieces, the caller hands *subIndex back unchanged with a
// nonzero continueFlag to get the next hit; nothing else is carried between calls. Straight pieces
// are mapped back through sheetToModel, while arcs and ellipses are copied from the record, which
// is already in model coordinates.
static_assert(kStPickSrectangleSkipped == static_cast<DbStatus>(0xd4911100u));
// Pins the layout of the codes: test number 4930 shows as the hex digits 4930 and reason 2 as the
// digits 200 after them.
static_assert(kStPickSelliparcMissed == static_cast<DbStatus>(0xd4930200u));
// A closed outline repeats its first vertex at the end, so 181 sides need 182 points.
static_assert(kPickPolygonMaxSides + 1 <= kPickOutlinePoints);

using namespace pickhelp;

namespace {

// ---- Ellipses ---------------------------------------------------------------------

// Centre, two axes and two radii: the layout of every ellipse hit.
void PutEllipse(double* geometry, const double o[3], const double a[3], const double b[3], const double r[2]) {
  // Fills geometry[0] to geometry[10]. The arc tests add their two angles at 11 and 12, so an arc
  // needs room for 13 doubles.
  Put(geometry, o);
  Put(geometry + 3, a);
  Put(geometry + 6, b);
  geometry[9] = r[0];
  geometry[10] = r[1];
}

}  // namespace

// ---- Flat shapes --------------------------------------------------------------------

DbStatus PickTestSrectangle(int continueFlag, const Point3d& boxMin, const Point3d& boxMax,
                            const Matrix4d& sheetToModel, const Matrix4d& modelToSheet, const void* data, int skipMask,
                            int* subIndex, int* hitKind, double* geometry, int* color, int* style,
                            const TessellationSettings&, const PickClip* clip) {
  // The cast is unchecked: data must point to a record of the kind this test is for, here and in
  // the other tests.
  const auto& rc = *static_cast<const SRectangle*>(data);
  if (Skipped(rc.head.atr, skipMask) || HiddenWord(rc.head.sur)) return kStPickSrectangleSkipped;
  Point3d c[4];
  // The corners run around the rectangle, so edge k joins c[k] to c[(k + 1) % 4] and edge 3 closes
  // back to corner 0.
  RectCornersInFrame(PointFromArray(rc.o), PointFromArray(rc.x), PointFromArray(rc.z), rc.r[0], rc.r[1], c);
  for (Point3d& p : c) p = TransformedPoint(p, modelToSheet);
  // A null clip lets everything pass. The edges are tried only when the centre is outside, because
  // a large rectangle can have its centre outside the clip box and still run an edge through it.
  if (clip != nullptr && !ClipBoxHoldsPoint(clip, TransformedPoint(PointFromArray(rc.o), modelToSheet))) {
    bool reaches = false;
    for (int k = 0; k < 4 && !reaches; ++k) reaches = ClipBoxMeetsSegment(clip, c[k], c[(k + 1) % 4]);
    if (!reaches) return kStPickSrectangleMissed;
  }
  // *subIndex is read only on a continued call. After a hit on edge 1 the walk resumes at 2; after
  // edge 3 it starts at 4, tests nothing and returns the missed code.
  for (int k = continueFlag != 0 ? *subIndex + 1 : 0; k < 4; ++k) {
    // A *subIndex below -1 would give a negative index into c, so those values are stepped over.
    if (k < 0) continue;
    if (!SegmentMeetsSquare(boxMin, boxMax, c[k], c[(k + 1) % 4])) continue;
    Report(k, 123, rc.head.col, rc.head.sty, subIndex, hitKind, color, style);
    PutSegment(geometry, c[k], c[(k + 1) % 4], sheetToModel);
    return 0;
  }
  return kStPickSrectangleMissed;
}

// Parts 0 and 1 are tested as straight segments and part 2 as an arc, in one loop so that
// continuation works across both sorts.
DbStatus PickTestSfan(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                      const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                      double* geometry, int* color, int* style, const TessellationSettings&, const PickClip* clip) {
  const auto& fan = *static_cast<const SFan*>(data);
  if (Skipped(fan.head.atr, skipMask) || HiddenWord(fan.head.sur)) return kStPickSfanSkipped;
  if (!CentreAndBoundsPass(boxMin, boxMax, modelToSheet, fan.o, fan.r[0], clip)) return kStPickSfanMissed;
  const SectionPlane f = MakePlane(fan.o, fan.x, fan.z);
  const Point3d centre = TransformedPoint(f.o, modelToSheet);
  // The stored angles are in degrees; cos, sin and the arc test take radians.
  const double angle[2] = {Rad(fan.s), Rad(fan.e)};
  for (int part = continueFlag != 0 ? *subIndex + 1 : 0; part < 3; ++part) {
    if (part < 0) continue;
    // The part number doubles as the index into angle. With radius 10 and angles 0 and 90, part 0
    // ends at f.At(10, 0) and part 1 at f.At(0, 10).
    if (part < 2) {
      const Point3d end =
          TransformedPoint(f.At(fan.r[0] * std::cos(angle[part]), fan.r[0] * std::sin(angle[part])), modelToSheet);
      if (!SegmentMeetsSquare(boxMin, boxMax, end, centre)) continue;
      Report(part, 123, fan.head.col, fan.head.sty, subIndex, hitKind, color, style);
      PutSegment(geometry, end, centre, sheetToModel);
      return 0;
    }
    // A negative class means that the arc misses the square. Part 2 is the last, so going on here
    // ends the loop with the missed code.
    if (ClassifyArcInRect2D(boxMin, boxMax, modelToSheet, PointFromArray(fan.x), f.v, f.o, fan.r[0], fan.r[1], 0.0,
                            angle[0], angle[1]) < 0) {
      continue;
    }
    Report(2, 125, fan.head.col, fan.head.sty, subIndex, hitKind, color, style);
    // The arc is reported from the record, not from sheet values, so nothing is mapped back. The
    // angles go out in the stored degrees, not in the radians used for the test.
    Put(geometry, fan.o);
    Put(geometry + 3, fan.x);
    Put(geometry + 6, f.v);
    geometry[9] = fan.r[0];
    geometry[10] = fan.s;
    geometry[11] = fan.e;
    geometry[12] = 0.0;
    return 0;
  }
  return kStPickSfanMissed;
}

DbStatus PickTestSpolygon(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                          const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                          double* geometry, int* color, int* style, const TessellationSettings&, const PickClip* clip) {
  const auto& pg = *static_cast<const SPolygon*>(data);
  if (Skipped(pg.head.atr, skipMask) || HiddenWord(pg.head.sur)) return kStPickSpolygonSkipped;
  if (!CentreAndBoundsPass(boxMin, boxMax, modelToSheet, pg.o, pg.r, clip)) return kStPickSpolygonMissed;
  // The limit changes the shape rather than cutting it off: 200 stored sides are tested as a
  // closed polygon of 181 sides, since the angles below are spread by n.
  const int n = pg.n < kPickPolygonMaxSides ? pg.n : kPickPolygonMaxSides;
  // Must come before the division by n and the closing copy into v[n].
  if (n <= 0) return kStPickSpolygonMissed;
  const SectionPlane f = MakePlane(pg.o, pg.x, pg.z);
  Point3d v[kPickPolygonMaxSides + 1];
  for (int k = 0; k < n; ++k) {
    // Vertex 0 lies on the plane's first axis and pg.r is the distance to a corner, not to a side.
    // With n = 4 the vertices lie at 0, 90, 180 and 270 degrees.
    const double a = k2Pi * k / n;
    v[k] = TransformedPoint(f.At(pg.r * std::cos(a), pg.r * std::sin(a)), modelToSheet);
  }
  // The repeated vertex lets the last edge be read as v[n - 1] to v[n] without wrapping the index.
  v[n] = v[0];
  for (int k = continueFlag != 0 ? *subIndex + 1 : 0; k < n; ++k) {
    if (k < 0) continue;
    if (!SegmentMeetsSquare(boxMin, boxMax, v[k], v[k + 1])) continue;
    Report(k, 123, pg.head.col, pg.head.sty, subIndex, hitKind, color, style);
    PutSegment(geometry, v[k], v[k + 1], sheetToModel);
    return 0;
  }
  return kStPickSpolygonMissed;
}

// ---- Ellipses -------------------------------------------------------------------------

DbStatus PickTestPellipse(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                          const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                          double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                          const PickClip* clip) {
  const auto& el = *static_cast<const PEllipse*>(data);
  // The outline is the only piece, so a continued call has nothing left and gets the skipped code,
  // not the missed one. The other ellipse tests do the same.
  if (Skipped(el.atr, skipMask) || continueFlag != 0) return kStPickPellipseSkipped;
  if (!EllipseOutlineHit(boxMin, boxMax, modelToSheet, DrawnEllipse(el.o, el.r, el.x, el.y, 0.0, k2Pi), tessellation,
                         clip)) {
    return kStPickPellipseMissed;
  }
  Report(0, 160, el.col, el.sty, subIndex, hitKind, color, style);
  PutEllipse(geometry, el.o, el.x, el.y, el.r);
  return 0;
}

DbStatus PickTestPelliparc(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                           const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                           double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                           const PickClip* clip) {
  const auto& el = *static_cast<const PEllipArc*>(data);
  if (Skipped(el.atr, skipMask) || continueFlag != 0) return kStPickPelliparcSkipped;
  // Same outline test as the full ellipse, with the stored degrees turned into radians in place of
  // the range 0 to 2 pi.
  if (!EllipseOutlineHit(boxMin, boxMax, modelToSheet, DrawnEllipse(el.o, el.r, el.x, el.y, Rad(el.s), Rad(el.e)),
                         tessellation, clip)) {
    return kStPickPelliparcMissed;
  }
  Report(0, 161, el.col, el.sty, subIndex, hitKind, color, style);
  PutEllipse(geometry, el.o, el.x, el.y, el.r);
  // Goes behind the eleven values of PutEllipse, in degrees as stored.
  geometry[11] = el.s;
  geometry[12] = el.e;
  return 0;
}

DbStatus PickTestSellipse(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                          const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                          double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                          const PickClip* clip) {
  const auto& el = *static_cast<const SEllipse*>(data);
  // Unlike the two tests above, this kind has a flag word and can be hidden by it.
  if (Skipped(el.head.atr, skipMask) || continueFlag != 0 || HiddenWord(el.head.sur)) return kStPickSellipseSkipped;
  if (!EllipseOutlineHit(boxMin, boxMax, modelToSheet, FlatEllipse(el.o, el.r, el.x, el.z, 0.0, k2Pi), tessellation,
                         clip)) {
    return kStPickSellipseMissed;
  }
  Report(0, 162, el.head.col, el.head.sty, subIndex, hitKind, color, style);
  // The second direction written is the stored z, where kind 160 writes its y.
  PutEllipse(geometry, el.o, el.x, el.z, el.r);
  return 0;
}

DbStatus PickTestSelliparc(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                           const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                           double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                           const PickClip* clip) {
  const auto& el = *static_cast<const SEllipArc*>(data);
  // This record keeps its attribute and flag words at the top level, not in a head as sellipse
  // does.
  if (Skipped(el.atr, skipMask) || continueFlag != 0 || HiddenWord(el.sur)) return kStPickSelliparcSkipped;
  if (!EllipseOutlineHit(boxMin, boxMax, modelToSheet, FlatEllipse(el.o, el.r, el.x, el.z, Rad(el.s), Rad(el.e)),
                         tessellation, clip)) {
    return kStPickSelliparcMissed;
  }
  Report(0, 163, el.col, el.sty, subIndex, hitKind, color, style);
  PutEllipse(geometry, el.o, el.x, el.z, el.r);
  geometry[11] = el.s;
  geometry[12] = el.e;
  return 0;
}
