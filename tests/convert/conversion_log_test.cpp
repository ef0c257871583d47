/*
 * Checks the vamo3D.log that WriteConversionLog makes from the context's m_logList and
 * m_logCounters. The fixture points setting 4 at a folder in a temporary directory, and LogLines
 * reads the file back from Shift-JIS as UTF-8 lines for comparison. Normal mode gives a header and
 * the entries as stored; debug mode puts a running count before each entry and appends totals for
 * counters that are not zero. A log that cannot be written shows up as an error box in the
 * recorder, which is therefore installed after the layer reset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

class ConversionLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertLayer();
    SetSettingsHomeForTest(temp_.path().c_str());
    // The closing slash is needed because LogPath appends the file name directly to this string.
    outFolder_ = temp_.File("out") + "/";
    RegCtrl::SetRegString(4, outFolder_.c_str());
    messages_ = std::make_unique<RecordingMessages>();
  }
  void TearDown() override {
    messages_.reset();
    ResetConvertLayer();
  }

  std::string LogPath() const { return outFolder_ + "vamo3D.log"; }
  // The log in UTF-8, split into lines (each must end with "\n").
  std::vector<std::string> LogLines() const {
    const std::string text = SjisToUtf8(ReadWholeFile(LogPath()));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find('\n', start);
      EXPECT_NE(end, std::string::npos) << "last line without a line feed";
      // EXPECT_NE does not leave the function, so the loop has to stop here: with end at npos, end
      // + 1 wraps to 0 and the same text would be read again without end.
      if (end == std::string::npos) break;
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

  TempFolder temp_;
  std::string outFolder_;
  std::unique_ptr<RecordingMessages> messages_;
  OpenVamo2D converter_;
};

TEST_F(ConversionLogTest, NormalModeWritesHeaderAndEntriesWithoutTotals) {
  converter_.Context().m_logList = {Utf8ToSjis("12,給水,鋼管,エルボ,50A"), "13,,,,"};
  // These counters are set to show that they leave no trace in the file outside debug mode.
  converter_.Context().m_logCounters[0] = 3;
  converter_.Context().m_logCounters[4] = 1;
  converter_.WriteConversionLog();
  const std::vector<std::string> expected = {"グループ番号,用途名称,管材・継手・弁類名称,部材名称,サイズ",
                                             "12,給水,鋼管,エルボ,50A", "13,,,,"};
  EXPECT_EQ(LogLines(), expected);
  EXPECT_TRUE(messages_->Boxes().empty());
}

TEST_F(ConversionLogTest, EnglishHeader) {
  SetEngMode(1);
  converter_.Context().m_logList = {"1,a"};
  converter_.WriteConversionLog();
  const std::vector<std::string> expected = {"Group No.,Service Name,Pipe Material/Fitting/Valve Name,Parts Name,Size",
                                             "1,a"};
  EXPECT_EQ(LogLines(), expected);
}

TEST_F(ConversionLogTest, DebugModeCountsPerErrorNumberAndAddsTotals) {
  SetDebugMode(1);
  // Second fields 3, 3, 7, 1, 9, a service name, 3.8 (read as 3), -1.
  converter_.Context().m_logList = {"P,3,10",   "P,3,11", "P,7,12", "P,1,13", "P,9,14", Utf8ToSjis("P,給水,15"),
                                    "P,3.8,16", "P,-1,17"};
  converter_.Context().m_logCounters[1] = 0;
  // Index 4 is written as total number 5 with its count of 4, while the zero in index 1 gives no
  // line.
  converter_.Context().m_logCounters[4] = 4;
  converter_.WriteConversionLog();
  // The leading number counts entries with the same error number. The two 3s and 3.8 give 1, 2, 3;
  // 7 has its own count; 1, 9, the service name and -1 share one and run 1, 2, 3, 4.
  const std::vector<std::string> expected = {
      "No.,部材,エラー番号,グループ番号,用途名称,管材・継手・弁類名称,部材名称,部品コード,サイズ",
      "1,P,3,10",
      "2,P,3,11",
      "1,P,7,12",
      "1,P,1,13",
      "2,P,9,14",
      "3,P,給水,15",
      "3,P,3.8,16",
      "4,P,-1,17",
      ",,5,対応サイズがないため、4本の配管が近いサイズで読み込まれています",
  };
  EXPECT_EQ(LogLines(), expected);
}

TEST_F(ConversionLogTest, DebugModeTotalsInCounterOrderInEnglish) {
  SetDebugMode(1);
  SetEngMode(1);
  converter_.Context().m_logList = {"P"};  // no second field: counts under 0
  // Counter i holds i + 1, so a total printed in the wrong place or with another counter's value
  // shows. Header, one entry and five totals make the seven lines.
  for (int i = 0; i < 5; ++i) converter_.Context().m_logCounters[i] = i + 1;
  converter_.WriteConversionLog();
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], "1,P");
  EXPECT_EQ(lines[2], ",,1,Could not convert 1 figures. These figures will be shown in 2D.");
  EXPECT_EQ(lines[3], ",,2,2 figures could not be displayed as appropriate size was not found.");
  EXPECT_EQ(lines[4],
            ",,3,Could not convert 3 figures because the service type was not found. These figures will be shown "
            "in 2D.");
  EXPECT_EQ(lines[5],
            ",,4,Could not convert 4 figures because appropriate materials were not found. These figures will be "
            "shown in 2D.");
  EXPECT_EQ(lines[6], ",,5,5 pipes were converted to the nearest size as the appropriate size was not found.");
}

TEST_F(ConversionLogTest, EmptyListWritesNothingAndKeepsAnOldLog) {
  // A counter alone does not cause a log: with an empty list not even a file with the header
  // appears.
  converter_.Context().m_logCounters[0] = 5;
  converter_.WriteConversionLog();
  EXPECT_FALSE(FileExists(LogPath().c_str()));

  MakeDirectories(outFolder_.c_str());
  WriteWholeFile(LogPath(), "old\n");
  converter_.WriteConversionLog();
  EXPECT_EQ(ReadWholeFile(LogPath()), "old\n");
}

TEST_F(ConversionLogTest, ReplacesAnOldLog) {
  MakeDirectories(outFolder_.c_str());
  // The old text is longer than the new log, so writing over it without truncating would leave its
  // tail behind.
  WriteWholeFile(LogPath(), "old line that is longer than the new log\n");
  converter_.Context().m_logList = {"1"};
  converter_.WriteConversionLog();
  EXPECT_EQ(LogLines().back(), "1");
  EXPECT_EQ(LogLines().size(), 2u);
}

TEST_F(ConversionLogTest, UnwritableFolderIsReportedInABox) {
  // A file where the output folder should be: nothing can be created.
  WriteWholeFile(temp_.File("blocked"), "");
  // Replaces the folder given in SetUp; the path now leads through a plain file.
  RegCtrl::SetRegString(4, (temp_.File("blocked") + "/").c_str());
  converter_.Context().m_logList = {"1"};
  converter_.WriteConversionLog();
  ASSERT_EQ(messages_->Boxes().size(), 1u);
  EXPECT_EQ(messages_->Boxes()[0].kind, BoxKind::Error);
  EXPECT_EQ(messages_->BoxTextsUtf8()[0], "vamo3D.logファイルを出力できませんでした");
}

}  // namespace
