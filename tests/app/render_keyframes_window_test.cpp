// The 3D face of the real main window on the bundled example, driven by
// the keys and the mouse as a user does: the first view that fits the
// model, Space storing key frames with their thumbnails (read back by Qt's
// image reader), and the double-clicks that level the camera and turn it to
// the nearest 45 degrees. Drawing windows draw through OpenGL, which Qt's
// offscreen platform cannot: without a display the test runs itself again
// on a virtual display (xvfb-run).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <cmath>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/naro_doc.h"
#include "app/qt_child_frame.h"
#include "app/qt_render_window.h"
#include "document/database.h"
#include "document/render_keyframes.h"
#include "platform/paths.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd.h"
#include "tests/app/example_window_fixture.h"
#include "tests/app/virtual_display.h"

namespace {

constexpr float kKeyframesWindowDegree = 3.14159265f / 180;

}  // namespace

class RenderKeyframesWindowTest : public ExampleWindowTest {
 protected:
  struct WindowsCloser {
    RenderKeyframesWindowTest* test;
    ~WindowsCloser() { test->CloseWindows(); }
  };
  void OpenExample() {
    ASSERT_NO_FATAL_FAILURE(OpenMainWindow(temp_.path() + "/vamo3d-example/office-2f.db", 5, 1000, 760));
    ASSERT_TRUE(WaitForRenderWindow());
    QTest::qWait(300);
    widget_ = window_->RenderWidget();
    view_ = widget_->RenderWindow();
    ASSERT_NE(view_, nullptr);
  }
  RenderViewProperty& Camera() { return window_->Frame().GetRenderProperty().View(); }
  QPoint Centre() const { return widget_->rect().center(); }
  bool WaitIdle(int ms) {
    return QTest::qWaitFor([&] { return view_->Mode() == kNavIdle; }, ms);
  }
  // A double-click as the window system delivers it: press and release,
  // then the double-click in place of the second press, and its release.
  void DoubleClick(Qt::MouseButton button) {
    QTest::mouseClick(widget_, button, {}, Centre());
    QTest::mouseDClick(widget_, button, {}, Centre());
    QTest::mouseRelease(widget_, button, {}, Centre());
    QApplication::processEvents();
  }

  QtRenderWindow* widget_ = nullptr;
  CRenderWnd* view_ = nullptr;
};

TEST_F(RenderKeyframesWindowTest, TheFirstViewFitsTheModelAndSpaceKeepsViewsWithThumbnails) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  (void)WriteExampleDrawing();
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  WindowsCloser closer{this};
  ASSERT_NO_FATAL_FAILURE(OpenExample());
  Database& db = document_->GetDatabase();

  // The first view looks 12.5 degrees down and sees every corner of the
  // model's box inside its field of view.
  EXPECT_NEAR(Camera().elevation, -12.5f * kKeyframesWindowDegree, 1e-4);
  float minimum[3], maximum[3];
  view_->GetAreaMinMax(minimum, maximum);
  ASSERT_LT(minimum[0], maximum[0]);
  float eye[3], look[3];
  Camera().GetPosition(eye, look);
  const float halfFov = RenderViewProperty::s_fFovY * kKeyframesWindowDegree / 2;
  for (int corner = 0; corner < 8; ++corner) {
    const float p[3] = {corner & 1 ? maximum[0] : minimum[0], corner & 2 ? maximum[1] : minimum[1],
                        corner & 4 ? maximum[2] : minimum[2]};
    float length = 0, along = 0;
    for (int i = 0; i < 3; ++i) {
      length += (p[i] - eye[i]) * (p[i] - eye[i]);
      along += (p[i] - eye[i]) * look[i];
    }
    EXPECT_LE(std::acos(along / std::sqrt(length)), halfFov + 1e-3) << corner;
  }
  // The home view was kept as the first key frame, with its thumbnail.
  ASSERT_EQ(StoredKeyframeCount(&db), 1);
  RenderKeyframeData home;
  ASSERT_TRUE(GetStoredKeyframe(&db, 0, &home));
  EXPECT_NEAR(home.position.x, Camera().eye[0], 1e-2);

  // Three Space presses, the camera moved before each: three more views,
  // newest first behind the home view.
  widget_->setFocus();
  for (int press = 1; press <= 3; ++press) {
    Camera().eye[0] = home.position.x + 100.0f * press;
    view_->PostRedraw();
    QTest::qWait(50);
    QTest::keyClick(widget_, Qt::Key_Space);
    QApplication::processEvents();
  }
  ASSERT_EQ(StoredKeyframeCount(&db), 4);
  const double expectedX[] = {home.position.x, home.position.x + 300, home.position.x + 200, home.position.x + 100};
  std::vector<std::string> thumbnails;
  EXPECT_EQ(view_->GetKeyframeFiles(&thumbnails), 4);
  ASSERT_EQ(thumbnails.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    RenderKeyframeData keyframe;
    view_->GetKeyframe(&keyframe, i);
    EXPECT_NEAR(keyframe.position.x, expectedX[i], 1e-2);
    EXPECT_EQ(thumbnails[static_cast<size_t>(i)], keyframe.imagePath);
    // Each thumbnail is a 124 x 100 picture of the view.
    const QImage thumbnail(QString::fromStdString(keyframe.imagePath), "BMP");
    EXPECT_EQ(thumbnail.width(), 124);
    EXPECT_EQ(thumbnail.height(), 100);
  }
  // The frame's list of thumbnails (render control code 12) is the same.
  std::vector<std::string> listed;
  EXPECT_EQ(window_->Frame().HandleWindowMessage(0x414, 12, reinterpret_cast<int64_t>(&listed)), 4);
  EXPECT_EQ(listed, thumbnails);

  // The drawing's end deletes the thumbnails.
  CloseWindows();
  for (const std::string& path : thumbnails) EXPECT_FALSE(FileExists(path.c_str())) << path;
}

TEST_F(RenderKeyframesWindowTest, DoubleClicksLevelTheCameraAndTurnItToTheNearestFortyFiveDegrees) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  (void)WriteExampleDrawing();
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  WindowsCloser closer{this};
  ASSERT_NO_FATAL_FAILURE(OpenExample());
  ASSERT_EQ(Camera().navigationType, 0);

  // The left double-click levels the first view's downward look.
  ASSERT_LT(Camera().elevation, -0.1f);
  const float direction = Camera().direction;
  DoubleClick(Qt::LeftButton);
  EXPECT_TRUE(WaitIdle(5000));
  EXPECT_NEAR(Camera().elevation, 0, 1e-4);
  EXPECT_NEAR(Camera().direction, direction, 1e-4);

  // The right double-click turns to the nearest multiple of 45 degrees.
  struct Case {
    float degrees;
    float expected;
  };
  const Case cases[] = {{30, 45}, {-30, -45}, {20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    Camera().direction = c.degrees * kKeyframesWindowDegree;
    view_->PostRedraw();
    QTest::qWait(50);
    DoubleClick(Qt::RightButton);
    EXPECT_TRUE(WaitIdle(5000));
    EXPECT_NEAR(Camera().direction / kKeyframesWindowDegree, c.expected, 0.01);
    EXPECT_NEAR(Camera().elevation, 0, 1e-4);
  }
}
