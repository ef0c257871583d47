// The conveyance steps of the conversion of older drawings: the old routes,
// nodes and old branches, the layer assignment of systems, the merge onto
// the new layers, the stripping to lines, the sprinkler head groups and the
// old section marks.
#include "parts/older_conveyance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/view_list.h"
#include "handover/core_tables.h"
#include "parts/part_head.h"
#include "parts/system_numbers.h"
#include "parts/table_files.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

// These class numbers are spelled out for the entities the tests make or look for. The other
// classes used below, such as kClassRoute or kClassBranch, come from the included headers.
constexpr int32_t kClassOldBranch = 22;
constexpr int32_t kClassCircle = 52;
constexpr int32_t kClassHead = 78;
constexpr int32_t kClassPort = 79;
constexpr int32_t kClassMark = 80;

// The text says that several systems were registered on the last layer. The tests compare it
// whole, and expect it once per run however many entries spill over.
const char kOverflowText[] = "最後のレイヤーに複数の系統が登録されました";

// Common base of the test groups. Entities are held in three lists: pending_ and kept_ belong to
// the drawing fixture, work_ is freed here. An entity must be in just one of them, otherwise it
// would be freed twice.
class OlderConveyanceTest : public drawingtest::DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    // Set before the two paths below, so that they are stored against the test's own settings
    // home. Settings 6 and 11 then point to sys and inst in the temp folder, where tests write
    // Youto.tb and sptable.tb before the code under test reads them.
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/sys/").c_str());
    RegCtrl::SetRegString(11, (temp_.path() + "/inst/").c_str());
    MakeDirectories((temp_.path() + "/sys").c_str());
    MakeDirectories((temp_.path() + "/inst").c_str());
    messages_ = std::make_unique<RecordingMessages>();
  }
  void TearDown() override {
    // Each entity is freed singly, so a chain that a test built from work entities does not have
    // to be followed here.
    for (Index* e : work_) FreeEntity(e);
    messages_.reset();
    DrawingFixture::TearDown();
  }

  // An unstored entity freed when the test ends.
  Index* Work() {
    Index* e = AllocEntity();
    work_.push_back(e);
    return e;
  }

  // Entities of the chain that the step made (not made by the test): they
  // are freed when the test ends.
  std::vector<Index*> KeepMade(Index* chain) {
    std::vector<Index*> made;
    // Whatever is not in pending_ counts as made by the step, so a test must pass a chain whose
    // own entities all came from Make and are still pending.
    for (Index* e = chain; e != nullptr; e = e->next)
      if (std::find(pending_.begin(), pending_.end(), e) == pending_.end()) made.push_back(e);
    // The check against kept_ makes repeated calls harmless: OldRouteNetworkTest::TearDown walks
    // the chains again after a test has already done so, and a second entry would free the entity
    // twice.
    for (Index* e : made)
      if (std::find(kept_.begin(), kept_.end(), e) == kept_.end()) kept_.push_back(e);
    return made;
  }

  // Links the entities into a work chain in the order given.
  static Index* ChainOf(const std::vector<Index*>& entities) {
    // Both links of every entity are overwritten, so an earlier chaining is lost. For {a, b} this
    // gives a->next = b, b->prev = a and null at both outer ends; an empty list gives a null
    // chain.
    for (size_t i = 0; i < entities.size(); ++i) {
      entities[i]->prev = i > 0 ? entities[i - 1] : nullptr;
      entities[i]->next = i + 1 < entities.size() ? entities[i + 1] : nullptr;
    }
    return entities.empty() ? nullptr : entities.front();
  }
  static std::vector<Index*> Members(Index* chain) {
    std::vector<Index*> out;
    for (Index* e = chain; e != nullptr; e = e->next) out.push_back(e);
    return out;
  }
  // Unlinks every member, so that the fixture can free them one by one.
  static void Loosen(Index* chain) {
    // Members copies the pointers out first, so clearing next inside the loop does not cut the
    // walk short.
    for (Index* e : Members(chain)) e->prev = e->next = nullptr;
  }

  static void AddType(Index* e, int32_t a, int32_t b, int32_t c) {
    const TypeRecord type{{a, b, c}};
    // A failed ASSERT_EQ leaves just this helper, not the calling test. The test is marked as
    // failed but runs on with the record missing, which holds for all the Add helpers here.
    ASSERT_EQ(AddSubrecords(e, kKindType, {&type}), 0);
  }
  // Which height counts depends on the route's kind in the tests: kind 102 uses the first one (h3)
  // for its branch end, kind 40 uses h4 at the start and h5 at the end.
  static void AddHeights(Index* e, double h3, double h4 = 0, double h5 = 0) {
    KsizehiRecord size{};
    size.ksize[0] = 50;
    size.khi[0] = h3;
    size.khi[1] = h4;
    size.khi[2] = h5;
    ASSERT_EQ(AddSubrecords(e, kKindKsizehi, {&size}), 0);
  }
  static void AddPoint(Index* e, double x, double y, double z) {
    PPoint p{};
    p.p[0] = x;
    p.p[1] = y;
    p.p[2] = z;
    ASSERT_EQ(AddSubrecords(e, kKindPpoint, {&p}), 0);
  }
  static void AddLine(Index* e, const Point3d& s, const Point3d& t) {
    PLine line{};
    line.s[0] = s.x, line.s[1] = s.y, line.s[2] = s.z;
    line.e[0] = t.x, line.e[1] = t.y, line.e[2] = t.z;
    ASSERT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
  }
  // Slots go in pairs: 0 and 2 describe the start of the route, 1 and 3 its end. The first of a
  // pair names an old branch, the second a node, and 0 means none. After the conversion slots 0
  // and 1 are expected to be 0 and both ends to be nodes.
  static void AddBidx(Index* route, EntityId branch1, EntityId branch2, EntityId node1 = 0, EntityId node2 = 0) {
    const BidxRecord bidx{{branch1, branch2, node1, node2}};
    ASSERT_EQ(AddSubrecords(route, kKindBidx, {&bidx}), 0);
  }

  // The readers return a value, and ASSERT macros work only in void functions, hence EXPECT. When
  // the record is missing the test fails but gets a zeroed record and goes on. Subrecords are
  // numbered from 1.
  static PPoint PointOf(const Index* e) {
    PPoint p{};
    EXPECT_EQ(GetSubrecord(e, kKindPpoint, 1, &p), 0);
    return p;
  }
  static PLine LineOf(const Index* e) {
    PLine line{};
    EXPECT_EQ(GetSubrecord(e, kKindPline, 1, &line), 0);
    return line;
  }
  static JktypeRecord JkOf(const Index* e) {
    JktypeRecord jk{};
    EXPECT_EQ(GetSubrecord(e, kKindJktype, 1, &jk), 0);
    return jk;
  }
  static BidxRecord BidxOf(const Index* e) {
    BidxRecord bidx{};
    EXPECT_EQ(GetSubrecord(e, kKindBidx, 1, &bidx), 0);
    return bidx;
  }
  // The route ids of the node's `mkan` (first) and `ekan` records.
  static std::vector<EntityId> Links(const Index* e, int32_t kind) {
    // Both kinds are read through MkanRecord, since only the route id is wanted. The order of the
    // records is kept, and an entity without such records gives an empty list.
    std::vector<EntityId> out;
    for (int32_t n = 1; n <= CountSubrecords(e, kind); ++n) {
      MkanRecord link{};
      EXPECT_EQ(GetSubrecord(e, kind, n, &link), 0);
      out.push_back(link.kanidx);
    }
    return out;
  }
  // The kinds of the entity's subrecords, in order.
  static std::vector<int32_t> Kinds(const Index* e) {
    // Walks the subrecord list itself instead of asking for known kinds, so leftovers and
    // duplicates show up too. An empty result proves that the entity carries nothing at all.
    std::vector<int32_t> out;
    for (const SubrecordNode* n = e->firstSubrecord; n != nullptr; n = n->next)
      out.push_back(static_cast<int32_t>(n->kind));
    return out;
  }

  TempFolder temp_;
  std::unique_ptr<RecordingMessages> messages_;
  std::vector<Index*> work_;
};

// ---- Routes, nodes and old branches ----------------------------------------------------------------

std::vector<Index*> g_outlined;
std::vector<Index*> g_outlineNodes;
// Replaces the real outline builder. Being a plain function it cannot reach the fixture, so it
// notes its arguments in the two globals, which SetUp clears before each test. The nodes of
// successive calls are appended to one list.
int RecordOutline(Index* route, Index* nodes, Index*) {
  g_outlined.push_back(route);
  for (Index* n = nodes; n != nullptr; n = n->next) g_outlineNodes.push_back(n);
  return 0;
}
// The number has no meaning of its own; it is there to be recognised when the conversion hands it
// back.
int FailOutline(Index*, Index*, Index*) { return 4711; }

class OldRouteNetworkTest : public OlderConveyanceTest {
 protected:
  void SetUp() override {
    OlderConveyanceTest::SetUp();
    g_outlined.clear();
    g_outlineNodes.clear();
    SetRouteOutlineBuilder(RecordOutline);
    // The last argument tells the two parts apart in the results: converted branches of part 50
    // must show 11 in the sixth jktype value, nodes and routes that take part 60 must show 9.
    SetPartHeadRow(50, "b", 0, 0, 11);
    SetPartHeadRow(60, "n", 0, 0, 9);
    KanzaiUnit unit;
    unit.number = 101;
    // The bytes run from 1 to 8, so each position has its own value and a copy shifted by one
    // place would be noticed.
    for (int i = 0; i < 8; ++i) unit.last[i] = static_cast<unsigned char>(i + 1);
    SetKanzaiUnit(unit);
  }

  // An old branch (class 22) of part 50 with its height, main route and
  // branch routes.
  Index* OldBranch(double height, const Index* main, const std::vector<const Index*>& branches = {}) {
    Index* b = Make(kClassOldBranch);
    AddType(b, 50, 1, 2);
    AddHeights(b, height);
    // The point lies away from every route end on purpose. New nodes must take x and y from the
    // route's line, so a -1 in a result would mean that the branch's own point was used.
    AddPoint(b, -1, -1, -1);
    if (main != nullptr) {
      const EntityId id = Id(main);
      EXPECT_EQ(AddSubrecords(b, kKindKanidx, {&id}), 0);
    }
    // One edakanidx record is added per branch route, while the main route goes into kanidx. The
    // difference matters later: the node made at the branch names the main route in mkan and a
    // branch route in ekan.
    for (const Index* r : branches) {
      const EntityId id = Id(r);
      EXPECT_EQ(AddSubrecords(b, kKindEdakanidx, {&id}), 0);
    }
    return b;
  }
  // An old route of the old kind with its line and heights.
  Index* OldRoute(int32_t kind, const Point3d& s, const Point3d& e, double h3, double h4 = 0, double h5 = 0) {
    // The second and third type values are the same for every route; a test varies the kind, the
    // line and the heights. The z values of the line are replaced in the conversion by those of
    // the end nodes.
    Index* r = Make(kClassRoute);
    AddType(r, kind, 7, 8);
    AddLine(r, s, e);
    AddHeights(r, h3, h4, h5);
    return r;
  }

  // These chains are both input and output of Convert. On success the nodes made for branch ends
  // join nodes_; on failure the old routes and nodes move to the failed chains, so an entity is
  // found in just one of the five.
  Index* routes_ = nullptr;
  Index* nodes_ = nullptr;
  Index* branches_ = nullptr;
  Index* failedRoutes_ = nullptr;
  Index* failedNodes_ = nullptr;

  DbStatus Convert() { return ConvertOldRouteNetwork(&routes_, &nodes_, &branches_, &failedRoutes_, &failedNodes_); }
  // KeepMade has to come before Loosen, because it follows the links that Loosen clears. Doing
  // this for all five chains also covers a test that stopped halfway and never registered the
  // nodes made by the step.
  void TearDown() override {
    for (Index* chain : {routes_, nodes_, branches_, failedRoutes_, failedNodes_}) {
      KeepMade(chain);
      Loosen(chain);
    }
    OlderConveyanceTest::TearDown();
  }
};

TEST_F(OldRouteNetworkTest, NodeAndBranchEndsBecomeNodesOfTheCurrentForm) {
  // r runs from the old node n (at old branch b0) to the old branch b1.
  Index* r = OldRoute(102, {0, 0, 0}, {100, 0, 0}, 300);
  Index* b0 = OldBranch(500, r);
  Index* b1 = OldBranch(1000, r);
  Index* n = Make(kClassBranch);
  AddType(n, 60, 4, 5);
  AddHeights(n, 200);
  AddPoint(n, 0, 0, 0);
  // Slot 0 names the node's old branch, which gives the base for its height. The route stands in
  // slot 1 and comes back as an mkan link; OldFittingDataBecomesTheNodesDuctRecord puts it in slot
  // 3 and gets ekan instead.
  const KidxRecord kidx{{Id(b0), Id(r), 0, 0, 0, 0, 0, 0, 0}};
  ASSERT_EQ(AddSubrecords(n, kKindKidx, {&kidx}), 0);
  const EntityId part = 777;
  ASSERT_EQ(AddSubrecords(n, kKindBziidx, {&part}), 0);
  // The start is the old node n, so its branch slot stays 0; the end is named by old branch b1
  // alone, which is what forces a new node there.
  AddBidx(r, 0, Id(b1), Id(n), 0);
  PText label{};
  label.text = const_cast<char*>("50A");
  ASSERT_EQ(AddSubrecords(r, kKindPtext, {&label}), 0);
  Index* plain = Make(kClassRoute);  // no `type`: not old data, left alone
  routes_ = ChainOf({plain, r});
  nodes_ = ChainOf({n});
  branches_ = ChainOf({b0, b1});

  ASSERT_EQ(Convert(), 0);
  EXPECT_EQ(failedRoutes_, nullptr);
  EXPECT_EQ(failedNodes_, nullptr);
  EXPECT_EQ(Members(routes_), (std::vector<Index*>{plain, r}));
  EXPECT_EQ(Kinds(plain), std::vector<int32_t>{});
  EXPECT_EQ(Members(branches_), (std::vector<Index*>{b0, b1}));
  // n is the test's own and therefore left out, so what remains is the node made for the end at
  // b1.
  const std::vector<Index*> made = KeepMade(nodes_);
  ASSERT_EQ(made.size(), 1u);
  Index* end = made[0];
  EXPECT_EQ(Members(nodes_), (std::vector<Index*>{n, end}));

  // The old node: its records, part joint and height above its branch.
  EXPECT_EQ(CountSubrecords(n, kKindType) + CountSubrecords(n, kKindKidx) + CountSubrecords(n, kKindBziidx), 0);
  const JktypeRecord nodeJk = JkOf(n);
  // The first three values are the node's old type record unchanged, and the last is the part head
  // value set for part 60 in SetUp.
  EXPECT_EQ(std::vector<int32_t>(nodeJk.dat, nodeJk.dat + 6), (std::vector<int32_t>{60, 4, 5, 101, 7, 9}));
  JointRecord joint{};
  ASSERT_EQ(GetSubrecord(n, kKindJoint, 1, &joint), 0);
  EXPECT_EQ(joint.type, 60);
  EXPECT_EQ(joint.bziidx, part);
  // Height 200 of the node plus 500 of its old branch b0 gives 700; the point's own z of 0 is
  // replaced.
  EXPECT_DOUBLE_EQ(PointOf(n).p[2], 700.0);
  EXPECT_EQ(Links(n, kKindMkan), std::vector<EntityId>{Id(r)});

  // The branch end: a new numbered node at the route's end, 300 + 1000 up.
  EXPECT_EQ(end->classNo, kClassBranch);
  EXPECT_NE(Id(end), Id(b1));
  const PPoint at = PointOf(end);
  EXPECT_DOUBLE_EQ(at.p[0], 100.0);
  EXPECT_DOUBLE_EQ(at.p[1], 0.0);
  EXPECT_DOUBLE_EQ(at.p[2], 1300.0);
  EXPECT_EQ(Links(end, kKindMkan), std::vector<EntityId>{Id(r)});

  // The route: its records, the part values of its first node, its line
  // between its nodes, its outline built, its texts gone.
  const JktypeRecord routeJk = JkOf(r);
  // The first two values, 60 and 4, come from node n and replace the route's own 102 and 7. The
  // third, 8, is still that of the route's old type record, while the final 9 belongs to part 60.
  EXPECT_EQ(std::vector<int32_t>(routeJk.dat, routeJk.dat + 6), (std::vector<int32_t>{60, 4, 8, 101, 7, 9}));
  ZflagRecord zf{};
  ASSERT_EQ(GetSubrecord(r, kKindZflag, 1, &zf), 0);
  EXPECT_EQ(zf.dat[zflag_field::kFlangeSeries], 1);
  KtypeRecord ktype{};
  ASSERT_EQ(GetSubrecord(r, kKindKtype, 1, &ktype), 0);
  // Read as raw bytes to reach the eighth one, where the last byte of the unit from SetUp, 8, is
  // expected.
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&ktype)[7], 8);
  const BidxRecord bidx = BidxOf(r);
  EXPECT_EQ(std::vector<EntityId>(bidx.ino, bidx.ino + 4), (std::vector<EntityId>{0, 0, Id(n), Id(end)}));
  const PLine line = LineOf(r);
  // The line was drawn at z 0 throughout. Its ends now follow the nodes, 700 at n and 1300 at the
  // new one, so the route climbs by 600 over its length of 100.
  EXPECT_DOUBLE_EQ(line.s[2], 700.0);
  EXPECT_DOUBLE_EQ(line.e[0], 100.0);
  EXPECT_DOUBLE_EQ(line.e[2], 1300.0);
  EXPECT_EQ(CountSubrecords(r, kKindType) + CountSubrecords(r, kKindPtext), 0);
  EXPECT_EQ(g_outlined, std::vector<Index*>{r});
  // The new end node is already in the chain given to the builder, so outlines are built after the
  // nodes exist, not while the ends are still being worked out.
  EXPECT_EQ(g_outlineNodes, (std::vector<Index*>{n, end}));

  // The old branches: the current records, the route's material.
  for (Index* b : {b0, b1}) {
    const JktypeRecord jk = JkOf(b);
    // 50, 1 and 2 come from the branch's own type record, 11 from the part head row of part 50.
    EXPECT_EQ(std::vector<int32_t>(jk.dat, jk.dat + 6), (std::vector<int32_t>{50, 1, 2, 101, 7, 11}));
    EXPECT_EQ(Links(b, kKindMkan), std::vector<EntityId>{Id(r)});
    EXPECT_EQ(CountSubrecords(b, kKindKanidx) + CountSubrecords(b, kKindType), 0);
  }
}

// One old branch serves both ends, but the ends differ in place and height, so they must not share
// a node. The branch is 100 high: the start gets 100 + 2000 = 2100 and the end 100 + 3000 = 3100.
// The first height, 999, must not appear anywhere.
TEST_F(OldRouteNetworkTest, BothEndsAtOneBranchGiveTwoNodesAtTheEndHeights) {
  Index* r = OldRoute(40, {0, 0, 0}, {0, 50, 0}, 999, 2000, 3000);
  Index* b = OldBranch(100, r);
  AddBidx(r, Id(b), Id(b));
  routes_ = ChainOf({r});
  branches_ = ChainOf({b});

  ASSERT_EQ(Convert(), 0);
  const std::vector<Index*> made = KeepMade(nodes_);
  ASSERT_EQ(made.size(), 2u);
  const BidxRecord bidx = BidxOf(r);
  EXPECT_EQ(std::vector<EntityId>(bidx.ino, bidx.ino + 4), (std::vector<EntityId>{0, 0, Id(made[0]), Id(made[1])}));
  EXPECT_DOUBLE_EQ(PointOf(made[0]).p[2], 2100.0);
  EXPECT_DOUBLE_EQ(PointOf(made[1]).p[1], 50.0);
  EXPECT_DOUBLE_EQ(PointOf(made[1]).p[2], 3100.0);
  // Each names only the route, from its own side.
  EXPECT_EQ(Links(made[0], kKindMkan), std::vector<EntityId>{Id(r)});
  EXPECT_EQ(Links(made[0], kKindEkan), std::vector<EntityId>{});
  EXPECT_EQ(Links(made[1], kKindMkan), std::vector<EntityId>{});
  EXPECT_EQ(Links(made[1], kKindEkan), std::vector<EntityId>{Id(r)});
  EXPECT_DOUBLE_EQ(LineOf(r).s[2], 2100.0);
  EXPECT_DOUBLE_EQ(LineOf(r).e[2], 3100.0);
}

// A kazu record decides which record the node gets: with it the part id goes into a duct record,
// without it, as in the first test, into a joint. The ten numbers move to para in the same order.
TEST_F(OldRouteNetworkTest, OldFittingDataBecomesTheNodesDuctRecord) {
  Index* r = OldRoute(40, {0, 0, 0}, {10, 0, 0}, 0);
  Index* b = OldBranch(0, r);
  AddBidx(r, Id(b), Id(b));
  Index* n = Make(kClassBranch);
  AddType(n, 60, 0, 0);
  AddPoint(n, 0, 0, 0);
  const KidxRecord kidx{{Id(b), 0, 0, Id(r), 0, 0, 0, 0, 0}};
  ASSERT_EQ(AddSubrecords(n, kKindKidx, {&kidx}), 0);
  const EntityId part = 555;
  ASSERT_EQ(AddSubrecords(n, kKindBziidx, {&part}), 0);
  // Ten different values, so that checking the first and the last also shows that the order was
  // not reversed or shifted.
  const KazuRecord kazu{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
  ASSERT_EQ(AddSubrecords(n, kKindKazu, {&kazu}), 0);
  Index* unrelated = Make(kClassBranch);  // `type` but no route in its `kidx`: not old data
  AddType(unrelated, 60, 0, 0);
  const KidxRecord none{{Id(b), 0, 0, 0, 0, 0, 0, 0, 0}};
  ASSERT_EQ(AddSubrecords(unrelated, kKindKidx, {&none}), 0);
  routes_ = ChainOf({r});
  nodes_ = ChainOf({unrelated, n});
  branches_ = ChainOf({b});

  ASSERT_EQ(Convert(), 0);
  DuctRecord duct{};
  ASSERT_EQ(GetSubrecord(n, kKindDuct, 1, &duct), 0);
  EXPECT_EQ(duct.bziidx, part);
  EXPECT_DOUBLE_EQ(duct.para[0], 1.0);
  EXPECT_DOUBLE_EQ(duct.para[9], 10.0);
  // Counts cannot be negative, so a sum of 0 means that each of the three kinds is absent: the old
  // data is gone and no joint was added beside the duct record.
  EXPECT_EQ(CountSubrecords(n, kKindKazu) + CountSubrecords(n, kKindJoint) + CountSubrecords(n, kKindBziidx), 0);
  EXPECT_EQ(Links(n, kKindMkan), std::vector<EntityId>{});
  EXPECT_EQ(Links(n, kKindEkan), std::vector<EntityId>{Id(r)});
  EXPECT_EQ(CountSubrecords(unrelated, kKindType), 1);
  // Only the front is compared, because the chain also holds the nodes made for the two ends of r,
  // both of which name the old branch.
  EXPECT_EQ(Members(nodes_).front(), unrelated);
}

// The two routes meet at (10, 0) on the shared branch. Four ends therefore give three nodes: one
// at a, one at c and one for both routes. r1 is the branch's main route and becomes the mkan link,
// r2 its branch route and becomes ekan.
TEST_F(OldRouteNetworkTest, RoutesEndingAtOneBranchShareItsNode) {
  Index* r1 = OldRoute(40, {0, 0, 0}, {10, 0, 0}, 0);
  Index* r2 = OldRoute(40, {10, 10, 0}, {10, 0, 0}, 0);
  Index* a = OldBranch(0, r1);
  Index* c = OldBranch(0, r2);
  Index* shared = OldBranch(5, r1, {r2});
  AddBidx(r1, Id(a), Id(shared));
  AddBidx(r2, Id(c), Id(shared));
  routes_ = ChainOf({r1, r2});
  branches_ = ChainOf({a, c, shared});

  ASSERT_EQ(Convert(), 0);
  EXPECT_EQ(KeepMade(nodes_).size(), 3u);
  EXPECT_EQ(BidxOf(r1).ino[3], BidxOf(r2).ino[3]);
  Index* node = FindEntityInChain(nodes_, BidxOf(r1).ino[3]);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(Links(node, kKindMkan), std::vector<EntityId>{Id(r1)});
  EXPECT_EQ(Links(node, kKindEkan), std::vector<EntityId>{Id(r2)});
}

// Either broken reference stops the conversion: a route end that names no known entity, or a node
// whose kidx names an unknown old branch. The routes and nodes with old data move to the failed
// chains, while the plain node and the old branch stay where they were.
TEST_F(OldRouteNetworkTest, AnEndThatNamesNothingFailsTheRun) {
  struct Case {
    const char* what;
    bool nodeBranchMissing;
  };
  for (const Case c : {Case{"route end", false}, Case{"node's old branch", true}}) {
    SCOPED_TRACE(c.what);
    Index* r = OldRoute(40, {0, 0, 0}, {10, 0, 0}, 0);
    Index* b = OldBranch(0, r);
    Index* n = Make(kClassBranch);
    AddType(n, 60, 0, 0);
    AddPoint(n, 0, 0, 0);
    // Just one id is wrong per case. With the node's branch missing, 4242 stands here and the
    // route end below is valid; otherwise this record is valid and the route end gets 4343.
    const KidxRecord kidx{{c.nodeBranchMissing ? EntityId{4242} : Id(b), Id(r), 0, 0, 0, 0, 0, 0, 0}};
    ASSERT_EQ(AddSubrecords(n, kKindKidx, {&kidx}), 0);
    AddBidx(r, 0, c.nodeBranchMissing ? Id(b) : EntityId{4343}, Id(n));
    Index* plain = Make(kClassBranch);
    routes_ = ChainOf({r});
    nodes_ = ChainOf({plain, n});
    branches_ = ChainOf({b});

    EXPECT_EQ(Convert(), kOldRouteNetworkBroken);
    EXPECT_EQ(routes_, nullptr);
    EXPECT_EQ(Members(nodes_), std::vector<Index*>{plain});
    EXPECT_EQ(Members(branches_), std::vector<Index*>{b});
    EXPECT_EQ(Members(failedRoutes_), std::vector<Index*>{r});
    EXPECT_EQ(Members(failedNodes_), std::vector<Index*>{n});
    // The second case builds new entities on the same five members, so they must be null again.
    // Made entities are registered before the links are cleared, otherwise they could no longer be
    // reached.
    for (Index** chain : {&routes_, &nodes_, &branches_, &failedRoutes_, &failedNodes_}) {
      KeepMade(*chain);
      Loosen(*chain);
      *chain = nullptr;
    }
  }
}

// The builder fails after both end nodes were made. Its status must come back unchanged, and the
// two new nodes must turn up in the failed chain beside the route, where the caller can still free
// them.
TEST_F(OldRouteNetworkTest, AFailingOutlinePassesItsStatusOn) {
  SetRouteOutlineBuilder(FailOutline);
  Index* r = OldRoute(40, {0, 0, 0}, {10, 0, 0}, 0);
  Index* b = OldBranch(0, r);
  AddBidx(r, Id(b), Id(b));
  routes_ = ChainOf({r});
  branches_ = ChainOf({b});
  EXPECT_EQ(Convert(), 4711);
  EXPECT_EQ(Members(failedRoutes_), std::vector<Index*>{r});
  EXPECT_EQ(KeepMade(failedNodes_).size(), 2u);
}

// ---- Systems and their layers ----------------------------------------------------------------------

// A W entry: system, usage, source layer.
struct EntryKey {
  int32_t system;
  int32_t usage;
  int32_t source;
};
// An entry's layer and ordinal.
struct Placed {
  int32_t layer;
  int32_t ordinal;
  bool operator==(const Placed& o) const { return layer == o.layer && ordinal == o.ordinal; }
};
// Found by googletest through argument-dependent lookup, so a failed comparison prints layer and
// ordinal instead of raw bytes.
void PrintTo(const Placed& p, std::ostream* os) { *os << "{" << p.layer << ", " << p.ordinal << "}"; }

class SystemLayerTest : public OlderConveyanceTest {
 protected:
  // Each key becomes one zflag record of a single work entity: system in dat[1], source layer in
  // dat[4], usage in dat[6]. dat[2] and dat[3] stay 0; the layer rules fill them with the layer
  // and the ordinal.
  Index* WorkWith(const std::vector<EntryKey>& keys) {
    Index* w = Work();
    for (const EntryKey& k : keys) {
      ZflagRecord entry{};
      entry.dat[1] = k.system;
      entry.dat[4] = k.source;
      entry.dat[6] = k.usage;
      EXPECT_EQ(AddSubrecords(w, kKindZflag, {&entry}), 0);
    }
    return w;
  }
  // The results keep the order of the entries, so position i belongs to key i of WorkWith whatever
  // order the rule placed them in.
  static std::vector<Placed> PlacedOf(const Index* w) {
    std::vector<Placed> out;
    for (int32_t n = 1; n <= CountSubrecords(w, kKindZflag); ++n) {
      ZflagRecord entry{};
      EXPECT_EQ(GetSubrecord(w, kKindZflag, n, &entry), 0);
      out.push_back({entry.dat[2], entry.dat[3]});
    }
    return out;
  }
  std::vector<std::string> Fails() const { return messages_->FailTextsUtf8(); }
};

// Usages 10 and 11 share a type and take 1281 and 1282. Usage 20 has another type, so it skips the
// rest of that ten and starts at 1291. Systems 1 and 4 share usage 10 and so layer 1281, although
// their source layers differ. This rule leaves the ordinal at 0.
TEST_F(SystemLayerTest, OneLayerPerUsageJumpsToTheNextTenWhereTheTypeChanges) {
  Index* w = WorkWith({{1, 10, 5}, {2, 11, 5}, {3, 20, 5}, {4, 10, 6}});
  int32_t overflow = -1;
  ASSERT_EQ(SetSystemByLayer1(w, {{10, 1}, {11, 1}, {20, 2}}, kFirstSystemLayer, &overflow), 0);
  EXPECT_EQ(PlacedOf(w), (std::vector<Placed>{{1281, 0}, {1282, 0}, {1291, 0}, {1281, 0}}));
  EXPECT_EQ(overflow, 0);
  EXPECT_TRUE(Fails().empty());
}

// The usage units come from the service table: its services in order,
// duct (air) services of type 2, the others of type 1. Two plumbing
// services and a duct service take 1281, 1282 and, after the type
// changes, 1291.
TEST_F(SystemLayerTest, UnitsOfTheServiceTableGiveTheirLayers) {
  // Service 20 stands first in the file but comes last in the units, so the order is that of the
  // service numbers. The third column separates the types: 1 gives type 2, 0 gives type 1.
  WriteWholeFile(temp_.path() + "/sys/Youto.tb", "20,SA,1\n10,CW,0\n11,HW,0\n");
  YoutoTable table;
  // Success is 1 here, unlike the status calls in this test, which return 0.
  ASSERT_EQ(table.Initialize(0), 1);
  UsageLayerTable units;
  GetUsageLayerUnits(table, &units);
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0].usage, 10);
  EXPECT_EQ(units[1].usage, 11);
  EXPECT_EQ(units[2].usage, 20);
  EXPECT_EQ(units[0].type, 1);
  EXPECT_EQ(units[1].type, 1);
  EXPECT_EQ(units[2].type, 2);
  Index* w = WorkWith({{1, 20, 5}, {2, 10, 5}, {3, 11, 5}});
  ASSERT_EQ(SetSystemByLayer1(w, units, kFirstSystemLayer, nullptr), 0);
  EXPECT_EQ(PlacedOf(w), (std::vector<Placed>{{1291, 0}, {1281, 0}, {1282, 0}}));
  EXPECT_TRUE(Fails().empty());
}

// No entry has usage 10, so layer 1281 is still free when the type changes at usage 11. A jump at
// this point would leave the whole first ten empty.
TEST_F(SystemLayerTest, ATypeChangeBeforeAnythingWasPlacedDoesNotJump) {
  Index* w = WorkWith({{1, 11, 5}});
  ASSERT_EQ(SetSystemByLayer1(w, {{10, 1}, {11, 2}}, kFirstSystemLayer, nullptr), 0);
  EXPECT_EQ(PlacedOf(w), (std::vector<Placed>{{1281, 0}}));
}

// The same four entries are placed by two rules. By source layer, 5, 5, 6, 7 give ordinals 1, 1,
// 2, 3; by system, 1, 2, 1, 3 give 1, 2, 1, 3. In both, equal keys share a layer, and the ordinal
// numbers the layers within the usage from 1.
TEST_F(SystemLayerTest, PassesPlaceOneLayerPerSourceLayerOrSystem) {
  const std::vector<EntryKey> keys = {{1, 10, 5}, {2, 10, 5}, {1, 10, 6}, {3, 10, 7}};
  Index* bySource = WorkWith(keys);
  ASSERT_EQ(SetSystemByLayer2(bySource, {{10, 1}}, kFirstSystemLayer), 0);
  EXPECT_EQ(PlacedOf(bySource), (std::vector<Placed>{{1281, 1}, {1281, 1}, {1282, 2}, {1283, 3}}));

  Index* bySystem = WorkWith(keys);
  int32_t overflow = -1;
  ASSERT_EQ(SetSystemByLayer3(bySystem, {{10, 1}}, kFirstSystemLayer, &overflow), 0);
  EXPECT_EQ(PlacedOf(bySystem), (std::vector<Placed>{{1281, 1}, {1282, 2}, {1281, 1}, {1283, 3}}));
  EXPECT_EQ(overflow, 0);
}

// After usage 10 on 1281 the entries with unknown usages start on the next ten, at 1291. They keep
// the order of their entries, 99 before 98, and their ordinals start again from 1.
TEST_F(SystemLayerTest, UsagesTheTableLacksComeAfterTheNextTen) {
  Index* w = WorkWith({{1, 10, 5}, {2, 99, 5}, {3, 98, 5}});
  ASSERT_EQ(SetSystemByLayer3(w, {{10, 1}}, kFirstSystemLayer, nullptr), 0);
  EXPECT_EQ(PlacedOf(w), (std::vector<Placed>{{1281, 1}, {1291, 1}, {1292, 2}}));
}

// Each of the 300 entries has its own system and usage, so every one asks for a new layer. Entry
// 255 still gets 1281 + 254 = 1535; those after it all share the last system layer.
TEST_F(SystemLayerTest, MoreUsagesThanLayersLandOnTheLastLayerWithOneMessage) {
  std::vector<EntryKey> keys;
  UsageLayerTable units;
  for (int32_t u = 1; u <= 300; ++u) {
    keys.push_back({u, u, 5});
    units.push_back({u, 0});
  }
  for (int rule = 1; rule <= 3; ++rule) {
    SCOPED_TRACE(rule);
    // The recorder lasts for the whole test, so it is emptied to count the message of each rule
    // separately.
    messages_->Clear();
    Index* w = WorkWith(keys);
    int32_t overflow = 0;
    // Rule 2 has no overflow argument, so the count stays 0 for it and is checked just for rules 1
    // and 3.
    const DbStatus status = rule == 1   ? SetSystemByLayer1(w, units, kFirstSystemLayer, &overflow)
                            : rule == 2 ? SetSystemByLayer2(w, units, kFirstSystemLayer)
                                        : SetSystemByLayer3(w, units, kFirstSystemLayer, &overflow);
    ASSERT_EQ(status, 0);
    const std::vector<Placed> placed = PlacedOf(w);
    EXPECT_EQ(placed[254].layer, 1535);
    for (size_t i = 255; i < placed.size(); ++i) EXPECT_EQ(placed[i].layer, kLastSystemLayer) << i;
    if (rule == 1) {
      // 300 units less the 255 that got a layer of their own leaves 45.
      EXPECT_EQ(overflow, 45);  // units 256..300
    }
    if (rule == 3) {
      EXPECT_GT(overflow, 45);  // the closing passes count as well
    }
    EXPECT_EQ(Fails(), std::vector<std::string>{kOverflowText});
  }
}

// An entry is identified by system, source layer and usage together. r1 and r2 agree in all three
// and give one entry; n1 differs in the layer and n2 in the usage, so both get their own.
TEST_F(SystemLayerTest, EntriesRecordEachUsageAndSourceLayerOfTheSystemOnce) {
  // An entry of another system with the same usage and layer does not count.
  Index* w = WorkWith({{3, 10, 6}});
  Index* r1 = Make(kClassRoute);
  Index* r2 = Make(kClassRoute);
  Index* n1 = Make(kClassBranch);
  Index* n2 = Make(kClassBranch);
  const std::vector<std::pair<Index*, std::pair<int32_t, int32_t>>> setup = {
      {r1, {10, 5}}, {r2, {10, 5}}, {n1, {10, 6}}, {n2, {11, 5}}};
  for (const auto& [e, usageLayer] : setup) {
    ZflagRecord zf{};
    zf.dat[zflag_field::kUsage] = usageLayer.first;
    zf.dat[2] = 77;  // overwritten in the entry
    ASSERT_EQ(AddSubrecords(e, kKindZflag, {&zf}), 0);
    e->layer = usageLayer.second;
    ASSERT_EQ(SetSystemNoField(e, 7, nullptr), 0);
  }
  Index* routes = ChainOf({r1, r2});
  Index* nodes = ChainOf({n1, n2});
  ASSERT_EQ(SetLayerSystemNumbers(w, routes, nodes), 0);
  std::vector<std::vector<int32_t>> entries;
  for (int32_t n = 1; n <= CountSubrecords(w, kKindZflag); ++n) {
    ZflagRecord e{};
    ASSERT_EQ(GetSubrecord(w, kKindZflag, n, &e), 0);
    entries.push_back({e.dat[1], e.dat[2], e.dat[4], e.dat[6]});
  }
  // Routes are entered before nodes, behind the entry that was already there. The second value is
  // the target layer: the 77 carried by the entities must not get in, since 0 means not placed
  // yet.
  EXPECT_EQ(entries, (std::vector<std::vector<int32_t>>{{3, 0, 6, 10}, {7, 0, 5, 10}, {7, 0, 6, 10}, {7, 0, 5, 11}}));

  // An entity without `zflag` ends the step with the store's status.
  Index* bare = Make(kClassBranch);
  n2->next = bare;
  EXPECT_NE(SetLayerSystemNumbers(w, routes, nodes), 0);
  n2->next = nullptr;
  Loosen(routes);
  Loosen(nodes);
}

// ---- Merging onto the new layers -------------------------------------------------------------------

class MergeTest : public OlderConveyanceTest {
 protected:
  void SetUp() override {
    OlderConveyanceTest::SetUp();
    // The four parts are reached in different ways: p1 by a joint, p2 by the group it forms with
    // p1 and again by a part id, p3 by a duct record. p4 is named by a joint with a negative type,
    // and the merge test expects it to be left out.
    p1 = Make(kClassDuct);
    p2 = Make(kClassDuct);
    p3 = Make(kClassDuct);
    p4 = Make(kClassDuct);
    Chain({p1, p2});
    route = Make(kClassRoute);
    route->layer = 5;
    ZflagRecord zf{};
    zf.dat[zflag_field::kUsage] = 10;
    EXPECT_EQ(AddSubrecords(route, kKindZflag, {&zf}), 0);
    EXPECT_EQ(SetSystemNoField(route, 7, nullptr), 0);
    JointRecord joint{};
    joint.type = 1;
    joint.bziidx = Id(p1);
    JointRecord noPart{};
    noPart.type = -5;
    noPart.bziidx = Id(p4);
    EXPECT_EQ(AddSubrecords(route, kKindJoint, {&joint, &noPart}), 0);
    DuctRecord duct{};
    duct.bziidx = Id(p3);
    EXPECT_EQ(AddSubrecords(route, kKindDuct, {&duct}), 0);
    const EntityId again = Id(p2);
    EXPECT_EQ(AddSubrecords(route, kKindBziidx, {&again}), 0);
    // Moved out of pending_ before StoreAll, so the route stays a working entity in memory while
    // the parts it refers to go into the store. kept_ still has it freed at the end.
    pending_.erase(std::find(pending_.begin(), pending_.end(), route));
    kept_.push_back(route);
    StoreAll();
  }
  void TearDown() override {
    FreeEntityChain(out);
    OlderConveyanceTest::TearDown();
  }
  // System 7, usage 10 and source layer 5 are the values of the route from SetUp, so the entry
  // matches it; a test varies nothing but the target layer.
  Index* WorkAt(int32_t layer) {
    Index* w = Work();
    ZflagRecord entry{};
    entry.dat[1] = 7;
    entry.dat[2] = layer;
    entry.dat[4] = 5;
    entry.dat[6] = 10;
    EXPECT_EQ(AddSubrecords(w, kKindZflag, {&entry}), 0);
    return w;
  }

  Index *p1 = nullptr, *p2 = nullptr, *p3 = nullptr, *p4 = nullptr, *route = nullptr;
  Index* out = nullptr;
};

// The route itself changes layer, while the parts come back in out as copies with their old ids,
// the new layer and the route's system number. p2 is reached twice but must appear once.
TEST_F(MergeTest, RoutesMoveAndCopiesOfWhatTheyReferToFollow) {
  ASSERT_EQ(MergeLayerSystems(WorkAt(1290), route, nullptr, 0, nullptr, &out), 0);
  EXPECT_EQ(route->layer, 1290);
  std::vector<EntityId> ids;
  for (Index* c = out; c != nullptr; c = c->next) {
    ids.push_back(Id(c));
    EXPECT_EQ(c->layer, 1290);
    int system = 0;
    EXPECT_EQ(GetSystemNo(c, &system), 0);
    EXPECT_EQ(system, 7);
  }
  // Sorted on both sides, because the order in which the parts are found is not part of what is
  // tested.
  std::sort(ids.begin(), ids.end());
  std::vector<EntityId> expected = {Id(p1), Id(p2), Id(p3)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
}

TEST_F(MergeTest, ALayerOutsideTheSystemLayersIsRefused) {
  EXPECT_EQ(MergeLayerSystems(WorkAt(1540), route, nullptr, 0, nullptr, &out), kSystemLayerOutOfRange);
  EXPECT_EQ(out, nullptr);
}

TEST_F(MergeTest, WithoutAMatchingEntryNothingMoves) {
  // The keys of the entry do match here, but its layer is 0, which counts as no target. That is
  // not an error: the status is 0, the route stays on layer 5 and no copies are made.
  ASSERT_EQ(MergeLayerSystems(WorkAt(0), route, nullptr, 0, nullptr, &out), 0);
  EXPECT_EQ(route->layer, 5);
  EXPECT_EQ(out, nullptr);
  Index* bare = Make(kClassBranch);
  // Without a zflag the node has no usage to look up, so the call ends with an error status
  // instead of passing it over.
  EXPECT_NE(MergeLayerSystems(WorkAt(1290), nullptr, bare, 0, nullptr, &out), 0);
}

// With the map given, parts are looked up there by id and changed directly, so out stays empty. A
// part that is referred to but absent from the map, as p3, is passed over without an error.
TEST_F(MergeTest, InPlaceTheWorkingPartsAndTheirGroupsChange) {
  Index* c1 = CloneEntity(p1);
  Index* c2 = CloneEntity(p2);
  Index* c3 = CloneEntity(p3);
  for (Index* c : {c1, c2, c3}) work_.push_back(c);
  const JsizeRecord size{};
  ASSERT_EQ(AddSubrecords(c2, kKindJsize, {&size}), 0);
  const ReferenceNumberMap map = {{Id(p1), c1}, {Id(p2), c2}};  // p3 is not a working entity
  ASSERT_EQ(MergeLayerSystems(WorkAt(1300), route, nullptr, 1, &map, &out), 0);
  EXPECT_EQ(out, nullptr);
  for (Index* c : {c1, c2}) {
    EXPECT_EQ(c->layer, 1300);
    // The system number 7 is expected here, written beside the layer of each changed part.
    EXPECT_EQ(c->layerHigh, 7u);
  }
  EntityId link = 0;
  ASSERT_EQ(GetSubrecord(c1, kKindIno, 1, &link), 0);
  // The part now points back to the route that uses it. c2 does not, following the rule that
  // LinkIsSetOnlyWithAnIdAndWithoutSize tests by itself.
  EXPECT_EQ(link, Id(route));
  EXPECT_EQ(CountSubrecords(c2, kKindIno), 0);  // it has a `jsize`
  EXPECT_EQ(c3->layer, 1);
}

// ---- Small steps -----------------------------------------------------------------------------------

TEST_F(OlderConveyanceTest, ReduceChainToLinesKeepsTheFirstLineAndStyle) {
  Index* a = Make(kClassRoute, 3);
  AddLine(a, {0, 0, 0}, {1, 0, 0});
  const StyleRecord style{0x0301};
  const ZflagRecord zf{};
  ASSERT_EQ(AddSubrecords(a, kKindZflag, {&zf}), 0);
  ASSERT_EQ(AddSubrecords(a, kKindStyle, {&style}), 0);
  // The second line starts at x 5, so the start at 0 checked below shows that the first one was
  // kept.
  AddLine(a, {5, 0, 0}, {6, 0, 0});
  ASSERT_EQ(AddSubrecords(a, kKindStyle, {&style}), 0);
  Index* b = Make(kClassBranch);
  AddPoint(b, 1, 2, 3);
  Index* chain = ChainOf({a, b});
  ASSERT_EQ(ReduceChainToLines(chain), 0);
  EXPECT_EQ(Kinds(a), (std::vector<int32_t>{kKindPline, kKindStyle}));
  EXPECT_DOUBLE_EQ(LineOf(a).s[0], 0.0);
  EXPECT_EQ(a->classNo, kClassLine);
  EXPECT_EQ(a->variant, 0);
  EXPECT_EQ(Kinds(b), std::vector<int32_t>{});
  EXPECT_EQ(b->classNo, kClassLine);
  Loosen(chain);
}

TEST_F(OlderConveyanceTest, IntValuesAreAddedOnce) {
  Index* w = Work();
  EXPECT_EQ(AddUniqueInt166(w, 1290), 0);
  EXPECT_EQ(AddUniqueInt166(w, 1300), 0);
  // A repeated value is reported through its own status and not added, so a caller must not treat
  // every nonzero result as a failure.
  EXPECT_EQ(AddUniqueInt166(w, 1290), kIntValuePresent);
  EXPECT_EQ(CountSubrecords(w, kKindInt), 2);
}

// The link changes from 9 to 55 only in the first case. An id of 0 or a jsize record leaves the
// old link, yet the status is 0 each time. The count of 1 shows that the link is replaced, not
// added.
TEST_F(OlderConveyanceTest, LinkIsSetOnlyWithAnIdAndWithoutSize) {
  struct Case {
    EntityId id;
    bool sized;
    bool linked;
  };
  for (const Case c : {Case{55, false, true}, Case{0, false, false}, Case{55, true, false}}) {
    Index* e = Work();
    if (c.sized) {
      const JsizeRecord size{};
      ASSERT_EQ(AddSubrecords(e, kKindJsize, {&size}), 0);
    }
    const EntityId old = 9;
    ASSERT_EQ(AddSubrecords(e, kKindIno, {&old}), 0);
    ASSERT_EQ(SetLinkIfNoJsize(c.id, e), 0);
    EntityId link = 0;
    ASSERT_EQ(GetSubrecord(e, kKindIno, 1, &link), 0);
    EXPECT_EQ(link, c.linked ? c.id : old);
    EXPECT_EQ(CountSubrecords(e, kKindIno), 1);
  }
}

TEST_F(OlderConveyanceTest, SectionMarksTakeTheirViewsNameScaleAndMode) {
  auto views = std::make_unique<ViewRecord[]>(2);
  std::memset(views.get(), 0, 2 * sizeof(ViewRecord));
  char first[] = "PLAN";
  char second[] = "SECTION";
  // The number a mark is matched against lies in placement[1], the scale in placement[0]. The
  // marks below refer to 3, so the search has to go on to the second view and must return SECTION
  // with 100, not PLAN with 50.
  views[0].name = first;
  views[0].placement[1].modelNumber = 2;
  views[0].placement[0].scale = 50;
  views[0].next = &views[1];
  views[1].name = second;
  views[1].placement[1].modelNumber = 3;
  views[1].placement[0].scale = 100;

  auto mark = [this](int32_t modeNo) {
    Index* e = Work();
    // The mark keeps its number in the flags from bit 24 up, next to bit 30. A 3 sets bits 24 and
    // 25, and the same 3 is expected back as the int record.
    e->flags = 1u << 30 | static_cast<uint32_t>(modeNo) << 24;
    e->classNo = kClassMark;
    return e;
  };
  Index* open = mark(3);
  // Already holding an int record marks it as converted, so it must not get a name or scale. This
  // lets the step run twice over the same chain.
  Index* done = mark(3);
  const int32_t held = 2;
  ASSERT_EQ(AddSubrecords(done, kKindInt, {&held}), 0);
  // No view has the number 9. Such a mark is left without records and does not make the step fail.
  Index* lost = mark(9);
  Index* other = mark(3);
  other->classNo = kClassLine;
  Index* chain = ChainOf({open, done, lost, other});
  ASSERT_EQ(ConvertKind80Numbers(views.get(), chain), 0);
  Loosen(chain);

  char* name = nullptr;
  ASSERT_EQ(GetSubrecord(open, kKindString, 1, &name), 0);
  EXPECT_STREQ(name, "SECTION");
  // The string was handed out in memory of its own, which the reader has to release.
  DbFree(name);
  double scale = 0;
  ASSERT_EQ(GetSubrecord(open, kKindReal, 1, &scale), 0);
  EXPECT_DOUBLE_EQ(scale, 100.0);
  int32_t mode = 0;
  ASSERT_EQ(GetSubrecord(open, kKindInt, 1, &mode), 0);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(Kinds(done), std::vector<int32_t>{kKindInt});
  EXPECT_EQ(Kinds(lost), std::vector<int32_t>{});
  EXPECT_EQ(Kinds(other), std::vector<int32_t>{});
}

// ---- Sprinkler heads -------------------------------------------------------------------------------

class SprinklerTest : public OlderConveyanceTest {
 protected:
  // The step fills both chains with entities owned by the caller. They are not the objects made by
  // the test, which is why the tests below compare ids and not pointers.
  void TearDown() override {
    FreeEntityChain(newChain);
    FreeEntityChain(oldChain);
    OlderConveyanceTest::TearDown();
  }
  // The centre's z is left at 0, so a height found there later must come from the step.
  static void AddCircle(Index* e, uint8_t atr, double r, double x, double y) {
    PCircle c{};
    c.atr = atr;
    c.r[0] = r;
    c.o[0] = x;
    c.o[1] = y;
    ASSERT_EQ(AddSubrecords(e, kKindPcircle, {&c}), 0);
  }
  static PCircle CircleOf(const Index* e) {
    PCircle c{};
    EXPECT_EQ(GetSubrecord(e, kKindPcircle, 1, &c), 0);
    return c;
  }
  Index* FindClass(int32_t classNo) {
    for (Index* e = newChain; e != nullptr; e = e->next)
      if (e->classNo == classNo) return e;
    return nullptr;
  }

  Index* newChain = nullptr;
  Index* oldChain = nullptr;
};

// Size 15 lies between the table rows 10 and 20 and must get the value of row 20, which is 2.5;
// the smaller row would give 1.5 and interpolation 2.0.
TEST_F(SprinklerTest, AHeadWithoutPortGetsOneAndItsCircles) {
  WriteWholeFile(temp_.path() + "/sys/sptable.tb", "10 1.5\n20 2.5\n");
  Index* head = Make(kClassHead);
  AddPoint(head, 10, 20, 99);
  AddCircle(head, 0, 3, 10, 20);
  const double size = 15;
  ASSERT_EQ(AddSubrecords(head, kKindReal, {&size}), 0);
  const StyleRecord style{0x0101};
  ASSERT_EQ(AddSubrecords(head, kKindStyle, {&style}), 0);
  Index* partHead = Make(kClassPartHead);
  AddPoint(partHead, 10, 20, 99);
  Index* circle = Make(kClassCircle);
  AddCircle(circle, 0, 7, 10, 20);
  Chain({partHead, head, circle});
  StoreAll();

  ASSERT_EQ(CollectKind78Groups(&newChain, &oldChain), 0);
  // The circle entity that gave its geometry to the head is handed over as replaced. Left over are
  // the head, the part head, a new circle and a new port, which makes four.
  ASSERT_EQ(Members(oldChain).size(), 1u);
  EXPECT_EQ(Id(oldChain), Id(circle));
  const std::vector<Index*> members = Members(newChain);
  ASSERT_EQ(members.size(), 4u);
  // The head comes first in the result although the part head led the group in the drawing.
  EXPECT_EQ(Id(members[0]), Id(head));

  // Heights 0 without a port; the group's circle is the head's now.
  EXPECT_DOUBLE_EQ(PointOf(members[0]).p[2], 0.0);
  EXPECT_DOUBLE_EQ(PointOf(FindClass(kClassPartHead)).p[2], 0.0);
  EXPECT_EQ(CountSubrecords(members[0], kKindPcircle), 1);
  // The two circles change places: the head had radius 3 and now has 7 from the group's circle,
  // and the 3 lives on in the new circle entity.
  EXPECT_DOUBLE_EQ(CircleOf(members[0]).r[0], 7.0);

  // The head's own circle is a circle entity of its own.
  Index* drawn = FindClass(kClassCircle);
  ASSERT_NE(drawn, nullptr);
  EXPECT_NE(Id(drawn), Id(circle));
  EXPECT_DOUBLE_EQ(CircleOf(drawn).r[0], 3.0);
  // The new circle must not carry over the head's point and size, just as the new port below must
  // not carry its style and size.
  EXPECT_EQ(CountSubrecords(drawn, kKindPpoint) + CountSubrecords(drawn, kKindReal), 0);

  // The made port: kind 23 (a sized head), the table's value for size 15.
  Index* port = FindClass(kClassPort);
  ASSERT_NE(port, nullptr);
  KutidtRecord kuti{};
  ASSERT_EQ(GetSubrecord(port, kKindKutidt, 1, &kuti), 0);
  EXPECT_EQ(kuti.kuti, 23);
  EXPECT_DOUBLE_EQ(kuti.kdat[3], 2.5);
  EXPECT_EQ(CountSubrecords(port, kKindStyle) + CountSubrecords(port, kKindReal), 0);

  // One group in chain order, with the numbers the entities carry.
  std::set<EntityId> ids;
  for (size_t i = 0; i < members.size(); ++i) {
    ids.insert(Id(members[i]));
    GroupLinks links{};
    ASSERT_EQ(GetSubrecord(members[i], kKindGroup, 1, &links), 0);
    // The links must form one unbroken chain: each next names the id of the following member, each
    // prev the one before, and both outer ends are 0. New members therefore need their ids before
    // the links are written.
    EXPECT_EQ(links.next, i + 1 < members.size() ? Id(members[i + 1]) : 0);
    EXPECT_EQ(links.prev, i > 0 ? Id(members[i - 1]) : 0);
  }
  EXPECT_EQ(ids.size(), 4u);
}

// The port's 2500 becomes the z of the head, of the part head and of the head's circle. That
// circle comes from the surface, radius 4, which stays in the new chain without it; hence no
// entity is replaced and the old chain is empty.
TEST_F(SprinklerTest, AHeadWithPortTakesItsHeight) {
  Index* head = Make(kClassHead);
  AddPoint(head, 0, 0, 0);
  AddCircle(head, 0xF9, 3, 0, 0);  // drawn as no circle of its own
  Index* partHead = Make(kClassPartHead);
  AddPoint(partHead, 0, 0, 0);
  Index* surface = Make(kClassSurface);
  AddCircle(surface, 0, 4, 0, 0);
  Index* port = Make(kClassPort);
  KutidtRecord kuti{};
  kuti.takasa = 2500;
  ASSERT_EQ(AddSubrecords(port, kKindKutidt, {&kuti}), 0);
  Chain({head, partHead, surface, port});
  Index* lone = Make(kClassHead);  // a head without a group
  AddPoint(lone, 0, 0, 0);
  StoreAll();

  ASSERT_EQ(CollectKind78Groups(&newChain, &oldChain), 0);
  EXPECT_EQ(oldChain, nullptr);
  EXPECT_EQ(Members(newChain).size(), 4u + 2u);  // the lone head gets a port (and no circle)
  Index* converted = FindEntityInChain(newChain, Id(head));
  ASSERT_NE(converted, nullptr);
  EXPECT_DOUBLE_EQ(PointOf(converted).p[2], 2500.0);
  EXPECT_DOUBLE_EQ(PointOf(FindEntityInChain(newChain, Id(partHead))).p[2], 2500.0);
  EXPECT_DOUBLE_EQ(CircleOf(converted).r[0], 4.0);
  EXPECT_DOUBLE_EQ(CircleOf(converted).o[2], 2500.0);
  EXPECT_EQ(CountSubrecords(FindEntityInChain(newChain, Id(surface)), kKindPcircle), 0);
  int ports = 0, circles = 0;
  for (Index* e = newChain; e != nullptr; e = e->next) {
    ports += e->classNo == kClassPort;
    circles += e->classNo == kClassCircle;
  }
  // One port is the group's own, the other was made for the lone head. A second port on the first
  // head would give 3.
  EXPECT_EQ(ports, 2);
  EXPECT_EQ(circles, 0);
}

}  // namespace
