// Rows of the primitives made of facets: the polyline or facet `spolyline`
// (kind 154) and the placed part `brep` (kind 184), whose faces are
// triangles.
//
// Facets meet facets through the facet tests of the kernel
// (interference/facet_kernel.h) after a box reject; polylines and polygons
// meet through the crossing of their edges (geometry/crossing.h), a filled
// regular polygon also through a segment piercing it, a ball through a
// segment reaching its surface. Every other solid is decided by its own
// row. The two rows judge `spolyline` against `brep` each in its own way:
// the polyline row takes a polyline of 3 or 4 points as a facet whatever its
// closed flag, the part row only a closed one.
//
// A wire polyline or part (outline only) meets nothing in these rows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "entitygeom/primitive_style.h"
#include "geometry/body_contact.h"
#include "geometry/crossing.h"
#include "geometry/kernel.h"
#include "interference/facet_kernel.h"
#include "interference/pair_dispatch.h"
#include "interference/row_support.h"
#include "store/dictionary.h"
#include "store/primitives.h"

namespace {

// Polylines of up to this many points are copied to the stack; longer ones
// (rare, but a drawing may hold them) to the heap, so that every point is
// tested.
constexpr int kStackPoints = 256;

// The points of a chain, as plain points.
class PointList {
 public:
  explicit PointList(int n) : count_(n > 0 ? n : 0) {
    if (count_ > kStackPoints) {
      heap_.resize(static_cast<size_t>(count_));
      data_ = heap_.data();
    } else {
      data_ = stack_;
    }
  }
  PointList(const PointList&) = delete;
  PointList& operator=(const PointList&) = delete;

  Point3d* data() { return data_; }
  const Point3d* data() const { return data_; }
  int count() const { return count_; }
  Point3d& operator[](int i) { return data_[i]; }
  const Point3d& operator[](int i) const { return data_[i]; }

 private:
  int count_;
  Point3d* data_;
  Point3d stack_[kStackPoints];
  std::vector<Point3d> heap_;
};

// A polyline record's points; a record without a point array has none.
void CopyPolylinePoints(const SPolyline& pl, PointList* out) {
  for (int i = 0; i < out->count(); ++i) (*out)[i] = Point3d{pl.p[i].x, pl.p[i].y, pl.p[i].z};
}

int PolylinePointCount(const SPolyline& pl) { return pl.p != nullptr && pl.cnt > 0 ? pl.cnt : 0; }

// Whether an edge of chain a meets an edge of chain b (closing edges of
// closed chains included), with the edges of a as the first operand of
// every segment test, as the kernel's crossing routines take them. Those
// routines collect every distinct crossing point; asked one edge of b at a
// time they find at most one per edge of a, so a buffer of a's size holds
// them whatever the sizes of the chains.
bool ChainsCross(const Point3d* a, int na, bool closed_a, const Point3d* b, int nb, bool closed_b) {
  if (na <= 0 || nb <= 0) return false;
  PointList hits(na);
  const int edges_b = closed_b ? nb : nb - 1;
  for (int j = 0; j < edges_b; ++j) {
    const Point3d edge[2] = {b[j], b[j + 1 < nb ? j + 1 : 0]};
    const int found = closed_a ? PolygonPolylineCross(a, na, edge, 2, hits.data())
                               : PolylinePolylineCross(a, na, edge, 2, hits.data());
    if (found > 0) return true;
  }
  return false;
}

// A flat regular polygon: its outline and what the piercing test needs.
struct PolygonSheet {
  Point3d centre;
  Point3d normal;
  double radius;
  bool filled;
  int count;
  Point3d outline[kRegularPolygonMaxPoints];
};

// False when the polygon's vertices cannot be computed (fewer than 3 or
// more than the generator writes).
bool BuildPolygonSheet(const SPolygon& p, PolygonSheet* s) {
  s->centre = PointFromArray(p.o);
  s->normal = PointFromArray(p.z);
  s->radius = p.r;
  s->filled = !IsWirePrimitive(kKindSpolygon, &p);
  s->count = p.n;
  return SpolygonPoints(p, p.n, s->outline) == 0;
}

// The segment crosses the polygon's plane at a point within the polygon.
bool SegmentPiercesPolygon(const PolygonSheet& s, const Point3d& a, const Point3d& b) {
  Point3d x;
  if (SegmentPlaneIntersect(s.centre, s.normal, a, b, &x) != 0) return false;
  if (CompareWithTolerance(GetDistance3D(x, s.centre), s.radius) > 0) return false;
  return PolygonPointInside(s.outline, s.count, x) != -1;
}

bool SegmentHitsBall(const Point3d& a, const Point3d& b, const SBall& ball) {
  Point3d hits[2];
  return SegmentVsSball(a, b, PointFromArray(ball.o), ball.r, hits) > 0;
}

// Two closed facets of 3 or 4 points. A quad is tested against the other's
// triangles (a quad other as its two halves 0-1-2 and 2-3-0); a triangle
// against a quad is the quad's test; two triangles the triangle test. Each
// after its box reject.
bool FacetsMeet(const Point3d* a, int n, const Point3d* b, int m, Point3d* contact) {
  if (n == 4) {
    if ((m == 3 ? QuadTriangleBoxesApart(a, b) : QuadBoxesApart(a, b)) != 0) return false;
    if (IntersectQuadTriangle(a, b, contact) != 0) return true;
    if (m != 4) return false;
    const Point3d second[3] = {b[2], b[3], b[0]};
    return IntersectQuadTriangle(a, second, contact) != 0;
  }
  if (m == 4) {
    if (QuadTriangleBoxesApart(b, a) != 0) return false;
    return IntersectQuadTriangle(b, a, contact) != 0;
  }
  if (TriangleBoxesApart(b, a) != 0) return false;
  return IntersectTriangleTriangle(a, b, contact) != 0;
}

bool IsFacetCount(int n) { return n == 3 || n == 4; }

size_t FaceCount(const std::vector<Point3d>& faces) { return faces.size() / 3; }

// ---- The polyline row ----------------------------------------------------------

int PolylineVsPolygon(const SPolyline& own, const PointList& pts, const SPolygon& p) {
  PolygonSheet sheet;
  if (!BuildPolygonSheet(p, &sheet)) return kPairApart;
  const int n = pts.count();
  bool crossed = false;
  if (own.flg == 1) {
    crossed = ChainsCross(sheet.outline, sheet.count, true, pts.data(), n, true);
  } else if (own.flg == 0) {
    crossed = ChainsCross(sheet.outline, sheet.count, true, pts.data(), n, false);
  }
  if (crossed) return kPairMeet;
  if (sheet.filled) {
    for (int i = 0; i + 1 < n; ++i) {
      if (SegmentPiercesPolygon(sheet, pts[i], pts[i + 1])) return kPairMeet;
    }
  }
  return kPairApart;
}

int PolylineVsBall(const SPolyline& own, const PointList& pts, const SBall& ball) {
  const int n = pts.count();
  for (int i = 0; i + 1 < n; ++i) {
    if (SegmentHitsBall(pts[i], pts[i + 1], ball)) return kPairMeet;
  }
  if (own.flg == 1 && n >= 1 && SegmentHitsBall(pts[0], pts[n - 1], ball)) return kPairMeet;
  return kPairApart;
}

int PolylineVsPolyline(const SPolyline& own, const PointList& a, const SPolyline& other, Point3d* contact) {
  if (IsWirePrimitive(kKindSpolyline, &other)) return kPairWireOrNoFaces;
  PointList b(PolylinePointCount(other));
  CopyPolylinePoints(other, &b);
  const int n = a.count(), m = b.count();
  const uint32_t c = own.flg, f = other.flg;
  bool meet = false;
  if (f == 1 && IsFacetCount(n) && IsFacetCount(m)) {
    meet = FacetsMeet(a.data(), n, b.data(), m, contact);
  } else if (f == 1) {
    if (c == 1) {
      meet = ChainsCross(b.data(), m, true, a.data(), n, true);
    } else if (c == 0) {
      meet = ChainsCross(b.data(), m, true, a.data(), n, false);
    }
  } else if (f == 0) {
    if (c == 1) {
      meet = ChainsCross(a.data(), n, true, b.data(), m, false);
    } else if (c == 0) {
      meet = ChainsCross(b.data(), m, false, a.data(), n, false);
    }
  }
  return meet ? kPairMeet : kPairApart;
}

int PolylineVsPart(const SPolyline& own, const PointList& a, const Brep& part, Point3d* contact) {
  if (IsWirePrimitive(kKindBrep, &part)) return kPairWireOrNoFaces;
  std::vector<Point3d> faces;
  if (!PartTriangles(part, &faces)) return kPairWireOrNoFaces;
  const int n = a.count();
  for (size_t k = 0; k < FaceCount(faces); ++k) {
    const Point3d* face = &faces[3 * k];
    bool meet = false;
    if (n == 3) {
      meet = TriangleBoxesApart(face, a.data()) == 0 && IntersectTriangleTriangle(a.data(), face, contact) != 0;
    } else if (n == 4) {
      meet = QuadTriangleBoxesApart(a.data(), face) == 0 && IntersectQuadTriangle(a.data(), face, contact) != 0;
    } else if (own.flg == 1) {
      meet = ChainsCross(face, 3, true, a.data(), n, true);
    } else if (own.flg == 0) {
      meet = ChainsCross(face, 3, true, a.data(), n, false);
    }
    if (meet) return kPairMeet;
  }
  return kPairApart;
}

// ---- The part row -----------------------------------------------------------------

int PartVsPolygon(const std::vector<Point3d>& faces, const PolygonSheet& sheet) {
  for (size_t k = 0; k < FaceCount(faces); ++k) {
    const Point3d* face = &faces[3 * k];
    if (ChainsCross(sheet.outline, sheet.count, true, face, 3, true)) return kPairMeet;
    if (sheet.filled) {
      for (int e = 0; e < 3; ++e) {
        if (SegmentPiercesPolygon(sheet, face[e], face[(e + 1) % 3])) return kPairMeet;
      }
    }
  }
  return kPairApart;
}

int PartVsBall(const std::vector<Point3d>& faces, const SBall& ball) {
  for (size_t k = 0; k < FaceCount(faces); ++k) {
    const Point3d* face = &faces[3 * k];
    if (SegmentHitsBall(face[0], face[1], ball) || SegmentHitsBall(face[1], face[2], ball) ||
        SegmentHitsBall(face[0], face[2], ball)) {
      return kPairMeet;
    }
  }
  return kPairApart;
}

int PartVsPolyline(const std::vector<Point3d>& faces, const SPolyline& pl, Point3d* contact) {
  const uint32_t c = pl.flg;
  if (c != 0 && c != 1) return kPairApart;
  PointList pts(PolylinePointCount(pl));
  CopyPolylinePoints(pl, &pts);
  const int m = pts.count();
  for (size_t k = 0; k < FaceCount(faces); ++k) {
    const Point3d* face = &faces[3 * k];
    bool meet = false;
    if (c == 1 && m == 4) {
      meet = QuadTriangleBoxesApart(pts.data(), face) == 0 && IntersectQuadTriangle(pts.data(), face, contact) != 0;
    } else if (c == 1 && m == 3) {
      meet = TriangleBoxesApart(pts.data(), face) == 0 && IntersectTriangleTriangle(face, pts.data(), contact) != 0;
    } else if (c == 1) {
      meet = ChainsCross(pts.data(), m, true, face, 3, true);
    } else {
      meet = ChainsCross(face, 3, true, pts.data(), m, false);
    }
    if (meet) return kPairMeet;
  }
  return kPairApart;
}

int PartVsPart(const std::vector<Point3d>& own, const std::vector<Point3d>& other, Point3d* contact) {
  for (size_t k = 0; k < FaceCount(own); ++k) {
    const Point3d* face = &own[3 * k];
    for (size_t l = 0; l < FaceCount(other); ++l) {
      const Point3d* other_face = &other[3 * l];
      if (TriangleBoxesApart(other_face, face) == 0 && IntersectTriangleTriangle(face, other_face, contact) != 0) {
        return kPairMeet;
      }
    }
  }
  return kPairApart;
}

// The row of a kind that these rows pass their pairs on to, or null.
PrimitivePairRow PassedOnRow(int32_t kind) {
  switch (kind) {
    case kKindPpoint:
    case kKindPline:
    case kKindPcircle:
    case kKindParc:
    case kKindScircle:
    case kKindSarc:
    case kKindSrectangle:
    case kKindSfan:
    case kKindSline2:
    case kKindScircle2:
    case kKindSarc2:
    case kKindSrectangle2:
    case kKindSfan2:
    case kKindSpolygon2:
    case kKindSrectcircle:
    case kKindSrectangle8:
      return FindPrimitivePairRow(kind);
    default:
      return nullptr;
  }
}

}  // namespace

int InterfereSpolyline(const void* a, int32_t kindB, const void* b, Point3d* contact,
                       const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  if (IsWirePrimitive(kKindSpolyline, a)) return kPairWireOrNoFaces;
  if (const PrimitivePairRow row = PassedOnRow(kindB)) return row(b, kKindSpolyline, a, contact, tessellation);
  const auto& own = *static_cast<const SPolyline*>(a);
  PointList pts(PolylinePointCount(own));
  CopyPolylinePoints(own, &pts);
  switch (kindB) {
    case kKindSpolygon:
      return PolylineVsPolygon(own, pts, *static_cast<const SPolygon*>(b));
    case kKindSball:
      return PolylineVsBall(own, pts, *static_cast<const SBall*>(b));
    case kKindSpolyline:
      return PolylineVsPolyline(own, pts, *static_cast<const SPolyline*>(b), contact);
    case kKindBrep:
      return PolylineVsPart(own, pts, *static_cast<const Brep*>(b), contact);
    default:
      return kPairKindNotHandled;
  }
}

int InterfereBrep(const void* a, int32_t kindB, const void* b, Point3d* contact,
                  const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  if (IsWirePrimitive(kKindBrep, a)) return kPairWireOrNoFaces;
  if (const PrimitivePairRow row = PassedOnRow(kindB)) return row(b, kKindBrep, a, contact, tessellation);
  const auto& own = *static_cast<const Brep*>(a);
  std::vector<Point3d> faces;
  switch (kindB) {
    case kKindSpolygon: {
      // The polygon first: a polygon without vertices is apart whatever
      // the part.
      PolygonSheet sheet;
      if (!BuildPolygonSheet(*static_cast<const SPolygon*>(b), &sheet)) return kPairApart;
      if (!PartTriangles(own, &faces)) return kPairWireOrNoFaces;
      return PartVsPolygon(faces, sheet);
    }
    case kKindSball:
      if (!PartTriangles(own, &faces)) return kPairWireOrNoFaces;
      return PartVsBall(faces, *static_cast<const SBall*>(b));
    case kKindSpolyline: {
      const auto& pl = *static_cast<const SPolyline*>(b);
      if (IsWirePrimitive(kKindSpolyline, &pl)) return kPairWireOrNoFaces;
      if (!PartTriangles(own, &faces)) return kPairWireOrNoFaces;
      return PartVsPolyline(faces, pl, contact);
    }
    case kKindBrep: {
      const auto& other = *static_cast<const Brep*>(b);
      if (IsWirePrimitive(kKindBrep, &other)) return kPairWireOrNoFaces;
      std::vector<Point3d> other_faces;
      if (!PartTriangles(own, &faces) || !PartTriangles(other, &other_faces)) return kPairWireOrNoFaces;
      return PartVsPart(faces, other_faces, contact);
    }
    default:
      return kPairKindNotHandled;
  }
}
