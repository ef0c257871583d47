// Exact interference tests of swept arcs and swept circles: the section mesh
// of the curved solid against the facets of the other solid.
#include "interference/arc_cylinder_tests.h"

#include "geometry/connection_mesh.h"
#include "geometry/kernel.h"
#include "geometry/meshes.h"
#include "geometry/plane2d.h"
#include "geometry/section_mesh.h"
#include "geometry/tessellate.h"
#include "interference/facet_kernel.h"
#include "store/primitives.h"

namespace {

// Decides whether a swept arc or swept circle meets another solid by testing that solid's facets
// against the quads of its section mesh. Each test meshes its curved solids into the kernel's
// shared work areas, sets up a walker for the other solid and lets one common search stop at the
// first final contact. The meshes must be filled before the search and stay untouched until it
// returns. The quad walker pairs neighbouring mesh columns and joins their rows when the station
// counts differ. A solid that yields no mesh has no quads and so gives no wall contact.
Point3d P(const double v[3]) { return PointFromArray(v); }

// Keeps counts reported by the mesh kernel within the fixed arrays they index: -1 becomes 0, and a
// count above most becomes most.
int ClampCount(int n, int most) {
  if (n < 0) return 0;
  return n > most ? most : n;
}

// One facet of the solid that plays the triangles: a strip or cap facet of
// a sampled solid, or a quad of a second section mesh.
struct OtherFacet {
  Point3d p[5];
  bool triangle;  // a plain triangle: T1 only
  bool cap;       // a cap facet of a rectangular duct
};

// The facets of the other solid in their order, from whichever walker.
struct OtherFacets {
  // One of solid and mesh is set and the other is null; NextOtherFacet looks at mesh first.
  SolidFacetWalker* solid;
  MeshQuadWalker* mesh;
  // True while the walker's current side may still have facets. It must start false, so that the
  // first call opens a side before reading from it.
  bool side_open;
};

bool NextOtherFacet(OtherFacets* s, OtherFacet* f) {
  if (s->mesh != nullptr) {
    MeshQuad q;
    if (!NextMeshQuad(s->mesh, &q)) return false;
    for (int k = 0; k < 5; ++k) f->p[k] = q.p[k];
    f->triangle = false;
    f->cap = false;
    return true;
  }
  // Loops rather than branches because a side may give no facet at all; the search then goes
  // straight on to the next side.
  for (;;) {
    if (s->side_open) {
      SolidFacet sf;
      if (NextSideFacet(s->solid, &sf)) {
        for (int k = 0; k < 5; ++k) f->p[k] = sf.p[k];
        f->triangle = sf.triangle;
        f->cap = sf.cap_end >= 0;
        return true;
      }
      s->side_open = false;
    }
    if (!NextWalkerSide(s->solid)) return false;
    s->side_open = true;
  }
}

// How a side flag is kept (by test).
enum class SideRule {
  kNone,       // no side flag in this test
  kDiscCaps,   // end-disc contacts alone give 0 with the integer 0
  kDuctCaps,   // contacts with the duct's cap facets alone give 0 with 0
  kRectangle,  // the rectangle: wall contact 1, disc contact 0
};

// The search of the curved-solid tests: every facet of the other solid
// against every quad of the mesh (box reject first), then, for a tube, its
// end discs against the facet.
int SearchAgainstMesh(OtherFacets* other, MeshQuadWalker* mesh, const CircleSolidGroup* tube, SideRule rule,
                      Point3d* contact, int* side_flag) {
  // Without a flag to write, cap and disc contacts lose their special handling: the first contact
  // of any kind ends the search, and the null pointer is never written through.
  if (side_flag == nullptr) rule = SideRule::kNone;
  // The starting value also remains when the solids are apart, so the flag means something only
  // together with kPairMeet.
  if (rule != SideRule::kNone) *side_flag = rule == SideRule::kRectangle ? kSideEndOnly : kSideCrossing;

  bool kept = false;  // a cap or disc contact is remembered
  Point3d kept_point{0.0, 0.0, 0.0};
  OtherFacet f;
  while (NextOtherFacet(other, &f)) {
    Point3d t1[3], t2[3];
    QuadTriangles(f.p, t1, t2);

    // The mesh is the inner loop, so its walker must start over for each facet; otherwise the
    // second facet would find no quads left.
    RewindMeshQuads(mesh);
    MeshQuad q;
    while (NextMeshQuad(mesh, &q)) {
      // A plain triangle is boxed by t1 alone, since it has no second triangle. The box test only
      // rejects; a pair that passes is still decided by the kernel.
      const int apart = f.triangle ? QuadTriangleBoxesApart(q.p, t1) : QuadBoxesApart(q.p, f.p);
      if (apart != 0) continue;
      Point3d hit;
      bool met = IntersectQuadTriangle(q.p, t1, &hit) == 1;
      if (!met && !f.triangle) met = IntersectQuadTriangle(q.p, t2, &hit) == 1;
      if (!met) continue;
      if (rule == SideRule::kDuctCaps && f.cap) {
        // A touch of the duct's end face: kept, and its caps are not taken
        // again; only a crossing of its sides is final.
        kept = true;
        // The remaining quads are still tried against this same cap facet, so a later touch
        // overwrites the point. The search ends early only if a facet that is not a cap meets the
        // mesh.
        kept_point = hit;
        // Only facets from the solid walker can have cap set, because mesh quads always clear it;
        // solid is therefore not null here.
        other->solid->skip_caps = true;
        continue;
      }
      *contact = hit;
      if (rule != SideRule::kNone) *side_flag = kSideCrossing;
      return kPairMeet;
    }

    if (tube == nullptr) continue;
    // Once a disc touch is kept, only a wall contact can change the answer, so later facets skip
    // the disc tests. The kept point thus comes from the first facet that touches a disc.
    if (rule == SideRule::kDiscCaps && kept) continue;
    bool disc_met = false;
    for (int e = 0; e < 2; ++e) {
      // A quad facet needs up to four disc tests, two triangles against two discs; a plain
      // triangle needs two.
      for (int t = 0; t < (f.triangle ? 1 : 2); ++t) {
        Point3d hit;
        if (TriangleAgainstDisc(tube->o[e], tube->z[e], tube->r[e], t == 0 ? t1 : t2, &hit) != 1) {
          continue;
        }
        if (rule == SideRule::kDiscCaps) {
          // All disc tests of this facet run; the last touch is kept.
          disc_met = true;
          kept_point = hit;
          continue;
        }
        *contact = hit;
        // Reached only after this facet has missed every wall quad, so a wall contact of the same
        // facet takes precedence over its disc contact.
        if (rule == SideRule::kRectangle) *side_flag = kSideEndOnly;
        return kPairMeet;
      }
    }
    if (disc_met) kept = true;
  }

  // No final contact was found, so the remembered cap or disc touch becomes the answer. Both rules
  // imply a flag that is not null, as a null one was turned into kNone at the start.
  if (kept && (rule == SideRule::kDiscCaps || rule == SideRule::kDuctCaps)) {
    *contact = kept_point;
    *side_flag = kSideEndOnly;
    return kPairMeet;
  }
  // The contact point is left unwritten here.
  return kPairApart;
}

// The other solid sampled by a straight-test walker against the mesh in
// KernelWorkMesh.
int SolidAgainstMesh(SolidFacetWalker* walker, int columns, const int* rows_per_line, const CircleSolidGroup* tube,
                     SideRule rule, Point3d* contact, int* side_flag) {
  // The null join buffers make the walker use its own lists, so KernelPointBuffers is not touched
  // by this walk.
  MeshQuadWalker mesh;
  StartMeshQuadWalker(&mesh, KernelWorkMesh, columns, rows_per_line, nullptr);
  OtherFacets other{walker, nullptr, false};
  return SearchAgainstMesh(&other, &mesh, tube, rule, contact, side_flag);
}

// The quads of the first mesh (KernelWorkMesh) against those of the second
// (KernelWorkMesh2).
int MeshAgainstMesh(int columns1, const int* rows1, int columns2, const int* rows2, const CircleSolidGroup* tube,
                    SideRule rule, Point3d* contact, int* side_flag) {
  // The first mesh supplies the outer facets and the second is rewound for each of them. A tube
  // must be the solid of the second mesh, since its discs are tested against the facets of the
  // first.
  MeshQuadWalker first, second;
  StartMeshQuadWalker(&first, KernelWorkMesh, columns1, rows1, nullptr);
  StartMeshQuadWalker(&second, KernelWorkMesh2, columns2, rows2, nullptr);
  OtherFacets other{nullptr, &first, false};
  return SearchAgainstMesh(&other, &second, tube, rule, contact, side_flag);
}

}  // namespace

// ---- Argument groups ---------------------------------------------------------

ArcSolidGroup ArcSolidGroupFromRecord(const SArc2& rec, bool reduce_angles) {
  ArcSolidGroup g{};
  for (int e = 0; e < 2; ++e) {
    g.o[e] = P(rec.s[e].o);
    g.x[e] = P(rec.s[e].x);
    g.z[e] = P(rec.s[e].z);
    g.r[e] = rec.s[e].r[0];
  }
  // The sweep is read from the first section only; the angles stored with the second are not used.
  g.start = DegToRad(rec.s[0].s);
  g.end = DegToRad(rec.s[0].e);
  // Reduction may leave start above end: 350 to 370 degrees becomes 350 to 10, which still means a
  // sweep of 20 degrees because the sweep then runs to end plus a full turn.
  if (reduce_angles) {
    g.start = NormalizeAngleRad(g.start);
    g.end = NormalizeAngleRad(g.end);
  }
  g.bend = rec.r;
  g.joint = rec.l;
  return g;
}

CircleSolidGroup CircleSolidGroupFromRecord(const SCircle2& rec) {
  CircleSolidGroup g{};
  for (int e = 0; e < 2; ++e) {
    g.o[e] = P(rec.s[e].o);
    g.x[e] = P(rec.s[e].x);
    g.z[e] = P(rec.s[e].z);
    g.r[e] = rec.s[e].r[0];
  }
  g.bend = rec.r;
  g.joint = rec.l;
  return g;
}

// ---- Section meshes --------------------------------------------------------------

int MeshArcSolid(const ArcSolidGroup& g, const TessellationSettings& tessellation, Point3d* mesh,
                 int rows_per_line[182]) {
  // Origin, axes and radius of an end must be swapped together, so every per-end argument below
  // goes through a and b. The angles belong to the section and are not swapped.
  const int a = FirstEndIndex(g.o, g.z);
  const int b = 1 - a;
  double start = g.start, end = g.end;
  // A section ring holds at most one full turn; a longer sweep is reduced
  // by whole turns, as the dispatchers reduce the stored angles.
  if (CompareWithTolerance(end - start, k2Pi) > 0) {
    // A sweep from 0 to 5pi/2 becomes 0 to pi/2. A sweep of exactly 0 to 2pi does not exceed the
    // limit and is left alone; reducing it would bring both angles to 0.
    start = NormalizeAngleRad(start);
    end = NormalizeAngleRad(end);
  }
  int columns = 0, path_count = 0, corner_count = 0;
  Point3d path[kMeshStride], corner[kMeshStride];
  if (ConnectionBodyMesh(g.o[a], g.z[a], g.x[a], g.r[a], g.o[b], g.z[b], g.x[b], g.r[b], start, end, 0, g.bend, g.joint,
                         tessellation.chordLength, tessellation, UnitMatrix, UnitMatrix, mesh, &columns, rows_per_line,
                         &path_count, path, &corner_count, corner) != 0) {
    // Zero columns make the quad walker end at once, so the failure reaches the caller of a test
    // as no wall contact, not as an error.
    return 0;
  }
  return ClampCount(columns, kMeshStride);
}

int MeshCircleSolid(const CircleSolidGroup& g, const TessellationSettings& tessellation, Point3d* mesh,
                    int rows_per_line[182]) {
  const int a = FirstEndIndex(g.o, g.z);
  const int b = 1 - a;
  // The count starts at 0, so a mesh call that sets no column count leaves an empty mesh.
  int columns = 0, path_count = 0, corner_count = 0;
  Point3d path[kMeshStride], corner[kMeshStride];
  ConnectionBodyViewMesh(g.o[a], g.z[a], g.r[a], g.o[b], g.z[b], g.r[b], g.bend, g.joint, tessellation.chordLength,
                         tessellation, UnitMatrix, UnitMatrix, mesh, &columns, rows_per_line, &path_count, path,
                         &corner_count, corner);
  return ClampCount(columns, kMeshStride);
}

// ---- Mesh quads ------------------------------------------------------------------

namespace {

// Opens the column pair w->column, w->column + 1.
void OpenColumnPair(MeshQuadWalker* w) {
  const int c = w->column;
  const int m0 = ClampCount(w->rows_per_line[c], kMeshRows);
  const int m1 = ClampCount(w->rows_per_line[c + 1], kMeshRows);
  w->index = 0;
  // With equal station counts the rows match one to one, and the quads can be read straight from
  // the mesh without building lists.
  if (m0 == m1) {
    w->joined = false;
    w->count = m0;
    return;
  }
  w->joined = true;
  int n = 0;
  // A failed join gives a count of 0, so this pair is passed over and the walk continues with the
  // next one.
  if (JoinSectionRows(w->mesh, w->rows_per_line, c, c + 1, w->list_a, w->list_b, &n) != 0) n = 0;
  w->count = ClampCount(n, kMeshStride);
}

}  // namespace

void StartMeshQuadWalker(MeshQuadWalker* w, const Point3d* mesh, int columns, const int* rows_per_line,
                         Point3d* const* join_buffers) {
  w->mesh = mesh;
  w->rows_per_line = rows_per_line;
  w->columns = ClampCount(columns, kMeshStride);
  // The lists may point into the walker itself, so a copied walker would still use the original's
  // buffers. Start each walker in place.
  w->list_a = join_buffers != nullptr ? join_buffers[0] : w->own[0];
  w->list_b = join_buffers != nullptr ? join_buffers[1] : w->own[1];
  RewindMeshQuads(w);
}

void RewindMeshQuads(MeshQuadWalker* w) {
  // Column -1 stands before the first pair; with no points counted, the next call to NextMeshQuad
  // opens column 0.
  w->column = -1;
  w->index = 0;
  w->count = 0;
  w->joined = false;
}

// An index equal to the count fails the test for a further quad, so the next call moves to the
// following pair.
void SkipMeshColumn(MeshQuadWalker* w) { w->index = w->count; }

bool NextMeshQuad(MeshQuadWalker* w, MeshQuad* q) {
  for (;;) {
    // A column of m points gives m - 1 quads: 3 stations give i = 0 and 1. Counts of 0 or 1 give
    // none, which relies on the subtraction being signed.
    if (w->column >= 0 && w->index < w->count - 1) {
      const int i = w->index++;
      if (w->joined) {
        q->p[0] = w->list_a[i];
        q->p[1] = w->list_a[i + 1];
        q->p[2] = w->list_b[i + 1];
        q->p[3] = w->list_b[i];
      } else {
        const int c = w->column;
        q->p[0] = *MeshPoint(w->mesh, i, c);
        q->p[1] = *MeshPoint(w->mesh, i + 1, c);
        q->p[2] = *MeshPoint(w->mesh, i + 1, c + 1);
        q->p[3] = *MeshPoint(w->mesh, i, c + 1);
      }
      q->p[4] = q->p[0];
      q->joined = w->joined;
      return true;
    }
    // The last left column is columns - 2: 4 columns give pairs 0, 1 and 2. With fewer than two
    // columns the walk ends at once. The column does not advance here, so further calls keep
    // returning false until a rewind.
    if (w->column + 1 > w->columns - 2) {
      w->index = w->count;
      return false;
    }
    ++w->column;
    OpenColumnPair(w);
  }
}

// ---- Tests -----------------------------------------------------------------------

int IntersectSarc2Sarc2(const ArcSolidGroup& arc1, const ArcSolidGroup& arc2, Point3d* contact,
                        const TessellationSettings& tessellation) {
  int rows1[kMeshStride], rows2[kMeshStride];
  // Both meshes are needed throughout the search, so each arc has its own work area.
  const int columns1 = MeshArcSolid(arc1, tessellation, KernelWorkMesh, rows1);
  const int columns2 = MeshArcSolid(arc2, tessellation, KernelWorkMesh2, rows2);
  return MeshAgainstMesh(columns1, rows1, columns2, rows2, nullptr, SideRule::kNone, contact, nullptr);
}

int IntersectScircle2Sarc2(const ArcSolidGroup& arc, const CircleSolidGroup& cylinder, Point3d* contact, int* side_flag,
                           const TessellationSettings& tessellation) {
  int rows1[kMeshStride], rows2[kMeshStride];
  const int columns1 = MeshArcSolid(arc, tessellation, KernelWorkMesh, rows1);
  const int columns2 = MeshCircleSolid(cylinder, tessellation, KernelWorkMesh2, rows2);
  // The arc drives the outer loop and the cylinder is the inner mesh, so the discs are tested
  // against arc quads and not against the cylinder's own wall.
  return MeshAgainstMesh(columns1, rows1, columns2, rows2, &cylinder, SideRule::kDiscCaps, contact, side_flag);
}

int IntersectSarc2Sline2(const Sline2Group& ribbon, const ArcSolidGroup& arc, Point3d* contact,
                         const TessellationSettings& tessellation) {
  int rows[kMeshStride];
  const int columns = MeshArcSolid(arc, tessellation, KernelWorkMesh, rows);
  SolidFacetWalker walker;
  StartRibbonWalker(&walker, ribbon, tessellation);
  return SolidAgainstMesh(&walker, columns, rows, nullptr, SideRule::kNone, contact, nullptr);
}

int IntersectScircle2Sline2(const Sline2Group& ribbon, const CircleSolidGroup& cylinder, Point3d* contact,
                            int* side_flag, const TessellationSettings& tessellation) {
  int rows[kMeshStride];
  const int columns = MeshCircleSolid(cylinder, tessellation, KernelWorkMesh, rows);
  SolidFacetWalker walker;
  StartRibbonWalker(&walker, ribbon, tessellation);
  return SolidAgainstMesh(&walker, columns, rows, &cylinder, SideRule::kDiscCaps, contact, side_flag);
}

int IntersectSarc2Spolygon2(const PolygonSolidGroup& poly, const ArcSolidGroup& arc, Point3d* contact,
                            const TessellationSettings& tessellation) {
  // Below three vertices there is no polygon to search.
  if (poly.n[0] < 3) return kPairApart;
  int rows[kMeshStride];
  const int columns = MeshArcSolid(arc, tessellation, KernelWorkMesh, rows);
  SolidFacetWalker walker;
  StartPolygonSolidWalker(&walker, poly, true, tessellation);
  return SolidAgainstMesh(&walker, columns, rows, nullptr, SideRule::kNone, contact, nullptr);
}

int IntersectScircle2Spolygon2(const PolygonSolidGroup& poly, const CircleSolidGroup& cylinder, Point3d* contact,
                               int* side_flag, const TessellationSettings& tessellation) {
  // This return comes before the search sets the flag, so side_flag keeps the caller's value.
  if (poly.n[0] < 3) return kPairApart;
  int rows[kMeshStride];
  const int columns = MeshCircleSolid(cylinder, tessellation, KernelWorkMesh, rows);
  SolidFacetWalker walker;
  StartPolygonSolidWalker(&walker, poly, true, tessellation);
  return SolidAgainstMesh(&walker, columns, rows, &cylinder, SideRule::kDiscCaps, contact, side_flag);
}

int IntersectSarc2Srectangle2(const RectSolidGroup& rect, const ArcSolidGroup& arc, Point3d* contact, int* side_flag,
                              const TessellationSettings& tessellation) {
  int rows[kMeshStride];
  const int columns = MeshArcSolid(arc, tessellation, KernelWorkMesh, rows);
  SolidFacetWalker walker;
  StartRectSolidWalker(&walker, rect, nullptr, true, true, nullptr, tessellation);
  // Here the caps belong to the duct, the solid that supplies the facets, so no tube is passed and
  // the facet's cap mark decides the flag.
  return SolidAgainstMesh(&walker, columns, rows, nullptr, SideRule::kDuctCaps, contact, side_flag);
}

int IntersectSrectangle8Sarc2(const RectSolidGroup& box, const CornerDirections& v, const ArcSolidGroup& arc,
                              Point3d* contact, const TessellationSettings& tessellation) {
  int rows[kMeshStride];
  const int columns = MeshArcSolid(arc, tessellation, KernelWorkMesh, rows);
  SolidFacetWalker walker;
  StartRectSolidWalker(&walker, box, &v, true, false, nullptr, tessellation);
  return SolidAgainstMesh(&walker, columns, rows, nullptr, SideRule::kNone, contact, nullptr);
}

int IntersectSrectangle8Scircle2(const RectSolidGroup& box, const CornerDirections& v, const CircleSolidGroup& cylinder,
                                 Point3d* contact, int* side_flag, const TessellationSettings& tessellation) {
  int rows[kMeshStride];
  const int columns = MeshCircleSolid(cylinder, tessellation, KernelWorkMesh, rows);
  SolidFacetWalker walker;
  StartRectSolidWalker(&walker, box, &v, true, false, nullptr, tessellation);
  return SolidAgainstMesh(&walker, columns, rows, &cylinder, SideRule::kDiscCaps, contact, side_flag);
}

int IntersectSrectangleSarc2(const RectGroup& rect, const ArcSolidGroup& arc, Point3d* contact,
                             const TessellationSettings& tessellation) {
  int rows[kMeshStride];
  const int columns = MeshArcSolid(arc, tessellation, KernelWorkMesh, rows);
  SolidFacetWalker walker;
  StartRectWalker(&walker, rect, tessellation);
  return SolidAgainstMesh(&walker, columns, rows, nullptr, SideRule::kNone, contact, nullptr);
}

int IntersectSrectangleScircle2(const RectGroup& rect, const CircleSolidGroup& cylinder, Point3d* contact,
                                int* side_flag, const TessellationSettings& tessellation) {
  int rows[kMeshStride];
  const int columns = MeshCircleSolid(cylinder, tessellation, KernelWorkMesh, rows);
  SolidFacetWalker walker;
  StartRectWalker(&walker, rect, tessellation);
  // Unlike kDiscCaps, this rule makes a disc contact final at once, with no further search for a
  // wall crossing.
  return SolidAgainstMesh(&walker, columns, rows, &cylinder, SideRule::kRectangle, contact, side_flag);
}
