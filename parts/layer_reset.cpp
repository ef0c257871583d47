/*
 * Runs the resets of the parts modules in a fixed order and the commands layer's last, so one call
 * covers both; a new parts reset belongs before that last call.
 */
#include "parts/layer_reset.h"

#include "commands/layer_reset.h"
#include "parts/connection_lookups.h"
#include "parts/conveyance_helpers.h"
#include "parts/older_conveyance.h"
#include "parts/part_head.h"
#include "parts/part_tables.h"
#include "parts/size_tables.h"
#include "parts/symbol_tables.h"
#include "parts/table_files.h"
#include "parts/update_index_command.h"

void ResetPartsLayer() {
  ResetPartHeadTable();
  ResetTableFileState();
  ResetPartTableCaches();
  ResetSizeTableCaches();
  ResetJointPartPredicates();
  ResetSymbolTableCaches();
  ResetNotPipeVerTables();
  ResetOlderConveyanceState();
  ResetUpdateIndexDialog();
  // Then the folders below, whose services the resets above may use.
  ResetCommandsLayer();
}
