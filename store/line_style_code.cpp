/*
 * Maps names to codes by a linear scan of a small fixed table.
 */
#include "store/line_style_code.h"

#include <cstring>

namespace {

struct LineStyleName {
  const char* name;
  int32_t code;
};

constexpr LineStyleName kLineStyleNames[] = {
    {"solid", 1}, {"shortdashed", 2}, {"dotdashed", 3}, {"longdashed", 4}, {"dotted", 5}, {"dddashed", 6},
};

}  // namespace

int32_t GetLineStyleCode(const char* name) {
  if (!name) return -1;
  // Answered before the scan, which has no empty entry and would give -1.
  if (*name == '\0') return 0;
  for (const LineStyleName& entry : kLineStyleNames)
    if (std::strcmp(entry.name, name) == 0) return entry.code;
  return -1;
}
