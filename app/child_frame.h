#pragma once
// The child frame of a drawing window: its 3D face (the 3D window with its
// control bar, saved-views panel and panel slider) and the relays between
// the 3D window, the running commands, the shading data and the 2D view.
// The frame is plain C++: the real windows are the window system's, reached
// through ChildFrameHost (the Qt MDI sub-window in the program, a recorder
// in tests). The 2D face is the 2D view (ChildFrameView) with the screen
// tab sheet, the tab slider, the two scroll bars and the size grip; the
// frame lays them out and relays between them and the view.
//
// Messages the frame handles (wParam the code, lParam the data):
//   0x401 screen tab sheet (codes 0-7), 0x402 tab slider drags,
//   0x412 panel slider drags, 0x413 render requests (codes 0-18),
//   0x414 render control (codes 0-16), 0x417 / 0x418 view buttons,
//   0x419 clipping query, WM_COMMAND 31057-31069 (the 3D face's commands),
//   the window commands 31016-31040 and 31071, WM_CLOSE (the host closes
//   the frame unless the view is still drawing).
//
// UI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_messages.h"

class CNARODoc;
class CRenderWnd;
struct CommandState;
class Database;
class LayoutData;
class ZoomData;
class RenderProperty;
struct RenderClipPlaneRecord;

// Message numbers of the frame.
constexpr uint32_t kMsgTabSheet = 0x401;
constexpr uint32_t kMsgTabSlider = 0x402;
constexpr uint32_t kMsgPanelSlider = 0x412;
constexpr uint32_t kMsgRenderRequest = kWmRenderRequest;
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

// Window commands of the frame.
constexpr uint32_t kCmdNextWindow = 31016;
constexpr uint32_t kCmdPreviousWindow = 31017;
constexpr uint32_t kCmdCloseWindow = 31037;
constexpr uint32_t kCmdMaximiseWindow = 31038;
constexpr uint32_t kCmdRestoreWindow = 31039;
constexpr uint32_t kCmdMinimiseWindow = 31040;
constexpr uint32_t kCmdPrintRenderView = 31071;
constexpr uint32_t kCmdNewWindow = 57648;
// Commands the frame gives its 2D view.
constexpr uint32_t kViewCmdShowScreen = 30817;
constexpr uint32_t kViewCmdActivated = 30826;
constexpr uint32_t kViewCmdDeactivated = 30827;
constexpr uint32_t kViewCmdEndCommand = 31112;
constexpr uint32_t kViewCmdEscape = 31118;
constexpr uint32_t kViewCmdFilePrint = 57607;
constexpr uint32_t kViewCmdFileDirectPrint = 57608;
constexpr uint32_t kViewCmdFilePrintPreview = 57609;
// The system commands the window commands become.
constexpr int kScClose = 0xF060;
constexpr int kScMaximise = 0xF030;
constexpr int kScMinimise = 0xF020;
constexpr int kScRestore = 0xF120;
constexpr int kScNextWindow = 0xF040;
constexpr int kScPreviousWindow = 0xF050;
// Keys the frame looks at.
constexpr int kFrameKeyTab = 0x09;
constexpr int kFrameKeyEscape = 0x1B;
constexpr int kFrameKeyF6 = 0x75;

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
  virtual bool Send([[maybe_unused]] const std::string& request, [[maybe_unused]] const std::string& data) {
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

// A rectangle of the frame's client area.
struct FrameRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const FrameRect&) const = default;
};

// Where the bars of the 2D face go in a client rectangle: the horizontal
// scroll bar and the tab sheet share the bottom row (split by the tab
// slider at `ratio` of the width), the vertical scroll bar runs down the
// right edge; `view` is what remains for the 2D view. Bars that are not
// shown keep their rectangles (the split still says where they would be).
struct BarLayout {
  FrameRect horizontalScroll, verticalScroll, tabSheet, tabSlider, sizeGrip;
  int left = 0, top = 0, right = 0, bottom = 0;  // the rest, for the view
};
BarLayout CalcBarLayout(int left, int top, int right, int bottom, int a, bool scrollBarsShown, bool tabSheetShown,
                        double ratio);

// The read command of a dropped file by its name's extension (31501 "db"
// ... 31532 "pvb"; 31509 for any other).
uint32_t DropReadCommand(const std::string& fileName);

// Edge snapping of a frame that is moved or sized: the edges within
// `kSnapDistance` pixels of the MDI client's edges or of another child
// frame's edges jump to them.
constexpr int kSnapDistance = 10;
struct SnapRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const SnapRect&) const = default;
};
// The edges a sizing drag moves.
enum SnapEdges { kSnapLeft = 1, kSnapTop = 2, kSnapRight = 4, kSnapBottom = 8 };
// Snaps the given edges of `rect` (moving: all four, the rectangle keeps
// its size). `siblings` are the other child frames, those below this one
// in z-order first; `border` is the frame's non-client left width.
SnapRect SnapFrameRect(const SnapRect& rect, int edges, bool moving, const SnapRect& client,
                       const std::vector<SnapRect>& siblings, int border);

// The 2D view of the frame as the frame uses it (the drawing's 2D view
// implements it).
class ChildFrameView {
 public:
  virtual ~ChildFrameView() = default;
  // A command (with its data) given to the view now or through its queue.
  virtual int64_t SendCommand(uint32_t id, int64_t data) = 0;
  virtual void PostCommand(uint32_t id, int64_t data) = 0;
  // The screen tabs: rename the screen of a tab, move a tab, insert a
  // screen not yet in use beside a tab (`side` chooses the side), hide a
  // tab, the tab context menu at a screen point.
  virtual void RenameScreen(int tab, const std::string& name) = 0;
  virtual void MoveTab(int tab, int position) = 0;
  virtual void InsertScreen(int tab, int side) = 0;
  virtual void HideTab(int tab) = 0;
  virtual void TabMenu(int x, int y) = 0;
  // True while the view's canvas is drawing.
  virtual bool IsBusyDrawing() = 0;
  // The number of views of the view's document.
  virtual int DocumentViewCount() = 0;
  // The file the document's next read command reads.
  virtual void SetPendingReadPath(const std::string& path) = 0;
  // The frame closes: the document remembers the screen the view shows.
  virtual void FrameClosing() {}
  // The screen the view shows and its zoom, for a stored window layout;
  // false when the view shows no screen.
  virtual bool GetScreenZoom([[maybe_unused]] int* screen, [[maybe_unused]] ZoomData* zoom) { return false; }
  // A stored window layout's screen and zoom: the zoom becomes the
  // screen's remembered zoom, the screen is shown (its tab selected) and,
  // with `redraw`, drawn again. A screen out of 1..63 changes nothing.
  virtual void ApplyScreenZoom([[maybe_unused]] int screen, [[maybe_unused]] const ZoomData& zoom,
                               [[maybe_unused]] bool redraw) {}
};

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
  virtual void ReleaseRenderWindow([[maybe_unused]] CRenderWnd& window) {}

  // The outside windows of the 3D face. A host may leave any out (false:
  // the frame works without it).
  enum Part {
    kRenderArea,
    kControlBar,
    kViewPanel,
    kPanelSlider,
    kSizeGrip,
    k2DFace,
    // The bars of the 2D face and the view's own rectangle.
    kHorizontalScroll,
    kVerticalScroll,
    kTabSheet,
    kTabSlider,
    kView,
    kPartCount
  };
  virtual bool CreatePart([[maybe_unused]] Part part) { return false; }
  virtual void DestroyPart([[maybe_unused]] Part part) {}
  virtual void MovePart([[maybe_unused]] Part part, [[maybe_unused]] int x, [[maybe_unused]] int y,
                        [[maybe_unused]] int width, [[maybe_unused]] int height) {}
  virtual void ShowPart([[maybe_unused]] Part part, [[maybe_unused]] bool show) {}
  // The inverted guide line of a panel-slider drag at x (drawn or erased).
  virtual void GuideLine([[maybe_unused]] int x, [[maybe_unused]] bool draw) {}

  virtual void StartTimer([[maybe_unused]] int id, [[maybe_unused]] int periodMs) {}
  virtual void StopTimer([[maybe_unused]] int id) {}
  // The frame asks to be closed (WM_CLOSE).
  virtual void CloseFrame() {}

  // The command's name for the message bar.
  virtual std::string CommandName([[maybe_unused]] int id) { return std::string(); }
  // The save dialog of screenshots, starting in `folder`; false when
  // cancelled.
  virtual bool RunScreenshotDialog([[maybe_unused]] const std::string& folder, [[maybe_unused]] std::string* path) {
    return false;
  }
  // The shading context menu at a screen point: the chosen item (1 shading
  // settings, 2 light, 3 mode numbers, 5 delete the shading data), 0 when
  // none. `full`: with items 3 and 5.
  virtual int RunShadingMenu([[maybe_unused]] int x, [[maybe_unused]] int y, [[maybe_unused]] bool full,
                             [[maybe_unused]] bool hasShadingData) {
    return 0;
  }
  // The layer list of the shading data; true when the user changed the
  // render property's layer flags.
  virtual bool RunLayerList() { return false; }
  // The mode numbers the shading data is made of (64 flags, bit 0 set:
  // hidden), edited in place; true on OK.
  virtual bool RunModeNumberMask([[maybe_unused]] uint8_t flags[64]) { return false; }
  // The view panel lists the drawing's saved views again.
  virtual void UpdateViewList() {}

  // The main frame's options: the 2D face without scroll bars, without
  // the tab sheet.
  virtual bool HideScrollBars() const { return false; }
  virtual bool HideTabSheet() const { return false; }
  // The name the tab sheet shows on a tab.
  virtual std::string TabName([[maybe_unused]] int tab) { return std::string(); }
  // The tab sheet takes the application's three tab colours and repaints.
  virtual void ApplyTabColours() {}
  virtual void FocusFrame() {}
  virtual void ActivateFrame() {}
  // A system command (SC_CLOSE, SC_MAXIMIZE ...) to the frame.
  virtual void SystemCommand([[maybe_unused]] int command) {}
  // The menu of dropped drawing files at the cursor: 1 open, 2 read, 0
  // cancelled.
  virtual int RunDropMenu() { return 0; }
  // Opens the file as a drawing of its own.
  virtual void OpenDocument([[maybe_unused]] const std::string& path) {}
  // The frame's non-client left width (the border snapping allows for).
  virtual int BorderWidth() const { return 4; }
  virtual bool IsMinimised() const { return false; }
  // A scroll bar of the 2D face: its range, position and page.
  virtual void SetScrollInfo([[maybe_unused]] Part bar, [[maybe_unused]] int minimum, [[maybe_unused]] int maximum,
                             [[maybe_unused]] int position, [[maybe_unused]] int page) {}
  // The frame's window rectangle in its MDI client's coordinates and the
  // client's size; false when the frame has no MDI client.
  virtual bool FrameRectInClient([[maybe_unused]] int* left, [[maybe_unused]] int* top, [[maybe_unused]] int* right,
                                 [[maybe_unused]] int* bottom, [[maybe_unused]] int* clientWidth,
                                 [[maybe_unused]] int* clientHeight) const {
    return false;
  }
  // Moves the frame's window to the rectangle of its MDI client.
  virtual void MoveFrame([[maybe_unused]] int left, [[maybe_unused]] int top, [[maybe_unused]] int right,
                         [[maybe_unused]] int bottom) {}
  // The tab sheet and the render control bar bring their command buttons
  // up to date (checked, enabled).
  virtual void UpdateCommandButtons() {}
};

class CNAROFrame : public Window {
 public:
  CNAROFrame(CNARODoc& document, ChildFrameHost& host);
  ~CNAROFrame() override;

  CNARODoc& Document() const { return m_document; }
  // The window's title: the drawing's, with the frame's number when the
  // drawing has several frames.
  std::string Title() const;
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
  // The view panel lists the drawing's saved views again.
  void UpdateViewList() { m_host.UpdateViewList(); }
  // The client area changed size.
  void OnSize();

  // The 2D face: the bars (false when one could not be made), the view
  // (not owned; null until there is one).
  bool CreateBars();
  bool OnCreateClient(ChildFrameView* view);
  void SetView(ChildFrameView* view) { m_view = view; }
  ChildFrameView* View() const { return m_view; }
  // Lays out the bars, the 3D face and the view.
  void RecalcLayout();
  // The options for scroll bars and tab sheet changed.
  void ApplyBarVisibility();
  const BarLayout& Bars() const { return m_bars; }
  double TabSplitRatio() const { return m_tabSplitRatio; }

  // The frame's stored window layout (app/window_layouts.h): its place as
  // fractions of the MDI client, maximised or not, and the screen and
  // zoom its view shows. GetLayout is false without an MDI client, without
  // a view or with a view on no screen. ApplyLayout restores a maximised or
  // minimised frame first unless the record is maximised, moves the frame
  // to the fractions of the client as it is now (a maximised record is
  // maximised instead: it fills the client), and hands the view the screen
  // and zoom (`redraw`: the view draws again).
  bool GetLayout(LayoutData* record) const;
  void ApplyLayout(const LayoutData& record, bool redraw);
  // True when the frame shows that drawing.
  bool HoldsDocumentOf(const Database& db) const;
  bool IsMinimised() const { return m_host.IsMinimised(); }
  // The idle step's update of the tab sheet's and control bar's buttons.
  void UpdateCommandButtons() { m_host.UpdateCommandButtons(); }

  // The view's extents and the part of them it shows set both scroll bars.
  void SetScrollRanges(int left, int top, int right, int bottom, int visibleLeft, int visibleTop, int visibleRight,
                       int visibleBottom);
  // The menu state of a frame command (preset enabled, unchecked); false
  // for an id that is not the frame's. `indeterminate` (may be null): the
  // 3D window's item when the drawing has no shading data.
  bool UpdateCommand(uint32_t id, CommandState& state, bool* indeterminate);

  // Files dropped on the frame.
  void OnDropFiles(const std::vector<std::string>& paths);

  // Input before it reaches the focused window; true when the frame
  // translated it. A key-down (Ctrl held), a wheel turn, and the time of
  // any other message (ends the wheel's simplified drawing after 1000 ms).
  bool PreTranslateKeyDown(int virtualKey, int64_t lParam, bool ctrl);
  bool PreTranslateWheel(uint32_t time, int delta, int x, int y, bool shift, bool ctrl);
  void PreTranslateOther(uint32_t time);
  uint32_t LastWheelTime() const { return m_lastWheelTime; }
  // A wheel turn that reached the frame itself; false: default handling.
  bool OnMouseWheel(int delta, int x, int y, bool shift, bool ctrl);

  // The frame became the active child frame, or stopped being it.
  void OnMdiActivate(bool active);
  // The frame is being moved (all edges) or sized (`edges`): the proposed
  // rectangle is snapped in place. `shift`: no snapping.
  void OnMoving(SnapRect* rect, const SnapRect& client, const std::vector<SnapRect>& siblings, bool shift);
  void OnSizing(int edges, SnapRect* rect, const SnapRect& client, const std::vector<SnapRect>& siblings, bool shift);
  void OnExitSizeMove();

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
  int64_t OnTabSheet(uint64_t code, int64_t data);
  int64_t OnTabSlider(uint64_t code, int64_t x);
  void OnClose();
  void ReadDroppedFile(const std::string& path);
  void MoveBars();

  CNARODoc& m_document;
  ChildFrameHost& m_host;
  std::unique_ptr<RenderProperty> m_property;
  std::unique_ptr<RenderCameraRecord> m_pendingCamera;
  // A render request posted the command that opens the 3D window and it
  // has not run yet: further requests must not post it again, or the
  // second toggle would close the window the first opened.
  bool m_bOpenPosted = false;
  std::unique_ptr<CRenderWnd> m_renderWnd;
  bool m_controlBar = false;
  bool m_viewPanel = false;
  bool m_panelSlider = false;
  double m_panelSplitRatio = 0.15;
  int m_panelDragX = -1;
  ChildFrameView* m_view = nullptr;
  bool m_bars2D = false;
  double m_tabSplitRatio = 0.75;
  BarLayout m_bars;
  SnapRect m_snapOffset;
  uint32_t m_lastWheelTime = 0;
};
