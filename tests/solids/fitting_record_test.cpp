// The fitting work record: loading it from the `duct` subrecord, collecting
// and orienting the fitting's routes, the route-pattern check per duct
// kind, the port measurement, the route transform and the builder choice.
#include "solids/common/fitting_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

// The validation table is the one place where a test uses the round material, to fill the branch
// slots of the collar cases. Every route built from subrecords carries the rectangular one.
constexpr int kRectMaterial = 101;
constexpr int kRoundMaterial = 106;
constexpr int kRectClass = 0xF00;
constexpr int kRoundClass = 0xF000;

// Duct type codes registered per test: code 1000 + kind.
int TypeOfKind(int kind) { return 1000 + kind; }

// The tolerance is absolute and applies to each coordinate on its own, so the same 1e-9 serves
// unit vectors and points hundreds of units from the origin. The text names the vector in a
// failure message.
void ExpectNear(const Point3d& actual, const Point3d& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
}

Point3d Add(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Scale(const Point3d& v, double s) { return {v.x * s, v.y * s, v.z * s}; }

// Tests build a fitting, link routes to it and pass both through one shared work record: collect
// first, then validate, then prepare the geometry. Chain routes belong to chain_ and fittings to
// fittings_, so each entity has exactly one owner at tear-down. The chain is not emptied between
// loop passes or blocks within a test, so later passes run with earlier routes still in it.
class FittingRecordTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    SetMaterialClass(kRectMaterial, 3, kRectClass);
    SetMaterialClass(kRoundMaterial, 3, kRoundClass);
    SetKanzaiFlags(kRectMaterial, kKanzaiDuctKaku);
    SetKanzaiFlags(kRoundMaterial, kKanzaiDuctMaru);
    // Kinds 1 to 18 get the codes 1001 to 1018. Tests that need a special sub type or joint type
    // register codes outside this range, such as 2519 or 5555, and so leave these entries alone.
    for (int kind = 1; kind <= 18; ++kind) SetDuctTypeKind(TypeOfKind(kind), kind);
    // Something in the store, so that routes can be stored and loaded.
    Make(51);
    StoreAll();
  }
  // Fittings are never linked into the chain, so freeing the chain and then each fitting releases
  // nothing twice. The entities go before the base fixture is torn down.
  void TearDown() override {
    FreeEntityChain(chain_);
    chain_ = nullptr;
    for (Index* e : fittings_) FreeEntity(e);
    fittings_.clear();
    DrawingFixture::TearDown();
  }

  // A numbered entity that is not in the store and not stored later.
  static Index* MakeLoose(int classNo) {
    // The entity needs a number before it can be used here, because links and `bidx` entries name
    // entities by id and not by pointer.
    Index* e = AllocEntity();
    e->flags = 1u << 30 | 1u << 24;
    e->layer = 1;
    e->classNo = static_cast<uint16_t>(classNo);
    EXPECT_EQ(AssignEntityNumbers(e), 0);
    return e;
  }

  // The order of the calls matters: a line subrecord carries no role of its own here, and
  // FillRoute relies on position to tell the centre line, the second line and the two cross lines
  // apart.
  static void AddLine(Index* e, const Point3d& s, const Point3d& t) {
    PLine line{};
    PointToArray(s, line.s);
    PointToArray(t, line.e);
    EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
  }

  // A rectangular duct route from `from` to `to` of width w (along `across`,
  // a unit vector square to the route) and height h (along `up`); its
  // cross lines sit at the route's start. `startsAt` is the fitting its
  // `bidx` names at the start (null: none).
  static void FillRoute(Index* route, const Point3d& from, const Point3d& to, double w, double h, const Point3d& across,
                        const Point3d& up, const Index* startsAt, bool withSizes = true) {
    ZflagRecord zflag{};
    EXPECT_EQ(AddSubrecords(route, kKindZflag, {&zflag}), 0);
    JktypeRecord jktype{};
    jktype.dat[3] = kRectMaterial;
    EXPECT_EQ(AddSubrecords(route, kKindJktype, {&jktype}), 0);
    // Leaving this subrecord out is how a test makes a route whose sizes cannot be read. The lines
    // below are still added, so the missing sizes are the only defect.
    if (withSizes) {
      KsizehiRecord sizes{};
      sizes.ksize[0] = w;
      sizes.ksize[1] = h;
      EXPECT_EQ(AddSubrecords(route, kKindKsizehi, {&sizes}), 0);
    }
    // The same segment goes in twice: the first becomes centreLine and the second line2 in the
    // route record. Both have to be turned round together when a route is reversed.
    AddLine(route, from, to);
    AddLine(route, from, to);
    // Each cross line starts on the positive side, so start minus end points along the given unit
    // vector. With from at the origin, across = +y and w = 400, it runs from (0, 200, 0) to (0,
    // -200, 0), and the measured width is its length, 400.
    AddLine(route, Add(from, Scale(across, w / 2)), Add(from, Scale(across, -w / 2)));
    AddLine(route, Add(from, Scale(up, h / 2)), Add(from, Scale(up, -h / 2)));
    BidxRecord bidx{};
    bidx.ino[2] = startsAt != nullptr ? Id(startsAt) : 0;
    EXPECT_EQ(AddSubrecords(route, kKindBidx, {&bidx}), 0);
  }

  // A route in the conversion chain.
  Index* ChainRoute(const Point3d& from, const Point3d& to, const Index* startsAt, double w = 400, double h = 200,
                    Point3d across = {0, 1, 0}, Point3d up = {0, 0, 1}) {
    // The subrecords are filled in before the route is linked. The returned pointer is only
    // borrowed, since the chain frees the route in TearDown.
    Index* route = MakeLoose(kClassRoute);
    FillRoute(route, from, to, w, h, across, up, startsAt);
    LinkEntityChain(&chain_, route);
    return route;
  }

  // A route only in the store.
  EntityId StoredRoute(const Point3d& from, const Point3d& to, const Index* startsAt, bool withSizes = true) {
    // Only the id is handed out, so a test reaches the route through the store as a link does. It
    // stays out of chain_ until a collection loads it, which the InChain checks depend on.
    Index* route = Make(kClassRoute);
    FillRoute(route, from, to, 300, 200, {0, 1, 0}, {0, 0, 1}, startsAt, withSizes);
    const EntityId id = Id(route);
    StoreAll();
    return id;
  }

  // The kind is not stored in the fitting itself. It holds a type code, and the kind comes from
  // the table filled in SetUp. The value in dat[2] selects the form: zero for solid, nonzero for
  // single-line.
  Index* Fitting(int kind, int singleLine = 0) {
    Index* fitting = MakeLoose(kClassBranch);
    fittings_.push_back(fitting);
    DuctRecord duct{};
    duct.type = TypeOfKind(kind);
    EXPECT_EQ(AddSubrecords(fitting, kKindDuct, {&duct}), 0);
    JktypeRecord jktype{};
    jktype.dat[2] = singleLine;
    EXPECT_EQ(AddSubrecords(fitting, kKindJktype, {&jktype}), 0);
    return fitting;
  }

  // Both link kinds share this record layout, and the subrecord kind tells them apart. Call order
  // counts, because the first `ekan` route can become the main one and surplus routes are judged
  // in sequence. A failing ASSERT leaves only this helper, not the calling test.
  static void Link(Index* fitting, int kind, EntityId route) {
    MkanRecord record{};
    record.kanidx = route;
    ASSERT_EQ(AddSubrecords(fitting, kind, {&record}), 0);
  }

  // Loading zeroes the route slots, so a second collection on the same fixture starts from an
  // empty record. The load status is dropped because fittings made by Fitting() carry the `duct`
  // subrecord it needs.
  int Collect(Index* fitting) {
    LoadFittingWorkRecord(fitting, &work_);
    return CollectFittingRoutes(fitting, &chain_, &work_);
  }

  bool InChain(EntityId id) const {
    for (Index* e = chain_; e != nullptr; e = e->next) {
      if (Id(e) == id) return true;
    }
    return false;
  }

  Index* chain_ = nullptr;
  std::vector<Index*> fittings_;  // freed with the fixture
  FittingWorkRecord work_{};
};

// ---- Loading --------------------------------------------------------------------------------------

TEST_F(FittingRecordTest, LoadCopiesTheDuctSubrecordAndCutsTheText) {
  Index* fitting = MakeLoose(kClassBranch);
  fittings_.push_back(fitting);
  DuctRecord duct{};
  duct.type = 4711;
  for (int i = 0; i < 20; ++i) duct.para[i] = i + 0.5;
  // The record starts zeroed and the last byte is left alone, so the text stays terminated. The
  // work record keeps 50 of the 55 characters.
  std::memset(duct.paraname, 'A', sizeof(duct.paraname) - 1);  // 55 characters
  duct.bziidx = 0x1234;
  const uint64_t tail[4] = {1, 2, 3, 4};
  std::memcpy(duct.spare, tail, sizeof(tail));
  ASSERT_EQ(AddSubrecords(fitting, kKindDuct, {&duct}), 0);

  // Filling the record with a nonzero pattern first proves that loading clears it. Without this,
  // the zero route id checked below could simply be left over from the fixture's initial value.
  std::memset(&work_, 0x5a, sizeof(work_));
  ASSERT_EQ(LoadFittingWorkRecord(fitting, &work_), 0);
  EXPECT_EQ(work_.ductType, 4711);
  EXPECT_EQ(work_.param[0], 0.5);
  EXPECT_EQ(work_.param[19], 19.5);
  EXPECT_EQ(std::string(work_.partText), std::string(50, 'A'));
  EXPECT_EQ(work_.mainEntityId, 0x1234u);
  EXPECT_EQ(work_.tail[3], 4u);
  EXPECT_EQ(work_.routes[3].routeId, 0u);  // zeroed

  Index* bare = MakeLoose(kClassBranch);
  fittings_.push_back(bare);
  EXPECT_NE(LoadFittingWorkRecord(bare, &work_), 0);
  EXPECT_EQ(LoadFittingWorkRecord(nullptr, &work_), kFittingBadArgument);
}

// ---- Collection -------------------------------------------------------------------------------------

// The main route starts at the fitting (origin) and runs to -x; a route in
// line ends at the fitting from +x.
TEST_F(FittingRecordTest, StraightPairGoesToTheBranchSlotAndIsMeasuredAcrossTheMainNormal) {
  // The main route is 400 x 200 and the other 300 x 100, so swapping routes or swapping width and
  // height would show up in the port sizes.
  Index* fitting = Fitting(3);
  Index* main = ChainRoute({0, 0, 0}, {-1000, 0, 0}, fitting);
  Index* other = ChainRoute({1000, 0, 0}, {0, 0, 0}, nullptr, 300, 100);
  Link(fitting, kKindMkan, Id(main));
  Link(fitting, kKindEkan, Id(other));

  ASSERT_EQ(Collect(fitting), 0);
  EXPECT_EQ(work_.routes[0].routeId, Id(main));
  EXPECT_EQ(work_.routes[1].routeId, 0u);
  EXPECT_EQ(work_.routes[2].routeId, Id(other));
  ExpectNear(work_.routes[2].centreLine[1], {0, 0, 0}, "ends at the fitting");
  EXPECT_EQ(ValidateFittingRoutes(&work_), 0);  // pattern 336, kind 3

  ASSERT_EQ(PrepareFittingGeometry(&work_), 0);
  const RouteRecord& r0 = work_.routes[0];
  const RouteRecord& r2 = work_.routes[2];
  // A direction is the centre line's start minus its end, for every slot. The main route starts at
  // the fitting, giving (0,0,0) - (-1000,0,0), which is +x towards it. The other route ends there,
  // giving (1000,0,0) - (0,0,0), which is +x away from it.
  ExpectNear(r0.direction, {1, 0, 0}, "main points at the fitting");
  ExpectNear(r2.direction, {1, 0, 0}, "other points away");
  // Normal: the main's height line (+z): width lines run along y.
  EXPECT_EQ(r0.portWidth, 400);
  EXPECT_EQ(r0.portHeight, 200);
  EXPECT_EQ(r2.portWidth, 300);
  EXPECT_EQ(r2.portHeight, 100);
  ExpectNear(r2.ownAxis, {0, 1, 0}, "own width axis");
  ExpectNear(r2.refAxis, {0, 1, 0}, "main width axis");
  ExpectNear(r0.refAxis, {0, 0, 0}, "no axes on the main route of a pair");

  // Only the type changes while the routes stay as they are, so the refusal comes from the kind
  // and not from the geometry.
  work_.ductType = TypeOfKind(10);
  EXPECT_EQ(ValidateFittingRoutes(&work_), kFittingRoutesStraightPair);
}

// A branch slot must hold a route that ends at the fitting. The second pass supplies one that
// starts there, and both passes must give the same record, with a direction pointing away from the
// fitting.
TEST_F(FittingRecordTest, LoneEkanRouteIsTheBranchAndIsReversedWhenItStartsAtTheFitting) {
  for (const bool startsAtFitting : {false, true}) {
    SCOPED_TRACE(startsAtFitting);
    Index* fitting = Fitting(12);
    Index* route =
        startsAtFitting ? ChainRoute({0, 0, 0}, {0, 800, 0}, fitting) : ChainRoute({0, 800, 0}, {0, 0, 0}, nullptr);
    Link(fitting, kKindEkan, Id(route));
    ASSERT_EQ(Collect(fitting), 0);
    EXPECT_EQ(work_.routes[0].routeId, 0u);
    EXPECT_EQ(work_.routes[2].routeId, Id(route));
    ExpectNear(work_.routes[2].centreLine[0], {0, 800, 0}, "start away from the fitting");
    ExpectNear(work_.routes[2].line2[1], {0, 0, 0}, "axis reversed with it");
    EXPECT_EQ(ValidateFittingRoutes(&work_), 0);
    ASSERT_EQ(PrepareFittingGeometry(&work_), 0);
    ExpectNear(work_.routes[2].direction, {0, 1, 0}, "away from the fitting");
    ExpectNear(work_.routes[2].refAxis, work_.routes[2].widthLine.direction, "lone axes");
  }
}

// Without an `mkan` link the first `ekan` route moves to slot 0, where the rule is the opposite of
// that for a branch: the line must start at the fitting. Here the pass with startsAtFitting false
// is therefore the one that needs the reversal.
TEST_F(FittingRecordTest, FirstOfTwoEkanRoutesBecomesTheMainRoute) {
  for (const bool startsAtFitting : {false, true}) {
    SCOPED_TRACE(startsAtFitting);
    Index* fitting = Fitting(10);
    Index* first =
        startsAtFitting ? ChainRoute({0, 0, 0}, {-900, 0, 0}, fitting) : ChainRoute({-900, 0, 0}, {0, 0, 0}, nullptr);
    Index* second = ChainRoute({0, 700, 0}, {0, 0, 0}, nullptr, 300, 200, {1, 0, 0});
    Link(fitting, kKindEkan, Id(first));
    Link(fitting, kKindEkan, Id(second));
    ASSERT_EQ(Collect(fitting), 0);
    EXPECT_EQ(work_.routes[0].routeId, Id(first));
    ExpectNear(work_.routes[0].centreLine[0], {0, 0, 0}, "main starts at the fitting");
    ExpectNear(work_.routes[0].line2[0], {0, 0, 0}, "axis too");
    EXPECT_EQ(work_.routes[2].routeId, Id(second));
    EXPECT_EQ(ValidateFittingRoutes(&work_), 0);  // kind 10 takes an angled pair
  }
}

// Most fittings take one route in line with the main one and at most two branches. Kinds 14 and 18
// accept the same surplus input with status 0 and leave the extra route out of the slots.
TEST_F(FittingRecordTest, SurplusRoutesFailOrAreDroppedForBoxKinds) {
  struct Case {
    const char* name;
    std::vector<Point3d> ekanStarts;  // each ekan route runs from here to the fitting
    int kind;
    int32_t status;
  };
  const Case cases[] = {
      {"two in line", {{1000, 0, 0}, {2000, 0, 0}}, 3, kFittingSecondStraightRoute},
      {"two in line, box", {{1000, 0, 0}, {2000, 0, 0}}, 14, 0},
      {"three branches", {{0, 900, 0}, {0, -900, 0}, {0, 0, 900}}, 10, kFittingThirdBranchRoute},
      {"three branches, chamber", {{0, 900, 0}, {0, -900, 0}, {0, 0, 900}}, 18, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* fitting = Fitting(c.kind);
    Link(fitting, kKindMkan, Id(ChainRoute({0, 0, 0}, {-1000, 0, 0}, fitting)));
    std::vector<EntityId> ids;
    for (const Point3d& s : c.ekanStarts) {
      ids.push_back(Id(ChainRoute(s, {0, 0, 0}, nullptr)));
      Link(fitting, kKindEkan, ids.back());
    }
    EXPECT_EQ(Collect(fitting), c.status);
    // Only the last id is sure to be surplus when routes are taken in link order, so that is the
    // one looked for in all four slots.
    if (c.status == 0) {
      // The first ones keep their slots; the surplus is gone.
      for (const RouteRecord& r : work_.routes) EXPECT_NE(r.routeId, ids.back());
    }
  }
}

TEST_F(FittingRecordTest, RoutesOutsideTheChainAreLoadedOrRefused) {
  Index* fitting = Fitting(10);
  const EntityId main = StoredRoute({0, 0, 0}, {-1000, 0, 0}, fitting);
  const EntityId branch = StoredRoute({0, 800, 0}, {0, 0, 0}, nullptr);
  Link(fitting, kKindMkan, main);
  Link(fitting, kKindEkan, branch);
  ASSERT_EQ(Collect(fitting), 0);
  EXPECT_TRUE(InChain(main));
  EXPECT_TRUE(InChain(branch));
  EXPECT_EQ(work_.routes[0].routeId, main);
  EXPECT_EQ(work_.routes[2].routeId, branch);
  // Found in the chain the second time: nothing is loaded twice.
  int before = 0;
  // Counting the chain before and after catches a duplicate that the slot checks would miss, since
  // a second copy of a route would carry the same id.
  for (Index* e = chain_; e != nullptr; e = e->next) ++before;
  ASSERT_EQ(Collect(fitting), 0);
  int after = 0;
  for (Index* e = chain_; e != nullptr; e = e->next) ++after;
  EXPECT_EQ(after, before);
}

// A route without sizes does not stop the collection at once. The remaining links are still loaded
// into the chain, but the failure is returned at the end and none of the later routes gets a slot.
TEST_F(FittingRecordTest, StoredRouteWithoutSizesLeavesAPendingFailure) {
  {
    SCOPED_TRACE("main route");
    Index* fitting = Fitting(10);
    const EntityId main = StoredRoute({0, 0, 0}, {-1000, 0, 0}, fitting, false);
    const EntityId branch = StoredRoute({0, 800, 0}, {0, 0, 0}, nullptr);
    Link(fitting, kKindMkan, main);
    Link(fitting, kKindEkan, branch);
    EXPECT_EQ(Collect(fitting), kFittingMainRouteNoSizes);
    EXPECT_FALSE(InChain(main));   // freed again
    EXPECT_TRUE(InChain(branch));  // still loaded, but not placed
    EXPECT_EQ(work_.routes[2].routeId, 0u);
  }
  {
    SCOPED_TRACE("further route");
    Index* fitting = Fitting(10);
    Link(fitting, kKindMkan, Id(ChainRoute({0, 0, 0}, {-1000, 0, 0}, fitting)));
    const EntityId bad = StoredRoute({0, 800, 0}, {0, 0, 0}, nullptr, false);
    const EntityId later = StoredRoute({0, -800, 0}, {0, 0, 0}, nullptr);
    Link(fitting, kKindEkan, bad);
    Link(fitting, kKindEkan, later);
    EXPECT_EQ(Collect(fitting), kFittingRouteNoSizes);
    EXPECT_TRUE(InChain(later));
    EXPECT_EQ(work_.routes[2].routeId, 0u);
    EXPECT_EQ(work_.routes[3].routeId, 0u);
  }
  {
    SCOPED_TRACE("a link to nothing");
    Index* fitting = Fitting(10);
    // No entity has this id, so neither the chain nor the store can supply it. Only a nonzero
    // status is required, not a particular one.
    Link(fitting, kKindMkan, MakeEntityId(987654, 1, 1));
    EXPECT_NE(Collect(fitting), 0);
  }
}

// ---- Validation -------------------------------------------------------------------------------------

TEST_F(FittingRecordTest, ValidationPerPatternAndKind) {
  // A type without an entry keeps joint type 0, as the kind 8 tee in the table shows. That tee is
  // refused, while the same slots pass for kind 1 because of the value set here.
  SetDuctTypeJointType(TypeOfKind(1), 1);
  SetDuctTypeJointType(TypeOfKind(2), 1);
  // With this sub type, joint type 1 is not enough: the tee passes with round branches and is
  // refused with rectangular ones. Plain kind 2 in the same table takes rectangular branches.
  const int collarType = 5170;  // a kind-2 collar sub type
  SetDuctTypeKind(collarType, 2);
  SetDuctTypeJointType(collarType, 1);
  SetDuctTypeSubType(collarType, 517);
  const int anyPattern = 5555;  // joint type 5: anything goes
  SetDuctTypeKind(anyPattern, 4);
  SetDuctTypeJointType(anyPattern, 5);

  struct Case {
    const char* name;
    std::vector<int> slots;
    int ductType;
    int branchMaterial;
    int32_t status;
  };
  const int rect = kRectMaterial;
  const int round = kRoundMaterial;
  // The refusal code names the pattern found, not the kind: one route, an angled pair, a branch
  // pair or no known pattern. Kind 1 with slots 0, 2 and 3 therefore gives the angled code,
  // although three routes are present.
  const Case cases[] = {
      {"main alone, hopper", {0}, TypeOfKind(3), rect, 0},
      {"branch alone, VAV", {2}, TypeOfKind(16), rect, 0},
      {"main alone, elbow", {0}, TypeOfKind(10), rect, kFittingRoutesSingle},
      {"angled pair, silencer elbow", {0, 2}, TypeOfKind(11), rect, 0},
      {"angled pair, damper", {0, 2}, TypeOfKind(4), rect, kFittingRoutesAngled},
      {"main and two branches, elbow", {0, 2, 3}, TypeOfKind(10), rect, 0},
      {"main and two branches, kind 1", {0, 2, 3}, TypeOfKind(1), rect, kFittingRoutesAngled},
      {"tee, joint type 1", {0, 1, 2}, TypeOfKind(1), rect, 0},
      {"tee, joint type 0", {0, 1, 2}, TypeOfKind(8), rect, kFittingRoutesBranchPair},
      {"collar tee, round branch", {0, 1, 2}, collarType, round, 0},
      {"collar tee, rectangular branch", {0, 1, 2}, collarType, rect, kFittingRoutesBranchPair},
      {"collar cross, round branches", {0, 1, 2, 3}, collarType, round, 0},
      {"cross, joint type 1", {0, 1, 2, 3}, TypeOfKind(2), rect, 0},
      {"no route", {}, TypeOfKind(3), rect, kFittingRoutesPattern},
      {"two branches only", {2, 3}, TypeOfKind(10), rect, kFittingRoutesPattern},
      {"joint type 5, no route", {}, anyPattern, rect, 0},
  };
  // Slot directions: main along x, straight-on along x, branches y and -y.
  const Point3d ends[4] = {{-1000, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {0, -1000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FittingWorkRecord work{};
    work.ductType = c.ductType;
    for (int slot : c.slots) {
      RouteRecord& r = work.routes[slot];
      r.routeId = 100 + slot;
      r.material = slot >= 2 ? c.branchMaterial : rect;
      // These records skip the collection, so the lines must be laid out as it would leave them:
      // slot 0 starts at the fitting and the others end there. Otherwise the directions would be
      // turned round and the angles wrong.
      r.centreLine[0] = slot == 0 ? Point3d{0, 0, 0} : ends[slot];
      r.centreLine[1] = slot == 0 ? ends[slot] : Point3d{0, 0, 0};
    }
    EXPECT_EQ(ValidateFittingRoutes(&work), c.status);
  }
}

TEST_F(FittingRecordTest, PairAtTheStraightLimitCountsAsStraight) {
  // The limit is 0.1 degrees, about 0.001745 radians. The cases stay just inside and just outside
  // it, because rounding in the sine and cosine would make a test exactly on the limit unreliable.
  const double limit = 0.1 * 3.141592654 / 180.0;
  struct Case {
    double radians;
    int32_t hopperStatus;  // kind 3 takes only the straight pair
  };
  const Case cases[] = {{0.0, 0}, {limit * 0.999, 0}, {limit * 1.01, kFittingRoutesAngled}};
  for (const Case& c : cases) {
    FittingWorkRecord work{};
    work.ductType = TypeOfKind(3);
    work.routes[0].routeId = 1;
    work.routes[0].centreLine[1] = {-1000, 0, 0};
    work.routes[2].routeId = 2;
    // The main direction is +x and this route's direction is turned from it by the given angle. On
    // a length of 1000 the limit is a sideways offset of only about 1.75.
    work.routes[2].centreLine[0] = {1000 * std::cos(c.radians), 1000 * std::sin(c.radians), 0};
    EXPECT_EQ(ValidateFittingRoutes(&work), c.hopperStatus) << c.radians;
  }
  // The main centre line has both ends at the origin, so it has no direction and no angle can be
  // formed. This must give its own status and not count as straight or angled.
  FittingWorkRecord degenerate{};
  degenerate.ductType = TypeOfKind(3);
  degenerate.routes[0].routeId = 1;
  degenerate.routes[2].routeId = 2;
  degenerate.routes[2].centreLine[0] = {1000, 0, 0};
  EXPECT_EQ(ValidateFittingRoutes(&degenerate), kFittingDegenerateAngle);
}

// ---- Port measurement -----------------------------------------------------------------------------

// An elbow in plan: the main duct (400 x 200, coming along +x) turns into
// a branch (300 x 200) leaving along +y whose first cross line is the
// vertical one.
TEST_F(FittingRecordTest, ElbowPortsAreMeasuredInTheFittingPlane) {
  Index* fitting = Fitting(10);
  Index* main = ChainRoute({0, 0, 0}, {-1000, 0, 0}, fitting);
  // The first cross line runs along z with length 200 and the second along x with length 300.
  // Taking the first line as the width, as suits the main route, would report 200 x 300 for this
  // branch.
  Index* branch = ChainRoute({0, 800, 0}, {0, 0, 0}, nullptr, 200, 300, {0, 0, 1}, {1, 0, 0});
  Link(fitting, kKindMkan, Id(main));
  Link(fitting, kKindEkan, Id(branch));
  ASSERT_EQ(Collect(fitting), 0);
  ASSERT_EQ(PrepareFittingGeometry(&work_), 0);
  const RouteRecord& r0 = work_.routes[0];
  const RouteRecord& r2 = work_.routes[2];
  EXPECT_EQ(r0.portWidth, 400);
  EXPECT_EQ(r0.portHeight, 200);
  ExpectNear(r0.widthLine.direction, {0, 1, 0}, "main width");
  EXPECT_EQ(r2.portWidth, 300);  // the second cross line lies in the plane
  EXPECT_EQ(r2.portHeight, 200);
  ExpectNear(r2.widthLine.start, {150, 800, 0}, "branch width line start");
  ExpectNear(r2.widthLine.direction, {1, 0, 0}, "branch width");
  // The width line points along +x, the same way as the main direction, so the own axis is its
  // negative. widthLine.direction itself keeps its sign, as the check above shows.
  ExpectNear(r2.ownAxis, {-1, 0, 0}, "own axis turned away from the main direction");
  ExpectNear(r2.refAxis, {0, 1, 0}, "main width axis towards the branch");
}

TEST_F(FittingRecordTest, PortSizesRoundHalvesAwayFromZero) {
  Index* fitting = Fitting(12);
  // 400.5 is held exactly in binary, so it is a true half: rounding to even would give 400 where
  // 401 is expected. 199.4 shows that values below a half still go down.
  Index* main = ChainRoute({0, 0, 0}, {-1000, 0, 0}, fitting, 400.5, 199.4);
  Link(fitting, kKindMkan, Id(main));
  ASSERT_EQ(Collect(fitting), 0);
  ASSERT_EQ(PrepareFittingGeometry(&work_), 0);
  EXPECT_EQ(work_.routes[0].portWidth, 401);
  EXPECT_EQ(work_.routes[0].portHeight, 199);
}

// The two failures have different codes. A centre line without length gives -1, while a cross line
// without length gives the degenerate-angle status. Each record has just one of the two defects.
TEST_F(FittingRecordTest, DegenerateRoutesFailTheMeasurement) {
  {
    SCOPED_TRACE("zero-length centre line");
    FittingWorkRecord work{};
    work.routes[0].routeId = 1;
    work.routes[0].sizeLineA[0] = {0, 1, 0};
    work.routes[0].sizeLineB[0] = {0, 0, 1};
    EXPECT_EQ(PrepareFittingGeometry(&work), -1);
  }
  {
    SCOPED_TRACE("missing cross lines");
    FittingWorkRecord work{};
    work.routes[0].routeId = 1;
    work.routes[0].centreLine[1] = {-1000, 0, 0};
    work.routes[0].sizeLineB[0] = {0, 0, 1};
    EXPECT_EQ(PrepareFittingGeometry(&work), kFittingDegenerateAngle);
  }
}

TEST_F(FittingRecordTest, SelectPortCrossLinesPrefersTheFirstLineOnATie) {
  RouteRecord route{};
  // The unset ends stay at the origin, so line A has direction (0, 1, 0) and line B (-1, 0, 0).
  // Against the normal +z both dot products are 0, a tie. Against +y they are 1 and 0, which makes
  // B the width.
  route.sizeLineA[0] = {0, 2, 0};
  route.sizeLineB[1] = {3, 0, 0};
  RouteCrossLine width{};
  RouteCrossLine height{};
  ASSERT_EQ(SelectPortCrossLines({0, 0, 1}, route, &width, &height), 0);  // both square to it
  ExpectNear(width.start, route.sizeLineA[0], "tie: first line is the width");
  ExpectNear(width.direction, {0, 1, 0}, "unit(start - end)");
  ExpectNear(height.direction, {-1, 0, 0}, "unit(start - end)");
  ASSERT_EQ(SelectPortCrossLines({0, 1, 0}, route, &width, &height), 0);
  ExpectNear(width.end, route.sizeLineB[1], "the line square to the normal is the width");
  ExpectNear(height.start, route.sizeLineA[0], "the line along it is the height");
}

// Two branches leaving to +y and -y from a main duct along +x: whichever
// order the links give, the measured record holds them in one turning
// order, the tail values following.
TEST_F(FittingRecordTest, BranchesAreOrderedWhicheverWayTheyComeIn) {
  std::vector<double> firstBranch;  // the y of its direction
  for (const bool plusYFirst : {true, false}) {
    SCOPED_TRACE(plusYFirst);
    Index* fitting = Fitting(10);
    Link(fitting, kKindMkan, Id(ChainRoute({0, 0, 0}, {-1000, 0, 0}, fitting)));
    Index* plusY = ChainRoute({0, 800, 0}, {0, 0, 0}, nullptr, 300, 200, {1, 0, 0});
    Index* minusY = ChainRoute({0, -800, 0}, {0, 0, 0}, nullptr, 300, 200, {1, 0, 0});
    Link(fitting, kKindEkan, Id(plusYFirst ? plusY : minusY));
    Link(fitting, kKindEkan, Id(plusYFirst ? minusY : plusY));
    ASSERT_EQ(Collect(fitting), 0);
    // Each tail value is marked with the id of the route in its slot. If the measurement swaps the
    // branches without their tail values, the comparison below fails in one of the two passes.
    work_.tail[2] = work_.routes[2].routeId;
    work_.tail[3] = work_.routes[3].routeId;
    ASSERT_EQ(ValidateFittingRoutes(&work_), 0);
    ASSERT_EQ(PrepareFittingGeometry(&work_), 0);
    firstBranch.push_back(work_.routes[2].direction.y);
    EXPECT_EQ(work_.tail[2], work_.routes[2].routeId);
    EXPECT_EQ(work_.tail[3], work_.routes[3].routeId);
    for (int slot : {2, 3}) {
      // Own axes turned away from the main direction (+x).
      EXPECT_LE(work_.routes[slot].ownAxis.x, 0.0);
    }
  }
  EXPECT_EQ(firstBranch[0], firstBranch[1]);
  // Seen from above, the main route (towards the fitting, +x) turns left
  // into the first branch: that one leaves along -y.
  EXPECT_EQ(firstBranch[0], -1.0);
}

// ---- Transform ------------------------------------------------------------------------------------

TEST_F(FittingRecordTest, TransformTurnsPresentSlotsAndKeepsDirectionsUnmoved) {
  FittingWorkRecord work{};
  for (int slot : {0, 2}) {
    RouteRecord& r = work.routes[slot];
    r.routeId = 10 + slot;
    r.centreLine[0] = {1, 0, 0};
    r.sizeLineB[1] = {0, 2, 0};
    r.direction = {1, 0, 0};
    r.widthLine.direction = {0, 1, 0};
    r.refAxis = {1, 0, 0};
    r.ownAxis = {0, 0, 1};
    r.portWidth = 300;
  }
  work.routes[1].centreLine[0] = {5, 5, 5};  // an empty slot stays as it is
  // A quarter turn (a row vector times MatrixRotateZ(a) turns by -a) and a
  // shift along z.
  Matrix4d m;
  MatrixRotateZ(-kHalfPi, &m);
  // Points are row vectors, so the shift sits in the fourth row. The point (1, 0, 0) turns to (0,
  // 1, 0) and then moves to (0, 1, 7), while a direction takes the turn but not the 7.
  m.m[3][2] = 7.0;
  ASSERT_EQ(TransformFittingRoutes(&work, m), 0);
  const RouteRecord& r0 = work.routes[0];
  const RouteRecord& r2 = work.routes[2];
  ExpectNear(r0.centreLine[0], {0, 1, 7}, "points move");
  ExpectNear(r0.sizeLineB[1], {-2, 0, 7}, "cross line points move");
  ExpectNear(r0.direction, {0, 1, 0}, "directions only turn");
  ExpectNear(r0.widthLine.direction, {-1, 0, 0}, "width direction");
  ExpectNear(r0.refAxis, {1, 0, 0}, "main slot axes untouched");
  ExpectNear(r2.refAxis, {0, 1, 0}, "branch axes turn");
  ExpectNear(r2.ownAxis, {0, 0, 1}, "about z");
  EXPECT_EQ(r2.portWidth, 300);
  ExpectNear(work.routes[1].centreLine[0], {5, 5, 5}, "empty slot");
}

// ---- Builder choice -------------------------------------------------------------------------------

TEST_F(FittingRecordTest, BuilderChoiceGivesAClearStatusWhereNoBuilderIs) {
  const int sub519 = 2519;
  SetDuctTypeKind(sub519, 2);
  SetDuctTypeSubType(sub519, 519);
  // A sub type of kind 2 that no row of the table names: built as nothing.
  const int sub520 = 2520;
  SetDuctTypeKind(sub520, 2);
  SetDuctTypeSubType(sub520, 520);
  struct Case {
    const char* name;
    int ductType;
    int singleLine;
    int32_t status;
  };
  // Two outcomes are kept apart: a kind with no entry fails with a code that depends on the form
  // asked for, whereas a known kind whose sub type has no solid succeeds with an empty result.
  const Case cases[] = {
      {"kind 15", TypeOfKind(15), 0, kFittingNoSolidKind},
      {"kind 15, single-line", TypeOfKind(15), 1, kFittingNoSingleLineKind},
      {"unknown type", 99999, 0, kFittingNoSolidKind},
      {"unknown type, single-line", 99999, 2, kFittingNoSingleLineKind},
      {"kind 2, sub type 519: no solid", sub519, 0, 0},
      {"kind 2, sub type 520: no solid", sub520, 0, 0},
      {"kind 11 without a known sub type", TypeOfKind(11), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* fitting = Fitting(4, c.singleLine);
    FittingWorkRecord work{};
    work.ductType = c.ductType;
    // The pointer starts as a nonnull dummy that is never dereferenced, so the null check below
    // proves that the call clears it on success and failure alike.
    Index* out = reinterpret_cast<Index*>(&work);  // cleared before anything else
    EXPECT_EQ(RunFittingBuilder(fitting, &chain_, &work, &out), c.status);
    EXPECT_EQ(out, nullptr);
  }

  // A registered kind reaches its builder: a flange stop without a route
  // fails in the builder, and nothing is handed back.
  {
    Index* stop = Fitting(12);
    FittingWorkRecord work{};
    work.ductType = TypeOfKind(12);
    ASSERT_NE(FindFittingBuilder(&work, kFittingSolidForm), nullptr);
    // Its single-line symbol is drawn by the builder of the in-line fittings.
    const FittingBuilderEntry* symbol = FindFittingBuilder(&work, kFittingSingleLineForm);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->build, &BuildAltDuctOther);
    Index* out = nullptr;
    // The exact code belongs to the builder and is left open. Ruling out kFittingNoBuilder shows
    // that the failure came from a builder that was found and run.
    const int32_t status = RunFittingBuilder(stop, &chain_, &work, &out);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, kFittingNoBuilder);
    EXPECT_EQ(out, nullptr);
  }

  // Boxes drawn single-line are built as solids without their length.
  Index* box = Fitting(14, 1);
  // The fitting asks for single-line form, yet the solid entry is the one looked up for kind 14.
  // The length in param[7] must be zeroed in the caller's record, whatever the builder then
  // returns.
  FittingWorkRecord work{};
  work.ductType = TypeOfKind(14);
  work.param[7] = 600;
  Index* out = nullptr;
  const int32_t status = RunFittingBuilder(box, &chain_, &work, &out);
  EXPECT_EQ(work.param[7], 0.0);
  // The status is checked only when no solid builder is found for this kind. With one present, the
  // result depends on that builder, and this record has no routes to give it.
  if (FindFittingBuilder(&work, kFittingSolidForm) == nullptr) {
    EXPECT_EQ(status, kFittingNoBuilder);
  }
  // A chain handed back belongs to the caller and is separate from chain_, so TearDown would not
  // free it.
  FreeEntityChain(out);

  // A fitting without `jktype` cannot tell its form.
  Index* bare = MakeLoose(kClassBranch);
  fittings_.push_back(bare);
  EXPECT_NE(RunFittingBuilder(bare, &chain_, &work, &out), 0);
  EXPECT_EQ(RunFittingBuilder(box, &chain_, &work, nullptr), kFittingBadArgument);
}

}  // namespace
