#pragma once
// Which entities the 3D shading shows: the figure-group filter run over
// the store in chain order, and the layer flags of the 3D window. The
// drawing's own per-layer and per-mode-number display flags, their bits
// and accessors are in document/shading.h.
#include <cstdint>

#include "document/shading.h"

class Database;
struct Index;

// The figure-group filter's state: one per walk over the store, on the
// caller's stack.
struct ShadingBuildState {
  uint8_t active = 0;
  int32_t remaining = 0;
  int32_t groupNumber = 0;
  int32_t countdown = 0;
  int32_t result = 0;
  int32_t flags = 0;  // the data mask at the start of the walk

  // Clears every field and keeps the data mask.
  static void Init(ShadingBuildState& state, int32_t dataMask);
};

// Advances the filter by one entity (the store's entities are passed in
// chain order, newest first) and answers the entity's override: 1 show,
// -1 hide, 0 as the entity's own settings say. A parametric part head
// (class 77, variant 25) answers 1 (-1 with data-mask bit 0x10) and the
// next two entities 1; a figure-information box head (class 77, variant 88)
// starts a group: the first `figgroupno` found from the second entity after
// it on, the next two entities 1, then each entity with a figure group -1,
// or 1 when the mask lacks 0x10 and either lacks 0x20 or the entity's
// second figure-group number equals the group's; the first entity without
// a figure group ends the group (0). A null entity answers 0 and changes
// nothing.
int GetShadingEntityInfo(ShadingBuildState& state, const Index* entity);

// The layer flags of the 3D window that shares the active view's frame
// (true), else the drawing's stored flags (false). No 3D window exists in
// this program, so the answer is always the stored flags and false.
bool GetFrameLayerFlags(const Database* db, uint8_t flags[kShadingLayerFlagCount]);
