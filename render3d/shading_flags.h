#pragma once
// Which entities the 3D shading shows: the figure-group filter run over
// the store in chain order, and the drawing's per-layer and per-mode-number
// display flags (kept in the drawing's ShadingData).
//
// Layer flags (index = layer 1..1549): 2 hidden, 4 translucent in the
// shading settings; 0x20 hidden and 0x40 translucent in the VRML export's
// own settings. Mode-number flags (index = mode number 1..63): 1 hidden in
// the shading, 0x10 hidden in the VRML export's own settings.
#include <cstdint>

class Database;
struct Index;

constexpr int kShadingLayerFlagCount = 1550;
constexpr int kShadingModeFlagCount = 64;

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

// The defaults of a drawing whose flags were never stored: every layer 0
// except 1025..1280 (0x44, translucent); every mode number 0x11 (hidden)
// except 1-5, 7-10, 20 and 26-29 (0, shown).
void ResetShadingMasks(Database& db);

// Copy the drawing's 1550 layer flags out / in (null drawing: nothing).
void GetLayerShadingFlags(const Database* db, uint8_t flags[kShadingLayerFlagCount]);
void SetLayerShadingFlags(Database* db, const uint8_t flags[kShadingLayerFlagCount]);
// Copy the drawing's 64 mode-number flags out / in (null drawing: nothing).
void GetShadingModelMask(const Database* db, uint8_t flags[kShadingModeFlagCount]);
void SetShadingModelMask(Database* db, const uint8_t flags[kShadingModeFlagCount]);

// The layer flags of the 3D window that shares the active view's frame
// (true), else the drawing's stored flags (false). No 3D window exists in
// this program, so the answer is always the stored flags and false.
bool GetFrameLayerFlags(const Database* db, uint8_t flags[kShadingLayerFlagCount]);
