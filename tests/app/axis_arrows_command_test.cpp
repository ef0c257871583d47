// The main frame's command that switches the axis arrows of the 2D
// primitives on and off.
#include <gtest/gtest.h>

#include <memory>

#include "app/main_menus.h"
#include "app/qt_app_commands.h"
#include "app/qt_main_frame.h"
#include "platform/mode.h"
#include "platform/window_messages.h"
#include "tests/app/qt_application.h"

namespace axis_arrows_command_tests {

class AxisArrowsCommandTest : public QtFrameTest {
 protected:
  // The base SetUp comes first because ApplicationCommands is built on *frame_. Resetting the mode
  // state gives the switch its starting value whatever ran before.
  void SetUp() override {
    QtFrameTest::SetUp();
    ResetModeState();
    commands_ = std::make_unique<ApplicationCommands>(*frame_);
  }
  void TearDown() override {
    // commands_ refers to the frame, so it is destroyed before the base TearDown.
    commands_.reset();
    ResetModeState();
    QtFrameTest::TearDown();
  }
  std::unique_ptr<ApplicationCommands> commands_;
};

TEST_F(AxisArrowsCommandTest, EachCommandTogglesTheSwitchWhichStartsOff) {
  EXPECT_EQ(IsDrawAxisArrows(), 0);
  // The same command is sent twice, taking the switch from 0 to 1 and back; the menu's check mark
  // must follow it each time.
  SendWindowMessage(frame_.get(), kWmCommand, kCmdAxisArrows, 0);
  EXPECT_EQ(IsDrawAxisArrows(), 1);
  EXPECT_TRUE(frame_->CommandUpdate(kCmdAxisArrows).checked);
  SendWindowMessage(frame_.get(), kWmCommand, kCmdAxisArrows, 0);
  EXPECT_EQ(IsDrawAxisArrows(), 0);
  EXPECT_FALSE(frame_->CommandUpdate(kCmdAxisArrows).checked);
}

}  // namespace axis_arrows_command_tests
