// The main window's cursor while it is disabled for long work: the busy
// cursor while the status bar shows a progress, else the arrow; an enabled
// window keeps the cursors of its widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>

#include "app/qt_main_frame.h"
#include "tests/app/qt_application.h"

namespace {

class FrameCursorTest : public QtFrameTest {
 protected:
  static int OverrideShape() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor ? static_cast<int>(cursor->shape()) : -1;
  }
};

TEST_F(FrameCursorTest, ADisabledFrameShowsTheBusyCursorOnlyDuringAProgress) {
  const struct {
    const char* step;
    int shape;  // -1: the widgets' own cursors
  } cases[] = {
      {"progress while enabled", -1},
      {"disable", Qt::WaitCursor},
      {"progress ends", Qt::ArrowCursor},
      {"progress again", Qt::WaitCursor},
      {"enable", -1},
  };
  for (const auto& c : cases) {
    const std::string step = c.step;
    if (step == "progress while enabled" || step == "progress again") frame_->ShowProgress(0, 10);
    if (step == "disable") frame_->setEnabled(false);
    if (step == "progress ends") frame_->HideProgress();
    if (step == "enable") frame_->setEnabled(true);
    EXPECT_EQ(OverrideShape(), c.shape) << c.step;
  }
  frame_->HideProgress();
  EXPECT_EQ(OverrideShape(), -1);
  // A frame that goes while disabled gives the cursor back.
  frame_->setEnabled(false);
  EXPECT_EQ(OverrideShape(), Qt::ArrowCursor);
  frame_.reset();
  EXPECT_EQ(OverrideShape(), -1);
}

}  // namespace
