#pragma once
// Sleeve passage tests of the interference check.
//
// A pipe or duct that goes through a wall or slab inside a sleeve touches the
// wall; such a contact is not an interference. The element test asks here
// whether a contact it found lies inside one of the drawing's sleeves and
// whether the element's primitive passes that sleeve cleanly, and the
// command's sleeve pairings test one primitive against the cylinder or box of
// a sleeve, telling a clean passage from a crossing of the sleeve's wall.
//
// A sleeve is an element whose solid is a cylinder (`scircle2`), a box
// (`srectangle2`) or an eight-corner box (`srectangle8`); its sleeve solid is
// its first cylinder, failing that its first box, failing that its first
// eight-corner box.
//
// Passage flag (an int written by the solid tests on a meet): kSideCrossing
// (1) when the contact counts as a crossing of the sleeve's wall,
// kSideEndOnly (0) when the primitive counts as passing through the sleeve.
//
// Solid test results (the primitive-pair codes of interference/results.h):
// kPairMeet (0) when the primitive meets the sleeve solid (contact written),
// non-zero when apart or not decidable: -1 a null record (or a sleeve kind
// without a test, CheckSleeveAgainstSolid only), -2 a kind without a test,
// -3 a wire `srectangle` or `sline2`, the cylinder pre-test's own codes, or
// the exact test's -1.
//
// Lengths compare with a tolerance of 0.001 (a difference of exactly 0.001
// is equal). The command argument is only passed on; it may be null. Nothing
// keeps state, but the exact tests use the kernel's static work meshes: UI
// thread only, not re-entrant.
#include <cstddef>
#include <cstdint>

#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"
#include "interference/refer_list.h"
#include "interference/results.h"

struct Index;
struct SCircle2;
struct SRectangle2;
struct SRectangle8;
class UCmd_T_Kanshou;

// True when the contact lies inside a sleeve of the list and the element's
// primitive (kind, record) passes that sleeve: the first sleeve (in list
// order) whose solid contains the point decides. A cylinder or box sleeve
// forgives when the primitive does not touch its solid or passes through it
// (passage flag 0); an eight-corner box sleeve forgives without a further
// test. A null list counts as empty; sleeves without a sleeve solid are
// passed over.
bool SleeveExcusesContact(UCmd_T_Kanshou* command, FReferEntityList* sleeves, const Point3d& contact, int32_t kind,
                          const void* primitive);

// The sleeve solid (kind 146 or 148) against a primitive: -1 when either
// record is null or the sleeve kind is another; else CheckCylinderAgainstSolid
// or CheckBoxAgainstSolid. passage may be null when the caller does not
// want it.
[[nodiscard]] int CheckSleeveAgainstSolid(UCmd_T_Kanshou* command, int32_t sleeve_kind, const void* sleeve,
                                          int32_t kind, const void* primitive, Point3d* contact, int* passage);

// A cylinder sleeve against a primitive: the square-prism pre-test, then the
// exact test of the primitive's kind (142, 145, 146, 147, 148, 150, 153,
// 157; -2 for others). For an `srectcircle` the flag is 1 when it meets the
// cylinder's body and 0 when only the end discs meet it.
[[nodiscard]] int CheckCylinderAgainstSolid(UCmd_T_Kanshou* command, const SCircle2* cylinder, int32_t kind,
                                            const void* primitive, Point3d* contact, int* passage,
                                            const TessellationSettings& tessellation);

// A box sleeve against a primitive: the exact test of the primitive's kind
// (142, 145, 146, 147, 148, 150, 153, 157; -2 for others, passage not
// written). No pre-test.
[[nodiscard]] int CheckBoxAgainstSolid(UCmd_T_Kanshou* command, const SRectangle2* box, int32_t kind,
                                       const void* primitive, Point3d* contact, int* passage,
                                       const TessellationSettings& tessellation);

// Whether the point lies inside the sleeve solid: between the end planes
// (measured along the first end's axis) and within the section about the
// axis at the point's height. PointInSrectangle8 is made for a box bent in
// plan: height band, radial band about the bend centre (inner and outer
// radii from the first and third side joint values, a fixed margin of 1.0)
// and the angular span between the end lines. Null records give false.
bool PointInScircle2(UCmd_T_Kanshou* command, const SCircle2* cylinder, const Point3d& p);
bool PointInSrectangle2(UCmd_T_Kanshou* command, const SRectangle2* box, const Point3d& p);
bool PointInSrectangle8(UCmd_T_Kanshou* command, const SRectangle8* box, const Point3d& p);

// Coarse bounds tests that let the exact test run when the cylinder
// pre-test finds the square prisms apart: true when the minimum or maximum
// corner of one solid's axis-aligned bounds lies inside the other's (each
// coordinate within the two bounds of its axis, 0.001 inclusive). Cylinder
// bounds: the end centres widened by the first end's radius; box bounds:
// each end centre widened by half the larger of its width and height.
bool CylinderBoundsCornerInside(const SCircle2& a, const SCircle2& b);
bool CylinderBoxBoundsCornerInside(const SCircle2& cylinder, const SRectangle2& box);
