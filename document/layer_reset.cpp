#include "document/layer_reset.h"

#include "document/database.h"
#include "entitygeom/layer_reset.h"

void ResetDocumentLayer() {
  ResetDatabaseState();
  // Then the folders below, whose services the resets above may use.
  ResetEntitygeomLayer();
}
