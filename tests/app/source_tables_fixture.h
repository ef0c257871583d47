#pragma once
// The fixtures of the windowless 3D pictures: a fresh process state, a
// settings home of its own, and the source tree's tables as the program
// folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/render_picture.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/egl_context.h"
#include "render3d/render_wnd_d3d.h"
#include "tests/support/temp_folder.h"

class SourceTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetSettingsHomeForTest(home_.path().c_str());
    RegCtrl::SetRegString(2, (std::string(VAMO_SOURCE_DIR) + "/data/base/").c_str());
  }
  void TearDown() override { ResetProcessState(); }

  TempFolder home_;
};

// A new drawing filled by a scene of the test and shown in a 3D view
// without a window (EGL).
class ScenePictureTest : public SourceTablesTest {
 protected:
  void TearDown() override {
    view_.reset();
    document_.reset();
    SourceTablesTest::TearDown();
  }

  // The renderer of the view, or null when the test was skipped (no EGL
  // display) or failed; `addScene` fills the drawing.
  CRenderWndD3D* ShowScene(void (*addScene)(CNARODoc&), int width, int height) {
    std::string error;
    if (!EglDisplayAvailable(&error)) {
      // The skip marks the test; the caller returns on the null.
      [&] { GTEST_SKIP() << "no EGL display: " << error; }();
      return nullptr;
    }
    document_ = std::make_unique<CNARODoc>(host_);
    if (!document_->OnNewDocument()) {
      ADD_FAILURE() << "the new drawing was not made";
      return nullptr;
    }
    addScene(*document_);
    if (HasFatalFailure()) return nullptr;
    view_ = std::make_unique<OffscreenRenderView>();
    if (!view_->Show(*document_, width, height, &error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    auto* window = dynamic_cast<CRenderWndD3D*>(view_->Window());
    if (!window) ADD_FAILURE() << "the view has no renderer";
    return window;
  }

  RecordingMessages messages_;
  CommandLineDocumentHost host_;
  std::unique_ptr<CNARODoc> document_;
  std::unique_ptr<OffscreenRenderView> view_;
};
