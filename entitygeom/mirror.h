#pragma once
// Mirrors of whole entities and the re-orientation that follows every
// reflection.
//
// A reflection maps points, axes and lengths through the matrix rules
// (entitygeom/transform.h), but it turns the sense of rotation about a
// section's axis round: arcs and fans that are measured from a reference
// direction about their axis would then sweep the wrong side, the rise of
// arcs and spirals would point the wrong way, and the paired sides of the
// two-section fan and rectangle solids would be exchanged. The
// re-orientation puts these fields back; it is run once after each
// reflection and must not be run otherwise.
#include <cstdint>

#include "store/status.h"

struct Index;

// Status of ReorientMirroredPrimitives for a null entity.
constexpr DbStatus kStReorientMirroredNullEntity = MakeDbStatus(1429, 1);

// Reflects the entity in the plane x = 0 (matrix diag(-1, 1, 1, 1) through
// TransformEntity with `mode`, child chains included), then re-orients its
// primitives. Returns 0, also for a null entity.
int MirrorEntityX(Index* entity, int32_t mode);

// For each subrecord, and for the entities of its child chain:
//   `parc`, `spiral`   the rise changes sign;
//   `sarc`, `sfan`     start' = -end, end' = -start, reduced into [0, 360);
//   `sarc2`            the same on both sections;
//   `sfan2`            the same on both sections, then the words of faces
//                      0 and 2 (surface and hatch) trade places;
//   `srectangle2`      the joint types and bend radii of sides 0 and 1 and
//                      of sides 2 and 3 trade places, then the words of
//                      faces 1 and 3;
//   `srectangle8`      as `srectangle2`, and the corner directions 0 and 1,
//                      2 and 3 of each section trade places.
// Every other kind stays. `mode` only travels to the child chains. Returns
// 0, or kStReorientMirroredNullEntity for a null entity.
DbStatus ReorientMirroredPrimitives(Index* entity, int32_t mode);
