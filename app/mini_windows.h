#pragma once
// The floating mini windows of a drawing: the zoom window (kind 1, an
// enlarged part of one screen), the full window (kind 2, the whole paper of
// one screen as an overview) and the clip window (kind 3, the drawing's
// model seen along a chosen direction, with a control bar). Each holds one
// more 2D view (CNAROView of that kind) of the same drawing; a drawing has
// at most one window of each kind, and opening a kind that is open only
// hands the window the new screen and rectangle.
//
// Plain C++: the window itself is the window system's (MiniFrameWindow,
// made by the maker the program installs); this file holds what does not
// depend on it: captions, the remembered positions in the Smp2 store, the
// size limit, the slots of a drawing and the host of a mini window's view.
// UI thread only.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/naro_view.h"

class CNARODoc;
class MainFrameIdleQueue;

// A window rectangle in screen pixels.
struct MiniFrameRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// The screen a mini window shows and the drawing rectangle on it.
struct MiniWindowParams {
  int screen = 0;
  double left = 0, top = 0, right = 0, bottom = 0;
};

// The caption of a kind (CP932): "ズームウィンドウ", "全体ウィンドウ",
// "クリップウィンドウ"; empty for other kinds.
const char* MiniFrameCaption(int kind);
// The place of a kind when none is remembered, on a screen of cx by cy
// pixels: the full window the top quarter of the rightmost quarter, the
// others (cx/3, cx/4)-((cx/3)*2, (cy/4)*3) (the top a quarter of the width).
MiniFrameRect DefaultMiniFrameRect(int kind, int cx, int cy);
// The remembered place of a kind (Smp2 integers "ZoomFrame*", "FullFrame*",
// "ClipFrame*" Left, Top, Right, Bottom; other kinds use the zoom
// window's): used when all four keys exist and its centre lies on the
// screen (0, 0)-(cx, cy), else the default.
MiniFrameRect LoadMiniFrameRect(int kind, int cx, int cy);
void SaveMiniFrameRect(int kind, const MiniFrameRect& rect);
// The largest size of a kind: the screen, halved both ways for the full
// window.
void MiniFrameLargestSize(int kind, int cx, int cy, int* width, int* height);
// A rectangle being dragged at `side` (the sizing edge: 1 left, 2 right, 3
// top, 4 top left, 5 top right, 6 bottom, 7 bottom left, 8 bottom right)
// limited to the largest size: cut at the side being dragged, so that the
// opposite edge stays.
void LimitMiniFrameSizing(int kind, int side, int cx, int cy, MiniFrameRect* rect);

// The window system's mini frame as the drawing sees it.
class MiniFrameWindow {
 public:
  virtual ~MiniFrameWindow() = default;
  // The new screen and rectangle: kept, and view command 30834 posted to
  // the view, which takes them over.
  virtual void SetParams(const MiniWindowParams& params) = 0;
  virtual MiniWindowParams GetParams() const = 0;
  // The clip window's control bar shows the direction; others ignore it.
  virtual void SetClipDirection([[maybe_unused]] int direction) {}
  // While its view's canvas is in the middle of drawing.
  virtual bool IsRedrawing() = 0;
  virtual void ShowWindow(bool show) = 0;
  // The view of the window; null when it has none.
  virtual CNAROView* View() = 0;
};

// Makes the window system's mini frame of the kind for the drawing, shown
// without taking the focus; null when it could not be made (no window
// system, or its view could not be made). Installed by the program; none
// makes nothing.
using MiniFrameMaker =
    std::function<std::unique_ptr<MiniFrameWindow>(CNARODoc& document, int kind, const MiniWindowParams& params)>;
void SetMiniFrameMaker(MiniFrameMaker maker);

// A drawing's mini windows, one slot per kind. The windows go with the
// slots (the drawing's windows go before the drawing).
class MiniWindowSlots {
 public:
  explicit MiniWindowSlots(CNARODoc& document) : m_document(document) {}
  ~MiniWindowSlots();
  MiniWindowSlots(const MiniWindowSlots&) = delete;
  MiniWindowSlots& operator=(const MiniWindowSlots&) = delete;

  // Opens the kind's window on the screen and rectangle, or hands the open
  // one the new ones (it keeps its place). The zoom window opens only on a
  // screen 1..63; the clip window's bar shows the direction. True when the
  // window is open afterwards.
  bool OpenZoomWindow(const MiniWindowParams& params);
  bool OpenFullWindow(const MiniWindowParams& params);
  bool OpenClipWindow(int direction, const MiniWindowParams& params);
  // The drawing's stored zoom and clip settings (Database::GetViewSettingsA,
  // B). No setting stored (an empty rectangle): the zoom window opens
  // nothing, the clip window opens on `fallback` (the screen and paper of
  // the view that asks) with the stored direction.
  bool OpenZoomWindowFromSettings();
  bool OpenClipWindowFromSettings(const MiniWindowParams& fallback);

  MiniFrameWindow* Window(int kind) const;
  int OpenCount() const;
  // A window whose view navigates.
  bool AnyNavigating() const;
  // Shows or hides every open window (with the drawing's child frames).
  void ShowAll(bool show);
  // The window of the kind goes (the user closed it, or the drawing's last
  // child frame closes).
  void Destroy(int kind);
  // The drawing's last child frame closes: every window goes, in the order
  // zoom, full, clip; one that is redrawing stays, with the warning, and
  // the answer is false (those before it are gone).
  bool CloseForLastFrame();

 private:
  bool Open(int kind, int direction, const MiniWindowParams& params);

  CNARODoc& m_document;
  std::unique_ptr<MiniFrameWindow> m_windows[3];
};

// The warning of a mini window asked to close while it redraws.
void WarnMiniFrameRedrawing();

// The host of a mini window's view: the main frame's idle queue delivers
// its start commands, the frame hands it the screen and rectangle, the
// window system its device, mouse capture, timers, cursor and popups.
class MiniFrameViewHost : public WindowHandlersViewHost {
 public:
  // `queue` and `mainFrame` may be null (no main frame).
  MiniFrameViewHost(MainFrameIdleQueue* queue, Window* mainFrame) : m_queue(queue), m_mainFrame(mainFrame) {}
  Window* MainFrame() override { return m_mainFrame; }
  void QueuePostedMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) override;

  // The window device and the screen size in pixels (not owned); without a
  // device the canvas stays unattached.
  void SetCanvasWindow(WindowDevice* device, int screenWidth, int screenHeight) {
    m_device = device;
    m_screenWidth = screenWidth;
    m_screenHeight = screenHeight;
  }
  bool AttachCanvas(WinCanvasR& canvas, int bitmapWidth, int bitmapHeight) override;
  void ScreenSize(int* width, int* height) override;

  // The frame's screen and rectangle, and its caption.
  void SetParamsSource(std::function<MiniWindowParams()> params, std::function<void(const std::string&)> caption) {
    m_params = std::move(params);
    m_caption = std::move(caption);
  }
  bool MiniFrameParams(int* screen, double rect[4]) override;
  void SetMiniFrameCaption(const std::string& caption) override {
    if (m_caption) m_caption(caption);
  }

 private:
  MainFrameIdleQueue* m_queue;
  Window* m_mainFrame;
  WindowDevice* m_device = nullptr;
  int m_screenWidth = 0, m_screenHeight = 0;
  std::function<MiniWindowParams()> m_params;
  std::function<void(const std::string&)> m_caption;
};
