#pragma once
// Placement frames of converted parts: the free helpers that orient a
// chain of entities onto a frame. The conveyance part attribute (kind
// 8193) that placement and support bases read is in
// convert/conveyance_attribute.h.
// The frame arithmetic (GetFrameScale, OrientChainToFrame,
// BuildPlacementMatrix ...) is in convert/frame_math.h; the converter's own
// frame operations (GetPartDirections, BuildEquipmentBox ...) are declared
// in convert/equipment_converter.h.
//
// A frame is p0 (origin) and p1, p2, p3, the ends of its X, Y and Z axes;
// an axis 128 units long has scale 1. UI thread only.
#include <string>

#include "convert/conveyance_attribute.h"
#include "handover/figure_props.h"

struct Index;

// Turns every entity of the chain so that the part's X, Y, Z go along x, y,
// z (normalised here). When z x x is not y (within 0.1 per coordinate) the
// frame is left-handed: x is reversed and each entity is mirrored in X
// before it is turned. Mode 1 (model entities); translation is not applied.
void OrientChainToAxes(const FPoint& x, const FPoint& y, const FPoint& z, Index* chain);

// OrientChainToAxes with the axes p1 - p0, p2 - p0, p3 - p0 of the list's
// first four points; 0 and nothing done with fewer than 4 points, else 1.
int OrientChainToPointList(const FPointArray& points, Index* chain);
