#pragma once
// Value arithmetic on points and vectors, for code that composes many small
// steps (the kernel's own routines write through out-pointers). A source
// file takes them with `using namespace pointops;`.
#include <cmath>

#include "geometry/vector.h"

namespace pointops {

inline Point3d Add(const Point3d& a, const Point3d& b) { return Point3d{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3d Sub(const Point3d& a, const Point3d& b) { return Point3d{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3d Scale(const Point3d& v, double s) { return Point3d{v.x * s, v.y * s, v.z * s}; }
inline Point3d Neg(const Point3d& v) { return Point3d{-v.x, -v.y, -v.z}; }
inline double Dot(const Point3d& a, const Point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3d Cross(const Point3d& a, const Point3d& b) {
  return Point3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const Point3d& v) { return std::sqrt(Dot(v, v)); }

}  // namespace pointops
