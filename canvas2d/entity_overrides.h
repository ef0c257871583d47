#pragma once
// The display overrides of entities: a colour, a line pattern and a pen
// width a drawing pass draws an entity with instead of its own (highlights,
// selections, erasing). They belong to the entity as it is in memory and
// are never written to a file; 0 is no override. The entity record has no
// room for them, so they live beside it, keyed by the record and checked
// against its id so that a record freed and reused does not inherit them.
// UI thread only.
#include <cstdint>

struct Index;

struct EntityDrawOverrides {
  int32_t colour = 0;
  int32_t pattern = 0;
  int32_t pen = 0;
};

// The overrides kept for the entity (all 0 when none).
EntityDrawOverrides GetEntityOverrides(const Index& entity);
// Keeps them (all 0: forgets the entity).
void SetEntityOverrides(const Index& entity, const EntityDrawOverrides& overrides);
// True while some entity has an override (a cheap test for the passes).
bool AnyEntityOverrides();
// Forgets every entity's overrides (the canvas layer's reset).
void ClearEntityOverrides();
