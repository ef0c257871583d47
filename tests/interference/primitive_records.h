#pragma once
// Primitive subrecords for the row tests: zeroed blocks with the fields the
// interference rows read, straight solids from one point to another, and a
// polyline that owns its points.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "geometry/vector.h"
#include "store/dictionary.h"
#include "store/primitives.h"

namespace primrec {

inline void Set(double v[3], const Point3d& p) { PointToArray(p, v); }

inline Point3d Dir(const Point3d& from, const Point3d& to) {
  const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
  const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
  return {dx / l, dy / l, dz / l};
}

template <typename T>
T Zeroed() {
  T rec;
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  return rec;
}

// Centre, first direction and normal of a flat record or a section.
template <typename T>
void Place(T* rec, const Point3d& o, const Point3d& x, const Point3d& z) {
  Set(rec->o, o);
  Set(rec->x, x);
  Set(rec->z, z);
}

// Both end sections of a straight solid from `from` to `to`, first
// direction `ref`.
template <typename Section>
void PlaceEnds(Section (&s)[2], const Point3d& from, const Point3d& to, const Point3d& ref) {
  const Point3d z = Dir(from, to);
  Place(&s[0], from, ref, z);
  Place(&s[1], to, ref, z);
}

inline PPoint MakePoint(const Point3d& p) {
  auto rec = Zeroed<PPoint>();
  Set(rec.p, p);
  return rec;
}

inline PLine MakeLine(const Point3d& s, const Point3d& e) {
  auto rec = Zeroed<PLine>();
  Set(rec.s, s);
  Set(rec.e, e);
  return rec;
}

// A circle (curve) about o in the plane of x and y.
inline PCircle MakePcircle(const Point3d& o, double r, const Point3d& x, const Point3d& y) {
  auto rec = Zeroed<PCircle>();
  Set(rec.o, o);
  rec.r[0] = r;
  Set(rec.x, x);
  Set(rec.y, y);
  return rec;
}

inline PArc MakeParc(const Point3d& o, double r, const Point3d& x, const Point3d& y, double s, double e) {
  auto rec = Zeroed<PArc>();
  Set(rec.o, o);
  rec.r[0] = r;
  Set(rec.x, x);
  Set(rec.y, y);
  rec.s = s;
  rec.e = e;
  return rec;
}

// `scircle` and `srectangle` share the layout: r0 radius or width, r1 the
// second size (height).
inline SCircle MakeFlat(const Point3d& o, const Point3d& x, const Point3d& z, double r0, double r1, bool wire) {
  auto rec = Zeroed<SCircle>();
  Place(&rec, o, x, z);
  rec.r[0] = r0;
  rec.r[1] = r1;
  if (wire) rec.head.sur |= kSurHidden;
  return rec;
}

// `sarc` keeps its surface flags in the record itself, not in a head.
inline SArc MakeSarc(const Point3d& o, const Point3d& x, const Point3d& z, double r, double s, double e,
                     bool wire = false) {
  auto rec = Zeroed<SArc>();
  Place(&rec, o, x, z);
  rec.r[0] = r;
  rec.s = s;
  rec.e = e;
  if (wire) rec.sur |= kSurHidden;
  return rec;
}

inline SFan MakeSfan(const Point3d& o, const Point3d& x, const Point3d& z, double r, double s, double e, bool wire) {
  auto rec = Zeroed<SFan>();
  Place(&rec, o, x, z);
  rec.r[0] = r;
  rec.s = s;
  rec.e = e;
  if (wire) rec.head.sur |= kSurHidden;
  return rec;
}

inline SPolygon MakeSpolygon(const Point3d& o, const Point3d& x, const Point3d& z, double r, int n, bool wire) {
  auto rec = Zeroed<SPolygon>();
  Place(&rec, o, x, z);
  rec.r = r;
  rec.n = n;
  if (wire) rec.head.sur |= kSurHidden;
  return rec;
}

inline SBall MakeSball(const Point3d& o, double r) {
  auto rec = Zeroed<SBall>();
  Set(rec.o, o);
  rec.r = r;
  return rec;
}

// Straight swept solids from `from` to `to`; `ref` is the section's first
// direction (perpendicular to the path).
inline SLine2 MakeSline2(const Point3d& from, const Point3d& to, const Point3d& ref, double w, bool wire) {
  auto rec = Zeroed<SLine2>();
  PlaceEnds(rec.s, from, to, ref);
  for (int e = 0; e < 2; ++e) {
    rec.s[e].w = w;
    rec.l[e] = 1;
  }
  if (wire) rec.head.sur |= kSurHidden;
  return rec;
}

inline SCircle2 MakeScircle2(const Point3d& from, const Point3d& to, const Point3d& ref, double r) {
  auto rec = Zeroed<SCircle2>();
  PlaceEnds(rec.s, from, to, ref);
  rec.s[0].r[0] = rec.s[1].r[0] = r;
  rec.l = 1;
  return rec;
}

// `sarc2` and `sfan2` share the layout: two sections with radius and angles.
template <typename Solid>
Solid MakeSweptSector(const Point3d& from, const Point3d& to, const Point3d& ref, double r, double s, double e) {
  auto rec = Zeroed<Solid>();
  PlaceEnds(rec.s, from, to, ref);
  for (int k = 0; k < 2; ++k) {
    rec.s[k].r[0] = r;
    rec.s[k].s = s;
    rec.s[k].e = e;
  }
  rec.l = 1;
  return rec;
}

inline SArc2 MakeSarc2(const Point3d& from, const Point3d& to, const Point3d& ref, double r, double s, double e) {
  return MakeSweptSector<SArc2>(from, to, ref, r, s, e);
}

inline SFan2 MakeSfan2(const Point3d& from, const Point3d& to, const Point3d& ref, double r, double s, double e) {
  return MakeSweptSector<SFan2>(from, to, ref, r, s, e);
}

inline SPolygon2 MakeSpolygon2(const Point3d& from, const Point3d& to, const Point3d& ref, double r, int n) {
  auto rec = Zeroed<SPolygon2>();
  PlaceEnds(rec.s, from, to, ref);
  for (int e = 0; e < 2; ++e) {
    rec.s[e].r = r;
    rec.s[e].n = n;
  }
  rec.l = 1;
  return rec;
}

// A duct of width w along `across` and height h; straight corner lines.
inline SRectangle2 MakeSrectangle2(const Point3d& from, const Point3d& to, const Point3d& across, double w, double h) {
  auto rec = Zeroed<SRectangle2>();
  PlaceEnds(rec.s, from, to, across);
  for (int e = 0; e < 2; ++e) {
    rec.s[e].r[0] = w;
    rec.s[e].r[1] = h;
  }
  for (int k = 0; k < 4; ++k) rec.l[k] = 1;
  return rec;
}

// The same duct as an eight-corner box whose corner lines run along the
// path.
inline SRectangle8 MakeSrectangle8(const Point3d& from, const Point3d& to, const Point3d& across, double w, double h) {
  auto rec = Zeroed<SRectangle8>();
  rec.base = MakeSrectangle2(from, to, across, w, h);
  const Point3d z = Dir(from, to);
  for (int e = 0; e < 2; ++e) {
    for (int k = 0; k < 4; ++k) Set(rec.v[e][k], z);
  }
  return rec;
}

// A transition: rectangle w x h (w along x) about rect_o, circle of radius
// r about circle_o, both sections perpendicular to z.
inline SRectCircle MakeSrectcircle(const Point3d& rect_o, const Point3d& circle_o, const Point3d& x, const Point3d& z,
                                   double w, double h, double r) {
  auto rec = Zeroed<SRectCircle>();
  Place(&rec.r, rect_o, x, z);
  rec.r.r[0] = w;
  rec.r.r[1] = h;
  Place(&rec.c, circle_o, x, z);
  rec.c.r[0] = r;
  return rec;
}

inline Brep MakeBrep(bool wire) {
  auto rec = Zeroed<Brep>();
  for (int k = 0; k < 4; ++k) rec.matSet[k][k] = 1.0;
  if (wire) rec.sur |= kSurHidden;
  return rec;
}

// An `spolyline` with its own points; `rec.p` points into `points`, so the
// object is not copied.
struct Polyline {
  SPolyline rec;
  std::vector<SPolylinePoint> points;

  Polyline(std::initializer_list<Point3d> pts, uint32_t closed_flag, bool wire = false)
      : Polyline(std::vector<Point3d>(pts), closed_flag, wire) {}
  Polyline(const std::vector<Point3d>& pts, uint32_t closed_flag, bool wire = false) : rec(Zeroed<SPolyline>()) {
    for (const Point3d& p : pts) {
      SPolylinePoint v{};
      v.typ = 1;
      v.x = p.x;
      v.y = p.y;
      v.z = p.z;
      points.push_back(v);
    }
    rec.flg = closed_flag;
    rec.cnt = static_cast<int32_t>(points.size());
    rec.p = points.empty() ? nullptr : points.data();
    if (wire) rec.head.sur |= kSurHidden;
  }
  Polyline(const Polyline&) = delete;
  Polyline& operator=(const Polyline&) = delete;
};

}  // namespace primrec
