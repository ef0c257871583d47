// The main window's status bar over the bundled example drawing: while the
// user turns the 3D view with the mouse, the command, argument and
// coordinate panes show the camera (its point and its direction and
// elevation), and they go when the cursor leaves the view. The window-title switch waits while the drawing window is
// maximised. Drawing windows draw through OpenGL, which Qt's offscreen
// platform cannot: without a display the test runs itself again on a
// virtual one (xvfb-run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/document_commands.h"
#include "app/example_job.h"
#include "app/frame_customise.h"
#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "app/qt_render_window.h"
#include "app/qt_window_system.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd.h"
#include "render3d/shading.h"
#include "tests/app/example_window_fixture.h"
#include "tests/app/qt_application.h"
#include "tests/app/virtual_display.h"
#include "tests/support/temp_folder.h"

namespace {

class MainFrameStatusWindowTest : public ExampleWindowTest {
 protected:
  void WriteExample() { (void)WriteExampleDrawing(); }
  // The example open in the main window of the 3D edition, its 3D view made.
  void OpenExample() {
    ASSERT_NO_FATAL_FAILURE(OpenMainWindow(temp_.path() + "/vamo3d-example/office-2f.db", 5, 1000, 760));
    ASSERT_TRUE(WaitForRenderWindow()) << ::testing::PrintToString(messages_.BoxTextsUtf8())
                                       << ::testing::PrintToString(messages_.MessageBarUtf8());
  }

  std::string Pane(int pane) const { return frame_->StatusPane(pane)->text().toStdString(); }
};

TEST_F(MainFrameStatusWindowTest, TurningTheThreeDViewShowsTheCameraInTheStatusBar) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  ASSERT_NO_FATAL_FAILURE(WriteExample());
  gpu_ = std::make_unique<QtRenderGpu>();
  if (!gpu_->Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  // The drawing's shading calls reach the renderer, as the program's start
  // installs it.
  InstallShadingRenderer();
  ASSERT_NO_FATAL_FAILURE(OpenExample());
  QtRenderWindow* widget = window_->RenderWidget();
  CRenderWnd* view = widget->RenderWindow();
  ASSERT_NE(view->Property(), nullptr);
  RenderViewProperty& camera = view->Property()->View();

  // A move over the resting view shows where the camera stands.
  const QPoint centre = widget->rect().center();
  QTest::mouseMove(widget, centre);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Pane(2).empty(); }, 3000));
  const std::string argumentBefore = Pane(1);
  const float directionBefore = camera.GetDirection();

  // The left button held and the mouse moved sideways turns the view.
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, centre);
  for (int step = 1; step <= 8; ++step) {
    QTest::mouseMove(widget, centre + QPoint(step * 12, 0));
    QTest::qWait(40);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return Pane(1) != argumentBefore; }, 5000)) << argumentBefore;
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, centre + QPoint(96, 0));
  QTest::qWait(100);
  QApplication::processEvents();
  EXPECT_NE(camera.GetDirection(), directionBefore);

  // The panes show the camera as it is now: its point (model z, the
  // camera keeps it negated) and its direction and elevation in degrees.
  char expected[3][48];
  std::snprintf(expected[0], sizeof expected[0], "%.3f", camera.GetPointX());
  std::snprintf(expected[1], sizeof expected[1], "%.3f", camera.GetPointY());
  std::snprintf(expected[2], sizeof expected[2], "%.3f", -camera.GetPointZ());
  QTest::mouseMove(widget, centre + QPoint(4, 4));
  QApplication::processEvents();
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(Pane(2 + axis), expected[axis]) << axis;
  const std::string argument = Pane(1);
  EXPECT_NE(argument.find(","), std::string::npos) << argument;

  // The cursor leaves the view for the tool bar: what the view showed goes.
  QTest::mouseMove(frame_->StandardToolBar(), frame_->StandardToolBar()->rect().center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Pane(2).empty(); }, 3000)) << Pane(2);
  for (int pane = 0; pane < 5; ++pane) EXPECT_EQ(Pane(pane), "") << pane;

  // The window-title switch has no caption to switch while the drawing
  // window is maximised.
  window_->showMaximized();
  QApplication::processEvents();
  frame_->UpdateCommandStates();
  EXPECT_FALSE(frame_->CommandUpdate(kCmdWindowTitles).enabled);
  window_->showNormal();
  QApplication::processEvents();
  EXPECT_TRUE(frame_->CommandUpdate(kCmdWindowTitles).enabled);
}

}  // namespace
