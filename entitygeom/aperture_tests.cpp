/*
 * Decides whether a primitive, projected onto the sheet, meets the aperture box, with one test
 * function per kind of primitive. A test casts the untyped data to its own record, gives up when
 * the skip mask excludes it, and then narrows the answer from clip and bounding checks to exact
 * tests of segments and curves. The answer is 0 for a hit, else a status that carries the
 * primitive's source code. Solids with two sections run the face test on both ends first and then
 * test the lines that join them. No state is kept between calls, so what matters is that data
 * points to the record kind the chosen function expects.
 */
#include "entitygeom/aperture_tests.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "entitygeom/pick_helpers.h"
#include "geometry/clip.h"
#include "geometry/connection_path.h"
#include "geometry/outline_pieces.h"
#include "geometry/plane2d.h"
#include "geometry/projected_circle.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "store/primitives.h"

using namespace pickhelp;

namespace {

// The arc (sheet centre, sheet radius, angles in radians, sheet axes) has a
// piece inside the clip box.
bool ClipArcTouches(const ApertureClip* clip, const Point3d& centre, double r, double start, double end,
                    const Point3d& u, const Point3d& v) {
  // No clip frame means the view is not cut, so the arc passes without further work.
  if (clip == nullptr) return true;
  // Only the axes are turned into the clip frame; the centre goes on in sheet coordinates. They
  // are normalised again because the size of the arc is carried by r alone.
  Point3d fu = ToClipFrame(*clip, u);
  Point3d fv = ToClipFrame(*clip, v);
  NormalizeVector(fu, &fu);
  NormalizeVector(fv, &fv);
  return ClipBoxMeetsArc(clip, centre, r, start, end, fu, fv);
}

// Aperture predicates on sheet x and y.
bool BoundingSquareMeetsBox(const Point3d& min, const Point3d& max, const Point3d& centre, double r) {
  // The helper answers 0 for an overlap, hence the comparison. This is a coarse check: true only
  // means that the circle's bounding square reaches the box, so callers still have to classify the
  // curve itself.
  return CircleBoundsOverlapRect2D(min, max, centre, r) == 0;
}

// Turns a classifier's code into a yes or no: classes 0 and 1 count as a hit, and any other value
// as a miss.
bool Meets(int classification) { return classification == 0 || classification == 1; }

// A straight piece of the primitive, projected, meets the box.
bool ModelSegmentMeetsBox(const Point3d& min, const Point3d& max, const Matrix4d& m, const Point3d& a,
                          const Point3d& b) {
  // Both ends are model points and are projected here, so a point already in sheet coordinates
  // must go to SegmentMeetsSquare directly or it would be transformed twice.
  return SegmentMeetsSquare(min, max, TransformedPoint(a, m), TransformedPoint(b, m));
}

// ---- Ellipses --------------------------------------------------------------

// The drawn ellipses judge every chord against the clip box, the solid
// sections their centre alone (see EllipseOutline).
DbStatus PEllipseCommon(const Point3d& min, const Point3d& max, const Matrix4d& m, const double o[3], const double r[2],
                        const double x[3], const double y[3], double start, double end,
                        const TessellationSettings& tessellation, const ApertureClip* clip, int source) {
  // The angles are radians by now: the callers pass 0 to k2Pi for a closed ellipse or convert the
  // stored degrees with Rad. The source code serves only to label a miss.
  return EllipseOutlineHit(min, max, m, DrawnEllipse(o, r, x, y, start, end), tessellation, clip)
             ? 0
             : ApertureMissed(source);
}

// Counterpart of PEllipseCommon for section ellipses, whose records give the x and z axes instead
// of x and y; FlatEllipse builds the outline from that pair.
DbStatus SEllipseCommon(const Point3d& min, const Point3d& max, const Matrix4d& m, const double o[3], const double r[2],
                        const double x[3], const double z[3], double start, double end,
                        const TessellationSettings& tessellation, const ApertureClip* clip, int source) {
  return EllipseOutlineHit(min, max, m, FlatEllipse(o, r, x, z, start, end), tessellation, clip)
             ? 0
             : ApertureMissed(source);
}

// ---- Faces -----------------------------------------------------------------

DbStatus FaceCircle(const Point3d& min, const Point3d& max, [[maybe_unused]] const Matrix4d& sheetToModel,
                    const Matrix4d& m, const double o[3], const double x[3], const double z[3], const double r[2],
                    bool arc, double s_deg, double e_deg, const ApertureClip* clip, int source) {
  // sheetToModel goes unused: the classifiers map with modelToSheet alone.
  if (!CentreAndBoundsPass(min, max, m, o, r[0], clip)) return ApertureMissed(source);
  // The section's plane is rebuilt from its x and z axes, as its record has no y. The check above
  // used r[0] alone; both radii go to the classifier, in model units, together with the matrix.
  const SectionPlane f = MakePlane(o, x, z);
  // The 0.0 stands where ArcTest passes a spiral's ar.a, so a section arc is taken as a plain arc.
  // The angles arrive in degrees and are converted here; for a full circle they are ignored.
  const int cls = arc ? ClassifyArcInRect2D(min, max, m, f.u, f.v, f.o, r[0], r[1], 0.0, Rad(s_deg), Rad(e_deg))
                      : ClassifyCircleInRect2D(min, max, m, f.u, f.v, f.o, r[0], r[1]);
  return Meets(cls) ? 0 : ApertureMissed(source);
}

// A fan is hit through its arc or through one of the two straight sides that run from the centre
// to the arc's ends. The bounding check comes first because it spares the trigonometry for fans
// far from the aperture.
DbStatus FaceFan(const Point3d& min, const Point3d& max, const Matrix4d& m, const SFan& fan, const ApertureClip* clip) {
  const int source = kApertureSourceSfan;
  if (!CentreAndBoundsPass(min, max, m, fan.o, fan.r[0], clip)) return ApertureMissed(source);
  const SectionPlane f = MakePlane(fan.o, fan.x, fan.z);
  const double a0 = Rad(fan.s);
  const double a1 = Rad(fan.e);
  // The straight sides need their own tests, since the arc classifier below covers the curve only.
  // With r[0] = 10, s = 0 and e = 90 they run from the centre to (10, 0) and (0, 10) in the
  // section's plane.
  if (ModelSegmentMeetsBox(min, max, m, f.o, f.At(fan.r[0] * std::cos(a0), fan.r[0] * std::sin(a0)))) return 0;
  if (ModelSegmentMeetsBox(min, max, m, f.o, f.At(fan.r[0] * std::cos(a1), fan.r[0] * std::sin(a1)))) return 0;
  return Meets(ClassifyArcInRect2D(min, max, m, f.u, f.v, f.o, fan.r[0], fan.r[1], 0.0, a0, a1))
             ? 0
             : ApertureMissed(source);
}

// Model position of corner i of a regular polygon with circumradius r, the first corner lying on
// the section's u axis. With n = 4 and r = 10, corner 1 is at 90 degrees, (0, 10) in the plane. i
// may equal n, which comes round to corner 0 again; n must be at least 1 because it divides the
// angle.
Point3d PolygonVertex(const SectionPlane& f, double r, int i, int n) {
  const double a = k2Pi * i / n;
  return f.At(r * std::cos(a), r * std::sin(a));
}

DbStatus FacePolygon(const Point3d& min, const Point3d& max, const Matrix4d& m, const SPolygon& pg,
                     const ApertureClip* clip) {
  const int source = kApertureSourceSpolygon;
  if (!CentreAndBoundsPass(min, max, m, pg.o, pg.r, clip)) return ApertureMissed(source);
  // A polygon without corners has nothing to hit, and this check also keeps a zero n out of the
  // division in PolygonVertex.
  if (pg.n < 1) return ApertureMissed(source);
  const SectionPlane f = MakePlane(pg.o, pg.x, pg.z);
  Point3d prev = TransformedPoint(PolygonVertex(f, pg.r, 0, pg.n), m);
  // The loop includes n so that the last edge closes the outline: for n = 4 the edges are 0-1,
  // 1-2, 2-3 and 3-4, where 4 is corner 0 again. Each projected corner is kept for the next edge,
  // so it is computed once.
  for (int i = 1; i <= pg.n; ++i) {
    const Point3d next = TransformedPoint(PolygonVertex(f, pg.r, i, pg.n), m);
    if (SegmentMeetsSquare(min, max, prev, next)) return 0;
    prev = next;
  }
  return ApertureMissed(source);
}

// The corners are first written to out in model coordinates and then projected in place. Their
// order runs around the rectangle, and the callers rely on that when they join corner i to corner
// (i + 1) % 4.
void ProjectedRectCorners(const SRectangle& rc, const Matrix4d& m, Point3d out[4]) {
  RectCornersInFrame(PointFromArray(rc.o), PointFromArray(rc.x), PointFromArray(rc.z), rc.r[0], rc.r[1], out);
  for (int i = 0; i < 4; ++i) out[i] = TransformedPoint(out[i], m);
}

// Expects sheet coordinates in order around the rectangle; the modulo supplies the closing edge
// from corner 3 back to corner 0.
bool AnyEdgeTouchesClip(const ApertureClip* clip, const Point3d c[4]) {
  for (int i = 0; i < 4; ++i) {
    if (ClipBoxMeetsSegment(clip, c[i], c[(i + 1) % 4])) return true;
  }
  return false;
}

DbStatus FaceRectangle(const Point3d& min, const Point3d& max, const Matrix4d& m, const SRectangle& rc,
                       const ApertureClip* clip) {
  Point3d c[4];
  ProjectedRectCorners(rc, m, c);
  // With a clip frame, the rectangle stays in play when its centre lies inside the clip box or
  // when one of its edges reaches it. A large face whose centre is cut away can therefore still be
  // picked by an edge that shows.
  if (clip != nullptr && !ClipBoxHoldsPoint(clip, TransformedPoint(PointFromArray(rc.o), m)) &&
      !AnyEdgeTouchesClip(clip, c)) {
    return ApertureMissed(kApertureSourceSrectangle);
  }
  // The face is picked by its outline: the four edges are tested and the interior is not, so an
  // aperture lying wholly inside a large rectangle gives a miss.
  for (int i = 0; i < 4; ++i) {
    if (SegmentMeetsSquare(min, max, c[i], c[(i + 1) % 4])) return 0;
  }
  return ApertureMissed(kApertureSourceSrectangle);
}

// ---- Two-section solids ----------------------------------------------------

bool JoinHits(const Point3d& min, const Point3d& max, const Matrix4d& m, const Point3d& p1, const Point3d& d1,
              const Point3d& p2, const Point3d& d2, int type, double radius) {
  // The arguments come in mixed spaces: p1 and p2 are model points and are projected here, d1 and
  // d2 must already be sheet directions, and the radius is in model units. At a scale of 0.5 a
  // radius of 20 is handed on as 10. OutlineHitsRect2D answers 0 for a hit.
  return OutlineHitsRect2D(min, max, TransformedPoint(p1, m), d1, TransformedPoint(p2, m), d2, type,
                           MatrixScaleFactor(m) * radius) == 0;
}

// A named null for the spiral test, which takes a clip frame in its signature but does not apply
// it.
const ApertureClip* const kNoClip = nullptr;

}  // namespace

// ---- Points, lines, curves ---------------------------------------------------

DbStatus ApertureTestPpoint(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&, const Matrix4d& modelToSheet,
                            const void* data, int skipMask, const TessellationSettings&, const ApertureClip* clip) {
  // The tests share one signature, so the compiler cannot check the record type behind data; the
  // caller must choose the function that fits the primitive. Parameters a test does not need are
  // left unnamed.
  const auto& pt = *static_cast<const PPoint*>(data);
  if (Skipped(pt.atr, skipMask)) return ApertureSkipped(kApertureSourcePpoint);
  const Point3d p = TransformedPoint(PointFromArray(pt.p), modelToSheet);
  // PointInMinMax2D answers 0 when the point is inside. It is given the sheet position and judges
  // x and y, so depth can matter only through the clip box.
  if (PointInMinMax2D(boxMin, boxMax, p) != 0 || !ClipBoxHoldsPoint(clip, p)) {
    return ApertureMissed(kApertureSourcePpoint);
  }
  return 0;
}

DbStatus ApertureTestPline(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&, const Matrix4d& modelToSheet,
                           const void* data, int skipMask, const TessellationSettings&, const ApertureClip* clip) {
  const auto& ln = *static_cast<const PLine*>(data);
  if (Skipped(ln.atr, skipMask)) return ApertureSkipped(kApertureSourcePline);
  const Point3d a = TransformedPoint(PointFromArray(ln.s), modelToSheet);
  const Point3d b = TransformedPoint(PointFromArray(ln.e), modelToSheet);
  // The two conditions are judged separately on the whole line. It is not cut to the clip box
  // first, so the stretch that meets the clip and the stretch that meets the aperture need not be
  // the same.
  if (!ClipBoxMeetsSegment(clip, a, b) || !SegmentMeetsSquare(boxMin, boxMax, a, b)) {
    return ApertureMissed(kApertureSourcePline);
  }
  return 0;
}

DbStatus ApertureTestPcircle(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                             const Matrix4d& modelToSheet, const void* data, int skipMask, const TessellationSettings&,
                             const ApertureClip* clip) {
  const auto& ci = *static_cast<const PCircle*>(data);
  const int source = kApertureSourcePcircle;
  if (Skipped(ci.atr, skipMask)) return ApertureSkipped(source);
  const Point3d c = TransformedPoint(PointFromArray(ci.o), modelToSheet);
  // The scaled radius serves the clip check and the bounding check, which work on the sheet. The
  // classifier further down gets the model radii with the matrix instead; giving it this value
  // would apply the scale twice.
  const double r = MatrixScaleFactor(modelToSheet) * ci.r[0];
  // The clip is judged in the sheet's own plane, whatever the circle's axes.
  if (!ClipArcTouches(clip, c, r, 0.0, k2Pi, Point3d{1, 0, 0}, Point3d{0, 1, 0})) return ApertureMissed(source);
  // Cheap rejection before the curve is classified: most of the plane can be ruled out by
  // comparing the box with the square around the circle.
  if (!BoundingSquareMeetsBox(boxMin, boxMax, c, r)) return ApertureMissed(source);
  return Meets(ClassifyCircleInRect2D(boxMin, boxMax, modelToSheet, PointFromArray(ci.x), PointFromArray(ci.y),
                                      PointFromArray(ci.o), ci.r[0], ci.r[1]))
             ? 0
             : ApertureMissed(source);
}

namespace {

// Shared by the plain arc and the spiral, which use the same PArc record. The flag decides whether
// the clip frame is applied and how large the coarse bounding circle must be.
DbStatus ArcTest(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& modelToSheet, const PArc& ar,
                 bool spiral, const ApertureClip* clip, int source) {
  const Point3d c = TransformedPoint(PointFromArray(ar.o), modelToSheet);
  const double s = MatrixScaleFactor(modelToSheet);
  const double start = Rad(ar.s);
  const double end = Rad(ar.e);
  // Sheet radius for the coarse checks. For a plain arc r[0] is enough; a spiral may need a larger
  // one, chosen below.
  double r = s * ar.r[0];
  if (!spiral) {
    if (!ClipArcTouches(clip, c, r, start, end, SheetDirection(ar.x, modelToSheet),
                        SheetDirection(ar.y, modelToSheet))) {
      return ApertureMissed(source);
    }
  } else if (ar.a != 0.0 && s * std::fabs(ar.a) > r) {
    // A spiral's extent may be set by ar.a rather than r[0], so the larger magnitude is taken;
    // otherwise the bounding check could reject a spiral that reaches the box. With scale 1, r[0]
    // = 5 and a = -8 the radius becomes 8. The sign is dropped because only the size matters here.
    r = s * std::fabs(ar.a);
  }
  if (!BoundingSquareMeetsBox(boxMin, boxMax, c, r)) return ApertureMissed(source);
  // The classifier receives the unscaled radii and the model centre and applies modelToSheet
  // itself. Since ar.a is passed along, the same call serves arcs and spirals.
  return Meets(ClassifyArcInRect2D(boxMin, boxMax, modelToSheet, PointFromArray(ar.x), PointFromArray(ar.y),
                                   PointFromArray(ar.o), ar.r[0], ar.r[1], ar.a, start, end))
             ? 0
             : ApertureMissed(source);
}

}  // namespace

DbStatus ApertureTestParc(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&, const Matrix4d& modelToSheet,
                          const void* data, int skipMask, const TessellationSettings&, const ApertureClip* clip) {
  const auto& ar = *static_cast<const PArc*>(data);
  if (Skipped(ar.atr, skipMask)) return ApertureSkipped(kApertureSourceParc);
  return ArcTest(boxMin, boxMax, modelToSheet, ar, false, clip, kApertureSourceParc);
}

// Reads the same PArc record as ApertureTestParc but does not apply a clip frame: the parameter is
// unnamed and ArcTest gets null. The separate source code lets a caller tell the two apart in the
// status.
DbStatus ApertureTestSpiral(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&, const Matrix4d& modelToSheet,
                            const void* data, int skipMask, const TessellationSettings&, const ApertureClip*) {
  const auto& ar = *static_cast<const PArc*>(data);
  if (Skipped(ar.atr, skipMask)) return ApertureSkipped(kApertureSourceSpiral);
  return ArcTest(boxMin, boxMax, modelToSheet, ar, true, kNoClip, kApertureSourceSpiral);
}

// Finds the two outer lines of a pipe as the sheet shows it, in sheet coordinates with z = 0. Each
// end's radius is laid off square to the projected centre line, on both sides. With centres at (0,
// 0) and (10, 0) and sheet radii 2 and 3 the lines run from (0, 2) to (10, 3) and from (0, -2) to
// (10, -3).
DbStatus PipeSideLines(const void* pipe, const Matrix4d& modelToSheet, Point3d sideA[2], Point3d sideB[2]) {
  const auto& pp = *static_cast<const PPipe*>(pipe);
  // The results are cleared first so that the caller finds zeros, not uninitialised points, when
  // the function returns early with a failure.
  for (int i = 0; i < 2; ++i) sideA[i] = sideB[i] = Point3d{0, 0, 0};
  const double s = MatrixScaleFactor(modelToSheet);
  const Point3d a = TransformedPoint(PointFromArray(pp.sta.o), modelToSheet);
  const Point3d b = TransformedPoint(PointFromArray(pp.end.o), modelToSheet);
  // Depth is dropped because the offset has to be perpendicular to the pipe as seen on the sheet,
  // not in space.
  const Point3d d{b.x - a.x, b.y - a.y, 0.0};
  Point3d o1{0, 0, 0}, o2{0, 0, 0};
  // Both offsets must exist before a side line can be drawn. On failure the lines stay zero and a
  // status other than 0 tells the caller not to use them.
  if (PerpendicularOffset2D(d, s * pp.sta.r[0], &o1) != 0 || PerpendicularOffset2D(d, s * pp.end.r[0], &o2) != 0) {
    return MakeDbStatus(3001, 1);
  }
  sideA[0] = Point3d{a.x + o1.x, a.y + o1.y, 0.0};
  sideA[1] = Point3d{b.x + o2.x, b.y + o2.y, 0.0};
  sideB[0] = Point3d{a.x - o1.x, a.y - o1.y, 0.0};
  sideB[1] = Point3d{b.x - o2.x, b.y - o2.y, 0.0};
  return 0;
}

// Tests the side lines and then the end circles, after a box check widened by the end radii. The
// clip frame parameter is unnamed, so pipes are not clipped here.
DbStatus ApertureTestPpipe(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&, const Matrix4d& modelToSheet,
                           const void* data, int skipMask, const TessellationSettings&, const ApertureClip*) {
  const auto& pp = *static_cast<const PPipe*>(data);
  const int source = kApertureSourcePpipe;
  if (Skipped(pp.atr, skipMask)) return ApertureSkipped(source);
  const double s = MatrixScaleFactor(modelToSheet);
  const Point3d a = TransformedPoint(PointFromArray(pp.sta.o), modelToSheet);
  const Point3d b = TransformedPoint(PointFromArray(pp.end.o), modelToSheet);
  // The box around the two projected centres is widened by the scaled end radii, because the
  // pipe's outline lies outside its centre line. The helper answers 0 for an overlap.
  if (BoxesOverlapWithMargin2D(boxMin, boxMax, a, b, s * pp.sta.r[0], s * pp.end.r[0]) != 0) {
    return ApertureMissed(source);
  }
  Point3d sideA[2], sideB[2];
  // Failure to form the side lines is not a miss: the end circles below are still tested and can
  // give the hit on their own.
  if (PipeSideLines(data, modelToSheet, sideA, sideB) == 0) {
    if (SegmentMeetsSquare(boxMin, boxMax, sideA[0], sideA[1]) ||
        SegmentMeetsSquare(boxMin, boxMax, sideB[0], sideB[1])) {
      return 0;
    }
  }
  for (const PCircle* end : {&pp.sta, &pp.end}) {
    if (Meets(ClassifyCircleInRect2D(boxMin, boxMax, modelToSheet, PointFromArray(end->x), PointFromArray(end->y),
                                     PointFromArray(end->o), end->r[0], end->r[1]))) {
      return 0;
    }
  }
  return ApertureMissed(source);
}

// Tests the wire frame of a clip box. The stored corners are turned into the clip frame's own
// axes, where the box is axis-parallel, its eight corners are formed there, and these are turned
// back and projected. A box with depth has twelve edges; a flat one has its base and four edges
// along the normal.
DbStatus ApertureTestPclip(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&, const Matrix4d& modelToSheet,
                           const void* data, int skipMask, const TessellationSettings&, const ApertureClip*) {
  const auto& pc = *static_cast<const PClip*>(data);
  const int source = kApertureSourcePclip;
  if (Skipped(pc.atr, skipMask)) return ApertureSkipped(source);
  Matrix4d w, f;
  // w leads from model axes to the clip frame's axes and f leads back. They are applied as
  // directions below, so only the turning counts and no offset is added.
  AxisFrameMatrices(PointFromArray(pc.x), PointFromArray(pc.y), &w, &f);
  const Point3d a = TransformedDirection(PointFromArray(pc.min), w);
  const Point3d b = TransformedDirection(PointFromArray(pc.max), w);
  // The corners are ordered after the turn, not before, because turning can swap which of the two
  // has the smaller coordinate. Turned x values of 5 and 2, for example, give x0 = 2 and x1 = 5.
  const double x0 = std::fmin(a.x, b.x), x1 = std::fmax(a.x, b.x);
  const double y0 = std::fmin(a.y, b.y), y1 = std::fmax(a.y, b.y);
  const double z0 = std::fmin(a.z, b.z), z1 = std::fmax(a.z, b.z);
  // A depth within the length tolerance counts as flat, which selects the open-ended treatment at
  // the end of this function.
  const bool thick = z1 - z0 > kLengthTolerance;
  Point3d c[8];
  // Corners 0 to 3 go around the base as (x0, y0), (x1, y0), (x1, y1), (x0, y1), and corner j + 4
  // lies above corner j. The edge loops depend on this numbering. For a flat frame the upper
  // corners are put 100 along the normal merely to give the side edges a direction; they are not a
  // real end of the box.
  for (int i = 0; i < 8; ++i) {
    const int j = i % 4;
    const Point3d frame{(j == 1 || j == 2) ? x1 : x0, (j == 2 || j == 3) ? y1 : y0,
                        i < 4 ? z0 : (thick ? z1 : z0 + 100.0)};
    c[i] = TransformedPoint(TransformedDirection(frame, f), modelToSheet);
  }
  auto edge_hits = [&](const Point3d& p, const Point3d& q) {
    return Meets(ClassifySegmentInRect2D(p, q, boxMin, boxMax));
  };
  for (int j = 0; j < 4; ++j) {
    if (edge_hits(c[j], c[(j + 1) % 4])) return 0;
  }
  // With depth, the upper ring and the four uprights complete the box, and the answer is final
  // here. The base ring has already been tested above for both cases.
  if (thick) {
    for (int j = 0; j < 4; ++j) {
      if (edge_hits(c[4 + j], c[4 + (j + 1) % 4])) return 0;
    }
    for (int j = 0; j < 4; ++j) {
      if (edge_hits(c[j], c[j + 4])) return 0;
    }
    return ApertureMissed(source);
  }
  // A flat clip frame is extruded along its normal without end: its side
  // edges reach to the point of the extrusion line nearest the aperture.
  const Point3d mid{(boxMin.x + boxMax.x) / 2, (boxMin.y + boxMax.y) / 2, 0.0};
  for (int j = 0; j < 4; ++j) {
    Point3d far = c[j + 4];
    // An edge along the normal that is seen end on projects to a single point and has no direction
    // to follow, so it is tested as it stands. Otherwise its end is moved: from corner (0, 0)
    // through (10, 0), with the aperture centred at (50, 1), the end becomes (50, 0), and the
    // tested edge reaches the aperture however far away it is.
    if (std::fabs(c[j].x - far.x) > kLengthTolerance || std::fabs(c[j].y - far.y) > kLengthTolerance) {
      Point3d foot{0, 0, 0};
      IntersectLines2D(c[j], far, mid, &foot);
      far = Point3d{foot.x, foot.y, 0.0};
    }
    if (edge_hits(c[j], far)) return 0;
  }
  return ApertureMissed(source);
}

DbStatus ApertureTestSpolyline(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                               const Matrix4d& modelToSheet, const void* data, int skipMask,
                               const TessellationSettings&, const ApertureClip* clip) {
  const auto& pl = *static_cast<const SPolyline*>(data);
  const int source = kApertureSourceSpolyline;
  if (Skipped(pl.head.atr, skipMask)) return ApertureSkipped(source);
  // A missing point array is treated like a count of zero, so the early return below protects the
  // read of vertex 0 in the edge walk.
  const int n = pl.p == nullptr ? 0 : pl.cnt;
  if (n < 1) return ApertureMissed(source);
  // Edges run between successive vertices that hold points; a closed
  // polyline visits vertex 0 once more at the end.
  auto for_each_edge = [&](auto&& visit) {
    // Vertex 0 is taken as the starting point without looking at its typ; the check for vertices
    // without a point applies from vertex 1 on.
    Point3d last = TransformedPoint(Point3d{pl.p[0].x, pl.p[0].y, pl.p[0].z}, modelToSheet);
    // For a closed polyline of four vertices end is 5, and i % n visits 1, 2, 3 and 0, which adds
    // the closing edge. An open one stops at vertex 3. A single open vertex has no edge and gives
    // a miss.
    const int end = pl.flg != 0 ? n + 1 : n;
    for (int i = 1; i < end; ++i) {
      const SPolylinePoint& v = pl.p[i % n];
      // A vertex of this type adds no corner, and last is left alone, so the next edge bridges it:
      // if vertex 2 is such a one, the edges are 0-1 and 1-3.
      if (v.typ == 4) continue;
      const Point3d next = TransformedPoint(Point3d{v.x, v.y, v.z}, modelToSheet);
      // The walk stops as soon as the visitor answers true. This lets the same walk serve the clip
      // check and the aperture check, each with its own visitor.
      if (visit(last, next)) return true;
      last = next;
    }
    return false;
  };
  // The clip is judged for the polyline as a whole: one edge that meets the clip box lets every
  // edge go on to the aperture test, including edges outside the clip.
  if (clip != nullptr &&
      !for_each_edge([&](const Point3d& a, const Point3d& b) { return ClipBoxMeetsSegment(clip, a, b); })) {
    return ApertureMissed(source);
  }
  return for_each_edge([&](const Point3d& a, const Point3d& b) { return SegmentMeetsSquare(boxMin, boxMax, a, b); })
             ? 0
             : ApertureMissed(source);
}

DbStatus ApertureTestSmesh(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&, const Matrix4d& modelToSheet,
                           const void* data, int skipMask, const TessellationSettings&, const ApertureClip*) {
  const auto& me = *static_cast<const SMesh*>(data);
  const int source = kApertureSourceSmesh;
  if (Skipped(me.head.atr, skipMask)) return ApertureSkipped(source);
  // The stored counts are limited to 0 up to kSMeshGridSize because they index the fixed arrays
  // me.p and g. A count outside the range would otherwise read and write beyond them.
  const int rows = me.c[0] < 0 ? 0 : (me.c[0] > kSMeshGridSize ? kSMeshGridSize : me.c[0]);
  const int cols = me.c[1] < 0 ? 0 : (me.c[1] > kSMeshGridSize ? kSMeshGridSize : me.c[1]);
  // Only the first rows by cols entries are filled, so the loops below must keep to the same
  // limits.
  Point3d g[kSMeshGridSize][kSMeshGridSize];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) g[r][c] = TransformedPoint(PointFromArray(me.p[r][c]), modelToSheet);
  }
  // First pass with the cheaper test: it looks for one grid edge that is not plainly outside the
  // box, and both loops end once it is found. A mesh with no rows or no columns leaves the flag
  // false and is a miss.
  bool any_near = false;
  for (int r = 0; r < rows && !any_near; ++r) {
    for (int c = 0; c < cols && !any_near; ++c) {
      if (c + 1 < cols && SegmentOutsideRect2D(boxMin, boxMax, g[r][c], g[r][c + 1]) == 0) any_near = true;
      if (r + 1 < rows && SegmentOutsideRect2D(boxMin, boxMax, g[r][c], g[r + 1][c]) == 0) any_near = true;
    }
  }
  if (!any_near) return ApertureMissed(source);
  // Second pass with the exact test, over the edges within a row first and then those between
  // neighbouring rows. The bounds stop one short in the direction of the edge, so r + 1 and c + 1
  // stay inside the grid.
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c + 1 < cols; ++c) {
      if (Meets(ClassifySegmentInRect2D(g[r][c], g[r][c + 1], boxMin, boxMax))) return 0;
    }
  }
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (Meets(ClassifySegmentInRect2D(g[r][c], g[r + 1][c], boxMin, boxMax))) return 0;
    }
  }
  return ApertureMissed(source);
}

DbStatus ApertureTestPellipse(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                              const Matrix4d& modelToSheet, const void* data, int skipMask,
                              const TessellationSettings& tessellation, const ApertureClip* clip) {
  const auto& el = *static_cast<const PEllipse*>(data);
  if (Skipped(el.atr, skipMask)) return ApertureSkipped(kApertureSourcePellipse);
  // A closed ellipse is handled as an arc over the full turn, so it shares the path of the
  // elliptical arc.
  return PEllipseCommon(boxMin, boxMax, modelToSheet, el.o, el.r, el.x, el.y, 0.0, k2Pi, tessellation, clip,
                        kApertureSourcePellipse);
}

DbStatus ApertureTestPelliparc(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                               const Matrix4d& modelToSheet, const void* data, int skipMask,
                               const TessellationSettings& tessellation, const ApertureClip* clip) {
  const auto& el = *static_cast<const PEllipArc*>(data);
  if (Skipped(el.atr, skipMask)) return ApertureSkipped(kApertureSourcePelliparc);
  // The record holds degrees while the outline works in radians, so the conversion has to happen
  // here.
  return PEllipseCommon(boxMin, boxMax, modelToSheet, el.o, el.r, el.x, el.y, Rad(el.s), Rad(el.e), tessellation, clip,
                        kApertureSourcePelliparc);
}

DbStatus ApertureTestSellipse(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                              const Matrix4d& modelToSheet, const void* data, int skipMask,
                              const TessellationSettings& tessellation, const ApertureClip* clip) {
  const auto& el = *static_cast<const SEllipse*>(data);
  if (Skipped(el.head.atr, skipMask)) return ApertureSkipped(kApertureSourceSellipse);
  return SEllipseCommon(boxMin, boxMax, modelToSheet, el.o, el.r, el.x, el.z, 0.0, k2Pi, tessellation, clip,
                        kApertureSourceSellipse);
}

DbStatus ApertureTestSelliparc(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                               const Matrix4d& modelToSheet, const void* data, int skipMask,
                               const TessellationSettings& tessellation, const ApertureClip* clip) {
  const auto& el = *static_cast<const SEllipArc*>(data);
  if (Skipped(el.atr, skipMask)) return ApertureSkipped(kApertureSourceSelliparc);
  return SEllipseCommon(boxMin, boxMax, modelToSheet, el.o, el.r, el.x, el.z, Rad(el.s), Rad(el.e), tessellation, clip,
                        kApertureSourceSelliparc);
}

// ---- Texts -------------------------------------------------------------------

namespace {
// The arcs and circles of a text's enclosure are tested as curves, never
// divided: the tessellation they are handed plays no part.
constexpr TessellationSettings kFlatCurves{};
}  // namespace

// The four corners are sheet coordinates in order around the frame. A hit comes from the frame's
// sides, from its interior, or from the rounded enclosure that styles 3 and 4 add. Unlike the
// other tests, this one answers a masked text with the same status as a miss.
DbStatus ApertureTestTextFrame(const Point3d& boxMin, const Point3d& boxMax, const Point3d c[4], uint8_t atr,
                               int frameStyle, int skipMask, const ApertureClip* clip) {
  const DbStatus missed = ApertureMissed(kApertureSourcePtext);
  if (Skipped(atr, skipMask)) return missed;
  // A frame whose corners all share one sheet position has no extent and cannot be hit. Without
  // this exit the unit vectors further down would be formed from zero lengths.
  bool empty = true;
  for (int i = 1; i < 4; ++i) {
    if (c[i].x != c[0].x || c[i].y != c[0].y) empty = false;
  }
  if (empty) return missed;
  bool inside_clip = true;
  if (clip != nullptr) {
    // The two diagonals are tested along with the four sides, so that a clip box lying across the
    // middle of the frame, touching no side, can also count.
    const int pairs[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}};
    inside_clip = false;
    for (const auto& pr : pairs) {
      if (ClipBoxMeetsSegment(clip, c[pr[0]], c[pr[1]])) inside_clip = true;
    }
  }
  if (inside_clip) {
    for (int i = 0; i < 4; ++i) {
      if (SegmentMeetsSquare(boxMin, boxMax, c[i], c[(i + 1) % 4])) return 0;
    }
    // The aperture's centre lies inside the frame when the frame's corners
    // turn once around it.
    const Point3d mid{(boxMin.x + boxMax.x) / 2, (boxMin.y + boxMax.y) / 2, 0.0};
    // Adds up the unsigned turns from corner to corner as seen from the aperture's centre. From
    // the middle of a square they are four times 90, which gives 360. From a point outside, the
    // corners turn out and back again, and the sum stays below 360. This finds an aperture that
    // lies inside the frame without touching a side.
    double sum = 0.0;
    double prev = VectorAngleDeg(Point3d{c[0].x - mid.x, c[0].y - mid.y, 0.0});
    for (int i = 1; i <= 4; ++i) {
      const Point3d& q = c[i % 4];
      const double a = VectorAngleDeg(Point3d{q.x - mid.x, q.y - mid.y, 0.0});
      double d = std::fabs(a - prev);
      // Takes the shorter way round, because directions jump at 0 and 360: from 350 to 10 degrees
      // the plain difference is 340 but the turn is 20.
      if (d > 180.0) d = 360.0 - d;
      sum += d;
      prev = a;
    }
    if (std::fabs(sum - 360.0) <= kLengthTolerance) return 0;
  }
  auto unit = [](const Point3d& from, const Point3d& to) {
    Point3d v{to.x - from.x, to.y - from.y, to.z - from.z};
    NormalizeVector(v, &v);
    return v;
  };
  auto dist = [](const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); };
  auto middle = [](const Point3d& a, const Point3d& b, double out[3]) {
    out[0] = (a.x + b.x) / 2;
    out[1] = (a.y + b.y) / 2;
    out[2] = (a.z + b.z) / 2;
  };
  // The frame's own axes, along the side from corner 0 to 1 and the side from corner 0 to 3. They
  // let the enclosure follow a text that is turned on the sheet.
  const Point3d u = unit(c[0], c[1]);
  const Point3d v = unit(c[0], c[3]);
  // The enclosure is tested even when the frame itself failed the clip check above, because it
  // bulges beyond the frame. The arc and circle tests apply the clip frame to it on their own.
  if (frameStyle == 3) {
    PArc arc;
    // Zeroing the record matters because not every field is set below; arc.a in particular must be
    // 0 for a plain arc.
    std::memset(&arc, 0, sizeof arc);
    arc.atr = atr;
    // Style 3 closes the frame with two half circles on the sides 0-3 and 1-2. For a frame 10 wide
    // and 4 high the radius is 2, and the centres lie on the middle of each side, at (0, 2) and
    // (10, 2).
    arc.r[0] = arc.r[1] = dist(c[0], c[3]) / 2;
    arc.x[0] = u.x, arc.x[1] = u.y, arc.x[2] = u.z;
    arc.y[0] = v.x, arc.y[1] = v.y, arc.y[2] = v.z;
    middle(c[0], c[3], arc.o);
    // In the frame's axes 90 degrees points to corner 3 and -90 to corner 0, so this half circle
    // bulges away from the frame on the left. The angles are swapped for the other side, which
    // bulges to the right.
    arc.s = 90.0;
    arc.e = -90.0;
    // The corners are already on the sheet, so unit matrices are passed to keep the arc from being
    // projected again.
    if (ApertureTestParc(boxMin, boxMax, UnitMatrix, UnitMatrix, &arc, skipMask, kFlatCurves, clip) == 0) return 0;
    middle(c[1], c[2], arc.o);
    arc.s = -90.0;
    arc.e = 90.0;
    if (ApertureTestParc(boxMin, boxMax, UnitMatrix, UnitMatrix, &arc, skipMask, kFlatCurves, clip) == 0) return 0;
  } else if (frameStyle == 4) {
    // Style 4 puts a circle through the corners: its centre is the middle of a diagonal and its
    // radius half the diagonal. A frame of 6 by 8 has a diagonal of 10 and so a radius of 5.
    PCircle circle;
    std::memset(&circle, 0, sizeof circle);
    circle.atr = atr;
    circle.r[0] = circle.r[1] = dist(c[0], c[2]) / 2;
    circle.x[0] = u.x, circle.x[1] = u.y, circle.x[2] = u.z;
    circle.y[0] = v.x, circle.y[1] = v.y, circle.y[2] = v.z;
    middle(c[0], c[2], circle.o);
    if (ApertureTestPcircle(boxMin, boxMax, UnitMatrix, UnitMatrix, &circle, skipMask, kFlatCurves, clip) == 0)
      return 0;
  }
  return missed;
}

// ---- Faces -------------------------------------------------------------------

DbStatus ApertureTestScircle(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                             const Matrix4d& modelToSheet, const void* data, int skipMask, const TessellationSettings&,
                             const ApertureClip* clip) {
  const auto& ci = *static_cast<const SCircle*>(data);
  if (Skipped(ci.head.atr, skipMask)) return ApertureSkipped(kApertureSourceScircle);
  // The false flag selects the full circle, for which the two angles passed as 0.0 are not used.
  return FaceCircle(boxMin, boxMax, sheetToModel, modelToSheet, ci.o, ci.x, ci.z, ci.r, false, 0.0, 0.0, clip,
                    kApertureSourceScircle);
}

DbStatus ApertureTestSarc(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                          const Matrix4d& modelToSheet, const void* data, int skipMask, const TessellationSettings&,
                          const ApertureClip* clip) {
  const auto& ar = *static_cast<const SArc*>(data);
  if (Skipped(ar.atr, skipMask)) return ApertureSkipped(kApertureSourceSarc);
  // The true flag selects the arc; the angles are handed over in degrees because FaceCircle
  // converts them.
  return FaceCircle(boxMin, boxMax, sheetToModel, modelToSheet, ar.o, ar.x, ar.z, ar.r, true, ar.s, ar.e, clip,
                    kApertureSourceSarc);
}

DbStatus ApertureTestSfan(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&, const Matrix4d& modelToSheet,
                          const void* data, int skipMask, const TessellationSettings&, const ApertureClip* clip) {
  const auto& fan = *static_cast<const SFan*>(data);
  if (Skipped(fan.head.atr, skipMask)) return ApertureSkipped(kApertureSourceSfan);
  return FaceFan(boxMin, boxMax, modelToSheet, fan, clip);
}

DbStatus ApertureTestSpolygon(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                              const Matrix4d& modelToSheet, const void* data, int skipMask, const TessellationSettings&,
                              const ApertureClip* clip) {
  const auto& pg = *static_cast<const SPolygon*>(data);
  if (Skipped(pg.head.atr, skipMask)) return ApertureSkipped(kApertureSourceSpolygon);
  return FacePolygon(boxMin, boxMax, modelToSheet, pg, clip);
}

DbStatus ApertureTestSrectangle(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                                const Matrix4d& modelToSheet, const void* data, int skipMask,
                                const TessellationSettings&, const ApertureClip* clip) {
  const auto& rc = *static_cast<const SRectangle*>(data);
  if (Skipped(rc.head.atr, skipMask)) return ApertureSkipped(kApertureSourceSrectangle);
  return FaceRectangle(boxMin, boxMax, modelToSheet, rc, clip);
}

DbStatus ApertureTestSball(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&, const Matrix4d& modelToSheet,
                           const void* data, int skipMask, const TessellationSettings&, const ApertureClip* clip) {
  const auto& ball = *static_cast<const SBall*>(data);
  const int source = kApertureSourceSball;
  if (Skipped(ball.head.atr, skipMask)) return ApertureSkipped(source);
  const Point3d c = TransformedPoint(PointFromArray(ball.o), modelToSheet);
  // A ball is clipped by its centre alone: when the centre is cut away, the whole ball is a miss,
  // even if part of it would reach into the clip box.
  if (!ClipBoxHoldsPoint(clip, c)) return ApertureMissed(source);
  // Centre and radius are both sheet values from here on, which is why the classifier below gets
  // UnitMatrix and the sheet's own axes instead of modelToSheet.
  const double r = MatrixScaleFactor(modelToSheet) * ball.r;
  if (!BoundingSquareMeetsBox(boxMin, boxMax, c, r)) return ApertureMissed(source);
  // A ball shows the same circle from every side.
  return Meets(ClassifyCircleInRect2D(boxMin, boxMax, UnitMatrix, Point3d{1, 0, 0}, Point3d{0, 1, 0}, c, r, r))
             ? 0
             : ApertureMissed(source);
}

// ---- Two-section solids ------------------------------------------------------

DbStatus ApertureTestSline2(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&, const Matrix4d& modelToSheet,
                            const void* data, int skipMask, const TessellationSettings&, const ApertureClip* clip) {
  // The solid has two straight sections, each a line of width w centred on its origin. Both
  // section lines and the two side lines joining their ends are tested.
  const auto& so = *static_cast<const SLine2*>(data);
  const int source = kApertureSourceSline2;
  if (Skipped(so.head.atr, skipMask)) return ApertureSkipped(source);
  // The two sides carry their own join type in l, and the clip check may treat the solid as
  // straight only when both are of type 1.
  const bool straight = so.l[0] == 1 && so.l[1] == 1;
  if (!CentresPassClip(clip, modelToSheet, so.s[0].o, so.s[1].o, straight)) return ApertureMissed(source);
  Point3d plus[2], minus[2];
  for (int e = 0; e < 2; ++e) {
    const SLine2Section& sec = so.s[e];
    Point3d x;
    NormalizeVector(PointFromArray(sec.x), &x);
    // The section's ends lie half its width either way along the normalised x axis: a width of 20
    // at the origin with x = (1, 0, 0) gives (10, 0, 0) and (-10, 0, 0). Without the normalising,
    // the length of the stored axis would change the width.
    const double h = sec.w / 2;
    plus[e] = Point3d{sec.o[0] + h * x.x, sec.o[1] + h * x.y, sec.o[2] + h * x.z};
    minus[e] = Point3d{sec.o[0] - h * x.x, sec.o[1] - h * x.y, sec.o[2] - h * x.z};
    if (ModelSegmentMeetsBox(boxMin, boxMax, modelToSheet, plus[e], minus[e])) return 0;
  }
  // The directions have to be turned onto the sheet here because JoinHits projects only the
  // points. Each side then uses its own type and radius, index 0 for the plus side and 1 for the
  // minus side.
  const Point3d d1 = SheetDirection(so.s[0].z, modelToSheet);
  const Point3d d2 = SheetDirection(so.s[1].z, modelToSheet);
  if (JoinHits(boxMin, boxMax, modelToSheet, plus[0], d1, plus[1], d2, so.l[0], so.r[0])) return 0;
  if (JoinHits(boxMin, boxMax, modelToSheet, minus[0], d1, minus[1], d2, so.l[1], so.r[1])) return 0;
  return ApertureMissed(source);
}

DbStatus ApertureTestScircle2(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                              const Matrix4d& modelToSheet, const void* data, int skipMask,
                              const TessellationSettings& tessellation, const ApertureClip* clip) {
  const auto& so = *static_cast<const SCircle2*>(data);
  const int source = kApertureSourceScircle2;
  if (Skipped(so.head.atr, skipMask)) return ApertureSkipped(source);
  if (!CentresPassClip(clip, modelToSheet, so.s[0].o, so.s[1].o, so.l == 1)) return ApertureMissed(source);
  for (const SCircle& end : so.s) {
    // The skip mask is 0 because the solid's own attributes have already been checked. The clip
    // frame is still passed, so each end is judged against it once more by itself.
    if (ApertureTestScircle(boxMin, boxMax, sheetToModel, modelToSheet, &end, 0, tessellation, clip) == 0) return 0;
  }
  // Silhouette lines: the sides of the swept circle as the sheet shows it.
  const double s = MatrixScaleFactor(modelToSheet);
  // For each end: c is the centre on the sheet, d the section's direction there, o the sideways
  // offset from the centre to the silhouette, and formed tells whether that offset could be found.
  Point3d c[2], d[2], o[2];
  double r[2];
  bool formed[2];
  for (int e = 0; e < 2; ++e) {
    c[e] = TransformedPoint(PointFromArray(so.s[e].o), modelToSheet);
    d[e] = SheetDirection(so.s[e].z, modelToSheet);
    r[e] = s * so.s[e].r[0];
    o[e] = Point3d{0, 0, 0};
    formed[e] = PerpendicularOffset2D(d[e], r[e], &o[e]) == 0;
  }
  // When just one end gives an offset, the other borrows its direction but keeps its own radius,
  // so that both silhouette points lie on the same side. An offset of (0, 4) with a radius of 2 at
  // the other end gives (0, 2).
  if (formed[0] != formed[1]) {
    const int have = formed[0] ? 0 : 1;
    const int lack = 1 - have;
    Point3d unit_offset;
    NormalizeVector(Point3d{o[have].x, o[have].y, 0.0}, &unit_offset);
    o[lack] = Point3d{unit_offset.x * r[lack], unit_offset.y * r[lack], 0.0};
  } else if (!formed[0]) {
    const Point3d dd{c[1].x - c[0].x, c[1].y - c[0].y, 0.0};
    if (dd.x > kLengthTolerance || dd.y > kLengthTolerance) {
      Point3d n;
      NormalizeVector(Point3d{-dd.y, dd.x, 0.0}, &n);
      o[0] = Point3d{n.x * r[0], n.y * r[0], 0.0};
      o[1] = Point3d{n.x * r[1], n.y * r[1], 0.0};
    } else {
      o[0] = Point3d{r[0], 0.0, 0.0};
      o[1] = Point3d{r[1], 0.0, 0.0};
    }
  }
  // One pass for each side of the silhouette. The points are already on the sheet, so
  // OutlineHitsRect2D is called directly with the radius scaled here; JoinHits would project them
  // a second time.
  for (int sign : {1, -1}) {
    const Point3d p1{c[0].x + sign * o[0].x, c[0].y + sign * o[0].y, 0.0};
    const Point3d p2{c[1].x + sign * o[1].x, c[1].y + sign * o[1].y, 0.0};
    if (OutlineHitsRect2D(boxMin, boxMax, p1, d[0], p2, d[1], so.l, s * so.r) == 0) return 0;
  }
  return ApertureMissed(source);
}

namespace {

// The lines joining the two sections' arc ends, at the start and at the
// end angle: whether the box hits one of them.
template <typename Record>
bool ArcEndJoinsHit(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& modelToSheet, const Record& so,
                    const SectionPlane& f1, const Point3d& d1, const SectionPlane& f2, const Point3d& d2) {
  // Start is joined to start and end to end, each with the angle and radius of its own section, so
  // the two sections may differ in both. The record type needs a single l and r for the whole
  // solid, as SArc2 and SFan2 have.
  for (int k = 0; k < 2; ++k) {
    const double a1 = Rad(k == 0 ? so.s[0].s : so.s[0].e);
    const double a2 = Rad(k == 0 ? so.s[1].s : so.s[1].e);
    const Point3d p1 = f1.At(so.s[0].r[0] * std::cos(a1), so.s[0].r[0] * std::sin(a1));
    const Point3d p2 = f2.At(so.s[1].r[0] * std::cos(a2), so.s[1].r[0] * std::sin(a2));
    if (JoinHits(boxMin, boxMax, modelToSheet, p1, d1, p2, d2, so.l, so.r)) return true;
  }
  return false;
}

}  // namespace

DbStatus ApertureTestSarc2(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask,
                           const TessellationSettings& tessellation, const ApertureClip* clip) {
  const auto& so = *static_cast<const SArc2*>(data);
  const int source = kApertureSourceSarc2;
  if (Skipped(so.head.atr, skipMask)) return ApertureSkipped(source);
  // The last argument tells whether the join is straight, which is type 1. The check runs before
  // the ends are tested, so a solid cut away by the clip frame costs no curve work.
  if (!CentresPassClip(clip, modelToSheet, so.s[0].o, so.s[1].o, so.l == 1)) return ApertureMissed(source);
  for (const SArc& end : so.s) {
    if (ApertureTestSarc(boxMin, boxMax, sheetToModel, modelToSheet, &end, 0, tessellation, clip) == 0) return 0;
  }
  const Point3d d1 = SheetDirection(so.s[0].z, modelToSheet);
  const Point3d d2 = SheetDirection(so.s[1].z, modelToSheet);
  const SectionPlane f1 = MakePlane(so.s[0].o, so.s[0].x, so.s[0].z);
  const SectionPlane f2 = MakePlane(so.s[1].o, so.s[1].x, so.s[1].z);
  // Apart from the two end arcs, only the lines at the arcs' start and end angles are tested; no
  // silhouette is formed as it is for ApertureTestScircle2.
  if (ArcEndJoinsHit(boxMin, boxMax, modelToSheet, so, f1, d1, f2, d2)) return 0;
  return ApertureMissed(source);
}

DbStatus ApertureTestSfan2(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask,
                           const TessellationSettings& tessellation, const ApertureClip* clip) {
  const auto& so = *static_cast<const SFan2*>(data);
  const int source = kApertureSourceSfan2;
  if (Skipped(so.atr, skipMask)) return ApertureSkipped(source);
  if (!CentresPassClip(clip, modelToSheet, so.s[0].o, so.s[1].o, so.l == 1)) return ApertureMissed(source);
  for (const SFan& end : so.s) {
    if (ApertureTestSfan(boxMin, boxMax, sheetToModel, modelToSheet, &end, 0, tessellation, clip) == 0) return 0;
  }
  const Point3d d1 = SheetDirection(so.s[0].z, modelToSheet);
  const Point3d d2 = SheetDirection(so.s[1].z, modelToSheet);
  const SectionPlane f1 = MakePlane(so.s[0].o, so.s[0].x, so.s[0].z);
  const SectionPlane f2 = MakePlane(so.s[1].o, so.s[1].x, so.s[1].z);
  if (ArcEndJoinsHit(boxMin, boxMax, modelToSheet, so, f1, d1, f2, d2)) return 0;
  // A fan is a wedge, so it has a third lengthwise edge that a swept arc lacks: the one joining
  // the two centres.
  if (JoinHits(boxMin, boxMax, modelToSheet, f1.o, d1, f2.o, d2, so.l, so.r)) return 0;
  return ApertureMissed(source);
}

DbStatus ApertureTestSpolygon2(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                               const Matrix4d& modelToSheet, const void* data, int skipMask,
                               const TessellationSettings& tessellation, const ApertureClip* clip) {
  const auto& so = *static_cast<const SPolygon2*>(data);
  const int source = kApertureSourceSpolygon2;
  if (Skipped(so.head.atr, skipMask)) return ApertureSkipped(source);
  if (!CentresPassClip(clip, modelToSheet, so.s[0].o, so.s[1].o, so.l == 1)) return ApertureMissed(source);
  for (const SPolygon& end : so.s) {
    if (ApertureTestSpolygon(boxMin, boxMax, sheetToModel, modelToSheet, &end, 0, tessellation, clip) == 0) return 0;
  }
  // The corner count of the first section is used for both, because corner j of one end is joined
  // to corner j of the other. The radii may differ. A count below 1 simply leaves the loop below
  // without a pass.
  const int n = so.s[0].n;
  const Point3d d1 = SheetDirection(so.s[0].z, modelToSheet);
  const Point3d d2 = SheetDirection(so.s[1].z, modelToSheet);
  const SectionPlane f1 = MakePlane(so.s[0].o, so.s[0].x, so.s[0].z);
  const SectionPlane f2 = MakePlane(so.s[1].o, so.s[1].x, so.s[1].z);
  for (int j = 0; j < n; ++j) {
    if (JoinHits(boxMin, boxMax, modelToSheet, PolygonVertex(f1, so.s[0].r, j, n), d1,
                 PolygonVertex(f2, so.s[1].r, j, n), d2, so.l, so.r)) {
      return 0;
    }
  }
  return ApertureMissed(source);
}

namespace {

// The clip test of the rectangle solids.
bool RectSolidPassesClip(const ApertureClip* clip, const Matrix4d& m, const SRectangle2& so, bool straight,
                         const TessellationSettings& tessellation) {
  // The checks run from cheap to costly, and the first that succeeds settles it: the centres, then
  // the edges of both end rectangles, then the corner lines between them.
  if (clip == nullptr) return true;
  if (CentresPassClip(clip, m, so.s[0].o, so.s[1].o, straight)) return true;
  Point3d c1[4], c2[4];
  ProjectedRectCorners(so.s[0], m, c1);
  ProjectedRectCorners(so.s[1], m, c2);
  if (AnyEdgeTouchesClip(clip, c1) || AnyEdgeTouchesClip(clip, c2)) return true;
  // A straight solid's corner lines are plain segments between the projected corners, so no path
  // needs to be divided.
  if (straight) {
    for (int j = 0; j < 4; ++j) {
      if (ClipBoxMeetsSegment(clip, c1[j], c2[j])) return true;
    }
    return false;
  }
  // Bent or curved corner paths, piece by piece.
  Point3d m1[4], m2[4];
  // The corners are computed again in model coordinates, since c1 and c2 are already projected and
  // the path below is built in the model before its points are projected.
  RectCornersInFrame(PointFromArray(so.s[0].o), PointFromArray(so.s[0].x), PointFromArray(so.s[0].z), so.s[0].r[0],
                     so.s[0].r[1], m1);
  RectCornersInFrame(PointFromArray(so.s[1].o), PointFromArray(so.s[1].x), PointFromArray(so.s[1].z), so.s[1].r[0],
                     so.s[1].r[1], m2);
  Point3d path[kConnectionPathMaxPoints];
  for (int j = 0; j < 4; ++j) {
    // Each corner line has its own radius and type, and the path buffer is reused for all four. A
    // path of n points has n - 1 pieces, so one with fewer than two points adds nothing.
    const int n =
        ConnectionPathPoints(m1[j], PointFromArray(so.s[0].z), m1[j], m2[j], PointFromArray(so.s[1].z), m2[j], so.r[j],
                             so.l[j], tessellation.chordLength, tessellation, UnitMatrix, UnitMatrix, path, nullptr);
    for (int i = 0; i + 1 < n; ++i) {
      if (ClipBoxMeetsSegment(clip, TransformedPoint(path[i], m), TransformedPoint(path[i + 1], m))) return true;
    }
  }
  return false;
}

// Common part of the two rectangle solids, run after their different clip checks. It tests both
// end faces and then the four corner lines. cornerDirs holds one direction for each corner at each
// end, or is null when the section normals serve all corners.
DbStatus RectSolidTest(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                       const Matrix4d& modelToSheet, const SRectangle2& so, const double (*cornerDirs)[4][3],
                       const TessellationSettings& tessellation, const ApertureClip* clip, int source) {
  for (const SRectangle& end : so.s) {
    if (ApertureTestSrectangle(boxMin, boxMax, sheetToModel, modelToSheet, &end, 0, tessellation, clip) == 0) return 0;
  }
  Point3d c1[4], c2[4];
  RectCornersInFrame(PointFromArray(so.s[0].o), PointFromArray(so.s[0].x), PointFromArray(so.s[0].z), so.s[0].r[0],
                     so.s[0].r[1], c1);
  RectCornersInFrame(PointFromArray(so.s[1].o), PointFromArray(so.s[1].x), PointFromArray(so.s[1].z), so.s[1].r[0],
                     so.s[1].r[1], c2);
  const Point3d d1 = SheetDirection(so.s[0].z, modelToSheet);
  const Point3d d2 = SheetDirection(so.s[1].z, modelToSheet);
  for (int j = 0; j < 4; ++j) {
    Point3d e1 = d1, e2 = d2;
    // The first index is the end and the second the corner. These directions are model vectors, so
    // they are turned onto the sheet just as the normals above were.
    if (cornerDirs != nullptr) {
      e1 = SheetDirection(cornerDirs[0][j], modelToSheet);
      e2 = SheetDirection(cornerDirs[1][j], modelToSheet);
    }
    if (JoinHits(boxMin, boxMax, modelToSheet, c1[j], e1, c2[j], e2, so.l[j], so.r[j])) return 0;
  }
  return ApertureMissed(source);
}

}  // namespace

DbStatus ApertureTestSrectangle2(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                                 const Matrix4d& modelToSheet, const void* data, int skipMask,
                                 const TessellationSettings& tessellation, const ApertureClip* clip) {
  const auto& so = *static_cast<const SRectangle2*>(data);
  const int source = kApertureSourceSrectangle2;
  if (Skipped(so.atr, skipMask)) return ApertureSkipped(source);
  // One bent or curved corner line is enough to make the whole solid count as not straight, which
  // sends the clip check along the divided paths.
  bool all_straight = true;
  for (int j = 0; j < 4; ++j) all_straight = all_straight && so.l[j] == 1;
  if (!RectSolidPassesClip(clip, modelToSheet, so, all_straight, tessellation)) return ApertureMissed(source);
  return RectSolidTest(boxMin, boxMax, sheetToModel, modelToSheet, so, nullptr, tessellation, clip, source);
}

DbStatus ApertureTestSrectangle8(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                                 const Matrix4d& modelToSheet, const void* data, int skipMask,
                                 const TessellationSettings& tessellation, const ApertureClip* clip) {
  const auto& so = *static_cast<const SRectangle8*>(data);
  const int source = kApertureSourceSrectangle8;
  if (Skipped(so.base.atr, skipMask)) return ApertureSkipped(source);
  bool all_straight = true;
  for (int j = 0; j < 4; ++j) all_straight = all_straight && so.base.l[j] == 1;
  // Its clip test is that of a straight solid only when every corner line is
  // straight; otherwise both end centres must lie inside.
  if (!CentresPassClip(clip, modelToSheet, so.base.s[0].o, so.base.s[1].o, all_straight)) {
    return ApertureMissed(source);
  }
  return RectSolidTest(boxMin, boxMax, sheetToModel, modelToSheet, so.base, so.v, tessellation, clip, source);
}

DbStatus ApertureTestSrectcircle(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                                 const Matrix4d& modelToSheet, const void* data, int skipMask,
                                 const TessellationSettings& tessellation, const ApertureClip* clip) {
  const auto& so = *static_cast<const SRectCircle*>(data);
  const int source = kApertureSourceSrectcircle;
  if (Skipped(so.head.atr, skipMask)) return ApertureSkipped(source);
  // The joining lines of this solid are straight by construction, so the clip check always takes
  // the straight case.
  if (!CentresPassClip(clip, modelToSheet, so.r.o, so.c.o, true)) return ApertureMissed(source);
  if (ApertureTestSrectangle(boxMin, boxMax, sheetToModel, modelToSheet, &so.r, 0, tessellation, clip) == 0) return 0;
  if (ApertureTestScircle(boxMin, boxMax, sheetToModel, modelToSheet, &so.c, 0, tessellation, clip) == 0) return 0;
  Point3d corners[4];
  RectCornersInFrame(PointFromArray(so.r.o), PointFromArray(so.r.x), PointFromArray(so.r.z), so.r.r[0], so.r.r[1],
                     corners);
  const SectionPlane f = MakePlane(so.c.o, so.c.x, so.c.z);
  // The joins below are straight (type 1) with radius 0, so there are no end directions to supply
  // and zero vectors fill their places.
  const Point3d none{0, 0, 0};
  // The circle's points at 0, 90, 180 and 270 degrees are each joined to two neighbouring corners,
  // which gives eight lines. Point 0 goes to corners 0 and 1, and point 3 to corners 3 and 0
  // through the modulo.
  for (int j = 0; j < 4; ++j) {
    const double a = j * kHalfPi;
    const Point3d q = f.At(so.c.r[0] * std::cos(a), so.c.r[0] * std::sin(a));
    if (JoinHits(boxMin, boxMax, modelToSheet, corners[j], none, q, none, 1, 0.0)) return 0;
    if (JoinHits(boxMin, boxMax, modelToSheet, corners[(j + 1) % 4], none, q, none, 1, 0.0)) return 0;
  }
  return ApertureMissed(source);
}
