// The remembered failure of the last store file read.
#include "store/read_failure.h"

#include <cstdio>

#include "store/db_file.h"

namespace {

// The offending line is shown at most this long.
constexpr size_t kShownLineLength = 80;

std::string Failure;
int32_t FailureLine = 0;

// The line as ASCII: every byte outside the printable range becomes '?'
// (a line of a damaged file may hold anything, half characters included).
std::string Shown(const char* line) {
  std::string text;
  for (const char* p = line; *p && text.size() < kShownLineLength; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  if (line[text.size()] != '\0') text += "...";
  return text;
}

}  // namespace

std::string DescribeDbReadFailure() { return Failure; }

int32_t GetDbReadFailureLine() { return FailureLine; }

void NoteDbReadFailure(const char* reason, const char* line) {
  if (!Failure.empty()) return;
  if (!reason) reason = "";
  if (!line) {
    Failure = reason;
    FailureLine = 0;
    return;
  }
  FailureLine = GetDbLineCount();
  char head[32];
  std::snprintf(head, sizeof head, "line %d: \"", static_cast<int>(FailureLine));
  Failure = head + Shown(line) + "\" " + reason;
}

void ClearDbReadFailure() {
  Failure.clear();
  FailureLine = 0;
}
