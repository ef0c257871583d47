#include "commands/layer_reset.h"

#include "commands/cmd_manager.h"
#include "document/layer_reset.h"

void ResetCommandsLayer() {
  ResetCommandTables();
  ResetDocumentLayer();
}
