#pragma once
// Failures that are not store statuses: a routine's own negative code, the
// kernel's -1, a command's error number. A routine returns such a failure
// through VAMO_FAIL(code), which yields `code` unchanged. In the Debug and
// Sanitize builds (CMake defines VAMO_MARK_FAILURES there) it also marks the
// file and line where the failure arose, so that a test or a report that
// sees a failure can say where it came from without a debugger; in the
// Release build it is the bare code and costs nothing.
//
// The mark is process state (the program has one thread): the last failure
// and a count, kept until ResetFailureMark (ResetPlatformLayer calls it).
// A failure that a caller expects and handles still marks: the mark tells
// where the last failure arose, not that anything went wrong.
#include <cstdint>
#include <string>
#include <type_traits>

struct FailureMark {
  const char* file = nullptr;  // as the compiler named it; nullptr: nothing marked
  int line = 0;
  long long code = 0;
  uint64_t count = 0;  // failures marked since the last reset
};

// Records a failure of `code` at file:line.
void MarkFailure(long long code, const char* file, int line);
const FailureMark& LastFailure();
// "folder/file.cpp:123: failure -2"; empty when nothing is marked.
std::string LastFailureText();
void ResetFailureMark();

// Marks the failure and returns the code as given (any integral or
// enumeration type).
template <typename T>
inline T FailAt(T code, const char* file, int line) {
  static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "a failure is a code");
  MarkFailure(static_cast<long long>(code), file, line);
  return code;
}

#if defined(VAMO_MARK_FAILURES) && VAMO_MARK_FAILURES
#define VAMO_FAIL(code) ::FailAt((code), __FILE__, __LINE__)
#else
#define VAMO_FAIL(code) (code)
#endif
