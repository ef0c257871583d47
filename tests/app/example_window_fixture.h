#pragma once
// The fixture of the windowed tests on the bundled example: a test folder
// of its own (the current folder while the test runs, with its own
// settings home), the example drawing as the job without a display writes
// it, and the program's main window with that drawing open in a drawing
// window. The windows go before the test's GPU back end does: a test that
// keeps one in `gpu_` gets it released after the windows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/qt_render_window.h"
#include "platform/recording_messages.h"
#include "tests/support/temp_folder.h"

class CNARODoc;
class MainFrame;
class QtChildFrame;
class QtDocuments;
class QtWindowSystem;

// What every windowed test on the example does first: the process state
// reset, the 3D windows' contexts prepared on a display (before the
// application is made: these tests then run alone in their process), the
// shipped base tables and a settings home of the test's own, and the
// test's folder made the current folder (the one before goes to
// `previous`).
void EnterExampleWindowTest(const TempFolder& temp, std::string* previous);

class ExampleWindowTest : public ::testing::Test {
 public:
  // The shipped base tables of the source tree.
  static std::string Base();

 protected:
  ExampleWindowTest();
  ~ExampleWindowTest() override;

  void SetUp() override;
  void TearDown() override;

  // The example drawing written into the test folder (before the GPU of
  // the windows is made: the job's reset lets go of it); its path.
  std::string WriteExampleDrawing();
  // The main window of the edition, `width` x `height`, with the drawing
  // open in the active drawing window and the idle queue run dry (the
  // drawing's start command waits there and may make its window anew).
  void OpenMainWindow(const std::string& drawing, int softwareType, int width, int height);
  // True once the drawing window's 3D face is made (false after 10 s, or
  // when the window went).
  bool WaitForRenderWindow();
  // Posted messages and the idle queue run dry, after `ms` of waiting.
  void Settle(int ms = 50);
  // The drawings and the windows go (the end of every test does it too).
  void CloseWindows();

  TempFolder temp_;
  std::string previous_;
  RecordingMessages messages_;
  // The GPU of the 3D views, until their drawings have gone.
  std::unique_ptr<QtRenderGpu> gpu_;
  std::unique_ptr<QtWindowSystem> windows_;
  std::unique_ptr<MainFrame> frame_;
  std::unique_ptr<QtDocuments> documents_;
  CNARODoc* document_ = nullptr;
  QtChildFrame* window_ = nullptr;
};
