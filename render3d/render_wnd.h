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
#include <vector>

#include "document/pick_target.h"
#include "platform/window_messages.h"

class Database;
struct RenderEntity;
class RenderProperty;
class RenderViewProperty;
struct RenderClipPlaneRecord;
class RenderWindowHost;
class ShadingWindow;
class CRenderWnd;
struct RenderKeyframeData;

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

// @@device: the view-button panel that sits on a 3D window (the host's; a
// window without one has no view buttons).
class RenderViewButtons {
 public:
  virtual ~RenderViewButtons() = default;
  virtual void CheckPosition() {}
  virtual void ChangeDisplay() {}
  // True while the panel is hidden.
  virtual bool IsHidden() const { return false; }
  virtual void Activate([[maybe_unused]] bool active) {}
};
class GpuPresentTarget;
// @@end device

// @@frame: one line of the overlays drawn over the shown picture (the
// centre mark and the drag meter): |length| pixels from (x, y) in client
// pixels, to the right (horizontal) or downwards when the length is
// positive, to the left or upwards when it is negative.
struct RenderOverlayLine {
  int x = 0;
  int y = 0;
  bool horizontal = false;
  int length = 0;
  uint32_t rgb = 0;  // 0x00BBGGRR
  bool operator==(const RenderOverlayLine&) const = default;
};
// @@end frame

// @@navigation: what lies under the pointer when the wheel turns.
enum class RenderWheelTarget {
  kNothing,       // no window of the program
  kRenderWindow,  // a 3D window (`window`; null: the asking one)
  kView2D,        // a 2D view of a drawing
  kEdit,          // an edit control
};
struct RenderWheelHit {
  RenderWheelTarget kind = RenderWheelTarget::kRenderWindow;
  CRenderWnd* window = nullptr;
  // The pointer in the client pixels of that 3D window.
  RenderPoint client;
};

// A running command that takes clicks in the 3D view: the drawing's pick
// target (document/pick_target.h), one per drawing at most, set while the
// command accepts them. Points and directions are in model coordinates
// (z up).
using RenderPickReceiver = DrawingPickTarget;
// The drawing's receiver (null: none), kept in the drawing itself. The
// command clears it before it goes. A null drawing has none.
void SetRenderPickReceiver(Database* db, RenderPickReceiver* receiver);
RenderPickReceiver* GetRenderPickReceiver(const Database* db);
// The cursor number of a navigation state (186..205; Ctrl gives the
// double-speed form, 9 higher, except for the plain arrow 186).
int RenderCursorNumber(int mode, bool timerDriven, int navigationType, bool shift, bool ctrl, bool fixedCheck);
// @@end navigation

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
  virtual void StartTimer([[maybe_unused]] int id, [[maybe_unused]] int periodMs) {}
  virtual void StopTimer([[maybe_unused]] int id) {}
  // The key state now (virtual-key codes of the system: Shift 0x10, Ctrl
  // 0x11, Alt 0x12, Page Up 0x21, Page Down 0x22, arrows 0x25..0x28).
  virtual bool IsKeyDown([[maybe_unused]] int virtualKey) const { return false; }
  // The core library's cursor number (186..205).
  virtual void SetCursor([[maybe_unused]] int number) {}
  // Status bar: command field, text field, the XYZ field and the argument
  // field (program texts, CP932).
  virtual void SetStatusCommand([[maybe_unused]] const std::string& text) {}
  virtual void SetStatusText([[maybe_unused]] const std::string& text) {}
  virtual void SetStatusXYZ([[maybe_unused]] double x, [[maybe_unused]] double y, [[maybe_unused]] double z,
                            [[maybe_unused]] const std::string& argument) {}
  // The frame that holds the window (messages 0x413 ... go there); null
  // without one.
  virtual Window* ParentFrame() { return nullptr; }
  // @@navigation: the wheel's target under the pointer (x, y as the host
  // gave them to HandleMouseWheel); by default this 3D window at (x, y).
  virtual RenderWheelHit WheelTargetAt(int x, int y) {
    RenderWheelHit hit;
    hit.client = {x, y};
    return hit;
  }
  // Sends the wheel to the edit control under the pointer: its answer.
  virtual bool ForwardWheelToEdit([[maybe_unused]] int delta, [[maybe_unused]] int x, [[maybe_unused]] int y) {
    return false;
  }
  // Posts a message to the program's main window.
  virtual void PostToMainWindow([[maybe_unused]] uint32_t message, [[maybe_unused]] uint64_t wParam,
                                [[maybe_unused]] int64_t lParam) {}
  // Moves the pointer to a client point of the window.
  virtual void MovePointer([[maybe_unused]] RenderPoint client) {}
  // @@end navigation
  // @@device: what the renderer asks of the window.
  // Where the swap chain shows its pictures (null: the window could not be
  // made; the renderer then fails to create).
  virtual GpuPresentTarget* PresentTarget() { return nullptr; }
  // The window is covered and nothing was shown: present again a little
  // later (a timer of the host that then calls CRenderWnd::Repaint); the
  // renderer never waits for the window itself.
  virtual void RetryPresentLater() {}
  // The view-button panel of the window (null: none).
  virtual std::unique_ptr<RenderViewButtons> MakeViewButtons([[maybe_unused]] Window* parent) { return nullptr; }
  // True when the window's parent is a dialog.
  virtual bool IsInDialog() const { return false; }
  // The save dialog of a video file ("*.avi"), starting in `folder`: false
  // when cancelled.
  virtual bool RunVideoFileDialog([[maybe_unused]] const std::string& folder, [[maybe_unused]] std::string* path) {
    return false;
  }
  // @@end device
  // @@frame: the overlay lines to draw over the picture until the next
  // call (every shown frame hands its list, empty when there is none).
  virtual void DrawOverlayLines([[maybe_unused]] const std::vector<RenderOverlayLine>& lines) {}
  // @@end frame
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
  // Plays the render property's animation key frames (flyTo: the long
  // first stretch of a fly-to passes in 2 seconds); a running animation
  // starts again from its beginning. A video asked for is opened first
  // (VideoOutput); when that is refused the animation ends at its first
  // tick. True when it plays.
  bool PlayAnimation(bool flyTo);
  // Pauses a running animation (a video stays open) or resumes it.
  void ToggleAnimation();
  // The animation clock (seconds from the first key frame).
  float AnimationTime() const { return m_animationTime; }
  // Where the view panel shows the animation: the index of the key frame
  // being approached, the number of key frames once it ended or was
  // refused, 0 after a stop.
  int AnimationPosition() const { return m_animationPosition; }
  // The view presets: 1 from above, 2 from below, 3 looking toward +x, 4
  // toward -x, 5 toward +y, 6 toward -y, all at the target distance from
  // the point looked at; 7 the home view, 8 and higher stored key frame
  // #(preset - 8). With Shift held the camera flies there.
  void SetViewDirection(int preset);
  static bool IsAtPresetDirection(int preset, float direction, float elevation);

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

  // The render property's copies: 1550 layer flag bytes, 32 view words,
  // the target distance of the camera (the drawing's shading speed).
  void GetLayerFlags(uint8_t flags[1550]) const;
  void SetLayerFlags(const uint8_t flags[1550]);
  void SetViewParams(const int32_t params[32]);
  void SetTargetDistance(float distance);

  // Shift or Ctrl went down or up (the host calls this before its own
  // handling of the key): resamples them during a drag and swaps the timed
  // right drag for an immediate one while Shift is held.
  void PreTranslateModifier(int virtualKey, bool down);
  // The view panel (messages 0x8BD ... go there); null without one.
  void SetViewPanel(Window* panel) { m_viewPanel = panel; }
  // Stores the camera as a key frame of the drawing (with a thumbnail of
  // the current picture): at the front for the home view, else behind it.
  void InsertKeyframe(const RenderKeyframeData& keyframe, bool atFront);
  // Stored key frame #index (an index outside the list gives #0); `out`
  // is left as it is when the list is empty. The first is the home view.
  void GetKeyframe(RenderKeyframeData* out, int index) const;
  void GetFirstKeyframe(RenderKeyframeData* out) const { GetKeyframe(out, 0); }
  // Appends the thumbnail file of every stored key frame whose file still
  // exists; the number of stored key frames.
  int GetKeyframeFiles(std::vector<std::string>* files) const;
  // The first view of the render property, once: the camera at the
  // elevation sees the whole shading area (later calls do nothing).
  void InitViewOnce(float elevation);
  // Double-clicks while nothing runs: the left one levels the camera (with
  // plan navigation it starts the plan view again), the right one turns it
  // to the nearest multiple of 45 degrees; both move there in a short
  // transition.
  void OnLButtonDblClk(uint32_t flags, RenderPoint point);
  void OnRButtonDblClk(uint32_t flags, RenderPoint point);
  // Measures the target distance along the view ray: the distance to the
  // nearest hit, or with `atLeast` to the hit's far side and at least 4000.
  // False when nothing is hit (the distance is kept).
  bool MeasureTargetDistance(bool atLeast);
  // Turns the camera to look along the ray through a client point; with
  // End held the camera instead slides across its view until the point
  // under the pointer (picked, else the one at the target distance) lies
  // on its view axis.
  void CenterOnPointer(RenderPoint point);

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
  // Registered with the drawing's window list for the window's lifetime.
  std::unique_ptr<ShadingWindow> m_shadingLink;
  Window* m_viewPanel = nullptr;
  // Video frame interval (seconds) and the animation flags.
  float m_frameInterval = 0;
  bool m_videoRefused = false;
  bool m_flyTo = false;
  int m_animationPosition = 0;
  // Seconds since the last tick (advances the tick clock); in video mode -1
  // until a frame interval passed, then exactly one interval.
  float ElapsedSeconds();
  // The wheel over this window (client point).
  bool WheelHere(int delta, RenderPoint client, bool shift, bool ctrl);
  void TimerDrag();
  void TimerKeys();
  void AnimationTick();
  // Runs a short transition through `keyframes` (from the camera as it was).
  void PlayTransition(const std::vector<RenderKeyframeData>& keyframes);
};

// A camera direction turned to the nearest multiple of 45 degrees (halves
// away from zero), radians.
float RoundViewDirection(float direction);
