#include "checktool/check_text.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

// "ギ" is 0x83 0x4D: its trail byte is the letter 'M'. "梶" is 0x8A 0x81:
// its trail byte is the lead byte of "：" (0x81 0x46, with 'F' = 0x46).
TEST(CheckTextTest, SearchesMatchOnlyOnCharacterBoundaries) {
  const std::string text = Utf8ToSjis("ギODUN MODUN");
  EXPECT_EQ(SjisFind(text, "MODUN"), 7u);
  const std::string colonLike = Utf8ToSjis("梶F ： x");
  EXPECT_EQ(SjisFind(colonLike, Utf8ToSjis("：")), 4u);
  EXPECT_EQ(SjisFind(Utf8ToSjis("abc"), "z"), std::string::npos);

  std::string replaced = Utf8ToSjis("ギODUN MODUNとMODUN");
  SjisReplaceAll(replaced, "MODUN", "NARO");
  EXPECT_EQ(SjisToUtf8(replaced), "ギODUN NAROとNARO");
}

TEST(CheckTextTest, NarrowingKeepsWhatShiftJisHoldsAndCutsAtTheRest) {
  struct Case {
    const char* utf8;
    size_t field;
    const char* expected;  // UTF-8
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6)", 100, "llvmpipe (LLVM 15.0.6)"},
      {"abcdef", 4, "abc"},               // at most field - 1 bytes
      {"日本語のPC", 100, "日本語のPC"},  // Japanese survives
      {"日本語", 4, "日"},                // a double-byte character is never split
      {"Café au lait", 100, "Caf"},       // no "é" in Shift_JIS: cut there
      {"ab\xFF"
       "cd",
       100, "ab"},  // not UTF-8: cut there
      {"abc", 1, ""},
      {"abc", 0, ""},
  };
  for (const auto& c : cases) {
    const std::string out = NarrowToField(c.utf8, c.field);
    EXPECT_EQ(SjisToUtf8(out), c.expected) << c.utf8 << " / " << c.field;
    if (c.field > 0) {
      EXPECT_LT(out.size(), c.field);
    }
  }
}

}  // namespace
