// The 2D face of a drawing's child window: the widget of the frame's 2D
// view shows its canvas's bitmap, follows the frame's size, and a resize or
// a refresh paints it from the bitmap without drawing the drawing again,
// and the mouse drags a zoom window open on it.
// The widget is grabbed as the window system draws it and compared with
// the bitmap pixel by pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QTabBar>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/naro_doc.h"
#include "app/naro_view.h"
#include "app/qt_canvas_view.h"
#include "app/qt_child_frame.h"
#include "app/qt_main_frame.h"
#include "canvas2d/image_device.h"
#include "document/rubber.h"
#include "platform/color_palette.h"
#include "platform/recording_messages.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/app/null_document_host.h"
#include "tests/app/qt_application.h"

namespace {

using CanvasViewDocumentHost = NullDocumentHost;

// A rubber of one line across the middle of the paper, in either mode.
class PaperLineRubber : public BaseRubber {
 public:
  explicit PaperLineRubber(int xorMode) : BaseRubber(xorMode) {}
  ~PaperLineRubber() override { DetachAll(); }
  int Draw(ViewCanvas* canvas) override {
    Index* e = AllocEntity();
    if (!e || SetEntityMode(e, 0, 1) != kDbOk) return 0;
    e->layer = 1;
    e->classNo = kClassLine;
    PLine line{};
    line.s[0] = 50;
    line.s[1] = 100;
    line.e[0] = 350;
    line.e[1] = 200;
    int answer = 0;
    if (AddSubrecords(e, kKindPline, {&line}) == kDbOk)
      answer = DrawPseudoEntity(canvas, e, m_nColor, m_nLinePattern, m_nPenWidth,
                                PLCanvas::kPassNoClassMask | PLCanvas::kPassNoLayerMask);
    (void)FreeEntity(e);
    return answer;
  }
};

class CanvasViewTest : public QtFrameTest {
 protected:
  void SetUp() override {
    QtFrameTest::SetUp();
    SetMessageBackend(&messages_);
    document_ = std::make_unique<CNARODoc>(documentHost_);
    window_ = std::make_unique<QtChildFrame>(*frame_, *document_, [](QtChildFrame*) { return true; });
    window_->resize(500, 300);  // wider than the A3 paper
    window_->show();
    Settle();
  }
  void TearDown() override {
    window_.reset();
    document_.reset();
    QtFrameTest::TearDown();
  }

  // Runs the posted requests (placement, redraw, refresh) and the paints.
  static void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  WinCanvasR& Canvas() { return window_->View()->Canvas(); }

  // Every pixel of the canvas's bitmap a colour of its own.
  void DrawPattern() {
    ASSERT_TRUE(Canvas().BeginDrawOnWindow());
    const DeviceBitmap* bitmap = Canvas().MainBitmap();
    for (int y = 0; y < bitmap->Height(); ++y)
      for (int x = 0; x < bitmap->Width(); ++x)
        (void)Canvas().m_pDC->SetPixel(x, y, static_cast<DeviceColor>((x * 7 + y * 13) & 0xFF) << 8 | (x & 0xFF));
    Canvas().EndDraw();
  }

  // The grabbed widget shows the bitmap from the scroll origin on.
  void ExpectFaceShowsBitmap() {
    QtCanvasView* face = window_->CanvasWidget();
    const QImage shot = face->grab().toImage();
    ASSERT_EQ(shot.width(), face->width());
    const WinCanvasR& canvas = Canvas();
    int differing = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        const DeviceColor expected = canvas.MainBitmap()->Pixel(canvas.m_nScrollX + x, canvas.m_nScrollY + y);
        const QRgb got = shot.pixel(x, y);
        const DeviceColor seen = static_cast<DeviceColor>(qRed(got) | qGreen(got) << 8 | qBlue(got) << 16);
        if (seen != expected && ++differing <= 3) ADD_FAILURE() << "pixel " << x << ", " << y;
      }
    }
    EXPECT_EQ(differing, 0);
  }

  // The face's surface (what the widget shows; not grabbed, which would
  // paint it again) holds what a rubber pass composes.
  void ExpectSurfaceShowsAFreshPass() {
    const DeviceBitmap& surface = window_->CanvasWidget()->Device().Surface();
    ImageWindowDevice fresh(surface.Width(), surface.Height());
    DeviceContext* dc = fresh.GetWindowContext();
    Canvas().RefreshRubbers(dc);
    fresh.ReleaseWindowContext(dc);
    int differing = 0;
    for (int y = 0; y < surface.Height(); ++y)
      for (int x = 0; x < surface.Width(); ++x)
        if (surface.Pixel(x, y) != fresh.Surface().Pixel(x, y) && ++differing <= 3)
          ADD_FAILURE() << "pixel " << x << ", " << y;
    EXPECT_EQ(differing, 0);
  }

  // A mouse event as the window system hands it to the face.
  void SendMouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y) {
    QtCanvasView* face = window_->CanvasWidget();
    const QPointF local(x, y);
    QMouseEvent event(type, local, face->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(face, &event);
  }

  // Right button, then the left one too, dragged from (120, 80) on.
  void DragZoomWindow(int toX, int toY) {
    SendMouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 120, 80);
    SendMouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton | Qt::RightButton, 120, 80);
    SendMouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, (120 + toX) / 2, (80 + toY) / 2);
    SendMouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, toX, toY);
  }

  // Pixels of the face's surface (what the widget shows, not painted again)
  // that differ from the canvas's bitmap at the scroll origin.
  int SurfacePixelsOffTheImage() {
    const DeviceBitmap& surface = window_->CanvasWidget()->Device().Surface();
    const WinCanvasR& canvas = Canvas();
    int differing = 0;
    for (int y = 0; y < surface.Height(); ++y)
      for (int x = 0; x < surface.Width(); ++x)
        differing += surface.Pixel(x, y) != canvas.MainBitmap()->Pixel(x + canvas.m_nScrollX, y + canvas.m_nScrollY);
    return differing;
  }

  RecordingMessages messages_;
  CanvasViewDocumentHost documentHost_;
  std::unique_ptr<CNARODoc> document_;
  std::unique_ptr<QtChildFrame> window_;
};

TEST_F(CanvasViewTest, TheTwoDFaceShowsTheCanvasImage) {
  QtCanvasView* face = window_->CanvasWidget();
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(face->isVisible());  // no 3D window
  ASSERT_NE(Canvas().MainBitmap(), nullptr);
  EXPECT_EQ(Canvas().m_pDevice, face);
  EXPECT_EQ(Canvas().m_nRedrawId, 30801);
  EXPECT_EQ(Canvas().m_nQueuedRedrawId, 30802);
  EXPECT_EQ(Canvas().m_nRefreshId, 30800);
  // The bitmap is larger than the window, which sits in its middle.
  EXPECT_GT(Canvas().MainBitmap()->Width(), face->width());
  EXPECT_EQ(Canvas().m_nClientWidth, face->width());
  EXPECT_EQ(Canvas().m_nClientHeight, face->height());
  // The first placement fitted the paper and redrew once.
  EXPECT_EQ(window_->View()->RedrawCount(), 1);
  EXPECT_NE(Canvas().m_dScaleX, 1.0);
  // What it shows is the paper, and around it the colour outside it.
  {
    const QImage shot = face->grab().toImage();
    const auto colour = [&shot](int x, int y) {
      const QRgb p = shot.pixel(x, y);
      return static_cast<DeviceColor>(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
    };
    const int middle = shot.height() / 2;
    EXPECT_EQ(colour(shot.width() / 2, middle), ColorPalette::GetRenderColor(kColorPaper));
    const int paperLeft = ModelToPixelX(Canvas(), 0) - Canvas().m_nScrollX;
    ASSERT_GT(paperLeft, 1) << "the paper fills the window's width";
    EXPECT_EQ(colour(0, middle), ColorPalette::GetRenderColor(kColorOutsidePaper));
  }

  DrawPattern();
  Canvas().Repaint();
  Settle();
  ExpectFaceShowsBitmap();
}

TEST_F(CanvasViewTest, AResizePaintsFromTheBitmapWithoutARedraw) {
  QtCanvasView* face = window_->CanvasWidget();
  DrawPattern();
  const int redraws = window_->View()->RedrawCount();
  const int left = Canvas().m_nScrollX, top = Canvas().m_nScrollY;

  window_->resize(520, 380);
  Settle();
  // The face fills the client above the row of the screen tabs.
  const QTabBar* tabs = window_->ScreenTabs();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(face->width(), face->parentWidget()->width());
  EXPECT_EQ(face->height() + tabs->height(), face->parentWidget()->height());
  // The tabs lie in the tab sheet's row, beside its buttons.
  EXPECT_EQ(tabs->mapTo(face->parentWidget(), QPoint(0, 0)).y(), face->height());
  EXPECT_EQ(Canvas().m_nClientWidth, face->width());
  EXPECT_EQ(Canvas().m_nClientHeight, face->height());
  EXPECT_EQ(Canvas().m_nScrollX, left);  // the top left stays
  EXPECT_EQ(Canvas().m_nScrollY, top);
  EXPECT_EQ(window_->View()->RedrawCount(), redraws);
  ExpectFaceShowsBitmap();

  // A refresh repaints the window from the bitmap as it is.
  Canvas().PostRefresh();
  Settle();
  EXPECT_EQ(window_->View()->RedrawCount(), redraws);
  ExpectFaceShowsBitmap();

  // A redraw request is answered by a redraw, which brings the visible
  // window back to the middle of the bitmap.
  Canvas().m_nScrollX = 0;
  Canvas().PostRedraw();
  Settle();
  EXPECT_EQ(window_->View()->RedrawCount(), redraws + 1);
  EXPECT_EQ(Canvas().m_nScrollX, (Canvas().m_nPixelRight + 0) / 2 - (face->width() - 1) / 2);
  ExpectFaceShowsBitmap();
}

// Rubber bands on the view: the refresh a change posts is answered with a
// rubber pass, a paint or resize keeps them, and once they are hidden the
// face shows the bitmap alone again.
TEST_F(CanvasViewTest, TheFaceShowsTheRubberBandsAndNothingOnceTheyGo) {
  DrawPattern();
  Canvas().Repaint();
  Settle();
  PaperLineRubber xorRubber(1), bitmapRubber(0);
  Canvas().AddRubber(&xorRubber);
  Canvas().AddRubber(&bitmapRubber);
  xorRubber.SetVisible(1);
  bitmapRubber.SetVisible(1);
  Settle();
  EXPECT_EQ(Canvas().m_bRefreshPosted, 0);  // the view answered it
  ExpectSurfaceShowsAFreshPass();
  {
    // The rubbers do show.
    const DeviceBitmap& surface = window_->CanvasWidget()->Device().Surface();
    int shown = 0;
    for (int y = 0; y < surface.Height(); ++y)
      for (int x = 0; x < surface.Width(); ++x)
        shown += surface.Pixel(x, y) != Canvas().MainBitmap()->Pixel(x + Canvas().m_nScrollX, y + Canvas().m_nScrollY);
    EXPECT_GT(shown, 0);
  }

  // A resize, and a paint the canvas did not ask for, show them too.
  window_->resize(520, 380);
  Settle();
  ExpectSurfaceShowsAFreshPass();
  Canvas().Repaint();  // the image alone
  Settle();
  window_->CanvasWidget()->repaint();
  ExpectSurfaceShowsAFreshPass();

  xorRubber.SetVisible(0);
  bitmapRubber.SetVisible(0);
  Settle();
  ExpectFaceShowsBitmap();
  Canvas().RemoveRubber(&xorRubber);
  Canvas().RemoveRubber(&bitmapRubber);
}

TEST_F(CanvasViewTest, StopDrawingReachesTheCanvas) {
  Canvas().m_bStop = 0;
  EXPECT_TRUE(window_->View()->OnCommand(kCmdStopDrawing));
  EXPECT_EQ(Canvas().m_bStop, 1);
}

// The zoom window as a user makes it: both buttons held and dragged show
// the rectangle on the face; letting them go zooms to it, redraws, and
// leaves no trace of the rectangle.
TEST_F(CanvasViewTest, ARightAndLeftDragOnTheFaceZoomsToTheRectangle) {
  WinCanvasR& canvas = Canvas();
  CNAROView* view = window_->View();
  const int redraws = view->RedrawCount();
  // The rubbers the running command's input keeps on every view.
  const size_t inputRubbers = canvas.Rubbers().size();
  double pressX = 0, pressY = 0, cornerX = 0, cornerY = 0;
  canvas.ScreenToModel(120, 80, &pressX, &pressY);
  canvas.ScreenToModel(260, 200, &cornerX, &cornerY);
  DragZoomWindow(260, 200);
  ASSERT_NE(view->ZoomRubber(), nullptr);
  EXPECT_NE(view->ZoomRubber()->IsVisible(), 0);
  EXPECT_EQ(canvas.Rubbers().size(), inputRubbers + 1);
  EXPECT_DOUBLE_EQ(view->ZoomRubber()->m_dX1, pressX);
  EXPECT_DOUBLE_EQ(view->ZoomRubber()->m_dY1, pressY);
  EXPECT_DOUBLE_EQ(view->ZoomRubber()->m_dX2, cornerX);
  EXPECT_DOUBLE_EQ(view->ZoomRubber()->m_dY2, cornerY);
  EXPECT_TRUE(window_->CanvasWidget()->HasCapture());
  Settle();
  EXPECT_GT(SurfacePixelsOffTheImage(), 0) << "the rectangle shows on the face";

  SendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::RightButton, 262, 203);
  SendMouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, 262, 203);
  EXPECT_EQ(view->NavigationMode(), kNavigationNone);
  EXPECT_FALSE(window_->CanvasWidget()->HasCapture());
  EXPECT_EQ(view->ZoomRubber(), nullptr);
  EXPECT_EQ(canvas.Rubbers().size(), inputRubbers);
  Settle();
  EXPECT_EQ(view->RedrawCount(), redraws + 1);
  // The rectangle fills the face: the scale that fits both of its sides.
  const double scale = std::min((canvas.m_nClientWidth - 1) / std::fabs(cornerX - pressX),
                                (canvas.m_nClientHeight - 1) / std::fabs(cornerY - pressY));
  EXPECT_DOUBLE_EQ(canvas.m_dScaleX, scale);
  EXPECT_DOUBLE_EQ(canvas.m_dScaleY, -scale);
  EXPECT_EQ(SurfacePixelsOffTheImage(), 0) << "the rectangle left a trail";
  ExpectFaceShowsBitmap();
}

TEST_F(CanvasViewTest, EscOrALostFocusCancelsTheZoomWindowOnTheFace) {
  enum class How { kEscape, kFocusLost };
  for (How how : {How::kEscape, How::kFocusLost}) {
    WinCanvasR& canvas = Canvas();
    CNAROView* view = window_->View();
    const double scale = canvas.m_dScaleX;
    const int scrollX = canvas.m_nScrollX, redraws = view->RedrawCount();
    const size_t inputRubbers = canvas.Rubbers().size();
    DragZoomWindow(300, 220);
    ASSERT_NE(view->ZoomRubber(), nullptr);
    if (how == How::kEscape) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(window_->CanvasWidget(), &key);
    } else {
      QFocusEvent focus(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
      QApplication::sendEvent(window_->CanvasWidget(), &focus);
    }
    const int name = static_cast<int>(how);
    EXPECT_EQ(view->NavigationMode(), kNavigationNone) << name;
    EXPECT_FALSE(window_->CanvasWidget()->HasCapture()) << name;
    EXPECT_EQ(canvas.Rubbers().size(), inputRubbers) << name;
    // The buttons let go afterwards end nothing.
    SendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::RightButton, 300, 220);
    SendMouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, 300, 220);
    Settle();
    EXPECT_EQ(canvas.m_dScaleX, scale) << name;
    EXPECT_EQ(canvas.m_nScrollX, scrollX) << name;
    EXPECT_EQ(view->RedrawCount(), redraws) << name;
    EXPECT_EQ(SurfacePixelsOffTheImage(), 0) << name << ": the rectangle left a trail";
  }
}

}  // namespace
