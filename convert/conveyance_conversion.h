#pragma once
// Free helpers of the conveyance part conversion that the structure
// builders share. UI thread only.
#include "store/index.h"
#include "store/status.h"

// Sets the first value of the entity's first `ksan` (29), the shape code
// of a work entity: the record's ten values are read (all 0 when it has
// none), the first replaced and the record written back as the first
// `ksan`. The store status.
DbStatus SetKsanValue(Index* entity, double value);
