#include "app/naro_view.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "app/command_router.h"
#include "app/document_list.h"
#include "app/frame_bar_requests.h"
#include "app/frame_customise.h"
#include "app/idle_queue.h"
#include "app/mini_windows.h"
#include "app/naro_doc.h"
#include "app/screen_tabs.h"
#include "app/view_cursor_source.h"
#include "app/view_navigation.h"
#include "app/view_scroll.h"
#include "app/window_layouts.h"
#include "commands/cmd_manager.h"
#include "commands/toolbar_ui.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/rubber.h"
#include "document/screen_tables.h"
#include "document/view_registry.h"
#include "platform/cmd_ctrl.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

// The view's own ids that do something only once the canvas draws (redraw,
// queued items, repaint, placement, tabs, zoom and paper commands): they are
// the view's, so they end here and go no further.
constexpr uint32_t kFirstOwnViewCommand = 30800;
constexpr uint32_t kLastOwnViewCommand = 30841;

struct Replacement {
  uint32_t id;
  uint32_t by;
};

// Replaced when the application type is design.
constexpr Replacement kSekkeiReplacements[] = {
    {32000, 32079}, {32001, 32081}, {32002, 32082}, {32058, 32133}, {32059, 32134},
};

// Replaced when the application type is piping.
constexpr Replacement kPipeReplacements[] = {
    {32024, 32100}, {32025, 32102}, {32027, 32101}, {32032, 32103}, {32033, 32104}, {32036, 32110}, {32037, 32113},
    {32039, 32098}, {32040, 32114}, {32041, 32117}, {32042, 32118}, {32043, 32124}, {32044, 32123}, {32045, 32115},
    {32046, 32116}, {32048, 32126}, {32051, 32127}, {32052, 32128}, {32053, 32129}, {32054, 32099}, {32055, 32130},
    {32061, 32096}, {32062, 32097}, {32063, 32125}, {32070, 32109}, {32076, 32121}, {32077, 32122}, {32136, 32137},
    {32138, 32139}, {32142, 32143}, {32144, 32145}, {32147, 32148}, {32215, 32216}, {32306, 32365}, {32319, 32371},
    {32320, 32372}, {32321, 32373}, {32322, 32370}, {32343, 32369}, {32345, 32366}, {32346, 32368}, {32347, 32362},
    {32348, 32363}, {32349, 32364}, {32357, 32367},
};

// Replaced by both: piping and design, piping alone, design alone.
struct TypedReplacement {
  uint32_t id;
  uint32_t pipeAndSekkei;
  uint32_t pipeOnly;
  uint32_t sekkeiOnly;
};
constexpr TypedReplacement kTypedReplacements[] = {
    {32017, 32090, 32093, 32080}, {32018, 32092, 32095, 32083}, {32019, 32091, 32094, 32084},
    {32034, 32106, 32105, 32086}, {32035, 32108, 32107, 32089}, {32038, 32112, 32111, 32078},
    {32050, 32132, 32131, 32085}, {32069, 32120, 32119, 32087},
};

// The point lies more than the drag threshold from `from` in x or y.
bool BeyondDragThreshold(DevicePoint from, int x, int y) {
  return std::abs(x - from.x) > kNavigationDragThreshold || std::abs(y - from.y) > kNavigationDragThreshold;
}

// The main frame's mouse modes.
constexpr int kMouseModeNormal = 0;
constexpr int kMouseModePan = 1;
constexpr int kMouseModeZoomDrag = 2;
constexpr int kMouseModeZoomWindow = 3;

// Settings of the view's navigation: the pan step as a fraction of the
// window, the zoom step of the zoom commands and the wheel's zoom per notch.
constexpr int kRegPanStep = 3002;
constexpr int kRegZoomStep = 3003;
constexpr int kRegWheelZoom = 3004;

// The drawing rectangle the window shows (client corners (0, 0) and
// (width - 1, height - 1)).
DrawingRect WindowDrawingRect(const WinCanvas& canvas) {
  DrawingRect r;
  canvas.ScreenToModel(0, 0, &r.x1, &r.y1);
  canvas.ScreenToModel(canvas.m_nClientWidth - 1, canvas.m_nClientHeight - 1, &r.x2, &r.y2);
  return r;
}

bool SameZoom(const ZoomData& a, const ZoomData& b) {
  return a.scaleX == b.scaleX && a.scaleY == b.scaleY && a.originX == b.originX && a.originY == b.originY &&
         a.scrollX == b.scrollX && a.scrollY == b.scrollY;
}

// The wheel types whose wheel and middle button go to the running command
// first.
bool CommandTakesWheel() {
  const int type = GetWheelType();
  return type >= 2 && type <= 4;
}

}  // namespace

ViewCommandRange ClassifyViewCommand(uint32_t id) {
  if (id >= 30800 && id <= 30899) return ViewCommandRange::kView;
  if (id >= 30900 && id <= 30999) return ViewCommandRange::kDocument;
  if (id >= 31100 && id <= 31199) return ViewCommandRange::kStep;
  if (id >= 31200 && id <= 31299) return ViewCommandRange::kBar;
  if (id >= 31300 && id <= 31399) return ViewCommandRange::kToolbars;
  if (id >= 31400 && id <= 31499) return ViewCommandRange::kTrigger;
  if (id >= 31500 && id <= 32767) return ViewCommandRange::kCommand;
  return ViewCommandRange::kNone;
}

uint32_t BarCommandStep(uint32_t id) {
  static constexpr uint32_t kSteps[] = {31135, 31134, 31102, 31123, 31136, 31105};
  if (id >= 31200 && id < 31200 + std::size(kSteps)) return kSteps[id - 31200];
  return 0;
}

uint32_t SubstituteCommandId(uint32_t id, AppTypeQuestions& appType) {
  for (const Replacement& r : kSekkeiReplacements)
    if (r.id == id) return appType.IsAppTypeSekkei() ? r.by : id;
  for (const Replacement& r : kPipeReplacements)
    if (r.id == id) return appType.IsAppTypePipe() ? r.by : id;
  for (const TypedReplacement& r : kTypedReplacements) {
    if (r.id != id) continue;
    const bool pipe = appType.IsAppTypePipe();
    const bool sekkei = appType.IsAppTypeSekkei();
    if (pipe) return sekkei ? r.pipeAndSekkei : r.pipeOnly;
    return sekkei ? r.sekkeiOnly : id;
  }
  return id;
}

double CanvasBitmapFactor(int kind, double childFrameFactor, double canvasLimit) {
  double factor = childFrameFactor;
  if (kind == kViewZoomWindow || kind == kViewClipWindow)
    factor = 1.0;
  else if (kind == kViewFullWindow)
    factor = 0.5;
  return canvasLimit < factor ? canvasLimit : factor;
}

bool NaroViewHost::StopAllDrawing() { return ::StopAllDrawing(); }

int NaroViewHost::DefaultMenuNumber() { return RegCtrl::GetRegInt(17); }

bool NaroViewHost::IsDblClickRun() { return ::IsDblClickRun() != 0; }

uint32_t NaroViewHost::DblClkCommand(int menuNumber) {
  const int id = GetDblClkCommand(menuNumber);
  return id > 0 ? static_cast<uint32_t>(id) : 0;
}

uint32_t NaroViewHost::LastHistoryCommand() {
  const CmdCtrl* control = GetCommandControl();
  const int id = control ? control->GetHistory(0) : 0;
  return id > 0 ? static_cast<uint32_t>(id) : 0;
}

uint32_t DoubleClickCommand(NaroViewHost& host) {
  if (!host.IsDblClickRun()) return 0;
  const int menu = host.SelectionMenuNumber();
  if (menu != 0) return host.DblClkCommand(menu);
  const uint32_t id = host.DblClkCommand(host.DefaultMenuNumber());
  return id != 0 ? id : host.LastHistoryCommand();
}

int ChildFrameViewHost::SelectionMenuNumber() {
  return m_frame.Document().GetCmdManager().GetSelectionStats().FindContextMenu();
}

bool ChildFrameViewHost::OnlyDefaultCommandRuns() { return m_frame.Document().IsIdle(); }

bool ChildFrameViewHost::MiniWindowNavigating() { return m_frame.Document().MiniWindows().AnyNavigating(); }

bool ChildFrameViewHost::RestoringLayout() { return LayoutRestoreRunning(); }

void ChildFrameViewHost::QueuePostedMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
  if (m_queue) m_queue->QueuePostedMessage(window, message, wParam, lParam);
}

int ChildFrameViewHost::MouseMode() { return FrameMouseMode(); }

void ChildFrameViewHost::SetMouseMode(int mode) { SetFrameMouseMode(mode); }

void ChildFrameViewHost::ShowCommandToolTip(uint32_t id) {
  std::string name;
  const CmdCtrl* control = GetCommandControl();
  if (!control || !control->GetCmdName(static_cast<int>(id), &name)) {
    // The mouse-mode commands are named by their modes.
    if (id >= kCmdMouseModePan && id <= kCmdMouseModeZoomWindow) name = MouseModeName(id - kCmdMouseModeNormal);
  }
  FrameTipRequest request{1, -1, -1, 0, name.empty() ? nullptr : name.c_str(), nullptr};
  (void)SendWindowMessage(m_mainFrame, kFrameMsgTip, 0, reinterpret_cast<int64_t>(&request));  // answers 0
}

void ChildFrameViewHost::ClearToolTip() {
  FrameTipRequest request{1, -1, -1, 0, nullptr, nullptr};
  (void)SendWindowMessage(m_mainFrame, kFrameMsgTip, 0, reinterpret_cast<int64_t>(&request));  // answers 0
}

bool ChildFrameViewHost::AttachCanvas(WinCanvasR& canvas, int bitmapWidth, int bitmapHeight) {
  // Without a window system there is nothing to attach to, which is no
  // shortage of memory.
  if (!m_canvasDevice) return true;
  int32_t clientWidth = 0, clientHeight = 0;
  m_canvasDevice->ClientSize(&clientWidth, &clientHeight);
  return canvas.Attach(canvas.m_pWindow, m_canvasDevice, kCanvasRedrawId, kCanvasQueuedRedrawId, kCanvasRefreshId,
                       bitmapWidth, bitmapHeight, clientWidth, clientHeight, 1);
}

void ChildFrameViewHost::ScreenSize(int* width, int* height) {
  if (m_screenWidth > 0 && m_screenHeight > 0) {
    *width = m_screenWidth;
    *height = m_screenHeight;
    return;
  }
  NaroViewHost::ScreenSize(width, height);
}

CNAROView::CNAROView(CNARODoc& document, NaroViewHost& host, ViewCommandTarget& target, int kind)
    : m_document(document), m_host(host), m_target(target), m_kind(kind) {
  m_canvas.m_pWindow = this;
  // The running command reaches its view's frame through the canvas (its
  // render requests, the read's close request and part move).
  m_canvas.m_pFrameWindow = host.ParentFrame();
  // The getters read the cursor through the view that hands them the
  // mouse.
  InstallViewCursorSource();
}

CNAROView::~CNAROView() {
  // The canvas does not take a rubber off when it goes.
  if (m_overviewRubber) m_canvas.RemoveRubber(m_overviewRubber.get());
  if (m_registered) m_document.GetDatabase().RemoveView(&m_canvas);
}

CNAROView* CNAROView::FindChildFrameView() const {
  Database& db = m_document.GetDatabase();
  for (int i = 0;; ++i) {
    ViewCanvas* canvas = db.GetViewAt(i);
    if (canvas == nullptr) return nullptr;
    if (canvas == &m_canvas || !IsLiveWindow(canvas->m_pWindow)) continue;
    auto* view = dynamic_cast<CNAROView*>(canvas->m_pWindow);
    if (view != nullptr && view->m_kind == kViewChildFrame) return view;
  }
}

int CNAROView::DocumentViewCount() { return static_cast<int>(m_document.GetDatabase().GetViewCount()); }

void CNAROView::OnInitialUpdate() {
  Database& db = m_document.GetDatabase();

  int screenWidth = 0, screenHeight = 0;
  m_host.ScreenSize(&screenWidth, &screenHeight);
  const double factor = CanvasBitmapFactor(m_kind, m_host.ChildFrameBitmapFactor(), m_host.CanvasLimit());
  if (!m_host.AttachCanvas(m_canvas, static_cast<int>(screenWidth * factor), static_cast<int>(screenHeight * factor))) {
    MBErrorO(JpEn("ウィンドウの作成", "Create Window"),
             JpEn("ウィンドウの作成に失敗しました。\nメモリーもしくはリソースが不足しています。\n"
                  "アプリケーションを終了して再起動を行って下さい。",
                  "Failed to create window.\nMemory or resources are insufficient.\n"
                  "Please close the aplication and re-start."));
    PostWindowMessage(m_host.ParentFrame(), kWmClose, 0, 0);
    return;
  }

  // A drawing's work starts once, with its first child-frame view; a later
  // view joins it (its frame only toggles its 3D window). The start command
  // goes through the idle queue so that it runs after the frame and the
  // view are fully shown.
  CNAROView* existing = FindChildFrameView();
  const bool softwareType5 = GetSoftwareType() == 5;
  if (existing != nullptr) {
    // A mini frame has no 3D window to toggle.
    if (softwareType5 && m_kind == kViewChildFrame)
      m_host.QueuePostedMessage(m_host.ParentFrame(), kWmCommand, kCmdToggleRenderWindow, 0);
  } else {
    PostWindowMessage(this, kWmCommand, kCmdDefaultCommand, 0);
    uint32_t start = 0;
    if (softwareType5)
      start = kCmdReadRequestStart;
    else if (db.IsPipeUnitFrame())
      start = kCmdPipeUnitStart;
    else if (db.IsSingleItemFrame())
      start = kCmdSingleItemStart;
    if (start != 0) m_host.QueuePostedMessage(this, kWmCommand, start, 0);
  }

  // The clip window draws at once and without interruption, filled by the
  // second fill-mode flag; the full window fills nothing; both draw in the
  // screen's colours, not the print pens'.
  if (m_kind == kViewClipWindow) {
    m_canvas.m_bUninterruptible = 1;
    m_canvas.m_nFillSelector = 2;
  }
  if (m_kind == kViewFullWindow) m_canvas.m_nFillSelector = 1;
  if (m_kind == kViewFullWindow || m_kind == kViewClipWindow) m_canvas.m_bPrintPens = 0;
  db.AddView(&m_canvas);
  m_registered = true;
  // The full window marks what the drawing window shows.
  if (m_kind == kViewFullWindow && !m_overviewRubber) {
    m_overviewRubber = std::make_unique<RectRubber>();
    m_canvas.AddRubber(m_overviewRubber.get());
  }
  // The drawing takes its current screen from the canvas it is made current
  // with (BeginOperation), so nothing more is set here.

  if (!m_host.RestoringLayout()) {
    LayoutData layout;
    const bool restore =
        existing == nullptr && m_kind == kViewChildFrame && m_host.AutoLoadLayouts() && db.GetLayout(0, &layout) != 0;
    PostWindowMessage(this, kWmCommand, restore ? kCmdRestoreLayouts : kCmdInitialPlacement, 0);
  }
  PostWindowMessage(this, kWmCommand, kCmdSyncScreenTabs, 0);
  m_initialised = true;
  if (m_document.HighlightLayers()) PostWindowMessage(this, kWmCommand, kCmdHighlightBlinkStart, 0);

  // A child frame's view shows only while its frame shows the 2D face; a
  // mini window always shows its view.
  if (m_kind == kViewChildFrame) m_host.ShowView(m_host.Frame2DFaceShown());
}

void CNAROView::OnUpdate([[maybe_unused]] CNAROView* sender, uint64_t hint) {
  // A canvas without its window draws nothing.
  if (!m_initialised || !m_canvas.MainBitmap()) return;
  if (hint == 0 || m_drawing != DrawingKind::kNone) {
    m_canvas.PostRedraw();
    return;
  }
  Database& db = m_document.GetDatabase();
  db.PushCurrent(&m_canvas);
  if (m_canvas.BeginDrawOnWindow()) {
    m_canvas.DrawEntityByNumber(hint, nullptr, -1, -1, -1, 0);
    m_canvas.EndDraw();
  }
  db.PopCurrent();
  m_canvas.PostRefresh();
}

void CNAROView::OnDestroy() {
  if (m_blinkState != kBlinkOff) m_host.KillViewTimer(kViewTimerBlink);
  m_blinkState = kBlinkOff;
  if (!m_registered) return;
  Database& db = m_document.GetDatabase();
  db.RemoveView(&m_canvas);
  m_registered = false;
  if (m_kind == kViewClipWindow) {
    db.RemoveDummyViews();
    // The record copies the clip window showed go with it.
    db.Views().RebuildExtraScreens();
  }
}

void CNAROView::BeginOperation(bool lock) {
  ++m_operations;
  m_document.GetDatabase().PushCurrent(&m_canvas);
  if (lock) m_host.LockMainWindow(true);
}

void CNAROView::EndOperation(bool lock) {
  m_document.GetDatabase().PopCurrent();
  m_document.RefreshTitle(true);
  if (lock) m_host.LockMainWindow(false);
  if (--m_operations == 0 && !m_heldCommands.empty()) {
    std::vector<uint32_t> held;
    held.swap(m_heldCommands);
    for (uint32_t id : held) PostWindowMessage(this, kWmCommand, id, 0);
  }
}

bool CNAROView::OnPostedCommand(uint32_t id, int64_t lParam) {
  const int64_t kept = m_commandParam;
  m_commandParam = lParam;
  const bool handled = OnCommand(id);
  m_commandParam = kept;
  return handled;
}

bool CNAROView::OnCommand(uint32_t id) {
  const ViewCommandRange range = ClassifyViewCommand(id);
  if (range == ViewCommandRange::kCommand && m_operations > 0) {
    // A step of the running command is still under way (its dialog runs
    // the event loop): a command started now would end the running one
    // under its own step. It starts once the step is over.
    m_heldCommands.push_back(id);
    return true;
  }
  if (m_drawing != DrawingKind::kNone && range != ViewCommandRange::kNone && range != ViewCommandRange::kView) {
    // A command must not change the drawing under a pass that walks it:
    // the drawing gives up, the command runs after it, and the image is
    // drawn again after the command.
    (void)m_canvas.StopDrawing();  // already stopped: the command waits all the same
    PostWindowMessage(this, kWmCommand, id, m_commandParam);
    RepostRedraw();
    return true;
  }
  if (id == kViewCmdFilePrint || id == kViewCmdFileDirectPrint) {
    (void)m_host.PrintView();  // a cancelled or failed print has said so itself
    return true;
  }
  if (id == kViewCmdFilePrintPreview) {
    (void)m_host.PrintPreview();  // a preview that could not be shown has said so itself
    return true;
  }
  switch (range) {
    case ViewCommandRange::kNone:
      return false;
    case ViewCommandRange::kView:
      if (id == kCmdViewToolTip) {
        ToolTip();
        return true;
      }
      switch (id) {
        case kCanvasRedrawId:
          RedrawImage();
          return true;
        case kCanvasQueuedRedrawId:
          RedrawQueued();
          return true;
        case kCanvasRefreshId:
          RepaintWindow();
          return true;
        case kCmdHighlightBlinkStart:
          StartHighlightBlink();
          return true;
        case kCmdHighlightBlinkStop:
          StopHighlightBlink();
          return true;
        case kCmdStopDrawing:
          (void)m_canvas.StopDrawing();  // a stop between drawings has nothing to stop
          return true;
        case kCmdInitialPlacement:
          PlaceFirst();
          return true;
        case kCmdFillMode:
          // Filled or outlined, all categories at once.
          SetDrawFillMode(GetDrawFillMode() != 0 ? 0 : kDrawFillModeAll);
          if (m_canvas.MainBitmap()) m_canvas.PostRedraw();
          return true;
        default:
          if (ScreenCommand(id)) return true;
          if (ZoomCommand(id)) return true;
          if (MiniWindowCommand(id)) return true;
          break;
      }
      if (id == kCmdShowCommandBar || id == kCmdHideCommandBar) {
        BeginOperation(false);
        m_target.OnShowBar(id == kCmdShowCommandBar);
        EndOperation(false);
        return true;
      }
      return id >= kFirstOwnViewCommand && id <= kLastOwnViewCommand;
    case ViewCommandRange::kDocument: {
      BeginOperation(false);
      const bool handled = m_target.OnDocumentCommand(id);
      EndOperation(false);
      return handled;
    }
    case ViewCommandRange::kStep:
      RouteStep(id);
      return true;
    case ViewCommandRange::kBar: {
      const uint32_t step = BarCommandStep(id);
      if (step != 0) {
        BeginOperation(false);
        m_target.DispatchCommand(step);
        EndOperation(false);
      }
      return true;
    }
    case ViewCommandRange::kToolbars:
      BeginOperation(false);
      m_target.RouteCommand(id);
      EndOperation(false);
      return true;
    case ViewCommandRange::kTrigger:
      BeginOperation(false);
      m_target.OnTriggerCommand(id);
      EndOperation(false);
      return true;
    case ViewCommandRange::kCommand:
      RunCommand(id);
      return true;
  }
  return false;
}

void CNAROView::RepaintWindow() {
  // The highlight image shows only between drawings: a drawing under way
  // goes into the main bitmap, which the window then follows.
  const bool showBack = m_blinkState == kBlinkHighlightShown && !m_canvas.IsBusy() && m_canvas.BackBitmap();
  if (showBack) m_canvas.m_nBitmapMode = kBitmapDrawMainShowBack;
  if (m_canvas.HasRubbers()) {
    // The rubbers draw through the drawing's views and masks.
    Database& db = m_document.GetDatabase();
    db.PushCurrent(&m_canvas);
    m_canvas.RefreshRubbers(nullptr);
    db.PopCurrent();
  } else {
    // The refresh is answered: the next one is posted again.
    m_canvas.m_bRefreshPosted = 0;
    m_canvas.Repaint();
  }
  if (showBack) m_canvas.m_nBitmapMode = kBitmapDrawMain;
}

void CNAROView::StartHighlightBlink() {
  if (!m_document.HighlightLayers() || !m_canvas.m_pDevice) return;
  DeviceContext* dc = m_canvas.m_pDevice->GetWindowContext();
  if (!dc) return;
  const bool made = m_canvas.CreateBackBitmap(dc);
  m_canvas.m_pDevice->ReleaseWindowContext(dc);
  // A back bitmap that is there already is the running blink's.
  if (!made) return;
  m_host.SetViewTimer(kViewTimerBlink, kHighlightBlinkPeriodMs);
  m_blinkState = kBlinkHighlightShown;
  MakeHighlightImage();
}

void CNAROView::StopHighlightBlink() {
  if (m_blinkState != kBlinkOff) m_host.KillViewTimer(kViewTimerBlink);
  m_blinkState = kBlinkOff;
  (void)m_canvas.DeleteBackBitmap();  // only refused while drawing into it, which no one does between drawings
  RepaintWindow();
}

void CNAROView::MakeHighlightImage() {
  const uint8_t* layers = m_document.HighlightLayers();
  if (!layers || !m_canvas.BackBitmap() || m_canvas.IsBusy() || m_drawing != DrawingKind::kNone) return;
  if (!m_canvas.m_pDevice) return;
  DeviceContext* dc = m_canvas.m_pDevice->GetWindowContext();
  if (!dc) return;
  const bool copied = m_canvas.CopyToBackBitmap(dc);
  m_canvas.m_pDevice->ReleaseWindowContext(dc);
  if (!copied) return;
  Database& db = m_document.GetDatabase();
  db.PushCurrent(&m_canvas);
  m_canvas.m_nBitmapMode = kBitmapDrawBack;
  // The highlight goes over the image in one go: a pumped message must not
  // find the canvas drawing into the back bitmap.
  const int32_t uninterruptible = m_canvas.m_bUninterruptible;
  m_canvas.m_bUninterruptible = 1;
  if (m_canvas.BeginDrawOnWindow()) {
    m_canvas.DrawLayers(layers, kHighlightBlinkColour, -1, -1, PLCanvas::kPassKeepOverrides);
    m_canvas.EndDraw();
  }
  m_canvas.m_bUninterruptible = uninterruptible;
  m_canvas.m_nBitmapMode = kBitmapDrawMain;
  db.PopCurrent();
}

void CNAROView::RedrawImage() {
  // This may be the request posted again: another may be posted now.
  m_redrawReposted = false;
  if (m_drawing != DrawingKind::kNone) {
    // The running drawing gives up; this request is drawn after it.
    (void)m_canvas.StopDrawing();  // stopped already by an earlier request: posted again all the same
    RepostRedraw();
    return;
  }
  ++m_redraws;
  const PaperData63& papers = m_document.GetDatabase().Tables().Papers();
  // A clip window's record copy keeps the paper of the sheet it came from.
  if (m_canvas.m_nScreen >= 1 && m_canvas.m_nScreen <= ScreenData63::kCount) {
    m_canvas.m_dPaperWidth = papers.GetPaperSizeX(m_canvas.m_nScreen);
    m_canvas.m_dPaperHeight = papers.GetPaperSizeY(m_canvas.m_nScreen);
  }
  m_canvas.Recentre();
  UpdateScrollBars();
  // The passes read the store and the view list of the drawing they draw,
  // so it is current meanwhile.
  Database& db = m_document.GetDatabase();
  db.PushCurrent(&m_canvas);
  if (m_canvas.BeginDrawOnWindow()) {
    // A sheet without a view of the model shows it through the plan view.
    (void)m_planView.ApplyTo(m_canvas);  // without one the sheet shows what lies on it
    if (m_canvas.IsRedrawInterruptible()) m_drawing = DrawingKind::kFull;
    m_lastRedrawStopped = m_canvas.RedrawImage() == 0;
    if (m_lastRedrawStopped) ++m_stoppedRedraws;
    m_drawing = DrawingKind::kNone;
    m_canvas.EndDraw();
  }
  db.PopCurrent();
  // The highlight image follows the new image.
  if (m_blinkState != kBlinkOff) MakeHighlightImage();
  if (m_queuedAfterFull) {
    m_queuedAfterFull = false;
    PostWindowMessage(this, kWmCommand, kCanvasQueuedRedrawId, 0);
  }
}

void CNAROView::RedrawQueued() {
  if (m_drawing == DrawingKind::kFull) {
    m_queuedAfterFull = true;
    return;
  }
  // The running loop takes the keys queued meanwhile.
  if (m_drawing == DrawingKind::kQueued || m_canvas.m_pendingKeys.empty()) return;
  Database& db = m_document.GetDatabase();
  db.PushCurrent(&m_canvas);
  if (m_canvas.BeginDrawOnWindow()) {
    if (m_canvas.IsRedrawInterruptible()) m_drawing = DrawingKind::kQueued;
    (void)m_canvas.RedrawLoop();  // a stopped loop leaves the rest to the next redraw
    m_drawing = DrawingKind::kNone;
    m_canvas.EndDraw();
  } else {
    // Nothing can be drawn: the requests are dropped.
    m_canvas.m_pendingKeys.clear();
  }
  db.PopCurrent();
}

void CNAROView::RepostRedraw() {
  // One is enough however many requests came meanwhile.
  if (m_redrawReposted) return;
  m_redrawReposted = true;
  PostWindowMessage(this, kWmCommand, kCanvasRedrawId, 0);
}

bool CNAROView::StopDrawing() { return m_drawing != DrawingKind::kNone && m_canvas.StopDrawing() != 0; }

void CNAROView::PlaceFirst() {
  // A mini window shows what its frame holds.
  if (m_kind != kViewChildFrame) {
    TakeMiniFrameParams();
    return;
  }
  // A canvas without its window has nothing to place.
  if (!m_canvas.MainBitmap()) return;
  const PaperData63& papers = m_document.GetDatabase().Tables().Papers();
  m_canvas.m_dPaperWidth = papers.GetPaperSizeX(m_canvas.m_nScreen);
  m_canvas.m_dPaperHeight = papers.GetPaperSizeY(m_canvas.m_nScreen);
  (void)m_canvas.FitPaperToWindow();  // a paper of no size keeps the scale the canvas has
  m_canvas.PostRedraw();
}

bool CNAROView::OnUpdateCommand(uint32_t id, CommandState& state) {
  const ViewCommandRange range = ClassifyViewCommand(id);
  switch (range) {
    case ViewCommandRange::kNone:
      if (id != kViewCmdFilePrint && id != kViewCmdFileDirectPrint && id != kViewCmdFilePrintPreview) return false;
      state.enabled = true;
      return true;
    case ViewCommandRange::kView:
      // Enabled by default: the previous zoom while there is one to go back
      // to; the fill mode checked while something is filled.
      if (id == kCmdPreviousZoom) state.enabled = m_canvas.IsZoomSlotSet(m_canvas.m_nScreen - 1);
      if (id == kCmdFillMode) state.checked = GetDrawFillMode() != 0;
      return true;
    case ViewCommandRange::kBar:
      // The item stays as the framework left it.
      return true;
    case ViewCommandRange::kCommand:
      id = SubstituteCommandId(id);
      break;
    default:
      break;
  }
  BeginOperation(false);
  m_target.OnUpdate(range, id, state);
  EndOperation(false);
  return true;
}

bool CNAROView::OnToolbarEvent(ToolbarEvent event, uint32_t id, int64_t data) {
  const ViewCommandRange range = ClassifyViewCommand(id);
  bool forward = false;
  switch (range) {
    case ViewCommandRange::kNone:
      return false;
    case ViewCommandRange::kView:
      // The fill-mode button's arrow shows the fill-mode menu under it; the
      // screen and paper boxes come with the screens.
      if (id != kCmdFillMode || event != ToolbarEvent::kDropDown) return false;
      (void)ShowFillModeMenu(static_cast<int32_t>(data & 0xFFFFFFFF), static_cast<int32_t>(data >> 32), 0,
                             false);  // a dismissed menu changes nothing
      return true;
    case ViewCommandRange::kDocument:
      // The history drop-down only.
      if (event != ToolbarEvent::kDropDown) return false;
      forward = true;
      break;
    case ViewCommandRange::kToolbars:
    case ViewCommandRange::kTrigger:
      forward = true;
      break;
    case ViewCommandRange::kStep:
    case ViewCommandRange::kBar:
    case ViewCommandRange::kCommand:
      // The running command has nothing to show for these.
      return true;
  }
  if (forward) {
    BeginOperation(false);
    m_target.OnToolbarEvent(event, range, id, data);
    EndOperation(false);
  }
  return true;
}

bool CNAROView::OnUpdateToolbarItem(ToolbarItemUI& item) {
  const ViewCommandRange range = ClassifyViewCommand(static_cast<uint32_t>(item.Id()));
  if (range != ViewCommandRange::kToolbars && range != ViewCommandRange::kTrigger) return false;
  BeginOperation(false);
  m_target.OnUpdateToolbarItem(range, item);
  EndOperation(false);
  return true;
}

bool CNAROView::OnLeftDoubleClick() {
  // The full window's double click opens a zoom window, which comes with
  // the navigation.
  if (m_kind == kViewFullWindow) return false;
  if (m_host.MouseMode() != 0 || m_navigation != 0 || !m_host.OnlyDefaultCommandRuns()) return false;
  const uint32_t id = DoubleClickCommand(m_host);
  if (id == 0) return false;
  PostWindowMessage(m_host.MainFrame(), kWmCommand, id, 0);
  return true;
}

bool CNAROView::OnSetCursor() {
  if (m_kind == kViewFullWindow || m_host.MouseMode() != 0 || m_navigation == 4) return false;
  RouteStep(kStepSetCursor);
  return true;
}

void CNAROView::RunCommand(uint32_t id) {
  const bool isDefault = id == kCmdDefaultCommand;
  if (!isDefault) id = SubstituteCommandId(id);
  BeginOperation(false);
  m_target.StartCommand(id);
  EndOperation(false);
  if (!isDefault) m_host.RunIdlePass();
}

void CNAROView::RouteStep(uint32_t id) {
  // A mini window does not execute the command itself: the main frame
  // hands the step to the active child frame's view.
  if (id == kStepExecute && m_kind != kViewChildFrame) {
    PostWindowMessage(m_host.MainFrame(), kWmCommand, id, 0);
    return;
  }
  // While a command executes the main window is disabled.
  const bool lock = id == kStepExecute;
  BeginOperation(lock);
  m_target.DispatchPostedStep(id, static_cast<uint32_t>(m_commandParam));
  EndOperation(lock);
}

void CNAROView::ToolTip() {
  if (m_navigation == 6) {
    RouteStep(kStepToolTip);
    return;
  }
  if (m_navigation != 0) {
    m_host.ClearToolTip();
    return;
  }
  switch (m_host.MouseMode()) {
    case 0:
      RouteStep(kStepToolTip);
      break;
    case 1:
      m_host.ShowCommandToolTip(31007);
      break;
    case 2:
      m_host.ShowCommandToolTip(31008);
      break;
    case 3:
      m_host.ShowCommandToolTip(31009);
      break;
    default:
      break;
  }
}

uint32_t CNAROView::AcceleratorStep(uint64_t key) const {
  if (m_kind == kViewFullWindow || m_host.MouseMode() != 0) return 0;
  const int held = HeldModifierKeys();
  switch (key) {
    case kVkSpace:
      // Space the next candidate; with Ctrl or Shift (not Ctrl+Alt alone)
      // the previous one.
      if ((held & (kKeyCtrl | kKeyAlt)) == (kKeyCtrl | kKeyAlt) && !(held & kKeyShift)) return kStepNextCandidate;
      return (held & (kKeyCtrl | kKeyShift)) ? kStepPrevCandidate : kStepNextCandidate;
    case kVkReturn:
      return kStepEnter;
    case kVkBack:
      return kStepBack;
    default:
      return 0;
  }
}

bool CNAROView::PreTranslateMessage(uint32_t message, uint64_t wParam) {
  if (message == kWmKeyDown) {
    if (m_host.TileMenuShown()) return false;
    if (wParam == kVkEscape) {
      if (m_navigation != 0 || m_host.MiniWindowNavigating()) {
        // Losing the capture cancels the navigation.
        m_host.ReleaseCapture();
        return true;
      }
      if (m_host.DraggingToolbarButton()) {
        SendWindowMessage(m_host.MainFrame(), kWmCommand, kCmdCancelButtonDrag, 0);
        return true;
      }
      if (m_host.MouseMode() == 0) {
        // Esc first interrupts drawing; only when nothing was drawing
        // does it reach the running command.
        if (!m_host.StopAllDrawing()) RouteStep(kStepEscape);
        return true;
      }
      m_host.SetMouseMode(0);
    } else if (m_navigation != 0 && m_navigation != 6) {
      return true;
    } else if (const uint32_t step = AcceleratorStep(wParam); step != 0) {
      // The input keys of the getters, as the main window's accelerators
      // send them to the active view.
      PostWindowMessage(this, kWmCommand, step, 0);
      return true;
    }
  }
  // Keyboard messages are not translated; nor is anything else here.
  return false;
}

bool CNAROView::BeginNavigation(int mode, uint64_t flags, int x, int y) {
  if (m_navigation != kNavigationNone) return false;
  if (mode < kNavigationPan || mode > kNavigationCommandDrag) return false;
  m_host.SetCapture();
  m_navigation = mode;
  if (mode == kNavigationWheelZoom) m_host.SetViewTimer(kViewTimerWheelZoom, kWheelZoomTimerMs);
  m_pressPoint = m_lastPoint = m_wheelPoint = m_wheelAnchor = DevicePoint{x, y};
  m_canvas.ScreenToModel(x, y, &m_pressX, &m_pressY);
  m_lastX = m_pressX;
  m_lastY = m_pressY;
  if (mode == kNavigationZoomWindow) {
    RemoveZoomRubber();
    m_zoomRubber = std::make_unique<RectRubber>();
    m_canvas.AddRubber(m_zoomRubber.get());
  } else if (mode == kNavigationCommandDrag) {
    // The press belongs to the running command; its drag and release
    // follow.
    BeginOperation(false);
    m_target.OnButtonDown(flags, x, y);
    EndOperation(false);
  }
  // The live previews of the zooms start from the image as it is.
  if (mode == kNavigationZoomDrag || mode == kNavigationWheelZoom) ClearZoomPreview();
  return true;
}

void CNAROView::UpdateNavigation(uint64_t flags, int x, int y) {
  if (m_navigation == kNavigationWheelZoom) m_host.SetViewTimer(kViewTimerWheelZoom, kWheelZoomTimerMs);
  double px = 0, py = 0;
  m_canvas.ScreenToModel(x, y, &px, &py);
  // Both buttons held and dragged: a zoom window from the press point. Its
  // rectangle shows at once, at this point already. A command drag is
  // cancelled for it (the command hears of it).
  const bool toZoomWindow = (m_navigation == kNavigationRightButton && (flags & kMouseLButton) != 0) ||
                            (m_navigation == kNavigationCommandDrag && (flags & kMouseRButton) != 0);
  if (toZoomWindow && BeyondDragThreshold(m_pressPoint, x, y)) {
    const DevicePoint press = m_pressPoint;
    (void)CancelNavigation();                                               // the drag runs: it ends
    (void)BeginNavigation(kNavigationZoomWindow, flags, press.x, press.y);  // nothing runs now
  }
  switch (m_navigation) {
    case kNavigationPan:
      if (m_kind == kViewFullWindow) {
        // The overview drags the drawing window's visible area along.
        if (CNAROView* child = FindChildFrameView()) {
          const WinCanvasR& c = child->m_canvas;
          child->ScrollByPixels(false, ModelToPixelX(c, px) - ModelToPixelX(c, m_lastX),
                                ModelToPixelY(c, py) - ModelToPixelY(c, m_lastY), false);
        }
        break;
      }
      // The drawing follows the mouse.
      ScrollByPixels(false, m_lastPoint.x - x, m_lastPoint.y - y, false);
      break;
    case kNavigationZoomWindow:
      if (m_zoomRubber) {
        Database& db = m_document.GetDatabase();
        db.PushCurrent(&m_canvas);
        if (BeyondDragThreshold(m_pressPoint, x, y)) {
          m_zoomRubber->SetGeometry(m_canvas.m_nScreen, m_pressX, m_pressY, px, py);
          m_zoomRubber->SetVisible(1);
        } else {
          m_zoomRubber->SetVisible(0);
        }
        db.PopCurrent();
      }
      break;
    case kNavigationZoomDrag:
    case kNavigationWheelZoom:
      PreviewZoomDrag(x, y);
      break;
    case kNavigationCommandDrag:
      BeginOperation(false);
      m_target.OnMouseMove(flags, x, y);
      EndOperation(false);
      break;
    default:
      break;
  }
  m_lastPoint = DevicePoint{x, y};
  m_lastX = px;
  m_lastY = py;
}

bool CNAROView::EndNavigation(uint64_t flags, int x, int y) {
  if (m_navigation == kNavigationNone) return false;
  if (m_navigation == kNavigationWheelZoom) m_host.KillViewTimer(kViewTimerWheelZoom);
  // A zoom window whose rectangle never showed (or no longer shows) zooms
  // nothing; nor does a zoom drag that came back to its press point.
  if (m_navigation == kNavigationZoomWindow && (!m_zoomRubber || m_zoomRubber->IsVisible() == 0))
    return CancelNavigation();
  if ((m_navigation == kNavigationZoomDrag || m_navigation == kNavigationWheelZoom) &&
      m_lastPoint.x == m_pressPoint.x && m_lastPoint.y == m_pressPoint.y && m_canvas.IsViewInsideBitmap())
    return CancelNavigation();
  const int former = m_navigation;
  m_navigation = kNavigationNone;
  m_host.ReleaseCapture();
  switch (former) {
    case kNavigationPan: {
      // The full window's pan moved the drawing window's view.
      CNAROView* panned = m_kind == kViewFullWindow ? FindChildFrameView() : this;
      if (!panned) break;
      if (panned->m_canvas.IsViewInsideBitmap()) {
        panned->m_canvas.PostRefresh();
      } else {
        // Part of the window shows no image: the drawing is drawn again
        // about what the window shows now.
        panned->m_canvas.PostRedraw();
      }
      break;
    }
    case kNavigationZoomWindow:
      RemoveZoomRubber();
      if (m_kind == kViewFullWindow) {
        // The overview's rectangle is for the drawing window's view.
        if (CNAROView* child = FindChildFrameView())
          child->SetPendingZoom(m_canvas.m_nScreen, m_pressX, m_pressY, m_lastX, m_lastY);
        break;
      }
      (void)ZoomToRect(0, m_pressX, m_pressY, m_lastX, m_lastY);  // a refused zoom leaves the view as it was
      break;
    case kNavigationZoomDrag:
    case kNavigationWheelZoom: {
      const DeviceRect preview = m_canvas.m_stretchSource;
      if (preview.IsEmpty()) break;
      m_canvas.SetMarginRect(0);
      // The previewed part of the bitmap fills the window.
      const double sx = m_canvas.m_dScaleX, sy = m_canvas.m_dScaleY;
      const double ox = m_canvas.m_dOriginX, oy = m_canvas.m_dOriginY;
      if (!ZoomToRect(0, preview.left / sx + ox, preview.top / sy + oy, (preview.right - 1) / sx + ox,
                      (preview.bottom - 1) / sy + oy))
        m_canvas.PostRefresh();  // the window shows the image unstretched again
      break;
    }
    case kNavigationRightButton:
      if (m_host.MouseMode() != kMouseModeNormal) {
        // A right click in a navigation mouse mode returns to the normal one.
        m_host.SetMouseMode(kMouseModeNormal);
      } else if (m_host.OnlyDefaultCommandRuns()) {
        (void)OpenContextMenu(m_lastPoint.x, m_lastPoint.y);  // a menu that cannot be made shows nothing
      } else {
        // The running command takes the right click (it ends its input).
        PostWindowMessage(this, kWmCommand, kStepRightClick, 0);
      }
      break;
    case kNavigationCommandDrag:
      BeginOperation(false);
      m_target.OnButtonUp(flags, x, y);
      EndOperation(false);
      break;
    default:
      break;
  }
  return true;
}

bool CNAROView::CancelNavigation() {
  if (m_navigation == kNavigationNone) return false;
  const int former = m_navigation;
  if (former == kNavigationWheelZoom) m_host.KillViewTimer(kViewTimerWheelZoom);
  m_navigation = kNavigationNone;
  m_host.ReleaseCapture();
  switch (former) {
    case kNavigationZoomDrag:
    case kNavigationWheelZoom:
      ClearZoomPreview();
      m_canvas.PostRefresh();
      break;
    case kNavigationPan:
      if (m_kind == kViewFullWindow) {
        // The drawing window's view back to where the press found it (the
        // full window itself never moved).
        if (CNAROView* child = FindChildFrameView()) {
          const WinCanvasR& c = child->m_canvas;
          child->ScrollByPixels(true, ModelToPixelX(c, m_pressX) - ModelToPixelX(c, m_lastX),
                                ModelToPixelY(c, m_pressY) - ModelToPixelY(c, m_lastY), true);
        }
        break;
      }
      // Back to the scroll position of the press.
      ScrollByPixels(true, m_lastPoint.x - m_pressPoint.x, m_lastPoint.y - m_pressPoint.y, true);
      break;
    case kNavigationZoomWindow:
      RemoveZoomRubber();
      break;
    case kNavigationCommandDrag:
      // The command's press is taken back.
      RouteStep(kStepCancelDrag);
      break;
    default:
      break;
  }
  return true;
}

void CNAROView::RemoveZoomRubber() {
  if (!m_zoomRubber) return;
  // Off the window first: the canvas does not take a rubber off when it
  // lets it go.
  Database& db = m_document.GetDatabase();
  db.PushCurrent(&m_canvas);
  m_zoomRubber->SetVisible(0);
  db.PopCurrent();
  m_canvas.RemoveRubber(m_zoomRubber.get());
  m_zoomRubber.reset();
}

bool CNAROView::ZoomToRect(int screen, double x1, double y1, double x2, double y2) {
  // Zooming on another screen switches to it first, which comes with the
  // screen tabs.
  if (screen != 0 && screen != m_canvas.m_nScreen) return false;
  ZoomData before;
  m_canvas.GetZoom(&before);
  if (!m_canvas.ZoomToRect(x1, y1, x2, y2)) {
    // The refused rectangle may have moved the visible window already.
    m_canvas.m_nScrollX = before.scrollX;
    m_canvas.m_nScrollY = before.scrollY;
    return false;
  }
  m_canvas.SetZoomSlot(m_canvas.m_nScreen - 1, before);
  ZoomData after;
  m_canvas.GetZoom(&after);
  const bool changed = after.scaleX != before.scaleX || after.scaleY != before.scaleY ||
                       after.originX != before.originX || after.originY != before.originY ||
                       after.scrollX != before.scrollX || after.scrollY != before.scrollY;
  if (changed) m_canvas.PostRedraw();
  return true;
}

void CNAROView::ScrollByPixels(bool clamp, int dx, int dy, bool ended) {
  Database& db = m_document.GetDatabase();
  db.PushCurrent(&m_canvas);
  m_canvas.m_nScrollX += dx;
  m_canvas.m_nScrollY += dy;
  if (clamp) (void)m_canvas.ClampScrollOrigin();  // whether it had to move does not matter here
  if (ended) {
    m_canvas.PostRefresh();
  } else if (m_canvas.HasRubbers()) {
    // The XOR rubbers stay on the window at their new place.
    m_canvas.RepaintWithRubbers(nullptr);
  } else {
    m_canvas.Repaint();
  }
  db.PopCurrent();
  UpdateScrollBars();
}

void CNAROView::OnLButtonDown(uint64_t flags, int x, int y) {
  if (m_navigation != kNavigationNone) return;
  // The full window's left button drags a zoom window for the drawing
  // window's view.
  if (m_kind == kViewFullWindow) {
    (void)BeginNavigation(kNavigationZoomWindow, flags, x, y);  // nothing else runs
    return;
  }
  switch (m_host.MouseMode()) {
    case kMouseModeNormal:
      (void)BeginNavigation(kNavigationCommandDrag, flags, x, y);  // nothing else runs
      break;
    case kMouseModePan:
      (void)BeginNavigation(kNavigationPan, flags, x, y);  // nothing else runs
      break;
    case kMouseModeZoomWindow:
      (void)BeginNavigation(kNavigationZoomWindow, flags, x, y);  // nothing else runs
      break;
    case kMouseModeZoomDrag:
      (void)BeginNavigation(kNavigationZoomDrag, flags, x, y);  // nothing else runs
      break;
    default:
      break;
  }
}

void CNAROView::OnLButtonUp(uint64_t flags, int x, int y) {
  if (m_navigation == kNavigationNone) return;
  if (m_kind == kViewFullWindow) {
    (void)EndNavigation(flags, x, y);  // it runs
    return;
  }
  if (m_navigation == kNavigationCommandDrag) {
    (void)EndNavigation(flags, x, y);  // it runs
    // The right button still held takes over from here.
    if ((flags & kMouseRButton) != 0) (void)BeginNavigation(RightButtonMode(flags), flags, x, y);
    return;
  }
  // Another button still held keeps the navigation going until it is
  // released too; the wheel's zoom ends by its timer or a move alone.
  if (m_navigation == kNavigationWheelZoom || (flags & (kMouseRButton | kMouseMButton)) != 0) return;
  (void)EndNavigation(flags, x, y);  // it runs
}

int CNAROView::RightButtonMode(uint64_t flags) const {
  const bool shift = (flags & kMouseShift) != 0;
  const bool control = (flags & kMouseControl) != 0;
  if (shift && control) return kNavigationZoomDrag;
  return shift ? kNavigationZoomWindow : control ? kNavigationPan : kNavigationRightButton;
}

void CNAROView::OnRButtonDown(uint64_t flags, int x, int y) {
  // The full window's right button opens it again on the drawing window's
  // whole paper.
  if (m_kind == kViewFullWindow) {
    PostWindowMessage(m_host.MainFrame(), kWmCommand, kCmdFullWindow, 0);
    return;
  }
  if (m_navigation != kNavigationNone) return;
  (void)BeginNavigation(RightButtonMode(flags), flags, x, y);  // nothing else runs
}

void CNAROView::OnRButtonUp(uint64_t flags, int x, int y) {
  if (m_kind == kViewFullWindow || m_navigation == kNavigationNone) return;
  if (m_navigation == kNavigationWheelZoom || (flags & (kMouseLButton | kMouseMButton)) != 0) return;
  (void)EndNavigation(flags, x, y);  // it runs
}

void CNAROView::OnMButtonDown(uint64_t flags, int x, int y) {
  if (m_navigation != kNavigationNone) return;
  // The full window's middle button pans the drawing window's view while
  // it shows the same screen.
  if (m_kind == kViewFullWindow) {
    const CNAROView* child = FindChildFrameView();
    if (child && child->m_canvas.m_nScreen == m_canvas.m_nScreen)
      (void)BeginNavigation(kNavigationPan, flags, x, y);  // nothing else runs
    return;
  }
  if ((flags & kMouseControl) != 0) {
    PostWindowMessage(this, kWmCommand, kCmdZoomWindowAtCursor, 0);
    return;
  }
  if (CommandTakesWheel()) {
    BeginOperation(false);
    const bool taken = m_target.OnMiddleButton();
    EndOperation(false);
    if (taken) return;
  }
  if (GetWheelType() != 2) (void)BeginNavigation(kNavigationPan, flags, x, y);  // nothing else runs
}

void CNAROView::OnMButtonUp(uint64_t flags, int x, int y) {
  if (m_kind == kViewFullWindow) {
    if (m_navigation != kNavigationNone) (void)EndNavigation(flags, x, y);  // it runs
    return;
  }
  if (m_navigation != kNavigationNone) {
    if (m_navigation == kNavigationWheelZoom || (flags & (kMouseLButton | kMouseRButton)) != 0) return;
    (void)EndNavigation(flags, x, y);  // it runs
    return;
  }
  if (!CommandTakesWheel()) return;
  BeginOperation(false);
  m_target.OnMiddleButtonUp();
  EndOperation(false);
}

void CNAROView::OnMouseMove(uint64_t flags, int x, int y) {
  // The full window's mouse only drags its zoom window.
  if (m_kind == kViewFullWindow) {
    if (m_navigation != kNavigationNone) UpdateNavigation(flags, x, y);
    return;
  }
  // Without a navigation the move belongs to the running command (in the
  // navigation mouse modes the mouse only waits for its press).
  const bool relay = m_navigation == kNavigationNone && m_host.MouseMode() == kMouseModeNormal;
  BeginOperation(false);
  m_target.AutoSmallCommandFrame();
  if (relay) m_target.OnMouseMove(flags, x, y);
  EndOperation(false);
  if (!relay) {
    // The status bar tells where the mouse is and what the navigation does.
    double px = 0, py = 0;
    m_canvas.ScreenToModel(x, y, &px, &py);
    SBarSetXY(px, py);
    const NavigationHint hint = NavigationStatusHint(m_navigation, m_host.MouseMode());
    SBarSetCmdID(hint.commandId);
    SBarSetText(hint.text);
  }
  if (m_navigation == kNavigationWheelZoom) {
    // Small moves are the hand on the wheel; a real move applies the zoom.
    if (std::abs(x - m_wheelAnchor.x) > kWheelZoomEndDistance || std::abs(y - m_wheelAnchor.y) > kWheelZoomEndDistance)
      (void)EndNavigation(flags, x, y);  // it runs
  } else if (m_navigation != kNavigationNone) {
    UpdateNavigation(flags, x, y);
  }
}

void CNAROView::OnMouseWheel(uint64_t flags, int delta, int x, int y) {
  // A frame that shows its 3D window turns the 3D view with the wheel.
  if (m_kind == kViewChildFrame && !m_host.Frame2DFaceShown()) return;
  const int type = GetWheelType();
  if (m_navigation == kNavigationNone && CommandTakesWheel()) {
    BeginOperation(false);
    const bool taken = m_target.OnMouseWheel(flags, delta, x, y);
    EndOperation(false);
    if (taken || type == 2) return;
  }
  if (m_navigation == kNavigationNone) {
    // About the cursor when it is over the window, else about the centre.
    const int w = m_canvas.m_nClientWidth, h = m_canvas.m_nClientHeight;
    DevicePoint anchor{(w - 1) / 2, (h - 1) / 2};
    if (x >= 0 && y >= 0 && x < w && y < h) anchor = DevicePoint{x, y};
    if (type == 1 || type == 4) {
      const double step = RegCtrl::GetRegDouble(kRegZoomStep);
      if (step > 0) ZoomAboutCursor(delta >= 0 ? step : 1.0 / step);
      return;
    }
    if (!BeginNavigation(kNavigationWheelZoom, flags, anchor.x, anchor.y)) return;
  }
  if (m_navigation != kNavigationWheelZoom) return;
  const int step = WheelZoomStep(RegCtrl::GetRegDouble(kRegWheelZoom));
  m_wheelPoint.y = NextWheelPointY(m_wheelPoint.y, m_pressPoint.y, delta, step);
  UpdateNavigation(flags, m_wheelPoint.x, m_wheelPoint.y);
}

void CNAROView::OnTimer(int id) {
  if (id == kViewTimerBlink) {
    if (m_blinkState == kBlinkOff) return;
    m_blinkState = m_blinkState == kBlinkHighlightShown ? kBlinkDrawingShown : kBlinkHighlightShown;
    RepaintWindow();
    return;
  }
  // No notch for a while: the wheel's zoom is applied.
  if (id == kViewTimerWheelZoom && m_navigation == kNavigationWheelZoom)
    (void)EndNavigation(0, m_wheelPoint.x, m_wheelPoint.y);  // it runs
}

void CNAROView::PreviewZoomDrag(int x, int y) {
  const double factor = ZoomDragFactor(m_pressPoint.x - x, m_pressPoint.y - y);
  const DrawingRect r = ZoomRectAbout(WindowDrawingRect(m_canvas), m_pressX, m_pressY, factor);
  // Bitmap pixels; the right and bottom edges are exclusive.
  const int left = ModelToPixelX(m_canvas, r.x1), top = ModelToPixelY(m_canvas, r.y1);
  const int right = ModelToPixelX(m_canvas, r.x2) + 1, bottom = ModelToPixelY(m_canvas, r.y2) + 1;
  m_canvas.m_stretchSource = DeviceRect{left, top, right, bottom};
  m_canvas.Repaint();
}

void CNAROView::ClearZoomPreview() { m_canvas.SetMarginRect(0); }

void CNAROView::ZoomAboutCursor(double factor) {
  if (!(factor > 0) || !std::isfinite(factor)) return;
  ZoomData before;
  m_canvas.GetZoom(&before);
  m_canvas.SaveZoomSlot(m_canvas.m_nScreen - 1);
  int x = 0, y = 0;
  const bool inside =
      m_host.CursorInView(&x, &y) && x >= 0 && y >= 0 && x < m_canvas.m_nClientWidth && y < m_canvas.m_nClientHeight;
  if (inside) {
    double px = 0, py = 0;
    m_canvas.ScreenToModel(x, y, &px, &py);
    const DrawingRect r = ZoomRectAbout(WindowDrawingRect(m_canvas), px, py, factor);
    if (!m_canvas.ZoomToRect(r.x1, r.y1, r.x2, r.y2)) {
      (void)m_canvas.ApplyZoom(before);  // a refused zoom keeps the view
      return;
    }
  } else {
    (void)m_canvas.ScaleAt(factor);  // always scales
  }
  ZoomData after;
  m_canvas.GetZoom(&after);
  if (!SameZoom(before, after)) m_canvas.PostRedraw();
}

bool CNAROView::ZoomCommand(uint32_t id) {
  // Without its window the canvas has nothing to show.
  if (!m_canvas.MainBitmap()) return id >= kCmdFitAll && id <= kCmdPreviousZoom;
  const int slot = m_canvas.m_nScreen - 1;
  double fx = 0, fy = 0;
  if (PanCommandStep(id, RegCtrl::GetRegDouble(kRegPanStep), &fx, &fy)) {
    (void)m_canvas.ScrollBy(fx, fy);  // always moves
    m_canvas.PostRedraw();
    return true;
  }
  switch (id) {
    case kCmdFitAll:
    case kCmdFitPaper: {
      m_canvas.SaveZoomSlot(slot);
      const PaperData63& papers = m_document.GetDatabase().Tables().Papers();
      m_canvas.m_dPaperWidth = papers.GetPaperSizeX(m_canvas.m_nScreen);
      m_canvas.m_dPaperHeight = papers.GetPaperSizeY(m_canvas.m_nScreen);
      // A paper of no size keeps the scale; the redraw shows it all the same.
      (void)(id == kCmdFitAll ? m_canvas.FitAll() : m_canvas.FitPaperToWindow());
      m_canvas.PostRedraw();
      return true;
    }
    case kCmdZoomIn:
    case kCmdZoomOut: {
      const double step = RegCtrl::GetRegDouble(kRegZoomStep);
      if (step > 0) ZoomAboutCursor(id == kCmdZoomIn ? step : 1.0 / step);
      return true;
    }
    case kCmdSaveZoom:
      m_canvas.SaveZoomSlot(slot);
      return true;
    case kCmdPreviousZoom: {
      // The slot and the current zoom change places, so a second time
      // comes back.
      if (!m_canvas.IsZoomSlotSet(slot)) return true;
      ZoomData current;
      m_canvas.GetZoom(&current);
      m_canvas.RestoreZoomSlot(slot);
      m_canvas.SetZoomSlot(slot, current);
      m_canvas.PostRedraw();
      return true;
    }
    default:
      return id >= kCmdFitAll && id <= kCmdPreviousZoom;
  }
}

int CNAROView::ShowFillModeMenu(int x, int y, int corner, bool second) {
  const bool debug = IsDebugMode() != 0;
  const int mask = second ? GetDrawFillMode2() : GetDrawFillMode();
  std::vector<NaroViewHost::PopupItem> items;
  for (const FillModeMenuItem& item : FillModeMenuItems(mask, debug))
    items.push_back({item.number, item.caption, item.checked});
  const int chosen = m_host.TrackPopupMenu(items, x, y, corner);
  if (chosen == 0) return 0;
  const int changed = ApplyFillModeMenuItem(mask, chosen, debug);
  if (second)
    SetDrawFillMode2(changed);
  else
    SetDrawFillMode(changed);
  RedrawAllCanvases(second ? 2 : 0);
  return chosen;
}

bool CNAROView::OpenContextMenu(int x, int y) {
  ViewContextMenu menu;
  const int selectionMenu = m_host.SelectionMenuNumber();
  menu.menuNumber = selectionMenu != 0 ? selectionMenu : m_host.DefaultMenuNumber();
  if (!BuildContextMenu(&m_document.GetCmdManager().GetSelectionStats(), menu.menuNumber, menu.popups,
                        kContextMenuPopupCount) ||
      menu.popups.Entries(1).empty())
    return false;
  const bool run = m_host.IsDblClickRun();
  const uint32_t doubleClick = m_host.DblClkCommand(menu.menuNumber);
  if (run && doubleClick != 0) menu.defaultCommand = doubleClick;
  if (run && selectionMenu == 0 && doubleClick == 0) menu.defaultFirstItem = true;
  // The frame's command control gives the commands it knows their menu
  // texts; when it knows none of them the menu is not shown. Without a
  // command table (no frame) the captions stay as built.
  if (const CmdCtrl* control = GetCommandControl(); control && control->IsInitialized()) {
    std::vector<CmdMenuItem> items;
    std::vector<std::pair<int, int>> places;  // popup and position of each item
    for (int popup = 1; popup <= kContextMenuPopupCount; ++popup) {
      const std::vector<ContextMenuEntry>& entries = menu.popups.Entries(popup);
      for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind != ContextMenuEntry::kCommand) continue;
        items.push_back(CmdMenuItem{entries[i].id, entries[i].caption, 0});
        places.emplace_back(popup, static_cast<int>(i));
      }
    }
    if (control->InitializeMenu(items, kMenuDrawIcon | kMenuDrawKey) <= 0) return false;
    for (size_t i = 0; i < items.size(); ++i) menu.popups.SetCaption(places[i].first, places[i].second, items[i].text);
  }
  const ContextMenuChoice choice = m_host.TrackContextMenu(menu, x, y);
  if (choice.id == 0) return true;  // dismissed
  if (choice.shiftAndControl && run) {
    // The choice becomes the menu's double-click command; the current one
    // chosen again clears it.
    const int chosen = static_cast<int>(choice.id);
    SetDblClkCommand(menu.menuNumber, GetDblClkCommand(menu.menuNumber) == chosen ? 0 : chosen);
    // A list that cannot be written keeps the choice for this session.
    (void)WriteDblClkTable(nullptr);
    return true;
  }
  PostWindowMessage(m_host.MainFrame(), kWmCommand, choice.id, 0);
  return true;
}

int64_t CNAROView::HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
  const int repeat = static_cast<int>(lParam & 0xFFFF);
  const int flags = static_cast<int>((lParam >> 16) & 0xFFFF);
  switch (message) {
    case kWmCommand:
      return OnPostedCommand(static_cast<uint32_t>(wParam & 0xFFFF), lParam) ? 1 : 0;
    case kWmDestroy:
      OnDestroy();
      return 0;
    case kWmChar:
      if (m_navigation == 0) {
        BeginOperation(false);
        m_target.OnChar(wParam, repeat, flags);
        EndOperation(false);
      }
      return 0;
    case kWmKeyDown:
    case kWmKeyUp:
      if (m_navigation == 0) {
        BeginOperation(false);
        m_target.OnKeyState(message == kWmKeyDown, wParam, repeat, flags);
        EndOperation(false);
      }
      return 0;
    case kWmLButtonDown:
      OnLButtonDown(wParam, MousePointX(lParam), MousePointY(lParam));
      return 0;
    case kWmLButtonUp:
      OnLButtonUp(wParam, MousePointX(lParam), MousePointY(lParam));
      return 0;
    case kWmRButtonDown:
      OnRButtonDown(wParam, MousePointX(lParam), MousePointY(lParam));
      return 0;
    case kWmRButtonUp:
      OnRButtonUp(wParam, MousePointX(lParam), MousePointY(lParam));
      return 0;
    case kWmMouseMove:
      OnMouseMove(wParam, MousePointX(lParam), MousePointY(lParam));
      return 0;
    case kWmLButtonDblClk:
      (void)OnLeftDoubleClick();  // a double click that runs nothing is no error
      return 0;
    case kWmMButtonDown:
      OnMButtonDown(wParam, MousePointX(lParam), MousePointY(lParam));
      return 0;
    case kWmMButtonUp:
      OnMButtonUp(wParam, MousePointX(lParam), MousePointY(lParam));
      return 0;
    case kWmMButtonDblClk:
      if (m_kind != kViewFullWindow && m_navigation == kNavigationNone)
        PostWindowMessage(this, kWmCommand, kCmdZoomWindowAtCursor, 0);
      return 0;
    case kWmMouseWheel:
      OnMouseWheel(wParam & 0xFFFF, MouseWheelDelta(wParam), MousePointX(lParam), MousePointY(lParam));
      return 1;
    case kWmCaptureChanged:
      (void)CancelNavigation();  // nothing to cancel when the navigation ended first
      return 0;
    case kWmTimer:
      OnTimer(static_cast<int>(wParam));
      return 0;
    case kWmHScroll:
    case kWmVScroll:
      OnScroll(message == kWmVScroll, static_cast<int>(wParam & 0xFFFF), static_cast<int>(lParam));
      return 0;
    default:
      return 0;
  }
}

std::vector<std::string> CNAROView::ScreenTabNames() const {
  const ScreenData63& screens = m_document.GetDatabase().Tables().Screens();
  std::vector<std::string> names;
  for (int tab = 0; tab < screens.GetTabCount(); ++tab) {
    const int screen = screens.TabToScreen(tab);
    std::string name = screens.GetScreenName(screen);
    if (name.empty()) {
      char number[16];
      std::snprintf(number, sizeof number, "%02d", screen);
      name = std::string(Jp("画面")) + number;
    }
    names.push_back(std::move(name));
  }
  return names;
}

int CNAROView::CurrentTab() const {
  return m_document.GetDatabase().Tables().Screens().ScreenToTab(m_canvas.m_nScreen);
}

bool CNAROView::SelectScreenOrPaper(uint32_t id, int value) {
  Database& db = m_document.GetDatabase();
  if (id == kCmdShowScreen) {
    const bool onScreen = m_canvas.m_nScreen >= 1 && m_canvas.m_nScreen <= ScreenData63::kCount;
    if (!SwitchToTab(m_canvas, db.Tables().Screens(), db.Tables().Papers(), value)) return false;
    if (onScreen) {
      SyncScreenTab();
      if (m_canvas.MainBitmap()) m_canvas.PostRedraw();
    }
    return true;
  }
  if (id != kCmdApplyPaper) return false;
  const int screen = m_canvas.m_nScreen;
  PaperData63& papers = db.Tables().Papers();
  // Refused before the step begins, so that no empty step is recorded.
  const bool inList = value >= 0 && value < static_cast<int>(PaperData63::m_PSC.papers.size());
  if (screen < 1 || screen > ScreenData63::kCount || !inList || value == papers.GetPaperSizePos(screen)) return false;
  const bool changed = TableStep(kStepChangePaper, [&] { return papers.SetPaperSize(screen, value); });
  if (!changed) return false;
  // Every view on that screen takes the new paper.
  for (int64_t i = 0; i < db.GetViewCount(); ++i) {
    const ViewCanvas* canvas = db.GetViewAt(static_cast<int>(i));
    if (canvas && canvas->m_nScreen == screen && canvas->m_pWindow)
      PostWindowMessage(canvas->m_pWindow, kWmCommand, kCmdApplyPaper, 0);
  }
  return true;
}

void CNAROView::SyncScreenTab() {
  if (m_kind != kViewChildFrame) return;
  const ScreenData63& screens = m_document.GetDatabase().Tables().Screens();
  const int tab = NearestShownTab(screens, m_canvas.m_nScreen);
  // The switch syncs again, with the screen that has a tab.
  if (tab >= 0 && SelectScreenOrPaper(kCmdShowScreen, tab)) return;
  m_host.RebuildScreenTabs(ScreenTabNames(), CurrentTab());
}

bool CNAROView::TableStep(const char* name, const std::function<bool()>& change) {
  BeginOperation(false);
  Database& db = m_document.GetDatabase();
  bool changed = false;
  if (db.BeginCommand(Jp(name))) {
    changed = change();
    // A table that could not be stored stays changed in memory: the next
    // save writes it.
    if (changed) (void)db.Tables().CommitScreens();
    db.EndCommand(0);
  }
  EndOperation(false);
  return changed;
}

void CNAROView::SyncAllViews(bool skipSelf) {
  Database& db = m_document.GetDatabase();
  // A view's sync may switch its screen, which never changes the list.
  for (int64_t i = 0; i < db.GetViewCount(); ++i) {
    Window* window = db.GetViewWindow(static_cast<int>(i));
    if (!window || (skipSelf && window == this)) continue;
    (void)SendWindowMessage(window, kWmCommand, kCmdSyncScreenTabs, 0);  // a view answers nothing
  }
}

void CNAROView::RenameScreen(int tab, const std::string& name) {
  const int screen = m_document.GetDatabase().Tables().Screens().TabToScreen(tab);
  (void)RenameScreenOf(screen, name, false);
}

bool CNAROView::RenameScreenOf(int screen, const std::string& name, bool all) {
  if (screen < 1 || screen > ScreenData63::kCount) return false;
  ScreenData63& screens = m_document.GetDatabase().Tables().Screens();
  if (screens.GetScreenName(screen) == name) return false;
  if (!TableStep(kStepRenameScreen, [&] {
        screens.SetScreenName(screen, name.c_str());
        return true;
      }))
    return false;
  SyncAllViews(!all);
  if (!all) SyncScreenTab();  // its own tab sheet shows the new name too
  return true;
}

bool CNAROView::MoveScreenTab(int from, int to, bool all) {
  ScreenData63& screens = m_document.GetDatabase().Tables().Screens();
  if (!TableStep(kStepMoveTab, [&] { return ::MoveScreenTab(screens, from, to); })) return false;
  SyncAllViews(!all);
  if (!all) SyncScreenTab();
  return true;
}

void CNAROView::TabMenu(int x, int y) {
  const int tab = CurrentTab();
  if (tab < 0) return;
  std::vector<NaroViewHost::PopupItem> items = {
      {1, JpEn("前に画面を挿入", "Insert Screen Before"), false},
      {2, JpEn("後に画面を挿入", "Insert Screen After"), false},
  };
  // The last tab stays: a drawing shows at least one screen.
  if (m_document.GetDatabase().Tables().Screens().GetTabCount() > 1) {
    items.push_back({0, nullptr, false});
    items.push_back({3, JpEn("タブを非表示", "Hide Tab"), false});
  }
  const int choice = m_host.TrackPopupMenu(items, x, y, 0);
  switch (choice) {
    case 1:
    case 2:
      (void)InsertScreenTab(tab, choice == 1);  // a drawing without a free screen was warned
      break;
    case 3:
      (void)HideScreenTab(tab);  // the tab had a screen: it goes
      break;
    default:
      break;
  }
}

bool CNAROView::HideScreenTab(int tab) {
  ScreenData63& screens = m_document.GetDatabase().Tables().Screens();
  const int sort = screens.TabToSort(tab);
  if (sort < 0) return false;
  if (!TableStep(kStepHideTab, [&] { return screens.SetUseTab(sort, 0) != 0; })) return false;
  screens.m_pChangedBy = this;
  screens.m_nChangedTab = tab;
  SyncAllViews(false);
  return true;
}

bool CNAROView::InsertScreenTab(int tab, bool before) {
  Database& db = m_document.GetDatabase();
  ScreenData63& screens = db.Tables().Screens();
  if (screens.TabToScreen(tab) <= 0) return false;
  // Model-space entities by screen (mode number); the count walks the
  // drawing's store, so the drawing is current meanwhile.
  int32_t modelCounts[64] = {};
  int32_t drawCounts[64] = {};
  BeginOperation(false);
  db.CountEntitiesByKind(modelCounts, drawCounts, 1);
  EndOperation(false);
  const int screen = FindFreeScreen(screens, modelCounts);
  if (screen == 0) {
    (void)MBWarningO(Jp(kStepInsertTab), Jp(kNoFreeScreenText));  // only OK
    return false;
  }
  int newTab = -1;
  (void)TableStep(kStepInsertTab, [&] {
    newTab = ::InsertScreenTab(screens, db.Tables().Papers(), screen, tab, before, m_canvas.m_dPaperWidth,
                               m_canvas.m_dPaperHeight);
    return newTab >= 0;
  });
  if (newTab < 0) return false;
  screens.m_pChangedBy = this;
  screens.m_nChangedTab = newTab;
  SyncAllViews(false);
  (void)SelectScreenOrPaper(kCmdShowScreen, newTab);  // a view on no screen only takes the number
  return true;
}

bool CNAROView::ScreenCommand(uint32_t id) {
  Database& db = m_document.GetDatabase();
  switch (id) {
    case kCmdShowScreen:
      (void)SelectScreenOrPaper(kCmdShowScreen, static_cast<int>(m_commandParam));  // an unknown tab does nothing
      return true;
    case kCmdApplyPaper: {
      const PaperSizeUnit* unit = db.Tables().Papers().GetUnit(m_canvas.m_nScreen);
      if (unit && m_canvas.MainBitmap()) (void)ZoomCommand(kCmdFitPaper);  // saves the slot, fits, redraws
      return true;
    }
    case kCmdSyncScreenTabs:
      SyncScreenTab();
      return true;
    case kCmdNextTab:
    case kCmdPreviousTab: {
      const int tab = CurrentTab();
      if (tab >= 0) (void)SelectScreenOrPaper(kCmdShowScreen, tab + (id == kCmdNextTab ? 1 : -1));
      return true;
    }
    case kCmdScreenDialog: {
      const int tab = m_host.ChooseScreen(ScreenTabNames(), CurrentTab());
      if (tab >= 0) (void)SelectScreenOrPaper(kCmdShowScreen, tab);
      return true;
    }
    case kCmdPaperDialog: {
      std::vector<std::string> names;
      PaperData63::GetPaperNameList(&names);
      const int index = m_host.ChoosePaper(names, db.Tables().Papers().GetPaperSizePos(m_canvas.m_nScreen));
      if (index >= 0) (void)SelectScreenOrPaper(kCmdApplyPaper, index);
      return true;
    }
    default:
      return false;
  }
}
