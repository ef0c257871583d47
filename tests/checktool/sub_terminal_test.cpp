/*
 * Runs the text form of the check, RunVidscoutSub, with typed keys from a string stream and its
 * output caught in another. Without a keyboard the program presses the check button itself; with
 * one it prints a prompt, reads a line and acts on it until the dialog ends or the input does. The
 * tests judge a run by its return value, the printed page, the number of prompts and the probe's
 * createCalls.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "checktool/vidscout_terminal.h"
#include "platform/layer_reset.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "tests/checktool/fake_probe.h"

namespace {

// Moves on by one character after a hit, so overlapping hits count too.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class SubTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformLayer();
    messages_.emplace();
    probe_.devices = {GoodDevice()};
  }
  void TearDown() override { ResetPlatformLayer(); }

  int Run(std::vector<std::string> args, const std::string& keys, bool interactive) {
    std::istringstream in(keys);
    // Empties the output of an earlier run, so a test that calls Run twice counts the prompts of
    // the last one.
    out_.str("");
    return RunVidscoutSub(args, probe_, clipboard_, in, out_, interactive);
  }

  std::optional<RecordingMessages> messages_;
  FakeProbe probe_;
  FakeClipboard clipboard_;
  std::ostringstream out_;
};

TEST_F(SubTerminalTest, WithoutAKeyboardTheButtonIsPressedForTheCheck) {
  EXPECT_EQ(Run({"/NR"}, "", false), 0);
  const std::string out = out_.str();
  // The page as loaded, then as checked.
  EXPECT_EQ(Count(out, "== Vidscout Ver.1.2.0 for NARO ==\n"), 2u) << out;
  const size_t intro = out.find("判定開始ボタンでチェックを開始します\n[ 判定開始 ]\n<詳細>\nこのチェックツールは");
  const size_t verdict = out.find("[○]\n【チェック結果】\nお使いのPCは、NAROの3D描画に対応しています。\n");
  ASSERT_NE(intro, std::string::npos) << out;
  ASSERT_NE(verdict, std::string::npos) << out;
  EXPECT_LT(intro, verdict);
  EXPECT_NE(out.find("[ 判定終了 ]\n<詳細>\n<<---------- デバイスの情報 ---------->>\nComputer Name "),
            std::string::npos);
  EXPECT_EQ(probe_.createCalls, 1);
  EXPECT_TRUE(clipboard_.texts.empty());
}

TEST_F(SubTerminalTest, ARefusedStartShowsNoPage) {
  // A refused start returns 1; a run that ended in the usual way returns 0, whatever the verdict.
  EXPECT_EQ(Run({"/nr"}, "", false), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(messages_->Boxes().size(), 1u);
  EXPECT_EQ(probe_.createCalls, 0);
}

TEST_F(SubTerminalTest, TheKeyboardPressesButtonsAndChoosesCommands) {
  // Copy before the check, check with Enter, a greyed command, copy, end.
  EXPECT_EQ(Run({"/VM"}, "c\n\ns\nC\n\nc\n", true), 0);
  // The lines read are "c", an empty one, "s", "C" and an empty one: five prompts. The lower-case
  // and the upper-case letter both copy, which makes two clipboard texts, and "s" after the check
  // starts no second one.
  const std::string out = out_.str();
  EXPECT_EQ(probe_.createCalls, 1);
  ASSERT_EQ(clipboard_.texts.size(), 2u);
  EXPECT_EQ(SjisToUtf8(clipboard_.texts[0]).rfind("このチェックツールはMODUN", 0), 0u);
  EXPECT_EQ(SjisToUtf8(clipboard_.texts[1]).rfind("<<---------- デバイスの情報", 0), 0u);
  EXPECT_NE(out.find("チェックの開始(S)  クリップボードへのコピー(C)  終了(E)  Enter: [ 判定開始 ] > "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\nクリップボードへのコピー(C)  終了(E)  Enter: [ 判定終了 ] > "), std::string::npos) << out;
  // The second Enter ended the program: the last "c" was never read.
  EXPECT_EQ(Count(out, " > "), 5u) << out;
}

TEST_F(SubTerminalTest, TheEndOfInputOrTheExitCommandCloses) {
  // Input that is already at its end closes the program without a check, unlike the run without a
  // keyboard.
  EXPECT_EQ(Run({"/NR"}, "", true), 0);
  EXPECT_EQ(probe_.createCalls, 0);
  // "x" is no command and just brings the prompt back; "e" ends. That makes two prompts, and the
  // Enter left in the input starts no check.
  EXPECT_EQ(Run({"/NR"}, "x\ne\n\n", true), 0);
  EXPECT_EQ(probe_.createCalls, 0);
  EXPECT_EQ(Count(out_.str(), " > "), 2u);
}

TEST_F(SubTerminalTest, WithoutAClipboardTheLogGoesToTheTerminal) {
  std::ostringstream out;
  TerminalClipboard clipboard(out, false);
  // The text goes in as Shift-JIS and comes out as UTF-8. Writing to the terminal counts as
  // success.
  EXPECT_TRUE(clipboard.SetText(Jp("ログ ： 1\n")));
  EXPECT_EQ(out.str(),
            "---- クリップボードがないため、ログをここに書き出します。 ----\n"
            "ログ ： 1\n"
            "----\n");
}

}  // namespace
