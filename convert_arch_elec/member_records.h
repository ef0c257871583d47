#pragma once
// What the architecture member builders share: the class, variants and
// mode number their entities take (a figure point as a kernel point is
// ToPoint, handover/fpoint_points.h).

#include <cstdint>

#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "handover/fpoint_points.h"

namespace archmember {

inline constexpr int32_t kSurfaceClass = 58;
inline constexpr int32_t kArchFigureVariant = 86;     // columns, walls, beams, slabs
inline constexpr int32_t kOpeningFigureVariant = 90;  // doors and windows
inline constexpr int32_t kArchModeNumber = 7;

}  // namespace archmember
