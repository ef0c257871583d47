#pragma once
// Argument getters: how a command asks the user for its arguments.
//
// ArgGetter is the base every getter shares: the limits (minimum,
// maximum), the kinds filter, the input target, the cursor, press and
// release units and the getter's id. It turns the view's button and mouse
// events into calls of its virtual operations; a derived getter (GetEnts,
// GetPnts) fills those in. The getters of a command lie on its
// GetArgStack; only the top one receives input.
//
// A getter's Begin and Restart switch the command manager's search, reform
// and mask managers on and off by its option bits (0x100, 0x200, 0x400
// reform; 0x1000 search; 0x2000 type mask, loaded from the kinds filter;
// 0x4000 selection tool bar; 0x200000, 0x400000, 0x800000 colour,
// line-pattern and pen-width masks) and refresh their tool bars; the
// derived getters reach the managers through the forwards below.
//
// The cursor position becomes a cursor unit through ArgCursorSource, which
// the 2D view installs (SetArgCursorSource); without one the client point
// is taken as a drawing point in no window. Kind lists are the class
// table's number lists (ParseNumberList, store/class_table.h).
//
// UI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/arg_unit.h"

class FCmdManager;
class NaroCmd;

// Option word bits.
constexpr int kGetterCountsIntoBars = 0x1;
constexpr int kGetterRestartForgetsDeselect = 0x4;
constexpr int kGetterNotifiesBar = 0x8;
constexpr int kGetterProjectsToWorkPlane = 0x40;
constexpr int kGetterQuietBackClear = 0x80;
constexpr int kGetterSearchEnabled = 0x1000;
constexpr int kGetterTypeMask = 0x2000;
constexpr int kGetterSelectionBar = 0x4000;
constexpr int kGetterReformLength = 0x100;
constexpr int kGetterReformAnglePitch = 0x200;
constexpr int kGetterReformAngleOffset = 0x400;
constexpr int kGetterColorMask = 0x200000;
constexpr int kGetterLinePatternMask = 0x400000;
constexpr int kGetterPenWidthMask = 0x800000;

// Target word bits: the allowed input targets, and the same-place rules of
// the presses after the first.
constexpr int kTargetsMask = 0x1f;
constexpr int kTargetSameWindow = 0x100;
constexpr int kTargetSameView = 0x200;
constexpr int kTargetSameModeNumber = 0x400;

// Input targets.
constexpr int kInputFromDropDown = 0;
constexpr int kInputModel1 = 1;
constexpr int kInputModel2 = 2;
constexpr int kInputModel4 = 4;
constexpr int kInputDrawing = 8;
constexpr int kInputAny = 16;

// Modifier keys.
constexpr int kModShift = 0x1;
constexpr int kModCtrl = 0x2;
constexpr int kModAlt = 0x4;

// Kinds filter bytes.
constexpr int kKindsFilterSize = 192;
constexpr uint8_t kKindMasked = 0x01;
constexpr uint8_t kKindAvailable = 0x10;

// Where the cursor is: the view of the current drawing turns a client
// point into a cursor unit (drawing point, window, view; kind 1).
class ArgCursorSource {
 public:
  virtual ~ArgCursorSource() = default;
  // True when the drawing has an active view window.
  virtual bool HasViewWindow() const = 0;
  virtual void BuildCursorUnit(int x, int y, ArgUnitPnt* unit) const = 0;
  // Shows the cursor shape (1: the getter can take the position, 5: it
  // cannot) over the view.
  virtual void SetCursorShape(int /*shape*/) const {}
  // The modifier keys held now (kModShift, kModCtrl, kModAlt).
  virtual int ReadModifierKeys() const { return 0; }
};
// Not owned; null: none.
void SetArgCursorSource(const ArgCursorSource* source);
const ArgCursorSource* GetArgCursorSource();

// The next getter id: from 1 upwards, skipping -1 and 0 when it wraps.
int NextGetterId();
// Sets the counter so that NextGetterId answers `id` next (for tests).
void SetNextGetterId(int id);

class ArgGetter {
 public:
  ArgGetter();
  ArgGetter(const ArgGetter&) = delete;
  ArgGetter& operator=(const ArgGetter&) = delete;
  virtual ~ArgGetter();

  // Stores the manager and the command (both needed) and answers
  // AttachRubbers; false and nothing changed otherwise.
  bool Bind(FCmdManager* manager, NaroCmd* command);

  // ---- The limits and the units.
  // Stores both; true when the count lies within them (maximum -1: none).
  // While active the selection tool bar learns whether several may be
  // picked.
  bool SetArgCount(int minimum, int maximum);
  int GetLeastCount() const { return m_minimum; }
  int GetGreatestCount() const { return m_maximum; }
  // The units held. The base keeps them in one list; the derived getters
  // may count tentative units apart (GetConfirmedCount).
  virtual int GetCount() const { return static_cast<int>(m_units.size()); }
  virtual int GetConfirmedCount() const { return GetCount(); }
  const ArgUnit* GetUnit(int index) const;
  // Keeps a copy of the unit (of its own class).
  void AddUnit(const ArgUnit& unit) { m_units.push_back(unit.Clone()); }
  void ClearUnits() { m_units.clear(); }

  // ---- Virtual operations; the base's answers.
  virtual bool AttachRubbers() { return true; }
  virtual const char* GetName() const { return "_GetArg"; }
  virtual bool IsConfirmedFull() const { return m_maximum != -1 && GetConfirmedCount() >= m_maximum; }
  virtual bool IsFull() const { return m_maximum != -1 && GetCount() >= m_maximum; }
  virtual bool IsEmpty() const { return GetCount() == 0; }
  virtual bool IsConfirmedEmpty() const { return GetConfirmedCount() == 0; }
  // Builds the kinds filter: every type masked out (0x01), the listed
  // ones available (0x10), the masked-text ones available but masked
  // (0x11). False when the filter cannot be made or a text fails to parse
  // (the filter kept as far as it got).
  virtual bool SetKinds(const char* kinds, const char* masked);
  virtual int GetReferenceLayer() const { return m_referenceLayer; }
  virtual bool IsAcceptable() const { return m_active && IsUnitAcceptable(m_cursor); }
  virtual bool Begin();
  virtual bool End();
  virtual bool Leave();
  virtual bool Stop();
  virtual bool Restart();
  virtual bool Accept() { return true; }
  // True when at least the minimum number of units is held.
  virtual bool IsComplete() const { return HasEnough(); }
  // Takes the last unit back; false when there is none.
  virtual bool Back();
  // Drops every unit; true when there was one (Back and Clear that change
  // nothing go back one getter, steps 31124 and 31125).
  virtual bool Clear();
  virtual bool HasTentative() const { return false; }
  // Units held (the base keeps no tentative ones).
  virtual bool HasInput() const { return GetCount() > 0; }
  virtual bool HasEnough() const { return GetCount() >= m_minimum; }
  // With option 0x8 asks the command's BarUpdate; false otherwise.
  virtual bool UpdateBar(int value);
  virtual bool UpdateArg(int value);
  virtual bool OnPress() { return true; }
  virtual bool OnRelease() { return true; }
  virtual bool OnDrag(bool /*acceptable*/) { return true; }
  virtual bool OnCancelPress() { return true; }
  virtual bool OnHover(bool /*acceptable*/) { return true; }
  virtual bool OnChar(int /*key*/, int /*repeat*/, int /*flags*/) { return true; }
  virtual bool NextCandidate() { return true; }
  virtual bool PrevCandidate() { return true; }
  virtual bool TakeSearchPoint() { return true; }
  virtual bool ReselectPrevious() { return true; }
  virtual bool ChooseByMark() { return true; }
  virtual bool SelectAll() { return true; }
  virtual bool SelectByNumber() { return true; }
  virtual bool MoveByValue(int /*stepId*/) { return true; }
  // Whether the step 31150..31168 (MoveByValue) can move the search point.
  virtual bool CanTakeSearchPoint(int /*stepId*/) const { return false; }
  // The mask toolbar changed: Accept, then the mask manager's type mask
  // becomes the kinds filter.
  virtual bool OnMaskChange();
  // The command bar's second button (step 31134).
  virtual bool OnStep31134() { return true; }
  // The cursor shape for the position: 1 when IsAcceptable, else 5
  // (through the cursor source).
  virtual bool SetCursor();
  // The modifier keys from the current key state (the cursor source's).
  virtual bool ReadModifierKeys();
  // The tooltips and the status bar of the getter.
  virtual bool UpdateTooltip() { return true; }
  virtual bool UpdateStatusBar();
  virtual bool MarkUsedColors(uint8_t* /*items*/) { return false; }
  virtual bool MarkUsedLinePatterns(uint8_t* /*items*/) { return false; }
  virtual bool MarkUsedPenWidths(uint8_t* /*items*/) { return false; }
  // The tooltip texts and the drawing points they point at; the base has
  // none.
  virtual void GetTipText(std::string* text) const { text->clear(); }
  virtual bool GetTipPoint(Point3d* /*point*/) const { return false; }
  virtual void GetTip2Text(std::string* text) const { text->clear(); }
  virtual bool GetTip2Point(Point3d* /*point*/) const { return false; }
  // The argument text of the status bar; the base adds nothing.
  virtual void GetArgText(std::string* /*text*/) const {}
  // Accept, then restrict picks to the reference layer (when on) or lift
  // the restriction; the mask manager shows which.
  virtual bool SetSameLayer(bool on);
  // The mode changed: Clear; the input target becomes the lowest one the
  // target word allows (there is no mode drop-down to ask).
  virtual bool OnModeChange();
  // Bit 0x8 UpdateArg, 0x4 UpdateBar (with the value), then 0x1 the
  // tooltips and 0x2 the status bar, in this order.
  void DispatchUpdate(int bits, int value);

  // ---- Events from the command manager. Points are client coordinates.
  bool OnButtonDown(int flags, int x, int y);
  bool OnButtonUp(int flags, int x, int y);
  bool OnMouseMove(int flags, int x, int y);
  // With a press pending: cancels it (OnCancelPress) and answers true.
  bool CancelPending();
  // Whether the unit may be taken in the getter's input target.
  bool IsUnitAcceptable(const ArgUnit& unit) const;

  // The kinds filter (192 bytes, index = type index) or null.
  const uint8_t* GetKindsFilter() const { return m_kinds.get(); }
  // Copies the filter out; without one a fresh type mask is made first
  // (MaskManager::ResetTypeMask).
  void CopyKindFilter(uint8_t out[kKindsFilterSize]);

  // ---- Forwards to the managers (answers as with them off without a
  // command manager).
  int GetRectMode() const;
  const char* GetRectModeText() const;
  int NextRectMode();
  int PrevRectMode();
  int IsDeselectMode() const;
  int IsGroupSelection() const;
  void GetPreviousSelection(std::vector<uint64_t>* list) const;
  void SetPreviousSelection(const std::vector<uint64_t>& list, int target);
  int IsTipOn() const;
  int IsFreeFirst() const;
  // The search flag word's bit (0x02 .. 0x100) as the search manager
  // answers it.
  int IsSearchBit(int bit) const;
  void GetLastPoint(ArgUnitPnt* out) const;
  void SetLastPoint(const ArgUnitPnt& point);
  void GetMoveValue(std::string* text) const;
  void GetMoveAngle(std::string* text) const;
  // The reform values: read from the reform manager while active, the
  // values cached at the last read otherwise.
  int IsLengthPitchOn() const;
  int IsAnglePitchOn() const;
  int IsAngleOffsetOn() const;
  bool IsAnglePitchXY() const;
  double GetLengthPitch() const;
  double GetAnglePitch() const;
  double GetAngleOffset() const;
  // Picks remove entities from the selection (kept across Stop and
  // Restart, forgotten at Begin).
  int GetDeselectFlag() const { return m_deselect; }
  // Begin shows the mask tool bar once when asked; whether it was hidden
  // before.
  void RequestMaskToolbar() { m_showMaskToolbar = 1; }
  int WasMaskToolbarHidden() const { return m_maskToolbarWasHidden; }
  // With a reference layer in 1..1549: every byte 1, the layer's 0.
  void BuildLayerMask(uint8_t mask[1550]) const;

  bool IsActive() const { return m_active != 0; }
  bool IsPressPending() const { return m_pressPending != 0; }
  int GetId() const { return m_id; }
  FCmdManager* GetManager() const { return m_pManager; }
  const ArgUnitPnt& GetCursorUnit() const { return m_cursor; }
  const ArgUnitPnt& GetPressUnit() const { return m_press; }
  const ArgUnitPnt& GetReleaseUnit() const { return m_release; }
  bool HasReleaseUnit() const { return m_hasRelease; }
  int GetInputTarget() const { return m_inputTarget; }
  void SetInputTarget(int target) { m_inputTarget = target; }
  int GetReferenceWindow() const { return m_refWindow; }

  std::string m_strPrompt;        // CP932; empty = no prompt
  int m_nFlags = 0;               // the option word (kGetter...)
  int m_nMode = 12;               // the target word (kTarget..., allowed targets)
  NaroCmd* m_pCommand = nullptr;  // set by Bind or NaroCmd::BindGetter
  uint32_t m_requiredView = 0;
  int m_requiredModeNumber = 0;
  int m_requiredWindow = 0;
  int m_referenceLayer = 0;
  int m_modifiers = 0;

 protected:
  // The cursor unit at a client point, converted for the model targets.
  void UpdateCursorUnit(int x, int y);
  // Begin's and Restart's switching of the managers (steps 3 to 8);
  // `begin` forgets the deselect flag.
  void EnableManagers(bool forgetDeselect);
  // Reads the reform values into the cache.
  void CachePitches();

  std::vector<std::unique_ptr<ArgUnit>> m_units;
  int m_minimum = 0;
  int m_maximum = -1;
  int m_active = 0;
  int m_inputTarget = kInputFromDropDown;

 private:
  FCmdManager* m_pManager = nullptr;
  std::unique_ptr<uint8_t[]> m_kinds;
  ArgUnitPnt m_cursor;
  ArgUnitPnt m_press;
  ArgUnitPnt m_release;
  bool m_hasRelease = false;
  int m_pressPending = 0;
  uint64_t m_refView = 0;
  int m_refModeNumber = 0;
  int m_refWindow = 0;
  int m_id = 0;
  int m_deselect = 0;
  int m_showMaskToolbar = 0;
  int m_maskToolbarWasHidden = 0;
  struct PitchCache {
    int lengthOn = 0;
    int anglePitchOn = 0;
    int angleOffsetOn = 0;
    bool xy = false;
    double length = 0;
    double anglePitch = 0;
    double angleOffset = 0;
  } m_pitches;
};

// The getters of a command, newest last. It does not own them.
class GetArgStack {
 public:
  void Push(ArgGetter* getter);
  // Removes and answers the top getter; null when empty.
  ArgGetter* Pop();
  ArgGetter* GetTop() const { return m_list.empty() ? nullptr : m_list.back(); }
  int GetCount() const { return static_cast<int>(m_list.size()); }
  ArgGetter* Get(int index) const {
    return index >= 0 && index < GetCount() ? m_list[static_cast<size_t>(index)] : nullptr;
  }
  void RemoveAll() { m_list.clear(); }

 private:
  std::vector<ArgGetter*> m_list;
};

// The point getter has its own header; callers reach it through this one.
#include "commands/get_pnts.h"  // IWYU pragma: export
