#include "document/layer_reset.h"

#include "document/database.h"
#include "document/screen_tables.h"
#include "document/view_fit.h"
#include "entitygeom/layer_reset.h"

void ResetDocumentLayer() {
  ResetDatabaseState();
  PaperData63::ResetList();
  SetViewFitTextFrame(nullptr);
  // Then the folders below, whose services the resets above may use.
  ResetEntitygeomLayer();
}
