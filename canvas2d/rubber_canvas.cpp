#include "canvas2d/rubber_canvas.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <string>

#include "document/database.h"
#include "document/rubber.h"
#include "document/view_registry.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/window_messages.h"

namespace {

// The failure kind of the rubber frame's messages.
constexpr int kRubberFailureKind = 30;

void ReportRubberFailure(const char* what) {
  const std::string text = std::string(Jp(what)) + Jp("メモリーもしくはリソースが不足しています。\r\n") +
                           Jp("アプリケーションを終了して再起動を行って下さい。");
  FailMsg(text.c_str(), kRubberFailureKind, 0);
}

// The system's screen size, or nothing (0) without a screen.
void SystemScreenSize(int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    *width = screen->size().width();
    *height = screen->size().height();
  }
}

bool PumpStop(void* context) {
  const auto* canvas = static_cast<const WinCanvasR*>(context);
  return canvas->m_bIdle != 0 || canvas->m_bRefreshPosted != 0;
}

}  // namespace

int GetRubberMaxCount() {
  int power = 0;
  (void)GetIniInt(kCpuPowerKey, power);  // missing: 0
  int limit = 0;
  if (power == 2) {
    limit = kRubberMaxCountMDefault;
    (void)GetIniInt(kRubberMaxCountMKey, limit);  // missing: the default
  } else {
    limit = kRubberMaxCountHDefault;
    (void)GetIniInt(kRubberMaxCountHKey, limit);  // likewise
  }
  return limit;
}

WinCanvasR::WinCanvasR() = default;

WinCanvasR::~WinCanvasR() {
  // The rubbers outlive their canvases: each forgets this one.
  while (!m_rubbers.empty()) RemoveRubber(m_rubbers.back());
  if (m_pRubberDC) {
    (void)m_pRubberDC->SelectBitmap(m_pPrevObject);  // the bitmap goes first
    m_pRubberDC.reset();
  }
}

// --- the rubber list ---

void WinCanvasR::AddRubber(BaseRubber* rubber) {
  if (!rubber || std::find(m_rubbers.begin(), m_rubbers.end(), rubber) != m_rubbers.end()) return;
  m_rubbers.push_back(rubber);
  rubber->AddCanvas(this);
}

void WinCanvasR::RemoveRubber(BaseRubber* rubber) {
  const auto it = std::find(m_rubbers.begin(), m_rubbers.end(), rubber);
  if (it == m_rubbers.end()) return;
  m_rubbers.erase(it);
  rubber->RemoveCanvas(this);
}

void WinCanvasR::CopyRubbersFrom(const WinCanvasR& other) {
  if (&other == this) return;
  for (BaseRubber* rubber : std::vector<BaseRubber*>(other.m_rubbers)) AddRubber(rubber);
}

// --- drawing the rubbers ---

bool WinCanvasR::SwitchTo(DeviceContext* dc, DeviceContext** kept) {
  m_keptDirty = m_dirty;
  m_nKeptDirtyCount = m_nDirtyCount;
  *kept = DetachDC();
  if (!AttachDC(dc)) {
    SwitchBack(*kept);
    return false;
  }
  if (!*kept) {
    // Between drawings: the rubber is a drawing of its own.
    SelectStyleTables();
    PrepareDrawing();
  }
  return true;
}

void WinCanvasR::SwitchBack(DeviceContext* kept) {
  (void)DetachDC();  // the rubber's context, or none after a failed switch
  if (kept) {
    (void)AttachDC(kept);  // it held the canvas before, so it takes it again
    // The interrupted drawing keeps what it has still to flush.
    m_dirty = m_keptDirty;
    m_nDirtyCount = m_nKeptDirtyCount;
  }
}

void WinCanvasR::BeginXorDraw() {
  m_bXorFetched = false;
  m_pXorDC = m_pXorTargetDC;
  if (!m_pXorDC && m_pWindow && m_pDevice) {
    m_pXorDC = m_pDevice->GetWindowContext();
    m_bXorFetched = m_pXorDC != nullptr;
  }
  if (!m_pXorDC) return;
  m_keptViewportOrigin = m_pXorDC->SetViewportOrigin(DevicePoint{-m_nScrollX, -m_nScrollY});
  m_nKeptRasterMode = m_pXorDC->SetRasterOp(RasterOp::kXorPen);
  if (!SwitchTo(m_pXorDC, &m_pKeptDC)) {
    EndXorDraw();
    return;
  }
  m_bAccumulateDirty = 0;
}

void WinCanvasR::EndXorDraw() {
  if (!m_pXorDC) return;
  if (m_pDC == m_pXorDC) SwitchBack(m_pKeptDC);
  m_pKeptDC = nullptr;
  (void)m_pXorDC->SetViewportOrigin(m_keptViewportOrigin);
  (void)m_pXorDC->SetRasterOp(m_nKeptRasterMode);
  if (m_bXorFetched) m_pDevice->ReleaseWindowContext(m_pXorDC);
  m_bXorFetched = false;
  m_bAccumulateDirty = 1;
  m_pXorDC = nullptr;
}

int WinCanvasR::DrawEntityXor(Index* entity, int colour, int linePattern, int penWidth, int flags) {
  BeginXorDraw();
  // A pseudo-entity keeps no display overrides: it is never drawn again as
  // itself.
  if (m_pXorDC && m_pDC == m_pXorDC)
    DrawEntity(entity, nullptr, colour, linePattern, penWidth, flags | kPassKeepOverrides);
  EndXorDraw();
  return 0;
}

int WinCanvasR::DrawEntityToRubberBitmap(Index* entity, int colour, int linePattern, int penWidth, int flags) {
  if (PumpRubberMessages()) return 1;
  if (!m_pRubberDC) return 1;
  const int32_t accumulate = m_bAccumulateDirty;
  m_bAccumulateDirty = 0;
  DeviceContext* kept = nullptr;
  if (SwitchTo(m_pRubberDC.get(), &kept)) {
    DrawEntity(entity, nullptr, colour, linePattern, penWidth, flags | kPassKeepOverrides);
    SwitchBack(kept);
  }
  m_bAccumulateDirty = accumulate;
  return 0;
}

void WinCanvasR::DrawXorRubbers() {
  // By index: a rubber's drawing reaches no code that changes the list,
  // but a shorter list must not be read past its end.
  for (size_t i = 0; i < m_rubbers.size(); ++i) {
    BaseRubber* rubber = m_rubbers[i];
    if (rubber->IsVisible() && rubber->IsXorMode()) (void)rubber->Draw(this);  // XOR draws are never abandoned
  }
}

// --- passes ---

void WinCanvasR::RefreshRubbers(DeviceContext* given) {
  m_bRefreshPosted = 0;
  m_bIdle = 0;
  m_bPassRunning = 1;
  m_bSlow = 0;
  const size_t count = m_rubbers.size();
  int elements = 0;
  const bool preview = !m_pDatabase || m_pDatabase->Views().LimitRubber() != 0;
  if (preview) {
    for (size_t i = 0; i < count; ++i) {
      const BaseRubber* rubber = m_rubbers[i];
      if (rubber->IsVisible() && !rubber->IsXorMode()) elements += rubber->ElementCount();
    }
    if (elements > GetRubberMaxCount()) m_bSlow = 1;
    // Superseded before it drew: the newer pass or refresh shows the frame.
    if (PumpRubberMessages()) return;
  }
  DeviceContext* dc = given;
  bool fetched = false;
  if (!dc && m_pWindow && m_pDevice) {
    dc = m_pDevice->GetWindowContext();
    fetched = dc != nullptr;
  }
  if (!dc) {
    // Nothing to show it on: the pass ends at once.
    m_bIdle = 1;
    m_bPassRunning = 0;
    return;
  }
  bool aborted = false;
  if (elements > 0 && OpenRubberBitmap(dc)) {
    // The list may shrink while messages are handed on.
    for (size_t i = 0; i < count && i < m_rubbers.size(); ++i) {
      BaseRubber* rubber = m_rubbers[i];
      if (!rubber->IsVisible() || rubber->IsXorMode()) continue;
      if (rubber->Draw(this) == 1) {
        aborted = true;
        break;
      }
    }
    CloseRubberBitmap(dc);
  } else {
    PaintWindow(dc);
  }
  if (!aborted) {
    m_pXorTargetDC = dc;
    DrawXorRubbers();
    m_pXorTargetDC = nullptr;
  }
  if (fetched) m_pDevice->ReleaseWindowContext(dc);
  m_bIdle = 1;
  m_bPassRunning = 0;
}

void WinCanvasR::RepaintWithRubbers(DeviceContext* given) {
  DeviceContext* dc = given;
  bool fetched = false;
  if (!dc && m_pWindow && m_pDevice) {
    dc = m_pDevice->GetWindowContext();
    fetched = dc != nullptr;
  }
  if (!dc) return;
  PaintWindow(dc);
  DeviceContext* const previousTarget = m_pXorTargetDC;
  m_pXorTargetDC = dc;
  DrawXorRubbers();
  m_pXorTargetDC = previousTarget;
  if (fetched) m_pDevice->ReleaseWindowContext(dc);
}

void WinCanvasR::PaintView(DeviceContext* dc) {
  if (IsBusy()) {
    RepaintWithRubbers(dc);
    PostRefresh();
  } else {
    RefreshRubbers(dc);
  }
}

void WinCanvasR::FlushRect(const DeviceRect& rect) {
  if (!m_stretchSource.IsEmpty()) {
    WinCanvas::FlushRect(rect);
    return;
  }
  DrawXorRubbers();  // off the window
  WinCanvas::FlushRect(rect);
  DrawXorRubbers();  // and on again, over the new pixels
}

void WinCanvasR::PostRefresh() {
  // A canvas without a view posts nothing, and so has nothing pending.
  if (m_bRefreshPosted || !m_pWindow || m_nRefreshId == 0) return;
  WinCanvas::PostRefresh();
  m_bRefreshPosted = 1;
}

int WinCanvasR::PumpRubberMessages() {
  if (!m_bSlow) return 0;
  if (Superseded()) return 1;
  MessageQueuePump* pump = CurrentMessageQueuePump();
  if (!pump) return 0;  // nothing waits
  const PumpOutcome outcome = pump->PumpPending(&PumpStop, this);
  // A quit stays pending for the event loop, which ends the program.
  if (outcome.quit) return 1;
  return Superseded() ? 1 : 0;
}

// --- the rubber frame ---

bool WinCanvasR::OpenRubberBitmap(DeviceContext* dc) {
  if (m_pRubberDC) {
    // An outer pass's frame, still open: the window shows what it has so
    // far, and this pass composes the frame again in it.
    (void)m_pRubberDC->SetViewportOrigin(DevicePoint{0, 0});  // set again below
    (void)dc->BitBlt(0, 0, m_nClientWidth, m_nClientHeight, m_pRubberDC.get(), 0, 0,
                     BlitOp::kSrcCopy);  // a copy that cannot be made leaves the window as it was
  } else {
    int32_t width = m_nScreenWidth, height = m_nScreenHeight;
    if (width <= 0 || height <= 0) SystemScreenSize(&width, &height);
    // A window larger than the screen still gets its whole frame.
    width = std::max(width, m_nClientWidth);
    height = std::max(height, m_nClientHeight);
    m_pRubberBitmap = dc->CreateBitmap(width, height);
    if (!m_pRubberBitmap) {
      ReportRubberFailure("ラバー用ビットマップの作成に失敗しました。\r\n");
      return false;
    }
    m_pRubberDC = dc->CreateCompatibleContext();
    if (!m_pRubberDC) {
      m_pRubberBitmap.reset();
      ReportRubberFailure("ラバー用デバイスコンテキストの作成に失敗しました。\r\n");
      return false;
    }
    m_pPrevObject = m_pRubberDC->SelectBitmap(m_pRubberBitmap.get());
  }
  (void)m_pRubberDC->SetViewportOrigin(DevicePoint{0, 0});
  PaintWindow(m_pRubberDC.get());
  (void)m_pRubberDC->SetViewportOrigin(DevicePoint{-m_nScrollX, -m_nScrollY});
  return true;
}

void WinCanvasR::CloseRubberBitmap(DeviceContext* dc) {
  if (!m_pRubberDC) return;
  if (!m_bIdle && !m_bRefreshPosted) {
    (void)m_pRubberDC->SetViewportOrigin(DevicePoint{0, 0});
    (void)dc->BitBlt(0, 0, m_nClientWidth, m_nClientHeight, m_pRubberDC.get(), 0, 0, BlitOp::kSrcCopy);
  }
  (void)m_pRubberDC->SelectBitmap(m_pPrevObject);
  m_pPrevObject = nullptr;
  m_pRubberBitmap.reset();
  m_pRubberDC.reset();
}
