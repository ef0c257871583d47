// Split elbows: the split rule (a given width, by outlet areas, by
// airflows with the zero-airflow warning, by the define symbol), and a
// tee-shaped split of a 600 inlet into a left and a right turn measured
// against its geometry: the common inlet flange at the farther leg end,
// the two bodies side by side on the inlet, the outlet flanges and
// straight pieces, the three port lines and the chain handed back.
#include "solids/fittings/split_elbow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/jtext.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "solids/common/fitting_record.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/elbow.h"
#include "tests/solids/elbow_fixture.h"

namespace {

using namespace elbowtest;

constexpr char kZeroAirflowWarning[] = "\nWarning:Wind volume is zero.\n";

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class SplitElbowTest : public ElbowFixture {
 protected:
  void SetUp() override {
    ElbowFixture::SetUp();
    work_.ductType = MakeDuctType(1, 10, 2561);
    SetTee(250, 350);
    work_.param[elbow_param::kRadius] = 1.0;
  }
  // A 600 x 300 inlet along +x; part 0 turns left into an outlet of w0 x
  // 300 along +y, part 1 right into one of w1 x 300 along -y, both outlet
  // axes on x = 0.
  void SetTee(double w0, double w1) {
    SetMain(600, 300);
    SetBranch(kBranchRouteSlot, w0, 300, P(0, 1, 0));
    SetBranch(kSecondBranchRouteSlot, w1, 300, P(0, -1, 0));
  }
  void Rebuild() {
    FreeEntityChain(out_);
    out_ = nullptr;
  }
  // The two bend bodies: the last two `srectangle2`.
  std::vector<SRectangle2> Bodies() const {
    const std::vector<SRectangle2> all = Records<SRectangle2>(Duct(), kKindSrectangle2);
    return {all[all.size() - 2], all[all.size() - 1]};
  }
};

// ---- The split rule ----------------------------------------------------------------------------

TEST_F(SplitElbowTest, SplitRule) {
  struct Case {
    const char* what;
    double param;
    double airflow0, airflow1;
    double dwarizuke;  // < 0: not defined
    int32_t status;
    double width;
    bool warning;
  };
  // Outlets 400 x 300 and 200 x 300 on a 600 inlet. Once set, the define
  // symbol stays: the cases without it come first.
  const Case cases[] = {
      {"given", 250, 0, 0, -1, 0, 250, false},
      {"as wide as the inlet", 600, 0, 0, -1, kSplitElbowBadSplit, 0, false},
      {"wider", 700, 0, 0, -1, kSplitElbowBadSplit, 0, false},
      {"by areas", -1, 100, 300, -1, 0, 400, false},
      {"by airflows", -2, 100, 300, -1, 0, 150, false},
      {"zero airflows: areas", -2, 0, 0, -1, 0, 400, true},
      {"symbol missing: areas", 0, 100, 300, -1, 0, 400, false},
      {"symbol 0: areas", 0, 100, 300, 0, 0, 400, false},
      {"symbol 1: airflows", 0, 100, 300, 1, 0, 150, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetTee(400, 200);
    work_.param[elbow_param::kSplitWidth] = c.param;
    work_.routes[kBranchRouteSlot].airflow = c.airflow0;
    work_.routes[kSecondBranchRouteSlot].airflow = c.airflow1;
    if (c.dwarizuke >= 0) SetIniDouble("Dwarizuke", c.dwarizuke);
    double width = -1;
    testing::internal::CaptureStderr();
    const int32_t status = SplitElbowWidth(work_, &width);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    if (c.status == 0) {
      EXPECT_DOUBLE_EQ(width, c.width);
    }
    EXPECT_EQ(Occurrences(err, kZeroAirflowWarning), c.warning ? 1 : 0);
  }
}

TEST_F(SplitElbowTest, OutletsWithoutAreaCannotBeSplitByAreas) {
  SetTee(0, 0);
  work_.param[elbow_param::kSplitWidth] = -1;
  double width = -1;
  EXPECT_EQ(SplitElbowWidth(work_, &width), kSplitElbowBadSplit);
}

TEST_F(SplitElbowTest, ABuildWithZeroAirflowsWarnsOnce) {
  SetTee(400, 200);
  work_.param[elbow_param::kSplitWidth] = -2;
  testing::internal::CaptureStderr();
  const int32_t status = BuildSplitElbow(fitting_, &work_, &out_);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Occurrences(err, kZeroAirflowWarning), 1);
  const std::vector<SRectangle2> bodies = Bodies();
  EXPECT_DOUBLE_EQ(bodies[0].s[0].r[0], 400);
  EXPECT_DOUBLE_EQ(bodies[1].s[0].r[0], 200);
}

// ---- The split elbow ---------------------------------------------------------------------------

TEST_F(SplitElbowTest, TeeOfTwoTurnsMeasured) {
  work_.param[elbow_param::kSplitWidth] = 250;
  ASSERT_EQ(BuildSplitElbow(fitting_, &work_, &out_), 0);
  // Part 1 took the radius of part 0, and keeps it with the fitting.
  EXPECT_DOUBLE_EQ(work_.param[elbow_param::kSecondRadius], 1.0);

  // Chain: inlet port line, port lines of routes[3] and routes[2], duct.
  const std::vector<Index*> chain = Chain();
  ASSERT_EQ(chain.size(), 4u);
  Index* duct = chain[3];
  EXPECT_EQ(ClassOf(duct), kClassDuct);
  EXPECT_EQ(work_.mainEntityId, EntityIdOf(*duct));
  EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[0], EntityIdOf(*chain[0]));
  EXPECT_EQ(work_.routes[kSecondBranchRouteSlot].portEntityIds[0], EntityIdOf(*chain[1]));
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], EntityIdOf(*chain[2]));

  // Part 0 (250 wide, r = 125) turns left on y = 175, part 1 (350, r =
  // 175) right on y = -125. Their inlet leg ends lie r + W / 2 before the
  // outlet axis: at x = -250 and x = -350; the farther one sets the inlet
  // plane V = (-350, 0, 0), with the inlet's flange (width 40 by 600)
  // from there.
  const std::vector<SRectangle> plates = Records<SRectangle>(duct, kKindSrectangle);
  ASSERT_EQ(plates.size(), 3u);
  ExpectAt(plates[0].o, P(-350, 0, 0), "inlet flange");
  EXPECT_DOUBLE_EQ(plates[0].r[0], 600 + 2 * 40);
  // The outlet leg ends: r + W_inlet / 2 beyond the inlet's side walls.
  ExpectAt(plates[1].o, P(0, 425, 0), "outlet flange of part 0");
  ExpectAt(plates[2].o, P(0, -475, 0), "outlet flange of part 1");

  const std::vector<SRectangle2> bodies = Bodies();
  const struct {
    Point3d start, end;
    double inletWidth, radius;
  } expected[2] = {{P(-310, 175, 0), P(0, 395, 0), 250, 125 - 40}, {P(-310, -125, 0), P(0, -445, 0), 350, 175 - 40}};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const SRectangle2& body = bodies[k];
    ExpectAt(body.s[0].o, expected[k].start, "body start");
    ExpectAt(body.s[1].o, expected[k].end, "body end");
    EXPECT_DOUBLE_EQ(body.s[0].r[0], expected[k].inletWidth);
    EXPECT_DOUBLE_EQ(body.s[1].r[0], expected[k].inletWidth);
    EXPECT_DOUBLE_EQ(body.s[0].r[1], 300);
    EXPECT_EQ(body.l[0], 4);
    // The larger flange width of inlet and outlet shortens the tangents.
    EXPECT_NEAR(body.r[0], expected[k].radius, 1e-6);
  }
  // Together the parts cover the inlet: 175 + 125 and -125 - 175.
  ExpectAt(bodies[0].s[0].x, P(0, 1, 0), "part 0 towards its inner side");
  ExpectAt(bodies[1].s[0].x, P(0, -1, 0), "part 1 towards its inner side");

  ExpectPortLine(chain[2], P(0, -75, 0), P(0, 425, 0), 250, 300, "part 0 port line");
  ExpectPortLine(chain[1], P(0, 25, 0), P(0, -475, 0), 350, 300, "part 1 port line");
  ExpectPortLine(chain[0], P(150, 0, 0), P(-350, 0, 0), 600, 300, "inlet port line");
}

TEST_F(SplitElbowTest, StraightPiecesAtTheInletAndTheOutlets) {
  work_.param[elbow_param::kSplitWidth] = 250;
  work_.param[elbow_param::kMainStraight] = 140;  // 100 beyond the 40 of the flange
  work_.param[elbow_param::kBranchStraight] = 130;
  ASSERT_EQ(BuildSplitElbow(fitting_, &work_, &out_), 0);
  Index* duct = Duct();
  const std::vector<SRectangle2> all = Records<SRectangle2>(duct, kKindSrectangle2);
  // Two inlet pieces, the inlet collar, the outlet piece of part 0, two
  // outlet collars, two bodies.
  ASSERT_EQ(all.size(), 8u);
  ExpectAt(all[0].s[0].o, P(-450, 175, 0), "part 0 inlet piece start");
  ExpectAt(all[0].s[1].o, P(-350, 175, 0), "part 0 inlet piece end");
  EXPECT_DOUBLE_EQ(all[0].s[0].r[0], 250);
  ExpectAt(all[1].s[1].o, P(-350, -125, 0), "part 1 inlet piece end");
  EXPECT_DOUBLE_EQ(all[1].s[0].r[0], 350);
  EXPECT_TRUE(IsJointFace(all[0].s[1]));

  const std::vector<SRectangle> plates = Records<SRectangle>(duct, kKindSrectangle);
  ExpectAt(plates[0].o, P(-490, 0, 0), "inlet flange before the pieces");
  ExpectAt(plates[1].o, P(0, 555, 0), "outlet flange of part 0 beyond its piece");

  const std::vector<SRectangle2> bodies = Bodies();
  ExpectAt(bodies[0].s[0].o, P(-350, 175, 0), "part 0 body start");
  ExpectAt(bodies[0].s[1].o, P(0, 425, 0), "part 0 body end");
  EXPECT_TRUE(IsJointFace(bodies[0].s[0]));
  EXPECT_TRUE(IsJointFace(bodies[0].s[1]));
  EXPECT_FALSE(IsJointFace(bodies[1].s[1]));
  ExpectPortLine(Chain()[0], P(10, 0, 0), P(-490, 0, 0), 600, 300, "inlet port line");
}

TEST_F(SplitElbowTest, TheInletFlangeFollowsTheInletWidthAlone) {
  // A 400 wide, 800 high inlet: the flange width of size 400 (30), not of
  // 800; the outlets take theirs by their larger side.
  SetIniDouble("DChaba3", 50);
  SetMain(400, 800);
  SetBranch(kBranchRouteSlot, 200, 800, P(0, 1, 0));
  SetBranch(kSecondBranchRouteSlot, 200, 800, P(0, -1, 0));
  work_.param[elbow_param::kSplitWidth] = -1;
  ASSERT_EQ(BuildSplitElbow(fitting_, &work_, &out_), 0);
  const std::vector<SRectangle> plates = Records<SRectangle>(Duct(), kKindSrectangle);
  ASSERT_EQ(plates.size(), 3u);
  const std::vector<SRectangle2> all = Records<SRectangle2>(Duct(), kKindSrectangle2);
  // The inlet collar is as long as its flange is wide.
  EXPECT_NEAR(all[0].s[1].o[0] - all[0].s[0].o[0], 30, 1e-9);
  EXPECT_NEAR(all[1].s[0].o[1] - all[1].s[1].o[1], 50, 1e-9);
  const std::vector<Index*> chain = Chain();
  ExpectPortLine(chain[0], P(plates[0].o[0] + 500, 0, 0), P(plates[0].o[0], 0, 0), 400, 800, "inlet port line");
}

TEST_F(SplitElbowTest, VanesAndLabelsOfEachPartFollowTheDuct) {
  PPoint point{};
  ASSERT_EQ(AddSubrecords(fitting_, kKindPpoint, {&point}), 0);
  work_.ductType = MakeDuctType(1, 10, 2563);
  work_.param[elbow_param::kSplitWidth] = 250.4;
  work_.param[elbow_param::kVanes] = 1.0;
  work_.param[elbow_param::kSecondVanes] = 1.0;
  ASSERT_EQ(BuildSplitElbow(fitting_, &work_, &out_), 0);
  // Port lines, the duct, part 0's vanes and label, part 1's.
  const std::vector<Index*> chain = Chain();
  ASSERT_EQ(chain.size(), 8u);
  EXPECT_EQ(chain[3], Duct());
  EXPECT_GT(CountSubrecords(chain[4], kKindSline2), 0);
  EXPECT_GT(CountSubrecords(chain[6], kKindSline2), 0);
  // Each label names its part: the split width rounded, the rest of the
  // inlet, and the outlet, whichever is wider.
  EXPECT_EQ(NameText(chain[5]), SjisToEucText(Jp("ガイドベーン250x300")));
  EXPECT_EQ(NameText(chain[7]), SjisToEucText(Jp("ガイドベーン350x300")));
}

TEST_F(SplitElbowTest, Refusals) {
  struct Case {
    const char* what;
    double split;
    double radius0, radius1;
    int32_t status;
  };
  const Case cases[] = {
      {"split as wide as the inlet", 600, 1.0, 0, kSplitElbowBadSplit},
      {"part 0 radius", 250, 20, 1.0, kSplitElbowBadRadius},
      {"part 1 radius", 250, 1.0, 0.4, kSplitElbowBadRadius},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rebuild();
    work_.param[elbow_param::kSplitWidth] = c.split;
    work_.param[elbow_param::kRadius] = c.radius0;
    work_.param[elbow_param::kSecondRadius] = c.radius1;
    EXPECT_EQ(BuildSplitElbow(fitting_, &work_, &out_), c.status);
    EXPECT_EQ(out_, nullptr);
  }
}

TEST_F(SplitElbowTest, TheTableChoosesBySecondBranch) {
  const FittingBuilderEntry* row = FindFittingBuilder(&work_, kFittingSolidForm);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->build, &BuildSplitElbow);
  work_.routes[kSecondBranchRouteSlot] = RouteRecord{};
  row = FindFittingBuilder(&work_, kFittingSolidForm);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->build, &BuildElbow);
}

}  // namespace
