// Placement frames: frame scales, chains oriented onto frames and part
// directions (identity, rotated, mirrored, scaled frames against analytic
// coordinates), kept drawings raised onto their boxes and the views of a
// kept drawing laid on the box faces.
#include "convert/placement_frames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "convert/equipment_converter.h"
#include "convert/frame_math.h"
#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "document/database.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"

namespace {

// Checks the placement step that turns, mirrors, scales and raises the lines of a drawing so that
// it stands where its frame or part directions put it. A frame is four points, an origin and the
// ends of three axes, and an axis 128 long means scale 1. AddLine puts test lines into a chain
// that this struct owns, the converter moves them in place, and ExpectStart and ExpectEnd compare
// the ends with coordinates worked out by hand. Because lines are changed in place, a second call
// on the same chain starts from the result of the first.
struct PlacementFramesChainOwner {
  Index* head = nullptr;
  ~PlacementFramesChainOwner() { FreeEntityChain(head); }
};

// A frame at p0 with the given axis vectors (scale 1 = 128 long).
FPointArray Frame(FPoint p0, FPoint x, FPoint y, FPoint z) { return {p0, p0 + x, p0 + y, p0 + z}; }
FPointArray UnitFrame(FPoint p0 = FPoint(0, 0, 0)) {
  return Frame(p0, FPoint(128, 0, 0), FPoint(0, 128, 0), FPoint(0, 0, 128));
}

class PlacementFramesTest : public converttest::ConverterFixture {
 protected:
  // Puts a model line entity in front of the chain; figure group -1: none.
  Index* AddLine(FPoint s, FPoint e, int group = -1) {
    Index* entity = CreateEntityWithStyle(kClassLine, 1, 0, 0, 0);
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns a pointer.
    EXPECT_NE(entity, nullptr);
    PLine line{};
    line.s[0] = s.x, line.s[1] = s.y, line.s[2] = s.z;
    line.e[0] = e.x, line.e[1] = e.y, line.e[2] = e.z;
    EXPECT_EQ(AddSubrecords(entity, kKindPline, {&line}), 0);
    if (group >= 0) {
      const int32_t g = group;
      EXPECT_EQ(AddSubrecords(entity, kKindFiggroupno, {&g}), 0);
    }
    // The new line becomes the head, and the old head's prev is set so that the chain stays linked
    // both ways. Lines therefore stand in reverse order of their creation.
    entity->next = chain_.head;
    if (chain_.head != nullptr) chain_.head->prev = entity;
    chain_.head = entity;
    return entity;
  }

  static void ExpectStart(Index* e, FPoint p) {
    PLine line{};
    ASSERT_EQ(GetSubrecord(e, kKindPline, 1, &line), 0);
    EXPECT_NEAR(line.s[0], p.x, 1e-6);
    EXPECT_NEAR(line.s[1], p.y, 1e-6);
    EXPECT_NEAR(line.s[2], p.z, 1e-6);
  }
  static void ExpectEnd(Index* e, FPoint p) {
    PLine line{};
    ASSERT_EQ(GetSubrecord(e, kKindPline, 1, &line), 0);
    EXPECT_NEAR(line.e[0], p.x, 1e-6);
    EXPECT_NEAR(line.e[1], p.y, 1e-6);
    EXPECT_NEAR(line.e[2], p.z, 1e-6);
  }

  PlacementFramesChainOwner chain_;
};

void ExpectNear(const FPoint& a, const FPoint& b) {
  EXPECT_NEAR(a.x, b.x, 1e-6);
  EXPECT_NEAR(a.y, b.y, 1e-6);
  EXPECT_NEAR(a.z, b.z, 1e-6);
}

TEST_F(PlacementFramesTest, FrameScaleIsAxisLengthOver128) {
  double sx = -1, sy = -1, sz = -1;
  // Three points are one short of a frame: the result is 0 and the scale passed in keeps its -1.
  EXPECT_EQ(GetFrameScale({FPoint(), FPoint(1, 0, 0), FPoint(0, 1, 0)}, &sx, &sy, &sz), 0);
  EXPECT_EQ(sx, -1);
  EXPECT_EQ(
      GetFrameScale(Frame(FPoint(5, 5, 5), FPoint(0, 256, 0), FPoint(-128, 0, 0), FPoint(0, 0, 64)), &sx, &sy, &sz), 1);
  // Lengths are measured from the frame's origin and carry no sign: the Y axis (-128, 0, 0) gives
  // 1.0, not -1.0, and 64 / 128 gives 0.5.
  EXPECT_DOUBLE_EQ(sx, 2.0);
  EXPECT_DOUBLE_EQ(sy, 1.0);
  EXPECT_DOUBLE_EQ(sz, 0.5);
}

// A part point (a, b, c) goes to a x + b y + c z of the frame's unit axes;
// the frame origin is not applied.
TEST_F(PlacementFramesTest, ChainFollowsTheFrameAxes) {
  struct Case {
    const char* name;
    FPoint x, y, z;
  };
  const Case cases[] = {
      {"identity", FPoint(1, 0, 0), FPoint(0, 1, 0), FPoint(0, 0, 1)},
      {"turned about Z", FPoint(0, 1, 0), FPoint(-1, 0, 0), FPoint(0, 0, 1)},
      {"mirrored", FPoint(1, 0, 0), FPoint(0, -1, 0), FPoint(0, 0, 1)},
      {"standing up", FPoint(0, 0, 1), FPoint(0, 1, 0), FPoint(-1, 0, 0)},
      {"mirrored and turned", FPoint(0, 1, 0), FPoint(1, 0, 0), FPoint(0, 0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case has moved its line, so each case starts with a new one. The head is
    // cleared because AddLine would otherwise link the new line to freed memory.
    FreeEntityChain(chain_.head);
    chain_.head = nullptr;
    Index* e = AddLine(FPoint(1, 2, 3), FPoint(-4, 5, 0));
    // Scaled axes (length 256, 64, 128) orient like unit axes.
    const FPointArray frame = Frame(FPoint(100, 200, 300), c.x * 256, c.y * 64, c.z * 128);
    EXPECT_EQ(OrientChainToFrame(frame, chain_.head), 1);
    // Turned about Z, (1, 2, 3) becomes (0, 1, 0) + (-2, 0, 0) + (0, 0, 3) = (-2, 1, 3). The
    // origin (100, 200, 300) must not show up in the result.
    ExpectStart(e, c.x * 1 + c.y * 2 + c.z * 3);
    ExpectEnd(e, c.x * -4 + c.y * 5);
  }
}

TEST_F(PlacementFramesTest, FrameOfThreePointsLeavesTheChain) {
  Index* e = AddLine(FPoint(1, 2, 3), FPoint(4, 5, 6));
  // The three points describe a quarter turn. Had they been used, the start would be (-2, 1, 3)
  // and the last check would fail.
  EXPECT_EQ(OrientChainToFrame({FPoint(), FPoint(0, 128, 0), FPoint(-128, 0, 0)}, chain_.head), 0);
  EXPECT_EQ(OrientChainToPointList({}, chain_.head), 0);
  ExpectStart(e, FPoint(1, 2, 3));
}

TEST_F(PlacementFramesTest, PartDirectionsFromTwoToFourPoints) {
  struct Case {
    const char* name;
    FPointArray directions;
    FPoint x, z;
    int mirrored;
  };
  // Directions are taken relative to the first point: (5, 5, 0) to (5, 15, 0) gives x = (0, 1, 0).
  // With three points z is x cross y, so nothing can be mirrored. A fourth point gives z itself:
  // in the last case x cross y is (0, 0, -1) against a given (0, 0, 1), hence mirrored is 1.
  const Case cases[] = {
      {"two points in plan", {FPoint(5, 5, 0), FPoint(5, 15, 0)}, FPoint(0, 1, 0), FPoint(0, 0, 1), 0},
      // Straight up: y becomes (0, 1, 0) and z = x x y.
      {"two points straight up", {FPoint(0, 0, 0), FPoint(0, 0, 7)}, FPoint(0, 0, 1), FPoint(-1, 0, 0), 0},
      {"three points", {FPoint(0, 0, 0), FPoint(2, 0, 0), FPoint(0, -3, 0)}, FPoint(1, 0, 0), FPoint(0, 0, -1), 0},
      {"four points right-handed",
       {FPoint(1, 1, 1), FPoint(1, 3, 1), FPoint(0, 1, 1), FPoint(1, 1, 4)},
       FPoint(0, 1, 0),
       FPoint(0, 0, 1),
       0},
      {"four points left-handed",
       {FPoint(0, 0, 0), FPoint(1, 0, 0), FPoint(0, -1, 0), FPoint(0, 0, 1)},
       FPoint(1, 0, 0),
       FPoint(0, 0, 1),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConveyancePartAttribute part;
    part.directions = c.directions;
    FPoint x, z;
    // Starts at -1, a value no case expects, so an output that is not written shows up.
    int mirrored = -1;
    converter_.Equipment().GetPartDirections(&part, &x, &z, &mirrored);
    ExpectNear(x, c.x);
    ExpectNear(z, c.z);
    EXPECT_EQ(mirrored, c.mirrored);
  }
  EXPECT_TRUE(converter_.Context().m_conversionMessages.empty());
}

TEST_F(PlacementFramesTest, OneDirectionPointGivesTheUnitFrameAndAMessage) {
  ConveyancePartAttribute part;
  part.directions = {FPoint(3, 3, 3)};
  FPoint x, z;
  int mirrored = -1;
  converter_.Equipment().GetPartDirections(&part, &x, &z, &mirrored);
  ExpectNear(x, FPoint(1, 0, 0));
  ExpectNear(z, FPoint(0, 0, 1));
  EXPECT_EQ(mirrored, 0);
  EXPECT_EQ(converter_.Context().m_conversionMessages.size(), 1u);
}

TEST_F(PlacementFramesTest, PartOnLeftHandedDirectionsIsMirrored) {
  Index* e = AddLine(FPoint(1, 2, 3), FPoint(0, 0, 0));
  ConveyancePartAttribute part;
  part.directions = {FPoint(0, 0, 0), FPoint(0, 1, 0), FPoint(1, 0, 0), FPoint(0, 0, 1)};
  // A missing part gives 0 and must leave the line alone, since the next call works on the same
  // line. There x and z alone would suggest y = (-1, 0, 0) and the point (-2, 1, 3); the mirrored
  // y turns it into (2, 1, 3).
  EXPECT_EQ(converter_.Equipment().OrientChainToPartDirections(nullptr, chain_.head), 0);
  EXPECT_EQ(converter_.Equipment().OrientChainToPartDirections(&part, chain_.head), 1);
  // x = (0, 1, 0), y = (1, 0, 0), z = (0, 0, 1).
  ExpectStart(e, FPoint(2, 1, 3));
}

TEST_F(PlacementFramesTest, KeptDrawingIsRaisedToTheBoxTop) {
  EquipmentAttribute a;
  a.height = 30.004;  // used rounded: 30.00
  a.boxOffset = FPoint(0, 0, 2);
  a.frame = UnitFrame(FPoint(10, 20, 5));
  Index* e = AddLine(FPoint(1, 1, 0), FPoint(2, 2, 0));
  // 30 for the height, 2 for the offset and 5 for the frame origin's z make 37. The origin's x and
  // y are not added.
  EXPECT_EQ(converter_.Equipment().LiftFigureOntoBox(&a, chain_.head), 1);
  ExpectStart(e, FPoint(1, 1, 37));

  // A frame of Z scale 2 doubles the height and the offset.
  a.frame = Frame(FPoint(10, 20, 5), FPoint(128, 0, 0), FPoint(0, 128, 0), FPoint(0, 0, 256));
  // The line already stands at 37. This call adds (30 + 2) * 2 + 5 = 69, so the origin's z is not
  // scaled.
  EXPECT_EQ(converter_.Equipment().LiftFigureOntoBox(&a, chain_.head), 1);
  ExpectStart(e, FPoint(1, 1, 37 + 69));
}

TEST_F(PlacementFramesTest, PartFigureIsRaisedToItsBoxTop) {
  ConveyancePartAttribute part;
  part.points = {FPoint(0, 0, 100)};
  part.directions = {FPoint(0, 0, 0), FPoint(1, 0, 0)};
  Index* e = AddLine(FPoint(1, 1, 0), FPoint(2, 2, 0));
  // The rise is the sum of three z values: 100 from the part's point, -5 and 40 from the two
  // arguments. Their x and y have no effect.
  EXPECT_EQ(converter_.Equipment().LiftPartFigureOntoBox(&part, FPoint(0, 0, -5), FPoint(10, 10, 40), chain_.head), 1);
  ExpectStart(e, FPoint(1, 1, 135));
}

class EquipmentBoxTest : public PlacementFramesTest {
 protected:
  EquipmentAttribute Box(const std::string& code, const FPointArray& frame) {
    EquipmentAttribute a;
    a.code = code;
    a.length = 100;
    a.width = 50;
    a.height = 30;
    a.frame = frame;
    return a;
  }
};

TEST_F(EquipmentBoxTest, ViewsLieOnTheirFaces) {
  const EquipmentAttribute a = Box("A0S1", UnitFrame());
  Index* top = AddLine(FPoint(10, 20, 0), FPoint(30, 20, 0), 0);
  Index* front = AddLine(FPoint(10, 5, 0), FPoint(0, 0, 0), 1);
  Index* back = AddLine(FPoint(10, 5, 0), FPoint(0, 0, 0), 2);
  Index* right = AddLine(FPoint(10, 5, 0), FPoint(0, 0, 0), 3);
  Index* left = AddLine(FPoint(10, 5, 0), FPoint(0, 0, 0), 4);
  Index* other = AddLine(FPoint(10, 5, 0), FPoint(0, 0, 0), 5);
  // Each side view is stood upright: its y becomes the height, and its x runs along the face,
  // backwards for the back and left views. Every face lies 0.5 outside the box, so the top is at
  // 30 + 0.5 and the right side at 100 + 0.5. Group 5 is not one of the faces and stays put.
  EXPECT_EQ(converter_.Equipment().BuildEquipmentBox(&a, chain_.head, false, true, false), 1);
  ExpectStart(top, FPoint(10, 20, 30.5));
  ExpectEnd(top, FPoint(30, 20, 30.5));
  ExpectStart(front, FPoint(10, -0.5, 5));
  ExpectStart(back, FPoint(-10, 50.5, 5));
  ExpectStart(right, FPoint(100.5, 10, 5));
  ExpectStart(left, FPoint(-0.5, -10, 5));
  ExpectStart(other, FPoint(10, 5, 0));
  // The main view (digit 0) is marked with a second figure group.
  EXPECT_EQ(CountSubrecords(top, kKindFiggroupno), 2);
  EXPECT_EQ(CountSubrecords(front, kKindFiggroupno), 1);
}

TEST_F(EquipmentBoxTest, MainViewIsTakenBackFromTheFramesPlanTurn) {
  const FPoint p0(1000, 2000, 0);
  const EquipmentAttribute a = Box("A0S1", Frame(p0, FPoint(0, 128, 0), FPoint(-128, 0, 0), FPoint(0, 0, 128)));
  // Drawn 10 along the frame's X (world +Y) from the origin.
  Index* top = AddLine(p0 + FPoint(0, 10, 0), p0, 0);
  // The line is already drawn in the turned position, so that turn is undone before the frame is
  // applied. Without this it would be turned twice and its start would land at (990, 2000) in plan
  // instead of staying at (1000, 2010).
  EXPECT_EQ(converter_.Equipment().BuildEquipmentBox(&a, chain_.head, false, true, false), 1);
  ExpectStart(top, FPoint(1000, 2010, 30.5));
  ExpectEnd(top, FPoint(1000, 2000, 30.5));
}

TEST_F(EquipmentBoxTest, OtherViewsOnALeftHandedFrameAreMirroredInY) {
  const EquipmentAttribute a = Box("A1S1", Frame(FPoint(), FPoint(128, 0, 0), FPoint(0, -128, 0), FPoint(0, 0, 128)));
  Index* top = AddLine(FPoint(10, 20, 0), FPoint(0, 0, 0), 0);
  // The code's digit is 1, so the top view is placed as one of the other views and follows the
  // frame's Y axis (0, -128, 0): y 20 becomes -20.
  EXPECT_EQ(converter_.Equipment().BuildEquipmentBox(&a, chain_.head, true, true, false), 1);
  ExpectStart(top, FPoint(10, -20, 30.5));
  EXPECT_EQ(CountSubrecords(top, kKindFiggroupno), 2);  // view 0 marked
}

TEST_F(EquipmentBoxTest, NoMainViewAndKeptMainViewUseTheBase) {
  // Digit 7: no main view, nothing marked; the top view uses its base.
  const EquipmentAttribute a = Box("A7S1", UnitFrame(FPoint(0, 0, 0)));
  Index* top = AddLine(FPoint(10, 20, 0), FPoint(0, 0, 0), 0);
  EXPECT_EQ(converter_.Equipment().BuildEquipmentBox(&a, chain_.head, false, true, false), 1);
  ExpectStart(top, FPoint(10, 20, 30.5));
  EXPECT_EQ(CountSubrecords(top, kKindFiggroupno), 1);

  // Main view 3 kept as it is: no plan turn, no flattening about p0.
  FreeEntityChain(chain_.head);
  chain_.head = nullptr;
  const EquipmentAttribute b = Box("A3S1", UnitFrame(FPoint(0, 0, 0)));
  Index* right = AddLine(FPoint(10, 5, 0), FPoint(0, 0, 0), 3);
  // The last argument keeps the main view as drawn. The position equals that of an ordinary right
  // view, but the line also gets the second figure group.
  EXPECT_EQ(converter_.Equipment().BuildEquipmentBox(&b, chain_.head, false, true, true), 1);
  ExpectStart(right, FPoint(100.5, 10, 5));
  EXPECT_EQ(CountSubrecords(right, kKindFiggroupno), 2);
}

TEST_F(EquipmentBoxTest, SizesFollowTheFrameScaleOnlyWhenAsked) {
  const EquipmentAttribute a = Box("A0S1", Frame(FPoint(), FPoint(128, 0, 0), FPoint(0, 128, 0), FPoint(0, 0, 256)));
  Index* top = AddLine(FPoint(10, 20, 0), FPoint(0, 0, 0), 0);
  EXPECT_EQ(converter_.Equipment().BuildEquipmentBox(&a, chain_.head, false, false, false), 1);
  ExpectStart(top, FPoint(10, 20, 30.5));
  Index* second = AddLine(FPoint(10, 20, 0), FPoint(0, 0, 0), 0);
  // The fourth argument, now true, applies the frame's Z scale of 2. The height doubles to 60
  // while the gap of 0.5 stays, giving 60.5.
  EXPECT_EQ(converter_.Equipment().BuildEquipmentBox(&a, second, false, true, false), 1);
  ExpectStart(second, FPoint(10, 20, 60.5));
}

}  // namespace
