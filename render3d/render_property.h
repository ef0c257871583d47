#pragma once
// The shading settings shared by every 3D view (static members only). The
// renderer, the shading build and the VRML export read them; the settings
// dialogs change them. ResetProcessState() puts the defaults back;
// LoadRenderProperty takes the values the user saved.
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
  // Non-zero: the 3D views navigate by examine and walk only (the camera
  // settings below reach it as RenderViewProperty::s_bFixedCheckOperation).
  static int32_t s_bFixedCheckOperation;
  static int32_t s_bAutoReverse;
  static int32_t s_bReverse;
  // Highest eye height of the navigation (default 100000).
  static double s_dMaxViewH;

  // The render scale: s_dScale, or 50 when that is not above 0.
  static double RenderScale();

  // Display filters of the 3D view. Layer flags per layer 1..1549, as the
  // drawing's shading flags: 2 hidden, 4 translucent (all 0 by default:
  // every layer shown opaque). Every sheet is shown by default.
  static uint8_t s_abLayerFlags[1550];
  // Mode-number flags per mode number 0..63, as the drawing's shading
  // flags: 1 hidden (all 0 by default: every mode number shown).
  static uint8_t s_abModeNumberFlags[64];
  // True when entities of the mode number are drawn (a number outside
  // 0..63 counts as shown).
  static bool IsShowRenderModeNumber(int32_t modeNumber);
  // True when entities of the sheet are drawn.
  static bool IsShowRenderSheet(int32_t sheet);
  // True when the layer is drawn in the opaque pass (`translucent` 0: shown
  // and not translucent) or in the translucent pass (non-zero: shown and
  // translucent). A layer outside 1..1549 counts as shown opaque.
  static bool IsShowRenderLayer(int32_t layer, int32_t translucent);
  // Shows or hides a sheet (signed 16-bit sheet numbers; others ignored).
  static void SetShowRenderSheet(int32_t sheet, bool show);
};

// The camera settings shared by every 3D view (static members only).
class RenderViewProperty {
 public:
  // Vertical field of view in degrees, above 0 and below 180 (default 45).
  static float s_fFovY;
  // Near and far clip distances in model units (mm), 0 < near < far
  // (defaults 10 and 1000000: a whole building seen from outside).
  static float s_fZN;
  static float s_fZF;
  // The one fixed-check switch of the render settings, under the name the
  // camera code uses.
  static inline int32_t& s_bFixedCheckOperation = RenderProperty::s_bFixedCheckOperation;
};

// The light of every 3D view (static members only), each value 0..255.
class RenderLightProperty {
 public:
  // 0 a point light at the eye (default), otherwise a directional light.
  static int32_t s_nType;
  // Strengths of the ambient, diffuse and specular terms (defaults 80, 200
  // and 60) and the specular exponent (default 20).
  static int32_t s_nAmbient;
  static int32_t s_nDiffuse;
  static int32_t s_nSpecular;
  static int32_t s_nSpecularPower;
};

// Puts every setting of the three classes back to its default (process
// reset).
void ResetRenderProperty();

// The shading, camera and light settings the user saved, from the Ini
// store (which must be loaded): every value the store holds replaces the
// setting, the others keep theirs. A value outside its range is not taken
// (a division pitch or eye height that is not above 0, segment bounds
// outside 1..180, an alpha outside 0..255, an edge-line mode outside 0..2,
// a field of view outside (0, 180) degrees, a light value outside 0..255);
// a maximum below the minimum is raised to it. The clip distances are taken
// together, and only when near and far (stored or kept) satisfy
// 0 < near < far. Start-up reads them once.
void LoadRenderProperty();
// Puts the settings of the three classes into the Ini store (written by its
// next Save), under the keys LoadRenderProperty reads.
void SaveRenderProperty();
