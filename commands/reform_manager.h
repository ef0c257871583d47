#pragma once
// The reform manager: the pitches that constrain a dragged point.
//
// While a point is dragged from a base point the point getter rounds its
// distance to a length pitch and its direction to an angle pitch counted
// from an angle offset, or, in the "X,Y" setting, to a grid turned by the
// offset. The values are process-wide: a model and a drawing length pitch
// list (6 entries each; the model list serves the model drawing modes 1,
// 2, 4), an angle pitch list (8 entries; position 8 is "X,Y"), a
// most-recently-used list of 6 angle offsets, each list with its position,
// and the length, angle and tooltip switches. Entry 0 of each pitch list
// is the user's: a typed pitch not in the list replaces it. They are read
// from the Smp2 store ("ReformManager..." keys) at start-up and written
// back at exit.
//
// Each command manager owns one ReformManager: it holds the running
// getter's use bits (0x01 length, 0x10 angle pitch, 0x20 angle offset),
// answers the reform tool bar (31320..31326) and shows and hides it
// automatically. Numbers are shown "%.15g" with "mm" or the CP932
// half-width degree mark. No tooltip window exists for the switch to
// clear.
//
// UI thread only.
#include <string>

class FCmdManager;
class ToolbarCombo;
class ToolbarItemUI;

constexpr int kReformUseLength = 0x01;
constexpr int kReformUseAnglePitch = 0x10;
constexpr int kReformUseAngleOffset = 0x20;
constexpr int kReformLengthCount = 6;
constexpr int kReformAnglePitchCount = 8;
constexpr int kReformAngleOffsetCount = 6;
constexpr int kReformAnglePitchXY = 8;

// The process-wide values (for the tool bar and tests).
struct ReformSettings {
  double modelLengths[kReformLengthCount] = {0, 1, 10, 100, 500, 1000};
  double drawLengths[kReformLengthCount] = {0, 1, 5, 10, 50, 100};
  double anglePitches[kReformAnglePitchCount] = {0, 10, 15, 30, 45, 90, 11.25, 22.5};
  double angleOffsets[kReformAngleOffsetCount] = {0, 0, 0, 0, 0, 0};
  int modelLengthPos = 3;
  int drawLengthPos = 3;
  int anglePitchPos = 6;
  int angleOffsetPos = 0;
  int lengthSwitch = 1;
  int angleSwitch = 1;
  int tipSwitch = 1;
};
ReformSettings& GetReformSettings();
// Back to the defaults (process reset).
void ResetReformSettings();

class ReformManager {
 public:
  explicit ReformManager(FCmdManager& manager) : m_manager(manager) {}
  ReformManager(const ReformManager&) = delete;
  ReformManager& operator=(const ReformManager&) = delete;

  // Every key of the settings; a missing key leaves the value.
  static void LoadSettings();
  static void SaveSettings();

  // ---- For getters (their option bits 0x100, 0x200, 0x400).
  void SetUse(bool length, bool anglePitch, bool angleOffset);
  int GetUse() const { return m_use; }
  // The current list (by the drawing mode) at its position.
  double GetLengthPitch() const;
  // 0 in the "X,Y" setting.
  double GetAnglePitch() const;
  double GetAngleOffset() const;
  // 0 when the getter does not use the value or while Ctrl and Alt are
  // both held; else the switch.
  int IsLengthOn() const;
  int IsAnglePitchOn() const;
  int IsAngleOffsetOn() const;
  bool IsAnglePitchXY() const;
  int IsTipOn() const;

  // ---- For commands (the restore word of a command's end).
  static void SetLengthSwitch(int value);
  static void SetAngleSwitch(int value);
  // Selects the value in the current length list (entry 0 takes it when
  // it is not there).
  void TakeLengthPitch(double value);
  // The same in the angle pitch list.
  static void TakeAnglePitch(double value);
  static void SetAnglePitchXY();
  // A new offset enters at the front, entries 0..3 move up, entry 4 is
  // dropped, entry 5 stays unless chosen itself.
  static void TakeAngleOffset(double value);
  static void SetTipEnabled(int flag);
  // The tooltip switch as it stands (whichever getter asks).
  static int TipSwitch();

  // ---- The tool bar (31320..31339; every id answers 1).
  int OnCommand(int id);
  int FillList(int id, ToolbarCombo* combo) const;
  int OnEdit(int id, const std::string& text);
  int OnSelect(int id, int index);
  void OnUpdateCommand(ToolbarItemUI& item) const;

  // The reform tool bar follows the use bits.
  void AutoHide();
  void AutoShow();

 private:
  bool UsesModelList() const;
  double* CurrentLengths() const;
  int& CurrentLengthPos() const;
  int Gate(int bit, int value) const;

  FCmdManager& m_manager;
  int m_use = 0;
};
