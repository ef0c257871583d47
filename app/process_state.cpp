/*
 * Puts the application layer's lists, settings, dialog and poster hooks and flags back to their
 * defaults in one pass, and has ResetToolsLayer() do the same for the tools folder.
 */
#include "app/process_state.h"

#include "app/document_list.h"
#include "app/frame_customise.h"
#include "app/frame_settings.h"
#include "app/qt_command_frame.h"
#include "app/render_commands.h"
#include "app/tool_commands.h"
#include "app/view_scroll.h"
#include "app/window_layouts.h"
#include "document/shading_settings.h"
#include "tools/layer_reset.h"

void ResetProcessState() {
  ResetDocumentList();
  ResetFrameCustomise();
  ResetFrameSettings();
  SetVrmlOptionsDialog({});
  SetBarCommandPoster({});
  ProgramShadingSettings() = ShadingSettings{};
  ResetToolsLayer();
  ResetVScrollWheelDirection();
  SetLayoutRestoreRunning(false);
}
