#pragma once
// Straight solids for the pre-test and element tests: a cylinder with both
// radii of each end set, and a box, from `from` to `to` with straight joints.
#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "store/primitives.h"
#include "tests/geometry/geometry_test_support.h"

namespace straightsolid {

// Writes a point into a record's three doubles.
inline void Put(const Point3d& p, double out[3]) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

// A straight cylinder of radius r (both ends) from `from` to `to`, angle 0
// along `ref`.
inline SCircle2 Cylinder(const Point3d& from, const Point3d& to, double r, const Point3d& ref) {
  SCircle2 c{};
  const Point3d axis = geomtest::Unit(geomtest::Sub(to, from));
  Put(from, c.s[0].o);
  Put(to, c.s[1].o);
  for (SCircle& end : c.s) {
    Put(axis, end.z);
    Put(ref, end.x);
    end.r[0] = r;
    end.r[1] = r;
  }
  c.l = kJointStraight;
  c.r = 0;
  return c;
}

// A straight box from `from` to `to`, w along `across`, h square to it.
inline SRectangle2 Box(const Point3d& from, const Point3d& to, const Point3d& across, double w, double h) {
  SRectangle2 b{};
  const Point3d axis = geomtest::Unit(geomtest::Sub(to, from));
  Put(from, b.s[0].o);
  Put(to, b.s[1].o);
  for (SRectangle& end : b.s) {
    Put(axis, end.z);
    Put(across, end.x);
    end.r[0] = w;
    end.r[1] = h;
  }
  for (int k = 0; k < 4; ++k) b.l[k] = kJointStraight;
  return b;
}

}  // namespace straightsolid
