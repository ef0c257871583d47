#pragma once
// Unlinking a subrecord node from an entity's list (the store replaces and
// deletes nodes with it; the opening builders move nodes between entities).
#include "store/index.h"

// Unlinks `node` from the entity's subrecord list without freeing it. The
// first node needs no predecessor; any other node needs its own
// predecessor as `prev` (a wrong one changes nothing). Keeps first and last
// right. A null node or an empty list changes nothing.
void RemoveListNode(Index* entity, SubrecordNode* node, SubrecordNode* prev);
