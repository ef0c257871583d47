/*
 * Checks the record of the last failure: its place, its code, a running count and the text built
 * from them. MarkFailure and FailAt record in either build, while VAMO_FAIL records only where
 * VAMO_MARK_FAILURES is set and otherwise just yields its argument. The record outlasts a test, so
 * the fixture resets it on both sides.
 */
#include "platform/failure.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/layer_reset.h"

namespace {

class FailureTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatformLayer(); }
  void TearDown() override { ResetPlatformLayer(); }
};

constexpr int kSampleFailed = -3;
enum class SampleResult : int8_t { kOk = 0, kMissing = 5 };

// Hands back the source line of its own VAMO_FAIL, which must stay directly below the assignment
// because __LINE__ + 1 counts one line down.
int FailingRoutine(int* line) {
  *line = __LINE__ + 1;
  return VAMO_FAIL(kSampleFailed);
}

TEST_F(FailureTest, TheMacroYieldsTheCodeAndMarksOnlyInTheMarkingBuilds) {
  int line = 0;
  EXPECT_EQ(FailingRoutine(&line), kSampleFailed);
  EXPECT_EQ(VAMO_FAIL(SampleResult::kMissing), SampleResult::kMissing);
  // The top bit is set, so the code is negative and must keep its sign through the macro and the
  // record.
  const int32_t status = static_cast<int32_t>(0xD1031300u);
  EXPECT_EQ(VAMO_FAIL(status), status);
#if defined(VAMO_MARK_FAILURES) && VAMO_MARK_FAILURES
  // One mark comes from FailingRoutine and two from the direct uses above.
  EXPECT_EQ(LastFailure().count, 3u);
  EXPECT_EQ(LastFailure().code, status);
  EXPECT_STREQ(LastFailure().file, __FILE__);
  // The first of the three, on its own line.
  ResetFailureMark();
  FailingRoutine(&line);
  EXPECT_EQ(LastFailure().line, line);
  EXPECT_EQ(LastFailureText(), "platform/failure_test.cpp:" + std::to_string(line) + ": failure -3");
#else
  EXPECT_EQ(LastFailure().file, nullptr);
  EXPECT_EQ(LastFailure().count, 0u);
  EXPECT_EQ(LastFailureText(), "");
#endif
}

TEST_F(FailureTest, TheMarkKeepsTheLastFailureAndCountsUntilReset) {
  struct Case {
    const char* file;
    int line;
    long long code;
    const char* text;
  };
  // In these cases the text keeps the last folder and the file name; a name without a folder stays
  // whole.
  const Case cases[] = {
      {"/home/build/src/geometry/clip.cpp", 12, -1, "geometry/clip.cpp:12: failure -1"},
      {"tools/write_vrml.cpp", 7, 5, "tools/write_vrml.cpp:7: failure 5"},
      {"alone.cpp", 3, -7, "alone.cpp:3: failure -7"},
  };
  uint64_t count = 0;
  for (const Case& c : cases) {
    MarkFailure(c.code, c.file, c.line);
    ++count;
    EXPECT_EQ(LastFailure().line, c.line);
    EXPECT_EQ(LastFailure().code, c.code);
    EXPECT_EQ(LastFailure().count, count);
    EXPECT_EQ(LastFailureText(), c.text);
  }
  EXPECT_EQ(FailAt(-2, "parts/a.cpp", 9), -2);
  EXPECT_EQ(LastFailureText(), "parts/a.cpp:9: failure -2");
  ResetPlatformLayer();
  EXPECT_EQ(LastFailure().file, nullptr);
  EXPECT_EQ(LastFailure().count, 0u);
  EXPECT_EQ(LastFailureText(), "");
}

}  // namespace
