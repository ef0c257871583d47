#pragma once
// The frame shared by the VRML export tests: a current drawing whose export
// goes to "model.wrl" in a temporary folder, with messages recorded.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "document/database.h"
#include "document/file_state.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vrml_file_text.h"
#include "tools/layer_reset.h"
#include "tools/write_vrml_command.h"

namespace vrmltest {

// How often `what` stands in `text`.
inline size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ExportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToolsLayer();
    SetMessageBackend(&messages_);
    SetSoftwareType(5);
    PrepareProcess();
    db_ = new Database;
    db_->PushCurrent(nullptr);
    out_ = folder_.File("model.wrl");
    db_->File().ExternalFile() = out_;
  }
  void TearDown() override {
    db_->FreeEntities();
    db_->PopCurrent();
    delete db_;
    ResetToolsLayer();
  }

  // Process settings a test needs before the drawing is made.
  virtual void PrepareProcess() {}

  // Begin and Execute as the program runs the command (a fresh one unless
  // given); the file's text, empty when none was written.
  std::string Export(UCmd_F_WriteVRML* command = nullptr) {
    UCmd_F_WriteVRML own(db_);
    UCmd_F_WriteVRML& cmd = command ? *command : own;
    EXPECT_TRUE(cmd.Begin(true));
    EXPECT_TRUE(cmd.NextArg(0, 0));
    EXPECT_TRUE(cmd.Execute(0));
    return FileExists(out_.c_str()) ? ReadVrmlText(out_) : std::string();
  }

  RecordingMessages messages_;
  TempFolder folder_;
  Database* db_ = nullptr;
  std::string out_;
};

}  // namespace vrmltest
