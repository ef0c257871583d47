#pragma once
// Program-level tests of a read: a handover written from its text
// description, read through the read command into a drawing file, and the
// drawing loaded back, with the shipped tables of the source tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "platform/recording_messages.h"
#include "tests/support/temp_folder.h"

class HandoverReadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The shipped base folder of the source tree (with its closing '/').
  static std::string BaseFolder();

  // Writes the handover `description` describes (as "<name>.desc") and
  // reads it into "<name>.vz" (drawing_); keeps what the read printed
  // (summary_) and the lines of the conversion log it wrote (log_).
  void ReadHandover(const std::string& description, const std::string& name);
  // Loads the written drawing as the current one of db_.
  void LoadDrawing();
  // The conversion log, its lines joined by line feeds.
  std::string LogText() const;

  TempFolder temp_;
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
  std::string drawing_;
  std::string summary_;
  std::vector<std::string> log_;
};
