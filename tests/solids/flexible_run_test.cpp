// The flexible run through a chain of routes: the tube's bends against the
// geometry of a right angle (N = R = the shorter leg, or the joint's bend
// radius), straight runs, the faces kept only at the tube's ends, the
// hatching by material, the chain's walk (a route continuing another is
// left to it, the chain ends where a joint is not a flex joint), and the
// single-line form.
#include "solids/routes/flexible_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/solids/route_run_fixture.h"

namespace {

using routetest::ClassOf;
using routetest::Entities;
using routetest::ExpectPoint;
using routetest::LineOf;
using routetest::LineTag;
using routetest::ModeNoOf;
using routetest::P;
using routetest::StyleOf;

constexpr int32_t kFlex = 70;
constexpr double kRadius = 30;  // half the second size 60

class FlexibleRunTest : public routetest::RouteRunFixture {
 protected:
  void SetUp() override {
    RouteRunFixture::SetUp();
    SetMaterialClass(kFlex, 3, 0x0004);  // a flexible pipe
    SetMaterialClass(6, 3, 0x0004);
    SetMaterialClass(201, 3, 0x0002);
  }

  // The run of the tests: from A, whose port face is the origin (port axis
  // +x), along +x to the joint J at (1000, 0, 0), then along +y to B, whose
  // port face is (1000, 1000, 0). A route's centre line starts at its
  // entry-2 fitting, the end of the run: r1 runs J -> A, r2 B -> J.
  void RightAngle(int32_t material = kFlex, double jointRadius = 0, int32_t singleLine = 0) {
    a_ = Fitting(P(-50, 0, 0));
    j_ = Fitting(P(1000, 0, 0));
    b_ = Fitting(P(1000, 1050, 0));
    Index* portA = PortLine(P(-50, 0, 0), P(0, 0, 0));
    Index* portB = PortLine(P(1000, 1050, 0), P(1000, 1000, 0));
    r1_ = Route(j_, a_, P(1000, 0, 0), P(0, 0, 0), material, 50, 60, singleLine);
    r2_ = Route(b_, j_, P(1000, 1000, 0), P(1000, 0, 0), material, 50, 60, singleLine);
    Link(a_, r1_, portA, false);
    Link(j_, r1_, nullptr, true);
    Link(j_, r2_, nullptr, false);
    Link(b_, r2_, portB, true);
    if (jointRadius > 0) {
      ZflagRecord first{}, second{};
      second.dat[4] = static_cast<int32_t>(jointRadius * 10);
      ASSERT_EQ(AddSubrecords(j_, kKindZflag, {&first, &second}), 0);
    }
    before_ = solids_;
  }

  std::vector<SCircle2> Cylinders(Index* tube) const {
    std::vector<SCircle2> out;
    for (int32_t n = 1; n <= CountSubrecords(tube, kKindScircle2); ++n) {
      SCircle2 body{};
      EXPECT_EQ(GetSubrecord(tube, kKindScircle2, n, &body), 0);
      out.push_back(body);
    }
    return out;
  }

  Index *a_ = nullptr, *j_ = nullptr, *b_ = nullptr, *r1_ = nullptr, *r2_ = nullptr;
  Index* before_ = nullptr;
};

TEST_F(FlexibleRunTest, ARightAngleBendsWithTheWholeLegs) {
  RightAngle();
  ASSERT_EQ(BuildFlexibleRun(r1_, fittings_, &solids_), 0);
  const std::vector<Index*> built = Built(before_);
  ASSERT_EQ(built.size(), 2u);  // the tube and the centre arc
  Index* tube = built[0];
  EXPECT_EQ(ClassOf(tube), kClassPipe);
  EXPECT_EQ(ModeNoOf(tube), 9);
  const std::vector<SCircle2> cylinders = Cylinders(tube);
  ASSERT_EQ(cylinders.size(), 1u);  // N = min(1000, 1000): no straight part
  const SCircle2& bend = cylinders[0];
  ExpectPoint(bend.s[0].o, P(0, 0, 0), "bend start");
  ExpectPoint(bend.s[1].o, P(1000, 1000, 0), "bend end");
  ExpectPoint(bend.s[0].z, P(1, 0, 0), "incoming direction");
  ExpectPoint(bend.s[1].z, P(0, 1, 0), "outgoing direction");
  EXPECT_DOUBLE_EQ(bend.s[0].r[0], kRadius);
  EXPECT_EQ(bend.l, 3);
  // The two ends of the whole tube keep their faces.
  EXPECT_NE(bend.s[0].head.atr, 255);
  EXPECT_NE(bend.s[1].head.atr, 255);

  // R = N tan(90 - 45) = 1000: the arc about (0, 1000) sweeps a quarter.
  Index* arc = built[1];
  PArc centre{};
  ASSERT_EQ(GetSubrecord(arc, kKindParc, 1, &centre), 0);
  ExpectPoint(centre.o, P(0, 1000, 0), "arc centre");
  EXPECT_NEAR(centre.r[0], 1000, 1e-6);
  EXPECT_NEAR(centre.e - centre.s, 90, 1e-6);

  EntityId first = 0;
  ASSERT_EQ(GetSubrecord(r1_, kKindBziidx, 1, &first), 0);
  EXPECT_EQ(first, drawingtest::DrawingFixture::Id(tube));
  EXPECT_EQ(LineTag(r1_), 4);
  EXPECT_EQ(LineTag(r2_), 4);  // built with r1
  EXPECT_EQ(CountSubrecords(r2_, kKindBziidx), 0);
}

TEST_F(FlexibleRunTest, AJointBendRadiusLimitsTheBend) {
  RightAngle(kFlex, 200);
  ASSERT_EQ(BuildFlexibleRun(r1_, fittings_, &solids_), 0);
  const std::vector<Index*> built = Built(before_);
  Index* tube = built[0];
  const std::vector<SCircle2> cylinders = Cylinders(tube);
  ASSERT_EQ(cylinders.size(), 3u);  // the bend and the two straight legs
  const SCircle2& bend = cylinders[0];
  ExpectPoint(bend.s[0].o, P(800, 0, 0), "the bend starts 200 before the corner");
  ExpectPoint(bend.s[1].o, P(1000, 200, 0), "and ends 200 after it");
  const SCircle2& in = cylinders[1];
  ExpectPoint(in.s[0].o, P(0, 0, 0), "first leg start");
  ExpectPoint(in.s[1].o, P(800, 0, 0), "first leg end");
  const SCircle2& out = cylinders[2];
  ExpectPoint(out.s[0].o, P(1000, 200, 0), "last leg start");
  ExpectPoint(out.s[1].o, P(1000, 1000, 0), "last leg end");
  // Inner faces are blanked, the tube's two ends are kept.
  EXPECT_NE(in.s[0].head.atr, 255);
  EXPECT_EQ(in.s[1].head.atr, 255);
  EXPECT_EQ(bend.s[0].head.atr, 255);
  EXPECT_EQ(bend.s[1].head.atr, 255);
  EXPECT_EQ(out.s[0].head.atr, 255);
  EXPECT_NE(out.s[1].head.atr, 255);

  // Centre lines: the arc of radius 200 and the two straight lines.
  int arcs = 0, lines = 0;
  for (size_t k = 1; k < built.size(); ++k) {
    PArc arc{};
    if (GetSubrecord(built[k], kKindParc, 1, &arc) == 0) {
      ++arcs;
      ExpectPoint(arc.o, P(800, 200, 0), "arc centre");
      EXPECT_NEAR(arc.r[0], 200, 1e-6);
    } else {
      Point3d a, b;
      ASSERT_TRUE(LineOf(built[k], &a, &b));
      EXPECT_EQ(StyleOf(built[k]), static_cast<uint32_t>(MakeStyleCode(3, "dotdashed")));
      ++lines;
    }
  }
  EXPECT_EQ(arcs, 1);
  EXPECT_EQ(lines, 2);
}

TEST_F(FlexibleRunTest, AStraightRouteIsOneTubeFromFaceToFace) {
  Index* a = Fitting(P(-50, 0, 0));
  Index* b = Fitting(P(1050, 0, 0));
  Index* portA = PortLine(P(-50, 0, 0), P(0, 0, 0));
  Index* portB = PortLine(P(1050, 0, 0), P(1000, 0, 0));
  Index* route = Route(b, a, P(1000, 0, 0), P(0, 0, 0), kFlex);
  Link(a, route, portA, false);
  Link(b, route, portB, true);
  before_ = solids_;
  ASSERT_EQ(BuildFlexibleRun(route, fittings_, &solids_), 0);
  const std::vector<Index*> built = Built(before_);
  ASSERT_EQ(built.size(), 2u);
  const std::vector<SCircle2> cylinders = Cylinders(built[0]);
  ASSERT_EQ(cylinders.size(), 1u);
  ExpectPoint(cylinders[0].s[0].o, P(0, 0, 0), "start face");
  ExpectPoint(cylinders[0].s[1].o, P(1000, 0, 0), "end face");
  EXPECT_EQ(cylinders[0].l, 1);
  Point3d s, e;
  ASSERT_TRUE(LineOf(built[1], &s, &e));
  ExpectPoint(s, P(0, 0, 0), "centre line start");
  ExpectPoint(e, P(1000, 0, 0), "centre line end");
}

TEST_F(FlexibleRunTest, HatchingByMaterial) {
  SetIniDouble("FLXang", 30);
  SetIniDouble("FLXpit", 4);
  struct Case {
    int32_t material;
    uint32_t mode;  // hatch mode bits 28-29 of the body's hatch mode word
    uint32_t angle;
  };
  for (const Case& c : {Case{kFlex, 2, 30}, Case{6, 0, 0}}) {
    SCOPED_TRACE(c.material);
    FreeEntityChain(solids_);
    solids_ = nullptr;
    RightAngle(c.material);
    ASSERT_EQ(BuildFlexibleRun(r1_, fittings_, &solids_), 0);
    const SCircle2 bend = Cylinders(Built(before_)[0])[0];
    EXPECT_EQ((bend.head.sur >> 28) & 3u, c.mode);
    EXPECT_EQ((bend.head.hat >> 20) & 0xFFu, c.angle);
  }
}

TEST_F(FlexibleRunTest, TheChainIsBuiltOnceFromItsFirstRoute) {
  RightAngle();
  // r2 begins at J, whose mkan r1 is of the same material: r1's run builds it.
  EXPECT_EQ(BuildFlexibleRun(r2_, fittings_, &solids_), kFlexContinuesRoute);
  EXPECT_EQ(solids_, before_);
  // Not a flexible material at all.
  Index* pipe = Route(b_, j_, P(0, 0, 0), P(1, 0, 0), 201);
  EXPECT_EQ(BuildFlexibleRun(pipe, fittings_, &solids_), kFlexNotFlexible);
  // A start fitting outside the fitting chain.
  Index* stray = Route(b_, nullptr, P(0, 0, 0), P(1, 0, 0), kFlex);
  EXPECT_EQ(BuildFlexibleRun(stray, fittings_, &solids_), kFlexStartMissing);
}

TEST_F(FlexibleRunTest, TheChainEndsWhereTheJointIsNoFlexJoint) {
  RightAngle();
  // A second ekan makes J a branch: r1's run ends at J.
  Index* other = Route(nullptr, j_, P(1000, -500, 0), P(1000, 0, 0), kFlex);
  Link(j_, other, nullptr, false);
  Index* next = nullptr;
  Index* copy = CloneEntity(r1_);
  EXPECT_EQ(NextFlexRoute(copy, routes_, fittings_, &next), kFlexNotJoint);
  EXPECT_EQ(next, nullptr);
  FreeEntityChain(copy);
}

TEST_F(FlexibleRunTest, AFollowingRouteLeavingThroughItsMkanIsReversed) {
  RightAngle();
  // Seen from r2 backwards: J's ekan is r2 itself, so r1 (J's mkan) follows
  // and is turned round.
  Index* copy = CloneEntity(r2_);
  BidxRecord bidx{};
  ASSERT_EQ(GetSubrecord(copy, kKindBidx, 1, &bidx), 0);
  std::swap(bidx.ino[2], bidx.ino[3]);
  ASSERT_EQ(SetSubrecords(copy, kKindBidx, {&bidx}), 0);
  Index* next = nullptr;
  ASSERT_EQ(NextFlexRoute(copy, routes_, fittings_, &next), 0);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(drawingtest::DrawingFixture::Id(next), drawingtest::DrawingFixture::Id(r1_));
  Point3d s, e;
  ASSERT_TRUE(LineOf(next, &s, &e));
  ExpectPoint(s, P(0, 0, 0), "reversed start");
  ExpectPoint(e, P(1000, 0, 0), "reversed end");
  BidxRecord turned{};
  ASSERT_EQ(GetSubrecord(next, kKindBidx, 1, &turned), 0);
  EXPECT_EQ(turned.ino[3], drawingtest::DrawingFixture::Id(j_));
  EXPECT_EQ(LineTag(r1_), 4);
  FreeEntityChain(next);
  FreeEntityChain(copy);
}

TEST_F(FlexibleRunTest, SingleLineKeepsTheCentreLinesPerView) {
  SetIniDouble("Tansencal0", 1);
  SetIniDouble("Tansencal1", 1);
  RightAngle(kFlex, 200, 1);
  ASSERT_EQ(BuildFlexibleRun(r1_, fittings_, &solids_), 0);
  const std::vector<Index*> built = Built(before_);
  // Per set: one arc and two lines; the drawn copy, view 1 and view 0.
  ASSERT_EQ(built.size(), 9u);
  int drawn = 0, plan = 0, model = 0;
  for (Index* e : built) {
    EXPECT_EQ(CountSubrecords(e, kKindScircle2), 0) << "no tube";
    const int32_t modeNo = ModeNoOf(e);
    if (modeNo == 21) {
      ++plan;
      EXPECT_EQ(ClassOf(e), kClassPipe);
    } else if (StyleOf(e) == static_cast<uint32_t>(MakeStyleCode(3, "dotdashed"))) {
      ++drawn;
      EXPECT_EQ(modeNo, 26);
    } else {
      ++model;
      EXPECT_EQ(modeNo, 26);
      EXPECT_EQ(ClassOf(e), kClassPipe);
    }
  }
  EXPECT_EQ(drawn, 3);
  EXPECT_EQ(plan, 3);
  EXPECT_EQ(model, 3);
}

}  // namespace
