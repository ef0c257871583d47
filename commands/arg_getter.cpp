#include "commands/arg_getter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "commands/cmd_manager.h"
#include "commands/mask_manager.h"
#include "commands/naro_cmd.h"
#include "commands/reform_manager.h"
#include "commands/search_manager.h"
#include "document/database.h"
#include "platform/messages.h"
#include "store/class_table.h"

namespace {

const ArgCursorSource* g_cursorSource = nullptr;
// The next id as its unsigned form, so that the wrap is defined.
uint32_t g_nextId = 1;

constexpr int kLastLayer = 1549;

// The lowest target the target word allows (the mode drop-down's choice
// when there is no drop-down); 8 when it allows none.
int LowestAllowedTarget(int targetWord) {
  for (int bit = 1; bit <= kInputAny; bit <<= 1)
    if (targetWord & bit) return bit;
  return kInputDrawing;
}

bool IsModelTarget(int target) { return target == kInputModel1 || target == kInputModel2 || target == kInputModel4; }

}  // namespace

void SetArgCursorSource(const ArgCursorSource* source) { g_cursorSource = source; }
const ArgCursorSource* GetArgCursorSource() { return g_cursorSource; }

int NextGetterId() {
  const uint32_t id = g_nextId;
  g_nextId = id + 1;
  // -1 and 0 are never ids: after -2 the counter starts again at 1.
  if (g_nextId == 0xffffffffu || g_nextId == 0) g_nextId = 1;
  return static_cast<int>(id);
}

void SetNextGetterId(int id) { g_nextId = static_cast<uint32_t>(id); }

// ---- ArgGetter -------------------------------------------------------------

ArgGetter::ArgGetter() : m_id(NextGetterId()) {}

ArgGetter::~ArgGetter() = default;

bool ArgGetter::Bind(FCmdManager* manager, NaroCmd* command) {
  if (!manager || !command) return false;
  m_pManager = manager;
  m_pCommand = command;
  return AttachRubbers();
}

bool ArgGetter::SetArgCount(int minimum, int maximum) {
  m_minimum = minimum;
  m_maximum = maximum;
  if (m_active && m_pManager)
    m_pManager->GetMaskManager().SetSelection((m_nFlags & kGetterSelectionBar) != 0, maximum == -1);
  const int count = GetCount();
  return count >= minimum && (maximum == -1 || count <= maximum);
}

const ArgUnit* ArgGetter::GetUnit(int index) const {
  if (index < 0 || index >= static_cast<int>(m_units.size())) return nullptr;
  return m_units[static_cast<size_t>(index)].get();
}

bool ArgGetter::SetKinds(const char* kinds, const char* masked) {
  if (!m_kinds) {
    m_kinds.reset(new (std::nothrow) uint8_t[kKindsFilterSize]);
    if (!m_kinds) return false;
    m_kinds[0] = 0;
  }
  std::memset(m_kinds.get() + 1, kKindMasked, kKindsFilterSize - 1);
  // Listed types become available; masked ones available but masked.
  auto mark = [&](const char* text, bool assign) {
    if (!text || !*text) return true;
    int values[kKindsFilterSize] = {};
    if (ParseNumberList(text, kKindsFilterSize - 1, values) != 0) return false;
    for (int i = 0; i < kKindsFilterSize - 1 && values[i] != 0; ++i) {
      if (values[i] < 1 || values[i] >= kKindsFilterSize) continue;
      uint8_t& byte = m_kinds[values[i]];
      byte = assign ? kKindAvailable : static_cast<uint8_t>(byte | kKindAvailable);
    }
    return true;
  };
  if (!mark(kinds, true) || !mark(masked, false)) return false;
  // An active getter that filters by type shows the new filter at once.
  if (m_active && m_pManager && (m_nFlags & kGetterTypeMask)) m_pManager->GetMaskManager().LoadTypeMask(m_kinds.get());
  return true;
}

void ArgGetter::CopyKindFilter(uint8_t out[kKindsFilterSize]) {
  if (!m_kinds) {
    m_kinds.reset(new uint8_t[kKindsFilterSize]);
    MaskManager::ResetTypeMask(m_kinds.get());
  }
  std::memcpy(out, m_kinds.get(), kKindsFilterSize);
}

void ArgGetter::BuildLayerMask(uint8_t mask[1550]) const {
  if (m_referenceLayer < 1 || m_referenceLayer > kLastLayer) return;
  std::memset(mask, 1, kLastLayer + 1);
  mask[m_referenceLayer] = 0;
}

bool ArgGetter::Begin() {
  m_active = 1;
  if (m_pManager) {
    // The mode drop-down offers the getter's targets and picks its mode.
    m_pManager->SetDrawingModes(m_nMode & kTargetsMask, 0, 0);
    m_inputTarget = m_pManager->ChooseMode(m_inputTarget);
  } else if (m_inputTarget == kInputFromDropDown || !(m_nMode & m_inputTarget)) {
    m_inputTarget = LowestAllowedTarget(m_nMode);
  }
  EnableManagers(true);
  if (m_pManager && m_showMaskToolbar) {
    const bool shown = m_pManager->GetMaskManager().ShowMaskToolbar(true);
    m_showMaskToolbar = 0;
    m_maskToolbarWasHidden = shown ? 0 : 1;
  }
  return true;
}

bool ArgGetter::Restart() {
  m_active = 1;
  if (m_pManager) {
    m_pManager->SetDrawingModes(m_nMode & kTargetsMask, 0, 0);
    m_inputTarget = m_pManager->ChooseMode(m_inputTarget);
  } else if (m_inputTarget == kInputFromDropDown) {
    m_inputTarget = LowestAllowedTarget(m_nMode);
  }
  EnableManagers((m_nFlags & kGetterRestartForgetsDeselect) != 0);
  return true;
}

void ArgGetter::EnableManagers(bool forgetDeselect) {
  if (!m_pManager) return;
  FCmdManager& manager = *m_pManager;
  MaskManager& masks = manager.GetMaskManager();
  const int flags = m_nFlags;
  // The type mask and the item masks.
  masks.SetTypeMaskEnabled((flags & kGetterTypeMask) != 0);
  manager.GetColorMaskManager().SetEnabled((flags & kGetterColorMask) != 0);
  manager.GetLinepatternMaskManager().SetEnabled((flags & kGetterLinePatternMask) != 0);
  manager.GetPenwidthMaskManager().SetEnabled((flags & kGetterPenWidthMask) != 0);
  if (flags & kGetterTypeMask) {
    if (!m_kinds) {
      m_kinds.reset(new uint8_t[kKindsFilterSize]);
      MaskManager::ResetTypeMask(m_kinds.get());
    }
    masks.LoadTypeMask(m_kinds.get());
  }
  // The selection tool bar.
  masks.SetSelection((flags & kGetterSelectionBar) != 0, m_maximum == -1);
  if (flags & kGetterSelectionBar) {
    if (forgetDeselect) m_deselect = 0;
    masks.SetDeselectMode(m_deselect);
    masks.SetLayerRestriction(m_referenceLayer != 0);
  }
  manager.GetSearchManager().SetEnabled((flags & kGetterSearchEnabled) != 0);
  manager.GetReformManager().SetUse((flags & kGetterReformLength) != 0, (flags & kGetterReformAnglePitch) != 0,
                                    (flags & kGetterReformAngleOffset) != 0);
  CachePitches();
  manager.RefreshToolbars();
  // Every item passes again for the new input.
  manager.GetColorMaskManager().Reset(0);
  manager.GetLinepatternMaskManager().Reset(0);
  manager.GetPenwidthMaskManager().Reset(0);
}

void ArgGetter::CachePitches() {
  if (!m_pManager) return;
  const ReformManager& reform = m_pManager->GetReformManager();
  m_pitches.lengthOn = reform.IsLengthOn();
  m_pitches.anglePitchOn = reform.IsAnglePitchOn();
  m_pitches.angleOffsetOn = reform.IsAngleOffsetOn();
  m_pitches.xy = reform.IsAnglePitchXY();
  m_pitches.length = reform.GetLengthPitch();
  m_pitches.anglePitch = reform.GetAnglePitch();
  m_pitches.angleOffset = reform.GetAngleOffset();
}

bool ArgGetter::OnMaskChange() {
  Accept();
  if (!m_pManager) return true;
  if (!m_kinds) m_kinds.reset(new uint8_t[kKindsFilterSize]);
  m_pManager->GetMaskManager().SaveTypeMask(m_kinds.get());
  return true;
}

// ---- Forwards to the managers ----------------------------------------------

int ArgGetter::GetRectMode() const { return MaskManager::GetRectMode(); }
const char* ArgGetter::GetRectModeText() const { return MaskManager::GetRectModeText(MaskManager::GetRectMode()); }
int ArgGetter::NextRectMode() { return MaskManager::NextRectMode(); }
int ArgGetter::PrevRectMode() { return MaskManager::PrevRectMode(); }
int ArgGetter::IsDeselectMode() const { return m_pManager ? m_pManager->GetMaskManager().IsDeselectMode() : 0; }
int ArgGetter::IsGroupSelection() const { return m_pManager ? m_pManager->GetMaskManager().IsGroupSelection() : 0; }

void ArgGetter::GetPreviousSelection(std::vector<uint64_t>* list) const {
  if (m_pManager)
    m_pManager->GetMaskManager().GetPreviousSelection(list);
  else
    list->clear();
}

void ArgGetter::SetPreviousSelection(const std::vector<uint64_t>& list, int target) {
  if (m_pManager) m_pManager->GetMaskManager().SetPreviousSelection(list, target);
}

int ArgGetter::IsTipOn() const { return m_pManager ? m_pManager->GetReformManager().IsTipOn() : 0; }
int ArgGetter::IsFreeFirst() const { return m_pManager ? m_pManager->GetSearchManager().IsFreeFirst() : 0; }

int ArgGetter::IsSearchBit(int bit) const {
  if (!m_pManager) return 0;
  const SearchManager& search = m_pManager->GetSearchManager();
  return search.IsEnabled() && (GetSearchFlagWord() & bit) ? 1 : 0;
}

void ArgGetter::GetLastPoint(ArgUnitPnt* out) const {
  if (m_pManager) m_pManager->GetSearchManager().GetLastPoint(out);
}

void ArgGetter::SetLastPoint(const ArgUnitPnt& point) {
  if (m_pManager) m_pManager->GetSearchManager().SetLastPoint(point);
}

void ArgGetter::GetMoveValue(std::string* text) const {
  if (m_pManager) m_pManager->GetSearchManager().GetMoveValue(text);
}

void ArgGetter::GetMoveAngle(std::string* text) const {
  if (m_pManager) m_pManager->GetSearchManager().GetMoveAngle(text);
}

int ArgGetter::IsLengthPitchOn() const {
  return m_active && m_pManager ? m_pManager->GetReformManager().IsLengthOn() : m_pitches.lengthOn;
}
int ArgGetter::IsAnglePitchOn() const {
  return m_active && m_pManager ? m_pManager->GetReformManager().IsAnglePitchOn() : m_pitches.anglePitchOn;
}
int ArgGetter::IsAngleOffsetOn() const {
  return m_active && m_pManager ? m_pManager->GetReformManager().IsAngleOffsetOn() : m_pitches.angleOffsetOn;
}
bool ArgGetter::IsAnglePitchXY() const {
  return m_active && m_pManager ? m_pManager->GetReformManager().IsAnglePitchXY() : m_pitches.xy;
}
double ArgGetter::GetLengthPitch() const {
  return m_active && m_pManager ? m_pManager->GetReformManager().GetLengthPitch() : m_pitches.length;
}
double ArgGetter::GetAnglePitch() const {
  return m_active && m_pManager ? m_pManager->GetReformManager().GetAnglePitch() : m_pitches.anglePitch;
}
double ArgGetter::GetAngleOffset() const {
  return m_active && m_pManager ? m_pManager->GetReformManager().GetAngleOffset() : m_pitches.angleOffset;
}

bool ArgGetter::SetCursor() {
  if (g_cursorSource) g_cursorSource->SetCursorShape(IsAcceptable() ? 1 : 5);
  return true;
}

bool ArgGetter::ReadModifierKeys() {
  m_modifiers = g_cursorSource ? g_cursorSource->ReadModifierKeys() : 0;
  return true;
}

bool ArgGetter::UpdateStatusBar() {
  SBarSetText(m_strPrompt.c_str());
  SBarSetCmdID(m_pCommand ? m_pCommand->GetCommandId() : 0);
  return true;
}

bool ArgGetter::End() {
  m_active = 0;
  return true;
}

bool ArgGetter::Leave() {
  m_active = 0;
  return true;
}

bool ArgGetter::Stop() {
  m_active = 0;
  if (m_pManager) {
    m_deselect = m_pManager->GetMaskManager().IsDeselectMode();
    const ReformManager& reform = m_pManager->GetReformManager();
    m_pitches.angleOffsetOn = reform.IsAngleOffsetOn();
    m_pitches.angleOffset = reform.GetAngleOffset();
  }
  return true;
}

bool ArgGetter::Back() {
  if (m_units.empty()) return false;
  m_units.pop_back();
  return true;
}

bool ArgGetter::Clear() {
  const bool held = !m_units.empty();
  m_units.clear();
  return held;
}

bool ArgGetter::UpdateBar(int value) {
  if (!(m_nFlags & kGetterNotifiesBar) || !m_pCommand) return false;
  m_pCommand->BarUpdate(m_pCommand->m_nRepeat, m_pCommand->GetStackCount() - 1, value);
  return true;
}

bool ArgGetter::UpdateArg(int value) {
  if (m_pCommand) m_pCommand->ArgUpdate(m_pCommand->m_nRepeat, m_pCommand->GetStackCount() - 1, value);
  return true;
}

bool ArgGetter::SetSameLayer(bool on) {
  Accept();
  m_referenceLayer = on ? GetReferenceLayer() : 0;
  if (m_pManager) m_pManager->GetMaskManager().SetLayerRestriction(m_referenceLayer != 0);
  return true;
}

bool ArgGetter::OnModeChange() {
  Clear();
  // The user chose a mode in the mode drop-down: the input takes it.
  const int mode = m_pManager ? m_pManager->GetDrawingMode() : 0;
  m_inputTarget = mode != 0 ? mode : LowestAllowedTarget(m_nMode);
  return true;
}

void ArgGetter::DispatchUpdate(int bits, int value) {
  if (bits & 0x8) UpdateArg(value);
  if (bits & 0x4) UpdateBar(value);
  if (bits & 0x1) UpdateTooltip();
  if (bits & 0x2) UpdateStatusBar();
}

void ArgGetter::UpdateCursorUnit(int x, int y) {
  ArgUnitPnt unit;
  if (g_cursorSource) {
    g_cursorSource->BuildCursorUnit(x, y, &unit);
  } else {
    unit.m_pick = Point3d{static_cast<double>(x), static_cast<double>(y), 0};
    unit.m_point = unit.m_pick;
  }
  unit.m_kind = kArgUnitRawPick;
  if (IsModelTarget(m_inputTarget) && unit.ToModel()) {
    unit.m_space = m_inputTarget == kInputModel1 ? 1 : 0;
    if (m_nFlags & kGetterProjectsToWorkPlane) unit.ProjectToWorkPlane();
  }
  m_cursor = unit;
}

bool ArgGetter::OnButtonDown(int /*flags*/, int x, int y) {
  const bool hasWindow = g_cursorSource ? g_cursorSource->HasViewWindow()
                                        : (GetCurrentDatabase() && GetCurrentDatabase()->GetActiveViewWnd() != nullptr);
  if (!hasWindow) return false;
  UpdateCursorUnit(x, y);
  if (!IsAcceptable()) return false;
  if (m_maximum == -1 || GetCount() < m_maximum) {
    Accept();
  } else if (m_maximum > 0) {
    while (GetCount() >= m_maximum)
      if (!Back()) break;
  }
  m_pressPending = 1;
  m_press = m_cursor;
  return OnPress();
}

bool ArgGetter::OnButtonUp(int /*flags*/, int x, int y) {
  UpdateCursorUnit(x, y);
  if (!m_pressPending) return false;
  m_pressPending = 0;
  if (!IsAcceptable()) {
    OnCancelPress();
    return false;
  }
  m_release = m_cursor;
  m_hasRelease = true;
  const bool result = OnRelease();
  m_refWindow = m_press.m_window;
  m_refModeNumber = m_press.GetViewModeNumber();
  m_refView = m_press.m_viewId;
  return result;
}

bool ArgGetter::OnMouseMove(int /*flags*/, int x, int y) {
  if (GetCount() == 0) {
    m_refView = 0;
    m_refModeNumber = 0;
    m_refWindow = 0;
  }
  UpdateCursorUnit(x, y);
  return m_pressPending ? OnDrag(IsAcceptable()) : OnHover(IsAcceptable());
}

bool ArgGetter::CancelPending() {
  if (!m_pressPending) return false;
  m_pressPending = 0;
  OnCancelPress();
  return true;
}

bool ArgGetter::IsUnitAcceptable(const ArgUnit& unit) const {
  if (m_inputTarget == kInputAny) return true;
  if (unit.IsModel()) {
    if (!IsModelTarget(m_inputTarget)) return false;
    if (m_requiredView != 0) {
      if (unit.m_viewId != m_requiredView) return false;
    } else if (m_requiredModeNumber != 0 && unit.GetModeNumber() != m_requiredModeNumber) {
      return false;
    }
    if ((m_nMode & kTargetSameView) && m_refView != 0) return unit.m_viewId == m_refView;
    if ((m_nMode & kTargetSameModeNumber) && m_refModeNumber != 0) return unit.GetModeNumber() == m_refModeNumber;
    return true;
  }
  if (unit.IsDrawing()) {
    if (m_inputTarget != kInputDrawing || unit.m_window < 1 || unit.m_window > 63) return false;
    if (m_requiredWindow != 0 && unit.m_window != m_requiredWindow) return false;
    if ((m_nMode & kTargetSameWindow) && m_refWindow != 0 && unit.m_window != m_refWindow) return false;
    return true;
  }
  return false;
}

// ---- GetArgStack -----------------------------------------------------------

void GetArgStack::Push(ArgGetter* getter) {
  if (getter) m_list.push_back(getter);
}

ArgGetter* GetArgStack::Pop() {
  if (m_list.empty()) return nullptr;
  ArgGetter* top = m_list.back();
  m_list.pop_back();
  return top;
}
