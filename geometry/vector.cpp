/*
 * Supplies the vector and 4x4 matrix arithmetic that the rest of the geometry code is built from,
 * with points as row vectors multiplied from the left. The direction-based frames all end in
 * SetRotationPair, which hands out a rotation with its transpose as the inverse, and cross
 * products and reference frames are in turn derived from DirectionToRotation. No mutable state is
 * shared, so calls depend on their arguments alone. Many routines read their inputs into locals or
 * build the result aside before storing it, which lets an output be the same record as an input;
 * keep that order when editing. Null and parallel tests come in two kinds, an exact 0.0 before a
 * division and kLengthTolerance for geometric decisions.
 */
#include "geometry/vector.h"

#include <cmath>

#include "geometry/kernel.h"

// Constant-initialised, so it is valid before any static constructor runs.
constinit const Matrix4d UnitMatrix = {
    {{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}}};

namespace {

// Writes the 3x3 rotation r into m (identity elsewhere) and its transpose
// into t: every rotation frame below hands out the pair.
void SetRotationPair(const double r[3][3], Matrix4d* m, Matrix4d* t) {
  // Filling both with the identity first leaves row 3 at zero translation, so TransformPoint with
  // either matrix is a pure rotation.
  MatrixIdentity(m);
  MatrixIdentity(t);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      m->m[i][j] = r[i][j];
      // The transpose inverts r only while its rows are orthonormal, which each caller has to
      // ensure. m and t must be different matrices, or the two writes overwrite each other.
      t->m[j][i] = r[i][j];
    }
  }
}

// The fixed frame of a direction whose horizontal length is exactly 0: the
// identity with the two entries (i, i) and (j, j) cleared, m[i][j] = s and
// m[j][i] = -s; the inverse is its transpose.
void SetQuarterTurnPair(int i, int j, double s, Matrix4d* m, Matrix4d* t) {
  double r[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
  r[i][i] = 0.0;
  r[j][j] = 0.0;
  // Row i is the image of unit axis i, so that axis lands on s times axis j. With i = 2, j = 0, s
  // = 1, the point (0, 0, 1) becomes (1, 0, 0); with s = -1 it is (0, 0, -1) that becomes (1, 0,
  // 0).
  r[i][j] = s;
  r[j][i] = -s;
  SetRotationPair(r, m, t);
}

// toFrame = toX * a and fromFrame = transpose(a) * fromX.
void ComposeFrame(const Matrix4d& to_x, const Matrix4d& from_x, const Matrix4d& a, Matrix4d* to_frame,
                  Matrix4d* from_frame) {
  // Undoing a product reverses its order: a is undone first, then to_x. The transpose stands in
  // for the inverse of a, which holds when a is a pure rotation.
  Matrix4d at;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) at.m[i][j] = a.m[j][i];
  }
  MatrixMultiply(to_x, a, to_frame);
  MatrixMultiply(at, from_x, from_frame);
}

// The bound is inclusive and applies to one component, so what it means depends on whether the
// caller passes a normalised or a raw vector.
bool VectorNearZero(double v) { return std::fabs(v) <= kLengthTolerance; }

}  // namespace

// ---- Matrices -------------------------------------------------------------

Matrix4d* MatrixZero(Matrix4d* m) {
  if (m == nullptr) return m;
  for (auto& row : m->m) {
    for (double& e : row) e = 0.0;
  }
  return m;
}

Matrix4d* MatrixIdentity(Matrix4d* m) {
  if (m == nullptr) return m;
  MatrixZero(m);
  m->m[0][0] = m->m[1][1] = m->m[2][2] = m->m[3][3] = 1.0;
  return m;
}

Matrix4d* MatrixTranslate(const Point3d& p, int sign, Matrix4d* out) {
  const double f = sign < 0 ? -1.0 : 1.0;
  // Taken before the matrix is filled, so p may lie inside the storage of out.
  const double x = p.x * f, y = p.y * f, z = p.z * f;
  MatrixIdentity(out);
  out->m[3][0] = x;
  out->m[3][1] = y;
  out->m[3][2] = z;
  return out;
}

void MatrixRotateX(double angle, Matrix4d* out) {
  const double c = std::cos(angle), s = std::sin(angle);
  MatrixIdentity(out);
  out->m[1][1] = c;
  out->m[1][2] = -s;
  out->m[2][1] = s;
  out->m[2][2] = c;
}

void MatrixRotateY(double angle, Matrix4d* out) {
  const double c = std::cos(angle), s = std::sin(angle);
  MatrixIdentity(out);
  out->m[0][0] = c;
  out->m[0][2] = s;
  out->m[2][0] = -s;
  out->m[2][2] = c;
}

// For an angle of pi/2 row 0 becomes (0, -1, 0), so the point (1, 0, 0) goes to (0, -1, 0).
// MakeViewTransform relies on the negated angle giving the exact inverse of this matrix.
void MatrixRotateZ(double angle, Matrix4d* out) {
  const double c = std::cos(angle), s = std::sin(angle);
  MatrixIdentity(out);
  out->m[0][0] = c;
  out->m[0][1] = -s;
  out->m[1][0] = s;
  out->m[1][1] = c;
}

Matrix4d* MatrixScale(double s, Matrix4d* out) {
  MatrixZero(out);
  out->m[0][0] = out->m[1][1] = out->m[2][2] = s;
  out->m[3][3] = 1.0;
  return out;
}

void MatrixScaleXYZ(const Point3d& factors, Matrix4d* out) {
  const Point3d f = factors;
  MatrixZero(out);
  out->m[0][0] = f.x;
  out->m[1][1] = f.y;
  out->m[2][2] = f.z;
  out->m[3][3] = 1.0;
}

// The product is collected in r because each row of the result needs whole rows and columns of the
// inputs. Writing straight into out would feed overwritten elements into later sums when out is a
// or b, as MakeViewTransform does throughout.
void MatrixMultiply(const Matrix4d& a, const Matrix4d& b, Matrix4d* out) {
  Matrix4d r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
  }
  *out = r;
}

void TransformPoint(const Point3d& in, const Matrix4d& m, Point3d* out) {
  const double x = in.x, y = in.y, z = in.z;
  out->x = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
  out->y = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
  out->z = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
}

void MultiplyPointMatrix(const double in[3], const Matrix4d& m, double out[3]) {
  const double x = in[0], y = in[1], z = in[2];
  out[0] = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0];
  out[1] = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1];
  out[2] = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2];
}

void MultiplyPointMatrix(const Point3d& in, const Matrix4d& m, Point3d* out) {
  const double x = in.x, y = in.y, z = in.z;
  out->x = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0];
  out->y = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1];
  out->z = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2];
}

// Looks at row 0 alone, so it stands for the whole matrix only when the scale is uniform: factors
// (2, 3, 4) give 2. Rotation and mirroring do not affect it, and a view transform made with s = 4
// gives 0.25.
double MatrixScaleFactor(const Matrix4d& m) {
  return std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2]);
}

void DirectionToRotation(const Point3d& d, Matrix4d* to_x, Matrix4d* from_x) {
  const double x = d.x, y = d.y, z = d.z;
  const double h = std::sqrt(x * x + y * y);
  if (h == 0.0) {
    // Along +Z: +Z goes to +X. Along -Z or null: -Z goes to +X.
    SetQuarterTurnPair(2, 0, z > 0.0 ? 1.0 : -1.0, to_x, from_x);
    return;
  }
  // Here h is above 0, so both divisions are defined. a and b are the cosine and sine of the
  // heading in the XY plane, g and e those of the rise above it. For d = (3, 4, 12), h = 5 and len
  // = 13, and d maps to (13, 0, 0): the direction reaches +X and its length is kept. The zero in
  // the last row keeps the frame's Y axis horizontal.
  const double len = std::sqrt(x * x + y * y + z * z);
  const double a = x / h, b = y / h, g = h / len, e = z / len;
  const double r[3][3] = {{g * a, -b, -e * a}, {g * b, a, -e * b}, {e, 0.0, g}};
  SetRotationPair(r, to_x, from_x);
}

void AxisRotationMatrices(const Point3d& d, Matrix4d* to_y, Matrix4d* from_y) {
  const double x = d.x, y = d.y, z = d.z;
  const double h = std::sqrt(x * x + y * y);
  if (h == 0.0) {
    // +Z goes to +Y; so does -Z (and the null vector, taken as -Z).
    SetQuarterTurnPair(2, 1, z > 0.0 ? 1.0 : -1.0, to_y, from_y);
    return;
  }
  const double len = std::sqrt(x * x + y * y + z * z);
  // Same angles as in DirectionToRotation, with the columns arranged so that d comes out as (0,
  // len, 0). World Z gets no X component in this frame and a positive Z component.
  const double a = x / h, b = y / h, g = h / len, e = z / len;
  const double r[3][3] = {{b, g * a, -e * a}, {-a, g * b, -e * b}, {0.0, e, g}};
  SetRotationPair(r, to_y, from_y);
}

void ViewAxisMatrices(const Point3d& d, Matrix4d* to_z, Matrix4d* from_z) {
  const double x = d.x, y = d.y, z = d.z;
  // The horizontal plane is XZ here, unlike the two frames above, so the special case is a
  // direction along Y.
  const double h = std::sqrt(x * x + z * z);
  if (h == 0.0) {
    // +Y goes to +Z; so does -Y (and the null vector, taken as -Y).
    SetQuarterTurnPair(1, 2, y > 0.0 ? 1.0 : -1.0, to_z, from_z);
    return;
  }
  const double len = std::sqrt(x * x + y * y + z * z);
  // Since c is above 0, world Y keeps a positive Y component in the frame, so a view along d stays
  // upright.
  const double a = x / h, b = z / h, c = h / len, e = y / len;
  const double r[3][3] = {{b, -e * a, c * a}, {0.0, c, e}, {-a, -e * b, c * b}};
  SetRotationPair(r, to_z, from_z);
}

void AxisFrameMatrices(const Point3d& direction, const Point3d& reference, Matrix4d* to_frame, Matrix4d* from_frame) {
  Matrix4d to_x, from_x, a;
  DirectionToRotation(direction, &to_x, &from_x);
  Point3d r;
  // With the direction on +X, the reference lies in the YZ plane and its y and z serve as cosine
  // and sine of the remaining turn about X. Any part of the reference along the direction ends up
  // in r.x, which is not used.
  TransformPoint(reference, to_x, &r);
  MatrixIdentity(&a);
  // This block takes (0, r.y, r.z) to (0, r.y^2 + r.z^2, 0), which is +Y at length 1 for a unit
  // reference. A reference of length 2 would land at 4, and from_frame would no longer be the
  // inverse.
  a.m[1][1] = r.y;
  a.m[1][2] = -r.z;
  a.m[2][1] = r.z;
  a.m[2][2] = r.y;
  ComposeFrame(to_x, from_x, a, to_frame, from_frame);
}

void AxisFrameMatricesZ(const Point3d& direction, const Point3d& reference, Matrix4d* to_frame, Matrix4d* from_frame) {
  Matrix4d to_x, from_x, a;
  DirectionToRotation(direction, &to_x, &from_x);
  Point3d r;
  TransformPoint(reference, to_x, &r);
  MatrixIdentity(&a);
  // The turn differs from AxisFrameMatrices by a quarter: (0, r.y, r.z) goes to (0, 0, r.y^2 +
  // r.z^2), so the reference lands on +Z.
  a.m[1][1] = r.z;
  a.m[1][2] = r.y;
  a.m[2][1] = -r.y;
  a.m[2][2] = r.z;
  ComposeFrame(to_x, from_x, a, to_frame, from_frame);
}

int MakeViewTransform(const Point3d& p, const Point3d& q, double s, double ax, double ay, double az, int mirror,
                      Matrix4d* m, Matrix4d* m_inv) {
  // Tested before anything is written, since the forward matrix divides by s.
  if (s == 0.0) return -1;
  const double rx = DegToRad(ax), ry = DegToRad(ay), rz = DegToRad(az);
  const double nx = -DegToRad(ax), ny = -DegToRad(ay), nz = -DegToRad(az);
  Matrix4d flip;
  MatrixIdentity(&flip);
  flip.m[2][2] = -1.0;

  // Each factor goes on the right of the running product, in the order in
  // which the transforms act.
  Matrix4d f, fwd, inv;
  // Example without angles or mirror: p = (10, 0, 0), q = (1, 0, 0) and s = 2 take x = 14 to 4,
  // then 2, then 3.
  MatrixTranslate(p, -1, &fwd);
  MatrixMultiply(fwd, *MatrixScale(1.0 / s, &f), &fwd);
  MatrixRotateX(rx, &f);
  MatrixMultiply(fwd, f, &fwd);
  MatrixRotateY(ry, &f);
  MatrixMultiply(fwd, f, &fwd);
  MatrixRotateZ(rz, &f);
  MatrixMultiply(fwd, f, &fwd);
  if (mirror != 0) MatrixMultiply(fwd, flip, &fwd);
  MatrixMultiply(fwd, *MatrixTranslate(q, 1, &f), &fwd);

  // The inverse applies the opposite factors in reverse order, so a factor added to the forward
  // chain needs its counterpart at the mirrored place here. The flip is its own inverse and is
  // used unchanged. In the example above, x = 3 goes to 2, then 4, then 14.
  MatrixTranslate(q, -1, &inv);
  if (mirror != 0) MatrixMultiply(inv, flip, &inv);
  MatrixRotateZ(nz, &f);
  MatrixMultiply(inv, f, &inv);
  MatrixRotateY(ny, &f);
  MatrixMultiply(inv, f, &inv);
  MatrixRotateX(nx, &f);
  MatrixMultiply(inv, f, &inv);
  MatrixMultiply(inv, *MatrixScale(s, &f), &inv);
  MatrixMultiply(inv, *MatrixTranslate(p, 1, &f), &inv);

  *m = fwd;
  *m_inv = inv;
  return 0;
}

// ---- Vectors --------------------------------------------------------------

int NormalizeVector(const Point3d& v, Point3d* out) {
  const double x = v.x, y = v.y, z = v.z;
  const double len = std::sqrt(x * x + y * y + z * z);
  // The squares of extremely small components, such as 1e-200, underflow to 0, so such a vector is
  // also reported as null. Unlike most failures here, this one does write out.
  if (len == 0.0) {
    *out = {0.0, 0.0, 0.0};
    return -1;
  }
  *out = {x / len, y / len, z / len};
  return 0;
}

// Turns d onto +X, where the cross product with r is simply (0, -rr.z, rr.y), then rotates that
// back. The lengths of d and r drop out, so neither needs to be normalised.
void UnitCrossProduct(const Point3d& d, const Point3d& r, Point3d* out) {
  Matrix4d to_x, from_x, turn;
  DirectionToRotation(d, &to_x, &from_x);
  Point3d rr;
  TransformPoint(r, to_x, &rr);
  const double f = std::sqrt(rr.y * rr.y + rr.z * rr.z);
  MatrixIdentity(&turn);
  // When r is parallel to d or null there is no turn to derive, and the identity left in place
  // selects the frame's own Z axis.
  if (f != 0.0) {
    turn.m[1][1] = rr.y / f;
    turn.m[1][2] = rr.z / f;
    turn.m[2][1] = -rr.z / f;
    turn.m[2][2] = rr.y / f;
  }
  MatrixMultiply(turn, from_x, &turn);
  // Transforming +Z picks out row 2 of the combined matrix: the unit cross product, expressed in
  // world coordinates.
  TransformPoint(Point3d{0.0, 0.0, 1.0}, turn, out);
}

// The arguments are swapped on the way in, so the sign is that of b x a: a = +X with b = +Y gives
// -Z.
int PerpendicularToBoth(const Point3d& a, const Point3d& b, Point3d* out) {
  UnitCrossProduct(b, a, out);
  return 0;
}

double DotProduct(const Point3d& a, const Point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

int PerpendicularVector(const Point3d& v, Point3d* out) {
  Point3d u;
  if (NormalizeVector(v, &u) != 0) return -1;
  // Tested on the unit vector, so the choice depends on direction and not on the length of v.
  if (VectorNearZero(u.x) && VectorNearZero(u.y)) {
    *out = {u.x, u.z, u.y};
  } else {
    *out = {-u.y, u.x, u.z};
  }
  return 0;
}

void PerpendicularVector2D(const double v[2], double out[2]) {
  const double x = v[0], y = v[1];
  out[0] = -y;
  out[1] = x;
}

void PerpendicularVector2D(const Point3d& v, Point3d* out) {
  const double x = v.x, y = v.y;
  out->x = -y;
  out->y = x;
}

void RotateVector90AboutAxis(const Point3d& k, const Point3d& v, Point3d* out) {
  // Rodrigues' rotation with cosine 0 and sine 1 leaves k x v + k (k . v): the part along k stays
  // and the rest turns. For k = +Z, (1, 0, 5) becomes (0, 1, 5). A k that is not of unit length
  // distorts both terms.
  const double kv = DotProduct(k, v);
  const Point3d r = {k.y * v.z - k.z * v.y + k.x * kv, k.z * v.x - k.x * v.z + k.y * kv,
                     k.x * v.y - k.y * v.x + k.z * kv};
  *out = r;
}

int PlaneNormalFromPoints(const Point3d points[3], Point3d* out) {
  Point3d u, w;
  SubtractPoints(points[0], points[1], &u);
  SubtractPoints(points[1], points[2], &w);
  // Normalising first means DirectionsParallel receives unit vectors, so very short edges are not
  // rejected there for their size.
  if (NormalizeVector(u, &u) != 0 || NormalizeVector(w, &w) != 0) return -1;
  // A result of 0 means parallel, hence the failure. This also catches the first and third points
  // coinciding, because the two edges are then opposite.
  if (DirectionsParallel(u, w) == 0) return -1;
  // Points (0, 0, 0), (1, 0, 0), (1, 1, 0) give +Z: the normal faces the side from which the
  // points run counter-clockwise.
  UnitCrossProduct(u, w, out);
  return 0;
}

int DirectionsParallel(const Point3d& u, const Point3d& v) {
  Point3d a, b;
  if (NormalizeVector(u, &a) != 0 || NormalizeVector(v, &b) != 0) return -1;
  // Measured on the raw vectors: (0.0005, 0, 0) has a usable direction but counts as null here.
  if (VectorNearZero(u.x) && VectorNearZero(u.y) && VectorNearZero(u.z)) return -1;
  if (VectorNearZero(v.x) && VectorNearZero(v.y) && VectorNearZero(v.z)) return -1;
  if (VectorNearZero(a.x - b.x) && VectorNearZero(a.y - b.y) && VectorNearZero(a.z - b.z)) return 0;
  // Opposite unit vectors cancel, so their sum is tested in place of their difference.
  if (VectorNearZero(-a.x - b.x) && VectorNearZero(-a.y - b.y) && VectorNearZero(-a.z - b.z)) return 0;
  return -1;
}

// ---- Points ---------------------------------------------------------------

double GetDistance3D(const Point3d& a, const Point3d& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double Distance2D(const Point3d& a, const Point3d& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

Point3d* MidPoint(const Point3d& a, const Point3d& b, Point3d* out) {
  *out = {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5};
  return out;
}

// t is not clamped, so values outside 0 to 1 extrapolate along the line. At t = 1 rounding can
// leave the result slightly off p1, so copy the end point where an exact match matters.
void InterpolatePoint(const Point3d& p0, const Point3d& p1, double t, Point3d* out) {
  *out = {(p1.x - p0.x) * t + p0.x, (p1.y - p0.y) * t + p0.y, (p1.z - p0.z) * t + p0.z};
}

void BoundingBoxOfTwoPoints(const Point3d& a, const Point3d& b, Point3d* min, Point3d* max) {
  // Both corners are complete before either is stored, so min and max may point at a and b.
  const Point3d lo = {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
  const Point3d hi = {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
  *min = lo;
  *max = hi;
}

void VectorBetween(const Point3d& a, const Point3d& b, Point3d* out) { *out = {b.x - a.x, b.y - a.y, b.z - a.z}; }

Point3d* SubtractPoints(const Point3d& a, const Point3d& b, Point3d* out) {
  *out = {a.x - b.x, a.y - b.y, a.z - b.z};
  return out;
}

Point3d* AddPoints(const Point3d& a, const Point3d& b, Point3d* out) {
  *out = {a.x + b.x, a.y + b.y, a.z + b.z};
  return out;
}

void OffsetPoint(const Point3d& v, const Point3d& p, Point3d* out) { *out = {v.x + p.x, v.y + p.y, v.z + p.z}; }

void ScaleVector(const Point3d& v, double s, Point3d* out) { *out = {s * v.x, s * v.y, s * v.z}; }

int CopyPoint(const Point3d& src, Point3d* dst) {
  *dst = src;
  return 0;
}

Point3d* CopyPoint2D(const Point3d& src, Point3d* dst) {
  const double x = src.x, y = src.y;
  dst->x = x;
  dst->y = y;
  return dst;
}

int CopyPointPair(const Point3d& a, const Point3d& b, Point3d* out1, Point3d* out2) {
  // Copying both first allows crossed outputs, where out1 is b and out2 is a.
  const Point3d first = a, second = b;
  *out1 = first;
  *out2 = second;
  return 0;
}

void SwapPoints(Point3d* a, Point3d* b) {
  const Point3d t = *a;
  *a = *b;
  *b = t;
}

namespace {

double SnapAxis(double o, double s, double p) {
  if (s <= 0.0) return p;
  // Giving k the sign of p - o makes the quotient below non-negative, so truncation rounds down on
  // both sides of the origin. With o = 0 and s = 10, 15 gives 20 / 10 = 2 and snaps to 20, -15
  // gives -20 / -10 = 2 and snaps to -20, and -14 gives 1.9, cut to 1, and snaps to -10.
  const double k = (p - o) < 0.0 ? -s : s;
  return std::trunc((p - o + k / 2.0) / k) * k + o;
}

}  // namespace

void SnapToGrid(const Point3d& origin, const Point3d& step, const Point3d& p, Point3d* out) {
  *out = {SnapAxis(origin.x, step.x, p.x), SnapAxis(origin.y, step.y, p.y), SnapAxis(origin.z, step.z, p.z)};
}

// ---- Comparisons ----------------------------------------------------------

int CompareWithTolerance(double a, double b) { return CompareWithGivenTolerance(a, b, kLengthTolerance); }

int CompareWithGivenTolerance(double a, double b, double t) {
  // A negative tolerance works like its absolute value. If a or b is NaN, both tests below are
  // false and the result is 0.
  const double tol = std::fabs(t);
  if (a - b > tol) return 1;
  if (b - a > tol) return -1;
  return 0;
}

int PointsDiffer3D(const Point3d& a, const Point3d& b, double t) {
  const double tol = std::fabs(t);
  // Each axis is judged by itself, not by distance: with a tolerance of 0.001, points 0.0009 apart
  // on all three axes count as equal although they lie about 0.0016 apart.
  return (std::fabs(a.x - b.x) > tol || std::fabs(a.y - b.y) > tol || std::fabs(a.z - b.z) > tol) ? 1 : 0;
}

int PointsDiffer3DFixed(const Point3d& a, const Point3d& b) { return PointsDiffer3D(a, b, kLengthTolerance); }

int PointsDiffer2D(const Point3d& a, const Point3d& b) { return PointsDifferTol2D(a, b, kLengthTolerance); }

int PointsDifferTol2D(const Point3d& a, const Point3d& b, double t) {
  const double tol = std::fabs(t);
  return (std::fabs(a.x - b.x) > tol || std::fabs(a.y - b.y) > tol) ? 1 : 0;
}
