#pragma once
// A fixture for tests of the main job: the program started over a settings
// folder of the test's own, the shipped base folder of the repository, and
// the test's temporary folder as the working folder, where the job makes
// its result folder "vamo3d-example".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/example_job.h"
#include "app/process_state.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "tests/support/temp_folder.h"

class ExampleJobFixture : public ::testing::Test {
 protected:
  static std::string Base() { return std::string(VAMO_SOURCE_DIR) + "/data/base/"; }

  void SetUp() override {
    ResetProcessState();
    setenv("VAMO3D_BASE", Base().c_str(), 1);
    SetSettingsHomeForTest(temp_.File("home").c_str());
    messages_ = std::make_unique<RecordingMessages>();
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous_ = here;
    ASSERT_EQ(chdir(temp_.path().c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    messages_.reset();
    unsetenv("VAMO3D_BASE");
    ResetProcessState();
  }

  // Runs the job; its standard output.
  std::string Run(int* result) {
    char* data = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&data, &size);
    *result = RunExampleJob(out);
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    return text;
  }

  TempFolder temp_;
  std::string previous_;
  std::unique_ptr<RecordingMessages> messages_;
};
