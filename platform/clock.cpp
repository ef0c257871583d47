/*
 * Reads wall time and monotonic ticks from the operating system, converts between epoch seconds
 * and local calendar fields, and answers the host name. Callers get the time through CurrentClock,
 * which returns the replacement set by SetClock or, without one, the static system clock. The
 * replacement pointer and the host name override are process-wide state.
 */
#include "platform/clock.h"

#include <unistd.h>

#include <chrono>
#include <ctime>

namespace {

class SystemClock : public Clock {
 public:
  LocalTime Now() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    LocalTime t = LocalTimeOf(ts.tv_sec);
    // Nanoseconds stay below one billion, so this lies in 0..999: 987654321 gives 987.
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return t;
  }
  uint64_t TickMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
  }
};

SystemClock g_systemClock;
Clock* g_clock = nullptr;
std::string* g_hostName = nullptr;

}  // namespace

LocalTime LocalTimeOf(int64_t secondsSinceEpoch) {
  std::tm tm{};
  const time_t secs = static_cast<time_t>(secondsSinceEpoch);
  LocalTime t;
  if (!localtime_r(&secs, &tm)) return t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.dayOfWeek = tm.tm_wday;
  return t;
}

void ManualClock::Advance(uint64_t ms) {
  tick_ += ms;
  // Carry through the calendar with the C library (local time, no DST
  // surprises for test dates in the middle of a day).
  uint64_t totalMs = static_cast<uint64_t>(now_.millisecond) + ms;
  // Whole seconds carry into the calendar, the remainder stays as milliseconds: 900 ms advanced by
  // 250 makes 1150, one second and 150 ms.
  const time_t secs = static_cast<time_t>(LocalTimeToSeconds(now_) + static_cast<int64_t>(totalMs / 1000));
  std::tm out{};
  localtime_r(&secs, &out);
  now_.year = out.tm_year + 1900;
  now_.month = out.tm_mon + 1;
  now_.day = out.tm_mday;
  now_.hour = out.tm_hour;
  now_.minute = out.tm_min;
  now_.second = out.tm_sec;
  now_.millisecond = static_cast<int>(totalMs % 1000);
  now_.dayOfWeek = out.tm_wday;
}

int64_t LocalTimeToSeconds(const LocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // A negative value lets mktime work out whether daylight saving time applies; the initializer's
  // zero would claim standard time.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&tm));
}

Clock& CurrentClock() { return g_clock ? *g_clock : g_systemClock; }
void SetClock(Clock* clock) { g_clock = clock; }

std::string GetHostName() {
  if (g_hostName) return *g_hostName;
  // Zero filling and withholding the last byte keep the name terminated even if it is cut short.
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return "localhost";
  return buf;
}

void SetHostNameForTest(const char* name) {
  delete g_hostName;
  g_hostName = name ? new std::string(name) : nullptr;
}
