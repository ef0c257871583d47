#pragma once
// The interference-check command (id 32306) and its state.
//
// The command sorts the drawing's elements into check groups, tests the
// chosen pairings, stores every hit in the drawing's interference record
// (class 95), marks the hits with numbered balls and lists them in its bar.
// Its operations live in the files of the interference folder by topic;
// this header holds the object they share.
//
// UI thread only.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "commands/naro_cmd.h"
#include "document/rubber.h"
#include "geometry/tessellation_settings.h"
#include "interference/kanshou_bar.h"

struct Index;
struct KanshouViewFilter;

inline constexpr int kKanshouCommandId = 32306;
// The pipe application starts the same command under this id; it then
// leaves parts outside the pipe application out of the check.
inline constexpr int kKanshouPipeCommandId = 32365;

// One rack run of the grouping filter, keyed in the run map by the id of
// its part head: the element pairs that reached the filter for this run and
// the rack entity ids of the run.
struct KanshouRackRun {
  std::set<KanshouKey> hits;
  std::set<uint64_t> members;
};
using KanshouRunMap = std::map<uint64_t, KanshouRackRun>;

class UCmd_T_Kanshou : public NaroCmd {
 public:
  // `commandId` 32306, or 32365 under the pipe application.
  explicit UCmd_T_Kanshou(int commandId = kKanshouCommandId);
  ~UCmd_T_Kanshou() override;

  int Begin(bool preselected) override;
  int NextArg(int repeat, int stackCount) override;
  int Execute(int repeat) override;
  int BarAction(int repeat, int index) override;
  // `value` 1: a mouse move (the preview stays), else a change.
  int BarUpdate(int repeat, int index, int value) override;
  // A 3D pick goes on to the bar (the entity number).
  int OnPick3D(uint64_t entity, const double* hit) override;
  const char* GetCommandName() const override;

  // One check (Execute's code 2 with `wholeDrawing`, the other check codes
  // without): deletes the balls, runs the check with the bar's options
  // (the within-system option inverted while Shift is held; with
  // `wholeDrawing` the range is the whole drawing and the current hit is
  // reset; a check that could not record its results says so in an error
  // box and keeps the status in m_nCheckStatus), builds and stores the balls, refills the result list, sets the
  // next action (by the bar's page with `wholeDrawing`, else 0) and shows
  // page 1 with row 0 selected.
  void RunCheck(bool wholeDrawing);

  // ---- Members, in order.
  UCmdBar_T_Kanshou* m_pBar = nullptr;  // owned
  GetEnts m_runInput;                   // runs of pipes and ducts to check
  GetEnts m_pairInput;                  // two elements for the clearance
  GetEnts m_ballInput;                  // one ball marker
  GetPnts m_areaInput;                  // up to two points of a rectangle
  PrimRubber m_areaMark;                // rectangle of the area input
  EntRubber m_preview;                  // copies of the current hit's elements
  Index* m_pPreviewChain = nullptr;     // owned copies shown by the preview
  int m_nCurrentHit = -1;               // hit selected in the list; -1 none
  PrimRubber m_previewMark;             // mark at the current hit's position
  int m_nColourState = 0;               // 1 after colouring, 0 after restoring
  int m_bWithinSystem = 1;              // read by the pair loops
  KanshouRunMap m_runMap;               // rack runs of the grouping filter
  int m_bGrouping = 0;                  // setting "KanshouGrouping"
  int m_nCheckStatus = 0;               // the last check's: 0 whole, else why it ended early
  // The display filter of the 3D view the check runs for (its caller fills
  // it); null: every element is checked.
  const KanshouViewFilter* m_pViewFilter = nullptr;
  // How the check divides curved solids: Begin takes the command's
  // drawing's ShadingSettings::drawingDivision (the defaults without one).
  TessellationSettings m_tessellation;
  // Owner look-ups of the pair loops: element id to part-head id, one map
  // for any part head and one for heads of variant 89.
  std::map<uint64_t, uint64_t> m_ownerCache;
  std::map<uint64_t, uint64_t> m_shapeOwnerCache;
  int m_nCommandId = kKanshouCommandId;
  // True while Shift is held (the window side sets it; the check inverts
  // the within-system option while it is on).
  bool m_bShiftDown = false;
};

// ---------------------------------------------------------------------------
// The list filter: the hit numbers that the list, the balls and the area
// narrowing show. Empty means every hit is shown. Process-wide: two open
// drawings that both run the check share it.
std::vector<uint32_t>& KanshouListFilter();
// How the check of `command` divides curved solids: its m_tessellation, the
// defaults without a command.
TessellationSettings CheckTessellation(const UCmd_T_Kanshou* command);
// True when the filter is empty or holds the number.
bool PassesListFilter(const UCmd_T_Kanshou* command, int32_t number);
// The filter as it stands, for a walk over many hits: one sorted copy, so
// that each hit costs a binary search instead of a look through the whole
// filter (a filter narrowed to most hits would make the walk quadratic).
// Later changes to the filter are not seen.
class KanshouListFilterView {
 public:
  KanshouListFilterView();
  // True when the filter was empty or holds the number.
  bool Passes(int32_t number) const;

 private:
  std::vector<uint32_t> m_sorted;
};
// Empties the filter; part of the process state reset.
void ResetKanshouListFilter();
