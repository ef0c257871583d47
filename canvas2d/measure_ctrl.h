#pragma once
// The controls that keep linked dimensions in step with the entities they
// measure (the canvas's side of document/dimension_control.h).
//
// A dimension is a group of entities of class kDimensionClass: extension
// lines (variant 61) mark measured positions, dimension lines (variant 60)
// run between two extension lines and carry the value. Both keep their
// geometry in their first `pline`. An extension line linked to the entity it
// measures holds a `measurelink`.
//
// At the end of a command the drawing hands over the extension lines whose
// measured entity vanished (RemoveExtensionLine: the line is taken out and
// the dimension lines on both of its sides are joined) and those whose
// measured point moved (MoveExtensionLine). Each dimension group is worked
// on in one MeasureCtrl, on copies of its entities, until RefreshAll
// commits them (inside the command's undo step) in one go.
//
// Points are "equal" when every coordinate differs by at most 0.001; a line
// is degenerate when its ends are equal.
//
// UI thread only; nothing is reported.
#include <cstdint>
#include <memory>
#include <vector>

#include "document/dimension_control.h"
#include "geometry/vector.h"

struct Index;
struct PLine;

// Variants of dimension entities.
inline constexpr int32_t kVariantDimensionLine = 60;  // measure.60
inline constexpr int32_t kVariantExtensionLine = 61;  // measure.61
// Bit 0 of an extension line's `measurelink` flag word: its direction was
// given up (the line was refitted to its dimension lines).
inline constexpr int32_t kMeasureLinkRefitted = 1;

// Tells extension lines from dimension lines: class kDimensionClass,
// variant 61 an extension line, variant 60 a dimension line. Another variant
// is a dimension line when it has a dimension value text (`ptext` of kind 3)
// or a `pline` or `parc` with a terminator or the automatic-text bit in its
// mark word; else an extension line. Null is neither.
bool IsDimensionAuxLine(const Index* entity);
bool IsDimensionLine(const Index* entity);

// One end of a dimension line that lies on an extension line.
struct MeasureValueData {
  Index* entity = nullptr;  // the dimension line's working copy
  PLine* line = nullptr;    // its first `pline`
  int32_t end = 0;          // 0: the line's start lies on the extension line; 1: its end

  Point3d Attach() const;  // the end on the extension line
  Point3d Far() const;     // the other end
  void SetAttach(const Point3d& point);
};

// One extension line of a dimension group.
struct MeasureAidData {
  Index* entity = nullptr;  // the extension line's working copy
  PLine* line = nullptr;    // its first `pline`
  // The unit direction in which the dimension lines leave it; (0,0,0) until
  // the first dimension line is attached.
  Point3d dimensionDirection{};
  // The unit direction from the line's start to its end when the group was
  // built; (0,0,0) for a degenerate or refitted line.
  Point3d ownDirection{};
  // The dimension-line ends on it (a dimension line between two extension
  // lines has one end in each).
  std::vector<std::unique_ptr<MeasureValueData>> ends;
};

// One dimension group, on working copies until Rebuild commits it.
class MeasureCtrl {
 public:
  MeasureCtrl() = default;
  // Frees the copies that were not committed.
  virtual ~MeasureCtrl();
  MeasureCtrl(const MeasureCtrl&) = delete;
  MeasureCtrl& operator=(const MeasureCtrl&) = delete;

  // Copies the group of the extension line `id` and finds which dimension
  // line ends lie on which extension line (degenerate dimension lines are
  // taken out). 0 when the entity is missing, not an extension line, or
  // its group cannot be copied; else 1. Only on a new control.
  int Build(uint64_t id);
  // The extension line of that id in this control, or null.
  MeasureAidData* FindAidById(uint64_t id) const;
  // Whether an entity of that id is among the group's copies.
  bool Holds(uint64_t id) const;
  // Takes the extension line out: two dimension lines on opposite sides of
  // it become one spanning both (its value text made again); the rest of
  // its dimension lines go. The line itself goes at Rebuild.
  void Merge(uint64_t id);
  // Moves the extension line with its measured point by `displacement`:
  // the part along the dimension direction moves the line and the ends of
  // its dimension lines (whose value texts are made again); the part along
  // its own direction only lengthens or shortens it at its end.
  void MoveAid(uint64_t id, const Point3d& displacement);
  // Tidies the group (overlapping dimension lines chained, zero-length ones
  // taken out, extension lines fitted to their ends, bare ones taken out)
  // and commits it: the entities taken out become deletions, the others a
  // group committed as changes. 1 when committed; 0 when the store refused
  // the changes (nothing is committed then). The control is empty after.
  int Rebuild();

  // Two dimension-line ends on one extension line: 0 unless both lines have
  // length, share the attach point and B's far end lies on A's line; then
  // -1 when they leave to opposite sides, else 1 when A is the longer, 2
  // when B is (or both are as long).
  static int CompareEnds(const MeasureValueData& a, const MeasureValueData& b);

  const std::vector<std::unique_ptr<MeasureAidData>>& Aids() const { return m_aids; }
  Index* WorkingChain() const { return m_pWorking; }
  Index* RemovedChain() const { return m_pRemoved; }

 private:
  MeasureAidData* FindAid(const Point3d& point) const;
  MeasureAidData* HolderOfOtherEnd(const MeasureValueData& end) const;
  void RemoveLine(Index* dimensionLine);
  void TakeOut(Index* entity);
  void ChainOverlappingLines();
  void DropZeroLengthLines();
  void FitAidsToEnds();
  void DropBareAids();
  void Clear();

  Index* m_pWorking = nullptr;  // copies of the group's entities
  Index* m_pRemoved = nullptr;  // copies taken out: deletions at commit
  // The extension lines, in working-chain order.
  std::vector<std::unique_ptr<MeasureAidData>> m_aids;
};

// The dimension groups touched during one command end.
class MeasureCtrlList : public DimensionControl {
 public:
  MeasureCtrlList() = default;
  ~MeasureCtrlList() override;
  MeasureCtrlList(const MeasureCtrlList&) = delete;
  MeasureCtrlList& operator=(const MeasureCtrlList&) = delete;

  // Merge / MoveAid on the extension line in the control that holds it, a
  // control being built for its group first when none does. 0 when the
  // entity is missing, not an extension line or its group cannot be
  // copied; else 1.
  int RemoveExtensionLine(uint64_t id);
  int MoveExtensionLine(uint64_t id, const Point3d& displacement);
  // Rebuilds and commits every control, then deletes them all.
  void RefreshAll() override;

  // The drawing's hand-over: a vanished measured entity takes the extension
  // line out, a moved one moves it.
  // An id that names no extension line is none of this list's business.
  void FindOrAdd(uint64_t id) override { (void)RemoveExtensionLine(id); }
  void GetPoint(uint64_t id, const Point3d& delta) override { (void)MoveExtensionLine(id, delta); }  // as above

  int64_t GetCount() const { return static_cast<int64_t>(m_arrCtrls.size()); }

 private:
  MeasureCtrl* FindOrBuild(uint64_t id);
  std::vector<std::unique_ptr<MeasureCtrl>> m_arrCtrls;
};

// Installs MeasureCtrlList as the drawing's dimension control (program
// start).
void InstallDimensionControls();
