// Rows of the flat sheets `srectangle`, `sfan` and `spolygon` as first
// operand.
//
// A sheet is a planar region given by its outline: four corners, the fan's
// centre and arc, or a regular polygon's vertices. A filled sheet counts
// with its whole surface, a wire sheet only with its outline. The rows find
// a meeting by three kinds of evidence: the two outlines cross, an edge of
// one outline pierces the other's filled surface, or (against a solid) an
// edge of the sheet, or a spoke from its outline to its centre, cuts the
// solid. The rectangle row hands most solid pairs to the kernel's pair
// intersections, which also write the contact point; the sheet tests of
// their own leave it as it was.
#include <algorithm>
#include <new>
#include <vector>

#include "entitygeom/primitive_style.h"
#include "geometry/body_contact.h"
#include "geometry/coarse_path.h"
#include "geometry/crossing.h"
#include "geometry/plane2d.h"
#include "geometry/section_frame.h"
#include "geometry/section_generators.h"
#include "geometry/section_mesh_edges.h"
#include "interference/arc_cylinder_tests.h"
#include "interference/facet_kernel.h"
#include "interference/pair_dispatch.h"
#include "interference/row_support.h"
#include "interference/straight_tests.h"
#include "store/dictionary.h"
#include "store/primitives.h"

namespace {

// A regular polygon of more vertices than this is taken with this many: the
// difference to the true polygon is far below the length tolerance for any
// size a drawing holds, and the outline stays a fixed stack array.
constexpr int kMaxSheetPolygonVertices = 360;
// Points of one sheet outline: a polygon's vertices, or a fan's centre and
// its arc points.
constexpr int kSheetOutlineCapacity = kMaxSheetPolygonVertices;
static_assert(kSheetOutlineCapacity >= kArcFixedStepMaxPoints + 1, "a fan outline fits");

// The closed outline of a sheet and what the piercing test needs of it.
struct Sheet {
  Point3d p[kSheetOutlineCapacity];
  int n = 0;
  Point3d centre{0, 0, 0};
  Point3d normal{0, 0, 0};
  double radius = 0.0;  // circle, fan and polygon: the radius or circumradius
  bool round = false;   // a crossing must also lie within the radius
  bool wire = false;    // only the outline counts
};

// ---- Outlines ------------------------------------------------------------------

// The four corners of a rectangle, width along x, height along normal x x.
void RectangleSheet(const SRectangle& r, Sheet* s) {
  s->centre = PointFromArray(r.o);
  s->normal = PointFromArray(r.z);
  const Point3d x = PointFromArray(r.x);
  Point3d y;
  UnitCrossProduct(s->normal, x, &y);
  RectCornersInAxisFrame(s->centre, x, y, r.r[0], r.r[1], s->p);
  s->n = 4;
  s->round = false;
  s->wire = IsWirePrimitive(kKindSrectangle, &r);
}

// Centre, then the arc points at the fixed 8-degree step; false when the
// arc cannot be had (zero direction, radius not above 0).
bool FanSheet(const SFan& f, Sheet* s) {
  s->centre = PointFromArray(f.o);
  s->normal = PointFromArray(f.z);
  s->p[0] = s->centre;
  const int m = ArcPointsFixedStep(s->centre, DegToRad(f.s), DegToRad(f.e), f.r[0], PointFromArray(f.x), s->normal,
                                   s->p + 1, kArcFixedStepMaxPoints);
  if (m < 1) return false;
  s->n = m + 1;
  s->radius = f.r[0];
  s->round = true;
  s->wire = IsWirePrimitive(kKindSfan, &f);
  return true;
}

// The rim of a disc as a closed chord polygon (the closing point of the full
// turn is not repeated).
bool DiscSheet(const SCircle& c, Sheet* s) {
  s->centre = PointFromArray(c.o);
  s->normal = PointFromArray(c.z);
  int m =
      ArcPointsFixedStep(s->centre, 0.0, k2Pi, c.r[0], PointFromArray(c.x), s->normal, s->p, kArcFixedStepMaxPoints);
  if (m < 3) return false;
  if (PointsDiffer3DFixed(s->p[m - 1], s->p[0]) == 0) --m;
  s->n = m;
  s->radius = c.r[0];
  s->round = true;
  s->wire = IsWirePrimitive(kKindScircle, &c);
  return true;
}

// The vertices of a regular polygon, the first along x; false below 3
// vertices.
bool PolygonSheet(const SPolygon& g, Sheet* s) {
  if (g.n < 3) return false;
  const int n = std::min<int>(g.n, kMaxSheetPolygonVertices);
  s->centre = PointFromArray(g.o);
  s->normal = PointFromArray(g.z);
  if (SpolygonPoints(g, n, s->p, kSheetOutlineCapacity) != 0) return false;
  s->n = n;
  s->radius = g.r;
  s->round = true;
  s->wire = IsWirePrimitive(kKindSpolygon, &g);
  return true;
}

// ---- Chains of the second operand ------------------------------------------

// Number of edges of a chain: a closed one has one per point (the last
// back to the first), an open one one fewer.
int EdgeCount(int count, bool closed) {
  if (count <= 0) return 0;
  return closed ? count : count - 1;
}

const Point3d& EdgeEnd(const Point3d* chain, int count, int i) { return chain[i + 1 < count ? i + 1 : 0]; }

// The points of a `spolyline` in order; false when the record is damaged
// (a count beyond what a record may hold) or the copy cannot be had.
bool PolylinePoints(const SPolyline& pl, std::vector<Point3d>* out) {
  out->clear();
  if (pl.cnt <= 0 || pl.p == nullptr) return true;
  if (pl.cnt > kSPolylineMaxPoints) return false;
  try {
    out->reserve(static_cast<size_t>(pl.cnt));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t i = 0; i < pl.cnt; ++i) out->push_back(Point3d{pl.p[i].x, pl.p[i].y, pl.p[i].z});
  return true;
}

bool IsClosedPolyline(const SPolyline& pl) { return pl.flg == 1; }

// ---- Sheet tests ------------------------------------------------------------------

// Whether an edge of the chain crosses an edge of the sheet's outline.
bool ChainCrossesOutline(const Sheet& s, const Point3d* chain, int count, bool closed) {
  Point3d hits[kSheetOutlineCapacity];
  const int edges = EdgeCount(count, closed);
  for (int i = 0; i < edges; ++i) {
    if (SegmentPolygonEdgeHits(chain[i], EdgeEnd(chain, count, i), s.p, s.n, hits) > 0) return true;
  }
  return false;
}

// Whether the segment crosses the sheet's plane within its length at a point
// inside or on the outline (and, for round sheets, within the radius).
bool SegmentPierces(const Sheet& s, const Point3d& a, const Point3d& b) {
  Point3d x;
  if (SegmentPlaneIntersect(s.centre, s.normal, a, b, &x) != 0) return false;
  if (PolygonPointInside(s.p, s.n, x) == -1) return false;
  return !s.round || CompareWithTolerance(GetDistance3D(x, s.centre), s.radius) <= 0;
}

bool ChainPierces(const Sheet& s, const Point3d* chain, int count, bool closed) {
  const int edges = EdgeCount(count, closed);
  for (int i = 0; i < edges; ++i) {
    if (SegmentPierces(s, chain[i], EdgeEnd(chain, count, i))) return true;
  }
  return false;
}

// The sheet-sheet pattern: the outlines cross (when asked), A's edges pierce
// a filled B, B's edges pierce a filled A.
bool SheetsMeet(const Sheet& a, const Sheet& b, bool outlines_cross) {
  if (outlines_cross && ChainCrossesOutline(a, b.p, b.n, true)) return true;
  if (!b.wire && ChainPierces(b, a.p, a.n, true)) return true;
  if (!a.wire && ChainPierces(a, b.p, b.n, true)) return true;
  return false;
}

// ---- Segments against solids ---------------------------------------------

// The kernel's segment test of one solid: the solid's fields unpacked once,
// then any number of segments.
class SolidSegmentTest {
 public:
  // False for a kind without a segment test. sarc2 is taken in arc mode,
  // sfan2 in fan mode.
  bool Start(int32_t kind, const void* solid) {
    kind_ = kind;
    switch (kind) {
      case kKindSline2: {
        const Sline2Group g = Sline2GroupFromRecord(*static_cast<const SLine2*>(solid));
        Ends(g.o, g.x, g.z);
        for (int e = 0; e < 2; ++e) {
          size_[e] = g.w[e];
          bend_[e] = g.r[e];
          joint_[e] = g.l[e];
        }
        return true;
      }
      case kKindScircle2: {
        const CircleSolidGroup g = CircleSolidGroupFromRecord(*static_cast<const SCircle2*>(solid));
        Ends(g.o, g.x, g.z);
        size_[0] = g.r[0];
        size_[1] = g.r[1];
        bend_[0] = g.bend;
        joint_[0] = g.joint;
        return true;
      }
      case kKindSarc2: {
        const ArcSolidGroup g = ArcSolidGroupFromRecord(*static_cast<const SArc2*>(solid), true);
        Ends(g.o, g.x, g.z);
        size_[0] = g.r[0];
        size_[1] = g.r[1];
        start_ = g.start;
        end_ = g.end;
        bend_[0] = g.bend;
        joint_[0] = g.joint;
        return true;
      }
      case kKindSfan2: {
        const SFan2& f = *static_cast<const SFan2*>(solid);
        for (int e = 0; e < 2; ++e) {
          o_[e] = PointFromArray(f.s[e].o);
          x_[e] = PointFromArray(f.s[e].x);
          z_[e] = PointFromArray(f.s[e].z);
          size_[e] = f.s[e].r[0];
        }
        start_ = DegToRad(f.s[0].s);
        end_ = DegToRad(f.s[0].e);
        bend_[0] = f.r;
        joint_[0] = f.l;
        return true;
      }
      case kKindSrectangle2:
      case kKindSrectangle8: {
        // An srectangle8 begins with the fields of an srectangle2.
        const RectSolidGroup g = RectSolidGroupFromRecord(*static_cast<const SRectangle2*>(solid));
        Ends(g.o, g.x, g.z);
        for (int e = 0; e < 2; ++e) {
          size_[e] = g.w[e];
          height_[e] = g.h[e];
        }
        for (int k = 0; k < 4; ++k) {
          bend_[k] = g.r[k];
          joint_[k] = g.l[k];
        }
        if (kind == kKindSrectangle8) {
          const CornerDirections v = CornerDirectionsFromRecord(*static_cast<const SRectangle8*>(solid));
          for (int e = 0; e < 2; ++e) {
            for (int k = 0; k < 4; ++k) corner_dirs_[4 * e + k] = v.v[e][k];
          }
        }
        return true;
      }
      case kKindSpolygon2: {
        const PolygonSolidGroup g = PolygonSolidGroupFromRecord(*static_cast<const SPolygon2*>(solid));
        Ends(g.o, g.x, g.z);
        for (int e = 0; e < 2; ++e) {
          size_[e] = g.r[e];
          sides_[e] = g.n[e];
        }
        bend_[0] = g.bend;
        joint_[0] = g.joint;
        return true;
      }
      case kKindSball: {
        const SBall& ball = *static_cast<const SBall*>(solid);
        o_[0] = PointFromArray(ball.o);
        size_[0] = ball.r;
        return true;
      }
      default:
        return false;
    }
  }

  // True when the segment meets the solid.
  bool Hits(const Point3d& a, const Point3d& b) const {
    switch (kind_) {
      case kKindSline2:
        return SegmentVsSline2Section(a, b, o_[0], z_[0], x_[0], size_[0], o_[1], z_[1], x_[1], size_[1], bend_,
                                      joint_) > 0;
      case kKindScircle2:
        return SegmentVsScircle2Section(o_[0], z_[0], size_[0], o_[1], z_[1], size_[1], bend_[0], joint_[0], a, b) > 0;
      case kKindSarc2:
      case kKindSfan2:
        return SegmentVsSfan2Section(o_[0], z_[0], x_[0], size_[0], o_[1], z_[1], x_[1], size_[1], start_, end_,
                                     kind_ == kKindSfan2 ? 1 : 0, bend_[0], joint_[0], a, b) > 0;
      case kKindSrectangle2:
        return SegmentVsSrectangle2Section(a, b, o_[0], z_[0], x_[0], size_[0], height_[0], o_[1], z_[1], x_[1],
                                           size_[1], height_[1], bend_, joint_) > 0;
      case kKindSrectangle8:
        return SegmentVsSrectangle8Box(a, b, o_[0], z_[0], x_[0], size_[0], height_[0], o_[1], z_[1], x_[1], size_[1],
                                       height_[1], bend_, joint_, corner_dirs_) > 0;
      case kKindSpolygon2:
        return SegmentVsSpolygon2Section(a, b, o_[0], z_[0], x_[0], size_[0], sides_[0], o_[1], z_[1], x_[1], size_[1],
                                         sides_[1], bend_[0], joint_[0]) > 0;
      case kKindSball: {
        Point3d hits[2];
        return SegmentVsSball(a, b, o_[0], size_[0], hits) > 0;
      }
      default:
        return false;
    }
  }

 private:
  void Ends(const Point3d o[2], const Point3d x[2], const Point3d z[2]) {
    for (int e = 0; e < 2; ++e) {
      o_[e] = o[e];
      x_[e] = x[e];
      z_[e] = z[e];
    }
  }

  int32_t kind_ = 0;
  Point3d o_[2]{};
  Point3d x_[2]{};
  Point3d z_[2]{};
  double size_[2]{};    // band width, radius, box width or circumradius
  double height_[2]{};  // box height
  int sides_[2]{};
  double start_ = 0.0;  // section angles, radians
  double end_ = 0.0;
  double bend_[4]{};
  int joint_[4]{1, 1, 1, 1};
  Point3d corner_dirs_[8]{};
};

// The edges of the sheet's outline against the solid, in order.
bool EdgesHit(const Sheet& s, const SolidSegmentTest& t) {
  for (int i = 0; i < s.n; ++i) {
    if (t.Hits(s.p[i], EdgeEnd(s.p, s.n, i))) return true;
  }
  return false;
}

// The spokes from each outline point to the sheet's centre against the
// solid (a point on the centre has no spoke).
bool SpokesHit(const Sheet& s, const SolidSegmentTest& t) {
  for (int i = 0; i < s.n; ++i) {
    const Point3d& p = s.p[i];
    if (p.x == s.centre.x && p.y == s.centre.y && p.z == s.centre.z) continue;
    if (t.Hits(p, s.centre)) return true;
  }
  return false;
}

// Edges, then (for a filled sheet, when spokes are asked) spokes.
bool SheetCutsSolid(const Sheet& s, int32_t kind, const void* solid, bool spokes) {
  SolidSegmentTest t;
  if (!t.Start(kind, solid)) return false;
  if (EdgesHit(s, t)) return true;
  return spokes && !s.wire && SpokesHit(s, t);
}

// ---- Rectangle against facets -------------------------------------------

// The rectangle's quad against a 3- or 4-point facet: box reject, then the
// facet's triangles (p0, p1, p2) and (p2, p3, p0).
int QuadAgainstFacet(const Point3d quad[4], int count, const Point3d* facet, Point3d* contact) {
  if (count == 3) {
    if (QuadTriangleBoxesApart(quad, facet) != 0) return kPairApart;
    return IntersectQuadTriangle(quad, facet, contact) != 0 ? kPairMeet : kPairApart;
  }
  if (QuadBoxesApart(quad, facet) != 0) return kPairApart;
  if (IntersectQuadTriangle(quad, facet, contact) != 0) return kPairMeet;
  const Point3d second[3] = {facet[2], facet[3], facet[0]};
  return IntersectQuadTriangle(quad, second, contact) != 0 ? kPairMeet : kPairApart;
}

int RectangleAgainstPolyline(const Sheet& a, const SPolyline& pl, Point3d* contact) {
  constexpr int kApart = -16;
  std::vector<Point3d> pts;
  if (!PolylinePoints(pl, &pts)) return kApart;
  const int n = static_cast<int>(pts.size());
  if (!IsClosedPolyline(pl)) {
    if (ChainCrossesOutline(a, pts.data(), n, false)) return kPairMeet;
    return ChainPierces(a, pts.data(), n, false) ? kPairMeet : kApart;
  }
  if (n == 3 || n == 4) return QuadAgainstFacet(a.p, n, pts.data(), contact);
  if (ChainCrossesOutline(a, pts.data(), n, true)) return kPairMeet;
  return ChainPierces(a, pts.data(), n, true) ? kPairMeet : kApart;
}

int RectangleAgainstPart(const Sheet& a, const void* brep, Point3d* contact) {
  std::vector<Point3d> tris;
  if (!PartTriangles(*static_cast<const Brep*>(brep), &tris)) return kPairWireOrNoFaces;
  const size_t faces = tris.size() / 3;
  for (size_t f = 0; f < faces; ++f) {
    if (QuadAgainstFacet(a.p, 3, &tris[3 * f], contact) == kPairMeet) return kPairMeet;
  }
  return -21;
}

int RectangleAgainstRectangle(const Sheet& a, const SRectangle& b, Point3d* contact) {
  Point3d corners[4];
  RectCornersInFrame(PointFromArray(b.o), PointFromArray(b.x), PointFromArray(b.z), b.r[0], b.r[1], corners);
  return QuadAgainstFacet(a.p, 4, corners, contact);
}

// ---- Fan against chains ---------------------------------------------------------

// The fan's outline crossed by a chain, then (filled fan) the chain's edges
// piercing it.
bool FanMeetsChain(const Sheet& a, const Point3d* chain, int count, bool closed) {
  if (ChainCrossesOutline(a, chain, count, closed)) return true;
  return !a.wire && ChainPierces(a, chain, count, closed);
}

int FanAgainstBand(const Sheet& a, const SLine2& band) {
  if (!IsWirePrimitive(kKindSline2, &band)) {
    return SheetCutsSolid(a, kKindSline2, &band, true) ? kPairMeet : kPairApart;
  }
  // A wire band counts with its outline only.
  const Sline2Group g = Sline2GroupFromRecord(band);
  Point3d outline[kBandOutlineMaxPoints];
  const int n = BandOutline(g.o[0], g.x[0], g.z[0], g.w[0], g.o[1], g.x[1], g.z[1], g.w[1], g.r, g.l, outline);
  return FanMeetsChain(a, outline, n, true) ? kPairMeet : kPairApart;
}

int FanAgainstPolyline(const Sheet& a, const SPolyline& pl) {
  std::vector<Point3d> pts;
  if (!PolylinePoints(pl, &pts)) return kPairApart;
  return FanMeetsChain(a, pts.data(), static_cast<int>(pts.size()), IsClosedPolyline(pl)) ? kPairMeet : kPairApart;
}

int FanAgainstPart(const Sheet& a, const void* brep) {
  std::vector<Point3d> tris;
  if (!PartTriangles(*static_cast<const Brep*>(brep), &tris)) return kPairWireOrNoFaces;
  const size_t faces = tris.size() / 3;
  for (size_t f = 0; f < faces; ++f) {
    if (FanMeetsChain(a, &tris[3 * f], 3, true)) return kPairMeet;
  }
  return kPairApart;
}

}  // namespace

// ---------------------------------------------------------------------------

int InterfereSrectangle(const void* a, int32_t kindB, const void* b, Point3d* contact,
                        const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  const SRectangle& rect = *static_cast<const SRectangle*>(a);
  // A rectangle drawn as its edges only is never tested as first operand.
  if (IsWirePrimitive(kKindSrectangle, a)) return kPairWireOrNoFaces;
  switch (kindB) {
    case kKindPpoint:
      return InterferePpoint(b, kKindSrectangle, a, contact, tessellation) == kPairMeet ? kPairMeet : -1;
    case kKindPline:
      return InterferePline(b, kKindSrectangle, a, contact, tessellation) == kPairMeet ? kPairMeet : -2;
    case kKindPcircle:
      return InterferePcircle(b, kKindSrectangle, a, contact, tessellation) == kPairMeet ? kPairMeet : -3;
    case kKindParc:
      return InterfereParc(b, kKindSrectangle, a, contact, tessellation) == kPairMeet ? kPairMeet : -4;
    case kKindSrectcircle:
      return InterfereSrectcircle(b, kKindSrectangle, a, contact, tessellation);
    default:
      break;
  }

  Sheet sheet;
  RectangleSheet(rect, &sheet);
  switch (kindB) {
    case kKindScircle: {
      // The disc's rim pierces the rectangle, or the rectangle's edges
      // pierce the filled disc.
      Sheet disc;
      if (!DiscSheet(*static_cast<const SCircle*>(b), &disc)) return -5;
      return SheetsMeet(sheet, disc, false) ? kPairMeet : -5;
    }
    case kKindSarc: {
      // The arc is a curve here, whatever its wire flag says.
      const SArc& arc = *static_cast<const SArc*>(b);
      Point3d pts[kArcFixedStepMaxPoints];
      const int n = ArcPointsFixedStep(PointFromArray(arc.o), DegToRad(arc.s), DegToRad(arc.e), arc.r[0],
                                       PointFromArray(arc.x), PointFromArray(arc.z), pts, kArcFixedStepMaxPoints);
      if (n < 1) return -6;
      if (ChainCrossesOutline(sheet, pts, n, false)) return kPairMeet;
      return ChainPierces(sheet, pts, n, false) ? kPairMeet : -6;
    }
    case kKindSrectangle:
      if (IsWirePrimitive(kKindSrectangle, b)) return kPairWireOrNoFaces;
      return RectangleAgainstRectangle(sheet, *static_cast<const SRectangle*>(b), contact);
    case kKindSfan: {
      Sheet fan;
      if (!FanSheet(*static_cast<const SFan*>(b), &fan)) return -8;
      return SheetsMeet(sheet, fan, true) ? kPairMeet : -8;
    }
    case kKindSpolygon: {
      Sheet poly;
      if (!PolygonSheet(*static_cast<const SPolygon*>(b), &poly)) return -9;
      return SheetsMeet(sheet, poly, true) ? kPairMeet : -9;
    }
    case kKindSline2:
      if (IsWirePrimitive(kKindSline2, b)) return kPairWireOrNoFaces;
      return IntersectSrectangleSline2(Sline2GroupFromRecord(*static_cast<const SLine2*>(b)), RectGroupFromRecord(rect),
                                       contact, tessellation);
    case kKindScircle2:
      return IntersectSrectangleScircle2(RectGroupFromRecord(rect),
                                         CircleSolidGroupFromRecord(*static_cast<const SCircle2*>(b)), contact, nullptr,
                                         tessellation);
    case kKindSarc2:
      return IntersectSrectangleSarc2(RectGroupFromRecord(rect),
                                      ArcSolidGroupFromRecord(*static_cast<const SArc2*>(b), true), contact,
                                      tessellation);
    case kKindSrectangle2:
    case kKindSrectangle8:
      // The corner directions of an srectangle8 are not used here.
      return IntersectSrectangleSrectangle2(RectSolidGroupFromRecord(*static_cast<const SRectangle2*>(b)),
                                            RectGroupFromRecord(rect), contact, nullptr, tessellation);
    case kKindSfan2:
      // Edges, then the half-diagonals from the corners to the centre.
      return SheetCutsSolid(sheet, kKindSfan2, b, true) ? kPairMeet : -14;
    case kKindSpolygon2:
      return IntersectSrectangleSpolygon2(RectGroupFromRecord(rect),
                                          PolygonSolidGroupFromRecord(*static_cast<const SPolygon2*>(b)), contact,
                                          tessellation);
    case kKindSball:
      return SheetCutsSolid(sheet, kKindSball, b, true) ? kPairMeet : -17;
    case kKindSpolyline:
      if (IsWirePrimitive(kKindSpolyline, b)) return kPairWireOrNoFaces;
      return RectangleAgainstPolyline(sheet, *static_cast<const SPolyline*>(b), contact);
    case kKindBrep:
      if (IsWirePrimitive(kKindBrep, b)) return kPairWireOrNoFaces;
      return RectangleAgainstPart(sheet, b, contact);
    default:
      return kPairKindNotHandled;
  }
}

int InterfereSfan(const void* a, int32_t kindB, const void* b, Point3d* contact,
                  const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  switch (kindB) {
    case kKindPpoint:
    case kKindPline:
    case kKindPcircle:
    case kKindParc:
    case kKindScircle:
    case kKindSarc:
    case kKindSrectangle:
    case kKindSrectcircle:
      return FindPrimitivePairRow(kindB)(b, kKindSfan, a, contact, tessellation);
    default:
      break;
  }

  switch (kindB) {
    case kKindSfan:
    case kKindSpolygon:
    case kKindSline2:
    case kKindScircle2:
    case kKindSarc2:
    case kKindSrectangle2:
    case kKindSfan2:
    case kKindSpolygon2:
    case kKindSball:
    case kKindSpolyline:
    case kKindSrectangle8:
    case kKindBrep:
      break;
    default:
      return kPairKindNotHandled;
  }
  // A fan without an arc (zero direction, radius not above 0) meets nothing.
  Sheet sheet;
  if (!FanSheet(*static_cast<const SFan*>(a), &sheet)) return kPairApart;
  switch (kindB) {
    case kKindSfan: {
      Sheet fan;
      if (!FanSheet(*static_cast<const SFan*>(b), &fan)) return kPairApart;
      return SheetsMeet(sheet, fan, true) ? kPairMeet : kPairApart;
    }
    case kKindSpolygon: {
      Sheet poly;
      if (!PolygonSheet(*static_cast<const SPolygon*>(b), &poly)) return kPairApart;
      return SheetsMeet(sheet, poly, true) ? kPairMeet : kPairApart;
    }
    case kKindSline2:
      return FanAgainstBand(sheet, *static_cast<const SLine2*>(b));
    case kKindSpolyline:
      return FanAgainstPolyline(sheet, *static_cast<const SPolyline*>(b));
    case kKindSrectangle8:
      // The fan's edges only: no spokes.
      return SheetCutsSolid(sheet, kKindSrectangle8, b, false) ? kPairMeet : kPairApart;
    case kKindBrep:
      return FanAgainstPart(sheet, b);
    default:
      // scircle2, sarc2 (arc mode), srectangle2, sfan2 (fan mode), spolygon2
      // and sball: edges, then spokes of a filled fan.
      return SheetCutsSolid(sheet, kindB, b, true) ? kPairMeet : kPairApart;
  }
}

int InterfereSpolygon(const void* a, int32_t kindB, const void* b, Point3d* contact,
                      const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  const SPolygon& own = *static_cast<const SPolygon*>(a);
  // A polygon of fewer than three vertices has no outline.
  if (own.n < 3) return kPairApart;
  switch (kindB) {
    case kKindSpolygon: {
      Sheet sheet, other;
      if (!PolygonSheet(own, &sheet) || !PolygonSheet(*static_cast<const SPolygon*>(b), &other)) {
        return kPairApart;
      }
      return SheetsMeet(sheet, other, true) ? kPairMeet : kPairApart;
    }
    case kKindSball: {
      Sheet sheet;
      if (!PolygonSheet(own, &sheet)) return kPairApart;
      SolidSegmentTest t;
      t.Start(kKindSball, b);
      return EdgesHit(sheet, t) ? kPairMeet : kPairApart;
    }
    default: {
      const PrimitivePairRow row = FindPrimitivePairRow(kindB);
      if (row == nullptr) return kPairKindNotHandled;
      return row(b, kKindSpolygon, a, contact, tessellation);
    }
  }
}
