#pragma once
// Whether two solids share volume, for the cases the facet searches cannot
// see: one solid wholly inside the other, and solids whose facets only lie
// in one plane (parallel pipes or ducts overlapping sideways, collinear
// pieces, an element drawn twice). Touching without overlap (faces, lines
// or points in contact) is not a share of volume.
//
// Two kinds of solid are judged:
//   - straight convex primitives: a straight cylinder or cone (`scircle2`
//     whose two axis directions agree and whose centres lie on that axis)
//     and a straight box or reducer (`srectangle2` likewise, with one width
//     direction at both ends). Two of them share volume when, each shrunk by
//     the length tolerance (0.001) on every side, they still meet (a convex
//     separation search on their support points);
//   - closed facet shells: the closed 3- and 4-point `spolyline` facets and
//     the triangles of the placed parts of one element, when every edge is
//     shared by exactly two facets. A point is inside by the parity of
//     rays' crossings.
//   - straight regular prisms (`spolygon2` with one section at both ends),
//     judged like the straight convex primitives;
//   - bends of `scircle2` (joint types 3 and 4, the bend of the largest
//     radius that fits and of the given radius): a chain of straight
//     cylinders along the chords of the centre path, each narrowed by how
//     far its chord leaves the path, so that the chain lies inside the bend;
//     a share of volume of one of them is one of the bend.
// Duct bends, arc sections, transitions, corner joints, curves and open
// facet sets are never judged here (the answer is "no shared volume
// found").
//
// Plain functions; no process-wide state.
#include <cstdint>
#include <vector>

#include "geometry/vector.h"

struct Index;

// A straight convex primitive, unpacked.
struct ConvexSolid {
  enum class Shape { kNone, kCylinder, kBox, kPrism };
  Shape shape = Shape::kNone;
  Point3d o[2]{};      // end centres
  Point3d axis{};      // unit, from o[0] to o[1]
  Point3d across{};    // unit width direction (box) or reference (cylinder)
  Point3d up{};        // unit, axis x across
  double half_w[2]{};  // half width (box), radius (cylinder) or corner radius (prism) per end
  double half_h[2]{};  // half height (box); half_w again for a cylinder or a prism
  double length = 0;
  int sides = 0;  // corners of a prism's section (its first corner along `across`)
};

// The primitive as a straight convex solid; false (shape kNone) for every
// other kind and for bent, skewed or degenerate records.
bool ConvexSolidOf(int32_t kind, const void* primitive, ConvexSolid* out);

// The convex pieces that the volume tests take for the primitive: the
// straight convex primitive itself, a straight regular prism, or the chain
// of cylinders inside a bend (see above). False, with `out` unchanged, for
// every other kind and for degenerate records.
bool ConvexPiecesOf(int32_t kind, const void* primitive, std::vector<ConvexSolid>* out);

// The same from unpacked sections: end centres o, axis directions z, width
// or reference directions x, and per end the full width and height of a box
// (ConvexBoxOf) or the radius of a cylinder (ConvexCylinderOf).
bool ConvexBoxOf(const Point3d o[2], const Point3d z[2], const Point3d x[2], const double w[2], const double h[2],
                 ConvexSolid* out);
bool ConvexCylinderOf(const Point3d o[2], const Point3d z[2], const Point3d x[2], const double r[2], ConvexSolid* out);

// True when the point lies inside the solid at least `margin` away from its
// surface (a negative margin widens the solid).
bool PointInConvexSolid(const ConvexSolid& solid, const Point3d& p, double margin);

// True when the two solids share volume (each shrunk by 0.001 still meets
// the other). *contact, when given, receives a point inside both where one
// is found among their centres and the midpoint between them, else that
// midpoint.
bool ConvexSolidsOverlap(const ConvexSolid& a, const ConvexSolid& b, Point3d* contact);

// The primitive pair sharing volume: some convex piece of one shares volume
// with some convex piece of the other (false when either has no pieces).
bool PrimitiveVolumesOverlap(int32_t kind_a, const void* a, int32_t kind_b, const void* b, Point3d* contact);

// The closed facet shell of an element: its closed 3- and 4-point facets
// (`spolyline` without the line flag) and, with `with_parts`, the triangles
// of its placed parts, as triangles. Empty when the element has none or
// they do not close.
std::vector<Point3d> ClosedFacetShell(const Index* element, bool with_parts);

// True when the point lies inside the shell (triangles, three points each)
// by the parity of its crossings along fixed skew rays (the majority of
// three); false for an empty shell and for a point within 0.001 of a facet.
bool PointInFacetShell(const std::vector<Point3d>& triangles, const Point3d& p);

// What of an element's volume the containment test reads: the convex
// pieces of its primitives and its closed facet shell.
struct ElementVolumes {
  std::vector<ConvexSolid> solids;
  std::vector<Point3d> shell;
};

// The element's convex pieces (as stored) and its shell
// (placed parts in it with `with_parts`).
ElementVolumes VolumesOf(const Index* element, bool with_parts);

// The convex pieces of the primitives of an element, as stored.
std::vector<ConvexSolid> ConvexSolidsOfElement(const Index* element);

// True when a part of one element lies inside the other's closed facet
// shell: the middle of a convex solid of the one inside the other's shell,
// or a point inside the one's shell (the mean of its corners, when it lies
// inside it) inside a convex solid or the shell of the other. Pairs of
// convex solids are not judged here (PrimitiveVolumesOverlap does). The
// point found goes to *contact.
bool ShellContainment(const ElementVolumes& a, const ElementVolumes& b, Point3d* contact);
