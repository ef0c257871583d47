// Circles and arcs in space, projected through a view, against a rectangle
// of the view or an axis-aligned box.
#include "geometry/projected_circle.h"

#include <cmath>

#include "geometry/circle_rect.h"
#include "geometry/clip.h"
#include "geometry/plane2d.h"
#include "geometry/space3d.h"
#include "platform/failure.h"

namespace {

// Angle step of the circle polygon: 46 chords of a full turn.
constexpr double kCircleStep = 0.13659098495652175;  // 6.283185308 / 46
constexpr int kCircleChords = 46;
// Largest angle step of the arc polygon: 8 degrees with the kernel's pi.
constexpr double kArcStep = 0.13962634017777778;
// More chords than any sensible spiral needs; keeps the count an int.
constexpr double kMaxArcChords = 1.0e6;

Point3d ProjectedTransformed(const Point3d& p, const Matrix4d& m) {
  Point3d q;
  TransformPoint(p, m, &q);
  return q;
}

Point3d Linear(const Point3d& v, const Matrix4d& m) {
  Point3d q;
  MultiplyPointMatrix(v, m, &q);
  return q;
}

bool ProjectedNearZero(double v) { return std::fabs(v) <= kLengthTolerance; }

// The point centre + x*u + y*v + h*n in the view.
Point3d CurvePoint(const Point3d& c, const Point3d& u, const Point3d& v, const Point3d& n, double x, double y, double h,
                   const Matrix4d& m) {
  const Point3d p{c.x + x * u.x + y * v.x + h * n.x, c.y + x * u.y + y * v.y + h * n.y,
                  c.z + x * u.z + y * v.z + h * n.z};
  return ProjectedTransformed(p, m);
}

// Running classification of a polygon's chords against a rectangle: a
// crossing chord decides at once; otherwise one chord outside makes the
// polygon outside.
class ChordClassifier {
 public:
  ChordClassifier(const Point3d& p, const Point3d& q) : p_(p), q_(q) {}
  // True when the chord decided the result (it crosses the edge).
  bool Add(const Point3d& a, const Point3d& b) {
    const int k = ClassifySegmentInRect2D(a, b, p_, q_);
    if (k == 1) return true;
    if (k == -1) outside_ = true;
    return false;
  }
  int Result() const { return outside_ ? -1 : 0; }

 private:
  Point3d p_, q_;
  bool outside_ = false;
};

// The images of the unit axes u and v under the linear part of m, divided
// by the view's scale s, so that the tolerance tests on them do not depend
// on the zoom. s is returned (0 for a singular view).
double UnitImages(const Matrix4d& m, const Point3d& u, const Point3d& v, Point3d* uv, Point3d* vv) {
  const double s = MatrixScaleFactor(m);
  *uv = Linear(u, m);
  *vv = Linear(v, m);
  if (s != 0.0) {
    ScaleVector(*uv, 1.0 / s, uv);
    ScaleVector(*vv, 1.0 / s, vv);
  }
  return s;
}

// True when the circle's plane is parallel to the view plane, it is a true
// circle and large enough to be tested exactly.
bool FaceOn(const Point3d& uv, const Point3d& vv, double s, double a, double b) {
  return ProjectedNearZero(uv.z) && ProjectedNearZero(vv.z) && ProjectedNearZero(a - b) && s * a > kLengthTolerance;
}

// A rectangle whose corners agree within 0.001 in x and y has no area.
bool DegenerateRect(const Point3d& p, const Point3d& q) { return PointsDiffer2D(p, q) == 0; }

}  // namespace

int ClassifyCircleInRect2D(const Point3d& p, const Point3d& q, const Matrix4d& m, const Point3d& u, const Point3d& v,
                           const Point3d& c, double a, double b) {
  // A circle too small to have an outline is its centre.
  if (!(a > kLengthTolerance) || !(b > kLengthTolerance)) {
    return PointInRect2D(ProjectedTransformed(c, m), p, q);
  }

  Point3d uv, vv;
  const double s = UnitImages(m, u, v, &uv, &vv);
  if (FaceOn(uv, vv, s, a, b)) return CircleVsRect2D(p, q, ProjectedTransformed(c, m), s * a);

  // A rectangle without area contains nothing; the exact test says so with
  // -2, and the polygon must not read it as "inside".
  if (DegenerateRect(p, q)) return VAMO_FAIL(kRectBadInput);

  // The ellipse as a 46-gon from angle 0, the last point closing it.
  const Point3d none{0.0, 0.0, 0.0};
  ChordClassifier chords(p, q);
  Point3d prev = CurvePoint(c, u, v, none, a, 0.0, 0.0, m);
  for (int k = 1; k <= kCircleChords; ++k) {
    const double t = k * kCircleStep;
    const Point3d next = CurvePoint(c, u, v, none, a * std::cos(t), b * std::sin(t), 0.0, m);
    if (chords.Add(prev, next)) return 1;
    prev = next;
  }
  return chords.Result();
}

int ClassifyArcInRect2D(const Point3d& p, const Point3d& q, const Matrix4d& m, const Point3d& u, const Point3d& v,
                        const Point3d& c, double a, double b, double rise, double start, double end) {
  if (!(a > kLengthTolerance) || !(b > kLengthTolerance)) return -1;
  // Equal angles mean the whole circle.
  if (ProjectedNearZero(start - end) || start > end) end += k2Pi;

  Point3d uv, vv;
  const double s = UnitImages(m, u, v, &uv, &vv);
  if (FaceOn(uv, vv, s, a, b)) {
    // The arc's angles as seen in the view: reversed when the view mirrors
    // the arc's plane, then turned by the direction of u in the view.
    double a0 = start, a1 = end;
    if (!ProjectedNearZero(vv.y - uv.x) || !ProjectedNearZero(uv.y + vv.x)) {
      a0 = NormalizeAngleRad(-end);
      a1 = NormalizeAngleRad(-start);
    }
    const double theta = VectorAngle2D(uv);
    if (!ProjectedNearZero(theta)) {
      a0 = NormalizeAngleRad(theta + a0);
      a1 = NormalizeAngleRad(theta + a1);
    }
    return ArcVsRect2D(ProjectedTransformed(c, m), a0, a1, s * a, p, q);
  }

  if (DegenerateRect(p, q)) return VAMO_FAIL(kRectBadInput);

  // The arc as a polygon of equal chords of at most 8 degrees, climbing
  // evenly by the rise along the normal of its plane.
  const double sweep = end - start;
  if (!std::isfinite(sweep)) return -1;
  double chords_wanted = 1.0 + std::trunc(sweep / kArcStep);
  if (chords_wanted < 1.0) chords_wanted = 1.0;
  if (chords_wanted > kMaxArcChords) chords_wanted = kMaxArcChords;
  const int n = static_cast<int>(chords_wanted);
  const double delta = sweep / n;
  Point3d normal;
  UnitCrossProduct(u, v, &normal);

  ChordClassifier chords(p, q);
  Point3d prev = CurvePoint(c, u, v, normal, a * std::cos(start), b * std::sin(start), 0.0, m);
  for (int k = 1; k <= n; ++k) {
    const double t = start + k * delta;
    const Point3d next = CurvePoint(c, u, v, normal, a * std::cos(t), b * std::sin(t), k * (rise / n), m);
    if (chords.Add(prev, next)) return 1;
    prev = next;
  }
  return chords.Result();
}

int ClipArcToBox(const Point3d& c, double r, double start, double end, const Point3d& u, const Point3d& v,
                 const Matrix4d& m1, const Matrix4d& m2, const Point3d& box_a, const Point3d& box_b, double* starts,
                 double* ends) {
  Point3d normal;
  UnitCrossProduct(u, v, &normal);
  const Point3d axes[3] = {Linear({100.0, 0.0, 0.0}, m2), Linear({0.0, 100.0, 0.0}, m2), Linear({0.0, 0.0, 100.0}, m2)};
  const Point3d cm = ProjectedTransformed(c, m1);
  const double cm_at[3] = {cm.x, cm.y, cm.z};
  const double a_at[3] = {box_a.x, box_a.y, box_a.z};
  const double b_at[3] = {box_b.x, box_b.y, box_b.z};

  // Per axis: 1 the arc must be clipped by that slab; 0 its plane is
  // perpendicular to the axis and lies within the slab; -1 it lies outside.
  int state[3];
  for (int i = 0; i < 3; ++i) {
    if (i == 2 && ProjectedNearZero(box_a.z - box_b.z)) {
      state[i] = 0;  // a flat box does not limit z
    } else if (VectorsNotParallel(axes[i], normal) != 0) {
      const double lo = a_at[i] < b_at[i] ? a_at[i] : b_at[i];
      const double hi = a_at[i] < b_at[i] ? b_at[i] : a_at[i];
      state[i] = (lo <= cm_at[i] && cm_at[i] <= hi) ? 0 : -1;
    } else {
      state[i] = 1;
    }
    if (state[i] == -1) return 0;
  }

  double cur_s[kMaxArcBoxRanges], cur_e[kMaxArcBoxRanges];
  int count = 1;
  cur_s[0] = start;
  cur_e[0] = end;

  // The box and the faces' lines, carried into the frame of the arc (u to
  // X, v to Y) about its centre.
  const Point3d a2 = ProjectedTransformed(box_a, m2), b2 = ProjectedTransformed(box_b, m2);
  Matrix4d to_frame, from_frame;
  AxisFrameMatrices(u, v, &to_frame, &from_frame);
  const Point3d origin{0.0, 0.0, 0.0};
  for (int i = 0; i < 3 && count > 0; ++i) {
    if (state[i] != 1) continue;
    Point3d pa, pb, dir;
    PlanePlaneLinePoint(cm, normal, a2, axes[i], &pa, &dir);
    PlanePlaneLinePoint(cm, normal, b2, axes[i], &pb, &dir);
    const Point3d la = Linear(Point3d{pa.x - cm.x, pa.y - cm.y, pa.z - cm.z}, to_frame);
    const Point3d lb = Linear(Point3d{pb.x - cm.x, pb.y - cm.y, pb.z - cm.z}, to_frame);
    const Point3d ld = Linear(dir, to_frame);

    double next_s[kMaxArcBoxRanges], next_e[kMaxArcBoxRanges];
    int next = 0;
    for (int k = 0; k < count; ++k) {
      double part_s[kBandSubArcs], part_e[kBandSubArcs];
      const int parts = ClipArcToBand2D(la, lb, ld, origin, r, cur_s[k], cur_e[k], part_s, part_e);
      // Three slabs of at most three parts per range give at most 27; the
      // bound is kept all the same.
      for (int j = 0; j < parts && next < kMaxArcBoxRanges; ++j) {
        next_s[next] = part_s[j];
        next_e[next] = part_e[j];
        ++next;
      }
    }
    for (int k = 0; k < next; ++k) {
      cur_s[k] = next_s[k];
      cur_e[k] = next_e[k];
    }
    count = next;
  }

  for (int k = 0; k < count; ++k) {
    starts[k] = cur_s[k];
    ends[k] = cur_e[k];
  }
  return count;
}
