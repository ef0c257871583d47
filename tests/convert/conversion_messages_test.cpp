// Conversion messages: distinct texts counted, shown once each after the
// conversion through the failure list, followed by the equipment summary.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/equipment_converter.h"
#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/text.h"

namespace {

// One entry of the failure list. The tests expect kind 21 for a conversion message and 20 for the
// equipment summary; count comes from the event's total and is 0 for the summary.
struct FailLine {
  std::string text;  // UTF-8
  int kind;
  int count;
};

class ConversionMessagesTest : public ::testing::Test {
 protected:
  // The recorder is installed after the reset, which puts the console
  // back end in place.
  void SetUp() override {
    ResetConvertLayer();
    recorder_ = std::make_unique<RecordingMessages>();
  }
  void TearDown() override {
    // The recorder goes before the reset, in the reverse of the order in SetUp.
    recorder_.reset();
    ResetConvertLayer();
  }

  // Keeps the Fail events in the order they were recorded, so an index into the result is also the
  // position in which the line was shown.
  std::vector<FailLine> Fails() const {
    std::vector<FailLine> out;
    for (const auto& e : recorder_->Events()) {
      if (e.type == RecordingMessages::Event::Fail) out.push_back({SjisToUtf8(e.text), e.value, e.total});
    }
    return out;
  }

  // No conversion runs here, so the counters are set by hand. The summary's total is their sum: 3,
  // 1 and 2 give 2 failed out of 6.
  void SetCounters(int converted, int partial, int failed) {
    converter_.Context().m_equipmentConverted = converted;
    converter_.Context().m_equipmentPartial = partial;
    converter_.Context().m_equipmentFailed = failed;
  }

  std::unique_ptr<RecordingMessages> recorder_;
  OpenVamo2D converter_;
};

TEST_F(ConversionMessagesTest, RepeatedTextIsShownOnceWithItsCount) {
  for (int i = 0; i < 12; ++i)
    converter_.Equipment().AddConversionMessage("Failed to convert to standard equipment figure.");
  converter_.Equipment().AddConversionMessage(Jp("機器・器具の領域ボックスへの変換に失敗しました"));
  // The same text again after a different one: it is added to the first entry, 12 + 1 = 13, so
  // repeats need not follow each other, and the order stays that of first appearance.
  converter_.Equipment().AddConversionMessage("Failed to convert to standard equipment figure.");
  converter_.Equipment().ReportEquipmentResults();

  const std::vector<FailLine> fails = Fails();
  ASSERT_EQ(fails.size(), 2u);
  EXPECT_EQ(fails[0].text, "Failed to convert to standard equipment figure.");
  EXPECT_EQ(fails[0].kind, 21);
  EXPECT_EQ(fails[0].count, 13);
  EXPECT_EQ(fails[1].text, "機器・器具の領域ボックスへの変換に失敗しました");
  EXPECT_EQ(fails[1].kind, 21);
  EXPECT_EQ(fails[1].count, 1);
}

TEST_F(ConversionMessagesTest, TextsDifferingInCaseAreSeparate) {
  converter_.Equipment().AddConversionMessage("Box failed");
  converter_.Equipment().AddConversionMessage("box failed");
  converter_.Equipment().ReportEquipmentResults();
  const std::vector<FailLine> fails = Fails();
  ASSERT_EQ(fails.size(), 2u);
  EXPECT_EQ(fails[0].text, "Box failed");
  EXPECT_EQ(fails[1].text, "box failed");
}

TEST_F(ConversionMessagesTest, ReportEmptiesTheListButKeepsTheCounters) {
  converter_.Equipment().AddConversionMessage("once");
  // One failure is left in the counters on purpose. It survives the first report, so the second
  // one shows the message and a summary again, two lines in all.
  SetCounters(1, 0, 1);
  converter_.Equipment().ReportEquipmentResults();
  EXPECT_TRUE(converter_.Context().m_conversionMessages.empty());
  EXPECT_TRUE(converter_.Context().m_conversionMessageCounts.empty());
  EXPECT_EQ(converter_.Context().m_equipmentFailed, 1);

  // Drops the events of the first report; otherwise Fails would return the lines of both.
  recorder_->Clear();
  converter_.Equipment().AddConversionMessage("once");
  converter_.Equipment().ReportEquipmentResults();
  const std::vector<FailLine> fails = Fails();
  ASSERT_EQ(fails.size(), 2u);
  EXPECT_EQ(fails[0].count, 1);  // counted anew after the report
}

TEST_F(ConversionMessagesTest, NoSummaryWithoutFailures) {
  converter_.Equipment().AddConversionMessage("a message");
  // Partly converted equipment does not call for a summary; it takes a failed count above zero.
  SetCounters(5, 2, 0);
  converter_.Equipment().ReportEquipmentResults();
  const std::vector<FailLine> fails = Fails();
  ASSERT_EQ(fails.size(), 1u);
  EXPECT_EQ(fails[0].kind, 21);
}

TEST_F(ConversionMessagesTest, SummaryNamesFailedAndTotalInEachLanguage) {
  struct Case {
    bool english;
    const char* expected;
  };
  const Case cases[] = {
      {true, "2 out of 6 equipment could not be converted."},
      {false, "変換できない機器・器具が6個中、2個ありました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Both languages share one recorder, so without this the second case would find two lines.
    recorder_->Clear();
    SetEngMode(c.english ? 1 : 0);
    SetCounters(3, 1, 2);
    converter_.Equipment().ReportEquipmentResults();
    const std::vector<FailLine> fails = Fails();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].text, c.expected);
    EXPECT_EQ(fails[0].kind, 20);
    EXPECT_EQ(fails[0].count, 0);
  }
}

TEST_F(ConversionMessagesTest, MessagesComeBeforeTheSummary) {
  SetEngMode(1);
  converter_.Equipment().AddConversionMessage("first");
  // Nothing converted at all still gives a total, 0 + 0 + 1 = 1.
  SetCounters(0, 0, 1);
  converter_.Equipment().ReportEquipmentResults();
  const std::vector<FailLine> fails = Fails();
  ASSERT_EQ(fails.size(), 2u);
  EXPECT_EQ(fails[0].text, "first");
  EXPECT_EQ(fails[1].text, "1 out of 1 equipment could not be converted.");
}

TEST_F(ConversionMessagesTest, DebugModeTracesTheCounters) {
  // The same counters are reported twice, first outside debug mode with an empty message bar, then
  // in debug mode with one trace line. The first report leaves them as they were, so they need no
  // second setting.
  SetCounters(3, 1, 2);
  converter_.Equipment().ReportEquipmentResults();
  EXPECT_TRUE(recorder_->MessageBarUtf8().empty());

  SetDebugMode(1);
  converter_.Equipment().ReportEquipmentResults();
  const std::vector<std::string> bar = recorder_->MessageBarUtf8();
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0], "Success = 3, Warning = 1, Failure = 2\r\n");
}

}  // namespace
