#include "geometry/connection_mesh.h"

#include <cmath>

#include "geometry/bend.h"
#include "geometry/connection_rings.h"
#include "geometry/crossing.h"
#include "geometry/curve.h"
#include "geometry/kernel.h"
#include "geometry/meshes.h"
#include "geometry/plane2d.h"
#include "geometry/tessellate.h"
#include "platform/failure.h"

namespace {

constexpr int kMeshMaxStations = kMeshRows;
constexpr int kMaxRingPoints = kMeshStride;
// With the fan closure a ring carries its station point at both ends; a ring
// that would not fit is cut to 176 segments (a multiple of 4, as the
// segment rule gives for a full turn).
constexpr int kFanRingPoints = 177;
// The curve joints' first sampling.
constexpr int kMeshCurveFirstCount = 10;

// The arguments of one build, copied so that they may lie in a mesh that
// the build overwrites.
struct BodyInput {
  Point3d p1, d1, u1;
  double r1;
  Point3d p2, d2;
  double r2;
  double start_angle, end_angle;
  int fan;
  double bend_radius;
  int joint_type;
  double chord;
  const TessellationSettings* tessellation;
  Matrix4d view, inverse_view;
};

// Stations of the centre path: point, direction of travel, and (for the
// curve joints) where the rows of the curve start and how many there are.
struct Stations {
  Point3d point[kMeshMaxStations];
  Point3d dir[kMeshMaxStations];
  int count = 0;
  int curve_first = 0;
  int curve_count = 0;
  Point3d curve_start, curve_end;  // ring centres at the ends of the curve
};

Point3d MeshSum(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d MeshNegated(const Point3d& a) { return {-a.x, -a.y, -a.z}; }

// Straight path: the two ends.
void StraightStations(const BodyInput& in, Stations* st) {
  st->point[0] = in.p1;
  st->dir[0] = in.d1;
  st->point[1] = in.p2;
  st->dir[1] = in.d2;
  st->count = 2;
}

// Corner path: the two ends and the meeting point of their lines, whose
// direction halves the turn. False when the lines do not meet or the turn is
// a U-turn; *cosine is the cosine of half the turn.
bool CornerStations(const BodyInput& in, Stations* st, double* cosine) {
  Point3d x;
  if (LineLineIntersect3D(in.p1, in.d1, in.p2, in.d2, &x) != 0) return false;
  Point3d mid;
  if (NormalizeVector(MeshSum(in.d1, in.d2), &mid) != 0) return false;
  const double c = DotProduct(in.d1, mid);
  if (c == 0.0) return false;
  st->point[0] = in.p1;
  st->dir[0] = in.d1;
  st->point[1] = x;
  st->dir[1] = mid;
  st->point[2] = in.p2;
  st->dir[2] = in.d2;
  st->count = 3;
  *cosine = c;
  return true;
}

// Bend path: the tessellated arc with lead pieces. 1 built, 0 the bend
// solver rejects the ends (straight instead), -1 the arc cannot be
// tessellated.
int BendStations(const BodyInput& in, double radius, const Point3d& k, Stations* st) {
  Point3d centre, t1, t2, x_axis, y_axis;
  double start, end, rise, used;
  if (BendBetweenEnds(in.p1, in.d1, in.p2, in.d2, radius, &centre, &t1, &t2, &start, &end, &x_axis, &y_axis, &rise,
                      &used) != 0) {
    return 0;
  }
  Point3d axis;
  UnitCrossProduct(x_axis, y_axis, &axis);
  Point3d arc[kMeshMaxStations];
  // A bend turns by at most half a turn, so its arc and the two lead rings
  // fit the rows; should they not, the arc is taken more coarsely.
  const int n = TessellateBentBodyWithin(centre, start, end, used, x_axis, axis, rise, in.chord, in.view,
                                         in.inverse_view, *in.tessellation, kMeshMaxStations - 2, arc);
  if (n < 1) return VAMO_FAIL(kKernelFailed);
  const bool lead_in = PointsDiffer3DFixed(arc[0], in.p1) != 0;
  const bool lead_out = PointsDiffer3DFixed(arc[n - 1], in.p2) != 0;
  int s = 0;
  if (lead_in) {
    st->point[s] = in.p1;
    st->dir[s++] = in.d1;
  }
  for (int i = 0; i < n; ++i) {
    Point3d radial;
    SubtractPoints(arc[i], centre, &radial);
    st->point[s] = arc[i];
    UnitCrossProduct(k, radial, &st->dir[s++]);
  }
  if (lead_out) {
    st->point[s] = in.p2;
    st->dir[s++] = in.d2;
  }
  st->count = s;
  return 1;
}

// Curve path from a (leaving along in.d1) to b (arriving along in.d2) into
// the stations from `first` on, leaving `reserved` rows for later stations.
// 1 built, 0 straight instead, -1 the curve cannot be had.
int CurveStations(const BodyInput& in, const Point3d& a, const Point3d& b, int first, int reserved, Stations* st) {
  Point3d* out = st->point + first;
  const int n = CurvePathPoints(a, in.d1, b, in.d2, kMeshCurveFirstCount, in.chord, in.view, in.inverse_view, out,
                                kMeshMaxStations - first - reserved);
  if (n == 0) return 0;
  if (n < 2) return VAMO_FAIL(kKernelFailed);
  Point3d* dir = st->dir + first;
  dir[0] = in.d1;
  for (int i = 1; i < n - 1; ++i) {
    Point3d chord;
    SubtractPoints(out[i], out[i - 1], &chord);
    NormalizeVector(chord, &dir[i]);
  }
  dir[n - 1] = in.d2;
  st->curve_first = first;
  st->curve_count = n;
  st->curve_start = a;
  st->curve_end = b;
  st->count = first + n;
  return 1;
}

// One ring of m points into a row, starting at `offset`. A station whose
// radius is not above 0 gets the station point m times (the apex of a
// cone). False when the ring cannot be placed (a zero direction).
bool ConnectionMeshCircleRing(const Point3d& centre, double a, double b, double radius, const Point3d& axis,
                              const Point3d& normal, int m, Point3d* row) {
  if (!(radius > 0.0)) {
    for (int i = 0; i < m; ++i) row[i] = centre;
    return true;
  }
  return ArcPointsByCount(centre, a, b, radius, axis, normal, m, row) == 0;
}

// The polar angle of the ellipse point with parameter t. The mitre ring's
// point i must be where generator line i of the legs meets the mitre plane,
// which is the point of parameter angle t; the ellipse generator takes polar
// angles, so the angles are handed over as the polar angles of those
// points. The quarter angles are the same in both and go as they are.
double PolarOfParameter(double t, double semi_x, double semi_y) {
  if (t == 0.0 || t == kHalfPi || t == kPi || t == kThreeHalfPi || t == k2Pi) return t;
  return std::atan2(semi_y * std::sin(t), semi_x * std::cos(t));
}

bool MitreRing(const Point3d& centre, double a, double b, double radius, double cosine, const Point3d& axis,
               const Point3d& normal, int m, Point3d* row) {
  if (!(radius > 0.0)) {
    for (int i = 0; i < m; ++i) row[i] = centre;
    return true;
  }
  const double semi_x = std::fabs(radius / cosine);
  double pa = PolarOfParameter(a, semi_x, radius);
  double pb = PolarOfParameter(b, semi_x, radius);
  // A full ring stays a full ring: equal reduced ends make the generator run
  // round the whole ellipse.
  if (CompareWithTolerance(std::fabs(b - a), k2Pi) == 0) pb = pa;
  return EllipseArcPointsByCount(centre, axis, normal, pa, pb, semi_x, radius, m, row) == 0;
}

int BuildRings(const BodyInput& raw, bool with_type6, Point3d* mesh, int* rows, int* columns, int* path_count,
               Point3d* path) {
  BodyInput in = raw;
  // Directions of travel need not be unit; the mitre direction, the half
  // turn and the comparison with the path's first direction want them so.
  NormalizeVector(raw.d1, &in.d1);
  NormalizeVector(raw.d2, &in.d2);
  Point3d k;
  UnitCrossProduct(in.d1, in.d2, &k);

  int type = in.joint_type;
  if (type < 1 || type > 6 || (type == 6 && !with_type6)) type = 1;

  // 1. Stations by joint type.
  Stations st;
  double cosine = 1.0;
  bool lead_in = false, lead_out = false;
  switch (type) {
    case 2:
      if (!CornerStations(in, &st, &cosine)) type = 1;
      break;
    case 3:
    case 4: {
      const int r = BendStations(in, type == 3 ? 0.0 : in.bend_radius, k, &st);
      if (r < 0) return VAMO_FAIL(kKernelFailed);
      if (r == 0) type = 1;
      break;
    }
    case 6: {
      Point3d centre, t1, t2;
      if (FilletByOffsets(in.p1, in.d1, in.p2, in.d2, in.r1, in.r2, &centre, &t1, &t2, nullptr) != 0) {
        // No fillet between these ends: the plain curve between them.
        type = 5;
        break;
      }
      lead_in = PointsDiffer3DFixed(t1, in.p1) != 0;
      lead_out = PointsDiffer3DFixed(t2, in.p2) != 0;
      const int r = CurveStations(in, t1, t2, lead_in ? 1 : 0, lead_out ? 1 : 0, &st);
      if (r < 0) return VAMO_FAIL(kKernelFailed);
      if (r == 0) {
        type = 1;
        break;
      }
      if (lead_in) {
        st.point[0] = in.p1;
        st.dir[0] = in.d1;
      }
      if (lead_out) {
        st.point[st.count] = in.p2;
        st.dir[st.count++] = in.d2;
      }
      break;
    }
    default:
      break;
  }
  if (type == 5) {
    const int r = CurveStations(in, in.p1, in.p2, 0, 0, &st);
    if (r < 0) return VAMO_FAIL(kKernelFailed);
    if (r == 0) type = 1;
  }
  if (type == 1) StraightStations(in, &st);
  const int n = st.count;

  // 2. Section angles, measured from each ring's own angle-0 axis.
  double a = in.start_angle, b = in.end_angle;
  if (PointsDiffer3DFixed(in.d1, st.dir[0]) != 0) {
    a = -in.end_angle;
    b = -in.start_angle;
  }
  Point3d l0;
  UnitCrossProduct(k, st.dir[0], &l0);
  if (PointsDiffer3DFixed(in.u1, l0) == 0) {
    // The reference axis is the rings' own.
  } else if (PointsDiffer3DFixed(in.u1, MeshNegated(l0)) == 0) {
    a += kPi;
    b += kPi;
  } else {
    Matrix4d w, w_inv;
    ViewAxisMatrices(in.d1, &w, &w_inv);
    Point3d u_w, l_w;
    MultiplyPointMatrix(in.u1, w, &u_w);
    MultiplyPointMatrix(l0, w, &l_w);
    const Point3d origin{0.0, 0.0, 0.0};
    const double delta = AngleDifferenceCCW(PointAngle2D(u_w, origin), PointAngle2D(l_w, origin));
    a -= delta;
    b -= delta;
  }

  // 3. Station radii, by station index.
  double radius[kMeshMaxStations];
  const bool same_radius = CompareWithTolerance(in.r1, in.r2) == 0;
  for (int i = 0; i < n; ++i) {
    radius[i] = same_radius ? in.r1 : in.r1 + i * (in.r2 - in.r1) / (n - 1);
  }

  // 4. Ring point count, chosen for the larger end.
  const bool end1 = in.r1 > in.r2;
  Point3d end_point = end1 ? in.p1 : in.p2;
  if (type == 6) end_point = end1 ? st.curve_start : st.curve_end;
  const Point3d& end_dir = end1 ? in.d1 : in.d2;
  Point3d end_axis;
  UnitCrossProduct(k, end_dir, &end_axis);
  int m;
  {
    Point3d scratch[kMaxRingPoints];
    m = TessellateBentBody(end_point, a, b, end1 ? in.r1 : in.r2, end_axis, end_dir, 0.0, in.chord, in.view,
                           in.inverse_view, *in.tessellation, scratch);
  }
  const bool fan = in.fan == 1;
  if (fan && m + 2 > kMaxRingPoints) m = kFanRingPoints;

  // 5. Rings.
  if (m >= 2) {
    const int offset = fan ? 1 : 0;
    auto row = [&](int r) { return MeshPoint(mesh, r, offset); };
    auto axis_at = [&](const Point3d& dir) {
      Point3d l;
      UnitCrossProduct(k, dir, &l);
      return l;
    };
    if (type == 5 || type == 6) {
      const int first = st.curve_first, nc = st.curve_count;
      const Point3d d_first = st.dir[first], d_last = st.dir[first + nc - 1];
      Point3d ring_a[kMaxRingPoints], ring_b[kMaxRingPoints];
      if (!ConnectionMeshCircleRing(st.curve_start, a, b, in.r1, axis_at(in.d1), in.d1, m, ring_a) ||
          !ConnectionMeshCircleRing(st.curve_end, a, b, in.r2, axis_at(in.d2), in.d2, m, ring_b)) {
        return VAMO_FAIL(kKernelFailed);
      }
      for (int i = 0; i < m; ++i) {
        Point3d line[kMeshMaxStations], dirs[kMeshMaxStations];
        if (GeneratorLineCurve(ring_a[i], d_first, st.curve_start, ring_b[i], d_last, st.curve_end, nc, line, dirs) <
            1) {
          return VAMO_FAIL(kKernelFailed);
        }
        for (int j = 0; j < nc; ++j) row(first + j)[i] = line[j];
      }
      if (lead_in && !ConnectionMeshCircleRing(in.p1, a, b, in.r1, axis_at(in.d1), in.d1, m, row(0))) {
        return VAMO_FAIL(kKernelFailed);
      }
      if (lead_out && !ConnectionMeshCircleRing(in.p2, a, b, in.r2, axis_at(in.d2), in.d2, m, row(n - 1))) {
        return VAMO_FAIL(kKernelFailed);
      }
    } else {
      for (int s = 0; s < n; ++s) {
        const bool ok =
            type == 2 && s == 1
                ? MitreRing(st.point[s], a, b, radius[s], cosine, axis_at(st.dir[s]), st.dir[s], m, row(s))
                : ConnectionMeshCircleRing(st.point[s], a, b, radius[s], axis_at(st.dir[s]), st.dir[s], m, row(s));
        if (!ok) return VAMO_FAIL(kKernelFailed);
      }
    }
    // 6. Fan closure: every ring runs from its station point round to it.
    if (fan) {
      for (int s = 0; s < n; ++s) {
        *MeshPoint(mesh, s, 0) = st.point[s];
        *MeshPoint(mesh, s, m + 1) = st.point[s];
      }
    }
  }

  // 7. Results.
  *rows = n;
  *columns = m < 2 ? -1 : (fan ? m + 2 : m);
  if (path_count != nullptr) {
    *path_count = n;
    for (int s = 0; s < n; ++s) path[s] = st.point[s];
  }
  return 0;
}

BodyInput MakeInput(const Point3d& p1, const Point3d& d1, const Point3d& u1, double r1, const Point3d& p2,
                    const Point3d& d2, double r2, double start_angle, double end_angle, int fan, double bend_radius,
                    int joint_type, double chord, const TessellationSettings& tessellation, const Matrix4d& view,
                    const Matrix4d& inverse_view) {
  BodyInput in;
  in.p1 = p1;
  in.d1 = d1;
  in.u1 = u1;
  in.r1 = r1;
  in.p2 = p2;
  in.d2 = d2;
  in.r2 = r2;
  in.start_angle = start_angle;
  in.end_angle = end_angle;
  in.fan = fan;
  in.bend_radius = bend_radius;
  in.joint_type = joint_type;
  in.chord = chord;
  in.tessellation = &tessellation;
  in.view = view;
  in.inverse_view = inverse_view;
  return in;
}

}  // namespace

int BuildConnectionRings(const Point3d& p1, const Point3d& d1, const Point3d& u1, double r1, const Point3d& p2,
                         const Point3d& d2, const Point3d& /*u2*/, double r2, double start_angle, double end_angle,
                         int fan, double bend_radius, int joint_type, double chord,
                         const TessellationSettings& tessellation, const Matrix4d& view, const Matrix4d& inverse_view,
                         Point3d* mesh, int* rows, int* columns, int* path_count, Point3d path[182]) {
  const BodyInput in = MakeInput(p1, d1, u1, r1, p2, d2, r2, start_angle, end_angle, fan, bend_radius, joint_type,
                                 chord, tessellation, view, inverse_view);
  return BuildRings(in, true, mesh, rows, columns, path_count, path);
}

int BuildConnectionRingsNoPath(const Point3d& p1, const Point3d& d1, const Point3d& u1, double r1, const Point3d& p2,
                               const Point3d& d2, const Point3d& /*u2*/, double r2, double start_angle,
                               double end_angle, int fan, double bend_radius, int joint_type, double chord,
                               const TessellationSettings& tessellation, const Matrix4d& view,
                               const Matrix4d& inverse_view, Point3d* mesh, int* rows, int* columns) {
  const BodyInput in = MakeInput(p1, d1, u1, r1, p2, d2, r2, start_angle, end_angle, fan, bend_radius, joint_type,
                                 chord, tessellation, view, inverse_view);
  return BuildRings(in, false, mesh, rows, columns, nullptr, nullptr);
}

int ConnectionBodyMesh(const Point3d& p1, const Point3d& d1, const Point3d& u1, double r1, const Point3d& p2,
                       const Point3d& d2, const Point3d& /*u2*/, double r2, double start_angle, double end_angle,
                       int fan, double bend_radius, int joint_type, double chord,
                       const TessellationSettings& tessellation, const Matrix4d& view, const Matrix4d& inverse_view,
                       Point3d* out_mesh, int* column_count, int rows_per_line[182], int* path_count, Point3d path[182],
                       int* corner_path_count, Point3d corner_path[182]) {
  const BodyInput in = MakeInput(p1, d1, u1, r1, p2, d2, r2, start_angle, end_angle, fan, bend_radius, joint_type,
                                 chord, tessellation, view, inverse_view);
  *column_count = 0;
  *path_count = 0;
  *corner_path_count = 0;

  int rows = 0, columns = 0;
  const int status = BuildRings(in, true, SectionMesh, &rows, &columns, path_count, path);
  if (status != 0) return status;

  if (!((joint_type == 3 || joint_type == 4) && rows != 2)) {
    for (int i = 0; i < columns; ++i) {
      for (int r = 0; r < rows; ++r) *MeshPoint(out_mesh, r, i) = *MeshPoint(SectionMesh, r, i);
      rows_per_line[i] = rows;
    }
    *column_count = columns;
    return 0;
  }

  // Tight-bend pass: where the inner side of the bend folds over (the bend
  // radius below the section radius), the first and last pieces of a
  // generator line cross; that line becomes a sharp corner at the crossing,
  // its ends taken from the corner form of the body.
  BodyInput corner = in;
  corner.joint_type = 2;
  corner.bend_radius = 0.0;
  int corner_rows = 0, corner_columns = 0;
  if (BuildRings(corner, true, CornerMesh, &corner_rows, &corner_columns, corner_path_count, corner_path) != 0) {
    *path_count = 0;
    *corner_path_count = 0;
    return VAMO_FAIL(kKernelFailed);
  }
  // The corner falls back to the straight form when the end lines do not
  // meet; its last ring is then row 1.
  const int corner_last = corner_rows - 1;

  Point3d normal;
  UnitCrossProduct(in.d1, in.d2, &normal);
  Matrix4d w, w_inv;
  ViewAxisMatrices(normal, &w, &w_inv);
  for (int i = 0; i < columns; ++i) {
    Point3d a, b, e, f;
    MultiplyPointMatrix(*MeshPoint(SectionMesh, 0, i), w, &a);
    MultiplyPointMatrix(*MeshPoint(SectionMesh, 1, i), w, &b);
    MultiplyPointMatrix(*MeshPoint(SectionMesh, rows - 2, i), w, &e);
    MultiplyPointMatrix(*MeshPoint(SectionMesh, rows - 1, i), w, &f);
    Point3d x;
    if (IntersectLineLine2D(a, b, f, e, &x) != 0) {
      *MeshPoint(out_mesh, 0, i) = *MeshPoint(CornerMesh, 0, i);
      *MeshPoint(out_mesh, 1, i) = *MeshPoint(CornerMesh, corner_last, i);
      rows_per_line[i] = 2;
    } else if (PointOnSegment2D(a, b, x) == 0 || PointOnSegment2D(f, e, x) == 0) {
      *MeshPoint(out_mesh, 0, i) = *MeshPoint(CornerMesh, 0, i);
      MultiplyPointMatrix(Point3d{x.x, x.y, a.z}, w_inv, MeshPoint(out_mesh, 1, i));
      *MeshPoint(out_mesh, 2, i) = *MeshPoint(CornerMesh, corner_last, i);
      rows_per_line[i] = 3;
    } else {
      for (int r = 0; r < rows; ++r) *MeshPoint(out_mesh, r, i) = *MeshPoint(SectionMesh, r, i);
      rows_per_line[i] = rows;
    }
  }
  *column_count = columns;
  return 0;
}

void ConnectionBodyViewMesh(const Point3d& p1, const Point3d& d1, double r1, const Point3d& p2, const Point3d& d2,
                            double r2, double bend_radius, int joint_type, double chord,
                            const TessellationSettings& tessellation, const Matrix4d& view,
                            const Matrix4d& inverse_view, Point3d* out_mesh, int* column_count, int rows_per_line[182],
                            int* path_count, Point3d path[182], int* corner_path_count, Point3d corner_path[182]) {
  // Each end's angle 0 lies across its direction as seen in the view; an
  // end seen along its axis takes the view's X axis.
  Point3d u[2];
  const Point3d* dirs[2] = {&d1, &d2};
  for (int e = 0; e < 2; ++e) {
    Point3d v;
    MultiplyPointMatrix(*dirs[e], view, &v);
    Point3d across{1.0, 0.0, 0.0};
    if (PerpendicularOffset2D(v, 1.0, &across) != 0) across = Point3d{1.0, 0.0, 0.0};
    across.z = 0.0;
    Point3d back;
    MultiplyPointMatrix(across, inverse_view, &back);
    NormalizeVector(back, &u[e]);
  }
  ConnectionBodyMesh(p1, d1, u[0], r1, p2, d2, u[1], r2, 0.0, k2Pi, 0, bend_radius, joint_type, chord, tessellation,
                     view, inverse_view, out_mesh, column_count, rows_per_line, path_count, path, corner_path_count,
                     corner_path);
}
