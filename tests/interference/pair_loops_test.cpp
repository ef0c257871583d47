// The pair loops of the interference check on small drawings of boxes and
// cylinders: what each loop tests and reports, the owners of 3D shapes and
// the skip sets that report one hit per pair of owners, the hanger rules,
// the rules of systems in the run loops, ESC, and how hits are written and
// numbered.
#include "interference/pair_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/drawing_tables.h"
#include "interference/element_test.h"
#include "interference/kanshou_command.h"
#include "interference/layer_reset.h"
#include "interference/refer_list.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "store/domain_records.h"
#include "tests/interference/pair_loops_support.h"

namespace {

using namespace pairlooptest;

constexpr int kPipeVariant = 9;
constexpr int kInsertLayer = 7;

class PairLoopsTest : public CheckFixture {
 protected:
  void SetUp() override {
    CheckFixture::SetUp();
    command_->m_bGrouping = 0;
  }
  // An empty drawing and a new command, for each case of a table.
  void Restart() {
    TearDown();
    SetUp();
  }

  // A pipe along x from 0 to 100, 10 by 10 across, centred at (y, z).
  static Index* Pipe(double y, double z, uint32_t system = 0, int classNo = kPipe, int variant = kPipeVariant) {
    Index* e = NewElement(classNo, variant, 1, system);
    AddAlignedBox(e, {0, y - 5, z - 5}, {100, y + 5, z + 5});
    return e;
  }
  // A pipe 10 by 10 across through (50, 0, 0), along x (axis 0), y (1) or
  // z (2): pipes of different axes cross each other.
  static Index* CrossingPipe(int axis, uint32_t system, int classNo = kPipe, int variant = kPipeVariant) {
    Index* e = NewElement(classNo, variant, 1, system);
    Point3d lo{45, -5, -5}, hi{55, 5, 5};
    if (axis == 0) lo.x = 0, hi.x = 100;
    if (axis == 1) lo.y = -50, hi.y = 50;
    if (axis == 2) lo.z = -50, hi.z = 50;
    AddAlignedBox(e, lo, hi);
    return e;
  }
  // A pipe 10 by 10 across, 200 long, centred at the origin; the k-th of
  // directions so spread that no two pipes share a plane.
  static Index* ThroughOrigin(int k, uint32_t system) {
    const double turn = 0.41 * k;
    const double rise = 0.23 * ((k * 7) % 11) - 1.1;
    const Point3d d{std::cos(turn) * std::cos(rise), std::sin(turn) * std::cos(rise), std::sin(rise)};
    const Point3d across{-std::sin(turn), std::cos(turn), 0};
    Index* e = NewElement(kPipe, kPipeVariant, 1, system);
    AddBox(e, {-100 * d.x, -100 * d.y, -100 * d.z}, {100 * d.x, 100 * d.y, 100 * d.z}, across, 10, 10);
    return e;
  }
  // A vertical post 10 by 10 at (x, y) from z -50 to 50.
  static Index* Post(double x, double y, int classNo = kSteel, int variant = 0, int layer = 1) {
    Index* e = NewElement(classNo, variant, layer);
    AddAlignedBox(e, {x - 5, y - 5, -50}, {x + 5, y + 5, 50});
    return e;
  }

  static void Fill(FReferEntityList* list, std::initializer_list<Index*> entities) {
    for (Index* e : entities) list->Add(e);
  }

  std::vector<std::string> StatusTexts() const {
    std::vector<std::string> out;
    for (const auto& e : messages_->Events())
      if (e.type == RecordingMessages::Event::StatusText) out.push_back(e.text);
    return out;
  }
  int ProgressTotal() const {
    for (const auto& e : messages_->Events())
      if (e.type == RecordingMessages::Event::ProgressStart) return e.total;
    return -1;
  }
  // The last progress position reported: the steps the loop passed.
  int ProgressPosition() const {
    int position = -1;
    for (const auto& e : messages_->Events())
      if (e.type == RecordingMessages::Event::ProgressStep) position = e.value;
    return position;
  }
  bool ProgressEnded() const {
    const auto& ev = messages_->Events();
    return !ev.empty() && ev.back().type == RecordingMessages::Event::ProgressEnd;
  }

  static std::vector<KanshouKey> Pairs(Index* record) {
    std::vector<KanshouKey> out;
    for (const StoredHit& h : StoredHits(record)) out.push_back(KanshouKey(h.id1, h.id2));
    return out;
  }

  const KanshouPairSet none_;
};

// ---- The common frame -------------------------------------------------------------------

TEST_F(PairLoopsTest, WithoutRecordEveryLoopAnswersMinusOneBeforeAnyText) {
  Index* p = Store(Pipe(0, 0, 1));
  Index* q = Store(Pipe(0, 0, 2));
  FReferEntityList g;
  Fill(&g, {p, q});
  UCmd_T_Kanshou* c = command_.get();
  const std::vector<std::pair<const char*, std::function<int()>>> loops = {
      {"two groups", [&] { return CheckTwoGroups(c, &g, &g, nullptr, "L", none_); }},
      {"group pairs", [&] { return CheckGroupPairs(c, &g, "L", none_); }},
      {"sleeves", [&] { return CheckSleevesAgainstGroup(c, &g, &g, "L", none_); }},
      {"sleeve pairs", [&] { return CheckSleeveGroupPairs(c, &g, "L", none_); }},
      {"runs", [&] { return CheckRunGroupPairs(c, &g, kRunLoopPipes, "L", none_); }},
  };
  for (const auto& loop : loops) {
    SCOPED_TRACE(loop.first);
    EXPECT_EQ(loop.second(), -1);
    EXPECT_TRUE(messages_->Events().empty());
  }
}

TEST_F(PairLoopsTest, EmptyGroupOfThePairLoopsShowsNothing) {
  Index* record = StoreRecord(2);
  FReferEntityList empty;
  EXPECT_EQ(CheckGroupPairs(command_.get(), &empty, "L", none_), 0);
  EXPECT_EQ(CheckRunGroupPairs(command_.get(), &empty, kRunLoopCableWays, "L", none_), 0);
  EXPECT_TRUE(messages_->Events().empty());
  EXPECT_EQ(StoredCount(record), 2);
}

TEST_F(PairLoopsTest, TwoGroupsWritesEachHitInOrderAndContinuesTheNumbers) {
  // Obstacles first, so that they have the smaller ids: the record holds
  // each pair smaller id first whatever the loop order.
  Index* o1 = Store(Post(20, 0));
  Index* o2 = Store(Post(70, 0));
  Index* p1 = Store(Pipe(0, 0));
  Index* p2 = Store(Pipe(60, 0));  // meets neither post
  Index* record = StoreRecord(3);
  FReferEntityList pipes, obstacles;
  Fill(&pipes, {p1, p2});
  Fill(&obstacles, {o1, o2});

  ASSERT_EQ(CheckTwoGroups(command_.get(), &pipes, &obstacles, nullptr, "Pipes, Obstacles", none_), 0);

  const std::vector<StoredHit> hits = StoredHits(record);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].number, 4);
  EXPECT_EQ(hits[0].id1, EntityIdOf(*o1));
  EXPECT_EQ(hits[0].id2, EntityIdOf(*p1));
  EXPECT_EQ(hits[1].number, 5);
  EXPECT_EQ(hits[1].id1, EntityIdOf(*o2));
  EXPECT_EQ(hits[1].id2, EntityIdOf(*p1));
  EXPECT_EQ(StoredCount(record), 5);

  // The contact written is the element test's own.
  Point3d contact{0, 0, 0};
  ASSERT_EQ(CheckElementPair(command_.get(), p1, o1, nullptr, &contact), -1);
  EXPECT_EQ(hits[0].position.x, contact.x);
  EXPECT_EQ(hits[0].position.y, contact.y);
  EXPECT_EQ(hits[0].position.z, contact.z);

  // Per hit: ino (smaller), ino (larger), loc, number, appended behind the
  // count.
  std::vector<int32_t> kinds;
  for (int32_t n = 1; GetNthSubrecordKind(record, n) > 0; ++n) kinds.push_back(GetNthSubrecordKind(record, n));
  const std::vector<int32_t> expected = {kKindIndexcount, kKindIno, kKindIno, kKindLoc,   kKindNumber,
                                         kKindIno,        kKindIno, kKindLoc, kKindNumber};
  EXPECT_EQ(kinds, expected);

  ASSERT_EQ(StatusTexts().size(), 1u);
  EXPECT_EQ(StatusTexts()[0], "Checking element interference between Pipes, Obstacles  <ESC>: Cancel");
  EXPECT_EQ(ProgressTotal(), 4);
  EXPECT_EQ(ProgressPosition(), 4);
  EXPECT_TRUE(ProgressEnded());
}

TEST_F(PairLoopsTest, NumbersGoOnFromLoopToLoopAndNoHitLeavesTheCountAlone) {
  Index* o = Store(Post(20, 0));
  Index* p = Store(Pipe(0, 0, 1));
  Index* q = Store(CrossingPipe(1, 2));  // meets p
  Index* far = Store(Pipe(300, 300, 3));
  Index* record = StoreRecord();
  FReferEntityList pipes, obstacles, lonely;
  Fill(&pipes, {p, q});
  Fill(&obstacles, {o});
  Fill(&lonely, {far});

  ASSERT_EQ(CheckTwoGroups(command_.get(), &lonely, &obstacles, nullptr, "A", none_), 0);
  EXPECT_EQ(StoredCount(record), -1);  // nothing written: no count either

  ASSERT_EQ(CheckTwoGroups(command_.get(), &pipes, &obstacles, nullptr, "A", none_), 0);
  ASSERT_EQ(CheckRunGroupPairs(command_.get(), &pipes, kRunLoopPipes, "Pipes", none_), 0);
  const std::vector<StoredHit> hits = StoredHits(record);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].number, 1);
  EXPECT_EQ(KanshouKey(hits[0].id1, hits[0].id2), KanshouKey(EntityIdOf(*o), EntityIdOf(*p)));
  EXPECT_EQ(hits[1].number, 2);
  EXPECT_EQ(KanshouKey(hits[1].id1, hits[1].id2), KanshouKey(EntityIdOf(*p), EntityIdOf(*q)));
  EXPECT_EQ(StoredCount(record), 2);
  EXPECT_EQ(StatusTexts().back(), "Checking interference between Pipes  <ESC>: Cancel");
}

TEST_F(PairLoopsTest, EscStopsBothLoopsAndKeepsTheHitsAndTheirCount) {
  // Pipes through the origin in directions of no common plane: every pair
  // meets. The progress is shown after the first pair and then after every
  // kPairLoopProgressPairs more; ESC at a report ends the loop there. Were
  // only the inner loop stopped, the next outer element would still be
  // tested.
  const int n = 16;  // 120 pairs: two reports before the last
  struct Case {
    const char* what;
    int escAt;
    size_t hits;
  };
  const size_t all = n * (n - 1) / 2;
  for (const Case& c :
       {Case{"no ESC", 0, all}, Case{"first report", 1, 1}, Case{"second report", 2, 1 + kPairLoopProgressPairs}}) {
    SCOPED_TRACE(c.what);
    Restart();
    FReferEntityList g;
    for (int k = 0; k < n; ++k) g.Add(Store(ThroughOrigin(k, static_cast<uint32_t>(k + 1))));
    Index* record = StoreRecord();
    messages_->EscAtProgressStep(c.escAt);
    ASSERT_EQ(CheckRunGroupPairs(command_.get(), &g, kRunLoopPipes, "Pipes", none_), 0);
    EXPECT_EQ(StoredHits(record).size(), c.hits);
    EXPECT_EQ(StoredCount(record), static_cast<int32_t>(c.hits));
    EXPECT_EQ(ProgressPosition(), static_cast<int>(c.hits));
    EXPECT_TRUE(ProgressEnded());

    // The two-group loop: its outer loop stops too.
    FReferEntityList one, two;
    Fill(&one, {Store(CrossingPipe(0, 1))});
    Fill(&two, {Store(CrossingPipe(1, 2)), Store(CrossingPipe(2, 3))});
    messages_->EscAtProgressStep(1);
    ASSERT_EQ(CheckTwoGroups(command_.get(), &one, &two, nullptr, "A", none_), 0);
    EXPECT_EQ(StoredHits(record).size(), c.hits + 1);
    EXPECT_EQ(StoredCount(record), static_cast<int32_t>(c.hits + 1));
  }
}

TEST_F(PairLoopsTest, HitThatCannotBeWrittenEndsTheLoopWithItsStatus) {
  // Every pair meets; the store runs out after the four subrecords of the
  // first hit. The loop must stop and say why, not go on and answer 0 as if
  // the pairs after it had been checked.
  Index* a = Store(CrossingPipe(0, 1));
  Index* b = Store(CrossingPipe(1, 2));
  Index* d = Store(CrossingPipe(2, 3));
  Index* record = StoreRecord(0);  // a count to raise in place
  FReferEntityList g;
  Fill(&g, {a, b, d});
  FailStoreAllocationsAfterForTest(4);
  const int result = CheckRunGroupPairs(command_.get(), &g, kRunLoopPipes, "Pipes", none_);
  FailStoreAllocationsAfterForTest(-1);
  EXPECT_EQ(result, kStAddSubrecordsNoMemory);
  // The hit written stays, whole and counted; the failed one left nothing.
  EXPECT_EQ(StoredHits(record).size(), 1u);
  EXPECT_EQ(StoredCount(record), 1);
  EXPECT_EQ(CountSubrecords(record, kKindIno), 2);
  EXPECT_EQ(CountSubrecords(record, kKindLoc), 1);
  EXPECT_EQ(ProgressPosition(), 2);  // the third pair was not reached
  EXPECT_TRUE(ProgressEnded());
}

TEST_F(PairLoopsTest, StatusTextsInJapanese) {
  SetEngMode(0);
  StoreRecord();
  FReferEntityList empty;
  ASSERT_EQ(CheckTwoGroups(command_.get(), &empty, &empty, nullptr, Jp("管と干渉物"), none_), 0);
  ASSERT_EQ(CheckSleeveGroupPairs(command_.get(), &empty, Jp("スリーブとスリーブ"), none_), 0);
  const std::vector<std::string> expected = {Jp("管と干渉物の要素の干渉検査中(ESC:中止)"),
                                             Jp("スリーブとスリーブの干渉検査中(ESC:中止)")};
  EXPECT_EQ(StatusTexts(), expected);
}

// ---- Owners -----------------------------------------------------------------------------

TEST_F(PairLoopsTest, OwnerHeadFollowsTheSecondLinkToThePartHead) {
  const Shape shape = StoreShape({{{0, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {3, 1, 1}}});
  const Shape sleeveShape = StoreShape({{{0, 0, 0}, {1, 1, 1}}}, 89, 41);
  Index* plain = Store(Post(0, 0, 58, 89));  // a surface without group
  Index* pipe = Store(Pipe(0, 0));

  // A ring of two surfaces without a head, and a link to nothing.
  Index* r1 = NewElement(58, 89);
  Index* r2 = NewElement(58, 89);
  const EntityId id1 = Number(r1);
  const EntityId id2 = Number(r2);
  AddGroupLinks(r1, 0, id2);
  AddGroupLinks(r2, 0, id1);
  Store(r1);
  Store(r2);
  Index* lost = NewElement(58, 89);
  AddGroupLinks(lost, 0, MakeEntityId(999999, 1, 1));
  Store(lost);
  // A surface whose walk ends at a member without group subrecord.
  Index* end = Store(NewElement(58, 89));
  Index* tail = NewElement(58, 89);
  AddGroupLinks(tail, 0, EntityIdOf(*end));
  Store(tail);

  struct Case {
    const char* what;
    const Index* element;
    uint64_t shapeOwner;
    uint64_t anyOwner;
  } cases[] = {
      {"first surface", shape.surfaces[0], shape.headId, shape.headId},
      {"second surface", shape.surfaces[1], shape.headId, shape.headId},
      {"head of another variant", sleeveShape.surfaces[0], 0, sleeveShape.headId},
      {"surface without group", plain, 0, 0},
      {"not a surface", pipe, 0, 0},
      {"ring without head", r1, 0, 0},
      {"link to nothing", lost, 0, 0},
      {"walk ends at a member", tail, EntityIdOf(*end), EntityIdOf(*end)},
      {"null", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GetOwnerKey(command_.get(), c.element), c.shapeOwner);
    EXPECT_EQ(GetOwnerHead(command_.get(), c.element, false), c.anyOwner);
    EXPECT_EQ(GetOwnerHead(nullptr, c.element, true), c.shapeOwner);
  }
  // Each condition has its own cache.
  EXPECT_EQ(command_->m_shapeOwnerCache.at(EntityIdOf(*sleeveShape.surfaces[0])), 0u);
  EXPECT_EQ(command_->m_ownerCache.at(EntityIdOf(*sleeveShape.surfaces[0])), sleeveShape.headId);
}

TEST_F(PairLoopsTest, OwnerLookUpsAreCachedPerCommand) {
  const Shape shape = StoreShape({{{0, 0, 0}, {1, 1, 1}}});
  const Index* surface = shape.surfaces[0];
  const EntityId id = EntityIdOf(*surface);
  ASSERT_EQ(GetOwnerKey(command_.get(), surface), shape.headId);
  EXPECT_EQ(command_->m_shapeOwnerCache.at(id), shape.headId);
  EXPECT_EQ(command_->m_ownerCache.count(id), 0u);
  command_->m_shapeOwnerCache[id] = 1234;  // the cache answers
  EXPECT_EQ(GetOwnerKey(command_.get(), surface), 1234u);
  EXPECT_EQ(GetOwnerKey(nullptr, surface), shape.headId);  // computed
}

TEST_F(PairLoopsTest, SkipSetMapsConnectedPairsToOwners) {
  const Shape shape = StoreShape({{{0, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {3, 1, 1}}});
  const EntityId pipe = EntityIdOf(*Store(Pipe(0, 0)));
  const EntityId post = EntityIdOf(*Store(Post(0, 0)));
  const EntityId unknown = MakeEntityId(777777, 1, 1);
  const EntityId s1 = EntityIdOf(*shape.surfaces[0]);

  const KanshouPairSet connected = {KanshouKey(pipe, s1), KanshouKey(pipe, post), KanshouKey(post, unknown)};
  KanshouPairSet skip = {KanshouKey(1, 2)};  // added to, not emptied
  SeedSkipSet(command_.get(), connected, &skip);
  const KanshouPairSet expected = {KanshouKey(1, 2), KanshouKey(pipe, shape.headId), KanshouKey(pipe, post),
                                   KanshouKey(post, unknown)};
  EXPECT_EQ(skip, expected);
  EXPECT_TRUE(IsPairSkipped(command_.get(), skip, KanshouKey(shape.headId, pipe)));
  EXPECT_FALSE(IsPairSkipped(command_.get(), skip, KanshouKey(pipe, s1)));
}

// ---- Two groups -------------------------------------------------------------------------

TEST_F(PairLoopsTest, OneHitPerPairOfOwners) {
  // Both surfaces of the shape lie across both pipes.
  const Shape shape = StoreShape({{{20, -50, -50}, {30, 50, 50}}, {{60, -50, -50}, {70, 50, 50}}});
  const Shape loose = StoreShape({{{20, -50, -50}, {30, 50, 50}}, {{60, -50, -50}, {70, 50, 50}}}, 89, 41);
  Index* p = Store(Pipe(0, 0));
  Index* q = Store(Pipe(20, 0));
  Index* record = StoreRecord();
  FReferEntityList pipes, shapes;
  Fill(&pipes, {p, q});
  Fill(&shapes, {shape.surfaces[0], shape.surfaces[1]});

  ASSERT_EQ(CheckTwoGroups(command_.get(), &pipes, &shapes, nullptr, "Pipes, 3D shapes", none_), 0);
  const std::vector<KanshouKey> one = {KanshouKey(EntityIdOf(*p), EntityIdOf(*shape.surfaces[0])),
                                       KanshouKey(EntityIdOf(*q), EntityIdOf(*shape.surfaces[0]))};
  EXPECT_EQ(Pairs(record), one);
  EXPECT_EQ(ProgressPosition(), 4);  // skipped pairs still count

  // Surfaces whose head is not a shape head stand for themselves.
  FReferEntityList onePipe, parts;
  Fill(&onePipe, {p});
  Fill(&parts, {loose.surfaces[0], loose.surfaces[1]});
  ASSERT_EQ(CheckTwoGroups(command_.get(), &onePipe, &parts, nullptr, "A", none_), 0);
  EXPECT_EQ(StoredHits(record).size(), 4u);
}

TEST_F(PairLoopsTest, ConnectedPairsAreNotReportedEvenThroughTheirOwners) {
  const Shape shape = StoreShape({{{20, -50, -50}, {30, 50, 50}}, {{60, -50, -50}, {70, 50, 50}}});
  Index* post = Store(Post(40, 0));
  Index* p = Store(Pipe(0, 0));
  Index* record = StoreRecord();
  FReferEntityList pipes, obstacles;
  Fill(&pipes, {p});
  Fill(&obstacles, {shape.surfaces[1], shape.surfaces[0], post});
  const KanshouPairSet connected = {KanshouKey(EntityIdOf(*p), EntityIdOf(*shape.surfaces[0])),
                                    KanshouKey(EntityIdOf(*p), EntityIdOf(*post))};
  ASSERT_EQ(CheckTwoGroups(command_.get(), &pipes, &obstacles, nullptr, "A", connected), 0);
  EXPECT_TRUE(StoredHits(record).empty());
  EXPECT_EQ(ProgressPosition(), 3);
}

TEST_F(PairLoopsTest, HangerIsNotReportedAgainstSlabsOrInserts) {
  db_->Tables().LayerNames()[kInsertLayer] = "Insert";
  const Shape slab = StoreShape({{{20, -50, -50}, {30, 50, 50}}}, 86, 0, "Slab");
  const Shape wall = StoreShape({{{40, -50, -50}, {50, 50, 50}}}, 86, 0, "Wall");
  Index* insert = Store(Post(60, 0, kSteel, 0, kInsertLayer));
  Index* post = Store(Post(80, 0));
  Index* hanger = Store(Pipe(0, 0, 0, kHangerClass, kHangerVariant));
  Index* pipe = Store(Pipe(0, 0));
  Index* record = StoreRecord();
  FReferEntityList hangers, pipes, obstacles;
  Fill(&hangers, {hanger});
  Fill(&pipes, {pipe});
  Fill(&obstacles, {slab.surfaces[0], wall.surfaces[0], insert, post});

  ASSERT_EQ(CheckTwoGroups(command_.get(), &hangers, &obstacles, nullptr, "A", none_), 0);
  const std::vector<KanshouKey> wallAndPost = {KanshouKey(EntityIdOf(*hanger), EntityIdOf(*wall.surfaces[0])),
                                               KanshouKey(EntityIdOf(*hanger), EntityIdOf(*post))};
  EXPECT_EQ(Pairs(record), wallAndPost);
  EXPECT_EQ(ProgressPosition(), 2);  // the skipped pairs count no step

  // Any other element is reported against all four.
  ASSERT_EQ(CheckTwoGroups(command_.get(), &pipes, &obstacles, nullptr, "A", none_), 0);
  EXPECT_EQ(StoredHits(record).size(), 6u);
}

TEST_F(PairLoopsTest, GroupingFilterHoldsBackFurtherHitsOfOneRackRun) {
  // Two racks of one run (a part head named "Rack"), both across the pipe.
  const Shape rack = StoreShape({{{20, -50, -50}, {30, 50, 50}}, {{60, -50, -50}, {70, 50, 50}}}, 85, 0, "Rack");
  Index* p = Store(Pipe(0, 0));
  FReferEntityList pipes, racks;
  Fill(&pipes, {p});
  Fill(&racks, {rack.surfaces[0], rack.surfaces[1]});
  for (const int grouping : {0, 1}) {
    SCOPED_TRACE(grouping);
    Index* record = FindInterventionRecord();
    if (record == nullptr) record = StoreRecord();
    DeleteSubrecordsOfKind(record, kKindIno);
    DeleteSubrecordsOfKind(record, kKindNumber);
    DeleteSubrecordsOfKind(record, kKindLoc);
    command_->m_bGrouping = grouping;
    command_->m_runMap.clear();
    ASSERT_EQ(CheckTwoGroups(command_.get(), &pipes, &racks, nullptr, "A", none_), 0);
    EXPECT_EQ(StoredHits(record).size(), grouping ? 1u : 2u);
  }
}

// ---- Pairs within one group -------------------------------------------------------------

TEST_F(PairLoopsTest, ShapePairsSkipOneOwnerAndReportOnePairOfOwners) {
  // s1, s2: one shape, overlapping each other; v: another shape across
  // both; t1, t2: surfaces without shape, overlapping each other only.
  const Shape s = StoreShape({{{0, 0, 0}, {10, 10, 10}}, {{5, 0, 0}, {15, 10, 10}}});
  const Shape v = StoreShape({{{-5, 2, 2}, {20, 8, 8}}});
  Index* t1 = Store(Post(200, 0, 58, 89));
  Index* t2 = Store(Post(203, 0, 58, 89));
  Index* record = StoreRecord();
  FReferEntityList shapes;
  Fill(&shapes, {s.surfaces[0], s.surfaces[1], v.surfaces[0], t1, t2});

  ASSERT_EQ(CheckGroupPairs(command_.get(), &shapes, "3D shapes", none_), 0);
  const std::vector<KanshouKey> one = {KanshouKey(EntityIdOf(*s.surfaces[0]), EntityIdOf(*v.surfaces[0]))};
  EXPECT_EQ(Pairs(record), one);
  EXPECT_EQ(ProgressTotal(), 15);
  EXPECT_EQ(ProgressPosition(), 8);  // 10 pairs less the two of one owner
  EXPECT_EQ(StatusTexts().back(), "Checking interference between 3D shapes  <ESC>: Cancel");

  // An element standing twice is not tested against itself, but counts.
  messages_->Clear();
  FReferEntityList twice;
  Fill(&twice, {v.surfaces[0], v.surfaces[0]});
  ASSERT_EQ(CheckGroupPairs(command_.get(), &twice, "A", none_), 0);
  EXPECT_EQ(StoredHits(record).size(), 1u);
  EXPECT_EQ(ProgressTotal(), 3);
}

// ---- Sleeves ----------------------------------------------------------------------------

TEST_F(PairLoopsTest, SleeveLoopsUseTheSleeveTest) {
  // A sleeve along x (radius 8, x 90..110); a post through its wall; a
  // pipe through its middle.
  Index* sleeve = NewElement(59, 0);
  AddCylinder(sleeve, {90, 0, 0}, {110, 0, 0}, 8, {0, 1, 0});
  Store(sleeve);
  Index* post = NewElement(kSteel, 0);
  AddBox(post, {100, 0, -20}, {100, 0, 20}, {1, 0, 0}, 4, 4);
  Store(post);
  Index* pipe = NewElement(kPipe, kPipeVariant);
  AddCylinder(pipe, {0, 0, 0}, {200, 0, 0}, 5, {0, 1, 0});
  Store(pipe);
  Index* record = StoreRecord();
  const KanshouKey sleevePost(EntityIdOf(*sleeve), EntityIdOf(*post));

  FReferEntityList sleeves, group;
  Fill(&sleeves, {sleeve});
  Fill(&group, {post, sleeve, pipe});
  ASSERT_EQ(CheckSleevesAgainstGroup(command_.get(), &sleeves, &group, "Sleeves, Pipes", none_), 0);
  EXPECT_EQ(Pairs(record), std::vector<KanshouKey>{sleevePost});
  EXPECT_EQ(ProgressTotal(), 3);
  EXPECT_EQ(ProgressPosition(), 2);  // the sleeve against itself counts no step
  EXPECT_EQ(StatusTexts().back(), "Checking element interference between Sleeves, Pipes  <ESC>: Cancel");

  // Within the sleeves: y (the sleeve) tested as sleeve against x.
  FReferEntityList both;
  Fill(&both, {post, sleeve});
  ASSERT_EQ(CheckSleeveGroupPairs(command_.get(), &both, "Sleeves", none_), 0);
  EXPECT_EQ(Pairs(record), (std::vector<KanshouKey>{sleevePost, sleevePost}));
  EXPECT_EQ(StatusTexts().back(), "Checking interference between Sleeves  <ESC>: Cancel");

  // Connected pairs are not tested by either loop.
  const KanshouPairSet connected = {sleevePost};
  ASSERT_EQ(CheckSleevesAgainstGroup(command_.get(), &sleeves, &group, "A", connected), 0);
  ASSERT_EQ(CheckSleeveGroupPairs(command_.get(), &both, "A", connected), 0);
  EXPECT_EQ(StoredHits(record).size(), 2u);
}

// ---- Runs -------------------------------------------------------------------------------

// A run (class 91) whose first main-pipe and end-pipe records start with
// the given links; 0 leaves the record out.
EntityId StoreRun(uint64_t mainLink, uint64_t endLink) {
  Index* run = NewElement(kRun, 0);
  MkanRecord rec{};
  if (mainLink != 0) {
    rec.kanidx = mainLink;
    EXPECT_EQ(AddSubrecords(run, kKindMkan, {&rec}), 0);
  }
  if (endLink != 0) {
    rec.kanidx = endLink;
    EXPECT_EQ(AddSubrecords(run, kKindEkan, {&rec}), 0);
  }
  return EntityIdOf(*Store(run));
}

TEST_F(PairLoopsTest, RunLoopRulesOfSystems) {
  enum Join { kNone, kEndToMain, kMainToEnd };
  struct Elem {
    int classNo = kPipe;
    int variant = kPipeVariant;
    uint32_t system = 1;
    bool extraCylinder = false;  // a second solid of another kind
    int64_t groupFirst = -1;     // first link of a group subrecord; -1 none
  };
  struct Case {
    const char* what;
    Elem x, y;
    int within;
    int mode;
    Join join;
    bool hit;
  };
  const Elem hanger{kHangerClass, kHangerVariant, 0};
  Elem other;
  other.system = 2;
  Elem variant7;
  variant7.variant = 7;
  Elem withCylinder;
  withCylinder.extraCylinder = true;
  Elem noSystem;
  noSystem.system = 0;
  Elem damper{kDuct, kDamperVariant, 3};
  const Elem loneDamper = damper;  // without group subrecord
  damper.groupFirst = 0;
  Elem linkedDamper = damper;
  linkedDamper.groupFirst = 99;
  const Case cases[] = {
      {"two systems", Elem{}, other, 0, kRunLoopPipes, kNone, true},
      {"one system, flag off", Elem{}, Elem{}, 0, kRunLoopPipes, kNone, false},
      {"one system, flag on", Elem{}, Elem{}, 1, kRunLoopPipes, kNone, true},
      {"one system, cable ways", Elem{}, Elem{}, 1, kRunLoopCableWays, kNone, false},
      {"one system, variants differ", Elem{}, variant7, 1, kRunLoopPipes, kNone, false},
      {"one system, runs join end to main", Elem{}, Elem{}, 1, kRunLoopPipes, kEndToMain, false},
      {"one system, runs join main to end", Elem{}, Elem{}, 1, kRunLoopPipes, kMainToEnd, false},
      {"one system, make-up differs", Elem{}, withCylinder, 1, kRunLoopPipes, kNone, false},
      {"two systems, make-up differs", Elem{},
       [] {
         Elem e;
         e.system = 2;
         e.extraCylinder = true;
         return e;
       }(),
       0, kRunLoopPipes, kNone, true},
      {"no system", noSystem, Elem{}, 1, kRunLoopPipes, kNone, false},
      {"hanger and pipe", hanger, Elem{}, 0, kRunLoopPipes, kNone, true},
      {"hanger and element without system", hanger, noSystem, 0, kRunLoopPipes, kNone, false},
      {"two hangers", hanger, hanger, 1, kRunLoopPipes, kNone, false},
      // Through the element test, damper first: a damper meets a hanger
      // only while the first link of its group is 0.
      {"hanger and damper", hanger, damper, 0, kRunLoopPipes, kNone, true},
      {"damper and hanger", damper, hanger, 0, kRunLoopPipes, kNone, true},
      {"hanger and linked damper", hanger, linkedDamper, 0, kRunLoopPipes, kNone, false},
      {"linked damper and hanger", linkedDamper, hanger, 0, kRunLoopPipes, kNone, false},
      {"hanger and damper without group", hanger, loneDamper, 0, kRunLoopPipes, kNone, false},
      {"damper and pipe of another system", loneDamper, other, 0, kRunLoopPipes, kNone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    command_->m_bWithinSystem = c.within;

    // x's run joins y's run: x's main link is where y's run ends, or x's
    // end link is where y's run starts. Unrelated links otherwise.
    const uint64_t link = 4242;
    EntityId runX = 0, runY = 0;
    if (c.join == kEndToMain) {
      runX = StoreRun(link, 0);
      runY = StoreRun(0, link);
    } else if (c.join == kMainToEnd) {
      runX = StoreRun(0, link);
      runY = StoreRun(link, 0);
    } else {
      runX = StoreRun(11, 12);
      runY = StoreRun(13, 14);
    }
    Index* e[2];
    const Elem* spec[2] = {&c.x, &c.y};
    for (int k = 0; k < 2; ++k) {
      e[k] = CrossingPipe(k, spec[k]->system, spec[k]->classNo, spec[k]->variant);
      if (spec[k]->extraCylinder) AddCylinder(e[k], {0, 0, 0}, {100, 0, 0}, 1, {0, 1, 0});
      if (spec[k]->groupFirst >= 0) AddGroupLinks(e[k], static_cast<EntityId>(spec[k]->groupFirst), 0);
      const EntityId run = k == 0 ? runX : runY;
      if (spec[k]->classNo == kPipe) {
        ASSERT_EQ(AddSubrecords(e[k], kKindIno, {&run}), 0);
      }
      Store(e[k]);
    }
    Index* record = StoreRecord();
    FReferEntityList g;
    Fill(&g, {e[0], e[1]});
    ASSERT_EQ(CheckRunGroupPairs(command_.get(), &g, c.mode, "Pipes", none_), 0);
    EXPECT_EQ(StoredHits(record).size(), c.hit ? 1u : 0u);
    EXPECT_EQ(ProgressPosition(), 1);  // every pair counts

    // A connected pair is never tested.
    if (c.hit) {
      const KanshouPairSet connected = {KanshouKey(EntityIdOf(*e[0]), EntityIdOf(*e[1]))};
      ASSERT_EQ(CheckRunGroupPairs(command_.get(), &g, c.mode, "Pipes", connected), 0);
      EXPECT_EQ(StoredHits(record).size(), 1u);
    }
  }
}

}  // namespace
