// The plain point corrections around a base point, against their
// definitions worked by hand.
#include "geometry/point_reform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PointCorrectionTest, TheCorrectionsAgreeWithTheirDefinitions) {
  const Point3d base{10, 20, 5};
  // Grid of 10 turned by 90 degrees is the same grid.
  const Point3d g = ReformByGrid(base, Point3d{23, 26, 7}, 10, 90);
  EXPECT_NEAR(g.x, 20, 1e-6);  // pi to 9 places
  EXPECT_NEAR(g.y, 30, 1e-6);
  EXPECT_DOUBLE_EQ(g.z, 7);
  // 40 degrees from an offset of 10 with a pitch of 45 goes to 55.
  const double r = 3.141592654 / 180;
  const Point3d a = ReformByAngle(base, Point3d{10 + 2 * std::cos(40 * r), 20 + 2 * std::sin(40 * r), 0}, 45, 10);
  EXPECT_NEAR(std::atan2(a.y - 20, a.x - 10) / r, 55, 1e-9);
  EXPECT_NEAR(std::hypot(a.x - 10, a.y - 20), 2, 1e-9);
  const Point3d l = ReformByLength(Point3d{0, 0, 0}, Point3d{3, 4, 0}, 2);
  EXPECT_NEAR(l.x, 3.6, 1e-9);
  EXPECT_NEAR(l.y, 4.8, 1e-9);
  const Point3d v = ReformByVector(Point3d{0, 0, 0}, Point3d{2, 0, 0}, Point3d{1, 1, 0});
  EXPECT_NEAR(v.x, 1, 1e-9);
  EXPECT_NEAR(v.y, 1, 1e-9);
  const Point3d p = Project2D(Point3d{5, 5, 0}, Point3d{0, 0, 0}, Point3d{10, 0, 10});
  EXPECT_NEAR(p.x, 5, 1e-9);
  EXPECT_NEAR(p.z, 5, 1e-9) << "the line's height there";
  const Point3d same = ReformByAngle(base, base, 15, 0);
  EXPECT_DOUBLE_EQ(same.x, base.x) << "no direction at the base";
}

}  // namespace
