#include "geometry/circle_rings.h"

#include <cmath>

#include "geometry/bend.h"
#include "geometry/crossing.h"
#include "geometry/curve.h"
#include "geometry/kernel.h"
#include "geometry/meshes.h"
#include "geometry/section_mesh.h"
#include "platform/failure.h"

namespace {

// Stations of a path: the mesh holds one ring per station.
constexpr int kMaxStations = kMeshRows;

// The bend's arc step, widened when needed so that the arc leaves room for
// the two end stations in front of and behind it (180 arc points at most).
double FittingArcStep(double start, double end, double arc_step) {
  const double sweep = (start > end ? end + k2Pi : end) - start;
  return sweep / arc_step >= kMaxStations - 3 ? sweep / (kMaxStations - 3.5) : arc_step;
}

// Everything one ring needs but its place: the bend normal, the step and
// the point count every ring of the build must have.
struct RingShape {
  Point3d normal;
  double step;
  int count;
};

// The full circle about `station` of the given radius in the plane across
// `tangent`, angle 0 along unit(normal x tangent), into out (182 points).
// False when its point count differs from the build's.
bool CircleRing(const RingShape& shape, const Point3d& station, double radius, const Point3d& tangent, Point3d* out) {
  // The sampler takes its axis as passed; a unit axis keeps the ring round.
  Point3d axis = tangent;
  NormalizeVector(tangent, &axis);
  Point3d e;
  UnitCrossProduct(shape.normal, axis, &e);
  int count = 0;
  if (RisingArcPoints(station, 0.0, k2Pi, radius, e, axis, 0.0, shape.step, &count, out, kMeshStride) != 0) {
    return false;
  }
  return count == shape.count;
}

// The curved part of joint types 5 and 6: generator line k runs along the
// eleven-point curve from point k of the ring about `first` (radius ra,
// tangent ta) to point k of the ring about `last` (rb, tb); the curve
// points fill rows row .. row + 10 of the mesh.
bool CurveRings(const RingShape& shape, const Point3d& first, double ra, const Point3d& ta, const Point3d& last,
                double rb, const Point3d& tb, Point3d* mesh, int row) {
  Point3d ring_a[kMeshStride], ring_b[kMeshStride];
  if (!CircleRing(shape, first, ra, ta, ring_a) || !CircleRing(shape, last, rb, tb, ring_b)) {
    return false;
  }
  for (int k = 0; k < shape.count; ++k) {
    Point3d points[kFixedCurvePoints], directions[kFixedCurvePoints];
    if (CurveBetweenEndsFixed(ring_a[k], ta, first, ring_b[k], tb, last, points, directions) != kFixedCurvePoints) {
      return false;
    }
    for (int s = 0; s < kFixedCurvePoints; ++s) *MeshPoint(mesh, row + s, k) = points[s];
  }
  return true;
}

}  // namespace

int BuildCircleRingsStepped(const Point3d& end1, const Point3d& dir1, double radius1, const Point3d& end2,
                            const Point3d& dir2, double radius2, double bend_radius, int joint_type, double arc_step,
                            double ring_step, Point3d* mesh, int* n_rings, int* n_points) {
  if (joint_type < 1 || joint_type > 6) return VAMO_FAIL(kKernelFailed);
  if (!(arc_step > 0.0) || !(ring_step > 0.0)) return VAMO_FAIL(kKernelFailed);

  RingShape shape;
  UnitCrossProduct(dir1, dir2, &shape.normal);
  shape.step = ring_step;
  // The point count of a full turn, as the ring samplers count it: a step
  // that would ask for more than a mesh row holds gets 182 points.
  const double q = k2Pi / shape.step;
  shape.count = q < kMeshStride - 1 ? static_cast<int>(q) + 2 : kMeshStride;

  // 1. The path: stations p[0..n-1] with unit tangents t[0..n-1].
  Point3d p[kMaxStations], t[kMaxStations];
  int n = 0;
  Point3d corner = {0, 0, 0};
  bool lead_in = false, lead_out = false;  // type 6: straight pieces at the ends
  switch (joint_type) {
    case 1:
      p[0] = end1, t[0] = dir1, p[1] = end2, t[1] = dir2;
      n = 2;
      break;
    case 2: {
      Point3d sum, bisector;
      if (LineLineIntersect3D(end1, dir1, end2, dir2, &corner) != 0) return VAMO_FAIL(kKernelFailed);
      AddPoints(dir1, dir2, &sum);
      if (NormalizeVector(sum, &bisector) != 0) return VAMO_FAIL(kKernelFailed);
      p[0] = end1, t[0] = dir1, p[1] = corner, t[1] = bisector, p[2] = end2, t[2] = dir2;
      n = 3;
      break;
    }
    case 3:
    case 4: {
      Point3d centre, t1, t2, x_axis, y_axis;
      double start, end, rise, radius;
      if (BendBetweenEnds(end1, dir1, end2, dir2, joint_type == 3 ? 0.0 : bend_radius, &centre, &t1, &t2, &start, &end,
                          &x_axis, &y_axis, &rise, &radius) != 0) {
        return VAMO_FAIL(kKernelFailed);
      }
      Point3d arc[kMaxStations], arc_dir[kMaxStations];
      const int count = HelixArcPoints(centre, x_axis, y_axis, start, end, radius, rise,
                                       FittingArcStep(start, end, arc_step), arc, arc_dir);
      if (count < 1) return VAMO_FAIL(kKernelFailed);
      if (PointsDiffer3DFixed(end1, arc[0]) != 0) {
        p[n] = end1, t[n] = arc_dir[0];
        ++n;
      }
      for (int k = 0; k < count; ++k, ++n) p[n] = arc[k], t[n] = arc_dir[k];
      if (PointsDiffer3DFixed(end2, arc[count - 1]) != 0) {
        p[n] = end2, t[n] = arc_dir[count - 1];
        ++n;
      }
      break;
    }
    case 5:
      n = CurveBetweenEndsFixed(end1, dir1, end1, end2, dir2, end2, p, t);
      break;
    case 6: {
      Point3d centre, foot1, foot2;
      if (FilletByOffsets(end1, dir1, end2, dir2, radius1, radius2, &centre, &foot1, &foot2, nullptr) != 0) {
        return VAMO_FAIL(kKernelFailed);
      }
      n = CurveBetweenEndsFixed(foot1, dir1, foot1, foot2, dir2, foot2, p, t);
      if (n >= 2) {
        // Only the end tangents carry rings here: the curve's own rings are
        // swept along the generator lines.
        t[0] = dir1;
        t[n - 1] = dir2;
        lead_in = PointsDiffer3DFixed(end1, p[0]) != 0;
        lead_out = PointsDiffer3DFixed(end2, p[n - 1]) != 0;
      }
      break;
    }
  }
  if (n < 2) return VAMO_FAIL(kKernelFailed);

  // 2. Radii, linear in the station index.
  double r[kMaxStations];
  const bool radii_differ = CompareWithTolerance(radius1, radius2) != 0;
  for (int j = 0; j < n; ++j) {
    r[j] = radii_differ ? radius1 + j * (radius2 - radius1) / (n - 1) : radius1;
  }

  // 3. Rings by joint type.
  int rings = 0;
  switch (joint_type) {
    case 1:
    case 3:
    case 4:
      for (int j = 0; j < n; ++j) {
        if (!CircleRing(shape, p[j], r[j], t[j], MeshPoint(mesh, j, 0))) return VAMO_FAIL(kKernelFailed);
      }
      rings = n;
      break;
    case 2: {
      if (!CircleRing(shape, p[0], r[0], t[0], MeshPoint(mesh, 0, 0)) ||
          !CircleRing(shape, p[2], r[2], t[2], MeshPoint(mesh, 2, 0))) {
        return VAMO_FAIL(kKernelFailed);
      }
      // The mitre cut: the circle stretched across the mitre plane by 1 / cos
      // of half the turn. The cosine is kept within [-1, 1] so that rounding
      // cannot make acos fail.
      const Point3d& b = t[1];
      const double lengths = std::sqrt(DotProduct(b, b)) * std::sqrt(DotProduct(dir1, dir1));
      if (lengths == 0.0) return VAMO_FAIL(kKernelFailed);
      double cos_phi = DotProduct(b, dir1) / lengths;
      cos_phi = cos_phi > 1.0 ? 1.0 : (cos_phi < -1.0 ? -1.0 : cos_phi);
      const double c = std::sin(kHalfPi - std::acos(cos_phi));
      if (c == 0.0) return VAMO_FAIL(kKernelFailed);
      Point3d e;
      UnitCrossProduct(shape.normal, b, &e);
      if (EllipseArcPoints(corner, e, b, 0.0, k2Pi, std::fabs(r[1] / c), r[1], 0.0, 0.0, shape.step,
                           MeshPoint(mesh, 1, 0)) != shape.count) {
        return VAMO_FAIL(kKernelFailed);
      }
      rings = 3;
      break;
    }
    case 5: {
      const Point3d chord = {end2.x - end1.x, end2.y - end1.y, end2.z - end1.z};
      bool curved;
      if (DirectionsParallel(dir1, dir2) != 0) {
        curved = true;
      } else if (DirectionsParallel(dir1, chord) != 0 || CompareWithTolerance(r[0], r[n - 1]) != 0) {
        curved = PointsDiffer3DFixed(end1, end2) != 0;
      } else {
        curved = false;  // a straight tube of constant radius
      }
      if (curved) {
        if (!CurveRings(shape, p[0], r[0], t[0], p[n - 1], r[n - 1], t[n - 1], mesh, 0)) {
          return VAMO_FAIL(kKernelFailed);
        }
        rings = kFixedCurvePoints;
      } else {
        if (!CircleRing(shape, p[0], r[0], t[0], MeshPoint(mesh, 0, 0)) ||
            !CircleRing(shape, p[n - 1], r[n - 1], t[n - 1], MeshPoint(mesh, 1, 0))) {
          return VAMO_FAIL(kKernelFailed);
        }
        rings = 2;
      }
      break;
    }
    case 6: {
      // The straight leads run from end1 to the first foot and from the last
      // foot to end2; their outer rings stand at the ends themselves, so
      // that the leads are meshed too.
      const int row = lead_in ? 1 : 0;
      if (lead_in && !CircleRing(shape, end1, r[0], t[0], MeshPoint(mesh, 0, 0))) return VAMO_FAIL(kKernelFailed);
      if (!CurveRings(shape, p[0], r[0], t[0], p[n - 1], r[n - 1], t[n - 1], mesh, row)) {
        return VAMO_FAIL(kKernelFailed);
      }
      rings = row + kFixedCurvePoints;
      if (lead_out) {
        if (!CircleRing(shape, end2, r[n - 1], t[n - 1], MeshPoint(mesh, rings, 0))) return VAMO_FAIL(kKernelFailed);
        ++rings;
      }
      break;
    }
  }

  *n_rings = rings;
  *n_points = shape.count;
  return 0;
}

int BuildCircleRings(const Point3d& end1, const Point3d& dir1, double radius1, const Point3d& end2, const Point3d& dir2,
                     double radius2, double bend_radius, int joint_type, Point3d* mesh, int* n_rings, int* n_points) {
  return BuildCircleRingsStepped(end1, dir1, radius1, end2, dir2, radius2, bend_radius, joint_type, kCircleRingStep,
                                 kCircleRingStep, mesh, n_rings, n_points);
}
