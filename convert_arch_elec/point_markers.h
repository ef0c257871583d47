#pragma once
// Numbered point markers: in debug mode the converters show the definition
// points of a figure as point entities, so that a developer can see which
// point of an outline is which.
//
// One entity per point: class 50 (point), mode 1, mode number 1, on the
// given layer, holding a `ppoint` (122) at the point (colour word 4, every
// other header word 0) and an `int` (166) with the point's index in the
// list (0 for the first). Each entity is put in front of *chain as it is
// made, so the markers read from the head in reverse order of the points,
// ahead of what the chain held.
//
// An empty list makes nothing. The first store failure ends the loop: an
// entity whose subrecords could not be added is freed, the markers made
// before it stay in the chain, and nothing is reported (these are debug
// aids only).
#include <vector>

#include "geometry/vector.h"

struct FPoint;
struct Index;
using FPointArray = std::vector<FPoint>;  // handover/figure_props.h

void CreatePointMarkerEntities(const FPointArray& points, int layer, Index** chain);
void CreatePointMarkerEntitiesFromPoints(const std::vector<Point3d>& points, int layer, Index** chain);
