#pragma once
// The check of the automatic architecture of an older drawing: whether its
// grid lines, wall centre lines and layer-management records can be turned
// into the present form, and how many systems each source layer holds.
// UI thread only; reads the current store.
#include <cstdint>

#include "document/older_drawing_services.h"

struct Index;

// The source layers of the automatic architecture.
constexpr int32_t kAutoArchFirstSourceLayer = 25;
constexpr int32_t kAutoArchLastSourceLayer = 30;
constexpr int32_t kAutoArchSourceLayers = 6;
// At most this many (floor level, storey height) pairs count per layer.
constexpr int32_t kAutoArchMaxPairsPerLayer = 8;
// At most this many systems convert over the whole drawing.
constexpr int32_t kAutoArchMaxSystems = 5;

// Per-layer mode codes handed from the check to the conversion.
constexpr int32_t kAutoArchModeVersion4 = 0x40100;  // no usable management data
constexpr int32_t kAutoArchModeLayer = 0x50100;     // layer mode 0
constexpr int32_t kAutoArchModeSplit = 0x50101;     // layer mode 8: split layers

// Fills modeCodes[0..5] and counts[0..5] (source layers 25..30); both come
// in zeroed (counts has 16 slots, the rest stay 0). One of the kArchCheck
// results (document/older_drawing_services.h): convert, nothing, or the
// reason it is refused.
int32_t CheckAutoArchitecture(int32_t* modeCodes, int32_t* counts);

// The floor level and storey height of a grid or wall centre line (class
// 83 or 84): from its first two lines, else its first two arcs. False when
// it has neither two lines nor two arcs.
bool GetArchLineLevels(Index* line, double* floorLevel, double* storeyHeight);
