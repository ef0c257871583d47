/*
 * Checks the conversions between UTF-8, CP932 and EUC-JP against fixed bytes and against iconv as
 * an independent reference. Texts go out and back again, and each conversion also says through a
 * flag whether it was exact or had to put in a replacement. The last test covers the literals,
 * whose choice of language hangs on a mode shared by the process, so it resets the platform layer
 * before and after.
 */
#include "platform/text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "platform/layer_reset.h"
#include "platform/mode.h"
#include "tests/support/os_checks.h"

namespace {

TEST(TextTest, JapaneseTextsRoundTripThroughUtf8) {
  struct Case {
    const char* utf8;
    const char* sjisHex;
    const char* eucHex;
  } cases[] = {
      {"あア", "82a08341", "a4a2a5a2"}, {"漢字表", "8abf8e9a955c", "b4c1bbfac9bd"}, {"ｱｲｳ", "b1b2b3", "8eb18eb28eb3"},
      {"－", "817c", "a1dd"},           {"（）", "8169816a", "a1caa1cb"},           {"②", "8741", "ada2"},
      {"㎜", "876f", "add0"},           {"A-1 (x)", "412d3120287829", ""},
  };
  auto hex = [](const std::string& s) {
    std::string h;
    char b[3];
    // The bytes must be unsigned: a signed 0x82 would be widened to ffffff82 and no longer fit the
    // two digits.
    for (unsigned char c : s) {
      std::snprintf(b, sizeof b, "%02x", c);
      h += b;
    }
    return h;
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected answer, so a conversion that leaves the flag alone
    // fails.
    bool exact = false;
    std::string sjis = Utf8ToSjis(c.utf8, &exact);
    EXPECT_TRUE(exact) << c.utf8;
    EXPECT_EQ(hex(sjis), c.sjisHex) << c.utf8;
    EXPECT_EQ(SjisToUtf8(sjis, &exact), c.utf8);
    EXPECT_TRUE(exact);

    std::string euc = Utf8ToEuc(c.utf8, &exact);
    EXPECT_TRUE(exact) << c.utf8;
    // A row without EUC bytes skips only this comparison; the round trip and the iconv check still
    // run.
    if (*c.eucHex) {
      EXPECT_EQ(hex(euc), c.eucHex) << c.utf8;
    }
    EXPECT_EQ(EucToUtf8(euc, &exact), c.utf8);
    EXPECT_TRUE(exact);
    // Agrees with iconv itself.
    EXPECT_EQ(sjis, IconvConvert(c.utf8, "UTF-8", "CP932"));
    EXPECT_EQ(euc, IconvConvert(c.utf8, "UTF-8", "EUC-JP-MS"));
  }
}

TEST(TextTest, WholeJisTableAgreesWithIconv) {
  // Every double-byte CP932 code that iconv maps goes to the same UTF-8 and
  // back to the same bytes.
  int mapped = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    // In CP932 0xA1 to 0xDF are single-byte half-width katakana, such as b1 for ｱ above, so they
    // cannot lead a pair.
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      std::string sjis{static_cast<char>(lead), static_cast<char>(trail)};
      iconv_t cd = iconv_open("UTF-8", "CP932");
      char out[16];
      char* src = sjis.data();
      size_t left = 2;
      char* dst = out;
      size_t room = sizeof out;
      size_t r = iconv(cd, &src, &left, &dst, &room);
      iconv_close(cd);
      // Codes that iconv does not map have no reference to compare with and are passed over.
      if (r == static_cast<size_t>(-1)) continue;
      std::string oracle(out, dst - out);
      bool exact = false;
      ASSERT_EQ(SjisToUtf8(sjis, &exact), oracle) << lead << "," << trail;
      ASSERT_TRUE(exact);
      // Duplicated NEC/IBM codes map back to their preferred form, as iconv does.
      ASSERT_EQ(Utf8ToSjis(oracle), IconvConvert(oracle, "UTF-8", "CP932"));
      ++mapped;
    }
  }
  // Without this floor the test would pass even if every code had been skipped.
  EXPECT_GT(mapped, 7000);
}

TEST(TextTest, UnconvertibleAndBrokenTextIsReplacedAndReported) {
  struct Case {
    std::string in;
    TextCode from, to;
    std::string out;
  } cases[] = {
      {"a\xF0\x9F\x98\x80z", TextCode::Utf8, TextCode::Cp932, "a?z"},  // emoji
      {"a\x82", TextCode::Cp932, TextCode::Utf8, "a\xEF\xBF\xBD"},     // cut character
      {"\xFF", TextCode::EucJp, TextCode::Utf8, "\xEF\xBF\xBD"},
      {"x\xC3", TextCode::Utf8, TextCode::EucJp, "x?"},
  };
  // The replacement depends on the target: a question mark for CP932 and EUC-JP, U+FFFD (EF BF BD)
  // for UTF-8. The four bytes of the emoji give one mark, not four.
  for (const auto& c : cases) {
    bool exact = true;
    EXPECT_EQ(ConvertText(c.in, c.from, c.to, &exact), c.out);
    EXPECT_FALSE(exact);
  }
  bool exact = false;
  EXPECT_EQ(ConvertText("", TextCode::Utf8, TextCode::Cp932, &exact), "");
  EXPECT_TRUE(exact);
}

TEST(TextTest, LiteralsConvertOnceAndFollowTheLanguage) {
  ResetPlatformLayer();
  const char* a = Jp("開く");
  // A copy at another address, so the equal pointers below show that literals are found by
  // content, not by address.
  std::string copy = "開く";
  EXPECT_EQ(Jp(copy.c_str()), a);  // the same text gives the same pointer
  EXPECT_EQ(std::string(a), Utf8ToSjis("開く"));
  EXPECT_STREQ(JpEn("開く", "Open"), a);
  SetEngMode(1);
  EXPECT_STREQ(JpEn("開く", "Open"), "Open");
  // No fixture restores the mode here; without this the English setting would reach later tests.
  ResetPlatformLayer();
}

}  // namespace
