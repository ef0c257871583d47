/*
 * Gives a windowed test its own process state, working folder and main window, and takes them down
 * in reverse dependency order. SetUp enters the test folder; a test may then write the example
 * drawing and open it, which fills the window system, frame and documents in that order. Later
 * calls rely on those members, and on document_ and window_, which point at objects the documents
 * hand out. TearDown closes the windows, then releases the GPU and restores the folder and process
 * state.
 */
#include "tests/app/example_window_fixture.h"

#include <unistd.h>

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "app/document_commands.h"
#include "app/example_job.h"
#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "app/qt_window_system.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "tests/app/qt_application.h"

ExampleWindowTest::ExampleWindowTest() = default;
ExampleWindowTest::~ExampleWindowTest() = default;

std::string ExampleWindowTest::Base() { return std::string(VAMO_SOURCE_DIR) + "/data/base/"; }

void EnterExampleWindowTest(const TempFolder& temp, std::string* previous) {
  ResetProcessState();
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as no display, and an application that already exists skips the step,
  // since it has to come first.
  if (!QApplication::instance() && display && *display) PrepareQtRenderContexts();
  EnsureQtApplication();
  setenv("VAMO3D_BASE", ExampleWindowTest::Base().c_str(), 1);
  SetSettingsHomeForTest(temp.File("home").c_str());
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  *previous = here;
  ASSERT_EQ(chdir(temp.path().c_str()), 0);
}

void ExampleWindowTest::SetUp() { EnterExampleWindowTest(temp_, &previous_); }

void ExampleWindowTest::TearDown() {
  CloseWindows();
  gpu_.reset();
  EXPECT_EQ(chdir(previous_.c_str()), 0);
  unsetenv("VAMO3D_BASE");
  ResetProcessState();
}

std::string ExampleWindowTest::WriteExampleDrawing() {
  {
    RecordingMessages quiet;
    SetSoftwareType(5);
    FILE* out = std::fopen("/dev/null", "w");
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which this function's
    // string result does not allow.
    EXPECT_NE(out, nullptr);
    if (out) {
      EXPECT_EQ(RunExampleJob(out), 0);
      std::fclose(out);
    }
  }
  ResetProcessState();
  return temp_.path() + "/vamo3d-example/office-2f.db";
}

void ExampleWindowTest::OpenMainWindow(const std::string& drawing, int softwareType, int width, int height) {
  // Installed before the drawing is opened, so that a failed Open can print the recorded box
  // texts.
  SetMessageBackend(&messages_);
  RegCtrl::SetRegString(2, Base().c_str());
  RegisterCommandClasses();
  SetSoftwareType(softwareType);
  windows_ = std::make_unique<QtWindowSystem>(false);
  frame_ = std::make_unique<MainFrame>();
  windows_->SetMainFrame(frame_.get());
  documents_ = std::make_unique<QtDocuments>(*frame_, nullptr, nullptr);
  documents_->ShowDrawingWindows(true);
  frame_->resize(width, height);
  frame_->show();
  ASSERT_TRUE(documents_->Open(drawing)) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  document_ = documents_->Documents().Active();
  ASSERT_NE(document_, nullptr);
  frame_->MdiArea()->setActiveSubWindow(documents_->FrameOf(document_));
  Settle(200);
  // The drawing's window as its start command left it.
  window_ = documents_->FrameOf(document_);
  ASSERT_NE(window_, nullptr);
}

bool ExampleWindowTest::WaitForRenderWindow() {
  // QPointer turns null when the frame is destroyed, which ends the wait early and makes the
  // result false; the raw window_ would dangle instead.
  QPointer<QtChildFrame> window = window_;
  return QTest::qWaitFor([&] { return !window || (window->RenderWidget() && window->RenderWidget()->RenderWindow()); },
                         10000) &&
         window;
}

void ExampleWindowTest::Settle(int ms) {
  QTest::qWait(ms);
  // At most 50 passes, so work that keeps posting itself cannot hang the test; messages may then
  // remain. Without a frame the loop is skipped.
  for (int pass = 0; frame_ && pass < 50 && frame_->IdleQueue().PendingMessages() > 0; ++pass) {
    (void)windows_->RunIdlePass();
    QApplication::processEvents();
  }
  QApplication::processEvents();
}

void ExampleWindowTest::CloseWindows() {
  // The null checks let a test close its windows itself before TearDown does so again. The
  // documents were built on a reference to the frame, so they go first, and the window system
  // drops its frame pointer before the frame is freed.
  if (documents_) documents_->CloseAll();
  documents_.reset();
  if (windows_) windows_->SetMainFrame(nullptr);
  frame_.reset();
  windows_.reset();
  document_ = nullptr;
  window_ = nullptr;
}
