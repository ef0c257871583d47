#pragma once
// Operations of neighbouring parts (the 2D canvas, the architecture
// conversion) that the store calls. Until those parts carry their own, the
// store provides them here with the same interface; when they do, these
// definitions move there.
#include <cstdint>

#include "store/index.h"

// The 1-based index, among the entity's `numbername` subrecords, of the
// first one whose id equals `id`; 0 when there is none or the entity is null.
int32_t FindNumberNameIndex(const Index* entity, int32_t id);

// Unlinks `node` from the entity's subrecord list without freeing it. The
// first node needs no predecessor; any other node needs its own
// predecessor as `prev` (a wrong one changes nothing). Keeps first and last
// right. A null node or an empty list changes nothing.
void RemoveListNode(Index* entity, SubrecordNode* node, SubrecordNode* prev);
