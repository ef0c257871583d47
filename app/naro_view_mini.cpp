// The view's side of the mini windows: the commands that open them from a
// child frame's view, a mini window's view taking its frame's screen and
// rectangle, and the clip window's camera operations on copies of the
// record it shows.
#include <cmath>
#include <cstdio>

#include "app/clip_camera.h"
#include "app/mini_windows.h"
#include "app/naro_doc.h"
#include "app/naro_view.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/rubber.h"
#include "document/screen_tables.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "platform/text.h"

namespace {

// The whole paper of the screen as a mini window's rectangle: (0, paper
// height) to (paper width, 0).
MiniWindowParams NaroViewMiniPaper(const PaperData63& papers, int screen) {
  MiniWindowParams p;
  p.screen = screen;
  p.left = 0;
  p.top = papers.GetPaperSizeY(screen);
  p.right = papers.GetPaperSizeX(screen);
  p.bottom = 0;
  return p;
}

}  // namespace

bool CNAROView::MiniWindowCommand(uint32_t id) {
  Database& db = m_document.GetDatabase();
  const int screen = m_canvas.m_nScreen;
  switch (id) {
    case kCmdZoomWindowAtCursor: {
      if (m_kind != kViewChildFrame) return true;
      int x = 0, y = 0;
      const bool inside = m_host.CursorInView(&x, &y) && x >= 0 && y >= 0 && x < m_canvas.m_nClientWidth &&
                          y < m_canvas.m_nClientHeight;
      // Chosen from the menu the cursor is on the menu: the area about the
      // window's centre then.
      if (!inside) {
        x = (m_canvas.m_nClientWidth - 1) / 2;
        y = (m_canvas.m_nClientHeight - 1) / 2;
      }
      MiniWindowParams p;
      p.screen = screen;
      m_canvas.ScreenToModel(x - kZoomWindowHalfSide, y - kZoomWindowHalfSide, &p.left, &p.top);
      m_canvas.ScreenToModel(x + kZoomWindowHalfSide, y + kZoomWindowHalfSide, &p.right, &p.bottom);
      (void)m_document.MiniWindows().OpenZoomWindow(p);  // a sheet without a screen opens none
      return true;
    }
    case kCmdFullWindow:
      if (m_kind == kViewChildFrame)
        (void)m_document.MiniWindows().OpenFullWindow(NaroViewMiniPaper(db.Tables().Papers(), screen));  // none
      return true;
    case kCmdZoomWindowFromSettings:
      if (m_kind == kViewChildFrame) (void)m_document.MiniWindows().OpenZoomWindowFromSettings();  // none stored
      return true;
    case kCmdClipWindowFromSettings:
      if (m_kind == kViewChildFrame)
        (void)m_document.MiniWindows().OpenClipWindowFromSettings(
            NaroViewMiniPaper(db.Tables().Papers(), screen));  // without windows none opens
      return true;
    case kCmdMiniFrameParams:
      if (m_kind != kViewChildFrame) TakeMiniFrameParams();
      return true;
    case kCmdApplyPendingZoom:
      return ApplyPendingZoom();
    default:
      return false;
  }
}

void CNAROView::TakeMiniFrameParams() {
  int screen = 0;
  double r[4] = {};
  if (!m_host.MiniFrameParams(&screen, r)) return;
  Database& db = m_document.GetDatabase();
  if (m_kind == kViewFullWindow) {
    std::string name = db.Tables().Screens().GetScreenName(screen);
    if (name.empty()) {
      char number[16];
      std::snprintf(number, sizeof number, "%02d", screen);
      name = std::string(Jp("画面")) + number;
    }
    m_host.SetMiniFrameCaption(name);
  }
  m_canvas.m_nScreen = screen;
  const PaperData63& papers = db.Tables().Papers();
  m_canvas.m_dPaperWidth = papers.GetPaperSizeX(screen);
  m_canvas.m_dPaperHeight = papers.GetPaperSizeY(screen);
  if (!m_canvas.MainBitmap()) return;
  // An empty rectangle shows the whole paper.
  if (!m_canvas.ZoomToRect(r[0], r[1], r[2], r[3])) (void)m_canvas.FitPaperToWindow();  // no paper: the scale stays
  m_canvas.PostRedraw();
}

void CNAROView::SetPendingZoom(int screen, double x1, double y1, double x2, double y2) {
  m_pendingZoomScreen = screen;
  m_pendingZoom[0] = x1;
  m_pendingZoom[1] = y1;
  m_pendingZoom[2] = x2;
  m_pendingZoom[3] = y2;
  PostWindowMessage(this, kWmCommand, kCmdApplyPendingZoom, 0);
}

bool CNAROView::ApplyPendingZoom() {
  if (m_pendingZoomScreen == 0) return false;
  const int screen = m_pendingZoomScreen;
  m_pendingZoomScreen = 0;
  (void)ZoomToRect(screen, m_pendingZoom[0], m_pendingZoom[1], m_pendingZoom[2],
                   m_pendingZoom[3]);  // another screen or a flat rectangle zooms nothing
  return true;
}

void CNAROView::UpdateOverview() {
  if (m_kind != kViewChildFrame || !m_canvas.MainBitmap()) return;
  MiniFrameWindow* full = m_document.MiniWindows().Window(kViewFullWindow);
  CNAROView* overview = full ? full->View() : nullptr;
  if (!overview) return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  m_canvas.ScreenToModel(0, 0, &x1, &y1);
  m_canvas.ScreenToModel(m_canvas.m_nClientWidth, m_canvas.m_nClientHeight, &x2, &y2);
  overview->SetOverviewRect(m_canvas.m_nScreen, x1, y1, x2, y2);
}

void CNAROView::SetOverviewRect(int screen, double x1, double y1, double x2, double y2) {
  if (!m_overviewRubber) return;
  Database& db = m_document.GetDatabase();
  db.PushCurrent(&m_canvas);
  if (screen != m_canvas.m_nScreen) {
    m_overviewRubber->SetVisible(0);
  } else {
    RectRubber& r = *m_overviewRubber;
    const bool same =
        r.IsVisible() != 0 && r.m_nScreen == screen && r.m_dX1 == x1 && r.m_dY1 == y1 && r.m_dX2 == x2 && r.m_dY2 == y2;
    if (!same) {
      r.SetGeometry(screen, x1, y1, x2, y2);
      r.SetVisible(1);
    }
  }
  db.PopCurrent();
}

ViewRecord* CNAROView::ClipCurrentRecord() {
  ViewRecord* record = m_document.GetDatabase().Views().FindScreen(m_canvas.m_nScreen, 1);
  if (record) return record;
  // A sheet without views shows the model through the view's own plan.
  const ViewRecord* plan = m_planView.Record();
  if (plan && m_canvas.m_nViews == 1 && m_canvas.m_views[0] == plan) return const_cast<ViewRecord*>(plan);
  return nullptr;
}

ViewRecord* CNAROView::CopyClipRecord() {
  ViewRecord* source = ClipCurrentRecord();
  if (!source) return nullptr;
  ViewRegistry& views = m_document.GetDatabase().Views();
  const int64_t number = views.DuplicateExtraScreen(source);
  return number != 0 ? views.FindExtraScreen(static_cast<uint64_t>(number)) : nullptr;
}

void CNAROView::ShowClipRecord(ViewRecord* copy) {
  m_canvas.m_nScreen = static_cast<int32_t>(copy->key);
  // The copies no view shows any more go (the one just left among them);
  // the canvas, which held the one it drew through, takes the new one at
  // once, before anything between now and the redraw looks through it.
  m_document.GetDatabase().Views().RebuildExtraScreens();
  (void)m_canvas.CollectViews();  // outside its window it holds none
  if (m_canvas.MainBitmap()) m_canvas.PostRedraw();
}

bool CNAROView::ApplyViewPreset(int kind) {
  BeginOperation(false);
  ViewRecord* copy = CopyClipRecord();
  if (copy) {
    ClipZoomRect zoom;
    if (ApplyStandardView(copy, kind, &zoom) && m_canvas.MainBitmap())
      (void)m_canvas.ZoomToRect(zoom.x1, zoom.y1, zoom.x2, zoom.y2);  // a flat rectangle keeps the zoom
    ShowClipRecord(copy);
  }
  EndOperation(false);
  return copy != nullptr;
}

bool CNAROView::RotateClipView(int direction, double angle) {
  if (angle == 0) return false;
  BeginOperation(false);
  ViewRecord* copy = CopyClipRecord();
  if (copy) {
    copy->placement[1].angles = TurnViewAngles(copy->placement[1].angles, direction, angle);
    copy->placement[0].angles = copy->placement[1].angles;
    (void)RebuildClipCamera(copy);  // the scale it had worked before
    ShowClipRecord(copy);
  }
  EndOperation(false);
  return copy != nullptr;
}

bool CNAROView::ScaleClipView(bool divide, double factor) {
  if (factor == 0 || !std::isfinite(factor)) return false;
  BeginOperation(false);
  ViewRecord* copy = CopyClipRecord();
  if (copy) {
    double& scale = copy->placement[1].scale;
    scale = divide ? scale / std::fabs(factor) : scale * std::fabs(factor);
    (void)RebuildClipCamera(copy);  // a scale of 0 keeps the matrices it had
    ShowClipRecord(copy);
  }
  EndOperation(false);
  return copy != nullptr;
}

bool CNAROView::MoveClipView(int direction, double distance) {
  if (distance == 0) return false;
  BeginOperation(false);
  ViewRecord* copy = CopyClipRecord();
  if (copy) {
    MoveClipTarget(copy, direction, distance);
    ShowClipRecord(copy);
  }
  EndOperation(false);
  return copy != nullptr;
}

bool CNAROView::MoveClipBox(int flags, double distance) {
  BeginOperation(false);
  // Without a clip box there is nothing to move, and no copy is made.
  const ViewRecord* source = ClipCurrentRecord();
  ViewRecord* copy = source && source->clipFrames ? CopyClipRecord() : nullptr;
  if (copy) {
    (void)MoveClipBoxFace(copy, flags, distance);  // the copy has the box
    ShowClipRecord(copy);
  }
  EndOperation(false);
  return copy != nullptr;
}
