#pragma once
// The clock, the host name and the process id as the program sees them;
// tests replace them.
#include <cstdint>
#include <string>

struct LocalTime {
  int year = 0;   // e.g. 2026
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int dayOfWeek = 0;  // 0 Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;    // local time with milliseconds
  virtual uint64_t TickMs() = 0;  // monotonic milliseconds
};

// A clock that moves only when told to.
class ManualClock : public Clock {
 public:
  explicit ManualClock(const LocalTime& start = {2000, 1, 1, 0, 0, 0, 0, 6}) : now_(start) {}
  LocalTime Now() override { return now_; }
  uint64_t TickMs() override { return tick_; }
  void Set(const LocalTime& t) { now_ = t; }
  // Advances the tick count and the local time together.
  void Advance(uint64_t ms);

 private:
  LocalTime now_;
  uint64_t tick_ = 0;
};

// The clock in use: the system clock unless SetClock was given another one.
Clock& CurrentClock();
// Replaces the clock (not owned); null goes back to the system clock.
void SetClock(Clock* clock);

inline LocalTime GetLocalTimeNow() { return CurrentClock().Now(); }
// The local time of a moment given in seconds since the epoch (all zero
// when the system cannot convert it).
LocalTime LocalTimeOf(int64_t secondsSinceEpoch);
// Seconds since the epoch of a local time (its milliseconds left out).
int64_t LocalTimeToSeconds(const LocalTime& t);
inline uint64_t GetTickMs() { return CurrentClock().TickMs(); }

// The computer's name (as the file system and the journal use it).
std::string GetHostName();
// Replaces the host name; null goes back to the real one.
void SetHostNameForTest(const char* name);
