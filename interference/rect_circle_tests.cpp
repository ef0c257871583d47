#include "interference/rect_circle_tests.h"

#include "geometry/meshes.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "interference/facet_kernel.h"
#include "store/primitives.h"

namespace {

Point3d PointFromArray3(const double v[3]) { return Point3d{v[0], v[1], v[2]}; }

// The sampled surface of an srectcircle. R[4] repeats R[0], so that the
// rectangle's second triangle (R2, R3, R0) is &R[2]. arc_count[k] is the
// number of points of quarter arc k, 0 when it could not be tessellated (a
// radius of 0, a zero direction): that quadrant then has no fan.
struct RcSurface {
  Point3d R[5];
  Point3d Q[4];
  Point3d centre;  // the disc cap
  Point3d normal;
  double radius;
  Point3d arc[4][kMaxBodyPoints];
  int arc_count[4];
};

// Rectangle corners, quadrant points and the disc; no arcs yet.
void BuildOutline(const SrectcircleGroup& g, RcSurface* s) {
  RectCornersInFrame(g.o[0], g.x[0], g.z[0], g.w, g.h, s->R);
  s->R[4] = s->R[0];
  Matrix4d to_frame, from_frame;
  AxisFrameMatricesZ(g.x[1], g.z[1], &to_frame, &from_frame);
  Point3d c;
  TransformPoint(g.o[1], to_frame, &c);
  const Point3d local[4] = {{c.x + g.r, c.y, c.z}, {c.x, c.y + g.r, c.z}, {c.x - g.r, c.y, c.z}, {c.x, c.y - g.r, c.z}};
  for (int k = 0; k < 4; ++k) TransformPoint(local[k], from_frame, &s->Q[k]);
  s->centre = g.o[1];
  s->normal = g.z[1];
  s->radius = g.r;
  for (int k = 0; k < 4; ++k) s->arc_count[k] = 0;
}

// Quarter arc k, from Q_k to Q_k+1, divided by the tessellation settings.
void BuildQuadrantArc(const SrectcircleGroup& g, int k, const TessellationSettings& tessellation, RcSurface* s) {
  const int n = TessellateBentBody(g.o[1], k * kHalfPi, (k + 1) * kHalfPi, g.r, g.x[1], g.z[1], 0.0,
                                   tessellation.chordLength, UnitMatrix, UnitMatrix, tessellation, s->arc[k]);
  s->arc_count[k] = n > 0 ? n : 0;
}

void BuildSurface(const SrectcircleGroup& g, const TessellationSettings& tessellation, RcSurface* s) {
  BuildOutline(g, s);
  for (int k = 0; k < 4; ++k) BuildQuadrantArc(g, k, tessellation, s);
}

// Corner triangle k and fan triangle (k, j) of the surface.
void CornerTriangle(const RcSurface& s, int k, Point3d t[3]) {
  t[0] = s.R[k];
  t[1] = s.R[k + 1];
  t[2] = s.Q[k];
}
void FanTriangle(const RcSurface& s, int k, int j, Point3d t[3]) {
  t[0] = s.arc[k][j];
  t[1] = s.arc[k][j + 1];
  t[2] = s.R[k + 1];
}

// One facet of the other solid. p[4] repeats p[0] so that the second
// triangle (p2, p3, p0) is &p[2].
struct OtherFacet {
  Point3d p[5];
  bool triangle;  // a plain triangle: only (p0, p1, p2) exists
  bool joined;    // a mesh quad from columns of different station counts
};

// How a plain triangle meets the rectangle cap: as two triangle pairs (a
// facet of a facet set) or as the rectangle quad against the triangle (a
// polygon solid's facet).
enum class TriangleCapRule { kTrianglePairs, kRectangleQuad };

struct FacetRules {
  TriangleCapRule triangle_cap = TriangleCapRule::kTrianglePairs;
  bool box_reject_joined_fans = false;  // mesh quads of a cylinder or swept arc
};

// Tests one facet of the other solid against the surface, in surface order:
// corner triangles, quadrant fans, rectangle cap, disc cap. Every contact is
// handed to `hit`; when it answers true the walk stops and true is
// returned.
template <typename Hit>
bool FacetAgainstSurface(const OtherFacet& f, const RcSurface& s, const FacetRules& rules, Hit&& hit) {
  Point3d t[3];
  Point3d at;
  auto facet_vs = [&](const Point3d tri[3]) {
    return f.triangle ? IntersectTriangleTriangle(f.p, tri, &at) : IntersectQuadTriangle(f.p, tri, &at);
  };
  for (int k = 0; k < 4; ++k) {
    CornerTriangle(s, k, t);
    if (facet_vs(t) && hit(at)) return true;
  }
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j + 1 < s.arc_count[k]; ++j) {
      FanTriangle(s, k, j, t);
      if (rules.box_reject_joined_fans && f.joined && QuadTriangleBoxesApart(f.p, t)) continue;
      if (facet_vs(t) && hit(at)) return true;
    }
  }
  if (!f.triangle) {
    if (!QuadBoxesApart(f.p, s.R)) {
      if (IntersectQuadTriangle(f.p, s.R, &at) && hit(at)) return true;
      if (IntersectQuadTriangle(f.p, &s.R[2], &at) && hit(at)) return true;
    }
  } else if (!QuadTriangleBoxesApart(s.R, f.p)) {
    if (rules.triangle_cap == TriangleCapRule::kRectangleQuad) {
      if (IntersectQuadTriangle(s.R, f.p, &at) && hit(at)) return true;
    } else {
      if (IntersectTriangleTriangle(f.p, s.R, &at) && hit(at)) return true;
      if (IntersectTriangleTriangle(f.p, &s.R[2], &at) && hit(at)) return true;
    }
  }
  if (TriangleAgainstDisc(s.centre, s.normal, s.radius, f.p, &at) && hit(at)) return true;
  if (!f.triangle && TriangleAgainstDisc(s.centre, s.normal, s.radius, &f.p[2], &at) && hit(at)) return true;
  return false;
}

// The first contact of one facet, written to *contact.
bool FirstContact(const OtherFacet& f, const RcSurface& s, const FacetRules& rules, Point3d* contact) {
  return FacetAgainstSurface(f, s, rules, [&](const Point3d& p) {
    *contact = p;
    return true;
  });
}

OtherFacet FromSolidFacet(const SolidFacet& sf) {
  OtherFacet f;
  for (int i = 0; i < 5; ++i) f.p[i] = sf.p[i];
  f.triangle = sf.triangle;
  f.joined = false;
  return f;
}

// The quads of a section mesh already built into KernelWorkMesh.
int MeshAgainstSurface(int columns, const int rows_per_line[kMeshStride], const SrectcircleGroup& rc, Point3d* contact,
                       const TessellationSettings& tessellation) {
  RcSurface s;
  BuildSurface(rc, tessellation, &s);
  FacetRules rules;
  rules.box_reject_joined_fans = true;
  MeshQuadWalker walker;
  StartMeshQuadWalker(&walker, KernelWorkMesh, columns, rows_per_line, nullptr);
  MeshQuad q;
  while (NextMeshQuad(&walker, &q)) {
    OtherFacet f;
    for (int i = 0; i < 5; ++i) f.p[i] = q.p[i];
    f.triangle = false;
    f.joined = q.joined;
    if (FirstContact(f, s, rules, contact)) return kPairMeet;
  }
  return kPairApart;
}

// Every facet of a walker's solid, side by side, against the surface.
int WalkerAgainstSurface(SolidFacetWalker* walker, const RcSurface& s, const FacetRules& rules, Point3d* contact) {
  while (NextWalkerSide(walker)) {
    SolidFacet sf;
    while (NextSideFacet(walker, &sf))
      if (FirstContact(FromSolidFacet(sf), s, rules, contact)) return kPairMeet;
  }
  return kPairApart;
}

}  // namespace

SrectcircleGroup SrectcircleGroupFromRecord(const SRectCircle& rec) {
  SrectcircleGroup g;
  g.o[0] = PointFromArray3(rec.r.o);
  g.x[0] = PointFromArray3(rec.r.x);
  g.z[0] = PointFromArray3(rec.r.z);
  g.o[1] = PointFromArray3(rec.c.o);
  g.x[1] = PointFromArray3(rec.c.x);
  g.z[1] = PointFromArray3(rec.c.z);
  g.r = rec.c.r[0];
  g.w = rec.r.r[0];
  g.h = rec.r.r[1];
  return g;
}

int IntersectSrectcircleSrectangle(const RectGroup& rect, const SrectcircleGroup& rc, Point3d* contact,
                                   const TessellationSettings& tessellation) {
  RcSurface s;
  BuildSurface(rc, tessellation, &s);
  OtherFacet f;
  RectCornersInFrame(rect.o, rect.x, rect.z, rect.w, rect.h, f.p);
  f.p[4] = f.p[0];
  f.triangle = false;
  f.joined = false;
  return FirstContact(f, s, FacetRules{}, contact) ? kPairMeet : kPairApart;
}

int IntersectSrectcircleSline2(const Sline2Group& ribbon, const SrectcircleGroup& rc, Point3d* contact,
                               const TessellationSettings& tessellation) {
  // The arcs are the same for every strip facet, so they are built once.
  RcSurface s;
  BuildSurface(rc, tessellation, &s);
  SolidFacetWalker walker;
  StartRibbonWalker(&walker, ribbon, tessellation);
  return WalkerAgainstSurface(&walker, s, FacetRules{}, contact);
}

int IntersectSrectcircleScircle2(const CircleSolidGroup& cylinder, const SrectcircleGroup& rc, Point3d* contact,
                                 const TessellationSettings& tessellation) {
  int rows_per_line[kMeshStride] = {};
  const int columns = MeshCircleSolid(cylinder, tessellation, KernelWorkMesh, rows_per_line);
  return MeshAgainstSurface(columns, rows_per_line, rc, contact, tessellation);
}

int IntersectSrectcircleSarc2(const ArcSolidGroup& arc, const SrectcircleGroup& rc, Point3d* contact,
                              const TessellationSettings& tessellation) {
  int rows_per_line[kMeshStride] = {};
  const int columns = MeshArcSolid(arc, tessellation, KernelWorkMesh, rows_per_line);
  return MeshAgainstSurface(columns, rows_per_line, rc, contact, tessellation);
}

int IntersectSrectcircleSpolygon2(const PolygonSolidGroup& poly, const SrectcircleGroup& rc, Point3d* contact,
                                  const TessellationSettings& tessellation) {
  RcSurface s;
  BuildSurface(rc, tessellation, &s);
  FacetRules rules;
  rules.triangle_cap = TriangleCapRule::kRectangleQuad;
  SolidFacetWalker walker;
  StartPolygonSolidWalker(&walker, poly, true, tessellation);
  return WalkerAgainstSurface(&walker, s, rules, contact);
}

int IntersectSrectangle2Srectcircle(const SrectcircleGroup& rc, const RectSolidGroup& duct, Point3d* contact,
                                    int* side_flag, const TessellationSettings& tessellation) {
  RcSurface s;
  BuildSurface(rc, tessellation, &s);
  SolidFacetWalker walker;
  StartRectSolidWalker(&walker, duct, nullptr, true, true, nullptr, tessellation);
  if (side_flag == nullptr) return WalkerAgainstSurface(&walker, s, FacetRules{}, contact);

  // With the flag a touch of the duct's end rectangles is only remembered:
  // all tests of that cap facet still run (the last contact wins), and the
  // caps are dropped from then on.
  *side_flag = kSideCrossing;
  bool remembered = false;
  Point3d cap_contact{0, 0, 0};
  while (NextWalkerSide(&walker)) {
    SolidFacet sf;
    while (NextSideFacet(&walker, &sf)) {
      const OtherFacet f = FromSolidFacet(sf);
      if (sf.cap_end >= 0) {
        if (remembered) continue;
        bool touched = false;
        FacetAgainstSurface(f, s, FacetRules{}, [&](const Point3d& p) {
          cap_contact = p;
          touched = true;
          return false;
        });
        if (touched) {
          remembered = true;
          walker.skip_caps = true;
        }
        continue;
      }
      if (FirstContact(f, s, FacetRules{}, contact)) return kPairMeet;
    }
  }
  if (!remembered) return kPairApart;
  *contact = cap_contact;
  *side_flag = kSideEndOnly;
  return kPairMeet;
}

int IntersectSrectcircleSrectcircle(const SrectcircleGroup& a, const SrectcircleGroup& b, Point3d* contact,
                                    const TessellationSettings& tessellation) {
  RcSurface sb;
  BuildSurface(b, tessellation, &sb);
  // A's arcs are built one quadrant at a time, as its fans are reached.
  RcSurface sa;
  BuildOutline(a, &sa);

  // An A triangle against every facet of B (stages 1 and 2).
  auto triangle_vs_b = [&](const Point3d ta[3]) {
    Point3d tb[3];
    for (int k = 0; k < 4; ++k) {
      CornerTriangle(sb, k, tb);
      if (IntersectTriangleTriangle(ta, tb, contact)) return true;
    }
    for (int k = 0; k < 4; ++k) {
      for (int j = 0; j + 1 < sb.arc_count[k]; ++j) {
        FanTriangle(sb, k, j, tb);
        if (IntersectTriangleTriangle(ta, tb, contact)) return true;
      }
    }
    if (IntersectQuadTriangle(sb.R, ta, contact)) return true;
    return TriangleAgainstDisc(sb.centre, sb.normal, sb.radius, ta, contact) != 0;
  };

  Point3d ta[3];
  for (int k = 0; k < 4; ++k) {
    CornerTriangle(sa, k, ta);
    if (triangle_vs_b(ta)) return kPairMeet;
  }
  for (int k = 0; k < 4; ++k) {
    BuildQuadrantArc(a, k, tessellation, &sa);
    for (int j = 0; j + 1 < sa.arc_count[k]; ++j) {
      FanTriangle(sa, k, j, ta);
      if (triangle_vs_b(ta)) return kPairMeet;
    }
  }

  // Stage 3: A's rectangle cap.
  Point3d tb[3];
  for (int k = 0; k < 4; ++k) {
    CornerTriangle(sb, k, tb);
    if (IntersectQuadTriangle(sa.R, tb, contact)) return kPairMeet;
  }
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j + 1 < sb.arc_count[k]; ++j) {
      FanTriangle(sb, k, j, tb);
      if (IntersectQuadTriangle(sa.R, tb, contact)) return kPairMeet;
    }
  }
  if (IntersectQuadTriangle(sa.R, sb.R, contact)) return kPairMeet;
  if (IntersectQuadTriangle(sa.R, &sb.R[2], contact)) return kPairMeet;
  if (TriangleAgainstDisc(sb.centre, sb.normal, sb.radius, sa.R, contact)) return kPairMeet;
  if (TriangleAgainstDisc(sb.centre, sb.normal, sb.radius, &sa.R[2], contact)) return kPairMeet;

  // Stage 4: A's disc cap.
  for (int k = 0; k < 4; ++k) {
    CornerTriangle(sb, k, tb);
    if (TriangleAgainstDisc(sa.centre, sa.normal, sa.radius, tb, contact)) return kPairMeet;
  }
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j + 1 < sb.arc_count[k]; ++j) {
      FanTriangle(sb, k, j, tb);
      if (TriangleAgainstDisc(sa.centre, sa.normal, sa.radius, tb, contact)) return kPairMeet;
    }
  }
  if (TriangleAgainstDisc(sa.centre, sa.normal, sa.radius, sb.R, contact)) return kPairMeet;
  if (TriangleAgainstDisc(sa.centre, sa.normal, sa.radius, &sb.R[2], contact)) return kPairMeet;
  if (CircleAgainstCircle(sa.centre, sa.normal, sa.radius, sb.centre, sb.normal, sb.radius, contact)) return kPairMeet;
  return kPairApart;
}

int IntersectSrectcircleFacetSet(const SrectcircleGroup& rc, int count, const Point3d* facet, Point3d* contact,
                                 const TessellationSettings& tessellation) {
  if (count != 3 && count != 4) return kPairApart;
  OtherFacet f;
  for (int i = 0; i < count; ++i) f.p[i] = facet[i];
  for (int i = count; i < 5; ++i) f.p[i] = facet[0];
  f.triangle = count == 3;
  f.joined = false;
  RcSurface s;
  BuildSurface(rc, tessellation, &s);
  return FirstContact(f, s, FacetRules{}, contact) ? kPairMeet : kPairApart;
}
