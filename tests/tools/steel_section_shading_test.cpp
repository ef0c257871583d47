// Steel members as the 3D view shows them: the shading converters' triangles
// of a built member fill the member's outer box.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "convert/steel_sections.h"
#include "document/database.h"
#include "handover/figure_props.h"
#include "render3d/shading_dispatch.h"
#include "render3d/shading_model.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"

namespace {

struct Vec {
  double x, y, z;
};

// The member runs 1000 along +X from (100, 200, 300); the side point lies
// towards +Y.
const FPointArray kThreePoints = {FPoint(100, 200, 300), FPoint(1100, 200, 300), FPoint(100, 250, 300)};

class SteelSectionTest : public converttest::PartOwningFixture {};

// The 3D view's shading data of the member fills the member's outer box:
// x 100..1100 along it, y 200..400 (u 0..200), z 200..300 (w 0..100). The
// cylinder of diameter 114.3 along Z at the origin fills its square.
TEST_F(SteelSectionTest, ShadingDataFillsTheMembersOuterBox) {
  struct Case {
    const char* code;
    double values[4];
    FPointArray points;
    Vec low, high;
  } cases[] = {
      {kSteelHCode, {200, 100, 550, 800}, kThreePoints, {100, 200, 200}, {1100, 400, 300}},
      {kSteelRoundCode,
       {1143, 0, 0, 0},
       {FPoint(0, 0, 0), FPoint(0, 0, 2500)},
       {-57.15, -57.15, 0},
       {57.15, 57.15, 2500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Index* e = NewPart();
    e->classNo = kClassPart;
    e->layer = 1;
    ASSERT_EQ(BuildSteelSection(c.code, c.values, c.points, e), 1);
    RenderEntity render;
    ASSERT_EQ(ConvertEntityPrimitives(db_, &render, e), 1);
    ASSERT_NE(render.meshes, nullptr);
    Vec low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
    for (const RenderMesh* m = render.meshes; m != nullptr; m = m->next) {
      EXPECT_GT(m->triangleCount, 0);
      for (size_t i = 0; i + 5 < m->vertices.size(); i += 6) {
        const Vec p{m->vertices[i], m->vertices[i + 1], -m->vertices[i + 2]};
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
      }
    }
    // Floats: a few thousandths; the circle is tessellated, so its square
    // is reached within a tenth of a percent at the axes.
    const double tol = 0.1;
    EXPECT_NEAR(low.x, c.low.x, tol);
    EXPECT_NEAR(low.y, c.low.y, tol);
    EXPECT_NEAR(low.z, c.low.z, tol);
    EXPECT_NEAR(high.x, c.high.x, tol);
    EXPECT_NEAR(high.y, c.high.y, tol);
    EXPECT_NEAR(high.z, c.high.z, tol);
  }
}

}  // namespace
