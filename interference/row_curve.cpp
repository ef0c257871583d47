// The circle and arc rows of the primitive-pair matrix: whether a `pcircle`
// or a `parc` touches a primitive of any kind. Both curves become chord
// polygons (steps under 8 degrees): the circle a closed one, the arc an
// open polyline. They meet curves and outlines where the chords cross them,
// filled flat primitives also where a chord pierces the surface, and swept
// bodies where a chord meets the body by the kernel's segment tests.
// Points, lines and transitions are decided by their own rows, and the arc
// row leaves a circle to the circle row.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "entitygeom/primitive_style.h"
#include "geometry/body_contact.h"
#include "geometry/coarse_path.h"
#include "geometry/crossing.h"
#include "geometry/plane2d.h"
#include "geometry/section_generators.h"
#include "geometry/section_mesh_edges.h"
#include "interference/pair_dispatch.h"
#include "interference/row_support.h"
#include "store/dictionary.h"
#include "store/primitives.h"

namespace {

// The circle row's answer for an `srectangle8` it does not meet.
constexpr int kCircleApartSrectangle8 = -15;

Point3d P(const double v[3]) { return PointFromArray(v); }

// A chord polygon: the points of a circle or arc at the kernel's fixed step,
// closed (the last point joined back to the first) or open. A count below 1
// means the curve could not be made; such a chain has no chords and crosses
// nothing.
struct Chain {
  Point3d points[kArcFixedStepMaxPoints];
  int count = 0;
  bool closed = false;

  int ChordCount() const {
    if (count < 1) return 0;
    return closed ? count : count - 1;
  }
  const Point3d& ChordStart(int i) const { return points[i]; }
  const Point3d& ChordEnd(int i) const { return points[i + 1 < count ? i + 1 : 0]; }
};

// The points of a circle or arc (angles in radians) into the chain.
void MakeArcChain(const Point3d& centre, double start, double end, double radius, const Point3d& x,
                  const Point3d& normal, bool closed, Chain* chain) {
  chain->closed = closed;
  chain->count = ArcPointsFixedStep(centre, start, end, radius, x, normal, chain->points);
}

// Edges of the longer chain handed to the crossing routines at a time.
constexpr int kPieceEdges = 4;

// Whether an edge of chain a meets an edge of chain b (a closed chain
// includes the edge from its last point back to the first). The kernel's
// crossing routines write every distinct crossing they find, one at most per
// pair of edges, so the longer chain is given to them in open pieces of a
// few edges: their output then stays within the buffer here whatever the
// size of a stored polyline.
bool ChainsCross(const Point3d* a, int count_a, bool closed_a, const Point3d* b, int count_b, bool closed_b) {
  if (a == nullptr || b == nullptr || count_a < 1 || count_b < 1) return false;
  if (count_a > count_b) {
    std::swap(a, b);
    std::swap(count_a, count_b);
    std::swap(closed_a, closed_b);
  }
  if (count_a > kArcFixedStepMaxPoints) return false;  // never the case: one chain is a curve
  Point3d out[kArcFixedStepMaxPoints * kPieceEdges];
  auto piece_crosses = [&](const Point3d* piece, int points) {
    const int found = closed_a ? PolygonPolylineCross(a, count_a, piece, points, out)
                               : PolylinePolylineCross(a, count_a, piece, points, out);
    return found > 0;
  };
  for (int first = 0; first + 1 < count_b; first += kPieceEdges) {
    const int points = std::min(kPieceEdges, count_b - 1 - first) + 1;
    if (piece_crosses(b + first, points)) return true;
  }
  if (closed_b) {
    const Point3d closing[2] = {b[count_b - 1], b[0]};
    if (piece_crosses(closing, 2)) return true;
  }
  return false;
}

bool ChainsCross(const Chain& a, const Point3d* b, int count_b, bool closed_b) {
  return ChainsCross(a.points, a.count, a.closed, b, count_b, closed_b);
}

bool ChainsCross(const Chain& a, const Chain& b) {
  return ChainsCross(a.points, a.count, a.closed, b.points, b.count, b.closed);
}

// The chord's crossing with the plane, when it lies on the chord (a chord
// parallel to the plane has none).
bool ChordPierces(const Point3d& c0, const Point3d& c1, const Point3d& plane_point, const Point3d& normal,
                  Point3d* crossing) {
  return SegmentPlaneIntersect(plane_point, normal, c0, c1, crossing) == 0;
}

// Some chord of the chain, in order, passes the test.
template <typename Test>
bool AnyChord(const Chain& chain, Test test) {
  const int chords = chain.ChordCount();
  for (int i = 0; i < chords; ++i) {
    if (test(chain.ChordStart(i), chain.ChordEnd(i))) return true;
  }
  return false;
}

// Some chord of the chain crosses the plane within `reach` of the centre
// (the plane through the centre with the given normal).
bool ChordPiercesDisc(const Chain& chain, const Point3d& centre, const Point3d& normal, double reach) {
  return AnyChord(chain, [&](const Point3d& c0, const Point3d& c1) {
    Point3d x;
    return ChordPierces(c0, c1, centre, normal, &x) && GetDistance3D(x, centre) <= reach;
  });
}

// Some chord of the chain pierces the plane of a flat polygon inside it or
// on an edge.
bool ChordPiercesPolygon(const Chain& chain, const Point3d& plane_point, const Point3d& normal, const Point3d* vertices,
                         int count) {
  return AnyChord(chain, [&](const Point3d& c0, const Point3d& c1) {
    Point3d x;
    return ChordPierces(c0, c1, plane_point, normal, &x) && PolygonPointInside(vertices, count, x) >= 0;
  });
}

// ---- Outlines of the second operand ------------------------------------------

// Rim polygon of an `scircle` (closed).
void ScircleRim(const SCircle& c, Chain* rim) { MakeArcChain(P(c.o), 0.0, k2Pi, c.r[0], P(c.x), P(c.z), true, rim); }

// Arc of an `sarc` (open).
void SarcArc(const SArc& arc, Chain* chain) {
  MakeArcChain(P(arc.o), DegToRad(arc.s), DegToRad(arc.e), arc.r[0], P(arc.x), P(arc.z), false, chain);
}

// Outline of an `sfan`: centre, arc points, centre (closed). Empty when the
// arc cannot be made.
int SfanOutline(const SFan& fan, Point3d outline[kArcFixedStepMaxPoints + 2]) {
  const Point3d o = P(fan.o);
  outline[0] = o;
  const int arc = ArcPointsFixedStep(o, DegToRad(fan.s), DegToRad(fan.e), fan.r[0], P(fan.x), P(fan.z), outline + 1);
  if (arc < 1) return 0;
  outline[arc + 1] = o;
  return arc + 2;
}

// Corners of an `srectangle`.
void SrectangleCorners(const SRectangle& rect, Point3d corners[4]) {
  const Point3d x = P(rect.x);
  RectCornersInAxisFrame(P(rect.o), x, InPlaneY(x, P(rect.z)), rect.r[0], rect.r[1], corners);
}

// Vertices of an `spolygon`; 0 when its vertex count cannot be drawn.
int SpolygonVertices(const SPolygon& polygon, Point3d vertices[kRegularPolygonMaxPoints]) {
  return SpolygonPoints(polygon, polygon.n, vertices) == 0 ? polygon.n : 0;
}

// Closed outline of an `sline2` band.
int Sline2Outline(const SLine2& band, Point3d outline[kBandOutlineMaxPoints]) {
  const SLine2Section& e0 = band.s[0];
  const SLine2Section& e1 = band.s[1];
  return BandOutline(P(e0.o), P(e0.x), P(e0.z), e0.w, P(e1.o), P(e1.x), P(e1.z), e1.w, band.r, band.l, outline);
}

// Points of an `spolyline`, copied into plain points; false when they
// cannot be had.
bool SpolylinePoints(const SPolyline& polyline, std::unique_ptr<Point3d[]>* points, int* count) {
  *count = polyline.p != nullptr && polyline.cnt > 0 ? polyline.cnt : 0;
  if (*count == 0) return true;
  points->reset(new (std::nothrow) Point3d[*count]);
  if (!*points) return false;
  for (int i = 0; i < *count; ++i) (*points)[i] = {polyline.p[i].x, polyline.p[i].y, polyline.p[i].z};
  return true;
}

// ---- Swept bodies: one segment test per chord --------------------------------

// `sarc2` (fan_flag 0) and `sfan2` (fan_flag 1): the section angles are
// those of the first end.
template <typename Body>
bool ChordMeetsArcSection(const Chain& chain, const Body& body, int fan_flag) {
  const auto& e0 = body.s[0];
  const auto& e1 = body.s[1];
  const double start = DegToRad(e0.s), end = DegToRad(e0.e);
  return AnyChord(chain, [&](const Point3d& c0, const Point3d& c1) {
    return SegmentVsSfan2Section(P(e0.o), P(e0.z), P(e0.x), e0.r[0], P(e1.o), P(e1.z), P(e1.x), e1.r[0], start, end,
                                 fan_flag, body.r, body.l, c0, c1) > 0;
  });
}

// Some chord of the chain meets the swept body (kinds 145-151 and 157, the
// band only when not wire) by the kernel's segment test of that kind.
bool ChordMeetsBody(const Chain& chain, int32_t kind, const void* body) {
  switch (kind) {
    case kKindSline2: {
      const SLine2& band = *static_cast<const SLine2*>(body);
      const SLine2Section& e0 = band.s[0];
      const SLine2Section& e1 = band.s[1];
      return AnyChord(chain, [&](const Point3d& c0, const Point3d& c1) {
        return SegmentVsSline2Section(c0, c1, P(e0.o), P(e0.z), P(e0.x), e0.w, P(e1.o), P(e1.z), P(e1.x), e1.w, band.r,
                                      band.l) > 0;
      });
    }
    case kKindScircle2: {
      const SCircle2& tube = *static_cast<const SCircle2*>(body);
      const SCircle& e0 = tube.s[0];
      const SCircle& e1 = tube.s[1];
      return AnyChord(chain, [&](const Point3d& c0, const Point3d& c1) {
        return SegmentVsScircle2Section(P(e0.o), P(e0.z), e0.r[0], P(e1.o), P(e1.z), e1.r[0], tube.r, tube.l, c0, c1) >
               0;
      });
    }
    case kKindSarc2:
      return ChordMeetsArcSection(chain, *static_cast<const SArc2*>(body), 0);
    case kKindSfan2:
      return ChordMeetsArcSection(chain, *static_cast<const SFan2*>(body), 1);
    case kKindSrectangle2: {
      const SRectangle2& box = *static_cast<const SRectangle2*>(body);
      const SRectangle& e0 = box.s[0];
      const SRectangle& e1 = box.s[1];
      return AnyChord(chain, [&](const Point3d& c0, const Point3d& c1) {
        return SegmentVsSrectangle2Section(c0, c1, P(e0.o), P(e0.z), P(e0.x), e0.r[0], e0.r[1], P(e1.o), P(e1.z),
                                           P(e1.x), e1.r[0], e1.r[1], box.r, box.l) > 0;
      });
    }
    case kKindSpolygon2: {
      const SPolygon2& poly = *static_cast<const SPolygon2*>(body);
      const SPolygon& e0 = poly.s[0];
      const SPolygon& e1 = poly.s[1];
      return AnyChord(chain, [&](const Point3d& c0, const Point3d& c1) {
        return SegmentVsSpolygon2Section(c0, c1, P(e0.o), P(e0.z), P(e0.x), e0.r, e0.n, P(e1.o), P(e1.z), P(e1.x), e1.r,
                                         e1.n, poly.r, poly.l) > 0;
      });
    }
    case kKindSball: {
      const SBall& ball = *static_cast<const SBall*>(body);
      return AnyChord(chain, [&](const Point3d& c0, const Point3d& c1) {
        Point3d hits[2];
        return SegmentVsSball(c0, c1, P(ball.o), ball.r, hits) > 0;
      });
    }
    case kKindSrectangle8: {
      const SRectangle8& box = *static_cast<const SRectangle8*>(body);
      const SRectangle& e0 = box.base.s[0];
      const SRectangle& e1 = box.base.s[1];
      Point3d directions[8];
      for (int end = 0; end < 2; ++end) {
        for (int corner = 0; corner < 4; ++corner) {
          directions[4 * end + corner] = P(box.v[end][corner]);
        }
      }
      return AnyChord(chain, [&](const Point3d& c0, const Point3d& c1) {
        return SegmentVsSrectangle8Box(c0, c1, P(e0.o), P(e0.z), P(e0.x), e0.r[0], e0.r[1], P(e1.o), P(e1.z), P(e1.x),
                                       e1.r[0], e1.r[1], box.base.r, box.base.l, directions) > 0;
      });
    }
    default:
      return false;
  }
}

// The faces of a placed part: 1 some triangle crosses the chain, 0 none,
// -1 when the faces cannot be had.
int ChainCrossesBrep(const Chain& chain, const Brep& brep) {
  std::vector<Point3d> triangles;
  if (!PartTriangles(brep, &triangles)) return -1;
  for (size_t i = 0; i + 3 <= triangles.size(); i += 3) {
    if (ChainsCross(chain, &triangles[i], 3, true)) return 1;
  }
  return 0;
}

// ---- The circle row's cases --------------------------------------------------

// A circle (closed chain C, centre, normal, radius) against the second
// operand; the cases that are the same for both rows are not here.
struct Circle {
  Chain chain;
  Point3d centre;
  Point3d normal;
  double radius;
};

bool CircleVsScircle(const Circle& c, const SCircle& disc) {
  Chain rim;
  ScircleRim(disc, &rim);
  if (ChainsCross(c.chain, rim)) return true;
  if (IsWirePrimitive(kKindScircle, &disc)) return false;
  return ChordPiercesDisc(c.chain, P(disc.o), P(disc.z), disc.r[0] + kLengthTolerance);
}

bool CircleVsSarc(const Circle& c, const SArc& arc) {
  Chain b;
  SarcArc(arc, &b);
  if (ChainsCross(c.chain, b)) return true;
  if (IsWirePrimitive(kKindSarc, &arc) || b.count < 2) return false;
  // A filled arc whose curve passes through the inside of the circle.
  return AnyChord(b, [&](const Point3d& c0, const Point3d& c1) {
    Point3d x;
    return ChordPierces(c0, c1, c.centre, c.normal, &x) && GetDistance3D(x, c.centre) <= c.radius + kLengthTolerance &&
           PolygonPointInside(c.chain.points, c.chain.count, x) >= 0;
  });
}

bool CircleVsSrectangle(const Circle& c, const SRectangle& rect) {
  Point3d corners[4];
  SrectangleCorners(rect, corners);
  if (ChainsCross(c.chain, corners, 4, true)) return true;
  if (IsWirePrimitive(kKindSrectangle, &rect)) return false;
  return ChordPiercesPolygon(c.chain, P(rect.o), P(rect.z), corners, 4);
}

bool CircleVsSfan(const Circle& c, const SFan& fan) {
  Point3d outline[kArcFixedStepMaxPoints + 2];
  const int count = SfanOutline(fan, outline);
  if (count < 1) return false;
  if (ChainsCross(c.chain, outline, count, true)) return true;
  if (IsWirePrimitive(kKindSfan, &fan)) return false;
  // An edge of the fan's outline crosses the circle's own plane inside it.
  for (int i = 0; i < count; ++i) {
    Point3d x;
    if (ChordPierces(outline[i], outline[(i + 1) % count], c.centre, c.normal, &x) &&
        GetDistance3D(x, c.centre) <= c.radius + kLengthTolerance) {
      return true;
    }
  }
  // Or the circle passes through the fan's surface, as a ring hangs through
  // a plate, with the fan's outline wholly outside the ring.
  const Point3d o = P(fan.o);
  const double reach = fan.r[0] + kLengthTolerance;
  return AnyChord(c.chain, [&](const Point3d& c0, const Point3d& c1) {
    Point3d x;
    return ChordPierces(c0, c1, o, P(fan.z), &x) && GetDistance3D(x, o) <= reach &&
           PolygonPointInside(outline, count, x) >= 0;
  });
}

bool CircleVsSpolygon(const Circle& c, const SPolygon& polygon) {
  Point3d vertices[kRegularPolygonMaxPoints];
  const int count = SpolygonVertices(polygon, vertices);
  if (count < 1) return false;
  const bool edge_hit = AnyChord(c.chain, [&](const Point3d& c0, const Point3d& c1) {
    Point3d hits[kRegularPolygonMaxPoints];
    return SegmentPolygonEdgeHits(c0, c1, vertices, count, hits) > 0;
  });
  if (edge_hit) return true;
  if (IsWirePrimitive(kKindSpolygon, &polygon)) return false;
  // An edge of the polygon crosses the circle's own plane inside it.
  for (int i = 0; i < count; ++i) {
    Point3d x;
    if (ChordPierces(vertices[i], vertices[(i + 1) % count], c.centre, c.normal, &x) &&
        GetDistance3D(x, c.centre) <= c.radius + kLengthTolerance) {
      return true;
    }
  }
  // Or the circle passes through the polygon's surface with the polygon's
  // edges wholly outside it.
  return ChordPiercesPolygon(c.chain, P(polygon.o), P(polygon.z), vertices, count);
}

int CircleVsSpolyline(const Circle& c, const SPolyline& polyline) {
  std::unique_ptr<Point3d[]> points;
  int count = 0;
  if (!SpolylinePoints(polyline, &points, &count)) return kPairApart;
  return ChainsCross(c.chain, points.get(), count, polyline.flg == 1) ? kPairMeet : kPairApart;
}

// ---- The arc row's cases -----------------------------------------------------

bool ArcVsScircle(const Chain& a, const SCircle& disc) {
  if (!IsWirePrimitive(kKindScircle, &disc) && a.count >= 2 &&
      ChordPiercesDisc(a, P(disc.o), P(disc.z), disc.r[0] + kLengthTolerance)) {
    return true;
  }
  Chain rim;
  ScircleRim(disc, &rim);
  return ChainsCross(rim, a);
}

bool ArcVsSrectangle(const Chain& a, const SRectangle& rect) {
  Point3d corners[4];
  SrectangleCorners(rect, corners);
  if (!IsWirePrimitive(kKindSrectangle, &rect) && ChordPiercesPolygon(a, P(rect.o), P(rect.z), corners, 4)) {
    return true;
  }
  return ChainsCross(corners, 4, true, a.points, a.count, a.closed);
}

bool ArcVsSfan(const Chain& a, const SFan& fan) {
  Point3d outline[kArcFixedStepMaxPoints + 2];
  const int count = SfanOutline(fan, outline);
  if (count < 1) return false;
  if (!IsWirePrimitive(kKindSfan, &fan)) {
    if (a.count < 2) return false;
    const Point3d o = P(fan.o), z = P(fan.z);
    const double reach = fan.r[0] + kLengthTolerance;
    const bool pierced = AnyChord(a, [&](const Point3d& c0, const Point3d& c1) {
      Point3d x;
      return ChordPierces(c0, c1, o, z, &x) && GetDistance3D(x, o) <= reach &&
             PolygonPointInside(outline, count, x) >= 0;
    });
    if (pierced) return true;
  }
  return ChainsCross(outline, count, true, a.points, a.count, a.closed);
}

bool ArcVsSpolygon(const Chain& a, const SPolygon& polygon) {
  Point3d vertices[kRegularPolygonMaxPoints];
  const int count = SpolygonVertices(polygon, vertices);
  if (count < 1) return false;
  if (ChainsCross(vertices, count, true, a.points, a.count, a.closed)) return true;
  if (IsWirePrimitive(kKindSpolygon, &polygon)) return false;
  // The crossing is tested with the vertices in the view frame of the
  // polygon's normal.
  const Point3d o = P(polygon.o), z = P(polygon.z);
  Matrix4d to, from;
  ViewAxisMatrices(z, &to, &from);
  Point3d local[kRegularPolygonMaxPoints];
  for (int i = 0; i < count; ++i) TransformPoint(vertices[i], to, &local[i]);
  return AnyChord(a, [&](const Point3d& c0, const Point3d& c1) {
    Point3d x;
    if (!ChordPierces(c0, c1, o, z, &x)) return false;
    Point3d q;
    TransformPoint(x, to, &q);
    const int inside = PolygonPointInside(local, count, q);
    return inside == 0 || inside == 1;
  });
}

int ArcVsSpolyline(const Chain& a, const SPolyline& polyline) {
  std::unique_ptr<Point3d[]> points;
  int count = 0;
  if (!SpolylinePoints(polyline, &points, &count)) return kPairApart;
  return ChainsCross(points.get(), count, polyline.flg == 1, a.points, a.count, a.closed) ? kPairMeet : kPairApart;
}

}  // namespace

int InterferePcircle(const void* a, int32_t kindB, const void* b, Point3d* contact,
                     const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  switch (kindB) {
    case kKindPpoint:
      return InterferePpoint(b, kKindPcircle, a, contact, tessellation);
    case kKindPline:
      return InterferePline(b, kKindPcircle, a, contact, tessellation);
    case kKindSrectcircle:
      return InterfereSrectcircle(b, kKindPcircle, a, contact, tessellation);
    default:
      break;
  }

  const PCircle& own = *static_cast<const PCircle*>(a);
  Circle c;
  c.centre = P(own.o);
  c.radius = own.r[0];
  UnitCrossProduct(P(own.x), P(own.y), &c.normal);
  MakeArcChain(c.centre, 0.0, k2Pi, c.radius, P(own.x), c.normal, true, &c.chain);

  bool meet = false;
  switch (kindB) {
    case kKindPcircle: {
      const PCircle& other = *static_cast<const PCircle*>(b);
      Point3d normal;
      UnitCrossProduct(P(other.x), P(other.y), &normal);
      Chain chain;
      MakeArcChain(P(other.o), 0.0, k2Pi, other.r[0], P(other.x), normal, true, &chain);
      meet = ChainsCross(c.chain, chain);
      break;
    }
    case kKindParc: {
      const PArc& arc = *static_cast<const PArc*>(b);
      Point3d normal;
      UnitCrossProduct(P(arc.x), P(arc.y), &normal);
      Chain chain;
      MakeArcChain(P(arc.o), DegToRad(arc.s), DegToRad(arc.e), arc.r[0], P(arc.x), normal, false, &chain);
      meet = ChainsCross(c.chain, chain);
      break;
    }
    case kKindScircle:
      meet = CircleVsScircle(c, *static_cast<const SCircle*>(b));
      break;
    case kKindSarc:
      meet = CircleVsSarc(c, *static_cast<const SArc*>(b));
      break;
    case kKindSrectangle:
      meet = CircleVsSrectangle(c, *static_cast<const SRectangle*>(b));
      break;
    case kKindSfan:
      meet = CircleVsSfan(c, *static_cast<const SFan*>(b));
      break;
    case kKindSpolygon:
      meet = CircleVsSpolygon(c, *static_cast<const SPolygon*>(b));
      break;
    case kKindSline2:
      if (IsWirePrimitive(kKindSline2, b)) {
        Point3d outline[kBandOutlineMaxPoints];
        const int count = Sline2Outline(*static_cast<const SLine2*>(b), outline);
        meet = ChainsCross(c.chain, outline, count, true);
      } else {
        meet = ChordMeetsBody(c.chain, kindB, b);
      }
      break;
    case kKindScircle2:
    case kKindSarc2:
    case kKindSrectangle2:
    case kKindSfan2:
    case kKindSpolygon2:
    case kKindSball:
      meet = ChordMeetsBody(c.chain, kindB, b);
      break;
    case kKindSrectangle8:
      return ChordMeetsBody(c.chain, kindB, b) ? kPairMeet : kCircleApartSrectangle8;
    case kKindSpolyline:
      return CircleVsSpolyline(c, *static_cast<const SPolyline*>(b));
    case kKindBrep: {
      const int found = ChainCrossesBrep(c.chain, *static_cast<const Brep*>(b));
      if (found < 0) return kPairWireOrNoFaces;
      meet = found > 0;
      break;
    }
    default:
      return kPairKindNotHandled;
  }
  return meet ? kPairMeet : kPairApart;
}

int InterfereParc(const void* a, int32_t kindB, const void* b, Point3d* contact,
                  const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  switch (kindB) {
    case kKindPpoint:
      return InterferePpoint(b, kKindParc, a, contact, tessellation);
    case kKindPline:
      return InterferePline(b, kKindParc, a, contact, tessellation);
    case kKindPcircle:
      return InterferePcircle(b, kKindParc, a, contact, tessellation);
    case kKindSrectcircle:
      return InterfereSrectcircle(b, kKindParc, a, contact, tessellation);
    default:
      break;
  }

  const PArc& own = *static_cast<const PArc*>(a);
  Chain chain;
  Point3d normal;
  UnitCrossProduct(P(own.x), P(own.y), &normal);
  MakeArcChain(P(own.o), DegToRad(own.s), DegToRad(own.e), own.r[0], P(own.x), normal, false, &chain);

  bool meet = false;
  switch (kindB) {
    case kKindParc: {
      const PArc& other = *static_cast<const PArc*>(b);
      Point3d other_normal;
      UnitCrossProduct(P(other.x), P(other.y), &other_normal);
      Chain b_arc;
      MakeArcChain(P(other.o), DegToRad(other.s), DegToRad(other.e), other.r[0], P(other.x), other_normal, false,
                   &b_arc);
      meet = ChainsCross(b_arc, chain);
      break;
    }
    case kKindScircle:
      meet = ArcVsScircle(chain, *static_cast<const SCircle*>(b));
      break;
    case kKindSarc: {
      // Only the arc curve counts: the wire flag of an `sarc` is not read.
      Chain b_arc;
      SarcArc(*static_cast<const SArc*>(b), &b_arc);
      meet = ChainsCross(b_arc, chain);
      break;
    }
    case kKindSrectangle:
      meet = ArcVsSrectangle(chain, *static_cast<const SRectangle*>(b));
      break;
    case kKindSfan:
      meet = ArcVsSfan(chain, *static_cast<const SFan*>(b));
      break;
    case kKindSpolygon:
      meet = ArcVsSpolygon(chain, *static_cast<const SPolygon*>(b));
      break;
    case kKindSline2:
      if (IsWirePrimitive(kKindSline2, b)) {
        Point3d outline[kBandOutlineMaxPoints];
        const int count = Sline2Outline(*static_cast<const SLine2*>(b), outline);
        meet = ChainsCross(outline, count, true, chain.points, chain.count, chain.closed);
      } else {
        meet = chain.count >= 2 && ChordMeetsBody(chain, kindB, b);
      }
      break;
    case kKindScircle2:
    case kKindSarc2:
    case kKindSrectangle2:
    case kKindSfan2:
    case kKindSpolygon2:
    case kKindSball:
    case kKindSrectangle8:
      meet = chain.count >= 2 && ChordMeetsBody(chain, kindB, b);
      break;
    case kKindSpolyline:
      return ArcVsSpolyline(chain, *static_cast<const SPolyline*>(b));
    case kKindBrep: {
      const int found = ChainCrossesBrep(chain, *static_cast<const Brep*>(b));
      if (found < 0) return kPairWireOrNoFaces;
      meet = found > 0;
      break;
    }
    default:
      return kPairKindNotHandled;
  }
  return meet ? kPairMeet : kPairApart;
}
