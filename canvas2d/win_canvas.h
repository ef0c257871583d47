#pragma once
// The screen canvas of a 2D view. Its bitmap is larger than the view's
// window: the window shows the part of it that starts at the scroll origin
// and has the client size. Drawing always goes into the bitmap; the window
// is brought up to date by painting the visible part (white where the view
// reaches past the bitmap) or by flushing changed rectangles. Drawing
// passes nest (BeginDraw counts); redraws are asked for by posting the
// canvas's command ids to the view, never done inside the code that changed
// the drawing; markers are small pixel crosses drawn over the image and
// taken off again by restoring the pixels under them.
//
// The view transform: the canvas maps drawing coordinates to bitmap pixels
// (canvas2d/canvas.h); client pixel = bitmap pixel - scroll origin. 63 zoom
// slots (ZoomData, document/screen_tables.h) keep one saved view per screen
// (slot n - 1 for screen n).
//
// What the drawing reads of it is its ViewCanvas part (document/
// view_canvas.h). UI thread only.
#include <cstdint>
#include <vector>

#include "canvas2d/bitmap_canvas.h"
#include "document/screen_tables.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"

class Window;

// One marker of a window canvas.
struct WCArgPointData {
  int32_t kind = 0;  // 0 upright cross, 1 diagonal cross
  int32_t screen = 0;
  int32_t colour = 0;  // 300 and above use entry 0
  int32_t pixelX = 0;  // computed when last drawn
  int32_t pixelY = 0;
  double x = 0;
  double y = 0;
  int32_t centre = -1;  // colours saved from under it, -1: nothing saved
  int32_t saved[5][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}};
};

// Number of zoom slots (screens 1..63).
constexpr int kZoomSlotCount = 63;

// Alignment modes of the fits and placements: horizontally and vertically
// centre, left/right, bottom/top, or none (9, 10 and any other value).
constexpr int kAlignCentre = 0;
constexpr int kAlignLeftCentre = 1;
constexpr int kAlignRightCentre = 2;
constexpr int kAlignCentreBottom = 3;
constexpr int kAlignCentreTop = 4;
constexpr int kAlignLeftBottom = 5;
constexpr int kAlignLeftTop = 6;
constexpr int kAlignRightBottom = 7;
constexpr int kAlignRightTop = 8;
constexpr int kAlignNone = 9;

class WinCanvas : public BitmapCanvas {
 public:
  WinCanvas();
  ~WinCanvas() override;

  // Takes the view window (posting) and its device (drawing), the three
  // ids, a bitmap of that size, the client size and the screen.
  bool Attach(Window* view, WindowDevice* device, int redrawId, int queuedId, int refreshId, int bitmapWidth,
              int bitmapHeight, int clientWidth, int clientHeight, int screen);

  void Repaint() override;
  void FlushRect(const DeviceRect& rect) override;
  bool BeginDraw(DeviceContext* dc) override;
  void EndDraw() override;
  int BeginDrawOnWindow() override;
  virtual void PaintWindow(DeviceContext* dc);
  void PostRedraw() override;
  // Queues the view key for the next RedrawLoop and posts the
  // queued-redraw id.
  virtual void PostQueuedRedraw(uint64_t key);
  void PostRefresh() override;
  // The style tables a drawing of this canvas uses: the program's, or the
  // canvas's print-pen copies (each drawing pass takes them anew).
  void SelectStyleTables();

  // Redraws: the whole image of the canvas's screen, and the views whose
  // keys are queued (the last queued first, each once per pass). Both end
  // with PostRefresh. A redraw is interruptible unless m_bUninterruptible
  // or the program's IsNotInterruptDraw says otherwise: it then pumps the
  // window system's queue between entities and ends early when the canvas
  // is stopped. An uninterruptible one collects no progress (one repaint
  // at its end) and the queued one disables the main window meanwhile.
  // 1 when every drawing ran to its end, 0 when one was stopped.
  int RedrawImage();
  int RedrawLoop();
  bool IsRedrawInterruptible() const;

  // Markers.
  int AddMarker(int kind, int colour, int screen, double x, double y) override;
  int RemoveMarkers(int n) override;
  void HideMarkers(int hide);
  bool CopyMarkersFrom(const WinCanvas& other);
  void ShowMarker(WCArgPointData& marker);
  void EraseMarker(WCArgPointData& marker);

  // A client pixel in drawing coordinates, into the point of an input
  // unit (x, y, z = 0, the screen, a zero flag).
  void ScreenToModel(int clientX, int clientY, double* x, double* y) const;
  void ClientToDrawing(int x, int y, double* dx, double* dy) const override { ScreenToModel(x, y, dx, dy); }
  bool IsViewInsideBitmap() const;
  void SetMarginRect(int margin);

  // Zoom slots and the view transform.
  void GetZoom(ZoomData* data) const;
  void SaveZoomSlot(int i);
  void SetZoomSlot(int i, const ZoomData& data);
  bool IsZoomSlotSet(int i) const;
  bool ApplyZoom(const ZoomData& data);
  void RestoreZoomSlot(int i);
  void PlaceView(int mode);
  bool ClampScrollOrigin();
  bool Resize(int width, int height, int mode);
  bool FitAll();
  bool FitPaperToWindow();
  bool ZoomToRect(double x1, double y1, double x2, double y2);
  bool ZoomOutToRect(double x1, double y1, double x2, double y2);
  int ScaleAt(double factor);
  void Recentre();
  int ScrollBy(double fx, double fy);

  // Posts WM_COMMAND with the id to the view window (nothing without a
  // view or for id 0).
  void PostCommand(int32_t id) const;

  int32_t m_nRefCount = 0;
  std::vector<WCArgPointData*> m_markers;  // owned
  std::vector<uint64_t> m_pendingKeys;
  int32_t m_bMarkersShown = 1;
  int32_t m_bPrintPens = 1;
  int32_t m_bUninterruptible = 0;
  int32_t m_bRepaintFirst = 1;
  // While not empty, painting stretches this bitmap rectangle over the
  // whole window and flushes do nothing (the live zoom preview).
  DeviceRect m_stretchSource;
  // A client rectangle left out of flushes until the next paint.
  DeviceRect m_excluded;
  WindowDevice* m_pDevice = nullptr;
  int32_t m_nScrollX = 0;
  int32_t m_nScrollY = 0;
  int32_t m_nClientWidth = 0;
  int32_t m_nClientHeight = 0;
  int32_t m_nRedrawId = 0;
  int32_t m_nQueuedRedrawId = 0;
  int32_t m_nRefreshId = 0;
  ZoomData m_zoomSlots[kZoomSlotCount];
  // The canvas's own style tables of the print-pen style.
  ColorPalette m_printPalette;
  LinePattern m_printLinePattern;
  PenWidth m_printPenWidth;
};
