// The frames that leave out the mesh pieces which cannot show draw the
// same picture as the frames that draw every piece: a seeded scene of
// pipes and ducts, drawn without a window (EGL) from several cameras, with
// and without a clip plane and in wireframe, is compared pixel by pixel
// with the picture of the same frame drawn whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/render_picture.h"
#include "document/database.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/egl_context.h"
#include "render3d/gpu_records.h"
#include "render3d/render_cull.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading_model.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/app/source_tables_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kCullPictureWidth = 320;
constexpr int kCullPictureHeight = 240;

// 1500 entities over 40 m x 40 m x 2 m: pipes of 50 to 150 mm and ducts of
// 400 x 250 mm, 0.5 to 4 m long, along x or y; the same in every run.
void AddCullPictureScene(CNARODoc& document) {
  document.MakeCurrent();
  std::mt19937 random(61u);
  std::uniform_real_distribution<double> place(0, 40000);
  std::uniform_real_distribution<double> length(500, 4000);
  for (int i = 0; i < 1500; ++i) {
    Index* e = AllocEntity();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(SetEntityMode(e, 1, 1), 0);
    e->layer = static_cast<uint16_t>(1 + i % 5);
    e->classNo = static_cast<uint16_t>(kClassDuct);
    const double x = place(random), y = place(random), z = place(random) / 20, l = length(random);
    const double dx = i % 2 == 0 ? 1 : 0, dy = 1 - dx;
    if (i % 3 != 2) {
      SCircle2 pipe{};
      pipe.head.col = static_cast<uint16_t>(1 + i % 7);
      for (int end = 0; end < 2; ++end) {
        SCircle& s = pipe.s[end];
        s.o[0] = x + dx * l * end, s.o[1] = y + dy * l * end, s.o[2] = z;
        s.x[2] = 1;
        s.z[0] = dx, s.z[1] = dy;
        s.r[0] = s.r[1] = 25 + 25 * (i % 3);
      }
      EXPECT_EQ(AddSubrecords(e, kKindScircle2, {&pipe}), 0);
    } else {
      SRectangle2 duct{};
      duct.col = static_cast<uint16_t>(1 + i % 5);
      for (int end = 0; end < 2; ++end) {
        SRectangle& s = duct.s[end];
        s.o[0] = x + dx * l * end, s.o[1] = y + dy * l * end, s.o[2] = z;
        s.x[2] = 1;
        s.z[0] = dx, s.z[1] = dy;
        s.r[0] = 400;
        s.r[1] = 250;
      }
      EXPECT_EQ(AddSubrecords(e, kKindSrectangle2, {&duct}), 0);
    }
    EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
  }
  document.ReleaseCurrent(true, false);
}

struct CullPictureCase {
  std::string what;
  bool close;      // the camera inside the scene instead of the first view
  bool clip;       // a clip plane through the middle of the scene
  bool wire;       // wireframe display
  bool alongX;     // the close camera looks along +x instead of +y
  bool leavesOut;  // the frame has pieces to leave out
};

// How many triangles of the drawing's mesh groups the frame's view leaves
// out.
int HiddenTriangles(CRenderWndD3D& window, CNARODoc& document, bool filled) {
  ShadingModel* model = FindModel(document.GetDatabase());
  if (!model) return 0;
  const RenderCullView view =
      MakeRenderCullView(window.ViewMatrix(), window.ProjectionMatrix(), kCullPictureWidth, kCullPictureHeight, filled,
                         window.ClipMask() != 0 ? window.ClipPlaneList() : std::vector<std::array<float, 4>>{});
  int hidden = 0;
  for (const auto& [manager, ranges] : ManagersOf(*model).meshRanges) {
    std::vector<DrawMeshMang> runs;
    CullMeshRanges(view, *manager, ranges, !filled, 0, &runs);
    int32_t total = 0, kept = 0;
    for (const DrawMeshMang& r : ranges) total += r.triangleCount;
    for (const DrawMeshMang& r : runs) kept += r.triangleCount;
    hidden += total - kept;
  }
  return hidden;
}

class RenderCullPictureTest : public ScenePictureTest {};

TEST_F(RenderCullPictureTest, LeavingOutWhatCannotShowKeepsThePicture) {
  CRenderWndD3D* window = ShowScene(AddCullPictureScene, kCullPictureWidth, kCullPictureHeight);
  if (!window) return;
  OffscreenRenderView& view = *view_;
  // Leaving out is compared here pixel for pixel; the stand-ins of small
  // pieces change pixels and have their own picture test.
  window->SetLevelOfDetail(false);
  RenderProperty& property = *window->Property();
  const RenderViewProperty first = property.View();

  const std::vector<CullPictureCase> cases = {
      {"the first view of the whole scene", false, false, false, false, true},
      {"inside the scene, looking along +y", true, false, false, false, true},
      {"inside the scene, looking along +x", true, false, false, true, true},
      {"the whole scene cut by a plane", false, true, false, false, true},
      {"inside the scene, cut by a plane", true, true, false, false, true},
      // Lines are left out only outside the view: here every piece draws.
      {"the whole scene in wireframe", false, false, true, false, false},
      {"inside the scene in wireframe", true, false, true, false, true},
  };
  for (const CullPictureCase& c : cases) {
    SCOPED_TRACE(c.what);
    RenderViewProperty& camera = property.View();
    camera = first;
    if (c.close) {
      // 1 m above the scene's middle height, at its south-west quarter,
      // looking slightly down (render z is the negated model z).
      camera.eye[0] = 10000;
      camera.eye[1] = 10000;
      camera.eye[2] = -2000;
      camera.direction = c.alongX ? 1.5707963f : 0.0f;
      camera.elevation = -0.2f;
    }
    property.fillMode = c.wire ? 0 : 1;
    if (c.clip) {
      RenderClipPlaneRecord plane;
      plane.point[0] = 20000;
      plane.point[1] = 20000;
      plane.normal[0] = 1;
      window->SetClipPlanes(&plane, 1);
    } else {
      window->SetClipPlanes(nullptr, 0);
    }

    window->SetViewCulling(false);
    ASSERT_TRUE(view.Render());
    std::vector<uint8_t> whole, culled;
    int width = 0, height = 0;
    ASSERT_TRUE(view.ReadPicture(&whole, &width, &height));
    window->SetViewCulling(true);
    ASSERT_TRUE(view.Render());
    ASSERT_TRUE(view.ReadPicture(&culled, &width, &height));
    ASSERT_EQ(whole.size(), culled.size());
    ASSERT_EQ(whole.size(), static_cast<size_t>(4) * kCullPictureWidth * kCullPictureHeight);

    // The frame left something out (or had nothing to leave out), and
    // still drew the model.
    if (c.leavesOut) {
      EXPECT_GT(HiddenTriangles(*window, *document_, !c.wire), 0);
    } else {
      EXPECT_EQ(HiddenTriangles(*window, *document_, !c.wire), 0);
    }
    int modelPixels = 0, differing = 0, largest = 0;
    for (size_t i = 0; i < whole.size(); i += 4) {
      int difference = 0;
      for (int k = 0; k < 3; ++k) difference = std::max(difference, std::abs(whole[i + k] - culled[i + k]));
      largest = std::max(largest, difference);
      if (difference != 0) ++differing;
    }
    // The model shows: the sky and the ground change smoothly along a row,
    // so pixels unlike both their neighbours are the model's.
    for (int y = 0; y < height; ++y) {
      for (int x = 1; x + 1 < width; ++x) {
        const size_t at = (static_cast<size_t>(y) * width + x) * 4;
        if (whole[at] != whole[at - 4] && whole[at] != whole[at + 4]) ++modelPixels;
      }
    }
    EXPECT_GT(modelPixels, 50);
    EXPECT_LE(largest, 1);
    EXPECT_EQ(differing, 0);
  }
  window->SetClipPlanes(nullptr, 0);
  property.fillMode = 1;
}

}  // namespace
