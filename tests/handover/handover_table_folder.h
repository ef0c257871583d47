#pragma once
// The system table folder fixture of tests/platform with this folder's
// tables reset around each case too.
#include "handover/layer_reset.h"
#include "tests/platform/system_table_folder.h"

class HandoverTableFolderTest : public SystemTableFolderTest {
 protected:
  void SetUp() override {
    ResetHandoverLayer();
    SystemTableFolderTest::SetUp();
  }
  void TearDown() override { ResetHandoverLayer(); }
};
