#pragma once
// The whole-layer passes of the automatic-architecture conversion of older
// drawings: the leftovers of a source layer, the release of refused data
// and the final pass over the ordinary layers. UI thread only.
#include <cstdint>

struct Index;

// Moves everything left on the source layer (split-layer mode: the source
// layer and the eight after it) into the block beginning at firstLayer as
// plain figures.
void ConvertArchSystemLayers(int32_t modeCode, int32_t sourceLayer, int32_t firstLayer);

// Strips the generated figures from the element groups of every slab,
// ceiling, grid line, wall centre line and crossing of grid lines.
void ReleaseArchAttributes();

// Turns the automatic-architecture entities left on layers 1..1024 into
// plain figures and deletes the management and structure records; a
// non-zero colour is given to the hidden lines and slab outputs.
void FinishArchConversion(int32_t colour);

// Rewrites the first `sline2` of the entity as a plain section outline:
// flag byte 4 and style 5 for the figure, flag byte 4 and style 1 for both
// ends; colours stay. False without an `sline2`.
bool ResetSectionOutline(Index* entity);
