/*
 * Checks how the log text of the display check is laid out: colons brought to one column, and
 * result codes written out by name. Both functions change Shift_JIS text in place, while the
 * tables hold UTF-8. The alignment cases therefore go through Aligned, which converts there and
 * back, and the result cases convert back only to compare.
 */
#include <gtest/gtest.h>

#include "checktool/display_probe.h"
#include "checktool/vidscout_dlg.h"
#include "platform/text.h"

namespace {

std::string Aligned(const char* utf8) {
  std::string text = Utf8ToSjis(utf8);
  CVidscoutDlg::AlignColons(text);
  return SjisToUtf8(text);
}

// The column is the widest label, its blank included, plus one byte. "Computer Name " takes 14
// bytes, so the colon goes to offset 15 and "CPU" gets 12 blanks.
TEST(CheckLogTest, ColonsLineUpOneByteRightOfTheLongestLabel) {
  struct Case {
    const char* name;
    const char* in;
    const char* out;
  } cases[] = {
      {"every line gets at least one blank", "CPU ： a\nComputer Name ： b\n",
       "CPU            ： a\nComputer Name  ： b\n"},
      {"head lines stay and take no part", "\n<<---------- デバイスの情報 ---------->>\nA ： 1\nBB ： 2",
       "\n<<---------- デバイスの情報 ---------->>\nA   ： 1\nBB  ： 2"},
      // "初期化" is six bytes of Shift_JIS: the colon column is counted in bytes.
      {"a Japanese character counts two bytes", "初期化 ： x\nAB ： y\n", "初期化  ： x\nAB      ： y\n"},
      {"only the first colon of a line counts", "A ： b ： c\nLonger ： d\n", "A       ： b ： c\nLonger  ： d\n"},
      {"a line without a colon stays", "A ： 1\nfree text\nBBB ： 2\n", "A    ： 1\nfree text\nBBB  ： 2\n"},
      {"a trail byte is no colon", "梶F ： x\n", "梶F  ： x\n"},
      {"an empty text stays empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Aligned(c.in), c.out) << c.name;
}

TEST(CheckLogTest, ResultCodesAreWrittenByName) {
  struct Case {
    int result;
    const char* tail;
  } cases[] = {
      {kProbeOk, "\n"},
      {0x3001, " (EGL_NOT_INITIALIZED)\n"},
      {0x3003, " (EGL_BAD_ALLOC)\n"},
      {0x322B, " (EGL_BAD_DEVICE_EXT)\n"},
      {kProbeNoDisplay, " (EGL_NO_DISPLAY)\n"},
      {kProbeNoDeviceList, " (EGL_EXT_device_enumeration)\n"},
      // Unknown codes: signed decimal, then hex; the text has no closing parenthesis.
      {static_cast<int>(0x80004005u), " (NOT FOUND ERR CODE -2147467259(0x80004005)\n"},
      {0x3010, " (NOT FOUND ERR CODE 12304(0x00003010)\n"},
  };
  for (const auto& c : cases) {
    // The code must be added behind what the log already holds, so the text does not start empty.
    std::string t = "before\n";
    CVidscoutDlg::AppendResultCode(c.result, Jp("初期化処理 ： [×]"), t);
    EXPECT_EQ(SjisToUtf8(t), std::string("before\n初期化処理 ： [×]") + c.tail) << c.result;
  }
}

}  // namespace
