// Dampers on a duct along +x: body and flanges, the blade count and pitch,
// blade length limits, the round disc, the handle shapes by sub type, the
// axes of the four orientation codes, port lines, label and refusals.
#include "solids/fittings/damper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solids/common/solid_primitives.h"
#include "store/primitives.h"
#include "tests/solids/inline_fitting_fixture.h"

namespace {

using namespace inlinetest;

constexpr int32_t kDamperType = 4001;
constexpr int32_t kLeverType = 4029;
constexpr int32_t kWideBoxType = 4028;

double Dot(const double a[3], const Point3d& b) { return a[0] * b.x + a[1] * b.y + a[2] * b.z; }

class DamperTest : public InlineFittingFixture {
 protected:
  void SetUp() override {
    InlineFittingFixture::SetUp();
    SetDuctTypeKind(kDamperType, 4);
    SetDuctTypeSubType(kDamperType, 1001);
    SetDuctTypeKind(kLeverType, 4);
    SetDuctTypeSubType(kLeverType, 1029);
    SetDuctTypeKind(kWideBoxType, 4);
    SetDuctTypeSubType(kWideBoxType, 1028);
    WriteMessages({{34, "D"}, {142, "DMP"}});
    work_.ductType = kDamperType;
    work_.param[damper_param::kOrientation] = 3;  // A = width line (-y), B = height line (+z)
  }

  int32_t Build() {
    FreeEntityChain(out_);
    out_ = nullptr;
    return BuildDamper(fitting_, &work_, &out_);
  }
  // The chain holds label, port line 1, port line 0, handle, blades, body.
  Index* Body() const { return Chain().at(5); }
  Index* Blades() const { return Chain().at(4); }
  Index* Handle() const { return Chain().at(3); }
  std::vector<SRectangle> Plates() const {
    std::vector<SRectangle> plates;
    Index* blades = Blades();
    for (int32_t n = 1; n <= CountSubrecords(blades, kKindSrectangle); ++n) {
      SRectangle plate{};
      EXPECT_EQ(GetSubrecord(blades, kKindSrectangle, n, &plate), 0);
      plates.push_back(plate);
    }
    return plates;
  }
};

TEST_F(DamperTest, RectangularDamperBodyPortsAndLabel) {
  SetRoute(kMainRouteSlot, kRectMaterial, 600, 400);
  work_.param[damper_param::kLength] = 300;
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Classes(),
            (std::vector<int32_t>{kClassPartHead, kClassLine, kClassLine, kClassDuct, kClassDuct, kClassDuct}));
  const std::vector<Index*> chain = Chain();
  EXPECT_EQ(work_.mainEntityId, Id(Body()));
  EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[0], Id(chain[2]));
  // End 1's id goes to the empty branch slot as well.
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], Id(chain[1]));
  for (Index* e : chain) {
    int32_t layer = 0, mode = 0, modeNo = 0;
    ASSERT_EQ(GetEntityLayer(e, &layer), 0);
    ASSERT_EQ(GetEntityMode(e, &mode, &modeNo), 0);
    EXPECT_EQ(layer, kFittingLayer);
    EXPECT_EQ(modeNo, 8);
  }
  EXPECT_EQ(TextOf(chain[0]), "DMP600x400x300L");

  // Flanges of 40 (larger side 600) at both ends, the box between them.
  Index* body = Body();
  EXPECT_EQ(CountSubrecords(body, kKindSrectangle), 2);
  ASSERT_EQ(CountSubrecords(body, kKindSrectangle2), 3);
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(body, kKindSrectangle2, 3, &box), 0);
  ExpectPoint(box.s[0].o, P(40, 0, 0), "body start");
  ExpectPoint(box.s[1].o, P(260, 0, 0), "body finish");
  ExpectPoint(box.s[0].x, P(0, -1, 0), "width axis");
  EXPECT_DOUBLE_EQ(box.s[0].r[0], 600);
  EXPECT_DOUBLE_EQ(box.s[0].r[1], 400);
  EXPECT_EQ(CountSubrecords(body, kKindStyle), 1);

  const PLine port0 = LineOf(chain[2]);
  const PLine port1 = LineOf(chain[1]);
  ExpectPoint(port0.s, P(500, 0, 0), "port line 0 far end");
  ExpectPoint(port0.e, P(0, 0, 0), "port 0");
  ExpectPoint(port1.s, P(-200, 0, 0), "port line 1 far end");
  ExpectPoint(port1.e, P(300, 0, 0), "port 1");
}

TEST_F(DamperTest, BladeCountPitchAndTurn) {
  struct Case {
    double s2;
    int count;
    double pitch;
  };
  // One blade per started 200 of the stacking size, centred on the middle.
  for (const Case& c : {Case{400, 2, 200}, Case{401, 3, 133.6666666667}, Case{200, 1, 200}, Case{150, 1, 150}}) {
    SetRoute(kMainRouteSlot, kRectMaterial, 600, c.s2);
    work_.param[damper_param::kLength] = 300;
    ASSERT_EQ(Build(), 0) << c.s2;
    const std::vector<SRectangle> plates = Plates();
    ASSERT_EQ(plates.size(), static_cast<size_t>(c.count)) << c.s2;
    for (int j = 0; j < c.count; ++j) {
      const double z = (j - (c.count - 1) / 2.0) * c.pitch;
      ExpectPoint(plates[j].o, P(150, 0, z), "blade " + std::to_string(j) + " of " + std::to_string(c.s2));
      EXPECT_DOUBLE_EQ(plates[j].r[0], 200);
      EXPECT_DOUBLE_EQ(plates[j].r[1], 450);
    }
    if (c.count > 1) {
      EXPECT_NEAR(plates[1].o[2] - plates[0].o[2], c.pitch, 1e-9) << c.s2;
    }
  }

  // Each blade is turned 30 degrees about its hinge (-y here): its first
  // axis stays square to the hinge at 30 degrees to the duct, its second
  // axis square to both.
  const SRectangle blade = Plates().at(0);
  EXPECT_NEAR(Dot(blade.x, P(0, 1, 0)), 0, 1e-9);
  EXPECT_NEAR(std::fabs(Dot(blade.x, P(1, 0, 0))), std::cos(3.141592653589793 / 6.0), 1e-6);
  EXPECT_NEAR(Dot(blade.z, P(0, 1, 0)), 0, 1e-9);
  EXPECT_NEAR(blade.z[0] * blade.x[0] + blade.z[1] * blade.x[1] + blade.z[2] * blade.x[2], 0, 1e-6);
  EXPECT_EQ(CountSubrecords(Blades(), kKindStyle), 1);
}

TEST_F(DamperTest, BladeLengthLimits) {
  struct Case {
    int32_t material;
    double s1, length;
    int plates;
    double bladeLength;
  };
  for (const Case& c : {Case{kFlangelessMaterial, 600, 80, 0, 0},     // too short: no blade
                        Case{kFlangelessMaterial, 600, 100, 0, 0},    // still none at 100
                        Case{kFlangelessMaterial, 600, 200, 2, 100},  // |L| - 100
                        Case{kFlangelessMaterial, 40, 200, 2, 80},    // cut to twice s1
                        Case{kFlangelessMaterial, 600, -300, 2, 200}}) {
    SetSource(kDuctPart, c.material, 0, 0);
    SetRoute(kMainRouteSlot, c.material, c.s1, 400);
    work_.param[damper_param::kLength] = c.length;
    ASSERT_EQ(Build(), 0) << c.length;
    const std::vector<SRectangle> plates = Plates();
    ASSERT_EQ(plates.size(), static_cast<size_t>(c.plates)) << c.s1 << " " << c.length;
    if (c.plates > 0) {
      EXPECT_DOUBLE_EQ(plates[0].r[0], c.bladeLength) << c.s1 << " " << c.length;
    }
    // The blade entity is made even without a blade.
    EXPECT_EQ(CountSubrecords(Blades(), kKindStyle), 1);
  }
}

TEST_F(DamperTest, NegativeLengthBuildsBackwardsAndPrintsTheLength) {
  SetSource(kDuctPart, kFlangelessMaterial, 0, 0);
  SetRoute(kMainRouteSlot, kFlangelessMaterial, 600, 400);
  work_.param[damper_param::kLength] = -300;
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(TextOf(out_), "DMP600x400x300L");
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(Body(), kKindSrectangle2, 1, &box), 0);
  ExpectPoint(box.s[0].o, P(0, 0, 0), "body start");
  ExpectPoint(box.s[1].o, P(-300, 0, 0), "body finish");
  ExpectPoint(Plates().at(0).o, P(-150, 0, -100), "first blade");
}

TEST_F(DamperTest, CentredDamperAndOnlyTheBranchRoute) {
  SetSource(kDuctPart, kFlangelessMaterial, 0, 0);
  SetRoute(kMainRouteSlot, kFlangelessMaterial, 600, 400);
  work_.param[damper_param::kLength] = 300;
  work_.param[damper_param::kCentred] = 1;
  ASSERT_EQ(Build(), 0);
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(Body(), kKindSrectangle2, 1, &box), 0);
  ExpectPoint(box.s[0].o, P(-150, 0, 0), "centred start");
  ExpectPoint(box.s[1].o, P(150, 0, 0), "centred finish");

  // The same route in the branch slot: its end at the fitting is used.
  work_.routes[kMainRouteSlot] = RouteRecord{};
  SetRoute(kBranchRouteSlot, kFlangelessMaterial, 600, 400);
  work_.param[damper_param::kCentred] = 0;
  ASSERT_EQ(Build(), 0);
  ASSERT_EQ(GetSubrecord(Body(), kKindSrectangle2, 1, &box), 0);
  ExpectPoint(box.s[0].o, P(0, 0, 0), "branch start");
  ExpectPoint(box.s[1].o, P(300, 0, 0), "branch finish");
}

TEST_F(DamperTest, OrientationCodesChooseAndNegateTheAxes) {
  struct Case {
    double code;
    Point3d a;
    double s1;
  };
  SetSource(kDuctPart, kFlangelessMaterial, 0, 0);
  for (const Case& c :
       {Case{1, P(0, 1, 0), 600}, Case{3, P(0, -1, 0), 600}, Case{2, P(0, 0, 1), 400}, Case{4, P(0, 0, -1), 400}}) {
    SetRoute(kMainRouteSlot, kFlangelessMaterial, 600, 400);
    work_.param[damper_param::kLength] = 300;
    work_.param[damper_param::kOrientation] = c.code;
    ASSERT_EQ(Build(), 0) << c.code;
    SRectangle2 box{};
    ASSERT_EQ(GetSubrecord(Body(), kKindSrectangle2, 1, &box), 0);
    ExpectPoint(box.s[0].x, c.a, "axis A of code " + std::to_string(c.code));
    EXPECT_DOUBLE_EQ(box.s[0].r[0], c.s1) << c.code;
  }
}

TEST_F(DamperTest, RoundDamperAlwaysHasOneDisc) {
  SetSource(kDuctPart, kRoundMaterial, 0, 0);
  for (double length : {80.0, 300.0, 1000.0}) {
    SetRoute(kMainRouteSlot, kRoundMaterial, 300, 300);
    work_.param[damper_param::kLength] = length;
    ASSERT_EQ(Build(), 0) << length;
    Index* blades = Blades();
    EXPECT_EQ(CountSubrecords(blades, kKindSrectangle), 0);
    ASSERT_EQ(CountSubrecords(blades, kKindScircle), 1) << length;
    SCircle disc{};
    ASSERT_EQ(GetSubrecord(blades, kKindScircle, 1, &disc), 0);
    ExpectPoint(disc.o, P(length / 2.0, 0, 0), "disc centre");
    EXPECT_DOUBLE_EQ(disc.r[0], 112.5);
    EXPECT_DOUBLE_EQ(disc.r[1], 150);
  }
  // The body is a cylinder between round flanges of 25; the label names
  // the diameter.
  SCircle2 body{};
  const int32_t cylinders = CountSubrecords(Body(), kKindScircle2);
  ASSERT_EQ(cylinders, 3);
  ASSERT_EQ(GetSubrecord(Body(), kKindScircle2, 3, &body), 0);
  ExpectPoint(body.s[0].o, P(25, 0, 0), "cylinder start");
  EXPECT_DOUBLE_EQ(body.s[0].r[0], 150);
  EXPECT_EQ(TextOf(out_), "DMP300Dx1000L");
}

TEST_F(DamperTest, HandleShapesBySubType) {
  SetSource(kDuctPart, kFlangelessMaterial, 0, 0);
  SetRoute(kMainRouteSlot, kFlangelessMaterial, 600, 400);
  work_.param[damper_param::kLength] = 300;
  // M = (150, 0, 0), h = 300, A = -y, dir = +x, V = dir x A = -z.

  // Any other sub type: a ball beyond the duct and a shaft through it.
  ASSERT_EQ(Build(), 0);
  SBall ball{};
  ASSERT_EQ(GetSubrecord(Handle(), kKindSball, 1, &ball), 0);
  ExpectPoint(ball.o, P(150, -400, 0), "plain ball");
  EXPECT_DOUBLE_EQ(ball.r, 50);
  EXPECT_EQ(ball.head.hasty, 0);
  PLine shaft = LineOf(Handle());
  ExpectPoint(shaft.s, P(150, -350, 0), "shaft start");
  ExpectPoint(shaft.e, P(150, 350, 0), "shaft end");

  // 1029: a lever ending on the ball, the same on a round duct.
  work_.ductType = kLeverType;
  for (int32_t material : {kFlangelessMaterial, kRoundMaterial}) {
    SetSource(kDuctPart, material, 0, 0);
    SetRoute(kMainRouteSlot, material, 600, 600);
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(GetSubrecord(Handle(), kKindSball, 1, &ball), 0);
    ExpectPoint(ball.o, P(-50, -380, -100), "lever ball");
    ASSERT_EQ(CountSubrecords(Handle(), kKindPline), 2);
    const PLine lever = LineOf(Handle(), 1);
    ExpectPoint(lever.s, P(150 - 155.279, -380, -77.639), "lever start");
    ExpectPoint(lever.e, P(150, -380, 0), "lever end");
    const double fromBall = std::sqrt(std::pow(lever.s[0] + 50, 2) + std::pow(lever.s[2] + 100, 2));
    EXPECT_NEAR(fromBall, 50, 0.01);
    shaft = LineOf(Handle(), 2);
    ExpectPoint(shaft.s, P(150, 350, 0), "lever shaft start");
    ExpectPoint(shaft.e, P(150, -380, 0), "lever shaft end");
  }

  // 1028 on a rectangular duct: a wide box beside the duct.
  work_.ductType = kWideBoxType;
  SetSource(kDuctPart, kFlangelessMaterial, 0, 0);
  SetRoute(kMainRouteSlot, kFlangelessMaterial, 600, 400);
  ASSERT_EQ(Build(), 0);
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(Handle(), kKindSrectangle2, 1, &box), 0);
  ExpectPoint(box.s[0].o, P(50, -365, 0), "box start");
  ExpectPoint(box.s[1].o, P(250, -365, 0), "box finish");
  EXPECT_DOUBLE_EQ(box.s[0].r[0], 130);
  EXPECT_DOUBLE_EQ(box.s[0].r[1], 150);
  shaft = LineOf(Handle());
  ExpectPoint(shaft.s, P(150, 350, 0), "box shaft start");
  ExpectPoint(shaft.e, P(150, -300, 0), "box shaft end");
}

TEST_F(DamperTest, HiddenLineStyleOfBladesAndHandle) {
  SetRoute(kMainRouteSlot, kRectMaterial, 600, 400);
  work_.param[damper_param::kLength] = 300;
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Plates().at(0).head.histy, 0);
  // "Ddinsensty" gives blades and handle, not the body, its hidden-line
  // style.
  SetIniDouble("Ddinsensty", 5.8);
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Plates().at(0).head.histy, 5);
  EXPECT_EQ(LineOf(Handle()).histy, 5);
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(Body(), kKindSrectangle2, 3, &box), 0);
  EXPECT_EQ(box.histy, 0);
}

TEST_F(DamperTest, Refusals) {
  // No route.
  EXPECT_EQ(Build(), kDamperNoRoute);
  EXPECT_EQ(out_, nullptr);

  SetRoute(kMainRouteSlot, kRectMaterial, 600, 400);
  work_.param[damper_param::kLength] = 300;
  for (double code : {0.0, 5.0, 2.5}) {
    work_.param[damper_param::kOrientation] = code;
    EXPECT_EQ(Build(), kDamperBadOrientation) << code;
  }
  work_.param[damper_param::kOrientation] = 3;

  // Flanges of 40 at both ends do not fit into 79.
  work_.param[damper_param::kLength] = 79;
  EXPECT_EQ(Build(), kDamperTooShort);
  EXPECT_EQ(out_, nullptr);
  work_.param[damper_param::kLength] = 80;
  EXPECT_EQ(Build(), 0);

  // A material of neither duct class: refused at the blades, nothing kept.
  SetSource(kDuctPart, kPipeMaterial, 0, 0);
  work_.param[damper_param::kLength] = 300;
  EXPECT_EQ(Build(), kDamperNotRectOrRound);
  EXPECT_EQ(out_, nullptr);

  // A fitting without its records.
  ASSERT_EQ(DeleteSubrecordsOfKind(fitting_, kKindZflag), 0);
  SetSource(kDuctPart, kRectMaterial, 0, 0);
  ASSERT_EQ(DeleteSubrecordsOfKind(fitting_, kKindJktype), 0);
  EXPECT_NE(Build(), 0);
  EXPECT_EQ(out_, nullptr);
}

TEST_F(DamperTest, BuiltThroughTheBuilderTable) {
  SetRoute(kMainRouteSlot, kRectMaterial, 600, 400);
  work_.param[damper_param::kLength] = 300;
  Index* chainHead = nullptr;
  ASSERT_EQ(RunFittingBuilder(fitting_, &chainHead, &work_, &out_), 0);
  EXPECT_EQ(Chain().size(), 6u);
}

}  // namespace
