#pragma once
// Placement frames of converted parts: the free helpers that orient a
// chain of entities onto a frame, and the few fields of a conveyance part
// attribute (kind 8193) that the placement and the support bases read.
// The converter's own frame operations are declared in
// convert/open_vamo2d.h (OpenVamo2D::GetFrameScale, OrientChainToFrame,
// GetPartDirections, BuildEquipmentBox, BuildPlacementMatrix ...).
//
// A frame is p0 (origin) and p1, p2, p3, the ends of its X, Y and Z axes;
// an axis 128 units long has scale 1. UI thread only.
#include <string>

#include "platform/figure_props.h"

struct Index;

constexpr int kConveyancePartAttributeKind = 8193;

// The conveyance part attribute as far as placement and support bases use
// it. Read from the attribute's fields: "code" (part code, Shift-JIS),
// "name" (part name text), "points" (the part's points; the first is its
// origin) and "directions" (2 to 4 direction points D0..D3).
struct ConveyancePartAttribute {
  std::string partCode;
  std::string partName;
  FPointArray points;
  FPointArray directions;
};

// Fills `out` from the figure's first attribute of kind 8193; false (out
// untouched) when the figure has none. Missing fields stay empty.
bool ReadConveyancePartAttribute(const OTEntityProperty& figure, ConveyancePartAttribute* out);
void ReadConveyancePartFields(const OTAttributeProperty& attribute, ConveyancePartAttribute* out);

// Turns every entity of the chain so that the part's X, Y, Z go along x, y,
// z (normalised here). When z x x is not y (within 0.1 per coordinate) the
// frame is left-handed: x is reversed and each entity is mirrored in X
// before it is turned. Mode 1 (model entities); translation is not applied.
void OrientChainToAxes(const FPoint& x, const FPoint& y, const FPoint& z, Index* chain);

// OrientChainToAxes with the axes p1 - p0, p2 - p0, p3 - p0 of the list's
// first four points; 0 and nothing done with fewer than 4 points, else 1.
int OrientChainToPointList(const FPointArray& points, Index* chain);
