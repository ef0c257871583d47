// Moving a whole entity back by an offset (the drawing origin moved).
#include "entitygeom/entity_transforms.h"
#include "entitygeom/offset_rotate.h"
#include "store/journal.h"

int SubtractOffsetFromEntity(Index* entity, int32_t mode, const Point3d* offset) {
  if (!entity || !offset) return 0;
  // Adding the negated offset is the subtraction, bit for bit (x - d and
  // x + -d round alike), and walks the same points and child chains.
  const Point3d back{-offset->x, -offset->y, -offset->z};
  return AddOffsetToEntity(entity, mode, &back);
}

void InstallEntityTransformHooks() { SetJournalOriginMove(&SubtractOffsetFromEntity); }
