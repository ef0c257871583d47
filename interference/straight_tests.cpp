/*
 * Decides whether two shapes touch and where, by cutting their surfaces into flat facets and
 * testing them pair by pair. Records are unpacked into groups, a Start function turns a group into
 * a SolidFacetWalker, and the walker builds the edge paths of one side at a time and hands out
 * that side's facets. The Intersect functions nest two walkers, or one walker and a direct loop
 * over strips, taking one facet as a quad and the other as two triangles. A walker must be started
 * and stepped to a side before it yields facets, and an inner walker must be rewound for each
 * outer step. Some tests keep paths in shared kernel buffers.
 */
#include "interference/straight_tests.h"

#include "geometry/connection_path.h"
#include "geometry/meshes.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "interference/facet_kernel.h"
#include "interference/volume_overlap.h"
#include "store/primitives.h"

// BuildEdgePath passes its output row straight to ConnectionPathPoints, so a row shorter than that
// function's limit could be overrun.
static_assert(kMaxPathPoints == kConnectionPathMaxPoints, "edge paths fill one path row");
// IntersectSpolygon2Spolygon2 stores one path per mesh row; a longer path would spill into the row
// of the next vertex.
static_assert(kMaxPathPoints <= kMeshStride, "an edge path fits a mesh row");

// ---- Argument groups ---------------------------------------------------------

Sline2Group Sline2GroupFromRecord(const SLine2& rec) {
  Sline2Group g{};
  for (int e = 0; e < 2; ++e) {
    g.o[e] = PointFromArray(rec.s[e].o);
    g.x[e] = PointFromArray(rec.s[e].x);
    g.z[e] = PointFromArray(rec.s[e].z);
    g.w[e] = rec.s[e].w;
    g.r[e] = rec.r[e];
    g.l[e] = rec.l[e];
  }
  return g;
}

// The end's r array holds the section size, width first and height second, while the record's own
// r and l hold one bend and one joint value for each of the four corner edges.
RectSolidGroup RectSolidGroupFromRecord(const SRectangle2& rec) {
  RectSolidGroup g{};
  for (int e = 0; e < 2; ++e) {
    g.o[e] = PointFromArray(rec.s[e].o);
    g.x[e] = PointFromArray(rec.s[e].x);
    g.z[e] = PointFromArray(rec.s[e].z);
    g.w[e] = rec.s[e].r[0];
    g.h[e] = rec.s[e].r[1];
  }
  for (int k = 0; k < 4; ++k) {
    g.r[k] = rec.r[k];
    g.l[k] = rec.l[k];
  }
  return g;
}

// These directions replace the end axis z in StartRectSolidWalker, so each corner edge of an
// srectangle8 may leave its end in a direction of its own. The first index is the end, the second
// the corner.
CornerDirections CornerDirectionsFromRecord(const SRectangle8& rec) {
  CornerDirections v{};
  for (int e = 0; e < 2; ++e) {
    for (int k = 0; k < 4; ++k) v.v[e][k] = PointFromArray(rec.v[e][k]);
  }
  return v;
}

PolygonSolidGroup PolygonSolidGroupFromRecord(const SPolygon2& rec) {
  PolygonSolidGroup g{};
  for (int e = 0; e < 2; ++e) {
    g.o[e] = PointFromArray(rec.s[e].o);
    g.x[e] = PointFromArray(rec.s[e].x);
    g.z[e] = PointFromArray(rec.s[e].z);
    g.r[e] = rec.s[e].r;
    g.n[e] = rec.s[e].n;
  }
  // The record's r is the bend shared by all edges; the r of each end, copied above, is the
  // section radius.
  g.bend = rec.r;
  g.joint = rec.l;
  return g;
}

RectGroup RectGroupFromRecord(const SCircle& rec) {
  RectGroup g{};
  g.o = PointFromArray(rec.o);
  g.x = PointFromArray(rec.x);
  g.z = PointFromArray(rec.z);
  g.w = rec.r[0];
  g.h = rec.r[1];
  return g;
}

// ---- Sampling ------------------------------------------------------------------

int FirstEndIndex(const Point3d o[2], const Point3d z[2]) {
  // Picks the end from which edge paths are run. A result of exactly zero keeps end 0, so the
  // choice stays fixed for undecided pairs.
  return SideOfViewDirection(o[0], z[0], o[1], z[1]) >= 0 ? 0 : 1;
}

int BuildEdgePath(const EdgePathGroup& p, const TessellationSettings& tessellation, Point3d* out) {
  // The two identity matrices leave the path in the coordinates of the input points. The chord
  // length from the settings controls how finely a curve is divided.
  const int n =
      ConnectionPathPoints(p.start, p.start_dir, p.start_centre, p.end, p.end_dir, p.end_centre, p.bend, p.joint,
                           tessellation.chordLength, tessellation, UnitMatrix, UnitMatrix, out, nullptr);
  // A strip needs at least two points on each ring, so a smaller count, error codes included,
  // falls through to the straight line below.
  if (n >= 2) return n > kMaxPathPoints ? kMaxPathPoints : n;
  // A curve that cannot be built is taken straight, as every other failed
  // construction is.
  out[0] = p.start;
  out[1] = p.end;
  return 2;
}

void SectionLineEnds(const Point3d& o, const Point3d& x, const Point3d& z, double w, Point3d* a, Point3d* b) {
  Point3d ref;
  // ref is the unit direction perpendicular to z and x, which completes the section frame; x and z
  // must therefore not be parallel.
  UnitCrossProduct(z, x, &ref);
  CentredSegmentOnAxis(o, x, ref, w, a, b);
}

void RectOutline(const Point3d& o, const Point3d& x, const Point3d& z, double w, double h, Point3d out[5]) {
  RectCornersInFrame(o, x, z, w, h, out);
  // The repeated first corner lets a facet's second triangle be read as points 2, 3 and 4 without
  // wrapping the index.
  out[4] = out[0];
}

// Returns the vertex count without the closing point, or 0 when no outline could be made; out
// needs room for one point more than the count. A hexagon returns 6 and fills out[0] to out[6].
int PolygonOutline(const Point3d& o, const Point3d& x, const Point3d& z, double r, int n, Point3d* out) {
  if (n < 3) return 0;
  // The clamp keeps the outline and the arrays sized by kMaxPolygonVertices within bounds; a
  // larger n is sampled more coarsely.
  if (n > kMaxPolygonVertices) n = kMaxPolygonVertices;
  if (RegularPolygonInFrame(o, x, z, r, n, out) != 0) return 0;
  out[n] = out[0];
  return n;
}

namespace {

// Puts the walker in a state that yields nothing: no side chosen and stage 2, the finished stage.
// Stage 0 hands out caps or the flat rectangle, stage 1 the strip between the two rings.
void InitWalker(SolidFacetWalker* w, SampledShape shape) {
  w->shape = shape;
  w->sides = 0;
  w->vertices = 0;
  w->first = 0;
  w->caps = false;
  w->skip_caps = false;
  for (int k = 0; k < 4; ++k) {
    w->bend[k] = 0.0;
    w->joint[k] = 1;
  }
  // The rings point into the walker's own storage unless StartRectSolidWalker redirects them, so a
  // plain copy of a walker would go on using the buffers of the one it was copied from.
  w->ring[0] = w->own_ring[0];
  w->ring[1] = w->own_ring[1];
  w->ring_count[0] = w->ring_count[1] = 0;
  // No vertex has index -1, so the first EnsurePath on each buffer must build its path.
  w->ring_vertex[0] = w->ring_vertex[1] = -1;
  w->side = -1;
  w->stage = 2;
  w->cap_index = 0;
  w->i = w->j = 0;
  w->strip_done = true;
}

// Builds the path of outline vertex `index` into buffer `buf` unless it is
// there already.
void EnsurePath(SolidFacetWalker* w, int buf, int index) {
  if (w->ring_vertex[buf] == index) return;
  // The path runs from the end chosen by FirstEndIndex to the other one, so outline, direction and
  // centre must be taken with the same two end indices.
  const int f = w->first, s = 1 - w->first;
  // A polygon solid has one direction per end and one bend and joint for all edges, stored at
  // index 0; the other shapes store them per corner.
  const int corner = w->shape == SampledShape::kPolygonSolid ? 0 : index;
  const int path = w->shape == SampledShape::kPolygonSolid ? 0 : index;
  const EdgePathGroup g{w->outline[f][index], w->dir[f][corner], w->centre[f],  w->outline[s][index],
                        w->dir[s][corner],    w->centre[s],      w->bend[path], w->joint[path]};
  w->ring_count[buf] = BuildEdgePath(g, *w->tessellation, w->ring[buf]);
  w->ring_vertex[buf] = index;
}

// A fan from one vertex covers n corners with n - 2 triangles, so a hexagon gives 4.
int FanTrianglesPerCap(const SolidFacetWalker& w) { return w.vertices - 2; }

}  // namespace

// A ribbon is treated as a solid with a single side, whose two edge paths start at the ends of the
// section lines. It has no caps, so its facets all come from the strip.
void StartRibbonWalker(SolidFacetWalker* w, const Sline2Group& g, const TessellationSettings& tessellation) {
  InitWalker(w, SampledShape::kRibbon);
  // The walker keeps a pointer, not a copy; the settings must outlive it because paths are built
  // later, while stepping.
  w->tessellation = &tessellation;
  w->sides = 1;
  w->vertices = 2;
  w->first = FirstEndIndex(g.o, g.z);
  for (int e = 0; e < 2; ++e) {
    SectionLineEnds(g.o[e], g.x[e], g.z[e], g.w[e], &w->outline[e][0], &w->outline[e][1]);
    w->outline[e][2] = w->outline[e][0];
    w->centre[e] = g.o[e];
    w->dir[e][0] = w->dir[e][1] = g.z[e];
  }
  for (int k = 0; k < 2; ++k) {
    w->bend[k] = g.r[k];
    w->joint[k] = g.l[k];
  }
}

// With v null each corner edge follows the end axis z. With ring_buffers null the walker uses its
// own storage; otherwise the two given buffers must each hold a full path and stay untouched while
// the walker is in use.
void StartRectSolidWalker(SolidFacetWalker* w, const RectSolidGroup& g, const CornerDirections* v, bool caps,
                          bool joint6_as_2, Point3d* const* ring_buffers, const TessellationSettings& tessellation) {
  InitWalker(w, SampledShape::kRectSolid);
  w->tessellation = &tessellation;
  if (ring_buffers != nullptr) {
    w->ring[0] = ring_buffers[0];
    w->ring[1] = ring_buffers[1];
  }
  w->sides = 4;
  w->vertices = 4;
  w->caps = caps;
  w->first = FirstEndIndex(g.o, g.z);
  for (int e = 0; e < 2; ++e) {
    RectOutline(g.o[e], g.x[e], g.z[e], g.w[e], g.h[e], w->outline[e]);
    w->centre[e] = g.o[e];
    for (int k = 0; k < 4; ++k) w->dir[e][k] = v != nullptr ? v->v[e][k] : g.z[e];
  }
  for (int k = 0; k < 4; ++k) {
    w->bend[k] = g.r[k];
    // With joint6_as_2, joints 6, 1, 2, 3 become 2, 1, 2, 3. The srectangle8 tests and
    // IntersectSrectangle2Spolygon2 pass false and keep the 6.
    w->joint[k] = joint6_as_2 && g.l[k] == 6 ? 2 : g.l[k];
  }
}

// fan_caps makes the walker hand out the end faces as triangles. Callers that pass false test the
// ends whole through PolygonCapsAgainstFacet, or they would be missed.
void StartPolygonSolidWalker(SolidFacetWalker* w, const PolygonSolidGroup& g, bool fan_caps,
                             const TessellationSettings& tessellation) {
  InitWalker(w, SampledShape::kPolygonSolid);
  w->tessellation = &tessellation;
  w->caps = fan_caps;
  w->first = FirstEndIndex(g.o, g.z);
  // Both ends are sampled with the vertex count of s[0].
  int n = 0;
  for (int e = 0; e < 2; ++e) {
    // Using g.n[0] at both ends gives every vertex a partner with the same index at the other end,
    // which the edge paths rely on.
    n = PolygonOutline(g.o[e], g.x[e], g.z[e], g.r[e], g.n[0], w->outline[e]);
    w->centre[e] = g.o[e];
    w->dir[e][0] = g.z[e];
  }
  // A failed outline leaves 0 vertices and 0 sides, so NextWalkerSide returns false at once;
  // callers also check for fewer than 3 before using the outlines directly.
  w->vertices = n;
  w->sides = n;
  w->bend[0] = g.bend;
  w->joint[0] = g.joint;
}

// A flat rectangle has one side and yields one facet, its outline. That facet carries no cap mark,
// so a hit on it is never held back as a cap contact.
void StartRectWalker(SolidFacetWalker* w, const RectGroup& g, const TessellationSettings& tessellation) {
  InitWalker(w, SampledShape::kRect);
  w->tessellation = &tessellation;
  w->sides = 1;
  w->vertices = 4;
  RectOutline(g.o, g.x, g.z, g.w, g.h, w->outline[0]);
  w->centre[0] = w->centre[1] = g.o;
}

// The built paths and their vertex numbers are kept, so a new round reuses what still fits. After
// a full round of a four-sided solid the buffers hold vertices 0 and 3, and restarting at side 0
// rebuilds just vertex 1.
void RewindWalkerSides(SolidFacetWalker* w) {
  w->side = -1;
  w->stage = 2;
}

// Lets the facets of the current side be walked again without rebuilding paths. Before the first
// side or after the last there is nothing to walk, and stage 2 says so.
void RewindSideFacets(SolidFacetWalker* w) {
  if (w->side < 0 || w->side >= w->sides) {
    w->stage = 2;
    return;
  }
  // The caps belong to no single side, so they are handed out again with every side unless
  // skip_caps is set.
  w->stage = w->shape == SampledShape::kRect || w->caps ? 0 : 1;
  w->cap_index = 0;
  w->i = w->j = 0;
  w->strip_done = false;
}

// Once it has returned false it keeps doing so until RewindWalkerSides, which is why the inner
// walker of each nested loop is rewound first.
bool NextWalkerSide(SolidFacetWalker* w) {
  if (w->side >= w->sides) return false;
  ++w->side;
  if (w->side >= w->sides) {
    w->stage = 2;
    return false;
  }
  if (w->shape != SampledShape::kRect) {
    // Paths of the side's two corners, numbered side and side + 1; the even
    // number goes to buffer 0 (ring A), the odd one to buffer 1.
    for (int m = w->side; m <= w->side + 1; ++m) EnsurePath(w, m % 2, m % w->vertices);
  }
  RewindSideFacets(w);
  return true;
}

void WalkerSideRings(const SolidFacetWalker& w, const Point3d** ring_a, int* count_a, const Point3d** ring_b,
                     int* count_b) {
  *ring_a = w.ring[0];
  *count_a = w.ring_count[0];
  *ring_b = w.ring[1];
  *count_b = w.ring_count[1];
}

// Yields the next facet of the current side, caps before strip, and false when the side is used
// up. Points 0 to 2 form the first triangle and points 2 to 4 the second, with p[4] equal to p[0].
bool NextSideFacet(SolidFacetWalker* w, SolidFacet* f) {
  f->side = w->side;
  f->cap_end = -1;
  f->triangle = false;
  f->ring_i = f->ring_j = 0;
  if (w->stage == 0 && w->shape == SampledShape::kRect) {
    for (int k = 0; k < 5; ++k) f->p[k] = w->outline[0][k];
    w->stage = 2;
    return true;
  }
  if (w->stage == 0) {
    // The flag is read on every call, so a caller that sets it after the first cap does not get
    // the second one either.
    if (w->skip_caps) w->stage = 1;
  }
  if (w->stage == 0) {
    if (w->shape == SampledShape::kRectSolid) {
      if (w->cap_index < 2) {
        const int e = w->cap_index++;
        for (int k = 0; k < 5; ++k) f->p[k] = w->outline[e][k];
        f->cap_end = e;
        return true;
      }
    } else if (w->shape == SampledShape::kPolygonSolid) {
      // Fan triangles (V0, Vj, Vj+1) of s[1], then of s[0].
      const int per_cap = FanTrianglesPerCap(*w);
      // For a hexagon per_cap is 4: indices 0 to 3 give end 1 with jj from 1 to 4, the last
      // triangle being V0, V4, V5, and indices 4 to 7 repeat this for end 0.
      if (w->cap_index < 2 * per_cap) {
        const int c = w->cap_index++;
        const int e = c < per_cap ? 1 : 0;
        const int jj = c % per_cap + 1;
        f->p[0] = w->outline[e][0];
        f->p[1] = w->outline[e][jj];
        f->p[2] = w->outline[e][jj + 1];
        // The third point is doubled to fill the quad, so the facet can also pass through code
        // that reads four or five points.
        f->p[3] = f->p[2];
        f->p[4] = f->p[0];
        f->cap_end = e;
        f->triangle = true;
        return true;
      }
    }
    w->stage = 1;
  }
  if (w->stage == 1) {
    const int a = w->ring_count[0], b = w->ring_count[1];
    // The rings may differ in length: with 5 and 3 points the strip goes on until i is 4 and j is
    // 2. StripBetweenRings moves i and j itself, and a non-zero result ends the side early.
    if ((w->i < a - 1 || w->j < b - 1) && StripBetweenRings(w->ring[0], w->ring[1], &w->i, &w->j, a, b, f->p) == 0) {
      f->p[4] = f->p[0];
      f->ring_i = w->i;
      f->ring_j = w->j;
      // A polygon solid sampled with fan caps counts a strip facet as a
      // plain triangle while its first ring has not moved.
      f->triangle = w->shape == SampledShape::kPolygonSolid && w->caps && w->i == 0;
      return true;
    }
    w->stage = 2;
  }
  return false;
}

// ---- Tests -----------------------------------------------------------------------

namespace {

// Outcome of one facet pair.
enum class PairResult { kNone, kContact, kCoplanarStop };

// The quad against the triangles of a facet: box reject, the first triangle,
// then (unless the facet counts as a plain triangle) the second one. With
// coplanar_stops, a call without contact that found the triangle in the
// quad's plane ends the search.
PairResult QuadAgainstFacet(const Point3d quad[4], const SolidFacet& f, bool box_reject, bool coplanar_stops,
                            Point3d* contact) {
  // The box test is a cheap filter; a plain triangle is boxed by its three points alone.
  if (box_reject) {
    const int apart = f.triangle ? QuadTriangleBoxesApart(quad, f.p) : QuadBoxesApart(quad, f.p);
    if (apart != 0) return PairResult::kNone;
  }
  bool coplanar = false;
  if (IntersectQuadTriangle(quad, f.p, contact, &coplanar) != 0) return PairResult::kContact;
  if (coplanar_stops && coplanar) return PairResult::kCoplanarStop;
  if (f.triangle) return PairResult::kNone;
  // Points 2, 3 and 4 are the other half of the facet, so f.p must be closed with p[4] equal to
  // p[0].
  if (IntersectQuadTriangle(quad, &f.p[2], contact, &coplanar) != 0) return PairResult::kContact;
  if (coplanar_stops && coplanar) return PairResult::kCoplanarStop;
  return PairResult::kNone;
}

// The caps of a polygon solid against the triangles of a facet: ends s[0]
// then s[1], the first triangle before the second.
bool PolygonCapsAgainstFacet(const SolidFacetWalker& poly, const PolygonSolidGroup& g, const SolidFacet& f,
                             Point3d* contact) {
  // g must be the group poly was started from, since the plane of each end comes from g and its
  // outline from the walker.
  for (int e = 0; e < 2; ++e) {
    if (PolygonAgainstTriangle(g.o[e], g.z[e], poly.vertices, poly.outline[e], f.p, contact) != 0) {
      return true;
    }
    if (!f.triangle && PolygonAgainstTriangle(g.o[e], g.z[e], poly.vertices, poly.outline[e], &f.p[2], contact) != 0) {
      return true;
    }
  }
  return false;
}

// Cap contacts of the solid that carries the caps, under a side flag: they
// are remembered instead of ending the search.
struct CapMemory {
  int* flag;
  bool remembered = false;
  Point3d point{0.0, 0.0, 0.0};

  explicit CapMemory(int* f) : flag(f) {
    // The flag starts as a crossing and changes only in Finish, so it also reads kSideCrossing
    // when the solids are apart. Callers have to look at the result before the flag.
    if (flag != nullptr) *flag = kSideCrossing;
  }
  // Whether a contact on a facet ends the test; a cap contact under a flag
  // is remembered and the caps are dropped from then on.
  bool Final(const SolidFacet& f, const Point3d& p, SolidFacetWalker* capped) {
    if (flag == nullptr || f.cap_end < 0) return true;
    remembered = true;
    point = p;
    // skip_caps survives the rewinds, so the first cap contact is the one kept and the search goes
    // on with the strips, where a hit is final.
    capped->skip_caps = true;
    return false;
  }
  int Finish(Point3d* contact) {
    // Reached when no final contact turned up. A remembered cap contact then still counts as a
    // meet, marked end-only; remembered is never set without a flag, so the write below needs no
    // null check.
    if (!remembered) return kPairApart;
    *contact = point;
    *flag = kSideEndOnly;
    return kPairMeet;
  }
};

// The rectangle solid's facets (quads) against the triangles of another
// solid's facets, side by side: for each side of the rectangle solid, each
// facet of the other solid against the caps and strips of that side.
int RectSolidQuadsAgainst(SolidFacetWalker* rect, SolidFacetWalker* other, Point3d* contact, int* side_flag) {
  CapMemory caps(side_flag);
  Point3d hit;
  while (NextWalkerSide(rect)) {
    // Every side of the rectangle solid has to meet the whole of the other shape, so the other
    // walker starts over here.
    RewindWalkerSides(other);
    while (NextWalkerSide(other)) {
      SolidFacet tf;
      while (NextSideFacet(other, &tf)) {
        // The previous facet of the other shape has used up the rectangle solid's facets for this
        // side; without the rewind, later ones would be tested against nothing.
        RewindSideFacets(rect);
        SolidFacet qf;
        while (NextSideFacet(rect, &qf)) {
          // The contact goes into hit first, so the caller's point is not overwritten by a cap
          // contact that may be superseded by a strip contact.
          if (QuadAgainstFacet(qf.p, tf, true, false, &hit) != PairResult::kContact) continue;
          if (caps.Final(qf, hit, rect)) {
            *contact = hit;
            return kPairMeet;
          }
        }
      }
    }
  }
  return side_flag != nullptr ? caps.Finish(contact) : kPairApart;
}

}  // namespace

// Tests the strip spanned between two edge paths against one flat facet, building both paths on
// each call. A count of 3 is a triangle and 4 a quad.
int IntersectSolidFacetSet(const EdgePathGroup& path1, const EdgePathGroup& path2, int count, const Point3d* facet,
                           Point3d* contact, const TessellationSettings& tessellation) {
  // A facet of fewer than three points has no area to meet.
  if (facet == nullptr || count < 3) return kPairApart;
  Point3d ring_a[kMaxPathPoints], ring_b[kMaxPathPoints];
  const int a = BuildEdgePath(path1, tessellation, ring_a);
  const int b = BuildEdgePath(path2, tessellation, ring_b);
  Point3d tri2[3];
  // The quad splits along the diagonal from point 0 to point 2: the first triangle is read from
  // facet directly, and this is the other half, points 2, 3, 0.
  if (count == 4) {
    tri2[0] = facet[2];
    tri2[1] = facet[3];
    tri2[2] = facet[0];
  }
  int i = 0, j = 0;
  Point3d q[4];
  // The step along the rings happens in the loop condition, so the continue statements below still
  // advance to the next strip quad.
  while ((i < a - 1 || j < b - 1) && StripBetweenRings(ring_a, ring_b, &i, &j, a, b, q) == 0) {
    if (count == 3) {
      if (QuadTriangleBoxesApart(q, facet) != 0) continue;
      if (IntersectQuadTriangle(q, facet, contact) != 0) return kPairMeet;
    } else if (count == 4) {
      if (QuadBoxesApart(q, facet) != 0) continue;
      if (IntersectQuadTriangle(q, facet, contact) != 0) return kPairMeet;
      if (IntersectQuadTriangle(q, tri2, contact) != 0) return kPairMeet;
    } else {
      if (IntersectQuadTriangle(q, facet, contact) != 0) return kPairMeet;
    }
  }
  return kPairApart;
}

int IntersectSline2Sline2(const Sline2Group& a, const Sline2Group& b, Point3d* contact,
                          const TessellationSettings& tessellation) {
  SolidFacetWalker wa, wb;
  StartRibbonWalker(&wa, a, tessellation);
  StartRibbonWalker(&wb, b, tessellation);
  // B's end segments spanned as one quad, in record order.
  const Point3d ends[4] = {wb.outline[0][0], wb.outline[0][1], wb.outline[1][0], wb.outline[1][1]};
  // A ribbon has one side, so B is stepped once here and afterwards needs only RewindSideFacets
  // for each facet of A.
  NextWalkerSide(&wb);
  while (NextWalkerSide(&wa)) {
    SolidFacet tf;
    while (NextSideFacet(&wa, &tf)) {
      if (QuadAgainstFacet(ends, tf, true, false, contact) == PairResult::kContact) return kPairMeet;
      RewindSideFacets(&wb);
      SolidFacet qf;
      while (NextSideFacet(&wb, &qf)) {
        if (QuadAgainstFacet(qf.p, tf, true, false, contact) == PairResult::kContact) return kPairMeet;
      }
    }
  }
  return kPairApart;
}

// For each ribbon facet the polygon solid's side strips are tried first and its two ends
// afterwards, as the walker is started without caps.
int IntersectSline2Spolygon2(const Sline2Group& ribbon, const PolygonSolidGroup& poly, Point3d* contact,
                             const TessellationSettings& tessellation) {
  SolidFacetWalker wr, wp;
  StartRibbonWalker(&wr, ribbon, tessellation);
  StartPolygonSolidWalker(&wp, poly, false, tessellation);
  if (wp.vertices < 3) return kPairApart;
  while (NextWalkerSide(&wr)) {
    SolidFacet tf;
    while (NextSideFacet(&wr, &tf)) {
      RewindWalkerSides(&wp);
      while (NextWalkerSide(&wp)) {
        SolidFacet qf;
        while (NextSideFacet(&wp, &qf)) {
          if (QuadAgainstFacet(qf.p, tf, true, false, contact) == PairResult::kContact) {
            return kPairMeet;
          }
        }
      }
      if (PolygonCapsAgainstFacet(wp, poly, tf, contact)) return kPairMeet;
    }
  }
  return kPairApart;
}

int IntersectSrectangle2Sline2(const Sline2Group& ribbon, const RectSolidGroup& rect, Point3d* contact, int* side_flag,
                               const TessellationSettings& tessellation) {
  SolidFacetWalker wr, wb;
  StartRibbonWalker(&wr, ribbon, tessellation);
  // The rectangle solid brings its caps along, so a ribbon that touches just an end face is found
  // too; with a flag that contact is held back until the strips have been searched.
  StartRectSolidWalker(&wb, rect, nullptr, true, true, nullptr, tessellation);
  return RectSolidQuadsAgainst(&wb, &wr, contact, side_flag);
}

int IntersectSrectangle8Sline2(const Sline2Group& ribbon, const RectSolidGroup& box, const CornerDirections& v,
                               Point3d* contact, const TessellationSettings& tessellation) {
  SolidFacetWalker wr, wb;
  StartRibbonWalker(&wr, ribbon, tessellation);
  StartRectSolidWalker(&wb, box, &v, true, false, nullptr, tessellation);
  // The null flag makes a cap contact end the search like any other, and no end-only result is
  // possible.
  return RectSolidQuadsAgainst(&wb, &wr, contact, nullptr);
}

int IntersectSrectangleSline2(const Sline2Group& ribbon, const RectGroup& rect, Point3d* contact,
                              const TessellationSettings& tessellation) {
  SolidFacetWalker wr, wq;
  StartRibbonWalker(&wr, ribbon, tessellation);
  StartRectWalker(&wq, rect, tessellation);
  // The rectangle's single facet is fetched once, before the loop, and reused against every facet
  // of the ribbon.
  NextWalkerSide(&wq);
  SolidFacet tf;
  NextSideFacet(&wq, &tf);
  while (NextWalkerSide(&wr)) {
    SolidFacet qf;
    while (NextSideFacet(&wr, &qf)) {
      if (QuadAgainstFacet(qf.p, tf, true, false, contact) == PairResult::kContact) return kPairMeet;
    }
  }
  return kPairApart;
}

int IntersectSrectangleSrectangle2(const RectSolidGroup& duct, const RectGroup& rect, Point3d* contact, int* side_flag,
                                   const TessellationSettings& tessellation) {
  SolidFacetWalker wd, wq;
  StartRectSolidWalker(&wd, duct, nullptr, true, true, nullptr, tessellation);
  StartRectWalker(&wq, rect, tessellation);
  // The duct provides the quads and the caps held back under the flag; the rectangle is the shape
  // split into triangles.
  return RectSolidQuadsAgainst(&wd, &wq, contact, side_flag);
}

int IntersectSrectangle8Srectangle2(const RectSolidGroup& box, const CornerDirections& v, const RectSolidGroup& duct,
                                    Point3d* contact, int* side_flag, const TessellationSettings& tessellation) {
  SolidFacetWalker w8, w2;
  StartRectSolidWalker(&w8, box, &v, true, false, nullptr, tessellation);
  StartRectSolidWalker(&w2, duct, nullptr, true, true, nullptr, tessellation);
  // Only the srectangle2's caps are held back under the flag; those of the
  // srectangle8 count as ordinary facets.
  CapMemory caps(side_flag);
  Point3d hit;
  while (NextWalkerSide(&w8)) {
    RewindWalkerSides(&w2);
    while (NextWalkerSide(&w2)) {
      // Each new side of the srectangle2 has to meet the facets of the current srectangle8 side
      // from the start.
      RewindSideFacets(&w8);
      SolidFacet tf;
      while (NextSideFacet(&w8, &tf)) {
        RewindSideFacets(&w2);
        SolidFacet qf;
        while (NextSideFacet(&w2, &qf)) {
          if (QuadAgainstFacet(qf.p, tf, true, false, &hit) != PairResult::kContact) continue;
          if (caps.Final(qf, hit, &w2)) {
            *contact = hit;
            return kPairMeet;
          }
        }
      }
    }
  }
  return side_flag != nullptr ? caps.Finish(contact) : kPairApart;
}

namespace {

// Faces of two boxes lying in one plane where their areas overlap: the
// boxes either touch there or share volume beyond it, which the facets
// cannot tell; straight boxes are decided by their volumes, other boxes
// stay apart.
int CoplanarBoxesVerdict(const RectSolidGroup& a, const RectSolidGroup& b, Point3d* contact) {
  ConvexSolid sa, sb;
  // A box for which ConvexBoxOf fails gives kPairApart without a volume test.
  if (!ConvexBoxOf(a.o, a.z, a.x, a.w, a.h, &sa) || !ConvexBoxOf(b.o, b.z, b.x, b.w, b.h, &sb)) return kPairApart;
  return ConvexSolidsOverlap(sa, sb, contact) ? kPairMeet : kPairApart;
}

}  // namespace

// Without side_state this is a plain contact search that stops at coplanar faces. With it, B's
// facets are also tested against A as a straight box, and a contact on A's caps is held back until
// something shows a crossing.
int IntersectSrectangle2Srectangle2(const RectSolidGroup& a, const RectSolidGroup& b, Point3d* contact, int* side_state,
                                    const TessellationSettings& tessellation) {
  // The four rings live in the kernel's point buffers: A's two, then B's.
  Point3d* const rings_a[2] = {KernelPointBuffers[0], KernelPointBuffers[1]};
  // Both walkers hold live paths at the same time, so the four buffers must be distinct and
  // nothing called inside the loops may write to them.
  Point3d* const rings_b[2] = {KernelPointBuffers[2], KernelPointBuffers[3]};
  SolidFacetWalker wa, wb;
  StartRectSolidWalker(&wa, a, nullptr, true, true, rings_a, tessellation);
  StartRectSolidWalker(&wb, b, nullptr, true, true, rings_b, tessellation);

  const bool stateful = side_state != nullptr;
  Matrix4d to_a;
  double length = 0.0;
  // Declared outside the loops, so whatever FacetAgainstBox leaves in the flags carries over from
  // one facet of B to the next.
  unsigned char flags[kBoxSectionFlagCount] = {};
  if (stateful) {
    *side_state = kSideEndOnly;
    // A taken as a straight box along its chord with the section of s[0].
    Point3d axis;
    NormalizeVector(Point3d{a.o[1].x - a.o[0].x, a.o[1].y - a.o[0].y, a.o[1].z - a.o[0].z}, &axis);
    // The length is the straight distance between the end centres: ends at (0,0,0) and (3000,0,0)
    // give 3000, and a section of width 400 and height 200 is passed on below as half sizes 100
    // and 200, height first.
    length = GetDistance3D(a.o[0], a.o[1]);
    Matrix4d shift, frame, frame_inv;
    MatrixTranslate(a.o[0], -1, &shift);
    MatrixIdentity(&frame);
    MatrixIdentity(&frame_inv);
    AxisFrameMatricesZ(a.x[0], axis, &frame, &frame_inv);
    // The shift to A's first end comes before the turn into its frame, so the box test sees that
    // end as the origin.
    MatrixMultiply(shift, frame, &to_a);
  }
  bool remembered = false;
  Point3d cap_point{0.0, 0.0, 0.0};
  Point3d hit;
  while (NextWalkerSide(&wa)) {
    RewindWalkerSides(&wb);
    while (NextWalkerSide(&wb)) {
      RewindSideFacets(&wa);
      SolidFacet tf;
      while (NextSideFacet(&wa, &tf)) {
        RewindSideFacets(&wb);
        SolidFacet qf;
        while (NextSideFacet(&wb, &qf)) {
          if (!stateful) {
            // Plain search: a face of one lying in a face plane of the other
            // means the two are apart.
            const PairResult r = QuadAgainstFacet(qf.p, tf, true, true, contact);
            if (r == PairResult::kContact) return kPairMeet;
            // Facets in one plane cannot settle the matter, so the search ends here and the
            // volumes decide for the whole pair.
            if (r == PairResult::kCoplanarStop) return CoplanarBoxesVerdict(a, b, contact);
            continue;
          }
          // Runs only while no crossing is known. Once it fires, a cap contact found earlier is
          // reported at once; otherwise the search continues for a contact point, and from then on
          // a hit on a cap is final too.
          if (*side_state == kSideEndOnly && FacetAgainstBox(qf.p, to_a, a.h[0] / 2.0, a.w[0] / 2.0, length, flags)) {
            *side_state = kSideCrossing;
            if (remembered) {
              *contact = cap_point;
              return kPairMeet;
            }
          }
          if (QuadAgainstFacet(qf.p, tf, false, false, &hit) != PairResult::kContact) continue;
          if (*side_state == kSideEndOnly && tf.cap_end >= 0) {
            remembered = true;
            cap_point = hit;
            // Later sides of A start directly with their strips, so this first cap contact stays
            // the remembered one.
            wa.skip_caps = true;
            break;  // this cap of A is dropped
          }
          *side_state = kSideCrossing;
          *contact = hit;
          return kPairMeet;
        }
      }
    }
  }
  // A cap contact alone ends as kPairApart with kSideEndOnly, unlike in CapMemory, where it is a
  // meet. Past this line the box test has found a crossing but no facet pair met, and A's first
  // end centre serves as the contact.
  if (!stateful || *side_state == kSideEndOnly) return kPairApart;
  *contact = remembered ? cap_point : a.o[0];
  return kPairMeet;
}

int IntersectSrectangle2Spolygon2(const RectSolidGroup& rect, const PolygonSolidGroup& poly, Point3d* contact,
                                  int* side_flag, const TessellationSettings& tessellation) {
  SolidFacetWalker wr, wp;
  StartRectSolidWalker(&wr, rect, nullptr, true, false, nullptr, tessellation);
  StartPolygonSolidWalker(&wp, poly, false, tessellation);
  CapMemory caps(side_flag);
  // The flag has already been set to kSideCrossing by CapMemory when this returns kPairApart.
  if (wp.vertices < 3) return kPairApart;
  Point3d hit;
  while (NextWalkerSide(&wr)) {
    SolidFacet tf;
    while (NextSideFacet(&wr, &tf)) {
      bool found = false;
      RewindWalkerSides(&wp);
      // One hit settles this facet of the rectangle solid, so the polygon solid's remaining sides
      // and its ends are skipped.
      while (!found && NextWalkerSide(&wp)) {
        SolidFacet qf;
        while (NextSideFacet(&wp, &qf)) {
          if (QuadAgainstFacet(qf.p, tf, true, false, &hit) == PairResult::kContact) {
            found = true;
            break;
          }
        }
      }
      if (!found) found = PolygonCapsAgainstFacet(wp, poly, tf, &hit);
      if (!found) continue;
      // The facet of the rectangle solid alone decides whether the hit is held back: a contact on
      // its strip is final whichever part of the polygon solid it met.
      if (caps.Final(tf, hit, &wr)) {
        *contact = hit;
        return kPairMeet;
      }
    }
  }
  return side_flag != nullptr ? caps.Finish(contact) : kPairApart;
}

int IntersectSpolygon2Spolygon2(const PolygonSolidGroup& a, const PolygonSolidGroup& b, Point3d* contact,
                                const TessellationSettings& tessellation) {
  SolidFacetWalker wa, wb;
  StartPolygonSolidWalker(&wa, a, true, tessellation);
  // This walker is never stepped; it supplies the outlines and the choice of first end, while the
  // loops below form the strips from the stored paths.
  StartPolygonSolidWalker(&wb, b, false, tessellation);
  const int nb = wb.vertices;
  if (wa.vertices < 3 || nb < 3) return kPairApart;
  // B's paths are built once, as rows of the kernel's work mesh.
  int counts[kMaxPolygonVertices];
  bool built = false;
  while (NextWalkerSide(&wa)) {
    SolidFacet tf;
    while (NextSideFacet(&wa, &tf)) {
      if (!built) {
        for (int k = 0; k < nb; ++k) {
          const EdgePathGroup g{wb.outline[wb.first][k], b.z[wb.first],     b.o[wb.first], wb.outline[1 - wb.first][k],
                                b.z[1 - wb.first],       b.o[1 - wb.first], b.bend,        b.joint};
          // Row k of the work mesh holds the path of vertex k and counts[k] its length. The rows
          // must stay untouched until the function returns, as they are read again for each facet
          // of A.
          counts[k] = BuildEdgePath(g, tessellation, MeshPoint(KernelWorkMesh, k, 0));
        }
        built = true;
      }
      for (int side = 0; side < nb; ++side) {
        // The path of the even-numbered vertex of the two is ring A.
        const int even = side % 2 == 0 ? side : (side + 1) % nb;
        // With 5 vertices side 1 pairs even 2 with odd 1, and side 4 pairs even 4 with odd 0, the
        // same order of rings the walker would give.
        const int odd = side % 2 == 0 ? (side + 1) % nb : side;
        const Point3d* ra = MeshPoint(KernelWorkMesh, even, 0);
        const Point3d* rb = MeshPoint(KernelWorkMesh, odd, 0);
        const int ca = counts[even], cb = counts[odd];
        int i = 0, j = 0;
        Point3d q[4];
        while ((i < ca - 1 || j < cb - 1) && StripBetweenRings(ra, rb, &i, &j, ca, cb, q) == 0) {
          if (QuadAgainstFacet(q, tf, true, false, contact) == PairResult::kContact) return kPairMeet;
        }
      }
      if (PolygonCapsAgainstFacet(wb, b, tf, contact)) return kPairMeet;
    }
  }
  return kPairApart;
}

int IntersectSrectangleSpolygon2(const RectGroup& rect, const PolygonSolidGroup& poly, Point3d* contact,
                                 const TessellationSettings& tessellation) {
  SolidFacetWalker wp, wq;
  StartPolygonSolidWalker(&wp, poly, false, tessellation);
  StartRectWalker(&wq, rect, tessellation);
  const int n = wp.vertices;
  if (n < 3) return kPairApart;
  // Both paths of a side must start from the same end, or the strip between them would be twisted.
  const int f = wp.first, s = 1 - wp.first;
  for (int side = 0; side < n; ++side) {
    const int even = side % 2 == 0 ? side : (side + 1) % n;
    const int odd = side % 2 == 0 ? (side + 1) % n : side;
    const EdgePathGroup pa{wp.outline[f][even], poly.z[f], poly.o[f], wp.outline[s][even],
                           poly.z[s],           poly.o[s], poly.bend, poly.joint};
    const EdgePathGroup pb{wp.outline[f][odd], poly.z[f], poly.o[f], wp.outline[s][odd],
                           poly.z[s],          poly.o[s], poly.bend, poly.joint};
    // The outline is already filled by StartRectWalker, so its four corners can be used before
    // that walker is stepped.
    if (IntersectSolidFacetSet(pa, pb, 4, wq.outline[0], contact, tessellation) == kPairMeet) return kPairMeet;
  }
  SolidFacet tf{};
  // The ends are tested last and need the rectangle as a closed facet, which the walker yields
  // only after being stepped to its one side.
  NextWalkerSide(&wq);
  NextSideFacet(&wq, &tf);
  if (PolygonCapsAgainstFacet(wp, poly, tf, contact)) return kPairMeet;
  return kPairApart;
}
