#include "app/process_state.h"

#include "convert/middle_file.h"
#include "convert/part_mapping.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "geometry/meshes.h"
#include "geometry/tessellate.h"
#include "interference/facet_kernel.h"
#include "interference/kanshou_command.h"
#include "parts/connection_lookups.h"
#include "parts/conveyance_helpers.h"
#include "parts/part_head.h"
#include "parts/part_tables.h"
#include "parts/size_tables.h"
#include "parts/symbol_tables.h"
#include "parts/table_files.h"
#include "platform/clock.h"
#include "platform/color_palette.h"
#include "platform/conveyance_tables.h"
#include "platform/core_tables.h"
#include "platform/figure_props.h"
#include "platform/material_classes.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/pen_tables.h"
#include "platform/settings.h"
#include "platform/window_messages.h"
#include "render3d/render_property.h"
#include "store/db_file.h"
#include "store/display_masks.h"
#include "store/part_files.h"
#include "store/pick_layer_switch.h"
#include "store/store.h"
#include "tools/write_vrml_command.h"

void ResetProcessState() {
  ResetMessageState();
  ResetSettingsState();
  ResetModeState();
  SetClock(nullptr);
  SetHostNameForTest(nullptr);
  ResetWindowMessages();
  ResetStoreState();
  ResetIdxFileRegistry();
  ResetDatabaseState();
  ResetDbFileState();
  ResetDisplayMaskState();
  ResetPickLayerSwitch();
  ResetTessellationSettings();
  ResetKernelStaticState();
  ResetFacetKernelState();
  ResetMaterialClasses();
  ResetKanshouListFilter();
  ResetCoreTables();
  ResetPartHeadTable();
  ResetTableFileState();
  ResetPartTableCaches();
  ResetSizeTableCaches();
  ResetFigureModel();
  ResetMiddleFileReader();
  ResetPendingReadRequest();
  ResetBuzaiConvTable();
  ResetJointPartPredicates();
  ResetPenTables();
  ResetConveyanceTables();
  ResetSymbolTableCaches();
  ResetNotPipeVerTables();
  ResetColorPalette();
  ResetRenderProperty();
  SetDesktopOpenerForTest(nullptr);
}
