#pragma once
// The screen and paper tables of a drawing and the saved zoom layouts.
//
// ScreenData63, PaperData63 and PaperSizeUnit are declared inside Database
// (document/database.h), which holds one of each per drawing; the names
// below let other code use them without the qualification.
#include <cstdint>

#include "document/database.h"

using ScreenData63 = Database::ScreenData63;
using PaperData63 = Database::PaperData63;
using PaperSizeUnit = Database::PaperSizeUnit;

// The paper every screen has until the drawing says otherwise: A3 landscape
// in millimetres.
inline constexpr char kDefaultPaperName[] = "A3";
constexpr int32_t kDefaultPaperNumber = 3;
constexpr double kDefaultPaperWidth = 420.0;
constexpr double kDefaultPaperHeight = 297.0;

// One saved view of a canvas: scale, origin and scroll origin. A zoom whose
// scale x or scale y is 0 holds no zoom.
class ZoomData {
 public:
  virtual ~ZoomData() = default;
  double scaleX = 0.0;  // pixels per drawing unit along x
  double scaleY = 0.0;  // pixels per drawing unit along y (negative: y up)
  double originX = 0.0;
  double originY = 0.0;
  int32_t scrollX = 0;  // bitmap pixel at the window's top left
  int32_t scrollY = 0;
};

// The saved layout of one child window of a drawing: the window rectangle
// as fractions of the frame's client area, the screen it shows and its zoom.
// Stored in the drawing as a `mat4` of the screen entity.
class LayoutData {
 public:
  virtual ~LayoutData() = default;
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  int32_t maximized = 0;
  int32_t screen = 0;
  ZoomData zoom;
};
