// The pieces that a frame draws from their stand-ins change the picture
// only a little: a seeded scene of pipes, drawn without a window (EGL) with
// and without stand-ins, differs in few pixels when seen whole, and a pipe
// close to the eye is drawn exactly as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/render_picture.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/egl_context.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd_d3d.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/app/source_tables_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kStandInPictureWidth = 320;
constexpr int kStandInPictureHeight = 240;

void AddStandInPicturePipe(double x, double y, double z, double dx, double dy, double length, double radius,
                           int colour) {
  Index* e = AllocEntity();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(SetEntityMode(e, 1, 1), 0);
  e->layer = 1;
  e->classNo = static_cast<uint16_t>(kClassDuct);
  SCircle2 pipe{};
  pipe.head.col = static_cast<uint16_t>(colour);
  for (int end = 0; end < 2; ++end) {
    SCircle& s = pipe.s[end];
    s.o[0] = x + dx * length * end, s.o[1] = y + dy * length * end, s.o[2] = z;
    s.x[2] = 1;
    s.z[0] = dx, s.z[1] = dy;
    s.r[0] = s.r[1] = radius;
  }
  EXPECT_EQ(AddSubrecords(e, kKindScircle2, {&pipe}), 0);
  EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
}

// 3000 pipes of 100 and 150 mm over 80 m x 80 m x 2 m, 0.5 to 4 m long,
// along x or y, the same in every run; and one pipe of 300 mm along x at
// (40 m, 40 m, 1 m), 4 m long.
void AddStandInPictureScene(CNARODoc& document) {
  document.MakeCurrent();
  std::mt19937 random(1061u);
  std::uniform_real_distribution<double> place(0, 80000);
  std::uniform_real_distribution<double> length(500, 4000);
  for (int i = 0; i < 3000; ++i) {
    const double x = place(random), y = place(random), z = place(random) / 40, l = length(random);
    const double dx = i % 2 == 0 ? 1 : 0;
    AddStandInPicturePipe(x, y, z, dx, 1 - dx, l, 50 + 25 * (i % 2), 1 + i % 7);
    if (::testing::Test::HasFatalFailure()) break;
  }
  AddStandInPicturePipe(40000, 40000, 1000, 1, 0, 4000, 150, 2);
  document.ReleaseCurrent(true, false);
}

class RenderStandInPictureTest : public ScenePictureTest {};

struct StandInPictureCase {
  std::string what;
  bool close;  // the camera 2 m in front of the large pipe
};

TEST_F(RenderStandInPictureTest, StandInsChangeFewPixelsAndNoneOfANearPipe) {
  CRenderWndD3D* window = ShowScene(AddStandInPictureScene, kStandInPictureWidth, kStandInPictureHeight);
  if (!window) return;
  OffscreenRenderView& view = *view_;
  RenderProperty& property = *window->Property();
  const RenderViewProperty first = property.View();

  for (const StandInPictureCase& c : {StandInPictureCase{"the first view of the whole scene", false},
                                      StandInPictureCase{"close in front of the large pipe", true}}) {
    SCOPED_TRACE(c.what);
    RenderViewProperty& camera = property.View();
    camera = first;
    if (c.close) {
      // 2 m south of the large pipe's middle at its height, looking north
      // (render z is the negated model z).
      camera.eye[0] = 42000;
      camera.eye[1] = 38000;
      camera.eye[2] = -1000;
      camera.direction = 0;
      camera.elevation = 0;
    }
    window->SetLevelOfDetail(false);
    ASSERT_TRUE(view.Render());
    std::vector<uint8_t> full, coarse;
    int width = 0, height = 0;
    ASSERT_TRUE(view.ReadPicture(&full, &width, &height));
    window->SetLevelOfDetail(true);
    ASSERT_TRUE(view.Render());
    const int64_t standIns = window->LastMeshFrameCounts().standIns;
    ASSERT_TRUE(view.ReadPicture(&coarse, &width, &height));
    window->SetLevelOfDetail(false);
    ASSERT_EQ(full.size(), coarse.size());
    ASSERT_EQ(full.size(), static_cast<size_t>(4) * kStandInPictureWidth * kStandInPictureHeight);

    // Pixels that differ by more than a shade (in any of red, green, blue),
    // over all and in the middle of the view.
    int differing = 0, middleDiffering = 0, modelPixels = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const size_t at = (static_cast<size_t>(y) * width + x) * 4;
        int difference = 0;
        for (int k = 0; k < 3; ++k) difference = std::max(difference, std::abs(full[at + k] - coarse[at + k]));
        if (difference > 16) {
          ++differing;
          if (std::abs(x - width / 2) < 40 && std::abs(y - height / 2) < 20) ++middleDiffering;
        }
        // The sky and the ground change smoothly along a row: pixels
        // unlike both their neighbours are the model's.
        if (x > 0 && x + 1 < width && full[at] != full[at - 4] && full[at] != full[at + 4]) ++modelPixels;
      }
    }
    EXPECT_GT(modelPixels, 200);
    if (c.close) {
      // The large pipe fills the middle of the view and is drawn as it is.
      EXPECT_EQ(middleDiffering, 0);
    } else {
      EXPECT_GT(standIns, 100);
    }
    // At most one pixel in 200 (the whole view measured about one in 500).
    EXPECT_LE(differing, kStandInPictureWidth * kStandInPictureHeight / 200);
  }
}

}  // namespace
