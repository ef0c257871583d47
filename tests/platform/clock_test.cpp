/*
 * Checks that a clock or host name set by a test is what callers then see, and that
 * ResetPlatformLayer undoes both.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "platform/layer_reset.h"

namespace {

TEST(ClockTest, ManualClockCarriesThroughTheCalendar) {
  ManualClock clock({2026, 12, 31, 23, 59, 59, 900, 4});
  SetClock(&clock);
  // 900 + 150 = 1050 ms: 50 stay and one second carries up to the year.
  clock.Advance(150);
  LocalTime t = GetLocalTimeNow();
  EXPECT_EQ(t.year, 2027);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.millisecond, 50);
  EXPECT_EQ(GetTickMs(), 150u);
  // The clock is a local variable, so it must be uninstalled before the test returns.
  ResetPlatformLayer();
  EXPECT_NE(&CurrentClock(), &clock);
}

TEST(ClockTest, HostNameCanBeReplaced) {
  std::string real = GetHostName();
  EXPECT_FALSE(real.empty());
  SetHostNameForTest("DRAFT-PC");
  EXPECT_EQ(GetHostName(), "DRAFT-PC");
  ResetPlatformLayer();
  EXPECT_EQ(GetHostName(), real);
}

}  // namespace
