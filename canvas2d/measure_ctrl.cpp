/*
 * Edits groups of dimension and extension lines on copies and commits them to the store in one
 * step. MeasureCtrlList finds or builds one MeasureCtrl for the group an entity belongs to,
 * applies removals and moves to it, and leaves the store untouched until RefreshAll. A MeasureCtrl
 * keeps its copied entities in a working chain and those taken out in a removed chain; its aid
 * records pair an extension line with the dimension-line ends lying on it. Those records hold raw
 * pointers into the chains, so they have to go before the chains are freed or handed over. Rebuild
 * then repairs the geometry in a fixed order and commits.
 */
#include "canvas2d/measure_ctrl.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "geometry/kernel.h"
#include "geometry/point_ops.h"
#include "geometry/space3d.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/status.h"
#include "store/store.h"
#include "store/value_records.h"

using namespace pointops;

namespace {

// Kind 3 of a text: a dimension's value.
constexpr uint8_t kDimensionValueText = 3;
// Mark-word bits that only a dimension line carries: the automatic value
// text and the terminators at its two ends.
constexpr uint32_t kDimensionLineMarks = kMeaN | kMeaStartMask | kMeaEndMask;

Point3d ToPoint(const double p[3]) { return Point3d{p[0], p[1], p[2]}; }
void Store(const Point3d& v, double p[3]) {
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
}

// Compares axis by axis, so two points can count as equal while their distance is slightly more
// than kLengthTolerance.
bool Equal(const Point3d& a, const Point3d& b) {
  return std::fabs(a.x - b.x) <= kLengthTolerance && std::fabs(a.y - b.y) <= kLengthTolerance &&
         std::fabs(a.z - b.z) <= kLengthTolerance;
}
bool IsDegenerate(const PLine& line) { return Equal(ToPoint(line.s), ToPoint(line.e)); }
bool IsZero(const Point3d& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }
// A zero vector gives back a zero vector, which the rest of the code reads as "no direction".
Point3d Unit(const Point3d& v) {
  const double length = Length(v);
  return length > 0.0 ? Scale(v, 1.0 / length) : Point3d{};
}
// The end points are tested with the tolerance first; a result of 0 from PointOnSegment3D is taken
// as lying on the segment.
bool OnLine(const PLine& line, const Point3d& q) {
  const Point3d s = ToPoint(line.s);
  const Point3d e = ToPoint(line.e);
  return Equal(q, s) || Equal(q, e) || PointOnSegment3D(s, e, q) == 0;
}

// A dimension line's mark: a value text, or a terminator or the automatic
// text bit on a line or arc.
bool HasDimensionLineMark(const Index* entity) {
  // The length of a subrecord is checked before its data is cast, so a record too short for its
  // type is passed over and not read past its end.
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    const auto length = static_cast<size_t>(node->length);
    switch (node->kind) {
      case kKindPtext:
        if (length >= sizeof(PText) && static_cast<const PText*>(node->data)->size_mode == kDimensionValueText)
          return true;
        break;
      case kKindPline:
        if (length >= sizeof(PLine) && (static_cast<const PLine*>(node->data)->mea & kDimensionLineMarks)) return true;
        break;
      case kKindParc:
        if (length >= sizeof(PArc) && (static_cast<const PArc*>(node->data)->mea & kDimensionLineMarks)) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

// The pointer leads into the entity's own subrecord, so writing through it changes the entity
// itself.
PLine* FirstLine(Index* entity) {
  void* data = nullptr;
  if (GetSubrecordData(entity, kKindPline, 1, &data) != kDbOk) return nullptr;
  return static_cast<PLine*>(data);
}

// A dimension line whose length changed gets its value text made again.
void RenewValueText(const MeasureValueData& end) {
  // A line already marked kMeaN is left alone. Otherwise the mark is set and the text subrecords
  // go; for an entity whose variant names neither kind of line, that mark is also what still
  // identifies it as a dimension line once its text is gone.
  if (end.line->mea & kMeaN) return;
  end.line->mea |= kMeaN;
  (void)DeleteSubrecordsOfKind(end.entity, kKindPtext);  // fails only on a null entity
}

bool InChain(const Index* chain, uint64_t id) {
  for (const Index* e = chain; e; e = e->next)
    if (EntityIdOf(*e) == id) return true;
  return false;
}

}  // namespace

// The variant decides when it names one of the two kinds; otherwise the marks do. Together with
// IsDimensionLine this splits the dimension class in two: an entity of that class satisfies one
// test and fails the other.
bool IsDimensionAuxLine(const Index* entity) {
  if (!entity || entity->classNo != kDimensionClass) return false;
  if (entity->variant == kVariantExtensionLine) return true;
  if (entity->variant == kVariantDimensionLine) return false;
  return !HasDimensionLineMark(entity);
}

bool IsDimensionLine(const Index* entity) {
  if (!entity || entity->classNo != kDimensionClass) return false;
  if (entity->variant == kVariantDimensionLine) return true;
  if (entity->variant == kVariantExtensionLine) return false;
  return HasDimensionLineMark(entity);
}

// End 0 attaches at the line's start and end 1 at its end. The two records of one line share the
// same PLine, so moving the attach point of one also changes what Far gives for the other.
Point3d MeasureValueData::Attach() const { return ToPoint(end == 0 ? line->s : line->e); }
Point3d MeasureValueData::Far() const { return ToPoint(end == 0 ? line->e : line->s); }
void MeasureValueData::SetAttach(const Point3d& point) { Store(point, end == 0 ? line->s : line->e); }

// ---------------------------------------------------------------------------
// One dimension group.

MeasureCtrl::~MeasureCtrl() { Clear(); }

// The aid records point into the working chain, so they are dropped before it is freed.
void MeasureCtrl::Clear() {
  m_aids.clear();
  FreeChainAt(&m_pWorking);
  FreeChainAt(&m_pRemoved);
}

// Works once per object and only from the number of an extension line; a dimension line's number
// gives 0.
int MeasureCtrl::Build(uint64_t id) {
  if (m_pWorking || m_pRemoved) return 0;
  Index* stored = nullptr;
  if (FindEntityByNumber(id, &stored) != kDbOk || !IsDimensionAuxLine(stored)) return 0;
  // Copies with their nested chains: they replace the stored versions.
  if (CopyEntityGroup(id, &m_pWorking, ChildCopy::kDeep) != kDbOk || !m_pWorking) return 0;

  // All extension lines are collected before any dimension line is looked at, because FindAid
  // below searches the complete list.
  for (Index* e = m_pWorking; e; e = e->next) {
    PLine* line = IsDimensionAuxLine(e) ? FirstLine(e) : nullptr;
    if (!line) continue;
    auto aid = std::make_unique<MeasureAidData>();
    aid->entity = e;
    aid->line = line;
    MeasureLinkRecord link{};
    const bool refitted =
        GetSubrecord(e, kKindMeasurelink, 1, &link) == kDbOk && (link.flag & kMeasureLinkRefitted) != 0;
    // A refitted or degenerate line keeps a zero direction. MoveAid then has no movement along the
    // line, and FitAidsToEnds skips its test for a reversed line.
    if (!refitted && !IsDegenerate(*line)) aid->ownDirection = Unit(Sub(ToPoint(line->e), ToPoint(line->s)));
    m_aids.push_back(std::move(aid));
  }

  for (Index* e = m_pWorking; e;) {
    // The successor is read first, since TakeOut links the entity into another chain.
    Index* next = e->next;
    PLine* line = IsDimensionLine(e) ? FirstLine(e) : nullptr;
    if (line && IsDegenerate(*line)) {
      TakeOut(e);
    } else if (line) {
      // The ends are recorded separately. One that lies on no extension line gets no record, so a
      // dimension line may be held at both ends, at one or at none.
      for (int32_t end : {0, 1}) {
        auto value = std::make_unique<MeasureValueData>();
        value->entity = e;
        value->line = line;
        value->end = end;
        MeasureAidData* aid = FindAid(value->Attach());
        if (!aid) continue;
        // The first end attached sets the direction. Its sign does not matter to MoveAid, which
        // uses it twice in a projection.
        if (IsZero(aid->dimensionDirection)) aid->dimensionDirection = Unit(Sub(value->Far(), value->Attach()));
        aid->ends.push_back(std::move(value));
      }
    }
    e = next;
  }
  return 1;
}

MeasureAidData* MeasureCtrl::FindAidById(uint64_t id) const {
  for (const auto& aid : m_aids)
    if (EntityIdOf(*aid->entity) == id) return aid.get();
  return nullptr;
}

// Entities already taken out still count as held, so a later request for one of them comes back to
// this group and does not start a second copy of it.
bool MeasureCtrl::Holds(uint64_t id) const { return InChain(m_pWorking, id) || InChain(m_pRemoved, id); }

// The first extension line the point lies on (a degenerate one: equal to it).
MeasureAidData* MeasureCtrl::FindAid(const Point3d& point) const {
  for (const auto& aid : m_aids) {
    const PLine& line = *aid->line;
    const Point3d s = ToPoint(line.s);
    if (IsDegenerate(line) ? Equal(s, point) : PointOnSegment3D(s, ToPoint(line.e), point) == 0) return aid.get();
  }
  return nullptr;
}

// Gives null when the line's other end lies on no extension line of the group. It relies on both
// end records, so it has to be asked before RemoveLine erases them.
MeasureAidData* MeasureCtrl::HolderOfOtherEnd(const MeasureValueData& end) const {
  for (const auto& aid : m_aids)
    for (const auto& other : aid->ends)
      if (other->entity == end.entity && other->end != end.end) return aid.get();
  return nullptr;
}

// The entity changes chains but stays allocated, so pointers to it remain valid; its deletion in
// the store waits for Rebuild.
void MeasureCtrl::TakeOut(Index* entity) {
  UnlinkEntity(&m_pWorking, entity);
  LinkEntityChain(&m_pRemoved, entity);
}

void MeasureCtrl::RemoveLine(Index* dimensionLine) {
  for (const auto& aid : m_aids)
    std::erase_if(aid->ends, [dimensionLine](const auto& end) { return end->entity == dimensionLine; });
  TakeOut(dimensionLine);
}

// Answers 0 when the ends do not share an attach point and a common line, -1 when the lines leave
// it to opposite sides, 1 when a is the longer on the same side, and 2 when b is longer or both
// are equal. Attached at x = 10, far ends at 0 and 30 give -10 * 20 < 0, so -1; far ends at 40 and
// 30 give lengths 30 and 20, so 1.
int MeasureCtrl::CompareEnds(const MeasureValueData& a, const MeasureValueData& b) {
  if (IsDegenerate(*a.line) || IsDegenerate(*b.line)) return 0;
  if (!Equal(a.Attach(), b.Attach())) return 0;
  if (PointOnLine3D(ToPoint(a.line->s), ToPoint(a.line->e), b.Far()) != 0) return 0;
  const Point3d va = Sub(a.Far(), a.Attach());
  const Point3d vb = Sub(b.Far(), b.Attach());
  if (Dot(va, vb) > 0.0) return Length(va) > Length(vb) ? 1 : 2;
  return -1;
}

void MeasureCtrl::Merge(uint64_t id) {
  MeasureAidData* aid = FindAidById(id);
  if (!aid) return;
  auto& ends = aid->ends;
  for (;;) {
    size_t first = 0;
    size_t second = 0;
    bool found = false;
    for (size_t i = 0; i < ends.size() && !found; ++i)
      for (size_t j = i + 1; j < ends.size() && !found; ++j)
        if (CompareEnds(*ends[i], *ends[j]) == -1) {
          first = i;
          second = j;
          found = true;
        }
    if (!found) {
      while (!ends.empty()) RemoveLine(ends.front()->entity);
      return;
    }
    // The second line takes over the first one's span, up to the extension
    // line at the first one's far end.
    MeasureValueData& a = *ends[first];
    MeasureValueData& b = *ends[second];
    b.SetAttach(a.Far());
    RenewValueText(b);
    Index* gone = a.entity;
    // When no extension line holds the first line's far end, the joined line would have nothing to
    // attach to there, so both lines go. The end records are separate heap objects, so the
    // references a and b survive the erase from the vector.
    if (MeasureAidData* holder = HolderOfOtherEnd(a)) {
      if (holder != aid) {
        holder->ends.push_back(std::move(ends[second]));
        ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(second));
      }
    } else {
      RemoveLine(b.entity);
    }
    RemoveLine(gone);
  }
}

// Splits the displacement into a part along the dimension direction, which shifts the whole line,
// and a part along the line itself, which shifts only its end point. With directions (1,0,0) and
// (0,1,0), a displacement of (3,4,0) moves the start by (3,0,0) and the end by (3,4,0). A zero
// direction contributes nothing.
void MeasureCtrl::MoveAid(uint64_t id, const Point3d& displacement) {
  MeasureAidData* aid = FindAidById(id);
  if (!aid) return;
  const Point3d across = Scale(aid->dimensionDirection, Dot(aid->dimensionDirection, displacement));
  const Point3d along = Scale(aid->ownDirection, Dot(aid->ownDirection, displacement));
  PLine& line = *aid->line;
  Store(Add(Add(ToPoint(line.e), along), across), line.e);
  Store(Add(ToPoint(line.s), across), line.s);
  // Subrecords are numbered from 1, and the first number that cannot be fetched ends the loop.
  for (int32_t n = 1;; ++n) {
    void* data = nullptr;
    if (GetSubrecordData(aid->entity, kKindMeasurepnt, n, &data) != kDbOk || !data) break;
    auto* point = static_cast<MeasurePntRecord*>(data);
    Store(Add(ToPoint(point->p), across), point->p);
  }
  // A dimension line whose length stays keeps its text.
  if (IsZero(across)) return;
  for (const auto& end : aid->ends) {
    end->SetAttach(Add(end->Attach(), across));
    RenewValueText(*end);
  }
}

// Two dimension lines leaving an extension line to the same side overlap:
// the longer one is cut back to the shorter one's far end.
void MeasureCtrl::ChainOverlappingLines() {
  for (bool again = true; again;) {
    again = false;
    for (const auto& aid : m_aids) {
      auto& ends = aid->ends;
      for (size_t i = 0; i < ends.size() && !again; ++i) {
        for (size_t j = i + 1; j < ends.size() && !again; ++j) {
          const int order = CompareEnds(*ends[i], *ends[j]);
          if (order != 1 && order != 2) continue;
          const size_t longer = order == 1 ? i : j;
          const MeasureValueData& shorter = *ends[order == 1 ? j : i];
          ends[longer]->SetAttach(shorter.Far());
          RenewValueText(*ends[longer]);
          MeasureAidData* holder = HolderOfOtherEnd(shorter);
          std::unique_ptr<MeasureValueData> moved = std::move(ends[longer]);
          ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(longer));
          // Without another extension line there, the end is no longer held.
          if (holder && holder != aid.get()) holder->ends.push_back(std::move(moved));
          again = true;
        }
      }
      if (again) break;
    }
  }
}

// A dimension line of no length goes; when it joined two extension lines,
// the shorter one's ends move to the longer one.
void MeasureCtrl::DropZeroLengthLines() {
  for (Index* e = m_pWorking; e;) {
    Index* next = e->next;
    const PLine* line = IsDimensionLine(e) ? FirstLine(e) : nullptr;
    if (line && IsDegenerate(*line)) {
      std::vector<MeasureAidData*> holders;
      for (const auto& aid : m_aids) {
        const size_t removed = std::erase_if(aid->ends, [e](const auto& end) { return end->entity == e; });
        if (removed > 0) holders.push_back(aid.get());
      }
      // Two holders mean that the extension lines have come together, for instance after a move by
      // the full length of the line between them. On equal lengths the first in the list is kept.
      if (holders.size() == 2) {
        const auto ownLength = [](const MeasureAidData* aid) {
          return Length(Sub(ToPoint(aid->line->e), ToPoint(aid->line->s)));
        };
        MeasureAidData* keep = holders[0];
        MeasureAidData* give = holders[1];
        if (ownLength(keep) < ownLength(give)) std::swap(keep, give);
        for (auto& end : give->ends) keep->ends.push_back(std::move(end));
        // The moved-from pointers are null and must not stay in the list; being empty also marks
        // this extension line for DropBareAids.
        give->ends.clear();
      }
      TakeOut(e);
    }
    e = next;
  }
}

// An extension line turned against its direction collapses onto its start;
// one that no longer reaches every end of its dimension lines is refitted
// to them (and keeps no direction of its own from then on).
void MeasureCtrl::FitAidsToEnds() {
  for (const auto& aid : m_aids) {
    if (aid->ends.empty()) continue;
    PLine& line = *aid->line;
    // MoveAid can push the end point back past the start; the negative product with the original
    // direction shows that.
    if (!IsZero(aid->ownDirection) && Dot(Sub(ToPoint(line.e), ToPoint(line.s)), aid->ownDirection) < 0.0)
      Store(ToPoint(line.s), line.e);
    bool reachesAll = true;
    for (const auto& end : aid->ends) reachesAll = reachesAll && OnLine(line, end->Attach());
    if (reachesAll) continue;

    // Grows a span over the attach points, beginning with the first one. A point outside replaces
    // the end nearer to it: for a span 0-10, 15 lies 15 and 5 away and becomes the new e, while -4
    // lies 4 and 14 away and becomes the new s. If all points coincide, the line collapses to that
    // point.
    Point3d s = aid->ends.front()->Attach();
    Point3d e = s;
    for (size_t k = 1; k < aid->ends.size(); ++k) {
      const Point3d q = aid->ends[k]->Attach();
      if (Equal(s, e)) {
        e = q;
        continue;
      }
      if (Equal(q, s) || Equal(q, e) || PointOnSegment3D(s, e, q) == 0) continue;
      if (Length(Sub(q, s)) > Length(Sub(q, e)))
        e = q;
      else
        s = q;
    }
    Store(s, line.s);
    Store(e, line.e);
    // The flag is stored with the entity, so a later Build sees it and gives the line no direction
    // of its own.
    void* data = nullptr;
    if (GetSubrecordData(aid->entity, kKindMeasurelink, 1, &data) == kDbOk && data)
      static_cast<MeasureLinkRecord*>(data)->flag |= kMeasureLinkRefitted;
  }
}

// Also takes out extension lines that had no dimension line attached when the group was built, not
// just those emptied by an edit.
void MeasureCtrl::DropBareAids() {
  std::erase_if(m_aids, [this](const std::unique_ptr<MeasureAidData>& aid) {
    if (!aid->ends.empty()) return false;
    TakeOut(aid->entity);
    return true;
  });
}

// The order matters: cutting overlaps can produce zero-length lines, dropping those can pass ends
// to another extension line, fitting needs the final ends, and only then is it known which
// extension lines are bare. The aid records are cleared before the chain they point into is handed
// over.
int MeasureCtrl::Rebuild() {
  ChainOverlappingLines();
  DropZeroLengthLines();
  FitAidsToEnds();
  DropBareAids();
  m_aids.clear();
  // All or nothing: the group is committed first, and only then do the
  // entities taken out become deletions.
  if (SetGroupLinks(m_pWorking) != kDbOk || AddEntityChain(m_pWorking) != kDbOk) {
    Clear();
    return 0;
  }
  // After a successful commit the chain is no longer this object's to free; without the null,
  // Clear in the destructor would free it.
  m_pWorking = nullptr;
  MarkEntitiesDeleted(m_pRemoved);
  m_pRemoved = nullptr;
  return 1;
}

// ---------------------------------------------------------------------------
// The groups of one command end.

MeasureCtrlList::~MeasureCtrlList() = default;

// Reusing a group that already holds the entity lets several edits of one command build on the
// same copies. A failed Build leaves the list unchanged.
MeasureCtrl* MeasureCtrlList::FindOrBuild(uint64_t id) {
  for (const auto& ctrl : m_arrCtrls)
    if (ctrl->Holds(id)) return ctrl.get();
  auto ctrl = std::make_unique<MeasureCtrl>();
  if (!ctrl->Build(id)) return nullptr;
  m_arrCtrls.push_back(std::move(ctrl));
  return m_arrCtrls.back().get();
}

// Answers 1 once the working copies are changed; the store sees the result when RefreshAll runs.
// An entity that is in the group but is not an extension line gives 0.
int MeasureCtrlList::RemoveExtensionLine(uint64_t id) {
  MeasureCtrl* ctrl = FindOrBuild(id);
  if (!ctrl || !ctrl->FindAidById(id)) return 0;
  ctrl->Merge(id);
  return 1;
}

int MeasureCtrlList::MoveExtensionLine(uint64_t id, const Point3d& displacement) {
  MeasureCtrl* ctrl = FindOrBuild(id);
  if (!ctrl || !ctrl->FindAidById(id)) return 0;
  ctrl->MoveAid(id, displacement);
  return 1;
}

void MeasureCtrlList::RefreshAll() {
  // A group the store refuses stays as it was (nothing of it is committed).
  for (const auto& ctrl : m_arrCtrls) (void)ctrl->Rebuild();
  m_arrCtrls.clear();
}

// The factory makes a new, empty MeasureCtrlList on each call and hands its ownership to the
// caller, so no groups carry over between controls.
void InstallDimensionControls() {
  SetDimensionControlFactory([]() -> std::unique_ptr<DimensionControl> { return std::make_unique<MeasureCtrlList>(); });
}
