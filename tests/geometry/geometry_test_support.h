#pragma once
// Helpers of the geometry tests: printing points, comparing them, and a
// small vector algebra of the tests' own, so that the checks do not lean on
// the kernel routines under test.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "geometry/vector.h"

// Found by argument-dependent lookup from inside GoogleTest, so it lives in
// the namespace of Point3d.
inline std::ostream& operator<<(std::ostream& os, const Point3d& p) {
  return os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

namespace geomtest {

constexpr double kEps = 1e-9;

inline void ExpectPointNear(const Point3d& expected, const Point3d& actual, double eps = kEps) {
  EXPECT_NEAR(expected.x, actual.x, eps) << "expected " << expected << ", got " << actual;
  EXPECT_NEAR(expected.y, actual.y, eps) << "expected " << expected << ", got " << actual;
  EXPECT_NEAR(expected.z, actual.z, eps) << "expected " << expected << ", got " << actual;
}

inline Point3d Add(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3d Sub(const Point3d& a, const Point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3d Mul(const Point3d& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(const Point3d& a, const Point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3d Cross(const Point3d& a, const Point3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Norm(const Point3d& a) { return std::sqrt(Dot(a, a)); }
inline Point3d Unit(const Point3d& a) { return Mul(a, 1.0 / Norm(a)); }
inline double Dist(const Point3d& a, const Point3d& b) { return Norm(Sub(a, b)); }
// Distance of p from the line through a with direction d.
inline double DistanceFromLine(const Point3d& p, const Point3d& a, const Point3d& d) {
  return Norm(Cross(Sub(p, a), d)) / Norm(d);
}

}  // namespace geomtest
