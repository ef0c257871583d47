#pragma once
// The size record of a route, shared by the part records of converted
// parts, the structure builders and the route building. UI thread only.
#include <cstdint>

#include "store/status.h"

struct Index;

// Result of SetRouteSizeRecord when the first size would not be positive
// (nothing is written).
inline constexpr int kRouteSizeNotPositive = 1;

// Writes the route's size record `ksizehi` (13) from its material: a
// rectangular duct takes x and y as they are; a refrigerant pipe the size
// steps of x (sizes 1 and 3) and y (sizes 2 and 4); a round or oval duct x
// twice; any other material the size step of x twice. The first `ksizehi`
// is replaced (or one added). 0, a store status, or kRouteSizeNotPositive.
int SetRouteSizeRecord(Index* entity, int32_t material, double x, double y);
