/*
 * Holds two process-wide bar switches, whose start values are repeated in ResetFrameBarOptions and
 * so have to change in both places.
 */
#include "app/frame_bar_options.h"

namespace {

bool g_hideScrollBar = true;
bool g_hideTabSheet = false;

}  // namespace

bool IsHideScrollBar() { return g_hideScrollBar; }
void SetHideScrollBar(bool hide) { g_hideScrollBar = hide; }
bool IsHideTabSheet() { return g_hideTabSheet; }
void SetHideTabSheet(bool hide) { g_hideTabSheet = hide; }

void ResetFrameBarOptions() {
  g_hideScrollBar = true;
  g_hideTabSheet = false;
}
