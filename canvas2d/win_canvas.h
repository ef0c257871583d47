#pragma once
// The screen canvas of a 2D view. What the drawing document reads of it
// (the drawing it shows, the screen number it shows) is its ViewCanvas
// part (document/view_canvas.h); the canvas subsystem grows it into the
// full drawing canvas.
#include "document/view_canvas.h"

class WinCanvasR : public ViewCanvas {};
