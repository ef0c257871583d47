/*
 * Checks a table of names against GetLineStyleCode, which matches whole names in exact case: the
 * empty string gives 0, while null, "Solid", "dotted " and other near misses give -1.
 */
#include "store/line_style_code.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* name;
  int32_t code;
};

TEST(LineStyleCodeTest, NamesGiveTheirCodes) {
  const NameCase cases[] = {
      {"solid", 1},    {"Solid", -1},  {"shortdashed", 2}, {"dotdashed", 3}, {"longdashed", 4}, {"dotted", 5},
      {"dddashed", 6}, {"", 0},        {nullptr, -1},      {"Dotted", -1},   {"dot", -1},       {"dotted ", -1},
      {"dashed", -1},  {"solidx", -1},
  };
  for (const NameCase& c : cases) EXPECT_EQ(GetLineStyleCode(c.name), c.code) << (c.name ? c.name : "(null)");
}

}  // namespace
