#include "geometry/circle_fit3d.h"

#include <cmath>

#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/point_ops.h"

using namespace pointops;

int CircleThroughThreePoints3D(const Point3d& p1, const Point3d& p2, const Point3d& p3, Point3d* centre, double* radius,
                               Matrix4d* frame) {
  const Point3d chord1 = Sub(p2, p1);
  const Point3d chord2 = Sub(p3, p2);
  // Coincident points give no plane; UnitCrossProduct would still answer
  // an axis, but the bisectors below then have no direction.
  if (Length(chord1) <= kLengthTolerance || Length(chord2) <= kLengthTolerance) return -1;
  Point3d normal;
  UnitCrossProduct(chord1, chord2, &normal);
  Matrix4d to_plane, from_plane;
  ViewAxisMatrices(normal, &to_plane, &from_plane);
  const Point3d q1 = TransformedPoint(p1, to_plane);
  const Point3d q2 = TransformedPoint(p2, to_plane);
  const Point3d q3 = TransformedPoint(p3, to_plane);
  Point3d m1, m2;
  InterpolatePoint(q1, q2, 0.5, &m1);
  InterpolatePoint(q2, q3, 0.5, &m2);
  // Each bisector runs from the chord's midpoint along the chord turned a
  // quarter turn in the plane.
  const Point3d b1{m1.x - (q2.y - q1.y), m1.y + (q2.x - q1.x), m1.z};
  const Point3d b2{m2.x - (q3.y - q2.y), m2.y + (q3.x - q2.x), m2.z};
  Point3d hit;
  if (IntersectLineLine2D(m1, b1, m2, b2, &hit) != 0) return -1;
  // The three points share the plane's z (up to rounding): the centre
  // takes the first one's.
  hit.z = q1.z;
  *centre = TransformedPoint(hit, from_plane);
  *radius = Length(Sub(*centre, p1));
  *frame = to_plane;
  return 0;
}

int PointOnCircleInFrame(const Point3d& point, const Point3d& centre, double radius, const Matrix4d& frame,
                         double* angle) {
  const Point3d p = TransformedPoint(point, frame);
  const Point3d c = TransformedPoint(centre, frame);
  *angle = PointAngle2D(p, c);
  if (std::fabs(p.z - c.z) > kLengthTolerance) return 0;
  const double distance = std::hypot(p.x - c.x, p.y - c.y);
  return std::fabs(distance - radius) <= kLengthTolerance ? 1 : 0;
}
