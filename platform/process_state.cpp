/*
 * Clears process-wide state module by module, from messages and settings to the store, display
 * masks and tessellation, through each one's reset function; the clock and the host name are given
 * null instead.
 */
#include "platform/process_state.h"

#include "commands/pick_layer_switch.h"
#include "entitygeom/display_masks.h"
#include "geometry/meshes.h"
#include "geometry/tessellate.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "store/db_file.h"
#include "store/store.h"

void ResetProcessState() {
  ResetMessageState();
  ResetSettingsState();
  ResetModeState();
  SetClock(nullptr);
  SetHostNameForTest(nullptr);
  ResetStoreState();
  ResetDbFileState();
  ResetDisplayMaskState();
  ResetPickLayerSwitch();
  ResetTessellationSettings();
  ResetKernelStaticState();
}
