/*
 * Checks how flags, colour, line type and line width are read from the head of a primitive record,
 * and when a request for a part's faces is refused. The style tests pass a kind number and an
 * untyped pointer to GetPrimitiveStyle, first with one raw block for all accepted kinds, then with
 * real structs, so the byte offsets assumed by the block are also held against actual layouts.
 * Failing calls start from preset outputs to show that nothing is written. The part test sets a
 * shape source that outlives the call, so it resets the layer at its start and end.
 */
#include "entitygeom/primitive_style.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entitygeom/layer_reset.h"
#include "store/primitives.h"
#include "tests/entitygeom/no_part_shape.h"

namespace {

// A block big enough for every primitive layout, with the common head
// filled in: flag byte 0x85, colour 0x1234, line type 0x56, line width 0x78.
struct PrimitiveStyleBlock {
  // Zeroed and aligned to 8 so that the same bytes can be read through any primitive's layout,
  // including those with doubles.
  alignas(8) unsigned char bytes[1024] = {};
  PrimitiveStyleBlock() {
    bytes[0] = 0x85;
    const uint16_t col = 0x1234;
    // The line type is the low byte and the width the high byte: 0x7856 gives type 0x56 and width
    // 0x78.
    const uint16_t sty = 0x7856;
    std::memcpy(bytes + 2, &col, 2);
    std::memcpy(bytes + 4, &sty, 2);
  }
};

TEST(PrimitiveStyleTest, EveryPrimitiveKindGivesItsHead) {
  std::vector<int32_t> kinds = {122, 123, 124, 125, 126, 131, 132, 135, 138, 157, 160, 161, 162, 163, 164, 184};
  for (int32_t k = 140; k <= 154; ++k) kinds.push_back(k);
  const PrimitiveStyleBlock block;
  for (int32_t kind : kinds) {
    // No expected value is -1, so an output the call leaves unwritten shows up as a failure.
    int flags = -1, color = -1, type = -1, width = -1;
    ASSERT_EQ(GetPrimitiveStyle(kind, block.bytes, &flags, &color, &type, &width), 0) << kind;
    EXPECT_EQ(flags, 0x85) << kind;
    EXPECT_EQ(color, 0x1234) << kind;
    EXPECT_EQ(type, 0x56) << kind;
    EXPECT_EQ(width, 0x78) << kind;
    EXPECT_TRUE(IsStyledPrimitiveKind(kind)) << kind;
  }
}

TEST(PrimitiveStyleTest, ReadsTheFieldsOfRealLayouts) {
  PLine line{};
  line.atr = 1;
  line.col = 280;
  // The shift binds before the or: 3 * 256 + 12 = 780, which splits back into width 3 and type 12.
  line.sty = 3 << 8 | 12;
  int flags = 0, color = 0, type = 0, width = 0;
  ASSERT_EQ(GetPrimitiveStyle(123, &line, &flags, &color, &type, &width), 0);
  EXPECT_EQ(flags, 1);
  EXPECT_EQ(color, 280);
  EXPECT_EQ(type, 12);
  EXPECT_EQ(width, 3);

  Brep brep{};
  brep.col = 65535;
  ASSERT_EQ(GetPrimitiveStyle(184, &brep, &flags, &color, &type, &width), 0);
  EXPECT_EQ(color, 65535);  // zero-extended, never negative
}

TEST(PrimitiveStyleTest, OtherKindsAndMissingDataFailWithoutTouchingTheOutputs) {
  const PrimitiveStyleBlock block;
  struct Case {
    int32_t kind;
    const void* data;
    DbStatus status;
  };
  // Most of these kinds sit right beside accepted ones, such as 121 and 127 around 122 to 126, so
  // a range check that is off by one is caught.
  const Case cases[] = {
      {133, block.bytes, kStPrimitiveStyleNotPrimitive},  // pspline
      {121, block.bytes, kStPrimitiveStyleNotPrimitive},
      {127, block.bytes, kStPrimitiveStyleNotPrimitive},
      {134, block.bytes, kStPrimitiveStyleNotPrimitive},
      {136, block.bytes, kStPrimitiveStyleNotPrimitive},
      {137, block.bytes, kStPrimitiveStyleNotPrimitive},
      {139, block.bytes, kStPrimitiveStyleNotPrimitive},
      {155, block.bytes, kStPrimitiveStyleNotPrimitive},
      {156, block.bytes, kStPrimitiveStyleNotPrimitive},
      {158, block.bytes, kStPrimitiveStyleNotPrimitive},
      {159, block.bytes, kStPrimitiveStyleNotPrimitive},
      {165, block.bytes, kStPrimitiveStyleNotPrimitive},
      {183, block.bytes, kStPrimitiveStyleNotPrimitive},
      {185, block.bytes, kStPrimitiveStyleNotPrimitive},
      {0, block.bytes, kStPrimitiveStyleNotPrimitive},
      {-1, block.bytes, kStPrimitiveStyleNotPrimitive},
      // Null data is checked before the kind.
      {123, nullptr, kStPrimitiveStyleNoData},
      {133, nullptr, kStPrimitiveStyleNoData},
  };
  for (const Case& c : cases) {
    int flags = -7, color = -7, type = -7, width = -7;
    EXPECT_EQ(GetPrimitiveStyle(c.kind, c.data, &flags, &color, &type, &width), c.status) << c.kind;
    EXPECT_EQ(flags, -7);
    EXPECT_EQ(color, -7);
    EXPECT_EQ(type, -7);
    EXPECT_EQ(width, -7);
  }
  EXPECT_EQ(static_cast<uint32_t>(kStPrimitiveStyleNoData), 0xd1304100u);
  EXPECT_EQ(static_cast<uint32_t>(kStPrimitiveStyleNotPrimitive), 0xd1304200u);
}

TEST(PrimitiveStyleTest, PartFacesNeedADrawingAndAKnownPart) {
  ResetEntitygeomLayer();
  Brep brep{};
  std::strcpy(brep.code, "%VALVE");
  // One point is already in the list, so the checks at the end notice both an append and a clear.
  std::vector<Point3d> triangles = {{1, 2, 3}};
  // No drawing, no record, no list: -1 and nothing appended.
  EXPECT_EQ(GetPartInstanceFaces(&brep, &triangles), -1);
  {
    // A part store in which no shape file names this part.
    SetPartShapeSource(NoPartShape);
    EXPECT_EQ(GetPartInstanceFaces(nullptr, &triangles), -1);
    EXPECT_EQ(GetPartInstanceFaces(&brep, nullptr), -1);
    EXPECT_EQ(GetPartInstanceFaces(&brep, &triangles), -1);
    SetPartShapeSource(nullptr);
  }
  ASSERT_EQ(triangles.size(), 1u);
  EXPECT_EQ(triangles[0].x, 1);
  ResetEntitygeomLayer();
}

}  // namespace
