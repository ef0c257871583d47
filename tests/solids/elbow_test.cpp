// Rectangular elbows: a right-angled bend measured against its geometry
// (leg ends at the radius plus half the width from the corner, flanges,
// straight pieces, the body's end faces and radii corrected by the flange
// width), the bend shape codes of the sub types, the radius rules and
// overrides, the squareness check, the flangeless material, the level
// mark, and one elbow built through the work record preparation and the
// builder table.
#include "solids/fittings/elbow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "parts/entity_helpers.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "store/value_records.h"
#include "tests/solids/elbow_fixture.h"

namespace {

using namespace elbowtest;

constexpr double kPi = 3.141592654;
constexpr double kFlange = 30.0;  // "DChaba1": sides up to 450

class ElbowTest : public ElbowFixture {
 protected:
  void SetUp() override {
    ElbowFixture::SetUp();
    work_.ductType = MakeDuctType(1, 10, 2561);
    SetRightAngle(400, 300, 400, 300);
    work_.param[elbow_param::kRadius] = 1.0;  // r = (1 - 0.5) 400 = 200
  }
  void Rebuild() {
    FreeEntityChain(out_);
    out_ = nullptr;
  }
};

// ---- The right-angled elbow ------------------------------------------------------------------------

TEST_F(ElbowTest, RightAngledBendWithoutStraightPieces) {
  ASSERT_EQ(BuildElbow(fitting_, &work_, &out_), 0);

  // Chain: branch port line, main port line, the elbow.
  const std::vector<Index*> chain = Chain();
  ASSERT_EQ(chain.size(), 3u);
  Index* elbow = chain[2];
  EXPECT_EQ(ClassOf(elbow), kClassDuct);
  EXPECT_EQ(work_.mainEntityId, EntityIdOf(*elbow));
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], EntityIdOf(*chain[0]));
  EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[0], EntityIdOf(*chain[1]));
  int32_t layer = 0, mode = 0, modeNo = 0;
  ASSERT_EQ(GetEntityLayer(elbow, &layer), 0);
  ASSERT_EQ(GetEntityMode(elbow, &mode, &modeNo), 0);
  EXPECT_EQ(layer, 7);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(modeNo, 8);
  StyleRecord style{};
  ASSERT_EQ(GetSubrecord(elbow, kKindStyle, 1, &style), 0);
  EXPECT_EQ(style.style, static_cast<uint32_t>(MakeStyleCode(1, "solid")));
  EXPECT_EQ(CountSubrecords(elbow, kKindGroup), 1);

  // The leg ends lie r + W / 2 = 400 from the corner; the flanges stand
  // there, the body starts a flange width inside them.
  const std::vector<SRectangle> plates = Records<SRectangle>(elbow, kKindSrectangle);
  ASSERT_EQ(plates.size(), 2u);
  ExpectAt(plates[0].o, P(-400, 0, 0), "main flange");
  ExpectAt(plates[1].o, P(0, 400, 0), "branch flange");
  EXPECT_DOUBLE_EQ(plates[0].r[0], 400 + 2 * kFlange);

  const std::vector<SRectangle2> boxes = Records<SRectangle2>(elbow, kKindSrectangle2);
  ASSERT_EQ(boxes.size(), 3u);  // two flange collars and the body
  ExpectAt(boxes[0].s[0].o, P(-400, 0, 0), "main collar");
  ExpectAt(boxes[0].s[1].o, P(-370, 0, 0), "main collar end");
  const SRectangle2& body = boxes[2];
  ExpectAt(body.s[0].o, P(-370, 0, 0), "body start");
  ExpectAt(body.s[1].o, P(0, 370, 0), "body end");
  ExpectAt(body.s[0].x, P(0, 1, 0), "inner side at the main end");
  ExpectAt(body.s[1].x, P(-1, 0, 0), "inner side at the branch end");
  ExpectAt(body.s[1].z, P(0, 1, 0), "along the branch");
  // A right angle shortens each tangent by the flange width: Rin = r - 30,
  // which with the body ends 370 from the corner keeps the inner wall
  // tangent (370 - 200 = 170).
  EXPECT_EQ(body.l[0], 4);
  EXPECT_NEAR(body.r[0], 170, 1e-6);
  EXPECT_NEAR(body.r[1], 170, 1e-6);
  EXPECT_EQ(body.l[2], 4);
  EXPECT_NEAR(body.r[2], 570, 1e-6);
  EXPECT_FALSE(IsJointFace(body.s[0]) || IsJointFace(body.s[1]));

  // Port lines: 500 inside the elbow along the port axis to the port face.
  ExpectPortLine(chain[1], P(100, 0, 0), P(-400, 0, 0), 400, 300, "main port line");
  ExpectPortLine(chain[0], P(0, -100, 0), P(0, 400, 0), 400, 300, "branch port line");
}

TEST_F(ElbowTest, StraightPiecesAtBothEnds) {
  struct Case {
    const char* what;
    double mainStraight, branchStraight;
    int boxes;  // straight boxes made
    Point3d mainFlange, branchFlange;
    Point3d bodyStart, bodyEnd;
    bool joint0, joint1;  // the body's end faces
  };
  const Case cases[] = {
      // 100 - 30 = 70 and 130 - 30 = 100 of straight duct beyond the leg
      // ends; the body runs between the leg ends.
      {"both", 100, 130, 2, P(-500, 0, 0), P(0, 530, 0), P(-400, 0, 0), P(0, 400, 0), true, true},
      {"main only", 100, 0, 1, P(-500, 0, 0), P(0, 400, 0), P(-400, 0, 0), P(0, 370, 0), true, false},
      // Exactly the flange width: no piece, the body starts a flange width
      // inside the leg end, yet its end counts as a joint face.
      {"flange width", kFlange, 0, 0, P(-400, 0, 0), P(0, 400, 0), P(-370, 0, 0), P(0, 370, 0), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rebuild();
    work_.param[elbow_param::kMainStraight] = c.mainStraight;
    work_.param[elbow_param::kBranchStraight] = c.branchStraight;
    ASSERT_EQ(BuildElbow(fitting_, &work_, &out_), 0);
    Index* elbow = Duct();
    const std::vector<SRectangle> plates = Records<SRectangle>(elbow, kKindSrectangle);
    ASSERT_EQ(plates.size(), 2u);
    ExpectAt(plates[0].o, c.mainFlange, "main flange");
    ExpectAt(plates[1].o, c.branchFlange, "branch flange");
    const std::vector<SRectangle2> boxes = Records<SRectangle2>(elbow, kKindSrectangle2);
    ASSERT_EQ(boxes.size(), 3u + c.boxes);
    const SRectangle2& body = boxes.back();
    ExpectAt(body.s[0].o, c.bodyStart, "body start");
    ExpectAt(body.s[1].o, c.bodyEnd, "body end");
    EXPECT_NEAR(body.r[0], 170, 1e-6);
    EXPECT_EQ(IsJointFace(body.s[0]), c.joint0);
    EXPECT_EQ(IsJointFace(body.s[1]), c.joint1);
    if (c.boxes == 2) {
      // Each straight piece continues into the body at its leg end only.
      const SRectangle2& mainBox = boxes[0];
      ExpectAt(mainBox.s[0].o, P(-470, 0, 0), "main piece start");
      ExpectAt(mainBox.s[1].o, P(-400, 0, 0), "main piece end");
      EXPECT_EQ(mainBox.l[0], 1);
      EXPECT_FALSE(IsJointFace(mainBox.s[0]));
      EXPECT_TRUE(IsJointFace(mainBox.s[1]));
      const SRectangle2& branchBox = boxes[1];
      ExpectAt(branchBox.s[0].o, P(0, 400, 0), "branch piece start");
      ExpectAt(branchBox.s[1].o, P(0, 500, 0), "branch piece end");
      ExpectAt(branchBox.s[0].x, P(-1, 0, 0), "branch piece along its width line");
      EXPECT_TRUE(IsJointFace(branchBox.s[0]));
      EXPECT_FALSE(IsJointFace(branchBox.s[1]));
      // The port lines end at the moved port faces.
      const std::vector<Index*> chain = Chain();
      ExpectPortLine(chain[1], P(0, 0, 0), P(-500, 0, 0), 400, 300, "main port line");
      ExpectPortLine(chain[0], P(0, 30, 0), P(0, 530, 0), 400, 300, "branch port line");
    }
  }
}

TEST_F(ElbowTest, NoStraightPieceOnANonRectangularRoute) {
  work_.routes[kMainRouteSlot].material = kRoundMaterial;
  work_.param[elbow_param::kMainStraight] = 100;
  ASSERT_EQ(BuildElbow(fitting_, &work_, &out_), 0);
  Index* elbow = Duct();
  // The flange stays at the leg end; the body still starts the straight
  // length beyond the flange.
  const std::vector<SRectangle> plates = Records<SRectangle>(elbow, kKindSrectangle);
  ExpectAt(plates[0].o, P(-400, 0, 0), "main flange");
  const std::vector<SRectangle2> boxes = Records<SRectangle2>(elbow, kKindSrectangle2);
  ASSERT_EQ(boxes.size(), 3u);
  ExpectAt(boxes[2].s[0].o, P(-300, 0, 0), "body start");
}

TEST_F(ElbowTest, BendShapeCodesOfTheSubTypes) {
  struct Case {
    int32_t subType;
    int32_t inner, outer;  // edge modes of sides 0 and 2
    double innerRadius, outerRadius;
  };
  const Case cases[] = {
      {2561, 4, 4, 170, 570},                        // arcs on both sides
      {2562, 4, 2, 170, 0},                          // inner arc, square outer corner
      {2563, 2, 2, 0, 0},                            // square corners
      {2564, 2, 4, 0, 570},   {2565, 1, 4, 0, 570},  // chamfer and outer arc
      {2566, 1, 2, 0, 0},     {2567, 1, 2, 0, 0},    // any other: chamfer and square corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subType);
    Rebuild();
    work_.ductType = MakeDuctType(1, 10, c.subType);
    ASSERT_EQ(BuildElbow(fitting_, &work_, &out_), 0);
    const SRectangle2 body = LastBody(Duct());
    EXPECT_EQ(body.l[0], c.inner);
    EXPECT_EQ(body.l[1], c.inner);
    EXPECT_EQ(body.l[2], c.outer);
    EXPECT_EQ(body.l[3], c.outer);
    EXPECT_NEAR(body.r[0], c.innerRadius, 1e-6);
    EXPECT_NEAR(body.r[3], c.outerRadius, 1e-6);
  }
}

TEST_F(ElbowTest, SquareCornerSubTypesTakeTheMainHeightAtTheBranch) {
  SetRightAngle(400, 300, 400, 200);
  for (int32_t subType : {2561, 2564}) {
    SCOPED_TRACE(subType);
    Rebuild();
    work_.ductType = MakeDuctType(1, 10, subType);
    ASSERT_EQ(BuildElbow(fitting_, &work_, &out_), 0);
    const double h2 = subType == 2564 ? 300 : 200;
    const SRectangle2 body = LastBody(Duct());
    EXPECT_DOUBLE_EQ(body.s[1].r[1], h2);
    const std::vector<SRectangle> plates = Records<SRectangle>(Duct(), kKindSrectangle);
    EXPECT_DOUBLE_EQ(plates[1].r[1], h2 + 2 * kFlange);
    ExpectPortLine(Chain()[0], P(0, -100, 0), P(0, 400, 0), 400, h2, "branch port line");
  }
}

TEST_F(ElbowTest, RadiusRules) {
  struct Case {
    double param;
    int32_t status;
    double innerRadius;  // r - 30
  };
  const Case cases[] = {
      {1.0, 0, 170},  // ratio: (1 - 0.5) x 400
      {0.5, 0, -30},  // ratio 0: the flange correction makes it negative, stored as is
      {10, 0, 3770},
      {50, 0, 20},  // a length
      {100000, 0, 99970},
      {10.5, kElbowBadRadius, 0},
      {20, kElbowBadRadius, 0},
      {0.4, kElbowBadRadius, 0},
      {100001, kElbowBadRadius, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    Rebuild();
    work_.param[elbow_param::kRadius] = c.param;
    ASSERT_EQ(BuildElbow(fitting_, &work_, &out_), c.status);
    if (c.status != 0) {
      EXPECT_EQ(out_, nullptr);
      continue;
    }
    EXPECT_NEAR(LastBody(Duct()).r[0], c.innerRadius, 1e-6);
  }
}

TEST_F(ElbowTest, FlangeCorrectionFollowsTheDeflection) {
  // Rin = r - max(F0, F2) tan(90 - deflection / 2).
  struct Case {
    const char* what;
    double angle;  // of the branch direction, degrees
    double w2;
    double radius;
    double innerRadius;
  };
  const double t45 = kFlange * std::tan((90.0 - 22.5) * kPi / 180.0);  // 72.426
  const Case cases[] = {
      {"right angle, flanges 30 and 40", 90, 600, 300, 300 - 40},
      {"45 degrees", 45, 400, 200, 200 - t45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rebuild();
    const double a = c.angle * kPi / 180.0;
    SetMain(400, 300);
    SetBranch(kBranchRouteSlot, c.w2, 300, P(std::cos(a), std::sin(a), 0));
    work_.param[elbow_param::kRadius] = 1.0;
    ASSERT_EQ(BuildElbow(fitting_, &work_, &out_), 0);
    EXPECT_NEAR(LastBody(Duct()).r[0], c.innerRadius, 1e-6);
  }
  EXPECT_NEAR(t45, 72.426, 1e-3);
}

TEST_F(ElbowTest, FlangelessMaterialHasNoCollarsAndNoCorrection) {
  SetFittingMaterial(kFlangelessMaterial);
  ASSERT_EQ(BuildElbow(fitting_, &work_, &out_), 0);
  Index* elbow = Duct();
  // Only the flat flange faces remain at the leg ends; the body runs
  // between them with the full radius.
  EXPECT_EQ(CountSubrecords(elbow, kKindSrectangle), 2);
  const std::vector<SRectangle2> boxes = Records<SRectangle2>(elbow, kKindSrectangle2);
  ASSERT_EQ(boxes.size(), 1u);
  ExpectAt(boxes[0].s[0].o, P(-400, 0, 0), "body start");
  ExpectAt(boxes[0].s[1].o, P(0, 400, 0), "body end");
  EXPECT_NEAR(boxes[0].r[0], 200, 1e-6);
}

TEST_F(ElbowTest, RadiusOverrides) {
  struct Case {
    const char* what;
    double inner, outer;
    double innerRadius, outerRadius;
  };
  const Case cases[] = {
      {"none", 0, 0, 170, 570},
      {"inner larger than computed", 500, 0, 170, 570},
      {"inner smaller: minus t", 100, 0, 70, 570},
      {"inner as a ratio", 0.75, 0, 70, 570},  // (0.75 - 0.5) 400 - 30
      {"outer smaller", 0, 300, 170, 270},
      {"outer ratio equal to computed", 0, 1.0, 170, 570},  // (1 - 0.5) 400 + 400 - 30
      {"outer beyond 10000 skipped", 0, 10001, 170, 570},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rebuild();
    work_.param[elbow_param::kInnerOverride] = c.inner;
    work_.param[elbow_param::kOuterOverride] = c.outer;
    ASSERT_EQ(BuildElbow(fitting_, &work_, &out_), 0);
    const SRectangle2 body = LastBody(Duct());
    EXPECT_NEAR(body.r[0], c.innerRadius, 1e-6);
    EXPECT_NEAR(body.r[1], c.innerRadius, 1e-6);
    EXPECT_NEAR(body.r[2], c.outerRadius, 1e-6);
    EXPECT_NEAR(body.r[3], c.outerRadius, 1e-6);
  }
}

TEST_F(ElbowTest, TwistedEndsAreRefused) {
  // At 45 degrees the cross lines of the two ends are compared directly; a
  // twist of the branch about its axis by 30 degrees is no multiple of 90,
  // one of 90 (width along the other end's height) is.
  const double a = kPi / 4;
  const Point3d dir = P(std::cos(a), std::sin(a), 0);
  const Point3d w = P(-std::sin(a), std::cos(a), 0);
  const Point3d h = P(0, 0, 1);
  for (const double twist : {30.0, 90.0}) {
    SCOPED_TRACE(twist);
    Rebuild();
    SetMain(400, 300);
    SetBranch(kBranchRouteSlot, 400, 300, dir);
    const double t = twist * kPi / 180.0;
    RouteRecord& r2 = work_.routes[kBranchRouteSlot];
    r2.widthLine.direction = P(w.x * std::cos(t), w.y * std::cos(t), std::sin(t));
    r2.heightLine.direction = P(-w.x * std::sin(t), -w.y * std::sin(t), h.z * std::cos(t));
    const int32_t status = BuildElbow(fitting_, &work_, &out_);
    if (twist == 30.0) {
      EXPECT_EQ(status, kElbowEndsTwisted);
      EXPECT_EQ(out_, nullptr);
    } else {
      EXPECT_EQ(status, 0);
    }
  }
}

TEST_F(ElbowTest, LevelMarkOnlyWhenAskedAndTheTopsStayLevel) {
  // The branch is 200 high, its axis 50 higher: the tops stay level at 150.
  SetRightAngle(400, 300, 400, 200);
  RouteRecord& r2 = work_.routes[kBranchRouteSlot];
  for (Point3d& p : r2.line2) p.z = 50;
  for (const double mark : {0.9, 1.0}) {
    SCOPED_TRACE(mark);
    Rebuild();
    work_.param[elbow_param::kLevelMark] = mark;
    ASSERT_EQ(BuildElbow(fitting_, &work_, &out_), 0);
    const std::vector<Index*> chain = Chain();
    ASSERT_EQ(chain.size(), mark == 1.0 ? 4u : 3u);
    EXPECT_EQ(ClassOf(chain.back()), kClassDuct);  // the mark stands in front of the elbow
  }
}

TEST_F(ElbowTest, BadArguments) {
  EXPECT_EQ(BuildElbow(nullptr, &work_, &out_), kFittingBadArgument);
  EXPECT_EQ(out_, nullptr);
  EXPECT_EQ(BuildElbow(fitting_, &work_, nullptr), kFittingBadArgument);
}

// ---- The last body helpers ---------------------------------------------------------------------

TEST_F(ElbowTest, LastBodyHelpers) {
  Index* e = nullptr;
  ASSERT_EQ(CreateEntity(kClassDuct, 7, 1, 8, &e), 0);
  // Without a body: nothing happens.
  EXPECT_EQ(ApplyBendRadiusOverrides(e, 100, 100, 0), 0);
  double radius = -1, copy = -1;
  GetBendInnerRadius(kKindSrectangle2, e, 1, &radius, &copy);
  EXPECT_EQ(radius, -1);
  EXPECT_NE(MarkBoxJointFaces(1, 1, kKindSrectangle2, e), 0);
  EXPECT_EQ(MarkBoxJointFaces(1, 1, kKindSrectangle, e), 0);  // another kind: nothing

  // A square-cornered body (code 3) keeps its zero radii under overrides;
  // a body with arcs is only lowered.
  const Point3d centres[2] = {P(-300, 0, 0), P(0, 300, 0)};
  const double widths[2] = {400, 400};
  const double heights[2] = {300, 300};
  const Point3d axes[2] = {P(0, 1, 0), P(-1, 0, 0)};
  const Point3d dirs[2] = {P(1, 0, 0), P(0, 1, 0)};
  ASSERT_EQ(AddBendBoxSolid(centres, widths, heights, axes, dirs, 100, HatchRecord{3, 0, 0}, e), 0);
  ASSERT_EQ(ApplyBendRadiusOverrides(e, 50, 50, 0), 0);
  SRectangle2 body = LastBody(e);
  EXPECT_EQ(body.r[0], 0);
  EXPECT_EQ(body.r[2], 0);
  ASSERT_EQ(AddBendBoxSolid(centres, widths, heights, axes, dirs, 100, HatchRecord{1, 0, 0}, e), 0);
  ASSERT_EQ(ApplyBendRadiusOverrides(e, 80, 600, 10), 0);
  body = LastBody(e);
  EXPECT_NEAR(body.r[0], 70, 1e-6);   // 80 - 10 below 100
  EXPECT_NEAR(body.r[2], 500, 1e-6);  // 600 - 10 is not below 500

  GetBendInnerRadius(kKindSrectangle2, e, 0, &radius, &copy);
  EXPECT_DOUBLE_EQ(radius, 70);
  EXPECT_EQ(copy, -1);  // not positive: the copy stays
  GetBendOuterRadius(kKindSrectangle2, e, 80, &radius, &copy);
  EXPECT_DOUBLE_EQ(radius, 500);
  EXPECT_DOUBLE_EQ(copy, 500);

  ASSERT_EQ(MarkBoxJointFaces(0, 1, kKindSrectangle2, e), 0);
  body = LastBody(e);
  EXPECT_FALSE(IsJointFace(body.s[0]));
  EXPECT_TRUE(IsJointFace(body.s[1]));
  FreeEntity(e);
}

// ---- Through the preparation and the builder table ----------------------------------------------

// Two duct routes as the conversion leaves them, meeting at a right angle
// at the origin: the preparation finds the inner sides of the turn.
TEST_F(ElbowTest, ThroughTheWorkRecordPreparationAndTheTable) {
  SetKanzaiFlags(kRectMaterial, kKanzaiDuctKaku);
  Index* chainHead = nullptr;
  auto route = [&](const Point3d& from, const Point3d& to, const Point3d& across, const Index* startsAt) {
    // Routes of the conversion chain, not in the store.
    Index* r = AllocEntity();
    r->flags = 1u << 30 | 1u << 24;
    r->layer = 1;
    r->classNo = kClassRoute;
    EXPECT_EQ(AssignEntityNumbers(r), 0);
    LinkEntityChain(&chainHead, r);
    JktypeRecord jktype{};
    jktype.dat[jktype_field::kMaterial] = kRectMaterial;
    ZflagRecord zflag{};
    KsizehiRecord sizes{};
    sizes.ksize[0] = 400;
    sizes.ksize[1] = 300;
    EXPECT_EQ(AddSubrecords(r, kKindZflag, {&zflag}), 0);
    EXPECT_EQ(AddSubrecords(r, kKindJktype, {&jktype}), 0);
    EXPECT_EQ(AddSubrecords(r, kKindKsizehi, {&sizes}), 0);
    const Point3d lines[4][2] = {{from, to},
                                 {from, to},
                                 {P(across.x * 200, across.y * 200, 0), P(-across.x * 200, -across.y * 200, 0)},
                                 {P(0, 0, 150), P(0, 0, -150)}};
    for (const auto& l : lines) {
      PLine line{};
      PointToArray(l[0], line.s);
      PointToArray(l[1], line.e);
      EXPECT_EQ(AddSubrecords(r, kKindPline, {&line}), 0);
    }
    BidxRecord bidx{};
    bidx.ino[2] = startsAt != nullptr ? EntityIdOf(*startsAt) : 0;
    EXPECT_EQ(AddSubrecords(r, kKindBidx, {&bidx}), 0);
    return r;
  };
  Index* mainRoute = route(P(0, 0, 0), P(-3000, 0, 0), P(0, 1, 0), fitting_);
  Index* branchRoute = route(P(0, 3000, 0), P(0, 0, 0), P(1, 0, 0), nullptr);
  MkanRecord mkan{};
  mkan.kanidx = EntityIdOf(*mainRoute);
  ASSERT_EQ(AddSubrecords(fitting_, kKindMkan, {&mkan}), 0);
  MkanRecord ekan{};
  ekan.kanidx = EntityIdOf(*branchRoute);
  ASSERT_EQ(AddSubrecords(fitting_, kKindEkan, {&ekan}), 0);
  DuctRecord duct{};
  duct.type = MakeDuctType(1, 10, 2561);
  duct.para[0] = 1.0;
  ASSERT_EQ(AddSubrecords(fitting_, kKindDuct, {&duct}), 0);

  FittingWorkRecord work{};
  ASSERT_EQ(PrepareFittingWorkRecord(fitting_, &chainHead, &work), 0);
  const FittingBuilderEntry* row = FindFittingBuilder(&work, kFittingSolidForm);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->build, &BuildElbow);
  ASSERT_EQ(RunFittingBuilder(fitting_, &chainHead, &work, &out_), 0);
  const SRectangle2 body = LastBody(Duct());
  ExpectAt(body.s[0].o, P(-370, 0, 0), "body start");
  ExpectAt(body.s[1].o, P(0, 370, 0), "body end");
  ExpectAt(body.s[0].x, P(0, 1, 0), "inner side at the main end");
  ExpectAt(body.s[1].x, P(-1, 0, 0), "inner side at the branch end");
  EXPECT_NEAR(body.r[0], 170, 1e-6);
  FreeEntityChain(chainHead);
}

}  // namespace
