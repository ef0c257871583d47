#pragma once
// Exact interference tests of solids with straight-sided sections.
//
// The ribbon `sline2`, the flat rectangle `srectangle`, the rectangular
// ducts `srectangle2` and `srectangle8`, the regular-polygon duct
// `spolygon2`, and one side strip against one facet of a facet set. Each test
// samples both solids into planar facets (end outlines, edge paths from the
// first end to the second, side strips between neighbouring paths, cap
// facets), rejects far pairs by their boxes and lets the facet kernel
// decide. The first contact found in the test's loop order ends it.
//
// Every test returns kPairMeet (0) when the solids meet (contact written)
// and kPairApart (-1) when they are apart (interference/results.h). Tests
// with a side flag report through it whether the meeting involves more than
// the end faces: kSideCrossing (1) the solids cross, kSideEndOnly (0) only
// an end face touches (a null pointer leaves the plain search).
//
// The sampling below (argument groups, first end, edge paths, facet walker)
// is shared with the tests of curved solids. Paths and outlines live in the
// caller's stack frame unless a test says otherwise; nothing is allocated.
// Some of the tests use the kernel's work buffers, so they are not
// re-entrant.
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"
#include "interference/results.h"

struct SLine2;
struct SCircle;  // also the layout of `srectangle`
struct SRectangle2;
struct SRectangle8;
struct SPolygon2;

// Most points of an edge path and most vertices of a polygon section.
inline constexpr int kMaxPathPoints = 182;
inline constexpr int kMaxPolygonVertices = 182;

// ---- Argument groups ---------------------------------------------------------

// `sline2`: per end o, x (direction of the section line), z (path direction),
// w (length of the section line); per edge path its bend radius r and joint
// type l.
struct Sline2Group {
  Point3d o[2];
  Point3d x[2];
  Point3d z[2];
  double w[2];
  double r[2];
  int l[2];
};

// `srectangle2` (and the duct part of `srectangle8`): per end a rectangle
// section o, x, z, w (along x), h; per corner path r and l.
struct RectSolidGroup {
  Point3d o[2];
  Point3d x[2];
  Point3d z[2];
  double w[2];
  double h[2];
  double r[4];
  int l[4];
};

// The corner directions of an `srectangle8`: v[end][corner].
struct CornerDirections {
  Point3d v[2][4];
};

// `spolygon2`: per end o, x, z, r (circumradius), n (only n[0] is read);
// one bend radius and joint type for all paths.
struct PolygonSolidGroup {
  Point3d o[2];
  Point3d x[2];
  Point3d z[2];
  double r[2];
  int n[2];
  double bend;
  int joint;
};

// `srectangle`: a flat rectangle o, x, z, w (along x), h.
struct RectGroup {
  Point3d o;
  Point3d x;
  Point3d z;
  double w;
  double h;
};

// One edge path: from start (leaving along start_dir, section centre
// start_centre) to end (arriving along end_dir, centre end_centre).
struct EdgePathGroup {
  Point3d start;
  Point3d start_dir;
  Point3d start_centre;
  Point3d end;
  Point3d end_dir;
  Point3d end_centre;
  double bend;
  int joint;
};

// Groups unpacked from the subrecords (joint types as stored).
Sline2Group Sline2GroupFromRecord(const SLine2& rec);
RectSolidGroup RectSolidGroupFromRecord(const SRectangle2& rec);
CornerDirections CornerDirectionsFromRecord(const SRectangle8& rec);
PolygonSolidGroup PolygonSolidGroupFromRecord(const SPolygon2& rec);
RectGroup RectGroupFromRecord(const SCircle& rec);

// ---- Sampling ------------------------------------------------------------------

// Index (0 or 1) of the end a solid's paths start from: s[0] when
// SideOfViewDirection(o[0], z[0], o[1], z[1]) is 0 or more, else s[1].
int FirstEndIndex(const Point3d o[2], const Point3d z[2]);

// The points of one edge path into out (kMaxPathPoints), divided by the
// tessellation settings (their chord); returns the count (2 or more). A
// construction that fails gives the straight path start, end.
int BuildEdgePath(const EdgePathGroup& path, const TessellationSettings& tessellation, Point3d* out);

// End outlines: the two ends of a section line (a = o + (w/2) unit(x),
// b = o - (w/2) unit(x)); the four corners of a rectangle followed by a copy
// of the first (out holds 5); the n' = min(n, kMaxPolygonVertices) vertices
// of a regular polygon followed by a copy of the first (out holds n' + 1;
// returns n', or 0 when n < 3 and nothing is written).
void SectionLineEnds(const Point3d& o, const Point3d& x, const Point3d& z, double w, Point3d* a, Point3d* b);
void RectOutline(const Point3d& o, const Point3d& x, const Point3d& z, double w, double h, Point3d out[5]);
int PolygonOutline(const Point3d& o, const Point3d& x, const Point3d& z, double r, int n, Point3d* out);

// One facet of a sampled solid: points p[0..3] and the closing copy p[4], so
// that its triangles are (p0, p1, p2) and (p2, p3, p0).
struct SolidFacet {
  Point3d p[5];
  int side;       // side the facet was taken in
  int cap_end;    // record index of the end (0 or 1) for a cap facet, else -1
  bool triangle;  // counts as a plain triangle (first triangle only): a fan
                  // cap triangle, or a strip facet of a polygon solid walked
                  // with fan caps while its first ring has not moved
  int ring_i;     // strip indices after the step (strip facets only)
  int ring_j;
};

// Shapes of the walker.
enum class SampledShape { kRibbon, kRectSolid, kPolygonSolid, kRect };

// Walks a solid's facets side by side: for each side, its cap facets (where
// enabled: rectangle ends s[0] then s[1] as quads, polygon ends s[1] then
// s[0] as fan triangles) and then its strip facets in StripBetweenRings
// order. The paths of a side are built into two alternating rings (the even
// corner or vertex is ring A), so a path shared by neighbouring sides is
// built once. About 18 KB: keep it on the stack of one test.
struct SolidFacetWalker {
  SampledShape shape;
  int sides;
  int vertices;                                 // outline points per end (2, 4 or n')
  int first;                                    // record index of the first end
  bool caps;                                    // cap facets enabled
  bool skip_caps;                               // set by the caller to drop the caps from now on
  Point3d centre[2];                            // o of each record end
  Point3d outline[2][kMaxPolygonVertices + 1];  // indexed by record end
  Point3d dir[2][4];                            // path direction per record end and corner (corners of
                                                // a polygon all use [e][0])
  double bend[4];
  int joint[4];
  Point3d* ring[2];  // even / odd path buffers
  int ring_count[2];
  int ring_vertex[2];  // vertex whose path a buffer holds, -1 none
  Point3d own_ring[2][kMaxPathPoints];
  const TessellationSettings* tessellation;  // divides the paths (the Start call's)
  // Iteration state of the current side.
  int side;   // -1 before the first side
  int stage;  // 0 caps, 1 strips, 2 done
  int cap_index;
  int i, j;
  bool strip_done;
};

// Starts a walker. ring_buffers: two buffers of kMaxPathPoints points for the
// paths (the kernel's buffers where a test keeps its rings there), or null
// for the walker's own. Joint type 6 is passed through unless joint6_as_2.
// The paths are divided by the tessellation settings, which must outlive
// the walk.
void StartRibbonWalker(SolidFacetWalker* w, const Sline2Group& g, const TessellationSettings& tessellation);
void StartRectSolidWalker(SolidFacetWalker* w, const RectSolidGroup& g, const CornerDirections* v, bool caps,
                          bool joint6_as_2, Point3d* const* ring_buffers, const TessellationSettings& tessellation);
void StartPolygonSolidWalker(SolidFacetWalker* w, const PolygonSolidGroup& g, bool fan_caps,
                             const TessellationSettings& tessellation);
void StartRectWalker(SolidFacetWalker* w, const RectGroup& g, const TessellationSettings& tessellation);

// Goes to the next side (building its paths) and starts its facets; false
// when all sides are done. RewindWalkerSides starts over with the first side.
bool NextWalkerSide(SolidFacetWalker* w);
void RewindWalkerSides(SolidFacetWalker* w);
// The next facet of the current side; false when the side has no more.
// RewindSideFacets starts the current side's facets over (paths kept).
bool NextSideFacet(SolidFacetWalker* w, SolidFacet* f);
void RewindSideFacets(SolidFacetWalker* w);

// The current side's two rings (A = the even corner or vertex) and counts.
void WalkerSideRings(const SolidFacetWalker& w, const Point3d** ring_a, int* count_a, const Point3d** ring_b,
                     int* count_b);

// ---- Tests -----------------------------------------------------------------------

// One side strip between two paths against one facet of a facet set (the
// facet's first four points are used; count 3, 4 or more).
[[nodiscard]] int IntersectSolidFacetSet(const EdgePathGroup& path1, const EdgePathGroup& path2, int count,
                                         const Point3d* facet, Point3d* contact,
                                         const TessellationSettings& tessellation);

[[nodiscard]] int IntersectSrectangle2Spolygon2(const RectSolidGroup& rect, const PolygonSolidGroup& poly,
                                                Point3d* contact, int* side_flag,
                                                const TessellationSettings& tessellation);
[[nodiscard]] int IntersectSline2Sline2(const Sline2Group& a, const Sline2Group& b, Point3d* contact,
                                        const TessellationSettings& tessellation);
[[nodiscard]] int IntersectSline2Spolygon2(const Sline2Group& ribbon, const PolygonSolidGroup& poly, Point3d* contact,
                                           const TessellationSettings& tessellation);
[[nodiscard]] int IntersectSrectangle2Sline2(const Sline2Group& ribbon, const RectSolidGroup& rect, Point3d* contact,
                                             int* side_flag, const TessellationSettings& tessellation);
[[nodiscard]] int IntersectSrectangle8Sline2(const Sline2Group& ribbon, const RectSolidGroup& box,
                                             const CornerDirections& v, Point3d* contact,
                                             const TessellationSettings& tessellation);
[[nodiscard]] int IntersectSrectangleSline2(const Sline2Group& ribbon, const RectGroup& rect, Point3d* contact,
                                            const TessellationSettings& tessellation);
[[nodiscard]] int IntersectSpolygon2Spolygon2(const PolygonSolidGroup& a, const PolygonSolidGroup& b, Point3d* contact,
                                              const TessellationSettings& tessellation);
// side_state: null for the plain search, else the side state (set to 0 on
// entry; 1 at the end when the solids cross). In the plain search a face
// of one lying in a face plane of the other, where their areas overlap,
// ends the search: two straight boxes are then decided by their volumes
// (interference/volume_overlap.h: meet when they share volume, apart when
// they only touch), other boxes are apart.
[[nodiscard]] int IntersectSrectangle2Srectangle2(const RectSolidGroup& a, const RectSolidGroup& b, Point3d* contact,
                                                  int* side_state, const TessellationSettings& tessellation);
[[nodiscard]] int IntersectSrectangleSrectangle2(const RectSolidGroup& duct, const RectGroup& rect, Point3d* contact,
                                                 int* side_flag, const TessellationSettings& tessellation);
[[nodiscard]] int IntersectSrectangle8Srectangle2(const RectSolidGroup& box, const CornerDirections& v,
                                                  const RectSolidGroup& duct, Point3d* contact, int* side_flag,
                                                  const TessellationSettings& tessellation);
[[nodiscard]] int IntersectSrectangleSpolygon2(const RectGroup& rect, const PolygonSolidGroup& poly, Point3d* contact,
                                               const TessellationSettings& tessellation);
