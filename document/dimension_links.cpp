// Linked dimensions at command end (document/dimension_control.h).
//
// A command's entities are those newer than History().CommandStart(), up to the chain
// head. The follow-up reads the links of the versions the command replaced
// (the before map: extension line -> measured point) and of the versions it
// left (the after map), repairs the back-references, and hands over the
// extension lines whose measured points moved or vanished. Every version it
// makes is committed at the head of the chain before the command end
// collects its changes, so it belongs to the command's undo step.
//
// The command's entities, and the versions made here, are "marked": a
// marked entity is changed in place, any other one gets a new version
// first. The versions before the command are the first unmarked ones along
// `older`.
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

#include "document/command_history.h"
#include "document/database.h"
#include "document/dimension_control.h"
#include "geometry/vector.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/status.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

DimensionControlFactory InstalledFactory = nullptr;

constexpr int32_t kStateChanged = 1;
constexpr int32_t kStateDeleted = 2;

bool IsHidden(const Index& e) { return (e.flags & kFlagsDelBit) != 0; }

bool HasMeasureLink(const Index* e) { return CountSubrecords(e, kKindMeasurelink) > 0; }

// The live version of an id, or null.
Index* FindLive(EntityId id) {
  Index* e = nullptr;
  if (FindEntityByNumber(id, &e) != kDbOk) return nullptr;
  return e;
}

Point3d PointOf(const MeasurePntRecord& record) { return Point3d{record.p[0], record.p[1], record.p[2]}; }

// One run of the follow-up.
class LinkFollowUp {
 public:
  explicit LinkFollowUp(Index* start) : start_(start) {}
  void Run();

 private:
  // The command's entities from the oldest on; versions committed meanwhile
  // are met too, since the head is read at every step.
  Index* FirstOfCommand() const { return start_->prev; }
  static Index* NextNewer(Index* e) { return e == CurrentStore().StoreHead ? nullptr : e->prev; }

  bool IsMarked(const Index* e) const { return marked_.count(e) != 0; }
  Index* FirstUnmarkedOlder(const Index* e) const;
  Index* WritableVersion(Index* live);

  void CollectTouchedDimensions();
  void RemoveLostBackReferences();
  void ReadBefore(const Index* g);
  void ReadAfter(Index* g);
  void DropLinks(EntityId dimensionId);
  void HandOver();

  Index* start_;
  std::unordered_set<const Index*> marked_;
  std::set<EntityId> handled_;
  std::map<EntityId, Point3d> before_;
  std::map<EntityId, Point3d> after_;
  std::unique_ptr<DimensionControl> control_;
  int linkMode_ = 0;
};

Index* LinkFollowUp::FirstUnmarkedOlder(const Index* e) const {
  Index* older = e->older;
  while (older && IsMarked(older)) older = older->older;
  return older;
}

// The version of a live entity that may be changed: the entity itself when
// it is marked, else a new version committed and marked. Null when no new
// version can be made.
Index* LinkFollowUp::WritableVersion(Index* live) {
  if (IsMarked(live)) return live;
  Index* copy = nullptr;
  if (CopyEntityByNumber(EntityIdOf(*live), &copy, ChildCopy::kDeep) != kDbOk || !copy) return nullptr;
  if (CommitEntity(copy, kCommitAdd) != kDbOk) {
    FreeEntity(copy);
    return nullptr;
  }
  marked_.insert(copy);
  return copy;
}

// Dimensions the command changed itself keep what the command made of them.
void LinkFollowUp::CollectTouchedDimensions() {
  for (Index* e = FirstOfCommand(); e; e = NextNewer(e)) {
    if (e->classNo == kDimensionClass && !IsHidden(*e) && HasMeasureLink(e)) handled_.insert(EntityIdOf(*e));
    marked_.insert(e);
  }
}

// A dimension deleted by the command, or changed so that it has no link any
// more, leaves no `measurepnt` behind on the entity it measured.
void LinkFollowUp::RemoveLostBackReferences() {
  for (Index* e = FirstOfCommand(); e; e = NextNewer(e)) {
    if (e->classNo != kDimensionClass) continue;
    const bool lost = e->stat == kStateDeleted || (e->stat == kStateChanged && !HasMeasureLink(e));
    if (!lost) continue;
    const Index* before = FirstUnmarkedOlder(e);
    MeasureLinkRecord link{};
    if (!before || GetSubrecord(before, kKindMeasurelink, 1, &link) != kDbOk) continue;
    Index* measured = FindLive(link.ino);
    if (!measured) continue;
    const EntityId dimensionId = EntityIdOf(*e) & ~kIdDelBit;
    const int32_t count = CountSubrecords(measured, kKindMeasurepnt);
    for (int32_t n = 1; n <= count; ++n) {
      MeasurePntRecord point{};
      if (GetSubrecord(measured, kKindMeasurepnt, n, &point) != kDbOk || point.ino != dimensionId) continue;
      // The subrecord was just read: deleting it cannot fail.
      if (Index* target = WritableVersion(measured)) (void)DeleteSubrecord(target, kKindMeasurepnt, n);
      break;
    }
  }
}

// The links of the version the command replaced: those whose dimension is
// still a linked dimension.
void LinkFollowUp::ReadBefore(const Index* g) {
  if (g->stat != kStateChanged && g->stat != kStateDeleted) return;
  const Index* before = FirstUnmarkedOlder(g);
  if (!before) return;
  const int32_t count = CountSubrecords(before, kKindMeasurepnt);
  for (int32_t n = 1; n <= count; ++n) {
    MeasurePntRecord point{};
    if (GetSubrecord(before, kKindMeasurepnt, n, &point) != kDbOk) continue;
    const Index* dimension = FindLive(point.ino);
    if (dimension && dimension->classNo == kDimensionClass && HasMeasureLink(dimension))
      before_.emplace(point.ino, PointOf(point));
  }
}

// The links of a version the command left: a `measurepnt` whose dimension
// or link is gone is dropped; a dimension linked to another id (the
// command made this entity from the measured one) is linked to this one.
void LinkFollowUp::ReadAfter(Index* g) {
  if (g->stat >= kStateDeleted || IsHidden(*g)) return;
  const EntityId id = EntityIdOf(*g);
  for (int32_t n = 1; n <= CountSubrecords(g, kKindMeasurepnt);) {
    MeasurePntRecord point{};
    if (GetSubrecord(g, kKindMeasurepnt, n, &point) != kDbOk) {
      ++n;
      continue;
    }
    Index* dimension = FindLive(point.ino);
    MeasureLinkRecord link{};
    if (!dimension || GetSubrecord(dimension, kKindMeasurelink, 1, &link) != kDbOk) {
      // The same position holds the next one afterwards.
      if (DeleteSubrecord(g, kKindMeasurepnt, n) != kDbOk) ++n;
      continue;
    }
    if (link.ino != id) {
      if (Index* target = WritableVersion(dimension)) {
        link.ino = id;                                               // the further value stays
        (void)ReplaceSubrecord(target, kKindMeasurelink, 1, &link);  // just read: only a lack of memory fails it
      }
    }
    after_.insert_or_assign(point.ino, PointOf(point));
    ++n;
  }
}

void LinkFollowUp::DropLinks(EntityId dimensionId) {
  Index* dimension = FindLive(dimensionId);
  if (!dimension || !HasMeasureLink(dimension)) return;
  // Fails only on a null entity.
  if (Index* target = WritableVersion(dimension)) (void)DeleteSubrecordsOfKind(target, kKindMeasurelink);
}

// The vanished measured points first: a control works on copies of a whole
// dimension group, so a link dropped here must be gone before any of them
// is copied, or the group's commit would bring it back.
void LinkFollowUp::HandOver() {
  for (const auto& [dimensionId, oldPoint] : before_) {
    if (after_.count(dimensionId)) continue;
    // The measured entity vanished or no longer refers to the dimension.
    // Without a control to measure it again it stays as drawn.
    if (linkMode_ == 0 && control_)
      control_->FindOrAdd(dimensionId);
    else
      DropLinks(dimensionId);
    handled_.insert(dimensionId);
  }
  for (const auto& [dimensionId, oldPoint] : before_) {
    const auto found = after_.find(dimensionId);
    if (found == after_.end() || handled_.count(dimensionId)) continue;
    const Point3d& newPoint = found->second;
    const Point3d delta{newPoint.x - oldPoint.x, newPoint.y - oldPoint.y, newPoint.z - oldPoint.z};
    if (delta.x == 0.0 && delta.y == 0.0 && delta.z == 0.0) continue;
    if (control_) control_->GetPoint(dimensionId, delta);
    handled_.insert(dimensionId);
  }
}

void LinkFollowUp::Run() {
  GetIniInt(kDimensionLinkModeKey, linkMode_);
  if (InstalledFactory) control_ = InstalledFactory();
  CollectTouchedDimensions();
  RemoveLostBackReferences();
  for (Index* g = FirstOfCommand(); g; g = NextNewer(g)) {
    ReadBefore(g);
    ReadAfter(g);
  }
  HandOver();
  marked_.clear();
  if (control_) control_->RefreshAll();
}

}  // namespace

void SetDimensionControlFactory(DimensionControlFactory factory) { InstalledFactory = factory; }

DimensionControlFactory GetDimensionControlFactory() { return InstalledFactory; }

void CommandHistory::FollowDimensionLinks() {
  Index* start = CommandStart();
  if (!start || start == CurrentStore().StoreHead) return;
  LinkFollowUp(start).Run();
}
