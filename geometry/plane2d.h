#pragma once
// Angles, lines and segments in the plane.
//
// Angle arithmetic of the kernel (normalisation, degree/radian conversion,
// direction angles, counter-clockwise differences and the range test of arcs)
// and the two-dimensional line and segment routines. Everything works on x
// and y; z is ignored on input and, on output, written only where a comment
// says so. Angles are radians unless the name ends in Deg, and always use the
// kernel's pi (kPi). Nothing allocates.
#include "geometry/kernel.h"
#include "geometry/vector.h"

// The angle below which two lines count as parallel (0.1 degree).
extern const double ParallelAngleTolerance;

// ---- Angles ---------------------------------------------------------------

// a reduced to [0, 2pi) by whole turns (k2Pi) / to [0, 360).
double NormalizeAngleRad(double a);
double NormalizeAngleDeg(double a);
// DegToRad and RadToDeg: geometry/kernel.h.
// atan2(v.y, v.x); 0 when both are within 0.001 of 0.
double VectorAngle2D(const Point3d& v);
// Direction from b to a.
double PointAngle2D(const Point3d& a, const Point3d& b);
double VectorAngleDeg(const Point3d& v);
double PointAngleDeg(const Point3d& a, const Point3d& b);
// Counter-clockwise turn from a to b in (0, 2pi]: equal angles give a full
// turn, not 0.
double AngleDifferenceCCW(double a, double b);
// 0 when x lies on the counter-clockwise arc from start to end (both ends
// included with 0.001 of slack), else -1. Start and end within 0.001 of each
// other mean a full circle.
int AngleInRange(double start, double end, double x);
// With d the counter-clockwise turn at the vertex from the ray towards a to
// the ray towards b: *angle = the angle between the rays in [0, pi],
// *supplement = pi - *angle; returns d.
double VertexAngle2D(const Point3d& a, const Point3d& b, const Point3d& vertex, double* angle, double* supplement);
// |ab|, the direction angles of b - a and c - a, and the point at distance
// |ab| from a in the direction of c (z = 0).
void DistanceAndAngles2D(const Point3d& a, const Point3d& b, const Point3d& c, double* distance, double* angle_b,
                         double* angle_c, Point3d* point);
// v turned counter-clockwise; writes x and y; out may be &v.
void RotateVector2D(const Point3d& v, double angle, Point3d* out);
// (r cos, r sin, 0); returns 0.
int PointAtAngle(double angle, double r, Point3d* out);
// The points of the circle at a0 and a1, both with z = 0.
void ArcEndPoints(const Point3d& centre, double r, double a0, double a1, Point3d* start, Point3d* end);

// ---- Lines and segments ---------------------------------------------------

// Foot of the perpendicular from q to the line p0p1 (x and y written). The
// result is the case taken: 0 the line is a point (foot = p0), 1 horizontal,
// 2 vertical, 3 sloped.
int IntersectLines2D(const Point3d& p0, const Point3d& p1, const Point3d& q, Point3d* foot);
// The foot as above and the distance from q to it; returns distance.
double* DistanceToLine2D(const Point3d& p0, const Point3d& p1, const Point3d& q, Point3d* foot, double* distance);
// Nearest point of the segment p0p1 to q (x and y written) and its distance.
void DistanceToSegment2D(const Point3d& p0, const Point3d& p1, const Point3d& q, Point3d* nearest, double* distance);
// 1 when the angle between the lines lies strictly between tol and pi - tol,
// 0 when they are parallel, -1 when either line is a point (0.001).
int LinesNotParallel2D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, double tol);

// The intersection routines below first set *out = (0, 0, 0), and leave it so
// on any failure. Results: 0 hit; -1 parallel within the angle tolerance,
// a line is a point, or (bounded variants) the hit lies outside;
// kLineLineSingular.
constexpr int kLineLineSingular = -2;  // the closed form is singular
int LineLineIntersect2D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, double tol,
                        Point3d* out);
// LineLineIntersect2D with tol = ParallelAngleTolerance.
int IntersectLineLine2D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, Point3d* out);
// The hit must lie on both segments (PointOnSegment2D).
int LineLineIntersectOnSegments(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, double tol,
                                Point3d* out);
// The hit must lie in both segments' bounding boxes widened by 0.001.
int SegmentSegmentIntersect2D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, Point3d* out);
// Intersection of the two infinite lines by line kind (point, vertical,
// horizontal, sloped): 0 hit, or one of these:
constexpr int kLinesBothPoints = -2;
constexpr int kLinesFirstIsPoint = -3;      // a0a1 is a point
constexpr int kLinesSecondIsPoint = -4;     // b0b1 is a point
constexpr int kLinesParallelApart = -5;     // or collinear without overlap
constexpr int kLinesCollinearOverlap = -6;  // collinear with overlapping segments
int LineLineIntersectByKind2D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, Point3d* out);
// LineLineIntersectByKind2D, then -1 unless the hit lies in the bounding box
// of b0b1 widened by 0.001: the line through a0 and a1 is not bounded.
int SegmentIntersection2D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, Point3d* out);
// 0 when q lies on the segment ab within 0.001, else -1.
int PointOnSegment2D(const Point3d& a, const Point3d& b, const Point3d& q);
// v turned -90 degrees, of length len (x and y written); -1 and out
// untouched when |v| <= 0.001 (PerpendicularOffset2D) or |v| is exactly 0
// (TurnedOffset2D).
int PerpendicularOffset2D(const Point3d& v, double len, Point3d* out);
int TurnedOffset2D(const Point3d& v, double len, Point3d* out);
// Tangent points from p to the circle (centre, r); t1 takes the larger y
// (or, when p lies straight above or below the centre, the larger x). z of
// both is set to 0 in any case. -1 (x and y untouched) when p is not outside
// the circle by more than 0.001 in squared distance, or r <= 0.001.
int CircleTangentPoints2D(const Point3d& centre, double r, const Point3d& p, Point3d* t1, Point3d* t2);
