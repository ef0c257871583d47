// The bundled example's plan as the 2D canvas draws it, compared with a
// reference picture kept beside the tests. To write the reference again
// (after a deliberate change of the drawing), run this test with
// VAMO_WRITE_REFERENCE=1 and look at the picture before committing it.
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "canvas2d/canvas.h"
#include "canvas2d/image_device.h"
#include "canvas2d/plan_view.h"
#include "canvas2d/qimage_access.h"
#include "document/drawing_tables.h"
#include "document/screen_tables.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"
#include "platform/mode.h"
#include "tests/app/example_drawing_fixture.h"
#include "tests/app/qt_application.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
// A pixel may differ by this much in any channel (fonts of another
// machine's configuration shift a few edges), and this share of the pixels
// may differ at all.
constexpr int kChannelTolerance = 24;
constexpr double kDifferingShare = 0.002;

std::string ReferencePath() { return std::string(VAMO_SOURCE_DIR) + "/tests/app/example_plan_reference.png"; }

class ExamplePlanPictureTest : public ExampleDrawingTest {
 protected:
  // Screen 1 of the example drawn into a fresh bitmap of the picture's
  // size, the paper fitted into it.
  QImage DrawPlan() {
    EnsureQtApplication();
    ReadExample();
    if (HasFatalFailure()) return {};
    EXPECT_EQ(BuildViewList(), kViewListOk);
    auto bitmap = ImageDeviceContext::MakeBitmap(kWidth, kHeight);
    ImageDeviceContext dc;
    dc.SelectBitmap(bitmap.get());
    ColorPalette palette;
    PLCanvas canvas;
    canvas.m_pColorPalette = &palette;
    canvas.m_pLinePattern = &ApplicationLinePattern();
    canvas.m_pPenWidth = &ApplicationPenWidth();
    canvas.m_pDatabase = db_.get();
    canvas.m_nScreen = 1;
    const PaperData63& papers = db_->Tables().Papers();
    canvas.m_dPaperWidth = papers.GetPaperSizeX(1);
    canvas.m_dPaperHeight = papers.GetPaperSizeY(1);
    canvas.m_nPixelRight = kWidth - 1;
    canvas.m_nPixelBottom = kHeight - 1;
    EXPECT_TRUE(canvas.FitPaperToBitmap(4, 0));
    EXPECT_TRUE(canvas.AttachDC(&dc));
    canvas.PrepareDrawing();
    // The example's sheet holds no view of the model: the plan view.
    PlanView plan;
    EXPECT_TRUE(plan.ApplyTo(canvas));
    canvas.FillBackground();
    EXPECT_EQ(canvas.DrawAll(0), 1);
    (void)canvas.DetachDC();  // the bitmap keeps what was drawn
    return ImageOf(*bitmap).copy();
  }
};

TEST_F(ExamplePlanPictureTest, PlanMatchesTheReferencePicture) {
  const QImage plan = DrawPlan();
  ASSERT_FALSE(plan.isNull());
  ASSERT_EQ(plan.size(), QSize(kWidth, kHeight));
  if (std::getenv("VAMO_WRITE_REFERENCE")) {
    ASSERT_TRUE(plan.save(QString::fromStdString(ReferencePath()), "PNG"));
    GTEST_SKIP() << "reference written: " << ReferencePath();
  }
  QImage reference(QString::fromStdString(ReferencePath()));
  ASSERT_FALSE(reference.isNull()) << "no reference picture " << ReferencePath();
  reference = reference.convertToFormat(plan.format());
  ASSERT_EQ(reference.size(), plan.size());
  int64_t differing = 0;
  int worst = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const QRgb a = plan.pixel(x, y), b = reference.pixel(x, y);
      const int d =
          std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      if (d > kChannelTolerance) ++differing;
      worst = std::max(worst, d);
    }
  }
  EXPECT_LE(differing, static_cast<int64_t>(kDifferingShare * kWidth * kHeight))
      << "pixels off the reference; worst channel difference " << worst;
}

// Independent of the reference: the plan puts ink of several of the
// drawing's colours on the paper, not only the paper's own.
TEST_F(ExamplePlanPictureTest, PlanShowsTheDrawingsColoursOnThePaper) {
  const QImage plan = DrawPlan();
  ASSERT_FALSE(plan.isNull());
  std::map<QRgb, int64_t> counts;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) ++counts[plan.pixel(x, y) & 0xFFFFFF];
  // The two background colours, and at least four colours of ink that
  // each cover a visible part of the picture.
  int inks = 0;
  for (const auto& [colour, count] : counts)
    if (count >= 200) ++inks;
  EXPECT_GE(inks, 6) << counts.size() << " colours in all";
}

}  // namespace
