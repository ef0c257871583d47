// The hexadecimal readers of the store file.
#include "store/hex_fields.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(HexFieldsTest, ParseHex32) {
  struct {
    const char* text;
    uint32_t value;
  } const cases[] = {
      {"0x1A", 26},  // the letter x is skipped, the leading zero counts
      {"12 34", 0x1234},
      {"no digits?", 0xD},  // only 'd' is a digit
      {"zzz", 0},
      {"", 0},
      {"FFFFFFFF", 0xFFFFFFFF},
      {"123456789", 0x23456789},  // only the low 32 bits remain
      {"aBcD", 0xABCD},
  };
  for (const auto& c : cases) {
    int32_t v = 77;
    EXPECT_EQ(ParseHex32(c.text, &v), 0);
    EXPECT_EQ(static_cast<uint32_t>(v), c.value) << c.text;
  }
}

TEST(HexFieldsTest, ParseHexId64) {
  struct {
    const char* text;
    uint64_t id;
  } const cases[] = {
      {"5", 5},
      {"00800005", (uint64_t{1} << 55) | 5},  // deleted flag of the short form
      {"C1000007", 0xC100000000000007},       // mode 3, mode number 1
      {"007FFFFF", 0x7FFFFF},
      {"0000000100000005", (uint64_t{1} << 32) + 5},  // long form as it stands
      {"N00800005\n", (uint64_t{1} << 55) | 5},
      {"", 0},
  };
  for (const auto& c : cases) {
    uint64_t v = 77;
    EXPECT_EQ(ParseHexId64(c.text, &v), 0);
    EXPECT_EQ(v, c.id) << c.text;
  }
}

}  // namespace
