// The render control bar and the view buttons of the real main window's 3D
// face, on the bundled example: each control pressed does what its code of
// the render control message does (screenshots read back by libpng and
// Qt's reader against the pictures the view showed, the recorded video read
// by ffprobe). Drawing windows draw through OpenGL, which Qt's offscreen
// platform cannot: without a display the test runs itself again on a
// virtual one (xvfb-run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/document_commands.h"
#include "app/example_job.h"
#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "app/qt_render_control_bar.h"
#include "app/qt_render_window.h"
#include "app/qt_window_system.h"
#include "document/database.h"
#include "document/render_keyframes.h"
#include "document/shading.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/render_property.h"
#include "render3d/render_screenshot.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/video_writer.h"
#include "tests/app/example_window_fixture.h"
#include "tests/app/qt_application.h"
#include "tests/app/virtual_display.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"

namespace {

// Answers the next modal dialog (with `fileDialog`, the next file dialog)
// once it shows.
void RenderControlsAnswerDialog(std::function<void(QDialog*)> answer, bool fileDialog = false) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, answer, fileDialog] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || (fileDialog && !qobject_cast<QFileDialog*>(dialog))) return;
    timer->stop();
    timer->deleteLater();
    answer(dialog);
  });
  timer->start();
}

void RenderControlsChooseFile(const std::string& path) {
  RenderControlsAnswerDialog(
      [path](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        // The name typed into the dialog's own field, as a user does:
        // selectFile alone may be overridden by the dialog's first look at
        // its folder.
        const QString chosen = QString::fromStdString(path);
        files->setDirectory(QFileInfo(chosen).absolutePath());
        if (auto* field = files->findChild<QLineEdit*>("fileNameEdit"))
          field->setText(QFileInfo(chosen).fileName());
        else
          files->selectFile(chosen);
        // (QFileDialog's accept is protected; the slot checks the name.)
        QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
      },
      true);
}

// The share of pixels of a capture that differ from the view's picture
// (the capture's columns taken from the picture as the capture stretches
// them).
double RenderControlsMismatch(const RenderImage& capture, const QImage& shown) {
  const QImage picture = shown.convertToFormat(QImage::Format_RGB888);
  if (capture.width <= 0 || capture.height != picture.height()) return 1.0;
  int64_t differing = 0;
  for (int y = 0; y < capture.height; ++y) {
    const uchar* row = picture.constScanLine(y);
    for (int x = 0; x < capture.width; ++x) {
      const int sx =
          std::min(picture.width() - 1, static_cast<int>(static_cast<int64_t>(x) * picture.width() / capture.width));
      const uint8_t* c = capture.rgb.data() + (static_cast<size_t>(y) * capture.width + x) * 3;
      const uchar* p = row + sx * 3;
      if (std::abs(c[0] - p[0]) > 2 || std::abs(c[1] - p[1]) > 2 || std::abs(c[2] - p[2]) > 2) ++differing;
    }
  }
  return static_cast<double>(differing) / (static_cast<double>(capture.width) * capture.height);
}

}  // namespace

class RenderControlsWindowTest : public ExampleWindowTest {
 protected:
  // The windows go before the GPU of the test does.
  struct WindowsCloser {
    RenderControlsWindowTest* test;
    ~WindowsCloser() { test->CloseWindows(); }
  };
  void WriteExample() { (void)WriteExampleDrawing(); }
  // The example drawing open in the main window of the 3D edition, its 3D
  // face made and maximised.
  void OpenExample() {
    ASSERT_NO_FATAL_FAILURE(OpenMainWindow(temp_.path() + "/vamo3d-example/office-2f.db", 5, 1000, 760));
    ASSERT_TRUE(WaitForRenderWindow());
    window_->showMaximized();
    QTest::qWait(300);
    bar_ = window_->ControlBar();
    ASSERT_NE(bar_, nullptr);
    ASSERT_TRUE(bar_->isVisible());
  }
  CRenderWndD3D* Renderer() const { return dynamic_cast<CRenderWndD3D*>(window_->RenderWidget()->RenderWindow()); }
  RenderProperty& Property() { return window_->Frame().GetRenderProperty(); }
  void Press(QtRenderControlBar::Control control) {
    bar_->ActionOf(control)->trigger();
    QApplication::processEvents();
  }
  // The picture the view shows now (a fresh frame drawn first).
  QImage Shown() {
    QtRenderWindow* widget = window_->RenderWidget();
    return widget->grabFramebuffer();
  }
  bool WaitIdle(int ms) {
    CRenderWnd* view = window_->RenderWidget()->RenderWindow();
    return QTest::qWaitFor([&] { return view->Mode() == kNavIdle; }, ms);
  }

  QtRenderControlBar* bar_ = nullptr;
};

TEST_F(RenderControlsWindowTest, ScreenshotsHoldThePicturesTheViewShowed) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  WriteExample();
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  WindowsCloser closer{this};
  ASSERT_NO_FATAL_FAILURE(OpenExample());
  int width = 0, height = 0;
  window_->RenderWidget()->ClientSize(&width, &height);
  ASSERT_GT(width, 200);
  const int rounded = (width + 3) / 4 * 4;

  // The clipboard (control "Copy", code 6), with its message-bar line.
  const QImage shown = Shown();
  messages_.Clear();
  Press(QtRenderControlBar::kCopy);
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_EQ(copied.width(), rounded);
  ASSERT_EQ(copied.height(), height);
  {
    RenderImage capture;
    capture.width = copied.width();
    capture.height = copied.height();
    const QImage rgb = copied.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y)
      capture.rgb.insert(capture.rgb.end(), rgb.constScanLine(y), rgb.constScanLine(y) + rgb.width() * 3);
    EXPECT_LT(RenderControlsMismatch(capture, shown), 0.01);
  }
  bool copiedLine = false;
  for (const std::string& line : messages_.MessageBarUtf8())
    copiedLine |= line.find("クリップボードに画像を貼り付けました。") != std::string::npos;
  EXPECT_TRUE(copiedLine);

  // A file ("Save Image", code 7): PNG read back by libpng; the chosen
  // folder is kept.
  const std::string png = temp_.path() + "/shot.png";
  RenderControlsChooseFile(png);
  Press(QtRenderControlBar::kSaveFile);
  RenderImage saved;
  ASSERT_TRUE(ReadPngImage(png, &saved));
  EXPECT_EQ(saved.width, rounded);
  EXPECT_LT(RenderControlsMismatch(saved, Shown()), 0.01);
  std::string folder;
  Smp2Ctrl::Store().GetString("CaptureSaveFolder", folder);
  EXPECT_EQ(folder, temp_.path() + "/");
  // JPEG, read by Qt's reader.
  const std::string jpg = temp_.path() + "/shot.jpg";
  RenderControlsChooseFile(jpg);
  Press(QtRenderControlBar::kSaveFile);
  const QImage jpeg(QString::fromStdString(jpg));
  EXPECT_EQ(jpeg.width(), rounded);
  EXPECT_EQ(jpeg.height(), height);

  // A given size ("Save Sized", code 10 "path>w,h"): the centre of a
  // capture of the window's aspect, without a message-bar report.
  const std::string sized = temp_.path() + "/thumb.png";
  RenderControlsAnswerDialog([sized](QDialog* dialog) {
    dialog->findChild<QLineEdit*>("path")->setText(QString::fromStdString(sized));
    dialog->findChild<QSpinBox*>("width")->setValue(124);
    dialog->findChild<QSpinBox*>("height")->setValue(100);
    dialog->accept();
  });
  messages_.Clear();
  Press(QtRenderControlBar::kSaveSized);
  RenderImage thumb;
  ASSERT_TRUE(ReadPngImage(sized, &thumb));
  EXPECT_EQ(thumb.width, 124);
  EXPECT_EQ(thumb.height, 100);
  EXPECT_TRUE(messages_.MessageBarUtf8().empty());
}

TEST_F(RenderControlsWindowTest, EveryControlReachesItsRenderControlCode) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  WriteExample();
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  WindowsCloser closer{this};
  ASSERT_NO_FATAL_FAILURE(OpenExample());
  CRenderWndD3D* view = Renderer();
  ASSERT_NE(view, nullptr);
  RenderProperty& property = Property();
  RenderViewProperty& camera = property.View();
  Database& db = document_->GetDatabase();

  // The checked controls switch as a click does (trigger): text off and on
  // (codes 8, 9: the low bits of the drawing's data mask), the simplified
  // drawing (15, 16), the view panel flag (2).
  struct Switch {
    QtRenderControlBar::Control control;
    std::function<bool()> on;
  };
  const Switch switches[] = {
      {QtRenderControlBar::kText, [&] { return (document_->GetDataMask() & 0xF) == 0xF; }},
      {QtRenderControlBar::kSimple, [] { return RenderProperty::s_bSimpleEnable == 1; }},
      {QtRenderControlBar::kViewPanel, [&] { return property.viewPanelShown == 1; }},
  };
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.control);
    QAction* action = bar_->ActionOf(s.control);
    const bool before = action->isChecked();
    for (bool expected : {!before, before}) {
      Press(s.control);
      EXPECT_EQ(action->isChecked(), expected);
      EXPECT_EQ(s.on(), expected);
    }
  }
  // Redraw (4) answers without a box.
  Press(QtRenderControlBar::kRedraw);
  EXPECT_TRUE(messages_.BoxTextsUtf8().empty()) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  // The layer list (3): the layers holding shading data, checked while
  // shown; an unchecked one is hidden in the view and in the drawing.
  int hiddenLayer = 0;
  for (bool show : {false, true}) {
    RenderControlsAnswerDialog([&hiddenLayer, show](QDialog* dialog) {
      auto* list = dialog->findChild<QListWidget*>("layers");
      ASSERT_NE(list, nullptr);
      ASSERT_GT(list->count(), 0);
      QListWidgetItem* item = list->item(0);
      hiddenLayer = item->data(Qt::UserRole).toInt();
      EXPECT_EQ(item->checkState(), show ? Qt::Unchecked : Qt::Checked);
      item->setCheckState(show ? Qt::Checked : Qt::Unchecked);
      dialog->accept();
    });
    Press(QtRenderControlBar::kLayerList);
    ASSERT_GT(hiddenLayer, 0);
    EXPECT_EQ((property.layerFlags[hiddenLayer] & 2) != 0, !show);
    uint8_t stored[1550] = {};
    GetLayerShadingFlags(&db, stored);
    EXPECT_EQ(stored[hiddenLayer], property.layerFlags[hiddenLayer]);
  }

  // The view buttons (0x417 / 0x418) and a preset button (code 14).
  auto* buttons = window_->RenderWidget()->findChild<QtViewButtons*>("ViewButtons");
  ASSERT_NE(buttons, nullptr);
  EXPECT_TRUE(bar_->ActionOf(QtRenderControlBar::kViewButtons)->isChecked());
  Press(QtRenderControlBar::kViewButtons);
  EXPECT_TRUE(buttons->IsHidden());
  EXPECT_FALSE(bar_->ActionOf(QtRenderControlBar::kViewButtons)->isChecked());
  Press(QtRenderControlBar::kViewButtons);
  EXPECT_FALSE(buttons->IsHidden());
  QTest::mouseClick(buttons->PresetButton(3), Qt::LeftButton);
  EXPECT_NEAR(camera.direction, 1.5707963, 1e-5);
  EXPECT_NEAR(camera.elevation, 0, 1e-5);
  // The direction menu: from above.
  bar_->DirectionsMenu()->actions()[0]->trigger();
  EXPECT_NEAR(camera.elevation, -1.5707963, 1e-5);

  // Keep the view (13) twice; the kept views' menu (12) lists them and
  // goes to one (14 with 8 + i).
  const int kept = StoredKeyframeCount(&db);
  camera.eye[0] += 5000;
  Press(QtRenderControlBar::kKeepView);
  const float keptX = camera.eye[0];
  camera.eye[0] += 5000;
  Press(QtRenderControlBar::kKeepView);
  EXPECT_EQ(StoredKeyframeCount(&db), kept + 2);
  emit bar_->StoredViewsMenu()->aboutToShow();
  ASSERT_EQ(bar_->StoredViewsMenu()->actions().size(), kept + 2);
  EXPECT_FALSE(bar_->StoredViewsMenu()->actions()[1]->icon().isNull());  // its thumbnail
  bar_->StoredViewsMenu()->actions()[2]->trigger();                      // the older of the two
  EXPECT_NEAR(camera.eye[0], keptX, 1e-2);

  // Play (5): the tour runs to the newest kept view.
  Press(QtRenderControlBar::kPlay);
  EXPECT_EQ(view->Mode(), kNavAnimation);
  ASSERT_TRUE(WaitIdle(20000));
  EXPECT_NEAR(camera.eye[0], keptX + 5000, 1e-2);

  // Record: the video dialog, then the tour recorded; ffprobe reads the
  // frames the recording wrote at the view's size.
  const std::string video = temp_.path() + "/tour.avi";
  RenderControlsChooseFile(video);
  Press(QtRenderControlBar::kRecord);
  EXPECT_EQ(view->Mode(), kNavAnimation);
  ASSERT_TRUE(WaitIdle(60000));
  ASSERT_TRUE(std::filesystem::exists(video)) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  int width = 0, height = 0;
  window_->RenderWidget()->ClientSize(&width, &height);
  const int64_t frames = view->VideoFrameCount();
  EXPECT_GT(frames, 10);  // the tour lasts seconds, 10 frames a second
  if (virtualdisplay::ProgramOnPath("ffprobe")) {
    EXPECT_EQ(ProbeVideo(video), "mjpeg," + std::to_string(width / 2 * 2) + "," + std::to_string(height / 2 * 2) + "," +
                                     std::to_string(frames));
  }
  EXPECT_FALSE(RenderVideoFileProperty::s_bInAVI);

  // The base point (11) without the 2D application: its warning.
  messages_.Clear();
  bar_->BasePointMenu()->actions()[0]->trigger();
  EXPECT_EQ(messages_.BoxTextsUtf8(), std::vector<std::string>{"２Ｄの基準原点が取得できませんでした。"});

  // The shading menu (1) at the pointer.
  QString menuItems;
  QTimer::singleShot(300, [&menuItems] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions()) menuItems += action->text() + "|";
      menu->close();
    }
  });
  Press(QtRenderControlBar::kShadingMenu);
  EXPECT_EQ(menuItems, QString::fromUtf8("シェーディングの設定...|ライトの設定...|"));

  // Close (0): in the 3D edition the drawing window goes with its 3D face.
  Press(QtRenderControlBar::kClose);
  EXPECT_TRUE(QTest::qWaitFor([&] { return documents_->Documents().Active() == nullptr; }, 5000));
}

TEST_F(RenderControlsWindowTest, FilePrintPrintsThePictureOfTheThreeDFace) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  if (!virtualdisplay::ProgramOnPath("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
  WriteExample();
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  WindowsCloser closer{this};
  ASSERT_NO_FATAL_FAILURE(OpenExample());
  // What the view shows, as the print captures it.
  RenderImage shown;
  ASSERT_TRUE(Renderer()->CaptureClient(&shown));
  // File > Print with the 3D face shown.
  const std::string pdf = temp_.path() + "/view.pdf";
  // Its page settings first (as they are: one page off, the date on),
  // then the file.
  RenderControlsAnswerDialog([pdf](QDialog* dialog) {
    EXPECT_EQ(dialog->objectName(), "RenderPrintSettings");
    RenderControlsChooseFile(pdf);
    dialog->accept();
  });
  QAction* print = frame_->ActionFor(57607);
  ASSERT_NE(print, nullptr);
  print->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(std::filesystem::exists(pdf)) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  // pdftoppm renders the page at the screen's resolution: one pixel of the
  // view is one pixel of the page, from the 10 mm margin on.
  const std::string prefix = temp_.path() + "/page";
  const int dpi = window_->RenderWidget()->logicalDpiX();
  const std::string command =
      "pdftoppm -r " + std::to_string(dpi) + " -png '" + pdf + "' '" + prefix + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  int pages = 0;
  std::string first;
  for (const auto& entry : std::filesystem::directory_iterator(temp_.path()))
    if (entry.path().filename().string().rfind("page", 0) == 0) {
      ++pages;
      first = entry.path().string();
    }
  // The view fits the printable area of an A4 landscape page.
  ASSERT_LE(shown.width, static_cast<int>((297 - 20) * dpi / 25.4));
  EXPECT_EQ(pages, 1);
  const QImage page = QImage(QString::fromStdString(first)).convertToFormat(QImage::Format_RGB888);
  ASSERT_FALSE(page.isNull());
  const int margin = static_cast<int>(10 * dpi / 25.4);
  int compared = 0, close = 0;
  for (int y = 4; y < shown.height - 4; y += 7)
    for (int x = 4; x < shown.width - 4; x += 7) {
      const int px = x + margin, py = y + margin;
      if (px >= page.width() || py >= page.height()) continue;
      const uchar* printed = page.constScanLine(py) + px * 3;
      const uint8_t* viewed = shown.rgb.data() + (static_cast<size_t>(y) * shown.width + x) * 3;
      ++compared;
      if (std::abs(printed[0] - viewed[0]) <= 24 && std::abs(printed[1] - viewed[1]) <= 24 &&
          std::abs(printed[2] - viewed[2]) <= 24)
        ++close;
    }
  ASSERT_GT(compared, 1000);
  EXPECT_GT(close, compared * 9 / 10) << close << " of " << compared;
  // Below the picture the footer carries the date (dark text on white).
  bool footerInk = false;
  for (int y = page.height() - 30; y < page.height() - 2 && !footerInk; ++y)
    for (int x = 2; x < 200 && !footerInk; ++x) footerInk = page.pixelColor(x, y).lightness() < 128;
  EXPECT_TRUE(footerInk);
}
