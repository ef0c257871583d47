#include "canvas2d/layer_reset.h"

#include "canvas2d/entity_overrides.h"
#include "canvas2d/gaiji_table.h"
#include "document/layer_reset.h"

void ResetCanvas2dLayer() {
  // The external characters: freeing answers 0 whatever the table held.
  (void)GaijiTableFile(kGaijiFree);
  ClearEntityOverrides();
  ResetDocumentLayer();
}
