#pragma once
// The fixture of the windowless 3D pictures: a fresh process state, a
// settings home of its own, and the source tree's tables as the program
// folder.
#include <gtest/gtest.h>

#include <string>

#include "app/process_state.h"
#include "platform/settings.h"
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
