#include "handover/layer_reset.h"

#include "geometry/layer_reset.h"
#include "handover/conveyance_tables.h"
#include "handover/core_tables.h"
#include "handover/figure_props.h"
#include "handover/material_classes.h"
#include "handover/pen_tables.h"

void ResetHandoverLayer() {
  ResetMaterialClasses();
  ResetCoreTables();
  ResetFigureModel();
  ResetPenTables();
  ResetConveyanceTables();
  // Then the folders below, whose services the resets above may use.
  ResetGeometryLayer();
}
