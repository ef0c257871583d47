/*
 * Clears process-wide platform state in one call by running the modules' own reset functions in
 * turn.
 */
#include "platform/layer_reset.h"

#include "platform/clock.h"
#include "platform/color_palette.h"
#include "platform/failure.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/raster_library.h"
#include "platform/settings.h"
#include "platform/shared_process_data.h"
#include "platform/single_instance.h"
#include "platform/table_report.h"
#include "platform/window_messages.h"

void ResetPlatformLayer() {
  ReleaseSingleInstance();
  ResetMessageState();
  ResetSettingsState();
  ResetModeState();
  SetClock(nullptr);
  SetHostNameForTest(nullptr);
  ResetWindowMessages();
  ResetSharedProcessData();
  ResetColorPalette();
  ResetTableReport();
  ResetRasterLibrary();
  // Stays last, so that a failure marked by one of the resets above does not outlive the reset.
  ResetFailureMark();
}
