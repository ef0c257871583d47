#pragma once
// Outline points of the solid primitives of a part body, which the label
// converter (convert/kosho_label_converter.h) measures to place the labels
// of equipment parts. Each appends to the list; circles and rectangles are
// taken in their own axes: the first axis `x` and the second, the unit
// normal of `x` and the section normal `z`.
#include <vector>

#include "geometry/vector.h"
#include "store/primitives.h"

// The circle's points at 0, 90, 180 and 270 degrees.
void AddCirclePoints(const SCircle& circle, std::vector<Point3d>* points);
// The points of both end circles of a `scircle2`.
void AddCylinderEndPoints(const SCircle2& cylinder, std::vector<Point3d>* points);
// The fan's centre and its points at the start and the end angle.
void AddFanPoints(const SFan& fan, std::vector<Point3d>* points);
// Both end fans of a `sfan2`.
void AddFanPairPoints(const SFan2& fans, std::vector<Point3d>* points);
// The four corners (± half width along the first axis, ± half height along
// the second) of a rectangle section.
void AddRectanglePoints(const SCircle& rectangle, std::vector<Point3d>* points);
// Both end rectangles of a `srectangle2`.
void AddPrismEndPoints(const SRectangle2& prism, std::vector<Point3d>* points);
