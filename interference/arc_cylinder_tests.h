#pragma once
// Exact interference tests of swept arcs and swept circles.
//
// A swept arc `sarc2` (an open surface: a circular arc section carried along
// a centre path) or a swept circle `scircle2` (a tube closed by its two end
// discs) against another solid: a second arc or circle, a ribbon `sline2`, a
// regular-polygon duct `spolygon2`, a rectangular duct `srectangle2` or
// `srectangle8`, or a flat rectangle `srectangle`. The curved solid becomes
// the quads of its section mesh, the other solid the facets of the straight
// tests' sampling; every pair is box-rejected and decided by the facet
// kernel, and the end discs of a `scircle2` are tested with
// TriangleAgainstDisc. The first final contact ends a test.
//
// Every test returns kPairMeet (0) when the solids meet (contact written)
// and kPairApart (-1) when they are apart; nothing else. A side flag (null for a plain search) makes
// a touch at an end cap tell itself from a crossing: at the end its integer
// is 1 when the meeting involves the side surfaces, 0 when only a cap
// touches.
//
// Angles of a `sarc2` are radians here; the sweep runs from the start angle
// to the end angle (to end + 2pi when start > end) and must not exceed a
// full turn (the group from a record reduces the stored degrees into
// [0, 2pi)).
//
// Process-wide state: the meshes go into the kernel's KernelWorkMesh (and
// KernelWorkMesh2 for the second meshed solid); some tests keep their joined
// columns and paths in KernelPointBuffers. No test is re-entrant, and none may run beside another
// user of those areas. Nothing is allocated.
#include "geometry/meshes.h"
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"
#include "interference/straight_tests.h"

struct SArc2;
struct SCircle2;

// ---- Argument groups ---------------------------------------------------------

// `sarc2`: per end o, x (direction of angle 0 in the section plane), z
// (section normal, the direction of the path at that end), r (radius); the
// section's start and end angles (radians, those stored with s[0]); the bend
// radius and joint type of the centre path.
struct ArcSolidGroup {
  Point3d o[2];
  Point3d x[2];
  Point3d z[2];
  double r[2];
  double start;
  double end;
  double bend;
  int joint;
};

// `scircle2`: per end o, x, z, r; the bend radius and joint type. The
// section is always the full circle; x is read only by the volume checks.
struct CircleSolidGroup {
  Point3d o[2];
  Point3d x[2];
  Point3d z[2];
  double r[2];
  double bend;
  int joint;
};

// Groups unpacked from the subrecords (first value of each section's r).
// The arc's stored degrees become radians with the kernel's pi and, with
// reduce_angles, are reduced into [0, 2pi) as the dispatchers do.
ArcSolidGroup ArcSolidGroupFromRecord(const SArc2& rec, bool reduce_angles);
CircleSolidGroup CircleSolidGroupFromRecord(const SCircle2& rec);

// ---- Section meshes --------------------------------------------------------------

// The section mesh of the solid, from its first end (FirstEndIndex) to its
// second, into mesh (kMeshPoints points: row = station, column = point of
// the section ring) divided by the tessellation settings (chord and
// segment bounds). rows_per_line[c] receives the station
// count of column c. Returns the column count; 0 when the solid cannot be
// meshed (it then has no quads). The arc's sweep is kept within a full turn.
int MeshArcSolid(const ArcSolidGroup& g, const TessellationSettings& tessellation, Point3d* mesh,
                 int rows_per_line[182]);
int MeshCircleSolid(const CircleSolidGroup& g, const TessellationSettings& tessellation, Point3d* mesh,
                    int rows_per_line[182]);

// One quad of a section mesh, p[4] a copy of p[0] so that its triangles are
// (p0, p1, p2) and (p2, p3, p0). joined: the quad comes from two columns of
// different station counts (JoinSectionRows; such quads may be degenerate).
struct MeshQuad {
  Point3d p[5];
  bool joined;
};

// Walks the quads of a mesh in mesh order: neighbouring columns c, c + 1
// ascending (c = 0 .. columns - 2), then the quads of that column pair
// ascending. Columns of equal station count m give (P(i, c), P(i+1, c),
// P(i+1, c+1), P(i, c+1)), i = 0 .. m - 2; other pairs the quads
// (A[t], A[t+1], B[t+1], B[t]) of their joined lists. About 9 KB: keep it
// on the stack of one test.
struct MeshQuadWalker {
  const Point3d* mesh;
  const int* rows_per_line;
  int columns;
  int column;  // left column of the current pair
  int index;   // next quad of the pair
  int count;   // points per column of the pair (stations, or joined length)
  bool joined;
  Point3d* list_a;  // joined lists of the current pair
  Point3d* list_b;
  Point3d own[2][kMeshStride];
};

// join_buffers: two lists of kMeshStride points for the joined columns (the
// kernel's KernelPointBuffers where a test keeps them there), or null for the
// walker's own.
void StartMeshQuadWalker(MeshQuadWalker* w, const Point3d* mesh, int columns, const int* rows_per_line,
                         Point3d* const* join_buffers);
// The next quad; false when the mesh has no more.
bool NextMeshQuad(MeshQuadWalker* w, MeshQuad* q);
// Starts the walk over from the first quad.
void RewindMeshQuads(MeshQuadWalker* w);
// Drops the rest of the current column pair: the next quad comes from the
// next pair.
void SkipMeshColumn(MeshQuadWalker* w);

// ---- Tests -----------------------------------------------------------------------

// Quads of arc 1 (KernelWorkMesh) against the quads of arc 2
// (KernelWorkMesh2).
[[nodiscard]] int IntersectSarc2Sarc2(const ArcSolidGroup& arc1, const ArcSolidGroup& arc2, Point3d* contact,
                                      const TessellationSettings& tessellation);
// Quads of the arc (KernelWorkMesh) against the quads of the cylinder
// (KernelWorkMesh2), then the cylinder's end discs after each arc quad.
[[nodiscard]] int IntersectScircle2Sarc2(const ArcSolidGroup& arc, const CircleSolidGroup& cylinder, Point3d* contact,
                                         int* side_flag, const TessellationSettings& tessellation);
[[nodiscard]] int IntersectSarc2Sline2(const Sline2Group& ribbon, const ArcSolidGroup& arc, Point3d* contact,
                                       const TessellationSettings& tessellation);
[[nodiscard]] int IntersectScircle2Sline2(const Sline2Group& ribbon, const CircleSolidGroup& cylinder, Point3d* contact,
                                          int* side_flag, const TessellationSettings& tessellation);
// -1 at once when n[0] of the polygon is below 1 (and when it is below 3:
// such a polygon has no outline).
[[nodiscard]] int IntersectSarc2Spolygon2(const PolygonSolidGroup& poly, const ArcSolidGroup& arc, Point3d* contact,
                                          const TessellationSettings& tessellation);
[[nodiscard]] int IntersectScircle2Spolygon2(const PolygonSolidGroup& poly, const CircleSolidGroup& cylinder,
                                             Point3d* contact, int* side_flag,
                                             const TessellationSettings& tessellation);
// side_flag: the duct's own check; a touch of the arc with a duct cap alone
// gives 0 and the integer 0.
[[nodiscard]] int IntersectSarc2Srectangle2(const RectSolidGroup& rect, const ArcSolidGroup& arc, Point3d* contact,
                                            int* side_flag, const TessellationSettings& tessellation);
[[nodiscard]] int IntersectSrectangle8Sarc2(const RectSolidGroup& box, const CornerDirections& v,
                                            const ArcSolidGroup& arc, Point3d* contact,
                                            const TessellationSettings& tessellation);
[[nodiscard]] int IntersectSrectangle8Scircle2(const RectSolidGroup& box, const CornerDirections& v,
                                               const CircleSolidGroup& cylinder, Point3d* contact, int* side_flag,
                                               const TessellationSettings& tessellation);
[[nodiscard]] int IntersectSrectangleSarc2(const RectGroup& rect, const ArcSolidGroup& arc, Point3d* contact,
                                           const TessellationSettings& tessellation);
// side_flag: 1 when the rectangle meets the tube wall, 0 when it meets only
// an end disc.
[[nodiscard]] int IntersectSrectangleScircle2(const RectGroup& rect, const CircleSolidGroup& cylinder, Point3d* contact,
                                              int* side_flag, const TessellationSettings& tessellation);
