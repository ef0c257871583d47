#pragma once
// A fixture holding the bundled office floor as `vamo3d --read` makes it,
// loaded as the current drawing (ReadExample), with the program started
// over a settings folder of the test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/process_state.h"
#include "app/read_drawing.h"
#include "app/startup.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "document/view_list.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/db_file.h"
#include "tests/support/temp_folder.h"

class ExampleDrawingTest : public ::testing::Test {
 protected:
  static std::string Base() {
    std::string base = VAMO_SOURCE_DIR;
    base += "/data/base/";
    return base;
  }
  static std::string Handover() { return Base() + "examples/office-floor/handover/"; }

  void SetUp() override {
    ResetProcessState();
    ResetPendingReadRequest();
    setenv("VAMO3D_BASE", Base().c_str(), 1);
    SetSettingsHomeForTest(temp_.File("home").c_str());
    messages_ = std::make_unique<RecordingMessages>();
  }
  void TearDown() override {
    FreeViewList();
    if (db_) {
      db_->FreeEntities();
      db_->PopCurrent();
      db_.reset();
    }
    ShutDown(false);
    messages_.reset();
    unsetenv("VAMO3D_BASE");
    ResetPendingReadRequest();
    ResetProcessState();
  }

  // Reads the bundled handover (a copy: the read consumes what it is given)
  // into a drawing file and loads that file as the current drawing.
  void ReadExample() {
    ASSERT_EQ(StartUp("NARO", false), 1);
    const std::string handover = temp_.File("handover");
    std::filesystem::create_directories(handover);
    for (const char* name : {"vamo.ini", "office-2f.mid"}) {
      std::filesystem::copy_file(Handover() + name, handover + "/" + name);
    }
    const std::string out = temp_.File("office-2f.vz");
    FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    ReadDrawingOptions options;
    const int read = RunReadDrawing((handover + "/vamo.ini").c_str(), out.c_str(), options, sink);
    std::fclose(sink);
    ASSERT_EQ(read, 0);

    db_ = std::make_unique<Database>();
    DbFile* in = OpenDbFile(out.c_str(), 'r');
    ASSERT_NE(in, nullptr);
    db_->PushCurrent(nullptr);
    ASSERT_EQ(LoadDbEntities(in), 0u);
    CloseDbFile(in);
    db_->LoadDrawingTables();
  }

  TempFolder temp_;
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
};
