#pragma once
// Points, direction vectors and 4x4 transforms: the base layer of the
// geometry kernel.
//
// Plain records and plain functions: nothing here allocates, keeps state or
// throws, because these routines sit in the innermost loops of drawing,
// picking and interference. Results are ints (0 success, -1 failure) where a
// routine can fail; outputs are written through pointers and a failing
// routine writes nothing unless its comment says so.
//
// Matrices are row-major and points are row vectors with an implied fourth
// coordinate 1:
//   x' = x*m[0][0] + y*m[1][0] + z*m[2][0] + m[3][0]
//   y' = x*m[0][1] + y*m[1][1] + z*m[2][1] + m[3][1]
//   z' = x*m[0][2] + y*m[1][2] + z*m[2][2] + m[3][2]
// The translation lives in row 3; the fourth column is carried through
// products but never used by a point transform (no division by w). In a
// product A*B applied to a row vector, A acts first and B second.
//
// Two values "differ" when they differ by more than 0.001 (kLengthTolerance);
// a difference of exactly 0.001 counts as equal. Division guards test for an
// exact 0.0, so a tiny non-zero length is divided through.
#include "geometry/kernel.h"

// A point or a direction vector. Two-dimensional routines use x and y only.
struct Point3d {
  double x;
  double y;
  double z;
};

// Sixteen doubles, m[row][col].
struct Matrix4d {
  double m[4][4];
};

static_assert(sizeof(Point3d) == 3 * sizeof(double), "Point3d is three doubles");
static_assert(sizeof(Matrix4d) == 16 * sizeof(double), "Matrix4d is sixteen doubles");

// The identity, for routines that want a matrix where no transform is wanted.
extern const Matrix4d UnitMatrix;

// ---- Matrices -------------------------------------------------------------

// All sixteen elements 0 / the identity. A null pointer is returned as is.
Matrix4d* MatrixZero(Matrix4d* m);
Matrix4d* MatrixIdentity(Matrix4d* m);
// Identity with row 3 = -p when sign < 0, +p otherwise (0 counts as positive).
Matrix4d* MatrixTranslate(const Point3d& p, int sign, Matrix4d* out);
// Rotations by an angle in radians about X, Y, Z. A row vector times
// MatrixRotateZ(a) turns by -a (clockwise seen from +Z); likewise for X, Y.
void MatrixRotateX(double angle, Matrix4d* out);
void MatrixRotateY(double angle, Matrix4d* out);
void MatrixRotateZ(double angle, Matrix4d* out);
// Zero matrix with m00 = m11 = m22 = s (or sx, sy, sz) and m33 = 1.
Matrix4d* MatrixScale(double s, Matrix4d* out);
void MatrixScaleXYZ(const Point3d& factors, Matrix4d* out);
// out = a * b; out may be a or b.
void MatrixMultiply(const Matrix4d& a, const Matrix4d& b, Matrix4d* out);
// out = in * m with the translation; in and out may be the same record.
void TransformPoint(const Point3d& in, const Matrix4d& m, Point3d* out);
// Direction transform: the upper-left 3x3 only, no translation. in and out
// may be the same.
void MultiplyPointMatrix(const double in[3], const Matrix4d& m, double out[3]);
void MultiplyPointMatrix(const Point3d& in, const Matrix4d& m, Point3d* out);
// The same two as values.
inline Point3d TransformedPoint(const Point3d& p, const Matrix4d& m) {
  Point3d q;
  TransformPoint(p, m, &q);
  return q;
}
inline Point3d TransformedDirection(const Point3d& d, const Matrix4d& m) {
  Point3d q;
  MultiplyPointMatrix(d, m, &q);
  return q;
}
// Length of the transformed unit X vector: sqrt(m00^2 + m01^2 + m02^2).
double MatrixScaleFactor(const Matrix4d& m);

// Rotation frames built from a direction; the second matrix is the inverse
// (transpose) of the first. A direction whose horizontal length is exactly 0
// gets a fixed frame, so a zero direction still gives a valid rotation.
//   DirectionToRotation: d goes to +X (+Z and the zero vector included).
//   AxisRotationMatrices: d goes to +Y.
//   ViewAxisMatrices: d goes to +Z and world Y stays in the frame's YZ plane.
void DirectionToRotation(const Point3d& direction, Matrix4d* to_x, Matrix4d* from_x);
void AxisRotationMatrices(const Point3d& direction, Matrix4d* to_y, Matrix4d* from_y);
void ViewAxisMatrices(const Point3d& direction, Matrix4d* to_z, Matrix4d* from_z);

// The frame of ViewAxisMatrices(axis) as an object: points into the frame
// (local z along the axis) and back. No translation.
struct AxisViewFrame {
  Matrix4d to_local;
  Matrix4d to_world;
  explicit AxisViewFrame(const Point3d& axis) { ViewAxisMatrices(axis, &to_local, &to_world); }
  Point3d Local(const Point3d& p) const {
    Point3d q;
    TransformPoint(p, to_local, &q);
    return q;
  }
  Point3d World(const Point3d& p) const {
    Point3d q;
    TransformPoint(p, to_world, &q);
    return q;
  }
};
// Frame with the direction on +X and the reference on +Y (or, for the Z
// variant, on +Z). The reference must be a unit vector perpendicular to the
// direction: nothing is normalised, so a longer reference scales the frame's
// Y and Z axes by its length.
void AxisFrameMatrices(const Point3d& direction, const Point3d& reference, Matrix4d* to_frame, Matrix4d* from_frame);
void AxisFrameMatricesZ(const Point3d& direction, const Point3d& reference, Matrix4d* to_frame, Matrix4d* from_frame);
// View transform and its inverse; angles in degrees:
//   M = T(-p) * S(1/s) * Rx(ax) * Ry(ay) * Rz(az) * [mirror z] * T(+q)
// Returns -1 and writes neither matrix when s is exactly 0.
int MakeViewTransform(const Point3d& p, const Point3d& q, double s, double ax, double ay, double az, int mirror,
                      Matrix4d* m, Matrix4d* m_inv);

// ---- Vectors --------------------------------------------------------------

// out = v / |v|; a zero vector gives out = (0, 0, 0) and -1. out may be &v.
int NormalizeVector(const Point3d& v, Point3d* out);
// Unit vector of d x r. When r is parallel to d the result is the Z axis of
// the DirectionToRotation frame of d. Never fails.
void UnitCrossProduct(const Point3d& d, const Point3d& r, Point3d* out);
// Unit vector of b x a; always 0.
int PerpendicularToBoth(const Point3d& a, const Point3d& b, Point3d* out);
double DotProduct(const Point3d& a, const Point3d& b);
// Unit v with y and z exchanged when v is nearly vertical, else the
// horizontal part turned +90 degrees about Z with z kept. Perpendicular to v
// only for horizontal and vertical v. -1 (out untouched) for a zero vector.
int PerpendicularVector(const Point3d& v, Point3d* out);
// (x, y) -> (-y, x); out may be v. The Point3d form leaves out->z as it is.
void PerpendicularVector2D(const double v[2], double out[2]);
void PerpendicularVector2D(const Point3d& v, Point3d* out);
// v turned +90 degrees about the unit axis k (right-hand rule).
void RotateVector90AboutAxis(const Point3d& k, const Point3d& v, Point3d* out);
// Unit normal of (p0 - p1) x (p1 - p2); -1 (out untouched) when two points
// coincide or the three are collinear.
int PlaneNormalFromPoints(const Point3d points[3], Point3d* out);
// 0 when u and v are parallel or opposite (unit vectors equal within 0.001),
// -1 otherwise or when either is null or all its components are within 0.001
// of 0.
int DirectionsParallel(const Point3d& u, const Point3d& v);

// ---- Points ---------------------------------------------------------------

// A record's three-double field as a point, and a point into such a field.
inline Point3d PointFromArray(const double v[3]) { return Point3d{v[0], v[1], v[2]}; }
inline void PointToArray(const Point3d& p, double v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

double GetDistance3D(const Point3d& a, const Point3d& b);
double Distance2D(const Point3d& a, const Point3d& b);
Point3d* MidPoint(const Point3d& a, const Point3d& b, Point3d* out);
// out = (p1 - p0) * t + p0.
void InterpolatePoint(const Point3d& p0, const Point3d& p1, double t, Point3d* out);
void BoundingBoxOfTwoPoints(const Point3d& a, const Point3d& b, Point3d* min, Point3d* max);
// out = b - a.
void VectorBetween(const Point3d& a, const Point3d& b, Point3d* out);
// out = a - b.
Point3d* SubtractPoints(const Point3d& a, const Point3d& b, Point3d* out);
Point3d* AddPoints(const Point3d& a, const Point3d& b, Point3d* out);
// out = v + p.
void OffsetPoint(const Point3d& v, const Point3d& p, Point3d* out);
// out = s * v.
void ScaleVector(const Point3d& v, double s, Point3d* out);
int CopyPoint(const Point3d& src, Point3d* dst);
// Copies x and y only.
Point3d* CopyPoint2D(const Point3d& src, Point3d* dst);
int CopyPointPair(const Point3d& a, const Point3d& b, Point3d* out1, Point3d* out2);
void SwapPoints(Point3d* a, Point3d* b);
// Per axis, p goes to the nearest grid line of the given step counted from
// the origin; an exact half step rounds away from the origin; an axis whose
// step is not above 0 is left as it is.
void SnapToGrid(const Point3d& origin, const Point3d& step, const Point3d& p, Point3d* out);

// ---- Comparisons ----------------------------------------------------------

// 1 when a - b > 0.001, -1 when b - a > 0.001, else 0.
int CompareWithTolerance(double a, double b);
// The same with the tolerance |t|.
int CompareWithGivenTolerance(double a, double b, double t);
// 1 when the points differ by more than |t| (or 0.001) on any axis, else 0.
int PointsDiffer3D(const Point3d& a, const Point3d& b, double t);
int PointsDiffer3DFixed(const Point3d& a, const Point3d& b);
// The same on x and y only.
int PointsDiffer2D(const Point3d& a, const Point3d& b);
int PointsDifferTol2D(const Point3d& a, const Point3d& b, double t);
