#pragma once
// Entities of one primitive each, for the snap tests: every figure's block
// filled from its geometry (angles in degrees, as stored), with the entity
// flag word given (bits 30-31: the mode).
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/store/store_test_support.h"

namespace snapfig {

inline void Put(double out[3], const Point3d& p) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

template <typename Block>
EntityPtr One(int kind, const Block& block, uint32_t flags) {
  EntityPtr e = NewTestEntity();
  e->flags = flags;
  EXPECT_EQ(AddSubrecords(e.get(), kind, {&block}), 0);
  return e;
}

inline EntityPtr Point(const Point3d& p, uint32_t flags = 0) {
  PPoint b{};
  Put(b.p, p);
  return One(kKindPpoint, b, flags);
}

inline EntityPtr Line(const Point3d& s, const Point3d& e, uint32_t flags = 0) {
  PLine b{};
  Put(b.s, s);
  Put(b.e, e);
  return One(kKindPline, b, flags);
}

inline EntityPtr Circle(const Point3d& o, double r, const Point3d& x = {1, 0, 0}, const Point3d& y = {0, 1, 0},
                        uint32_t flags = 0, double r2 = -1) {
  PCircle b{};
  Put(b.o, o);
  b.r[0] = r;
  b.r[1] = r2 < 0 ? r : r2;
  Put(b.x, x);
  Put(b.y, y);
  return One(kKindPcircle, b, flags);
}

inline EntityPtr Arc(const Point3d& o, double r, double s, double e, double rise = 0, const Point3d& x = {1, 0, 0},
                     const Point3d& y = {0, 1, 0}, uint32_t flags = 0) {
  PArc b{};
  Put(b.o, o);
  b.r[0] = b.r[1] = r;
  b.a = rise;
  Put(b.x, x);
  Put(b.y, y);
  b.s = s;
  b.e = e;
  return One(kKindParc, b, flags);
}

inline EntityPtr Ellipse(const Point3d& o, double a, double b, uint32_t flags = 0) {
  PEllipse block{};
  Put(block.o, o);
  block.r[0] = a;
  block.r[1] = b;
  Put(block.x, {1, 0, 0});
  Put(block.y, {0, 1, 0});
  return One(kKindPellipse, block, flags);
}

inline EntityPtr EllipticArc(const Point3d& o, double a, double b, double s, double e, uint32_t flags = 0) {
  PEllipArc block{};
  Put(block.o, o);
  block.r[0] = a;
  block.r[1] = b;
  Put(block.x, {1, 0, 0});
  Put(block.y, {0, 1, 0});
  block.s = s;
  block.e = e;
  return One(kKindPelliparc, block, flags);
}

inline EntityPtr Polyline(std::initializer_list<Point3d> vertices, uint32_t flags = 0) {
  std::vector<SPolylinePoint> points;
  for (const Point3d& v : vertices) points.push_back(SPolylinePoint{1, 0, 0, v.x, v.y, v.z});
  SPolyline b{};
  b.cnt = static_cast<int32_t>(points.size());
  b.p = points.empty() ? nullptr : points.data();
  return One(kKindSpolyline, b, flags);
}

// A text whose frame (by the tests' text layout) is the rectangle from the
// insertion point, w along x and h along y; `shape` the frame shape bits.
inline EntityPtr Text(const Point3d& p, double w, double h, unsigned shape = 0, uint32_t flags = 0) {
  PText b{};
  Put(b.p, p);
  b.w = w;
  b.h = h;
  b.dec.flags = shape << 29;
  char text[] = "A";
  b.text = text;
  return One(kKindPtext, b, flags);
}

inline Matrix4d Identity() {
  Matrix4d m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
  return m;
}

// Scale s, then a shift.
inline Matrix4d ScaleShift(double s, const Point3d& shift) {
  Matrix4d m = Identity();
  m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
  m.m[3][0] = shift.x;
  m.m[3][1] = shift.y;
  m.m[3][2] = shift.z;
  return m;
}

}  // namespace snapfig
