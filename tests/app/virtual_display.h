#pragma once
// Window tests that need a real display: on Qt's offscreen platform such a
// test runs itself again on a virtual display (xvfb-run), alone in a
// process of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"

namespace virtualdisplay {

inline bool ProgramOnPath(const std::string& program) {
  const std::string command = "command -v " + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Runs the test on a display of its own: its output, and whether it passed.
inline bool RunOnVirtualDisplay(const std::string& test, std::string* output) {
  const std::string log = TempFolder().path() + "-display.txt";
  // The shard this process runs in must not choose the child's tests.
  const std::string command =
      "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_STATUS_FILE "
      "QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=/tmp ASAN_OPTIONS=detect_leaks=0 timeout 300 " +
      XvfbRunPrefix() + "/proc/" + std::to_string(getpid()) + "/exe --gtest_filter=" + test + " >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  *output = ReadWholeFile(log);
  std::filesystem::remove(log);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// On Qt's offscreen platform the drawing windows cannot draw: the test
// runs itself again on a virtual display and answers true (the caller then
// returns); false on a display, where the test goes on.
inline bool RanItselfOnAVirtualDisplay() {
  if (QGuiApplication::platformName() != "offscreen") return false;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // (GTEST_SKIP returns from the function it stands in: a lambda here.)
  if (!ProgramOnPath("xvfb-run")) {
    [] { GTEST_SKIP() << "needs a display (xvfb-run missing)"; }();
    return true;
  }
  std::string output;
  EXPECT_TRUE(RunOnVirtualDisplay(name, &output)) << output;
  if (output.find("[  SKIPPED ] 1 test") != std::string::npos) {
    [] { GTEST_SKIP() << "no OpenGL on the virtual display"; }();
    return true;
  }
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  return true;
}

}  // namespace virtualdisplay
