#pragma once
// What the architecture member builders share: the class, variants and
// mode number their entities take, and a figure point as a kernel point.

#include <cstdint>

#include "geometry/vector.h"
#include "platform/figure_props.h"

namespace archmember {

inline constexpr int32_t kSurfaceClass = 58;
inline constexpr int32_t kArchFigureVariant = 86;     // columns, walls, beams, slabs
inline constexpr int32_t kOpeningFigureVariant = 90;  // doors and windows
inline constexpr int32_t kArchModeNumber = 7;

inline Point3d ToPoint(const FPoint& p) { return Point3d{p.x, p.y, p.z}; }

}  // namespace archmember
