#pragma once
// Small steps the pick tests and the aperture tests of entitygeom share:
// the skip and hidden flags, the square predicates on the sheet, the plane
// of a round or polygonal section, the clip rejections of round shapes and
// two-section solids, the ellipse outline test, and the writers of a hit's
// geometry. Internal to entitygeom; a source file takes them with
// `using namespace pickhelp;`.
#include <cstdint>

#include "entitygeom/pick_tests.h"
#include "geometry/vector.h"

namespace pickhelp {

// The primitive's attribute byte shares a bit with the low byte of the
// skip mask.
bool Skipped(uint8_t atr, int skipMask);

// A solid's face word marks the face hidden.
bool HiddenWord(uint32_t word);

// Degrees (as stored) to radians.
double Rad(double degrees);

// The sheet segment p-q crosses the square min-max or lies inside it.
bool SegmentMeetsSquare(const Point3d& min, const Point3d& max, const Point3d& p, const Point3d& q);

// Three coordinates into out[0..2].
void Put(double* out, const Point3d& p);
void Put(double* out, const double v[3]);

// A straight piece on the sheet, written with its ends back in the entity's
// coordinates (six values).
void PutSegment(double* geometry, const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel);

// The outputs of a hit: the part hit, its kind, and the colour and style of
// the primitive that owns it.
void Report(int part, int kind, uint16_t ownColor, uint16_t ownStyle, int* subIndex, int* hitKind, int* color,
            int* style);

// The plane of a section: u the unit reference direction, v = n x u with n
// the unit part of the axis direction perpendicular to u; the point at
// angle a lies at centre + r cos(a) u + r sin(a) v.
struct SectionPlane {
  Point3d o, u, v;
  // The point o + a u + b v.
  Point3d At(double a, double b) const;
};
SectionPlane MakePlane(const double o[3], const double x[3], const double z[3]);

// The cheap rejections of a round shape: its centre in the clip box, then
// the square of half side scale * radius about the projected centre against
// the pick square.
bool CentreAndBoundsPass(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& modelToSheet, const double o[3],
                         double radius, const PickClip* clip);

// The clip test of the two-section solids: a straight solid passes when its
// centre line reaches the clip box, any other when both centres lie inside
// it. No clip passes everything.
bool CentresPassClip(const PickClip* clip, const Matrix4d& modelToSheet, const double oA[3], const double oB[3],
                     bool straight);

// 1 when section B comes first in the sweep: the two path directions,
// summed, point from B towards A.
int FirstSection(const double oA[3], const double zA[3], const double oB[3], const double zB[3]);

// A direction on the sheet, unit length (a null one stays null, and a
// corner built on it never forms).
Point3d SheetDirection(const double d[3], const Matrix4d& modelToSheet);

// Elements per outline line of the connection type: a corner its two legs;
// a straight, bent or curved line one; `withFillet` also counts type 6
// (fillet leads and curve) as one; any other type none.
int LineElements(int32_t type, bool withFillet);

// An ellipse or elliptical arc as the outline test takes it.
struct EllipseOutline {
  Point3d centre, first, third;     // `third`: the normal handed to the tessellation
  Point3d frameFirst, frameSecond;  // the frame the tessellation counts its chords in
  double r1, r2, start, end;        // angles in radians
  bool everyChordClipped;           // false: the clip frame judges the centre alone
};

// A drawn ellipse (centre, radii, the two axes of its plane).
EllipseOutline DrawnEllipse(const double o[3], const double r[2], const double x[3], const double y[3], double start,
                            double end);
// A solid's elliptical section (centre, radii, reference and axis
// directions).
EllipseOutline FlatEllipse(const double o[3], const double r[2], const double x[3], const double z[3], double start,
                           double end);

// The tessellated outline against the clip box and the pick square: a
// crossing chord is a hit at once; otherwise only an outline wholly inside
// the square is (a square inside the ellipse is not).
bool EllipseOutlineHit(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& modelToSheet,
                       const EllipseOutline& e, const TessellationSettings& tessellation, const PickClip* clip);

}  // namespace pickhelp
