// Columns, walls, beams and door/window bodies: the solid records are read
// back from the built entity and checked against the member's own
// dimensions (sizes, hanging depths measured vertically, the skew of end
// cuts), independent of how the builders compute them.
#include "convert_arch_elec/member_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "face_test_support.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

using facetest::At;
using facetest::ExpectPoint;
using facetest::Outline;
using facetest::ReadBoxes;
using facetest::ToP;

constexpr double kMemberBuildersPi = 3.14159265358979323846;
// Built() compares this with the low 16 bits of what ExpectMemberEntity returns, so the value has
// to fit in 16 bits for the layer check to hold.
constexpr int32_t kLayer = 5;

// Tests that build one member pass the inherited chain_ to the builder and fetch the result
// through Built(). Tests that loop over cases use a local chain instead and free it at the end of
// the pass, because Built() insists on a chain of a single entity and a shared chain would carry
// over from one case to the next.
class MemberBuildersTest : public facetest::MemberStoreTest {
 protected:
  // The one entity a builder put into the chain, checked for its class,
  // variant, mode number and layer.
  Index* Built(int variant) {
    // gtest's ASSERT macros need a function returning void, so the null case is an EXPECT followed
    // by an explicit return. That return also keeps the next line from dereferencing a null chain.
    EXPECT_NE(chain_, nullptr);
    if (chain_ == nullptr) return nullptr;
    EXPECT_EQ(chain_->next, nullptr);
    EXPECT_EQ(facetest::ExpectMemberEntity(chain_, variant) & 0xffff, kLayer);
    return chain_;
  }
};

Point3d Sub(const Point3d& a, const Point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const Point3d& a, const Point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The outline comparisons below test this against exactly 0.0, which works because identical
// coordinates subtract to zero and the square root of zero is zero.
double MemberBuildersDistance(const Point3d& a, const Point3d& b) { return std::sqrt(Dot(Sub(a, b), Sub(a, b))); }

// Expects a single cylinder record and reads it back at position 1. The checks do not stop the
// test, so the record starts out zeroed and the caller gets defined values even when the read
// fails.
SCircle2 ReadCylinder(const Index* entity) {
  EXPECT_EQ(CountSubrecords(entity, kKindScircle2), 1);
  SCircle2 cylinder{};
  EXPECT_EQ(GetSubrecord(entity, kKindScircle2, 1, &cylinder), 0);
  return cylinder;
}

// A box record carries a whole array of joint flags, all of which have to be 1 here. A cylinder
// record has a single flag, which its tests check directly.
void ExpectJointsOne(const SRectangle2& box) {
  for (int32_t joint : box.l) EXPECT_EQ(joint, 1);
}

// A beam of the beam frame from the origin up `slope` degrees in XZ,
// `depth` deep square to its line, 5000 long; end A `widthA` wide across Y
// at the origin, end B `widthB` wide at the far end.
FPointArray MemberBuildersSlopedBeam(double slope, double depth, double widthA, double widthB) {
  // The angle is given in degrees and std::cos and std::sin take radians.
  const double a = slope * kMemberBuildersPi / 180.0;
  const FPoint axis(std::cos(a), 0.0, std::sin(a));
  // This is the beam axis turned a quarter downwards within the XZ plane, so its dot product with
  // the axis is zero. At slope 0 it is (0, 0, -1). At 30 degrees it is (0.5, 0, -0.866), so a
  // depth of 600 puts point 1 at about (300, 0, -519.6).
  const FPoint hang(std::sin(a), 0.0, -std::cos(a));
  const FPoint end = axis * 5000.0;
  // Point 0 is not listed and stays at the origin, which is the start of the beam line. Points 4
  // and 5 span end A, points 3 and 6 span end B, and point 1 marks the depth below the line.
  return Outline(7, {{1, hang * depth},
                     {2, end},
                     {3, end + FPoint(0, -widthB / 2, 0)},
                     {4, FPoint(0, -widthA / 2, 0)},
                     {5, FPoint(0, widthA / 2, 0)},
                     {6, end + FPoint(0, widthB / 2, 0)}});
}

// A 600 x 400 box column, P0 at the origin, P1 3000 below it.
FPointArray BoxColumn() {
  // Points 3 to 6 go round the plan: 3 to 4 is the 600 side along X and 4 to 5 the 400 side along
  // Y. The refusal test also feeds this outline to the wall and H-steel column builders, which
  // read the same points differently. For the wall, 4 to 5 is the thickness of end A and point 2
  // gives the height of end B.
  return Outline(7, {{1, FPoint(0, 0, -3000)},
                     {2, FPoint(-300, 0, 0)},
                     {3, FPoint(-300, -200, 0)},
                     {4, FPoint(300, -200, 0)},
                     {5, FPoint(300, 200, 0)},
                     {6, FPoint(-300, 200, 0)}});
}

// The order is section depth, flange width, web thickness, flange thickness. The web fills what
// the two flanges leave, here 300 - 2 x 9 = 282.
const double kHSizes[4] = {300.0, 150.0, 6.5, 9.0};

// Spoils one property of an otherwise usable outline or size list per row, then expects a return
// of 0 and a chain that is still null. A builder therefore has to finish its input checks, or undo
// its work, before anything is attached to the chain.
TEST_F(MemberBuildersTest, RefusedMembersLeaveNothing) {
  const FPointArray column = BoxColumn();
  const FPointArray beam = MemberBuildersSlopedBeam(0.0, 600.0, 300.0, 300.0);
  // The one-sided haunch outline: point 1 gives the depth, point 2 the far end of the line, and
  // points 4 to 6 the haunch length and beam width. The rows below derive their faulty variants
  // from it.
  FPointArray haunch9(9);
  haunch9[1] = FPoint(0, 0, -600);
  haunch9[2] = FPoint(6000, 0, 0);
  haunch9[4] = FPoint(0, -150, 0);
  haunch9[5] = FPoint(1000, -150, 0);
  haunch9[6] = FPoint(1000, 150, 0);
  const double lengths[2] = {1000.0, 800.0};
  const double depths[2] = {900.0, 900.0};
  // Points 1 and 2 are left at the origin, so the opening is 2000 high from point 1 to point 0. It
  // is 900 wide between points 3 and 4 and 150 thick between points 4 and 5.
  const FPointArray door = Outline(7, {{0, FPoint(0, 0, 2000)},
                                       {3, FPoint(-450, -75, 0)},
                                       {4, FPoint(450, -75, 0)},
                                       {5, FPoint(450, 75, 0)},
                                       {6, FPoint(-450, 75, 0)}});
  // The array is taken by value, so a row changes its own copy and the shared outlines stay intact
  // for the rows after it. Returning the copy also lets calls be nested to move two points.
  auto with = [](FPointArray points, size_t index, const FPoint& p) {
    points[index] = p;
    return points;
  };
  // Drops the last point from a copy, which puts the outline one below the count its builder
  // needs.
  auto shorter = [](FPointArray points) {
    points.pop_back();
    return points;
  };

  struct Case {
    const char* name;
    // The lambdas stored here capture the outlines and helpers by reference, so those locals must
    // outlive the loop that runs the cases.
    std::function<int(Index**)> build;
  };
  const Case cases[] = {
      {"box column of 6 points", [&](Index** c) { return BuildBoxColumn(shorter(column), kLayer, c); }},
      {"box column points 3 and 4 coincide",
       [&](Index** c) { return BuildBoxColumn(with(column, 4, column[3]), kLayer, c); }},
      {"box column point 2 on point 0",
       [&](Index** c) { return BuildBoxColumn(with(column, 2, column[0]), kLayer, c); }},
      {"round column of 2 points",
       [&](Index** c) { return BuildRoundColumn(FPointArray(column.begin(), column.begin() + 2), kLayer, c); }},
      {"round column point 2 above point 0",
       [&](Index** c) { return BuildRoundColumn(with(column, 2, FPoint(0, 0, 500)), kLayer, c); }},
      {"wall of 6 points", [&](Index** c) { return BuildTrapezoidalWall(shorter(column), kLayer, c); }},
      {"wall of no thickness", [&](Index** c) { return BuildTrapezoidalWall(with(column, 5, column[4]), kLayer, c); }},
      {"wall end B no higher than the bottom",
       [&](Index** c) { return BuildTrapezoidalWall(with(column, 2, FPoint(-300, 0, -3000)), kLayer, c); }},
      {"H-steel column of flange thickness 0",
       [&](Index** c) {
         // A flange thickness of 0 is refused by the column builder, although BuildHSection
         // accepts the same sizes and returns the web alone. HSectionLeavesOutPlatesOfNoThickness
         // covers that other behaviour.
         const double sizes[4] = {300.0, 150.0, 6.5, 0.0};
         return BuildHSteelColumn(sizes, 1, column, kLayer, c);
       }},
      {"H-steel column flange direction of no length",
       [&](Index** c) { return BuildHSteelColumn(kHSizes, 1, with(column, 5, column[4]), kLayer, c); }},
      {"H-steel column flanges meeting (depth = 2 x flange)",
       [&](Index** c) {
         // A depth of 18 less two flanges of 9 leaves a web of height 0.
         const double sizes[4] = {18.0, 150.0, 6.5, 9.0};
         return BuildHSteelColumn(sizes, 1, column, kLayer, c);
       }},
      {"H-steel column flanges along the axis",
       [&](Index** c) {
         // Points 4 and 5 now differ in Z alone, so the flange direction is parallel to the column
         // axis. Their cross product vanishes and no side is left on which to place the flanges.
         return BuildHSteelColumn(kHSizes, 1, with(with(column, 4, FPoint(0, 0, -100)), 5, FPoint()), kLayer, c);
       }},
      {"trapezoidal beam of 6 points", [&](Index** c) { return BuildTrapezoidalBeam(shorter(beam), kLayer, c); }},
      {"trapezoidal beam point 1 above the line",
       [&](Index** c) { return BuildTrapezoidalBeam(with(beam, 1, FPoint(0, 0, 600)), kLayer, c); }},
      {"trapezoidal beam point 1 level with point 0",
       [&](Index** c) { return BuildTrapezoidalBeam(with(beam, 1, FPoint(600, 0, 0)), kLayer, c); }},
      {"trapezoidal beam end B of no width",
       [&](Index** c) { return BuildTrapezoidalBeam(with(beam, 6, beam[3]), kLayer, c); }},
      {"H-steel beam of 6 points", [&](Index** c) { return BuildHSteelBeam(kHSizes, 1, shorter(beam), kLayer, c); }},
      {"H-steel beam web thickness 0",
       [&](Index** c) {
         // The third size is the web thickness. As with the flanges, the member builder refuses a
         // plate that BuildHSection would simply leave out.
         const double sizes[4] = {300.0, 150.0, 0.0, 9.0};
         return BuildHSteelBeam(sizes, 1, beam, kLayer, c);
       }},
      {"H-steel beam point 1 level with point 0 (no slope sine)",
       [&](Index** c) { return BuildHSteelBeam(kHSizes, 1, with(beam, 1, FPoint(600, 0, 0)), kLayer, c); }},
      {"H-steel beam point 1 above the line",
       [&](Index** c) { return BuildHSteelBeam(kHSizes, 1, with(beam, 1, FPoint(0, 0, 600)), kLayer, c); }},
      {"H-steel beam flanges meeting",
       [&](Index** c) {
         const double sizes[4] = {18.0, 150.0, 6.5, 9.0};
         return BuildHSteelBeam(sizes, 1, beam, kLayer, c);
       }},
      {"H-steel beam end A cut along the beam",
       [&](Index** c) {
         // Both points of end A lie on the beam line, so the cut makes an angle of 0 with it. The
         // web's cut width is its thickness divided by the sine of that angle, which has no value
         // here.
         return BuildHSteelBeam(kHSizes, 1, with(with(beam, 4, FPoint(-150, 0, 0)), 5, FPoint(150, 0, 0)), kLayer, c);
       }},
      {"one-sided vertical haunch of 8 points",
       [&](Index** c) { return BuildVerticalHaunchBeam(3, 600.0, lengths, depths, shorter(haunch9), kLayer, c); }},
      {"two-sided vertical haunch of 10 points",
       [&](Index** c) {
         // Ten points fall between the two valid layouts, 9 for a haunch on one side and 11 for
         // haunches on both.
         FPointArray ten = haunch9;
         ten.push_back(FPoint());
         return BuildVerticalHaunchBeam(7, 600.0, lengths, depths, ten, kLayer, c);
       }},
      {"vertical haunch of kind 5",
       [&](Index** c) { return BuildVerticalHaunchBeam(5, 600.0, lengths, depths, haunch9, kLayer, c); }},
      {"vertical haunch depth value 0",
       [&](Index** c) { return BuildVerticalHaunchBeam(3, 0.0, lengths, depths, haunch9, kLayer, c); }},
      {"vertical haunch beam of no width",
       [&](Index** c) {
         // The beam's width is the distance between points 5 and 6, normally 300, so putting 6
         // onto 5 makes it 0.
         return BuildVerticalHaunchBeam(4, 600.0, lengths, depths, with(haunch9, 6, haunch9[5]), kLayer, c);
       }},
      {"vertical haunch beam of no length",
       [&](Index** c) {
         // Point 2 moves onto point 0 at the origin, which leaves the beam line without a
         // direction.
         return BuildVerticalHaunchBeam(3, 600.0, lengths, depths, with(haunch9, 2, FPoint()), kLayer, c);
       }},
      {"door points 3 and 4 at one plan position",
       [&](Index** c) { return BuildDoorWindow(1, 40.0, 1.0, with(door, 4, FPoint(-450, -75, 900)), kLayer, c, 0); }},
      {"door of no height",
       [&](Index** c) { return BuildDoorWindow(1, 40.0, 1.0, with(door, 0, FPoint()), kLayer, c, 0); }},
      {"door in a wall of no thickness",
       [&](Index** c) {
         // Points 5 and 6 fold back onto 4 and 3, so both wall faces lie at y = -75. The opening
         // keeps its width of 900 and its height, which leaves the thickness as the sole reason to
         // refuse.
         return BuildDoorWindow(0, 40.0, 1.0, with(with(door, 5, door[4]), 6, door[3]), kLayer, c, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* chain = nullptr;
    // These are EXPECTs so that one wrongly accepted member does not hide the rows after it, and
    // the trace names the row that failed.
    EXPECT_EQ(c.build(&chain), 0);
    EXPECT_EQ(chain, nullptr);
    // Matters when an expectation above has failed: an entity that was built by mistake is
    // released here instead of leaking.
    FreeEntityChain(chain);
  }
}

// The record's first end is the foot at point 1 and its second the head at point 0, so the end
// normals point up. The x axis follows points 3 to 4, which makes r[0] the 600 side and r[1] the
// 400 side.
TEST_F(MemberBuildersTest, BoxColumnRunsFromPointOneToPointZero) {
  const FPointArray column = BoxColumn();
  ASSERT_EQ(BuildBoxColumn(column, kLayer, &chain_), 1);
  const auto boxes = ReadBoxes(Built(86));
  ASSERT_EQ(boxes.size(), 1u);
  const SRectangle2& box = boxes[0];
  ExpectPoint(At(box.s[0].o), Point3d{0, 0, -3000});
  ExpectPoint(At(box.s[1].o), Point3d{0, 0, 0});
  for (const SRectangle& end : box.s) {
    ExpectPoint(At(end.x), Point3d{1, 0, 0});
    ExpectPoint(At(end.z), Point3d{0, 0, 1});
    EXPECT_DOUBLE_EQ(end.r[0], 600.0);
    EXPECT_DOUBLE_EQ(end.r[1], 400.0);
  }
  ExpectJointsOne(box);
}

TEST_F(MemberBuildersTest, RoundColumnIsACylinderOfThePlanRadius) {
  // Point 2 lies 250 off point 0 in plan and 40 higher: only the plan
  // distance counts.
  const FPointArray column =
      Outline(3, {{0, FPoint(100, 100, 0)}, {1, FPoint(100, 100, -2800)}, {2, FPoint(250, 300, 40)}});
  // The plan offsets 150 and 200 give a radius of exactly 250. Counting the 40 of height as well
  // would give about 253.2 and fail the radius checks.
  ASSERT_EQ(BuildRoundColumn(column, kLayer, &chain_), 1);
  const SCircle2 cylinder = ReadCylinder(Built(86));
  ExpectPoint(At(cylinder.s[0].o), ToP(column[1]));
  ExpectPoint(At(cylinder.s[1].o), ToP(column[0]));
  for (const SCircle& circle : cylinder.s) {
    ExpectPoint(At(circle.x), Point3d{1, 0, 0});
    ExpectPoint(At(circle.z), Point3d{0, 0, 1});
    EXPECT_DOUBLE_EQ(circle.r[0], 250.0);
    EXPECT_DOUBLE_EQ(circle.r[1], 250.0);
  }
  EXPECT_EQ(cylinder.l, 1);
}

TEST_F(MemberBuildersTest, TrapezoidalWallEndsTakeTheirOwnHeightAndThickness) {
  // End A 3000 high and 150 thick, end B 2400 high and 200 thick, both
  // standing on z = -3000.
  const FPointArray wall = Outline(7, {{1, FPoint(0, 0, -3000)},
                                       {2, FPoint(4000, 0, -600)},
                                       {3, FPoint(4000, -100, -3000)},
                                       {4, FPoint(0, -75, -3000)},
                                       {5, FPoint(0, 75, -3000)},
                                       {6, FPoint(4000, 100, -3000)}});
  ASSERT_EQ(BuildTrapezoidalWall(wall, kLayer, &chain_), 1);
  const auto boxes = ReadBoxes(Built(86));
  ASSERT_EQ(boxes.size(), 1u);
  const SRectangle2& box = boxes[0];
  // An end is centred halfway between its top and the bottom of the wall. End A runs from -3000 to
  // 0 and is centred at -1500; end B runs from -3000 to -600 and is centred at -1800.
  ExpectPoint(At(box.s[0].o), Point3d{0, 0, -1500});
  ExpectPoint(At(box.s[1].o), Point3d{4000, 0, -1800});
  // For a wall, r[0] is the thickness and r[1] the height. End A takes its thickness from points 4
  // and 5, end B from points 3 and 6, so the solid tapers both ways.
  EXPECT_DOUBLE_EQ(box.s[0].r[0], 150.0);
  EXPECT_DOUBLE_EQ(box.s[0].r[1], 3000.0);
  EXPECT_DOUBLE_EQ(box.s[1].r[0], 200.0);
  EXPECT_DOUBLE_EQ(box.s[1].r[1], 2400.0);
  for (const SRectangle& end : box.s) {
    ExpectPoint(At(end.x), Point3d{0, 1, 0});
    // Upright ends: the normal is level, square to the wall's thickness.
    ExpectPoint(At(end.z), Point3d{-1, 0, 0});
    EXPECT_EQ(end.head.histy, 0);
  }
  // The wall builder takes no line style, and its records carry 0. The H-steel builders write the
  // style they are given into the same fields.
  EXPECT_EQ(box.histy, 0);
  ExpectJointsOne(box);
}

TEST_F(MemberBuildersTest, HSteelColumnIsWebAndTwoFlangesWithTheCoreLineStyle) {
  // Flanges along X, the column from point 1 up to point 0.
  const FPointArray column = Outline(7, {{0, FPoint(0, 0, 3000)}, {4, FPoint(75, 0, 0)}, {5, FPoint(-75, 0, 0)}});
  // The 6 is the line style, which has to reach the box record and both of its end records, as
  // checked below.
  ASSERT_EQ(BuildHSteelColumn(kHSizes, 6, column, kLayer, &chain_), 1);
  const auto boxes = ReadBoxes(Built(86));
  ASSERT_EQ(boxes.size(), 3u);
  // The web comes first, then the flanges. A flange is centred at (300 - 9) / 2 = 145.5 from the
  // axis. With the axis along +Z and the flanges along +X, the first one lies on the side of -(Z x
  // X) = -Y.
  const struct {
    Point3d centre;
    double width;
    double height;
  } expected[3] = {{{0, 0, 0}, 6.5, 282.0}, {{0, -145.5, 0}, 150.0, 9.0}, {{0, 145.5, 0}, 150.0, 9.0}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const SRectangle2& box = boxes[k];
    ExpectPoint(At(box.s[0].o), expected[k].centre);
    ExpectPoint(At(box.s[1].o), Point3d{expected[k].centre.x, expected[k].centre.y, 3000});
    EXPECT_EQ(box.histy, 6);
    for (const SRectangle& end : box.s) {
      ExpectPoint(At(end.x), Point3d{1, 0, 0});
      ExpectPoint(At(end.z), Point3d{0, 0, 1});
      EXPECT_DOUBLE_EQ(end.r[0], expected[k].width);
      EXPECT_DOUBLE_EQ(end.r[1], expected[k].height);
      EXPECT_EQ(end.head.histy, 6);
    }
    ExpectJointsOne(box);
  }
}

TEST_F(MemberBuildersTest, HSectionLeavesOutPlatesOfNoThickness) {
  // A horizontal section along +X with its flanges across Y: the first
  // flange lies on the side of -(axis x flange direction) = -Z.
  struct Case {
    const char* name;
    double sizes[4];
    // The web height is the depth less twice the flange thickness, so without flanges it grows
    // from 282 to the full 300. Without a web the flanges keep their places at 145.5 either side
    // of the axis.
    std::vector<std::pair<double, double>> plates;  // (centre z, height) of each box
  };
  const Case cases[] = {
      {"full section", {300.0, 150.0, 6.5, 9.0}, {{0.0, 282.0}, {-145.5, 9.0}, {145.5, 9.0}}},
      {"no flange thickness: the web alone", {300.0, 150.0, 6.5, 0.0}, {{0.0, 300.0}}},
      {"no web thickness: the flanges alone", {300.0, 150.0, 0.0, 9.0}, {{-145.5, 9.0}, {145.5, 9.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* entity = nullptr;
    // BuildHSection hands back one entity rather than extending a member chain, so the loop
    // releases it with FreeEntity.
    ASSERT_EQ(BuildHSection(Point3d{0, 0, 0}, Point3d{2000, 0, 0}, Point3d{0, 1, 0}, c.sizes, 2, kLayer, &entity), 1);
    ASSERT_NE(entity, nullptr);
    const auto boxes = ReadBoxes(entity);
    ASSERT_EQ(boxes.size(), c.plates.size());
    for (size_t k = 0; k < boxes.size(); ++k) {
      ExpectPoint(At(boxes[k].s[0].o), Point3d{0, 0, c.plates[k].first});
      ExpectPoint(At(boxes[k].s[1].o), Point3d{2000, 0, c.plates[k].first});
      EXPECT_DOUBLE_EQ(boxes[k].s[0].r[1], c.plates[k].second);
      EXPECT_EQ(boxes[k].s[1].head.histy, 2);
    }
    FreeEntity(entity);
  }
}

TEST_F(MemberBuildersTest, TrapezoidalBeamHangsFromItsLine) {
  // Level and 30 degrees built as they lie: upright end cuts as deep as
  // the section measured vertically (600 / cos slope).
  for (double slope : {0.0, 30.0}) {
    SCOPED_TRACE(slope);
    const FPointArray beam = MemberBuildersSlopedBeam(slope, 600.0, 300.0, 400.0);
    Index* chain = nullptr;
    ASSERT_EQ(BuildTrapezoidalBeam(beam, kLayer, &chain), 1);
    ASSERT_NE(chain, nullptr);
    const auto boxes = ReadBoxes(chain);
    ASSERT_EQ(boxes.size(), 1u);
    // An upright cut through a sloped section is longer than the section is deep. At 30 degrees it
    // measures 600 / 0.866 = 692.8, which puts the centre of the end 346.4 below the line; at
    // slope 0 it stays 600 and 300.
    const double drop = 600.0 / std::cos(slope * kMemberBuildersPi / 180.0);
    const SRectangle2& box = boxes[0];
    ExpectPoint(At(box.s[0].o), Point3d{0, 0, -drop / 2}, 1e-4);
    ExpectPoint(At(box.s[1].o), Point3d{beam[2].x, 0, beam[2].z - drop / 2}, 1e-4);
    EXPECT_NEAR(box.s[0].r[0], 300.0, 1e-9);
    EXPECT_NEAR(box.s[1].r[0], 400.0, 1e-9);
    for (const SRectangle& end : box.s) {
      EXPECT_NEAR(end.r[1], drop, 1e-4);
      ExpectPoint(At(end.x), Point3d{0, 1, 0});
      ExpectPoint(At(end.z), Point3d{-1, 0, 0});
    }
    ExpectJointsOne(box);
    FreeEntityChain(chain);
  }
}

TEST_F(MemberBuildersTest, SteepBeamIsBuiltLevelAndTurnedBackOntoItsOutline) {
  // At 75 degrees the beam is too steep for upright end cuts: its ends are
  // square to the beam line, centred half the depth below points 0 and 2
  // along the hang of point 1.
  const FPointArray beam = MemberBuildersSlopedBeam(75.0, 600.0, 300.0, 400.0);
  // The copy is taken before the build so that the last check can show that the turning to level
  // and back did not reach the caller's points.
  const FPointArray before = beam;
  ASSERT_EQ(BuildTrapezoidalBeam(beam, kLayer, &chain_), 1);
  const auto boxes = ReadBoxes(Built(86));
  ASSERT_EQ(boxes.size(), 1u);
  const SRectangle2& box = boxes[0];
  // Half of point 1 is the offset from the beam line to the centre of the section. At 75 degrees
  // it is about (289.8, 0, -77.6), so it points mostly sideways rather than down.
  const Point3d half{beam[1].x / 2, beam[1].y / 2, beam[1].z / 2};
  ExpectPoint(At(box.s[0].o), half, 1e-3);
  ExpectPoint(At(box.s[1].o), Point3d{beam[2].x + half.x, beam[2].y + half.y, beam[2].z + half.z}, 1e-3);
  const Point3d axis{std::cos(75.0 * kMemberBuildersPi / 180.0), 0.0, std::sin(75.0 * kMemberBuildersPi / 180.0)};
  for (const SRectangle& end : box.s) {
    // The depth stays at 600 because the cut is square to the beam. An upright cut at this slope
    // would measure about 2318.
    EXPECT_NEAR(end.r[1], 600.0, 1e-3);
    // The absolute value accepts a normal pointing either way along the beam, since the check
    // concerns squareness and not direction.
    EXPECT_NEAR(std::fabs(Dot(At(end.z), axis)), 1.0, 1e-6);
  }
  EXPECT_NEAR(box.s[0].r[0], 300.0, 1e-9);
  EXPECT_NEAR(box.s[1].r[0], 400.0, 1e-9);
  for (size_t i = 0; i < beam.size(); ++i) EXPECT_EQ(MemberBuildersDistance(ToP(beam[i]), ToP(before[i])), 0.0);
}

TEST_F(MemberBuildersTest, HSteelBeamPlatesHangAtTheirVerticalDepths) {
  // Depth 600, flange 20: on a level beam the flanges are centred 10 and
  // 590 below the line and the web (560 high) 300 below; on a sloped beam
  // every vertical measure grows by 1 / cos slope.
  const double sizes[4] = {600.0, 200.0, 12.0, 20.0};
  for (double slope : {0.0, 30.0}) {
    SCOPED_TRACE(slope);
    const FPointArray beam = MemberBuildersSlopedBeam(slope, 600.0, 200.0, 200.0);
    Index* chain = nullptr;
    ASSERT_EQ(BuildHSteelBeam(sizes, 4, beam, kLayer, &chain), 1);
    ASSERT_NE(chain, nullptr);
    const auto boxes = ReadBoxes(chain);
    ASSERT_EQ(boxes.size(), 3u);
    // The factor is about 1.1547 at 30 degrees, so the upper flange is centred 11.5 below the
    // line, the lower one 681.3 and the web 346.4. Widths run across the beam and are not scaled.
    const double k = 1.0 / std::cos(slope * kMemberBuildersPi / 180.0);
    // The beam stores its upper flange first, then the lower flange, then the web. The H-steel
    // column stores the web first, so box indexes cannot be carried over from one to the other.
    const double drops[3] = {10.0 * k, 590.0 * k, 300.0 * k};
    const double heights[3] = {20.0 * k, 20.0 * k, 560.0 * k};
    const double widths[3] = {200.0, 200.0, 12.0};
    for (int n = 0; n < 3; ++n) {
      SCOPED_TRACE(n);
      const SRectangle2& box = boxes[n];
      ExpectPoint(At(box.s[0].o), Point3d{0, 0, -drops[n]}, 1e-4);
      ExpectPoint(At(box.s[1].o), Point3d{beam[2].x, 0, beam[2].z - drops[n]}, 1e-4);
      EXPECT_EQ(box.histy, 4);
      for (const SRectangle& end : box.s) {
        EXPECT_NEAR(end.r[0], widths[n], 1e-9);
        EXPECT_NEAR(end.r[1], heights[n], 1e-4);
        EXPECT_EQ(end.head.histy, 4);
      }
      ExpectJointsOne(box);
    }
    FreeEntityChain(chain);
  }
}

TEST_F(MemberBuildersTest, HSteelBeamWebWidensWithTheSkewOfItsEndCut) {
  // End A cut at 60 degrees to the beam line: the web's cut is 12 / sin 60
  // wide; end B is square and keeps 12.
  const double sizes[4] = {600.0, 200.0, 12.0, 20.0};
  FPointArray beam = MemberBuildersSlopedBeam(0.0, 600.0, 200.0, 200.0);
  const double a = -60.0 * kMemberBuildersPi / 180.0;
  // Points 4 and 5 become about (50, -86.6) and (-50, 86.6). End A keeps its length of 200 but now
  // crosses the beam line at 60 degrees instead of 90.
  beam[4] = FPoint(100 * std::cos(a), 100 * std::sin(a), 0);
  beam[5] = FPoint(-100 * std::cos(a), -100 * std::sin(a), 0);
  ASSERT_EQ(BuildHSteelBeam(sizes, 0, beam, kLayer, &chain_), 1);
  const auto boxes = ReadBoxes(Built(86));
  ASSERT_EQ(boxes.size(), 3u);
  // Index 2 is the web, whose skewed cut is 12 / 0.866 = 13.86 wide.
  EXPECT_NEAR(boxes[2].s[0].r[0], 12.0 / std::sin(60.0 * kMemberBuildersPi / 180.0), 1e-6);
  EXPECT_NEAR(boxes[2].s[1].r[0], 12.0, 1e-9);
  // The flange is not widened in the same way: its cut stays at 200 and does not become 200 / sin
  // 60, about 230.9.
  EXPECT_NEAR(boxes[0].s[0].r[0], 200.0, 1e-9);
}

// The H-steel counterpart of the steep trapezoidal beam, at the same 75 degrees. It checks that
// the outline is untouched and that the web is centred along the tilted hang, not straight below
// the line.
TEST_F(MemberBuildersTest, SteepHSteelBeamKeepsTheCallersOutline) {
  const double sizes[4] = {600.0, 200.0, 12.0, 20.0};
  const FPointArray beam = MemberBuildersSlopedBeam(75.0, 600.0, 200.0, 200.0);
  const FPointArray before = beam;
  ASSERT_EQ(BuildHSteelBeam(sizes, 0, beam, kLayer, &chain_), 1);
  const auto boxes = ReadBoxes(Built(86));
  ASSERT_EQ(boxes.size(), 3u);
  for (size_t i = 0; i < beam.size(); ++i) EXPECT_EQ(MemberBuildersDistance(ToP(beam[i]), ToP(before[i])), 0.0);
  // Built level and turned back: the web hangs half the depth along the
  // hang of point 1 from both ends.
  const Point3d half{beam[1].x / 2, beam[1].y / 2, beam[1].z / 2};
  ExpectPoint(At(boxes[2].s[0].o), half, 1e-3);
  ExpectPoint(At(boxes[2].s[1].o), Point3d{beam[2].x + half.x, beam[2].y + half.y, beam[2].z + half.z}, 1e-3);
}

// Checks that the kinds 3, 4, 7 and 8 are accepted with their point counts and yield one box for
// the beam plus one per haunch. Of the geometry it compares the width alone.
TEST_F(MemberBuildersTest, VerticalHaunchBeamReachesTheHaunchedSolid) {
  const double lengths[2] = {1000.0, 800.0};
  const double depths[2] = {900.0, 900.0};
  struct Case {
    const char* name;
    int kind;
    size_t count;
    size_t boxes;
  };
  const Case cases[] = {
      {"one side, slope", 3, 9, 2},
      {"one side, drop", 4, 9, 2},
      {"both sides, slope", 7, 11, 3},
      {"both sides, drop", 8, 11, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FPointArray beam(c.count);
    beam[1] = FPoint(0, 0, -600);
    beam[2] = FPoint(6000, 0, 0);
    // The first haunch 1000 long, the beam 300 wide; the second haunch
    // (both sides) 800 long.
    const size_t w = c.count == 9 ? 5 : 6;
    beam[w - 1] = FPoint(0, -150, 0);
    beam[w] = FPoint(1000, -150, 0);
    beam[w + 1] = FPoint(1000, 150, 0);
    if (c.count == 11) {
      // The second haunch is measured back from the far end of the beam: 6000 - 800 = 5200.
      beam[3] = FPoint(6000, -150, 0);
      beam[4] = FPoint(5200, -150, 0);
    }
    Index* chain = nullptr;
    ASSERT_EQ(BuildVerticalHaunchBeam(c.kind, 600.0, lengths, depths, beam, kLayer, &chain), 1);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->next, nullptr);
    const auto boxes = ReadBoxes(chain);
    ASSERT_EQ(boxes.size(), c.boxes);
    for (const SRectangle2& box : boxes) {
      for (const SRectangle& end : box.s) EXPECT_NEAR(end.r[0], 300.0, 1e-6);
    }
    FreeEntityChain(chain);
  }
}

TEST_F(MemberBuildersTest, DoorWindowBodyFillsTheOpeningBeyondBothWallFaces) {
  // A door 900 wide in a wall 150 thick (faces at y = -75 and 75); margin
  // 40, extension 1.
  struct Case {
    const char* name;
    double bottom;
    int fitting;
    double width;
    double zLow;
    double zHigh;
  };
  // With fitting on, the margin of 40 widens both sides, 900 + 2 x 40 = 980, and raises the top.
  // The bottom drops by 40 when it lies at 40 or 100, but one at 0 stays, so a door standing on
  // the floor does not reach below it. Without fitting the opening keeps its own width and height.
  const Case cases[] = {
      {"fitting, bottom at 0 stays", 0.0, 1, 980.0, 0.0, 2040.0},
      {"fitting, bottom at 100 lowered", 100.0, 1, 980.0, 60.0, 2140.0},
      {"fitting, bottom exactly at the margin lowered", 40.0, 1, 980.0, 0.0, 2080.0},
      {"no fitting", 100.0, 0, 900.0, 100.0, 2100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FPointArray door = Outline(7, {{0, FPoint(0, 0, c.bottom + 2000)},
                                         {1, FPoint(0, 0, c.bottom)},
                                         {3, FPoint(-450, -75, c.bottom)},
                                         {4, FPoint(450, -75, c.bottom)},
                                         {5, FPoint(450, 75, c.bottom)},
                                         {6, FPoint(-450, 75, c.bottom)}});
    Index* chain = nullptr;
    // The last argument selects the shape: 0 gives a box here, and 3 gives the cylinder in the
    // round opening test.
    ASSERT_EQ(BuildDoorWindow(c.fitting, 40.0, 1.0, door, kLayer, &chain, 0), 1);
    ASSERT_NE(chain, nullptr);
    // Door and window bodies are stored under variant 90, while the columns, walls and beams above
    // use 86.
    EXPECT_EQ(chain->variant, 90);
    const auto boxes = ReadBoxes(chain);
    ASSERT_EQ(boxes.size(), 1u);
    const SRectangle2& box = boxes[0];
    const double zc = (c.zLow + c.zHigh) / 2;
    // The body runs through the wall, from 1 outside the face at y = -75 to 1 outside the face at
    // y = 75. This extension applies with and without fitting, so the body overlaps both faces
    // instead of ending flush with them.
    ExpectPoint(At(box.s[0].o), Point3d{0, -76, zc});
    ExpectPoint(At(box.s[1].o), Point3d{0, 76, zc});
    for (const SRectangle& end : box.s) {
      EXPECT_DOUBLE_EQ(end.r[0], c.width);
      // The height is the difference of the two levels. In the second case it is 2140 - 60 = 2080,
      // with the centre at 1100.
      EXPECT_DOUBLE_EQ(end.r[1], c.zHigh - c.zLow);
      ExpectPoint(At(end.x), Point3d{1, 0, 0});
      ExpectPoint(At(end.z), Point3d{0, 1, 0});
    }
    ExpectJointsOne(box);
    FreeEntityChain(chain);
  }
}

TEST_F(MemberBuildersTest, RoundOpeningIsACylinderOfHalfTheWidth) {
  // The window is 600 wide and 600 high in a wall 200 thick, with its faces at y = -100 and 100.
  const FPointArray window = Outline(7, {{0, FPoint(0, 0, 1600)},
                                         {1, FPoint(0, 0, 1000)},
                                         {3, FPoint(-300, -100, 1000)},
                                         {4, FPoint(300, -100, 1000)},
                                         {5, FPoint(300, 100, 1000)},
                                         {6, FPoint(-300, 100, 1000)}});
  ASSERT_EQ(BuildDoorWindow(1, 40.0, 1.0, window, kLayer, &chain_, 3), 1);
  const SCircle2 cylinder = ReadCylinder(Built(90));
  // A round opening has to replace the box and not come on top of it, so the entity must hold no
  // box record.
  EXPECT_EQ(CountSubrecords(chain_, kKindSrectangle2), 0);
  // 600 + 2 x 40 wide; centred between 960 and 1640.
  ExpectPoint(At(cylinder.s[0].o), Point3d{0, -101, 1300});
  ExpectPoint(At(cylinder.s[1].o), Point3d{0, 101, 1300});
  for (const SCircle& circle : cylinder.s) {
    // The radius is half the widened opening, 680 / 2 = 340. The height with its margins is also
    // 680, so the circle touches the opening on all four sides.
    EXPECT_DOUBLE_EQ(circle.r[0], 340.0);
    EXPECT_DOUBLE_EQ(circle.r[1], 340.0);
    ExpectPoint(At(circle.x), Point3d{1, 0, 0});
    ExpectPoint(At(circle.z), Point3d{0, 1, 0});
  }
  EXPECT_EQ(cylinder.l, 1);
}

}  // namespace
