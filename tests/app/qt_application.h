#pragma once
// The one QApplication of the test program, made on first use (without a
// display it draws off screen), and the fixture of the tests that need the
// main frame.
#include <gtest/gtest.h>

#include <memory>

class MainFrame;
class QtWindowSystem;

void EnsureQtApplication();

// A fresh process state, the window system and a main frame (not shown).
// With `messageBoxes` the program's messages go to the frame's widgets;
// otherwise they stay with the back end the test installs.
class QtFrameTest : public ::testing::Test {
 protected:
  explicit QtFrameTest(bool messageBoxes = false);
  ~QtFrameTest() override;
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<QtWindowSystem> windows_;
  std::unique_ptr<MainFrame> frame_;

 private:
  bool messageBoxes_;
};
