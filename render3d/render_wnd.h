#pragma once
// The 3D window of a drawing: navigation (button drags, key drives, the
// wheel, key-frame animation), cursors and status texts, picking clicks
// handed to the running command, and the scheduling of redraws. Everything
// that needs the GPU is a virtual operation of the concrete renderer
// (CRenderWndD3D, render3d/render_wnd_d3d.h).
//
// The window system reaches the window through RenderWindowHost (the Qt
// widget in the program, a recorder in tests): this class holds no Qt type.
//
// UI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/window_messages.h"

class Database;
struct RenderEntity;
class RenderProperty;
class RenderViewProperty;
struct RenderClipPlaneRecord;
class RenderWindowHost;

// A point in client pixels (x to the right, y down).
struct RenderPoint {
  int x = 0;
  int y = 0;
};

// Navigation modes of the 3D window.
enum RenderNavMode : int {
  kNavIdle = 0,
  kNavLeftDrag = 1,
  kNavRightDrag = 2,
  kNavMiddleDrag = 3,
  kNavArrowKeys = 4,
  kNavPageKeys = 5,
  kNavAnimation = 6,
};

// What the 3D window needs of the window system.
class RenderWindowHost {
 public:
  virtual ~RenderWindowHost() = default;
  // The client rectangle (left, top, right, bottom) in pixels.
  virtual void ClientRect(int* left, int* top, int* right, int* bottom) const = 0;
  virtual void SetFocus() {}
  virtual void CaptureMouse() {}
  virtual void ReleaseMouse() {}
  virtual bool HasMouseCapture() const { return false; }
  // Timer 1 of the window (10 ms while a timed mode runs).
  virtual void StartTimer(int id, int periodMs) { (void)id, (void)periodMs; }
  virtual void StopTimer(int id) { (void)id; }
  // The key state now (virtual-key codes of the system: Shift 0x10, Ctrl
  // 0x11, Alt 0x12, Page Up 0x21, Page Down 0x22, arrows 0x25..0x28).
  virtual bool IsKeyDown(int virtualKey) const { (void)virtualKey; return false; }
  // The core library's cursor number (186..205).
  virtual void SetCursor(int number) { (void)number; }
  // Status bar: command field, text field, the XYZ field and the argument
  // field (program texts, CP932).
  virtual void SetStatusCommand(const std::string& text) { (void)text; }
  virtual void SetStatusText(const std::string& text) { (void)text; }
  virtual void SetStatusXYZ(double x, double y, double z, const std::string& argument) {
    (void)x, (void)y, (void)z, (void)argument;
  }
  // The frame that holds the window (messages 0x413 ... go there); null
  // without one.
  virtual Window* ParentFrame() { return nullptr; }
};

class CRenderWnd : public Window {
 public:
  // Registers the window with the drawing (its shading window list); the
  // first window of a render property takes the drawing's layer flags.
  CRenderWnd(Database* document, RenderProperty* property);
  ~CRenderWnd() override;

  // ---- What the renderer implements ----
  virtual bool Create(int childId, int left, int top, int right, int bottom, Window* parent) = 0;
  virtual bool SaveScreenshot(const char* path, int width, int height, bool report) = 0;
  virtual bool Render() = 0;
  virtual bool Repaint() = 0;
  virtual void ActivateViewButtons(bool active) = 0;
  virtual bool Pick(const float origin[3], const float direction[3], uint64_t* entity, float hit[3], float far[3],
                    float normal[3], int selectionMode) = 0;
  // True when a creation failed.
  virtual bool CreateEntityBuffers(RenderEntity& entity) = 0;
  virtual void RebuildManagers() = 0;
  virtual void CheckViewButtonPos() = 0;
  virtual void ChangeViewButtons() = 0;
  virtual bool IsViewButtonShown() = 0;
  // Null (or no records) with count 0 switches clipping off.
  virtual void SetClipPlanes(const RenderClipPlaneRecord* records, int count) = 0;
  virtual bool IsClipping() = 0;
  virtual void GetAreaMinMax(float minimum[3], float maximum[3]) = 0;
  virtual bool BeginVideo(const char* path) = 0;
  virtual void EndVideo() = 0;
  virtual bool VideoOutput(bool flyTo) = 0;

  // ---- The window base ----
  void SetHost(RenderWindowHost* host) { m_host = host; }
  RenderWindowHost* Host() const { return m_host; }
  Database* Document() const { return m_document; }
  RenderProperty* Property() const { return m_property; }

  // The frame finished creating the window: Render draws from now on.
  void SetReady(bool ready) { m_ready = ready; }
  bool IsReady() const { return m_ready; }
  bool IsSimplifiedNow() const { return m_simplifiedNow; }
  bool IsClosing() const { return m_closing; }

  // Queues one redraw (WM_USER) unless one is queued.
  void PostRedraw();
  // Asks the frame to close this window (once).
  void RequestClose();
  // starting: the navigating flag := navigating, simplified-now := allowed;
  // ending: both off and one full-quality redraw.
  void SetSimpleDrawing(bool starting, bool navigating);
  void SetSimplifiedAllowed(bool allowed) { m_simplifiedAllowed = allowed; }
  // The ray through a client point (render coordinates).
  void GetClickedVector(RenderPoint point, float origin[3], float direction[3]) const;
  void UpdateStatusXYZ();
  void StopAnimation();

  // Input, called by the host.
  bool HandleKey(int virtualKey, int64_t lParam);
  bool HandleMouseWheel(int delta, int x, int y, bool shift, bool ctrl);
  void OnLButtonDown(uint32_t flags, RenderPoint point);
  void OnRButtonDown(uint32_t flags, RenderPoint point);
  void OnMButtonDown(uint32_t flags, RenderPoint point);
  void OnButtonUp(int mode);
  void OnMouseMove(uint32_t flags, RenderPoint point);
  void OnTimer(int id);
  void OnCaptureChanged();
  // WM_USER: the queued redraw.
  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;

  bool SetMode(int mode, bool timerDriven);
  bool EndMode(int mode, bool keepVideo = false);
  bool BeginDrag(int mode, bool timerDriven, RenderPoint point);
  int Mode() const { return m_mode; }
  void UpdateCursor();
  void UpdateStatusText();
  void SetGuideText(const std::string& text) { m_guideText = text; }

 protected:
  RenderWindowHost* m_host = nullptr;
  Database* m_document = nullptr;
  RenderProperty* m_property = nullptr;
  bool m_ready = false;
  bool m_simplifiedNow = false;
  bool m_navigating = false;
  bool m_simplifiedAllowed = false;
  bool m_closing = false;
  bool m_redrawPosted = false;
  bool m_videoMode = false;
  int m_mode = kNavIdle;
  bool m_timerDriven = false;
  int m_shift = 0;
  int m_ctrl = 0;
  RenderPoint m_dragStart;
  RenderPoint m_dragCurrent;
  float m_animationTime = 0;
  float m_pausedTime = 0;
  uint64_t m_lastTickMs = 0;
  std::string m_guideText;
  int m_drawingNumber = 0;
  // @@navigation: members the navigation adds go here
};
