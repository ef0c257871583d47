#include "store/layer_reset.h"

#include "geometry/layer_reset.h"
#include "store/db_file.h"
#include "store/display_masks.h"
#include "store/part_files.h"
#include "store/pick_layer_switch.h"
#include "store/store.h"

void ResetStoreLayer() {
  ResetStoreState();
  ResetIdxFileRegistry();
  ResetDbFileState();
  ResetDisplayMaskState();
  ResetPickLayerSwitch();
  // Then the folders below, whose services the resets above may use.
  ResetGeometryLayer();
}
