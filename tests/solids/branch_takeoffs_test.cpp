// Branch take-offs on a straight rectangular run (duct kind 2, sub types
// 514, 515, 516) and the rectangular stubs (513): the flange on the run's
// side, the footprint and the collar, the 514 extension, the end flanges,
// round branches, the port lines and the chain handed back, and the
// refusals.
#include "solids/fittings/branch_takeoffs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/kernel.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "platform/settings.h"
#include "solids/common/fitting_record.h"
#include "solids/fittings/branch_stubs.h"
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
constexpr int kRoundFlanged = 106;
constexpr int kRoundPlain = 107;
constexpr double kFlange = 25.0;       // "DChaba1": sides up to 450
constexpr double kRoundFlange = 30.0;  // "DCenhaba..." missing: the fall-back
constexpr double kDeg = 3.141592654 / 180.0;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }
Point3d Add(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Mul(const Point3d& a, double s) { return {a.x * s, a.y * s, a.z * s}; }

void ExpectAt(const double got[3], const Point3d& want, const std::string& what, double tol = 1e-6) {
  EXPECT_NEAR(got[0], want.x, tol) << what;
  EXPECT_NEAR(got[1], want.y, tol) << what;
  EXPECT_NEAR(got[2], want.z, tol) << what;
}

void ExpectAt(const Point3d& got, const Point3d& want, const std::string& what) {
  const double v[3] = {got.x, got.y, got.z};
  ExpectAt(v, want, what);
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

class TakeoffTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    SetIniDouble("DChaba1", kFlange);
    SetMaterialClass(kRectMaterial, 3, 0x100);
    SetMaterialClass(kRoundFlanged, 3, 0x1000);
    SetMaterialClass(kRoundPlain, 3, 0x1000);
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
    fitting_ = Loose(kClassBranch);
    ASSERT_EQ(SetEntityLayer(fitting_, 7), 0);
    JktypeRecord jktype{};
    jktype.dat[jktype_field::kMaterial] = kRectMaterial;
    ASSERT_EQ(AddSubrecords(fitting_, kKindJktype, {&jktype}), 0);
    ZflagRecord zflag{};
    ASSERT_EQ(AddSubrecords(fitting_, kKindZflag, {&zflag}), 0);

    // The run along +x through the origin, 800 wide (y) and 400 high (z).
    for (int slot : {kMainRouteSlot, kStraightRouteSlot}) {
      RouteRecord& r = work_.routes[slot];
      r.routeId = static_cast<uint64_t>(slot + 1);
      r.material = kRectMaterial;
      r.direction = P(1, 0, 0);
      r.portWidth = 800;
      r.portHeight = 400;
      r.widthLine.direction = P(0, 1, 0);
      r.heightLine.direction = P(0, 0, 1);
    }
    work_.routes[kMainRouteSlot].line2[0] = P(0, 0, 0);
    work_.routes[kMainRouteSlot].line2[1] = P(-2000, 0, 0);
    work_.routes[kStraightRouteSlot].line2[0] = P(2000, 0, 0);
    work_.routes[kStraightRouteSlot].line2[1] = P(0, 0, 0);
    work_.param[takeoff_param::kCollarLength] = 100;
    SetBranch(kBranchRouteSlot, 90.0);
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

  // A branch leaving the run's axis at the origin at `degrees` from +x in
  // plan, 300 wide in plan and 200 high, prepared as the route
  // preparation leaves it: its own width axis turned against the main
  // direction, the main cross axis towards it.
  void SetBranch(int slot, double degrees, int material = kRectMaterial, double w = 300, double h = 200) {
    RouteRecord& r = work_.routes[slot];
    r = RouteRecord{};
    r.routeId = static_cast<uint64_t>(slot + 1);
    r.material = material;
    const Point3d b = P(std::cos(degrees * kDeg), std::sin(degrees * kDeg), 0);
    r.direction = b;
    r.line2[0] = Mul(b, 2000);
    r.line2[1] = Mul(b, 500);
    r.portWidth = w;
    r.portHeight = h;
    r.size1 = w;
    r.size2 = h;
    r.heightLine.direction = P(0, 0, 1);
    Point3d own = P(-b.y, b.x, 0);
    if (own.x > 1e-9) own = Mul(own, -1);
    r.ownAxis = own;
    r.refAxis = P(0, b.y >= 0 ? 1 : -1, 0);
  }

  Index* Duct() const {
    for (Index* e = out_; e != nullptr; e = e->next) {
      if (ClassOf(e) == kClassDuct) return e;
    }
    return nullptr;
  }

  Index* fitting_ = nullptr;
  FittingWorkRecord work_{};
  Index* out_ = nullptr;
  std::vector<Index*> loose_;
  TempFolder temp_;
};

TEST_F(TakeoffTest, Sub515SquareToTheRunTakesTheBranchWidthAsFootprint) {
  ASSERT_EQ(BuildDuctKind2Sub515(fitting_, &work_, &out_), 0);
  // Chain: the duct, then the port line.
  ASSERT_NE(out_, nullptr);
  ASSERT_NE(out_->next, nullptr);
  EXPECT_EQ(out_->next->next, nullptr);
  Index* duct = out_;
  EXPECT_EQ(ClassOf(duct), kClassDuct);
  EXPECT_EQ(work_.mainEntityId, EntityIdOf(*duct));
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], EntityIdOf(*out_->next));
  int32_t layer = 0, mode = 0, modeNo = 0;
  ASSERT_EQ(GetEntityLayer(duct, &layer), 0);
  ASSERT_EQ(GetEntityMode(duct, &mode, &modeNo), 0);
  EXPECT_EQ(layer, 7);
  EXPECT_EQ(modeNo, 8);
  EXPECT_EQ(CountSubrecords(duct, kKindStyle), 1);

  // One flange on the run's side (y = 400), W' = pw = 300 along the run.
  ASSERT_EQ(CountSubrecords(duct, kKindSrectangle), 1);
  const SRectangle plate = Sub<SRectangle>(duct, kKindSrectangle, 1);
  ExpectAt(plate.o, P(0, 400, 0), "flange plate");
  ExpectAt(plate.x, P(1, 0, 0), "flange width axis");
  EXPECT_DOUBLE_EQ(plate.r[0], 300 + 2 * kFlange);
  EXPECT_DOUBLE_EQ(plate.r[1], 200 + 2 * kFlange);
  // Its collar, then the collar box from the flange to 100 beyond the run.
  ASSERT_EQ(CountSubrecords(duct, kKindSrectangle2), 2);
  const SRectangle2 collar = Sub<SRectangle2>(duct, kKindSrectangle2, 2);
  ExpectAt(collar.s[0].o, P(0, 400 + kFlange, 0), "collar start");
  ExpectAt(collar.s[1].o, P(0, 500, 0), "collar end");
  EXPECT_NEAR(collar.s[0].r[0], 300, 1e-6);
  EXPECT_DOUBLE_EQ(collar.s[1].r[0], 300);
  EXPECT_DOUBLE_EQ(collar.s[0].r[1], 200);
  EXPECT_EQ(collar.l[0], 1);

  // The port line: 500 back from the collar end, the branch's sizes.
  const PLine line = Sub<PLine>(out_->next, kKindPline, 1);
  ExpectAt(line.s, P(0, 0, 0), "port line start");
  ExpectAt(line.e, P(0, 500, 0), "port line end");
  const JsizeRecord sizes = Sub<JsizeRecord>(out_->next, kKindJsize, 1);
  EXPECT_EQ(sizes.size1, 300);
  EXPECT_EQ(sizes.size2, 200);
}

TEST_F(TakeoffTest, Sub514FoldsABranchAt120DegreesTo60) {
  SetBranch(kBranchRouteSlot, 120.0);
  work_.param[takeoff_param::kFootprintReach] = 50;
  work_.param[takeoff_param::kExtensionLength] = 200;
  ASSERT_EQ(BuildDuctKind2Sub514(fitting_, &work_, &out_), 0);
  Index* duct = Duct();
  ASSERT_NE(duct, nullptr);

  // Seen at 60 degrees from the reversed main direction.
  const Point3d b = work_.routes[kBranchRouteSlot].direction;
  const double c2 = std::cos(30 * kDeg), c3 = std::cos(30 * kDeg);
  const double c1 = std::cos(60 * kDeg), s1 = std::sin(60 * kDeg);
  const Point3d c = Mul(b, 400 / c3);  // where the branch axis meets the run's side
  const SRectangle plate = Sub<SRectangle>(duct, kKindSrectangle, 1);
  ExpectAt(plate.x, P(-1, 0, 0), "flange width axis: the reversed main direction");
  ASSERT_EQ(CountSubrecords(duct, kKindSrectangle2), 3);  // flange collar, collar, extension
  const SRectangle2 collar = Sub<SRectangle2>(duct, kKindSrectangle2, 2);
  const SRectangle2 extension = Sub<SRectangle2>(duct, kKindSrectangle2, 3);
  const Point3d j = Add(c, Mul(b, (150 / c2) * c1 + 100 / s1));
  ExpectAt(collar.s[1].o, j, "collar end", 1e-4);
  ExpectAt(extension.s[0].o, j, "extension start", 1e-4);
  ExpectAt(extension.s[1].o, Add(j, Mul(b, 200)), "extension end", 1e-4);
  EXPECT_DOUBLE_EQ(extension.s[0].r[0], 300);
  EXPECT_DOUBLE_EQ(extension.s[1].r[1], 200);
  // The footprint lies on the run's side.
  EXPECT_NEAR(collar.s[0].o[1], 400 + kFlange, 1e-4);
  EXPECT_GT(collar.s[0].r[0], 300 / s1);

  const PLine line = Sub<PLine>(out_->next, kKindPline, 1);
  ExpectAt(line.e, Add(j, Mul(b, 200)), "port line at the extension's end", 1e-4);
}

TEST_F(TakeoffTest, RoundBranchesGetATransitionAndTheirOwnSizes) {
  // A round branch square to the run, its cross lines measured at 252.
  const struct {
    int32_t subType;
    int material;
    int circleFlanges;  // round end flanges (516 on a flanged material)
  } cases[] = {{515, kRoundPlain, 0}, {516, kRoundPlain, 0}, {516, kRoundFlanged, 1}};
  for (const auto& c : cases) {
    FreeEntityChain(out_);
    out_ = nullptr;
    SetBranch(kBranchRouteSlot, 90.0, c.material, 252, 252);
    work_.routes[kBranchRouteSlot].size1 = 250;
    work_.routes[kBranchRouteSlot].size2 = 250;
    const int32_t status = c.subType == 515 ? BuildDuctKind2Sub515(fitting_, &work_, &out_)
                                            : BuildDuctKind2Sub516(fitting_, &work_, &out_);
    ASSERT_EQ(status, 0) << c.subType;
    Index* duct = Duct();
    ASSERT_NE(duct, nullptr);
    ASSERT_EQ(CountSubrecords(duct, kKindSrectcircle), 1) << c.subType;
    const SRectCircle collar = Sub<SRectCircle>(duct, kKindSrectcircle, 1);
    EXPECT_NEAR(collar.r.r[0], 252, 1e-6);
    EXPECT_DOUBLE_EQ(collar.c.r[0], 126);
    EXPECT_EQ(CountSubrecords(duct, kKindScircle), c.circleFlanges) << c.material;
    const JsizeRecord sizes = Sub<JsizeRecord>(out_->next, kKindJsize, 1);
    EXPECT_EQ(sizes.size1, 250);
    EXPECT_EQ(sizes.size2, 250);
    const PLine line = Sub<PLine>(out_->next, kKindPline, 1);
    // 516 ends at the branch-end face, 100 beyond the run's side.
    ExpectAt(line.e, P(0, 500, 0), "port line end", 1e-4);
    if (c.circleFlanges == 1) {
      const SCircle2 endCollar = Sub<SCircle2>(duct, kKindScircle2, 1);
      ExpectAt(endCollar.s[0].o, P(0, 500, 0), "end flange", 1e-4);
      ExpectAt(endCollar.s[1].o, P(0, 500 - kRoundFlange, 0), "end flange collar", 1e-4);
      ExpectAt(collar.c.o, P(0, 500 - kRoundFlange, 0), "collar ends at the end flange", 1e-4);
    }
  }
}

TEST_F(TakeoffTest, Sub516RectangularBranchGetsTwoFlanges) {
  ASSERT_EQ(BuildDuctKind2Sub516(fitting_, &work_, &out_), 0);
  Index* duct = Duct();
  ASSERT_NE(duct, nullptr);
  EXPECT_EQ(CountSubrecords(duct, kKindSrectangle), 2);
  // The end flange faces back along the branch from the branch-end face.
  const SRectangle end = Sub<SRectangle>(duct, kKindSrectangle, 2);
  ExpectAt(end.o, P(0, 500, 0), "end flange", 1e-4);
  ExpectAt(end.z, P(0, -1, 0), "end flange normal", 1e-9);
  // Without the flanged material neither flange has a width.
  JktypeRecord jktype{};
  jktype.dat[jktype_field::kMaterial] = 103;
  ASSERT_EQ(SetSubrecords(fitting_, kKindJktype, {&jktype}), 0);
  FreeEntityChain(out_);
  out_ = nullptr;
  ASSERT_EQ(BuildDuctKind2Sub516(fitting_, &work_, &out_), 0);
  const SRectangle plate = Sub<SRectangle>(Duct(), kKindSrectangle, 1);
  ExpectAt(plate.o, P(0, 400, 0), "main-side flange at the run's side", 1e-4);
  EXPECT_EQ(CountSubrecords(Duct(), kKindSrectangle2), 1);  // the collar only: no flange collars
}

TEST_F(TakeoffTest, TwoBranchesAndACollarLengthOfZero) {
  SetBranch(kSecondBranchRouteSlot, -90.0);
  ASSERT_EQ(BuildDuctKind2Sub515(fitting_, &work_, &out_), 0);
  ASSERT_NE(out_, nullptr);
  ASSERT_NE(out_->next, nullptr);
  ASSERT_NE(out_->next->next, nullptr);
  EXPECT_EQ(ClassOf(out_), kClassDuct);
  EXPECT_EQ(work_.routes[kSecondBranchRouteSlot].portEntityIds[0], EntityIdOf(*out_->next));
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], EntityIdOf(*out_->next->next));
  EXPECT_EQ(CountSubrecords(out_, kKindSrectangle), 2);
  ExpectAt(Sub<SRectangle>(out_, kKindSrectangle, 2).o, P(0, -400, 0), "second branch's flange");

  // No collar length: the solids go, the port lines stay.
  FreeEntityChain(out_);
  out_ = nullptr;
  work_.param[takeoff_param::kCollarLength] = 0;
  ASSERT_EQ(BuildDuctKind2Sub514(fitting_, &work_, &out_), 0);
  ASSERT_NE(out_, nullptr);
  ASSERT_NE(out_->next, nullptr);
  EXPECT_EQ(out_->next->next, nullptr);
  EXPECT_EQ(ClassOf(out_), kClassLine);
  EXPECT_EQ(work_.mainEntityId, EntityIdOf(*out_));
}

TEST_F(TakeoffTest, Refusals) {
  // A run whose straight-on route is missing, or not rectangular.
  for (int material : {0, kRoundPlain}) {
    work_.routes[kStraightRouteSlot].material = material;
    EXPECT_EQ(BuildDuctKind2Sub514(fitting_, &work_, &out_), kTakeoff514RunNotRect);
    EXPECT_EQ(BuildDuctKind2Sub515(fitting_, &work_, &out_), kTakeoff515RunNotRect);
    EXPECT_EQ(BuildDuctKind2Sub516(fitting_, &work_, &out_), kTakeoff516RunNotRect);
    EXPECT_EQ(out_, nullptr);
  }
  work_.routes[kStraightRouteSlot].material = kRectMaterial;

  // 516 needs the fitting's zflag.
  ASSERT_EQ(DeleteSubrecordsOfKind(fitting_, kKindZflag), 0);
  EXPECT_NE(BuildDuctKind2Sub516(fitting_, &work_, &out_), 0);
  EXPECT_EQ(out_, nullptr);

  // A branch whose axis meets the run only behind its start.
  RouteRecord& branch = work_.routes[kBranchRouteSlot];
  std::swap(branch.line2[0], branch.line2[1]);
  Point3d points[2];
  EXPECT_EQ(BranchMainIntersection(work_, kBranchRouteSlot, points), kTakeoffBadGeometry);
  EXPECT_EQ(BuildDuctKind2Sub515(fitting_, &work_, &out_), kTakeoffBadGeometry);
  EXPECT_EQ(out_, nullptr);
  // A branch whose own width axis stands square to the run: no footprint
  // (its cosine is a few ulps off 0 after the degree round trip).
  SetBranch(kBranchRouteSlot, 90.0);
  work_.routes[kBranchRouteSlot].ownAxis = P(0, 0, 1);
  EXPECT_EQ(BuildDuctKind2Sub514(fitting_, &work_, &out_), kTakeoffBadGeometry);
  EXPECT_EQ(out_, nullptr);
  // A branch parallel to the run.
  SetBranch(kBranchRouteSlot, 0.0);
  EXPECT_EQ(BranchMainIntersection(work_, kBranchRouteSlot, points), kTakeoffBadGeometry);
}

TEST_F(TakeoffTest, BranchMainIntersectionLiesOnTheBranchAxisOverTheRunAxis) {
  // A branch 100 above the run's axis: the crossing keeps the branch's level.
  RouteRecord& branch = work_.routes[kBranchRouteSlot];
  branch.line2[0] = P(300, 2000, 100);
  branch.line2[1] = P(300, 500, 100);
  Point3d points[2];
  ASSERT_EQ(BranchMainIntersection(work_, kBranchRouteSlot, points), 0);
  ExpectAt(points[0], P(300, 2000, 100), "branch start");
  ExpectAt(points[1], P(300, 0, 100), "crossing");
}

// ---- Rectangular stubs (513) -------------------------------------------------------------------------

TEST_F(TakeoffTest, StubsSquareToTheRunGetAFlangeAtEachEnd) {
  ASSERT_EQ(BuildDuctBranchStubs(fitting_, &work_, &out_), 0);
  ASSERT_NE(out_, nullptr);
  ASSERT_NE(out_->next, nullptr);
  EXPECT_EQ(out_->next->next, nullptr);
  Index* stub = out_;
  EXPECT_EQ(ClassOf(stub), kClassDuct);
  EXPECT_EQ(work_.mainEntityId, EntityIdOf(*stub));
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], EntityIdOf(*out_->next));

  // The body from the run-side flange (25 beyond the side at y = 400) to
  // the end flange's collar (25 before the end face at y = 500).
  ASSERT_EQ(CountSubrecords(stub, kKindSrectangle2), 3);
  const SRectangle2 body = Sub<SRectangle2>(stub, kKindSrectangle2, 1);
  ExpectAt(body.s[0].o, P(0, 400 + kFlange, 0), "body start", 1e-6);
  ExpectAt(body.s[1].o, P(0, 500 - kFlange, 0), "body end", 1e-6);
  EXPECT_NEAR(body.s[0].r[0], 300, 1e-6);
  EXPECT_NEAR(body.s[0].r[1], 200, 1e-6);
  ASSERT_EQ(CountSubrecords(stub, kKindSrectangle), 2);
  const SRectangle side = Sub<SRectangle>(stub, kKindSrectangle, 1);
  const SRectangle end = Sub<SRectangle>(stub, kKindSrectangle, 2);
  ExpectAt(side.o, P(0, 400, 0), "run-side flange", 1e-6);
  ExpectAt(end.o, P(0, 500, 0), "end flange", 1e-6);
  ExpectAt(end.z, P(0, -1, 0), "end flange faces back", 1e-9);
  // The centre line: 500 back from the end face, the branch's sizes.
  const PLine line = Sub<PLine>(out_->next, kKindPline, 1);
  ExpectAt(line.s, P(0, 0, 0), "centre line start", 1e-6);
  ExpectAt(line.e, P(0, 500, 0), "centre line end", 1e-6);
  const JsizeRecord sizes = Sub<JsizeRecord>(out_->next, kKindJsize, 1);
  EXPECT_EQ(sizes.size1, 300);
  EXPECT_EQ(sizes.size2, 200);
}

TEST_F(TakeoffTest, StubsWithoutLengthOrRun) {
  // No stub length: the centre line alone.
  work_.param[takeoff_param::kCollarLength] = 0;
  ASSERT_EQ(BuildDuctBranchStubs(fitting_, &work_, &out_), 0);
  ASSERT_NE(out_, nullptr);
  EXPECT_EQ(out_->next, nullptr);
  EXPECT_EQ(ClassOf(out_), kClassLine);
  EXPECT_EQ(work_.mainEntityId, EntityIdOf(*out_));
  FreeEntityChain(out_);
  out_ = nullptr;
  // A round run, or a square branch width axis.
  work_.routes[kStraightRouteSlot].material = kRoundPlain;
  EXPECT_EQ(BuildDuctBranchStubs(fitting_, &work_, &out_), kStubRunNotRect);
  EXPECT_EQ(out_, nullptr);
  work_.routes[kStraightRouteSlot].material = kRectMaterial;
  work_.routes[kBranchRouteSlot].ownAxis = P(0, 0, 1);
  EXPECT_EQ(BuildDuctBranchStubs(fitting_, &work_, &out_), kStubBadGeometry);
  EXPECT_EQ(out_, nullptr);
}

}  // namespace
