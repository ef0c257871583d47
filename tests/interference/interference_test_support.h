#pragma once
// Solids for the interference tests: straight ducts and the distance of a
// contact from the x axis, on which most test tubes lie.
#include <cmath>

#include "interference/straight_tests.h"
#include "tests/geometry/geometry_test_support.h"

namespace interferencetest {

// A straight rectangular duct from `from` to `to`, w along `across`, with
// straight corner paths.
inline RectSolidGroup StraightDuct(const Point3d& from, const Point3d& to, const Point3d& across, double w, double h) {
  RectSolidGroup g{};
  g.o[0] = from;
  g.o[1] = to;
  g.x[0] = g.x[1] = across;
  g.z[0] = g.z[1] = geomtest::Unit(geomtest::Sub(to, from));
  g.w[0] = g.w[1] = w;
  g.h[0] = g.h[1] = h;
  for (int k = 0; k < 4; ++k) {
    g.r[k] = 0;
    g.l[k] = 1;
  }
  return g;
}

// A unit vector perpendicular to d.
inline Point3d Across(const Point3d& d) {
  const Point3d u = geomtest::Unit(d);
  const Point3d helper = std::fabs(u.z) < 0.9 ? Point3d{0, 0, 1} : Point3d{1, 0, 0};
  return geomtest::Unit(geomtest::Cross(helper, u));
}

// Distance of a point from the x axis.
inline double AxisDistance(const Point3d& p) { return std::hypot(p.y, p.z); }

}  // namespace interferencetest
