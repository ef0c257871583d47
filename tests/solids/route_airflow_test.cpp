// Airflow of duct routes: the design-velocity figures worked out by hand,
// the equal-friction result checked against its own condition (the stored
// airflow's friction loss is the design loss), and the routes and sizes
// that write nothing.
#include "solids/routes/route_airflow.h"

#include <gtest/gtest.h>

#include <cmath>

#include "handover/material_classes.h"
#include "parts/duct_flow.h"
#include "platform/settings.h"
#include "solids/layer_reset.h"
#include "store/entity_classes.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

constexpr int kRectDuct = 601;
constexpr int kRoundDuct = 602;
constexpr int kPipe = 603;
constexpr double kPi = 3.141592654;

class RouteAirflowTest : public DrawingFixture {
 protected:
  void SetUp() override {
    ResetSolidsLayer();  // the drawing's set-up comes after it
    DrawingFixture::SetUp();
    SetMaterialClass(kRectDuct, 3, 0x100);
    SetMaterialClass(kRoundDuct, 3, 0x1000);
    SetMaterialClass(kPipe, 3, 0x1);
  }
  void TearDown() override {
    DrawingFixture::TearDown();
    ResetSolidsLayer();
  }

  Index* Route(int material, double a, double b) {
    Index* route = Make(kClassRoute);
    JktypeRecord jk{};
    jk.dat[jktype_field::kMaterial] = material;
    EXPECT_EQ(AddSubrecords(route, kKindJktype, {&jk}), 0);
    KsizehiRecord size{};
    size.ksize[0] = a;
    size.ksize[1] = b;
    EXPECT_EQ(AddSubrecords(route, kKindKsizehi, {&size}), 0);
    return route;
  }

  static DfuuryouRecord Airflow(const Index* route) {
    DfuuryouRecord record{};
    EXPECT_EQ(GetSubrecord(route, kKindDfuuryou, 1, &record), 0);
    return record;
  }

  // The record must hold Q with the loss and velocity of the formula.
  static void ExpectConsistent(const DfuuryouRecord& got, double a, double b) {
    double loss = 0.0, velocity = 0.0;
    ASSERT_EQ(CalcDuctFrictionLoss(a, b, got.fuuryou, &loss, &velocity), 0);
    EXPECT_DOUBLE_EQ(got.seiathu, loss);
    EXPECT_DOUBLE_EQ(got.fuusoku, velocity);
    EXPECT_EQ(got.no, 0);
  }
};

TEST_F(RouteAirflowTest, DesignVelocityGivesTheWholeAirflowOfTheSection) {
  SetIniDouble("DCkijun", 1);
  SetIniDouble("DCfuusoku", 10);
  Index* round = Route(kRoundDuct, 200, 150);  // the second size of a round duct does not count
  ASSERT_EQ(CalcDuctAirflow(round), 0);
  DfuuryouRecord got = Airflow(round);
  EXPECT_EQ(got.fuuryou, 1130.0) << "10 pi 0.04 900 = 1130.97";
  EXPECT_EQ(got.asupekuto, 1.0);
  ExpectConsistent(got, 200, 0);

  SetIniDouble("DCfuusoku", 8);
  Index* rect = Route(kRectDuct, 400, 200);
  ASSERT_EQ(CalcDuctAirflow(rect), 0);
  got = Airflow(rect);
  double de = 0.0;
  ASSERT_EQ(CalcEquivalentDiameter(400, 200, &de), 0);
  EXPECT_EQ(got.fuuryou, std::trunc(8 * kPi * (de / 1000) * (de / 1000) * 900));
  EXPECT_EQ(got.asupekuto, 2.0);
  ExpectConsistent(got, 400, 200);
}

TEST_F(RouteAirflowTest, EqualFrictionSettlesAtTheDesignLoss) {
  struct Case {
    int material;
    double a, b;
    double pascals;  // 0: "DCseiatu" not set (0.1 mm water per metre)
    double loss;
  };
  const Case cases[] = {
      {kRoundDuct, 400, 0, 0, 0.1},
      {kRoundDuct, 250, 0, 1.0, 1.0 / 9.80665},
      {kRectDuct, 600, 300, 0, 0.1},
      {kRectDuct, 1000, 500, 2.0, 2.0 / 9.80665},
  };
  for (const Case& c : cases) {
    IniCtrl::Delete();  // every define symbol missing
    if (c.pascals != 0) SetIniDouble("DCseiatu", c.pascals);
    Index* route = Route(c.material, c.a, c.b);
    ASSERT_EQ(CalcDuctAirflow(route), 0) << c.a;
    const DfuuryouRecord got = Airflow(route);
    const double b = c.material == kRectDuct ? c.b : 0.0;
    ExpectConsistent(got, c.a, b);
    EXPECT_EQ(got.fuuryou, std::trunc(got.fuuryou)) << "a whole airflow";
    // Q is cut to a whole number, so its loss lies just below the design loss.
    EXPECT_LE(got.seiathu, c.loss * 1.0001) << c.a;
    EXPECT_GT(got.seiathu, c.loss * 0.995) << c.a;
    EXPECT_EQ(got.asupekuto, c.material == kRectDuct ? c.a / c.b : 1.0);
  }
}

TEST_F(RouteAirflowTest, FailuresAndOtherRoutesLeaveTheRecordAsItWas) {
  DfuuryouRecord old{};
  old.fuuryou = 777;
  auto withOld = [&](Index* route) {
    EXPECT_EQ(AddSubrecords(route, kKindDfuuryou, {&old}), 0);
    return route;
  };
  auto unchanged = [&](const Index* route) { EXPECT_EQ(Airflow(route).fuuryou, 777.0); };

  // A flat section: no equivalent diameter.
  Index* flat = withOld(Route(kRectDuct, 500, 0));
  EXPECT_EQ(CalcDuctAirflow(flat), kAirflowBadDiameter);
  unchanged(flat);
  SetIniDouble("DCkijun", 1);
  EXPECT_EQ(CalcDuctAirflow(flat), kDuctFlowBadInput);
  unchanged(flat);

  SetIniDouble("DCkijun", 0);
  SetIniDouble("DCseiatu", 0);
  Index* round = withOld(Route(kRoundDuct, 300, 0));
  EXPECT_EQ(CalcDuctAirflow(round), kAirflowNoFrictionLoss);
  unchanged(round);
  EXPECT_EQ(SizeDuctAirflowEqualFriction(Route(kRoundDuct, 0, 0), 0.1), kAirflowBadDiameter);

  // Not a duct, or no size: nothing to do.
  Index* pipe = Route(kPipe, 50, 0);
  EXPECT_EQ(CalcDuctAirflow(pipe), 0);
  EXPECT_EQ(CountSubrecords(pipe, kKindDfuuryou), 0);
  Index* bare = Make(kClassRoute);
  JktypeRecord jk{};
  jk.dat[jktype_field::kMaterial] = kRoundDuct;
  ASSERT_EQ(AddSubrecords(bare, kKindJktype, {&jk}), 0);
  EXPECT_EQ(CalcDuctAirflow(bare), 0);
  EXPECT_EQ(CountSubrecords(bare, kKindDfuuryou), 0);
  EXPECT_NE(CalcDuctAirflow(Make(kClassRoute)), 0) << "no jktype";
}

}  // namespace
