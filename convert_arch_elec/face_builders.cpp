#include "convert_arch_elec/face_builders.h"

#include <cmath>
#include <utility>

#include "convert_arch_elec/member_records.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

DbStatus AddTriangleFaceRecord(Index* entity, const Point3d& a, const Point3d& b, const Point3d& c, uint16_t ma,
                               uint16_t mb, uint16_t mc) {
  SPolylinePoint v[3] = {};
  const Point3d* pts[3] = {&a, &b, &c};
  const uint16_t marks[3] = {ma, mb, mc};
  for (int i = 0; i < 3; ++i) {
    v[i].typ = 1;
    v[i].sty = marks[i];
    v[i].x = pts[i]->x;
    v[i].y = pts[i]->y;
    v[i].z = pts[i]->z;
  }
  SPolyline face{};
  face.flg = 1;
  face.cnt = 3;
  face.p = v;
  return AddSubrecords(entity, kKindSpolyline, {&face});
}

using namespace archmember;

namespace {

Point3d Transformed(const FPoint& p, const Matrix4d& m) { return TransformedPoint(ToPoint(p), m); }

Point3d AtHeight(const FPoint& p, double z) { return Point3d{p.x, p.y, z}; }

DbStatus AddPlainFace(Index* entity, const Point3d& a, const Point3d& b, const Point3d& c) {
  return AddTriangleFaceRecord(entity, a, b, c, kFaceNoEdge, kFaceNoEdge, kFaceNoEdge);
}

Point3d Minus(const Point3d& a, const Point3d& b) { return Point3d{a.x - b.x, a.y - b.y, a.z - b.z}; }

// True when the corners a, b, c turn counter-clockwise seen from the side
// `outward` points to, i.e. the triangle faces that way.
bool Faces(const Point3d& a, const Point3d& b, const Point3d& c, const Point3d& outward) {
  const Point3d u = Minus(b, a);
  const Point3d v = Minus(c, a);
  const Point3d n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  return DotProduct(n, outward) >= 0.0;
}

// The triangle with its edge marks, its corners taken the other way round
// when they would face away from `outward`: a closed member faces out of
// its solid on every side, whichever way its outline runs.
DbStatus AddFaceFacing(Index* entity, const Point3d& a, const Point3d& b, const Point3d& c, uint16_t ma, uint16_t mb,
                       uint16_t mc, const Point3d& outward) {
  if (Faces(a, b, c, outward)) return AddTriangleFaceRecord(entity, a, b, c, ma, mb, mc);
  return AddTriangleFaceRecord(entity, a, c, b, mc, mb, ma);
}

DbStatus AddPlainFaceFacing(Index* entity, const Point3d& a, const Point3d& b, const Point3d& c,
                            const Point3d& outward) {
  return AddFaceFacing(entity, a, b, c, kFaceNoEdge, kFaceNoEdge, kFaceNoEdge, outward);
}

// Up for the face at the greater of two heights, down for the other.
Point3d Vertical(double height, double other) { return Point3d{0.0, 0.0, height >= other ? 1.0 : -1.0}; }

// Twice the signed plan area of an outline: positive when it runs
// counter-clockwise seen from above.
double TwicePlanArea(const FPointArray& outline) {
  double sum = 0.0;
  for (size_t i = 0; i < outline.size(); ++i) {
    const FPoint& a = outline[i];
    const FPoint& b = outline[(i + 1) % outline.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum;
}

// Out of the member through the side over the edge a-b, in plan: right of
// the edge for an outline running counter-clockwise, else left of it.
Point3d SideOutward(const FPoint& a, const FPoint& b, bool counterClockwise) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  return counterClockwise ? Point3d{dy, -dx, 0.0} : Point3d{-dy, dx, 0.0};
}

// One upright panel over the edge a-b with its centre at height zc.
DbStatus AddSidePanel(Index* entity, const FPoint& a, const FPoint& b, double zc, double height) {
  Point3d centre;
  MidPoint(ToPoint(a), ToPoint(b), &centre);
  centre.z = zc;
  Point3d dir;
  NormalizeVector(Point3d{a.x - b.x, a.y - b.y, a.z - b.z}, &dir);
  Point3d normal;
  UnitCrossProduct(dir, Point3d{0.0, 0.0, -1.0}, &normal);
  SRectangle panel{};
  PointToArray(centre, panel.o);
  PointToArray(dir, panel.x);
  PointToArray(normal, panel.z);
  panel.r[0] = std::hypot(a.x - b.x, a.y - b.y);
  panel.r[1] = height;
  return AddSubrecords(entity, kKindSrectangle, {&panel});
}

bool SameEdgePoint(const Point3d& p, const FPoint& q) {
  return std::fabs(p.x - q.x) <= kLengthTolerance && std::fabs(p.y - q.y) <= kLengthTolerance &&
         std::fabs(p.z - q.z) <= kLengthTolerance;
}

bool IsEdgeOf(const Point3d& a, const Point3d& b, const FPointArray& edges) {
  const size_t n = edges.size();
  for (size_t j = 0; j < n; ++j) {
    if (SameEdgePoint(a, edges[j]) && SameEdgePoint(b, edges[(j + 1) % n])) return true;
  }
  return false;
}

}  // namespace

DbStatus AddTriangleFaceAndCopy(const FPointArray& outline, const Matrix4d& transform, Index* entity) {
  if (outline.size() < 3) return kDbOk;  // nothing to write
  // The copy lies where the transform carries the member: it faces that
  // way, the triangle as given the other way.
  const Point3d a = ToPoint(outline[0]);
  const Point3d ma = Transformed(outline[0], transform);
  const Point3d along = Minus(ma, a);
  DbStatus st = AddPlainFaceFacing(entity, a, ToPoint(outline[1]), ToPoint(outline[2]), Minus(Point3d{}, along));
  if (st != 0) return st;
  return AddPlainFaceFacing(entity, ma, Transformed(outline[1], transform), Transformed(outline[2], transform), along);
}

DbStatus AddTriangleFacesAtHeights(double height1, double height2, const FPointArray& outline, Index* entity) {
  if (outline.size() < 3) return kDbOk;  // nothing to write
  for (const auto& [h, other] : {std::pair{height1, height2}, std::pair{height2, height1}}) {
    DbStatus st = AddPlainFaceFacing(entity, AtHeight(outline[0], h), AtHeight(outline[1], h), AtHeight(outline[2], h),
                                     Vertical(h, other));
    if (st != 0) return st;
  }
  return 0;
}

DbStatus AddTriangleFace(const FPointArray& outline, const Matrix4d& transform, Index* entity) {
  if (outline.size() < 3) return kDbOk;  // nothing to write
  return AddPlainFace(entity, Transformed(outline[0], transform), Transformed(outline[1], transform),
                      Transformed(outline[2], transform));
}

DbStatus AddFanFacesAndCopy(const FPoint& apex, const FPointArray& outline, const Matrix4d& transform, Index* entity) {
  const size_t n = outline.size();
  for (size_t i = 0; i < n; ++i) {
    const FPoint& a = outline[i];
    const FPoint& b = outline[(i + 1) % n];
    const FPoint top(apex.x, apex.y, a.z);
    // Each cap faces away from the other one.
    const Point3d mt = Transformed(top, transform);
    const Point3d along = Minus(mt, ToPoint(top));
    DbStatus st = AddPlainFaceFacing(entity, ToPoint(top), ToPoint(a), ToPoint(b), Minus(Point3d{}, along));
    if (st == 0) st = AddPlainFaceFacing(entity, mt, Transformed(a, transform), Transformed(b, transform), along);
    if (st != 0) return st;
  }
  return 0;
}

DbStatus BuildTopBottomFaces(double height1, double height2, const FPoint& apex, const FPointArray& outline,
                             Index* entity) {
  const size_t n = outline.size();
  for (size_t i = 0; i < n; ++i) {
    const FPoint& a = outline[i];
    const FPoint& b = outline[(i + 1) % n];
    for (const auto& [h, other] : {std::pair{height1, height2}, std::pair{height2, height1}}) {
      DbStatus st = AddPlainFaceFacing(entity, AtHeight(apex, h), AtHeight(a, h), AtHeight(b, h), Vertical(h, other));
      if (st != 0) return st;
    }
  }
  return 0;
}

DbStatus AddFanFacesWithEdges(const FPoint& apex, const FPointArray& outline, const FPointArray& edges,
                              const Matrix4d& transform, Index* entity) {
  const size_t n = outline.size();
  const Point3d top = Transformed(apex, transform);
  for (size_t i = 0; i < n; ++i) {
    const Point3d a = Transformed(outline[i], transform);
    const Point3d b = Transformed(outline[(i + 1) % n], transform);
    if (PointsDiffer3DFixed(a, b) == 0) continue;  // a repeated point: no face
    const uint16_t mark = IsEdgeOf(a, b, edges) ? kFaceEdge : kFaceNoEdge;
    DbStatus st = AddTriangleFaceRecord(entity, top, a, b, kFaceNoEdge, mark, kFaceNoEdge);
    if (st != 0) return st;
  }
  return 0;
}

DbStatus BuildSideFaces(double upper, double lower, const FPointArray& outline, Index* entity) {
  const size_t n = outline.size();
  // A panel faces right of its edge: out of an outline running
  // counter-clockwise; one running the other way takes its edges backwards.
  const bool counterClockwise = TwicePlanArea(outline) >= 0.0;
  for (size_t i = 0; i < n; ++i) {
    const FPoint& a = outline[i];
    const FPoint& b = outline[(i + 1) % n];
    DbStatus st = counterClockwise ? AddSidePanel(entity, a, b, (upper + lower) / 2.0, upper - lower)
                                   : AddSidePanel(entity, b, a, (upper + lower) / 2.0, upper - lower);
    if (st != 0) return st;
  }
  return 0;
}

DbStatus BuildExtrusionSideFaces(const FPointArray& outline, const Matrix4d& transform, Index* entity, int seam) {
  const size_t n = outline.size();
  if (n == 0) return 0;
  const double tx = transform.m[3][0];
  const double ty = transform.m[3][1];
  const double tz = transform.m[3][2];
  const bool counterClockwise = TwicePlanArea(outline) >= 0.0;
  if (tx == 0.0 && ty == 0.0) {
    // Upright extrusion: plain panels, each facing right of its edge (see
    // BuildSideFaces).
    const double zc = outline[0].z + tz / 2.0;
    for (size_t i = 0; i < n; ++i) {
      const FPoint& a = outline[i];
      const FPoint& b = outline[(i + 1) % n];
      DbStatus st = counterClockwise ? AddSidePanel(entity, a, b, zc, std::fabs(tz))
                                     : AddSidePanel(entity, b, a, zc, std::fabs(tz));
      if (st != 0) return st;
    }
    return 0;
  }
  // Slanted extrusion: two triangles per edge. With a seam, the vertical
  // edges are drawn only over the run that the seam marks.
  uint16_t seamMark = seam < 1 ? kFaceEdge : kFaceNoEdge;
  for (size_t i = 0; i < n; ++i) {
    const size_t end = (i + 1) % n;
    if (seam >= 1) {
      if (end == static_cast<size_t>(seam) || end == 0) {
        seamMark = kFaceEdge;
      } else if (end == static_cast<size_t>(seam) + 1) {
        seamMark = kFaceNoEdge;
      }
    }
    const Point3d a = ToPoint(outline[i]);
    const Point3d b = ToPoint(outline[end]);
    const Point3d ma = Transformed(outline[i], transform);
    const Point3d mb = Transformed(outline[end], transform);
    const Point3d out = SideOutward(outline[i], outline[end], counterClockwise);
    DbStatus st = AddFaceFacing(entity, a, b, ma, kFaceEdge, kFaceNoEdge, seamMark, out);
    if (st == 0) st = AddFaceFacing(entity, mb, ma, b, kFaceEdge, kFaceNoEdge, seamMark, out);
    if (st != 0) return st;
  }
  return 0;
}
