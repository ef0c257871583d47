/*
 * Decides for points, lines, circles, arcs, spirals, texts and pipes whether the pick square on
 * the sheet catches them. Each test rejects by skip mask and continue flag first, then by position
 * on the sheet, and writes its outputs only on a hit, with the geometry in the entity's
 * coordinates. A pipe has four parts and resumes after the last one reported; the other kinds have
 * one part and answer a continued search with a miss. The text test relies on CurrentMeasureSize
 * and the text layout slot, which must be set before it runs.
 */
#include "entitygeom/pick_tests.h"

#include <cstring>

#include "entitygeom/aperture_tests.h"
#include "entitygeom/pick_dispatch.h"
#include "entitygeom/pick_helpers.h"
#include "geometry/clip.h"
#include "geometry/connection_path.h"
#include "geometry/kernel.h"
#include "geometry/projected_circle.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "store/primitives.h"
#include "store/value_records.h"

// The build stops here if a change to the status packing alters the numeric value of these codes.
static_assert(kStPickPpointSkipped == static_cast<DbStatus>(0xd4903100u));
static_assert(kStPickPtextNone == static_cast<DbStatus>(0xd4907100u));
static_assert(kStPickPpipeMissed == static_cast<DbStatus>(0xd4008200u));
static_assert(kStPickSpiralMissed == static_cast<DbStatus>(0xd4909200u));
// PickTestPtext copies a whole PText into the caller's geometry array, so a PText that outgrows it
// must not compile.
static_assert(sizeof(PText) <= sizeof(double) * kPickGeometrySize);
// PickTestPpipe cuts its rows to kPickOutlinePoints; keeping the two limits equal stops them from
// drifting apart.
static_assert(kPickOutlinePoints == kConnectionPathMaxPoints);

using namespace pickhelp;

namespace {

Point3d UnitOrNull(const Point3d& v) {
  Point3d u;
  NormalizeVector(v, &u);
  return u;
}

// The arc's outline (radians) on the sheet through the arc classifier, after
// its bounding square; the clip test is the caller's.
bool ArcOutlineMeets(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& modelToSheet, const PArc& ar) {
  const Point3d c = TransformedPoint(PointFromArray(ar.o), modelToSheet);
  const double r = MatrixScaleFactor(modelToSheet) * ar.r[0];
  // The square is that of the full circle, so it may let through an arc lying on the far side; the
  // classifier below settles that from the angles.
  if (CircleBoundsOverlapRect2D(boxMin, boxMax, c, r) != 0) return false;
  return ClassifyArcInRect2D(boxMin, boxMax, modelToSheet, PointFromArray(ar.x), PointFromArray(ar.y),
                             PointFromArray(ar.o), ar.r[0], ar.r[1], ar.a, Rad(ar.s), Rad(ar.e)) >= 0;
}

// Fills geometry[0..12]. The angles stay in degrees as stored, unlike those handed to the
// classifier. The last value is 0 for an arc and the stored `a` for a spiral.
void PutArc(const PArc& ar, double last, double* geometry) {
  Put(geometry, ar.o);
  Put(geometry + 3, ar.x);
  Put(geometry + 6, ar.y);
  geometry[9] = ar.r[0];
  geometry[10] = ar.s;
  geometry[11] = ar.e;
  geometry[12] = last;
}

}  // namespace

DbStatus PickTestPpoint(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                        const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                        double* geometry, int* color, int* style, const TessellationSettings&, const PickClip* clip) {
  const auto& pt = *static_cast<const PPoint*>(data);
  // A point has only part 0, so a continued search has nothing left here. Testing it again would
  // return the same hit and the search would not move on.
  if (Skipped(pt.atr, skipMask) || continueFlag != 0) return kStPickPpointSkipped;
  const Point3d p = TransformedPoint(PointFromArray(pt.p), modelToSheet);
  // PointInMinMax2D answers 0 for a point inside, hence the comparison with 0 as the passing case.
  if (!ClipBoxHoldsPoint(clip, p) || PointInMinMax2D(boxMin, boxMax, p) != 0) return kStPickPpointMissed;
  Report(0, 122, pt.col, pt.sty, subIndex, hitKind, color, style);
  // The stored point is reported, not its sheet position; `typ` follows as the fourth value.
  Put(geometry, pt.p);
  geometry[3] = pt.typ;
  return 0;
}

DbStatus PickTestPline(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                       const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                       double* geometry, int* color, int* style, const TessellationSettings&, const PickClip* clip) {
  const auto& ln = *static_cast<const PLine*>(data);
  if (Skipped(ln.atr, skipMask) || continueFlag != 0) return kStPickPlineSkipped;
  const Point3d a = TransformedPoint(PointFromArray(ln.s), modelToSheet);
  const Point3d b = TransformedPoint(PointFromArray(ln.e), modelToSheet);
  // Both tests work on sheet points, while the hit below reports the stored ends.
  if (!ClipBoxMeetsSegment(clip, a, b) || !SegmentMeetsSquare(boxMin, boxMax, a, b)) return kStPickPlineMissed;
  Report(0, 123, ln.col, ln.sty, subIndex, hitKind, color, style);
  Put(geometry, ln.s);
  Put(geometry + 3, ln.e);
  return 0;
}

DbStatus PickTestPcircle(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                         const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                         double* geometry, int* color, int* style, const TessellationSettings&, const PickClip* clip) {
  const auto& ci = *static_cast<const PCircle*>(data);
  if (Skipped(ci.atr, skipMask) || continueFlag != 0) return kStPickPcircleSkipped;
  const Point3d c = TransformedPoint(PointFromArray(ci.o), modelToSheet);
  // The scaled radius serves the clip and bounds tests, which work on the sheet. The classifier
  // further down gets the stored radii, because it takes the matrix itself.
  const double r = MatrixScaleFactor(modelToSheet) * ci.r[0];
  if (clip != nullptr) {
    // Judged in the sheet's own plane, whatever the circle's axes.
    const Point3d u = UnitOrNull(ToClipFrame(*clip, Point3d{1, 0, 0}));
    const Point3d v = UnitOrNull(ToClipFrame(*clip, Point3d{0, 1, 0}));
    if (!ClipBoxMeetsArc(clip, c, r, 0.0, k2Pi, u, v)) return kStPickPcircleMissed;
  }
  // This cheap rejection spares the classifier for circles nowhere near the square.
  if (CircleBoundsOverlapRect2D(boxMin, boxMax, c, r) != 0) return kStPickPcircleMissed;
  if (ClassifyCircleInRect2D(boxMin, boxMax, modelToSheet, PointFromArray(ci.x), PointFromArray(ci.y),
                             PointFromArray(ci.o), ci.r[0], ci.r[1]) < 0) {
    return kStPickPcircleMissed;
  }
  // The kind is 124 also when PickTestPpipe calls this for an end circle, so a pipe's end is
  // reported as a circle with the circle's own colour and style.
  Report(0, 124, ci.col, ci.sty, subIndex, hitKind, color, style);
  Put(geometry, ci.o);
  Put(geometry + 3, ci.x);
  Put(geometry + 6, ci.y);
  geometry[9] = ci.r[0];
  return 0;
}

DbStatus PickTestParc(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                      const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                      double* geometry, int* color, int* style, const TessellationSettings&, const PickClip* clip) {
  const auto& ar = *static_cast<const PArc*>(data);
  if (Skipped(ar.atr, skipMask) || continueFlag != 0) return kStPickParcSkipped;
  if (clip != nullptr) {
    // Judged in the arc's own plane.
    const Point3d c = TransformedPoint(PointFromArray(ar.o), modelToSheet);
    const double r = MatrixScaleFactor(modelToSheet) * ar.r[0];
    // The axes are made unit length after both transformations so that the scale enters through r
    // alone: radius 5 at scale 2 gives r = 10 with axes of length 1.
    const Point3d u = UnitOrNull(ToClipFrame(*clip, TransformedDirection(PointFromArray(ar.x), modelToSheet)));
    const Point3d v = UnitOrNull(ToClipFrame(*clip, TransformedDirection(PointFromArray(ar.y), modelToSheet)));
    if (!ClipBoxMeetsArc(clip, c, r, Rad(ar.s), Rad(ar.e), u, v)) return kStPickParcMissed;
  }
  if (!ArcOutlineMeets(boxMin, boxMax, modelToSheet, ar)) return kStPickParcMissed;
  Report(0, 125, ar.col, ar.sty, subIndex, hitKind, color, style);
  PutArc(ar, 0.0, geometry);
  return 0;
}

DbStatus PickTestSpiral(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                        const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                        double* geometry, int* color, int* style, const TessellationSettings&, const PickClip*) {
  const auto& sp = *static_cast<const PSpiral*>(data);
  if (Skipped(sp.atr, skipMask) || continueFlag != 0) return kStPickSpiralSkipped;
  // The spiral goes through the arc's outline test, which also receives its second radius and `a`.
  // The clip frame takes no part in this test.
  if (!ArcOutlineMeets(boxMin, boxMax, modelToSheet, sp)) return kStPickSpiralMissed;
  Report(0, 135, sp.col, sp.sty, subIndex, hitKind, color, style);
  PutArc(sp, sp.a, geometry);
  return 0;
}

DbStatus PickTestPtext(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                       const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                       double* geometry, int* color, int* style, const TessellationSettings&, const PickClip* clip) {
  const auto& text = *static_cast<const PText*>(data);
  if (Skipped(text.atr, skipMask) || continueFlag != 0) return kStPickPtextNone;
  Point3d c[4];
  // The frame depends on the layout slot and on CurrentMeasureSize. Without a layout, or when it
  // yields no frame, the text cannot be hit.
  if (GetSearchTextFrame(&text, modelToSheet, c) != 0) return kStPickPtextNone;
  // Edges, the square's centre inside the frame, then the enclosure; the
  // clip frame leaves only the enclosure when the whole frame lies outside.
  if (ApertureTestTextFrame(boxMin, boxMax, c, text.atr, static_cast<int>(text.dec.flags >> 29), skipMask, clip) != 0) {
    return kStPickPtextNone;
  }
  Report(0, 126, text.col, text.sty, subIndex, hitKind, color, style);
  PText copy;
  std::memcpy(&copy, &text, sizeof copy);
  // The caller's copy must not carry a pointer into the stored child chain.
  copy.children = nullptr;
  // Mode 3 takes its sizes from the entity's `measuresize` data, which CurrentMeasureSize stops
  // pointing at once another entity is tested. The copy therefore gets the values themselves and
  // mode 1: with text_w 2.5 and text_h 3.5 it leaves with w 2.5 and h 3.5. Without such data the
  // sizes are 0.
  if (copy.size_mode == 3) {
    const MeasureSizeRecord* m = CurrentMeasureSize;
    copy.size_mode = 1;
    copy.w = m ? m->text_w : 0.0;
    copy.h = m ? m->text_h : 0.0;
    copy.ow = m ? m->text_ow : 0.0;
    copy.oh = m ? m->text_oh : 0.0;
    copy.lr = m ? m->text_lr : 0.0;
    copy.ud = m ? m->extra7 : 0.0;
  }
  // The array receives the raw bytes of a PText, not a row of doubles; a reader has to copy them
  // back into a PText.
  std::memcpy(geometry, &copy, sizeof copy);
  return 0;
}

DbStatus PickTestPpipe(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                       const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                       double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                       const PickClip* clip) {
  const auto& pp = *static_cast<const PPipe*>(data);
  if (Skipped(pp.atr, skipMask)) return kStPickPpipeSkipped;
  // *subIndex is an input when continuing: after a hit on part 1 the search starts at part 2 and
  // passes over both end circles; after part 3 it starts at 4 and nothing is left.
  const int first = continueFlag != 0 ? *subIndex + 1 : 0;
  DbStatus status = kStPickPpipeMissed;
  // Parts 0 and 1: the end circles, reported as circles of their own colour.
  const PCircle* ends[2] = {&pp.sta, &pp.end};
  for (int part = first < 0 ? 0 : first; part < 2; ++part) {
    // The circle test writes its own part number, always 0, so it gets a local cell and *subIndex
    // is set to the pipe's part afterwards.
    int local = 0;
    // The flag is 0 even in a continued search, because the circle test would otherwise refuse;
    // `first` already keeps reported parts out.
    status = PickTestPcircle(0, boxMin, boxMax, sheetToModel, modelToSheet, ends[part], skipMask, &local, hitKind,
                             geometry, color, style, tessellation, clip);
    if (status == 0) {
      *subIndex = part;
      return 0;
    }
  }
  // Leaves before the outline is built when all four parts have been dealt with.
  if (first > 3) return kStPickPpipeMissed;
  // Parts 2 and 3: the side lines as the view shows the pipe, swept from the
  // end that faces the viewer's side first.
  Point3d centre[2], normal[2];
  for (int i = 0; i < 2; ++i) {
    centre[i] = PointFromArray(ends[i]->o);
    // The end circles store two axes and no normal, so the direction of each end comes from their
    // cross product.
    UnitCrossProduct(PointFromArray(ends[i]->x), PointFromArray(ends[i]->y), &normal[i]);
  }
  const int a = SideOfViewDirection(centre[0], normal[0], centre[1], normal[1]) < 0 ? 1 : 0;
  const int b = 1 - a;
  Point3d rows[kOutlineRowsPoints];
  int count[2] = {0, 0};
  // The rows come back in model coordinates, one for each side, with their lengths in `count`. A
  // failed outline makes the sides a miss.
  if (ConnectionOutlineCore(centre[a], normal[a], ends[a]->r[0], centre[b], normal[b], ends[b]->r[0], 0.0, 1,
                            tessellation.chordLength, tessellation, modelToSheet, sheetToModel, rows, &count[0],
                            &count[1]) != 0) {
    return kStPickPpipeMissed;
  }
  for (int part = first < 2 ? 2 : first; part < 4; ++part) {
    const int row = part - 2;
    // Both sides share one array; the second starts at kOutlineSideBOffset, whatever the length of
    // the first.
    const Point3d* points = rows + row * kOutlineSideBOffset;
    // The cut keeps the row within the local `sheet` array.
    const int n = count[row] < kPickOutlinePoints ? count[row] : kPickOutlinePoints;
    Point3d sheet[kPickOutlinePoints];
    for (int i = 0; i < n; ++i) sheet[i] = TransformedPoint(points[i], modelToSheet);
    bool hit = false;
    // Stops at the first piece that meets the square. A row of fewer than two points has no piece
    // and cannot be hit.
    for (int i = 0; i + 1 < n && !hit; ++i) {
      hit = SegmentMeetsSquare(boxMin, boxMax, sheet[i], sheet[i + 1]);
    }
    if (!hit) continue;
    Report(part, 154, pp.col, pp.sty, subIndex, hitKind, color, style);
    // The count goes in geometry[0] and point i starts at 3 + 3i, so two points fill
    // geometry[3..8]. geometry[1] and geometry[2] are not written.
    geometry[0] = n;
    for (int i = 0; i < n; ++i) Put(geometry + 3 + 3 * i, TransformedPoint(sheet[i], sheetToModel));
    return 0;
  }
  return kStPickPpipeMissed;
}
