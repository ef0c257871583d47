/*
 * Keeps up to three floating windows for a drawing and works out where they may sit. Each open
 * request ends in MiniWindowSlots::Open, which has the installed maker build a window or passes
 * new parameters to the one in the slot, so a maker must be set before the first open. Destroy
 * closes a single window and empties its slot. MiniFrameViewHost hands a window's view its screen,
 * rectangle, canvas and message queue. The placement functions need no window, only numbers and
 * the Smp2 settings.
 */
#include "app/mini_windows.h"

#include <algorithm>

#include "app/idle_queue.h"
#include "app/naro_doc.h"
#include "document/database.h"
#include "document/view_registry.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

// One maker serves all drawings. As a function-local static it is constructed on first use, so it
// can be installed even during static initialisation.
MiniFrameMaker& MiniWindowsMaker() {
  static MiniFrameMaker maker;
  return maker;
}

// The Smp2 keys of a kind's place.
struct MiniWindowsKeys {
  const char* left;
  const char* top;
  const char* right;
  const char* bottom;
};
MiniWindowsKeys MiniWindowsKeysOf(int kind) {
  if (kind == kViewFullWindow) return {"FullFrameLeft", "FullFrameTop", "FullFrameRight", "FullFrameBottom"};
  if (kind == kViewClipWindow) return {"ClipFrameLeft", "ClipFrameTop", "ClipFrameRight", "ClipFrameBottom"};
  return {"ZoomFrameLeft", "ZoomFrameTop", "ZoomFrameRight", "ZoomFrameBottom"};
}

// Only four zeros count as "no setting"; a rectangle such as (5, 5)-(5, 5) has no area but still
// passes.
bool MiniWindowsHasRect(const MiniWindowParams& p) {
  return p.left != 0 || p.top != 0 || p.right != 0 || p.bottom != 0;
}

}  // namespace

const char* MiniFrameCaption(int kind) {
  switch (kind) {
    case kViewZoomWindow:
      return Jp("ズームウィンドウ");
    case kViewFullWindow:
      return Jp("全体ウィンドウ");
    case kViewClipWindow:
      return Jp("クリップウィンドウ");
    default:
      return "";
  }
}

MiniFrameRect DefaultMiniFrameRect(int kind, int cx, int cy) {
  // Divides before multiplying, so the fraction is dropped first. On 1600 by 900 this gives (1200,
  // 0)-(1599, 225).
  if (kind == kViewFullWindow) return MiniFrameRect{(cx / 4) * 3, 0, cx - 1, cy / 4};
  return MiniFrameRect{cx / 3, cx / 4, (cx / 3) * 2, (cy / 4) * 3};
}

MiniFrameRect LoadMiniFrameRect(int kind, int cx, int cy) {
  const MiniFrameRect fallback = DefaultMiniFrameRect(kind, cx, cy);
  const MiniWindowsKeys keys = MiniWindowsKeysOf(kind);
  MiniFrameRect stored;
  if (!GetSmp2Int(keys.left, stored.left) || !GetSmp2Int(keys.top, stored.top) ||
      !GetSmp2Int(keys.right, stored.right) || !GetSmp2Int(keys.bottom, stored.bottom))
    return fallback;
  // A place from another screen (a smaller resolution since) is not used.
  const int x = (stored.left + stored.right) / 2, y = (stored.top + stored.bottom) / 2;
  // Testing the centre lets a window hang partly off the screen and still be restored. On a 1920
  // pixel wide screen, left 1700 and right 2100 give 1900 and are kept; left 1800 and right 2100
  // give 1950 and fall back to the default.
  if (x < 0 || y < 0 || x >= cx || y >= cy) return fallback;
  return stored;
}

// Stores the rectangle unchecked; LoadMiniFrameRect judges it against the screen in use when it is
// read.
void SaveMiniFrameRect(int kind, const MiniFrameRect& rect) {
  const MiniWindowsKeys keys = MiniWindowsKeysOf(kind);
  SetSmp2Int(keys.left, rect.left);
  SetSmp2Int(keys.top, rect.top);
  SetSmp2Int(keys.right, rect.right);
  SetSmp2Int(keys.bottom, rect.bottom);
}

void MiniFrameLargestSize(int kind, int cx, int cy, int* width, int* height) {
  *width = kind == kViewFullWindow ? cx / 2 : cx;
  *height = kind == kViewFullWindow ? cy / 2 : cy;
}

void LimitMiniFrameSizing(int kind, int side, int cx, int cy, MiniFrameRect* rect) {
  int width = 0, height = 0;
  MiniFrameLargestSize(kind, cx, cy, &width, &height);
  if (rect->right - rect->left > width) {
    // These are the sides that move the right edge. With a limit of 800 and a rectangle from 100
    // to 1000, side 2 pulls right back to 900, while side 1 pushes left up to 200.
    if (side == 2 || side == 5 || side == 8)
      rect->right = rect->left + width;
    else
      rect->left = rect->right - width;
  }
  if (rect->bottom - rect->top > height) {
    if (side == 6 || side == 7 || side == 8)
      rect->bottom = rect->top + height;
    else
      rect->top = rect->bottom - height;
  }
}

// Affects later opens only; windows already made stay as they are. An empty maker makes opening a
// new window fail.
void SetMiniFrameMaker(MiniFrameMaker maker) { MiniWindowsMaker() = std::move(maker); }

void WarnMiniFrameRedrawing() {
  (void)MBWarningO(Jp("閉じる"), Jp("再描画中です。\n再描画終了後に閉じてください。"));  // only OK
}

MiniWindowSlots::~MiniWindowSlots() {
  // Empties the slots while the array is still alive, so a window that asks the slots as it goes
  // finds a valid object. Unlike CloseForLastFrame, this does not wait for a redraw.
  for (auto& window : m_windows) window.reset();
}

// The kind must be 1 to 3, since it indexes the slots unchecked.
bool MiniWindowSlots::Open(int kind, int direction, const MiniWindowParams& params) {
  std::unique_ptr<MiniFrameWindow>& slot = m_windows[kind - 1];
  if (!slot) {
    if (!MiniWindowsMaker()) return false;
    slot = MiniWindowsMaker()(m_document, kind, params);
    // The slot stays empty after a failure, so the next open tries the maker again.
    if (!slot) return false;
  } else {
    slot->SetParams(params);
  }
  // The maker is not given the direction, so it is set here for a new window as well as for a
  // reused one.
  if (kind == kViewClipWindow) slot->SetClipDirection(direction);
  return true;
}

bool MiniWindowSlots::OpenZoomWindow(const MiniWindowParams& params) {
  if (params.screen < 1 || params.screen > 63) return false;
  return Open(kViewZoomWindow, 0, params);
}

bool MiniWindowSlots::OpenFullWindow(const MiniWindowParams& params) { return Open(kViewFullWindow, 0, params); }

bool MiniWindowSlots::OpenClipWindow(int direction, const MiniWindowParams& params) {
  return Open(kViewClipWindow, direction, params);
}

bool MiniWindowSlots::OpenZoomWindowFromSettings() {
  MiniWindowParams p;
  int64_t c = 0, d = 0;
  int32_t screen = 0;
  // The last two values arrive as 64-bit integers, hence the temporaries before they go into the
  // double fields.
  m_document.GetDatabase().Views().GetViewSettingsA(&screen, &p.left, &p.top, &c, &d);
  p.screen = screen;
  p.right = static_cast<double>(c);
  p.bottom = static_cast<double>(d);
  if (!MiniWindowsHasRect(p)) return false;
  return OpenZoomWindow(p);
}

bool MiniWindowSlots::OpenClipWindowFromSettings(const MiniWindowParams& fallback) {
  MiniWindowParams p;
  int64_t c = 0, d = 0;
  int32_t direction = 0, screen = 0;
  m_document.GetDatabase().Views().GetViewSettingsB(&direction, &screen, &p.left, &p.top, &c, &d);
  p.screen = screen;
  p.right = static_cast<double>(c);
  p.bottom = static_cast<double>(d);
  // Nothing ever stores the setting: a window on an empty rectangle would
  // show nothing to turn.
  if (!MiniWindowsHasRect(p)) p = fallback;
  return OpenClipWindow(direction, p);
}

MiniFrameWindow* MiniWindowSlots::Window(int kind) const {
  // Kinds outside 1 to 3 answer null here, the same as an empty slot.
  if (kind < 1 || kind > 3) return nullptr;
  return m_windows[kind - 1].get();
}

int MiniWindowSlots::OpenCount() const {
  return static_cast<int>(std::count_if(std::begin(m_windows), std::end(m_windows), [](const auto& w) { return !!w; }));
}

bool MiniWindowSlots::AnyNavigating() const {
  for (const auto& window : m_windows) {
    CNAROView* view = window ? window->View() : nullptr;
    if (view && view->NavigationMode() != kNavigationNone) return true;
  }
  return false;
}

void MiniWindowSlots::ShowAll(bool show) {
  for (const auto& window : m_windows)
    if (window) window->ShowWindow(show);
}

void MiniWindowSlots::Destroy(int kind) {
  if (kind < 1 || kind > 3) return;
  // Out of its slot first: the window's going may ask the slots again.
  std::unique_ptr<MiniFrameWindow> going = std::move(m_windows[kind - 1]);
  going.reset();
}

bool MiniWindowSlots::CloseForLastFrame() {
  // Counts through the kind constants, so they must stay consecutive from zoom to clip.
  for (int kind = kViewZoomWindow; kind <= kViewClipWindow; ++kind) {
    MiniFrameWindow* window = Window(kind);
    if (!window) continue;
    if (window->IsRedrawing()) {
      WarnMiniFrameRedrawing();
      return false;
    }
    Destroy(kind);
  }
  return true;
}

void MiniFrameViewHost::QueuePostedMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
  // Without a queue the message is dropped.
  if (m_queue) m_queue->QueuePostedMessage(window, message, wParam, lParam);
}

bool MiniFrameViewHost::AttachCanvas(WinCanvasR& canvas, int bitmapWidth, int bitmapHeight) {
  // Having no device is not a failure: the answer is true and the canvas is left untouched.
  if (!m_device) return true;
  int32_t clientWidth = 0, clientHeight = 0;
  m_device->ClientSize(&clientWidth, &clientHeight);
  return canvas.Attach(canvas.m_pWindow, m_device, kCanvasRedrawId, kCanvasQueuedRedrawId, kCanvasRefreshId,
                       bitmapWidth, bitmapHeight, clientWidth, clientHeight, 1);
}

void MiniFrameViewHost::ScreenSize(int* width, int* height) {
  // Both sizes must be positive; otherwise the base class supplies the screen size.
  if (m_screenWidth > 0 && m_screenHeight > 0) {
    *width = m_screenWidth;
    *height = m_screenHeight;
    return;
  }
  NaroViewHost::ScreenSize(width, height);
}

bool MiniFrameViewHost::MiniFrameParams(int* screen, double rect[4]) {
  if (!m_params) return false;
  // Asks the source once, so the screen and rectangle belong together. Without a source the
  // outputs are left unwritten.
  const MiniWindowParams p = m_params();
  *screen = p.screen;
  rect[0] = p.left;
  rect[1] = p.top;
  rect[2] = p.right;
  rect[3] = p.bottom;
  return true;
}
