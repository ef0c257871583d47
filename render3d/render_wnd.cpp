// The 3D window base: navigation modes, input, cursors, status texts and
// the redraw scheduling (everything that needs no GPU).
#include "render3d/render_wnd.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "document/database.h"
#include "document/render_keyframes.h"
#include "document/shading.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/keyframe_camera.h"
#include "render3d/render_property.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"

namespace {

constexpr int kNavTimer = 1;
constexpr int kNavTimerPeriodMs = 10;
// Timed drags move nothing within this many pixels of their start.
constexpr int kDeadZone = 10;

// Virtual-key codes and mouse-message flags of the system.
constexpr int kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkEscape = 0x1B, kVkSpace = 0x20;
constexpr int kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
constexpr int kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr int kVkF = 0x46, kVkG = 0x47, kVkW = 0x57, kVkF1 = 0x70;
constexpr uint32_t kMkShift = 0x0004, kMkControl = 0x0008;
// Bit 30 of a key message's lParam: the key was already down (auto-repeat).
constexpr int64_t kKeyWasDown = int64_t{1} << 30;

constexpr uint64_t kDestroyRenderCommand = 31058;
constexpr uint64_t kRecreateShadingCommand = 31059;
constexpr uint64_t kContextHelpCommand = 57669;
constexpr uint64_t kWheelForwardCommand = 35599;
constexpr uint64_t kWheelBackwardCommand = 35600;
constexpr uint32_t kViewPanelClick = 0x8BD;
constexpr float kDefaultTargetDistance = 3000.0f;
constexpr float kLeastMeasuredDistance = 4000.0f;
constexpr int kThumbnailWidth = 124, kThumbnailHeight = 100;

// Forwards the drawing's requests to the window it belongs to.
class ShadingLink final : public ShadingWindow {
 public:
  explicit ShadingLink(CRenderWnd& wnd) : wnd_(wnd) {}
  void CreateEntityBuffers(RenderEntity& entity) override { wnd_.CreateEntityBuffers(entity); }
  void RebuildManagers() override { wnd_.RebuildManagers(); }
  void Invalidate() override { wnd_.PostRedraw(); }
  void SetSimpleMode(bool simple) override { wnd_.SetSimplifiedAllowed(simple); }
  void SetSpeed(float speed) override { wnd_.SetTargetDistance(speed); }
  void CloseFrame() override { wnd_.RequestClose(); }
  void PostRecreate() override {
    RenderWindowHost* host = wnd_.Host();
    Window* frame = host ? host->ParentFrame() : nullptr;
    if (frame) PostWindowMessage(frame, kWmCommand, kRecreateShadingCommand, 0);
  }

 private:
  CRenderWnd& wnd_;
};

// Render coordinates (z negated) to model coordinates.
void ToModel(const float in[3], double out[3]) {
  out[0] = in[0];
  out[1] = in[1];
  out[2] = -static_cast<double>(in[2]);
}

int DeadZone(int d) { return d > kDeadZone ? d - kDeadZone : d < -kDeadZone ? d + kDeadZone : 0; }

// A new, empty thumbnail file in the program's temporary folder (empty
// when none could be made).
std::string NewThumbnailPath() {
  // Tagged with the process, so that the start-up clean-up knows a
  // killed run's file from a running one's.
  std::string pattern = JoinPath(RegCtrl::GetTempDirectory(), "keyframe" + TemporaryNameTag() + "XXXXXX.bmp");
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkstemps(buffer.data(), 4);
  if (fd < 0) return {};
  close(fd);
  return buffer.data();
}

}  // namespace

void SetRenderPickReceiver(Database* db, RenderPickReceiver* receiver) {
  if (db) db->SetPickTarget(receiver);
}

RenderPickReceiver* GetRenderPickReceiver(const Database* db) { return db ? db->GetPickTarget() : nullptr; }

// ---- Cursor and status tables ----------------------------------------------------

int RenderCursorNumber(int mode, bool timerDriven, int type, bool shift, bool ctrl, bool fixedCheck) {
  int number = 186;
  switch (mode) {
    case kNavAnimation:
      return 187;
    case kNavLeftDrag:
      if (timerDriven) {
        if (type == -1)
          number = shift ? 189 : 193;
        else if (type == 0 || type == 1)
          number = fixedCheck ? 193 : shift ? 196 : 188;
        else if (type == 2)
          number = shift ? 189 : 188;
      } else if ((type == 0 || type == 1) && fixedCheck) {
        number = 193;
      }
      break;
    case kNavRightDrag:
      if (type == -1)
        number = shift ? 190 : 188;
      else if (type == 0 || type == 1)
        number = fixedCheck ? 194 : shift ? 193 : 191;
      else if (type == 2)
        number = 194;
      break;
    case kNavArrowKeys:
      if (type == -1)
        number = 193;
      else if (type == 0 || type == 1)
        number = shift ? 195 : 188;
      else if (type == 2)
        number = 194;
      break;
    case kNavPageKeys:
      if (type == -1 || type == 2)
        number = 189;
      else if (type == 0)
        number = shift ? 196 : 192;
      else if (type == 1)
        number = shift ? 189 : 192;
      break;
    default:
      break;
  }
  // The plain arrow (186) has no double-speed form.
  return number != 186 && ctrl ? number + 9 : number;
}

namespace {

enum class Hint { kGuide, kEmpty, kA, kZ, kZ2, kO, kP, kH };

const char* HintText(Hint hint) {
  switch (hint) {
    case Hint::kA:
      return JpEn("<Ctrl>キーを押すと速さが２倍になります。", "Hold <Ctrl> : Double speed.");
    case Hint::kZ:
      return JpEn("<Shift>キーを押すと「ズーム」になります。<Ctrl>キーを押すと速さが２倍になります。",
                  "Hold <Shift> : Zoom. Hold <Ctrl> : Double speed.");
    case Hint::kZ2:
      return JpEn("<Shift>キーを押すと「寄り」になります。<Ctrl>キーを押すと速さが２倍になります。",
                  "Hold <Shift> : Zoom.  Hold <Ctrl> : Double speed.");
    case Hint::kO:
      return JpEn("<Shift>キーを押すと「回り込み」になります。<Ctrl>キーを押すと速さが２倍になります。",
                  "Hold  <Shift> : Orbit.  Hold <Ctrl> : Double speed.");
    case Hint::kP:
      return JpEn("<Shift>キーを押すと「縦横移動」になります。<Ctrl>キーを押すと速さが２倍になります。",
                  "Hold <Shift> : Pan.  Hold <Ctrl> : Double speed.");
    case Hint::kH:
      return JpEn("<Shift>キーを押すと速さが半分になります。<Ctrl>キーを押すと速さが２倍になります。",
                  "Hold <Shift> : Half speed.  Hold <Ctrl> : Double speed.");
    default:
      return "";
  }
}

const char* kNameZoom[2] = {"ズーム", "Zoom"};
const char* kNameApproach[2] = {"寄り", "Zoom"};
const char* kNameOrbit[2] = {"回り込み", "Orbit"};
const char* kNameWalk[2] = {"歩く", "Walk"};
const char* kNameAzimuth[2] = {"視点・方位角指示", "Specify Viewpoint and Azimuth"};
const char* kNameScroll[2] = {"スクロール", "Scroll"};
const char* kNamePan[2] = {"縦横移動", "Pan"};
const char* kNamePanSide[2] = {"横移動", "Pan left-right"};
const char* kNameRotation[2] = {"回転", "Rotation"};
const char* kNamePivot[2] = {"見渡し", "Pivot (Up-Down)"};

struct StatusChoice {
  const char* const* name = nullptr;  // null: no name
  Hint hint = Hint::kGuide;
};

StatusChoice ChooseStatus(int mode, bool timerDriven, int type, bool shift, bool fixedCheck) {
  StatusChoice c;
  switch (mode) {
    case kNavLeftDrag:
      if (type == 1 || type == 2) {
        c = {kNameAzimuth, Hint::kEmpty};
      } else if (timerDriven && type == -1) {
        c = {shift ? kNameZoom : nullptr, Hint::kZ};
      } else if (type == 0 && fixedCheck) {
        c = {kNameOrbit, Hint::kA};
      } else if (timerDriven && type == 0) {
        c = {shift ? kNameApproach : kNameWalk, Hint::kZ};
      }
      break;
    case kNavRightDrag:
      if (type == -1 || type == 2)
        c = {kNameScroll, Hint::kA};
      else if ((type == 0 || type == 1) && fixedCheck)
        c = {kNamePan, Hint::kA};
      else if (type == 0 || type == 1)
        c = {shift ? kNameOrbit : kNamePanSide, Hint::kO};
      break;
    case kNavArrowKeys:
      if (type == -1)
        c = {kNameRotation, Hint::kA};
      else if (type == 0 || type == 1)
        c = {shift ? kNamePan : kNameWalk, Hint::kP};
      else if (type == 2)
        c = {kNameScroll, Hint::kA};
      break;
    case kNavPageKeys:
      if (type == -1 || type == 2)
        c = {kNameZoom, Hint::kA};
      else if (type == 0)
        c = {shift ? kNameApproach : kNamePivot, Hint::kZ2};
      else if (type == 1)
        c = {shift ? kNameZoom : kNamePivot, Hint::kZ};
      break;
    case kNavAnimation:
      c = {nullptr, Hint::kH};
      break;
    default:
      break;
  }
  return c;
}

}  // namespace

// ---- The window --------------------------------------------------------------------

CRenderWnd::CRenderWnd(Database* document, RenderProperty* property)
    : m_document(document), m_property(property), m_shadingLink(std::make_unique<ShadingLink>(*this)) {
  if (m_document) {
    // The view follows its drawing's shading settings.
    if (m_property) m_property->SetSettings(&m_document->Shading().settings);
    // The view shows its drawing's layers: its first window takes the
    // drawing's flags; a window made again for the view keeps the view's.
    if (m_property && !m_property->layerFlagsLoaded) {
      GetLayerShadingFlags(m_document, m_property->layerFlags);
      m_property->layerFlagsLoaded = 1;
    }
    AddShadingWindow(*m_document, m_shadingLink.get());
    int32_t number = 0;
    m_document->GetDrawingInfo(&number, nullptr, nullptr, nullptr);
    m_drawingNumber = number;
  }
}

CRenderWnd::~CRenderWnd() {
  if (m_document) RemoveShadingWindow(*m_document, m_shadingLink.get());
}

void CRenderWnd::PostRedraw() {
  if (m_redrawPosted) return;
  if (m_property && m_document) m_property->dataMask = ModelOf(*m_document).dataMask;
  m_redrawPosted = true;
  PostWindowMessage(this, kWmUser, 0, 0);
}

void CRenderWnd::RequestClose() {
  Window* frame = m_host ? m_host->ParentFrame() : nullptr;
  if (m_closing || !frame) return;
  if (GetSoftwareType() == 5) {
    PostWindowMessage(frame, kWmClose, 0, 0);
  } else {
    PostWindowMessage(frame, kWmCommand, kDestroyRenderCommand, 0);
  }
  m_closing = true;
}

void CRenderWnd::SetSimpleDrawing(bool starting, bool navigating) {
  if (starting) {
    m_navigating = navigating;
    m_simplifiedNow = m_simplifiedAllowed;
    return;
  }
  m_navigating = false;
  if (m_simplifiedAllowed) {
    m_simplifiedNow = false;
    PostRedraw();
  }
}

void CRenderWnd::GetClickedVector(RenderPoint point, float origin[3], float direction[3]) const {
  int l = 0, t = 0, r = 0, b = 0;
  if (m_host) m_host->ClientRect(&l, &t, &r, &b);
  const float halfW = (r - l) / 2.0f, halfH = (b - t) / 2.0f;
  const float nx = halfW > 0 ? (point.x - (l + r) / 2.0f) / halfW : 0.0f;
  const float ny = halfH > 0 ? -(point.y - (t + b) / 2.0f) / halfH : 0.0f;
  float aspect = m_property ? m_property->aspect : 0.0f;
  if (!(aspect > 0)) aspect = halfH > 0 ? halfW / halfH : 1.0f;
  if (m_property) {
    m_property->View().GetClickedVector(nx, ny, aspect, origin, direction);
  } else {
    RenderViewProperty camera;
    camera.GetClickedVector(nx, ny, aspect, origin, direction);
  }
}

void CRenderWnd::UpdateStatusXYZ() {
  if (!m_host || !m_property) return;
  const RenderViewProperty& camera = m_property->View();
  auto degrees = [](float radians) { return std::round(radians / 3.1415927 * 180.0 * 1000.0) / 1000.0; };
  const char* unit = JpEn("°", "deg");
  char first[64];
  std::snprintf(first, sizeof first, "%g%s,", degrees(camera.GetDirection()), unit);
  char argument[128];
  std::snprintf(argument, sizeof argument, "%-10s%g%s", first, degrees(camera.GetElevation()), unit);
  m_host->SetStatusXYZ(camera.GetPointX(), camera.GetPointY(), -camera.GetPointZ(), argument);
}

void CRenderWnd::StopAnimation() {
  if (m_property) m_property->animationKind = 0;
  if (m_mode == kNavAnimation) {
    m_animationPosition = 0;
    EndMode(kNavAnimation);
  } else if (m_videoMode) {
    EndVideo();
    m_videoMode = false;
  }
  m_pausedTime = 0;
}

bool CRenderWnd::HandleKey(int virtualKey, int64_t lParam) {
  auto down = [this](int key) { return m_host && m_host->IsKeyDown(key); };
  switch (virtualKey) {
    case kVkEscape:
      if (m_property && m_property->animationKind != 0) {
        m_property->animationKind = 0;
        return true;
      }
      return false;
    case kVkSpace:
      // One key frame per press: auto-repeats of a held key are ignored.
      if (!(lParam & kKeyWasDown) && m_property) {
        InsertKeyframe(KeyframeFromCamera(m_property->View()), lParam == 0);
      }
      return false;
    case kVkPrior:
    case kVkNext:
      SetMode(kNavPageKeys, true);
      return true;
    case kVkHome: {
      RenderKeyframeData home;
      GetStoredKeyframe(m_document, 0, &home);
      if (m_property) ApplyKeyframe(home, m_property->View());
      PostRedraw();
      return true;
    }
    case kVkLeft:
    case kVkUp:
    case kVkRight:
    case kVkDown:
      SetMode(kNavArrowKeys, true);
      return true;
    case kVkF:
    case kVkG:
    case kVkW:
      if (down(kVkShift) && down(kVkControl) && down(kVkMenu)) {
        if (m_property) m_property->rasterSwitch = virtualKey == kVkF ? 1 : virtualKey == kVkG ? 2 : 0;
        PostRedraw();
        return true;
      }
      return false;
    case kVkF1:
      if (down(kVkShift) && !down(kVkControl) && !down(kVkMenu)) {
        if (m_host) m_host->PostToMainWindow(kWmCommand, kContextHelpCommand, 0);
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool CRenderWnd::HandleMouseWheel(int delta, int x, int y, bool shift, bool ctrl) {
  RenderWheelHit hit;
  hit.client = {x, y};
  if (m_host) hit = m_host->WheelTargetAt(x, y);
  switch (hit.kind) {
    case RenderWheelTarget::kNothing:
      return false;
    case RenderWheelTarget::kView2D:
      if (m_host) m_host->PostToMainWindow(kWmCommand, delta > 0 ? kWheelForwardCommand : kWheelBackwardCommand, 0);
      return true;
    case RenderWheelTarget::kEdit:
      return m_host && m_host->ForwardWheelToEdit(delta, x, y);
    case RenderWheelTarget::kRenderWindow:
      break;
  }
  CRenderWnd* target = hit.window ? hit.window : this;
  return target->WheelHere(delta, hit.client, shift, ctrl);
}

bool CRenderWnd::WheelHere(int delta, RenderPoint client, bool shift, bool ctrl) {
  // A running drag, key drive or animation keeps the camera to itself.
  if (m_mode != kNavIdle || !m_property) return true;
  m_shift = shift ? 1 : 0;
  m_ctrl = ctrl ? 1 : 0;
  RenderViewProperty& camera = m_property->View();
  const bool fixedCheck = RenderViewProperty::s_bFixedCheckOperation != 0;
  const bool walking = camera.navigationType == 0 || camera.navigationType == 1;
  const bool centring = fixedCheck && RenderViewProperty::s_bMouseCentering && walking;
  if (centring) CenterOnPointer(client);
  camera.OnWheel(m_shift, m_ctrl, delta / 120);
  PostRedraw();
  if (fixedCheck && walking) {
    if (!MeasureTargetDistance(false) && RenderViewProperty::s_bAutoZoomPitch) MeasureTargetDistance(true);
    if (centring && m_host) {
      int l = 0, t = 0, r = 0, b = 0;
      m_host->ClientRect(&l, &t, &r, &b);
      m_host->MovePointer(
          {static_cast<int>(std::floor((l + r) / 2.0 + 0.5)), static_cast<int>(std::floor((t + b) / 2.0 + 0.5))});
    }
  }
  return true;
}

void CRenderWnd::OnLButtonDown(uint32_t flags, RenderPoint point) {
  RenderPickReceiver* receiver = GetRenderPickReceiver(m_document);
  if (receiver && (flags & kMkShift) && receiver->AcceptsEntityPicks()) {
    float origin[3], direction[3];
    GetClickedVector(point, origin, direction);
    uint64_t entity = 0;
    float hit[3] = {}, far[3] = {}, normal[3] = {};
    if (Pick(origin, direction, &entity, hit, far, normal, receiver->PickSelectionMode())) {
      double modelHit[3], modelDirection[3], modelNormal[3];
      ToModel(hit, modelHit);
      ToModel(direction, modelDirection);
      ToModel(normal, modelNormal);
      receiver->OnPick3D(entity, modelHit, modelDirection);
      receiver->OnPick3DEx(entity, modelHit, modelDirection, modelNormal);
    }
    return;
  }
  if (receiver && receiver->AcceptsClicks()) {
    float origin[3], direction[3];
    GetClickedVector(point, origin, direction);
    double modelDirection[3];
    ToModel(direction, modelDirection);
    receiver->OnClick3D(modelDirection);
    return;
  }
  if (!m_property) return;
  if (m_pausedTime != 0 || m_property->animationKind != 0) {
    if (m_viewPanel) SendWindowMessage(m_viewPanel, kViewPanelClick, 0, 0);
    return;
  }
  RenderViewProperty& camera = m_property->View();
  const bool fixedCheck = RenderViewProperty::s_bFixedCheckOperation != 0;
  switch (camera.navigationType) {
    case -1:
      // Leaving the examine type: the walk goes on from the same camera.
      camera.ChangeMode(0);
      PostRedraw();
      break;
    case 2:
      BeginDrag(kNavLeftDrag, false, point);
      if (fixedCheck) MeasureTargetDistance(false);
      break;
    case 0:
    case 1:
      BeginDrag(kNavLeftDrag, !fixedCheck, point);
      break;
    default:
      break;
  }
}

void CRenderWnd::OnRButtonDown(uint32_t, RenderPoint point) {
  if (m_property && m_property->animationKind != 0) {
    m_property->animationKind = 0;
    return;
  }
  BeginDrag(kNavRightDrag, true, point);
}

void CRenderWnd::OnMButtonDown(uint32_t, RenderPoint point) {
  if (m_property && m_property->animationKind != 0) {
    m_property->animationKind = 0;
    return;
  }
  BeginDrag(kNavMiddleDrag, false, point);
}

void CRenderWnd::OnButtonUp(int mode) { EndMode(mode); }

void CRenderWnd::OnMouseMove(uint32_t flags, RenderPoint point) {
  if (m_mode == kNavIdle) {
    UpdateStatusXYZ();
    return;
  }
  if (m_mode < kNavLeftDrag || m_mode > kNavMiddleDrag) return;
  if (!m_timerDriven && m_property) {
    m_shift = (flags & kMkShift) ? 1 : 0;
    m_ctrl = (flags & kMkControl) ? 1 : 0;
    if (point.x != m_dragCurrent.x || point.y != m_dragCurrent.y) {
      RenderViewProperty& camera = m_property->View();
      int dx = point.x - m_dragCurrent.x;
      int dy = m_dragCurrent.y - point.y;
      if (m_mode == kNavLeftDrag && (camera.navigationType == 2 || camera.navigationType == -1)) {
        // The azimuth is set by the offset from the click.
        dx = m_dragCurrent.x - m_dragStart.x;
        dy = m_dragStart.y - m_dragCurrent.y;
      }
      if (m_mode == kNavLeftDrag) camera.OnLButton(m_shift, m_ctrl, dx, dy);
      if (m_mode == kNavRightDrag) camera.OnRButton(m_shift, m_ctrl, dx, dy);
      if (m_mode == kNavMiddleDrag) camera.OnMButton(m_shift, m_ctrl, dx, dy);
      PostRedraw();
    }
  }
  m_dragCurrent = point;
}

float CRenderWnd::ElapsedSeconds() {
  const uint64_t now = GetTickMs();
  const uint64_t passed = now >= m_lastTickMs ? now - m_lastTickMs : 0;
  if (m_videoMode) {
    if (static_cast<double>(passed) < m_frameInterval * 1000.0) return -1.0f;
    m_lastTickMs = now;
    return m_frameInterval;
  }
  m_lastTickMs = now;
  return static_cast<float>(passed) / 1000.0f;
}

void CRenderWnd::OnTimer(int id) {
  if (id != kNavTimer || !m_property) return;
  if (m_host) {
    m_shift = m_host->IsKeyDown(kVkShift) ? 1 : 0;
    m_ctrl = m_host->IsKeyDown(kVkControl) ? 1 : 0;
  }
  switch (m_mode) {
    case kNavLeftDrag:
    case kNavRightDrag:
    case kNavMiddleDrag:
      TimerDrag();
      break;
    case kNavArrowKeys:
    case kNavPageKeys:
      TimerKeys();
      break;
    case kNavAnimation:
      AnimationTick();
      break;
    default:
      break;
  }
}

void CRenderWnd::TimerDrag() {
  RenderViewProperty& camera = m_property->View();
  const float seconds = ElapsedSeconds();
  const int dx = DeadZone(m_dragCurrent.x - m_dragStart.x);
  const int dy = DeadZone(m_dragStart.y - m_dragCurrent.y);
  if (dx == 0 && dy == 0) {
    if (camera.dragVectorFlags[0] || camera.dragVectorFlags[1]) {
      camera.ResetDragVector();
      Repaint();
    }
  } else if (seconds > 0) {
    if (m_mode == kNavLeftDrag) camera.OnLButton(m_shift, m_ctrl, dx, dy, seconds);
    if (m_mode == kNavRightDrag) camera.OnRButton(m_shift, m_ctrl, dx, dy, seconds);
    if (m_mode == kNavMiddleDrag) camera.OnMButton(m_shift, m_ctrl, dx, dy, seconds);
    PostRedraw();
  }
  UpdateCursor();
}

void CRenderWnd::TimerKeys() {
  RenderViewProperty& camera = m_property->View();
  const float seconds = ElapsedSeconds();
  auto down = [this](int key) { return m_host && m_host->IsKeyDown(key); };
  int bits = down(kVkUp) ? 1 : down(kVkDown) ? 2 : 0;
  bits |= down(kVkLeft) ? 8 : down(kVkRight) ? 4 : 0;
  if (bits) {
    m_mode = kNavArrowKeys;
    if (seconds > 0) camera.OnArrowKey(bits, m_shift, m_ctrl, seconds);
  } else if (const int key = down(kVkPrior) ? 1 : down(kVkNext) ? 2 : 0) {
    m_mode = kNavPageKeys;
    if (seconds > 0) camera.OnPageKey(key, m_shift, m_ctrl, seconds);
  } else {
    EndMode(m_mode);
    UpdateCursor();
    return;
  }
  PostRedraw();
  UpdateCursor();
}

void CRenderWnd::OnCaptureChanged() { EndMode(m_mode); }

int64_t CRenderWnd::HandleWindowMessage(uint32_t message, uint64_t, int64_t) {
  if (message != kWmUser || !m_redrawPosted) return 0;
  // Cleared first: a redraw asked for while rendering is queued anew.
  m_redrawPosted = false;
  if (m_property && RenderViewProperty::s_bFixedCheckOperation) {
    RenderViewProperty& camera = m_property->View();
    if (camera.navigationType != -1 && camera.navigationType != 0) camera.ChangeMode(0);
  }
  // The renderer refreshes the status coordinates after each frame.
  const bool rendered = Render();
  if (!rendered && m_videoMode) StopAnimation();
  return 0;
}

bool CRenderWnd::SetMode(int mode, bool timerDriven) {
  if (m_host) m_host->SetFocus();
  if (m_mode != kNavIdle) return false;
  m_mode = mode;
  m_timerDriven = timerDriven;
  if (mode == kNavLeftDrag || mode == kNavRightDrag || mode == kNavArrowKeys || mode == kNavPageKeys)
    SetSimpleDrawing(true, true);
  if (timerDriven) {
    if (m_host) m_host->StartTimer(kNavTimer, kNavTimerPeriodMs);
    m_lastTickMs = GetTickMs();
    m_animationTime = 0;
  }
  if (mode >= kNavLeftDrag && mode <= kNavMiddleDrag && m_host) m_host->CaptureMouse();
  if (m_host) {
    m_shift = m_host->IsKeyDown(kVkShift) ? 1 : 0;
    m_ctrl = m_host->IsKeyDown(kVkControl) ? 1 : 0;
  }
  return true;
}

bool CRenderWnd::BeginDrag(int mode, bool timerDriven, RenderPoint point) {
  if (!SetMode(mode, timerDriven)) return false;
  m_dragStart = m_dragCurrent = point;
  if (m_property) {
    m_property->View().dragStart[0] = point.x;
    m_property->View().dragStart[1] = point.y;
  }
  UpdateCursor();
  return true;
}

bool CRenderWnd::EndMode(int mode, bool keepVideo) {
  auto endVideo = [this, keepVideo] {
    if (m_videoMode && !keepVideo) {
      EndVideo();
      m_videoMode = false;
    }
  };
  if (mode == kNavIdle) mode = m_mode;
  if (m_mode == kNavIdle) {
    m_pausedTime = 0;
    endVideo();
    return false;
  }
  if (mode != m_mode) {
    endVideo();
    return false;
  }
  m_pausedTime = 0;
  m_mode = kNavIdle;
  if (m_timerDriven) {
    if (m_host) m_host->StopTimer(kNavTimer);
    endVideo();
    m_timerDriven = false;
    if (m_property) m_property->View().ResetDragVector();
    Repaint();
  }
  if (mode >= kNavLeftDrag && mode <= kNavMiddleDrag && m_host && m_host->HasMouseCapture()) m_host->ReleaseMouse();
  if (mode == kNavAnimation && m_property) {
    m_property->animationKind = 0;
    RenderViewProperty& camera = m_property->View();
    if (camera.remeasure) {
      if (!MeasureTargetDistance(false)) camera.targetDistance = kDefaultTargetDistance;
      camera.remeasure = 0;
    }
  }
  UpdateCursor();
  if (mode == kNavLeftDrag || mode == kNavRightDrag || mode == kNavArrowKeys || mode == kNavPageKeys)
    SetSimpleDrawing(false, false);
  return true;
}

void CRenderWnd::UpdateCursor() {
  const int type = m_property ? m_property->View().navigationType : 0;
  if (m_host) {
    m_host->SetCursor(RenderCursorNumber(m_mode, m_timerDriven, type, m_shift != 0, m_ctrl != 0,
                                         RenderViewProperty::s_bFixedCheckOperation != 0));
  }
  UpdateStatusText();
}

void CRenderWnd::UpdateStatusText() {
  if (!m_host) return;
  const int type = m_property ? m_property->View().navigationType : 0;
  const StatusChoice choice =
      ChooseStatus(m_mode, m_timerDriven, type, m_shift != 0, RenderViewProperty::s_bFixedCheckOperation != 0);
  std::string name;
  if (choice.name) {
    name = JpEn(choice.name[0], choice.name[1]);
    if (m_ctrl) name += JpEn("×２", "(2X)");
  }
  m_host->SetStatusCommand(name);
  m_host->SetStatusText(choice.hint == Hint::kGuide ? m_guideText : HintText(choice.hint));
}

void CRenderWnd::GetLayerFlags(uint8_t flags[1550]) const {
  if (m_property) std::memcpy(flags, m_property->layerFlags, sizeof m_property->layerFlags);
}

void CRenderWnd::SetLayerFlags(const uint8_t flags[1550]) {
  if (m_property) std::memcpy(m_property->layerFlags, flags, sizeof m_property->layerFlags);
}

void CRenderWnd::SetViewParams(const int32_t params[32]) {
  if (m_property) std::memcpy(m_property->viewParams, params, sizeof m_property->viewParams);
}

void CRenderWnd::SetTargetDistance(float distance) {
  if (m_property) m_property->View().targetDistance = distance;
}

void CRenderWnd::PreTranslateModifier(int virtualKey, bool down) {
  if (virtualKey != kVkShift && virtualKey != kVkControl) return;
  if (m_mode < kNavLeftDrag || m_mode > kNavMiddleDrag) return;
  m_shift = m_host && m_host->IsKeyDown(kVkShift) ? 1 : 0;
  m_ctrl = m_host && m_host->IsKeyDown(kVkControl) ? 1 : 0;
  if (virtualKey == kVkShift) m_shift = down ? 1 : 0;
  if (virtualKey == kVkControl) m_ctrl = down ? 1 : 0;
  const int type = m_property ? m_property->View().navigationType : -9;
  if (virtualKey == kVkShift && !RenderViewProperty::s_bFixedCheckOperation && m_mode == kNavRightDrag &&
      (type == 0 || type == 1)) {
    // Orbiting follows the pointer; the side pan is a timed drive.
    const int shift = m_shift;
    if (down && m_timerDriven) {
      EndMode(kNavRightDrag);
      SetMode(kNavRightDrag, false);
    } else if (!down && !m_timerDriven) {
      const RenderPoint pointer = m_dragCurrent;
      EndMode(kNavRightDrag);
      BeginDrag(kNavRightDrag, true, pointer);
    }
    m_shift = shift;
  }
  UpdateCursor();
}

void CRenderWnd::InsertKeyframe(const RenderKeyframeData& keyframe, bool atFront) {
  if (!m_document) return;
  RenderKeyframeData stored = keyframe;
  stored.imagePath = NewThumbnailPath();
  if (!stored.imagePath.empty()) SaveScreenshot(stored.imagePath.c_str(), kThumbnailWidth, kThumbnailHeight, false);
  InsertStoredKeyframe(m_document, stored, atFront);
}

void CRenderWnd::GetKeyframe(RenderKeyframeData* out, int index) const { GetStoredKeyframe(m_document, index, out); }

int CRenderWnd::GetKeyframeFiles(std::vector<std::string>* files) const {
  return StoredKeyframeFiles(m_document, files);
}

bool CRenderWnd::MeasureTargetDistance(bool atLeast) {
  if (!m_property) return false;
  RenderViewProperty& camera = m_property->View();
  const int32_t type = camera.navigationType;
  camera.navigationType = 0;
  float eye[3], view[3];
  camera.GetPosition(eye, view);
  uint64_t entity = 0;
  float hit[3] = {}, far[3] = {}, normal[3] = {};
  const bool found = Pick(eye, view, &entity, hit, far, normal, atLeast ? 1 : 0);
  if (found) {
    const float* p = atLeast ? far : hit;
    const float d = std::sqrt((p[0] - eye[0]) * (p[0] - eye[0]) + (p[1] - eye[1]) * (p[1] - eye[1]) +
                              (p[2] - eye[2]) * (p[2] - eye[2]));
    camera.targetDistance = atLeast ? std::max(d, kLeastMeasuredDistance) : d;
  }
  camera.navigationType = type;
  return found;
}

void CRenderWnd::CenterOnPointer(RenderPoint point) {
  if (!m_property) return;
  float origin[3], direction[3];
  GetClickedVector(point, origin, direction);
  if (m_host && m_host->IsKeyDown(kVkEnd)) {
    // The point under the pointer (or beside it, a thin line may be
    // missed by one ray) comes onto the view axis: the eye slides across
    // the view, which keeps looking the same way.
    RenderViewProperty& camera = m_property->View();
    float target[3];
    for (int i = 0; i < 3; ++i) target[i] = origin[i] + camera.targetDistance * direction[i];
    const RenderPoint probes[] = {
        point, {point.x + 5, point.y}, {point.x, point.y + 5}, {point.x - 5, point.y}, {point.x, point.y - 5}};
    for (const RenderPoint& probe : probes) {
      float probeOrigin[3], probeRay[3];
      GetClickedVector(probe, probeOrigin, probeRay);
      uint64_t entity = 0;
      float hit[3] = {}, far[3] = {}, normal[3] = {};
      if (Pick(probeOrigin, probeRay, &entity, hit, far, normal, 0)) {
        for (int i = 0; i < 3; ++i) target[i] = hit[i];
        break;
      }
    }
    float eye[3], view[3];
    camera.GetPosition(eye, view);
    float offset[3], along = 0;
    for (int i = 0; i < 3; ++i) {
      offset[i] = target[i] - eye[i];
      along += offset[i] * view[i];
    }
    for (int i = 0; i < 3; ++i) camera.eye[i] = eye[i] + offset[i] - along * view[i];
    PostRedraw();
    return;
  }
  RenderKeyframeData keyframe;
  keyframe.Set({origin[0], origin[1], -static_cast<double>(origin[2])}, {direction[0], direction[1], -direction[2]});
  ApplyKeyframe(keyframe, m_property->View());
  PostRedraw();
}
