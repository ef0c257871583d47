#pragma once
// The shading settings: how the 3D view data, the VRML export and the 3D
// labels of a drawing are made. A plain value: the program loads it from
// the user's settings at start-up (render3d's LoadRenderProperty), the
// settings dialogs change it, and each drawing holds the copy its work
// reads (ShadingData::settings), passed on by const reference.
#include <cstdint>

#include "geometry/tessellation_settings.h"

struct ShadingSettings {
  // Display omission bits of a new drawing's data mask (a set bit hides):
  // 0x01 lines, 0x02 measures, 0x04 2D texts, 0x08 3D texts, 0x10 and 0x20
  // the figure-group filter of the shading build, 0x8000 "apply to every
  // open drawing". Default 0: everything shown.
  int32_t dataMask = 0;
  // Tessellation of the shading data and the exports: chord length (20)
  // and the segment bounds of a full turn (8 and 180).
  TessellationSettings division{20.0, 8, 180};
  // Tessellation of the drawing code: the picks, the interference check and
  // the conversions (chord 10, segments 8 and 180; the application shell
  // loads it at start-up from the registry values 2003-2005).
  TessellationSettings drawingDivision{10.0, 8, 180};
  // Paper-unit sizes times this give model units; 50 when not positive
  // (default 50).
  double scale = 50.0;
  // Transparency of translucent layers, 0..255: alpha (255 - value) / 255;
  // 255 (the default) switches the translucent passes off.
  int32_t alpha = 255;
  // Unit of VRML files: 0 metres (default), otherwise millimetres.
  int32_t vrmlUnit = 0;
  // Non-zero: a written VRML file is opened in the desktop's viewer
  // (default 0).
  int32_t openVrml = 0;
  // The 3D labels: turned to face the viewer (auto reverse) or turned over
  // (reverse); both 0 by default.
  int32_t autoReverse = 0;
  int32_t reverse = 0;
  // Highest eye height of the navigation, also the height the 3D labels
  // are made for (default 100000).
  double maxViewHeight = 100000.0;

  // The render scale: `scale`, or 50 when that is not above 0.
  double RenderScale() const { return scale > 0.0 ? scale : 50.0; }
};
