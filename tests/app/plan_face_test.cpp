// The plan in the program's window: the bundled example, read as
// `vamo3d --read` reads it and opened in a drawing window, shows in the
// window's 2D face in the drawing's own colours. The face is grabbed as the
// window system draws it (run under xvfb-run, or on Qt's offscreen
// platform).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/child_frame.h"
#include "app/document_commands.h"
#include "app/main_menus.h"
#include "app/naro_doc.h"
#include "app/naro_view.h"
#include "app/qt_canvas_view.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "app/read_drawing.h"
#include "app/screen_tabs.h"
#include "app/startup.h"
#include "canvas2d/win_canvas.h"
#include "convert/read_request.h"
#include "document/aperture_search.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/rubber.h"
#include "document/screen_tables.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "platform/color_palette.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/db_file.h"
#include "store/entity_edits.h"
#include "store/store.h"
#include "store/store_context.h"
#include "tests/app/null_document_host.h"
#include "tests/app/qt_application.h"
#include "tests/app/virtual_display.h"
#include "tests/support/temp_folder.h"

namespace {

using PlanFaceDocumentHost = NullDocumentHost;

class PlanFaceTest : public QtFrameTest {
 protected:
  static std::string Base() { return std::string(VAMO_SOURCE_DIR) + "/data/base/"; }

  void SetUp() override {
    QtFrameTest::SetUp();
    SetMessageBackend(&messages_);
    ResetPendingReadRequest();
    setenv("VAMO3D_BASE", Base().c_str(), 1);
    SetSettingsHomeForTest(temp_.File("home").c_str());
  }
  void TearDown() override {
    window_.reset();
    document_.reset();
    ShutDown(false);
    unsetenv("VAMO3D_BASE");
    ResetPendingReadRequest();
    QtFrameTest::TearDown();
  }

  // The example's drawing file, as the read writes it.
  std::string ReadExample() {
    EXPECT_EQ(StartUp("NARO", false), 1);
    const std::string handover = temp_.File("handover");
    std::filesystem::create_directories(handover);
    for (const char* name : {"vamo.ini", "office-2f.mid"})
      std::filesystem::copy_file(Base() + "examples/office-floor/handover/" + name, handover + "/" + name);
    const std::string out = temp_.File("office-2f.vz");
    FILE* sink = std::tmpfile();
    EXPECT_NE(sink, nullptr);
    ReadDrawingOptions options;
    EXPECT_EQ(RunReadDrawing((handover + "/vamo.ini").c_str(), out.c_str(), options, sink), 0);
    std::fclose(sink);
    return out;
  }

  // The example as the read writes it, loaded into the document as the
  // fixtures of the example load it, in a drawing window of 1000 x 700
  // that has drawn it.
  void OpenExampleWindow() {
    const std::string drawing = ReadExample();
    ASSERT_FALSE(HasFailure());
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
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
  }

  TempFolder temp_;
  RecordingMessages messages_;
  PlanFaceDocumentHost documentHost_;
  std::unique_ptr<CNARODoc> document_;
  std::unique_ptr<QtChildFrame> window_;
};

TEST_F(PlanFaceTest, TheOpenedExampleShowsItsPlanInTheTwoDFace) {
  ASSERT_NO_FATAL_FAILURE(OpenExampleWindow());
  QtCanvasView* face = window_->CanvasWidget();
  ASSERT_NE(face, nullptr);
  ASSERT_TRUE(face->isVisible());
  EXPECT_GE(window_->View()->RedrawCount(), 1);

  // Besides the paper and what lies around it, the face shows the ink of
  // the drawing's entities: several of the palette's colours, each over a
  // visible part of the face.
  const QImage shot = face->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  std::map<QRgb, int> counts;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y) & 0xFFFFFF];
  const QRgb paper = ColorPalette::GetDispColor(kColorPaper) & 0xFFFFFF;
  const QRgb outside = ColorPalette::GetDispColor(298) & 0xFFFFFF;
  auto rgb = [](uint32_t bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); };
  int inks = 0;
  int inked = 0;
  for (const auto& [colour, count] : counts) {
    if (colour == rgb(paper) || colour == rgb(outside)) continue;
    inked += count;
    if (count >= 100) ++inks;
  }
  EXPECT_GE(inks, 4) << counts.size() << " colours";
  EXPECT_GT(inked, shot.width() * shot.height() / 200) << "pixels of ink";
}

// The View menu of a drawing switches its window's 3D view on and off
// (off, the 2D face shows the plan); checked while the window has one.
TEST_F(PlanFaceTest, TheViewMenuSwitchesTheDrawingWindowsThreeDView) {
  const auto inMenu = [](bool document) {
    for (const MenuPopup& popup : MainFrameMenu(document))
      for (const MenuItem& item : popup.items)
        if (item.id == kCmdToggleRenderWindow) return true;
    return false;
  };
  EXPECT_TRUE(inMenu(true));
  EXPECT_FALSE(inMenu(false));

  RegCtrl::SetRegString(2, Base().c_str());
  RegisterCommandClasses();
  // A new drawing of the 2D application waits for its read before it gets
  // a 3D view: its window shows the 2D face.
  SetSoftwareType(5);
  QtDocuments documents(*frame_, nullptr, nullptr);
  EXPECT_FALSE(frame_->Commands().Update(kCmdToggleRenderWindow).enabled) << "no drawing window";
  documents.ShowDrawingWindows(true);
  ASSERT_TRUE(frame_->Commands().OnCommand(kCmdFileNew));
  CNARODoc* drawing = documents.Documents().Active();
  ASSERT_NE(drawing, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  const CommandState state = frame_->Commands().Update(kCmdToggleRenderWindow);
  EXPECT_TRUE(state.enabled);
  EXPECT_FALSE(state.checked);
  SetSoftwareType(1);
  EXPECT_TRUE(frame_->Commands().Update(kCmdToggleRenderWindow).enabled);
  SetSoftwareType(5);
  documents.CloseAll();
}

// A drawing read from the 2D application has no view frame: its sheet shows
// the model through the plan view. A rubber band (here copies of some of
// its entities, as the interference check previews a hit) is drawn through
// that view too, so it shows over the plan, and hidden again it leaves the
// face as it was.
TEST_F(PlanFaceTest, ARubberOverThePlanOfADrawingWithoutViewFramesShows) {
  ASSERT_NO_FATAL_FAILURE(OpenExampleWindow());
  Database& db = document_->GetDatabase();
  QtCanvasView* face = window_->CanvasWidget();
  ASSERT_NE(face, nullptr);
  const QImage before = face->grab().toImage();

  db.PushCurrent(nullptr);
  Index* chain = nullptr;
  int copies = 0;
  for (Index* e = CurrentStore().StoreHead; e && copies < 40; e = e->next) {
    Index* copy = nullptr;
    if (CopyEntityByNumber(EntityIdOf(*e), &copy) != kDbOk || !copy) continue;
    EXPECT_EQ(SetEntityMode(copy, 1, 1), kDbOk);
    SetEntityDrawCodes(copy, 1, 291);
    EXPECT_EQ(LinkEntityChain(&chain, copy), 0);
    ++copies;
  }
  ASSERT_GT(copies, 0);
  auto rubber = std::make_unique<EntRubber>();
  db.Views().AddRubberToViews(rubber.get());
  rubber->SetEntities(chain, 1);
  rubber->SetVisible(1);
  db.PopCurrent();
  Settle();
  const QImage shown = face->grab().toImage();
  ASSERT_EQ(shown.size(), before.size());
  int changed = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) changed += shown.pixel(x, y) != before.pixel(x, y);
  EXPECT_GT(changed, 50) << rubber->ElementCount() << " elements";
  EXPECT_LT(changed, shown.width() * shown.height() / 3) << "total " << shown.width() * shown.height();

  rubber->SetVisible(0);
  Settle();
  EXPECT_EQ(face->grab().toImage(), before) << "the hidden rubber left pixels behind";
  rubber.reset();
  (void)FreeEntityChain(chain);
}

// The picks see the model through the plan view too: an entity drawn at a
// pixel of the face is found by the aperture search at that pixel.
TEST_F(PlanFaceTest, AnEntityDrawnInThePlanIsFoundByTheApertureSearchThere) {
  ASSERT_NO_FATAL_FAILURE(OpenExampleWindow());
  Database& db = document_->GetDatabase();
  QtCanvasView* face = window_->CanvasWidget();
  ASSERT_NE(face, nullptr);
  const QImage shot = face->grab().toImage();
  const QRgb paper = shot.pixel(shot.width() / 2, 2);
  WinCanvasR& canvas = window_->View()->Canvas();
  db.PushCurrent(&canvas);
  ASSERT_NE(db.Views().GetPlanView(), nullptr) << "the redraw gave the drawing its plan view";
  // Inked pixels along the middle row, away from the paper's edges.
  int tried = 0, found = 0;
  for (int x = shot.width() / 4; x < 3 * shot.width() / 4 && tried < 20; x += 3) {
    const int y = shot.height() / 2;
    if (shot.pixel(x, y) == paper || shot.pixel(x, y) == shot.pixel(2, 2)) continue;
    ++tried;
    double px = 0, py = 0;
    canvas.ScreenToModel(x, y, &px, &py);
    uint64_t number = 0;
    int primitive = 0;
    Index* entity = nullptr;
    const double half = 3.0 / canvas.m_dScaleX;
    if (FindEntityInAperture(0, px, py, half, 8, &number, &primitive, &entity, TessellationSettings{20.0, 8, 180}) == 0)
      ++found;
    ResetApertureSearchState();
  }
  db.PopCurrent();
  ASSERT_GT(tried, 0) << "no ink on the middle row";
  EXPECT_GE(found, tried * 3 / 4) << found << " of " << tried << " inked pixels";
}

// The example's plan on the 2D face: a wheel notch zooms about the cursor
// once the wheel rests, and a drag with the middle button pans the drawing
// along with the mouse.
TEST_F(PlanFaceTest, TheExampleZoomsWithTheWheelAboutTheCursorAndPansWithTheMiddleButton) {
  ASSERT_NO_FATAL_FAILURE(OpenExampleWindow());
  QtCanvasView* face = window_->CanvasWidget();
  ASSERT_NE(face, nullptr);
  ASSERT_TRUE(face->isVisible());
  RegCtrl::SetRegDouble(3004, 2.0);  // a notch doubles
  CNAROView* view = window_->View();
  WinCanvasR& canvas = view->Canvas();
  ASSERT_EQ(canvas.m_nClientWidth, face->width());
  ZoomData before;
  canvas.GetZoom(&before);
  ASSERT_NE(before.scaleX, 0);

  // One notch away from the user over a point off the centre.
  const QPoint at(face->width() / 3, face->height() / 4);
  double x0 = 0, y0 = 0;
  canvas.ScreenToModel(at.x(), at.y(), &x0, &y0);
  QWheelEvent wheel(QPointF(at), QPointF(face->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(face, &wheel);
  EXPECT_TRUE(wheel.isAccepted());
  EXPECT_EQ(view->NavigationMode(), kNavigationWheelZoom) << "the zoom waits for the wheel to rest";
  EXPECT_FALSE(view->ZoomPreview().IsEmpty()) << "meanwhile the face shows it stretched";
  // The wheel's timer applies it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (view->NavigationMode() != kNavigationNone && std::chrono::steady_clock::now() < deadline) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(view->NavigationMode(), kNavigationNone);
  Settle();
  EXPECT_NEAR(canvas.m_dScaleX / before.scaleX, 2.0, 0.02);
  double x1 = 0, y1 = 0;
  canvas.ScreenToModel(at.x(), at.y(), &x1, &y1);
  EXPECT_NEAR(x1, x0, 1.5 / before.scaleX) << "the drawing point under the cursor stays there";
  EXPECT_NEAR(y1, y0, 1.5 / before.scaleX);
  EXPECT_TRUE(view->ZoomPreview().IsEmpty());

  // The middle button's drag: the grabbed point follows the mouse.
  const QPoint from(face->width() / 2, face->height() / 2), to = from + QPoint(-40, 25);
  double gx = 0, gy = 0;
  canvas.ScreenToModel(from.x(), from.y(), &gx, &gy);
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(from), QPointF(face->mapToGlobal(from)), Qt::MiddleButton,
                   Qt::MiddleButton, Qt::NoModifier);
  QCoreApplication::sendEvent(face, &down);
  EXPECT_EQ(view->NavigationMode(), kNavigationPan);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(face->mapToGlobal(to)), Qt::NoButton, Qt::MiddleButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(face, &move);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(to), QPointF(face->mapToGlobal(to)), Qt::MiddleButton,
                 Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(face, &up);
  Settle();
  EXPECT_EQ(view->NavigationMode(), kNavigationNone);
  double ux = 0, uy = 0;
  canvas.ScreenToModel(to.x(), to.y(), &ux, &uy);
  EXPECT_NEAR(ux, gx, 1.0 / canvas.m_dScaleX) << "the grabbed point is under the mouse";
  EXPECT_NEAR(uy, gy, 1.0 / canvas.m_dScaleX);
}

}  // namespace

// The example's screen tabs under its 2D face: a tab inserted from the tab
// sheet takes a free screen and is shown; clicking the first tab comes back
// to the plan with its zoom as it was left; the View menu's previous and
// next screen step through the tabs; a new paper refits the face; hiding
// the current tab moves the view to the tab that remains.
TEST_F(PlanFaceTest, TheExampleSwitchesScreensByItsTabsAndTakesANewPaper) {
  // Qt's offscreen platform draws no face, so the paper is never centred in
  // it: the zoom is compared on a display.
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  ASSERT_NO_FATAL_FAILURE(OpenExampleWindow());
  QTabBar* tabs = window_->ScreenTabs();
  ASSERT_NE(tabs, nullptr);
  ASSERT_TRUE(tabs->isVisible());
  CNAROView* view = window_->View();
  WinCanvasR& canvas = view->Canvas();
  const ScreenData63& screens = document_->GetDatabase().Tables().Screens();
  ASSERT_EQ(tabs->count(), screens.GetTabCount());
  const int planScreen = canvas.m_nScreen;
  const int planTab = screens.ScreenToTab(planScreen);
  ASSERT_GE(planTab, 0);
  EXPECT_EQ(tabs->currentIndex(), planTab);
  ASSERT_TRUE(view->ZoomToRect(0, canvas.m_dPaperWidth * 0.2, canvas.m_dPaperHeight * 0.2, canvas.m_dPaperWidth * 0.6,
                               canvas.m_dPaperHeight * 0.6));
  ZoomData planZoom;
  canvas.GetZoom(&planZoom);

  // Insert after the plan's tab: the view is on the new screen.
  const int before = tabs->count();
  window_->Frame().HandleWindowMessage(kMsgTabSheet, 3, (1 << 16) | planTab);
  Settle();
  ASSERT_EQ(tabs->count(), before + 1);
  EXPECT_NE(canvas.m_nScreen, planScreen);
  EXPECT_EQ(tabs->currentIndex(), planTab + 1);
  EXPECT_EQ(screens.ScreenToTab(canvas.m_nScreen), planTab + 1);

  // A click on the plan's tab restores the plan's zoom exactly.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(planTab).center());
  Settle();
  EXPECT_EQ(canvas.m_nScreen, planScreen);
  ZoomData back;
  canvas.GetZoom(&back);
  EXPECT_EQ(back.scaleX, planZoom.scaleX);
  EXPECT_EQ(back.originX, planZoom.originX);
  EXPECT_EQ(back.originY, planZoom.originY);
  EXPECT_EQ(back.scrollX, planZoom.scrollX);
  EXPECT_EQ(back.scrollY, planZoom.scrollY);

  // The View menu has the screen steps; the next screen is the new tab.
  bool listed = false;
  for (const MenuPopup& popup : MainFrameMenu(true))
    for (const MenuItem& item : popup.items) listed = listed || item.id == kCmdNextTab;
  EXPECT_TRUE(listed);
  (void)view->SendCommand(kCmdNextTab, 0);
  Settle();
  EXPECT_EQ(tabs->currentIndex(), planTab + 1);
  (void)view->SendCommand(kCmdPreviousTab, 0);
  Settle();
  EXPECT_EQ(canvas.m_nScreen, planScreen);

  // A0 for the plan's screen: the face fits the new paper.
  ASSERT_TRUE(view->SelectScreenOrPaper(kCmdApplyPaper, 0));
  Settle();
  // The same paper again, or one not in the list, changes nothing.
  for (int index : {0, -1, 999}) EXPECT_FALSE(view->SelectScreenOrPaper(kCmdApplyPaper, index)) << index;
  const PaperData63& papers = document_->GetDatabase().Tables().Papers();
  EXPECT_EQ(canvas.m_dPaperWidth, papers.GetPaperSizeX(planScreen));
  EXPECT_EQ(canvas.m_dPaperWidth, PaperData63::m_PSC.papers[0].width);
  ZoomData fitted;
  canvas.GetZoom(&fitted);
  ASSERT_TRUE(canvas.FitPaperToWindow());
  ZoomData expected;
  canvas.GetZoom(&expected);
  EXPECT_EQ(fitted.scaleX, expected.scaleX);
  EXPECT_EQ(fitted.scrollX, expected.scrollX);

  // Hiding the plan's tab: the view moves to the one left.
  window_->Frame().HandleWindowMessage(kMsgTabSheet, 4, planTab);
  Settle();
  EXPECT_EQ(tabs->count(), before);
  EXPECT_EQ(screens.ScreenToTab(planScreen), -1);
  EXPECT_GE(screens.ScreenToTab(canvas.m_nScreen), 0);
  EXPECT_EQ(tabs->currentIndex(), screens.ScreenToTab(canvas.m_nScreen));
}

// Printing the example's screen into a PDF file: one page the size of the
// screen's paper, whose picture (rendered back by poppler's pdftoppm) is the
// face's own, colour for colour within the resampling's blur.
TEST_F(PlanFaceTest, TheExamplePrintsToAPdfPageThatMatchesTheFace) {
  ASSERT_NO_FATAL_FAILURE(OpenExampleWindow());
  CNAROView* view = window_->View();
  (void)view->SendCommand(kCmdFitPaper, 0);
  Settle();
  const QImage face = window_->CanvasWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const std::string pdf = temp_.File("plan.pdf");
  // A print that cannot be written leaves the file of that name as it was,
  // and nothing beside it.
  const std::string kept = temp_.File("kept.pdf");
  { std::ofstream(kept) << "older"; }
  std::filesystem::permissions(temp_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool unwritable = !std::ofstream(temp_.File("probe"));  // (root may write all the same)
  if (unwritable) {
    EXPECT_FALSE(window_->PrintScreenToPdf(kept));
    std::ifstream back(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), "older");
  }
  std::filesystem::permissions(temp_.path(), std::filesystem::perms::owner_all);
  std::filesystem::remove(temp_.File("probe"));
  ASSERT_TRUE(window_->PrintScreenToPdf(pdf));
  for (const auto& entry : std::filesystem::directory_iterator(temp_.path()))
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
  const std::string png = temp_.File("plan");
  // Rendered back at the face's own pixel size, so neither is resampled
  // much (the face is wider than the paper's proportions: it spans the
  // page's width).
  const std::string command = "pdftoppm -png -scale-to-x " + std::to_string(face.width()) +
                              " -scale-to-y -1 -singlefile '" + pdf + "' '" + png + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const QImage page = QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(page.isNull());
  // The paper's proportions: the page is paper-sized.
  const WinCanvasR& canvas = view->Canvas();
  ASSERT_GT(face.width() * canvas.m_dPaperHeight, face.height() * canvas.m_dPaperWidth);
  EXPECT_EQ(page.width(), face.width());
  EXPECT_NEAR(page.height(), face.width() * canvas.m_dPaperHeight / canvas.m_dPaperWidth, 1.5);

  // The face where it lies on the page, both at the page's resolution.
  const PagePlacement placed = PlaceOnPage(face.width(), face.height(), page.width(), page.height());
  const QRect area(static_cast<int>(placed.x + 0.5), static_cast<int>(placed.y + 0.5), static_cast<int>(placed.width),
                   static_cast<int>(placed.height));
  const QImage printed = page.copy(area);
  const QImage shown = face.scaled(printed.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Compared where the face shows ink (a blank page would differ there
  // by the ink's whole contrast against its ground), against that contrast.
  // The ground: the paper's and the surround's colours, the face's two
  // most frequent ones.
  std::map<QRgb, int> counts;
  for (int y = 0; y < face.height(); ++y)
    for (int x = 0; x < face.width(); ++x) ++counts[face.pixel(x, y)];
  QRgb grounds[2] = {};
  int best[2] = {0, 0};
  for (const auto& [colour, count] : counts) {
    if (count > best[0]) {
      grounds[1] = grounds[0], best[1] = best[0];
      grounds[0] = colour, best[0] = count;
    } else if (count > best[1]) {
      grounds[1] = colour, best[1] = count;
    }
  }
  auto distance = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
  };
  double difference = 0, contrast = 0;
  int inked = 0;
  for (int y = 0; y < printed.height(); ++y)
    for (int x = 0; x < printed.width(); ++x) {
      const QRgb a = printed.pixel(x, y), b = shown.pixel(x, y);
      const int fromGround = std::min(distance(b, grounds[0]), distance(b, grounds[1]));
      if (fromGround < 48) continue;
      ++inked;
      // The nearest match within a pixel: both resamplings may put a thin
      // line a pixel apart.
      int nearest = distance(a, b);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (printed.valid(x + dx, y + dy)) nearest = std::min(nearest, distance(printed.pixel(x + dx, y + dy), b));
      difference += nearest;
      contrast += fromGround;
    }
  ASSERT_GT(inked, printed.width() * printed.height() / 200) << "the face shows the plan";
  // A blank page differs by the whole contrast (and more); the print keeps
  // under half of it, the rest being the PDF image's own filtering of
  // lines a pixel wide.
  EXPECT_LT(difference, contrast * 0.6) << "mean difference " << difference / inked << ", contrast "
                                        << contrast / inked;
}
