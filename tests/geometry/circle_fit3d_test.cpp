// Circles through three points in space and points tested against them,
// checked against circles written out by hand in tilted planes.
#include "geometry/circle_fit3d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/kernel.h"
#include "geometry/point_ops.h"
#include "geometry/vector.h"

namespace {

using namespace pointops;

// A circle given by its centre, radius and two unit in-plane axes u, v.
struct KnownCircle {
  const char* name;
  Point3d centre;
  double radius;
  Point3d u;
  Point3d v;
};

Point3d At(const KnownCircle& c, double angle) {
  return Add(c.centre, Add(Scale(c.u, c.radius * std::cos(angle)), Scale(c.v, c.radius * std::sin(angle))));
}

const double kS = std::sqrt(0.5);
const KnownCircle kCircles[] = {
    {"plan", {1, 2, 0}, 5, {1, 0, 0}, {0, 1, 0}},
    {"plan turned over", {-3, 4, 7}, 2.5, {0, 1, 0}, {1, 0, 0}},
    {"upright", {0, 0, 10}, 100, {1, 0, 0}, {0, 0, 1}},
    {"tilted", {10, -20, 30}, 12, {kS, kS, 0}, {0, 0, 1}},
    {"small", {0.5, 0.5, 0.5}, 0.01, {kS, 0, kS}, {0, 1, 0}},
};

TEST(CircleThroughThreePoints3DTest, FindsTheCircleOfThreeOfItsPointsInAnyPlane) {
  for (const KnownCircle& c : kCircles) {
    SCOPED_TRACE(c.name);
    const Point3d p1 = At(c, 0.3), p2 = At(c, 1.9), p3 = At(c, 4.0);
    Point3d centre{0, 0, 0};
    double radius = 0;
    Matrix4d frame;
    ASSERT_EQ(CircleThroughThreePoints3D(p1, p2, p3, &centre, &radius, &frame), 0);
    EXPECT_NEAR(Length(Sub(centre, c.centre)), 0, 1e-9 * c.radius);
    EXPECT_NEAR(radius, c.radius, 1e-9 * c.radius);

    // Every point of the circle lies on it, at angles that advance as the
    // circle runs from p1 through p2 to p3 (counter-clockwise in the frame).
    double a1 = 0, a2 = 0, a = 0;
    EXPECT_EQ(PointOnCircleInFrame(p1, centre, radius, frame, &a1), 1);
    EXPECT_EQ(PointOnCircleInFrame(p2, centre, radius, frame, &a2), 1);
    EXPECT_NEAR(std::remainder(a2 - a1 - 1.6, 2 * kPi), 0, 1e-9);
    EXPECT_EQ(PointOnCircleInFrame(At(c, 5.5), centre, radius, frame, &a), 1);
    EXPECT_NEAR(std::remainder(a - a1 - 5.2, 2 * kPi), 0, 1e-9);
  }
}

TEST(CircleThroughThreePoints3DTest, CollinearOrCoincidentPointsHaveNoCircle) {
  const Point3d sentinel{-7, -7, -7};
  struct Case {
    const char* name;
    Point3d p1, p2, p3;
  };
  const Case cases[] = {
      {"collinear", {0, 0, 0}, {1, 1, 1}, {3, 3, 3}},
      {"first two coincide", {1, 2, 3}, {1, 2, 3}, {4, 0, 0}},
      {"last two coincide", {1, 2, 3}, {4, 0, 0}, {4, 0, 0}},
      {"back to the start", {0, 0, 0}, {5, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Point3d centre = sentinel;
    double radius = -1;
    Matrix4d frame{};
    EXPECT_EQ(CircleThroughThreePoints3D(c.p1, c.p2, c.p3, &centre, &radius, &frame), -1) << c.name;
    EXPECT_EQ(centre.x, sentinel.x) << c.name;
    EXPECT_EQ(radius, -1) << c.name;
  }
}

TEST(PointOnCircleInFrameTest, OnlyPointsInThePlaneAtTheRadiusWithinTheToleranceLieOnIt) {
  const KnownCircle& c = kCircles[3];
  Point3d centre;
  double radius = 0;
  Matrix4d frame;
  ASSERT_EQ(CircleThroughThreePoints3D(At(c, 0), At(c, 1), At(c, 2), &centre, &radius, &frame), 0);
  const Point3d normal = Cross(c.u, c.v);
  const Point3d onCircle = At(c, 2.5);
  const Point3d outward = Scale(Sub(onCircle, centre), 1 / radius);
  struct Case {
    const char* name;
    Point3d point;
    int on;
  };
  const Case cases[] = {
      {"on the circle", onCircle, 1},
      {"0.001 outside", Add(onCircle, Scale(outward, 0.0009)), 1},
      {"0.002 outside", Add(onCircle, Scale(outward, 0.002)), 0},
      {"0.002 inside", Add(onCircle, Scale(outward, -0.002)), 0},
      {"0.0009 off the plane", Add(onCircle, Scale(normal, 0.0009)), 1},
      {"0.002 off the plane", Add(onCircle, Scale(normal, 0.002)), 0},
      {"the centre", centre, 0},
  };
  double reference = 0;
  (void)PointOnCircleInFrame(onCircle, centre, radius, frame, &reference);  // the angle of the point itself
  for (const Case& k : cases) {
    double angle = 99;
    EXPECT_EQ(PointOnCircleInFrame(k.point, centre, radius, frame, &angle), k.on) << k.name;
    // The angle is given either way; moving along the radius or the
    // normal keeps it.
    if (k.point.x != centre.x) {
      EXPECT_NEAR(angle, reference, 1e-6) << k.name;
    }
  }
}

}  // namespace
