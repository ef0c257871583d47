#pragma once
// Where the cursor of a 2D view is, for the argument getters: the client
// point under the mouse becomes a drawing point of the view's canvas, with
// the screen the view shows as window and the view frame found there as
// view. One process-wide source; every 2D view installs it.
//
// UI thread only.
#include "commands/arg_getter.h"

class ViewCursorSource : public ArgCursorSource {
 public:
  // The current drawing's active view window (the view handling the event
  // is made current around it).
  bool HasViewWindow() const override;
  // Through the current drawing's active canvas (its scale, origin and
  // scroll, the view frame under the point); without one the client point
  // is taken as the drawing point of no window, which no getter takes.
  void BuildCursorUnit(int x, int y, ArgUnitPnt* unit) const override;
  // The held Shift, Ctrl and Alt as kModShift, kModCtrl, kModAlt.
  int ReadModifierKeys() const override;
};

// Installs the program's source (once is enough; again does no harm).
void InstallViewCursorSource();
