// The mini windows in the program's window, on the example read from its
// handover: the View menu opens the full window on the whole paper of the
// drawing window's screen, the zoom window on a small area of it (a second
// time only moving the one window), and the clip window, whose bar turns
// its copy of the view to the front and tilts it back to the plan. Closing
// a window keeps its place. The main frame is the real one, not shown (the
// drawing window keeps its 2D face: Qt's offscreen platform draws no 3D
// view); events go straight to the widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/clip_camera.h"
#include "app/document_commands.h"
#include "app/main_menus.h"
#include "app/mini_windows.h"
#include "app/naro_doc.h"
#include "app/naro_view.h"
#include "app/qt_canvas_view.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "app/qt_mini_frame.h"
#include "app/read_drawing.h"
#include "app/startup.h"
#include "canvas2d/device_context.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "document/rubber.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/index.h"
#include "store/store.h"
#include "store/store_context.h"
#include "tests/app/null_document_host.h"
#include "tests/app/qt_application.h"
#include "tests/support/temp_folder.h"

namespace {

class MiniWindowsWindowTest : public QtFrameTest {
 protected:
  static std::string Base() { return std::string(VAMO_SOURCE_DIR) + "/data/base/"; }

  void SetUp() override {
    QtFrameTest::SetUp();
    SetMessageBackend(&messages_);
    ResetPendingReadRequest();
    setenv("VAMO3D_BASE", Base().c_str(), 1);
    SetSettingsHomeForTest(temp_.File("home").c_str());
    InstallQtMiniFrames(frame_.get());
  }
  void TearDown() override {
    window_.reset();
    document_.reset();
    InstallQtMiniFrames(nullptr);
    ShutDown(false);
    unsetenv("VAMO3D_BASE");
    ResetPendingReadRequest();
    QtFrameTest::TearDown();
  }

  // The example as `vamo3d --read` writes it, loaded into a drawing shown
  // in a drawing window of 1000 x 700 that has drawn it.
  void OpenExampleWindow() {
    ASSERT_EQ(StartUp("NARO", false), 1);
    const std::string handover = temp_.File("handover");
    std::filesystem::create_directories(handover);
    for (const char* name : {"vamo.ini", "office-2f.mid"})
      std::filesystem::copy_file(Base() + "examples/office-floor/handover/" + name, handover + "/" + name);
    const std::string drawing = temp_.File("office-2f.vz");
    FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    ReadDrawingOptions options;
    EXPECT_EQ(RunReadDrawing((handover + "/vamo.ini").c_str(), drawing.c_str(), options, sink), 0);
    std::fclose(sink);
    document_ = std::make_unique<CNARODoc>(documentHost_);
    Database& db = document_->GetDatabase();
    DbFile* in = OpenDbFile(drawing.c_str(), 'r');
    ASSERT_NE(in, nullptr);
    db.PushCurrent(nullptr);
    EXPECT_EQ(LoadDbEntities(in), 0u);
    CloseDbFile(in);
    db.LoadDrawingTables();
    EXPECT_EQ(BuildViewList(), kViewListOk);
    db.PopCurrent();
    window_ = std::make_unique<QtChildFrame>(*frame_, *document_, [](QtChildFrame*) { return true; });
    window_->resize(1000, 700);
    window_->show();
    Settle();
  }

  static void Settle() {
    for (int i = 0; i < 30; ++i) QApplication::processEvents();
  }

  // The View menu's item, as the main frame hands it to the drawing
  // window's view.
  void Pick(uint32_t id) {
    bool inMenu = false;
    for (const MenuPopup& popup : MainFrameMenu(true))
      for (const MenuItem& item : popup.items) inMenu = inMenu || item.id == id;
    ASSERT_TRUE(inMenu) << id;
    ASSERT_TRUE(window_->View()->OnCommand(id)) << id;
    Settle();
  }

  QtMiniFrame* Mini(int kind) { return dynamic_cast<QtMiniFrame*>(document_->MiniWindows().Window(kind)); }

  TempFolder temp_;
  RecordingMessages messages_;
  NullDocumentHost documentHost_;
  std::unique_ptr<CNARODoc> document_;
  std::unique_ptr<QtChildFrame> window_;
};

// How many pixels of the face show neither the paper nor what lies around
// it; and the face's picture.
QImage MiniWindowsFacePicture(QtCanvasView* face) {
  return face->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
int MiniWindowsInkedPixels(QtCanvasView* face) {
  const QImage image = MiniWindowsFacePicture(face);
  const QRgb paper = image.pixel(image.width() / 2, 0) & 0xFFFFFF;
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y) & 0xFFFFFF;
      if (c != 0xFFFFFF && c != 0x808080 && c != paper) ++inked;
    }
  return inked;
}

TEST_F(MiniWindowsWindowTest, TheFullAndZoomWindowsShowThePaperAndAnAreaOfTheScreen) {
  ASSERT_NO_FATAL_FAILURE(OpenExampleWindow());
  QtChildFrame* window = window_.get();
  CNAROView* child = window->View();
  const int screen = child->Canvas().m_nScreen;

  // A place kept from before, as wide as the screen: the full window takes
  // its corner and half the screen's width.
  const QSize display = QApplication::primaryScreen()->size();
  SaveMiniFrameRect(kViewFullWindow, MiniFrameRect{10, 20, display.width() - 1, 300});
  Pick(kCmdFullWindow);
  QtMiniFrame* full = Mini(kViewFullWindow);
  ASSERT_NE(full, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  ASSERT_NE(full->View(), nullptr);
  EXPECT_EQ(full->View()->Kind(), kViewFullWindow);
  EXPECT_EQ(full->View()->Canvas().m_nScreen, screen);
  EXPECT_EQ(full->Widget()->windowTitle(), FromProgramText(child->ScreenTabNames()[child->CurrentTab()]))
      << "the full window is named after its screen";
  EXPECT_GT(full->View()->RedrawCount(), 0);
  EXPECT_GT(MiniWindowsInkedPixels(full->Face()), 100) << "the overview shows the drawing";

  // The whole paper fits in the window.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const WinCanvasR& overview = full->View()->Canvas();
  overview.ScreenToModel(0, 0, &x1, &y1);
  overview.ScreenToModel(overview.m_nClientWidth - 1, overview.m_nClientHeight - 1, &x2, &y2);
  const double pixel = 1.5 / std::fabs(overview.m_dScaleX);
  EXPECT_LE(x1, pixel);
  EXPECT_GE(x2, overview.m_dPaperWidth - pixel);
  EXPECT_GE(y1, overview.m_dPaperHeight - pixel);
  EXPECT_LE(y2, pixel);
  EXPECT_EQ(full->Widget()->geometry().topLeft(), QPoint(10, 20));
  EXPECT_LE(full->Widget()->width(), display.width() / 2 + 1);
  EXPECT_LE(full->Widget()->maximumWidth(), display.width() / 2);

  // The overview marks what the drawing window shows, and its left-button
  // drag zooms the drawing window.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return full->View()->OverviewRubber() && full->View()->OverviewRubber()->IsVisible(); }, 2000));
  const RectRubber* mark = full->View()->OverviewRubber();
  double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
  child->Canvas().ScreenToModel(0, 0, &cx1, &cy1);
  child->Canvas().ScreenToModel(child->Canvas().m_nClientWidth, child->Canvas().m_nClientHeight, &cx2, &cy2);
  EXPECT_EQ(mark->m_nScreen, screen);
  EXPECT_DOUBLE_EQ(mark->m_dX1, cx1);
  EXPECT_DOUBLE_EQ(mark->m_dY2, cy2);
  const double childScale = std::fabs(child->Canvas().m_dScaleX);
  QtCanvasView* overviewFace = full->Face();
  const auto mouse = [overviewFace](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, overviewFace->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(overviewFace, &event);
  };
  const QPointF from(overviewFace->width() / 2 - 20, overviewFace->height() / 2 - 15);
  const QPointF to(overviewFace->width() / 2 + 20, overviewFace->height() / 2 + 15);
  mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
  mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  mouse(QEvent::MouseMove, to, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  Settle();
  EXPECT_EQ(full->View()->NavigationMode(), kNavigationNone);
  EXPECT_GT(std::fabs(child->Canvas().m_dScaleX), 2 * childScale) << "the drawing window zoomed to the rectangle";
  // The drawing window's zoom shows in the overview.
  ASSERT_TRUE(QTest::qWaitFor([&] { return mark->m_dX1 != cx1; }, 2000));
  child->Canvas().ScreenToModel(0, 0, &cx1, &cy1);
  EXPECT_DOUBLE_EQ(mark->m_dX1, cx1);

  // Its middle button drags the drawing window's visible area along.
  const auto childCentre = [child](double* x, double* y) {
    child->Canvas().ScreenToModel(child->Canvas().m_nClientWidth / 2, child->Canvas().m_nClientHeight / 2, x, y);
  };
  double beforeX = 0, beforeY = 0;
  childCentre(&beforeX, &beforeY);
  const auto middle = [overviewFace](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, overviewFace->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::MiddleButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(overviewFace, &event);
  };
  const QPointF centre(overviewFace->width() / 2, overviewFace->height() / 2);
  middle(QEvent::MouseButtonPress, centre, Qt::MiddleButton);
  middle(QEvent::MouseMove, centre + QPointF(10, 0), Qt::MiddleButton);
  middle(QEvent::MouseMove, centre + QPointF(10, 0), Qt::MiddleButton);
  middle(QEvent::MouseButtonRelease, centre + QPointF(10, 0), Qt::NoButton);
  Settle();
  EXPECT_EQ(full->View()->NavigationMode(), kNavigationNone);
  double afterX = 0, afterY = 0;
  childCentre(&afterX, &afterY);
  // Ten pixels of the overview, within a pixel of either window.
  const double tolerance = 1 / std::fabs(overview.m_dScaleX) + 1 / std::fabs(child->Canvas().m_dScaleX);
  EXPECT_NEAR(afterX - beforeX, 10 / std::fabs(overview.m_dScaleX), tolerance) << "the visible area moved right";
  EXPECT_NEAR(afterY, beforeY, tolerance);

  Pick(kCmdZoomWindowAtCursor);
  QtMiniFrame* zoom = Mini(kViewZoomWindow);
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->View()->Canvas().m_nScreen, screen);
  // 40 pixels of the drawing window fill the zoom window: it is enlarged.
  EXPECT_GT(std::fabs(zoom->View()->Canvas().m_dScaleX), 4 * std::fabs(child->Canvas().m_dScaleX));
  const MiniWindowParams first = zoom->GetParams();
  EXPECT_NEAR(std::fabs(first.right - first.left), 40 / std::fabs(child->Canvas().m_dScaleX), 1e-6);

  // A second time moves the same window to the new area.
  child->Canvas().m_nScrollX += 100;
  Pick(kCmdZoomWindowAtCursor);
  EXPECT_EQ(Mini(kViewZoomWindow), zoom) << "no second zoom window";
  EXPECT_NE(zoom->GetParams().left, first.left);

  // Closed, the window goes and its place is kept.
  zoom->Widget()->move(123, 77);
  const int placed = zoom->Widget()->geometry().left();
  zoom->Widget()->close();
  Settle();
  EXPECT_EQ(document_->MiniWindows().Window(kViewZoomWindow), nullptr);
  int left = 0;
  ASSERT_TRUE(GetSmp2Int("ZoomFrameLeft", left));
  EXPECT_EQ(left, placed);
  EXPECT_EQ(document_->GetDatabase().GetViewCount(), 2) << "the drawing window's view and the full window's";
}

TEST_F(MiniWindowsWindowTest, TheClipWindowsBarTurnsItsViewToTheFrontAndTiltsItBack) {
  ASSERT_NO_FATAL_FAILURE(OpenExampleWindow());
  Pick(kCmdClipWindowFromSettings);
  QtMiniFrame* clip = Mini(kViewClipWindow);
  ASSERT_NE(clip, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  ASSERT_NE(clip->Bar(), nullptr);
  CNAROView* view = clip->View();
  const int sheet = view->Canvas().m_nScreen;
  ASSERT_GE(sheet, 1);
  ASSERT_LE(sheet, 63);
  EXPECT_GT(MiniWindowsInkedPixels(clip->Face()), 100) << "the plan of the example";
  const QImage planPicture = MiniWindowsFacePicture(clip->Face());

  // The front view: a copy of the plan, turned, shown instead.
  clip->Bar()->SetDirection(1);
  clip->Bar()->Button(0, -1)->click();
  Settle();
  const int copyNumber = view->Canvas().m_nScreen;
  EXPECT_GE(copyNumber, 64) << "the window shows a copy";
  Database& db = document_->GetDatabase();
  const ViewRecord* front = db.Views().FindScreen(copyNumber, 1);
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->placement[1].angles.x, 90);
  EXPECT_EQ(front->placement[1].modelNumber, 12);
  EXPECT_NE(front->name, nullptr);
  EXPECT_EQ(std::string(front->name), "FsrDummyView" + std::to_string(copyNumber));
  EXPECT_EQ(view->Canvas().m_nViews, 1);
  EXPECT_EQ(view->Canvas().m_views[0], front) << "the canvas looks through the copy";
  EXPECT_GT(MiniWindowsInkedPixels(clip->Face()), 20) << "the example from the front";
  EXPECT_NE(MiniWindowsFacePicture(clip->Face()), planPicture) << "the picture turned";

  // Four tilts of 30 degrees upwards: back at the plan, and no further.
  QPushButton* up = clip->Bar()->Button(1, 2);
  ASSERT_NE(up, nullptr);
  for (double expected : {30.0, 60.0, 90.0, 90.0}) {
    up->click();  // 15 degrees at first
    up->click();
    Settle();
    const ViewRecord* shown = db.Views().FindScreen(view->Canvas().m_nScreen, 1);
    ASSERT_NE(shown, nullptr);
    EXPECT_NEAR(AxisToView(shown->placement[1].angles).vertical, expected, 1e-6);
  }
  // The zoom doubles the scale (and halves it back), the move takes the
  // target along the screen's right, which the plan's is the model's x.
  const auto shown = [&] { return db.Views().FindScreen(view->Canvas().m_nScreen, 1); };
  const double scale = shown()->placement[1].scale;
  const Point3d target = shown()->placement[1].target;
  clip->Bar()->Button(2, 0)->click();
  Settle();
  EXPECT_NEAR(shown()->placement[1].scale, 2 * scale, 1e-9 * scale);
  clip->Bar()->Button(2, 1)->click();
  Settle();
  EXPECT_NEAR(shown()->placement[1].scale, scale, 1e-9 * scale);
  clip->Bar()->Button(3, 4)->click();
  Settle();
  EXPECT_NEAR(shown()->placement[1].target.x, target.x + clip->Bar()->Move(), 1e-6);
  EXPECT_NEAR(shown()->placement[1].target.y, target.y, 1e-6);
  EXPECT_EQ(shown()->placement[0].target.x, shown()->placement[1].target.x) << "the kept target";
  // Without a clip box no face moves and no copy is made.
  const int before = view->Canvas().m_nScreen;
  clip->Bar()->Button(4, 0x110)->click();
  Settle();
  EXPECT_EQ(view->Canvas().m_nScreen, before);

  // Only the copy shown is kept.
  int extra = 0;
  for (const ViewRecord* r = db.Views().ExtraScreens(); r; r = r->next) ++extra;
  EXPECT_EQ(extra, 1);

  // The clip window goes with its copies.
  clip->Widget()->close();
  Settle();
  EXPECT_EQ(document_->MiniWindows().Window(kViewClipWindow), nullptr);
  EXPECT_EQ(db.Views().ExtraScreens(), nullptr);
}

// The clip window's buttons for the drawing's clip box and copy commands
// start them in its view: the drawing's table holds none of them, so the
// command manager says so, and the drawing's default command keeps running.
// The copy keeps the bar's direction for its command first.
TEST_F(MiniWindowsWindowTest, TheClipWindowsCommandButtonsReachTheCommandManager) {
  ASSERT_NO_FATAL_FAILURE(OpenExampleWindow());
  Pick(kCmdClipWindowFromSettings);
  QtMiniFrame* clip = Mini(kViewClipWindow);
  ASSERT_NE(clip, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  ASSERT_NE(clip->Bar(), nullptr);
  clip->Bar()->SetDirection(3);
  SetSmpInt(kClipCopyDirectionKey, -1);
  const struct {
    int code;
    const char* message;
    int direction;  // kept by the button, -1 none
  } kCases[] = {
      {5, "このコマンド(32393)は、現在ありません。", -1},
      {6, "このコマンド(32394)は、現在ありません。", -1},
      {10, "このコマンド(31629)は、現在ありません。", 3},
      {11, "このコマンド(31630)は、現在ありません。", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    SetSmpInt(kClipCopyDirectionKey, -1);
    messages_.Clear();
    QPushButton* button = clip->Bar()->Button(c.code, 0);
    ASSERT_NE(button, nullptr);
    button->click();
    Settle();
    EXPECT_EQ(messages_.FailTextsUtf8(), std::vector<std::string>{c.message});
    int kept = -2;
    ASSERT_NE(GetSmpInt(kClipCopyDirectionKey, kept), 0);
    EXPECT_EQ(kept, c.direction);
    EXPECT_TRUE(document_->IsIdle()) << "the default command still runs";
  }
}

// The view's bitmap painted over in one colour, and how many of its pixels
// something drew over since.
constexpr DeviceColor kMiniWindowsBlank = 0x123456;
void MiniWindowsBlankBitmap(CNARODoc& document, CNAROView& view) {
  Database& db = document.GetDatabase();
  WinCanvasR& canvas = view.Canvas();
  db.PushCurrent(&canvas);
  ASSERT_TRUE(canvas.BeginDrawOnWindow());
  canvas.m_pDC->FillRect(DeviceRect{0, 0, canvas.MainBitmap()->Width(), canvas.MainBitmap()->Height()},
                         kMiniWindowsBlank);
  canvas.EndDraw();
  db.PopCurrent();
}
int MiniWindowsDrawnOverBlank(CNAROView& view) {
  const DeviceBitmap* bitmap = view.Canvas().MainBitmap();
  int drawn = 0;
  for (int y = 0; y < bitmap->Height(); ++y)
    for (int x = 0; x < bitmap->Width(); ++x) drawn += (bitmap->Pixel(x, y) & 0xFFFFFF) != kMiniWindowsBlank;
  return drawn;
}

// A change of one entity reaches every view of the drawing but the one that
// made it: each draws that entity alone over what it shows; a change of the
// whole drawing (hint 0) draws the image again.
TEST_F(MiniWindowsWindowTest, AnEntitysChangeDrawsThatEntityAloneInTheOtherViews) {
  ASSERT_NO_FATAL_FAILURE(OpenExampleWindow());
  CNAROView& view = *window_->View();
  ASSERT_NE(view.Canvas().MainBitmap(), nullptr);
  const int redraws = view.RedrawCount();
  const int pixels = view.Canvas().MainBitmap()->Width() * view.Canvas().MainBitmap()->Height();

  // The first entity of the drawing that shows on the sheet.
  Database& db = document_->GetDatabase();
  std::vector<EntityId> ids;
  db.PushCurrent(nullptr);
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next) {
    EntityId id = 0;
    if (!(e->flags & kFlagsDelBit) && GetEntityId(e, &id) == kDbOk) ids.push_back(id);
  }
  db.PopCurrent();
  ASSERT_FALSE(ids.empty());
  EntityId shown = 0;
  int drawn = 0;
  for (EntityId id : ids) {
    ASSERT_NO_FATAL_FAILURE(MiniWindowsBlankBitmap(*document_, view));
    document_->UpdateAllViews(nullptr, id);
    drawn = MiniWindowsDrawnOverBlank(view);
    if (drawn > 0) {
      shown = id;
      break;
    }
  }
  ASSERT_NE(shown, 0u) << "no entity of the example shows on the sheet";
  EXPECT_LT(drawn, pixels / 4) << "one entity, not the whole image";
  Settle();
  EXPECT_EQ(view.RedrawCount(), redraws) << "nothing but the entity was drawn";

  // The view that made the change draws nothing; an id the drawing lacks
  // draws nothing.
  const struct {
    const char* name;
    bool fromView;
    EntityId id;
  } kNothing[] = {{"sender", true, shown}, {"unknown", false, MakeEntityId(0x7FFFFF, 0, 1)}};
  for (const auto& c : kNothing) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(MiniWindowsBlankBitmap(*document_, view));
    document_->UpdateAllViews(c.fromView ? &view : nullptr, c.id);
    EXPECT_EQ(MiniWindowsDrawnOverBlank(view), 0);
  }

  // The whole drawing: the image again, over all of the bitmap.
  document_->UpdateAllViews(nullptr, 0);
  Settle();
  EXPECT_EQ(view.RedrawCount(), redraws + 1);
  EXPECT_EQ(MiniWindowsDrawnOverBlank(view), pixels);
}

TEST_F(MiniWindowsWindowTest, AnotherDrawingsWindowHidesTheMiniWindowsOfTheDrawing) {
  ASSERT_NO_FATAL_FAILURE(OpenExampleWindow());
  frame_->MdiArea()->addSubWindow(window_.get());
  NullDocumentHost otherHost;
  CNARODoc other(otherHost);
  auto otherWindow = std::make_unique<QtChildFrame>(*frame_, other, [](QtChildFrame*) { return true; });
  frame_->MdiArea()->addSubWindow(otherWindow.get());
  otherWindow->show();
  frame_->MdiArea()->setActiveSubWindow(window_.get());
  Settle();
  Pick(kCmdFullWindow);
  QtMiniFrame* full = Mini(kViewFullWindow);
  ASSERT_NE(full, nullptr);
  ASSERT_TRUE(full->Widget()->isVisible());

  frame_->MdiArea()->setActiveSubWindow(otherWindow.get());
  Settle();
  EXPECT_FALSE(full->Widget()->isVisible()) << "another drawing's window is active";
  frame_->MdiArea()->setActiveSubWindow(window_.get());
  Settle();
  EXPECT_TRUE(full->Widget()->isVisible()) << "its own drawing's window again";
  otherWindow->Detach();
  otherWindow.reset();
}

}  // namespace
