// The saved-views panel's list (views kept from the camera and taken back,
// renamed, deleted, named) and where the panel and its slider go in the
// frame's client area.
#include "app/view_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/database.h"
#include "document/render_keyframes.h"
#include "platform/mode.h"
#include "render3d/keyframe_camera.h"
#include "render3d/render_property.h"

namespace {

RenderViewProperty ViewPanelTestCamera(float x, float y, float z, float direction, float elevation) {
  RenderViewProperty camera;
  camera.eye[0] = x;
  camera.eye[1] = y;
  camera.eye[2] = z;
  camera.direction = direction;
  camera.elevation = elevation;
  return camera;
}

TEST(SavedViewsTest, AKeptViewPutsTheCameraBackWhereItWas) {
  Database db;
  struct Case {
    float x, y, z, direction, elevation;
  };
  const Case cases[] = {
      {1200, -350, -1600, 0.0f, 0.0f},   // level, toward +y
      {0, 0, -9000, 1.5707964f, -0.5f},  // toward +x, looking down
      {-40, 75, 2500, -2.6f, 0.35f},     // behind, looking up
      {10, 20, -30, 3.1f, -1.2f},        // nearly straight down
  };
  for (const Case& c : cases) {
    const RenderViewProperty camera = ViewPanelTestCamera(c.x, c.y, c.z, c.direction, c.elevation);
    const int index = AddSavedView(db, camera, "v");
    RenderKeyframeData keyframe;
    ASSERT_TRUE(GetSavedView(db, index, &keyframe));
    RenderViewProperty back;
    ApplyKeyframe(keyframe, back);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(back.eye[i], camera.eye[i]) << c.direction;
    EXPECT_NEAR(back.direction, c.direction, 1e-5) << c.direction;
    EXPECT_NEAR(back.elevation, c.elevation, 1e-5) << c.direction;
  }
  EXPECT_EQ(SavedViewCount(db), 4);
}

TEST(SavedViewsTest, RenameAndDeleteChangeOnlyViewsOfTheList) {
  Database db;
  const RenderViewProperty camera = ViewPanelTestCamera(1, 2, 3, 0, 0);
  AddSavedView(db, camera, "entrance");
  AddSavedView(db, camera, "roof");
  AddSavedView(db, camera, "plant room");
  EXPECT_TRUE(RenameSavedView(db, 1, "roof north"));
  for (int index : {-1, 3}) {
    EXPECT_FALSE(RenameSavedView(db, index, "x")) << index;
    EXPECT_FALSE(DeleteSavedView(db, index)) << index;
    RenderKeyframeData keyframe;
    EXPECT_FALSE(GetSavedView(db, index, &keyframe)) << index;
    EXPECT_EQ(SavedViewName(db, index), "") << index;
  }
  EXPECT_TRUE(DeleteSavedView(db, 0));
  ASSERT_EQ(SavedViewCount(db), 2);
  EXPECT_EQ(SavedViewName(db, 0), "roof north");
  EXPECT_EQ(SavedViewName(db, 1), "plant room");
  // The stored views are the drawing's saved views, not its key frames.
  EXPECT_EQ(StoredKeyframeCount(&db), 0);
}

TEST(SavedViewsTest, ANewViewTakesTheFirstFreeNumber) {
  SetEngMode(true);
  Database db;
  const RenderViewProperty camera;
  EXPECT_EQ(NextSavedViewName(db), "View 1");
  AddSavedView(db, camera, NextSavedViewName(db));
  AddSavedView(db, camera, NextSavedViewName(db));
  AddSavedView(db, camera, NextSavedViewName(db));
  EXPECT_EQ(SavedViewName(db, 2), "View 3");
  // A deleted name is given again; a renamed one frees its number.
  ASSERT_TRUE(DeleteSavedView(db, 1));
  EXPECT_EQ(NextSavedViewName(db), "View 2");
  ASSERT_TRUE(RenameSavedView(db, 0, "lobby"));
  EXPECT_EQ(NextSavedViewName(db), "View 1");
  SetEngMode(false);
}

TEST(SavedViewsTest, TheTourGoesThroughTheViewsInTheListsOrder) {
  Database db;
  RenderProperty property;
  property.animationKind = 0;
  AddSavedView(db, ViewPanelTestCamera(100, 0, -1600, 0, 0), "a");
  // One view is no tour: nothing is set.
  EXPECT_FALSE(PrepareSavedViewsTour(db, property));
  EXPECT_TRUE(property.animationKeyframes.empty());
  EXPECT_EQ(property.animationKind, 0);
  AddSavedView(db, ViewPanelTestCamera(200, 0, -1600, 0, 0), "b");
  AddSavedView(db, ViewPanelTestCamera(300, 0, -1600, 0, 0), "c");
  ASSERT_TRUE(PrepareSavedViewsTour(db, property));
  EXPECT_EQ(property.animationKind, 3);
  ASSERT_EQ(property.animationKeyframes.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(property.animationKeyframes[i].position.x, 100.0 * static_cast<double>(i + 1)) << i;
    EXPECT_FLOAT_EQ(property.animationKeyframes[i].duration, 2.0f) << i;
  }
  // Halfway through the second stretch the camera stands between b and c.
  RenderViewProperty camera;
  EXPECT_EQ(AnimateKeyframes(property.animationKeyframes, 3.0f, camera), 2);
  EXPECT_NEAR(camera.eye[0], 250.0f, 1e-3);
}

TEST(ViewPanelLayoutTest, ThePanelTakesItsShareOfTheWidthOrItsMinimum) {
  struct Case {
    int left, right;
    double ratio;
    int dpi;
    int edge;
  };
  const Case cases[] = {
      {0, 2000, 0.15, 96, 299},   // (2000 - 6) x 0.15 = 299.1
      {0, 1000, 0.15, 96, 200},   // 149.1 is below the minimum
      {0, 150, 0.15, 96, 200},    // narrower than the minimum: still 200
      {0, 2000, 0.15, 144, 300},  // the minimum scales with the dpi
      {0, 2000, 0.15, 192, 400}, {0, 1000, 0.9, 96, 894}, {0, 1000, 1.0, 96, 994},  // at most up to the slider's room
      {0, 1000, 2.0, 96, 994},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ViewPanelRightEdge(c.left, c.right, c.ratio, c.dpi), c.edge) << c.right << " " << c.ratio;
}

TEST(ViewPanelLayoutTest, ADropAtTheGuideLineLaysThePanelOutThere) {
  struct Case {
    int x, left, right;
    int position;
  };
  const Case tracks[] = {
      {303, 0, 1000, 300},  // the pointer is in the slider's middle
      {2, 0, 1000, 0},      // not left of the client area
      {-400, 0, 1000, 0},
      {5000, 0, 1000, 994},  // nor past the slider's room
  };
  for (const Case& c : tracks) EXPECT_EQ(ViewPanelDragPosition(c.x, c.left, c.right), c.position) << c.x;

  EXPECT_DOUBLE_EQ(ViewPanelSplitRatio(500, 0, 1006), 0.5);
  EXPECT_DOUBLE_EQ(ViewPanelSplitRatio(0, 0, 1006), 0.0);
  // No width beside the slider: no ratio.
  EXPECT_DOUBLE_EQ(ViewPanelSplitRatio(3, 0, 6), 0.0);
  EXPECT_DOUBLE_EQ(ViewPanelSplitRatio(3, 0, 2), 0.0);
  // Dropped anywhere the minimum allows, the next layout puts the panel's
  // edge where the guide line was.
  for (int x : {200, 257, 640, 994}) {
    const double ratio = ViewPanelSplitRatio(x, 0, 1000);
    EXPECT_NEAR(ViewPanelRightEdge(0, 1000, ratio, 96), x, 1) << x;
  }
}

}  // namespace
