#pragma once
// The screen canvas of a 2D view, as far as the drawing document reads it:
// the drawing it shows and the screen number it shows (1..63 a sheet, 64
// and above an extra screen). The drawing canvas (canvas2d/win_canvas.h)
// is one; the drawing keeps its views as these.
#include <cstdint>

class Database;

class ViewCanvas {
 public:
  Database* m_pDatabase = nullptr;
  int32_t m_nScreen = 1;
};
