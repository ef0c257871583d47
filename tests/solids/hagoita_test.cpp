// Hagoitas at the end of a duct along +x: flange, neck and plate of a
// one-route fitting on either route slot, the plate axis of the `hagoita`
// subrecord and the size exchange it brings, the two-route case with the
// branch's port line, the label and refusals.
#include "solids/fittings/hagoita.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "store/primitives.h"
#include "store/value_records.h"
#include "tests/solids/inline_fitting_fixture.h"

namespace {

using namespace inlinetest;

constexpr int32_t kHagoitaType = 13001;

class HagoitaTest : public InlineFittingFixture {
 protected:
  void SetUp() override {
    InlineFittingFixture::SetUp();
    SetDuctTypeKind(kHagoitaType, 13);
    work_.ductType = kHagoitaType;
    WriteMessages({{29, "HGT"}});
    work_.param[hagoita_param::kPlateWidth] = 600;
    work_.param[hagoita_param::kPlateLength] = 100;
    work_.param[hagoita_param::kNeckLength] = 200;
  }
  int32_t Build() {
    FreeEntityChain(out_);
    out_ = nullptr;
    return BuildHagoita(fitting_, &work_, &out_);
  }
  void AddAxis(const Point3d& axis) {
    Vec3Record record{{axis.x, axis.y, axis.z}};
    ASSERT_EQ(AddSubrecords(fitting_, kKindHagoita, {&record}), 0);
  }
  // The body's boxes: flange collar (when any), neck, plate.
  std::vector<SRectangle2> Boxes() const {
    Index* body = Chain().at(1);
    std::vector<SRectangle2> boxes;
    for (int32_t n = 1; n <= CountSubrecords(body, kKindSrectangle2); ++n) {
      SRectangle2 box{};
      EXPECT_EQ(GetSubrecord(body, kKindSrectangle2, n, &box), 0);
      boxes.push_back(box);
    }
    return boxes;
  }
};

TEST_F(HagoitaTest, OneRouteFlangeNeckPlateAndLabel) {
  SetRoute(kMainRouteSlot, kRectMaterial, 400, 200);
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Classes(), (std::vector<int32_t>{kClassPartHead, kClassDuct, kClassLine}));
  const std::vector<Index*> chain = Chain();
  EXPECT_EQ(work_.mainEntityId, Id(chain[1]));
  EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[0], Id(chain[2]));

  // The duct end lies the plate's half length and the neck length back.
  const PLine port = LineOf(chain[2]);
  ExpectPoint(port.s, P(250, 0, 0), "port line far end");
  ExpectPoint(port.e, P(-250, 0, 0), "port");

  // Flange of 30, neck widening from 400 to 600, plate of 600 by 100.
  const std::vector<SRectangle2> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  ExpectPoint(boxes[0].s[0].o, P(-250, 0, 0), "flange collar");
  ExpectPoint(boxes[1].s[0].o, P(-220, 0, 0), "neck start");
  ExpectPoint(boxes[1].s[1].o, P(-50, 0, 0), "neck end");
  EXPECT_DOUBLE_EQ(boxes[1].s[0].r[0], 400);
  EXPECT_DOUBLE_EQ(boxes[1].s[1].r[0], 600);
  EXPECT_DOUBLE_EQ(boxes[1].s[0].r[1], 200);
  ExpectPoint(boxes[1].s[0].x, P(0, -1, 0), "neck axis");
  ExpectPoint(boxes[2].s[0].o, P(-50, 0, 0), "plate start");
  ExpectPoint(boxes[2].s[1].o, P(50, 0, 0), "plate end");
  EXPECT_DOUBLE_EQ(boxes[2].s[0].r[0], 600);
  EXPECT_DOUBLE_EQ(boxes[2].s[1].r[1], 200);
  EXPECT_EQ(CountSubrecords(chain[1], kKindStyle), 1);

  EXPECT_EQ(TextOf(chain[0]), "HGT600x100x200H");
}

TEST_F(HagoitaTest, BranchSlotGivesTheSameResult) {
  // The same duct as a route ending at the fitting.
  RouteRecord& r = SetRoute(kBranchRouteSlot, kRectMaterial, 400, 200);
  r.centreLine[0] = r.line2[0] = P(-1000, 0, 0);
  r.centreLine[1] = r.line2[1] = P(0, 0, 0);
  r.direction = P(-1, 0, 0);
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], Id(Chain().at(2)));
  ExpectPoint(LineOf(Chain().at(2)).e, P(-250, 0, 0), "port");
  const std::vector<SRectangle2> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  ExpectPoint(boxes[2].s[0].o, P(-50, 0, 0), "plate start");
  ExpectPoint(boxes[2].s[1].o, P(50, 0, 0), "plate end");
}

TEST_F(HagoitaTest, HagoitaAxisIsConsumedAndMayExchangeTheSizes) {
  struct Case {
    double neck;
    double width, height;  // port sizes afterwards
  };
  for (const Case& c : {Case{200, 400, 200}, Case{150, 200, 400}}) {
    SetRoute(kMainRouteSlot, kRectMaterial, 400, 200);
    AddAxis(P(0, 0, 1));
    AddAxis(P(0, 1, 0));
    work_.param[hagoita_param::kNeckLength] = c.neck;
    ASSERT_EQ(Build(), 0) << c.neck;
    const RouteRecord& r = work_.routes[kMainRouteSlot];
    EXPECT_DOUBLE_EQ(r.portWidth, c.width);
    EXPECT_DOUBLE_EQ(r.portHeight, c.height);
    EXPECT_DOUBLE_EQ(r.size1, c.width);
    EXPECT_DOUBLE_EQ(r.size2, c.height);
    ExpectPoint(r.refAxis, P(0, 0, 1), "refAxis");
    ExpectPoint(r.ownAxis, P(0, 0, 1), "ownAxis");
    EXPECT_EQ(CountSubrecords(fitting_, kKindHagoita), 0);
    const std::vector<SRectangle2> boxes = Boxes();
    ExpectPoint(boxes[1].s[0].x, P(0, 0, 1), "neck axis");
    EXPECT_DOUBLE_EQ(boxes[1].s[0].r[0], c.width);
    EXPECT_DOUBLE_EQ(boxes[1].s[0].r[1], c.height);
    // The label names the route size the plate's second size matches.
    const std::string height = c.height == 200 ? "200" : "400";
    EXPECT_EQ(TextOf(out_), "HGT600x100x" + height + "H");
  }
}

TEST_F(HagoitaTest, OffsetPlateAndFlangelessMaterial) {
  SetSource(kDuctPart, kFlangelessMaterial, 0, 0);
  SetRoute(kMainRouteSlot, kRectMaterial, 400, 200);
  work_.param[hagoita_param::kPlateOffset] = 50;
  ASSERT_EQ(Build(), 0);
  Index* body = Chain().at(1);
  // No flange width: only the flat flange face, no collar.
  EXPECT_EQ(CountSubrecords(body, kKindSrectangle), 1);
  const std::vector<SRectangle2> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  ExpectPoint(boxes[0].s[0].o, P(-250, 0, 0), "neck from the port");
  ExpectPoint(boxes[0].s[1].o, P(-50, -50, 0), "neck to the offset plate");
  ExpectPoint(boxes[1].s[1].o, P(50, -50, 0), "plate end");
  PPoint head{};
  ASSERT_EQ(GetSubrecord(out_, kKindPpoint, 1, &head), 0);
  ExpectPoint(head.p, P(0, -50, 0), "label at the plate centre");
}

TEST_F(HagoitaTest, TwoRoutesPutTheBranchPortAtTheCorner) {
  SetRoute(kMainRouteSlot, kRectMaterial, 400, 200);
  RouteRecord& b = SetRoute(kBranchRouteSlot, kRectMaterial, 300, 250);
  b.centreLine[0] = b.line2[0] = P(0, 1000, 0);
  b.centreLine[1] = b.line2[1] = P(0, 0, 0);
  b.direction = P(0, 1, 0);
  b.refAxis = P(std::sqrt(3.0) / 2.0, 0.5, 0);  // 60 degrees: c = 100
  AddAxis(P(0, 0, 1));
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Classes(), (std::vector<int32_t>{kClassPartHead, kClassDuct, kClassLine, kClassLine}));
  const std::vector<Index*> chain = Chain();
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], Id(chain[3]));
  EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[0], Id(chain[2]));
  const PLine branchPort = LineOf(chain[3]);
  ExpectPoint(branchPort.s, P(0, -400, 0), "branch port line far end");
  ExpectPoint(branchPort.e, P(0, 100, 0), "branch port");
  // The plate stands on the main route across its height line, sized by
  // its height and width.
  const std::vector<SRectangle2> boxes = Boxes();
  ExpectPoint(boxes[1].s[0].x, P(0, 0, 1), "neck axis");
  EXPECT_DOUBLE_EQ(boxes[1].s[0].r[0], 200);
  EXPECT_DOUBLE_EQ(boxes[1].s[0].r[1], 400);
  EXPECT_EQ(TextOf(chain[0]), "HGT600x100x400H");
  // The subrecord is left alone here.
  EXPECT_EQ(CountSubrecords(fitting_, kKindHagoita), 1);
}

TEST_F(HagoitaTest, RefusalsAndTheBuilderTable) {
  EXPECT_EQ(Build(), kHagoitaNoRoute);
  EXPECT_EQ(out_, nullptr);
  // Two parallel routes have no corner.
  SetRoute(kMainRouteSlot, kRectMaterial, 400, 200);
  RouteRecord& b = SetRoute(kBranchRouteSlot, kRectMaterial, 400, 200);
  b.line2[0] = P(1000, 100, 0);
  b.line2[1] = P(0, 100, 0);
  EXPECT_NE(Build(), 0);
  EXPECT_EQ(out_, nullptr);

  work_.routes[kBranchRouteSlot] = RouteRecord{};
  Index* chainHead = nullptr;
  ASSERT_EQ(RunFittingBuilder(fitting_, &chainHead, &work_, &out_), 0);
  EXPECT_EQ(Chain().size(), 3u);
}

}  // namespace
