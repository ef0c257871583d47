// The broad phase of the pair loops: the element boxes hold every primitive
// as the exact tests see it (a duct at its nominal size included), the tree
// finds exactly the boxes that may meet, and on a seeded random scene of
// 2,000 pipes and ducts every loop finds the same hits, in the same order
// and with the same numbers and progress, as when it tests every pair.
#include "interference/broad_phase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "entitygeom/primitive_extents.h"
#include "geometry/kernel.h"
#include "interference/element_test.h"
#include "interference/pair_loops.h"
#include "interference/refer_list.h"
#include "store/domain_records.h"
#include "tests/interference/pair_loops_support.h"

namespace {

using namespace pairlooptest;

constexpr int kPipeVariant = 9;

class BroadPhaseTest : public CheckFixture {
 protected:
  void SetUp() override {
    CheckFixture::SetUp();
    command_->m_bGrouping = 0;
  }
  void Restart() {
    TearDown();
    SetUp();
  }

  // The hits of the record and each loop's last progress position, after
  // `run` with the given pair search; the record's hits are cleared first.
  struct Outcome {
    std::vector<std::tuple<int32_t, EntityId, EntityId, double, double, double>> hits;
    std::vector<int> positions;
    std::vector<int32_t> hitsAfter;  // the record's hits after each loop
  };
  Outcome RunWith(PairSearch search, Index* record, const std::vector<std::function<int()>>& loops) {
    for (const int32_t kind : {kKindIno, kKindLoc, kKindNumber, kKindIndexcount}) DeleteSubrecordsOfKind(record, kind);
    SetPairSearch(search);
    Outcome out;
    for (const auto& loop : loops) {
      messages_->Clear();
      EXPECT_EQ(loop(), 0);
      int position = -1;
      for (const auto& e : messages_->Events())
        if (e.type == RecordingMessages::Event::ProgressStep) position = e.value;
      out.positions.push_back(position);
      out.hitsAfter.push_back(CountSubrecords(record, kKindNumber));
    }
    // One walk along the record (StoredHits looks each subrecord up from
    // the head: too slow for thousands of hits).
    std::vector<EntityId> ids;
    std::vector<Point3d> locs;
    std::vector<int32_t> numbers;
    for (const SubrecordNode* node = record->firstSubrecord; node != nullptr; node = node->next) {
      if (node->kind == kKindIno) ids.push_back(*static_cast<const EntityId*>(node->data));
      if (node->kind == kKindLoc) locs.push_back(*static_cast<const Point3d*>(node->data));
      if (node->kind == kKindNumber) numbers.push_back(*static_cast<const int32_t*>(node->data));
    }
    EXPECT_EQ(ids.size(), 2 * numbers.size());
    EXPECT_EQ(locs.size(), numbers.size());
    for (size_t i = 0; i < numbers.size() && i < locs.size() && 2 * i + 1 < ids.size(); ++i)
      out.hits.emplace_back(numbers[i], ids[2 * i], ids[2 * i + 1], locs[i].x, locs[i].y, locs[i].z);
    SetPairSearch(PairSearch::kBroadPhase);
    return out;
  }

  const KanshouPairSet none_;
};

// ---- Element boxes ----------------------------------------------------------------------

TEST_F(BroadPhaseTest, ElementBoxHoldsEveryPrimitiveWidenedByTheMargin) {
  const double m = kBroadPhaseMargin;
  Index* box = NewElement(kPipe, kPipeVariant);
  AddAlignedBox(box, {0, -5, -5}, {100, 5, 5});
  Point3d lo{}, hi{};
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(box, kKindSrectangle2, 1, &data), 0);
  ASSERT_EQ(GetPrimitiveExtents(kKindSrectangle2, data, &lo, &hi), 0);
  ElementBox b = ComputeElementBox(box);
  EXPECT_FALSE(b.empty);
  EXPECT_FALSE(b.unbounded);
  EXPECT_DOUBLE_EQ(b.lo[0], lo.x - m);
  EXPECT_DOUBLE_EQ(b.hi[1], hi.y + m);
  EXPECT_DOUBLE_EQ(b.hi[2], hi.z + m);

  // A second primitive widens the box; a subrecord that is no primitive
  // adds nothing.
  AddCylinder(box, {50, 0, 0}, {50, 0, 500}, 20, {1, 0, 0});
  const uint64_t ino = 12345;
  ASSERT_EQ(AddSubrecords(box, kKindIno, {&ino}), 0);
  b = ComputeElementBox(box);
  EXPECT_DOUBLE_EQ(b.hi[2], 500 + 20 + m);
  EXPECT_DOUBLE_EQ(b.lo[0], lo.x - m);
  FreeEntity(box);

  struct Case {
    const char* what;
    bool empty;
    bool unbounded;
  };
  Index* bare = NewElement(kPipe, kPipeVariant);
  ASSERT_EQ(AddSubrecords(bare, kKindIno, {&ino}), 0);
  Index* broken = NewElement(kPipe, kPipeVariant);
  AddCylinder(broken, {0, 0, 0}, {std::numeric_limits<double>::infinity(), 0, 0}, 20, {0, 1, 0});
  const std::pair<const Index*, Case> cases[] = {
      {nullptr, {"null", true, false}},
      {bare, {"no primitive", true, false}},
      {broken, {"not finite", false, true}},
  };
  for (const auto& [element, c] : cases) {
    SCOPED_TRACE(c.what);
    const ElementBox e = ComputeElementBox(element);
    EXPECT_EQ(e.empty, c.empty);
    EXPECT_EQ(e.unbounded, c.unbounded);
  }
  FreeEntity(bare);
  FreeEntity(broken);
}

TEST_F(BroadPhaseTest, BoxesMeetWhenTheyOverlapOrTouch) {
  ElementBox a;
  a.empty = false;
  a.hi[0] = a.hi[1] = a.hi[2] = 10;
  ElementBox touching = a;
  touching.lo[0] = 10;
  touching.hi[0] = 20;
  ElementBox apart = touching;
  apart.lo[0] = 10.001;
  ElementBox empty;
  ElementBox unbounded;
  unbounded.empty = false;
  unbounded.unbounded = true;
  EXPECT_TRUE(ElementBoxesMayMeet(a, touching));
  EXPECT_FALSE(ElementBoxesMayMeet(a, apart));
  EXPECT_FALSE(ElementBoxesMayMeet(a, empty));
  EXPECT_FALSE(ElementBoxesMayMeet(unbounded, empty));
  EXPECT_TRUE(ElementBoxesMayMeet(apart, unbounded));
}

TEST_F(BroadPhaseTest, TreeFindsExactlyTheBoxesThatMayMeet) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> where(0, 1000);
  std::uniform_real_distribution<double> size(0, 80);
  auto randomBox = [&] {
    ElementBox b;
    const int roll = static_cast<int>(random() % 50);
    if (roll == 0) return b;  // empty
    b.empty = false;
    if (roll == 1) {
      b.unbounded = true;
      return b;
    }
    for (int k = 0; k < 3; ++k) {
      b.lo[k] = where(random);
      b.hi[k] = b.lo[k] + (roll == 2 ? 0 : size(random));
    }
    return b;
  };
  for (const size_t n : {0u, 1u, 3u, 700u}) {
    SCOPED_TRACE(n);
    std::vector<ElementBox> boxes;
    for (size_t i = 0; i < n; ++i) boxes.push_back(randomBox());
    if (n > 3) boxes[5] = boxes[4];  // one box twice
    const ElementBoxTree tree(boxes);
    std::vector<uint32_t> found;
    for (int q = 0; q < 300; ++q) {
      const ElementBox query = q < 20 && q < static_cast<int>(n) ? boxes[q] : randomBox();
      std::vector<uint32_t> expected;
      for (uint32_t i = 0; i < n; ++i)
        if (ElementBoxesMayMeet(query, boxes[i])) expected.push_back(i);
      tree.Query(query, &found);
      ASSERT_EQ(found, expected) << "query " << q;
    }
  }
}

// ---- Ducts at their nominal size ----------------------------------------------------------

// A size source (a run) with the nominal width and height and, when
// `insulation` is not 0, that fixed insulation thickness.
EntityId StoreSizeSource(double width, double height, int insulation, EntityId mainLink = 0) {
  Index* source = NewElement(kRun, 0);
  const JktypeRecord type{};
  EXPECT_EQ(AddSubrecords(source, kKindJktype, {&type}), 0);
  KsizehiRecord dims{};
  dims.ksize[0] = width;
  dims.ksize[1] = height;
  EXPECT_EQ(AddSubrecords(source, kKindKsizehi, {&dims}), 0);
  if (insulation != 0) {
    ZflagRecord flags{};
    flags.dat[zflag_field::kInsulationCode] = -insulation;
    flags.dat[zflag_field::kInsulated] = 1;
    EXPECT_EQ(AddSubrecords(source, kKindZflag, {&flags}), 0);
  }
  if (mainLink != 0) {
    MkanRecord link{};
    link.kanidx = mainLink;
    EXPECT_EQ(AddSubrecords(source, kKindMkan, {&link}), 0);
  }
  return EntityIdOf(*Store(source));
}

TEST_F(BroadPhaseTest, DuctMeetsWhatItsNominalSizeReaches) {
  // A duct drawn 10 by 10 along x whose size source makes it 400 by 200
  // with 25 of insulation (450 by 250): a hanger 210 beside its axis meets
  // it only at that size. The broad phase must not drop the pair for the
  // drawn size. A damper takes its size from the route its fitting names.
  struct Case {
    const char* what;
    bool damper;
    bool sized;
  };
  for (const Case& c : {Case{"duct", false, true}, Case{"damper", true, true}, Case{"unsized duct", false, false}}) {
    for (const PairSearch search : {PairSearch::kAllPairs, PairSearch::kBroadPhase}) {
      SCOPED_TRACE(std::string(c.what) + (search == PairSearch::kAllPairs ? ", all pairs" : ", broad phase"));
      Restart();
      SetPairSearch(search);
      Index* duct = NewElement(kDuct, c.damper ? kDamperVariant : 0, 1, 3);
      AddAlignedBox(duct, {0, -5, -5}, {1000, 5, 5});
      if (c.sized) {
        EntityId source = StoreSizeSource(400, 200, 25);
        if (c.damper) source = StoreSizeSource(0, 0, 0, source);  // the fitting, naming its route
        ASSERT_EQ(AddSubrecords(duct, kKindIno, {&source}), 0);
      }
      if (c.damper) AddGroupLinks(duct, 0, 0);  // a damper meets a hanger only with this link 0
      Store(duct);
      Index* hanger = NewElement(kHangerClass, kHangerVariant);
      AddAlignedBox(hanger, {495, 205, -300}, {505, 215, 300});
      Store(hanger);
      Index* record = StoreRecord();
      FReferEntityList ducts, hangers, both;
      ducts.Add(duct);
      hangers.Add(hanger);
      both.Add(duct);
      both.Add(hanger);
      ASSERT_EQ(CheckTwoGroups(command_.get(), &ducts, &hangers, nullptr, "A", none_), 0);
      EXPECT_EQ(StoredHits(record).size(), c.sized ? 1u : 0u);
      ASSERT_EQ(CheckRunGroupPairs(command_.get(), &both, kRunLoopPipes, "A", none_), 0);
      EXPECT_EQ(StoredHits(record).size(), c.sized ? (c.damper ? 2u : 1u) : 0u);
    }
  }
}

// ---- The random scene -----------------------------------------------------------------------

// 2,000 pipes (cylinders) and ducts (boxes, some with a size source) along
// x, y, z and diagonals at a few levels, parallel neighbours 90 to 101
// apart and elements drawn twice among them; hangers, steel posts, 3D shapes
// and sleeves round them. Every loop of the check runs on it with every
// pair tested and with the broad phase.
TEST_F(BroadPhaseTest, RandomSceneGivesTheHitsOfTestingEveryPair) {
  std::mt19937 random(20261217);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

  struct Placed {
    Point3d from, to, across;
    bool round;
    double r, w, h;
  };
  std::vector<Placed> placed;
  FReferEntityList runs, ducts, pipes, obstacles, sleeves, shapes, sleevePairs;
  const double levels[] = {2500, 2700, 3000};
  const double radii[] = {15, 25, 50, 100};
  const double sections[][2] = {{200, 100}, {400, 200}, {600, 300}};
  constexpr int kElements = 2000;
  for (int i = 0; i < kElements; ++i) {
    Placed p{};
    const int roll = pick(100);
    if (roll < 6 && !placed.empty()) {
      // Drawn twice, or a parallel neighbour at one level.
      p = placed[pick(static_cast<int>(placed.size()))];
      if (roll >= 2) {
        const double gaps[] = {90, 99, 100, 101};
        // Touching at 100 for a pipe of r 50, at 400 for a duct 400 wide.
        const double gap = gaps[pick(4)] * (p.round ? p.r / 50 : p.w / 100);
        for (Point3d* q : {&p.from, &p.to}) {
          q->x += gap * p.across.x;
          q->y += gap * p.across.y;
        }
      }
    } else {
      p.round = pick(100) < 60;
      p.r = radii[pick(4)];
      const auto& s = sections[pick(3)];
      p.w = s[0];
      p.h = s[1];
      const double length = uniform(500, 6000);
      p.from = {uniform(0, 40000), uniform(0, 40000), pick(10) < 7 ? levels[pick(3)] : uniform(2300, 3200)};
      const int way = pick(20);
      double angle = way < 9 ? 0 : way < 18 ? kHalfPi : uniform(0, kPi);
      if (way == 19) {
        p.to = {p.from.x, p.from.y, p.from.z + length / 3};
        p.across = {1, 0, 0};
      } else {
        p.to = {p.from.x + length * std::cos(angle), p.from.y + length * std::sin(angle), p.from.z};
        p.across = {-std::sin(angle), std::cos(angle), 0};
      }
    }
    placed.push_back(p);
    const uint32_t system = 1 + static_cast<uint32_t>(pick(6));
    Index* e = nullptr;
    if (p.round) {
      e = NewElement(kPipe, kPipeVariant, 1, system);
      AddCylinder(e, p.from, p.to, p.r, p.across);
    } else {
      e = NewElement(kDuct, 0, 1, system);
      AddBox(e, p.from, p.to, p.across, p.w, p.h);
      if (pick(10) < 3) {
        const EntityId source = StoreSizeSource(p.w + pick(3) * 50, p.h, pick(2) * 25);
        ASSERT_EQ(AddSubrecords(e, kKindIno, {&source}), 0);
      }
    }
    Store(e);
    runs.Add(e);
    (p.round ? pipes : ducts).Add(e);
    if (i % 40 == 0) sleevePairs.Add(e);
  }
  // Hangers and steel posts standing at random places.
  for (int i = 0; i < 60; ++i) {
    const double x = uniform(0, 40000), y = uniform(0, 40000);
    Index* hanger = NewElement(kHangerClass, kHangerVariant);
    AddAlignedBox(hanger, {x - 20, y - 20, 2200}, {x + 20, y + 20, 3300});
    runs.Add(Store(hanger));
    Index* post = NewElement(kSteel, 0);
    AddAlignedBox(post, {y - 150, x - 150, 0}, {y + 150, x + 150, 4000});
    obstacles.Add(Store(post));
  }
  // 3D shapes of one to three surfaces.
  for (int i = 0; i < 80; ++i) {
    std::vector<std::pair<Point3d, Point3d>> boxes;
    const Point3d at{uniform(0, 40000), uniform(0, 40000), uniform(2300, 3000)};
    for (int k = pick(3); k >= 0; --k) {
      const Point3d lo{at.x + k * 300, at.y, at.z};
      boxes.push_back({lo, {lo.x + uniform(100, 800), lo.y + uniform(100, 800), lo.z + uniform(100, 500)}});
    }
    const Shape shape = StoreShape(boxes);
    for (Index* s : shape.surfaces) {
      shapes.Add(s);
      obstacles.Add(s);
    }
  }
  // Vertical sleeves round the middles of random pipes and ducts.
  for (int i = 0; i < 50; ++i) {
    const Placed& p = placed[pick(kElements)];
    const Point3d mid{(p.from.x + p.to.x) / 2, (p.from.y + p.to.y) / 2, (p.from.z + p.to.z) / 2};
    Index* sleeve = NewElement(kPart, 0);
    AddCylinder(sleeve, {mid.x, mid.y, mid.z - 400}, {mid.x, mid.y, mid.z + 400}, uniform(60, 400), {1, 0, 0});
    sleeves.Add(Store(sleeve));
    sleevePairs.Add(sleeve);
  }
  Index* record = StoreRecord(0);
  command_->m_bWithinSystem = 1;

  UCmd_T_Kanshou* c = command_.get();
  const std::vector<std::function<int()>> loops = {
      [&] { return CheckTwoGroups(c, &runs, &obstacles, &sleeves, "Pipes, Obstacles", none_); },
      [&] { return CheckTwoGroups(c, &ducts, &pipes, &sleeves, "Ducts, Pipes", none_); },
      [&] { return CheckRunGroupPairs(c, &runs, kRunLoopPipes, "Pipes", none_); },
      [&] { return CheckSleevesAgainstGroup(c, &sleeves, &runs, "Sleeves, Pipes", none_); },
      [&] { return CheckSleeveGroupPairs(c, &sleevePairs, "Sleeves", none_); },
      [&] { return CheckGroupPairs(c, &shapes, "3D shapes", none_); },
  };
  const Outcome reference = RunWith(PairSearch::kAllPairs, record, loops);
  const Outcome broad = RunWith(PairSearch::kBroadPhase, record, loops);
  EXPECT_EQ(broad.positions, reference.positions);
  ASSERT_EQ(broad.hits.size(), reference.hits.size());
  for (size_t i = 0; i < broad.hits.size(); ++i) ASSERT_EQ(broad.hits[i], reference.hits[i]) << "hit " << i;
  // The scene is a real test: every loop finds hits.
  EXPECT_EQ(broad.hitsAfter, reference.hitsAfter);
  for (size_t k = 0; k < loops.size(); ++k)
    EXPECT_GT(reference.hitsAfter[k], k == 0 ? 0 : reference.hitsAfter[k - 1]) << "loop " << k;
}

}  // namespace
