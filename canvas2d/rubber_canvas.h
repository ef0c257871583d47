#pragma once
// The window canvas that shows rubber bands (document/rubber.h) over the
// drawing's image.
//
// XOR rubbers are drawn straight onto the window with an exclusive-or pen:
// a second draw takes them off, so the window always holds the image with
// each visible XOR rubber on it once. Whatever paints the window from the
// bitmap (a flush, a pass) takes them off first or draws them again after.
//
// Bitmap rubbers are drawn into the rubber bitmap: a screen-sized frame
// that first receives what the window would show, then the rubbers, and is
// copied to the window in one transfer. A change of a bitmap rubber posts
// a refresh (at most one pending); the view answers it with a rubber pass,
// which composes the whole frame again. A pass whose bitmap rubbers count
// more elements than the limit ("CPUPower" 2: Ini "RubberMaxCountM",
// default 10; else "RubberMaxCountH", default 500) hands waiting messages
// on between elements, so that the program stays responsive; a pass run
// by one of them (or a refresh posted meanwhile) supersedes the outer one,
// which then stops drawing and does not copy its frame.
//
// Coordinates: the canvas draws in bitmap pixels; client pixel = bitmap
// pixel - scroll origin, which the window and rubber contexts' viewport
// origin applies while rubbers are drawn on them.
//
// UI thread only; re-entered only through the messages a slow pass hands
// on. This header names no Qt type.
#include <cstdint>
#include <memory>
#include <vector>

#include "canvas2d/win_canvas.h"

class BaseRubber;

// The Ini keys of the element limit of a rubber pass.
constexpr const char* kCpuPowerKey = "CPUPower";
constexpr const char* kRubberMaxCountMKey = "RubberMaxCountM";
constexpr const char* kRubberMaxCountHKey = "RubberMaxCountH";
constexpr int kRubberMaxCountMDefault = 10;
constexpr int kRubberMaxCountHDefault = 500;

// The element limit of a rubber pass: "CPUPower" (0 when missing) 2 takes
// "RubberMaxCountM" (default 10), any other "RubberMaxCountH" (default
// 500).
int GetRubberMaxCount();

class WinCanvasR : public WinCanvas {
 public:
  WinCanvasR();
  // Leaves the canvas list of each of its rubbers (they are not deleted:
  // their creators own them).
  ~WinCanvasR() override;

  // The rubber list, kept in step with each rubber's canvas list. Adding
  // null or a listed rubber does nothing; removing an absent one likewise.
  void AddRubber(BaseRubber* rubber) override;
  void RemoveRubber(BaseRubber* rubber) override;
  // Shows the other canvas's rubbers too (a new view of the drawing).
  void CopyRubbersFrom(const WinCanvasR& other);
  const std::vector<BaseRubber*>& Rubbers() const { return m_rubbers; }
  bool HasRubbers() const { return !m_rubbers.empty(); }

  // The rubbers' drawing: an entity in the style given (0 leaves the
  // entity's own) onto the window with the exclusive-or pen (always 0), or
  // into the rubber bitmap of the pass (1: abandoned, the pass was
  // superseded or has no rubber bitmap).
  int DrawEntityXor(Index* entity, int colour, int linePattern, int penWidth, int flags) override;
  int DrawEntityToRubberBitmap(Index* entity, int colour, int linePattern, int penWidth, int flags) override;
  // Around an XOR drawing: the canvas draws on the XOR target (or the
  // window) with the exclusive-or pen, bitmap pixels landing on the
  // window, and goes back to what it drew on before.
  void BeginXorDraw();
  void EndXorDraw();

  // One rubber pass onto `dc` (null: the window): the frame of the bitmap
  // rubbers, or the image alone, then the XOR rubbers on it.
  void RefreshRubbers(DeviceContext* dc);
  // Paints the window (`dc`, null: the window's own) from the bitmap and
  // draws the visible XOR rubbers on it; bitmap rubbers are left out.
  void RepaintWithRubbers(DeviceContext* dc);
  // What the view's paint does: a pass, or while the canvas is busy (a
  // drawing or a pass runs) the image with the XOR rubbers and a refresh
  // for later.
  void PaintView(DeviceContext* dc);
  bool IsBusy() const { return m_nRefCount > 0 || m_bPassRunning != 0; }
  // Takes the XOR rubbers off the window around the flush (not during a
  // live zoom preview, which shows no rubbers).
  void FlushRect(const DeviceRect& rect) override;
  // Posts the refresh id only when none is pending (and only with a view
  // to post it to).
  void PostRefresh() override;
  // The answer of a slow pass's drawing to "go on?": hands waiting
  // messages on; 1 when the pass is superseded or the program is to end.
  // 0 at once when the pass is not slow.
  int PumpRubberMessages();

  // The frame of a pass: made screen-sized with what the window shows;
  // false (after the failure message) when it cannot be made. Closing
  // copies it to `dc` unless the pass was superseded.
  bool OpenRubberBitmap(DeviceContext* dc);
  void CloseRubberBitmap(DeviceContext* dc);

  // The screen size the rubber bitmap is made at (0: the system's screen);
  // never smaller than the client area.
  int32_t m_nScreenWidth = 0;
  int32_t m_nScreenHeight = 0;

  std::unique_ptr<DeviceBitmap> m_pRubberBitmap;
  DeviceBitmap* m_pPrevObject = nullptr;
  std::unique_ptr<DeviceContext> m_pRubberDC;  // only during a pass
  DeviceContext* m_pXorTargetDC = nullptr;     // null: the window's
  DeviceContext* m_pXorDC = nullptr;           // the XOR drawing's
  DeviceContext* m_pKeptDC = nullptr;          // detached meanwhile
  DevicePoint m_keptViewportOrigin;
  RasterOp m_nKeptRasterMode = RasterOp::kCopyPen;
  std::vector<BaseRubber*> m_rubbers;  // not owned
  int32_t m_bRefreshPosted = 0;        // posted, no pass started since
  int32_t m_bIdle = 1;                 // no pass running (set when one ends)
  int32_t m_bPassRunning = 0;
  int32_t m_bSlow = 0;  // the pass pumps messages

 private:
  // True when a newer pass finished or a refresh is pending.
  bool Superseded() const { return m_bIdle != 0 || m_bRefreshPosted != 0; }
  // Draws each visible XOR rubber once (showing or taking it off).
  void DrawXorRubbers();
  // Swaps the canvas onto `dc` for a rubber drawing; `kept` receives the
  // context it held (null: none, the drawing was prepared). False (the
  // canvas as it was) when `dc` cannot take it.
  bool SwitchTo(DeviceContext* dc, DeviceContext** kept);
  void SwitchBack(DeviceContext* kept);

  bool m_bXorFetched = false;  // the XOR context is the window's, fetched
  DeviceRect m_keptDirty;
  int32_t m_nKeptDirtyCount = 0;
};
