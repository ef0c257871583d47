#pragma once
// A fixture whose system table folder (settings folder 6) is an empty folder
// of the test's own, with the platform layer reset around each case.
#include <gtest/gtest.h>

#include <string>

#include "platform/layer_reset.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "tests/support/temp_folder.h"

class SystemTableFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformLayer();
    SetSettingsHomeForTest(temp_.path().c_str());
    folder_ = temp_.path() + "/sys/";
    RegCtrl::SetRegString(6, folder_.c_str());
    MakeDirectories(folder_.c_str());
  }
  void TearDown() override { ResetPlatformLayer(); }
  // Writes a table file into the folder.
  void Write(const char* name, const std::string& content) { WriteWholeFile(folder_ + name, content); }

  TempFolder temp_;
  std::string folder_;
};
