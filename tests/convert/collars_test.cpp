// Collars of round branches on a rectangular duct: a main duct along X
// (400 wide in the fitting plane, 300 high) with a round branch of 200
// leaving it along +Y at x = 500. The branch meets the main axis at
// (500, 0, 0), so the collar starts half the main width out, at
// (500, 200, 0), and is one flange width (30 without define symbols) long.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "convert/collar_geometry.h"
#include "convert/open_vamo2d.h"
#include "convert/route_builder.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "solids/common/fitting_record.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"

namespace {

// These numbers mean nothing until SetUp files them with SetMaterialClass, kRect under 0xf00 and
// kRound under 0xf000. RefusedFittingsBuildNothing swaps one for the other to give a route the
// wrong shape.
constexpr int kRect = 201;
constexpr int kRound = 301;
constexpr int kFitInType = 7001;
constexpr int kInsertType = 7002;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

// A test starts from filled main, straight and branch routes in work_ and a stored fitting entity.
// It runs the builder and picks the results out of out_ by class: 76 for the collar, 77 for its
// head text, 51 for its centre line.
class CollarsTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    SetMaterialClass(kRect, 3, 0xf00);
    SetMaterialClass(kRound, 3, 0xf000);
    // The sub-type decides the form of the collar: for 517 the tests expect a cylinder reaching
    // outwards from the duct side, for 518 no cylinder and a line reaching inwards.
    SetDuctTypeSubType(kFitInType, 517);
    SetDuctTypeSubType(kInsertType, 518);
    ASSERT_EQ(CreateEntity(92, 5, 1, 8, &fitting_), 0);
    const JktypeRecord j{};
    const ZflagRecord z{};
    ASSERT_EQ(AddSubrecords(fitting_, kKindJktype, {&j}), 0);
    ASSERT_EQ(AddSubrecords(fitting_, kKindZflag, {&z}), 0);

    // The second branch slot is not filled below, so it has to be zero for a fitting with one
    // branch. mainEntityId must also start at 0, because the refusal test reads 0 as nothing
    // built.
    std::memset(&work_, 0, sizeof work_);
    work_.ductType = kFitInType;
    RouteRecord& main = work_.routes[kMainRouteSlot];
    main.routeId = 11;
    main.material = kRect;
    main.line2[0] = P(0, 0, 0);
    main.line2[1] = P(1000, 0, 0);
    main.direction = P(1, 0, 0);
    main.portWidth = 400;
    main.portHeight = 300;
    main.widthLine.direction = P(0, 1, 0);
    main.heightLine.direction = P(0, 0, 1);
    // Copied once main is complete, so the two differ in routeId alone. A field set on main after
    // this line would not reach the straight route.
    work_.routes[kStraightRouteSlot] = main;
    work_.routes[kStraightRouteSlot].routeId = 12;
    RouteRecord& branch = work_.routes[kBranchRouteSlot];
    branch.routeId = 13;
    branch.material = kRound;
    branch.size1 = branch.size2 = 200;
    branch.line2[0] = P(500, 1000, 0);
    branch.line2[1] = P(500, 100, 0);  // stops short of the main axis
    branch.direction = P(0, 1, 0);
    branch.portWidth = branch.portHeight = 200;
    branch.widthLine.direction = P(-1, 0, 0);
    branch.heightLine.direction = P(0, 0, 1);
    branch.refAxis = P(0, 1, 0);
    branch.ownAxis = P(-1, 0, 0);
  }
  void TearDown() override {
    FreeEntityChain(out_);
    FreeEntity(fitting_);
    ConverterFixture::TearDown();
  }

  static Index* Nth(Index* chain, int classNo, int n) {
    for (Index* e = chain; e != nullptr; e = e->next) {
      // The && skips --n on other classes, so n counts matches from 1. Asking for the second of a
      // class that occurs once runs off the chain and gives null.
      if (e->classNo == classNo && --n == 0) return e;
    }
    return nullptr;
  }
  static std::string HeadText(Index* head) {
    char* text = nullptr;
    if (GetSubrecord(head, kKindName, 1, &text) != 0 || text == nullptr) return {};
    std::string s = EucToUtf8(text);
    // The converted copy is already in s, so the text handed out by GetSubrecord can be released
    // here.
    DbFree(text);
    return s;
  }
  static void ExpectPoint(const double* p, const Point3d& want) {
    EXPECT_NEAR(p[0], want.x, 1e-6);
    EXPECT_NEAR(p[1], want.y, 1e-6);
    EXPECT_NEAR(p[2], want.z, 1e-6);
  }

  Index* fitting_ = nullptr;
  FittingWorkRecord work_;
  Index* out_ = nullptr;
};

TEST_F(CollarsTest, SegmentOfTheBranchEndsOnTheMainAxis) {
  // The presets lie off the expected result, so an untouched seg fails. The start keeps y = 1000,
  // while the end moves from y = 100 on to the axis at y = 0.
  Point3d seg[2] = {P(-1, -1, -1), P(-1, -1, -1)};
  GetCollarSegment(work_, kBranchRouteSlot, seg);
  EXPECT_NEAR(seg[0].y, 1000, 1e-6);
  EXPECT_NEAR(seg[1].x, 500, 1e-6);
  EXPECT_NEAR(seg[1].y, 0, 1e-6);
  EXPECT_NEAR(seg[1].z, 0, 1e-6);

  // A branch parallel to the main route never meets it: out unchanged.
  work_.routes[kBranchRouteSlot].line2[0] = P(0, 100, 0);
  work_.routes[kBranchRouteSlot].line2[1] = P(1000, 100, 0);
  Point3d kept[2] = {P(7, 7, 7), P(8, 8, 8)};
  GetCollarSegment(work_, kBranchRouteSlot, kept);
  EXPECT_EQ(kept[1].x, 8);
}

TEST_F(CollarsTest, FitInCollarBuildsCylinderHeadAndCentreLine) {
  SetEngMode(1);
  ASSERT_EQ(converter_.Routes().BuildCollars(fitting_, &work_, &out_), 0);
  Index* collar = Nth(out_, 76, 1);
  ASSERT_NE(collar, nullptr);
  EXPECT_EQ(work_.mainEntityId, EntityIdOf(*collar));
  // The flange-width look-ups fail without define symbols: 30 long, no ring.
  SCircle2 cyl{};
  ASSERT_EQ(GetSubrecord(collar, kKindScircle2, 1, &cyl), 0);
  ExpectPoint(cyl.s[0].o, P(500, 200, 0));
  ExpectPoint(cyl.s[1].o, P(500, 230, 0));
  EXPECT_NEAR(cyl.s[0].r[0], 100 + 3, 1e-9);  // flange offset of a 30 collar
  EXPECT_EQ(CountSubrecords(collar, kKindScircle), 0);
  EXPECT_EQ(CountSubrecords(collar, kKindStyle), 1);

  Index* head = Nth(out_, 77, 1);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(HeadText(head), "Callor 200dia.");
  Index* line = Nth(out_, 51, 1);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], EntityIdOf(*line));
  PLine pl{};
  ASSERT_EQ(GetSubrecord(line, kKindPline, 1, &pl), 0);
  ExpectPoint(pl.s, P(500, 200, 0));
  ExpectPoint(pl.e, P(500, 230, 0));
}

TEST_F(CollarsTest, InsertCollarHasNoCylinderAndEndsAtTheCollarStart) {
  SetEngMode(1);
  work_.ductType = kInsertType;
  ASSERT_EQ(converter_.Routes().BuildCollars(fitting_, &work_, &out_), 0);
  Index* collar = Nth(out_, 76, 1);
  ASSERT_NE(collar, nullptr);
  EXPECT_EQ(CountSubrecords(collar, kKindScircle2), 0);
  EXPECT_EQ(HeadText(Nth(out_, 77, 1)), "カラー(差込み)200φ");
  PLine pl{};
  ASSERT_EQ(GetSubrecord(Nth(out_, 51, 1), kKindPline, 1, &pl), 0);
  // The insert collar reaches inwards from the duct side at y = 200, so its line starts at 200 -
  // 30 = 170; the fit-in line runs from 200 to 230 instead.
  ExpectPoint(pl.s, P(500, 170, 0));
  ExpectPoint(pl.e, P(500, 200, 0));
}

TEST_F(CollarsTest, TwoBranchesShareOneCollarEntity) {
  SetEngMode(0);
  RouteRecord& second = work_.routes[kSecondBranchRouteSlot];
  second = work_.routes[kBranchRouteSlot];
  second.routeId = 14;
  // portWidth and portHeight keep the copied 200, so the 150 in the second head text shows that
  // the label follows these sizes and not the port.
  second.size1 = second.size2 = 150;
  second.line2[0] = P(700, 1000, 0);
  second.line2[1] = P(700, 100, 0);
  ASSERT_EQ(converter_.Routes().BuildCollars(fitting_, &work_, &out_), 0);
  // The cylinders of both branches sit in a single class 76 entity, while heads and centre lines
  // come one per branch.
  EXPECT_EQ(Nth(out_, 76, 2), nullptr);
  EXPECT_EQ(CountSubrecords(Nth(out_, 76, 1), kKindScircle2), 2);
  EXPECT_EQ(HeadText(Nth(out_, 77, 1)), "カラー(はめ込み)200φ");
  EXPECT_EQ(HeadText(Nth(out_, 77, 2)), "カラー(はめ込み)150φ");
  ASSERT_NE(Nth(out_, 51, 2), nullptr);
  EXPECT_NE(work_.routes[kSecondBranchRouteSlot].portEntityIds[0], 0u);
}

TEST_F(CollarsTest, RefusedFittingsBuildNothing) {
  struct Case {
    const char* what;
    void (*change)(FittingWorkRecord*);
    int status;
  };
  // The last two cases leave line2 alone and are refused for their vectors: (1, 0, 0) equals the
  // main direction, and (0, 0, 1) has a zero dot product with the branch direction (0, 1, 0).
  const Case cases[] = {
      {"round main route", [](FittingWorkRecord* w) { w->routes[kMainRouteSlot].material = kRound; },
       RouteBuilder::kCollarMaterial},
      {"rectangular branch", [](FittingWorkRecord* w) { w->routes[kBranchRouteSlot].material = kRect; },
       RouteBuilder::kCollarMaterial},
      {"branch parallel to the main route",
       [](FittingWorkRecord* w) { w->routes[kBranchRouteSlot].direction = P(1, 0, 0); }, RouteBuilder::kCollarGeometry},
      {"branch axis square to its direction",
       [](FittingWorkRecord* w) { w->routes[kBranchRouteSlot].refAxis = P(0, 0, 1); }, RouteBuilder::kCollarGeometry},
  };
  // Restored before each change, so a case is refused for its own fault and not for one left by
  // the case before it.
  const FittingWorkRecord original = work_;
  for (const Case& c : cases) {
    work_ = original;
    c.change(&work_);
    EXPECT_EQ(converter_.Routes().BuildCollars(fitting_, &work_, &out_), c.status) << c.what;
    EXPECT_EQ(out_, nullptr) << c.what;
    EXPECT_EQ(work_.mainEntityId, 0u) << c.what;
  }
}

}  // namespace
