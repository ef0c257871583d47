#include "commands/layer_reset.h"

#include "commands/arg_unit.h"
#include "commands/cmd_manager.h"
#include "commands/command_bar.h"
#include "commands/layer_trigger.h"
#include "commands/mask_manager.h"
#include "commands/reform_manager.h"
#include "commands/search_manager.h"
#include "commands/toolbar_dialogs.h"
#include "commands/toolbar_ui.h"
#include "document/layer_reset.h"

void ResetCommandsLayer() {
  ResetCommandTables();
  // No bar frames until a window side installs its factory again.
  SetCommandFrameFactory({});
  SetToolBarsControl(nullptr);
  SetKeyStateSource(nullptr);
  SetMaskItemsDialog(nullptr);
  SetTypeMaskMenu(nullptr);
  SetClassMaskDialog(nullptr);
  SetLayerSetupDialog(nullptr);
  SetLayerCursorSource(nullptr);
  SetPrimitiveSnapper(nullptr);  // back to the store's own snaps
  // The managers' process-wide settings and switches.
  ResetSearchFlagWords();
  ResetReformSettings();
  ResetMaskManagerState();
  ResetDocumentLayer();
}
