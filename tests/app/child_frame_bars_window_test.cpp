// The drawing window's bars in the program's main window, on the bundled
// example: the view menu's scroll-bar item shows the 2D face's scroll bars,
// which scroll the face over the drawing; the 3D face's control bar
// switches the texts of the 3D view; a layout stored in the drawing and
// saved comes back when the drawing is opened again; the print preview
// shows the face on a page of the screen's paper. Run on a display of
// their own (xvfb-run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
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
#include "app/frame_customise.h"
#include "app/main_menus.h"
#include "app/naro_doc.h"
#include "app/naro_view.h"
#include "app/process_state.h"
#include "app/qt_canvas_view.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "app/qt_render_control_bar.h"
#include "app/qt_render_window.h"
#include "app/qt_window_system.h"
#include "app/tool_commands.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/screen_tables.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/render_property.h"
#include "tests/app/example_window_fixture.h"
#include "tests/app/qt_application.h"
#include "tests/app/virtual_display.h"
#include "tests/support/temp_folder.h"

namespace {

std::string ChildFrameBarsPlaces(const std::vector<QRect>& places) {
  std::string text;
  for (const QRect& r : places)
    text += "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
            std::to_string(r.height()) + ")";
  return text;
}

class ChildFrameBarsWindowTest : public ExampleWindowTest {
 protected:
  void OpenMainWindow(const std::string& drawing, int softwareType) {
    ExampleWindowTest::OpenMainWindow(drawing, softwareType, 1200, 900);
  }
  void OpenDrawing(const std::string& drawing) {
    ASSERT_TRUE(documents_->Open(drawing)) << ::testing::PrintToString(messages_.BoxTextsUtf8());
    document_ = documents_->Documents().Active();
    ASSERT_NE(document_, nullptr);
    frame_->MdiArea()->setActiveSubWindow(documents_->FrameOf(document_));
    Settle(200);
    window_ = documents_->FrameOf(document_);
    ASSERT_NE(window_, nullptr);
  }
  // The window's 2D face: its 3D view closed by the view menu's item, or
  // by the control bar's button.
  void ShowTwoDFace(bool byControlBar = false) {
    if (window_->Frame().HasRenderWindow() && byControlBar) {
      ASSERT_NE(window_->ControlBar(), nullptr);
      QAction* back = window_->ControlBar()->ActionOf(QtRenderControlBar::kClose);
      ASSERT_NE(back, nullptr);
      back->trigger();
      Settle();
      EXPECT_EQ(window_->ControlBar(), nullptr) << "the bar goes with the 3D face";
    } else if (window_->Frame().HasRenderWindow()) {
      ASSERT_TRUE(frame_->RunCommand(kCmdToggleRenderWindow));
    }
    Settle();
    ASSERT_FALSE(window_->Frame().HasRenderWindow());
    ASSERT_TRUE(window_->CanvasWidget()->isVisible());
  }
};

TEST_F(ChildFrameBarsWindowTest, TheViewMenuShowsTheScrollBarsWhichScrollTheTwoDFace) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_TRUE(std::filesystem::exists(drawing));
  // An edition whose drawing windows may close their 3D view.
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(drawing, 1));
  ASSERT_NO_FATAL_FAILURE(ShowTwoDFace());
  QScrollBar* horizontal = window_->ScrollBar(false);
  QScrollBar* vertical = window_->ScrollBar(true);
  ASSERT_NE(horizontal, nullptr);
  ASSERT_NE(vertical, nullptr);
  EXPECT_FALSE(horizontal->isVisible()) << "hidden at start";
  EXPECT_TRUE(window_->ScreenTabs()->isVisible());

  frame_->UpdateCommandStates();
  QAction* item = frame_->ActionFor(kCmdScrollBars);
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->isChecked());
  item->trigger();
  Settle();
  ASSERT_TRUE(horizontal->isVisible());
  ASSERT_TRUE(vertical->isVisible());
  frame_->UpdateCommandStates();
  EXPECT_TRUE(item->isChecked());
  // The face gave the bars their room: they lie beside and below it.
  QtCanvasView* face = window_->CanvasWidget();
  EXPECT_LE(face->geometry().right(), vertical->geometry().left());
  EXPECT_LE(face->geometry().bottom(), horizontal->geometry().top());

  // The bars span the canvas's bitmap and show the window's part of it.
  CNAROView* view = window_->View();
  ASSERT_NE(view, nullptr);
  WinCanvasR& canvas = view->Canvas();
  ASSERT_GT(canvas.m_nPixelRight - canvas.m_nPixelLeft + 1, canvas.m_nClientWidth) << "room to scroll";
  EXPECT_EQ(horizontal->value(), canvas.m_nScrollX);
  EXPECT_EQ(horizontal->pageStep(), canvas.m_nClientWidth);

  // Steps of the bars move the drawing under the face.
  horizontal->triggerAction(QAbstractSlider::SliderToMinimum);
  vertical->triggerAction(QAbstractSlider::SliderToMinimum);
  Settle();
  EXPECT_EQ(canvas.m_nScrollX, canvas.m_nPixelLeft);
  double x0 = 0, y0 = 0;
  canvas.ScreenToModel(0, 0, &x0, &y0);
  horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  Settle();
  EXPECT_EQ(canvas.m_nScrollX, canvas.m_nPixelLeft + 10);
  EXPECT_EQ(horizontal->value(), canvas.m_nScrollX);
  horizontal->triggerAction(QAbstractSlider::SliderPageStepAdd);
  vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  Settle();
  // A page further, or as far as the bitmap reaches.
  const int paged =
      std::min(canvas.m_nPixelLeft + 10 + canvas.m_nClientWidth, canvas.m_nPixelRight - canvas.m_nClientWidth + 1);
  EXPECT_EQ(canvas.m_nScrollX, paged);
  EXPECT_EQ(canvas.m_nScrollY, canvas.m_nPixelTop + 10);
  double x1 = 0, y1 = 0;
  canvas.ScreenToModel(0, 0, &x1, &y1);
  EXPECT_NEAR((x1 - x0) * canvas.m_dScaleX, paged - canvas.m_nPixelLeft, 1e-6);
  EXPECT_NEAR((y1 - y0) * canvas.m_dScaleY, 10, 1e-6);
  // The end never passes the bitmap's edge.
  horizontal->triggerAction(QAbstractSlider::SliderToMaximum);
  Settle();
  EXPECT_EQ(canvas.m_nScrollX + canvas.m_nClientWidth - 1, canvas.m_nPixelRight);
  EXPECT_EQ(horizontal->value(), horizontal->maximum());

  // The slider between the tabs and the scroll bar moves their split.
  QWidget* slider = window_->TabSlider();
  ASSERT_NE(slider, nullptr);
  ASSERT_TRUE(slider->isVisible());
  QTabBar* tabs = window_->ScreenTabs();
  const int tabsWidth = tabs->width();
  const QPoint grip(slider->width() / 2, slider->height() / 2);
  QTest::mousePress(slider, Qt::LeftButton, {}, grip);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, grip - QPoint(100, 0));
  Settle();
  EXPECT_NEAR(tabs->width(), tabsWidth - 100, 2);
  EXPECT_EQ(horizontal->geometry().left(), slider->geometry().right() + 1);

  // The window's own menu closes by default and goes to the next window.
  QMenu* system = window_->systemMenu();
  ASSERT_NE(system, nullptr);
  ASSERT_NE(system->defaultAction(), nullptr);
  EXPECT_EQ(system->defaultAction()->text().toStdString(), "閉じる(&C)");
  EXPECT_EQ(system->actions().back()->text().toStdString(), "次のウィンドウ(&T)");

  // The item again: the bars go, the face takes their room.
  item->trigger();
  Settle();
  EXPECT_FALSE(horizontal->isVisible());
  EXPECT_FALSE(vertical->isVisible());
  // The tab sheet's item: the tabs go too, and the face has the whole
  // window.
  QAction* tabItem = frame_->ActionFor(kCmdTabSheet);
  ASSERT_NE(tabItem, nullptr);
  tabItem->trigger();
  Settle();
  EXPECT_FALSE(tabs->isVisible());
  EXPECT_EQ(face->size(), window_->widget()->size());
  tabItem->trigger();
  Settle();
  EXPECT_TRUE(tabs->isVisible());
}

TEST_F(ChildFrameBarsWindowTest, AStoredLayoutComesBackWhenTheSavedDrawingOpensAgain) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_TRUE(std::filesystem::exists(drawing));
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(drawing, 1));
  ASSERT_NO_FATAL_FAILURE(ShowTwoDFace(true));
  window_->showNormal();
  window_->setGeometry(60, 40, 640, 480);
  Settle();
  // The view menu's zoom, then the layout stored and the drawing saved.
  ASSERT_TRUE(frame_->RunCommand(30807));
  Settle();
  ZoomData zoomed;
  window_->View()->Canvas().GetZoom(&zoomed);
  ASSERT_TRUE(frame_->RunCommand(30912));
  Database& db = document_->GetDatabase();
  ASSERT_EQ(db.Tables().Layouts().size(), 1u);
  EXPECT_EQ(db.Tables().Layouts()[0]->maximized, 0);
  ASSERT_TRUE(frame_->RunCommand(kCmdFileSave));
  Settle();
  ASSERT_TRUE(frame_->RunCommand(kCmdFileClose));
  Settle();
  ASSERT_EQ(documents_->Documents().Active(), nullptr);

  // Opened again (maximised, as a drawing window opens): its first view
  // restores the layout.
  ASSERT_NO_FATAL_FAILURE(OpenDrawing(drawing));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->isMaximized(); }, 5000)) << "the stored window was not maximised";
  Settle();
  EXPECT_EQ(window_->geometry(), QRect(60, 40, 640, 480));
  ZoomData restored;
  window_->View()->Canvas().GetZoom(&restored);
  // As the drawing file writes numbers.
  EXPECT_NEAR(restored.scaleX, zoomed.scaleX, 1e-9 * std::abs(zoomed.scaleX));
  EXPECT_NEAR(restored.scaleY, zoomed.scaleY, 1e-9 * std::abs(zoomed.scaleY));
  EXPECT_NEAR(restored.originX, zoomed.originX, 1e-6);
  EXPECT_NEAR(restored.originY, zoomed.originY, 1e-6);
  EXPECT_EQ(window_->View()->Canvas().m_nScreen, 1);
}

// Three windows of the drawing store three layouts; opened again in one
// window, the drawing opens two more, each at its stored place, stacked as
// they were with the first active.
TEST_F(ChildFrameBarsWindowTest, ThreeStoredLayoutsComeBackAsThreeWindowsInTheStoredOrder) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(drawing, 1));
  const QRect places[] = {QRect(20, 20, 480, 380), QRect(120, 60, 400, 320), QRect(240, 100, 320, 300)};
  for (size_t i = 0; i < std::size(places); ++i) {
    if (i > 0) {
      ASSERT_TRUE(frame_->RunCommand(kCmdWindowNew));
    }
    Settle();
    auto* window = dynamic_cast<QtChildFrame*>(frame_->MdiArea()->currentSubWindow());
    ASSERT_NE(window, nullptr);
    window->showNormal();
    window->setGeometry(places[i]);
  }
  Settle();
  // Stored top first: the last window opened, then the one before.
  const auto topFirst = [this] {
    std::vector<QRect> placesTopFirst;
    const QList<QMdiSubWindow*> stack = frame_->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) placesTopFirst.push_back((*it)->geometry());
    return placesTopFirst;
  };
  const std::vector<QRect> stored = topFirst();
  ASSERT_EQ(stored, (std::vector<QRect>{places[2], places[1], places[0]}));
  ASSERT_TRUE(frame_->RunCommand(30912));
  ASSERT_EQ(document_->GetDatabase().Tables().Layouts().size(), 3u);
  ASSERT_TRUE(frame_->RunCommand(kCmdFileSave));
  Settle();
  ASSERT_TRUE(frame_->RunCommand(kCmdFileClose));
  Settle();
  ASSERT_EQ(documents_->Documents().Active(), nullptr);
  ASSERT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());

  // Opened as the program opens it: nothing but the restore arranges its
  // windows.
  ASSERT_TRUE(documents_->Open(drawing)) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  document_ = documents_->Documents().Active();
  ASSERT_NE(document_, nullptr);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return frame_->MdiArea()->subWindowList().size() == 3 && topFirst() == stored; }, 10000))
      << ChildFrameBarsPlaces(topFirst()) << " for " << ChildFrameBarsPlaces(stored);
  Settle();
  EXPECT_EQ(topFirst(), stored);
  EXPECT_EQ(document_->Frames().size(), 3u);
  auto* active = dynamic_cast<QtChildFrame*>(frame_->MdiArea()->activeSubWindow());
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->geometry(), stored[0]);
  EXPECT_EQ(&active->Document(), document_);
  // Each window shows the drawing on the screen it stored.
  for (QMdiSubWindow* sub : frame_->MdiArea()->subWindowList()) {
    auto* window = dynamic_cast<QtChildFrame*>(sub);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(&window->Document(), document_);
    ASSERT_NE(window->View(), nullptr);
    EXPECT_EQ(window->View()->Canvas().m_nScreen, 1);
  }
}

// The tab sheet's buttons beside the tabs: the next and previous screen
// move along the tabs, the 3D button is unchecked while the 2D face shows
// and opens the shading menu on a right click.
TEST_F(ChildFrameBarsWindowTest, TheTabSheetsButtonsMoveAlongTheScreensAndOpenTheShadingMenu) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(drawing, 1));
  ASSERT_NO_FATAL_FAILURE(ShowTwoDFace());
  QTabBar* tabs = window_->ScreenTabs();
  CNAROView* view = window_->View();
  ASSERT_NE(view, nullptr);
  // Two screens at least.
  if (tabs->count() < 2) {
    ASSERT_TRUE(view->InsertScreenTab(0, false));
  }
  Settle();
  ASSERT_GE(tabs->count(), 2);
  (void)view->SendCommand(kCmdShowScreen, 0);  // the view answers for itself
  Settle();
  ASSERT_EQ(tabs->currentIndex(), 0);
  const ScreenData63& screens = document_->GetDatabase().Tables().Screens();

  for (uint32_t id : {kCmdToggleRenderWindow, kCmdPreviousTab, kCmdNextTab, kCmdScreenDialog}) {
    QToolButton* button = window_->TabSheetButton(id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_TRUE(button->isVisible()) << id;
    EXPECT_LE(button->geometry().right(), tabs->geometry().left()) << id << ": beside the tabs";
  }
  QToolButton* next = window_->TabSheetButton(kCmdNextTab);
  QTest::mouseClick(next, Qt::LeftButton);
  Settle();
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(view->Canvas().m_nScreen, screens.TabToScreen(1));
  QTest::mouseClick(window_->TabSheetButton(kCmdPreviousTab), Qt::LeftButton);
  Settle();
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(view->Canvas().m_nScreen, screens.TabToScreen(0));

  // The 3D button shows the 3D view's state; its right click the shading
  // menu.
  window_->UpdateCommandButtons();
  QToolButton* render = window_->TabSheetButton(kCmdToggleRenderWindow);
  EXPECT_TRUE(render->isCheckable());
  EXPECT_FALSE(render->isChecked());
  QString shown;
  QTimer::singleShot(300, [&shown] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      shown = popup->objectName();
      popup->close();
    }
  });
  emit render->customContextMenuRequested(QPoint(3, 3));
  Settle();
  EXPECT_EQ(shown, QString("ShadingMenu"));
}

// The tab's context menu is the view's (tab-sheet code 5), for the tab
// clicked: a screen inserted after it, then that tab hidden; a dismissed
// menu changes nothing.
TEST_F(ChildFrameBarsWindowTest, TheTabsMenuInsertsAScreenAfterTheTabAndHidesIt) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(drawing, 1));
  ASSERT_NO_FATAL_FAILURE(ShowTwoDFace());
  QTabBar* tabs = window_->ScreenTabs();
  CNAROView* view = window_->View();
  const ScreenData63& screens = document_->GetDatabase().Tables().Screens();
  // Chooses the item of that text once the menu shows (empty: dismisses).
  const auto choose = [&](int tab, const char* text) {
    QString offered;
    // Polled: the tab's switch may redraw before the menu shows.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&offered, &poll, text] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      poll.stop();
      // A menu the click missed goes all the same: the test must not wait.
      QTimer::singleShot(3000, menu, [menu] { menu->close(); });
      for (QAction* action : menu->actions()) offered += action->text() + "|";
      for (QAction* action : menu->actions())
        if (*text && action->text() == QString::fromUtf8(text)) {
          // Clicked as the user does.
          QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
          return;
        }
      menu->close();
    });
    poll.start(50);
    emit tabs->customContextMenuRequested(tabs->tabRect(tab).center());
    poll.stop();
    Settle();
    return offered;
  };
  const int count = tabs->count();
  const QString offered = choose(0, "");
  EXPECT_TRUE(offered.contains(QString::fromUtf8("前に画面を挿入"))) << offered.toStdString();
  EXPECT_TRUE(offered.contains(QString::fromUtf8("後に画面を挿入"))) << offered.toStdString();
  EXPECT_EQ(tabs->count(), count) << "dismissed";

  (void)choose(0, "後に画面を挿入");
  ASSERT_EQ(tabs->count(), count + 1);
  EXPECT_EQ(tabs->currentIndex(), 1);
  const int inserted = view->Canvas().m_nScreen;
  EXPECT_EQ(screens.ScreenToTab(inserted), 1);

  // The new tab clicked and hidden: the view moves to a tab that remains.
  (void)choose(1, "タブを非表示");
  EXPECT_EQ(tabs->count(), count);
  EXPECT_EQ(screens.ScreenToTab(inserted), -1);
  EXPECT_GE(screens.ScreenToTab(view->Canvas().m_nScreen), 0);
}

// The vertical scroll bar as the wheel: switched on, the wheel turned over
// the bar zooms the 2D face (a step per notch, wheel type 1) and scrolls
// nothing; switched off it scrolls.
TEST_F(ChildFrameBarsWindowTest, TheWheelOverTheVerticalBarZoomsWhileTheBarActsAsTheWheel) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(drawing, 1));
  ASSERT_NO_FATAL_FAILURE(ShowTwoDFace());
  frame_->UpdateCommandStates();
  QAction* bars = frame_->ActionFor(kCmdScrollBars);
  ASSERT_NE(bars, nullptr);
  if (!window_->ScrollBar(true)->isVisible()) bars->trigger();
  Settle();
  QScrollBar* vertical = window_->ScrollBar(true);
  ASSERT_TRUE(vertical->isVisible());
  WinCanvasR& canvas = window_->View()->Canvas();
  // Room to scroll: zoomed in twice.
  ASSERT_TRUE(frame_->RunCommand(30807));
  ASSERT_TRUE(frame_->RunCommand(30807));
  Settle();
  RegCtrl::SetRegDouble(3003, 2.0);
  SetWheelType(1);
  const auto turn = [&](int delta) {
    const QPointF at(vertical->width() / 2.0, vertical->height() / 2.0);
    QWheelEvent wheel(at, vertical->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(vertical, &wheel);
    Settle();
  };
  const struct {
    const char* name;
    bool asWheel;
    int delta;
    double factor;  // of the zoom; 1 for a scroll
  } kCases[] = {
      {"on, towards the user", true, -120, 0.5},
      {"on, away from the user", true, 120, 2.0},
      {"off", false, -120, 1.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SetVScrollWheel(c.asWheel ? 1 : 0);
    const double scale = canvas.m_dScaleX;
    const int scrollY = canvas.m_nScrollY;
    turn(c.delta);
    EXPECT_NEAR(canvas.m_dScaleX / scale, c.factor, 1e-9);
    if (c.factor == 1.0) {
      EXPECT_GT(canvas.m_nScrollY, scrollY) << "scrolled down";
    }
  }
  SetVScrollWheel(0);
  SetWheelType(0);
}

TEST_F(ChildFrameBarsWindowTest, TheFileMenusPrintPreviewShowsOnePageOfTheScreensPaper) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_TRUE(std::filesystem::exists(drawing));
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(drawing, 1));
  ASSERT_NO_FATAL_FAILURE(ShowTwoDFace());
  frame_->UpdateCommandStates();
  QAction* item = frame_->ActionFor(57609);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  QPrintPreviewDialog* preview = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        preview = window_->findChild<QPrintPreviewDialog*>();
        return preview != nullptr && preview->isVisible();
      },
      5000));
  Settle(100);
  auto* pages = preview->findChild<QPrintPreviewWidget*>();
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->pageCount(), 1);
  // The page is the screen's paper, in its orientation.
  const WinCanvasR& canvas = window_->View()->Canvas();
  const QSizeF paper = preview->printer()->pageLayout().fullRect(QPageLayout::Millimeter).size();
  EXPECT_NEAR(paper.width(), canvas.m_dPaperWidth, 0.5);
  EXPECT_NEAR(paper.height(), canvas.m_dPaperHeight, 0.5);
  preview->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->findChild<QPrintPreviewDialog*>() == nullptr; }, 5000))
      << "the preview goes when closed";
}

TEST_F(ChildFrameBarsWindowTest, TheControlBarSwitchesTheThreeDViewsTexts) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_TRUE(std::filesystem::exists(drawing));
  gpu_ = std::make_unique<QtRenderGpu>();
  if (!gpu_->Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(drawing, 5));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window_->RenderWidget() && window_->RenderWidget()->RenderWindow(); }, 10000));
  Settle(200);
  QtRenderControlBar* bar = window_->ControlBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->isVisible());
  // The bar lies along the bottom, below the 3D window.
  EXPECT_LE(window_->RenderWidget()->geometry().bottom(), bar->geometry().top());
  // Under the 2D application it names the drawing the model came from.
  ASSERT_NE(bar->DrawingInfo(), nullptr);
  int32_t number = -1;
  document_->GetDatabase().GetDrawingInfo(&number, nullptr, nullptr, nullptr);
  EXPECT_TRUE(bar->DrawingInfo()->text().contains(QString::number(number))) << bar->DrawingInfo()->text().toStdString();
  QAction* texts = bar->ActionOf(QtRenderControlBar::kText);
  ASSERT_NE(texts, nullptr);
  RenderProperty& property = window_->Frame().GetRenderProperty();
  ASSERT_NE(property.dataMask & 0xF, 0) << "texts shown at the start";
  EXPECT_TRUE(texts->isChecked());

  texts->trigger();
  Settle(100);
  EXPECT_EQ(property.dataMask & 0xF, 0);
  EXPECT_EQ(document_->GetDataMask() & 0xF, 0) << "the drawing keeps the switch";
  EXPECT_FALSE(texts->isChecked());
  texts->trigger();
  Settle(100);
  EXPECT_EQ(property.dataMask & 0xF, 0xF);
  EXPECT_EQ(document_->GetDataMask() & 0xF, 0xF);
  EXPECT_TRUE(texts->isChecked());

  // The simplified-drawing switch is the program's.
  QAction* simple = bar->ActionOf(QtRenderControlBar::kSimple);
  ASSERT_NE(simple, nullptr);
  const int32_t before = RenderProperty::s_bSimpleEnable;
  simple->trigger();
  Settle(100);
  EXPECT_NE(RenderProperty::s_bSimpleEnable, before);
  EXPECT_EQ(simple->isChecked(), RenderProperty::s_bSimpleEnable != 0);
  EXPECT_TRUE(window_->Frame().HasRenderWindow());
}

}  // namespace
