// The flange stop builder: the end plate and the flange placed at the duct
// end from the work record's route (main route or branch route), the
// flange width from the define symbols with its fall-back, the entity the
// builder hands back, and the refusal without a route.
#include "solids/common/flange_stop.h"

#include <gtest/gtest.h>

#include <string>

#include "parts/entity_helpers.h"
#include "platform/settings.h"
#include "solids/common/fitting_record.h"
#include "store/entity_classes.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

using drawingtest::DrawingFixture;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

void ExpectPoint(const double got[3], const Point3d& want, const std::string& what) {
  EXPECT_NEAR(got[0], want.x, 1e-9) << what;
  EXPECT_NEAR(got[1], want.y, 1e-9) << what;
  EXPECT_NEAR(got[2], want.z, 1e-9) << what;
}

class FlangeStopTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
    fitting_ = Make(kClassBranch);
    ASSERT_EQ(SetEntityLayer(fitting_, 7), 0);
    SetIniDouble("DChaba2", 40);  // larger sides up to 750
  }
  void TearDown() override {
    FreeEntityChain(out_);
    DrawingFixture::TearDown();
  }

  // A 600 x 400 duct along x whose axis lies 200 above its drawn line; the
  // fitting is at x = 0 and the duct runs towards -x. As the main route it
  // starts at the fitting, as a branch route it ends there.
  void SetRoute(int slot) {
    RouteRecord& r = work_.routes[slot];
    r.routeId = 1234;
    const Point3d atFitting = P(0, 0, 0), far = P(-1000, 0, 0);
    const bool main = slot == kMainRouteSlot;
    r.centreLine[0] = main ? atFitting : far;
    r.centreLine[1] = main ? far : atFitting;
    r.line2[0] = P(r.centreLine[0].x, 0, 200);
    r.line2[1] = P(r.centreLine[1].x, 0, 200);
    r.direction = main ? P(1, 0, 0) : P(-1, 0, 0);
    r.portWidth = 600;
    r.portHeight = 400;
    r.widthLine.direction = P(0, -1, 0);
  }

  Index* fitting_ = nullptr;
  FittingWorkRecord work_{};
  Index* out_ = nullptr;
  TempFolder temp_;
};

TEST_F(FlangeStopTest, EndPlateExtendsOutOfTheDuctEnd) {
  // Main route (direction out of the end) and branch route (direction into
  // the duct): either way the plate lies beyond the fitting point.
  for (int slot : {kMainRouteSlot, kBranchRouteSlot}) {
    work_ = FittingWorkRecord{};
    SetRoute(slot);
    ASSERT_EQ(BuildFlangeStop(fitting_, &work_, &out_), 0) << "slot " << slot;
    ASSERT_NE(out_, nullptr);
    EXPECT_EQ(out_->next, nullptr);
    ASSERT_EQ(CountSubrecords(out_, kKindSrectangle), 1);
    EXPECT_EQ(CountSubrecords(out_, kKindSrectangle2), 0);
    SRectangle plate{};
    ASSERT_EQ(GetSubrecord(out_, kKindSrectangle, 1, &plate), 0);
    ExpectPoint(plate.o, P(20, 0, 200), "plate centre, slot " + std::to_string(slot));
    EXPECT_DOUBLE_EQ(plate.r[0], 680);
    EXPECT_DOUBLE_EQ(plate.r[1], 480);
    ExpectPoint(plate.x, P(0, -1, 0), "plate U");
    ExpectPoint(plate.z, work_.routes[slot].direction, "plate V");
    EXPECT_EQ(plate.head.hat & 0x000FF000u, 0u);  // all-zero hatch record
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(FlangeStopTest, FlangeWithCollarOfTheFlangeWidth) {
  SetRoute(kMainRouteSlot);
  work_.param[0] = 1;
  ASSERT_EQ(BuildFlangeStop(fitting_, &work_, &out_), 0);
  ASSERT_NE(out_, nullptr);
  SRectangle2 collar{};
  SRectangle face{};
  ASSERT_EQ(GetSubrecord(out_, kKindSrectangle2, 1, &collar), 0);
  ASSERT_EQ(GetSubrecord(out_, kKindSrectangle, 1, &face), 0);
  // Collar from the fitting point to 40 beyond it, margin 4 for a collar of
  // 40; flange face at the fitting point, 40 wide on every side.
  ExpectPoint(collar.s[0].o, P(0, 0, 200), "collar face 0");
  ExpectPoint(collar.s[1].o, P(40, 0, 200), "collar face 1");
  EXPECT_DOUBLE_EQ(collar.s[0].r[0], 608);
  EXPECT_DOUBLE_EQ(collar.s[0].r[1], 408);
  ExpectPoint(face.o, P(0, 0, 200), "flange face");
  EXPECT_DOUBLE_EQ(face.r[0], 680);
  EXPECT_DOUBLE_EQ(face.r[1], 480);
}

TEST_F(FlangeStopTest, BuiltEntityAndRecordedId) {
  SetRoute(kBranchRouteSlot);
  ASSERT_EQ(BuildFlangeStop(fitting_, &work_, &out_), 0);
  ASSERT_NE(out_, nullptr);
  int32_t classNo = 0, layer = 0, mode = 0, modeNo = 0;
  ASSERT_EQ(GetEntityClass(out_, &classNo), 0);
  ASSERT_EQ(GetEntityLayer(out_, &layer), 0);
  ASSERT_EQ(GetEntityMode(out_, &mode, &modeNo), 0);
  EXPECT_EQ(classNo, kClassDuct);
  EXPECT_EQ(layer, 7);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(modeNo, 8);
  EXPECT_NE(GetEntityNumber(*out_), 0u);
  EXPECT_EQ(work_.mainEntityId, Id(out_));
  StyleRecord style{};
  ASSERT_EQ(GetSubrecord(out_, kKindStyle, 1, &style), 0);
  EXPECT_EQ(style.style, static_cast<uint32_t>(MakeStyleCode(1, "solid")));
  EXPECT_EQ(CountSubrecords(out_, kKindGroup), 0);  // alone in its chain
}

TEST_F(FlangeStopTest, FlangeWidthFallsBackTo30) {
  // A larger side above 9999 has no flange width symbol.
  SetRoute(kMainRouteSlot);
  work_.routes[kMainRouteSlot].portWidth = 12000;
  ASSERT_EQ(BuildFlangeStop(fitting_, &work_, &out_), 0);
  SRectangle plate{};
  ASSERT_EQ(GetSubrecord(out_, kKindSrectangle, 1, &plate), 0);
  EXPECT_DOUBLE_EQ(plate.r[0], 12060);
  EXPECT_DOUBLE_EQ(plate.r[1], 460);
  ExpectPoint(plate.o, P(15, 0, 200), "plate centre");
}

TEST_F(FlangeStopTest, NoRouteIsRefused) {
  // A straight-on route alone does not count.
  work_.routes[kStraightRouteSlot].routeId = 5;
  EXPECT_EQ(BuildFlangeStop(fitting_, &work_, &out_), kFlangeStopNoRoute);
  EXPECT_EQ(out_, nullptr);
  EXPECT_EQ(work_.mainEntityId, 0u);
}

}  // namespace
