// The branch type selection of duct fittings: the branch situation of a
// junction's routes (tees with small and big branches, straight reducers,
// single routes), the type and parameters written from the defaults and
// the settings, the fitting types that are kept, and round ducts.
#include "solids/fittings/branch_type.h"

#include <gtest/gtest.h>

#include <vector>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

using drawingtest::DrawingFixture;

constexpr int kRectPart = 501;   // a rectangular duct fitting part
constexpr int kRoundPart = 502;  // a round duct fitting part
constexpr int kPipePart = 503;
constexpr int kRectMaterial = 101;
constexpr int kRoundMaterial = 106;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

class BranchTypeTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    SetMaterialClass(kRectPart, 0, 0x100);
    SetMaterialClass(kRoundPart, 0, 0x1000);
    SetMaterialClass(kPipePart, 0, 0x2);
    SetKanzaiFlags(kRoundMaterial, kKanzaiDuctMaru);
    SetKanzaiFlags(kRectMaterial, kKanzaiDuctKaku);
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
    fitting_ = Loose(kClassBranch);
    SetPart(kRectPart);
  }
  void TearDown() override {
    FreeEntityChain(chain_);
    for (Index* e : loose_) FreeEntity(e);
    DrawingFixture::TearDown();
  }

  Index* Loose(int classNo) {
    Index* e = AllocEntity();
    e->flags = 1u << 30 | 1u << 24;
    e->layer = 1;
    e->classNo = static_cast<uint16_t>(classNo);
    EXPECT_EQ(AssignEntityNumbers(e), 0);
    loose_.push_back(e);
    return e;
  }

  void SetPart(int part) {
    JktypeRecord jktype{};
    jktype.dat[jktype_field::kPartCode] = part;
    ASSERT_EQ(SetSubrecords(fitting_, kKindJktype, {&jktype}), 0);
  }

  // A route in the conversion chain with its first and second line from a
  // to b, its sizes, airflow and material; named by the fitting's `mkan`
  // (main) or next `ekan`.
  Index* AddRoute(bool main, const Point3d& a, const Point3d& b, double w, double h, double airflow,
                  int material = kRectMaterial) {
    Index* route = AllocEntity();
    route->flags = 1u << 30 | 1u << 24;
    route->layer = 1;
    route->classNo = kClassRoute;
    EXPECT_EQ(AssignEntityNumbers(route), 0);
    PLine line{};
    PointToArray(a, line.s);
    PointToArray(b, line.e);
    EXPECT_EQ(AddSubrecords(route, kKindPline, {&line, &line}), 0);
    KsizehiRecord sizes{};
    sizes.ksize[0] = w;
    sizes.ksize[1] = h;
    EXPECT_EQ(AddSubrecords(route, kKindKsizehi, {&sizes}), 0);
    DfuuryouRecord flow{};
    flow.fuuryou = airflow;
    EXPECT_EQ(AddSubrecords(route, kKindDfuuryou, {&flow}), 0);
    JktypeRecord jktype{};
    jktype.dat[jktype_field::kMaterial] = material;
    EXPECT_EQ(AddSubrecords(route, kKindJktype, {&jktype}), 0);
    MkanRecord link{};
    link.kanidx = EntityIdOf(*route);
    EXPECT_EQ(AddSubrecords(fitting_, main ? kKindMkan : kKindEkan, {&link}), 0);
    LinkEntityChain(&chain_, route);
    return route;
  }

  // A tee at the origin: the main route from the fitting back to -x, the
  // straight-on route on to +x, a branch to +y.
  void MakeTee(double mainFlow, double branchFlow, int branchMaterial) {
    AddRoute(true, P(0, 0, 0), P(-1000, 0, 0), 800, 400, mainFlow);
    AddRoute(false, P(1000, 0, 0), P(0, 0, 0), 600, 400, mainFlow - branchFlow);
    AddRoute(false, P(0, 1000, 0), P(0, 0, 0), 200, 200, branchFlow, branchMaterial);
  }

  bool Written(DuctRecord* duct) const { return GetSubrecord(fitting_, kKindDuct, 1, duct) == 0; }

  Index* fitting_ = nullptr;
  Index* chain_ = nullptr;
  std::vector<Index*> loose_;
  TempFolder temp_;
};

// ---- Situations ----------------------------------------------------------------------------------------

TEST_F(BranchTypeTest, SituationsOfTees) {
  // Branch airflow against a main airflow of 1000 (0: none), and whether
  // the branch is round.
  const struct {
    double mainFlow, branchFlow;
    int branchMaterial;
    int situation;
  } cases[] = {
      {1000, 200, kRoundMaterial, kBranchSmallRound},  // 20 %, round
      {1000, 250, kRectMaterial, kBranchSmallOther},   // 25 % still small
      {1000, 260, kRoundMaterial, 7},                  // big
      {0, 0, kRoundMaterial, 7},                       // no main airflow: big
  };
  for (const auto& c : cases) {
    FreeEntityChain(chain_);
    chain_ = nullptr;
    DeleteSubrecordsOfKind(fitting_, kKindMkan);
    DeleteSubrecordsOfKind(fitting_, kKindEkan);
    MakeTee(c.mainFlow, c.branchFlow, c.branchMaterial);
    int situation = -1;
    ASSERT_EQ(ClassifyBranchSituation(fitting_, chain_, &situation), 0);
    EXPECT_EQ(situation, c.situation) << c.mainFlow << " " << c.branchFlow;
  }
}

TEST_F(BranchTypeTest, SituationsOfStraightRunsAndSingleRoutes) {
  int situation = -1;
  // A straight pair touching the main line's start: equal or other sizes.
  AddRoute(true, P(0, 0, 0), P(-1000, 0, 0), 800, 400, 0);
  Index* straight = AddRoute(false, P(1000, 0, 0), P(0, 0, 0), 800, 400, 0);
  ASSERT_EQ(ClassifyBranchSituation(fitting_, chain_, &situation), 0);
  EXPECT_EQ(situation, kBranchStraightEqual);
  KsizehiRecord sizes{};
  sizes.ksize[0] = 600;
  sizes.ksize[1] = 400;
  ASSERT_EQ(SetSubrecords(straight, kKindKsizehi, {&sizes}), 0);
  ASSERT_EQ(ClassifyBranchSituation(fitting_, chain_, &situation), 0);
  EXPECT_EQ(situation, kBranchStraightReducing);

  // Two routes at an angle without an `mkan`: the first `ekan` is the main
  // route; one `ekan` alone is a further route.
  FreeEntityChain(chain_);
  chain_ = nullptr;
  DeleteSubrecordsOfKind(fitting_, kKindMkan);
  DeleteSubrecordsOfKind(fitting_, kKindEkan);
  AddRoute(false, P(0, 0, 0), P(-1000, 0, 0), 800, 400, 0);
  ASSERT_EQ(ClassifyBranchSituation(fitting_, chain_, &situation), 0);
  EXPECT_EQ(situation, kBranchFirstRouteBit);
  AddRoute(false, P(0, 1000, 0), P(0, 0, 0), 800, 400, 0);
  ASSERT_EQ(ClassifyBranchSituation(fitting_, chain_, &situation), 0);
  EXPECT_EQ(situation, kBranchMainBit | kBranchFirstRouteBit);
}

TEST_F(BranchTypeTest, ARouteThatCannotBeFoundEndsTheClassification) {
  AddRoute(true, P(0, 0, 0), P(-1000, 0, 0), 800, 400, 0);
  MkanRecord missing{};
  missing.kanidx = EntityIdOf(*fitting_) + 1000;
  ASSERT_EQ(AddSubrecords(fitting_, kKindEkan, {&missing}), 0);
  int situation = -1;
  EXPECT_NE(ClassifyBranchSituation(fitting_, chain_, &situation), 0);
  EXPECT_EQ(situation, kBranchMainBit);  // what was found so far
  // The selection then writes nothing.
  EXPECT_NE(SelectBranchDuctType(1, fitting_, chain_), 0);
  DuctRecord duct{};
  EXPECT_FALSE(Written(&duct));
}

// ---- Selection ----------------------------------------------------------------------------------------

TEST_F(BranchTypeTest, TeeWithASmallRoundBranchGetsTheFitInCollar) {
  MakeTee(1000, 200, kRoundMaterial);
  ASSERT_EQ(SelectBranchDuctType(0, fitting_, chain_), 0);
  DuctRecord duct{};
  ASSERT_TRUE(Written(&duct));
  EXPECT_EQ(duct.type, MakeDuctType(1, 2, 517));
  EXPECT_EQ(GetDuctType_Kind(duct.type), 2);
  EXPECT_EQ(GetDuctType_SubType(duct.type), 517);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(duct.para[i], 0.0) << i;
}

TEST_F(BranchTypeTest, TeeWithoutMainAirflowGetsTheTakeOffOfKey03) {
  MakeTee(0, 0, kRoundMaterial);
  ASSERT_EQ(SelectBranchDuctType(0, fitting_, chain_), 0);
  DuctRecord duct{};
  ASSERT_TRUE(Written(&duct));
  EXPECT_EQ(duct.type, MakeDuctType(1, 2, 516));
  EXPECT_EQ(duct.para[0], 150.0);
  EXPECT_EQ(duct.para[1], 100.0);
  EXPECT_EQ(duct.para[2], 0.0);

  // The settings of key 03 choose the type and its parameters.
  SetIniInt("DuctBunkiType03", MakeDuctType(1, 2, 514));
  SetIniDouble("DuctBunkiPara0300", 250.0);
  SetIniDouble("DuctBunkiPara0308", 8.0);
  SetIniInt("DKugirikigou", 3);
  ASSERT_EQ(DeleteSubrecordsOfKind(fitting_, kKindDuct), 0);
  ASSERT_EQ(SelectBranchDuctType(0, fitting_, chain_), 0);
  ASSERT_TRUE(Written(&duct));
  EXPECT_EQ(duct.type, MakeDuctType(1, 2, 514));
  EXPECT_EQ(duct.para[0], 250.0);
  EXPECT_EQ(duct.para[1], 100.0);
  EXPECT_EQ(duct.para[8], 8.0);
  EXPECT_EQ(duct.para[9], 3.0);
}

TEST_F(BranchTypeTest, TypesThatStayAsTheyAre) {
  MakeTee(0, 0, kRoundMaterial);  // situation 7
  // A branch fitting already chosen keeps its type and parameters; the
  // new subrecord keeps the entity id of the old one.
  DuctRecord old{};
  old.type = MakeDuctType(1, 2, 515);
  old.para[0] = 42.0;
  ASSERT_EQ(AddSubrecords(fitting_, kKindDuct, {&old}), 0);
  ASSERT_EQ(SelectBranchDuctType(0, fitting_, chain_), 0);
  DuctRecord duct{};
  ASSERT_TRUE(Written(&duct));
  EXPECT_EQ(duct.type, old.type);
  EXPECT_EQ(duct.para[0], 42.0);

  // An elbow there is replaced, its entity id kept.
  old.type = MakeDuctType(3, 10, 2561);
  old.bziidx = 777;
  ASSERT_EQ(SetSubrecords(fitting_, kKindDuct, {&old}), 0);
  ASSERT_EQ(SelectBranchDuctType(0, fitting_, chain_), 0);
  ASSERT_TRUE(Written(&duct));
  EXPECT_EQ(duct.type, MakeDuctType(1, 2, 516));
  EXPECT_EQ(duct.bziidx, 777u);

  // A setting that gives no type leaves the fitting alone.
  SetIniInt("DuctBunkiType03", 0);
  old.type = MakeDuctType(3, 10, 2561);
  ASSERT_EQ(SetSubrecords(fitting_, kKindDuct, {&old}), 0);
  ASSERT_EQ(SelectBranchDuctType(0, fitting_, chain_), 0);
  ASSERT_TRUE(Written(&duct));
  EXPECT_EQ(duct.type, old.type);
}

TEST_F(BranchTypeTest, ModeZeroNeverMakesAFlangeStop) {
  AddRoute(true, P(0, 0, 0), P(-1000, 0, 0), 800, 400, 0);  // situation 1
  DuctRecord duct{};
  ASSERT_EQ(SelectBranchDuctType(0, fitting_, chain_), 0);
  EXPECT_FALSE(Written(&duct));
  // The junction resolution's other modes make one (keys 06 / 07).
  ASSERT_EQ(SelectBranchDuctType(1, fitting_, chain_), 0);
  ASSERT_TRUE(Written(&duct));
  EXPECT_EQ(duct.type, MakeDuctType(4, 12, 0));
  SetIniInt("DuctBunkiType07", 0);
  ASSERT_EQ(DeleteSubrecordsOfKind(fitting_, kKindDuct), 0);
  ASSERT_EQ(SelectBranchDuctType(2, fitting_, chain_), 0);
  EXPECT_FALSE(Written(&duct));
  ASSERT_EQ(SelectBranchDuctType(1, fitting_, chain_), 0);
  EXPECT_TRUE(Written(&duct));
}

TEST_F(BranchTypeTest, StraightReducerBecomesAHopperOfTheSettingsLength) {
  AddRoute(true, P(0, 0, 0), P(-1000, 0, 0), 800, 400, 0);
  AddRoute(false, P(300, 0, 0), P(0, 0, 0), 600, 400, 0);  // situation 35, 300 long
  ASSERT_EQ(SelectBranchDuctType(0, fitting_, chain_), 0);
  DuctRecord duct{};
  ASSERT_TRUE(Written(&duct));
  EXPECT_EQ(duct.type, MakeDuctType(2, 3, 0));
  EXPECT_EQ(duct.para[0], 500.0);
  EXPECT_EQ(duct.para[8], 0.0);

  // A hopper chosen by the settings (kind 15) whose branch line is shorter
  // than "HopperL" keeps the old length.
  SetIniInt("DuctBunkiType05", MakeDuctType(2, 15, 0));
  SetIniDouble("HopperL", 400.0);
  DuctRecord old{};
  old.para[0] = 123.0;
  ASSERT_EQ(SetSubrecords(fitting_, kKindDuct, {&old}), 0);
  ASSERT_EQ(SelectBranchDuctType(0, fitting_, chain_), 0);
  ASSERT_TRUE(Written(&duct));
  EXPECT_EQ(duct.type, MakeDuctType(2, 3, 0));
  EXPECT_EQ(duct.para[0], 123.0);
  SetIniDouble("HopperL", 250.0);
  ASSERT_EQ(SetSubrecords(fitting_, kKindDuct, {&old}), 0);  // the hopper would now be kept
  ASSERT_EQ(SelectBranchDuctType(0, fitting_, chain_), 0);
  ASSERT_TRUE(Written(&duct));
  EXPECT_EQ(duct.para[0], 250.0);

  // An elbow there is replaced and marked in param[8], parameters 0..7
  // read from the settings.
  SetIniInt("DuctBunkiType05", MakeDuctType(2, 3, 0));
  SetIniDouble("DuctBunkiPara0508", 9.0);
  old.type = MakeDuctType(3, 10, 2561);
  ASSERT_EQ(SetSubrecords(fitting_, kKindDuct, {&old}), 0);
  ASSERT_EQ(SelectBranchDuctType(0, fitting_, chain_), 0);
  ASSERT_TRUE(Written(&duct));
  EXPECT_EQ(duct.type, MakeDuctType(2, 3, 0));
  EXPECT_EQ(duct.para[8], 1.0);
}

TEST_F(BranchTypeTest, AStraightRunBetweenMatchingElbowsKeepsItsFitting) {
  // Two ekan routes in line, apart (situation 3), each leading to an elbow
  // of the chain; their cross lines point the same way.
  Index* routes[2] = {AddRoute(false, P(0, 0, 0), P(-1000, 0, 0), 800, 400, 0),
                      AddRoute(false, P(1000, 0, 0), P(200, 0, 0), 800, 400, 0)};
  Index* elbows[2];
  for (int n = 0; n < 2; ++n) {
    elbows[n] = AllocEntity();
    elbows[n]->flags = 1u << 30 | 1u << 24;
    elbows[n]->layer = 1;
    elbows[n]->classNo = kClassBranch;
    ASSERT_EQ(AssignEntityNumbers(elbows[n]), 0);
    DuctRecord duct{};
    duct.type = MakeDuctType(3, 10, 2561);
    ASSERT_EQ(AddSubrecords(elbows[n], kKindDuct, {&duct}), 0);
    LinkEntityChain(&chain_, elbows[n]);
    BidxRecord bidx{};
    bidx.ino[2] = EntityIdOf(*elbows[n]);
    bidx.ino[3] = EntityIdOf(*fitting_);
    ASSERT_EQ(AddSubrecords(routes[n], kKindBidx, {&bidx}), 0);
    PLine width{}, height{};
    PointToArray(P(0, -400, 0), width.s);
    PointToArray(P(0, 400, 0), width.e);
    PointToArray(P(0, 0, -200), height.s);
    PointToArray(P(0, 0, 200), height.e);
    ASSERT_EQ(AddSubrecords(routes[n], kKindPline, {&width, &height}), 0);
  }
  int situation = 0;
  ASSERT_EQ(ClassifyBranchSituation(fitting_, chain_, &situation), 0);
  ASSERT_EQ(situation, 3);
  EXPECT_EQ(IsBetweenMatchingElbows(fitting_, chain_), 1);
  DuctRecord duct{};
  ASSERT_EQ(SelectBranchDuctType(0, fitting_, chain_), 0);
  EXPECT_FALSE(Written(&duct));

  // One route's width line turned the other way: a hopper goes in.
  PLine turned{};
  PointToArray(P(0, 400, 0), turned.s);
  PointToArray(P(0, -400, 0), turned.e);
  ASSERT_EQ(ReplaceSubrecord(routes[1], kKindPline, 3, &turned), 0);
  EXPECT_EQ(IsBetweenMatchingElbows(fitting_, chain_), 0);
  ASSERT_EQ(SelectBranchDuctType(0, fitting_, chain_), 0);
  ASSERT_TRUE(Written(&duct));
  EXPECT_EQ(duct.type, MakeDuctType(2, 3, 0));
  // So does a far fitting that is no elbow.
  PLine straightAgain{};
  PointToArray(P(0, -400, 0), straightAgain.s);
  PointToArray(P(0, 400, 0), straightAgain.e);
  ASSERT_EQ(ReplaceSubrecord(routes[1], kKindPline, 3, &straightAgain), 0);
  ASSERT_EQ(IsBetweenMatchingElbows(fitting_, chain_), 1);
  DuctRecord hopper{};
  hopper.type = MakeDuctType(2, 3, 0);
  ASSERT_EQ(SetSubrecords(elbows[0], kKindDuct, {&hopper}), 0);
  EXPECT_EQ(IsBetweenMatchingElbows(fitting_, chain_), 0);
}

TEST_F(BranchTypeTest, RoundAndPipeFittings) {
  // A round duct junction of a main route and one branch is left alone.
  SetPart(kRoundPart);
  AddRoute(true, P(0, 0, 0), P(-1000, 0, 0), 300, 300, 0, kRoundMaterial);
  AddRoute(false, P(0, 1000, 0), P(0, 0, 0), 300, 300, 0, kRoundMaterial);
  DuctRecord duct{};
  ASSERT_EQ(SelectBranchDuctType(1, fitting_, chain_), 0);
  EXPECT_FALSE(Written(&duct));
  // A rectangular one becomes an elbow.
  SetPart(kRectPart);
  ASSERT_EQ(SelectBranchDuctType(1, fitting_, chain_), 0);
  ASSERT_TRUE(Written(&duct));
  EXPECT_EQ(duct.type, MakeDuctType(3, 10, 2561));
  EXPECT_EQ(duct.para[0], 1.0);
  // A pipe fitting is no business of the branch settings.
  ASSERT_EQ(DeleteSubrecordsOfKind(fitting_, kKindDuct), 0);
  SetPart(kPipePart);
  ASSERT_EQ(SelectBranchDuctType(1, fitting_, chain_), 0);
  EXPECT_FALSE(Written(&duct));
}

}  // namespace
