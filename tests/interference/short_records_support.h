#pragma once
// Short names for the records of the sheet and swept-solid row tests: flat
// primitives about a centre, and straight solids from `from` to `to` with
// the section's first direction x (size before direction).
#include "tests/interference/primitive_records.h"

namespace shortrec {

inline SRectangle Rect(const Point3d& o, const Point3d& x, const Point3d& normal, double w, double h,
                       bool wire = false) {
  return primrec::MakeFlat(o, x, normal, w, h, wire);
}
inline SCircle Disc(const Point3d& o, const Point3d& x, const Point3d& normal, double radius, bool wire = false) {
  return primrec::MakeFlat(o, x, normal, radius, 0, wire);
}
inline SFan Fan(const Point3d& o, const Point3d& x, const Point3d& normal, double radius, double s, double e,
                bool wire = false) {
  return primrec::MakeSfan(o, x, normal, radius, s, e, wire);
}
inline SPolygon Polygon(const Point3d& o, const Point3d& x, const Point3d& normal, double radius, int n,
                        bool wire = false) {
  return primrec::MakeSpolygon(o, x, normal, radius, n, wire);
}
inline SCircle2 Cylinder(const Point3d& from, const Point3d& to, double radius, const Point3d& x) {
  return primrec::MakeScircle2(from, to, x, radius);
}
inline SLine2 Band(const Point3d& from, const Point3d& to, const Point3d& across, double w, bool wire = false) {
  return primrec::MakeSline2(from, to, across, w, wire);
}
inline SArc2 ArcSolid(const Point3d& from, const Point3d& to, double radius, const Point3d& x, double s, double e) {
  return primrec::MakeSarc2(from, to, x, radius, s, e);
}
inline SFan2 FanSolid(const Point3d& from, const Point3d& to, double radius, const Point3d& x, double s, double e) {
  return primrec::MakeSfan2(from, to, x, radius, s, e);
}
inline SPolygon2 PolygonSolid(const Point3d& from, const Point3d& to, double radius, const Point3d& x, int n) {
  return primrec::MakeSpolygon2(from, to, x, radius, n);
}

}  // namespace shortrec
