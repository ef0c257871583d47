#pragma once
// The switches of the 3D windows shared by every 3D view (static members);
// the settings the shading data, the exports and the labels are made with
// are a value of document/ (ShadingSettings) each drawing holds. The
// settings dialogs change both. ResetProcessState() puts the defaults back;
// LoadRenderProperty takes the values the user saved.
#include <cstdint>
#include <memory>
#include <vector>

#include "document/render_keyframes.h"
#include "document/shading.h"

class RenderViewProperty;
struct ShadingSettings;

class RenderProperty {
 public:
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

  // Display filters of the jobs without windows; each 3D view has its own layer
  // flags (layerFlags below), taken from its drawing. Layer flags per layer
  // 1..1549, as the drawing's shading flags: 2 hidden, 4 translucent (all 0
  // by default: every layer shown opaque). Every sheet is shown by default.
  static uint8_t s_abLayerFlags[1550];
  // Mode-number flags per mode number 0..63, as the drawing's shading
  // flags: 1 hidden (all 0 by default: every mode number shown).
  static uint8_t s_abModeNumberFlags[64];
  // True when entities of the mode number are drawn (a number outside
  // 0..63 counts as shown).
  static bool IsShowRenderModeNumber(int32_t modeNumber);
  // True when entities of the sheet are drawn.
  static bool IsShowRenderSheet(int32_t sheet);
  // Every sheet hidden in the 3D views.
  static const HiddenSheetSet& HiddenRenderSheets();
  // True when the layer is drawn in the opaque pass (`translucent` 0: shown
  // and not translucent) or in the translucent pass (non-zero: shown and
  // translucent). A layer outside 1..1549 counts as shown opaque.
  static bool IsShowRenderLayer(int32_t layer, int32_t translucent);
  // Shows or hides a sheet (signed 16-bit sheet numbers; others ignored).
  static void SetShowRenderSheet(int32_t sheet, bool show);
  // True when entities of the layer may be picked in the 3D view: selection
  // mode 0 only shown opaque layers, any other mode every shown layer
  // (opaque or translucent).
  static bool IsSelectRenderLayer(int32_t layer, int32_t selectionMode);
  // The same two questions over the given layer flags (1550 bytes).
  static bool IsShowLayerIn(const uint8_t flags[1550], int32_t layer, int32_t translucent);
  static bool IsSelectLayerIn(const uint8_t flags[1550], int32_t layer, int32_t selectionMode);

  // ---- One 3D view's own values (one object per child frame) ----
  RenderProperty();
  ~RenderProperty();
  RenderProperty(const RenderProperty&) = delete;
  RenderProperty& operator=(const RenderProperty&) = delete;
  // The camera of this view.
  RenderViewProperty& View() { return *m_view; }
  const RenderViewProperty& View() const { return *m_view; }
  // Client width / height of the 3D window (set by the renderer).
  float aspect = 1.0f;
  // 1 solid faces, 0 wireframe.
  int32_t fillMode = 1;
  // 1: translucent layers are drawn in the translucent passes.
  int32_t transparencyMode = 1;
  // 1: the navigation guide is drawn.
  int32_t guide = 0;
  // Drag meter: origin and extent in client pixels ((0, 0) extent: none).
  int32_t dragOriginX = 0, dragOriginY = 0, dragExtentX = 0, dragExtentY = 0;
  // 0 none, 2 a short camera transition, 3 a fly-to or key-frame playback.
  int32_t animationKind = 0;
  // The view panel's flag (the panel is shown while set).
  uint8_t viewPanelShown = 0;
  // A copy of the drawing's data mask (its low 4 bits hide texts and 2D
  // figures).
  int32_t dataMask = 0;
  // The shading settings of the view's drawing (its 3D window sets them;
  // null: the defaults), which the camera shares.
  const ShadingSettings* Settings() const;
  void SetSettings(const ShadingSettings* settings);
  // This view's layer flags (bits as s_abLayerFlags): the first 3D window
  // of the view takes its drawing's (and sets layerFlagsLoaded), so that
  // every view shows the layers of its own drawing.
  uint8_t layerFlags[1550] = {};
  uint8_t layerFlagsLoaded = 0;
  bool ShowsLayer(int32_t layer, int32_t translucent) const { return IsShowLayerIn(layerFlags, layer, translucent); }
  bool SelectsLayer(int32_t layer, int32_t selectionMode) const {
    return IsSelectLayerIn(layerFlags, layer, selectionMode);
  }
  // The render control bar's view words.
  int32_t viewParams[32] = {};
  // 0, 1 or 2, read by the renderer.
  int32_t rasterSwitch = 0;
  // The 3D view asks for video with the next animation.
  int32_t videoRequest = 0;
  // The key frames of the next (or running) animation: the camera moves
  // from each to the next in the next one's duration.
  std::vector<RenderKeyframeData> animationKeyframes;

 private:
  std::unique_ptr<RenderViewProperty> m_view;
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
  // Centre the view on the pointer before a wheel step; retry a failed
  // distance measure with a minimum pitch.
  static int32_t s_bMouseCentering;
  static int32_t s_bAutoZoomPitch;
  // Seconds one pixel of drag stands for (the drag meter's scale).
  static float s_fTimePerDot;

  // ---- One view's camera (render coordinates: z is the negated model z) ----
  // Angles are radians: direction 0 looks toward +y, pi/2 toward +x;
  // elevation 0 is level, positive looks up.
  float eye[3] = {0.0f, 0.0f, -1600.0f};
  float direction = 0.0f;
  float elevation = 0.0f;
  // Distance from the eye to the point looked at (default 3000).
  float targetDistance = 3000.0f;
  // -1 examine, 0 walk, 1 viewpoint, 2 plan navigation.
  int32_t navigationType = 0;
  // The second mode value (1 selects the walk guide).
  int32_t secondMode = 0;
  // The shading settings of the view's drawing (null: the defaults); the
  // navigation keeps the eye below their highest eye height.
  const ShadingSettings* settings = nullptr;
  uint8_t naviViewInitialised = 0;
  uint8_t viewInitialised = 0;
  uint8_t remeasure = 0;
  int32_t dragStart[2] = {};
  // Non-zero while the camera still moves from a drag.
  int32_t dragVectorFlags[2] = {};

  float GetPointX() const { return eye[0]; }
  float GetPointY() const { return eye[1]; }
  float GetPointZ() const { return eye[2]; }
  float GetDirection() const { return direction; }
  float GetElevation() const { return elevation; }
  float GetZN() const { return s_fZN; }
  float GetZF() const { return s_fZF; }
  // The eye and the unit viewing vector (render coordinates).
  void GetPosition(float eyeOut[3], float viewVector[3]) const;
  // The ray through a point of the window given in normalised coordinates
  // (-1..1, x to the right, y up), for the window's aspect ratio: its
  // origin at the eye and its unit direction.
  void GetClickedVector(float nx, float ny, float aspect, float origin[3], float rayDirection[3]) const;
  // Camera motion of the navigation (render3d/render_view_property.cpp).
  void OnLButton(int shift, int ctrl, int dx, int dy, float seconds = 0.0f);
  void OnRButton(int shift, int ctrl, int dx, int dy, float seconds = 0.0f);
  void OnMButton(int shift, int ctrl, int dx, int dy, float seconds = 0.0f);
  void OnWheel(int shift, int ctrl, int notches);
  // bits: up 1, down 2, right 4, left 8.
  void OnArrowKey(int bits, int shift, int ctrl, float seconds);
  // 1 Page Up, 2 Page Down.
  void OnPageKey(int key, int shift, int ctrl, float seconds);
  // Places the camera to see the box (render coordinates) at the elevation,
  // the whole box inside a window of the aspect (width / height).
  void InitView(const float minimum[3], const float maximum[3], float elevationRadians, float aspect = 1.0f);
  // The plan navigation's start: the camera above the box's centre.
  void InitNaviView(const float minimum[3], const float maximum[3], float aspect = 1.0f);
  void ResetDragVector();
  // 0: the type changed; the walk camera is kept.
  void ChangeMode(int32_t type);
};

// The light of every 3D view (static members only), each value 0..255.
class RenderLightProperty {
 public:
  // 0 a point light at the eye (default), otherwise a directional light.
  static int32_t s_nType;
  // Strengths of the ambient, diffuse and specular terms (defaults 80, 200
  // and 60) and the strength of the highlight (default 20; the highlight is
  // the reflection raised to the fixed power 4, times this / 255).
  static int32_t s_nAmbient;
  static int32_t s_nDiffuse;
  static int32_t s_nSpecular;
  static int32_t s_nSpecularPower;
};

// Puts every setting of the three classes back to its default (process
// reset).
void ResetRenderProperty();

// The shading settings (into *settings), the window switches, camera and
// light settings the user saved, from the Ini store (which must be loaded):
// every value the store holds replaces the setting, the others keep theirs. A value outside its range is not taken
// (a division pitch or eye height that is not above 0, segment bounds
// outside 1..180, an alpha outside 0..255, an edge-line mode outside 0..2,
// a field of view outside (0, 180) degrees, a light value outside 0..255);
// a maximum below the minimum is raised to it. The clip distances are taken
// together, and only when near and far (stored or kept) satisfy
// 0 < near < far. Start-up reads them once.
void LoadRenderProperty(ShadingSettings* settings);
// Puts the shading settings and those of the three classes into the Ini
// store (written by its next Save), under the keys LoadRenderProperty reads.
void SaveRenderProperty(const ShadingSettings& settings);
