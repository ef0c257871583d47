// Coils and VAV/CAV units on a duct along +x: the box from the reference
// point and its offsets, the coil's segments and X marks, the V marks by
// the "ukaeri.tb" listing and the flip, port lines, labels and refusals.
#include "solids/fittings/coil_vav.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "store/primitives.h"
#include "store/value_records.h"
#include "tests/solids/inline_fitting_fixture.h"

namespace {

using namespace inlinetest;

constexpr int32_t kCoilType = 7001;
constexpr int32_t kVavType = 16001;
constexpr int32_t kListedUsage = 7;  // listed in "ukaeri.tb"

class CoilVavTest : public InlineFittingFixture {
 protected:
  void SetUp() override {
    InlineFittingFixture::SetUp();
    SetDuctTypeKind(kCoilType, 7);
    SetDuctTypeKind(kVavType, 16);
    WriteMessages({{28, "COIL"}});
    // Width 600 (given negative), depth 400, height 300; the centre 10
    // along the width direction (-y) and 20 along the height (+z).
    work_.param[coil_param::kWidth] = -600;
    work_.param[coil_param::kDepth] = 400;
    work_.param[coil_param::kHeight] = 300;
    work_.param[coil_param::kWidthOffset] = 10;
    work_.param[coil_param::kHeightOffset] = 20;
  }

  // Corner j of end k (0 at x = -200, 1 at x = 200) of the box centred at
  // (0, -10, 20): (+w/2, -h/2), (+w/2, +h/2), (-w/2, +h/2), (-w/2, -h/2)
  // with the width along -y and the height along +z.
  static Point3d Corner(int k, int j) {
    static const double kSigns[4][2] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    j %= 4;
    return P(k == 0 ? -200 : 200, -10 - kSigns[j][0] * 300, 20 + kSigns[j][1] * 150);
  }
  static Point3d Mid(int k, int j) {
    const Point3d a = Corner(k, j), b = Corner(k, j + 1);
    return P((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
  }
  void ExpectMarks(Index* unit, const std::vector<std::pair<Point3d, Point3d>>& want, const std::string& what) {
    ASSERT_EQ(CountSubrecords(unit, kKindPline), 8) << what;
    for (int n = 0; n < 8; ++n) {
      const PLine line = LineOf(unit, n + 1);
      ExpectPoint(line.s, want[n].first, what + " mark start " + std::to_string(n));
      ExpectPoint(line.e, want[n].second, what + " mark end " + std::to_string(n));
    }
  }
  std::vector<std::pair<Point3d, Point3d>> VMarks(int u, int a) {
    std::vector<std::pair<Point3d, Point3d>> marks;
    for (int j = 0; j < 4; ++j) marks.emplace_back(Corner(u, j), Mid(a, j));
    for (int j = 0; j < 4; ++j) marks.emplace_back(Corner(u, j + 1), Mid(a, j));
    return marks;
  }
};

TEST_F(CoilVavTest, CoilBoxSegmentsMarksPortsAndLabel) {
  work_.ductType = kCoilType;
  SetRoute(kMainRouteSlot, kRectMaterial, 500, 250);
  SetRoute(kBranchRouteSlot, kRectMaterial, 500, 250, 400);
  ASSERT_EQ(BuildCoil(fitting_, &work_, &out_), 0);
  EXPECT_EQ(Classes(), (std::vector<int32_t>{kClassPartHead, kClassLine, kClassLine, kClassDuct}));
  const std::vector<Index*> chain = Chain();
  Index* unit = chain[3];
  EXPECT_EQ(work_.mainEntityId, Id(unit));
  EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[0], Id(chain[2]));
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], Id(chain[1]));

  // The box with absolute sizes around (0, -10, 20).
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(unit, kKindSrectangle2, 1, &box), 0);
  ExpectPoint(box.s[0].o, P(-200, -10, 20), "box start");
  ExpectPoint(box.s[1].o, P(200, -10, 20), "box finish");
  EXPECT_DOUBLE_EQ(box.s[0].r[0], 600);
  EXPECT_DOUBLE_EQ(box.s[0].r[1], 300);
  EXPECT_EQ(CountSubrecords(unit, kKindStyle), 1);

  // Axis, width and height segments on the fitting.
  ASSERT_EQ(CountSubrecords(fitting_, kKindLoc2), 3);
  const Point3d want[3][2] = {
      {P(-200, -10, 20), P(200, -10, 20)}, {P(0, -310, 20), P(0, 290, 20)}, {P(0, -10, 170), P(0, -10, -130)}};
  for (int n = 0; n < 3; ++n) {
    Loc2Record segment{};
    ASSERT_EQ(GetSubrecord(fitting_, kKindLoc2, n + 1, &segment), 0);
    ExpectPoint(segment.v[0], want[n][0], "segment start " + std::to_string(n));
    ExpectPoint(segment.v[1], want[n][1], "segment end " + std::to_string(n));
  }

  // An X on each side face.
  std::vector<std::pair<Point3d, Point3d>> marks;
  for (int j = 0; j < 4; ++j) marks.emplace_back(Corner(0, j), Corner(1, j + 1));
  for (int j = 0; j < 4; ++j) marks.emplace_back(Corner(1, j), Corner(0, j + 1));
  ExpectMarks(unit, marks, "coil");

  // Port lines into the box; the label at the reference point.
  const PLine start = LineOf(chain[2]);
  const PLine finish = LineOf(chain[1]);
  ExpectPoint(start.s, P(300, -10, 20), "start far end");
  ExpectPoint(start.e, P(-200, -10, 20), "start port");
  ExpectPoint(finish.s, P(-300, -10, 20), "finish far end");
  ExpectPoint(finish.e, P(200, -10, 20), "finish port");
  EXPECT_EQ(TextOf(chain[0]), "COIL600x400x300H");
  PPoint head{};
  ASSERT_EQ(GetSubrecord(chain[0], kKindPpoint, 1, &head), 0);
  ExpectPoint(head.p, P(0, 0, 0), "label");
}

TEST_F(CoilVavTest, VMarksFollowTheListingAndTheFlip) {
  work_.ductType = kVavType;
  std::snprintf(work_.partText, sizeof(work_.partText), "VAV");
  SetRoute(kMainRouteSlot, kRectMaterial, 500, 250);
  struct Case {
    bool table;
    int32_t usage;
    double flip;
    int u, a;
  };
  for (const Case& c : {Case{false, kListedUsage, 0, 0, 1}, Case{true, 3, 0, 0, 1}, Case{true, kListedUsage, 0, 1, 0},
                        Case{true, kListedUsage, 1, 0, 1}, Case{true, 3, 1, 1, 0}}) {
    if (c.table) WriteWholeFile(temp_.File("ukaeri.tb"), "2\n7\n9\n");
    SetSource(kDuctPart, kRectMaterial, 0, c.usage);
    work_.param[coil_param::kMarkFlip] = c.flip;
    FreeEntityChain(out_);
    out_ = nullptr;
    ASSERT_EQ(BuildVavCav(fitting_, &work_, &out_), 0);
    const std::string what = std::string(c.table ? "table" : "no table") + " usage " + std::to_string(c.usage) +
                             " flip " + std::to_string(c.flip);
    ExpectMarks(Chain().at(3), VMarks(c.u, c.a), what);
    EXPECT_EQ(TextOf(out_), "VAV600x400x300H") << what;
  }
  // The VAV/CAV unit leaves no segments on the fitting.
  EXPECT_EQ(CountSubrecords(fitting_, kKindLoc2), 0);
}

TEST_F(CoilVavTest, OnlyTheBranchRouteGivesFrameAndReference) {
  work_.ductType = kCoilType;
  work_.param[coil_param::kWidthOffset] = 0;
  work_.param[coil_param::kHeightOffset] = 0;
  RouteRecord& r = SetRoute(kBranchRouteSlot, kRectMaterial, 500, 250, 100);
  r.heightLine.direction = P(0, 0, -1);  // the frame is this route's
  ASSERT_EQ(BuildCoil(fitting_, &work_, &out_), 0);
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(Chain().at(3), kKindSrectangle2, 1, &box), 0);
  ExpectPoint(box.s[0].o, P(-100, 0, 0), "box start");
  ExpectPoint(box.s[1].o, P(300, 0, 0), "box finish");
  const PLine first = LineOf(Chain().at(3));
  ExpectPoint(first.s, P(-100, -300, 150), "first corner along the route's height line");
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], Id(Chain().at(1)));
  EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[0], Id(Chain().at(2)));
}

TEST_F(CoilVavTest, MissingMessagesAndRoutes) {
  // Without a message file the coil's prefix is "non".
  work_.ductType = kCoilType;
  std::remove(temp_.File("ucommand.nm").c_str());
  SetRoute(kMainRouteSlot, kRectMaterial, 500, 250);
  ASSERT_EQ(BuildCoil(fitting_, &work_, &out_), 0);
  EXPECT_EQ(TextOf(out_), "non600x400x300H");
  FreeEntityChain(out_);
  out_ = nullptr;
  ASSERT_EQ(DeleteSubrecordsOfKind(fitting_, kKindLoc2), 0);

  work_.routes[kMainRouteSlot] = RouteRecord{};
  EXPECT_EQ(BuildCoil(fitting_, &work_, &out_), kCoilNoRoute);
  EXPECT_EQ(BuildVavCav(fitting_, &work_, &out_), kCoilNoRoute);
  EXPECT_EQ(out_, nullptr);
  EXPECT_EQ(CountSubrecords(fitting_, kKindLoc2), 0);
}

TEST_F(CoilVavTest, BuiltThroughTheBuilderTable) {
  SetRoute(kMainRouteSlot, kRectMaterial, 500, 250);
  Index* chainHead = nullptr;
  for (int32_t type : {kCoilType, kVavType}) {
    work_.ductType = type;
    FreeEntityChain(out_);
    out_ = nullptr;
    ASSERT_EQ(RunFittingBuilder(fitting_, &chainHead, &work_, &out_), 0) << type;
    EXPECT_EQ(Chain().size(), 4u) << type;
  }
}

}  // namespace
