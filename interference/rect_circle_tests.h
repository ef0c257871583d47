#pragma once
// Exact interference tests of the rectangle-circle solid `srectcircle`.
//
// The solid is the transition piece between a rectangular and a circular
// duct: end section s[0] is a rectangle, s[1] a circle, and its side surface
// joins them directly (no centre path, no bend). Both ends are closed. Its
// surface is sampled into facets, always in this order:
//   1. corner triangles (R_k, R_k+1, Q_k), k = 0..3, R the rectangle's
//      corners (RectCornersInFrame, R4 = R0) and Q_k the circle's quadrant
//      points at angles k * pi/2 from x[1] about z[1];
//   2. quadrant fans (A(k, j), A(k, j+1), R_k+1), k = 0..3, j ascending, A(k)
//      the tessellated quarter arc from Q_k to Q_k+1 (divided by the tessellation settings);
//   3. the rectangle cap R0..R3, as the triangles (R0, R1, R2), (R2, R3, R0);
//   4. the disc cap (centre o[1], normal z[1], radius r).
// The other solid is sampled as by the straight-solid and curved-solid tests
// (interference/straight_tests.h, interference/arc_cylinder_tests.h), and
// each of its facets is tested against the surface in that order; the first
// contact ends the test.
//
// Every test returns kPairMeet (0) when the solids meet (contact written)
// and kPairApart (-1) when they are apart. Nothing is allocated. The tests against a cylinder and a
// swept arc build that solid's section mesh into KernelWorkMesh: not
// re-entrant.
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"
#include "interference/arc_cylinder_tests.h"
#include "interference/straight_tests.h"

struct SRectCircle;

// `srectcircle`: o, x, z of the rectangle end (index 0) and of the circle end
// (index 1), the circle's radius r and the rectangle's width w (along x[0])
// and height h.
struct SrectcircleGroup {
  Point3d o[2];
  Point3d x[2];
  Point3d z[2];
  double r;
  double w;
  double h;
};

SrectcircleGroup SrectcircleGroupFromRecord(const SRectCircle& rec);

// A flat `srectangle` poking into the solid.
[[nodiscard]] int IntersectSrectcircleSrectangle(const RectGroup& rect, const SrectcircleGroup& rc, Point3d* contact,
                                                 const TessellationSettings& tessellation);
// A ribbon `sline2`: each of its strip facets against the surface.
[[nodiscard]] int IntersectSrectcircleSline2(const Sline2Group& ribbon, const SrectcircleGroup& rc, Point3d* contact,
                                             const TessellationSettings& tessellation);
// A cylinder `scircle2`: the quads of its section mesh (KernelWorkMesh); its
// end discs are not tested, so a cylinder that swallows the srectcircle
// without any facet crossing is apart.
[[nodiscard]] int IntersectSrectcircleScircle2(const CircleSolidGroup& cylinder, const SrectcircleGroup& rc,
                                               Point3d* contact, const TessellationSettings& tessellation);
// A swept arc `sarc2`: the quads of its section mesh (KernelWorkMesh).
[[nodiscard]] int IntersectSrectcircleSarc2(const ArcSolidGroup& arc, const SrectcircleGroup& rc, Point3d* contact,
                                            const TessellationSettings& tessellation);
// A regular-polygon solid: for every side its cap fans (s[1], then s[0]) and
// its strip facets.
[[nodiscard]] int IntersectSrectcircleSpolygon2(const PolygonSolidGroup& poly, const SrectcircleGroup& rc,
                                                Point3d* contact, const TessellationSettings& tessellation);
// A rectangular duct `srectangle2` (or the duct part of an `srectangle8`,
// without its corner directions): for every side its two end rectangles and
// its strip facets; joint type 6 counts as 2. side_flag: null for the plain
// search; else 1 when the solids cross, 0 when only an end rectangle of the
// duct touches the srectcircle.
[[nodiscard]] int IntersectSrectangle2Srectcircle(const SrectcircleGroup& rc, const RectSolidGroup& duct,
                                                  Point3d* contact, int* side_flag,
                                                  const TessellationSettings& tessellation);
// Two rectangle-circle solids: A the dispatcher's own, B the other.
[[nodiscard]] int IntersectSrectcircleSrectcircle(const SrectcircleGroup& a, const SrectcircleGroup& b,
                                                  Point3d* contact, const TessellationSettings& tessellation);
// One facet of a facet set (`spolyline`, `brep`): 3 or 4 points; -1 at once
// for any other count.
[[nodiscard]] int IntersectSrectcircleFacetSet(const SrectcircleGroup& rc, int count, const Point3d* facet,
                                               Point3d* contact, const TessellationSettings& tessellation);
