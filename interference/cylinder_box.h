#pragma once
// A quick answer whether a cylinder may meet another primitive: its square
// prism is tested instead of the cylinder itself.
//
// The square prism of a cylinder (`scircle2`) is the rectangular swept solid
// (`srectangle2`) with the cylinder's end centres, reference and axis
// directions, and at each end a square whose side is that end's diameter.
// It contains the cylinder, so a prism apart from the other primitive means
// a cylinder apart from it; a prism that meets it only says that the exact
// test is worth running. The prism rows find crossing faces only, so a
// solid lying wholly inside the prism (or holding it) is not "apart": the
// pre-test lets such a pair go on (a straight convex solid that shares
// volume with the prism, a point of the other solid inside the prism, the
// prism's middle inside the other's box; a bent prism always goes on). Points, curves and flat sheets (kinds 122 to
// 143) are handed to their own rows against the real cylinder; a flat regular polygon (`spolygon`) has a test of its
// own against the real cylinder.
//
// Not re-entrant: the rows and the kernel share the process-wide work
// meshes. Nothing keeps state; the prisms live on the stack.
#include <cstdint>

#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"
#include "interference/results.h"

struct SCircle2;
struct SRectangle2;

// The square prism of a cylinder: a zeroed record (header, flags and wire
// flag all 0) whose end sections take the cylinder's end centres, reference
// directions (as width directions) and axis directions, with width and
// height both twice the end's radius; its four side joint types are the
// cylinder's joint type (6 becomes 2) and its four side joint values the
// cylinder's joint value.
void CylinderSquarePrism(const SCircle2& cylinder, SRectangle2* prism);

// kPairMeet (0) when the cylinder may meet the primitive (`kind`, its
// block), non-zero when they are apart; -1 when either record is null. The codes when apart:
//   122 ppoint -1, 123 pline -2, 124 pcircle -3, 125 parc -4, 140 scircle -5,
//   141 sarc -6, 142 srectangle -7, 143 sfan -8 (each the row of that kind
//   against the real cylinder); 144 spolygon -9 (the polygon's edges, then,
//   when it is not wire, its spokes, against the real cylinder: a cylinder
//   that pierces the face without touching an edge or a spoke is not found);
//   145, 147-150, 153, 154, 157, 184: the code of the row that tests the
//   prism against the primitive; 146: the code of the row that tests the
//   two prisms; (for these, 0 as well when the other may lie inside the
//   prism or hold it, see above); any other kind -2.
// `contact` is passed on to the row that decides (never null).
[[nodiscard]] int InterfereCylinderAsBox(const SCircle2* cylinder, int32_t kind, const void* primitive,
                                         Point3d* contact, const TessellationSettings& tessellation);
