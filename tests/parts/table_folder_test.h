#pragma once
// A fixture with a temporary settings home whose table folders 6 (system
// tables, "sys/") and 11 (installed tables, "inst/") are folders of their
// own. The derived fixture names the cache reset of the tables it reads;
// it runs with the process reset before and after each test.
#include <gtest/gtest.h>

#include <string>

#include "parts/layer_reset.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "tests/support/temp_folder.h"

class TableFolderTest : public ::testing::Test {
 protected:
  explicit TableFolderTest(void (*resetCaches)()) : resetCaches_(resetCaches) {}

  void SetUp() override {
    ResetPartsLayer();
    resetCaches_();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/sys/").c_str());
    RegCtrl::SetRegString(11, (temp_.path() + "/inst/").c_str());
    MakeDirectories((temp_.path() + "/sys").c_str());
    MakeDirectories((temp_.path() + "/inst").c_str());
  }
  void TearDown() override {
    resetCaches_();
    ResetPartsLayer();
  }
  // Writes a table into the system or the installed table folder.
  void System(const std::string& name, const std::string& content) {
    WriteWholeFile(temp_.path() + "/sys/" + name, content);
  }
  void Install(const std::string& name, const std::string& content) {
    WriteWholeFile(temp_.path() + "/inst/" + name, content);
  }

  TempFolder temp_;

 private:
  void (*resetCaches_)();
};
