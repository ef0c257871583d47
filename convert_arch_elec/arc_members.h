#pragma once
// Curved walls and curved beams of architecture figures.
//
// An arc member arrives as eight points: point 0 the top and point 1 the
// bottom (height = z0 - z1, base at z1), point 7 the centre of two
// concentric arcs, points 4 -> 3 the first arc and points 5 -> 6 the
// second (radii: plan distances of points 4 and 5 from the centre; angles:
// plan angles of the end points from the centre, reduced to [0, 360)).
// The member is one surface entity (class 58, variant 86, mode number 7)
// whose solid is the ring sector between the arcs, written as srectangle8
// records, two per sector (the sweep split at its middle). End faces where
// two records meet are hidden (attribute bit 0, the bit the 3D view and the
// export read, with flags word 5 as the 2D application writes it), so the
// joined records show as one solid.
#include <cstdint>
#include <vector>

struct FPoint;
struct Index;
struct DrawingViewRotation;               // convert_arch_elec/member_frames.h
using FPointArray = std::vector<FPoint>;  // handover/figure_props.h

// Flags word of an end rectangle that is not drawn (joint of two records);
// its attribute byte gets bit 0 as well.
inline constexpr uint32_t kArcJointEndFlags = 5;

// Builds the arc wall in the points' own frame and puts it in front of
// *chain: 1. 0 (nothing made, chain unchanged) for fewer than 8 points,
// height <= 0, a radius <= 0 or a failing store call. Exactly equal ends of
// both arcs (no tolerance) make a whole ring: two sectors 0-180 and
// 180-360, four records, every end face hidden.
int BuildArcWallSolid(const FPointArray& points, int32_t layer, Index** chain);

// Builds an arc beam: the points are turned by the view setting, taken
// relative to point 0 and laid into a frame whose X axis runs to point 5
// and whose Z axis is the up direction (point 1 to point 0) made square to
// it; there the beam is an arc wall. The built entity is taken back (frame,
// offset of point 0, view turn) and put in front of *chain. 1 or 0 as
// BuildArcWallSolid; entities that were in the chain before are not moved.
int BuildArcBeamSolid(const DrawingViewRotation& view, const FPointArray& points, int32_t layer, Index** chain);
