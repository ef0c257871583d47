// The linked-dimension controls: telling extension lines from dimension
// lines, comparing two dimension-line ends, and what a dimension group
// becomes when an extension line is taken out or moved -- through the
// controls directly and, at the end, through a command of a real drawing.
#include "canvas2d/measure_ctrl.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "canvas2d/layer_reset.h"
#include "document/command_history.h"
#include "document/database.h"
#include "document/dimension_control.h"
#include "entitygeom/offset_rotate.h"
#include "geometry/vector.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/temp_folder.h"

namespace {

// The braces zero every field not set here, so a line carries no terminator or automatic-text bits
// unless the caller passes them in mea.
PLine Line(Point3d s, Point3d e, uint32_t mea = 0) {
  PLine l{};
  l.s[0] = s.x, l.s[1] = s.y, l.s[2] = s.z;
  l.e[0] = e.x, l.e[1] = e.y, l.e[2] = e.z;
  l.mea = mea;
  return l;
}

Point3d StartOf(const PLine& l) { return {l.s[0], l.s[1], l.s[2]}; }
Point3d EndOf(const PLine& l) { return {l.e[0], l.e[1], l.e[2]}; }

// The tolerance only absorbs rounding. It is far below the 0.0005 that the CompareEnds cases treat
// as the same point.
void ExpectPoint(const Point3d& got, Point3d want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.z, want.z, 1e-9);
}

// ---------------------------------------------------------------------------
// The predicates.

struct EntityDeleter {
  // Entities from AllocEntity that are never committed still belong to the test, so the pointer
  // hands them back through FreeEntity instead of delete.
  void operator()(Index* e) const { FreeEntity(e); }
};
using EntityPtr = std::unique_ptr<Index, EntityDeleter>;

// The predicates and CompareEnds work on entities and lines held in memory, so this fixture opens
// no database. The reset on both sides keeps layer state from passing between tests.
class MeasurePredicateTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCanvas2dLayer(); }
  void TearDown() override { ResetCanvas2dLayer(); }
};

// For a dimension entity the two named variants decide by themselves, even against the marks: an
// extension line with automatic text stays one. With another variant the marks decide, and a bare
// line counts as an extension line. An entity of another class is neither.
TEST_F(MeasurePredicateTest, ExtensionAndDimensionLinesAreToldApart) {
  // The enumerators index marks[] in the loop below, so a new one needs an entry at the same
  // position there.
  enum Mark { kNone, kAutoText, kStartTerminator, kEndTerminator, kArcTerminator, kValueText, kPlainText };
  struct Case {
    const char* label;
    int32_t classNo;
    int32_t variant;
    Mark mark;
    bool aux;
    bool line;
  } const cases[] = {
      {"extension line", kDimensionClass, kVariantExtensionLine, kNone, true, false},
      {"extension line with marks", kDimensionClass, kVariantExtensionLine, kAutoText, true, false},
      {"dimension line", kDimensionClass, kVariantDimensionLine, kNone, false, true},
      {"other variant, bare", kDimensionClass, 0, kNone, true, false},
      {"other variant, automatic text", kDimensionClass, 0, kAutoText, false, true},
      {"other variant, start terminator", kDimensionClass, 0, kStartTerminator, false, true},
      {"other variant, end terminator", kDimensionClass, 0, kEndTerminator, false, true},
      {"other variant, arc terminator", kDimensionClass, 0, kArcTerminator, false, true},
      {"other variant, value text", kDimensionClass, 0, kValueText, false, true},
      {"other variant, plain text", kDimensionClass, 0, kPlainText, true, false},
      {"not a dimension", kClassLine, kVariantExtensionLine, kNone, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EntityPtr e(AllocEntity());
    e->classNo = static_cast<uint16_t>(c.classNo);
    e->variant = static_cast<uint16_t>(c.variant);
    // Indexed by Mark. The last three entries are 0 because those cases put their mark on an arc
    // or a text, leaving the line itself bare.
    const uint32_t marks[] = {0, kMeaN, 2u << kMeaStartShift, 9u << kMeaEndShift, 0, 0, 0};
    const PLine line = Line({0, 0, 0}, {10, 0, 0}, marks[c.mark]);
    ASSERT_EQ(AddSubrecords(e.get(), kKindPline, {&line}), 0);
    // The line has no terminator here, so the entity is told to be a dimension line only if its
    // arcs are looked at too.
    if (c.mark == kArcTerminator) {
      PArc arc{};
      arc.mea = 3u << kMeaEndShift;
      ASSERT_EQ(AddSubrecords(e.get(), kKindParc, {&arc}), 0);
    }
    if (c.mark == kValueText || c.mark == kPlainText) {
      PText text{};
      // Both texts read "10"; only the size mode differs. Mode 3 makes it a value text and so a
      // dimension line, while mode 0 leaves the entity an extension line.
      text.size_mode = c.mark == kValueText ? 3 : 0;
      text.text = const_cast<char*>("10");
      ASSERT_EQ(AddSubrecords(e.get(), kKindPtext, {&text}), 0);
    }
    EXPECT_EQ(IsDimensionAuxLine(e.get()), c.aux);
    EXPECT_EQ(IsDimensionLine(e.get()), c.line);
  }
  // Null is a permitted argument and is neither kind of line.
  EXPECT_FALSE(IsDimensionAuxLine(nullptr));
  EXPECT_FALSE(IsDimensionLine(nullptr));
}

// An end number of 0 means the line's start and 1 its end. The result is -1 when the lines leave
// the shared point in opposite directions, 1 when they overlap and A is longer, 2 when they
// overlap and B is at least as long, and 0 when they cannot be compared. For example, A from 0 to
// 4 and B attached by its end at 0 and reaching 10 give 2.
TEST_F(MeasurePredicateTest, CompareEndsTellsOppositeFromOverlappingLines) {
  struct Case {
    const char* label;
    PLine a;
    int32_t endA;
    PLine b;
    int32_t endB;
    int expected;
  } const cases[] = {
      {"opposite sides", Line({0, 0, 0}, {10, 0, 0}), 0, Line({-5, 0, 0}, {0, 0, 0}), 1, -1},
      {"same side, A longer", Line({0, 0, 0}, {10, 0, 0}), 0, Line({0, 0, 0}, {4, 0, 0}), 0, 1},
      {"same side, B longer", Line({0, 0, 0}, {4, 0, 0}), 0, Line({10, 0, 0}, {0, 0, 0}), 1, 2},
      {"same side, as long", Line({0, 0, 0}, {4, 0, 0}), 0, Line({0, 0, 0}, {4, 0, 0}), 0, 2},
      {"attach points apart", Line({0, 0, 0}, {10, 0, 0}), 0, Line({0, 1, 0}, {4, 1, 0}), 0, 0},
      {"attach points within the tolerance", Line({0, 0, 0}, {10, 0, 0}), 0, Line({-5, 0, 0}, {0.0005, 0, 0}), 1, -1},
      {"B off A's line", Line({0, 0, 0}, {10, 0, 0}), 0, Line({0, 0, 0}, {4, 3, 0}), 0, 0},
      {"A degenerate", Line({0, 0, 0}, {0, 0, 0}), 0, Line({0, 0, 0}, {4, 0, 0}), 0, 0},
      {"B degenerate", Line({0, 0, 0}, {4, 0, 0}), 0, Line({0, 0, 0}, {0.0005, 0, 0}), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases are const and MeasureValueData takes a pointer to a changeable line, so each
    // comparison gets its own copies. The entity pointer can stay null because the comparison
    // needs only the line and the end number.
    PLine a = c.a;
    PLine b = c.b;
    const MeasureValueData endA{nullptr, &a, c.endA};
    const MeasureValueData endB{nullptr, &b, c.endB};
    EXPECT_EQ(MeasureCtrl::CompareEnds(endA, endB), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Dimension groups in a drawing.
//
// The standard group: three extension lines at x = 0, 100, 200 running from
// y = 20 (start) down to the measured point at y = 0 (end), and the two
// dimension lines at y = 15 between them, each with its value text. Each
// extension line is linked to a measured line through (x, 0).

constexpr double kX[] = {0, 100, 200};

// Tests build a group in a real database, run a control on it and then read the live entities back
// by id. Ids are kept rather than pointers, because a commit may put another entity behind the
// same id.
class MeasureCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCanvas2dLayer();
    // The settings home is the test's own folder, since later tests change the link mode with
    // SetIniInt.
    SetSettingsHomeForTest(folder_.File("home").c_str());
    messages_ = std::make_unique<RecordingMessages>();
    SetCurrentDatabase(&db_);
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
  }
  void TearDown() override {
    messages_.reset();
    ResetCanvas2dLayer();
  }

  // valueText has a default, so extension lines can be listed with just a variant and a line.
  struct Member {
    int32_t variant;
    PLine line;
    bool valueText = false;
  };

  // Commits the members as one group of sheet 1, in the given order; their
  // ids in the same order.
  static std::vector<EntityId> StoreGroup(const std::vector<Member>& members) {
    Index* chain = nullptr;
    // LinkEntityChain puts each entity at the front of the chain, so walking the members backwards
    // leaves the chain, and the ids read from it, in the given order.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
      Index* e = AllocEntity();
      EXPECT_EQ(SetEntityMode(e, 0, 1), 0);
      EXPECT_EQ(SetEntityClass(e, kDimensionClass), 0);
      e->variant = static_cast<uint16_t>(it->variant);
      e->layer = 1;
      EXPECT_EQ(AddSubrecords(e, kKindPline, {&it->line}), 0);
      if (it->valueText) {
        PText text{};
        text.size_mode = 3;
        text.text = const_cast<char*>("100");
        EXPECT_EQ(AddSubrecords(e, kKindPtext, {&text}), 0);
      }
      LinkEntityChain(&chain, e);
    }
    // The numbers come first because the ids are made from them. The ids are then read before the
    // chain goes to AddEntityChain, after which it is not used here again.
    EXPECT_EQ(AssignEntityNumbers(chain), 0);
    EXPECT_EQ(SetGroupLinks(chain), 0);
    std::vector<EntityId> ids;
    for (const Index* e = chain; e; e = e->next) ids.push_back(EntityIdOf(*e));
    EXPECT_EQ(AddEntityChain(chain), 0);
    return ids;
  }

  // A measured line through (x, 0) linked to the extension line.
  static EntityId StoreMeasured(EntityId extensionLine, double x, int32_t linkFlag = 0) {
    // The link runs both ways: the measured line holds a point record naming the extension line,
    // and the extension line holds a link record naming the measured line.
    Index* m = AllocEntity();
    EXPECT_EQ(SetEntityMode(m, 0, 1), 0);
    EXPECT_EQ(SetEntityClass(m, kClassLine), 0);
    m->layer = 1;
    const PLine line = Line({x, -50, 0}, {x, 50, 0});
    EXPECT_EQ(AddSubrecords(m, kKindPline, {&line}), 0);
    const MeasurePntRecord pnt{extensionLine, {x, 0, 0}};
    EXPECT_EQ(AddSubrecords(m, kKindMeasurepnt, {&pnt}), 0);
    // The measured line is committed before the extension line is touched, because its id has to
    // go into the link record.
    EXPECT_EQ(CommitEntity(m, kCommitAdd), 0);
    const EntityId id = EntityIdOf(*m);
    Index* d = nullptr;
    // The extension line is already in the store, so the link is added to a copy, and committing
    // that copy replaces the live entity under the same id.
    EXPECT_EQ(CopyEntityByNumber(extensionLine, &d), 0);
    const MeasureLinkRecord link{id, linkFlag, 0};
    EXPECT_EQ(AddSubrecords(d, kKindMeasurelink, {&link}), 0);
    EXPECT_EQ(CommitEntity(d, kCommitAdd), 0);
    return id;
  }

  // The standard group; aux_ and dim_ take the ids, measured_ the measured
  // lines (refitted: the extension lines' link flags).
  void StoreStandardGroup(int32_t linkFlag = 0) {
    // The ids come back in this order, which the index arithmetic below relies on: 0 to 2 are the
    // extension lines, 3 and 4 the dimension lines.
    const std::vector<EntityId> ids = StoreGroup({
        {kVariantExtensionLine, Line({kX[0], 20, 0}, {kX[0], 0, 0})},
        {kVariantExtensionLine, Line({kX[1], 20, 0}, {kX[1], 0, 0})},
        {kVariantExtensionLine, Line({kX[2], 20, 0}, {kX[2], 0, 0})},
        {kVariantDimensionLine, Line({kX[0], 15, 0}, {kX[1], 15, 0}), true},
        {kVariantDimensionLine, Line({kX[1], 15, 0}, {kX[2], 15, 0}), true},
    });
    aux_ = {ids[0], ids[1], ids[2]};
    dim_ = {ids[3], ids[4]};
    // measured_ is appended to, while aux_ and dim_ are replaced. A test that calls this more than
    // once has to clear measured_ first, or index 1 still names a line of the first group.
    for (int i = 0; i < 3; ++i) measured_.push_back(StoreMeasured(aux_[i], kX[i], linkFlag));
  }

  // Null once the entity is deleted, which is how the tests check that something was taken out.
  // The pointer belongs to the store and must not be freed.
  static Index* Live(EntityId id) { return IndexMapFind(id); }
  static PLine LineOf(EntityId id) {
    PLine line{};
    // Subrecords are counted from 1, so this reads the first line of the entity.
    EXPECT_EQ(GetSubrecord(Live(id), kKindPline, 1, &line), 0);
    return line;
  }
  // The live members of the group of `id`, in group order.
  static std::vector<EntityId> GroupOf(EntityId id) {
    // The group arrives as a chain of copies that the caller owns, hence the free once the ids are
    // taken.
    Index* chain = nullptr;
    EXPECT_EQ(CopyEntityGroup(id, &chain), 0);
    std::vector<EntityId> ids;
    for (const Index* e = chain; e; e = e->next) ids.push_back(EntityIdOf(*e));
    FreeChainAt(&chain);
    return ids;
  }

  // One command on the drawing, the follow-up included.
  void RunCommand(const char* name, void (*body)(EntityId), EntityId id) {
    // The body only makes the direct change. The linked dimensions follow when EndCommand closes
    // the command, so results can be checked only after it.
    ASSERT_EQ(db_.BeginCommand(name), 1);
    body(id);
    db_.EndCommand(1);
  }
  static void Delete(EntityId id) { DeleteEntityByNumber(id); }
  // Changes a copy and commits it under the same id. The measured lines run along y, so 10 in x
  // takes the one at x = 100 to x = 110.
  static void MoveAcross(EntityId id) {
    Index* copy = nullptr;
    ASSERT_EQ(CopyEntityByNumber(id, &copy), 0);
    const Point3d delta{10, 0, 0};
    AddOffsetToEntity(copy, 0, &delta);
    ASSERT_EQ(CommitEntity(copy, kCommitAdd), 0);
  }

  // Members are destroyed in reverse order, so the database goes before the folder that holds its
  // settings.
  TempFolder folder_;
  std::unique_ptr<RecordingMessages> messages_;
  Database db_;
  std::vector<EntityId> aux_;
  std::vector<EntityId> dim_;
  std::vector<EntityId> measured_;
};

TEST_F(MeasureCtrlTest, BuildFindsTheEndsOnEachExtensionLine) {
  StoreStandardGroup();
  MeasureCtrl ctrl;
  // A build that fails returns 0 and leaves the control usable: the same object builds the group
  // two lines further on.
  EXPECT_EQ(ctrl.Build(dim_[0]), 0);  // not an extension line
  EXPECT_EQ(ctrl.Build(MakeEntityId(999, 0, 1)), 0);
  ASSERT_EQ(ctrl.Build(aux_[1]), 1);
  // Building from the middle extension line still gathers the whole group, in group order and not
  // with the starting line first.
  ASSERT_EQ(ctrl.Aids().size(), 3u);
  // Counts the dimension-line ends that meet each extension line: the outer two hold one each, the
  // middle one holds two.
  const size_t expectedEnds[] = {1, 2, 1};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const MeasureAidData& aid = *ctrl.Aids()[i];
    EXPECT_EQ(EntityIdOf(*aid.entity), aux_[i]);
    EXPECT_EQ(aid.ends.size(), expectedEnds[i]);
    // The extension lines run from y = 20 down to y = 0, so their unit direction from start to end
    // is (0, -1, 0).
    ExpectPoint(aid.ownDirection, {0, -1, 0});
    EXPECT_EQ(aid.dimensionDirection.y, 0.0);
    // Only the axis is checked; the dimension direction may point either way along x.
    EXPECT_EQ(std::abs(aid.dimensionDirection.x), 1.0);
  }
  // The middle extension line holds the first line's end and the second's
  // start.
  const MeasureAidData& middle = *ctrl.Aids()[1];
  EXPECT_EQ(EntityIdOf(*middle.ends[0]->entity), dim_[0]);
  EXPECT_EQ(middle.ends[0]->end, 1);
  EXPECT_EQ(EntityIdOf(*middle.ends[1]->entity), dim_[1]);
  EXPECT_EQ(middle.ends[1]->end, 0);
  EXPECT_TRUE(ctrl.Holds(dim_[1]));
  // Measured entities are linked to the group but are not members of it.
  EXPECT_FALSE(ctrl.Holds(measured_[0]));
}

// The flag is on the links of all three extension lines, and each gives a zero vector although its
// line still has a length. This is why a refitted line later ignores the part of a move along
// itself.
TEST_F(MeasureCtrlTest, ARefittedExtensionLineHasNoDirectionOfItsOwn) {
  StoreStandardGroup(kMeasureLinkRefitted);
  MeasureCtrl ctrl;
  ASSERT_EQ(ctrl.Build(aux_[0]), 1);
  for (const auto& aid : ctrl.Aids()) ExpectPoint(aid->ownDirection, {0, 0, 0});
}

// The fourth member starts and ends at (0, 15). Build only sets it aside in the removed chain; the
// store loses it when Rebuild commits.
TEST_F(MeasureCtrlTest, ADegenerateDimensionLineIsTakenOutAtOnce) {
  const std::vector<EntityId> ids = StoreGroup({
      {kVariantExtensionLine, Line({0, 20, 0}, {0, 0, 0})},
      {kVariantExtensionLine, Line({100, 20, 0}, {100, 0, 0})},
      {kVariantDimensionLine, Line({0, 15, 0}, {100, 15, 0})},
      {kVariantDimensionLine, Line({0, 15, 0}, {0, 15, 0})},
  });
  MeasureCtrl ctrl;
  ASSERT_EQ(ctrl.Build(ids[0]), 1);
  ASSERT_NE(ctrl.RemovedChain(), nullptr);
  EXPECT_EQ(EntityIdOf(*ctrl.RemovedChain()), ids[3]);
  // Both dimension lines start on this extension line, but the one without length is no longer
  // counted.
  EXPECT_EQ(ctrl.Aids()[0]->ends.size(), 1u);
  ASSERT_EQ(ctrl.Rebuild(), 1);
  EXPECT_EQ(Live(ids[3]), nullptr);
  EXPECT_EQ(GroupOf(ids[0]), (std::vector<EntityId>{ids[0], ids[1], ids[2]}));
}

TEST_F(MeasureCtrlTest, TheListBuildsOneControlPerGroup) {
  StoreStandardGroup();
  MeasureCtrlList list;
  // Requests for an unknown id, a dimension line or a measured line are refused with 0, and no
  // control is left behind in the list.
  EXPECT_EQ(list.RemoveExtensionLine(MakeEntityId(999, 0, 1)), 0);
  EXPECT_EQ(list.MoveExtensionLine(dim_[0], {1, 0, 0}), 0);
  EXPECT_EQ(list.MoveExtensionLine(measured_[0], {1, 0, 0}), 0);
  EXPECT_EQ(list.GetCount(), 0);
  // Three requests on different extension lines of one group share one control, so the changes
  // build on each other and are committed together.
  EXPECT_EQ(list.MoveExtensionLine(aux_[0], {1, 0, 0}), 1);
  EXPECT_EQ(list.MoveExtensionLine(aux_[2], {1, 0, 0}), 1);
  EXPECT_EQ(list.RemoveExtensionLine(aux_[1]), 1);
  EXPECT_EQ(list.GetCount(), 1);
  list.RefreshAll();
  // RefreshAll commits the controls and empties the list, so a later request builds from the store
  // again.
  EXPECT_EQ(list.GetCount(), 0);
}

// The middle extension line holds one end of each dimension line. The second one survives and
// takes over the first one's far end, growing from 100..200 to 0..200.
TEST_F(MeasureCtrlTest, TakingOutTheMiddleExtensionLineJoinsItsDimensionLines) {
  StoreStandardGroup();
  MeasureCtrlList list;
  ASSERT_EQ(list.RemoveExtensionLine(aux_[1]), 1);
  list.RefreshAll();

  EXPECT_EQ(Live(aux_[1]), nullptr);
  EXPECT_EQ(Live(dim_[0]), nullptr);
  const PLine joined = LineOf(dim_[1]);
  ExpectPoint(StartOf(joined), {0, 15, 0});
  ExpectPoint(EndOf(joined), {200, 15, 0});
  // Its value text is made again.
  EXPECT_NE(joined.mea & kMeaN, 0u);
  // The old text gave the old length, so it is dropped and the automatic-text bit is set in its
  // place.
  EXPECT_EQ(CountSubrecords(Live(dim_[1]), kKindPtext), 0);
  EXPECT_EQ(GroupOf(aux_[0]), (std::vector<EntityId>{aux_[0], aux_[2], dim_[1]}));
  ExpectPoint(StartOf(LineOf(aux_[0])), {0, 20, 0});
  ExpectPoint(EndOf(LineOf(aux_[2])), {200, 0, 0});
}

// Only one dimension line ends on the outer extension line, so there is nothing to join it to and
// it goes as well.
TEST_F(MeasureCtrlTest, TakingOutAnEndExtensionLineDropsItsDimensionLine) {
  StoreStandardGroup();
  MeasureCtrlList list;
  ASSERT_EQ(list.RemoveExtensionLine(aux_[2]), 1);
  list.RefreshAll();

  EXPECT_EQ(Live(aux_[2]), nullptr);
  EXPECT_EQ(Live(dim_[1]), nullptr);
  EXPECT_EQ(GroupOf(aux_[0]), (std::vector<EntityId>{aux_[0], aux_[1], dim_[0]}));
  const PLine kept = LineOf(dim_[0]);
  ExpectPoint(StartOf(kept), {0, 15, 0});
  ExpectPoint(EndOf(kept), {100, 15, 0});
  EXPECT_EQ(kept.mea & kMeaN, 0u);  // untouched: its text stays
  EXPECT_EQ(CountSubrecords(Live(dim_[0]), kKindPtext), 1);
}

// The move is split in two. The part along x shifts the extension line and the dimension-line ends
// on it; the part along y changes only the measured end. With (10, -5) the start goes from (100,
// 20) to (110, 20) and the end from (100, 0) to (110, -5).
TEST_F(MeasureCtrlTest, MovingAnExtensionLineFollowsItsMeasuredPoint) {
  struct Case {
    const char* label;
    int32_t linkFlag;
    Point3d delta;
    Point3d start;  // of the middle extension line afterwards
    Point3d end;
    double dimensionX;  // where the dimension lines meet
    bool refitted;      // link flag bit 0 afterwards
  } const cases[] = {
      {"across", 0, {10, 0, 0}, {110, 20, 0}, {110, 0, 0}, 110, false},
      {"along: longer", 0, {0, -5, 0}, {100, 20, 0}, {100, -5, 0}, 100, false},
      {"along: shorter", 0, {0, 10, 0}, {100, 20, 0}, {100, 10, 0}, 100, false},
      {"both", 0, {10, -5, 0}, {110, 20, 0}, {110, -5, 0}, 110, false},
      // Past its start: it collapses and is fitted to the dimension lines.
      {"along: turned over", 0, {0, 25, 0}, {100, 15, 0}, {100, 15, 0}, 100, true},
      // A refitted line keeps its length; only the part across moves it.
      {"refitted, along", kMeasureLinkRefitted, {0, 25, 0}, {100, 20, 0}, {100, 0, 0}, 100, true},
      {"refitted, both", kMeasureLinkRefitted, {10, -5, 0}, {110, 20, 0}, {110, 0, 0}, 110, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case stores a new group in the same drawing, so the ids of the previous one have to go
    // first.
    aux_.clear();
    dim_.clear();
    measured_.clear();
    StoreStandardGroup(c.linkFlag);
    MeasureCtrlList list;
    ASSERT_EQ(list.MoveExtensionLine(aux_[1], c.delta), 1);
    list.RefreshAll();

    const PLine moved = LineOf(aux_[1]);
    ExpectPoint(StartOf(moved), c.start);
    ExpectPoint(EndOf(moved), c.end);
    ExpectPoint(EndOf(LineOf(dim_[0])), {c.dimensionX, 15, 0});
    ExpectPoint(StartOf(LineOf(dim_[1])), {c.dimensionX, 15, 0});
    // A dimension line changes only when the move has a part across. Then its value text is
    // dropped and made automatic; otherwise the stored text must survive.
    const bool movedAcross = c.dimensionX != 100;
    EXPECT_EQ((LineOf(dim_[0]).mea & kMeaN) != 0, movedAcross);
    EXPECT_EQ(CountSubrecords(Live(dim_[1]), kKindPtext), movedAcross ? 0 : 1);
    MeasureLinkRecord link{};
    ASSERT_EQ(GetSubrecord(Live(aux_[1]), kKindMeasurelink, 1, &link), 0);
    EXPECT_EQ((link.flag & kMeasureLinkRefitted) != 0, c.refitted);
    // The others stay.
    ExpectPoint(StartOf(LineOf(aux_[0])), {0, 20, 0});
    ExpectPoint(StartOf(LineOf(aux_[2])), {200, 20, 0});
  }
}

// Moving x = 100 by -100 leaves the first dimension line running from 0 to 0. It is dropped, the
// two extension lines now lie on each other and become one, and the second dimension line spans 0
// to 200.
TEST_F(MeasureCtrlTest, ADimensionLineMovedToNoLengthGoesAndItsExtensionLinesMerge) {
  StoreStandardGroup();
  MeasureCtrlList list;
  // The middle extension line moves onto the first one.
  ASSERT_EQ(list.MoveExtensionLine(aux_[1], {-100, 0, 0}), 1);
  list.RefreshAll();

  EXPECT_EQ(Live(dim_[0]), nullptr);
  // Both extension lines are as long: the first one keeps the ends.
  EXPECT_EQ(Live(aux_[1]), nullptr);
  EXPECT_EQ(GroupOf(aux_[0]), (std::vector<EntityId>{aux_[0], aux_[2], dim_[1]}));
  ExpectPoint(StartOf(LineOf(dim_[1])), {0, 15, 0});
  ExpectPoint(EndOf(LineOf(dim_[1])), {200, 15, 0});
}

// Both lines start at x = 0 and leave it on the same side, with lengths 100 and 200. The longer
// one is changed to 100..200 and the shorter one is kept.
TEST_F(MeasureCtrlTest, OverlappingDimensionLinesAreChained) {
  // A second dimension line from the first extension line to the third
  // overlaps the first one; it is cut back to start where that one ends.
  const std::vector<EntityId> ids = StoreGroup({
      {kVariantExtensionLine, Line({0, 20, 0}, {0, 0, 0})},
      {kVariantExtensionLine, Line({100, 20, 0}, {100, 0, 0})},
      {kVariantExtensionLine, Line({200, 20, 0}, {200, 0, 0})},
      {kVariantDimensionLine, Line({0, 15, 0}, {100, 15, 0})},
      {kVariantDimensionLine, Line({0, 15, 0}, {200, 15, 0}), true},
  });
  MeasureCtrl ctrl;
  ASSERT_EQ(ctrl.Build(ids[0]), 1);
  ASSERT_EQ(ctrl.Rebuild(), 1);
  // Rebuild leaves no working copies in the control.
  EXPECT_EQ(ctrl.WorkingChain(), nullptr);
  ExpectPoint(StartOf(LineOf(ids[4])), {100, 15, 0});
  ExpectPoint(EndOf(LineOf(ids[4])), {200, 15, 0});
  EXPECT_NE(LineOf(ids[4]).mea & kMeaN, 0u);
  ExpectPoint(StartOf(LineOf(ids[3])), {0, 15, 0});
  ExpectPoint(EndOf(LineOf(ids[3])), {100, 15, 0});
  // Overlapping lines are only shortened, so the group keeps all its members.
  EXPECT_EQ(GroupOf(ids[0]).size(), 5u);
}

// The requests work on the control's own copies. Leaving the scope without RefreshAll discards
// them, so the store head and the dimension line are as before.
TEST_F(MeasureCtrlTest, AControlThatIsNotRebuiltCommitsNothing) {
  StoreStandardGroup();
  Index* headBefore = CurrentStore().StoreHead;
  {
    MeasureCtrlList list;
    ASSERT_EQ(list.RemoveExtensionLine(aux_[1]), 1);
    ASSERT_EQ(list.MoveExtensionLine(aux_[2], {5, 0, 0}), 1);
  }
  EXPECT_EQ(CurrentStore().StoreHead, headBefore);
  ExpectPoint(EndOf(LineOf(dim_[0])), {100, 15, 0});
}

// ---------------------------------------------------------------------------
// Through the command end of a drawing, with the controls installed.

class LinkedDimensionCommandTest : public MeasureCtrlTest {
 protected:
  // The base has to run first, because it makes the database current before the group is stored.
  // The group is stored outside any command, which is why the undo test counts from stepsBefore.
  void SetUp() override {
    MeasureCtrlTest::SetUp();
    InstallDimensionControls();
    StoreStandardGroup();
  }
};

// Only the measured line is moved by the command body. The extension line and both dimension-line
// ends follow at its end, within the one step that the command adds.
TEST_F(LinkedDimensionCommandTest, MovingAMeasuredEntityMovesItsDimensionInTheSameUndoStep) {
  const int stepsBefore = db_.History().UndoCount();
  RunCommand("move", MoveAcross, measured_[1]);

  EXPECT_EQ(db_.History().UndoCount(), stepsBefore + 1);
  ExpectPoint(StartOf(LineOf(aux_[1])), {110, 20, 0});
  ExpectPoint(EndOf(LineOf(aux_[1])), {110, 0, 0});
  ExpectPoint(EndOf(LineOf(dim_[0])), {110, 15, 0});
  ExpectPoint(StartOf(LineOf(dim_[1])), {110, 15, 0});

  // One undo takes back the follow-up with the move, including the value text that the follow-up
  // had dropped.
  db_.Undo(1);
  EXPECT_EQ(db_.History().UndoCount(), stepsBefore);
  ExpectPoint(StartOf(LineOf(aux_[1])), {100, 20, 0});
  ExpectPoint(EndOf(LineOf(dim_[0])), {100, 15, 0});
  EXPECT_EQ(CountSubrecords(Live(dim_[0]), kKindPtext), 1);
}

// In mode 0 deleting the measured entity also takes out its extension line, and the dimension
// lines are joined. In mode 1 the dimension stays as drawn and only the link record goes.
TEST_F(LinkedDimensionCommandTest, DeletingAMeasuredEntityFollowsTheLinkMode) {
  struct Case {
    int mode;
    bool joined;
  } const cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The mode is set before the command, since the follow-up at its end depends on it.
    SetIniInt(kDimensionLinkModeKey, c.mode);
    RunCommand("delete", Delete, measured_[1]);
    if (c.joined) {
      EXPECT_EQ(Live(aux_[1]), nullptr);
      EXPECT_EQ(Live(dim_[0]), nullptr);
      ExpectPoint(StartOf(LineOf(dim_[1])), {0, 15, 0});
    } else {
      ASSERT_NE(Live(aux_[1]), nullptr);
      EXPECT_EQ(CountSubrecords(Live(aux_[1]), kKindMeasurelink), 0);
      ExpectPoint(StartOf(LineOf(dim_[1])), {100, 15, 0});
    }
    // The undo has to bring back the measured line, the group and the link in full, because the
    // next case uses the same entities.
    db_.Undo(1);
    ASSERT_NE(Live(measured_[1]), nullptr);
    ASSERT_NE(Live(aux_[1]), nullptr);
    ASSERT_NE(Live(dim_[0]), nullptr);
    EXPECT_EQ(CountSubrecords(Live(aux_[1]), kKindMeasurelink), 1);
    ExpectPoint(StartOf(LineOf(dim_[1])), {100, 15, 0});
  }
}

TEST_F(LinkedDimensionCommandTest, ALinkDroppedInTheSameCommandStaysDropped) {
  // One command deletes one measured entity and moves another of the same
  // dimension: the group is committed as a whole, after the link went.
  SetIniInt(kDimensionLinkModeKey, 1);
  // RunCommand takes a single body, so the command is opened and closed by hand to hold both
  // changes.
  ASSERT_EQ(db_.BeginCommand("edit"), 1);
  Delete(measured_[1]);
  MoveAcross(measured_[2]);
  db_.EndCommand(1);

  ASSERT_NE(Live(aux_[1]), nullptr);
  // The move rebuilds the whole group, this extension line included. Copies made before the link
  // was dropped would bring the link back here.
  EXPECT_EQ(CountSubrecords(Live(aux_[1]), kKindMeasurelink), 0);
  ExpectPoint(StartOf(LineOf(aux_[2])), {210, 20, 0});
  ExpectPoint(EndOf(LineOf(dim_[1])), {210, 15, 0});
  // The moved entity keeps its own link; only the deleted one loses it.
  EXPECT_EQ(CountSubrecords(Live(aux_[2]), kKindMeasurelink), 1);
}

}  // namespace
