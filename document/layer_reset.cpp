/*
 * Puts what this folder keeps between drawings back to its starting point, through each module's
 * own reset or by installing null in place of a service, frame, painter or factory.
 */
#include "document/layer_reset.h"

#include "document/aperture_search.h"
#include "document/convert_dialogs.h"
#include "document/database.h"
#include "document/dimension_control.h"
#include "document/document_file.h"
#include "document/drawing_file.h"
#include "document/older_drawing_services.h"
#include "document/pick_search.h"
#include "document/raster_underlay.h"
#include "document/screen_tables.h"
#include "document/view_fit.h"
#include "entitygeom/layer_reset.h"
#include "handover/layer_reset.h"

void ResetDocumentLayer() {
  ResetDatabaseState();
  ResetDocumentFileState();
  ResetRasterUnderlayState();
  PaperData63::ResetList();
  // From here on GetOlderDrawingServices answers its built-in do-nothing object, so the owner of
  // the installed one may destroy it.
  SetOlderDrawingServices(nullptr);
  ResetConvertDialogs();
  SetViewFitTextFrame(nullptr);
  SetThumbnailPainter(nullptr);
  SetDimensionControlFactory(nullptr);
  ResetApertureSearchState();
  ResetPickSearchState();
  // Then the folders below, whose services the resets above may use.
  ResetHandoverLayer();
  ResetEntitygeomLayer();
}
