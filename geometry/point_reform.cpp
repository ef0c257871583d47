/*
 * Corrects a point by taking its offset from a base point, changing that offset and adding the
 * base back. The grid and angle routines work in plan and carry the height through, while the
 * length and vector routines work in space and can change it. Zero divisors are caught by exact
 * comparison, so a tiny nonzero pitch is still used.
 */
#include "geometry/point_reform.h"

#include <cmath>

#include "geometry/point_ops.h"

using namespace pointops;

namespace {

constexpr double kPlanPi = 3.141592654;

double Radians(double degrees) { return degrees * kPlanPi / 180.0; }

// The plan offset (x, y) turned by `radians`.
void TurnOffset(double radians, double* x, double* y) {
  const double c = std::cos(radians), s = std::sin(radians);
  // Held in a temporary because the y line still needs the old x.
  const double tx = *x * c - *y * s;
  *y = *x * s + *y * c;
  *x = tx;
}

}  // namespace

Point3d ReformByGrid(const Point3d& base, const Point3d& point, double pitch, double angle) {
  if (pitch == 0) return point;
  double x = point.x - base.x, y = point.y - base.y;
  // Turning back by the angle lines the grid up with the axes, so each offset rounds separately.
  TurnOffset(-Radians(angle), &x, &y);
  x = std::round(x / pitch) * pitch;
  y = std::round(y / pitch) * pitch;
  TurnOffset(Radians(angle), &x, &y);
  return Point3d{base.x + x, base.y + y, point.z};
}

Point3d ReformByAngle(const Point3d& base, const Point3d& point, double pitch, double offset) {
  if (pitch == 0) return point;
  const double dx = point.x - base.x, dy = point.y - base.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return point;
  const double angle = std::atan2(dy, dx) * 180.0 / kPlanPi;
  // With offset 0 and pitch 45, an angle of 50 gives round(1.11) = 1, hence 45.
  const double snapped = offset + std::round((angle - offset) / pitch) * pitch;
  return Point3d{base.x + length * std::cos(Radians(snapped)), base.y + length * std::sin(Radians(snapped)), point.z};
}

Point3d ReformByLength(const Point3d& base, const Point3d& point, double pitch) {
  if (pitch == 0) return point;
  const Point3d offset = Sub(point, base);
  const double length = Length(offset);
  if (length == 0) return point;
  const double rounded = std::round(length / pitch) * pitch;
  return Add(base, Scale(offset, rounded / length));
}

Point3d ReformByVector(const Point3d& base, const Point3d& point, const Point3d& direction) {
  const double squared = Dot(direction, direction);
  if (squared == 0) return point;
  // Dividing by the squared length lets direction have any nonzero length.
  return Add(base, Scale(direction, Dot(Sub(point, base), direction) / squared));
}

Point3d SetByRatio(const Point3d& from, const Point3d& to, double ratio) {
  return Add(from, Scale(Sub(to, from), ratio));
}

Point3d Project2D(const Point3d& point, const Point3d& a, const Point3d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double squared = dx * dx + dy * dy;
  if (squared == 0) return a;
  const double t = ((point.x - a.x) * dx + (point.y - a.y) * dy) / squared;
  // t is not clamped, so the foot may lie beyond a or b.
  return SetByRatio(a, b, t);
}
