// The solid primitives and duct flanges: the stored records against the
// geometry they stand for (box corners, cylinder axis and radii), the
// hatch and edge words per code, and the flange widths of the define
// symbols.
#include "solids/common/solid_primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "parts/entity_helpers.h"
#include "platform/settings.h"
#include "solids/layer_reset.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/support/temp_folder.h"

namespace {

// Tighter than the 1e-7 of ExpectPoint, whose wanted values include cosines rounded to ten
// decimals by hand.
constexpr double kEps = 1e-9;
// Bits 28 and 29 of a surface word, room for the hatch modes 0 to 3. The tests also mask with the
// complement to show that no other bit is set.
constexpr uint32_t kHatchModeBits = 0x30000000u;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }
// Returns a + s * b: a length as s moves along a unit vector, and s = -1 gives the difference a -
// b.
Point3d Add(const Point3d& a, const Point3d& b, double s = 1.0) {
  return P(a.x + s * b.x, a.y + s * b.y, a.z + s * b.z);
}
Point3d FromArray(const double v[3]) { return P(v[0], v[1], v[2]); }
// Right-handed, so the order of the arguments matters: FaceCorner needs V x U, and swapping them
// would flip its sv side.
Point3d Cross(const Point3d& a, const Point3d& b) {
  return P(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

void ExpectPoint(const Point3d& got, const Point3d& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-7) << what;
  EXPECT_NEAR(got.y, want.y, 1e-7) << what;
  EXPECT_NEAR(got.z, want.z, 1e-7) << what;
}

// Corner (su, sv) (each +1 or -1) of a face record: centre +- size1/2 along
// U +- size2/2 along V x U.
Point3d FaceCorner(const SRectangle& face, int su, int sv) {
  const Point3d u = FromArray(face.x);
  const Point3d across = Cross(FromArray(face.z), u);
  // A rectangle's r holds full sizes, hence the halving; a circle's r is used whole as a radius.
  // For the straight frame V x U is (0, 0, 1), so with height 200 the corner (+,+) lies at z = 300
  // + 100 = 400.
  return Add(Add(FromArray(face.o), u, su * face.r[0] / 2.0), across, sv * face.r[1] / 2.0);
}

// Builds the expected hatch word: angle 45 (0x2D) and pitch 4 give 0x12D04000. Nothing is masked
// here, so callers must pass values that fit in one byte; a larger pitch would run into the angle
// bits.
uint32_t HatchWordOf(int angle, int pitch) {
  return 0x10000000u | (static_cast<uint32_t>(angle) << 20) | (static_cast<uint32_t>(pitch) << 12);
}

uint32_t ModeOf(uint32_t sur) { return (sur & kHatchModeBits) >> 28; }

class SolidPrimitivesTest : public ::testing::Test {
 protected:
  // The tests start from a reset layer and a settings home in a temporary folder owned by the
  // fixture. gtest builds a new fixture for each test, so define symbols set in one test do not
  // follow into the next; the fallback width of 30 is tested on that basis.
  void SetUp() override {
    ResetSolidsLayer();
    SetSettingsHomeForTest(temp_.path().c_str());
    entity_ = AllocEntity();
    // The code expected in a style field, narrowed to 16 bits to compare with the header fields.
    solid_ = static_cast<uint16_t>(MakeStyleCode(2, "solid"));
  }
  void TearDown() override {
    FreeEntity(entity_);
    ResetSolidsLayer();
  }

  // Copies out the n-th block of a kind, counted from 1. Blocks pile up on the one entity during a
  // test, so table-driven tests read with ++n to get the block just added. The status check is an
  // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value; after
  // a failed read the test goes on.
  template <typename T>
  T Block(int32_t kind, int n = 1) const {
    T block{};
    EXPECT_EQ(GetSubrecord(entity_, kind, n, &block), 0) << "kind " << kind << " #" << n;
    return block;
  }

  // A straight box frame: face 0 at (100, 200, 300), the axis turned 30
  // degrees in plan, length 500, U horizontal and across the axis.
  void StraightFrame(Point3d centre[2], Point3d u[2], Point3d v[2]) const {
    const double c = std::cos(M_PI / 6.0), s = std::sin(M_PI / 6.0);
    const Point3d axis = P(c, s, 0.0);
    centre[0] = P(100, 200, 300);
    // 500 * (cos 30, sin 30) = (433.0127, 250), which puts face 1 at (533.0127, 450, 300).
    centre[1] = Add(centre[0], axis, 500.0);
    // Perpendicular to the axis, since -s * c + c * s = 0, and turned so that V x U points up.
    // With the opposite sign the height direction would point down.
    u[0] = u[1] = P(-s, c, 0.0);
    v[0] = v[1] = axis;
  }

  TempFolder temp_;
  Index* entity_ = nullptr;
  uint16_t solid_ = 0;
};

// ---- AddBoxSolid ------------------------------------------------------------------------------------

TEST_F(SolidPrimitivesTest, BoxCornersFollowTheFrame) {
  Point3d centre[2], u[2], v[2];
  StraightFrame(centre, u, v);
  const double width[2] = {400, 400}, height[2] = {200, 200};
  ASSERT_EQ(AddBoxSolid(centre, width, height, u, v, HatchRecord{0, 45, 3}, 1, entity_), 0);
  const SRectangle2 box = Block<SRectangle2>(kKindSrectangle2);

  // Worked by hand: 500 cos 30 = 433.0127019, 500 sin 30 = 250,
  // 200 sin 30 = 100, 200 cos 30 = 173.2050808; height along +z.
  ExpectPoint(FaceCorner(box.s[0], 1, 1), P(0.0, 373.2050807569, 400), "face 0 (+,+)");
  // 200 along -U from (100, 200) is (+100, -173.2051), giving (200, 26.7949); half the height
  // below 300 is 200.
  ExpectPoint(FaceCorner(box.s[0], -1, -1), P(200.0, 26.7949192431, 200), "face 0 (-,-)");
  ExpectPoint(FaceCorner(box.s[1], 1, 1), P(433.0127018922, 623.2050807569, 400), "face 1 (+,+)");
  ExpectPoint(FaceCorner(box.s[1], -1, 1), P(633.0127018922, 276.7949192431, 400), "face 1 (-,+)");
  // Faces keep their own sizes in order: width along U first.
  EXPECT_EQ(box.s[0].r[0], 400);
  EXPECT_EQ(box.s[0].r[1], 200);
  ExpectPoint(FromArray(box.s[1].z), v[1], "face normal");
}

// Checks how the hatch code and the edge mode turn into stored words, with faces of different size
// so that a mix-up between the two ends would show.
TEST_F(SolidPrimitivesTest, BoxHatchAndEdgeWords) {
  struct Case {
    int code;
    int edgeMode;
    uint32_t mode;  // hatch mode of the faces
    bool sides;     // side words of the top header set
    int32_t edge;
  };
  // Codes 0 to 9 in the table give their low two bits as mode (7 gives 3, 9 gives 1), while 10 to
  // 13 give code - 10. Edge modes 1 to 3 are stored as they are; the others tried, 0, 4, 5 and -1,
  // become 5.
  const Case cases[] = {
      {0, 0, 0, false, 5}, {1, 1, 1, true, 1},  {2, 2, 2, true, 2},  {3, 3, 3, true, 3},   {7, 4, 3, true, 5},
      {9, 5, 1, true, 5},  {10, 1, 0, true, 1}, {12, 2, 2, true, 2}, {13, -1, 3, true, 5},
  };
  Point3d centre[2], u[2], v[2];
  StraightFrame(centre, u, v);
  const double width[2] = {400, 300}, height[2] = {200, 250};
  int n = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(AddBoxSolid(centre, width, height, u, v, HatchRecord{c.code, 0x12D, 0x104}, c.edgeMode, entity_), 0);
    const SRectangle2 box = Block<SRectangle2>(kKindSrectangle2, ++n);
    const std::string what = "code " + std::to_string(c.code) + " edge " + std::to_string(c.edgeMode);
    // Only the low bytes of angle and pitch count.
    const uint32_t hatch = HatchWordOf(0x2D, 0x04);
    for (const SRectangle& face : box.s) {
      EXPECT_EQ(face.head.hasty, solid_) << what;
      EXPECT_EQ(ModeOf(face.head.sur), c.mode) << what;
      EXPECT_EQ(face.head.sur & ~kHatchModeBits, 0u) << what;
      EXPECT_EQ(face.head.hat, hatch) << what;
      // A box carries its style in hasty and leaves sty at 0. The flange collars put the style in
      // sty instead.
      EXPECT_EQ(face.head.sty, 0) << what;
    }
    EXPECT_EQ(box.hasty, solid_) << what;
    for (int side = 0; side < 4; ++side) {
      EXPECT_EQ(box.sur[side], c.sides ? c.mode << 28 : 0u) << what << " side " << side;
      // Codes 0 and 10 both have mode 0, so their side surface words are 0 alike; only this hatch
      // word tells them apart, being 0 for code 0 and set for code 10.
      EXPECT_EQ(box.hat[side], c.sides ? hatch : 0u) << what << " side " << side;
      EXPECT_EQ(box.l[side], c.edge) << what << " side " << side;
      EXPECT_EQ(box.r[side], 0.0) << what;
    }
    // Index 1 of the width and height arrays belongs to face 1: 300 x 250, against 400 x 200 for
    // face 0.
    EXPECT_EQ(box.s[1].r[0], 300);
    EXPECT_EQ(box.s[1].r[1], 250);
  }
}

// ---- AddCylinderSolid and AddSrectcircleSolid -------------------------------------------------------

TEST_F(SolidPrimitivesTest, CylinderAxisRadiiAndEdge) {
  struct Case {
    int edgeMode;
    double edgeValue;
    double stored;
  };
  // The edge value is kept only with edge mode 4. With the other modes tried it is stored as 0,
  // even when a value is passed in.
  const Case cases[] = {{4, 350.0, 350.0}, {1, 350.0, 0.0}, {5, 350.0, 0.0}, {0, 12.0, 0.0}};
  // A vertical run from z = 1000 to z = 1800, radii 150 (and an oval end).
  const Point3d centre[2] = {P(10, 20, 1000), P(10, 20, 1800)};
  const Point3d u[2] = {P(1, 0, 0), P(1, 0, 0)};
  const Point3d v[2] = {P(0, 0, 1), P(0, 0, 1)};
  const double r1[2] = {150, 150}, r2[2] = {150, 90};
  int n = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(AddCylinderSolid(centre, r1, r2, u, v, c.edgeMode, c.edgeValue, HatchRecord{0, 30, 5}, entity_), 0);
    const SCircle2 cyl = Block<SCircle2>(kKindScircle2, ++n);
    // Unlike the box, the cylinder stores the edge mode unchanged: 0 stays 0 here, where a box
    // turns it into 5.
    EXPECT_EQ(cyl.l, c.edgeMode);
    EXPECT_EQ(cyl.r, c.stored) << "edge mode " << c.edgeMode;
    // The axis runs from face 0 to face 1 and a rim point lies a radius off
    // it.
    const Point3d axis = Add(FromArray(cyl.s[1].o), FromArray(cyl.s[0].o), -1.0);
    EXPECT_NEAR(axis.z, 800.0, kEps);
    ExpectPoint(FromArray(cyl.s[0].z), P(0, 0, 1), "axis direction");
    // The full r[0] is added, without halving, which gives the rim point (160, 20, 1800), 150 off
    // the axis at (10, 20).
    const Point3d rim = Add(FromArray(cyl.s[1].o), FromArray(cyl.s[1].x), cyl.s[1].r[0]);
    EXPECT_NEAR(std::hypot(rim.x - 10, rim.y - 20), 150.0, kEps);
    EXPECT_EQ(cyl.s[1].r[1], 90.0);
    // The top header is styled and hatched even with hatch code 0.
    for (const SolidHeader* h : {&cyl.head, &cyl.s[0].head, &cyl.s[1].head}) {
      EXPECT_EQ(h->hasty, solid_);
      EXPECT_EQ(h->sur, 0u);
      EXPECT_EQ(h->hat, HatchWordOf(30, 5));
    }
  }
  // Code 11 follows the same rule as the box codes from 10 to 13: 11 - 10 = mode 1.
  ASSERT_EQ(AddCylinderSolid(centre, r1, r2, u, v, 1, 0.0, HatchRecord{11, 30, 5}, entity_), 0);
  EXPECT_EQ(ModeOf(Block<SCircle2>(kKindScircle2, ++n).head.sur), 1u);
}

TEST_F(SolidPrimitivesTest, SrectcircleKeepsRectangleThenCircle) {
  const Point3d centre[2] = {P(0, 0, 0), P(0, 300, 0)};
  const Point3d u[2] = {P(1, 0, 0), P(1, 0, 0)};
  const Point3d v[2] = {P(0, 1, 0), P(0, 1, 0)};
  // Each array holds one size direction and its index is the end. End 0 is therefore the 500 x 300
  // rectangle and end 1 the circle with both radii 200.
  const double s1[2] = {500, 200}, s2[2] = {300, 200};
  ASSERT_EQ(AddSrectcircleSolid(centre, s1, s2, u, v, entity_), 0);
  const SRectCircle t = Block<SRectCircle>(kKindSrectcircle);
  ExpectPoint(FromArray(t.r.o), centre[0], "rectangle centre");
  ExpectPoint(FromArray(t.c.o), centre[1], "circle centre");
  EXPECT_EQ(t.r.r[0], 500);
  EXPECT_EQ(t.r.r[1], 300);
  EXPECT_EQ(t.c.r[0], 200);
  EXPECT_EQ(t.c.r[1], 200);
  // AddSrectcircleSolid takes no hatch record, and its three headers are expected to carry neither
  // style nor hatch.
  for (const SolidHeader* h : {&t.head, &t.r.head, &t.c.head}) {
    EXPECT_EQ(h->sty, 0);
    EXPECT_EQ(h->hasty, 0);
    EXPECT_EQ(h->sur, 0u);
    EXPECT_EQ(h->hat, 0u);
  }
}

// ---- AddBendBoxSolid --------------------------------------------------------------------------------

TEST_F(SolidPrimitivesTest, BendBoxEdgesByShapeCode) {
  // For a bend the code chooses the edge kinds of the two side pairs, and only codes 4 and 7 bring
  // a style. In the table a value goes with edge kind 4 alone: the radius on sides 0 and 1, the
  // smaller width plus the radius on sides 2 and 3.
  struct Case {
    int code;
    int32_t inner;  // sides 0 and 1
    double innerValue;
    int32_t cheek;  // sides 2 and 3
    double cheekValue;
    bool styled;
  };
  // Radius 200; the smaller face width is 300: 300 + 200 = 500.
  const Case cases[] = {
      {1, 4, 200, 4, 500, false}, {2, 4, 200, 2, 0, false}, {3, 2, 0, 2, 0, false},
      {4, 4, 200, 2, 0, true},    {5, 2, 0, 4, 500, false}, {6, 1, 0, 2, 0, false},
      {7, 1, 0, 2, 0, true},      {8, 1, 0, 4, 500, false}, {0, 1, 0, 2, 0, false},
  };
  // A quarter turn from +x to +y. U at both ends points towards the turn centre (0, 500): +y at
  // the start and -x at the end.
  const Point3d centre[2] = {P(0, 0, 0), P(500, 500, 0)};
  const Point3d u[2] = {P(0, 1, 0), P(-1, 0, 0)};
  const Point3d v[2] = {P(1, 0, 0), P(0, 1, 0)};
  const double width[2] = {400, 300}, height[2] = {250, 250};
  int n = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(AddBendBoxSolid(centre, width, height, u, v, 200.0, HatchRecord{c.code, 45, 8}, entity_), 0);
    const SRectangle2 box = Block<SRectangle2>(kKindSrectangle2, ++n);
    const std::string what = "code " + std::to_string(c.code);
    EXPECT_EQ(box.l[0], c.inner) << what;
    EXPECT_EQ(box.l[1], c.inner) << what;
    EXPECT_EQ(box.r[0], c.innerValue) << what;
    EXPECT_EQ(box.r[1], c.innerValue) << what;
    EXPECT_EQ(box.l[2], c.cheek) << what;
    EXPECT_EQ(box.l[3], c.cheek) << what;
    EXPECT_EQ(box.r[2], c.cheekValue) << what;
    EXPECT_EQ(box.r[3], c.cheekValue) << what;
    const uint16_t style = c.styled ? solid_ : 0;
    // Codes 4 and 7 both give mode 1. The box rule does not apply here: a box with code 7 gets
    // mode 3.
    const uint32_t mode = c.styled ? 1u << 28 : 0u;
    const uint32_t hatch = c.styled ? HatchWordOf(45, 8) : 0u;
    EXPECT_EQ(box.hasty, style) << what;
    for (int side = 0; side < 4; ++side) {
      EXPECT_EQ(box.sur[side], mode) << what;
      EXPECT_EQ(box.hat[side], hatch) << what;
    }
    for (const SRectangle& face : box.s) {
      EXPECT_EQ(face.head.hasty, style) << what;
      EXPECT_EQ(face.head.sur, mode) << what;
      EXPECT_EQ(face.head.hat, hatch) << what;
    }
    // The end face must keep its own U, which differs from that of the start face in a turn.
    ExpectPoint(FromArray(box.s[1].x), u[1], what);
  }
}

// ---- Flanges ----------------------------------------------------------------------------------------

TEST(FlangeOffsetTest, MarginByCollarLength) {
  struct Case {
    double length;
    int status;
    double margin;
  };
  // Lengths are matched, not ranged or interpolated: 35 lies between two known lengths and 25.0001
  // just beside one, yet both are unknown.
  const Case cases[] = {{25, 0, 3},
                        {30, 0, 3},
                        {40, 0, 4},
                        {50, 0, 4},
                        {35, kFlangeOffsetUnknown, 0},
                        {25.0001, kFlangeOffsetUnknown, 0},
                        {0, kFlangeOffsetUnknown, 0}};
  for (const Case& c : cases) {
    // Starts at a value no case expects, so the zero margin of the unknown lengths must have been
    // written by the call.
    double margin = 99.0;
    EXPECT_EQ(GetFlangeOffset(c.length, &margin), c.status) << c.length;
    EXPECT_EQ(margin, c.margin) << c.length;
  }
}

TEST_F(SolidPrimitivesTest, RectFlangeWidthFromDefineSymbols) {
  const double symbols[] = {40, 50, 60, 70, 80};
  for (int i = 0; i < 5; ++i) SetIniDouble(("DChaba" + std::to_string(i + 1)).c_str(), symbols[i]);
  struct Case {
    double a, b;
    double width;
  };
  // The larger side picks the symbol: 450 still takes the first and 451 the second, and 100 x 750
  // takes the second by its b side. At 10000 the symbols no longer apply and the width is 30,
  // although the fifth symbol is set.
  const Case cases[] = {
      {300, 200, 40},  {450, 100, 40},   {451, 100, 50},  {100, 750, 50}, {1000, 200, 60},
      {1600, 300, 70}, {2200, 2200, 70}, {5000, 300, 80}, {9999, 10, 80}, {10000, 500, 30},
  };
  const Point3d p = P(0, 0, 0), u = P(0, 1, 0), v = P(1, 0, 0);
  int n = 0;
  for (const Case& c : cases) {
    // P = Q: the plate alone.
    ASSERT_EQ(AddRectFlange(p, p, c.a, c.b, u, v, entity_), 0);
    const SRectangle plate = Block<SRectangle>(kKindSrectangle, ++n);
    // The width is added on both sides: 300 x 200 with width 40 gives a plate of 380 x 280.
    EXPECT_EQ(plate.r[0], c.a + 2 * c.width) << c.a << " x " << c.b;
    EXPECT_EQ(plate.r[1], c.b + 2 * c.width) << c.a << " x " << c.b;
    EXPECT_EQ(plate.head.hasty, 0);
    EXPECT_EQ(plate.head.sty, 0);
  }
  EXPECT_EQ(CountSubrecords(entity_, kKindSrectangle2), 0);
}

TEST_F(SolidPrimitivesTest, RectFlangeCollarAndMissingSymbol) {
  // No define symbols: the flange width falls back to 30.
  struct Case {
    double length;
    double margin;
  };
  // GetFlangeOffset reports 35 as unknown with margin 0, but the collar must still come out with
  // margin 3.
  const Case cases[] = {{40, 4}, {35, 3}, {25, 3}};
  const Point3d p = P(1000, 0, 500), u = P(0, 0, 1), v = P(-1, 0, 0);
  int n = 0;
  for (const Case& c : cases) {
    // V points along -x, so the collar of length 40 runs from x = 1000 back to x = 960.
    const Point3d q = Add(p, v, c.length);
    ASSERT_EQ(AddRectFlange(p, q, 600, 400, u, v, entity_), 0);
    ++n;
    const SRectangle2 collar = Block<SRectangle2>(kKindSrectangle2, n);
    EXPECT_EQ(collar.atr, kFlangeCollarFlags);
    ExpectPoint(FromArray(collar.s[0].o), p, "collar face 0");
    ExpectPoint(FromArray(collar.s[1].o), q, "collar face 1");
    for (const SRectangle& face : collar.s) {
      // The margin also counts on both sides: length 40 gives 600 + 2 * 4 = 608 by 408.
      EXPECT_EQ(face.r[0], 600 + 2 * c.margin) << c.length;
      EXPECT_EQ(face.r[1], 400 + 2 * c.margin) << c.length;
      EXPECT_EQ(face.head.sty, solid_);
      EXPECT_EQ(face.head.hasty, 0);
    }
    for (int32_t l : collar.l) EXPECT_EQ(l, 1);
    const SRectangle plate = Block<SRectangle>(kKindSrectangle, n);
    ExpectPoint(FromArray(plate.o), p, "plate at P");
    // The plate grows from the duct size and not from the collar, so it is the same for the three
    // lengths: 600 + 2 * 30 = 660 and 400 + 2 * 30 = 460.
    EXPECT_EQ(plate.r[0], 660);
    EXPECT_EQ(plate.r[1], 460);
  }
}

TEST_F(SolidPrimitivesTest, RoundFlangeWidthBySeries) {
  // The flag chooses the series: 0 reads the DCenhabat symbols and 1 the DCenhabak symbols.
  const char* names[] = {"DCenhabat1", "DCenhabat2", "DCenhabat3", "DCenhabak1", "DCenhabak2", "DCenhabak3"};
  const double values[] = {25, 35, 45, 20, 30, 40};
  for (int i = 0; i < 6; ++i) SetIniDouble(names[i], values[i]);
  struct Case {
    double a, b;
    int flag;
    double width;
  };
  // The larger diameter decides, so 800 x 400 and 400 x 800 are both sized by 800. The series have
  // different limits: 600 takes the first symbol with flag 0 but the second with flag 1. At 20000
  // both fall back to 30.
  const Case cases[] = {
      {600, 600, 0, 25}, {600, 600, 1, 30},   {800, 400, 0, 35},     {400, 800, 1, 40},
      {300, 300, 1, 20}, {9000, 9000, 0, 45}, {20000, 20000, 0, 30}, {20000, 20000, 1, 30},
  };
  const Point3d p = P(0, 0, 0), q = P(0, 0, 50), u = P(1, 0, 0), v = P(0, 0, 1);
  int n = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(AddRoundFlange(p, q, c.a, c.b, u, v, c.flag, entity_), 0);
    ++n;
    const SCircle2 collar = Block<SCircle2>(kKindScircle2, n);
    EXPECT_EQ(collar.head.atr, kFlangeCollarFlags);
    EXPECT_EQ(collar.l, 1);
    for (const SCircle& face : collar.s) {
      EXPECT_EQ(face.r[0], c.a / 2 + 4);  // collar length 50: margin 4
      EXPECT_EQ(face.r[1], c.b / 2 + 4);
      EXPECT_EQ(face.head.sty, solid_);
    }
    const SCircle disc = Block<SCircle>(kKindScircle, n);
    // The sizes passed in are diameters and the stored ones radii, so the width is added once: 600
    // / 2 + 25 = 325.
    EXPECT_EQ(disc.r[0], c.a / 2 + c.width) << c.a << " flag " << c.flag;
    EXPECT_EQ(disc.r[1], c.b / 2 + c.width) << c.a << " flag " << c.flag;
    ExpectPoint(FromArray(disc.o), p, "disc at P");
    ExpectPoint(FromArray(disc.z), v, "disc normal");
  }
}

// Differs from the rectangular flange, which still adds its plate when P = Q. Here the call
// succeeds and leaves the entity as it was.
TEST_F(SolidPrimitivesTest, RoundFlangeWithoutCollarAddsNothing) {
  const Point3d p = P(5, 5, 5), u = P(1, 0, 0), v = P(0, 0, 1);
  EXPECT_EQ(AddRoundFlange(p, p, 300, 300, u, v, 0, entity_), 0);
  // A length of 0.1 counts as no collar too, so the check is not for exact equality of P and Q.
  EXPECT_EQ(AddRoundFlange(p, P(5, 5, 5.1), 300, 300, u, v, 0, entity_), 0);
  EXPECT_EQ(CountSubrecords(entity_, 0), 0);
}

TEST_F(SolidPrimitivesTest, FlangeFailureIsTheStoreStatus) {
  // Q lies 30 away from P because a round flange without a collar returns 0, as the test above
  // shows, and would not produce a failure status.
  const Point3d p = P(0, 0, 0), q = P(0, 0, 30), u = P(1, 0, 0), v = P(0, 0, 1);
  EXPECT_NE(AddRectFlange(p, q, 300, 300, u, v, nullptr), 0);
  EXPECT_NE(AddRoundFlange(p, q, 300, 300, u, v, 0, nullptr), 0);
  // The two points also serve as U and V; only the null entity matters for this check, and just a
  // nonzero status is asked for.
  const Point3d c[2] = {p, q};
  const double s[2] = {1, 1};
  EXPECT_NE(AddBoxSolid(c, s, s, c, c, HatchRecord{}, 1, nullptr), 0);
}

// ---- Ball, disc and plate ---------------------------------------------------------------------------

TEST_F(SolidPrimitivesTest, FlatSolidsAndBall) {
  const HatchRecord hatch{0x10206, 60, 7};  // low 16 bits 0x0206, mode 2
  ASSERT_EQ(AddBallSolid(P(1, 2, 3), 25.0, hatch, entity_), 0);
  const SBall ball = Block<SBall>(kKindSball);
  // The ball takes its style from the low 16 bits of the hatch code, while the disc below gets the
  // solid style from the same record.
  EXPECT_EQ(ball.head.hasty, 0x0206);
  EXPECT_EQ(ball.head.sur, 2u << 28);
  EXPECT_EQ(ball.head.hat, HatchWordOf(60, 7));
  ExpectPoint(FromArray(ball.o), P(1, 2, 3), "ball centre");
  EXPECT_EQ(ball.r, 25.0);
  EXPECT_EQ(ball.head.sty, 0);

  ASSERT_EQ(AddBallSolid(P(0, 0, 0), 5.0, HatchRecord{}, entity_), 0);
  // With an empty record the ball's style is therefore 0, not the solid style.
  EXPECT_EQ(Block<SBall>(kKindSball, 2).head.hasty, 0);

  const Point3d u = P(0, 1, 0), v = P(0, 0, -1);
  ASSERT_EQ(AddDiscSolid(P(4, 5, 6), 120, 80, u, v, hatch, entity_), 0);
  ASSERT_EQ(AddPlateSolid(P(7, 8, 9), 300, 20, u, v, HatchRecord{3, 0, 0}, entity_), 0);
  const SCircle disc = Block<SCircle>(kKindScircle);
  const SRectangle plate = Block<SRectangle>(kKindSrectangle);
  EXPECT_EQ(disc.head.hasty, solid_);
  EXPECT_EQ(disc.head.sur, 2u << 28);
  EXPECT_EQ(disc.head.hat, HatchWordOf(60, 7));
  ExpectPoint(FromArray(disc.o), P(4, 5, 6), "disc centre");
  ExpectPoint(FromArray(disc.x), u, "disc U");
  ExpectPoint(FromArray(disc.z), v, "disc V");
  // Stored as passed: these are radii, whereas the 300 and 20 of the plate are full side lengths.
  EXPECT_EQ(disc.r[0], 120);
  EXPECT_EQ(disc.r[1], 80);
  EXPECT_EQ(plate.head.hasty, solid_);
  EXPECT_EQ(plate.head.sur, 3u << 28);
  // Angle 0 and pitch 0 still leave the fixed bit, so the word is 0x10000000 and not 0.
  EXPECT_EQ(plate.head.hat, HatchWordOf(0, 0));
  EXPECT_EQ(plate.r[0], 300);
  EXPECT_EQ(plate.r[1], 20);
}

}  // namespace
