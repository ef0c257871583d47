/*
 * Runs one drawing window that switches between a 2D face (view, scroll bars, tab sheet) and a 3D
 * face (render window, control bar, side panel). Messages enter through HandleWindowMessage, which
 * hands them to handlers by message and then by a numeric code; keys and wheel turns come in
 * earlier through the PreTranslate methods. The host object creates, moves and shows the window
 * parts, while the frame keeps flags for the parts that exist and computes their rectangles. The
 * camera and display settings live in a property object shared with the render window, so they
 * must be set before that window is marked ready. Free functions at the top do the arithmetic and
 * text parsing without touching any window.
 */
#include "app/child_frame.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "app/command_router.h"
#include "app/naro_doc.h"
#include "app/view_panel.h"
#include "document/file_types.h"
#include "document/render_keyframes.h"
#include "document/shading.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/datum_axes.h"
#include "render3d/keyframe_camera.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd.h"
#include "render3d/shading_build.h"

namespace {

// Stands in while no link has been set, so that CurrentSharedProcessData can return a reference
// and callers need no null test.
SharedProcessData g_noLink;
// Not owned: whoever sets the link keeps it alive until another one, or null, is set.
SharedProcessData* g_link = nullptr;

// The initial elevation of a new 3D view (-12.5 degrees).
constexpr float kInitialElevation = -0.21816617f;
// WM_DESTROY of a window.
constexpr uint32_t kWmDestroyWindow = 0x0002;
// The width of the panel slider.
constexpr int kSliderWidth = 6;

const char* BasePointCaption() { return Jp("基準原点"); }

// The wheel's simplified drawing lasts until a message comes this long
// after the last turn.
constexpr int32_t kWheelPeriodMs = 1000;

// The file name of a path (after the last '/' or '\\').
std::string FileNamePart(const std::string& path) {
  // Either separator counts, whichever comes last. A path that ends in one gives an empty name,
  // and a path without one is returned whole.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Splits the client rectangle among the 2D bars and returns what is left for the view. With a
// client of 0,0,800,600, a = 16, both kinds of bar shown and ratio 0.5, the rest is 784 by 584; c
// = (784 - 6) * 0.5 = 389, so the tab sheet is 389 wide, the slider covers 389 to 395 and the
// scroll bar runs from 395 for another 389.
BarLayout CalcBarLayout(int left, int top, int right, int bottom, int a, bool scrollBarsShown, bool tabSheetShown,
                        double ratio) {
  // The bottom row is shared, so either kind of bar costs its height once. The right column
  // belongs to the vertical scroll bar alone.
  if (scrollBarsShown || tabSheetShown) bottom -= a;
  if (scrollBarsShown) right -= a;
  int x = 0;
  if (!scrollBarsShown) {
    // With x at the right edge the tab sheet gets the whole row. The horizontal scroll bar then
    // comes out with a width of -6, which MoveBars raises to 0.
    x = right;
  } else if (!tabSheetShown) {
    // The scroll bar spans the whole row.
    x = left - kSliderWidth;
  } else {
    const double c = (right - left - kSliderWidth) * ratio;
    x = c >= left ? std::min(right - kSliderWidth, static_cast<int>(c)) : left;
  }
  // The scroll bar, tab sheet and slider are all derived from the same x, so they meet without a
  // gap or an overlap. OnTabSlider relies on this when it works the row's limits back out of these
  // rectangles.
  BarLayout layout;
  layout.horizontalScroll = {x + kSliderWidth, bottom, right - x - kSliderWidth, a};
  layout.verticalScroll = {right, top, a, bottom - top};
  layout.tabSheet = {left, bottom, x - left, a};
  layout.tabSlider = {x, bottom, kSliderWidth, a};
  layout.sizeGrip = {right, bottom, a, a};
  layout.left = left;
  layout.top = top;
  layout.right = right;
  layout.bottom = bottom;
  return layout;
}

// Turns a file's type into the number of the view command that reads it. The numbers don't run in
// step with the types (3 gives 31508, 4 gives 31503), so no offset can replace the table. Types
// without a case, 9 and 13 among them, fall to 31509.
uint32_t DropReadCommand(const std::string& fileName) {
  switch (GetFileTypeFromPath(FileNamePart(fileName))) {
    case 1:
      return 31501;
    case 2:
      return 31502;
    case 3:
      return 31508;
    case 4:
      return 31503;
    case 5:
      return 31504;
    case 6:
      return 31505;
    case 7:
      return 31506;
    case 8:
      return 31507;
    case 10:
      return 31510;
    case 11:
      return 31523;
    case 12:
      return 31525;
    case 14:
      return 31529;
    case 15:
      return 31532;
    default:
      return 31509;
  }
}

// Pulls a rectangle onto nearby edges, at most once along each axis. The client's edges are tried
// before the siblings', and siblings in list order; the first target within kSnapDistance wins,
// even if a later one is nearer. With a sibling whose right is 400 and a border of 4, the target
// for a left edge is 396: a moved rectangle at 398 gets d = -2 and shifts by 2 as a whole.
SnapRect SnapFrameRect(const SnapRect& rect, int edges, bool moving, const SnapRect& client,
                       const std::vector<SnapRect>& siblings, int border) {
  SnapRect result = rect;
  bool snappedX = false, snappedY = false;
  // Tries the targets of one edge; moves the edge (or, when moving, the
  // whole rectangle along the axis).
  auto snap = [&](int edge, std::initializer_list<int> targets, bool horizontal) {
    bool& snapped = horizontal ? snappedX : snappedY;
    // Once an axis has snapped, later targets for it are skipped. Otherwise a moving rectangle
    // brought to the client's edge could be dragged off it again by a sibling.
    if (snapped || !(edges & edge)) return;
    int* value = edge == kSnapLeft    ? &result.left
                 : edge == kSnapRight ? &result.right
                 : edge == kSnapTop   ? &result.top
                                      : &result.bottom;
    for (const int target : targets) {
      const int d = target - *value;
      if (std::abs(d) > kSnapDistance) continue;
      // Both edges take the same d, so a move keeps the size. When sizing, the dragged edge alone
      // changes.
      if (moving && horizontal) {
        result.left += d;
        result.right += d;
      } else if (moving) {
        result.top += d;
        result.bottom += d;
      } else {
        *value = target;
      }
      snapped = true;
      return;
    }
  };
  snap(kSnapLeft, {client.left}, true);
  snap(kSnapRight, {client.right}, true);
  snap(kSnapTop, {client.top}, false);
  snap(kSnapBottom, {client.bottom}, false);
  for (const SnapRect& sibling : siblings) {
    // Neighbours share their borders: the edge goes onto the neighbour's
    // border, not beside it.
    snap(kSnapLeft, {sibling.right - border, sibling.left}, true);
    snap(kSnapRight, {sibling.left + border, sibling.right}, true);
    snap(kSnapTop, {sibling.bottom - border, sibling.top}, false);
    snap(kSnapBottom, {sibling.top + border, sibling.bottom}, false);
  }
  return result;
}

SharedProcessData& CurrentSharedProcessData() { return g_link ? *g_link : g_noLink; }
void SetSharedProcessData(SharedProcessData* link) { g_link = link; }

// Reads either an error text or a point out of the 2D application's reply. "BASE:100,200,0" gives
// kPoint with 100, 200 and 0; "ERROR:" anywhere in the text wins over a point, and whatever
// follows its six characters becomes the message. In the other cases the kind stays at its default
// and the error stays empty, which BasePoint turns into its general warning.
BasePointAnswer ParseBasePointAnswer(const std::string& answer) {
  BasePointAnswer result;
  const size_t error = answer.find("ERROR:");
  if (error != std::string::npos) {
    result.error = answer.substr(error + 6);
    return result;
  }
  // All three numbers must be there: a short answer is no point at the
  // origin.
  double x = 0, y = 0, z = 0;
  char extra = 0;
  const int read = std::sscanf(answer.c_str(), "BASE:%lf,%lf,%lf%c", &x, &y, &z, &extra);
  // Fewer than three conversions also covers an empty reply, where sscanf returns EOF. The finite
  // test is needed because %lf accepts words such as "nan" and "inf".
  if (read < 3 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return result;
  result.kind = BasePointAnswer::kPoint;
  result.x = x;
  result.y = y;
  result.z = z;
  return result;
}

// The text is a path, optionally followed by '>' and a size. "shot.png>800,600" gives the path
// "shot.png", 800 by 600 and report off; "shot.png" alone leaves the size and the report flag at
// their defaults. Null gives a default request.
ScreenshotRequest ParseScreenshotRequest(const char* text) {
  ScreenshotRequest request;
  if (!text) return request;
  const std::string all(text);
  const size_t mark = all.find('>');
  if (mark == std::string::npos) {
    request.path = all;
    return request;
  }
  request.path = all.substr(0, mark);
  request.report = false;
  int width = 0, height = 0;
  // The size is taken only when both numbers are read, so "shot.png>800" keeps the default width
  // as well as the default height.
  if (std::sscanf(all.c_str() + mark + 1, "%d,%d", &width, &height) == 2) {
    request.width = width;
    request.height = height;
  }
  return request;
}

// The property object is made with the frame, not with the render window, so the camera and
// settings outlast closing and reopening the 3D face. The document and host are held by reference
// and must outlive the frame, as the destructor still calls both.
CNAROFrame::CNAROFrame(CNARODoc& document, ChildFrameHost& host)
    : m_document(document), m_host(host), m_property(std::make_unique<RenderProperty>()) {
  // The drawing numbers its frames for their titles.
  m_document.AttachFrame(this);
}

std::string CNAROFrame::Title() const { return m_document.FrameTitle(this); }

// Leaves the document's list first, then takes down a render window that is still open. The
// destroy message and the host's release both need the live object, so the pointer is reset last.
CNAROFrame::~CNAROFrame() {
  m_document.DetachFrame(this);
  if (m_renderWnd) {
    m_renderWnd->SetReady(false);
    SendWindowMessage(m_renderWnd.get(), kWmDestroyWindow, 0, 0);
    m_host.ReleaseRenderWindow(*m_renderWnd);
    m_renderWnd.reset();
  }
}

// Only three parts have a flag of their own; for others the answer is true without a check.
bool CNAROFrame::HasPart(ChildFrameHost::Part part) const {
  switch (part) {
    case ChildFrameHost::kControlBar:
      return m_controlBar;
    case ChildFrameHost::kViewPanel:
      return m_viewPanel;
    case ChildFrameHost::kPanelSlider:
      return m_panelSlider;
    default:
      return true;
  }
}

// Builds the 3D face and shows it. False has two meanings: no window could be made and m_renderWnd
// is null, or the shading data was not built and the window and its parts are still there.
// ToggleRenderWindow tells the two apart by m_renderWnd and clears up the second.
bool CNAROFrame::CreateRenderWindow() {
  if (m_renderWnd) return true;
  int left = 0, top = 0, right = 0, bottom = 0;
  m_host.ClientRect(&left, &top, &right, &bottom);
  // An empty client area is replaced by a 100 by 100 one so that the window is created with a real
  // size. LayoutRenderArea sets the proper position afterwards.
  if (right <= left || bottom <= top) {
    right = left + 100;
    bottom = top + 100;
  }
  std::unique_ptr<CRenderWnd> window = m_host.MakeRenderWindow(m_document.GetDatabase(), *m_property);
  if (!window || !window->Create(kRenderWindowId, left, top, right, bottom, this)) {
    if (window) {
      SendWindowMessage(window.get(), kWmDestroyWindow, 0, 0);
      m_host.ReleaseRenderWindow(*window);
    }
    window.reset();
    // A drawing window of the 2D application is a 3D viewer only.
    if (GetSoftwareType() == 5) PostWindowMessage(this, kWmClose, 0, 0);
    return false;
  }
  // Stored before the layout and the mode switch below, since both test m_renderWnd and would
  // leave the render area alone while it is null.
  m_renderWnd = std::move(window);
  m_controlBar = m_host.CreatePart(ChildFrameHost::kControlBar);
  m_viewPanel = m_host.CreatePart(ChildFrameHost::kViewPanel);
  // The slider exists only along with the panel, because LayoutRenderArea places it at the panel's
  // right edge.
  if (m_viewPanel) m_panelSlider = m_host.CreatePart(ChildFrameHost::kPanelSlider);

  // The first window of a drawing builds its shading data (long; ESC
  // cancels it).
  if (!m_document.BuildShading(false)) return false;

  LayoutRenderArea(m_host.BarThickness());
  ShowRenderMode(true);
  m_renderWnd->InitViewOnce(kInitialElevation);
  // A camera that arrived by request code 5 before the window was open. It goes in after
  // InitViewOnce so that the initial elevation can't replace it, and is dropped once used so that
  // a later opening keeps its own view.
  if (m_pendingCamera) {
    ApplyCamera(*m_pendingCamera);
    m_pendingCamera.reset();
  }
  // The document holds the mask for the drawing, so a window opened later starts with what
  // SetDataMaskBits last stored from another one.
  m_property->dataMask = m_document.GetDataMask();
  // Marked ready only now that the layout, camera and mask are settled, so the first picture
  // already has its final view.
  m_renderWnd->SetReady(true);
  m_renderWnd->Render();
  // Space stores the first view as the first key frame.
  m_renderWnd->HandleKey(0x20, 0);
  // DestroyRenderWindow stops this timer again.
  m_host.StartTimer(kFrameIdleTimer, 100);
  return true;
}

// Returns to the 2D face and removes the 3D parts. Without a render window it still runs through,
// resetting the flags and the timer.
void CNAROFrame::DestroyRenderWindow() {
  // Must come first: ShowRenderMode hides just the parts whose flags and window pointer are still
  // set, and those are cleared below.
  ShowRenderMode(false);
  if (m_renderWnd) {
    // Drawing and playback are switched off before the window goes, so neither runs on a window
    // being destroyed.
    m_renderWnd->SetReady(false);
    m_renderWnd->StopAnimation();
    // The window's destruction releases its device objects first.
    SendWindowMessage(m_renderWnd.get(), kWmDestroyWindow, 0, 0);
    m_host.ReleaseRenderWindow(*m_renderWnd);
    m_renderWnd.reset();
  }
  // Asks the flags, so it has to run before the next statement clears them.
  for (auto part : {ChildFrameHost::kControlBar, ChildFrameHost::kViewPanel, ChildFrameHost::kPanelSlider})
    if (HasPart(part)) m_host.DestroyPart(part);
  m_controlBar = m_viewPanel = m_panelSlider = false;
  // Gives up a slider drag in progress, as -1 stands for no drag in OnPanelSlider.
  m_panelDragX = -1;
  m_host.StopTimer(kFrameIdleTimer);
  // Posted rather than sent, so the close is handled after this method and its callers have
  // returned.
  if (GetSoftwareType() == 5) PostWindowMessage(this, kWmClose, 0, 0);
}

// Swaps the two faces. The one going away is hidden before the other is shown, and parts that were
// not created are skipped. Panel and slider also obey viewPanelShown, while the control bar comes
// with the mode itself.
void CNAROFrame::ShowRenderMode(bool on) {
  if (on) {
    m_host.ShowPart(ChildFrameHost::k2DFace, false);
    const bool panel = m_property->viewPanelShown != 0;
    if (m_panelSlider) m_host.ShowPart(ChildFrameHost::kPanelSlider, panel);
    if (m_viewPanel) m_host.ShowPart(ChildFrameHost::kViewPanel, panel);
    if (m_controlBar) m_host.ShowPart(ChildFrameHost::kControlBar, true);
    if (m_renderWnd) m_host.ShowPart(ChildFrameHost::kRenderArea, true);
  } else {
    if (m_renderWnd) m_host.ShowPart(ChildFrameHost::kRenderArea, false);
    if (m_controlBar) m_host.ShowPart(ChildFrameHost::kControlBar, false);
    if (m_viewPanel) m_host.ShowPart(ChildFrameHost::kViewPanel, false);
    if (m_panelSlider) m_host.ShowPart(ChildFrameHost::kPanelSlider, false);
    m_host.ShowPart(ChildFrameHost::k2DFace, true);
  }
}

// Cuts the client area up for the 3D face: control bar off the bottom, panel and slider off the
// left, the rest for drawing. With a client of 800 by 600, a = 16, not maximised and a panel edge
// d of 200, the control bar is 784 wide at y 584, the slider covers 200 to 206, and the render
// area starts at 206 with 594 by 584.
void CNAROFrame::LayoutRenderArea(int a) {
  if (!m_renderWnd) return;
  int left = 0, top = 0, right = 0, bottom = 0;
  m_host.ClientRect(&left, &top, &right, &bottom);
  const bool maximised = m_host.IsMaximised();
  if (m_controlBar) {
    // Room for the size grip unless maximised.
    const int width = right - left - (maximised ? 0 : a);
    m_host.MovePart(ChildFrameHost::kControlBar, left, bottom - a, std::max(0, width), a);
    bottom -= a;
  }
  if (m_viewPanel && m_property->viewPanelShown) {
    const int d = ViewPanelRightEdge(left, right, m_panelSplitRatio, m_host.HorizontalDpi());
    m_host.MovePart(ChildFrameHost::kViewPanel, left, top, d - left, bottom - top);
    if (m_panelSlider) m_host.MovePart(ChildFrameHost::kPanelSlider, d, top, kSliderWidth, bottom - top);
    left = d + kSliderWidth;
  }
  m_host.MovePart(ChildFrameHost::kSizeGrip, right - a, bottom, a, a);
  m_host.ShowPart(ChildFrameHost::kSizeGrip, !maximised);
  m_host.MovePart(ChildFrameHost::kRenderArea, left, top, std::max(0, right - left), std::max(0, bottom - top));
  // The view buttons are placed relative to the area just moved, so their position is checked
  // last.
  m_renderWnd->CheckViewButtonPos();
}

// Applies a viewPanelShown that has already been changed. The layout has to follow, because the
// render area gives up or regains the panel's width.
void CNAROFrame::ShowViewPanel() {
  if (!m_renderWnd) return;
  const bool panel = m_property->viewPanelShown != 0;
  if (m_viewPanel) m_host.ShowPart(ChildFrameHost::kViewPanel, panel);
  if (m_panelSlider) m_host.ShowPart(ChildFrameHost::kPanelSlider, panel);
  LayoutRenderArea(m_host.BarThickness());
}

void CNAROFrame::OnSize() { RecalcLayout(); }

// Creates the five 2D bars and sets m_bars2D only when all of them exist. After a failure the flag
// stays off, and layout, tab messages and slider messages pass the bars by.
bool CNAROFrame::CreateBars() {
  for (auto part : {ChildFrameHost::kHorizontalScroll, ChildFrameHost::kVerticalScroll, ChildFrameHost::kSizeGrip,
                    ChildFrameHost::kTabSheet, ChildFrameHost::kTabSlider})
    if (!m_host.CreatePart(part)) return false;
  m_bars2D = true;
  const bool scroll = !m_host.HideScrollBars();
  const bool tabs = !m_host.HideTabSheet();
  m_host.ShowPart(ChildFrameHost::kHorizontalScroll, scroll);
  m_host.ShowPart(ChildFrameHost::kVerticalScroll, scroll);
  m_host.ShowPart(ChildFrameHost::kSizeGrip, scroll);
  m_host.ShowPart(ChildFrameHost::kTabSheet, tabs);
  // The slider divides the bottom row, so it is needed only when the tab sheet and the scroll bar
  // share it.
  m_host.ShowPart(ChildFrameHost::kTabSlider, scroll && tabs);
  return true;
}

// The view is kept as a plain pointer and not owned. It stays unset when the bars fail, which is
// why the other methods test it before use.
bool CNAROFrame::OnCreateClient(ChildFrameView* view) {
  if (!CreateBars()) return false;
  m_view = view;
  RecalcLayout();
  return true;
}

void CNAROFrame::MoveBars() {
  // A hidden bar's rectangle may be empty or inverted.
  auto move = [this](ChildFrameHost::Part part, const FrameRect& r) {
    m_host.MovePart(part, r.x, r.y, std::max(0, r.width), std::max(0, r.height));
  };
  move(ChildFrameHost::kHorizontalScroll, m_bars.horizontalScroll);
  move(ChildFrameHost::kVerticalScroll, m_bars.verticalScroll);
  move(ChildFrameHost::kTabSheet, m_bars.tabSheet);
  move(ChildFrameHost::kTabSlider, m_bars.tabSlider);
  move(ChildFrameHost::kSizeGrip, m_bars.sizeGrip);
}

// Lays out both faces, whichever is visible. Leaving the 3D face only shows the 2D one without a
// new layout, so the view must have followed size changes while hidden.
void CNAROFrame::RecalcLayout() {
  const int a = m_host.BarThickness();
  int left = 0, top = 0, right = 0, bottom = 0;
  m_host.ClientRect(&left, &top, &right, &bottom);
  if (m_bars2D) {
    m_bars =
        CalcBarLayout(left, top, right, bottom, a, !m_host.HideScrollBars(), !m_host.HideTabSheet(), m_tabSplitRatio);
    MoveBars();
    left = m_bars.left, top = m_bars.top, right = m_bars.right, bottom = m_bars.bottom;
  }
  // Works from the full client area again, not from the rectangle reduced by the 2D bars. It also
  // has to follow MoveBars, as both place the size grip and the 3D position must stand while a
  // render window is open.
  LayoutRenderArea(a);
  m_host.MovePart(ChildFrameHost::kView, left, top, std::max(0, right - left), std::max(0, bottom - top));
}

// Reads the host's hide settings afresh and then repeats the layout, since a hidden bar's room
// goes to the view.
void CNAROFrame::ApplyBarVisibility() {
  if (m_bars2D) {
    const bool scroll = !m_host.HideScrollBars();
    const bool tabs = !m_host.HideTabSheet();
    m_host.ShowPart(ChildFrameHost::kHorizontalScroll, scroll);
    m_host.ShowPart(ChildFrameHost::kVerticalScroll, scroll);
    m_host.ShowPart(ChildFrameHost::kSizeGrip, scroll);
    m_host.ShowPart(ChildFrameHost::kTabSheet, tabs);
    m_host.ShowPart(ChildFrameHost::kTabSlider, scroll && tabs);
  }
  RecalcLayout();
}

// Handles the tab sheet's notifications. The result is 1 for unknown codes too, and 0 only while
// the 2D bars don't exist.
int64_t CNAROFrame::OnTabSheet(uint64_t code, int64_t data) {
  if (!m_bars2D) return 0;
  // Two 16-bit values are packed into data and unpacked without sign, which suits tab indexes.
  // Cases that take a screen point cast back to int16_t: 0xFFF6 arrives as 65526 and becomes -10.
  const int a = static_cast<int>(data & 0xFFFF);
  const int b = static_cast<int>((data >> 16) & 0xFFFF);
  switch (code) {
    case 0:
      if (m_view) m_view->SendCommand(kViewCmdShowScreen, a);
      break;
    case 1:
      if (m_view) m_view->RenameScreen(a, m_host.TabName(a));
      break;
    case 2:
      if (m_view) m_view->MoveTab(a, b);
      break;
    case 3:
      if (m_view) m_view->InsertScreen(a, b);
      break;
    case 4:
      if (m_view) m_view->HideTab(a);
      break;
    case 5:
      // Screen points may lie left of or above the primary screen.
      if (m_view) m_view->TabMenu(static_cast<int16_t>(a), static_cast<int16_t>(b));
      break;
    case 6:
      m_host.ApplyTabColours();
      break;
    case 7:
      ShadingMenu(static_cast<int16_t>(a), static_cast<int16_t>(b));
      break;
    default:
      break;
  }
  return 1;
}

// Code 0 is a drag to x, code 1 is ignored, and others give the focus back to the frame. In a row
// from 0 to 784, rowRight is 778; a drag to 400 puts the split at 397, leaves the scroll bar 381
// wide from 403, and stores a ratio of 397 / 778, about 0.51.
int64_t CNAROFrame::OnTabSlider(uint64_t code, int64_t x) {
  if (code == 1) return 0;
  if (code != 0) {
    m_host.FocusFrame();
    return 0;
  }
  if (!m_bars2D) return 0;
  // The split moves within the row the tab sheet and the scroll bar share.
  const int rowLeft = m_bars.tabSheet.x;
  const int rowRight = m_bars.horizontalScroll.x + m_bars.horizontalScroll.width - kSliderWidth;
  // Taking off 3, half the slider's width, keeps the slider centred under the pointer. The clamp
  // keeps it within the row.
  const int split = std::max(rowLeft, std::min(rowRight, static_cast<int>(x) - 3));
  m_bars.tabSheet.width = split - rowLeft;
  m_bars.horizontalScroll.width = rowRight - split;
  m_bars.horizontalScroll.x = split + kSliderWidth;
  m_bars.tabSlider.x = split;
  MoveBars();
  // Kept as a ratio so that the split holds its proportion when RecalcLayout meets a new window
  // width. A row without any width gives 0 instead of a division by zero.
  m_tabSplitRatio = rowRight <= rowLeft ? 0.0 : static_cast<double>(split - rowLeft) / (rowRight - rowLeft);
  return 1;
}

void CNAROFrame::SetScrollRanges(int left, int top, int right, int bottom, int visibleLeft, int visibleTop,
                                 int visibleRight, int visibleBottom) {
  // The visible part is passed as a start and a length, not as two edges.
  m_host.SetScrollInfo(ChildFrameHost::kHorizontalScroll, left, right, visibleLeft, visibleRight - visibleLeft);
  m_host.SetScrollInfo(ChildFrameHost::kVerticalScroll, top, bottom, visibleTop, visibleBottom - visibleTop);
}

// Returns true when the command is one the frame answers for; otherwise state is left untouched
// for someone else to fill in. The indeterminate pointer may be null.
bool CNAROFrame::UpdateCommand(uint32_t id, CommandState& state, bool* indeterminate) {
  if (indeterminate) *indeterminate = false;
  switch (id) {
    case kCmdCloseWindow:
      state.enabled = !(m_view && m_view->IsBusyDrawing());
      return true;
    case kCmdMaximiseWindow:
      state.enabled = !m_host.IsMaximised();
      return true;
    case kCmdRestoreWindow:
      state.enabled = m_host.IsMaximised() || m_host.IsMinimised();
      return true;
    case kCmdMinimiseWindow:
      state.enabled = !m_host.IsMinimised();
      return true;
    case kCmdToggleRenderWindow:
      state.enabled = true;
      // The check mark tells whether this frame has its 3D window open, while the indeterminate
      // state depends on the whole drawing having no shading data.
      state.checked = m_renderWnd != nullptr;
      if (indeterminate) *indeterminate = !m_document.HasShadingData();
      return true;
    case kCmdNewWindow:
      state.enabled = false;
      return true;
    default:
      return false;
  }
}

// Sorts dropped files into drawings to open and files to read into the current drawing. Only when
// all are "db", "frm" or "tmp" does the menu's choice 1 open each of them; choice 2 goes on to
// reading, and other answers cancel. "a.db" dropped with "b.txt" skips the menu and ends in the
// message that several files can't be read at once.
void CNAROFrame::OnDropFiles(const std::vector<std::string>& paths) {
  m_host.ActivateFrame();
  std::vector<std::string> files;
  bool drawingsOnly = true, anyTemporary = false;
  for (const std::string& path : paths) {
    const std::string name = FileNamePart(path);
    const size_t dot = name.rfind('.');
    // Files without an extension are dropped silently; if nothing remains, the method ends without
    // a message.
    if (dot == std::string::npos) continue;
    std::string extension = name.substr(dot + 1);
    // The cast to unsigned char is required: tolower is undefined for the negative values that
    // bytes above 127 have where char is signed.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    files.push_back(path);
    if (extension == "tmp")
      anyTemporary = true;
    else if (extension != "db" && extension != "frm")
      drawingsOnly = false;
  }
  if (files.empty()) return;
  if (drawingsOnly) {
    // Restored drawings ("tmp") are opened without asking.
    const int choice = anyTemporary ? 1 : m_host.RunDropMenu();
    if (choice == 1) {
      for (const std::string& path : files) m_host.OpenDocument(path);
      return;
    }
    if (choice != 2) return;
  }
  if (files.size() != 1) {
    MBErrorO(Jp("読み込み"), Jp("複数のファイルを同時に読み込むことはできません。"));
    return;
  }
  ReadDroppedFile(files.front());
}

void CNAROFrame::ReadDroppedFile(const std::string& path) {
  if (!m_view) return;
  // With several views of the drawing a command may run in another one.
  if (m_view->DocumentViewCount() != 1) m_view->SendCommand(kViewCmdEndCommand, 0);
  // The path has to be in place before the read command goes out, as the command itself carries
  // only its number and a 0.
  m_view->SetPendingReadPath(path);
  m_view->SendCommand(DropReadCommand(path), 0);
}

// True means the key is used up and goes no further. The render window has first claim, so Escape
// is passed to the view only when the render window has no use for it.
bool CNAROFrame::PreTranslateKeyDown(int virtualKey, int64_t lParam, bool ctrl) {
  // Ctrl+Tab and Ctrl+F6 switch windows: the MDI translation's.
  if (ctrl && (virtualKey == kFrameKeyTab || virtualKey == kFrameKeyF6)) return false;
  if (!m_renderWnd) return false;
  if (m_renderWnd->HandleKey(virtualKey, lParam)) return true;
  if (virtualKey != kFrameKeyEscape) return false;
  if (m_view) m_view->PostCommand(kViewCmdEscape, 0);
  return true;
}

// Switches to simplified drawing before the turn is handled, so the redraw it causes is already
// the quick one. The time is noted even without a render window; PreTranslateOther then merely
// clears it.
bool CNAROFrame::PreTranslateWheel(uint32_t time, int delta, int x, int y, bool shift, bool ctrl) {
  // 0 means no wheel period.
  m_lastWheelTime = time ? time : 1;
  if (!m_renderWnd) return false;
  m_renderWnd->SetSimpleDrawing(true, false);
  return m_renderWnd->HandleMouseWheel(delta, x, y, shift, ctrl);
}

void CNAROFrame::PreTranslateOther(uint32_t time) {
  // The subtraction is done unsigned and read as signed, so it survives the wrap of the 32-bit
  // clock: from 0xFFFFFF00 to 0x00000400 it gives 1280, which is past the 1000 limit. A message
  // stamped earlier than the turn gives a negative value and doesn't end the period.
  if (!m_lastWheelTime || static_cast<int32_t>(time - m_lastWheelTime) <= kWheelPeriodMs) return;
  // A drag in progress keeps its own simplified drawing.
  if (m_renderWnd && m_renderWnd->Mode() == kNavIdle) m_renderWnd->SetSimpleDrawing(false, false);
  m_lastWheelTime = 0;
}

// Forwards the turn without starting or extending the simplified drawing period.
bool CNAROFrame::OnMouseWheel(int delta, int x, int y, bool shift, bool ctrl) {
  return m_renderWnd && m_renderWnd->HandleMouseWheel(delta, x, y, shift, ctrl);
}

void CNAROFrame::OnMdiActivate(bool active) {
  if (m_view) m_view->SendCommand(active ? kViewCmdActivated : kViewCmdDeactivated, 0);
  if (m_renderWnd) m_renderWnd->ActivateViewButtons(active);
}

// Snaps a window while it is dragged and remembers how far the snap displaced it. A window at left
// 5 pulled to 0 stores an offset of 5; when the next rectangle says 1, the unsnapped left is 6,
// and the window stays at 0 as long as 6 is within the snap distance. Without the offset, slow
// pointer movement would never add up to enough to leave the edge.
void CNAROFrame::OnMoving(SnapRect* rect, const SnapRect& client, const std::vector<SnapRect>& siblings, bool shift) {
  // Shift turns snapping off, and the offset is forgotten so that it can't displace the window
  // once Shift is released.
  if (shift) {
    m_snapOffset = SnapRect();
    return;
  }
  // The window follows the pointer from where it would be without the
  // snap, so a snapped window stays until the pointer leaves the distance.
  const SnapRect unsnapped{rect->left + m_snapOffset.left, rect->top + m_snapOffset.top,
                           rect->right + m_snapOffset.right, rect->bottom + m_snapOffset.bottom};
  const SnapRect snapped = SnapFrameRect(unsnapped, kSnapLeft | kSnapTop | kSnapRight | kSnapBottom, true, client,
                                         siblings, m_host.BorderWidth());
  m_snapOffset = {unsnapped.left - snapped.left, unsnapped.top - snapped.top, unsnapped.right - snapped.right,
                  unsnapped.bottom - snapped.bottom};
  *rect = snapped;
}

// Only the edges being dragged may snap, and the opposite ones stay put. Unlike a move, no offset
// is stored.
void CNAROFrame::OnSizing(int edges, SnapRect* rect, const SnapRect& client, const std::vector<SnapRect>& siblings,
                          bool shift) {
  if (shift) {
    m_snapOffset = SnapRect();
    return;
  }
  *rect = SnapFrameRect(*rect, edges, false, client, siblings, m_host.BorderWidth());
}

void CNAROFrame::OnExitSizeMove() {
  // The next drag starts from where the window really is; a leftover offset would make it jump at
  // the first movement.
  m_snapOffset = SnapRect();
  if (m_renderWnd) m_renderWnd->CheckViewButtonPos();
}

// Closes the frame unless its view is still drawing. In that case the open documents are asked to
// stop: if one agrees, the close message is posted again, so the queue runs on in between; if none
// does, the user is told to wait.
void CNAROFrame::OnClose() {
  if (m_view && m_view->IsBusyDrawing()) {
    bool stopping = false;
    // The loop goes on after the first success, because each document has to receive the request
    // to stop.
    for (OpenDocument* document : DocumentList())
      if (document->StopDrawing()) stopping = true;
    if (stopping) {
      // Tried again once the drawing has stopped.
      PostWindowMessage(this, kWmClose, 0, 0);
    } else {
      MBWarningO(Jp("閉じる"), Jp("再描画中です。\n再描画終了後に閉じてください。"));
    }
    return;
  }
  // The view is told while the frame still exists. CloseFrame comes last, and no member is used
  // after it.
  if (m_view) m_view->FrameClosing();
  m_host.CloseFrame();
}

int64_t CNAROFrame::HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
  switch (message) {
    case kMsgPanelSlider:
      return OnPanelSlider(wParam, lParam);
    case kMsgRenderRequest:
      return OnRenderRequest(wParam, lParam);
    case kMsgRenderControl:
      return OnRenderControl(wParam, lParam);
    case kMsgChangeViewButtons:
      if (m_renderWnd) m_renderWnd->ChangeViewButtons();
      return 0;
    case kMsgIsViewButtonShown:
      return m_renderWnd && m_renderWnd->IsViewButtonShown() ? 1 : 0;
    case kMsgIsClipping:
      return m_renderWnd && m_renderWnd->IsClipping() ? 1 : 0;
    case kWmCommand:
      // The command number is in the low 16 bits of wParam, so the upper half is masked off.
      return OnCommand(static_cast<uint32_t>(wParam & 0xFFFF)) ? 1 : 0;
    case kWmClose:
      OnClose();
      return 0;
    case kMsgTabSheet:
      return OnTabSheet(wParam, lParam);
    case kMsgTabSlider:
      return OnTabSlider(wParam, lParam);
    default:
      return 0;
  }
}

// Follows the panel slider with a guide line and changes the layout only on release, which spares
// the 3D picture a resize at each step. Code 0 drags, 2 accepts and 3 cancels; the last two do
// nothing unless a drag has set m_panelDragX.
int64_t CNAROFrame::OnPanelSlider(uint64_t code, int64_t x) {
  if (!m_renderWnd || !m_viewPanel || !m_panelSlider) return 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  m_host.ClientRect(&left, &top, &right, &bottom);
  if (code == 0) {
    const int position = ViewPanelDragPosition(static_cast<int>(x), left, right);
    // The line is redrawn only when its position changes, and the old one is removed before the
    // new one is drawn.
    if (position != m_panelDragX) {
      if (m_panelDragX >= 0) m_host.GuideLine(m_panelDragX, false);
      m_host.GuideLine(position, true);
      m_panelDragX = position;
    }
  } else if ((code == 2 || code == 3) && m_panelDragX >= 0) {
    m_host.GuideLine(m_panelDragX, false);
    if (code == 2) {
      // Stored as a ratio of the current client width, from which LayoutRenderArea derives the
      // panel's edge again at other sizes.
      m_panelSplitRatio = ViewPanelSplitRatio(m_panelDragX, left, right);
      LayoutRenderArea(m_host.BarThickness());
    }
    m_panelDragX = -1;
  }
  return 0;
}

// The angles alone decide where the camera looks; the record's target serves only to work out the
// distance, and its targetDistance is not read. With an eye of 0,0,-10 and a target of 0,30,50, dz
// is -50 + 10 = -40 and the distance is the root of 900 + 1600, which is 50.
void CNAROFrame::ApplyCamera(const RenderCameraRecord& camera) {
  RenderViewProperty& view = m_property->View();
  std::memcpy(view.eye, camera.eye, sizeof view.eye);
  view.elevation = camera.elevation;
  view.direction = camera.direction;
  // The record's target is a model point; the camera keeps z negated.
  const float dx = camera.target[0] - view.eye[0];
  const float dy = camera.target[1] - view.eye[1];
  const float dz = -camera.target[2] - view.eye[2];
  view.targetDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
  view.ChangeMode(0);
}

// The meaning of data depends on the code: it is cast to a pointer to a different type for each,
// so the sender must pass exactly the type its code expects. Code 5 accepts a camera even while no
// render window is open.
int64_t CNAROFrame::OnRenderRequest(uint64_t code, int64_t data) {
  void* pointer = reinterpret_cast<void*>(data);
  switch (code) {
    case 0:
      // The saved views changed: every window of the drawing lists them.
      m_document.SetModifiedFlag(true);
      for (CNAROFrame* frame : m_document.Frames()) frame->UpdateViewList();
      return 0;
    case 2:
      return m_renderWnd ? 1 : 0;
    case 3:
      // Hands out the frame's own object, not a copy. The receiver must not delete it or keep it
      // beyond the frame's life.
      if (pointer) *static_cast<RenderProperty**>(pointer) = m_property.get();
      return 1;
    case 4: {
      if (!m_renderWnd || !pointer) return 0;
      auto* camera = static_cast<RenderCameraRecord*>(pointer);
      const RenderViewProperty& view = m_property->View();
      std::memcpy(camera->eye, view.eye, sizeof camera->eye);
      int left = 0, top = 0, right = 0, bottom = 0;
      if (RenderWindowHost* host = m_renderWnd->Host()) host->ClientRect(&left, &top, &right, &bottom);
      float origin[3] = {}, direction[3] = {};
      // The ray through the middle of the render area gives the looking direction, and going
      // targetDistance along it gives the target. An origin of 0,0,-10, direction 0,1,0 and
      // distance 50 end as 0,50,10 once z is negated below.
      m_renderWnd->GetClickedVector({(left + right) / 2, (top + bottom) / 2}, origin, direction);
      // A model point (z up), as code 5 takes it.
      for (int i = 0; i < 3; ++i) camera->target[i] = origin[i] + view.targetDistance * direction[i];
      camera->target[2] = -camera->target[2];
      camera->elevation = view.elevation;
      camera->direction = view.direction;
      camera->targetDistance = view.targetDistance;
      return 1;
    }
    case 5: {
      auto* camera = static_cast<const RenderCameraRecord*>(pointer);
      if (!m_renderWnd) {
        // Copied because the sender's record may be gone by the time the posted command opens the
        // window. A second request before then replaces the first.
        if (camera) m_pendingCamera = std::make_unique<RenderCameraRecord>(*camera);
        // The posted command is a toggle, so a second one would close the window that the first
        // had opened. The flag holds further ones back until OnCommand has received it.
        if (!m_bOpenPosted) PostWindowMessage(this, kWmCommand, kCmdToggleRenderWindow, 0);
        m_bOpenPosted = true;
        return 0;
      }
      if (!camera) return 0;
      // Stopped first, so that a playback under way doesn't move the camera off the position being
      // set.
      m_renderWnd->StopAnimation();
      ApplyCamera(*camera);
      m_renderWnd->PostRedraw();
      return 0;
    }
    case 9:
      if (m_renderWnd) m_renderWnd->StopAnimation();
      return 0;
    case 10:
      if (m_renderWnd) m_renderWnd->SetGuideText(pointer ? static_cast<const char*>(pointer) : "");
      return 0;
    case 11:
      // Copies the full size of the member, so the sender's buffer must be at least that long. The
      // same holds for code 17.
      if (pointer) std::memcpy(m_property->layerFlags, pointer, sizeof m_property->layerFlags);
      return 0;
    case 12:
      if (m_renderWnd && pointer) m_renderWnd->CreateEntityBuffers(*static_cast<RenderEntity*>(pointer));
      return 0;
    case 16:
      if (m_renderWnd) {
        const auto* planes = static_cast<const RenderClipPlaneList*>(pointer);
        // A null list is passed on as no planes with a count of 0.
        m_renderWnd->SetClipPlanes(planes ? planes->records : nullptr, planes ? planes->count : 0);
      }
      return 0;
    case 17:
      if (pointer) std::memcpy(m_property->viewParams, pointer, sizeof m_property->viewParams);
      return 0;
    case 18:
      if (m_renderWnd) m_renderWnd->RebuildManagers();
      return 0;
    case 1:   // key-frame playback
    case 6:   // fly to a key frame (a command's SetRenderCamera, moving)
    case 7:   // jump to a key frame (the same, at once)
    case 8:   // pause / resume
    case 14:  // the first stored key frame (a command's GetRenderCamera)
      return OnKeyframeRequest(code, pointer);
    default:  // 13, 15 and unknown codes
      return 0;
  }
}

int64_t CNAROFrame::OnRenderControl(uint64_t code, int64_t data) {
  // Taken apart for all codes, but meaningful only for those that pack two numbers. Codes 10 and
  // 12 carry a pointer in data instead.
  const int low = static_cast<int>(data & 0xFFFF);
  const int high = static_cast<int>((data >> 16) & 0xFFFF);
  switch (code) {
    case 0:
      DestroyRenderWindow();
      return 0;
    case 1:
      ShadingMenu(static_cast<int16_t>(low), static_cast<int16_t>(high));
      return 0;
    case 2:
      ShowViewPanel();
      return 0;
    case 3:
      LayerList();
      return 0;
    case 4:
      if (m_renderWnd) m_renderWnd->PostRedraw();
      return 0;
    case 6:
      Screenshot(kCmdScreenshotClipboard);
      return 0;
    case 7:
      Screenshot(kCmdScreenshotFile);
      return 0;
    case 8:
    case 9:
      SetDataMaskBits(code == 9);
      return 0;
    case 10: {
      // Here 0 means success and 1 failure, and a missing render window counts as failure. Code 11
      // answers the same way.
      if (!m_renderWnd) return 1;
      const ScreenshotRequest request = ParseScreenshotRequest(reinterpret_cast<const char*>(data));
      return m_renderWnd->SaveScreenshot(request.path.c_str(), request.width, request.height, request.report) ? 0 : 1;
    }
    case 11:
      return BasePoint(low, high);
    case 15:
    case 16:
      // A static member, shared by all frames, so the change is passed on to all open documents
      // and not just this one.
      RenderProperty::s_bSimpleEnable = code == 15 ? 1 : 0;
      for (OpenDocument* document : DocumentList()) document->SetShadingSimpleMode(false);
      return 0;
    case 5:   // key-frame playback
    case 12:  // thumbnails of the stored key frames
    case 13:  // store the camera as a key frame
    case 14:  // a view preset
      return OnKeyframeControl(code, data);
    default:
      return 0;
  }
}

// Tries the window commands first, then the 3D commands, and finally passes on a range of numbers
// to the view. False means that the frame has no use for the command.
bool CNAROFrame::OnCommand(uint32_t id) {
  // The window commands become the system's window operations.
  static constexpr struct {
    uint32_t command;
    int systemCommand;
  } kWindowCommands[] = {
      {kCmdNextWindow, kScNextWindow},   {kCmdPreviousWindow, kScPreviousWindow}, {kCmdCloseWindow, kScClose},
      {kCmdMaximiseWindow, kScMaximise}, {kCmdRestoreWindow, kScRestore},         {kCmdMinimiseWindow, kScMinimise},
  };
  for (const auto& entry : kWindowCommands) {
    if (entry.command == id) {
      m_host.SystemCommand(entry.systemCommand);
      return true;
    }
  }
  switch (id) {
    case kCmdToggleRenderWindow:
      // Cleared before the toggle, so that a camera request arriving later can post the opening
      // command again.
      m_bOpenPosted = false;
      ToggleRenderWindow();
      return true;
    case kCmdDestroyRenderWindow:
      DestroyRenderWindow();
      return true;
    case kCmdRecreateShading:
      RecreateShading();
      return true;
    case kCmdRedrawRenderWindow:
      if (m_renderWnd) m_renderWnd->PostRedraw();
      return true;
    case kCmdScreenshotClipboard:
    case kCmdScreenshotFile:
      Screenshot(id);
      return true;
    case kCmdShadingLayerList:
      LayerList();
      return true;
    case kCmdPrintRenderView:
      if (m_view) m_view->PostCommand(kViewCmdFilePrint, 0);
      return true;
    default:
      // A command of the drawing's table posted to the frame (the part
      // move after a replacing read, the figure information after the 2D
      // application's answer) starts in the frame's view.
      if (m_view && id >= 31500 && id <= 32767) {
        // Posted, so the command starts from the message loop and not inside the handling of this
        // message.
        m_view->PostCommand(id, 0);
        return true;
      }
      return false;
  }
}

void CNAROFrame::ToggleRenderWindow() {
  if (m_renderWnd) {
    DestroyRenderWindow();
    return;
  }
  // A failure that leaves m_renderWnd set means the shading data was not built after the window
  // was made, and the half-built 3D face must be removed. With no window there is nothing to take
  // down.
  if (!CreateRenderWindow() && m_renderWnd) DestroyRenderWindow();
}

// Does nothing for a drawing that has no shading data yet; its first 3D window builds it. If the
// rebuild fails, the drawing's shading windows are closed instead of being redrawn.
void CNAROFrame::RecreateShading() {
  if (!m_document.HasShadingData()) return;
  if (m_document.BuildShading(true)) {
    m_document.InvalidateShadingWindows();
  } else {
    m_document.CloseShadingWindows();
  }
}

// Shows the menu at a screen point and carries out the choice. Software type 5 gets the reduced
// menu, and choices 3 and 5 test for it once more before they act.
void CNAROFrame::ShadingMenu(int x, int y) {
  const bool full = GetSoftwareType() != 5;
  switch (m_host.RunShadingMenu(x, y, full, m_document.HasShadingData())) {
    case 1:
      PostWindowMessage(this, kWmCommand, kCmdShadingSettings, 0);
      break;
    case 3: {
      // The mode numbers to shade: a change makes the shading data anew.
      if (!full) break;
      uint8_t flags[kShadingModeFlagCount] = {};
      GetShadingModelMask(&m_document.GetDatabase(), flags);
      // The dialog edits a local copy of the flags, so cancelling leaves the database and the
      // modified mark as they were.
      if (!m_host.RunModeNumberMask(flags)) break;
      SetShadingModelMask(&m_document.GetDatabase(), flags);
      m_document.SetModifiedFlag(true);
      RecreateShading();
      break;
    }
    case 5:
      if (full) m_document.CloseShadingWindows();
      break;
    default:
      break;
  }
}

// Writes this frame's layer flags into the database when the dialog is accepted. A cancelled
// dialog neither stores them nor marks the drawing as modified.
void CNAROFrame::LayerList() {
  if (!m_host.RunLayerList()) return;
  SetLayerShadingFlags(&m_document.GetDatabase(), m_property->layerFlags);
  m_document.SetModifiedFlag(true);
}

// Logs the command to the message bar before anything else, so the entry appears even when there
// is no render window. The clipboard variant passes a null path; the file variant asks for one
// first.
bool CNAROFrame::Screenshot(uint32_t command) {
  MBarAddText("%s", JpEn("\r\n――――――――――――――――\r\n", "\r\n--------------------------------\r\n"));
  MBarAddText("%s<%s>\r\n", "", m_host.CommandName(static_cast<int>(command)).c_str());
  if (!m_renderWnd) return false;
  if (command == kCmdScreenshotClipboard) return m_renderWnd->SaveScreenshot(nullptr, 0, 0, true);
  std::string folder;
  // The folder of the last screenshot is preferred, and the registry's folder is used only when
  // none has been stored.
  Smp2Ctrl::Store().GetString("CaptureSaveFolder", folder);
  if (folder.empty()) folder = RegCtrl::GetRegString(4);
  std::string path;
  if (!m_host.RunScreenshotDialog(folder, &path)) return false;
  Smp2Ctrl::Store().SetString("CaptureSaveFolder", PathFolder(path).c_str());
  return m_renderWnd->SaveScreenshot(path.c_str(), 0, 0, true);
}

void CNAROFrame::SetDataMaskBits(bool shown) {
  int32_t mask = m_property->dataMask;
  // Only the low four bits change: 0x35 becomes 0x3F when they are set and 0x30 when they are
  // cleared.
  mask = shown ? (mask | 0xF) : (mask & ~0xF);
  m_property->dataMask = mask;
  // The document must have the new mask before the rebuild below; it is also where windows opened
  // later take theirs from.
  m_document.SetDataMask(mask);
  m_document.BuildShading(true);
  if (!shown && IsShadingDataLarge(m_document.GetDatabase())) {
    MBWarningO(
        JpEn("シェーディング", "Shading"),
        JpEn("表示図形が多いため、描画が遅くなる場合があります。\n描画を速くするには、次のような設定を行って下さい。"
             "\n\n・[字]ボタンを押して、文字・２Ｄ図形を非表示にする。\n・[シェーディングの設定]－[データ]タブ－["
             "対象の設定]にて、\n　 表示する文字・２Ｄ図形の種類を限定する。",
             "There is a possibility that the drawing speed might becomes slow as there are many figures.\n"
             "Please do the following settings to increase the drawing speed.\n\n -Press [Text] button : Hide "
             "text and 2D figures.\n -Limit the type of text and 2D figures displayed using Target settings "
             "of [Shading Setting]-[Data]."));
  }
  m_document.InvalidateShadingWindows();
}

// Shows or clears the base point marker, returning 0 for success and 1 when no point could be
// obtained. Showing asks the 2D application for the point by drawing number, then draws axes there
// and, if fly is exactly 1, moves the camera to them.
int64_t CNAROFrame::BasePoint(int show, int fly) {
  Database& db = m_document.GetDatabase();
  if (!show) {
    ClearShadingList(db, ShadingList::kSection, 1);
    return 0;
  }
  SharedProcessData& link = CurrentSharedProcessData();
  int32_t number = 0;
  db.GetDrawingInfo(&number, nullptr, nullptr, nullptr);
  // Large enough for the longest 32-bit number, "-2147483648", which takes 11 characters and a
  // terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", number);
  // Send is reached only when Create succeeds. The reply is read from the same link afterwards.
  if (!link.Create() || !link.Send("APP_VAMO_2D:BASEPOINT", text)) {
    MBWarningO(BasePointCaption(), Jp("２Ｄの基準原点が取得できませんでした。"));
    return 1;
  }
  const BasePointAnswer answer = ParseBasePointAnswer(link.GetData());
  if (answer.kind != BasePointAnswer::kPoint) {
    // An unreadable answer is no point at the origin: it warns like an
    // error of the 2D application.
    MBWarningO(BasePointCaption(),
               answer.error.empty() ? Jp("２Ｄの基準原点が取得できませんでした。") : answer.error.c_str());
    return 1;
  }
  // The measure bar's colours: the axes red, green and blue with lighter
  // minor marks, black labels.
  static const uint32_t kColours[kDatumColourCount] = {0x0000FF, 0x8080FF, 0x00C000, 0x80E080,
                                                       0xFF0000, 0xFF8080, 0x000000, 0x000000};
  // Only x and y of the answer are used; the axes are placed at height 0, one along x and one
  // upright along z.
  BuildDatumAxes(db, Point3d(answer.x, answer.y, 0), Point3d(1, 0, 0), Point3d(0, 0, 1), kColours, kDatumHalfAxes);
  if (fly == 1) FlyToBasePoint(answer.x, answer.y);
  return 0;
}

// Handles the key frame codes of OnRenderRequest, all of which need an open render window. Without
// one even code 14 returns 0 and leaves the caller's key frame unfilled.
int64_t CNAROFrame::OnKeyframeRequest(uint64_t code, void* data) {
  if (!m_renderWnd) return 0;
  switch (code) {
    case 1:
      m_renderWnd->PlayAnimation(false);
      return 0;
    case 6: {
      // Fly from the home view, turned the way the key frame looks, to it.
      if (!data) return 0;
      const auto& to = *static_cast<const RenderKeyframeData*>(data);
      m_renderWnd->StopAnimation();
      // Starts out as the current camera, and is then offered to the database to be filled with
      // stored key frame 0.
      RenderKeyframeData from = KeyframeFromCamera(m_property->View());
      GetStoredKeyframe(&m_document.GetDatabase(), 0, &from);
      // Keeps the starting point's eye but takes over the target's direction, so the camera
      // doesn't turn on the way.
      from.Set(from.GetEye(), to.direction);
      // Both key frames are copied into the property object, so the caller's data need not last as
      // long as the flight. The list and the kind must be set before PlayAnimation.
      m_property->animationKeyframes = {from, to};
      m_property->animationKind = 3;
      m_renderWnd->PlayAnimation(true);
      return 0;
    }
    case 7:
      if (!data) return 0;
      m_renderWnd->StopAnimation();
      ApplyKeyframe(*static_cast<const RenderKeyframeData*>(data), m_property->View());
      m_renderWnd->PostRedraw();
      return 0;
    case 8:
      m_renderWnd->ToggleAnimation();
      return 0;
    case 14:
      // A copy of the first stored key frame (a default one when none is).
      if (data) {
        auto* keyframe = static_cast<RenderKeyframeData*>(data);
        // Without a stored key frame the caller's object is overwritten with a default one, so no
        // old contents remain in it.
        if (!GetStoredKeyframe(&m_document.GetDatabase(), 0, keyframe)) *keyframe = RenderKeyframeData();
      }
      return 1;
    default:
      return 0;
  }
}

// Handles the key frame codes of OnRenderControl. Playing, storing and turning the view are
// skipped without a render window, while the thumbnail list is available either way.
int64_t CNAROFrame::OnKeyframeControl(uint64_t code, int64_t data) {
  const Database* db = &m_document.GetDatabase();
  switch (code) {
    case 5:
      if (m_renderWnd) m_renderWnd->PlayAnimation(false);
      return 0;
    case 14:
      if (m_renderWnd) m_renderWnd->SetViewDirection(static_cast<int>(data));
      return 0;
    case 13:
      if (m_renderWnd) m_renderWnd->InsertKeyframe(KeyframeFromCamera(m_property->View()), false);
      return 0;
    case 12: {
      // The thumbnails that still exist.
      auto* files = reinterpret_cast<std::vector<std::string>*>(data);
      // An open render window supplies its own list; otherwise the files are looked up from the
      // drawing's database.
      return m_renderWnd ? m_renderWnd->GetKeyframeFiles(files) : StoredKeyframeFiles(db, files);
    }
    default:
      return 0;
  }
}

void CNAROFrame::FlyToBasePoint(double x, double y) {
  // From the home view to 3000 south of the point at 1600 above it,
  // looking north 20 degrees down.
  if (!m_renderWnd) return;
  // The start is prepared as for request code 6: current camera first, then stored key frame 0.
  // Its own direction is kept here, so the flight may turn.
  RenderKeyframeData from = KeyframeFromCamera(m_property->View());
  GetStoredKeyframe(&m_document.GetDatabase(), 0, &from);
  RenderViewProperty camera;
  // The cosine of a quarter turn is practically 0 and the sine is 1, so only y moves back. For a
  // point at 1000, 5000 the eye is at 1000, 2000, with z at -1600 because the camera keeps z
  // negated.
  camera.eye[0] = static_cast<float>(x - std::cos(3.14159265358979 / 2) * 3000.0);
  camera.eye[1] = static_cast<float>(y - std::sin(3.14159265358979 / 2) * 3000.0);
  camera.eye[2] = -1600.0f;
  camera.elevation = static_cast<float>(-20.0 * 3.14159265358979 / 180.0);
  camera.direction = 0;
  RenderKeyframeData to = KeyframeFromCamera(camera);
  // The target is built from a bare camera, so it takes its duration from the starting key frame.
  to.duration = from.duration;
  m_renderWnd->StopAnimation();
  m_property->animationKeyframes = {from, to};
  m_property->animationKind = 3;
  m_renderWnd->PlayAnimation(true);
}
