#pragma once
// The curve routines of the object snaps: where a line crosses a circle,
// arc or spiral, where two of those cross, and where a circle, arc or
// ellipse comes nearest a point, all as seen in plan.
//
// Every figure comes with its own 4x4 matrix (entity to screen, row
// vectors, as geometry/vector.h): points are mapped with the translation,
// the axes u and v without it, and every distance and crossing uses the
// mapped x and y only. A curve is centre + a cos(t) u + b sin(t) v, rising
// by h along the unit normal of u and v between its start and end angles
// (radians; a full circle is 0 to 6.283185308).
//
// Two ways each: the exact way when every curve involved maps to a true
// circle parallel to the plan (|u'.z| and |v'.z| at most 0.001, radii
// within 0.001), through the kernel's circle routines; the chord way
// otherwise, which replaces each curve by chords.
//
// UI thread only; nothing survives a call.
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"

// One circle, arc or spiral as the solvers take it.
struct SnapCurve {
  Point3d u{1, 0, 0};  // first axis: the direction of angle 0
  Point3d v{0, 1, 0};  // second axis: the direction of angle 90 degrees
  Point3d centre{0, 0, 0};
  double a = 0;  // radius along u
  double b = 0;  // radius along v
  double h = 0;  // rise from start to end along the plane normal; 0 for a flat curve
  double s = 0;  // start angle, radians
  double e = 0;  // end angle, radians
};

// The most chords a curve of the chord way is cut into (chords of at most 8
// degrees of parameter angle, so sweeps below 1448 degrees). A longer sweep
// (a spiral of four turns or more) is refused: no crossing.
constexpr int kSnapCurveMaxChords = 181;

// The crossings of the unbounded line p1-p2 (mapped by lineMatrix) with the
// curve (mapped by curveMatrix): 1 (out1) or 2 (out1, out2) crossings, -1
// none. Out points lie in the plan (z 0) but for the chord midpoint of a
// line and chord that both shrink to a point, which keeps its height. On
// the chord way a crossing counts when it lies on the segment p1-p2 or
// within the curve's angle range seen from its centre; of more than two
// found, the first and third are given, of five or more none.
int SolveLineArcIntersection(const Matrix4d& lineMatrix, const Point3d& p1, const Point3d& p2,
                             const Matrix4d& curveMatrix, const SnapCurve& curve, Point3d* out1, Point3d* out2);

// The crossings of two curves, each mapped by its own matrix: 1 or 2, -1
// none (also for two coinciding circles). The point where two circles touch
// from outside lies on the 3D line between the mapped centres. Every call
// writes "ba3202:stat = <count>\n" to the standard error stream.
int SolveArcArcIntersection(const Matrix4d& matrix1, const SnapCurve& curve1, const Matrix4d& matrix2,
                            const SnapCurve& curve2, Point3d* out1, Point3d* out2);

// The point of a circle (a along u, b along v) nearest the point in plan
// (A) and the corresponding point on the opposite side (B), mapped: 0, or
// -1 with nothing written (a radius of 0.001 or less, or a point on the
// centre of a circle parallel to the plan). The exact way takes the two
// points where the line through the centre and the point meets the circle;
// the chord way the nearest chord of 46 and the chord 23 further on.
int NearestPointsOnCircle(const Point3d& point, const Matrix4d& matrix, const Point3d& u, const Point3d& v,
                          const Point3d& centre, double a, double b, Point3d* nearA, Point3d* nearB);

// The same for an arc or spiral (rise h, angles s to e): the candidates lie
// on the whole circle (or, on the chord way, on one full turn from s),
// whatever the arc's sweep; on the exact way a spiral's candidates take the
// height of their plan direction along the rise.
int NearestPointsOnArc(const Point3d& point, const Matrix4d& matrix, const Point3d& u, const Point3d& v,
                       const Point3d& centre, double a, double b, double h, double s, double e, Point3d* nearA,
                       Point3d* nearB);

// The same for an ellipse or elliptic arc (polar angles s to e, turned by
// `rotation` in its plane) over the kernel's tessellation with the current
// drawing's division (chord length 10 by default): the nearest chord and the
// chord half the ring further on. -1 when it cannot be tessellated.
int NearestPointsOnEllipse(const Point3d& point, const Matrix4d& matrix, const Point3d& u, const Point3d& v,
                           const Point3d& centre, double a, double b, double s, double e, double rotation,
                           Point3d* nearA, Point3d* nearB);

// Gives *x, a point on the plan line p1-p2, the height of the 3D line at
// that place: 0 when done (or when x coincides with p1 in plan: p1's
// height), non-zero with *x unchanged when x lies off the plan line or p1
// and p2 coincide in plan.
int LiftPointOntoLine(const Point3d& p1, const Point3d& p2, Point3d* x);

// The division the snaps tessellate ellipses with: the current drawing's
// (its shading settings' drawing division), else the defaults; at most 180
// segments, so that a curve fits the 182-point tables.
TessellationSettings SnapTessellation();
