/*
 * Carries stored shapes to the sheet and answers there whether they meet the clip box and the pick
 * square. The rejections run from cheap to costly: clip box, then the bounding square of a round
 * shape, then its chords one by one. Section data first becomes a plane or an EllipseOutline,
 * which EllipseOutlineHit tessellates and judges. A hit is written back through Report and the Put
 * functions. Nothing is kept between calls, so the functions can be used in any order.
 */
#include "entitygeom/pick_helpers.h"

#include <cmath>

#include "entitygeom/pick_tests_solids.h"
#include "geometry/clip.h"
#include "geometry/connection_path.h"
#include "geometry/kernel.h"
#include "geometry/projected_circle.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"

namespace pickhelp {

// Only the low byte of the mask counts: atr 0x04 against mask 0x104 is skipped because of bit
// 0x04, and the 0x100 is dropped. An atr of 0 is never skipped.
bool Skipped(uint8_t atr, int skipMask) { return (atr & static_cast<uint8_t>(skipMask & 0xFF)) != 0; }

bool HiddenWord(uint32_t word) { return (word & kPickHiddenFlag) != 0; }

double Rad(double degrees) { return degrees * kRadiansPerDegree; }

// The outside test drops far segments before the classifier runs. Of the classifier's answers, 1
// is a crossing and 0 a segment wholly inside; both count as meeting the square.
bool SegmentMeetsSquare(const Point3d& min, const Point3d& max, const Point3d& p, const Point3d& q) {
  if (SegmentOutsideRect2D(min, max, p, q) != 0) return false;
  const int c = ClassifySegmentInRect2D(p, q, min, max);
  return c == 0 || c == 1;
}

void Put(double* out, const Point3d& p) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

void Put(double* out, const double v[3]) {
  out[0] = v[0];
  out[1] = v[1];
  out[2] = v[2];
}

void PutSegment(double* geometry, const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel) {
  Put(geometry, TransformedPoint(a, sheetToModel));
  Put(geometry + 3, TransformedPoint(b, sheetToModel));
}

// A colour or style of 0 is passed on as it is; PickPrimitive then puts the entity's own in its
// place.
void Report(int part, int kind, uint16_t ownColor, uint16_t ownStyle, int* subIndex, int* hitKind, int* color,
            int* style) {
  *subIndex = part;
  *hitKind = kind;
  *color = ownColor;
  *style = ownStyle;
}

Point3d SectionPlane::At(double a, double b) const {
  return Point3d{o.x + a * u.x + b * v.x, o.y + a * u.y + b * v.y, o.z + a * u.z + b * v.z};
}

// x fixes u, and the part of z along u is taken out so that n stands square to it. With x =
// (2,0,0) and z = (1,0,3), u is (1,0,0), along is 1, n becomes (0,0,1) and v (0,1,0). z must not
// be parallel to x, or n has no length left.
SectionPlane MakePlane(const double o[3], const double x[3], const double z[3]) {
  SectionPlane f;
  f.o = PointFromArray(o);
  NormalizeVector(PointFromArray(x), &f.u);
  const Point3d s = PointFromArray(z);
  const double along = DotProduct(s, f.u);
  Point3d n{s.x - along * f.u.x, s.y - along * f.u.y, s.z - along * f.u.z};
  NormalizeVector(n, &n);
  f.v = Point3d{n.y * f.u.z - n.z * f.u.y, n.z * f.u.x - n.x * f.u.z, n.x * f.u.y - n.y * f.u.x};
  return f;
}

bool CentreAndBoundsPass(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& modelToSheet, const double o[3],
                         double radius, const PickClip* clip) {
  const Point3d c = TransformedPoint(PointFromArray(o), modelToSheet);
  if (!ClipBoxHoldsPoint(clip, c)) return false;
  // The overlap test answers 0 when the squares overlap. The radius is in model units and needs
  // the scale: radius 10 at scale 0.5 gives a half side of 5.
  return CircleBoundsOverlapRect2D(boxMin, boxMax, c, MatrixScaleFactor(modelToSheet) * radius) == 0;
}

bool CentresPassClip(const PickClip* clip, const Matrix4d& modelToSheet, const double oA[3], const double oB[3],
                     bool straight) {
  if (clip == nullptr) return true;
  const Point3d a = TransformedPoint(PointFromArray(oA), modelToSheet);
  const Point3d b = TransformedPoint(PointFromArray(oB), modelToSheet);
  if (straight) return ClipBoxMeetsSegment(clip, a, b);
  return ClipBoxHoldsPoint(clip, a) && ClipBoxHoldsPoint(clip, b);
}

int FirstSection(const double oA[3], const double zA[3], const double oB[3], const double zB[3]) {
  return SideOfViewDirection(PointFromArray(oA), PointFromArray(zA), PointFromArray(oB), PointFromArray(zB)) < 0 ? 1
                                                                                                                 : 0;
}

Point3d SheetDirection(const double d[3], const Matrix4d& modelToSheet) {
  Point3d q = TransformedDirection(PointFromArray(d), modelToSheet);
  NormalizeVector(q, &q);
  return q;
}

int LineElements(int32_t type, bool withFillet) {
  if (type == 2) return 2;
  if (type == 1 || type == 3 || type == 4 || type == 5) return 1;
  return (withFillet && type == 6) ? 1 : 0;
}

EllipseOutline DrawnEllipse(const double o[3], const double r[2], const double x[3], const double y[3], double start,
                            double end) {
  EllipseOutline e;
  e.centre = PointFromArray(o);
  e.first = PointFromArray(x);
  UnitCrossProduct(PointFromArray(x), PointFromArray(y), &e.third);
  e.frameFirst = PointFromArray(x);
  e.frameSecond = PointFromArray(y);
  e.r1 = r[0];
  e.r2 = r[1];
  e.start = start;
  e.end = end;
  e.everyChordClipped = true;
  return e;
}

EllipseOutline FlatEllipse(const double o[3], const double r[2], const double x[3], const double z[3], double start,
                           double end) {
  EllipseOutline e;
  e.centre = PointFromArray(o);
  e.first = PointFromArray(x);
  e.third = PointFromArray(z);
  e.frameFirst = PointFromArray(x);
  // The order z x x makes the frame right-handed: x = (1,0,0) and z = (0,0,1) give (0,1,0).
  UnitCrossProduct(PointFromArray(z), PointFromArray(x), &e.frameSecond);
  e.r1 = r[0];
  e.r2 = r[1];
  e.start = start;
  e.end = end;
  e.everyChordClipped = false;
  return e;
}

bool EllipseOutlineHit(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& modelToSheet,
                       const EllipseOutline& e, const TessellationSettings& tessellation, const PickClip* clip) {
  Matrix4d toFrame, fromFrame;
  AxisFrameMatrices(e.frameFirst, e.frameSecond, &toFrame, &fromFrame);
  Point3d pts[kMaxBodyPoints];
  // The points come back in model coordinates and are moved to the sheet in place, so everything
  // below compares sheet values.
  const int n = TessellateEllipseArc3D(e.centre, e.first, e.third, e.start, e.end, e.r1, e.r2, 0.0, 0.0,
                                       tessellation.chordLength, toFrame, tessellation, pts);
  for (int i = 0; i < n; ++i) pts[i] = TransformedPoint(pts[i], modelToSheet);
  const Point3d c = TransformedPoint(e.centre, modelToSheet);
  if (clip != nullptr) {
    if (e.everyChordClipped) {
      // The whole outline must meet the clip box, chord by chord.
      for (int i = 0; i + 1 < n; ++i) {
        if (!ClipBoxMeetsSegment(clip, pts[i], pts[i + 1])) return false;
      }
    } else if (!ClipBoxHoldsPoint(clip, c)) {
      return false;
    }
  }
  // The larger radius makes the square enclose the ellipse whichever axis is longer.
  if (CircleBoundsOverlapRect2D(boxMin, boxMax, c, MatrixScaleFactor(modelToSheet) * std::fmax(e.r1, e.r2)) != 0) {
    return false;
  }
  // Without a chord there is nothing to classify, so passing the bounds test counts as the hit.
  if (n < 2) return true;
  bool outside = false;
  for (int i = 0; i + 1 < n; ++i) {
    const int k = ClassifySegmentInRect2D(pts[i], pts[i + 1], boxMin, boxMax);
    if (k == 1) return true;
    // An outside chord rules out enclosure but does not end the loop, since a later chord may
    // still cross: answers 0, -1, 1 are a hit at the third chord, while 0, -1, 0 are a miss.
    if (k == -1) outside = true;
  }
  return !outside;
}

}  // namespace pickhelp
