// Orientation of joint and fitting symbols: measuring the three angles of a
// fitting's axis segments, classifying them into an orientation code, flip
// and residual rotation (windows just inside and just outside), and the two
// helpers of straight parts.
#include "parts/part_directions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "parts/part_frames.h"

namespace {

using Classifier = int (*)(PartAngles*, int*, double*, int*);

// One table row: the three input angles and what the classifier must answer. When status is not 0,
// code, flip and residual are filler zeros, because RunCases stops comparing after the status.
struct ClassifyCase {
  const char* name;
  // Holding the classifier per row lets one table mix several members, so their differing answers
  // to similar angles sit side by side.
  Classifier classify;
  double x, y, z;
  int status;
  int code;
  int flip;
  double residual;
};

// Runs each row on its own angles and outputs, so no row depends on the one before. The checks are
// EXPECTs: a wrong row is reported and the remaining rows still run.
void RunCases(const ClassifyCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ClassifyCase& c = cases[i];
    // A fresh copy per row is needed because the classifiers write the reduced angles back into
    // the triple they are given.
    PartAngles angles{c.x, c.y, c.z};
    // The outputs start at -1, a value no successful row expects, so a classifier that returns 0
    // without setting one of them is caught.
    int code = -1;
    int flip = -1;
    double residual = -1.0;
    // Mind the order: the call takes the residual before the flip, while a table row lists the
    // flip before the residual.
    const int status = c.classify(&angles, &code, &residual, &flip);
    // The trace prints the angles as the table gives them, not the copy the classifier may have
    // reduced, so a failure can be matched to its row.
    SCOPED_TRACE(testing::Message() << c.name << " (" << c.x << ", " << c.y << ", " << c.z << ")");
    EXPECT_EQ(status, c.status);
    if (c.status != 0) continue;
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(flip, c.flip);
    EXPECT_NEAR(residual, c.residual, 1e-9);
  }
}

// Base of the failure codes of member 04. The rows of member 05 expect their failures on this same
// base, so changing it moves both members.
constexpr int k04 = kPartDirection04Base;

// Members 01, 02 and 12: ±10 windows, one failure code.
TEST(PartDirectionsTest, ElbowAndTeeWindows) {
  // Where the residual comes from depends on x. Near x 0 it is z itself. At x 90 it fits 90 + y
  // (90 + 123 = 213) and at x 270 it fits 90 - y (90 - 30 = 60), with z only having to lie near 0.
  // At x 45 member 01 shifts z by y's side: 0 + 90 = 90 for y 0, 100 - 90 = 10 for y 180.
  const ClassifyCase cases[] = {
      // x-near-0 block A of 01: closed at 10 and 350.
      {"01", ClassifyPartDirection01, 10, 0, 7, 0, 0, 0, 7},
      {"01", ClassifyPartDirection01, 350, 0, 7, 0, 0, 0, 7},
      {"01", ClassifyPartDirection01, 10.5, 0, 7, kPartDirectionNoWindow, 0, 0, 0},
      {"01", ClassifyPartDirection01, 349.5, 0, 7, kPartDirectionNoWindow, 0, 0, 0},
      {"01", ClassifyPartDirection01, 0, 55, 7, 0, 5, 1, 7},
      {"01", ClassifyPartDirection01, 0, 55.5, 7, kPartDirectionNoWindow, 0, 0, 0},
      {"01", ClassifyPartDirection01, 0, 225, 7, 0, 7, 0, 7},
      {"01", ClassifyPartDirection01, 0, 350, 7, 0, 0, 0, 7},
      // x 45±10 with its own residuals.
      {"01", ClassifyPartDirection01, 35, 0, 0, 0, 6, 0, 90},
      {"01", ClassifyPartDirection01, 34.9, 0, 0, kPartDirectionNoWindow, 0, 0, 0},
      {"01", ClassifyPartDirection01, 45, 180, 100, 0, 6, 1, 10},
      {"01", ClassifyPartDirection01, 45, 90, 100, kPartDirectionNoWindow, 0, 0, 0},
      // V: x 90±10 and 270±10 need z near 0.
      {"01", ClassifyPartDirection01, 90, 123, 5, 0, 2, 0, 213},
      {"01", ClassifyPartDirection01, 90, 123, 40, kPartDirectionNoWindow, 0, 0, 0},
      {"01", ClassifyPartDirection01, 100, 0, 350, 0, 2, 0, 90},
      {"01", ClassifyPartDirection01, 100.1, 0, 0, kPartDirectionNoWindow, 0, 0, 0},
      {"01", ClassifyPartDirection01, 90, 0, 10.1, kPartDirectionNoWindow, 0, 0, 0},
      {"01", ClassifyPartDirection01, 270, 30, 350, 0, 4, 0, 60},
      {"01", ClassifyPartDirection01, 315, 180, 30, 0, 8, 1, 300},
      {"01", ClassifyPartDirection01, 180, 0, 0, kPartDirectionNoWindow, 0, 0, 0},
      // 02: block B and no extra residuals; its own code.
      {"02", ClassifyPartDirection02, 0, 45, 0, 0, 5, 0, 0},
      {"02", ClassifyPartDirection02, 0, 315, 0, 0, 7, 0, 0},
      {"02", ClassifyPartDirection02, 45, 0, 20, 0, 6, 0, 20},
      {"02", ClassifyPartDirection02, 270, 10, 0, 0, 4, 0, 80},
      {"02", ClassifyPartDirection02, 0, 20, 0, kPartDirection02NoWindow, 0, 0, 0},
      {"02", ClassifyPartDirection02, 180, 0, 0, kPartDirection02NoWindow, 0, 0, 0},
      // 12: x 45 and 315 with y near 0 keep code 0.
      {"12", ClassifyPartDirection12, 45, 0, 20, 0, 0, 0, 20},
      {"12", ClassifyPartDirection12, 315, 180, 20, 0, 8, 1, 290},
      {"12", ClassifyPartDirection12, 55.5, 0, 0, kPartDirectionNoWindow, 0, 0, 0},
  };
  RunCases(cases, std::size(cases));
}

// The classifiers have a side effect callers can see: the triple comes back reduced to one turn,
// whether or not a window matched.
TEST(PartDirectionsTest, AnglesAreReducedInPlace) {
  // -10 becomes 350, the closed edge of the x-near-0 window, so code 0 is found only if the
  // reduction comes before the window test. 725 - 720 = 5 is then also the residual.
  PartAngles angles{-10, 0, 725};
  int code = -1;
  int flip = -1;
  double residual = -1;
  EXPECT_EQ(ClassifyPartDirection01(&angles, &code, &residual, &flip), 0);
  EXPECT_EQ(angles.x, 350);
  EXPECT_EQ(angles.z, 5);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(residual, 5);
  // Also when the classifier fails.
  angles = PartAngles{-180, 400, -1};
  // x -180 becomes 180, which no window of this member takes. The outputs still hold the values of
  // the first call here, so only the status and the triple are compared.
  EXPECT_EQ(ClassifyPartDirection02(&angles, &code, &residual, &flip), kPartDirection02NoWindow);
  EXPECT_EQ(angles.x, 180);
  EXPECT_EQ(angles.y, 40);
  EXPECT_EQ(angles.z, 359);
}

// Member 03 never fails: y decides first.
TEST(PartDirectionsTest, CrossWindows) {
  // Finding no window is a success here, with code 0 and z as the residual: y 150 with z 8 gives 0
  // and 8. At y 270, z decides: z 10 gives code 2 with a residual taken from x (30 + 90 = 120),
  // while z 10.5 drops to code 0 and residual 10.5.
  const ClassifyCase cases[] = {
      {"03", ClassifyPartDirection03, 0, 95, 0, 0, 4, 0, 270},
      {"03", ClassifyPartDirection03, 0, 100.5, 0, 0, 0, 0, 0},
      {"03", ClassifyPartDirection03, 30, 270, 10, 0, 2, 0, 120},
      {"03", ClassifyPartDirection03, 30, 270, 10.5, 0, 0, 0, 10.5},
      {"03", ClassifyPartDirection03, 180, 5, 30, 0, 5, 0, 30},
      {"03", ClassifyPartDirection03, 190.5, 5, 30, 0, 0, 0, 30},
      {"03", ClassifyPartDirection03, 100, 350, 3, 0, 3, 0, 3},
      {"03", ClassifyPartDirection03, 260, 10, 3, 0, 1, 0, 3},
      {"03", ClassifyPartDirection03, 30, 150, 8, 0, 0, 0, 8},
  };
  RunCases(cases, std::size(cases));
}

// Members 04 and 08: every x window an exclusive block with its own code.
TEST(PartDirectionsTest, WideBranchWindows) {
  // The failure code tells which x block was entered: +1 near 0, +2 near 30, +3 near 45, +4 near
  // 90, +5 near 270, +6 near 315, +7 near 330, and +8 when no block took x. A block that is
  // entered is final: at x 35, y 90 fails with +2, although the 45 block gives code 1 for the same
  // y at 35.1. Residuals wrap at a full turn: 300 + 144.74 - 360 = 84.74.
  const ClassifyCase cases[] = {
      {"04", ClassifyPartDirection04, 30, 40, 300, 0, 5, 1, 84.74},
      {"04", ClassifyPartDirection04, 25, 325, 0, 0, 8, 1, 125.26},
      {"04", ClassifyPartDirection04, 35, 90, 0, k04 + 2, 0, 0, 0},  // x 30±5 wins over 45±10
      {"04", ClassifyPartDirection04, 35.1, 90, 0, 0, 1, 0, 180},
      {"04", ClassifyPartDirection04, 24.9, 325, 0, k04 + 8, 0, 0, 0},
      {"04", ClassifyPartDirection04, 0, 20, 0, k04 + 1, 0, 0, 0},
      {"04", ClassifyPartDirection04, 0, 135, 0, 0, 5, 1, 0},
      {"04", ClassifyPartDirection04, 45, 50, 0, k04 + 3, 0, 0, 0},
      {"04", ClassifyPartDirection04, 55, 270, 7, 0, 4, 0, 7},
      {"04", ClassifyPartDirection04, 90, 0, 20, k04 + 4, 0, 0, 0},
      {"04", ClassifyPartDirection04, 270, 0, 20, k04 + 5, 0, 0, 0},
      {"04", ClassifyPartDirection04, 270, 30, 0, 0, 4, 0, 60},
      {"04", ClassifyPartDirection04, 315, 45, 0, k04 + 6, 0, 0, 0},
      {"04", ClassifyPartDirection04, 315, 270, 10, 0, 3, 0, 190},
      {"04", ClassifyPartDirection04, 325, 0, 0, 0, 8, 0, 0},  // 315±10 before 330±5
      {"04", ClassifyPartDirection04, 330, 0, 0, k04 + 7, 0, 0, 0},
      {"04", ClassifyPartDirection04, 335, 215, 200, 0, 7, 0, 55.26},
      {"04", ClassifyPartDirection04, 335.1, 215, 0, k04 + 8, 0, 0, 0},
      {"08", ClassifyPartDirection08, 0, 270, 0, 0, 1, 0, 0},
      {"08", ClassifyPartDirection08, 270, 30, 0, 0, 6, 0, 60},
      {"08", ClassifyPartDirection08, 330, 325, 5, 0, 7, 0, 5},
      {"08", ClassifyPartDirection08, 45, 90, 5, 0, 3, 0, 5},
      {"08", ClassifyPartDirection08, 150, 0, 0, kPartDirection08Base + 8, 0, 0, 0},
      {"08", ClassifyPartDirection08, 350, 30, 0, kPartDirection08Base + 1, 0, 0, 0},
      {"08", ClassifyPartDirection08, 90, 0, 11, kPartDirection08Base + 4, 0, 0, 0},
  };
  RunCases(cases, std::size(cases));
}

// The other members: single rules around the exclusive x-near-0 block.
TEST(PartDirectionsTest, NarrowBranchWindows) {
  constexpr int k06 = kPartDirection06Base;
  constexpr int k13 = kPartDirection13Base;
  // Outside the x-near-0 block a failed rule lets the next one try, so +8 here covers a miss in
  // any angle: member 05 at (280, 80, 20) fails on z alone, where member 04 would name a block.
  // Rule order matters too. Member 07 gives flip 1 and residual 0 at x 356 but flip 0 and 188.01
  // at x 354, and member 13 changes from code 4 to 2 between x 86.375 and 86.5.
  const ClassifyCase cases[] = {
      // 05: (25, 90) fails both x 21±10 rules and is taken by x 30±10.
      {"05", ClassifyPartDirection05, 25, 90, 350, 0, 1, 0, 170},
      {"05", ClassifyPartDirection05, 31, 41, 0, 0, 5, 1, 157.79},
      {"05", ClassifyPartDirection05, 31.5, 41, 0, k04 + 8, 0, 0, 0},
      {"05", ClassifyPartDirection05, 5, 30, 0, k04 + 1, 0, 0, 0},
      {"05", ClassifyPartDirection05, 300, 90, 3, 0, 2, 0, 3},
      {"05", ClassifyPartDirection05, 280, 80, 5, 0, 4, 0, 10},
      {"05", ClassifyPartDirection05, 280, 80, 20, k04 + 8, 0, 0, 0},
      {"05", ClassifyPartDirection05, 339, 221, 200, 0, 7, 0, 42.21},
      // 09: the same windows with other codes.
      {"09", ClassifyPartDirection09, 25, 90, 0, 0, 3, 0, 0},
      {"09", ClassifyPartDirection09, 322, 153, 0, 0, 8, 1, 0},
      {"09", ClassifyPartDirection09, 0, 60, 0, kPartDirection09Base + 1, 0, 0, 0},
      // 06: ±5 windows and the range 17.7..27.5.
      {"06", ClassifyPartDirection06, 17.7, 90, 0, 0, 1, 0, 180},
      {"06", ClassifyPartDirection06, 27.5, 90, 0, 0, 1, 0, 180},
      {"06", ClassifyPartDirection06, 27.6, 90, 0, k06 + 8, 0, 0, 0},
      {"06", ClassifyPartDirection06, 5, 45, 0, 0, 5, 0, 0},
      {"06", ClassifyPartDirection06, 5.5, 45, 0, k06 + 8, 0, 0, 0},
      {"06", ClassifyPartDirection06, 3, 20, 0, k06 + 1, 0, 0, 0},
      {"06", ClassifyPartDirection06, 344, 317, 0, 0, 7, 1, 163.68},
      {"10", ClassifyPartDirection10, 22, 90, 7, 0, 3, 0, 7},
      {"10", ClassifyPartDirection10, 41, 201, 7, 0, 8, 1, 7},
      // 07: x 356 belongs to block B(5), not to the x 352±5 rules.
      {"07", ClassifyPartDirection07, 356, 224, 0, 0, 7, 1, 0},
      {"07", ClassifyPartDirection07, 354, 224, 0, 0, 7, 0, 188.01},
      {"07", ClassifyPartDirection07, 356, 100, 0, kPartDirection07Base + 1, 0, 0, 0},
      {"11", ClassifyPartDirection11, 8, 44, 0, 0, 7, 0, 0},
      {"11", ClassifyPartDirection11, 4, 100, 0, kPartDirection11Base + 1, 0, 0, 0},
      // 13: single rules before the block, ±2 windows.
      {"13", ClassifyPartDirection13, 4, 45, 10, 0, 5, 1, 186.02},
      {"13", ClassifyPartDirection13, 4, 0, 10, 0, 0, 0, 10},
      {"13", ClassifyPartDirection13, 6, 0, 0, k13 + 8, 0, 0, 0},
      {"13", ClassifyPartDirection13, 4, 20, 0, k13 + 1, 0, 0, 0},
      {"13", ClassifyPartDirection13, 86.375, 270, 0, 0, 4, 0, 0},
      {"13", ClassifyPartDirection13, 86.5, 270, 0, 0, 2, 0, 0},
      {"13", ClassifyPartDirection13, 315, 6, 0, 0, 6, 1, 172.07},
      {"14", ClassifyPartDirection14, 315, 2, 0, 0, 8, 0, 0},
      {"14", ClassifyPartDirection14, 315, 4, 0, 0, 8, 0, 0},
      {"14", ClassifyPartDirection14, 317.5, 4, 0, kPartDirection14Base + 8, 0, 0, 0},
  };
  RunCases(cases, std::size(cases));
}

// ---- Measuring
// ------------------------------------------------------------------------------------

void ExpectAngles(const PartAngles& a, double x, double y, double z) {
  // Compared as directions: 359.9999999 and 0 are the same angle.
  EXPECT_NEAR(std::remainder(a.x - x, 360.0), 0.0, 1e-6) << "x " << a.x;
  // std::remainder brings the difference into -180..180, so an expected -45 also accepts a
  // measured 315: 315 + 45 = 360 leaves 0.
  EXPECT_NEAR(std::remainder(a.y - y, 360.0), 0.0, 1e-6) << "y " << a.y;
  EXPECT_NEAR(std::remainder(a.z - z, 360.0), 0.0, 1e-6) << "z " << a.z;
}

Point3d Add(const Point3d& a, const Point3d& b) { return Point3d{a.x + b.x, a.y + b.y, a.z + b.z}; }

// The segments of an elbow in its own frame: S1 runs in from -Y, S2 out
// along +X.
const PartAxisSegments kElbow{{0, 0, 0}, {0, -100, 0}, {0, 0, 0}, {100, 0, 0}};

// Ties the two halves together: the triple that is measured goes straight into the classifier, and
// the reference pose must come out as code 0 without a flip.
TEST(PartOrientationTest, ElbowInItsOwnFrameMeasuresZero) {
  // -1 on each axis is a wrong answer for this pose, so an angle that is not written fails the
  // check.
  PartAngles a{-1, -1, -1};
  ASSERT_EQ(MeasurePartOrientation1(kElbow, &a, 1), 0);
  ExpectAngles(a, 0, 0, 0);
  int code = -1;
  int flip = -1;
  double residual = -1;
  EXPECT_EQ(ClassifyPartDirection01(&a, &code, &residual, &flip), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(flip, 0);
}

// A turn about Z must leave x and y alone. The code therefore stays that of the unturned elbow,
// and the 90 degrees come out in the residual only.
TEST(PartOrientationTest, TurningTheElbowAboutZShowsInZ) {
  // The elbow turned by +90 degrees about Z and moved away from the origin.
  const Point3d base{5, 6, 7};
  // Turning by +90 takes (0, -100) to (100, 0) and (100, 0) to (0, 100). The base away from the
  // origin makes sure that the differences between the points count, not the points themselves.
  const PartAxisSegments turned{base, Add(base, {100, 0, 0}), base, Add(base, {0, 100, 0})};
  PartAngles a{-1, -1, -1};
  ASSERT_EQ(MeasurePartOrientation1(turned, &a, 1), 0);
  ExpectAngles(a, 0, 0, 90);
  int code = -1;
  int flip = -1;
  double residual = -1;
  EXPECT_EQ(ClassifyPartDirection01(&a, &code, &residual, &flip), 0);
  EXPECT_EQ(code, 0);
  EXPECT_NEAR(residual, 90, 1e-6);
}

// The same elbow drawn in the frame of each axis order measures zero in
// that order: PartRotationMatrix(order) undoes PartRotationMatrixAlt.
TEST(PartOrientationTest, EveryAxisOrderUndoesItsFrame) {
  // 1 to 5 are the valid orders; BadAxisOrders covers the values on either side.
  for (int order = 1; order <= 5; ++order) {
    Matrix4d alt;
    ASSERT_EQ(PartRotationMatrixAlt(order, &alt), 0);
    // Only p2 and q2 need turning: p1 and q1 lie at the origin, which a rotation leaves in place.
    PartAxisSegments s = kElbow;
    TransformPoint(kElbow.p2, alt, &s.p2);
    TransformPoint(kElbow.q2, alt, &s.q2);
    PartAngles a{-1, -1, -1};
    ASSERT_EQ(MeasurePartOrientation1(s, &a, order), 0) << order;
    SCOPED_TRACE(order);
    ExpectAngles(a, 0, 0, 0);
  }
}

// With S1 vertical its plan direction is undefined, so this pins down the values the measuring
// settles on. x and z are compared directly, so 359.9999999 would not pass for 0 as it does in
// ExpectAngles; y is left unchecked.
TEST(PartOrientationTest, VerticalFirstSegmentKeepsZ) {
  // No plan length: z is the plan angle itself (0), x the YZ angle.
  const PartAxisSegments s{{0, 0, 0}, {0, 0, -100}, {0, 0, 0}, {100, 0, 0}};
  PartAngles a{-1, -1, -1};
  ASSERT_EQ(MeasurePartOrientation1(s, &a, 1), 0);
  EXPECT_NEAR(a.z, 0, 1e-6);
  EXPECT_NEAR(a.x, 90, 1e-6);
}

// The zero pose differs from kElbow: here the second segment runs in from -Y and the first from
// -X.
TEST(PartOrientationTest, SecondSegmentLeadsMemberTwo) {
  const PartAxisSegments s{{0, 0, 0}, {-100, 0, 0}, {0, 0, 0}, {0, -100, 0}};
  PartAngles a{-1, -1, -1};
  ASSERT_EQ(MeasurePartOrientation2(s, &a, 1), 0);
  ExpectAngles(a, 0, 0, 0);
  // The first segment turned up out of the plan shows in y.
  const PartAxisSegments up{{0, 0, 0}, {-100, 0, -100}, {0, 0, 0}, {0, -100, 0}};
  // The first segment now drops 100 over a plan length of 100, hence 45 degrees, with a negative
  // sign. z stays 0 because the second segment has not moved.
  ASSERT_EQ(MeasurePartOrientation2(up, &a, 1), 0);
  ExpectAngles(a, 0, -45, 0);
}

TEST(PartOrientationTest, MemberThreeIgnoresAShortSecondSegment) {
  struct Case {
    Point3d q2;
    double y;
  };
  // The first and last rows both expect 0 for different reasons: the first is computed, the last
  // is the fallback for a segment too short to give a direction. Without that limit the last row
  // would come out as -90, like the second, since it points the same way.
  const Case cases[] = {
      {{0, 0, -100}, 0},   // S2 down: 90 - 90
      {{100, 0, 0}, -90},  // S2 along +X: 90 - 180
      {{0.05, 0, 0}, 0},   // shorter than 0.1: y 0
  };
  for (const Case& c : cases) {
    const PartAxisSegments s{{0, 0, 0}, {0, -100, 0}, {0, 0, 0}, c.q2};
    PartAngles a{-1, -1, -1};
    ASSERT_EQ(MeasurePartOrientation3(s, &a, 1), 0);
    SCOPED_TRACE(c.y);
    ExpectAngles(a, 0, c.y, 0);
  }
}

TEST(PartOrientationTest, MemberFourMeasuresYThenX) {
  // Zero pose of this member: S1 runs in from -X and S2 points straight down.
  const PartAxisSegments s{{0, 0, 0}, {-100, 0, 0}, {0, 0, 0}, {0, 0, -100}};
  PartAngles a{-1, -1, -1};
  ASSERT_EQ(MeasurePartOrientation4(s, &a, 1), 0);
  ExpectAngles(a, 0, 0, 0);
  // Turned by +90 degrees about Z.
  const PartAxisSegments turned{{0, 0, 0}, {0, -100, 0}, {0, 0, 0}, {0, 0, -100}};
  // S1 now runs in from -Y, which shows as 90 in z. S2 still points down, so x stays 0.
  ASSERT_EQ(MeasurePartOrientation4(turned, &a, 1), 0);
  ExpectAngles(a, 0, 0, 90);
  // S2 along -Y instead of down: x = 0 - 90.
  const PartAxisSegments side{{0, 0, 0}, {-100, 0, 0}, {0, 0, 0}, {0, -100, 0}};
  ASSERT_EQ(MeasurePartOrientation4(side, &a, 1), 0);
  ExpectAngles(a, -90, 0, 0);
}

TEST(PartOrientationTest, BadAxisOrders) {
  // One triple serves all twelve calls, so a write by any of them to x or z would still show at
  // the end.
  PartAngles a{1, 2, 3};
  for (const int order : {0, 6, -1}) {
    EXPECT_EQ(MeasurePartOrientation1(kElbow, &a, order), kPartMeasureBadAxisOrder);
    EXPECT_EQ(MeasurePartOrientation2(kElbow, &a, order), kPartMeasureBadAxisOrder);
    // Member three reports a bad order with a code of its own, unlike the other three.
    EXPECT_EQ(MeasurePartOrientation3(kElbow, &a, order), kPartMeasure3BadAxisOrder);
    EXPECT_EQ(MeasurePartOrientation4(kElbow, &a, order), kPartMeasureBadAxisOrder);
  }
  // The triple is not written on failure.
  EXPECT_EQ(a.x, 1);
  EXPECT_EQ(a.z, 3);
}

// ---- Straight parts
// -------------------------------------------------------------------------------

TEST(StraightPartTest, InclinationAgainstEachAxis) {
  struct Case {
    Point3d a;
    Point3d b;
    // 0, 1 and 2 stand for X, Y and Z; 3 is refused with -1.
    int axis;
    int status;
    double angle;
  };
  // The angle is the rise along the axis over the distance in the other two. For (3, 4, 5) on axis
  // 2 that distance is 5 and the rise 5, so 45; (5, 3, 4) on axis 0 works the same way. Axes 0 and
  // 2 take a minus b, axis 1 the reverse, so a.y = -5 gives +45.
  const Case cases[] = {
      {{0, 0, 5}, {0, 0, 0}, 2, 0, 90},   // straight up: no plan distance
      {{0, 0, 0}, {0, 0, 5}, 2, 0, -90},  // straight down
      {{1, 1, 0}, {1, 1, 0}, 2, 0, 90},   // one point: d = 0 counts as up
      {{3, 4, 5}, {0, 0, 0}, 2, 0, 45},  {{5, 3, 4}, {0, 0, 0}, 0, 0, 45},
      {{3, -5, 4}, {0, 0, 0}, 1, 0, 45},  // axis 1 measures b.y - a.y
      {{3, 5, 4}, {0, 0, 0}, 1, 0, -45}, {{0, 0, 0}, {1, 1, 1}, 3, -1, 0},
  };
  for (const Case& c : cases) {
    // A start value far outside the range of angles shows up if a successful call leaves the
    // result unwritten.
    double angle = 12345;
    EXPECT_EQ(AxisInclinationAngle(c.a, c.b, c.axis, &angle), c.status) << c.axis;
    if (c.status == 0) {
      EXPECT_NEAR(angle, c.angle, 1e-6) << c.axis << " " << c.a.x;
    }
  }
}

TEST(StraightPartTest, FortyFiveDegreeCodes) {
  struct Case {
    double angle;
    int order;
    int status;
    int code;
  };
  // Directions half a turn apart share a code, so 45 and 225 both give 7, and 125 and 305 both
  // give 5, each with a closed window of 10 degrees. Orders 3 and 5 exchange the two codes: 45
  // gives 5 in order 3. Angles are reduced first: 765 - 720 = 45 and -45 + 360 = 315. An angle in
  // no window is no failure: status 0 with code 0.
  const Case cases[] = {
      {45, 1, 0, 7},
      {225, 1, 0, 7},
      {35, 2, 0, 7},
      {34.9, 4, 0, 0},
      {55, 1, 0, 7},
      {55.1, 1, 0, 0},
      {305, 1, 0, 5},
      {325, 4, 0, 5},
      {325.1, 1, 0, 0},
      {125, 1, 0, 5},
      {270, 1, 0, 0},
      {90, 1, 0, 0},
      {45, 3, 0, 5},
      {315, 5, 0, 7},
      {-45, 3, 0, 7},
      {765, 2, 0, 7},
      {45, 0, kAxisDirectionBadOrder, 0},
      {45, 6, kAxisDirectionBadOrder, 0},
  };
  for (const Case& c : cases) {
    int code = -1;
    EXPECT_EQ(ClassifyAxisDirection(c.angle, c.order, &code), c.status) << c.angle << "/" << c.order;
    // Unlike in RunCases the code is compared for failing rows too: a bad order must overwrite the
    // -1 with 0.
    EXPECT_EQ(code, c.code) << c.angle << "/" << c.order;
  }
}

}  // namespace
