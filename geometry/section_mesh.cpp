#include "geometry/section_mesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "geometry/bend.h"
#include "geometry/crossing.h"
#include "geometry/curve.h"
#include "geometry/kernel.h"
#include "geometry/meshes.h"
#include "geometry/plane2d.h"
#include "platform/failure.h"

namespace {

// Stations of a path: a mesh holds one ring per station.
constexpr int kSectionMaxStations = kMeshRows;
// Points of one ring before the fan closure adds its two station points.
constexpr int RingCapacity(int fan) { return fan == 1 ? kMeshStride - 2 : kMeshStride; }

// The counter-clockwise sweep from start to end: end + 2pi when start > end.
double Sweep(double start, double end) { return (start > end ? end + k2Pi : end) - start; }

// The number of inner steps n of an arc sampled at n + 2 points, at most
// cap points: trunc(sweep / step), cut to cap - 2 (the arc then takes
// cap - 1 equal steps, each wider than step). False for a step not above 0
// or a sweep that is negative or not a number.
bool InnerSteps(double sweep, double step, int cap, int* n) {
  if (!(step > 0.0) || !(sweep >= 0.0)) return false;
  const double q = sweep / step;
  *n = q >= cap - 2 ? cap - 2 : static_cast<int>(q);
  return true;
}

int HelixArcPointsCapped(const Point3d& centre, const Point3d& u, const Point3d& v, double start, double end,
                         double radius, double rise, double step, int cap, Point3d* points, Point3d* directions) {
  Point3d un, vn;
  if (NormalizeVector(u, &un) != 0 || NormalizeVector(v, &vn) != 0) return VAMO_FAIL(kKernelFailed);
  if (DirectionsParallel(un, vn) == 0) return VAMO_FAIL(kKernelFailed);
  const double sweep = Sweep(start, end);
  int n;
  if (!InnerSteps(sweep, step, cap, &n)) return VAMO_FAIL(kKernelFailed);
  Point3d axis;
  UnitCrossProduct(un, vn, &axis);
  Matrix4d to_frame, from_frame;
  ViewAxisMatrices(axis, &to_frame, &from_frame);
  Point3d c;
  TransformPoint(centre, to_frame, &c);
  for (int i = 0; i <= n + 1; ++i) {
    const double t = start + i * sweep / (n + 1);
    const Point3d f = {c.x + radius * std::cos(t), c.y + radius * std::sin(t), c.z + i * rise / (n + 1)};
    TransformPoint(f, from_frame, &points[i]);
    Point3d radial;
    VectorBetween(centre, points[i], &radial);
    UnitCrossProduct(axis, radial, &directions[i]);
  }
  return n + 2;
}

int EllipseArcPointsCapped(const Point3d& centre, const Point3d& reference, const Point3d& axis, double start,
                           double end, double a, double b, double rotation, double rise, double step, int cap,
                           Point3d* points) {
  Point3d x, y, z;
  if (NormalizeVector(reference, &x) != 0) return VAMO_FAIL(kKernelFailed);
  UnitCrossProduct(axis, reference, &y);
  UnitCrossProduct(x, y, &z);
  const double sweep = Sweep(start, end);
  int n;
  if (!InnerSteps(sweep, step, cap, &n)) return VAMO_FAIL(kKernelFailed);
  const double cr = std::cos(rotation), sr = std::sin(rotation);
  for (int i = 0; i <= n + 1; ++i) {
    const double t = start + i * sweep / (n + 1);
    const double px = a * std::cos(t), py = b * std::sin(t);
    const double u = px * cr - py * sr, v = py * cr + px * sr;
    const double h = i * rise / (n + 1);
    points[i] = {centre.x + u * x.x + v * y.x + h * z.x, centre.y + u * x.y + v * y.y + h * z.y,
                 centre.z + u * x.z + v * y.z + h * z.z};
  }
  return n + 2;
}

Point3d SectionNegated(const Point3d& p) { return {-p.x, -p.y, -p.z}; }

// Everything a ring needs but its station: the section angles after the
// alignment, the ring step, the fan flag and the point count every ring
// must have.
struct SectionRingShape {
  double a0;
  double a1;
  double step;
  int fan;
  int count;  // arc points of one ring, without the fan points
};

// One ring into row `row` of mesh: the arc about `station` of radius size
// with angle 0 along reference and the axis `axis`, closed through the
// station for a fan. False when the arc's count differs from the others.
bool WriteRing(const SectionRingShape& shape, const Point3d& station, double size, const Point3d& reference,
               const Point3d& axis, Point3d* mesh, int row) {
  Point3d* out = MeshPoint(mesh, row, 0);
  const int offset = shape.fan == 1 ? 1 : 0;
  int count = 0;
  if (RisingArcPoints(station, shape.a0, shape.a1, size, reference, axis, 0.0, shape.step, &count, out + offset,
                      RingCapacity(shape.fan)) != 0 ||
      count != shape.count) {
    return false;
  }
  if (offset != 0) {
    out[0] = station;
    out[count + 1] = station;
  }
  return true;
}

// The curved part of joint types 5 and 6: ring A about station `first`
// (size sa, reference ra, axis ta) and ring B about `last` (sb, rb, tb);
// every generator line is the eleven-point curve from its point of ring A
// to its point of ring B, written into rows row .. row + 10. The fan points
// of those rows are the stations of the centre curve.
bool WriteCurveRings(const SectionRingShape& shape, const Point3d& first, double sa, const Point3d& ra,
                     const Point3d& ta, const Point3d& last, double sb, const Point3d& rb, const Point3d& tb,
                     const Point3d* centre_curve, Point3d* mesh, int row) {
  Point3d ring_a[kMeshStride], ring_b[kMeshStride];
  int count_a = 0, count_b = 0;
  const int cap = RingCapacity(shape.fan);
  if (RisingArcPoints(first, shape.a0, shape.a1, sa, ra, ta, 0.0, shape.step, &count_a, ring_a, cap) != 0 ||
      RisingArcPoints(last, shape.a0, shape.a1, sb, rb, tb, 0.0, shape.step, &count_b, ring_b, cap) != 0 ||
      count_a != shape.count || count_b != shape.count) {
    return false;
  }
  const int offset = shape.fan == 1 ? 1 : 0;
  for (int n = 0; n < shape.count; ++n) {
    Point3d pts[kFixedCurvePoints], dirs[kFixedCurvePoints];
    if (CurveBetweenEndsFixed(ring_a[n], ta, first, ring_b[n], tb, last, pts, dirs) != kFixedCurvePoints) {
      return false;
    }
    for (int k = 0; k < kFixedCurvePoints; ++k) *MeshPoint(mesh, row + k, n + offset) = pts[k];
  }
  if (offset != 0) {
    for (int k = 0; k < kFixedCurvePoints; ++k) {
      *MeshPoint(mesh, row + k, 0) = centre_curve[k];
      *MeshPoint(mesh, row + k, shape.count + 1) = centre_curve[k];
    }
  }
  return true;
}

}  // namespace

int HelixArcPoints(const Point3d& centre, const Point3d& u, const Point3d& v, double start, double end, double radius,
                   double rise, double step, Point3d* points, Point3d* directions) {
  return HelixArcPointsCapped(centre, u, v, start, end, radius, rise, step, kMeshStride, points, directions);
}

int EllipseArcPoints(const Point3d& centre, const Point3d& reference, const Point3d& axis, double start, double end,
                     double a, double b, double rotation, double rise, double step, Point3d* points) {
  return EllipseArcPointsCapped(centre, reference, axis, start, end, a, b, rotation, rise, step, kMeshStride, points);
}

int BuildSectionRingsStepped(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                             const Point3d& d1, const void* /*extra*/, double r1, double a0, double a1, int fan,
                             double joint_param, int joint_type, double path_step, double ring_step, Point3d* mesh,
                             int* n_rings, int* n_points) {
  if (joint_type < 1 || joint_type > 6) return VAMO_FAIL(kKernelFailed);
  Point3d normal;
  UnitCrossProduct(d0, d1, &normal);

  // 1. The centre path: stations c[0..m-1] with path directions t[0..m-1].
  Point3d c[kSectionMaxStations], t[kSectionMaxStations];
  int m = 0;
  Point3d corner = {0, 0, 0};              // type 2: the meeting point of the end lines
  bool lead_in = false, lead_out = false;  // type 6: straight pieces before and after
  switch (joint_type) {
    case 1:
      c[0] = p0, t[0] = d0, c[1] = p1, t[1] = d1;
      m = 2;
      break;
    case 2: {
      Point3d sum, bisector;
      if (LineLineIntersect3D(p0, d0, p1, d1, &corner) != 0) return VAMO_FAIL(kKernelFailed);
      AddPoints(d0, d1, &sum);
      if (NormalizeVector(sum, &bisector) != 0) return VAMO_FAIL(kKernelFailed);
      c[0] = p0, t[0] = d0, c[1] = corner, t[1] = bisector, c[2] = p1, t[2] = d1;
      m = 3;
      break;
    }
    case 3:
    case 4: {
      Point3d centre, t1, t2, x_axis, y_axis;
      double start, end, rise, radius;
      if (BendBetweenEnds(p0, d0, p1, d1, joint_type == 3 ? 0.0 : joint_param, &centre, &t1, &t2, &start, &end, &x_axis,
                          &y_axis, &rise, &radius) != 0) {
        return VAMO_FAIL(kKernelFailed);
      }
      // The arc leaves room for the lead-in and lead-out stations.
      const int arc = HelixArcPointsCapped(centre, x_axis, y_axis, start, end, radius, rise, path_step,
                                           kSectionMaxStations - 2, c + 1, t + 1);
      if (arc < 1) return VAMO_FAIL(kKernelFailed);
      int first = 1;
      if (PointsDiffer3DFixed(p0, c[1]) != 0) {
        c[0] = p0;
        t[0] = t[1];
        first = 0;
      }
      m = arc + 1;
      if (PointsDiffer3DFixed(p1, c[m - 1]) != 0) {
        c[m] = p1;
        t[m] = t[m - 1];
        ++m;
      }
      if (first == 1) {
        std::memmove(c, c + 1, sizeof(Point3d) * (m - 1));
        std::memmove(t, t + 1, sizeof(Point3d) * (m - 1));
        --m;
      }
      break;
    }
    case 5:
      m = CurveBetweenEndsFixed(p0, d0, p0, p1, d1, p1, c, t);
      break;
    case 6: {
      Point3d centre, foot_a, foot_b;
      if (FilletByOffsets(p0, d0, p1, d1, r0, r1, &centre, &foot_a, &foot_b, nullptr) != 0) {
        return VAMO_FAIL(kKernelFailed);
      }
      m = CurveBetweenEndsFixed(foot_a, d0, foot_a, foot_b, d1, foot_b, c, t);
      if (m >= 2) {
        lead_in = PointsDiffer3DFixed(p0, c[0]) != 0;
        lead_out = PointsDiffer3DFixed(p1, c[m - 1]) != 0;
      }
      break;
    }
  }
  if (m < 2) return VAMO_FAIL(kKernelFailed);

  // 2. Angle alignment: the rings measure their angles from
  // R[k] = unit(N x t[k]); the body gives them from v0 about d0.
  Point3d ref[kSectionMaxStations];
  for (int k = 0; k < m; ++k) UnitCrossProduct(normal, t[k], &ref[k]);
  // The arc runs against the travel when its first direction differs from
  // d0; both are compared as unit vectors, since a bend's path directions
  // are unit and callers' directions need not be.
  Point3d t0_unit, d0_unit;
  NormalizeVector(t[0], &t0_unit);
  NormalizeVector(d0, &d0_unit);
  if (PointsDiffer3DFixed(t0_unit, d0_unit) != 0) {
    const double s = a0;
    a0 = -a1;
    a1 = -s;
  }
  if (PointsDiffer3DFixed(ref[0], v0) == 0) {
    // already aligned
  } else if (PointsDiffer3DFixed(SectionNegated(ref[0]), v0) == 0) {
    a0 += kPi;
    a1 += kPi;
  } else {
    Matrix4d to_view, from_view;
    ViewAxisMatrices(d0, &to_view, &from_view);
    Point3d v_view, r_view;
    MultiplyPointMatrix(v0, to_view, &v_view);
    MultiplyPointMatrix(ref[0], to_view, &r_view);
    const Point3d origin = {0, 0, 0};
    const double delta = AngleDifferenceCCW(PointAngle2D(v_view, origin), PointAngle2D(r_view, origin));
    a0 -= delta;
    a1 -= delta;
  }

  // 3. Sizes, linear in the station index.
  double size[kSectionMaxStations];
  const bool sizes_differ = CompareWithTolerance(r0, r1) != 0;
  for (int k = 0; k < m; ++k) size[k] = sizes_differ ? r0 + k * (r1 - r0) / (m - 1) : r0;

  // 4. Ring point count, the same for every ring.
  SectionRingShape shape = {a0, a1, ring_step, fan, 0};
  int inner;
  if (!InnerSteps(Sweep(a0, a1), ring_step, RingCapacity(fan), &inner)) return VAMO_FAIL(kKernelFailed);
  shape.count = inner + 2;

  // 5. Rings by joint type.
  int rings = 0;
  switch (joint_type) {
    case 1:
    case 3:
    case 4:
      for (int k = 0; k < m; ++k) {
        if (!WriteRing(shape, c[k], size[k], ref[k], t[k], mesh, k)) return VAMO_FAIL(kKernelFailed);
      }
      rings = m;
      break;
    case 2: {
      if (!WriteRing(shape, c[0], size[0], ref[0], t[0], mesh, 0) ||
          !WriteRing(shape, c[2], size[2], ref[2], t[2], mesh, 2)) {
        return VAMO_FAIL(kKernelFailed);
      }
      // The mitre ring: the section stretched across the mitre plane by
      // 1 / cos of half the turn. The cosine is kept within [-1, 1] so that
      // rounding cannot make acos fail.
      const Point3d& b = t[1];
      const double lengths = std::sqrt(DotProduct(b, b)) * std::sqrt(DotProduct(d0, d0));
      if (lengths == 0.0) return VAMO_FAIL(kKernelFailed);
      double cos_phi = DotProduct(b, d0) / lengths;
      cos_phi = cos_phi > 1.0 ? 1.0 : (cos_phi < -1.0 ? -1.0 : cos_phi);
      const double s = std::sin(kHalfPi - std::acos(cos_phi));
      if (s == 0.0) return VAMO_FAIL(kKernelFailed);
      Point3d* row = MeshPoint(mesh, 1, 0);
      const int offset = fan == 1 ? 1 : 0;
      const int count = EllipseArcPointsCapped(corner, ref[1], b, shape.a0, shape.a1, std::fabs(size[1] / s), size[1],
                                               0.0, 0.0, shape.step, RingCapacity(fan), row + offset);
      if (count != shape.count) return VAMO_FAIL(kKernelFailed);
      if (offset != 0) {
        row[0] = corner;
        row[count + 1] = corner;
      }
      rings = 3;
      break;
    }
    case 5: {
      const bool curved = DirectionsParallel(d0, d1) != 0 ||
                          ((DirectionsParallel(d0, Point3d{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}) != 0 ||
                            CompareWithTolerance(size[0], size[m - 1]) != 0) &&
                           PointsDiffer3DFixed(p0, p1) != 0);
      if (curved) {
        if (!WriteCurveRings(shape, p0, size[0], ref[0], t[0], p1, size[m - 1], ref[m - 1], t[m - 1], c, mesh, 0)) {
          return VAMO_FAIL(kKernelFailed);
        }
        rings = kFixedCurvePoints;
      } else {
        // A straight body of even size: its two end rings.
        if (!WriteRing(shape, c[0], size[0], ref[0], t[0], mesh, 0) ||
            !WriteRing(shape, c[m - 1], size[m - 1], ref[m - 1], t[m - 1], mesh, 1)) {
          return VAMO_FAIL(kKernelFailed);
        }
        rings = 2;
      }
      break;
    }
    case 6: {
      // The straight lead pieces run from p0 to the first foot and from the
      // last foot to p1: their rings stand at p0 and p1.
      const int row = lead_in ? 1 : 0;
      if (lead_in && !WriteRing(shape, p0, size[0], ref[0], t[0], mesh, 0)) return VAMO_FAIL(kKernelFailed);
      if (!WriteCurveRings(shape, c[0], size[0], ref[0], t[0], c[m - 1], size[m - 1], ref[m - 1], t[m - 1], c, mesh,
                           row)) {
        return VAMO_FAIL(kKernelFailed);
      }
      rings = row + kFixedCurvePoints;
      if (lead_out) {
        if (!WriteRing(shape, p1, size[m - 1], ref[m - 1], t[m - 1], mesh, rings)) return VAMO_FAIL(kKernelFailed);
        ++rings;
      }
      break;
    }
  }

  *n_rings = rings;
  *n_points = shape.count + (fan == 1 ? 2 : 0);
  return 0;
}

int BuildSectionRings(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                      const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                      double joint_param, int joint_type, Point3d* mesh, int* n_rings, int* n_points) {
  return BuildSectionRingsStepped(p0, d0, v0, r0, p1, d1, extra, r1, a0, a1, fan, joint_param, joint_type, kSectionStep,
                                  kSectionStep, mesh, n_rings, n_points);
}

int BuildSectionMeshStepped(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                            const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                            double joint_param, int joint_type, double path_step, double ring_step, Point3d* mesh,
                            int* line_count, int* line_counts) {
  int rings = 0, points = 0;
  int result = BuildSectionRingsStepped(p0, d0, v0, r0, p1, d1, extra, r1, a0, a1, fan, joint_param, joint_type,
                                        path_step, ring_step, SectionMesh, &rings, &points);
  if (result != 0) return result;

  if (joint_type == 4 && rings > 2) {
    // The tight-bend pass: where a bend's radius is smaller than the
    // section's, the inner generator lines fold back on themselves; such a
    // line is replaced by the corner form of the body: its first point, the
    // crossing of its first and last segments, its last point.
    int corner_rings = 0, corner_points = 0;
    result = BuildSectionRingsStepped(p0, d0, v0, r0, p1, d1, extra, r1, a0, a1, fan, 0.0, 2, path_step, ring_step,
                                      CornerMesh, &corner_rings, &corner_points);
    if (result != 0) return result;
    if (corner_rings != 3 || corner_points != points) return VAMO_FAIL(kKernelFailed);
    Point3d normal;
    UnitCrossProduct(d0, d1, &normal);
    Matrix4d to_plane, from_plane;
    ViewAxisMatrices(normal, &to_plane, &from_plane);
    for (int j = 0; j < points; ++j) {
      Point3d a, b, c, d;
      MultiplyPointMatrix(*MeshPoint(SectionMesh, 0, j), to_plane, &a);
      MultiplyPointMatrix(*MeshPoint(SectionMesh, 1, j), to_plane, &b);
      MultiplyPointMatrix(*MeshPoint(SectionMesh, rings - 1, j), to_plane, &c);
      MultiplyPointMatrix(*MeshPoint(SectionMesh, rings - 2, j), to_plane, &d);
      Point3d x;
      if (IntersectLineLine2D(a, b, c, d, &x) != 0) {
        std::fputs("line is parallel\n", stderr);
        continue;
      }
      if (PointOnSegment2D(a, b, x) != 0 && PointOnSegment2D(c, d, x) != 0) {
        line_counts[j] = rings;
        continue;
      }
      x.z = a.z;
      Point3d crossing;
      MultiplyPointMatrix(x, from_plane, &crossing);
      *MeshPoint(SectionMesh, 0, j) = *MeshPoint(CornerMesh, 0, j);
      *MeshPoint(SectionMesh, 1, j) = crossing;
      *MeshPoint(SectionMesh, 2, j) = *MeshPoint(CornerMesh, 2, j);
      line_counts[j] = 3;
    }
  } else {
    for (int j = 0; j < points; ++j) line_counts[j] = rings;
  }

  *line_count = points;
  if (mesh != SectionMesh) {
    for (int k = 0; k < rings; ++k) {
      std::memcpy(MeshPoint(mesh, k, 0), MeshPoint(SectionMesh, k, 0), sizeof(Point3d) * points);
    }
  }
  return result;
}

int BuildSectionMesh(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                     const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan, double joint_param,
                     int joint_type, Point3d* mesh, int* line_count, int* line_counts) {
  return BuildSectionMeshStepped(p0, d0, v0, r0, p1, d1, extra, r1, a0, a1, fan, joint_param, joint_type, kSectionStep,
                                 kSectionStep, mesh, line_count, line_counts);
}

int JoinSectionRows(const Point3d* mesh, const int* line_counts, int i, int j, Point3d* first, Point3d* second,
                    int* n) {
  *n = 0;
  if (i < 0 || i >= kMeshStride || j < 0 || j >= kMeshStride) return VAMO_FAIL(kKernelFailed);
  const int li = line_counts[i] < kMeshRows ? line_counts[i] : kMeshRows;
  const int lj = line_counts[j] < kMeshRows ? line_counts[j] : kMeshRows;
  if (li < 2 || lj < 2) return VAMO_FAIL(kKernelFailed);
  const int length = li > lj ? li : lj;
  auto copy = [&](int line, int s, Point3d* out) {
    if (s == length) {
      for (int k = 0; k < s; ++k) out[k] = *MeshPoint(mesh, k, line);
      return;
    }
    for (int k = 0; k <= s - 2; ++k) out[k] = *MeshPoint(mesh, k, line);
    for (int k = s - 1; k <= length - 2; ++k) out[k] = *MeshPoint(mesh, s - 2, line);
    out[length - 1] = *MeshPoint(mesh, s - 1, line);
  };
  copy(i, li, first);
  copy(j, lj, second);
  *n = length;
  return 0;
}
