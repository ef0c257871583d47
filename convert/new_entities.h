#pragma once
// Building the converter's new entities one subrecord at a time.
#include <cstdint>

struct Index;

// Adds one subrecord of the kind; on failure the entity is freed and the
// result null (a null entity gives null).
Index* AddOrFree(Index* entity, int32_t kind, const void* data);
