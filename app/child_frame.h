#pragma once
// The child frame of a drawing window: its 3D face (the 3D window with its
// control bar, saved-views panel and panel slider) and the relays between
// the 3D window, the running commands, the shading data and the 2D view.
// The frame is plain C++: the real windows are the window system's, reached
// through ChildFrameHost (the Qt MDI sub-window in the program, a recorder
// in tests). The 2D face is not built yet: the frame only hides and shows
// it through the host.
//
// Messages the frame handles (wParam the code, lParam the data):
//   0x412 panel slider drags, 0x413 render requests (codes 0-18),
//   0x414 render control (codes 0-16), 0x417 / 0x418 view buttons,
//   0x419 clipping query, WM_COMMAND 31057-31069 (the 3D face's commands),
//   WM_CLOSE (the host closes the frame).
//
// UI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/window_messages.h"

class CNARODoc;
class CRenderWnd;
class Database;
class RenderProperty;
struct RenderClipPlaneRecord;

// Message numbers of the frame.
constexpr uint32_t kMsgPanelSlider = 0x412;
constexpr uint32_t kMsgRenderRequest = 0x413;
constexpr uint32_t kMsgRenderControl = 0x414;
constexpr uint32_t kMsgChangeViewButtons = 0x417;
constexpr uint32_t kMsgIsViewButtonShown = 0x418;
constexpr uint32_t kMsgIsClipping = 0x419;

// Frame commands of the 3D face.
constexpr uint32_t kCmdToggleRenderWindow = 31057;
constexpr uint32_t kCmdDestroyRenderWindow = 31058;
constexpr uint32_t kCmdRecreateShading = 31059;
constexpr uint32_t kCmdRedrawRenderWindow = 31061;
constexpr uint32_t kCmdShadingSettings = 31065;
constexpr uint32_t kCmdScreenshotClipboard = 31067;
constexpr uint32_t kCmdScreenshotFile = 31068;
constexpr uint32_t kCmdShadingLayerList = 31069;

// The control id of the 3D window in its frame, the frame's idle timer.
constexpr int kRenderWindowId = 7;
constexpr int kFrameIdleTimer = 1579;

// The camera record that commands exchange with the frame (render request
// codes 4 and 5). The eye is kept as the camera keeps it (z negated); the
// target is a model point (z up).
struct RenderCameraRecord {
  float eye[3] = {};
  float target[3] = {};
  float elevation = 0;  // radians
  float direction = 0;  // radians
  float targetDistance = 0;
};

// The clip planes of render request code 16 (null data switches clipping
// off).
struct RenderClipPlaneList {
  const RenderClipPlaneRecord* records = nullptr;
  int count = 0;
};

// The link with the 2D application through its shared process data: the
// base-point request goes out, the answer comes back. The default answers
// that the 2D application is not there.
class SharedProcessData {
 public:
  virtual ~SharedProcessData() = default;
  // Opens the shared data; false when the 2D application does not run.
  virtual bool Create() { return false; }
  // Sends a request with its data; false when it did not reach the 2D
  // application.
  virtual bool Send(const std::string& request, const std::string& data) {
    (void)request, (void)data;
    return false;
  }
  // The answer to the last request.
  virtual std::string GetData() { return std::string(); }
};
// The link in use (the default one unless another was set; not owned).
SharedProcessData& CurrentSharedProcessData();
void SetSharedProcessData(SharedProcessData* link);

// The answer to a base-point request.
struct BasePointAnswer {
  enum Kind { kPoint, kError };
  Kind kind = kError;
  double x = 0, y = 0, z = 0;
  std::string error;  // the 2D application's text after "ERROR:" (CP932); empty when unreadable
};
// "BASE:x,y,z" gives the point; anything holding "ERROR:" the text after
// it; anything else (no "BASE:" with three readable numbers) an error
// without text.
BasePointAnswer ParseBasePointAnswer(const std::string& answer);

// A screenshot request of the render control bar: "path" (the window's
// size, reported on the message bar), "path>w,h" (that size, no report) or
// "path>w" (the window's size, no report).
struct ScreenshotRequest {
  std::string path;
  int width = 0;
  int height = 0;
  bool report = true;
};
ScreenshotRequest ParseScreenshotRequest(const char* text);

// What the frame asks of the window system.
class ChildFrameHost {
 public:
  virtual ~ChildFrameHost() = default;
  // The frame's client rectangle in pixels.
  virtual void ClientRect(int* left, int* top, int* right, int* bottom) const = 0;
  // The height of a horizontal bar (a scroll bar's).
  virtual int BarThickness() const { return 17; }
  virtual int HorizontalDpi() const { return 96; }
  virtual bool IsMaximised() const { return false; }

  // Makes the 3D window of the drawing with the real window that shows it
  // (its RenderWindowHost set; the frame then calls Create); null when the
  // window system cannot.
  virtual std::unique_ptr<CRenderWnd> MakeRenderWindow(Database& db, RenderProperty& property) = 0;
  // The real window of the 3D window goes; the object goes right after.
  virtual void ReleaseRenderWindow(CRenderWnd& window) { (void)window; }

  // The outside windows of the 3D face. A host may leave any out (false:
  // the frame works without it).
  enum Part { kRenderArea, kControlBar, kViewPanel, kPanelSlider, kSizeGrip, k2DFace };
  virtual bool CreatePart(Part part) {
    (void)part;
    return false;
  }
  virtual void DestroyPart(Part part) { (void)part; }
  virtual void MovePart(Part part, int x, int y, int width, int height) {
    (void)part, (void)x, (void)y, (void)width, (void)height;
  }
  virtual void ShowPart(Part part, bool show) { (void)part, (void)show; }
  // The inverted guide line of a panel-slider drag at x (drawn or erased).
  virtual void GuideLine(int x, bool draw) { (void)x, (void)draw; }

  virtual void StartTimer(int id, int periodMs) { (void)id, (void)periodMs; }
  virtual void StopTimer(int id) { (void)id; }
  // The frame asks to be closed (WM_CLOSE).
  virtual void CloseFrame() {}

  // The command's name for the message bar.
  virtual std::string CommandName(int id) {
    (void)id;
    return std::string();
  }
  // The save dialog of screenshots, starting in `folder`; false when
  // cancelled.
  virtual bool RunScreenshotDialog(const std::string& folder, std::string* path) {
    (void)folder, (void)path;
    return false;
  }
  // The shading context menu at a screen point: the chosen item (1 shading
  // settings, 2 light, 3 mode numbers, 5 delete the shading data), 0 when
  // none. `full`: with items 3 and 5.
  virtual int RunShadingMenu(int x, int y, bool full, bool hasShadingData) {
    (void)x, (void)y, (void)full, (void)hasShadingData;
    return 0;
  }
  // The layer list of the shading data; true when the user changed the
  // render property's layer flags.
  virtual bool RunLayerList() { return false; }
  // The view panel lists the drawing's saved views again.
  virtual void UpdateViewList() {}
};

class CNAROFrame : public Window {
 public:
  CNAROFrame(CNARODoc& document, ChildFrameHost& host);
  ~CNAROFrame() override;

  CNARODoc& Document() const { return m_document; }
  RenderProperty& GetRenderProperty() { return *m_property; }
  CRenderWnd* GetRenderWindow() const { return m_renderWnd.get(); }
  bool HasRenderWindow() const { return m_renderWnd != nullptr; }
  bool HasPendingCamera() const { return m_pendingCamera != nullptr; }
  double PanelSplitRatio() const { return m_panelSplitRatio; }

  // The 3D face: made (false when it could not be, or the shading build
  // failed or was cancelled: the caller destroys the half-built face) and
  // destroyed.
  bool CreateRenderWindow();
  void DestroyRenderWindow();
  void ShowRenderMode(bool on);
  // Lays out the 3D face for bars of thickness a.
  void LayoutRenderArea(int a);
  void ShowViewPanel();
  // The client area changed size.
  void OnSize();

  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;

 private:
  int64_t OnPanelSlider(uint64_t code, int64_t x);
  int64_t OnRenderRequest(uint64_t code, int64_t data);
  int64_t OnRenderControl(uint64_t code, int64_t data);
  bool OnCommand(uint32_t id);
  void ToggleRenderWindow();
  void RecreateShading();
  void ApplyCamera(const RenderCameraRecord& camera);
  void ShadingMenu(int x, int y);
  void LayerList();
  bool Screenshot(uint32_t command);
  void SetDataMaskBits(bool shown);
  int64_t BasePoint(int show, int fly);
  int64_t OnKeyframeRequest(uint64_t code, void* data);
  int64_t OnKeyframeControl(uint64_t code, int64_t data);
  void FlyToBasePoint(double x, double y);
  bool HasPart(ChildFrameHost::Part part) const;

  CNARODoc& m_document;
  ChildFrameHost& m_host;
  std::unique_ptr<RenderProperty> m_property;
  std::unique_ptr<RenderCameraRecord> m_pendingCamera;
  std::unique_ptr<CRenderWnd> m_renderWnd;
  bool m_controlBar = false;
  bool m_viewPanel = false;
  bool m_panelSlider = false;
  double m_panelSplitRatio = 0.15;
  int m_panelDragX = -1;
};
