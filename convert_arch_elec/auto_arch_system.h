#pragma once
// The conversion of one automatic-architecture system of an older drawing
// into its 50-layer block. UI thread only; works on the current store.
#include <cstdint>

struct Index;

// The layer offsets inside a system's block.
constexpr int32_t kAutoArchBlockLayers = 50;
constexpr int32_t kAutoArchFirstBlockLayer = 1025;

// The chains of one gathered system: copies of the stored lines and
// crossings, keeping their entity numbers.
struct ArchSystemChains {
  Index* grid = nullptr;
  Index* wall = nullptr;
  Index* cross = nullptr;
  double floorLevel = 0;
  double storeyHeight = 0;
};

// Copies the next system of the source layer: the first grid line (else
// wall centre line) in store order decides floor level and storey height.
// False when the layer has no further system (the chains stay empty).
bool GatherArchSystem(int32_t sourceLayer, ArchSystemChains* chains);

// Writes and commits the system record (class 21) on firstLayer: 0, or 2
// when it cannot be made.
int32_t CreateArchSystemRecord(int32_t firstLayer, double storeyHeight, int32_t versionCode, int32_t systemType);

// Converts the next system of the source layer into the block beginning at
// firstLayer; 0 nothing converted, 1 lines only, 18 with elements.
// styles: pen * 256 + line type per layer role 1..50.
int32_t ConvertArchSystem(int32_t modeCode, int32_t sourceLayer, int32_t firstLayer, int32_t hiddenColor,
                          int32_t outputHiddenColor, const uint16_t* styles);
