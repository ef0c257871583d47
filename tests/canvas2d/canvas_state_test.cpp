// What a drawing pass prepares: the views of the canvas's screen that meet
// its pixel window, the visible window, the grey mask and the default text
// face from the settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "canvas2d/canvas.h"
#include "canvas2d/layer_reset.h"
#include "document/database.h"
#include "document/drawing_context.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "store/store.h"
#include "tests/support/temp_folder.h"

namespace {

class PrepareDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCanvas2dLayer();
    SetSettingsHomeForTest(home.path().c_str());
    ASSERT_EQ(IniCtrl::Load(), 1);
    db = std::make_unique<Database>();
    db->PushCurrent(nullptr);
    // Pixels 0..199 x 0..99 show drawing x 0..199 and y 1..100.
    canvas.m_nPixelRight = 199;
    canvas.m_nPixelBottom = 99;
    canvas.m_dScaleY = -1;
    canvas.m_dOriginY = 100;
    canvas.m_pDatabase = db.get();
  }
  void TearDown() override {
    FreeViewList();
    db->PopCurrent();
    db.reset();
    IniCtrl::Delete();
    ResetCanvas2dLayer();
  }

  // A view of the screen framing (x0, y0)-(x1, y1), in front of the list.
  ViewRecord* AddView(uint64_t number, int screen, double x0, double y0, double x1, double y1) {
    auto* view = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
    EXPECT_NE(view, nullptr);
    view->key = MakeEntityId(number, 0, screen);
    view->placement[0].frameMin = Point3d{x1, y1, 0};  // corners either way round
    view->placement[0].frameMax = Point3d{x0, y0, 0};
    view->next = CurrentDrawingContext().ViewListHead;
    CurrentDrawingContext().ViewListHead = view;
    return view;
  }

  TempFolder home;
  std::unique_ptr<Database> db;
  PLCanvas canvas;
};

TEST_F(PrepareDrawingTest, ViewsOfTheScreenThatMeetThePixelWindowAreCollected) {
  const ViewRecord* inside = AddView(1, 1, 100, 0, 150, 50);
  AddView(2, 1, 300, 0, 400, 100);                             // right of the window
  const ViewRecord* edge = AddView(3, 1, 199, 100, 250, 150);  // touches its corner
  AddView(4, 2, 100, 0, 150, 50);                              // another screen
  AddView(5, 1, -50, -80, -1, 0.5);                            // below and left of it
  canvas.PrepareDrawing();
  ASSERT_EQ(canvas.m_nViews, 2);
  EXPECT_EQ(canvas.m_views[0], edge);  // list order
  EXPECT_EQ(canvas.m_views[1], inside);
  EXPECT_EQ(canvas.m_views[2], nullptr);

  canvas.m_nScreen = 2;
  EXPECT_EQ(canvas.CollectViews(), 1);
  canvas.m_nScreen = 7;
  EXPECT_EQ(canvas.CollectViews(), 0);
  canvas.m_pDatabase = nullptr;
  EXPECT_EQ(canvas.CollectViews(), 0);
}

// A drawing without any view frame is seen through its plan view, on the
// plan's own sheet only: the lookups answer it as the sheet's only view
// (within its rectangle, by its key), and a drawing with views never sees
// it.
TEST_F(PrepareDrawingTest, ThePlanViewServesOnlyItsSheetOfADrawingWithoutViews) {
  ViewRecord plan{};
  plan.key = MakeEntityId(7, 0, 1);
  plan.placement[0].frameMin = Point3d{0, 0, 0};
  plan.placement[0].frameMax = Point3d{400, 300, 0};
  ViewRegistry& views = db->Views();
  views.SetPlanView(&plan);
  EXPECT_EQ(canvas.CollectViews(), 1);
  EXPECT_EQ(canvas.m_views[0], &plan);
  EXPECT_EQ(views.FindScreen(1, 1), &plan);
  EXPECT_EQ(views.FindScreen(1, 2), nullptr);
  EXPECT_EQ(views.FindScreenAt(1, 200, 100), &plan);
  EXPECT_EQ(views.FindScreenAt(1, 500, 100), nullptr);
  EXPECT_EQ(views.FindScreenById(plan.key), &plan);
  EXPECT_EQ(views.FindScreen(2, 1), nullptr);  // another sheet
  canvas.m_nScreen = 2;
  EXPECT_EQ(canvas.CollectViews(), 0);
  canvas.m_nScreen = 1;
  AddView(1, 2, 100, 0, 150, 50);  // a view of another sheet: the drawing has views
  EXPECT_EQ(canvas.CollectViews(), 0);
  EXPECT_EQ(views.FindScreenAt(1, 200, 100), nullptr);
  views.SetPlanView(nullptr);
}

TEST_F(PrepareDrawingTest, NoMoreThan64ViewsAreCollected) {
  for (uint64_t i = 1; i <= 70; ++i) AddView(i, 1, 10, 10, 20, 20);
  EXPECT_EQ(canvas.CollectViews(), kCanvasMaxViews);
  EXPECT_EQ(canvas.m_nViews, kCanvasMaxViews);
}

TEST_F(PrepareDrawingTest, VisibleWindowIsThePixelWindowInDrawingCoordinates) {
  canvas.m_nPixelLeft = 10;
  canvas.m_nPixelTop = 20;
  canvas.m_dScaleX = 2;
  canvas.m_dScaleY = -4;
  canvas.m_dOriginX = 5;
  canvas.m_dOriginY = 50;
  canvas.m_nDirtyCount = 9;
  canvas.PrepareDrawing();
  EXPECT_EQ(canvas.m_visibleMin.x, 10 / 2.0 + 5);
  EXPECT_EQ(canvas.m_visibleMin.y, 99 / -4.0 + 50);  // the bottom row is the smaller y
  EXPECT_EQ(canvas.m_visibleMax.x, 199 / 2.0 + 5);
  EXPECT_EQ(canvas.m_visibleMax.y, 20 / -4.0 + 50);
  EXPECT_EQ(canvas.m_visibleMin.z, 0);
  EXPECT_EQ(canvas.m_nDirtyCount, 0);
}

TEST_F(PrepareDrawingTest, GreyMaskIsOnUnlessTheSwitchSaysNot) {
  canvas.PrepareDrawing();
  EXPECT_EQ(canvas.m_bGreyMask, 1);
  SetNotGrayMaskEnt(1);
  canvas.PrepareDrawing();
  EXPECT_EQ(canvas.m_bGreyMask, 0);
}

TEST_F(PrepareDrawingTest, DefaultFaceComesFromTheSettingsUnlessItNamesTheVectorFont) {
  const std::string face32(32, 'F');
  const struct {
    const char* stored;  // null: no key
    std::string face;
  } cases[] = {
      {nullptr, ""},
      {"", ""},
      {"NARO FONT", ""},
      {"IPAGothic", "IPAGothic"},
      {face32.c_str(), face32},
      {"GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG", ""},  // 33 characters
  };
  for (const auto& c : cases) {
    canvas.m_defaultFace = "left over";
    if (c.stored) SetIniString("TFaceName", c.stored);
    canvas.PrepareDrawing();
    EXPECT_EQ(canvas.m_defaultFace, c.face) << (c.stored ? c.stored : "(none)");
  }
}

}  // namespace
