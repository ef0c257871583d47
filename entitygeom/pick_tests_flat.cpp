// Pick tests of the flat shapes (rectangle, fan, regular polygon) and of the
// ellipses and elliptical arcs.
#include <cmath>

#include "entitygeom/pick_tests_solids.h"
#include "geometry/clip.h"
#include "geometry/kernel.h"
#include "geometry/projected_circle.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "store/primitives.h"

static_assert(kStPickSrectangleSkipped == static_cast<DbStatus>(0xd4911100u));
static_assert(kStPickSelliparcMissed == static_cast<DbStatus>(0xd4930200u));
static_assert(kPickPolygonMaxSides + 1 <= kPickOutlinePoints);

namespace {

bool Skipped(uint8_t atr, int skipMask) { return (atr & static_cast<uint8_t>(skipMask & 0xFF)) != 0; }
bool HiddenWord(uint32_t word) { return (word & kPickHiddenFlag) != 0; }
double Rad(double degrees) { return degrees * kRadiansPerDegree; }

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

// A straight piece on the sheet, reported with its ends back in the
// entity's coordinates.
void PutSegment(double* geometry, const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel) {
  Put(geometry, TransformedPoint(a, sheetToModel));
  Put(geometry + 3, TransformedPoint(b, sheetToModel));
}

void Report(int part, int kind, uint16_t ownColor, uint16_t ownStyle, int* subIndex, int* hitKind, int* color,
            int* style) {
  *subIndex = part;
  *hitKind = kind;
  *color = ownColor;
  *style = ownStyle;
}

// The plane of a section: u the unit reference direction, v = n x u with n
// the unit part of the axis direction perpendicular to u; the point at
// angle a lies at centre + r cos(a) u + r sin(a) v.
struct SectionPlane {
  Point3d o, u, v;
  Point3d At(double a, double b) const {
    return Point3d{o.x + a * u.x + b * v.x, o.y + a * u.y + b * v.y, o.z + a * u.z + b * v.z};
  }
};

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

// The cheap rejections of a round shape: its centre in the clip box, then
// the square of half side s * radius about the projected centre against
// the pick square.
bool CentreAndBoundsPass(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& modelToSheet, const double o[3],
                         double radius, const PickClip* clip) {
  const Point3d c = TransformedPoint(PointFromArray(o), modelToSheet);
  if (!ClipBoxHoldsPoint(clip, c)) return false;
  return CircleBoundsOverlapRect2D(boxMin, boxMax, c, MatrixScaleFactor(modelToSheet) * radius) == 0;
}

// ---- Ellipses ---------------------------------------------------------------------

struct EllipseOutline {
  Point3d centre, first, third;     // `third`: the normal handed to the tessellation
  Point3d frameFirst, frameSecond;  // the frame the tessellation counts its chords in
  double r1, r2, start, end;        // angles in radians
  bool everyChordClipped;           // false: the clip frame judges the centre alone
};

bool EllipseOutlineHit(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& modelToSheet,
                       const EllipseOutline& e, const PickClip* clip) {
  Matrix4d toFrame, fromFrame;
  AxisFrameMatrices(e.frameFirst, e.frameSecond, &toFrame, &fromFrame);
  Point3d pts[kMaxBodyPoints];
  const int n = TessellateEllipseArc3D(e.centre, e.first, e.third, e.start, e.end, e.r1, e.r2, 0.0, 0.0, ArcChordLength,
                                       toFrame, pts);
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
  if (CircleBoundsOverlapRect2D(boxMin, boxMax, c, MatrixScaleFactor(modelToSheet) * std::fmax(e.r1, e.r2)) != 0) {
    return false;
  }
  if (n < 2) return true;
  // A crossing chord is a hit at once; otherwise only an outline wholly
  // inside the square is (a square inside the ellipse is not).
  bool outside = false;
  for (int i = 0; i + 1 < n; ++i) {
    const int k = ClassifySegmentInRect2D(pts[i], pts[i + 1], boxMin, boxMax);
    if (k == 1) return true;
    if (k == -1) outside = true;
  }
  return !outside;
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
  UnitCrossProduct(PointFromArray(z), PointFromArray(x), &e.frameSecond);
  e.r1 = r[0];
  e.r2 = r[1];
  e.start = start;
  e.end = end;
  e.everyChordClipped = false;
  return e;
}

// Centre, two axes and two radii: the layout of every ellipse hit.
void PutEllipse(double* geometry, const double o[3], const double a[3], const double b[3], const double r[2]) {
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
                            const PickClip* clip) {
  const auto& rc = *static_cast<const SRectangle*>(data);
  if (Skipped(rc.head.atr, skipMask) || HiddenWord(rc.head.sur)) return kStPickSrectangleSkipped;
  Point3d c[4];
  RectCornersInFrame(PointFromArray(rc.o), PointFromArray(rc.x), PointFromArray(rc.z), rc.r[0], rc.r[1], c);
  for (Point3d& p : c) p = TransformedPoint(p, modelToSheet);
  if (clip != nullptr && !ClipBoxHoldsPoint(clip, TransformedPoint(PointFromArray(rc.o), modelToSheet))) {
    bool reaches = false;
    for (int k = 0; k < 4 && !reaches; ++k) reaches = ClipBoxMeetsSegment(clip, c[k], c[(k + 1) % 4]);
    if (!reaches) return kStPickSrectangleMissed;
  }
  for (int k = continueFlag != 0 ? *subIndex + 1 : 0; k < 4; ++k) {
    if (k < 0) continue;
    if (!SegmentMeetsSquare(boxMin, boxMax, c[k], c[(k + 1) % 4])) continue;
    Report(k, 123, rc.head.col, rc.head.sty, subIndex, hitKind, color, style);
    PutSegment(geometry, c[k], c[(k + 1) % 4], sheetToModel);
    return 0;
  }
  return kStPickSrectangleMissed;
}

DbStatus PickTestSfan(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                      const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                      double* geometry, int* color, int* style, const PickClip* clip) {
  const auto& fan = *static_cast<const SFan*>(data);
  if (Skipped(fan.head.atr, skipMask) || HiddenWord(fan.head.sur)) return kStPickSfanSkipped;
  if (!CentreAndBoundsPass(boxMin, boxMax, modelToSheet, fan.o, fan.r[0], clip)) return kStPickSfanMissed;
  const SectionPlane f = MakePlane(fan.o, fan.x, fan.z);
  const Point3d centre = TransformedPoint(f.o, modelToSheet);
  const double angle[2] = {Rad(fan.s), Rad(fan.e)};
  for (int part = continueFlag != 0 ? *subIndex + 1 : 0; part < 3; ++part) {
    if (part < 0) continue;
    if (part < 2) {
      const Point3d end =
          TransformedPoint(f.At(fan.r[0] * std::cos(angle[part]), fan.r[0] * std::sin(angle[part])), modelToSheet);
      if (!SegmentMeetsSquare(boxMin, boxMax, end, centre)) continue;
      Report(part, 123, fan.head.col, fan.head.sty, subIndex, hitKind, color, style);
      PutSegment(geometry, end, centre, sheetToModel);
      return 0;
    }
    if (ClassifyArcInRect2D(boxMin, boxMax, modelToSheet, PointFromArray(fan.x), f.v, f.o, fan.r[0], fan.r[1], 0.0,
                            angle[0], angle[1]) < 0) {
      continue;
    }
    Report(2, 125, fan.head.col, fan.head.sty, subIndex, hitKind, color, style);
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
                          double* geometry, int* color, int* style, const PickClip* clip) {
  const auto& pg = *static_cast<const SPolygon*>(data);
  if (Skipped(pg.head.atr, skipMask) || HiddenWord(pg.head.sur)) return kStPickSpolygonSkipped;
  if (!CentreAndBoundsPass(boxMin, boxMax, modelToSheet, pg.o, pg.r, clip)) return kStPickSpolygonMissed;
  const int n = pg.n < kPickPolygonMaxSides ? pg.n : kPickPolygonMaxSides;
  if (n <= 0) return kStPickSpolygonMissed;
  const SectionPlane f = MakePlane(pg.o, pg.x, pg.z);
  Point3d v[kPickPolygonMaxSides + 1];
  for (int k = 0; k < n; ++k) {
    const double a = k2Pi * k / n;
    v[k] = TransformedPoint(f.At(pg.r * std::cos(a), pg.r * std::sin(a)), modelToSheet);
  }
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
                          double* geometry, int* color, int* style, const PickClip* clip) {
  const auto& el = *static_cast<const PEllipse*>(data);
  if (Skipped(el.atr, skipMask) || continueFlag != 0) return kStPickPellipseSkipped;
  if (!EllipseOutlineHit(boxMin, boxMax, modelToSheet, DrawnEllipse(el.o, el.r, el.x, el.y, 0.0, k2Pi), clip)) {
    return kStPickPellipseMissed;
  }
  Report(0, 160, el.col, el.sty, subIndex, hitKind, color, style);
  PutEllipse(geometry, el.o, el.x, el.y, el.r);
  return 0;
}

DbStatus PickTestPelliparc(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                           const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                           double* geometry, int* color, int* style, const PickClip* clip) {
  const auto& el = *static_cast<const PEllipArc*>(data);
  if (Skipped(el.atr, skipMask) || continueFlag != 0) return kStPickPelliparcSkipped;
  if (!EllipseOutlineHit(boxMin, boxMax, modelToSheet, DrawnEllipse(el.o, el.r, el.x, el.y, Rad(el.s), Rad(el.e)),
                         clip)) {
    return kStPickPelliparcMissed;
  }
  Report(0, 161, el.col, el.sty, subIndex, hitKind, color, style);
  PutEllipse(geometry, el.o, el.x, el.y, el.r);
  geometry[11] = el.s;
  geometry[12] = el.e;
  return 0;
}

DbStatus PickTestSellipse(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                          const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                          double* geometry, int* color, int* style, const PickClip* clip) {
  const auto& el = *static_cast<const SEllipse*>(data);
  if (Skipped(el.head.atr, skipMask) || continueFlag != 0 || HiddenWord(el.head.sur)) return kStPickSellipseSkipped;
  if (!EllipseOutlineHit(boxMin, boxMax, modelToSheet, FlatEllipse(el.o, el.r, el.x, el.z, 0.0, k2Pi), clip)) {
    return kStPickSellipseMissed;
  }
  Report(0, 162, el.head.col, el.head.sty, subIndex, hitKind, color, style);
  PutEllipse(geometry, el.o, el.x, el.z, el.r);
  return 0;
}

DbStatus PickTestSelliparc(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&,
                           const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                           double* geometry, int* color, int* style, const PickClip* clip) {
  const auto& el = *static_cast<const SEllipArc*>(data);
  if (Skipped(el.atr, skipMask) || continueFlag != 0 || HiddenWord(el.sur)) return kStPickSelliparcSkipped;
  if (!EllipseOutlineHit(boxMin, boxMax, modelToSheet, FlatEllipse(el.o, el.r, el.x, el.z, Rad(el.s), Rad(el.e)),
                         clip)) {
    return kStPickSelliparcMissed;
  }
  Report(0, 163, el.col, el.sty, subIndex, hitKind, color, style);
  PutEllipse(geometry, el.o, el.x, el.z, el.r);
  geometry[11] = el.s;
  geometry[12] = el.e;
  return 0;
}
