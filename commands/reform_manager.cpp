/*
 * Keeps the length and angle pitches that round a dragged point and mirrors them in the reform
 * tool bar. The values sit in one process-wide struct, while a manager adds the use bits of its
 * running getter, so a change made through one manager shows in the others. Once SetUse has set
 * those bits, the switch queries combine them with the stored switches and the held keys. Tool bar
 * input ends in a Take function, a switch or a position, and OnUpdateCommand carries the result
 * back to the buttons. The positions index the lists directly, so LoadSettings bounds them after
 * reading.
 */
#include "commands/reform_manager.h"

#include <cstdio>
#include <cstdlib>

#include "commands/cmd_manager.h"
#include "commands/toolbar_ui.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

ReformSettings g_reform;

constexpr int kUseAny = kReformUseLength | kReformUseAnglePitch | kReformUseAngleOffset;

std::string PitchNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}
std::string LengthText(double value) { return PitchNumber(value) + "mm"; }
std::string AngleText(double value) { return PitchNumber(value) + Jp("ﾟ"); }

// A docked bar may be toggled only when the docking option is on; a floating one may be toggled
// either way.
bool ReformBarMayToggle(const ToolBarsControl& control, int bar) {
  return control.IsAutoShowDockingTB() || control.IsFloatingTB(bar);
}

// The index of the first entry exactly equal to the value; -1 when none.
int FindPitch(const double* list, int count, double value) {
  // Exact comparison suffices because a typed decimal and a default parse to the same double: 22.5
  // matches entry 7 of the default angle pitches.
  for (int i = 0; i < count; ++i)
    if (list[i] == value) return i;
  return -1;
}

// The position must belong to the list passed in. With the default angle pitches, 45 is found and
// sets the position to 4; 20 is not found, so it overwrites entry 0 and sets the position to 0.
void TakeInList(double* list, int count, int* position, double value) {
  const int at = FindPitch(list, count, value);
  if (at >= 0) {
    *position = at;
  } else {
    list[0] = value;
    *position = 0;
  }
}

}  // namespace

ReformSettings& GetReformSettings() { return g_reform; }
// Assigns into the same object, so references from GetReformSettings stay valid.
void ResetReformSettings() { g_reform = ReformSettings{}; }

namespace {

// The reform settings the settings store keeps, by key; the angle offsets
// follow as "ReformManagerAOList0".. .
struct ReformKeys {
  // Only entry 0 of each pitch list has a key, since TakeInList writes no other entry.
  const char* doubles[3] = {"ReformManagerModelLPList0", "ReformManagerDrawLPList0", "ReformManagerAPList0"};
  // Each pointer pairs with the key at the same index and leads into g_reform, so the two arrays
  // must change together.
  double* doubleFields[3] = {&g_reform.modelLengths[0], &g_reform.drawLengths[0], &g_reform.anglePitches[0]};
  const char* ints[7] = {"ReformManagerModelLPPos", "ReformManagerDrawLPPos",    "ReformManagerAPPos",
                         "ReformManagerAOPos",      "ReformManagerEnableLength", "ReformManagerEnableAngle",
                         "ReformManagerEnableTip"};
  int* intFields[7] = {&g_reform.modelLengthPos, &g_reform.drawLengthPos, &g_reform.anglePitchPos,
                       &g_reform.angleOffsetPos, &g_reform.lengthSwitch,  &g_reform.angleSwitch,
                       &g_reform.tipSwitch};
};

std::string AngleOffsetKey(int i) { return "ReformManagerAOList" + std::to_string(i); }

}  // namespace

void ReformManager::LoadSettings() {
  const ReformKeys keys;
  for (int i = 0; i < 3; ++i) GetSmp2Double(keys.doubles[i], *keys.doubleFields[i]);
  for (int i = 0; i < kReformAngleOffsetCount; ++i) GetSmp2Double(AngleOffsetKey(i).c_str(), g_reform.angleOffsets[i]);
  for (int i = 0; i < 7; ++i) GetSmp2Int(keys.ints[i], *keys.intFields[i]);
  // A damaged store must not make the positions index past the lists.
  auto clamp = [](int& position, int last) {
    // A bad position falls back to 0, not to the nearest end: a stored 7 for a length list becomes
    // 0 rather than 5.
    if (position < 0 || position > last) position = 0;
  };
  clamp(g_reform.modelLengthPos, kReformLengthCount - 1);
  clamp(g_reform.drawLengthPos, kReformLengthCount - 1);
  // The bound is 8, one past the last angle pitch, because that position means "X,Y" and must
  // survive a reload.
  clamp(g_reform.anglePitchPos, kReformAnglePitchXY);
  clamp(g_reform.angleOffsetPos, kReformAngleOffsetCount - 1);
}

void ReformManager::SaveSettings() {
  const ReformKeys keys;
  for (int i = 0; i < 3; ++i) SetSmp2Double(keys.doubles[i], *keys.doubleFields[i]);
  for (int i = 0; i < kReformAngleOffsetCount; ++i) SetSmp2Double(AngleOffsetKey(i).c_str(), g_reform.angleOffsets[i]);
  for (int i = 0; i < 7; ++i) SetSmp2Int(keys.ints[i], *keys.intFields[i]);
}

// Replaces all the bits, so a false argument clears what an earlier getter set; true, false, true
// gives 0x21.
void ReformManager::SetUse(bool length, bool anglePitch, bool angleOffset) {
  m_use = (length ? kReformUseLength : 0) | (anglePitch ? kReformUseAnglePitch : 0) |
          (angleOffset ? kReformUseAngleOffset : 0);
}

bool ReformManager::UsesModelList() const { return m_manager.IsModelMode(); }
double* ReformManager::CurrentLengths() const { return UsesModelList() ? g_reform.modelLengths : g_reform.drawLengths; }
// Returns a reference so callers can move the position. It must choose by the same test as
// CurrentLengths, or the index would apply to the wrong list.
int& ReformManager::CurrentLengthPos() const {
  return UsesModelList() ? g_reform.modelLengthPos : g_reform.drawLengthPos;
}

double ReformManager::GetLengthPitch() const { return CurrentLengths()[CurrentLengthPos()]; }

double ReformManager::GetAnglePitch() const {
  // Position 8 has no array entry; the test keeps the "X,Y" setting from reading past the list.
  return g_reform.anglePitchPos >= kReformAnglePitchCount ? 0 : g_reform.anglePitches[g_reform.anglePitchPos];
}

double ReformManager::GetAngleOffset() const { return g_reform.angleOffsets[g_reform.angleOffsetPos]; }

int ReformManager::Gate(int bit, int value) const {
  if (!(m_use & bit)) return 0;
  const int keys = HeldModifierKeys();
  // Holding both keys suspends the constraint without touching the stored switch, which applies
  // again on release.
  if ((keys & kKeyCtrl) && (keys & kKeyAlt)) return 0;
  return value;
}

int ReformManager::IsLengthOn() const { return Gate(kReformUseLength, g_reform.lengthSwitch); }
int ReformManager::IsAnglePitchOn() const { return Gate(kReformUseAnglePitch, g_reform.angleSwitch); }
// Shares the angle switch with the pitch; only the use bit tells the two apart.
int ReformManager::IsAngleOffsetOn() const { return Gate(kReformUseAngleOffset, g_reform.angleSwitch); }
bool ReformManager::IsAnglePitchXY() const { return g_reform.anglePitchPos == kReformAnglePitchXY; }
int ReformManager::IsTipOn() const { return g_reform.tipSwitch; }

void ReformManager::SetLengthSwitch(int value) { g_reform.lengthSwitch = value; }
void ReformManager::SetAngleSwitch(int value) { g_reform.angleSwitch = value; }
void ReformManager::SetTipEnabled(int flag) { g_reform.tipSwitch = flag; }
int ReformManager::TipSwitch() { return g_reform.tipSwitch; }
void ReformManager::SetAnglePitchXY() { g_reform.anglePitchPos = kReformAnglePitchXY; }

void ReformManager::TakeLengthPitch(double value) {
  TakeInList(CurrentLengths(), kReformLengthCount, &CurrentLengthPos(), value);
}

// The position ends up in 0..7, so taking a pitch also leaves the "X,Y" setting.
void ReformManager::TakeAnglePitch(double value) {
  TakeInList(g_reform.anglePitches, kReformAnglePitchCount, &g_reform.anglePitchPos, value);
}

// Moves the value to the front. From {30, 45, 0, 0, 0, 0}, taking 45 gives {45, 30, 0, 0, 0, 0};
// taking 10 next gives {10, 45, 30, 0, 0, 0}. Both leave the position at 0.
void ReformManager::TakeAngleOffset(double value) {
  double* list = g_reform.angleOffsets;
  int at = FindPitch(list, kReformAngleOffsetCount, value);
  if (at >= 0) {
    g_reform.angleOffsetPos = at;
    // Entry 5 and a zero offset are selected where they stand. A zero moved to the front would cut
    // the drop-down short, as FillList stops after a zero.
    if (at == kReformAngleOffsetCount - 1 || list[at] == 0) return;
  } else {
    // A new value starts in slot 4, so the shift below overwrites the old entry 4 and never
    // reaches entry 5.
    list[4] = value;
    at = 4;
    if (value == 0) {
      g_reform.angleOffsetPos = 4;
      return;
    }
  }
  // Runs downwards so that each entry is copied before it is overwritten.
  for (int i = at; i > 0; --i) list[i] = list[i - 1];
  list[0] = value;
  g_reform.angleOffsetPos = 0;
}

int ReformManager::OnCommand(int id) {
  switch (id) {
    case 31320:
      g_reform.lengthSwitch = !g_reform.lengthSwitch;
      break;
    case 31322:
      g_reform.angleSwitch = !g_reform.angleSwitch;
      break;
    case 31325:
      // No command of this program answers 32313; the post is harmless.
      m_manager.PostCmdID(32313);
      break;
    case 31326:
      g_reform.tipSwitch = !g_reform.tipSwitch;
      break;
    default:
      break;
  }
  return 1;
}

int ReformManager::FillList(int id, ToolbarCombo* combo) const {
  if (!combo) return 1;
  switch (id) {
    case 31321: {
      const double* list = CurrentLengths();
      combo->ResetContent();
      for (int i = 0; i < kReformLengthCount; ++i) combo->AddString(LengthText(list[i]));
      // Selected after the rows are added, because the position refers to those rows.
      combo->SetCurSel(CurrentLengthPos());
      break;
    }
    case 31323:
      combo->ResetContent();
      for (int i = 0; i < kReformAnglePitchCount; ++i) combo->AddString(AngleText(g_reform.anglePitches[i]));
      // Added after the eight pitches, this row gets index 8, the same number as
      // kReformAnglePitchXY, so position and row need no conversion.
      combo->AddString("X,Y");
      combo->SetCurSel(g_reform.anglePitchPos);
      break;
    case 31324:
      combo->ResetContent();
      combo->AddString(AngleText(g_reform.angleOffsets[0]));
      // The list ends with the first 0 after entry 0.
      for (int i = 1; i < kReformAngleOffsetCount && g_reform.angleOffsets[i - 1] != 0; ++i)
        combo->AddString(AngleText(g_reform.angleOffsets[i]));
      combo->SetCurSel(g_reform.angleOffsetPos);
      break;
    default:
      break;
  }
  return 1;
}

int ReformManager::OnEdit(int id, const std::string& text) {
  // atof stops at the first character that is not part of the number, so "100mm" gives 100; text
  // without a leading number gives 0.
  const double value = std::atof(text.c_str());
  if (id == 31321) TakeLengthPitch(value);
  if (id == 31323) TakeAnglePitch(value);
  if (id == 31324) TakeAngleOffset(value);
  return 1;
}

int ReformManager::OnSelect(int id, int index) {
  switch (id) {
    case 31321:
      if (index >= 0 && index < kReformLengthCount && index != CurrentLengthPos()) CurrentLengthPos() = index;
      break;
    case 31323:
      // The bound is inclusive because row 8 is "X,Y".
      if (index >= 0 && index <= kReformAnglePitchXY && index != g_reform.anglePitchPos) g_reform.anglePitchPos = index;
      break;
    case 31324:
      // A picked offset goes through TakeAngleOffset, so it moves to the front like a typed one:
      // picking row 2 of {45, 30, 10, 0, 0, 0} gives {10, 45, 30, 0, 0, 0}.
      if (index >= 0 && index < kReformAngleOffsetCount && index != g_reform.angleOffsetPos)
        TakeAngleOffset(g_reform.angleOffsets[index]);
      break;
    default:
      break;
  }
  return 1;
}

void ReformManager::OnUpdateCommand(ToolbarItemUI& item) const {
  switch (item.Id()) {
    case 31320:
      item.Enable((m_use & kReformUseLength) != 0);
      // The check mark goes through Gate and so disappears while Ctrl and Alt are held, whereas
      // the button stays enabled by the use bit alone.
      item.SetCheck(IsLengthOn() != 0);
      break;
    case 31321:
      item.Enable(IsLengthOn() != 0);
      item.SetText(LengthText(GetLengthPitch()));
      break;
    case 31322:
      item.Enable((m_use & (kReformUseAnglePitch | kReformUseAngleOffset)) != 0);
      item.SetCheck(IsAnglePitchOn() && IsAngleOffsetOn());
      break;
    case 31323:
      item.Enable(IsAnglePitchOn() != 0);
      item.SetText(IsAnglePitchXY() ? std::string("X,Y") : AngleText(GetAnglePitch()));
      break;
    case 31324:
      item.Enable(IsAngleOffsetOn() != 0);
      item.SetText(AngleText(GetAngleOffset()));
      break;
    case 31325:
      item.Enable(IsAngleOffsetOn() != 0);
      item.SetCheck(false);
      break;
    case 31326:
      item.Enable((m_use & kUseAny) != 0);
      item.SetCheck((m_use & kUseAny) != 0 && g_reform.tipSwitch != 0);
      break;
    default:
      break;
  }
}

void ReformManager::AutoHide() {
  ToolBarsControl* control = GetToolBarsControl();
  if (!control || control->IsNotAutoShowRefmTB() || (m_use & kUseAny)) return;
  // ToggleTB flips the state, so the bar must be known to be visible first, or this call would
  // show it.
  if (control->IsShowTB(kReformToolBar) && ReformBarMayToggle(*control, kReformToolBar))
    control->ToggleTB(kReformToolBar);
}

// The counterpart of AutoHide with the opposite test of the use bits; for given bits at most one
// of the two acts.
void ReformManager::AutoShow() {
  ToolBarsControl* control = GetToolBarsControl();
  if (!control || control->IsNotAutoShowRefmTB() || !(m_use & kUseAny)) return;
  if (!control->IsShowTB(kReformToolBar) && ReformBarMayToggle(*control, kReformToolBar))
    control->ToggleTB(kReformToolBar);
}
