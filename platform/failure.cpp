#include "platform/failure.h"

#include <cstring>

namespace {
FailureMark g_last;
}  // namespace

void MarkFailure(long long code, const char* file, int line) {
  const uint64_t count = g_last.count + 1;
  g_last = {file, line, code, count};
}

const FailureMark& LastFailure() { return g_last; }

std::string LastFailureText() {
  if (g_last.file == nullptr) return {};
  // The compiler's name of the file may be absolute: keep the folder and
  // the file name, which name the place in the tree.
  const char* name = g_last.file;
  const char* last = std::strrchr(name, '/');
  if (last != nullptr) {
    const char* folder = last;
    while (folder > name && folder[-1] != '/') --folder;
    name = folder;
  }
  return std::string(name) + ":" + std::to_string(g_last.line) + ": failure " + std::to_string(g_last.code);
}

void ResetFailureMark() { g_last = {}; }
