#pragma once
// Look-up of an entity's number names (the `numbername` subrecords that
// name the screens and sheets an entity is drawn on).
#include <cstdint>

#include "store/index.h"

// The 1-based index, among the entity's `numbername` subrecords, of the
// first one whose id equals `id`; 0 when there is none or the entity is null.
int32_t FindNumberNameIndex(const Index* entity, int32_t id);
