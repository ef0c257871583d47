#pragma once
// Cylinder tests with a volume check.
//
// A swept circle `scircle2` against a second `scircle2` or against a
// rectangular duct `srectangle2`. Without a side flag (the per-kind
// dispatcher) both are plain facet searches like the other curved-solid
// tests. With a side flag (the interference command's own checks) they also
// ask whether the facets of one solid reach into the other taken as a
// straight cylinder or box along the chord between its end centres
// (FacetAgainstCylinder, FacetAgainstBox): a solid lying inside the other
// then meets although no facets cross, and a touch at an end cap alone is
// apart. The integer ends at 1 when the solids meet through their sides or
// volumes.
//
// Both return kPairMeet (0, contact written) or kPairApart (-1). Storage:
// KernelWorkMesh (the first meshed solid), KernelWorkMesh2 (cylinder 2),
// KernelPointBuffers (joined columns, the duct's edge paths): not
// re-entrant.
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"
#include "interference/arc_cylinder_tests.h"

// Cylinder 1 is the one whose volume the check uses (the command's cylinder
// under test). Facets of the two lying in one plane where their areas
// overlap end the search: without a side flag two straight tubes are then
// decided by their volumes (interference/volume_overlap.h: meet when they
// share volume, contact inside both, apart when they only touch), other
// tubes are apart; with a side flag such a pair is apart.
[[nodiscard]] int IntersectScircle2Scircle2(const CircleSolidGroup& cylinder1, const CircleSolidGroup& cylinder2,
                                            Point3d* contact, int* side_flag, const TessellationSettings& tessellation);

// subject: 0 when the command tests the cylinder against the box (and from
// the dispatcher), 1 when it tests the box against the cylinder; it picks
// the solid whose volume the check uses (0 the cylinder, 1 the box).
[[nodiscard]] int IntersectScircle2Srectangle2(const RectSolidGroup& rect, const CircleSolidGroup& cylinder,
                                               Point3d* contact, int* side_flag, int subject,
                                               const TessellationSettings& tessellation);
