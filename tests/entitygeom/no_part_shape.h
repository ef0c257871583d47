#pragma once
// A part store that has the shape of no part.
#include <string>
#include <vector>

#include "entitygeom/part_shape_source.h"

inline const std::vector<PartShapeTriangle>* NoPartShape(const std::string&, int) { return nullptr; }
