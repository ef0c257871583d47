#pragma once
// Plates and extruded outlines: slabs, ceilings and roofs, upright
// rectangular panels, and outlines extruded between two heights.
//
// The outline of a plate or extruded member: P0 is the reference corner,
// P1 gives the thickness (P1 - P0 is the thickness vector), and P0, P2, P3,
// ... are the corners in order (P1 is not a corner).
//
// Plan outline (slabs and extruded outlines): the corners in order, in the
// member's frame. Arc mask bit n set makes the n-th corner (counting P0,
// P2, P3, ... from 0) the middle point of an arc from the corner before it
// to the corner after it: the arc's inner points (the plan circle through
// the three, divided with chord parameter 1 / drawingScale, z the base
// level) take the middle corner's place. Three points on one line, or a
// drawing scale not above 0, leave the corner a plain corner. A corner
// within 0.1 in x and in y of the point before it is dropped, and so is a
// last point that close to the first. A plan outline that crosses itself
// builds nothing.
//
// Every member is one entity (class 58, variant 86, mode 1, mode number 7)
// on the given layer, put in front of *chain; plates on opening layers are
// built alike (the caller decides what to do with them). Builders return 1
// built or 0 not built; nothing is made then, a failed store call frees the
// new entity and the chain stays as it was.
#include <cstdint>
#include <vector>

#include "geometry/tessellation_settings.h"

struct FPoint;
struct Index;
struct Matrix4d;
using FPointArray = std::vector<FPoint>;  // handover/figure_props.h

// A plate of any outline with arc edges. The thickness runs down from the
// corners: P1 - P0 when P1 is not above P0; when P1 is above, P0 - P1, and
// the plate is lifted by its extrusion so that it lies between the two.
// The frame: x along P2 - P0, z the corners' plane normal turned away from
// the thickness (against the thickness itself when the corners span no
// plane or the thickness lies in their plane), so that the corners lie
// level in it whether or not the thickness is square to a sloped plate;
// the plate is the plan outline extruded by BuildSlabExtrusion. Fewer than
// 3 points: 0. Arcs of the outline are divided within the segment bounds
// of the tessellation settings.
int BuildSlab(const FPointArray& outline, int arcMask, double drawingScale, int32_t layer, Index** chain,
              bool levelFlag, const TessellationSettings& tessellation);

// The extrusion matrix of a plate (*extrusion, reset to the identity
// first). frameOutline: P0 at the origin, point 1 the thickness vector T,
// drawing axes; toFrame / toWorld: into the plate frame and back. With b
// the angle of T above the horizontal folded into [0, 180): b below 30 or
// above 150 (0.001 of slack) moves by (0, 0, -|T|) in the frame; otherwise
// the plate is given its vertical thickness d = |T| / cos(asin(h / |T|))
// (h the plan length of T): a move by (0, 0, -d) taken into the frame, or
// with levelFlag every point laid on the level plane d below the lowest
// corner (in drawing axes).
void BuildSlabExtrusion(const FPointArray& frameOutline, const Matrix4d& toFrame, const Matrix4d& toWorld,
                        Matrix4d* extrusion, bool levelFlag);

// An upright rectangular panel as one srectangle2 box of thickness
// |P1 - P0|, its ends raised by half of P1 - P0. Four points: end A across
// P0-P2, end B across P3-P2; the first end at least 2 wide gives up one
// unit at its tail, so that panels meeting at a corner do not overlap.
// Five points: end A across P0-P2, end B across P4-P3. Another count, no
// thickness, an end of no width, or IsFlatOutline(outline, flatCheck)
// failing: 0.
int BuildFixturePanel(const FPointArray& outline, int32_t layer, Index** chain, bool flatCheck);

// The plan outline extruded between the heights of P0 and P1: side panels
// and two caps. When every corner lies within 0.1 of P0's z the outline is
// taken as it is; otherwise it is built in the frame of x along P2 - P0 and
// z against P1 - P0 and placed back at P0. Fewer than 4 points: 0. Arcs
// are divided as by BuildSlab.
int BuildExtrudedOutline(const FPointArray& outline, int arcMask, double drawingScale, int32_t layer, Index** chain,
                         const TessellationSettings& tessellation);
