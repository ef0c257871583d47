// Placement matrices of standard parts (scales, uniform scale, mirrored and
// turned frames against analytic coordinates), port cones of equipment
// drawn with ports, and the flat-outline test of support bases.
#include <gtest/gtest.h>

#include <memory>

#include "convert/equipment_converter.h"
#include "convert/frame_math.h"
#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "convert/placement_frames.h"
#include "document/database.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"

namespace {

// Gives the four points a placement frame consists of: the origin, then the end point of each
// axis. The ends are absolute positions, so the axis vectors are passed in relative to p0 and p0
// is added here.
FPointArray SupportBasesFrame(FPoint p0, FPoint x, FPoint y, FPoint z) { return {p0, p0 + x, p0 + y, p0 + z}; }

Point3d Apply(const Matrix4d& m, Point3d p) {
  Point3d out;
  TransformPoint(p, m, &out);
  return out;
}

void SupportBasesExpectPoint(const Point3d& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-6);
  EXPECT_NEAR(p.y, y, 1e-6);
  EXPECT_NEAR(p.z, z, 1e-6);
}

TEST(SupportBasesPlacementMatrix, FramesPlaceThePartAnalytically) {
  struct Case {
    const char* name;
    FPoint x, y, z;  // unit axes
    bool mirrored;
  };
  // The mirrored flag follows the handedness of the axes: (x cross y) dot z is -1 in the two
  // mirrored rows and +1 in the others. "mirrored and turned" gives (0, 1, 0) cross (1, 0, 0) =
  // (0, 0, -1), against a Z axis of (0, 0, 1).
  const Case cases[] = {
      {"identity", FPoint(1, 0, 0), FPoint(0, 1, 0), FPoint(0, 0, 1), false},
      {"turned about Z", FPoint(0, 1, 0), FPoint(-1, 0, 0), FPoint(0, 0, 1), false},
      {"mirrored", FPoint(1, 0, 0), FPoint(0, -1, 0), FPoint(0, 0, 1), true},
      {"mirrored and turned", FPoint(0, 1, 0), FPoint(1, 0, 0), FPoint(0, 0, 1), true},
      {"standing up", FPoint(0, 0, 1), FPoint(0, 1, 0), FPoint(-1, 0, 0), false},
  };
  const FPoint p0(100, 200, 300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Per-axis scales 2, 1, 0.5.
    const FPointArray frame = SupportBasesFrame(p0, c.x * 256, c.y * 128, c.z * 64);
    Matrix4d m;
    Matrix4d s;
    // Starts as the opposite of the expected value, so a call that leaves the flag unwritten fails
    // the check below.
    bool mirrored = !c.mirrored;
    BuildPlacementMatrix(frame, false, &m, &s, &mirrored);
    EXPECT_EQ(mirrored, c.mirrored);
    // An axis 128 long means scale 1, so the lengths 256, 128 and 64 turn (1, 2, 3) into 2, 2 and
    // 1.5 along the frame's axes. Turned about Z this gives (98, 202, 301.5), for the identity
    // (102, 202, 301.5).
    const FPoint expected = p0 + c.x * 2 + c.y * 2 + c.z * 1.5;  // (1, 2, 3) scaled
    SupportBasesExpectPoint(Apply(m, Point3d{1, 2, 3}), expected.x, expected.y, expected.z);
    // The second matrix holds the scales alone, without turn, mirroring or shift, so its result is
    // the same for every frame.
    SupportBasesExpectPoint(Apply(s, Point3d{1, 2, 3}), 2, 2, 1.5);
  }
}

TEST(SupportBasesPlacementMatrix, UniformScaleLeavesOutANearUnitZ) {
  struct Case {
    double zLength;
    double expected;
  };
  // The uniform scale is the mean of the axis scales, and a Z scale close enough to 1 is left out
  // of it. 1.0005 is dropped, giving 1.5, while 1.002 counts and gives 4.002 / 3 = 1.334. The
  // limit must stay between these two.
  const Case cases[] = {
      {128 * 1.0005, (2.0 + 1.0) / 2},
      {128 * 1.002, (2.0 + 1.0 + 1.002) / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zLength);
    const FPointArray frame =
        SupportBasesFrame(FPoint(), FPoint(256, 0, 0), FPoint(0, 128, 0), FPoint(0, 0, c.zLength));
    Matrix4d m;
    bool mirrored = true;
    // With the second argument true one scale serves all three axes. The scale matrix is optional,
    // hence the null pointer here.
    BuildPlacementMatrix(frame, true, &m, nullptr, &mirrored);
    EXPECT_FALSE(mirrored);
    SupportBasesExpectPoint(Apply(m, Point3d{1, 1, 1}), c.expected, c.expected, c.expected);
  }
}

TEST(SupportBasesPlacementMatrix, ShortFrameGivesUnitScaleAtItsOrigin) {
  Matrix4d m;
  Matrix4d s;
  bool mirrored = true;
  // Two points are too few for a frame. The first is still used as the origin, the second has no
  // effect, and (1, 2, 3) is merely shifted by (5, 6, 7).
  BuildPlacementMatrix({FPoint(5, 6, 7), FPoint(5, 6, 100)}, true, &m, &s, &mirrored);
  EXPECT_FALSE(mirrored);
  SupportBasesExpectPoint(Apply(m, Point3d{1, 2, 3}), 6, 8, 10);
  SupportBasesExpectPoint(Apply(s, Point3d{1, 2, 3}), 1, 2, 3);
}

class SupportBasesTest : public converttest::ConverterFixture {};

// The points are the two ends of the opening followed by the tip. The test keeps ownership and
// hands the converter a raw pointer.
std::unique_ptr<OTPrimPolylineProperty> Port(const FPointArray& points) {
  auto p = std::make_unique<OTPrimPolylineProperty>();
  p->points = points;
  p->layer = 1;
  return p;
}

TEST_F(SupportBasesTest, PortConeRunsFromTheOpeningToTheTipOnTheFrame) {
  EquipmentAttribute a;
  const FPoint o(100, 200, 0);
  a.frame = SupportBasesFrame(o, FPoint(128, 0, 0), FPoint(0, 128, 0), FPoint(0, 0, 128));
  // Opening across (0, -10)..(0, 10), tip 20 along +X of the drawing.
  auto port = Port({FPoint(0, -10, 0), FPoint(0, 10, 0), FPoint(20, 0, 0)});
  Index* cone = converter_.Equipment().BuildPortCone(port.get(), 0, &a);
  ASSERT_NE(cone, nullptr);
  EXPECT_EQ(cone->classNo, kClassSurface);
  SCircle2 solid{};
  ASSERT_EQ(GetSubrecord(cone, kKindScircle2, 1, &solid), 0);
  // The frame's axis for the cone is unit(O - F1) = -X, so the tip lies
  // 20 units on the -X side of the origin.
  SupportBasesExpectPoint(PointFromArray(solid.s[0].o), 100, 200, 0);
  SupportBasesExpectPoint(PointFromArray(solid.s[1].o), 80, 200, 0);
  // Half of the opening, which is 20 across. The tip end gets the small radius 0.5, not zero.
  EXPECT_NEAR(solid.s[0].r[0], 10, 1e-9);
  EXPECT_NEAR(solid.s[0].r[1], 10, 1e-9);
  EXPECT_NEAR(solid.s[1].r[0], 0.5, 1e-9);
  EXPECT_EQ(solid.l, 1);
  // The cone is not linked into a chain, so the test has to free it.
  FreeEntity(cone);
}

TEST_F(SupportBasesTest, NoConeForConnectedOrMisshapenPorts) {
  EquipmentAttribute a;
  a.frame = SupportBasesFrame(FPoint(), FPoint(128, 0, 0), FPoint(0, 128, 0), FPoint(0, 0, 128));
  // A port must have exactly the three points; the fourth alone rules this one out.
  auto four = Port({FPoint(0, -10, 0), FPoint(0, 10, 0), FPoint(20, 0, 0), FPoint(30, 0, 0)});
  EXPECT_EQ(converter_.Equipment().BuildPortCone(four.get(), 0, &a), nullptr);
  auto connected = Port({FPoint(0, -10, 0), FPoint(0, 10, 0), FPoint(20, 0, 0)});
  // The value is 0 and there is still no cone, so a connection number of 0 must not be read as
  // "not connected".
  connected->fields.AddInt("connection", 0);
  EXPECT_EQ(converter_.Equipment().BuildPortCone(connected.get(), 0, &a), nullptr);
  EXPECT_EQ(converter_.Equipment().BuildPortCone(nullptr, 0, &a), nullptr);
}

// The figures of both tests below differ only in the code and the points; each also carries the
// same drawn line.
std::unique_ptr<OTEntityProperty> BaseFigure(const char* code, const FPointArray& points) {
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = 8193;
  figure->category = 2;
  figure->elementNumber = 77;
  auto attribute = std::make_unique<OTAttributeProperty>(kConveyancePartAttributeKind);
  attribute->fields.AddText("code", code);
  attribute->fields.AddPoints("points", points);
  figure->attributes.push_back(std::move(attribute));
  auto line = std::make_unique<OTPrimLineProperty>();
  line->start = FPoint(0, 0, 0);
  line->end = FPoint(100, 0, 0);
  line->layer = 1;
  figure->primitives.push_back(std::move(line));
  return figure;
}

TEST_F(SupportBasesTest, OutlineThatIsNotFlatBuildsNothing) {
  // Points 3.. are relative to the second point: d = p1 - p2 is added.
  auto figure = BaseFigure("DSNTBASEO0", {FPoint(0, 0, 0), FPoint(0, 0, 0), FPoint(0, 0, 0), FPoint(100, 0, 0),
                                          FPoint(100, 100, 5), FPoint(0, 100, 0)});
  // The first two points coincide, so d is zero and the corners are taken as given. Only the
  // corner at z = 5 leaves the plane, which is enough to refuse the outline.
  EXPECT_EQ(converter_.Equipment().ConvertSupportBase(figure.get()), 0);
  EXPECT_EQ(converter_.Context().m_resultChain, nullptr);
  EXPECT_FALSE(converter_.Context().m_hasSupportBases);
}

TEST_F(SupportBasesTest, OnlyBasesAndMountsAreRecorded) {
  // Here d is (10, 10, 0), so the corner (100, 0, 0) becomes (110, 10, 0). All heights stay 0 and
  // the outline passes as flat.
  const FPointArray flat = {FPoint(10, 10, 0), FPoint(0, 0, 0),     FPoint(0, 0, 0),
                            FPoint(100, 0, 0), FPoint(100, 100, 0), FPoint(0, 100, 0)};
  auto space = BaseFigure("DSNTMSPACE", flat);
  // This figure has to be converted before the base: both share one context, and a flag or layer
  // recorded by the base would hide a wrong record made here.
  converter_.Equipment().ConvertSupportBase(space.get());
  EXPECT_FALSE(converter_.Context().m_hasSupportBases);
  EXPECT_TRUE(converter_.Context().m_baseLayers.empty());
  ASSERT_NE(converter_.Context().m_resultChain, nullptr);
  // Without a solid the outline stays, in its own mode number.
  EntityId id = 0;
  ASSERT_EQ(GetEntityId(converter_.Context().m_resultChain, &id), 0);
  EXPECT_EQ(GetIdModeNo(id), 6);

  auto base = BaseFigure("DSNTBASEO0", flat);
  converter_.Equipment().ConvertSupportBase(base.get());
  EXPECT_TRUE(converter_.Context().m_hasSupportBases);
  EXPECT_EQ(converter_.Context().m_baseLayers.size(), 1u);
}

}  // namespace
