#pragma once
// The screen canvas of a 2D view, as far as the drawing document reads it:
// the drawing it shows and the screen number it shows (1..63 a sheet, 64
// and above an extra screen). The canvas subsystem grows it into the full
// drawing canvas.
#include <cstdint>

class Database;

class WinCanvasR {
 public:
  Database* m_pDatabase = nullptr;
  int32_t m_nScreen = 1;
};
