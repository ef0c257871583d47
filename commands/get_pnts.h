#pragma once
// Point input: the getter through which a command asks for points.
//
// A click (its release) collects snap candidates around the cursor
// (commands/snap_candidates.cpp): end points, nearest points, midpoints,
// centres, point figures, intersections, points given before, paper
// corners, the origin, the grid point and the raw pick, as the search
// flag word (commands/search_manager.h) chooses. The first candidate is
// shown as the tentative point (a marker and highlighted primitives);
// NextCandidate and PrevCandidate cycle; the next press, Enter or the
// accept step commits it. A rubber line runs from the base point (the
// tentative or the last committed point) to the cursor; both the rubber end
// and the tentative point are corrected by the reform pitches
// (commands/point_reform.cpp), which also write the texts of the second
// tooltip. Typed digits and the steps 31150..31168 move the tentative
// point by a value; the value's mini frame is
// never made, so those steps always report that no value is entered.
//
// With the search flag 0x80 a click instead offers the primitives found
// there, one is fixed as the first primitive (Accept, or the next press),
// and the second click offers its intersections with the primitives found
// there.
//
// The committed points are the base's units (GetUnit); the tentative point
// is counted by GetCount only. Texts (tooltips, kind names) are UTF-8; the
// failure messages go through Jp as everywhere.
//
// UI thread only.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commands/arg_getter.h"
#include "document/rubber.h"

// Option bits of the point getter (besides those of ArgGetter).
constexpr int kGetterCommandDrawsRubber = 0x10;
constexpr int kGetterKeepBaseHeight = 0x800;
constexpr int kGetterNoCommitMarkers = 0x10000;
constexpr int kGetterRubberIntersection = 0x20000;
constexpr int kGetterSnapGivenPoints = 0x40000;
constexpr int kGetterReformGuide = 0x80000;
constexpr int kGetterReformGuideOnly = 0x100000;

// Colours of the point input's marks.
constexpr int kPointTentativeColor = 289;
constexpr int kPointCommittedColor = 290;
constexpr int kPointEntityColor = 291;
constexpr int kPointGuideColor = 287;

// Limits of one pick.
constexpr int kPointMaxPrimitives = 50;
constexpr int kPointMaxCandidates = 10;

// Reform kinds.
constexpr int kReformRubber = 0;
constexpr int kReformTentative = 1;
constexpr int kReformMoved = 2;
constexpr int kReformGuide = 3;

// The primitives within `radius` (drawing units) of the cursor unit's pick,
// each inserted at the front of the list; 0 after a primitive that could
// not be built (those before it stay), else 1. The program's own runs the
// store's pick search; a test may install another (null: the program's).
using PointPrimitiveSearch = int (*)(const ArgUnitPnt& cursor, double radius,
                                     std::vector<std::unique_ptr<ArgUnitPrim>>* list);
void SetPointPrimitiveSearch(PointPrimitiveSearch search);
int SearchPointPrimitives(const ArgUnitPnt& cursor, double radius, std::vector<std::unique_ptr<ArgUnitPrim>>* list);
// The pick aperture in drawing units: registry integer 2002 (10 pixels
// while unset) over the active view canvas's x scale.
double PointPickAperture();

// The selection sort of the candidate choice: for each position in order,
// each later entry replaces the one there when its key is strictly
// smaller. Only the first `count` entries (all for count < 0).
template <typename T, typename Key>
void SelectionSort(std::vector<T>* list, int count, Key key) {
  const size_t n = count < 0 ? list->size() : std::min(list->size(), static_cast<size_t>(count));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (key((*list)[j]) < key((*list)[i])) std::swap((*list)[i], (*list)[j]);
}

class GetPnts : public ArgGetter {
 public:
  GetPnts();
  ~GetPnts() override;

  // ---- The getter's operations.
  bool AttachRubbers() override;
  const char* GetName() const override { return "GetPnts"; }
  bool IsEmpty() const override { return GetCount() == 0 && !m_twoPick; }
  int GetConfirmedCount() const override { return static_cast<int>(m_units.size()); }
  int GetCount() const override { return GetConfirmedCount() + (m_tentative ? 1 : 0); }
  // 1 when the index-th committed point is in model coordinates; without
  // it 1 for the model targets.
  int GetArgMode(int index) const;
  int GetArgModeNumber(int index) const;
  void GetTipText(std::string* text) const override;
  bool GetTipPoint(Point3d* point) const override;
  void GetTip2Text(std::string* text) const override;
  bool GetTip2Point(Point3d* point) const override;
  void GetArgText(std::string* text) const override;
  bool End() override;
  bool Leave() override;
  bool NextCandidate() override;
  bool PrevCandidate() override;
  bool Accept() override;
  // Complete when it holds as many committed points as it may (its
  // greatest count); with no upper limit, when it holds its least count
  // and at least one. A pending press is cancelled first.
  bool IsComplete() const override;
  bool Back() override;
  bool Clear() override;
  bool TakeSearchPoint() override;
  bool MoveByValue(int stepId) override;
  bool HasTentative() const override { return !m_candidates.empty() || !m_prims.empty(); }
  bool HasInput() const override;
  bool CanTakeSearchPoint(int stepId) const override;
  bool OnPress() override;
  bool OnRelease() override { return OnButtonUpSnap(); }
  bool OnDrag(bool acceptable) override;
  bool OnCancelPress() override;
  bool OnHover(bool acceptable) override;
  bool OnChar(int key, int repeat, int flags) override;

  // The base of the rubber and of the reform: with `tentative` and a
  // tentative point that point, else the last committed point; false when
  // neither.
  bool GetBasePoint(bool tentative, ArgUnitPnt* out) const;

  // ---- Snap candidates (snap_candidates.cpp).
  // The release: collects the candidates and starts their cycle.
  bool OnButtonUpSnap();
  // Appends the snap point of one type 0..7 of every primitive (4..6 with
  // `partner`) to the candidates.
  void CollectSnapPoints(int type, const ArgUnitPrim* partner);
  // The choice: plan distances, the sorts and the merge of duplicates.
  void ChooseCandidates(double aperture, int mergeCount);

  // ---- Reform (point_reform.cpp).
  // Reforms the rubber end (rubber) or the tentative point against its
  // base.
  void ReformUnit(ArgUnitPnt* unit, bool rubber);
  void Reform(ArgUnitPnt* unit, const ArgUnitPnt& base, int kind);

  // ---- What the getter holds, for its command and tests.
  int GetCandidateCount() const { return static_cast<int>(m_candidates.size()); }
  const ArgUnitPnt* GetCandidate(int index) const;
  int GetCandidateNumber() const { return m_candidateNumber; }
  const ArgUnitPnt* GetTentative() const { return m_tentative.get(); }
  const ArgUnitPnt& GetRubberUnit() const { return m_rubber; }
  bool HasRubberLine() const { return m_rubberLine != 0; }
  const Point3d& GetRubberStart() const { return m_rubberStart; }
  const Point3d& GetRubberEnd() const { return m_rubberEnd; }
  const PrimRubber& GetRubberLineRubber() const { return m_lineRubber; }
  const PrimRubber& GetGuideRubber() const { return m_guideRubber; }
  int GetPrimitiveCount() const { return static_cast<int>(m_prims.size()); }
  const ArgUnitPrim* GetPrimitive(int index) const;
  const ArgUnitPrim* GetFirstPrimitive() const { return m_firstPrim.get(); }
  int IsTwoPickState() const { return m_twoPick; }
  const std::string& GetRubberText() const { return m_rubberText; }
  const std::string& GetTentativeText() const { return m_tentativeText; }
  const std::string& GetGuideText() const { return m_guideText; }
  int GetHighlightCount() const { return static_cast<int>(m_highlights.size()); }

  // Kept for the callers that read the point input as a pair: the point
  // shown as tentative (or set), and the point under the cursor (the
  // rubber end, or set). A set unit wins until it is set to null.
  const ArgUnit* GetSnapUnit() const;
  const ArgUnit* GetCurrentUnit() const;
  void SetSnapUnit(const ArgUnit* unit) { m_snapOverride = unit ? unit->Clone() : nullptr; }
  void SetCurrentUnit(const ArgUnit* unit) { m_currentOverride = unit ? unit->Clone() : nullptr; }

 private:
  int Modifiers() const;
  void StartCandidateCycle();
  void ShowCandidate(int index);
  void RemoveTentativeMarks();
  void BuildHighlights(const ArgUnitPnt& candidate);
  void HighlightPrimitive(const ArgUnitPrim& primitive, int colour);
  void HighlightEntityOf(const ArgUnitPrim& primitive);
  void ClearHighlights();
  void ShowTwoPickPrimitive();
  void LeaveTwoPick();
  void DropTentative();
  void UpdateRubberLine();
  void ShowRubberLine();
  void HideGuide();
  void AddMarker(const ArgUnitPnt& unit, int colour);
  void RemoveMarkers(int n);
  void CopyLockForRelease();
  std::unique_ptr<ArgUnitPrim> MakeRubberLine() const;
  void AppendCandidate(std::unique_ptr<ArgUnitPnt> candidate, const ArgUnitPrim& primitive, const ArgUnitPrim* partner);
  void AddExtraCandidates(double aperture);
  void DoTwoPickPasses();
  void DoNormalPasses(double aperture);

  std::vector<std::unique_ptr<ArgUnitPnt>> m_candidates;
  int m_current = -1;
  std::unique_ptr<ArgUnitPnt> m_tentative;
  ArgUnitPnt m_reformSource;
  ArgUnitPnt m_rubber;
  int m_rubberValid = 0;  // the rubber unit holds a cursor position
  std::vector<std::unique_ptr<ArgUnitPrim>> m_prims;
  int m_currentPrim = -1;
  std::unique_ptr<ArgUnitPrim> m_firstPrim;
  int m_twoPick = 0;
  int m_candidateNumber = 0;
  int m_rubberLine = 0;
  Point3d m_rubberStart{0, 0, 0};
  Point3d m_rubberEnd{0, 0, 0};
  int m_guideShift = 0;
  int m_guideShown = 0;
  Point3d m_guideVector{0, 0, 0};
  int m_freshText = 1;
  std::string m_moveText;
  int m_tentativeMarked = 0;
  // The direction lock: now, and as the last release took it.
  int m_lock = 0;
  Point3d m_lockVector{0, 0, 0};
  int m_lockAxis = 0;
  int m_releaseLock = 0;
  Point3d m_releaseLockVector{0, 0, 0};
  int m_releaseLockAxis = 0;
  std::string m_rubberText;
  std::string m_tentativeText;
  std::string m_guideText;
  Point3d m_guidePoints[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  PrimRubber m_guideRubber;
  PrimRubber m_lineRubber;
  std::vector<std::unique_ptr<EntRubber>> m_highlights;
  std::vector<Index*> m_highlightEntities;  // owned temporary records
  std::unique_ptr<ArgUnit> m_snapOverride;
  std::unique_ptr<ArgUnit> m_currentOverride;
};
