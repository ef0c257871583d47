// The linked-dimension follow-up at command end: which extension lines are
// handed to the dimension control, with which delta, how the links on both
// sides are repaired, and that all of it lands in the command's undo step.
// A recording control stands in for the canvas's.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "document/command_history.h"
#include "document/database.h"
#include "document/dimension_control.h"
#include "entitygeom/offset_rotate.h"
#include "geometry/vector.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kLinkFlag = 0x33;  // the link's further value, kept as it is

// What the control was given during the test.
struct ControlLog {
  int made = 0;
  std::vector<EntityId> removed;
  std::vector<std::pair<EntityId, Point3d>> moved;
  int refreshes = 0;
  // The control commits at RefreshAll: each moved extension line's `pline`
  // moves by its delta.
  bool commitOnRefresh = false;
};
ControlLog* Log = nullptr;

class RecordingControl : public DimensionControl {
 public:
  void FindOrAdd(uint64_t id) override { Log->removed.push_back(id); }
  void GetPoint(uint64_t id, const Point3d& delta) override { Log->moved.emplace_back(id, delta); }
  void RefreshAll() override {
    ++Log->refreshes;
    if (!Log->commitOnRefresh) return;
    for (const auto& [id, delta] : Log->moved) {
      Index* copy = nullptr;
      ASSERT_EQ(CopyEntityByNumber(id, &copy), 0);
      AddOffsetToEntity(copy, 0, &delta);
      ASSERT_EQ(CommitEntity(copy, kCommitAdd), 0);
    }
  }
};

std::unique_ptr<DimensionControl> MakeRecordingControl() {
  ++Log->made;
  return std::make_unique<RecordingControl>();
}

class DimensionLinksTest : public documenttest::ReadDrawingFixture {
 protected:
  void SetUp() override {
    ReadDrawingFixture::SetUp();
    SetSettingsHomeForTest(folder_.File("home").c_str());
    Log = &log_;
    SetDimensionControlFactory(MakeRecordingControl);
  }
  void TearDown() override {
    ReadDrawingFixture::TearDown();
    Log = nullptr;
  }

  // A sheet entity of sheet 1 with one `pline` from a to b.
  static EntityId StoreLine(int32_t classNo, int32_t variant, Point3d a, Point3d b) {
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityMode(e, 0, 1), 0);
    EXPECT_EQ(SetEntityClass(e, classNo), 0);
    e->variant = static_cast<uint16_t>(variant);
    e->layer = 1;
    PLine line{};
    line.s[0] = a.x, line.s[1] = a.y, line.s[2] = a.z;
    line.e[0] = b.x, line.e[1] = b.y, line.e[2] = b.z;
    EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
    EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
    return EntityIdOf(*e);
  }
  static EntityId StoreMeasured() { return StoreLine(kClassLine, 0, {0, 0, 0}, {0, 100, 0}); }
  static EntityId StoreExtensionLine(double x = 0) { return StoreLine(kDimensionClass, 61, {x, -20, 0}, {x, 0, 0}); }

  // Links the extension line to the measured entity at `point` (both sides).
  static void Link(EntityId dimension, EntityId measured, Point3d point) {
    Index* m = nullptr;
    ASSERT_EQ(CopyEntityByNumber(measured, &m), 0);
    const MeasurePntRecord pnt{dimension, {point.x, point.y, point.z}};
    ASSERT_EQ(AddSubrecords(m, kKindMeasurepnt, {&pnt}), 0);
    ASSERT_EQ(CommitEntity(m, kCommitAdd), 0);
    Index* d = nullptr;
    ASSERT_EQ(CopyEntityByNumber(dimension, &d), 0);
    const MeasureLinkRecord link{measured, kLinkFlag, 0};
    ASSERT_EQ(AddSubrecords(d, kKindMeasurelink, {&link}), 0);
    ASSERT_EQ(CommitEntity(d, kCommitAdd), 0);
  }

  // Inside an open command: moves the live version of an entity.
  static void Move(EntityId id, Point3d delta) {
    Index* copy = nullptr;
    ASSERT_EQ(CopyEntityByNumber(id, &copy), 0);
    AddOffsetToEntity(copy, 0, &delta);
    ASSERT_EQ(CommitEntity(copy, kCommitAdd), 0);
  }
  static void Delete(EntityId id) {
    Index* copy = nullptr;
    ASSERT_EQ(CopyEntityByNumber(id, &copy), 0);
    ASSERT_EQ(CommitEntity(copy, kCommitDelete), 0);
  }

  static Index* Live(EntityId id) { return IndexMapFind(id); }
  static std::vector<EntityId> BackReferences(EntityId measured) {
    std::vector<EntityId> ids;
    MeasurePntRecord pnt{};
    for (int32_t n = 1; GetSubrecord(Live(measured), kKindMeasurepnt, n, &pnt) == 0; ++n) ids.push_back(pnt.ino);
    return ids;
  }
  static std::optional<MeasureLinkRecord> LinkOf(EntityId dimension) {
    MeasureLinkRecord link{};
    if (GetSubrecord(Live(dimension), kKindMeasurelink, 1, &link) != 0) return std::nullopt;
    return link;
  }
  static double StartX(EntityId id) {
    PLine line{};
    EXPECT_EQ(GetSubrecord(Live(id), kKindPline, 1, &line), 0);
    return line.s[0];
  }

  TempFolder folder_;
  ControlLog log_;
};

void ExpectDelta(const Point3d& got, Point3d want) {
  EXPECT_DOUBLE_EQ(got.x, want.x);
  EXPECT_DOUBLE_EQ(got.y, want.y);
  EXPECT_DOUBLE_EQ(got.z, want.z);
}

TEST_F(DimensionLinksTest, MovingAMeasuredEntityHandsTheDeltaOverInTheSameUndoStep) {
  const EntityId measured = StoreMeasured();
  const EntityId dimension = StoreExtensionLine();
  Link(dimension, measured, {0, 0, 0});
  log_.commitOnRefresh = true;
  const int stepsBefore = db_.History().UndoCount();

  ASSERT_EQ(db_.BeginCommand("move"), 1);
  Move(measured, {10, 0, 0});
  db_.EndCommand(1);

  ASSERT_EQ(log_.moved.size(), 1u);
  EXPECT_EQ(log_.moved[0].first, dimension);
  ExpectDelta(log_.moved[0].second, {10, 0, 0});
  EXPECT_TRUE(log_.removed.empty());
  EXPECT_EQ(log_.made, 1);
  EXPECT_EQ(log_.refreshes, 1);
  EXPECT_DOUBLE_EQ(StartX(dimension), 10.0);
  EXPECT_EQ(db_.History().UndoCount(), stepsBefore + 1);
  // The links themselves stay as they were.
  EXPECT_EQ(BackReferences(measured), std::vector<EntityId>{dimension});
  ASSERT_TRUE(LinkOf(dimension));
  EXPECT_EQ(LinkOf(dimension)->ino, measured);

  db_.Undo(1);
  EXPECT_DOUBLE_EQ(StartX(measured), 0.0);
  EXPECT_DOUBLE_EQ(StartX(dimension), 0.0);
  EXPECT_EQ(db_.History().UndoCount(), stepsBefore);
}

TEST_F(DimensionLinksTest, APointThatDidNotMoveHandsNothingOver) {
  const EntityId measured = StoreMeasured();
  const EntityId dimension = StoreExtensionLine();
  Link(dimension, measured, {0, 0, 0});

  // A change that leaves the measured point where it was (a new colour).
  ASSERT_EQ(db_.BeginCommand("colour"), 1);
  Index* copy = nullptr;
  ASSERT_EQ(CopyEntityByNumber(measured, &copy), 0);
  copy->layer = 2;
  ASSERT_EQ(CommitEntity(copy, kCommitAdd), 0);
  db_.EndCommand(1);

  EXPECT_TRUE(log_.moved.empty());
  EXPECT_TRUE(log_.removed.empty());
  EXPECT_EQ(log_.refreshes, 1);
}

TEST_F(DimensionLinksTest, DeletingTheMeasuredEntityFollowsTheLinkMode) {
  struct Case {
    const char* label;
    std::optional<int> mode;  // none: the key is missing
    bool remeasured;          // handed over; else the link is dropped
  } const cases[] = {
      {"missing key", std::nullopt, true},
      {"mode 0", 0, true},
      {"mode 1", 1, false},
      {"mode 2", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.mode) SetIniInt(kDimensionLinkModeKey, *c.mode);
    log_ = {};
    db_.History().DropRedoTail();  // what the last case undid; the set-up commits go on top
    const EntityId measured = StoreMeasured();
    const EntityId dimension = StoreExtensionLine();
    Link(dimension, measured, {0, 0, 0});

    ASSERT_EQ(db_.BeginCommand("delete"), 1);
    Delete(measured);
    db_.EndCommand(1);

    EXPECT_TRUE(log_.moved.empty());
    EXPECT_EQ(log_.refreshes, 1);
    ASSERT_NE(Live(dimension), nullptr);
    if (c.remeasured) {
      EXPECT_EQ(log_.removed, std::vector<EntityId>{dimension});
      EXPECT_TRUE(LinkOf(dimension));  // the control decides what becomes of it
    } else {
      EXPECT_TRUE(log_.removed.empty());
      EXPECT_FALSE(LinkOf(dimension));
      EXPECT_DOUBLE_EQ(StartX(dimension), 0.0);  // as drawn
      // The dropped link is part of the command: undo brings both back.
      db_.Undo(1);
      EXPECT_NE(Live(measured), nullptr);
      ASSERT_TRUE(LinkOf(dimension));
      EXPECT_EQ(LinkOf(dimension)->ino, measured);
    }
  }
}

TEST_F(DimensionLinksTest, ADimensionThatLosesItsLinkLeavesNoBackReference) {
  struct Case {
    const char* label;
    bool deleteIt;  // else the command only takes its link away
  } const cases[] = {{"deleted", true}, {"unlinked", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_ = {};
    db_.History().DropRedoTail();  // what the last case undid; the set-up commits go on top
    const EntityId measured = StoreMeasured();
    const EntityId kept = StoreExtensionLine(0);
    const EntityId lost = StoreExtensionLine(50);
    Link(kept, measured, {0, 0, 0});
    Link(lost, measured, {0, 50, 0});

    ASSERT_EQ(db_.BeginCommand("edit"), 1);
    if (c.deleteIt) {
      Delete(lost);
    } else {
      Index* copy = nullptr;
      ASSERT_EQ(CopyEntityByNumber(lost, &copy), 0);
      ASSERT_EQ(DeleteSubrecordsOfKind(copy, kKindMeasurelink), 0);
      ASSERT_EQ(CommitEntity(copy, kCommitAdd), 0);
    }
    db_.EndCommand(1);

    EXPECT_EQ(BackReferences(measured), std::vector<EntityId>{kept});
    EXPECT_TRUE(log_.moved.empty());
    EXPECT_TRUE(log_.removed.empty());
    db_.Undo(1);
    EXPECT_EQ(BackReferences(measured), (std::vector<EntityId>{kept, lost}));
  }
}

TEST_F(DimensionLinksTest, MovingTheDimensionWithItsEntityDoesNotMoveItTwice) {
  const EntityId measured = StoreMeasured();
  const EntityId dimension = StoreExtensionLine();
  Link(dimension, measured, {0, 0, 0});

  ASSERT_EQ(db_.BeginCommand("move"), 1);
  Move(measured, {10, 0, 0});
  Move(dimension, {10, 0, 0});
  db_.EndCommand(1);

  EXPECT_TRUE(log_.moved.empty());
  EXPECT_TRUE(log_.removed.empty());
  EXPECT_DOUBLE_EQ(StartX(dimension), 10.0);
}

TEST_F(DimensionLinksTest, NoFollowUpRunsWithoutChangesOrWhenNotAsked) {
  const EntityId measured = StoreMeasured();
  const EntityId dimension = StoreExtensionLine();
  Link(dimension, measured, {0, 0, 0});

  ASSERT_EQ(db_.BeginCommand("idle"), 1);
  db_.EndCommand(1);
  ASSERT_EQ(db_.BeginCommand("$pick"), 1);  // no command entity either
  db_.EndCommand(1);
  // Asked not to follow the links: the move stays the command's alone.
  ASSERT_EQ(db_.BeginCommand("move"), 1);
  Move(measured, {10, 0, 0});
  db_.EndCommand(0);

  EXPECT_EQ(log_.made, 0);
  EXPECT_EQ(log_.refreshes, 0);
}

TEST_F(DimensionLinksTest, ABackReferenceToAMissingDimensionIsDropped) {
  const EntityId measured = StoreMeasured();
  const EntityId dimension = StoreExtensionLine();
  const EntityId unlinked = StoreExtensionLine(50);  // a dimension without `measurelink`
  Link(dimension, measured, {0, 0, 0});
  Index* m = nullptr;
  ASSERT_EQ(CopyEntityByNumber(measured, &m), 0);
  const MeasurePntRecord missing{MakeEntityId(999, 0, 1), {0, 10, 0}};
  const MeasurePntRecord noLink{unlinked, {0, 50, 0}};
  ASSERT_EQ(AddSubrecords(m, kKindMeasurepnt, {&missing, &noLink}), 0);
  ASSERT_EQ(CommitEntity(m, kCommitAdd), 0);

  ASSERT_EQ(db_.BeginCommand("move"), 1);
  Move(measured, {10, 0, 0});
  db_.EndCommand(1);

  EXPECT_EQ(BackReferences(measured), std::vector<EntityId>{dimension});
  ASSERT_EQ(log_.moved.size(), 1u);
  EXPECT_EQ(log_.moved[0].first, dimension);
}

TEST_F(DimensionLinksTest, AnEntityMadeFromTheMeasuredOneTakesTheLinkOver) {
  const EntityId measured = StoreMeasured();
  const EntityId dimension = StoreExtensionLine();
  Link(dimension, measured, {0, 0, 0});

  // The command replaces the entity by a new one made from it (its
  // `measurepnt` copied along) and moves that.
  ASSERT_EQ(db_.BeginCommand("replace"), 1);
  Index* made = CloneEntity(Live(measured));
  ASSERT_NE(made, nullptr);
  made->no = 0;
  made->flags &= 0xff000000u;
  const Point3d delta{0, 5, 0};
  AddOffsetToEntity(made, 0, &delta);
  ASSERT_EQ(CommitEntity(made, kCommitAdd), 0);
  const EntityId replacement = EntityIdOf(*made);
  Delete(measured);
  db_.EndCommand(1);

  ASSERT_TRUE(LinkOf(dimension));
  EXPECT_EQ(LinkOf(dimension)->ino, replacement);
  EXPECT_EQ(LinkOf(dimension)->flag, kLinkFlag);
  EXPECT_TRUE(log_.removed.empty());
  ASSERT_EQ(log_.moved.size(), 1u);
  EXPECT_EQ(log_.moved[0].first, dimension);
  ExpectDelta(log_.moved[0].second, delta);

  db_.Undo(1);
  ASSERT_TRUE(LinkOf(dimension));
  EXPECT_EQ(LinkOf(dimension)->ino, measured);
}

TEST_F(DimensionLinksTest, WithoutAControlTheLinksAreStillRepaired) {
  SetDimensionControlFactory(nullptr);
  const EntityId measured = StoreMeasured();
  const EntityId other = StoreMeasured();
  const EntityId dimension = StoreExtensionLine();
  const EntityId deleted = StoreExtensionLine(50);
  Link(dimension, measured, {0, 0, 0});
  Link(deleted, other, {0, 50, 0});

  ASSERT_EQ(db_.BeginCommand("edit"), 1);
  Delete(measured);  // link mode 0, but nobody measures it again
  Delete(deleted);
  db_.EndCommand(1);

  EXPECT_FALSE(LinkOf(dimension));
  EXPECT_TRUE(BackReferences(other).empty());
  EXPECT_EQ(log_.made, 0);
}

}  // namespace
