// The level mark of a rectangular bend body: the level code from the tops
// and bottoms of the two ends, the mark position against the corner of the
// two end axes, and the mark text on the body made last.
#include "solids/fittings/bend_level_mark.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

// One end of a body: centre, width axis U, travel V and the sizes.
SRectangle End(const Point3d& o, const Point3d& u, const Point3d& v, double width, double height) {
  SRectangle e{};
  PointToArray(o, e.o);
  PointToArray(u, e.x);
  PointToArray(v, e.z);
  e.r[0] = width;
  e.r[1] = height;
  return e;
}

// A right-angled bend in plan: from (0, 0) going +x to (500, 500) going +y;
// the height direction V x U is +z at both ends.
SRectangle2 RightBend(double z0, double h0, double z1, double h1, int32_t edgeMode = 4) {
  SRectangle2 b{};
  b.s[0] = End({0, 0, z0}, {0, 1, 0}, {1, 0, 0}, 500, h0);
  b.s[1] = End({500, 500, z1}, {-1, 0, 0}, {0, 1, 0}, 500, h1);
  for (int32_t& l : b.l) l = edgeMode;
  return b;
}

int CodeOf(const SRectangle2& b) {
  const Point3d centres[2] = {PointFromArray(b.s[0].o), PointFromArray(b.s[1].o)};
  const Point3d axes[2] = {PointFromArray(b.s[0].z), PointFromArray(b.s[1].z)};
  const Point3d widths[2] = {PointFromArray(b.s[0].x), PointFromArray(b.s[1].x)};
  const double heights[2] = {b.s[0].r[1], b.s[1].r[1]};
  int code = -1;
  EXPECT_EQ(FlatMarkCode(centres, axes, widths, heights, &code), 0);
  return code;
}

TEST(FlatMarkCodeTest, TopsAndBottomsDecideTheCode) {
  struct Case {
    const char* name;
    double z0, h0, z1, h1;
    int code;
  };
  const Case cases[] = {
      {"equal ends at one level", 1000, 400, 1000, 400, kLevelCodeBothLevel},
      {"400 to 300, tops level", 1000, 400, 1050, 300, kLevelCodeTopFlat},
      {"400 to 300, bottoms level", 1000, 400, 950, 300, kLevelCodeBottomFlat},
      {"tops 0.1 apart count as level", 1000, 400, 1050.1, 300, kLevelCodeTopFlat},
      {"tops 0.11 apart do not", 1000, 400, 1050.11, 300, kLevelCodeNoneLevel},
      {"a plain rise", 1000, 400, 1500, 400, kLevelCodeNoneLevel},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(RightBend(c.z0, c.h0, c.z1, c.h1)), c.code) << c.name;
}

TEST(FlatMarkCodeTest, UpsideDownHeightDirectionStillFindsTheTop) {
  // Width axes reversed: V x U points down at both ends.
  SRectangle2 b = RightBend(1000, 400, 1050, 300);
  for (SRectangle& e : b.s)
    for (double& x : e.x) x = -x;
  EXPECT_EQ(CodeOf(b), kLevelCodeTopFlat);
}

TEST(FlatMarkCodeTest, NullArgumentsAreRefused) {
  const Point3d p[2] = {};
  const double h[2] = {};
  EXPECT_EQ(FlatMarkCode(p, p, p, h, nullptr), -1);
}

TEST(BendMarkPositionTest, ArcSidesHalfWayToTheCornerSquareSidesOnIt) {
  struct Case {
    int32_t side0, side2;
    Point3d want;
  };
  // Middle of the centres (250, 250, 1025); corner of the axes (500, 0).
  const Case cases[] = {
      {4, 4, {375, 125, 1025}},
      {2, 4, {500, 0, 1025}},
      {4, 2, {500, 0, 1025}},
      {1, 1, {375, 125, 1025}},
  };
  for (const Case& c : cases) {
    SRectangle2 b = RightBend(1000, 400, 1050, 300);
    b.l[0] = c.side0;
    b.l[2] = c.side2;
    double angle = -1;
    Point3d p{};
    ASSERT_EQ(BendMarkPosition(b, &angle, &p), 0);
    EXPECT_EQ(angle, 0.0);
    EXPECT_NEAR(p.x, c.want.x, 1e-9) << c.side0 << "/" << c.side2;
    EXPECT_NEAR(p.y, c.want.y, 1e-9);
    EXPECT_NEAR(p.z, c.want.z, 1e-9);
  }
}

TEST(BendMarkPositionTest, ParallelAxesHaveNoCorner) {
  SRectangle2 straight{};
  straight.s[0] = End({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 500, 400);
  straight.s[1] = End({800, 0, 50}, {0, 1, 0}, {1, 0, 0}, 500, 300);
  double angle = -1;
  Point3d p{};
  EXPECT_NE(BendMarkPosition(straight, &angle, &p), 0);
}

class BendFlatMarkTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    Make(kClassDuct);
    StoreAll();              // new entities need a non-empty store
    elbow_ = AllocEntity();  // the builder's own, not yet stored
    elbow_->layer = 44;
  }
  void TearDown() override {
    FreeEntity(elbow_);
    DrawingFixture::TearDown();
  }
  Index* elbow_ = nullptr;
};

TEST_F(BendFlatMarkTest, MarksTheBodyMadeLast) {
  const SRectangle2 level = RightBend(1000, 400, 1000, 400);
  const SRectangle2 bottomFlat = RightBend(1000, 400, 950, 300);
  ASSERT_EQ(AddSubrecords(elbow_, kKindSrectangle2, {&level, &bottomFlat}), 0);
  Index* mark = PlaceBendFlatMark(kKindSrectangle2, elbow_);
  ASSERT_NE(mark, nullptr);
  PText r{};
  ASSERT_EQ(GetSubrecord(mark, kKindPtext, 1, &r), 0);
  EXPECT_EQ(EucToUtf8(r.text), "地平");
  DbFree(r.text);
  EXPECT_NEAR(r.p[0], 375.0, 1e-9);
  EXPECT_NEAR(r.p[1], 125.0, 1e-9);
  EXPECT_NEAR(r.p[2], 975.0, 1e-9);
  EXPECT_EQ(r.a, 0.0);
  int32_t layer = 0;
  GetEntityLayer(mark, &layer);
  EXPECT_EQ(layer, 44);
  EXPECT_NE(GetEntityNumber(*mark), 0u);
  FreeEntity(mark);
}

TEST_F(BendFlatMarkTest, NoMarkCases) {
  EXPECT_EQ(PlaceBendFlatMark(kKindSrectangle2, elbow_), nullptr);  // no body yet
  const SRectangle2 topFlat = RightBend(1000, 400, 1050, 300);
  ASSERT_EQ(AddSubrecords(elbow_, kKindSrectangle2, {&topFlat}), 0);
  EXPECT_EQ(PlaceBendFlatMark(kKindSrectangle8, elbow_), nullptr);  // only kind 148 is handled

  const SRectangle2 level = RightBend(1000, 400, 1000, 400);
  ASSERT_EQ(AddSubrecords(elbow_, kKindSrectangle2, {&level}), 0);
  EXPECT_EQ(PlaceBendFlatMark(kKindSrectangle2, elbow_), nullptr);  // last body level at both

  SRectangle2 straight{};
  straight.s[0] = End({0, 0, 1000}, {0, 1, 0}, {1, 0, 0}, 500, 400);
  straight.s[1] = End({800, 0, 1050}, {0, 1, 0}, {1, 0, 0}, 500, 300);
  ASSERT_EQ(AddSubrecords(elbow_, kKindSrectangle2, {&straight}), 0);
  EXPECT_EQ(PlaceBendFlatMark(kKindSrectangle2, elbow_), nullptr);  // top-flat, but no corner
}

}  // namespace
