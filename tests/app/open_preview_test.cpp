// The open dialog's preview: a drawing's thumbnail read back from the file
// and shown beside the list for the file the user points at.
#include "app/open_preview.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <cstdio>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "document/database.h"
#include "document/drawing_file.h"
#include "document/drawing_tables.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/entity_classes.h"
#include "store/store.h"
#include "store/store_context.h"
#include "tests/app/app_test_support.h"
#include "tests/app/qt_application.h"
#include "tests/support/temp_folder.h"

namespace {

// A picture whose every pixel tells where it lies: red the column, green
// the row, blue the screen.
bool GradientPainter(Database&, int screen, double, double, int width, int height, std::vector<uint8_t>* rgb) {
  rgb->clear();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      rgb->push_back(static_cast<uint8_t>(x * 2));
      rgb->push_back(static_cast<uint8_t>(y * 2));
      rgb->push_back(static_cast<uint8_t>(screen));
    }
  }
  return true;
}

class OpenPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    EnsureQtApplication();
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(folder_.path().c_str());
  }
  void TearDown() override { ResetProcessState(); }

  // A drawing of one entity saved with the gradient as its thumbnail of
  // screen 3.
  std::string SaveDrawing() {
    SetThumbnailPainter(GradientPainter);
    Database db;
    db.PushCurrent(nullptr);
    Index* e = NewTestEntity(10, 1, 2, kClassRoute);
    LinkEntityChain(&CurrentStore().StoreHead, e);
    IndexMapAdd(e);
    db.Tables().TrailerWord() = 3;
    const std::string path = folder_.File("plan.db");
    EXPECT_EQ(WriteDrawingFile(db, path.c_str()), 1);
    db.FreeEntities();
    db.PopCurrent();
    return path;
  }

  RecordingMessages messages_;
  TempFolder folder_;
};

TEST_F(OpenPreviewTest, TheThumbnailReadsBackAsItWasPainted) {
  const std::string path = SaveDrawing();
  const QImage image = DrawingThumbnailImage(path);
  ASSERT_EQ(image.size(), QSize(kThumbnailPixels, kThumbnailPixels));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {127, 0}, {5, 90}, {127, 127}}) {
    const QRgb c = image.pixel(x, y);
    EXPECT_EQ(qRed(c), (x * 2) & 0xFF) << x << "," << y;
    EXPECT_EQ(qGreen(c), (y * 2) & 0xFF) << x << "," << y;
    EXPECT_EQ(qBlue(c), 3) << x << "," << y;
  }
  // Files without a thumbnail: none, missing, not a drawing.
  const std::string other = folder_.File("note.txt");
  FILE* f = std::fopen(other.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a drawing\n", f);
  std::fclose(f);
  EXPECT_TRUE(DrawingThumbnailImage(other).isNull());
  EXPECT_TRUE(DrawingThumbnailImage(folder_.File("missing.db")).isNull());
}

TEST_F(OpenPreviewTest, ThePreviewFollowsTheCurrentFile) {
  const std::string path = SaveDrawing();
  QFileDialog dialog(nullptr, "Open", QString::fromStdString(folder_.path()));
  ThumbnailPreview* preview = AttachThumbnailPreview(&dialog);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->parent(), &dialog);
  emit dialog.currentChanged(QString::fromStdString(path));
  EXPECT_EQ(preview->pixmap().size(), QSize(kThumbnailPixels, kThumbnailPixels));
  emit dialog.currentChanged(QString::fromStdString(folder_.File("missing.db")));
  EXPECT_TRUE(preview->pixmap().isNull());
}

}  // namespace
