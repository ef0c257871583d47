// The saved-views panel of the real main window's 3D face on the bundled
// example: the render control bar shows and hides it, its slider dragged
// with the mouse moves the split (the guide line following the drag), a
// view added from the panel is saved with the drawing, and the drawing
// opened again lists it and goes there. Without a display the test runs
// itself again on a virtual one (xvfb-run).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>

#include "app/child_frame.h"
#include "app/naro_doc.h"
#include "app/qt_child_frame.h"
#include "app/qt_render_control_bar.h"
#include "app/qt_render_window.h"
#include "app/qt_video_settings.h"
#include "app/qt_view_panel.h"
#include "app/view_panel.h"
#include "document/database.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading.h"
#include "render3d/video_writer.h"
#include "tests/app/example_window_fixture.h"
#include "tests/app/virtual_display.h"
#include "tests/support/os_checks.h"

namespace {

// Answers the rename dialog with `name` once it shows.
void ViewPanelAnswerRename(const QString& name) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, name] {
    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    dialog->setTextValue(name);
    dialog->accept();
  });
  timer->start();
}

// Answers the video settings dialog: MPEG-4, 200 ms, no file dialog, the
// file "panel-tour" in `folder`.
void ViewPanelAnswerVideoSettings(const std::string& folder) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, folder] {
    auto* dialog = dynamic_cast<QtVideoSettingsDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    dialog->findChild<QComboBox*>("compressor")->setCurrentIndex(1);
    dialog->findChild<QSpinBox*>("interval")->setValue(200);
    dialog->findChild<QCheckBox*>("askFile")->setChecked(false);
    dialog->findChild<QLineEdit*>("folder")->setText(QString::fromStdString(folder));
    dialog->findChild<QLineEdit*>("fileName")->setText("panel-tour");
    dialog->accept();
  });
  timer->start();
}

class ViewPanelWindowTest : public ExampleWindowTest {
 protected:
  struct ViewPanelWindowsCloser {
    ViewPanelWindowTest* test;
    ~ViewPanelWindowsCloser() { test->CloseWindows(); }
  };
  // The drawing open in the 3D edition's main window, its 3D face made and
  // maximised, the view panel shown from the control bar.
  void OpenWithPanel(const std::string& drawing) {
    ASSERT_NO_FATAL_FAILURE(OpenMainWindow(drawing, 5, 1000, 760));
    ASSERT_TRUE(WaitForRenderWindow());
    window_->showMaximized();
    QTest::qWait(300);
    QtRenderControlBar* bar = window_->ControlBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(window_->ViewPanel(), nullptr);
    EXPECT_FALSE(window_->ViewPanel()->isVisible());
    bar->ActionOf(QtRenderControlBar::kViewPanel)->trigger();
    QApplication::processEvents();
    ASSERT_EQ(window_->Frame().GetRenderProperty().viewPanelShown, 1);
    ASSERT_TRUE(window_->ViewPanel()->isVisible());
    ASSERT_TRUE(window_->PanelSlider()->isVisible());
  }
  QWidget* Client() const { return window_->ViewPanel()->parentWidget(); }
};

TEST_F(ViewPanelWindowTest, TheSliderMovesTheSplitAndAViewAddedFromThePanelIsSavedWithTheDrawing) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string example = WriteExampleDrawing();
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  ViewPanelWindowsCloser closer{this};
  // The drawing keeps its saved views through the renderer's shading
  // calls, as the program's start installs them.
  InstallShadingRenderer();
  ASSERT_NO_FATAL_FAILURE(OpenWithPanel(example));
  CNAROFrame& frame = window_->Frame();
  const int width = Client()->width();
  const int dpi = window_->HorizontalDpi();

  // The panel takes its share (or its minimum), the slider and the 3D
  // window follow it.
  const int edge = ViewPanelRightEdge(0, width, 0.15, dpi);
  EXPECT_EQ(window_->ViewPanel()->geometry().right() + 1, edge);
  EXPECT_EQ(window_->PanelSlider()->geometry().x(), edge);
  EXPECT_EQ(window_->RenderWidget()->geometry().x(), edge + kViewPanelSliderWidth);

  // Dragging the slider with the mouse: the guide line follows, the drop
  // moves the split there.
  QtViewPanelSlider* slider = window_->PanelSlider();
  const QPoint grip(kViewPanelSliderWidth / 2, slider->height() / 2);
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, grip);
  const int target = edge + 260;
  const QPoint to(grip.x() + 260, grip.y());
  QTest::mouseMove(slider, to);
  QApplication::processEvents();
  ASSERT_NE(window_->PanelGuideLine(), nullptr);
  EXPECT_TRUE(window_->PanelGuideLine()->isVisible());
  EXPECT_NEAR(window_->PanelGuideLine()->geometry().center().x(), target + kViewPanelSliderWidth / 2, 2);
  // Until the drop the panel stays.
  EXPECT_EQ(window_->PanelSlider()->geometry().x(), edge);
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, to);
  QApplication::processEvents();
  EXPECT_FALSE(window_->PanelGuideLine()->isVisible());
  EXPECT_DOUBLE_EQ(frame.PanelSplitRatio(), ViewPanelSplitRatio(target, 0, width));
  EXPECT_NEAR(window_->PanelSlider()->geometry().x(), target, 1);
  EXPECT_NEAR(window_->RenderWidget()->geometry().x(), target + kViewPanelSliderWidth, 1);

  // A view added from the panel: the camera as it stands now.
  RenderViewProperty& camera = frame.GetRenderProperty().View();
  camera.eye[0] = 4321;
  camera.eye[1] = -1234;
  camera.eye[2] = -2500;
  camera.direction = 0.75f;
  camera.elevation = -0.3f;
  QTest::mouseClick(window_->ViewPanel()->ButtonOf(QtSavedViewsPanel::kAdd), Qt::LeftButton);
  QApplication::processEvents();
  QListWidget* list = window_->ViewPanel()->List();
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), QString::fromUtf8("ビュー1"));
  // Renamed from the panel (the name asked for in a dialog).
  ViewPanelAnswerRename(QString::fromUtf8("玄関ホール"));
  QTest::mouseClick(window_->ViewPanel()->ButtonOf(QtSavedViewsPanel::kRename), Qt::LeftButton);
  QApplication::processEvents();
  const QString name = list->item(0)->text();
  EXPECT_EQ(name, QString::fromUtf8("玄関ホール"));
  EXPECT_NE(document_->GetDatabase().IsDocumentModified(), 0);
  const std::string saved = temp_.path() + "/with-view.db";
  ASSERT_TRUE(document_->OnSaveDocument(saved.c_str()));
  CloseWindows();

  // Opened again, the drawing lists the view and goes there.
  ASSERT_NO_FATAL_FAILURE(OpenWithPanel(saved));
  list = window_->ViewPanel()->List();
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), name);
  RenderViewProperty& again = window_->Frame().GetRenderProperty().View();
  EXPECT_GT(std::abs(again.eye[0] - 4321), 1.0f) << "the window opens at its own first view";
  // A double click on the view (its first click selects it).
  const QPoint item = list->visualItemRect(list->item(0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item);
  QApplication::processEvents();
  EXPECT_FLOAT_EQ(again.eye[0], 4321);
  EXPECT_FLOAT_EQ(again.eye[1], -1234);
  EXPECT_FLOAT_EQ(again.eye[2], -2500);
  EXPECT_NEAR(again.direction, 0.75f, 1e-5);
  EXPECT_NEAR(again.elevation, -0.3f, 1e-5);

  // A second view makes a tour; recorded from the panel it goes where
  // the video settings (set from the panel) say, with their codec.
  QtSavedViewsPanel* panel = window_->ViewPanel();
  EXPECT_FALSE(panel->ButtonOf(QtSavedViewsPanel::kRecord)->isEnabled());
  again.eye[0] = 0;
  QTest::mouseClick(panel->ButtonOf(QtSavedViewsPanel::kAdd), Qt::LeftButton);
  ASSERT_EQ(list->count(), 2);
  ASSERT_TRUE(panel->ButtonOf(QtSavedViewsPanel::kRecord)->isEnabled());
  ViewPanelAnswerVideoSettings(temp_.path());
  QTest::mouseClick(panel->ButtonOf(QtSavedViewsPanel::kVideoSettings), Qt::LeftButton);
  ASSERT_EQ(RenderVideoFileProperty::s_nDefFileNameSetMode, 0);
  auto* view = dynamic_cast<CRenderWndD3D*>(window_->RenderWidget()->RenderWindow());
  ASSERT_NE(view, nullptr);
  QTest::mouseClick(panel->ButtonOf(QtSavedViewsPanel::kRecord), Qt::LeftButton);
  EXPECT_EQ(view->Mode(), kNavAnimation);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->Mode() == kNavIdle; }, 60000));
  const std::string video = temp_.path() + "/panel-tour.avi";
  ASSERT_TRUE(std::filesystem::exists(video)) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  const int64_t frames = view->VideoFrameCount();
  EXPECT_GE(frames, 5);  // 2 seconds, a frame every 200 ms
  int videoWidth = 0, videoHeight = 0;
  window_->RenderWidget()->ClientSize(&videoWidth, &videoHeight);
  if (virtualdisplay::ProgramOnPath("ffprobe")) {
    EXPECT_EQ(ProbeVideo(video), "mpeg4," + std::to_string(videoWidth / 2 * 2) + "," +
                                     std::to_string(videoHeight / 2 * 2) + "," + std::to_string(frames));
  }
  // The tour ends at the last view.
  EXPECT_FLOAT_EQ(again.eye[0], 0);

  // Deleting a view from the panel takes it from the list; the control bar
  // hides the panel again and the 3D window takes the whole width.
  list->setCurrentRow(0);
  QTest::mouseClick(window_->ViewPanel()->ButtonOf(QtSavedViewsPanel::kDelete), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(list->count(), 1);
  EXPECT_EQ(SavedViewCount(document_->GetDatabase()), 1);
  EXPECT_FLOAT_EQ(document_->GetDatabase().Shading().keyframes[0].position[0], 0);
  window_->ControlBar()->ActionOf(QtRenderControlBar::kViewPanel)->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(window_->ViewPanel()->isVisible());
  EXPECT_FALSE(window_->PanelSlider()->isVisible());
  EXPECT_EQ(window_->RenderWidget()->geometry().x(), 0);
}

}  // namespace
