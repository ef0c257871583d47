// The solids of cable ways: closed duct bodies, tray rails and tray rungs,
// built from the local points of a cable way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "convert_arch_elec/cable_duct_bodies.h"
#include "convert_arch_elec/tray_rails.h"
#include "convert_arch_elec/tray_rungs.h"
#include "document/database.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/section_frame.h"
#include "handover/figure_props.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert_arch_elec/face_test_support.h"
#include "tests/tools/mesh_oracle.h"

namespace {

constexpr int kLayer = 3;
// Relative to the expected volume: a duct of 300 x 100 x 3000 (90,000,000) may be off by 90.
constexpr double kVolumeTolerance = 1e-6;

// Walks the inherited chain_ and reads back what the builders stored in it. Tests that build once
// or twice use chain_; those that loop over cases use a local chain and free it at the end of each
// case, so that the entities of one case are not counted in the next.
class CableWayBuilderTest : public facetest::MemberStoreTest {
 protected:
  // The entities of chain_ in chain order.
  std::vector<Index*> Entities() const {
    // Follows the next links to the end; an empty chain gives an empty list.
    std::vector<Index*> out;
    for (Index* e = chain_; e != nullptr; e = e->next) out.push_back(e);
    return out;
  }
  int Count(int32_t kind) const {
    int n = 0;
    for (Index* e : Entities()) n += CountSubrecords(e, kind);
    return n;
  }
  std::vector<SRectangle2> Boxes(const Index* e) const {
    // Subrecords are numbered from 1, hence i + 1 below. The boxes keep their stored order, on
    // which tests rely that take the first one as the middle of a split. An entity without boxes
    // gives an empty list.
    std::vector<SRectangle2> out(CountSubrecords(e, kKindSrectangle2));
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(GetSubrecord(e, kKindSrectangle2, i + 1, &out[i]), kDbOk);
    return out;
  }
  // Checks closedness along with the volume, because the volume of a mesh with gaps says nothing
  // about the size of the solid. The tolerance grows with the volume.
  void ExpectClosedVolume(const Index* e, double volume) {
    const meshoracle::SolidCheck check = meshoracle::CheckSolid(db_, e);
    EXPECT_TRUE(check.closed) << meshoracle::Describe(check);
    EXPECT_NEAR(check.volume, volume, volume * kVolumeTolerance) << meshoracle::Describe(check);
  }

  Database db_;
};

// Sets the four fields that every case needs; the others keep the defaults of CableWayAttribute.
// The tests pass kind 1 to the duct builder and kind 2 to the tray builders.
CableWayAttribute Way(int kind, int fitting, int width, int height) {
  CableWayAttribute way;
  way.wayKind = kind;
  way.fitting = fitting;
  way.width = width;
  way.height = height;
  return way;
}

// A tray of the example's sizes: 300 x 100, rails 2 thick, rungs 25 x 15 at
// 300, the first 150 inside.
CableWayAttribute Tray(int fitting) {
  // Tests change single fields of this tray, and their expected numbers come from these sizes: the
  // clear width between the rails is 300 - 2 * 2 = 296, and bend rungs reach from radius 302 to
  // 598.
  CableWayAttribute way = Way(2, fitting, 300, 100);
  way.bendForm = 1;
  way.bendRadius = 300;
  way.endLength = 150;
  way.sideWidth = 2;
  way.rungWidth = 25;
  way.rungPitch = 300;
  way.rungHeight = 15;
  return way;
}

// A straight run along +x: Q1 the end, Q2 across, Q3 up.
std::vector<Point3d> StraightPoints(double length) { return {{0, 0, 0}, {length, 0, 0}, {0, 150, 0}, {0, 0, 100}}; }

// A level right-angle bend: legs along +x and +y, Q3 up.
std::vector<Point3d> ElbowPoints() { return {{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {0, 0, 100}}; }

// Counts the codes in l, one for each of the four sides. In the expectations here 2 is a square
// side and 4 an arc, while 1 stands on straight pieces and on chamfers.
int SidesOfType(const SRectangle2& box, int32_t type) {
  return static_cast<int>(std::count(std::begin(box.l), std::end(box.l), type));
}

// Rebuilds the corners of both end rectangles and measures from corner k of one to corner k of the
// other, with k from 0 to 3. The distance is straight, so an arc side counts with its chord; that
// is enough to tell a longer side from a shorter one.
double SideLength(const SRectangle2& box, int k) {
  Point3d c[2][4];
  for (int n = 0; n < 2; ++n) {
    const SRectangle& s = box.s[n];
    RectCornersInFrame(facetest::At(s.o), facetest::At(s.x), facetest::At(s.z), s.r[0], s.r[1], c[n]);
  }
  return GetDistance3D(c[0][k], c[1][k]);
}

// ---- Duct bodies -----------------------------------------------------------

TEST_F(CableWayBuilderTest, StraightDuctIsOneClosedBoxOfItsSize) {
  const CableWayAttribute way = Way(1, 1, 300, 100);
  ASSERT_EQ(BuildCableDuctBody(StraightPoints(3000), way, kLayer, 5, &chain_), 1);
  ASSERT_EQ(Entities().size(), 1u);
  const std::vector<SRectangle2> boxes = Boxes(chain_);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(SidesOfType(boxes[0], 1), 4);
  int32_t colour = 0;
  // The colour passed to the builder is stored as a subrecord of the entity itself.
  ASSERT_EQ(GetSubrecord(chain_, kKindColor, 1, &colour), kDbOk);
  EXPECT_EQ(colour, 5);
  ExpectClosedVolume(chain_, 300.0 * 100.0 * 3000.0);
}

// With length 0 the end point falls on the start point, so the run has no direction. The builder
// then returns 0 and leaves the chain as it was.
TEST_F(CableWayBuilderTest, StraightDuctWithoutLengthIsNotBuilt) {
  EXPECT_EQ(BuildCableDuctBody(StraightPoints(0), Way(1, 1, 300, 100), kLayer, 5, &chain_), 0);
  EXPECT_EQ(chain_, nullptr);
}

TEST_F(CableWayBuilderTest, FittingsOutsideTheDuctFamilyAreUnknown) {
  for (int fitting : {6, 11, 12, 17, 18}) {
    // The elbow's four points are filled up to six, as many as a cross has, so the expected result
    // depends on the fitting number and not on a short list.
    std::vector<Point3d> q = ElbowPoints();
    q.push_back({0, 1, 0});
    q.push_back({0, 0, 1});
    EXPECT_EQ(BuildCableDuctBody(q, Way(1, fitting, 300, 100), kLayer, 0, &chain_), kCableDuctUnknownFitting)
        << fitting;
  }
  EXPECT_EQ(chain_, nullptr);
}

// A vertical elbow rising from a level port: Q1 along +x, Q2 up, Q3 across,
// Q4 the reference of the bend plane.
std::vector<Point3d> VerticalElbowPoints(double angleDeg) {
  // For 60 degrees Q2 is about (250, 0, 433). For 90 it is (0, 0, 500) only up to rounding, since
  // the cosine of the rounded angle is not exactly 0; the builder has to take that as a right
  // angle all the same.
  const double a = DegToRad(angleDeg);
  return {{0, 0, 0}, {500, 0, 0}, {500 * std::cos(a), 0, 500 * std::sin(a)}, {0, 150, 0}, {0, 0, 1}};
}

TEST_F(CableWayBuilderTest, RightAngledVerticalElbowSplitsIntoLegsAndASquaredMiddle) {
  CableWayAttribute way = Way(1, 7, 300, 100);
  way.bendRadius = 100;
  way.endLength = 50;
  ASSERT_EQ(BuildCableDuctBody(VerticalElbowPoints(90), way, kLayer, 0, &chain_), 1);
  const std::vector<SRectangle2> boxes = Boxes(chain_);
  ASSERT_EQ(boxes.size(), 3u);
  // The middle first: its two longest sides square, the two shortest chamfers.
  const SRectangle2& middle = boxes[0];
  EXPECT_EQ(SidesOfType(middle, 2), 2);
  EXPECT_EQ(SidesOfType(middle, 1), 2);
  // Compares each square side with each chamfered one, four pairs in all, so the result does not
  // depend on which of the four indices holds which side.
  for (int k = 0; k < 4; ++k) {
    for (int m = 0; m < 4; ++m) {
      if (middle.l[k] == 2 && middle.l[m] == 1) {
        EXPECT_GT(SideLength(middle, k), SideLength(middle, m));
      }
    }
  }
  // The two boxes after the middle are the legs; the origins of their end sections lie the end
  // length of 50 apart.
  for (int n : {1, 2}) {
    EXPECT_EQ(SidesOfType(boxes[n], 1), 4);
    EXPECT_NEAR(GetDistance3D(facetest::At(boxes[n].s[0].o), facetest::At(boxes[n].s[1].o)), 50.0, 1e-9);
  }
}

TEST_F(CableWayBuilderTest, VerticalElbowsOffTheRightAngleOrWithoutRadiusAreOneSquareBox) {
  struct Case {
    double angle;
    int radius;
  };
  // Each case misses just one condition of the split: 60 degrees has a radius but no right angle,
  // and 90 degrees has the right angle but no radius.
  for (const Case c : {Case{60, 100}, Case{90, 0}}) {
    CableWayAttribute way = Way(1, 8, 300, 100);
    way.bendRadius = c.radius;
    way.endLength = 50;
    Index* chain = nullptr;
    ASSERT_EQ(BuildCableDuctBody(VerticalElbowPoints(c.angle), way, kLayer, 0, &chain), 1);
    const std::vector<SRectangle2> boxes = Boxes(chain);
    ASSERT_EQ(boxes.size(), 1u) << c.angle;
    // Without a split the single box has four square sides, where the middle of a split has two.
    EXPECT_EQ(SidesOfType(boxes[0], 2), 4) << c.angle;
    FreeEntityChain(chain);
  }
}

// The side types and radii are checked on the first box only, which is the middle one when the
// elbow is split in three.
TEST_F(CableWayBuilderTest, ElbowCornersFollowTheBendForm) {
  struct Case {
    int fitting;
    int form;
    size_t boxes;
    int arcs;     // sides of type 4
    int squares;  // sides of type 2
    double innerRadius;
    double outerRadius;  // of the arcs on the longer sides (0: none)
  };
  const Case cases[] = {
      {2, 1, 1, 2, 2, 200, 0},    // rounded inside, square outside
      {2, 3, 1, 0, 4, 0, 0},      // square
      {2, 2, 3, 0, 2, 0, 0},      // chamfered: split, the middle's long sides square
      {2, 7, 1, 0, 0, 0, 0},      // unknown form: sides left unset
      {3, 1, 1, 4, 0, 200, 500},  // bend: inner arc r, outer w + r
  };
  for (const Case& c : cases) {
    CableWayAttribute way = Way(1, c.fitting, 300, 100);
    way.bendForm = c.form;
    way.bendRadius = 200;
    way.endLength = 100;
    Index* chain = nullptr;
    ASSERT_EQ(BuildCableDuctBody(ElbowPoints(), way, kLayer, 0, &chain), 1);
    const std::vector<SRectangle2> boxes = Boxes(chain);
    ASSERT_EQ(boxes.size(), c.boxes) << c.fitting << "/" << c.form;
    EXPECT_EQ(SidesOfType(boxes[0], 4), c.arcs) << c.fitting << "/" << c.form;
    EXPECT_EQ(SidesOfType(boxes[0], 2), c.squares) << c.fitting << "/" << c.form;
    for (int k = 0; k < 4; ++k) {
      // Radii are compared for arc sides only; square and unset sides are passed over.
      if (boxes[0].l[k] != 4) continue;
      // An arc is the inner one when it is shorter than the side two places on. For the bend this
      // tells radius 200 from 300 + 200 = 500. In the row with two arcs and no outer radius both
      // arcs belong to the inside, so both must have 200 whatever their lengths.
      const bool inner =
          SideLength(boxes[0], k) < SideLength(boxes[0], (k + 2) % 4) || (c.outerRadius == 0.0 && c.arcs == 2);
      EXPECT_DOUBLE_EQ(boxes[0].r[k], inner ? c.innerRadius : c.outerRadius) << c.fitting << "/" << c.form;
    }
    FreeEntityChain(chain);
  }
}

// A tee: run along x (Q1 at -x, Q3 at +x), branch Q2 along +y, Q4 up; a
// cross adds Q4 at -y and Q5 up.
std::vector<Point3d> TeePoints() { return {{0, 0, 0}, {-800, 0, 0}, {0, 800, 0}, {800, 0, 0}, {0, 0, 100}}; }
std::vector<Point3d> CrossPoints() {
  return {{0, 0, 0}, {-800, 0, 0}, {0, 800, 0}, {800, 0, 0}, {0, -800, 0}, {0, 0, 100}};
}

TEST_F(CableWayBuilderTest, ChamferedTeeHoldsTheSolidsOfItsTwoSplits) {
  CableWayAttribute way = Way(1, 4, 300, 100);
  way.bendForm = 2;
  way.endLength = 100;
  ASSERT_EQ(BuildCableDuctBody(TeePoints(), way, kLayer, 0, &chain_), 1);
  // Boxes reads a single entity, so the six solids must be subrecords of the first one and not six
  // entities in the chain.
  EXPECT_EQ(Boxes(chain_).size(), 6u);
}

// Width 200 and height 100 become 100 and 200. r[0] holds half the width, so 50, and r[1] the
// whole height, so 200; without the exchange both would be 100.
TEST_F(CableWayBuilderTest, CrossOfFitting13ExchangesWidthAndHeight) {
  CableWayAttribute way = Way(1, 13, 200, 100);
  way.bendForm = 3;
  ASSERT_EQ(BuildCableDuctBody(CrossPoints(), way, kLayer, 0, &chain_), 1);
  const std::vector<SRectangle2> boxes = Boxes(chain_);
  ASSERT_EQ(boxes.size(), 4u);
  for (const SRectangle2& box : boxes) {
    EXPECT_DOUBLE_EQ(box.s[0].r[0], 50.0);  // half the exchanged width
    EXPECT_DOUBLE_EQ(box.s[0].r[1], 200.0);
    EXPECT_EQ(SidesOfType(box, 2), 4);
  }
}

// ---- Tray rails --------------------------------------------------------------

TEST_F(CableWayBuilderTest, StraightTrayRailsAndRungsAreClosedSolidsOfTheirSizes) {
  const CableWayAttribute way = Tray(1);
  ASSERT_EQ(BuildTrayFittingRails(StraightPoints(3000), way, kLayer, 4, &chain_), 1);
  std::vector<Index*> rails = Entities();
  ASSERT_EQ(rails.size(), 2u);
  // Each rail is an entity of its own with a volume of 2 * 100 * 3000 = 600,000.
  for (Index* rail : rails) ExpectClosedVolume(rail, 2.0 * 100.0 * 3000.0);
  // Both steps are needed before the rungs are built: the builders add to the chain they are
  // given, so the two rails would be counted among the rungs, and a pointer left as it was would
  // lead to freed entities.
  FreeEntityChain(chain_);
  chain_ = nullptr;

  ASSERT_EQ(BuildCableTrayRungs(StraightPoints(3000), way, kLayer, 4, &chain_), 1);
  const std::vector<Index*> rungs = Entities();
  ASSERT_EQ(rungs.size(), 10u);
  // A rung spans the clear width of 296, which gives 25 * 15 * 296 = 111,000.
  for (Index* rung : rungs) ExpectClosedVolume(rung, 25.0 * 15.0 * (300.0 - 2 * 2.0));
}

// On a run of 3000 the first rung stands at the end length of 150 and the tenth at 150 + 9 * 300 =
// 2850; the next would be at 3150, past the end.
TEST_F(CableWayBuilderTest, StraightTrayRungsStandAtThePitchFromTheEndLength) {
  ASSERT_EQ(BuildCableTrayRungs(StraightPoints(3000), Tray(1), kLayer, 0, &chain_), 1);
  std::vector<double> positions;
  for (Index* e : Entities()) {
    const std::vector<SRectangle2> boxes = Boxes(e);
    ASSERT_EQ(boxes.size(), 1u);
    positions.push_back(boxes[0].s[0].o[0]);
    // Down at the bottom of the tray: -(100 - 15) / 2.
    EXPECT_DOUBLE_EQ(boxes[0].s[0].o[2], -42.5);
    // Colour index 0 was passed, for which no colour subrecord is written.
    EXPECT_EQ(CountSubrecords(e, kKindColor), 0);
  }
  // Sorted because the order of the chain is not the order along the run.
  std::sort(positions.begin(), positions.end());
  ASSERT_EQ(positions.size(), 10u);
  for (size_t i = 0; i < positions.size(); ++i) EXPECT_NEAR(positions[i], 150.0 + 300.0 * i, 1e-9);
}

TEST_F(CableWayBuilderTest, RungPitchBelowOneIsRefusedWithAMessage) {
  // The message texts compared below are the English ones, so the mode is set to 1 for this test
  // and put back to 0 at its end.
  SetEngMode(1);
  RecordingMessages messages;
  // A step of 0 does not advance along the run and a negative one leads away from its end, so
  // neither gives a row of rungs.
  for (int pitch : {0, -300}) {
    CableWayAttribute way = Tray(1);
    way.rungPitch = pitch;
    // The recorder keeps collecting, so it is emptied for each pitch; otherwise the second pass
    // would find two lines where one is expected.
    messages.Clear();
    EXPECT_EQ(BuildCableTrayRungs(StraightPoints(3000), way, kLayer, 0, &chain_), kTrayRungsNoPitch);
    EXPECT_EQ(chain_, nullptr);
    const std::vector<std::string> lines = messages.MessageBarUtf8();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("rung pitch of " + std::to_string(pitch)), std::string::npos) << lines[0];
  }
  SetEngMode(0);
}

TEST_F(CableWayBuilderTest, RungsPastTheLimitAreRefusedWithAMessage) {
  // A handed-over pitch or rung count can ask for billions of rungs (or
  // for more than an int counts): the tray goes on without rungs.
  SetEngMode(1);
  RecordingMessages messages;
  struct Case {
    int fitting;
    int pitch, count, width, bendRadius;
    std::vector<Point3d> q;
  };
  // Each row passes the limit by another route: a run of 10,000,000 at pitch 1, a bend whose rung
  // count is given outright, and a tee whose branch would get (w + 2r) / p - 1 = 6,442,450,940
  // rungs, a number that no longer fits an int.
  const Case cases[] = {
      {1, 1, 0, 300, 300, StraightPoints(1e7)},
      {3, 300, 2147483647, 300, 300, {{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {0, 0, 100}}},
      {4, 1, 0, 2147483647, 2147483647, TeePoints()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fitting);
    CableWayAttribute way = Tray(c.fitting);
    way.rungPitch = c.pitch;
    way.rungCount = c.count;
    way.width = c.width;
    way.bendRadius = c.bendRadius;
    messages.Clear();
    EXPECT_EQ(BuildCableTrayRungs(c.q, way, kLayer, 0, &chain_), kTrayRungsTooMany);
    // Nothing may be left in the chain from before the limit was noticed: the refusal is for the
    // tray as a whole.
    EXPECT_EQ(chain_, nullptr);
    EXPECT_EQ(
        messages.MessageBarUtf8(),
        std::vector<std::string>{"A cable tray would get more than 10000 rungs. The tray is converted without rungs."});
  }
  SetEngMode(0);
}

TEST_F(CableWayBuilderTest, SizesAtTheEndsOfTheIntRangeDoNotOverflow) {
  CableWayAttribute way = Tray(1);
  // Twice this width is 4,294,967,294. Wrapped to an int it would be -2, the clear width would
  // come out as 302, and rungs would be built where there is no room for them.
  way.sideWidth = 2147483647;  // rails wider than any tray
  EXPECT_EQ(BuildCableTrayRungs(StraightPoints(3000), way, kLayer, 0, &chain_), 0);
  EXPECT_EQ(chain_, nullptr);
  way = Tray(1);
  way.height = 2147483647;
  // Written as a difference because 2147483648 alone does not fit an int.
  way.rungHeight = -2147483647 - 1;
  ASSERT_EQ(BuildCableTrayRungs(StraightPoints(3000), way, kLayer, 0, &chain_), 1);
  // A rung whose height is not above zero is stored as a band, not a box, but its place still
  // follows from the height: -(2147483647 + 2147483648) / 2 = -2147483647.5, which needs the
  // difference taken in double.
  SLine2 band{};
  ASSERT_EQ(GetSubrecord(chain_, kKindSline2, 1, &band), kDbOk);
  EXPECT_DOUBLE_EQ(band.s[0].o[2], -(2147483647.0 + 2147483648.0) / 2.0);
}

TEST_F(CableWayBuilderTest, TrayNoWiderThanItsRailsHasRailsButNoRungs) {
  CableWayAttribute way = Tray(1);
  // 4 - 2 * 2 leaves a clear width of exactly 0, the largest tray width that gets no rungs with
  // these rails. The rails do not depend on the gap and are still built.
  way.width = 4;
  way.sideWidth = 2;
  EXPECT_EQ(BuildCableTrayRungs(StraightPoints(3000), way, kLayer, 0, &chain_), 0);
  EXPECT_EQ(chain_, nullptr);
  EXPECT_EQ(BuildTrayFittingRails(StraightPoints(3000), way, kLayer, 0, &chain_), 1);
  EXPECT_EQ(Entities().size(), 2u);
}

TEST_F(CableWayBuilderTest, RailsWithoutSideWidthAreBands) {
  CableWayAttribute way = Tray(2);
  way.sideWidth = 0;
  for (int form : {1, 2, 3}) {
    way.bendForm = form;
    Index* chain = nullptr;
    ASSERT_EQ(BuildTrayFittingRails(ElbowPoints(), way, kLayer, 0, &chain), 1) << form;
    // Summed over the whole chain, so the test holds however the pieces are shared out among the
    // entities.
    int bands = 0;
    for (Index* e = chain; e != nullptr; e = e->next) {
      EXPECT_EQ(CountSubrecords(e, kKindSrectangle2), 0);
      bands += CountSubrecords(e, kKindSline2);
    }
    // Chamfered: the inner rail in three straight pieces.
    EXPECT_EQ(bands, form == 2 ? 4 : 2) << form;
    FreeEntityChain(chain);
  }
}

TEST_F(CableWayBuilderTest, ElbowRailsFollowTheBendForm) {
  struct Case {
    int form;
    size_t rails;
    int innerArcs;  // arc sides of the inner rail (rounded: r inside, r + s outside)
  };
  // Square and rounded elbows get two rails. The unknown form 7 gets a single one, which must look
  // like the outer rail of the others, with four square sides.
  for (const Case c : {Case{3, 2, 0}, Case{1, 2, 4}, Case{7, 1, 0}}) {
    CableWayAttribute way = Tray(2);
    way.bendForm = c.form;
    Index* chain = nullptr;
    ASSERT_EQ(BuildTrayFittingRails(ElbowPoints(), way, kLayer, 0, &chain), 1) << c.form;
    std::vector<SRectangle2> boxes;
    for (Index* e = chain; e != nullptr; e = e->next) {
      for (const SRectangle2& b : Boxes(e)) boxes.push_back(b);
    }
    ASSERT_EQ(boxes.size(), c.rails) << c.form;
    // The chain holds the outer rail first (put in front last).
    const SRectangle2& outer = boxes[0];
    EXPECT_EQ(SidesOfType(outer, 2), 4) << c.form;
    // With a single rail there is no second box to look at.
    if (c.rails == 2) {
      const SRectangle2& inner = boxes[1];
      EXPECT_EQ(SidesOfType(inner, 4), c.innerArcs) << c.form;
      for (int k = 0; k < 4; ++k) {
        if (inner.l[k] == 4) {
          EXPECT_TRUE(inner.r[k] == 300.0 || inner.r[k] == 302.0) << inner.r[k];
        }
      }
    }
    FreeEntityChain(chain);
  }
}

// No rails is an ordinary result here, reported as 0 with the chain left empty. Fitting 13, which
// the duct builder turns into a cross, is among these.
TEST_F(CableWayBuilderTest, TraysWithoutRailLayoutsBuildNothing) {
  std::vector<Point3d> q = CrossPoints();
  for (int fitting : {9, 10, 13, 14, 15, 16, 19}) {
    EXPECT_EQ(BuildTrayFittingRails(q, Tray(fitting), kLayer, 4, &chain_), 0) << fitting;
  }
  EXPECT_EQ(chain_, nullptr);
}

TEST_F(CableWayBuilderTest, RailColourIsAddedOnlyForAnIndexAboveZero) {
  for (int colour : {0, 7}) {
    Index* chain = nullptr;
    ASSERT_EQ(BuildTrayFittingRails(StraightPoints(1000), Tray(1), kLayer, colour, &chain), 1);
    // Looks at both rails, since each entity carries its own colour.
    for (Index* e = chain; e != nullptr; e = e->next) EXPECT_EQ(CountSubrecords(e, kKindColor), colour > 0 ? 1 : 0);
    FreeEntityChain(chain);
  }
}

// ---- Tray rungs of bends -------------------------------------------------------

// The plan angle (degrees) of each rung's inner end seen from the point.
std::vector<double> RungAngles(const std::vector<Index*>& rungs, const Point3d& centre) {
  // Takes the first section of each box as the inner end. The angles are sorted, so callers can
  // compare them by position without knowing the order of the chain.
  std::vector<double> out;
  for (Index* e : rungs) {
    SRectangle2 box{};
    EXPECT_EQ(GetSubrecord(e, kKindSrectangle2, 1, &box), kDbOk);
    out.push_back(NormalizeAngleDeg(PointAngleDeg(facetest::At(box.s[0].o), centre)));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(CableWayBuilderTest, BendRungsSpreadEvenlyOverTheInnerArc) {
  // The centre is where the perpendiculars to the legs at their inner ends
  // (150 inside the ports) meet; the inner arc faces the corner. Bends
  // turning either way and centres more than 1000 from the legs' ends are
  // found alike.
  struct Case {
    int count;
    double leg;   // port distances
    double turn;  // +1: second leg along +y, -1: along -y
    std::vector<double> angles;
  };
  // With legs of 1000 the centre is (850, 850); from there the inner ends (850, 0) and (0, 850)
  // lie at 270 and 180 degrees. Five rungs divide these 90 degrees into steps of 90 / 4 = 22.5,
  // and a single rung stands at 180. Turned to -y the centre is (850, -850) and the range runs
  // from 90 to 180.
  const Case cases[] = {{5, 1000, 1, {180, 202.5, 225, 247.5, 270}},
                        {1, 1000, 1, {180}},
                        {0, 1000, 1, {}},
                        {3, 1000, -1, {90, 135, 180}},
                        {3, 3000, 1, {180, 225, 270}}};
  for (const Case& c : cases) {
    CableWayAttribute way = Tray(3);
    way.rungCount = c.count;
    const std::vector<Point3d> q{{0, 0, 0}, {c.leg, 0, 0}, {0, c.turn * c.leg, 0}, {0, 0, 100}};
    // The end length of 150 is taken off each leg, which puts the centre at (2850, 2850) for legs
    // of 3000.
    const Point3d centre{c.leg - 150, c.turn * (c.leg - 150), 0};
    Index* chain = nullptr;
    // A count of 0 is no error: the builder returns 0 and the list of angles stays empty.
    EXPECT_EQ(BuildCableTrayRungs(q, way, kLayer, 0, &chain), c.count > 0 ? 1 : 0);
    std::vector<Index*> rungs;
    for (Index* e = chain; e != nullptr; e = e->next) rungs.push_back(e);
    const std::vector<double> angles = RungAngles(rungs, centre);
    ASSERT_EQ(angles.size(), c.angles.size()) << c.count << " " << c.leg << " " << c.turn;
    for (size_t i = 0; i < angles.size(); ++i) EXPECT_NEAR(angles[i], c.angles[i], 1e-6) << c.count;
    // Each from radius r + s to w - s + r.
    for (Index* e : rungs) {
      SRectangle2 box{};
      ASSERT_EQ(GetSubrecord(e, kKindSrectangle2, 1, &box), kDbOk);
      EXPECT_NEAR(Distance2D(facetest::At(box.s[0].o), centre), 302.0, 1e-6);
      EXPECT_NEAR(Distance2D(facetest::At(box.s[1].o), centre), 598.0, 1e-6);
    }
    FreeEntityChain(chain);
  }
}

TEST_F(CableWayBuilderTest, VerticalElbowRungsSitAtTheirFittingsRadius) {
  // Built in the frame of the bend: Q1 along +x, Q2 along +y, Q3 across.
  const std::vector<Point3d> q{{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {0, 0, 150}, {0, 1, 0}};
  const Point3d centre{850, 850, 0};
  for (int fitting : {7, 8}) {
    CableWayAttribute way = Tray(fitting);
    way.rungCount = 3;
    Index* chain = nullptr;
    ASSERT_EQ(BuildCableTrayRungs(q, way, kLayer, 0, &chain), 1);
    // The height of the tray lies in the plane of the bend, so the rungs of the two fittings sit
    // at opposite faces, each half a rung height (7.5) inside: 300 + 100 - 7.5 = 392.5 for fitting
    // 7 and 307.5 for fitting 8.
    const double expected = fitting == 7 ? 300 + 100 - 7.5 : 300 + 7.5;
    int n = 0;
    for (Index* e = chain; e != nullptr; e = e->next, ++n) {
      SRectangle2 box{};
      ASSERT_EQ(GetSubrecord(e, kKindSrectangle2, 1, &box), kDbOk);
      // The rungs run across the plane of the bend, so the middle of the two ends gives the
      // distance of the rung's axis from the centre.
      const Point3d middle{(box.s[0].o[0] + box.s[1].o[0]) / 2, (box.s[0].o[1] + box.s[1].o[1]) / 2, 0};
      EXPECT_NEAR(Distance2D(middle, centre), expected, 1e-6) << fitting;
    }
    EXPECT_EQ(n, 3);
    FreeEntityChain(chain);
  }
}

// A rung with both sizes is a box, one with a single size a band, and one with neither a plain
// line.
TEST_F(CableWayBuilderTest, RungPrimitiveFollowsItsSizes) {
  struct Case {
    int width;
    int height;
    int32_t kind;
  };
  for (const Case c :
       {Case{25, 15, kKindSrectangle2}, Case{25, 0, kKindSline2}, Case{0, 15, kKindSline2}, Case{0, 0, kKindPline}}) {
    CableWayAttribute way = Tray(1);
    way.rungWidth = c.width;
    way.rungHeight = c.height;
    Index* chain = nullptr;
    ASSERT_EQ(BuildCableTrayRungs(StraightPoints(1000), way, kLayer, 0, &chain), 1);
    for (Index* e = chain; e != nullptr; e = e->next) EXPECT_EQ(CountSubrecords(e, c.kind), 1);
    if (c.kind == kKindSline2) {
      SLine2 band{};
      ASSERT_EQ(GetSubrecord(chain, kKindSline2, 1, &band), kDbOk);
      // The band takes its width from whichever size is left: 25 when the height is 0, 15 when the
      // width is 0.
      EXPECT_DOUBLE_EQ(band.s[0].w, c.width > 0 ? 25.0 : 15.0);
    }
    FreeEntityChain(chain);
  }
}

TEST_F(CableWayBuilderTest, FittingRungBuildersMakeRungsBetweenTheRails) {
  // Every fitting with rungs makes some, each as a box of the rung's
  // section whose two ends are square to its directions.
  struct Case {
    int fitting;
    int form;
    std::vector<Point3d> q;
  };
  // The second leg points 135 degrees away from the first, so this joint is neither straight nor
  // right-angled.
  const std::vector<Point3d> joint{{0, 0, 0}, {1000, 0, 0}, {-700, 700, 0}, {0, 0, 100}};
  const std::vector<Point3d> curvedTee{{0, 0, 0}, {-800, 0, 0}, {0, 800, 0}, {0, 0, 100}};
  const Case cases[] = {{2, 1, ElbowPoints()}, {2, 2, ElbowPoints()}, {2, 3, ElbowPoints()},
                        {4, 1, TeePoints()},   {4, 3, TeePoints()},   {5, 2, CrossPoints()},
                        {5, 3, CrossPoints()}, {6, 1, curvedTee},     {12, 1, joint}};
  for (const Case& c : cases) {
    CableWayAttribute way = Tray(c.fitting);
    way.bendForm = c.form;
    way.rungCount = 1;
    Index* chain = nullptr;
    ASSERT_EQ(BuildCableTrayRungs(c.q, way, kLayer, 0, &chain), 1) << c.fitting << "/" << c.form;
    int rungs = 0;
    for (Index* e = chain; e != nullptr; e = e->next, ++rungs) {
      SRectangle2 box{};
      ASSERT_EQ(GetSubrecord(e, kKindSrectangle2, 1, &box), kDbOk);
      for (const SRectangle& s : box.s) {
        // The dot product of the section's two axes, which is 0 when they are perpendicular. It is
        // checked at both ends, because a rung set at an angle between the rails could have a
        // skewed section at either.
        EXPECT_NEAR(s.x[0] * s.z[0] + s.x[1] * s.z[1] + s.x[2] * s.z[2], 0.0, 1e-9) << c.fitting << "/" << c.form;
        EXPECT_GT(s.r[0], 0.0);
      }
    }
    EXPECT_GT(rungs, 0) << c.fitting << "/" << c.form;
    FreeEntityChain(chain);
  }
}

// Needs no store, so it runs without the fixture. 900 / 300 - 1 is exactly 2 and stays 2, 900 /
// 400 - 1 = 1.25 becomes 2, and 900 / 200 - 1 = 3.5 becomes 4. A pitch of 0 or below gives 0 rungs
// instead of a division.
TEST(CableWayBranchRungs, CountRoundsUpAndNeedsAPitch) {
  // (w + 2r) / p - 1 rounded up, with w 300 and r 300.
  struct Case {
    int pitch;
    int count;
  };
  for (const Case c : {Case{300, 2}, Case{400, 2}, Case{200, 4}, Case{0, 0}, Case{-5, 0}}) {
    CableWayAttribute way = Tray(4);
    way.rungPitch = c.pitch;
    EXPECT_EQ(CountBranchRungs(way), c.count) << c.pitch;
  }
}

}  // namespace
