// The pieces of an electrical equipment component: the part-list key of a
// code, the local frame of the equipment's points, its body (box or
// cylinder, placed on the insertion point by kind) and its box part head.
#include "convert_arch_elec/electric_components.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "document/database.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert_arch_elec/face_test_support.h"
#include "tests/tools/mesh_oracle.h"

namespace {

using facetest::At;
using facetest::ExpectPoint;

constexpr double kPi = 3.14159265358979323846;

// The local points of an equipment drawn along the plan axes: X, Y, up.
FPointArray AxisPoints() { return {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {0, 0, 128}}; }

// The body tests pass the axis points a second time as the builder's own argument, so the
// attribute and the local points agree on an unturned equipment at the origin.
ElecEquipmentAttribute Equipment(int kind, int shape, int width, int depth, int height) {
  ElecEquipmentAttribute e;
  e.equipmentKind = kind;
  e.shape = shape;
  e.width = width;
  e.depth = depth;
  e.height = height;
  e.points = AxisPoints();
  return e;
}

// The tests build into chain_, which comes from the base fixture; db_ is needed only where a body
// is turned into a mesh to measure it.
class ElecComponentTest : public facetest::MemberStoreTest {
 protected:
  Database db_;
};

// The second byte is replaced, not removed, so the length stays the same: "XY9" becomes "X09".
// With two bytes, as in "AB", nothing changes, and a code that already has a 0 there comes back as
// it was.
TEST(ElecLookupCodeTest, SecondByteBecomesZeroFromThreeBytesOn) {
  const struct {
    const char* code;
    const char* lookup;
  } cases[] = {{"A1234", "A0234"}, {"A0234", "A0234"}, {"AB", "AB"}, {"", ""}, {"XY9", "X09"}};
  for (const auto& c : cases) EXPECT_EQ(ElecLookupCode(c.code), c.lookup) << c.code;
}

// Each point's direction from the insertion point is kept and its distance is replaced by 128, so
// the distances 5, 7, 1 and 3 used here must leave no trace in the local points.
TEST_F(ElecComponentTest, FrameTurnsTheEquipmentOntoThePlanAxesAtLength128) {
  // An equipment turned 90 degrees in plan, its points at different
  // distances from the insertion point.
  const FPoint p0(1000, 2000, 300);
  // Drawing +Y plays the local X axis and drawing -X the local Y axis. The fifth point lies in the
  // same direction as the second but at distance 3 instead of 5, so both must give the same local
  // point.
  const FPointArray points = {p0, p0 + FPoint(0, 5, 0), p0 + FPoint(-7, 0, 0), p0 + FPoint(0, 0, 1),
                              p0 + FPoint(0, 3, 0)};
  FPointArray local;
  Matrix4d toWorld;
  ASSERT_TRUE(MakeElecComponentFrame(points, &local, &toWorld));
  ASSERT_EQ(local.size(), 5u);
  ExpectPoint(facetest::ToP(local[0]), {0, 0, 0});
  ExpectPoint(facetest::ToP(local[1]), {128, 0, 0});
  ExpectPoint(facetest::ToP(local[2]), {0, 128, 0});
  ExpectPoint(facetest::ToP(local[3]), {0, 0, 128});
  ExpectPoint(facetest::ToP(local[4]), {128, 0, 0});
  // Back to the drawing's directions.
  Point3d x;
  // The matrix only turns. If it also carried the insertion point, this result would be (1000,
  // 2001, 300) instead of (0, 1, 0), so a caller has to add that point separately.
  TransformPoint(Point3d{1, 0, 0}, toWorld, &x);
  ExpectPoint(x, {0, 1, 0});
}

TEST_F(ElecComponentTest, FrameRefusesTooFewPointsAndAPointOnTheInsertionPoint) {
  FPointArray local;
  Matrix4d toWorld;
  // Three points are too few, although they are distinct and would each give a direction.
  EXPECT_FALSE(MakeElecComponentFrame({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, &local, &toWorld));
  // The last point equals the first, so its direction has length zero and can't be stretched to
  // 128. One such point makes the whole call fail, even though the first four are good.
  EXPECT_FALSE(MakeElecComponentFrame({{5, 5, 0}, {6, 5, 0}, {5, 6, 0}, {5, 5, 1}, {5, 5, 0}}, &local, &toWorld));
}

// One body case: the solid's kind, its first section's centre, its axis
// from the first to the second section, its sizes.
struct BodyCase {
  const char* what;
  int kind;
  int shape;
  int width, depth, height;
  // When set, the round opening's diameter and height take the place of the equipment's own sizes.
  bool opening;
  // Also picks the branch that reads the solid back, because each kind has its own record type.
  int32_t solidKind;
  Point3d firstCentre;
  Point3d axis;  // second centre less first centre
  // Width and depth for rectangles. For circles both are the radius, half of the given width.
  double size0, size1;
};

// Shape 1 gives rectangles and shape 2 circles, and a height below 1 gives a single flat section
// instead of two. The kind decides the place: a centred box of height 80 starts at z = -40, while
// the panel of depth 200 moves by 200 / 2 = 100 along Y and stands on z = 0.
TEST_F(ElecComponentTest, BodyShapeSizeAndPlaceFollowShapeKindAndOpening) {
  const BodyCase cases[] = {
      {"outlet of height 80 centred on its insertion point",
       4,
       1,
       70,
       40,
       80,
       false,
       kKindSrectangle2,
       {0, 0, -40},
       {0, 0, 80},
       70,
       40},
      {"fluorescent light centred", 1, 1, 1250, 300, 100, false, kKindSrectangle2, {0, 0, -50}, {0, 0, 100}, 1250, 300},
      {"panel of depth 200 with its back on the insertion point",
       5,
       1,
       800,
       200,
       1800,
       false,
       kKindSrectangle2,
       {0, 100, 0},
       {0, 0, 1800},
       800,
       200},
      {"downlight starts at its insertion point",
       2,
       2,
       150,
       150,
       120,
       false,
       kKindScircle2,
       {0, 0, 0},
       {0, 0, 120},
       75,
       75},
      {"downlight with an opening of 150 / 100: radius 75, length 100",
       2,
       2,
       400,
       400,
       300,
       true,
       kKindScircle2,
       {0, 0, 0},
       {0, 0, 100},
       75,
       75},
      {"flat rectangle below height 1", 3, 1, 70, 120, 0, false, kKindSrectangle, {0, 0, 0}, {0, 0, 0}, 70, 120},
      {"flat circle below height 1", 6, 2, 100, 100, 0, false, kKindScircle, {0, 0, 0}, {0, 0, 0}, 50, 50},
  };
  RoundBodyAttribute opening;
  opening.diameter = 150;
  opening.height = 100;
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from an empty chain, otherwise the check that the body has no successor
    // would meet the body of the case before. The pointer is cleared because the freed chain must
    // not be used again.
    FreeEntityChain(chain_);
    chain_ = nullptr;
    const ElecEquipmentAttribute e = Equipment(c.kind, c.shape, c.width, c.depth, c.height);
    ASSERT_EQ(BuildElecComponentBody(AxisPoints(), e, 7, 0, &chain_, c.opening ? &opening : nullptr), 1);
    ASSERT_NE(chain_, nullptr);
    EXPECT_EQ(chain_->next, nullptr);
    int32_t classNo = 0, layer = 0, mode = 0, modeNo = 0;
    EXPECT_EQ(GetEntityClass(chain_, &classNo), 0);
    EXPECT_EQ(classNo, kClassPart);
    EXPECT_EQ(GetEntityLayer(chain_, &layer), 0);
    // Only the low 16 bits are compared with the layer number that was passed in.
    EXPECT_EQ(layer & 0xffff, 7);
    EXPECT_EQ(GetEntityMode(chain_, &mode, &modeNo), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(modeNo, 1);
    EXPECT_EQ(CountSubrecords(chain_, c.solidKind), 1);
    if (c.solidKind == kKindSrectangle2) {
      SRectangle2 box{};
      ASSERT_EQ(GetSubrecord(chain_, kKindSrectangle2, 1, &box), 0);
      ExpectPoint(At(box.s[0].o), c.firstCentre);
      const Point3d second = At(box.s[1].o);
      // The second centre is taken relative to the first, so a wrong height and a wrong start show
      // up as separate failures.
      ExpectPoint({second.x - box.s[0].o[0], second.y - box.s[0].o[1], second.z - box.s[0].o[2]}, c.axis);
      ExpectPoint(At(box.s[0].x), {1, 0, 0});
      ExpectPoint(At(box.s[0].z), {0, 0, 1});
      EXPECT_EQ(box.s[0].r[0], c.size0);
      EXPECT_EQ(box.s[0].r[1], c.size1);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(box.l[i], 0);
    } else if (c.solidKind == kKindScircle2) {
      SCircle2 cylinder{};
      ASSERT_EQ(GetSubrecord(chain_, kKindScircle2, 1, &cylinder), 0);
      ExpectPoint(At(cylinder.s[0].o), c.firstCentre);
      const Point3d second = At(cylinder.s[1].o);
      ExpectPoint({second.x - cylinder.s[0].o[0], second.y - cylinder.s[0].o[1], second.z - cylinder.s[0].o[2]},
                  c.axis);
      EXPECT_EQ(cylinder.s[0].r[0], c.size0);
      // The radius is read from the second section here and from the first above, so an end of a
      // different size doesn't go unnoticed.
      EXPECT_EQ(cylinder.s[1].r[1], c.size1);
      EXPECT_EQ(cylinder.l, 1);
    } else {
      SCircle flat{};
      // The flat rectangle and the flat circle are both read into an SCircle, which relies on the
      // two kinds sharing that layout.
      ASSERT_EQ(GetSubrecord(chain_, c.solidKind, 1, &flat), 0);
      ExpectPoint(At(flat.o), c.firstCentre);
      ExpectPoint(At(flat.z), {0, 0, 1});
      EXPECT_EQ(flat.r[0], c.size0);
      EXPECT_EQ(flat.r[1], c.size1);
    }
  }
}

// The sizes alone would not show a missing or turned face, so the mesh must be closed and enclose
// the calculated volume. The cylinder's equipment is 400 wide and 300 high, but its volume comes
// from the opening: pi * 75 * 75 * 100, about 1767146.
TEST_F(ElecComponentTest, BoxAndCylinderBodiesAreClosedWithTheirAnalyticVolume) {
  RoundBodyAttribute opening;
  opening.diameter = 150;
  opening.height = 100;
  const struct {
    ElecEquipmentAttribute e;
    const RoundBodyAttribute* opening;
    double volume;
    double tolerance;  // the cylinder is shown as a polygon prism
  } cases[] = {
      {Equipment(1, 1, 1250, 300, 100), nullptr, 1250.0 * 300.0 * 100.0, 1e-6},
      {Equipment(2, 2, 400, 400, 300), &opening, kPi * 75.0 * 75.0 * 100.0, 0.02},
  };
  for (const auto& c : cases) {
    FreeEntityChain(chain_);
    chain_ = nullptr;
    ASSERT_EQ(BuildElecComponentBody(AxisPoints(), c.e, 7, 0, &chain_, c.opening), 1);
    const meshoracle::SolidCheck check = meshoracle::CheckSolid(db_, chain_);
    EXPECT_TRUE(check.closed) << meshoracle::Describe(check);
    // EXPECT_NEAR takes an absolute bound, so the relative tolerance is multiplied by the volume:
    // 37500000 * 1e-6 allows the box an error of 37.5.
    EXPECT_NEAR(check.volume, c.volume, c.volume * c.tolerance) << meshoracle::Describe(check);
  }
}

TEST_F(ElecComponentTest, DebugColourMakesAColouredSurfaceAndOtherShapesNoBody) {
  const ElecEquipmentAttribute box = Equipment(4, 1, 70, 40, 80);
  // A colour other than 0 changes the entity's class from part to surface and adds a colour
  // subrecord with that number.
  ASSERT_EQ(BuildElecComponentBody(AxisPoints(), box, 7, 5, &chain_, nullptr), 1);
  int32_t classNo = 0, colour = 0;
  EXPECT_EQ(GetEntityClass(chain_, &classNo), 0);
  EXPECT_EQ(classNo, kClassSurface);
  EXPECT_EQ(GetSubrecord(chain_, kKindColor, 1, &colour), 0);
  EXPECT_EQ(colour, 5);

  // The chain still holds the coloured body, so the failing call below is tested against a head it
  // could damage.
  Index* before = chain_;
  // Shape 3 is neither the rectangle nor the circle, so the builder returns 0.
  const ElecEquipmentAttribute odd = Equipment(4, 3, 70, 40, 80);
  EXPECT_EQ(BuildElecComponentBody(AxisPoints(), odd, 7, 0, &chain_, nullptr), 0);
  EXPECT_EQ(chain_, before) << "nothing is kept";
}

TEST_F(ElecComponentTest, BoxHeadCarriesPointNameAndType) {
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named" : "without a name");
    FreeEntityChain(chain_);
    chain_ = nullptr;
    ElecEquipmentAttribute e = Equipment(4, 1, 70, 40, 80);
    e.name = named ? "OUTLET 2P" : "";
    // Starting from -1 shows that the call writes all three numbers, including the last one, which
    // is 0.
    int type[3] = {-1, -1, -1};
    ASSERT_EQ(CreateElecBoxHead(FPoint(1, 2, 3), e, 9, type, &chain_), 1);
    EXPECT_EQ(type[0], 430);
    EXPECT_EQ(type[1], 54);
    EXPECT_EQ(type[2], 0);
    int32_t classNo = 0, layer = 0;
    EXPECT_EQ(GetEntityClass(chain_, &classNo), 0);
    EXPECT_EQ(classNo, kClassPartHead);
    EXPECT_EQ(chain_->variant, 88);
    EXPECT_EQ(GetEntityLayer(chain_, &layer), 0);
    EXPECT_EQ(layer & 0xffff, 9);
    PPoint point{};
    ASSERT_EQ(GetSubrecord(chain_, kKindPpoint, 1, &point), 0);
    EXPECT_EQ(point.atr, 4);
    ExpectPoint(At(point.p), {1, 2, 3});
    TypeRecord record{};
    ASSERT_EQ(GetSubrecord(chain_, kKindType, 1, &record), 0);
    // The type handed back to the caller and the one stored in the head must be the same three
    // numbers.
    EXPECT_EQ(record.dat[0], 430);
    EXPECT_EQ(record.dat[1], 54);
    EXPECT_EQ(record.dat[2], 0);
    // An empty name leaves the subrecord out altogether; it doesn't store an empty text.
    EXPECT_EQ(CountSubrecords(chain_, kKindName), named ? 1 : 0);
  }
}

}  // namespace
