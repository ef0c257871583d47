// Silencer elbows: the right-angled 2818 and 2817 elbows measured against
// their geometry (flanges at the leg ends, the bend inset by the lining
// width, the radius of the duct bend and of the casing, the casing's
// allowances and hatching), the define symbols and their defaults, the
// radius rules and the minimum radii of 2817, the round 2817 elbow, the
// labels, the port lines and the chain handed back.
#include "solids/fittings/silencer_elbow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solids/common/fitting_record.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "store/value_records.h"
#include "tests/solids/elbow_fixture.h"

namespace {

using namespace elbowtest;

constexpr double kFlange = 30.0;

// The angle and pitch of a hatch word (bits 20-27 and 12-19).
int HatchAngle(uint32_t word) { return static_cast<int>((word >> 20) & 0xFF); }
int HatchPitch(uint32_t word) { return static_cast<int>((word >> 12) & 0xFF); }

class SilencerElbowTest : public ElbowFixture {
 protected:
  void SetUp() override {
    ElbowFixture::SetUp();
    SetRightAngle(400, 300, 400, 300);
    std::string lines;
    for (int n = 1; n <= 60; ++n) {
      if (n == 1)
        lines += "SL\n";
      else if (n == 34)
        lines += "D\n";
      else if (n == 58)
        lines += "SE\n";
      else
        lines += "m\n";
    }
    WriteWholeFile(temp_.File("ucommand.nm"), lines);
  }
  void Rebuild() {
    FreeEntityChain(out_);
    out_ = nullptr;
  }
  int32_t Build(int32_t subType) {
    Rebuild();
    work_.ductType = MakeDuctType(1, 11, subType);
    return subType == 2817 ? BuildSilencerElbow2817(fitting_, &work_, &out_)
                           : BuildSilencerElbow2818(fitting_, &work_, &out_);
  }
};

// ---- 2818 ----------------------------------------------------------------------------------------

TEST_F(SilencerElbowTest, RightAngled2818WithTheDefaultLining) {
  // r = (1 - 0.5) 400 = 200: leg ends 400 from the corner; lining a = 100.
  work_.param[silencer_elbow_param::kRadius] = 1.0;
  ASSERT_EQ(Build(2818), 0);

  // Chain: label, branch port line, main port line, duct.
  const std::vector<Index*> chain = Chain();
  ASSERT_EQ(chain.size(), 4u);
  Index* duct = chain[3];
  EXPECT_EQ(ClassOf(duct), kClassDuct);
  EXPECT_EQ(work_.mainEntityId, EntityIdOf(*duct));
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], EntityIdOf(*chain[1]));
  EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[0], EntityIdOf(*chain[2]));
  EXPECT_EQ(ClassOf(chain[0]), kClassPartHead);
  EXPECT_EQ(NameText(chain[0]), "SE400x300x200r");
  PPoint at{};
  ASSERT_EQ(GetSubrecord(chain[0], kKindPpoint, 1, &at), 0);
  ExpectAt(at.p, P(0, 0, 0), "label at the corner");
  ExpectPortLine(chain[2], P(100, 0, 0), P(-400, 0, 0), 400, 300, "main port line");
  ExpectPortLine(chain[1], P(0, -100, 0), P(0, 400, 0), 400, 300, "branch port line");

  const std::vector<SRectangle> plates = Records<SRectangle>(duct, kKindSrectangle);
  ASSERT_EQ(plates.size(), 2u);
  ExpectAt(plates[0].o, P(-400, 0, 0), "main flange");
  ExpectAt(plates[1].o, P(0, 400, 0), "branch flange");

  // Two collars, the duct bend, two stubs, the casing.
  const std::vector<SRectangle2> boxes = Records<SRectangle2>(duct, kKindSrectangle2);
  ASSERT_EQ(boxes.size(), 6u);
  const SRectangle2& bend = boxes[2];
  const SRectangle2& casing = boxes[5];
  // Both run between the points a inside the leg ends, 300 from the
  // corner. A right angle gives t = a: the bend's inner radius is what
  // remains of that tangent beyond the inner wall, 300 - 400 / 2 = r - a;
  // the casing's, 300 - 500 / 2 = r - a - b.
  for (const SRectangle2* b : {&bend, &casing}) {
    ExpectAt(b->s[0].o, P(-300, 0, 0), "bend start");
    ExpectAt(b->s[1].o, P(0, 300, 0), "bend end");
  }
  EXPECT_DOUBLE_EQ(300 - bend.s[0].r[0] / 2, 200 - 100);
  EXPECT_DOUBLE_EQ(300 - casing.s[0].r[0] / 2, 200 - 100 - 50);
  // A chamfered inner side and a square outer corner.
  EXPECT_EQ(bend.l[0], 1);
  EXPECT_EQ(bend.l[2], 2);
  EXPECT_EQ(casing.l[0], 1);
  EXPECT_EQ(casing.l[2], 2);
  // The casing is 2b = 100 wider and 2l = 100 higher, hatched at 45
  // degrees with pitch 1.
  EXPECT_DOUBLE_EQ(casing.s[0].r[0], 500);
  EXPECT_DOUBLE_EQ(casing.s[1].r[0], 500);
  EXPECT_DOUBLE_EQ(casing.s[0].r[1], 400);
  EXPECT_EQ(HatchAngle(casing.hat[0]), 45);
  EXPECT_EQ(HatchPitch(casing.hat[0]), 1);
  EXPECT_EQ(bend.hat[0], 0u);

  // The stubs join the flanges' inner faces to the bend.
  ExpectAt(boxes[3].s[0].o, P(-400 + kFlange, 0, 0), "main stub start");
  ExpectAt(boxes[3].s[1].o, P(-300, 0, 0), "main stub end");
  ExpectAt(boxes[4].s[0].o, P(0, 300, 0), "branch stub start");
  ExpectAt(boxes[4].s[1].o, P(0, 400 - kFlange, 0), "branch stub end");
}

TEST_F(SilencerElbowTest, DefineSymbols) {
  struct Case {
    const char* what;
    double a, b, l, angle, pitch;
    double casingWidth, casingHeight;
    Point3d bendStart;
    int hatchAngle, hatchPitch;
  };
  const Case cases[] = {
      {"lining 50, allowances 20 and 30", 50, 20, 30, 30.7, 3.9, 440, 360, P(-350, 0, 0), 30, 3},
      {"pitch below 0.1", 100, 50, 50, 45, 0.05, 500, 400, P(-300, 0, 0), 45, 1},
  };
  work_.param[silencer_elbow_param::kRadius] = 1.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetIniDouble("DCbunkia", c.a);
    SetIniDouble("DCbunkib", c.b);
    SetIniDouble("DCbunkil", c.l);
    SetIniDouble("DCkakudo", c.angle);
    SetIniDouble("DChpislb", c.pitch);
    ASSERT_EQ(Build(2818), 0);
    const SRectangle2 casing = LastBody(Duct());
    ExpectAt(casing.s[0].o, c.bendStart, "inset by a");
    EXPECT_DOUBLE_EQ(casing.s[0].r[0], c.casingWidth);
    EXPECT_DOUBLE_EQ(casing.s[0].r[1], c.casingHeight);
    EXPECT_EQ(HatchAngle(casing.hat[0]), c.hatchAngle);
    EXPECT_EQ(HatchPitch(casing.hat[0]), c.hatchPitch);
  }
}

TEST_F(SilencerElbowTest, Refusals2818) {
  struct Case {
    double radius;
    int32_t status;
  };
  for (const Case& c : {Case{0.4, kSilencer2818BadRadius}, Case{20, kSilencer2818BadRadius},
                        Case{10001, kSilencer2818BadRadius}, Case{10000, 0}}) {
    SCOPED_TRACE(c.radius);
    work_.param[silencer_elbow_param::kRadius] = c.radius;
    EXPECT_EQ(Build(2818), c.status);
    if (c.status != 0) {
      EXPECT_EQ(out_, nullptr);
    }
  }
  // Ends twisted by 30 degrees at a 45-degree bend.
  const double a = 3.141592654 / 4, t = 3.141592654 / 6;
  SetBranch(kBranchRouteSlot, 400, 300, P(std::cos(a), std::sin(a), 0));
  RouteRecord& r2 = work_.routes[kBranchRouteSlot];
  r2.widthLine.direction = P(-std::sin(a) * std::cos(t), std::cos(a) * std::cos(t), std::sin(t));
  r2.heightLine.direction = P(std::sin(a) * std::sin(t), -std::cos(a) * std::sin(t), std::cos(t));
  work_.param[silencer_elbow_param::kRadius] = 1.0;
  EXPECT_EQ(Build(2818), kSilencer2818EndsTwisted);
  EXPECT_EQ(Build(2817), kSilencer2817EndsTwisted);
}

// ---- 2817 ----------------------------------------------------------------------------------------

TEST_F(SilencerElbowTest, RightAngled2817AddsTheLiningToTheRadius) {
  // A length of 100 plus the lining: r = 200, leg ends 400 from the corner.
  work_.param[silencer_elbow_param::kRadius] = 100;
  ASSERT_EQ(Build(2817), 0);
  const std::vector<Index*> chain = Chain();
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(NameText(chain[0]), "SL400x300x200r");
  Index* duct = chain[3];
  const std::vector<SRectangle> plates = Records<SRectangle>(duct, kKindSrectangle);
  ASSERT_EQ(plates.size(), 2u);
  ExpectAt(plates[0].o, P(-400, 0, 0), "main flange");
  // Two collars, the duct bend between the flanges' inner faces, the
  // casing from a inside the leg ends; no stubs.
  const std::vector<SRectangle2> boxes = Records<SRectangle2>(duct, kKindSrectangle2);
  ASSERT_EQ(boxes.size(), 4u);
  const SRectangle2& bend = boxes[2];
  const SRectangle2& casing = boxes[3];
  ExpectAt(bend.s[0].o, P(-400 + kFlange, 0, 0), "bend start");
  ExpectAt(bend.s[1].o, P(0, 400 - kFlange, 0), "bend end");
  EXPECT_EQ(bend.l[0], 4);
  EXPECT_NEAR(bend.r[0], 200 - 100, 1e-6);  // r - t with t = a
  EXPECT_EQ(bend.l[2], 2);
  ExpectAt(casing.s[0].o, P(-300, 0, 0), "casing start");
  EXPECT_DOUBLE_EQ(casing.s[0].r[0], 500);  // 100 wider
  EXPECT_DOUBLE_EQ(casing.s[0].r[1], 400);  // 2l = 100 higher
  EXPECT_EQ(casing.l[0], 4);
  EXPECT_NEAR(casing.r[0], 200 - 100 - 50, 1e-6);
  EXPECT_EQ(HatchAngle(casing.hat[0]), 45);
  // The port lines carry the routes' own sizes.
  ExpectPortLine(chain[2], P(100, 0, 0), P(-400, 0, 0), 400, 300, "main port line");
}

TEST_F(SilencerElbowTest, TheSmallest2817Radius) {
  // A length of 50 and the lining 100: r = 150, and the bend through the
  // inset points (250 from the corner) just reaches 400 / 2 + 50.
  work_.param[silencer_elbow_param::kRadius] = 50;
  ASSERT_EQ(Build(2817), 0);
  EXPECT_EQ(NameText(Chain()[0]), "SL400x300x150r");
  EXPECT_NEAR(LastBody(Duct()).r[0], 150 - 100 - 50, 1e-6);
}

TEST_F(SilencerElbowTest, TheCasingOf2817IsAlways100Wider) {
  SetIniDouble("DCbunkia", 60);
  work_.param[silencer_elbow_param::kRadius] = 100;  // r = 160
  ASSERT_EQ(Build(2817), 0);
  const SRectangle2 casing = LastBody(Duct());
  EXPECT_DOUBLE_EQ(casing.s[0].r[0], 500);
  EXPECT_NEAR(casing.r[0], 160 - 60 - 50, 1e-6);
}

TEST_F(SilencerElbowTest, Refusals2817) {
  struct Case {
    const char* what;
    double w0, w2;
    double radius;
    int32_t status;
  };
  const Case cases[] = {
      {"a length below 50", 400, 400, 30, kSilencer2817BadRadius},
      {"between the ranges", 400, 400, 20, kSilencer2817BadRadius},
      {"beyond 10000", 400, 400, 10001, kSilencer2817BadRadius},
      // A ratio radius of 0 plus the lining 100 falls short of 150.
      {"ratio 0.5", 400, 400, 0.5, kSilencer2817RadiusTooSmall},
      // r = 150: the bend through the inset points (250 and 450 from the
      // corner) has the radius sqrt(250^2 + 450^2) / sqrt 2 = 364, short of
      // half the wider end plus 50.
      {"main end too wide", 800, 400, 50, kSilencer2817MainTooTight},
      {"branch end too wide", 400, 800, 50, kSilencer2817BranchTooTight},
  };
  SetIniDouble("DChaba3", 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRightAngle(c.w0, 300, c.w2, 300);
    work_.param[silencer_elbow_param::kRadius] = c.radius;
    EXPECT_EQ(Build(2817), c.status);
    EXPECT_EQ(out_, nullptr);
  }
}

TEST_F(SilencerElbowTest, FlangesOf2817OnlyForTheFlangedMaterials) {
  // Another rectangular material: no flange width, the bend starts at the
  // leg ends.
  SetMaterialClass(102, 3, 0x100);
  SetFittingMaterial(102);
  work_.param[silencer_elbow_param::kRadius] = 100;
  ASSERT_EQ(Build(2817), 0);
  const std::vector<SRectangle2> boxes = Records<SRectangle2>(Duct(), kKindSrectangle2);
  ASSERT_EQ(boxes.size(), 2u);  // no collars: the bend and the casing
  ExpectAt(boxes[0].s[0].o, P(-400, 0, 0), "bend start");
  ExpectAt(boxes[0].s[1].o, P(0, 400, 0), "bend end");
}

TEST_F(SilencerElbowTest, Round2817InARectangularCasing) {
  SetIniDouble("DCenhabat1", 25);
  SetFittingMaterial(kRoundMaterial);
  SetRightAngle(300, 300, 300, 300);
  for (const int slot : {kMainRouteSlot, kBranchRouteSlot}) work_.routes[slot].material = kRoundMaterial;
  work_.routes[kBranchRouteSlot].size1 = 999;        // the main diameter rules
  work_.param[silencer_elbow_param::kRadius] = 1.0;  // (1 - 0.5) 300 + 100 = 250
  ASSERT_EQ(Build(2817), 0);
  const std::vector<Index*> chain = Chain();
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(NameText(chain[0]), "SL300Dx250r");
  Index* duct = chain[3];
  // Leg ends 250 + 150 = 400 from the corner; round flanges of width 25.
  const std::vector<SCircle> discs = Records<SCircle>(duct, kKindScircle);
  ASSERT_EQ(discs.size(), 2u);
  ExpectAt(discs[0].o, P(-400, 0, 0), "main flange");
  EXPECT_DOUBLE_EQ(discs[0].r[0], 150 + 25);
  const std::vector<SCircle2> cylinders = Records<SCircle2>(duct, kKindScircle2);
  ASSERT_EQ(cylinders.size(), 3u);  // two collars and the bend
  const SCircle2& bend = cylinders[2];
  ExpectAt(bend.s[0].o, P(-375, 0, 0), "bend start");
  ExpectAt(bend.s[1].o, P(0, 375, 0), "bend end");
  EXPECT_DOUBLE_EQ(bend.s[0].r[0], 150);
  EXPECT_EQ(bend.l, 4);
  EXPECT_NEAR(bend.r, 250 - 100 + 150, 1e-6);  // the centre line's radius
  const SRectangle2 casing = LastBody(duct);
  EXPECT_DOUBLE_EQ(casing.s[0].r[0], 400);
  EXPECT_DOUBLE_EQ(casing.s[1].r[0], 400);
}

TEST_F(SilencerElbowTest, TheTableChoosesBySubType) {
  for (const int32_t subType : {2817, 2818}) {
    work_.ductType = MakeDuctType(1, 11, subType);
    const FittingBuilderEntry* row = FindFittingBuilder(&work_, kFittingSolidForm);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->build, subType == 2817 ? &BuildSilencerElbow2817 : &BuildSilencerElbow2818);
  }
}

}  // namespace
