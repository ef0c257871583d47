// Progress signs on stderr while entities are written and read.
#include <cstdio>

#include "store/db_file.h"
#include "store/db_file_internal.h"

namespace {
bool g_dotsOn = false;
int g_dotCount = 0;
}  // namespace

int ShowProgressDots(int operation) {
  if (operation == 0) {
    g_dotCount = 0;
    g_dotsOn = true;
  } else if (operation == 1) {
    if (g_dotsOn) {
      g_dotCount = (g_dotCount + 1) % 1000;
      if (g_dotCount % 100 == 0) std::fputs(g_dotCount == 0 ? "o" : ".", stderr);
    }
  } else {
    g_dotsOn = false;
  }
  return 0;
}

void ResetProgressDots() {
  g_dotsOn = false;
  g_dotCount = 0;
}
