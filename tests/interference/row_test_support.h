#pragma once
// Helpers the row tests share: a call of a row that must leave the contact
// point alone, the swept bodies on the x axis that the curve rows meet, and
// a polyline over the caller's points.
#include <cstdint>
#include <vector>

#include "interference/pair_dispatch.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/interference/primitive_records.h"

namespace rowtest {

// A row's answer for `a` against `b`; rows that only say yes or no must not
// write the contact point.
using RowFn = PrimitivePairRow;

inline int RowKeepingContact(RowFn row, const void* a, int32_t kind, const void* b) {
  Point3d contact{7, 8, 9};
  const int r = row(a, kind, b, &contact, TessellationSettings{});
  geomtest::ExpectPointNear({7, 8, 9}, contact, 0.0);
  return r;
}

// Swept bodies along the x axis from (0, 0, 0) to (10, 0, 0), section
// reference y, straight joints, section size 1 (radius) or 2 (width).
inline const Point3d kAxis{1, 0, 0};
inline const Point3d kRef{0, 1, 0};
inline const Point3d kAxisStart{0, 0, 0};
inline const Point3d kAxisEnd{10, 0, 0};

inline SLine2 MakeBand(bool wire) { return primrec::MakeSline2(kAxisStart, kAxisEnd, kRef, 2, wire); }
inline SCircle2 MakeTube() { return primrec::MakeScircle2(kAxisStart, kAxisEnd, kRef, 1); }
// The half above the axis (angle 90 lies along z).
inline SArc2 MakeArcTube() { return primrec::MakeSarc2(kAxisStart, kAxisEnd, kRef, 1, 0, 180); }
inline SFan2 MakeFanTube() { return primrec::MakeSfan2(kAxisStart, kAxisEnd, kRef, 1, 0, 180); }
inline SRectangle2 MakeDuct() { return primrec::MakeSrectangle2(kAxisStart, kAxisEnd, kRef, 2, 2); }
inline SRectangle8 MakeDuct8() { return primrec::MakeSrectangle8(kAxisStart, kAxisEnd, kRef, 2, 2); }
inline SPolygon2 MakePolygonTube() { return primrec::MakeSpolygon2(kAxisStart, kAxisEnd, kRef, 1, 6); }
// A transition from a 2 x 2 rectangle at the start of the axis to a circle
// of radius 1 at its end.
inline SRectCircle MakeTransition() { return primrec::MakeSrectcircle(kAxisStart, kAxisEnd, kRef, kAxis, 2, 2, 1); }

// An `spolyline` over the caller's points (segments of type 0); `pts` must
// outlive the record.
inline SPolyline MakePolyline(std::vector<SPolylinePoint>* pts, const std::vector<Point3d>& points, bool closed) {
  pts->clear();
  for (const Point3d& p : points) {
    SPolylinePoint q{};
    q.x = p.x;
    q.y = p.y;
    q.z = p.z;
    pts->push_back(q);
  }
  SPolyline s{};
  s.flg = closed ? 1 : 0;
  s.cnt = static_cast<int32_t>(pts->size());
  s.p = pts->data();
  return s;
}

}  // namespace rowtest
