// Guide vanes of a rectangular bend: a right-angled 600 x 400 bend with
// square corners measured against its mitre points (the blades' count,
// pitch, positions along the diagonal, span and end directions), the arc
// sides of sub type 2561, a bend out of its plane, blades too short to
// keep, the vane label, and the vanes and label an elbow builds.
#include "solids/fittings/guide_vanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "parts/entity_helpers.h"
#include "platform/jtext.h"
#include "platform/text.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/elbow.h"
#include "store/value_records.h"
#include "tests/solids/elbow_fixture.h"

namespace {

using namespace elbowtest;

const double kRoot2 = std::sqrt(2.0);

class GuideVanesTest : public ElbowFixture {
 protected:
  void SetUp() override {
    ElbowFixture::SetUp();
    ASSERT_EQ(CreateEntity(kClassDuct, 7, 1, 8, &elbow_), 0);
    const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
    ASSERT_EQ(AddSubrecords(elbow_, kKindStyle, {&style}), 0);
  }
  void TearDown() override {
    FreeEntityChain(elbow_);
    ElbowFixture::TearDown();
  }

  // The bend of a right-angled elbow from +x to +y: its ends 500 from the
  // corner, 600 wide and `height` high; the inner mitre point lies at
  // (-300, 300), the outer one at (300, -300).
  int32_t Build(int32_t subType, double height, double ri = 0, double ro = 0, const Point3d& d2 = P(0, 1, 0)) {
    const Point3d ends[2] = {P(-500, 0, 0), P(0, 500, 0)};
    const double widths[2] = {600, 600};
    const double heights[2] = {height, height};
    const Point3d axes[2] = {P(0, 1, 0), P(-1, 0, 0)};
    const Point3d dirs[2] = {P(1, 0, 0), d2};
    return BuildGuideVanes(MakeDuctType(1, 10, subType), ri, ro, 0, 0, ends, widths, heights, axes, dirs, elbow_);
  }
  std::vector<SLine2> Blades() const {
    return elbow_->next != nullptr ? Records<SLine2>(elbow_->next, kKindSline2) : std::vector<SLine2>{};
  }

  Index* elbow_ = nullptr;
};

TEST_F(GuideVanesTest, SquareCorneredRightAngleMeasured) {
  ASSERT_EQ(Build(2563, 400), 0);
  Index* vane = elbow_->next;
  ASSERT_NE(vane, nullptr);
  EXPECT_EQ(vane->next, nullptr);
  int32_t classNo = 0, layer = 0, mode = 0, modeNo = 0;
  ASSERT_EQ(GetEntityClass(vane, &classNo), 0);
  ASSERT_EQ(GetEntityLayer(vane, &layer), 0);
  ASSERT_EQ(GetEntityMode(vane, &mode, &modeNo), 0);
  EXPECT_EQ(classNo, kClassDuct);
  EXPECT_EQ(layer, 7);
  EXPECT_EQ(modeNo, 8);
  EXPECT_NE(EntityIdOf(*vane), 0u);
  StyleRecord style{};
  ASSERT_EQ(GetSubrecord(vane, kKindStyle, 1, &style), 0);
  EXPECT_EQ(style.style, static_cast<uint32_t>(MakeStyleCode(1, "solid")));

  // Pitch p = 60. The blades' edges stand p / 2 either side of the mitre
  // diagonal along the corner chord (1, 1) / sqrt 2; the span to the outer
  // walls from there is (600 - 30 / sqrt 2) sqrt 2 = 818.5, so
  // (818.5 - 30) / 60 = 13.1 gives 13 blades, one pitch apart along the
  // diagonal (1, -1) / sqrt 2.
  const std::vector<SLine2> blades = Blades();
  ASSERT_EQ(blades.size(), 13u);
  const double e = 30 / kRoot2;
  const double step = 60 / kRoot2;
  for (const int j : {1, 7, 13}) {
    SCOPED_TRACE(j);
    const SLine2& blade = blades[j - 1];
    ExpectAt(blade.s[0].o, P(-300 - e + j * step, 300 - e - j * step, 0), "upstream edge", 1e-6);
    ExpectAt(blade.s[1].o, P(-300 + e + j * step, 300 + e - j * step, 0), "downstream edge", 1e-6);
    // The section spans the height less 1 at each wall.
    EXPECT_NEAR(blade.s[0].w, 398, 1e-6);
    EXPECT_NEAR(blade.s[1].w, 398, 1e-6);
    EXPECT_NEAR(std::fabs(blade.s[0].x[2]), 1.0, 1e-9);
    // A quarter-turn blade: in along the main axis, out across it.
    ExpectAt(blade.s[0].z, P(1, 0, 0), "upstream end direction", 1e-9);
    ExpectAt(blade.s[1].z, P(0, 1, 0), "downstream end direction", 1e-9);
    EXPECT_EQ(blade.l[0], 4);
    EXPECT_EQ(blade.l[1], 4);
    EXPECT_DOUBLE_EQ(blade.r[0], 60);
    EXPECT_DOUBLE_EQ(blade.r[1], 60);
  }
}

TEST_F(GuideVanesTest, TheMitrePointsFollowTheSidesOfTheSubType) {
  // The inner mitre point moves along the diagonal (-1, 1) / sqrt 2: by
  // Ri (sqrt 2 - 1) onto an inner arc, by its distance to the chord of the
  // inner corners (200 / sqrt 2) onto a chamfer; the outer one moves along
  // the same diagonal, so the blades still start one pitch from the inner
  // point.
  const double ri = 100, ro = 700;
  const double arc = ri * (kRoot2 - 1);
  const double chamfer = 200 / kRoot2;
  struct Case {
    int32_t subType;
    double shift;
  };
  const Case cases[] = {{2563, 0}, {2561, arc}, {2562, arc}, {2564, 0}, {2565, chamfer}, {2566, chamfer}, {2560, 0}};
  const double e = 30 / kRoot2;
  const double step = 60 / kRoot2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subType);
    FreeEntityChain(elbow_->next);
    elbow_->next = nullptr;
    ASSERT_EQ(Build(c.subType, 400, ri, ro), 0);
    const std::vector<SLine2> blades = Blades();
    ASSERT_FALSE(blades.empty());
    const double s = c.shift / kRoot2;
    ExpectAt(blades[0].s[0].o, P(-300 - s - e + step, 300 + s - e - step, 0), "first blade", 1e-6);
  }
}

TEST_F(GuideVanesTest, NoBladesWithoutAPlanarBendOrRoomForThem) {
  // The branch axis tilted out of the bend plane: no vanes, status 1.
  const double tilt = 5 * 3.141592654 / 180;
  EXPECT_EQ(Build(2563, 400, 0, 0, P(0, std::cos(tilt), std::sin(tilt))), kVanesBendNotPlanar);
  EXPECT_EQ(elbow_->next, nullptr);
  // Edges of 2 or less (a bend 2 high) are left out: no vane entity, yet
  // the build succeeds.
  EXPECT_EQ(Build(2563, 2), 0);
  EXPECT_EQ(elbow_->next, nullptr);
}

TEST_F(GuideVanesTest, QuarterTurnBladesOfAnObliqueBend) {
  // A 60-degree bend: each blade turns through a quarter, symmetric about
  // the inner corners' chord, and the blades follow each other one pitch
  // apart.
  const double a = 60 * 3.141592654 / 180;
  const Point3d d2 = P(std::cos(a), std::sin(a), 0);
  const Point3d ends[2] = {P(-400, 0, 0), P(400 * d2.x, 400 * d2.y, 0)};
  const double widths[2] = {400, 400};
  const double heights[2] = {300, 300};
  const Point3d axes[2] = {P(0, 1, 0), P(-d2.y, d2.x, 0)};
  const Point3d dirs[2] = {P(1, 0, 0), d2};
  ASSERT_EQ(BuildGuideVanes(MakeDuctType(1, 10, 2563), 0, 0, 0, 0, ends, widths, heights, axes, dirs, elbow_), 0);
  const std::vector<SLine2> blades = Blades();
  ASSERT_GE(blades.size(), 2u);
  // The chord of the inner corners, from (-400, 200) to the branch end's.
  const Point3d c2 = P(400 * d2.x + 200 * axes[1].x, 400 * d2.y + 200 * axes[1].y, 0);
  const double chordAngle = std::atan2(c2.y - 200, c2.x + 400);
  for (const SLine2& blade : blades) {
    const Point3d in = PointFromArray(blade.s[0].z);
    const Point3d out = PointFromArray(blade.s[1].z);
    EXPECT_NEAR(in.x * out.x + in.y * out.y, 0.0, 1e-9);
    EXPECT_NEAR(std::atan2(in.y + out.y, in.x + out.x), chordAngle, 1e-9);
  }
  const double dx = blades[1].s[0].o[0] - blades[0].s[0].o[0];
  const double dy = blades[1].s[0].o[1] - blades[0].s[0].o[1];
  EXPECT_NEAR(std::hypot(dx, dy), 40, 1e-6);
}

TEST_F(GuideVanesTest, LineStyleOfTheBlades) {
  ASSERT_EQ(Build(2563, 400), 0);
  EXPECT_EQ(Blades()[0].head.histy, 0);
  FreeEntityChain(elbow_->next);
  elbow_->next = nullptr;
  SetIniDouble("Guideinsensty", 3.7);
  ASSERT_EQ(Build(2563, 400), 0);
  EXPECT_EQ(Blades()[0].head.histy, 3);
}

TEST_F(GuideVanesTest, VaneLabel) {
  const std::string expected = SjisToEucText(Jp("ガイドベーン600x401"));
  const double widths[2] = {600, 400.4};
  const double heights[2] = {300, 400.5};
  // Only a branch node with a part point gets one.
  AddVaneLabel(widths, heights, fitting_, elbow_);
  EXPECT_EQ(elbow_->next, nullptr);
  PPoint point{};
  point.p[0] = 5;
  point.p[1] = 6;
  ASSERT_EQ(AddSubrecords(fitting_, kKindPpoint, {&point}), 0);
  AddVaneLabel(widths, heights, fitting_, elbow_);
  Index* label = elbow_->next;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(ClassOf(label), kClassPartHead);
  EXPECT_EQ(NameText(label), expected);  // rounded half away from zero
  PPoint at{};
  ASSERT_EQ(GetSubrecord(label, kKindPpoint, 1, &at), 0);
  ExpectAt(at.p, P(5, 6, 0), "label point");
  // The split elbow's label takes the values as passed.
  const double splitWidths[2] = {250, 300};
  AddSplitVaneLabel(splitWidths, heights, fitting_, elbow_);
  ASSERT_NE(label->next, nullptr);
  char text[64];
  std::snprintf(text, sizeof text, "%.0lfx%.0lf", 300.0, 400.5);
  EXPECT_EQ(NameText(label->next), SjisToEucText(std::string(Jp("ガイドベーン")) + text));
}

TEST_F(GuideVanesTest, AnElbowWithVanesAndItsLabel) {
  PPoint point{};
  ASSERT_EQ(AddSubrecords(fitting_, kKindPpoint, {&point}), 0);
  work_.ductType = MakeDuctType(1, 10, 2563);
  SetRightAngle(600, 400, 600, 400);
  work_.param[elbow_param::kRadius] = 1.0;
  work_.param[elbow_param::kVanes] = 1.0;
  ASSERT_EQ(BuildElbow(fitting_, &work_, &out_), 0);
  // Port lines, the elbow, its vanes and the label behind them.
  const std::vector<Index*> chain = Chain();
  ASSERT_EQ(chain.size(), 5u);
  EXPECT_EQ(chain[2], Duct());
  EXPECT_GT(CountSubrecords(chain[3], kKindSline2), 0);
  EXPECT_EQ(NameText(chain[4]), SjisToEucText(Jp("ガイドベーン600x400")));
  // A switch other than exactly 1.0 builds none.
  FreeEntityChain(out_);
  out_ = nullptr;
  work_.param[elbow_param::kVanes] = 0.999;
  ASSERT_EQ(BuildElbow(fitting_, &work_, &out_), 0);
  EXPECT_EQ(Chain().size(), 3u);
}

}  // namespace
