// Helpers that adjust converted routes and branch nodes.
#include <gtest/gtest.h>

#include "convert/open_vamo2d.h"
#include "convert/pline_points.h"
#include "parts/conveyance_helpers.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"

namespace {

class AlignLineToDirectionTest : public converttest::ConverterFixture {
 protected:
  void TearDown() override {
    FreeEntityChain(part_);
    ConverterFixture::TearDown();
  }
  // A part whose first line is `axis` and whose second line is the symbol
  // line (10,0,5)-(30,0,5), middle (20,0).
  void MakePart(const Point3d& axisStart, const Point3d& axisEnd) {
    ASSERT_EQ(CreateEntity(92, 1, 1, 1, &part_), 0);
    PLine axis{};
    PointToArray(axisStart, axis.s);
    PointToArray(axisEnd, axis.e);
    PLine symbol{};
    PointToArray(Point3d{10, 0, 5}, symbol.s);
    PointToArray(Point3d{30, 0, 5}, symbol.e);
    ASSERT_EQ(AddSubrecords(part_, kKindPline, {&axis, &symbol}), 0);
  }
  static void ExpectPoint(const Point3d& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-6);
    EXPECT_NEAR(p.y, y, 1e-6);
    EXPECT_NEAR(p.z, z, 1e-6);
  }
  Index* part_ = nullptr;
};

// A vertical part turns its symbol line about the line's middle onto the
// direction, whichever way the unsigned angle first turned it; the whole
// entity turns with it and heights stay.
TEST_F(AlignLineToDirectionTest, VerticalPartTurnsItsLineOntoTheDirection) {
  struct Case {
    const char* name;
    Point3d direction;
    Point3d lineStart, lineEnd, axisStart;
  } cases[] = {
      {"quarter turn left", {0, 1, 0}, {20, -10, 5}, {20, 10, 5}, {20, -20, 0}},
      {"quarter turn right", {0, -1, 0}, {20, 10, 5}, {20, -10, 5}, {20, 20, 0}},
      {"half turn", {-1, 0, 0}, {30, 0, 5}, {10, 0, 5}, {40, 0, 0}},
      {"already along", {5, 0, 0}, {10, 0, 5}, {30, 0, 5}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeEntityChain(part_);
    part_ = nullptr;
    MakePart(Point3d{0, 0, 0}, Point3d{0, 0, 1000});
    EXPECT_EQ(converter_.AlignLineToDirection(part_, 2, c.direction), 0);
    Point3d s{}, e{};
    ASSERT_TRUE(ReadPlinePoints(part_, 2, &s, &e));
    ExpectPoint(s, c.lineStart.x, c.lineStart.y, c.lineStart.z);
    ExpectPoint(e, c.lineEnd.x, c.lineEnd.y, c.lineEnd.z);
    ASSERT_TRUE(ReadPlinePoints(part_, 1, &s, &e));
    ExpectPoint(s, c.axisStart.x, c.axisStart.y, 0);
    ExpectPoint(e, c.axisStart.x, c.axisStart.y, 1000);
  }
}

// Only a vertical part with a real direction and the named line moves.
TEST_F(AlignLineToDirectionTest, OtherPartsStayAsTheyAre) {
  struct Case {
    const char* name;
    Point3d axisEnd, direction;
    int line;
  } cases[] = {
      {"level part", {100, 0, 0}, {0, 1, 0}, 2},
      {"direction too short", {0, 0, 1000}, {0, 0.05, 0}, 2},
      {"no such line", {0, 0, 1000}, {0, 1, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeEntityChain(part_);
    part_ = nullptr;
    MakePart(Point3d{0, 0, 0}, c.axisEnd);
    EXPECT_EQ(converter_.AlignLineToDirection(part_, c.line, c.direction), 0);
    Point3d s{}, e{};
    ASSERT_TRUE(ReadPlinePoints(part_, 2, &s, &e));
    ExpectPoint(s, 10, 0, 5);
    ExpectPoint(e, 30, 0, 5);
  }
}

}  // namespace
