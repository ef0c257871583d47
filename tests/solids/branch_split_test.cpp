// The split branch (duct kind 1): the split of the main width (preset
// widths, areas, airflows), the taper limit of the straight-on part's side,
// the layout refusals, and whole builds of a tee and a cross with their
// flanges, bodies, port lines and chain, with and without flanges.
#include "solids/fittings/branch_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/vector.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "platform/settings.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

using drawingtest::DrawingFixture;

constexpr int kRectMaterial = 101;
// "DChaba1".."DChaba3": flange widths of sides up to 450, 750, 1500.
constexpr double kFlange1 = 25.0, kFlange2 = 30.0, kFlange3 = 40.0;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

void ExpectAt(const double got[3], const Point3d& want, const std::string& what, double tol = 1e-6) {
  EXPECT_NEAR(got[0], want.x, tol) << what;
  EXPECT_NEAR(got[1], want.y, tol) << what;
  EXPECT_NEAR(got[2], want.z, tol) << what;
}
void ExpectAt(const Point3d& got, const Point3d& want, const std::string& what, double tol = 1e-6) {
  const double v[3] = {got.x, got.y, got.z};
  ExpectAt(v, want, what, tol);
}

int32_t ClassOf(const Index* e) {
  int32_t classNo = 0;
  GetEntityClass(e, &classNo);
  return classNo;
}

template <typename T>
T Sub(const Index* e, int kind, int n) {
  T record{};
  EXPECT_EQ(GetSubrecord(e, kind, n, &record), 0) << kind << " #" << n;
  return record;
}

class SplitBranchTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    SetIniDouble("DChaba1", kFlange1);
    SetIniDouble("DChaba2", kFlange2);
    SetIniDouble("DChaba3", kFlange3);
    SetMaterialClass(kRectMaterial, 3, 0x100);
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
    fitting_ = Loose(kClassBranch);
    ASSERT_EQ(SetEntityLayer(fitting_, 7), 0);
    SetMaterial(kRectMaterial);
    MakeTee();
  }
  void TearDown() override {
    FreeEntityChain(out_);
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

  void SetMaterial(int material) {
    JktypeRecord jktype{};
    jktype.dat[jktype_field::kMaterial] = material;
    ASSERT_EQ(SetSubrecords(fitting_, kKindJktype, {&jktype}), 0);
  }

  static void Route(RouteRecord* r, uint64_t id, const Point3d& far, const Point3d& near, const Point3d& direction,
                    double w, double h) {
    *r = RouteRecord{};
    r->routeId = id;
    r->material = kRectMaterial;
    r->line2[0] = far;
    r->line2[1] = near;
    r->centreLine[0] = far;
    r->centreLine[1] = near;
    r->direction = direction;
    r->portWidth = w;
    r->portHeight = h;
    r->heightLine.direction = P(0, 0, 1);
  }

  // Main duct 800 x 400 arriving along +x at the origin, the straight-on
  // route 500 wide on to +x (its axis at y = -150), a branch 300 wide to
  // +y at x = 1000; the branch part is preset to 300.
  void MakeTee() {
    work_ = FittingWorkRecord{};
    Route(&work_.routes[kMainRouteSlot], 1, P(0, 0, 0), P(-2000, 0, 0), P(1, 0, 0), 800, 400);
    work_.routes[kMainRouteSlot].widthLine.direction = P(0, 1, 0);
    Route(&work_.routes[kStraightRouteSlot], 2, P(3000, -150, 0), P(0, -150, 0), P(1, 0, 0), 500, 400);
    Route(&work_.routes[kBranchRouteSlot], 3, P(1000, 3000, 0), P(1000, 400, 0), P(0, 1, 0), 300, 400);
    work_.routes[kBranchRouteSlot].refAxis = P(0, 1, 0);
    work_.routes[kBranchRouteSlot].ownAxis = P(-1, 0, 0);
    work_.param[split_branch_param::kRadiusRule] = 1.0;  // (1 - 0.5) x 300
    work_.param[split_branch_param::kFirstWidth] = 300;
  }

  // The tee and a second branch 200 wide to -y at x = 1000; the straight-on
  // route 400 wide on the main axis; both branch parts preset to 200.
  void MakeCross() {
    MakeTee();
    Route(&work_.routes[kStraightRouteSlot], 2, P(3000, 0, 0), P(0, 0, 0), P(1, 0, 0), 400, 400);
    Route(&work_.routes[kSecondBranchRouteSlot], 4, P(1000, -3000, 0), P(1000, -400, 0), P(0, -1, 0), 200, 400);
    work_.routes[kSecondBranchRouteSlot].refAxis = P(0, -1, 0);
    work_.routes[kSecondBranchRouteSlot].ownAxis = P(-1, 0, 0);
    work_.routes[kBranchRouteSlot].portWidth = 200;
    work_.param[split_branch_param::kFirstWidth] = 200;
    work_.param[split_branch_param::kSecondWidth] = 200;
  }

  Index* fitting_ = nullptr;
  FittingWorkRecord work_{};
  Index* out_ = nullptr;
  std::vector<Index*> loose_;
  TempFolder temp_;
};

// ---- The split ------------------------------------------------------------------------------------------

TEST_F(SplitBranchTest, PresetWidthLeavesTheRestToTheStraightOnPart) {
  SplitBranchParts parts{};
  ASSERT_EQ(SplitBranchWidths(work_, &parts), 0);
  EXPECT_DOUBLE_EQ(parts.widths[0][0], 500);
  EXPECT_DOUBLE_EQ(parts.widths[1][0], 300);
  EXPECT_DOUBLE_EQ(parts.widths[0][1], 500);  // outlet widths
  EXPECT_DOUBLE_EQ(parts.widths[1][1], 300);
  EXPECT_DOUBLE_EQ(parts.heights[1][0], 400);
  // The branch part lies flush with the main duct's side towards the
  // branch, the straight-on part beside it.
  ExpectAt(parts.lines[1][0][0], P(0, 250, 0), "branch part inlet line");
  ExpectAt(parts.lines[0][0][0], P(0, -150, 0), "straight-on part inlet line");
  ExpectAt(parts.lines[1][1][0], P(1000, 3000, 0), "branch outlet line");
  ExpectAt(parts.crossAxes[0][1], P(0, 1, 0), "straight-on part: the first branch's axis");
  ExpectAt(parts.crossAxes[1][1], P(-1, 0, 0), "branch outlet: its own axis");

  work_.param[split_branch_param::kFirstWidth] = 800;
  EXPECT_EQ(SplitBranchWidths(work_, &parts), kSplitNoStraightWidth);
}

TEST_F(SplitBranchTest, ProportionalSplits) {
  MakeCross();
  work_.routes[kStraightRouteSlot].airflow = 1000;
  work_.routes[kBranchRouteSlot].airflow = 600;
  work_.routes[kSecondBranchRouteSlot].airflow = 400;
  // Outlets 400, 200 and 200 wide, all 400 high.
  const struct {
    double param2;
    double dwarizuke;  // < 0: not set (yet)
    double straight, first, second;
  } cases[] = {
      {-2, -1, 400, 240, 160},  // by airflow: 50 / 30 / 20 %
      {0, -1, 400, 200, 200},   // no symbol: by area
      {-1, 1, 400, 200, 200},   // by area, whatever the symbol says
      {0, 1, 400, 240, 160},    // the symbol asks for airflow
  };
  for (const auto& c : cases) {
    work_.param[split_branch_param::kFirstWidth] = c.param2;
    if (c.dwarizuke >= 0) SetIniDouble("Dwarizuke", c.dwarizuke);
    SplitBranchParts parts{};
    ASSERT_EQ(SplitBranchWidths(work_, &parts), 0) << c.param2;
    EXPECT_NEAR(parts.widths[0][0], c.straight, 1e-9) << c.param2;
    EXPECT_NEAR(parts.widths[1][0], c.first, 1e-9) << c.param2;
    EXPECT_NEAR(parts.widths[2][0], c.second, 1e-9) << c.param2;
  }
  // By airflow the parts lie: first branch at the +y side, second at the
  // -y side, the straight-on part between them.
  work_.param[split_branch_param::kFirstWidth] = -2;
  SplitBranchParts parts{};
  ASSERT_EQ(SplitBranchWidths(work_, &parts), 0);
  ExpectAt(parts.lines[1][0][0], P(0, 280, 0), "first branch part");
  ExpectAt(parts.lines[2][0][0], P(0, -320, 0), "second branch part");
  ExpectAt(parts.lines[0][0][0], P(0, -40, 0), "straight-on part");

  // No airflow at all.
  for (int slot : {kStraightRouteSlot, kBranchRouteSlot, kSecondBranchRouteSlot}) work_.routes[slot].airflow = 0;
  EXPECT_EQ(SplitBranchWidths(work_, &parts), kSplitZeroWeight);
}

// ---- The taper limit ------------------------------------------------------------------------------------

// An outer arc of radius 500 about (0, 500) from (0, 0) on the main side
// line (y = 0, flow along +x) to (500, 500) on the branch side line.
class SplitTaperTest : public SplitBranchTest {
 protected:
  const Point3d z_ = P(0, 500, 0);
  const Point3d l1_[2] = {P(0, 0, 0), P(-1000, 0, 0)};
  const Point3d l2_[2] = {P(500, 3000, 0), P(500, 500, 0)};
  const Point3d pm_ = P(-500, 300, 0);
};

TEST_F(SplitTaperTest, ASteepSideIsLaidAtTheTaperLimit) {
  Point3d s = P(520, 250, 0);  // the side from the arc would rise at 34 degrees
  Point3d t{};
  ASSERT_EQ(LimitSplitTaper(pm_, &s, z_, l1_, l2_, 100, &t), 0);
  ExpectAt(t, P(250, 500 - 250 * std::sqrt(3.0), 0), "tangent point at 30 degrees", 1e-6);
  EXPECT_NEAR(s.y, 250, 1e-9);
  EXPECT_NEAR(std::atan2(s.y - t.y, s.x - t.x) * 180 / 3.141592653589793, 30, 1e-6);

  // A gentle side stays.
  s = P(600, 50, 0);
  ASSERT_EQ(LimitSplitTaper(pm_, &s, z_, l1_, l2_, 100, &t), 0);
  ExpectAt(s, P(600, 50, 0), "gentle side");
  // With a taper limit of 45 degrees the steep side stays too.
  SetIniDouble("DCgenkaku", 45);
  s = P(520, 250, 0);
  ASSERT_EQ(LimitSplitTaper(pm_, &s, z_, l1_, l2_, 100, &t), 0);
  ExpectAt(s, P(520, 250, 0), "within 45 degrees");
}

TEST_F(SplitTaperTest, APointBehindTheArcMovesOnBySteps) {
  Point3d s = P(-200, -100, 0);
  Point3d t{};
  ASSERT_EQ(LimitSplitTaper(pm_, &s, z_, l1_, l2_, 1000, &t), 0);
  ExpectAt(s, P(800, -100, 0), "one step downstream");
}

TEST_F(SplitTaperTest, Refusals) {
  Point3d s = P(600, 50, 0);
  Point3d t{};
  // A centre not equally far from both side lines.
  EXPECT_EQ(LimitSplitTaper(pm_, &s, P(0, 480, 0), l1_, l2_, 100, &t), kSplitArcCentreOffset);
  // A split point inside the arc's circle.
  s = P(100, 200, 0);
  EXPECT_EQ(LimitSplitTaper(pm_, &s, z_, l1_, l2_, 100, &t), 921143);
}

// ---- Builds ---------------------------------------------------------------------------------------------

TEST_F(SplitBranchTest, TeeBuildsFlangesBodiesAndPortLines) {
  ASSERT_EQ(BuildDuctKind1(fitting_, &work_, &out_), 0);
  // Chain: port lines of the branch, the straight-on and the main route,
  // then the duct.
  std::vector<Index*> chain;
  for (Index* e = out_; e != nullptr; e = e->next) chain.push_back(e);
  ASSERT_EQ(chain.size(), 4u);
  Index* duct = chain[3];
  EXPECT_EQ(ClassOf(duct), kClassDuct);
  EXPECT_EQ(work_.mainEntityId, EntityIdOf(*duct));
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], EntityIdOf(*chain[0]));
  EXPECT_EQ(work_.routes[kStraightRouteSlot].portEntityIds[0], EntityIdOf(*chain[1]));
  EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[0], EntityIdOf(*chain[2]));
  int32_t layer = 0;
  ASSERT_EQ(GetEntityLayer(duct, &layer), 0);
  EXPECT_EQ(layer, 7);
  // The routes are back in world coordinates.
  ExpectAt(work_.routes[kBranchRouteSlot].line2[0], P(1000, 3000, 0), "branch route");
  ExpectAt(work_.routes[kBranchRouteSlot].refAxis, P(0, 1, 0), "branch refAxis");

  // The bend: outer arc radius h = 300 + 150 - 40 about (740, 510); the
  // bend from the station x = 740 on the 300 wide part to the branch.
  ASSERT_EQ(CountSubrecords(duct, kKindSrectangle2), 4);  // three flange collars and the bend
  const SRectangle2 bend = Sub<SRectangle2>(duct, kKindSrectangle2, 4);
  ExpectAt(bend.s[0].o, P(740, 250, 0), "bend start", 1e-6);
  ExpectAt(bend.s[1].o, P(1000, 510, 0), "bend end", 1e-6);
  EXPECT_DOUBLE_EQ(bend.s[0].r[0], 300);
  EXPECT_DOUBLE_EQ(bend.s[1].r[1], 400);
  EXPECT_EQ(bend.l[0], 4);
  EXPECT_NEAR(bend.r[0], 150 - kFlange3, 1e-9);  // R less the larger flange allowance
  EXPECT_NEAR(bend.r[2], 300 + 150 - kFlange3, 1e-9);

  // The straight-on body ends where it keeps 100 from the outer arc.
  ASSERT_EQ(CountSubrecords(duct, kKindSrectangle8), 1);
  const SRectangle8 straight = Sub<SRectangle8>(duct, kKindSrectangle8, 1);
  const double end = 740 + std::sqrt(510.0 * 510.0 - 410.0 * 410.0);
  ExpectAt(straight.base.s[0].o, P(740, -150, 0), "straight-on start", 1e-6);
  ExpectAt(straight.base.s[1].o, P(end, -150, 0), "straight-on end", 1e-6);
  EXPECT_DOUBLE_EQ(straight.base.s[0].r[0], 500);
  EXPECT_DOUBLE_EQ(straight.base.s[1].r[0], 500);
  EXPECT_EQ(straight.base.hasty, MakeStyleCode(2, "solid"));
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(straight.base.l[j], 1) << j;  // a straight-on part of one width has straight sides
    ExpectAt(straight.v[0][j], P(1, 0, 0), "edge direction at face 0");
  }

  // Flanges: the main one 40 upstream of the station, the outlets beyond
  // their ends.
  ASSERT_EQ(CountSubrecords(duct, kKindSrectangle), 3);
  ExpectAt(Sub<SRectangle>(duct, kKindSrectangle, 1).o, P(740 - kFlange3, 0, 0), "main flange", 1e-6);
  EXPECT_DOUBLE_EQ(Sub<SRectangle>(duct, kKindSrectangle, 1).r[0], 800 + 2 * kFlange3);
  ExpectAt(Sub<SRectangle>(duct, kKindSrectangle, 2).o, P(end + kFlange2, -150, 0), "straight-on flange", 1e-6);
  ExpectAt(Sub<SRectangle>(duct, kKindSrectangle, 3).o, P(1000, 510 + kFlange1, 0), "branch flange", 1e-6);

  // Port lines: each route's own sizes; the main one 500 into the body.
  const struct {
    Index* line;
    Point3d from, to;
    double w, h;
  } ports[] = {{chain[2], P(1200, 0, 0), P(700, 0, 0), 800, 400},
               {chain[1], P(end + kFlange2 - 500, -150, 0), P(end + kFlange2, -150, 0), 500, 400},
               {chain[0], P(1000, 535 - 500, 0), P(1000, 535, 0), 300, 400}};
  for (const auto& port : ports) {
    const PLine line = Sub<PLine>(port.line, kKindPline, 1);
    ExpectAt(line.s, port.from, "port line start", 1e-6);
    ExpectAt(line.e, port.to, "port line end", 1e-6);
    const JsizeRecord sizes = Sub<JsizeRecord>(port.line, kKindJsize, 1);
    EXPECT_EQ(sizes.size1, port.w);
    EXPECT_EQ(sizes.size2, port.h);
  }
}

TEST_F(SplitBranchTest, AWiderStraightOnOutletCurvesIntoTheBranch) {
  // The straight-on outlet is 600 wide (its far side flush with the main
  // duct's): its side towards the branch reaches 100 into the branch's
  // width and meets the outer arc on a tangent.
  Route(&work_.routes[kStraightRouteSlot], 2, P(3000, -100, 0), P(0, -100, 0), P(1, 0, 0), 600, 400);
  ASSERT_EQ(BuildDuctKind1(fitting_, &work_, &out_), 0);
  Index* duct = nullptr;
  for (Index* e = out_; e != nullptr; e = e->next) {
    if (ClassOf(e) == kClassDuct) duct = e;
  }
  ASSERT_NE(duct, nullptr);
  const SRectangle8 straight = Sub<SRectangle8>(duct, kKindSrectangle8, 1);
  const double end = 740 + std::sqrt(510.0 * 510.0 - 310.0 * 310.0);
  ExpectAt(straight.base.s[1].o, P(end, -100, 0), "straight-on end", 1e-6);
  EXPECT_DOUBLE_EQ(straight.base.s[1].r[0], 600);
  // Edges 0 and 1 (towards the branch) are arcs of the bend's outer
  // radius; edges 2 and 3 run straight along the main direction.
  for (int j : {0, 1}) {
    EXPECT_EQ(straight.base.l[j], 4) << j;
    EXPECT_NEAR(straight.base.r[j], 150 - kFlange3 + 300, 1e-9) << j;
  }
  for (int j : {2, 3}) {
    EXPECT_EQ(straight.base.l[j], 1) << j;
    ExpectAt(straight.v[1][j], P(1, 0, 0), "far side edge at face 1", 1e-9);
  }
  // Edge 0 comes from the outer arc (radius 410 about (740, 510)): in plan
  // its line touches the arc.
  const Point3d v{straight.v[1][0][0], straight.v[1][0][1], straight.v[1][0][2]};
  const Point3d corner{end, 200, -200};
  const double planLength = std::hypot(v.x, v.y);
  const double distance = std::fabs((corner.x - 740) * v.y - (corner.y - 510) * v.x) / planLength;
  EXPECT_NEAR(distance, 410, 1e-6);
}

TEST_F(SplitBranchTest, MaterialWithoutFlangesHasNoFlangeAllowance) {
  SetMaterial(kSplitMaterialNoFlange);
  ASSERT_EQ(BuildDuctKind1(fitting_, &work_, &out_), 0);
  Index* duct = nullptr;
  for (Index* e = out_; e != nullptr; e = e->next) {
    if (ClassOf(e) == kClassDuct) duct = e;
  }
  ASSERT_NE(duct, nullptr);
  // No collars: the bend is the only box, of the full radius 150 (outer
  // arc 450 about (700, 550)).
  ASSERT_EQ(CountSubrecords(duct, kKindSrectangle2), 1);
  const SRectangle2 bend = Sub<SRectangle2>(duct, kKindSrectangle2, 1);
  EXPECT_NEAR(bend.r[0], 150, 1e-9);
  ExpectAt(bend.s[0].o, P(700, 250, 0), "bend start", 1e-6);
  ExpectAt(bend.s[1].o, P(1000, 550, 0), "bend end", 1e-6);
  const SRectangle8 straight = Sub<SRectangle8>(duct, kKindSrectangle8, 1);
  ExpectAt(straight.base.s[1].o, P(700 + std::sqrt(550.0 * 550.0 - 450.0 * 450.0), -150, 0), "straight-on end", 1e-6);
  // The port lines end at the bodies' ends.
  const PLine mainPort = Sub<PLine>(out_->next->next, kKindPline, 1);
  ExpectAt(mainPort.e, P(700, 0, 0), "main port at the station");
  const PLine branchPort = Sub<PLine>(out_, kKindPline, 1);
  ExpectAt(branchPort.e, P(1000, 550, 0), "branch port at the bend's end", 1e-6);
}

TEST_F(SplitBranchTest, CrossBuildsTwoBendsAroundTheStraightOnPart) {
  MakeCross();
  ASSERT_EQ(BuildDuctKind1(fitting_, &work_, &out_), 0);
  std::vector<Index*> chain;
  for (Index* e = out_; e != nullptr; e = e->next) chain.push_back(e);
  ASSERT_EQ(chain.size(), 5u);
  EXPECT_EQ(work_.routes[kSecondBranchRouteSlot].portEntityIds[0], EntityIdOf(*chain[0]));
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], EntityIdOf(*chain[1]));
  Index* duct = chain[4];
  ASSERT_EQ(ClassOf(duct), kClassDuct);
  // Collars of four flanges and two bends, mirror images of each other,
  // both starting at one station.
  ASSERT_EQ(CountSubrecords(duct, kKindSrectangle2), 6);
  const SRectangle2 first = Sub<SRectangle2>(duct, kKindSrectangle2, 4);
  const SRectangle2 second = Sub<SRectangle2>(duct, kKindSrectangle2, 6);
  ExpectAt(second.s[0].o, P(first.s[0].o[0], -first.s[0].o[1], 0), "second bend start", 1e-6);
  ExpectAt(second.s[1].o, P(first.s[1].o[0], -first.s[1].o[1], 0), "second bend end", 1e-6);
  EXPECT_NEAR(first.s[0].o[1], 300, 1e-9);
  const SRectangle8 straight = Sub<SRectangle8>(duct, kKindSrectangle8, 1);
  EXPECT_NEAR(straight.base.s[0].o[1], 0, 1e-9);
  EXPECT_NEAR(straight.base.s[0].o[0], first.s[0].o[0], 1e-9);
  EXPECT_DOUBLE_EQ(straight.base.s[0].r[0], 400);
}

TEST_F(SplitBranchTest, BothBendsStartAtTheUpstreamStation) {
  // The second branch bends on a radius of (3 - 0.5) x 200: its bend
  // starts 400 further upstream, and the first branch's with it.
  MakeCross();
  work_.param[split_branch_param::kSecondRadiusRule] = 3;
  ASSERT_EQ(BuildDuctKind1(fitting_, &work_, &out_), 0);
  Index* duct = nullptr;
  for (Index* e = out_; e != nullptr; e = e->next) {
    if (ClassOf(e) == kClassDuct) duct = e;
  }
  ASSERT_NE(duct, nullptr);
  const SRectangle2 first = Sub<SRectangle2>(duct, kKindSrectangle2, 4);
  const SRectangle2 second = Sub<SRectangle2>(duct, kKindSrectangle2, 6);
  ExpectAt(first.s[0].o, P(440, 300, 0), "first bend start", 1e-6);
  ExpectAt(second.s[0].o, P(440, -300, 0), "second bend start", 1e-6);
  ExpectAt(second.s[1].o, P(1000, -860, 0), "second bend end", 1e-6);
  EXPECT_NEAR(second.r[0], 500 - kFlange3, 1e-9);
  ExpectAt(Sub<SRectangle8>(duct, kKindSrectangle8, 1).base.s[0].o, P(440, 0, 0), "straight-on start", 1e-6);
}

TEST_F(SplitBranchTest, LevelMarksAskedFor) {
  // The branch is 300 high, its top level with the main duct's: its bend
  // gets a flat-side mark, the straight-on part (no change) none.
  RouteRecord& branch = work_.routes[kBranchRouteSlot];
  branch.portHeight = 300;
  branch.line2[0].z = branch.line2[1].z = 50;
  const auto marks = [&]() {
    std::vector<int32_t> classes;
    for (Index* e = out_; e != nullptr; e = e->next) classes.push_back(ClassOf(e));
    // Port lines first, the duct last, the marks between.
    EXPECT_GE(classes.size(), 4u);
    EXPECT_EQ(classes.back(), kClassDuct);
    int count = 0;
    for (size_t n = 3; n + 1 < classes.size(); ++n) count += classes[n] == 56 ? 1 : 0;
    return count;
  };
  ASSERT_EQ(BuildDuctKind1(fitting_, &work_, &out_), 0);
  EXPECT_EQ(marks(), 0);
  FreeEntityChain(out_);
  out_ = nullptr;
  work_.param[split_branch_param::kLevelMarks] = 1;
  ASSERT_EQ(BuildDuctKind1(fitting_, &work_, &out_), 0);
  EXPECT_EQ(marks(), 1);
}

TEST_F(SplitBranchTest, RefusalsLeaveNothingAndTheRoutesInWorld) {
  const struct {
    double radiusRule, firstWidth;
    int32_t status;
  } cases[] = {{20, 300, kSplitBadRadiusRule}, {0.4, 300, kSplitBadRadiusRule}, {1, 800, kSplitNoStraightWidth}};
  for (const auto& c : cases) {
    MakeTee();
    work_.param[split_branch_param::kRadiusRule] = c.radiusRule;
    work_.param[split_branch_param::kFirstWidth] = c.firstWidth;
    EXPECT_EQ(BuildDuctKind1(fitting_, &work_, &out_), c.status);
    EXPECT_EQ(out_, nullptr);
    ExpectAt(work_.routes[kBranchRouteSlot].line2[0], P(1000, 3000, 0), "branch route back in world", 1e-9);
  }
}

TEST_F(SplitBranchTest, Srectangle8Record) {
  Index* e = Loose(kClassDuct);
  const Point3d centres[2] = {P(0, 0, 0), P(100, 0, 0)};
  const double widths[2] = {50, 60}, heights[2] = {20, 30};
  const Point3d us[2] = {P(0, 1, 0), P(0, 1, 0)}, vs[2] = {P(1, 0, 0), P(1, 0, 0)};
  const int32_t modes[4] = {1, 4, 1, 4};
  const double values[4] = {0, 75, 0, 80};
  Point3d dirs[8];
  for (int j = 0; j < 8; ++j) dirs[j] = P(j, 0, 1);
  const HatchRecord hatch{12, 45, 3};
  ASSERT_EQ(AddSrectangle8Solid(centres, widths, heights, us, vs, modes, values, dirs, hatch, e), 0);
  const SRectangle8 r = Sub<SRectangle8>(e, kKindSrectangle8, 1);
  const uint32_t hatchWord = 0x10000000u + (45u << 20) + (3u << 12);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ((r.base.sur[j] >> 28) & 3u, 2u) << j;
    EXPECT_EQ(r.base.hat[j], hatchWord) << j;
    EXPECT_EQ(r.base.l[j], modes[j]);
    EXPECT_EQ(r.base.r[j], values[j]);
    ExpectAt(r.v[0][j], dirs[j], "edge direction at face 0");
    ExpectAt(r.v[1][j], dirs[4 + j], "edge direction at face 1");
  }
  EXPECT_EQ(r.base.s[1].head.hat, hatchWord);
  EXPECT_EQ(r.base.s[1].head.hasty, MakeStyleCode(2, "solid"));
  EXPECT_DOUBLE_EQ(r.base.s[1].r[0], 60);
  EXPECT_DOUBLE_EQ(r.base.s[1].r[1], 30);
  // A hatch code under 10 gives hatch mode 0.
  const HatchRecord plain{3, 0, 0};
  ASSERT_EQ(AddSrectangle8Solid(centres, widths, heights, us, vs, modes, values, dirs, plain, e), 0);
  EXPECT_EQ((Sub<SRectangle8>(e, kKindSrectangle8, 2).base.sur[0] >> 28) & 3u, 0u);
}

}  // namespace
