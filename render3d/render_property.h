#pragma once
// The shading settings shared by every 3D view (static members only). The
// renderer, the shading build and the VRML export read them; the settings
// dialogs change them. ResetProcessState() puts the defaults back.
#include <cstdint>

class RenderProperty {
 public:
  // Display omission bits of a new drawing's data mask (a set bit hides):
  // 0x01 lines, 0x02 measures, 0x04 2D texts, 0x08 3D texts, 0x10 and 0x20
  // the figure-group filter of the shading build, 0x8000 "apply to every
  // open drawing". Default 0: everything shown.
  static int32_t s_nDataMask;
  // Tessellation of the shading data and the exports: chord length (20)
  // and the segment bounds of a full turn (8 and 180, as the kernel's).
  static double s_dDivlen;
  static int32_t s_nDivMin;
  static int32_t s_nDivMax;
  // Paper-unit sizes times this give model units; 50 when not positive
  // (default 50).
  static double s_dScale;
  // Transparency of translucent layers, 0..255: alpha (255 - value) / 255;
  // 255 (the default) switches the translucent passes off.
  static int32_t s_nAlpha;
  // Unit of VRML files: 0 metres (default), otherwise millimetres.
  static int32_t s_nVRMLUnit;
  // Non-zero: a written VRML file is opened in the desktop's viewer
  // (default 0).
  static int32_t s_bOpenVRML;
  // Edge lines: 0 none (default), 1 on translucent layers only, 2 all; a
  // non-zero colour switch draws them in palette colour 276.
  static int32_t s_nDrawEdgeLine;
  static int32_t s_nEdgeLineColor;
  // Switches of the 3D window (all 0 by default).
  static int32_t s_bEnableAntiAliasing;
  static int32_t s_bDrawCenterMark;
  static int32_t s_bDrawDragMater;
  static int32_t s_bSimpleEnable;
  static int32_t s_bFixedCheckOperation;
  static int32_t s_bAutoReverse;
  static int32_t s_bReverse;
  // Highest eye height of the navigation (default 100000).
  static double s_dMaxViewH;

  // The render scale: s_dScale, or 50 when that is not above 0.
  static double RenderScale();
};

// Puts every setting back to its default (process reset).
void ResetRenderProperty();
