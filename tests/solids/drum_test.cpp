// Drums between a duct along +x and a second duct whose section is offset
// or of another size: which body edges slant and how, flanges, collars
// and joint faces, port points, and refusals.
#include "solids/fittings/drum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "store/primitives.h"
#include "tests/solids/inline_fitting_fixture.h"

namespace {

using namespace inlinetest;

constexpr int32_t kDrumType = 17001;
constexpr uint32_t kJointFaceBit = 0x40000000u;

Point3d Unit(double x, double y, double z) {
  const double n = std::sqrt(x * x + y * y + z * z);
  return P(x / n, y / n, z / n);
}

class DrumTest : public InlineFittingFixture {
 protected:
  void SetUp() override {
    InlineFittingFixture::SetUp();
    SetDuctTypeKind(kDrumType, 17);
    work_.ductType = kDrumType;
    work_.param[drum_param::kLength] = 300;
  }
  // The main route ends at the origin; the other route's axis line runs
  // along x through (x, y, z). The solids' width axis is the other
  // route's refAxis, -y.
  void SetDrum(double w0, double h0, double w1, double h1, const Point3d& other) {
    SetRoute(kMainRouteSlot, kRectMaterial, w0, h0);
    RouteRecord& r = SetRoute(kBranchRouteSlot, kRectMaterial, w1, h1, other.x);
    r.line2[0] = P(other.x + 1000, other.y, other.z);
    r.line2[1] = other;
  }
  SRectangle8 Body() const {
    Index* drum = Chain().at(2);
    SRectangle8 body{};
    EXPECT_EQ(CountSubrecords(drum, kKindSrectangle8), 1);
    EXPECT_EQ(GetSubrecord(drum, kKindSrectangle8, 1, &body), 0);
    return body;
  }
  // Every edge direction: the listed (end, corner) ones slanted, the rest
  // along the axis.
  static void ExpectEdges(const SRectangle8& body, const std::vector<std::pair<int, int>>& slanted,
                          const Point3d& slant, const std::string& what) {
    for (int end = 0; end < 2; ++end) {
      for (int k = 0; k < 4; ++k) {
        bool isSlanted = false;
        for (const auto& s : slanted) isSlanted = isSlanted || (s.first == end && s.second == k);
        ExpectPoint(body.v[end][k], isSlanted ? slant : P(1, 0, 0),
                    what + " end " + std::to_string(end) + " corner " + std::to_string(k));
      }
    }
  }
};

TEST_F(DrumTest, ShiftAlongXSlantsTheXSides) {
  // 50 along the width axis (-y): local +x.
  SetDrum(400, 300, 400, 300, P(300, -50, 0));
  ASSERT_EQ(BuildDrum(fitting_, &work_, &out_), 0);
  EXPECT_EQ(Classes(), (std::vector<int32_t>{kClassLine, kClassLine, kClassDuct}));
  const std::vector<Index*> chain = Chain();
  EXPECT_EQ(work_.mainEntityId, Id(chain[2]));
  EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[0], Id(chain[1]));
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], Id(chain[0]));

  // Flanges of 30; the body between them.
  const SRectangle8 body = Body();
  ExpectPoint(body.base.s[0].o, P(30, 0, 0), "body start");
  ExpectPoint(body.base.s[1].o, P(270, -50, 0), "body finish");
  ExpectPoint(body.base.s[0].x, P(0, -1, 0), "width axis");
  ExpectPoint(body.base.s[1].z, P(1, 0, 0), "axis");
  for (int32_t mode : body.base.l) EXPECT_EQ(mode, 3);
  EXPECT_EQ(body.base.atr, 0);
  EXPECT_EQ(body.base.hasty, 0);
  // The +x side is inward at the start, the -x side at the finish; both
  // slant by the offset over half the length (120).
  ExpectEdges(body, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}, Unit(120, -50, 0), "shift along x");
  EXPECT_EQ(CountSubrecords(chain[2], kKindSrectangle), 2);

  const PLine start = LineOf(chain[1]);
  const PLine finish = LineOf(chain[0]);
  ExpectPoint(start.s, P(500, 0, 0), "start far end");
  ExpectPoint(start.e, P(0, 0, 0), "start port");
  ExpectPoint(finish.s, P(-200, -50, 0), "finish far end");
  ExpectPoint(finish.e, P(300, -50, 0), "finish port");
}

TEST_F(DrumTest, ShiftAcrossTheHeightSlantsTheYSides) {
  // Local y is the axis times the width axis: world -z. The finish section
  // lies 50 higher, so 50 lower in local y.
  SetDrum(400, 300, 400, 300, P(300, 0, 50));
  ASSERT_EQ(BuildDrum(fitting_, &work_, &out_), 0);
  ExpectEdges(Body(), {{1, 1}, {1, 2}, {0, 0}, {0, 3}}, Unit(120, 0, 50), "shift along y");
}

TEST_F(DrumTest, LargerFinishSectionSlantsOnlyTheXSides) {
  // The y sides are looked at only where the x side lines up.
  SetDrum(400, 300, 500, 400, P(300, 0, 0));
  ASSERT_EQ(BuildDrum(fitting_, &work_, &out_), 0);
  // Flanges of 30 and 40: half the body is 115 long.
  const SRectangle8 body = Body();
  ExpectPoint(body.v[0][0], Unit(115, -50, 0), "+x corner 0");
  ExpectPoint(body.v[0][1], Unit(115, -50, 0), "+x corner 1");
  ExpectPoint(body.v[0][2], Unit(115, 50, 0), "-x corner 2");
  ExpectPoint(body.v[0][3], Unit(115, 50, 0), "-x corner 3");
  for (int k = 0; k < 4; ++k) ExpectPoint(body.v[1][k], P(1, 0, 0), "finish corner " + std::to_string(k));
}

TEST_F(DrumTest, CollarsMarkTheirJointFaces) {
  SetDrum(400, 300, 400, 300, P(300, -50, 0));
  work_.param[drum_param::kStartStraight] = 80;   // a collar of 50 after the flange of 30
  work_.param[drum_param::kFinishStraight] = 30;  // the flange only
  ASSERT_EQ(BuildDrum(fitting_, &work_, &out_), 0);
  Index* drum = Chain().at(2);
  ASSERT_EQ(CountSubrecords(drum, kKindSrectangle2), 3);  // two flange collars, one straight collar
  SRectangle2 collar{};
  ASSERT_EQ(GetSubrecord(drum, kKindSrectangle2, 3, &collar), 0);
  ExpectPoint(collar.s[0].o, P(30, 0, 0), "collar start");
  ExpectPoint(collar.s[1].o, P(80, 0, 0), "collar finish");
  EXPECT_EQ(collar.s[0].head.atr, 0);
  EXPECT_EQ(collar.s[1].head.atr, 125);
  EXPECT_EQ(collar.s[1].head.sur & kJointFaceBit, kJointFaceBit);
  const SRectangle8 body = Body();
  ExpectPoint(body.base.s[0].o, P(80, 0, 0), "body start after the collar");
  EXPECT_EQ(body.base.s[0].head.atr, 125);
  EXPECT_EQ(body.base.s[0].head.sur & kJointFaceBit, kJointFaceBit);
  EXPECT_EQ(body.base.s[1].head.atr, 0);
  // The slant runs over half of what is left.
  ExpectPoint(body.v[0][0], Unit(95, -50, 0), "slant after the collar");
}

TEST_F(DrumTest, NegativeLengthExtendsBackwards) {
  work_.param[drum_param::kLength] = -300;
  SetDrum(400, 300, 400, 200, P(0, 0, 0));
  ASSERT_EQ(BuildDrum(fitting_, &work_, &out_), 0);
  const PLine start = LineOf(Chain().at(1));
  const PLine finish = LineOf(Chain().at(0));
  ExpectPoint(start.e, P(-300, 0, 0), "start port is the far point");
  ExpectPoint(finish.e, P(0, 0, 0), "finish port");

  // Centred: the main route's reference point is the middle.
  FreeEntityChain(out_);
  out_ = nullptr;
  work_.param[drum_param::kLength] = 300;
  work_.param[drum_param::kCentred] = 1;
  SetDrum(400, 300, 400, 200, P(150, 0, 0));
  ASSERT_EQ(BuildDrum(fitting_, &work_, &out_), 0);
  ExpectPoint(LineOf(Chain().at(1)).e, P(-150, 0, 0), "centred start");
  ExpectPoint(LineOf(Chain().at(0)).e, P(150, 0, 0), "centred finish");
}

TEST_F(DrumTest, Refusals) {
  // Sections that line up on all four sides are no drum.
  SetDrum(400, 300, 400, 300, P(300, 0, 0));
  EXPECT_EQ(BuildDrum(fitting_, &work_, &out_), kDrumNotADrum);
  EXPECT_EQ(out_, nullptr);
  // A round route.
  SetDrum(400, 300, 400, 300, P(300, -50, 0));
  work_.routes[kBranchRouteSlot].material = kRoundMaterial;
  EXPECT_EQ(BuildDrum(fitting_, &work_, &out_), kDrumNotADrum);
  EXPECT_EQ(out_, nullptr);
  // No second route: its axis line has no foot point.
  work_.routes[kBranchRouteSlot] = RouteRecord{};
  EXPECT_NE(BuildDrum(fitting_, &work_, &out_), 0);
  EXPECT_EQ(out_, nullptr);
}

TEST(DrumEdgeTest, DirectionsInTheFaceFrame) {
  // Face axes U = +x, V = +z: the frame is the world's.
  SCircle face0{}, face1{};
  const double u[3] = {1, 0, 0}, v[3] = {0, 0, 1};
  for (SCircle* f : {&face0, &face1}) {
    std::copy(u, u + 3, f->x);
    std::copy(v, v + 3, f->z);
  }
  face0.r[0] = face1.r[0] = 400;
  face0.r[1] = face1.r[1] = 300;
  face1.o[2] = 200;
  double dirs[2][4][3];
  EXPECT_EQ(DrumEdgeDirections(face0, face1, dirs), 1);
  // Within 0.1 counts as lined up.
  face1.o[0] = 0.09;
  EXPECT_EQ(DrumEdgeDirections(face0, face1, dirs), 1);
  face1.o[0] = -40;  // the finish lies further in on +x, further out on -x
  EXPECT_EQ(DrumEdgeDirections(face0, face1, dirs), 0);
  ExpectPoint(dirs[1][0], Unit(-40, 0, 100), "+x finish corner 0");
  ExpectPoint(dirs[1][1], Unit(-40, 0, 100), "+x finish corner 1");
  ExpectPoint(dirs[0][2], Unit(-40, 0, 100), "-x start corner 2");
  ExpectPoint(dirs[0][3], Unit(-40, 0, 100), "-x start corner 3");
  ExpectPoint(dirs[0][0], P(0, 0, 1), "start corner 0 straight");

  // Joint faces only on boxes and drum bodies.
  EXPECT_EQ(MarkDrumJointFaces(true, true, kKindScircle2, nullptr), 0);
}

}  // namespace
