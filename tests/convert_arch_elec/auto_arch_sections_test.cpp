// Section output of automatic architecture: the concrete marking on the
// lower end, the hidden element sections and their visible copies, and the
// upper lines of the grid lines.
#include "convert_arch_elec/auto_arch_sections.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "parts/conveyance_helpers.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/convert_arch_elec/auto_arch_indexed_store.h"
#include "tests/convert_arch_elec/face_test_support.h"

namespace {

// Base for the layer offsets below: the section record is looked up at 1025 + 39 = 1064, the upper
// lines at the base itself.
constexpr int32_t kAutoArchSectionsBlock = 1025;

// Both ends start out alike, so any difference between them afterwards comes from the marking. Bit
// 29 of sur is set because marking has to replace it with bit 28.
SRectangle2 Box(double z0, double z1) {
  SRectangle2 box{};
  box.s[0].o[2] = z0;
  box.s[1].o[2] = z1;
  box.s[0].head.hat = 0xABC;  // low bits that the marking keeps
  box.s[1].head.hat = 0xABC;
  box.s[0].head.sur = 1u << 29;
  box.s[1].head.sur = 1u << 29;
  return box;
}

TEST(AutoArchSectionMarking, WritesTheMarkingBitsAndKeepsTheOthers) {
  struct Case {
    int32_t marking;
    // Only eight bits are written, so 300 becomes 300 - 256 = 44.
    uint32_t written;
  } cases[] = {{75, 75}, {300, 44}, {0, 0}};
  for (const Case& c : cases) {
    SCircle end{};
    end.head.sur = (1u << 29) | 0x5;
    // Starting from all ones shows that the marking clears its fields before writing: merely
    // OR-ing 0x32D and the value in would leave the upper bits all set.
    end.head.hat = 0xFFFFFFFFu;
    MarkSectionEnd(&end, c.marking);
    EXPECT_EQ(end.head.sur, (1u << 28) | 0x5u) << c.marking;
    EXPECT_EQ(end.head.hat >> 20, 0x32Du) << c.marking;
    EXPECT_EQ((end.head.hat >> kHatPShift) & 0xFFu, c.written) << c.marking;
    EXPECT_EQ(end.head.hat & 0xFFFu, 0xFFFu) << c.marking;
  }
}

TEST(AutoArchSectionMarking, GoesToTheLowerEndAndToTheSecondOnEqualHeights) {
  struct Case {
    double z0, z1;
    // End 0 is marked only when it is strictly lower; at 100 and 100 the mark goes to end 1.
    int marked;
  } cases[] = {{0.0, 3000.0, 0}, {3000.0, 0.0, 1}, {100.0, 100.0, 1}};
  for (const Case& c : cases) {
    SRectangle2 box = Box(c.z0, c.z1);
    MarkLowerSectionEnd(&box, 75);
    EXPECT_EQ(box.s[c.marked].head.hat >> 20, 0x32Du) << c.z0 << " " << c.z1;
    // The unmarked box end keeps exactly 0xABC and, below, the unmarked circle end stays 0, so
    // nothing at all is written to the other end.
    EXPECT_EQ(box.s[1 - c.marked].head.hat, 0xABCu) << c.z0 << " " << c.z1;

    SCircle2 round{};
    round.s[0].o[2] = c.z0;
    round.s[1].o[2] = c.z1;
    MarkLowerSectionEnd(&round, 75);
    EXPECT_EQ(round.s[c.marked].head.hat >> 20, 0x32Du);
    EXPECT_EQ(round.s[1 - c.marked].head.hat, 0u);
  }
}

class AutoArchSectionRecordTest : public facetest::MemberStoreTest {
 protected:
  // The settings live outside the store, so they are reset here; otherwise the value of 300 set by
  // one test would reach the tests that run after it.
  void TearDown() override {
    ResetSettingsState();
    MemberStoreTest::TearDown();
  }

  // An element of the chain: class 62, mode number 7, at the role offset.
  Index* AddElement(int32_t offset, const SRectangle2& box) {
    Index* e = nullptr;
    EXPECT_EQ(CreateEntity(62, kAutoArchSectionsBlock + offset, 1, 7, &e), 0);
    EXPECT_EQ(AddSubrecords(e, kKindSrectangle2, {&box}), 0);
    // The element is linked but not committed: the builder gets it through the chain argument,
    // while its output is searched for in the store.
    LinkEntityChain(&chain_, e);
    return e;
  }

  // Null when the search finds nothing, which lets the tests use it both for records that must
  // exist and for records that must not.
  static Index* FindRecord(int32_t layer) {
    EntityId id = 0;
    Index* cursor = nullptr;
    if (FindEntity(kSearchFirst, 0, 64, layer, &id, &cursor) != 0) return nullptr;
    return cursor;
  }
};

// One call has two effects that must not mix: the element is hidden with atr 125 but left
// unmarked, while the stored copy is marked but has atr 0. Offset 9 counts as a section role;
// offset 30 does not, so that element is neither hidden nor copied.
TEST_F(AutoArchSectionRecordTest, HidesTheSectionAndStoresAMarkedVisibleCopy) {
  SetIniDouble("ACsymbol_rc", 300.0);
  const uint32_t expected = 44;  // the low 8 bits of 300

  Index* wall = AddElement(9, Box(0.0, 3000.0));
  Index* other = AddElement(30, Box(0.0, 3000.0));  // not a section role

  ASSERT_EQ(BuildSectionOutputRecords(kAutoArchSectionsBlock, 0, nullptr, nullptr, nullptr, chain_), 0);

  SRectangle2 hidden{};
  ASSERT_EQ(GetSubrecord(wall, kKindSrectangle2, 1, &hidden), 0);
  EXPECT_EQ(hidden.atr, 125);
  EXPECT_EQ(hidden.s[0].head.atr, 125);
  EXPECT_EQ(hidden.s[1].head.atr, 125);
  EXPECT_EQ(hidden.s[0].head.hat, 0xABCu);  // the element itself is not marked
  SRectangle2 untouched{};
  ASSERT_EQ(GetSubrecord(other, kKindSrectangle2, 1, &untouched), 0);
  EXPECT_EQ(untouched.atr, 0);

  Index* record = FindRecord(kAutoArchSectionsBlock + 39);
  ASSERT_NE(record, nullptr);
  int32_t mode = 0, modeNo = 0;
  ASSERT_EQ(GetEntityMode(record, &mode, &modeNo), 0);
  EXPECT_EQ(modeNo, 7);
  // Exactly one box, from the element at offset 9; the one at offset 30 adds nothing.
  ASSERT_EQ(CountSubrecords(record, kKindSrectangle2), 1);
  SRectangle2 copy{};
  ASSERT_EQ(GetSubrecord(record, kKindSrectangle2, 1, &copy), 0);
  EXPECT_EQ(copy.atr, 0);
  EXPECT_EQ(copy.s[0].head.atr, 0);
  EXPECT_EQ((copy.s[0].head.hat >> kHatPShift) & 0xFFu, expected);  // end 0 lies lower
  EXPECT_EQ(copy.s[0].head.sur, 1u << 28);
  EXPECT_EQ(copy.s[1].head.hat, 0xABCu);
  EXPECT_EQ(FindRecord(kAutoArchSectionsBlock), nullptr);  // no grid lines: no upper-line record
}

TEST_F(AutoArchSectionRecordTest, StoresTheUpperLinesOfGridLinesWithTwoLines) {
  auto gridLine = [](int lines) {
    Index* e = AllocEntity();
    for (int k = 0; k < lines; ++k) {
      PLine l{};
      l.atr = 4;
      l.s[2] = l.e[2] = 3000.0 * k;
      l.e[0] = 1000.0 + k;
      EXPECT_EQ(AddSubrecords(e, kKindPline, {&l}), 0);
    }
    return e;
  };
  Index* grid = gridLine(2);
  LinkEntityChain(&chain_, gridLine(3));
  LinkEntityChain(&chain_, grid);

  ASSERT_EQ(BuildSectionOutputRecords(kAutoArchSectionsBlock, 0, nullptr, chain_, nullptr, nullptr), 0);

  EXPECT_EQ(FindRecord(kAutoArchSectionsBlock + 39), nullptr);  // empty section record dropped
  Index* upper = FindRecord(kAutoArchSectionsBlock);
  ASSERT_NE(upper, nullptr);
  ASSERT_EQ(CountSubrecords(upper, kKindPline), 1);
  PLine l{};
  ASSERT_EQ(GetSubrecord(upper, kKindPline, 1, &l), 0);
  EXPECT_EQ(l.atr, 0);
  EXPECT_EQ(l.s[2], 3000.0);
  EXPECT_EQ(l.e[0], 1001.0);
}

// Groups and lines in a numbered store, for the joints at a crossing.
class AutoArchJointTest : public autoarch::AutoArchIndexedStoreTest {
 protected:
  void TearDown() override {
    // The output entity is never committed to the store, so the test owns it and has to free it.
    FreeEntity(output_);
    AutoArchIndexedStoreTest::TearDown();
  }
  // Appends each member at the tail and sets both links by hand, so the first one listed stays the
  // head. Its id is returned, taken before the chain goes to the store, and grid lines use it to
  // refer to the whole group.
  static EntityId CommitGroup(std::initializer_list<Index*> members) {
    Index* chain = nullptr;
    for (Index* m : members) {
      if (chain != nullptr) {
        Index* tail = GetChainTail(chain);
        tail->next = m;
        m->prev = tail;
      } else {
        chain = m;
      }
    }
    EXPECT_EQ(AssignEntityNumbers(chain), 0);
    EXPECT_EQ(SetGroupLinks(chain), 0);
    const EntityId id = EntityIdOf(*chain);
    EXPECT_EQ(AddEntityChain(chain), 0);
    return id;
  }
  // A straight beam from a to b at the level: its frame and its
  // interference section, whose second vectors point along `path`.
  static EntityId AddBeam(Point3d a, Point3d b, double level, double pathX) {
    Index* frame = autoarch::MakeEntity(18, 25, 1, 7);
    // The z of a and b is ignored in favour of level, here and in the section, so the frame and
    // the box agree on the height.
    const Vec3Record loc[4] = {{{a.x, a.y, level}}, {{b.x, b.y, level}}, {{a.x, a.y, level}}, {{b.x, b.y, level}}};
    EXPECT_EQ(AddSubrecords(frame, kKindLoc, {&loc[0], &loc[1], &loc[2], &loc[3]}), 0);
    Index* section = autoarch::MakeEntity(63, 25, 1, 7);
    SRectangle2 box{};
    const Point3d ends[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
      box.s[k].o[0] = ends[k].x;
      box.s[k].o[1] = ends[k].y;
      box.s[k].o[2] = level;
      // A pathX of -1 gives a beam whose path runs backwards, which the joint has to turn round.
      box.s[k].z[0] = pathX;
      box.s[k].x[1] = 1.0;
    }
    EXPECT_EQ(AddSubrecords(section, kKindSrectangle2, {&box}), 0);
    return CommitGroup({frame, section});
  }
  // A grid line through the crossing carrying the beam as its upper beam.
  static void AddLineWithBeam(uint32_t crossing, EntityId beam) {
    // The crossing is just a number shared by the lines; no crossing entity is built for it.
    Index* line = autoarch::MakeEntity(83, 25);
    EXPECT_EQ(AddSubrecords(line, kKindCrosno, {&crossing}), 0);
    UpbzinoRecord up{};
    up.type = 35;
    up.ino = beam;
    EXPECT_EQ(AddSubrecords(line, kKindUpbzino, {&up}), 0);
    autoarch::Commit(line);
  }
  // A plain wall (kind 2) line whose wall group has one section from a to b
  // with its cross direction along `across`.
  static uint32_t AddPlainWall(Point3d a, Point3d b, Point3d across, int32_t wallKind = 2) {
    // Returns the short id of the line, not of the wall group, because a crossing lists lines and
    // the wall is reached through the line's reference.
    Index* section = autoarch::MakeEntity(62, 25, 1, 7);
    SRectangle2 box{};
    const Point3d ends[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
      box.s[k].o[0] = ends[k].x;
      box.s[k].o[1] = ends[k].y;
      box.s[k].x[0] = across.x;
      box.s[k].x[1] = across.y;
      box.s[k].r[0] = 200.0;
    }
    EXPECT_EQ(AddSubrecords(section, kKindSrectangle2, {&box}), 0);
    const EntityId wall = CommitGroup({section});
    Index* line = autoarch::MakeEntity(83, 25);
    KbzinoRecord ref{};
    ref.type = wallKind;
    ref.ino = wall;
    EXPECT_EQ(AddSubrecords(line, kKindKbzino, {&ref}), 0);
    return ShortEntityId(autoarch::Commit(line));
  }

  // Runs when the fixture is constructed, before SetUp, so this allocation cannot count on
  // anything SetUp prepares.
  Index* output_ = AllocEntity();
};

TEST_F(AutoArchJointTest, JoinsTheFirstParallelPairAtTheLowestLevel) {
  struct Case {
    const char* name;
    double crossLevel;  // level of the beam across the pair
    // Three beams have to meet at the lowest level. With the cross beam at 3000 there are three
    // there and the two along x are joined; with it at 3500 only two are left at 3000 and no joint
    // is made.
    int joints;
  } cases[] = {{"three at the lowest level", 3000.0, 1}, {"only two at the lowest level", 3500.0, 0}};
  uint32_t crossing = 70;
  for (const Case& c : cases) {
    // The lines of the previous case stay in the store, so each case takes a new number, 71 and
    // then 72, to keep them from being counted again.
    ++crossing;
    // A fresh output entity makes the joint count start from zero in each case.
    FreeEntity(output_);
    output_ = AllocEntity();
    AddLineWithBeam(crossing, AddBeam({2000, 0, 0}, {3000, 0, 0}, 3500.0, 1.0));  // higher: no part
    AddLineWithBeam(crossing, AddBeam({0, 0, 0}, {1000, 0, 0}, 3000.0, 1.0));
    AddLineWithBeam(crossing, AddBeam({0, 0, 0}, {0, 1000, 0}, c.crossLevel, 1.0));
    AddLineWithBeam(crossing, AddBeam({-1000, 0, 0}, {0, 0, 0}, 3000.0, -1.0));
    const double point[3] = {0, 0, 3000};
    CollectRecordsByKinds(crossing, point, 0x0203, output_);
    ASSERT_EQ(CountSubrecords(output_, kKindSrectangle2), c.joints) << c.name;
    if (c.joints == 0) continue;
    SRectangle2 joint{};
    ASSERT_EQ(GetSubrecord(output_, kKindSrectangle2, 1, &joint), 0);
    // From the nearer end of the first of the pair to the farther end of
    // the second, whose turned-back path is turned round.
    EXPECT_DOUBLE_EQ(joint.s[0].o[0], 0.0);
    EXPECT_DOUBLE_EQ(joint.s[1].o[0], -1000.0);
    // The second beam was stored with z[0] = -1 and x[1] = 1; turning it round flips both signs,
    // so the two ends of the joint point the same way.
    EXPECT_DOUBLE_EQ(joint.s[1].z[0], 1.0);
    EXPECT_DOUBLE_EQ(joint.s[1].x[1], -1.0);
    EXPECT_EQ(joint.sty, 0x0203);
    EXPECT_EQ(joint.s[0].head.sty, 0x0203);
    EXPECT_EQ(joint.s[1].head.sty, 0x0203);
    for (const int32_t value : joint.l) EXPECT_EQ(value, 1);
  }
}

// Without a record to write to, the call returns 1.
TEST_F(AutoArchJointTest, BeamJointNeedsAnOutputRecord) {
  const double point[3] = {0, 0, 0};
  EXPECT_EQ(BuildBeamJoint(nullptr, nullptr, point, 0, 0, 0, nullptr), 1);
}

// Walls are joined pair by pair: three walls give the pairs 1-2, 1-3 and 2-3, hence three joints.
// If the fourth wall, of kind 18, took part, there would be six. Two walls alone give none, but a
// column at the crossing is enough for their one pair to be joined.
TEST_F(AutoArchJointTest, PlainWallsJoinWhenThreeMeetOrAColumnStands) {
  struct Case {
    const char* name;
    int walls;
    bool column;
    bool otherKind;  // a fourth wall of another kind takes no part
    int joints;
  } cases[] = {
      {"three plain walls", 3, false, true, 3},
      {"two plain walls", 2, false, false, 0},
      {"two plain walls at a column", 2, true, false, 1},
  };
  for (const Case& c : cases) {
    FreeEntity(output_);
    output_ = AllocEntity();
    Index* crossing = autoarch::MakeEntity(85, 25);
    const uint32_t lines[3] = {AddPlainWall({0, 0, 0}, {3000, 0, 0}, {0, 1, 0}),
                               AddPlainWall({-3000, 0, 0}, {0, 0, 0}, {0, 1, 0}),
                               AddPlainWall({0, 0, 0}, {0, 3000, 0}, {1, 0, 0})};
    // All three walls are built in each case, but only the first c.walls are listed in the
    // crossing, and only listed ones count. Walls left in the store by earlier cases therefore do
    // no harm.
    for (int k = 0; k < c.walls; ++k) ASSERT_EQ(AddSubrecords(crossing, kKindKabeno, {&lines[k]}), 0);
    if (c.otherKind) {
      const uint32_t other = AddPlainWall({0, 0, 0}, {0, -3000, 0}, {1, 0, 0}, 18);
      ASSERT_EQ(AddSubrecords(crossing, kKindPartno, {&other}), 0);
    }
    if (c.column) {
      // No column is built for this number; the presence of the record is what makes the
      // difference between the last two cases.
      const uint32_t column = 1;
      ASSERT_EQ(AddSubrecords(crossing, kKindHbzino, {&column}), 0);
    }
    // Left at the origin, where each wall has one of its ends.
    PPoint centre{};
    ASSERT_EQ(AddSubrecords(crossing, kKindPpoint, {&centre}), 0);
    CollectRunChainB(crossing, output_);
    // Never committed, so it is freed here, ahead of the ASSERT that could leave the test early.
    FreeEntity(crossing);
    ASSERT_EQ(CountSubrecords(output_, kKindSrectangle2), c.joints) << c.name;
    if (c.joints == 0) continue;
    SRectangle2 joint{};
    ASSERT_EQ(GetSubrecord(output_, kKindSrectangle2, 1, &joint), 0);
    // Bit 30 of sur has to be set on both ends of a wall joint.
    EXPECT_NE(joint.s[0].head.sur & (1u << 30), 0u) << c.name;
    EXPECT_NE(joint.s[1].head.sur & (1u << 30), 0u) << c.name;
    for (const int32_t value : joint.l) EXPECT_EQ(value, 1);
    // Both nearer ends lie at the crossing.
    EXPECT_DOUBLE_EQ(joint.s[0].o[0], 0.0);
    EXPECT_DOUBLE_EQ(joint.s[1].o[0], 0.0);
  }
}

}  // namespace
