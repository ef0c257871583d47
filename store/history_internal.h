#pragma once
// Helpers shared by the undo and redo routines; not for other parts.
#include <cstdint>

struct Index;

// Undoes one history entity (the current StoreHead) in place: visibility,
// version links and the entity index; StoreHead is not moved. The outputs
// (never null here) receive the versions hidden and shown. False when a
// changed or deleted version has no older version (a broken history).
bool UndoHistoryEntity(Index* entity, Index** removed, Index** restored);

// Redoes one undone entity (the prev of StoreHead) in place; StoreHead is
// not moved. False for a broken history, as above.
bool RedoHistoryEntity(Index* entity, Index** shown, Index** hidden);

// The entity at which the undo of n commands stops: the newest entity older
// than the n-th command boundary from StoreHead. Null when there are fewer
// than n boundaries, the n-th has no older entity, or n < 1.
Index* FindUndoStop(int32_t n);

// The last entity that the redo of n commands redoes: walking the redo
// tail from the prev of StoreHead toward its front, the entity behind
// (next of) the (n+1)-th boundary, or the front entity when the front is
// reached with exactly n boundaries. Null when there is too little to redo.
Index* FindRedoStop(int32_t n);
