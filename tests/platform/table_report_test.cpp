// The report of a table file that cannot be read (once per name, shown
// through the message back end, listed, emptied by the reset) and the
// comma-row reader the shipped tables of our own format share.
#include "platform/table_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/layer_reset.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/platform/system_table_folder.h"
#include "tests/support/temp_folder.h"

namespace {

// Each case starts with no reported names, because the inherited SetUp resets the platform layer.
// The exact list comparisons below rely on that.
class TableReportTest : public SystemTableFolderTest {};

// ---- The report ----------------------------------------------------------------------------------

TEST_F(TableReportTest, ReportedOncePerNameShownAndListed) {
  RecordingMessages rec;
  ReportMissingTable("Kanzai.tb", "/opt/vamo/table/");
  // The name alone is the key. A second folder for Kanzai.tb adds no box, so Boxes()[1] belongs to
  // Youto.tb.
  ReportMissingTable("Kanzai.tb", "/somewhere/else/");
  ReportMissingTable("Youto.tb", "");
  ASSERT_EQ(rec.Boxes().size(), 2u);
  EXPECT_EQ(rec.Boxes()[0].kind, BoxKind::Warning);
  EXPECT_EQ(rec.Boxes()[0].caption, JpEn("テーブル", "Tables"));
  const std::string missing = SjisToUtf8(rec.Boxes()[0].text);
  EXPECT_NE(missing.find("Kanzai.tb"), std::string::npos) << missing;
  EXPECT_NE(missing.find("/opt/vamo/table/"), std::string::npos) << missing;
  const std::string unset = SjisToUtf8(rec.Boxes()[1].text);
  EXPECT_NE(unset.find("Youto.tb"), std::string::npos) << unset;
  // The list holds each name once, in the order of the first report.
  EXPECT_EQ(MissingTables(), (std::vector<std::string>{"Kanzai.tb", "Youto.tb"}));

  // The reset forgets them: reported again.
  ResetTableReport();
  EXPECT_TRUE(MissingTables().empty());
  ReportMissingTable("Kanzai.tb", "/opt/vamo/table/");
  // The reset empties the list but not the recorder, so the count goes on from 2 to 3.
  EXPECT_EQ(rec.Boxes().size(), 3u);
  EXPECT_EQ(MissingTables(), std::vector<std::string>{"Kanzai.tb"});
}

TEST_F(TableReportTest, ProcessResetEmptiesTheList) {
  ReportMissingTable("Buzai.tb", "/x/");
  ASSERT_EQ(MissingTables().size(), 1u);
  // The reset of the whole layer must reach this list too. Otherwise a name reported in one case
  // would stay silent in the next.
  ResetPlatformLayer();
  EXPECT_TRUE(MissingTables().empty());
}

TEST_F(TableReportTest, ReaderReportsAFileItCannotOpen) {
  RecordingMessages rec;
  // Counts each row as added and ignores its context, which is why nullptr can be passed for it.
  auto count = [](void*, const std::vector<std::string>&) { return TableRowResult::Added; };
  const TableRowCounts missing = ReadTableRows(6, "Nothing.tb", count, nullptr);
  EXPECT_FALSE(missing.opened);
  EXPECT_EQ(missing.rows, 0u);
  // A folder of the file's name is no table.
  MakeDirectories((folder_ + "Folder.tb").c_str());
  // On Linux fopen can open a directory for reading, so a successful open alone does not prove
  // that there is a table.
  EXPECT_FALSE(ReadTableRows(6, "Folder.tb", count, nullptr).opened);
  // An unset folder: nothing is opened relative to the working folder.
  RegCtrl::SetRegString(6, "");
  EXPECT_FALSE(ReadTableRows(6, "Unset.tb", count, nullptr).opened);
  EXPECT_EQ(MissingTables(), (std::vector<std::string>{"Nothing.tb", "Folder.tb", "Unset.tb"}));
  ASSERT_EQ(rec.Boxes().size(), 3u);
  // The message text is CP932, so the folder goes through the same conversion before the two are
  // compared.
  EXPECT_NE(SjisToUtf8(rec.Boxes()[0].text).find(SjisToUtf8(folder_)), std::string::npos);
  // A file that is there is not reported.
  RegCtrl::SetRegString(6, folder_.c_str());
  Write("There.tb", "1\n");
  EXPECT_TRUE(ReadTableRows(6, "There.tb", count, nullptr).opened);
  EXPECT_EQ(rec.Boxes().size(), 3u);
}

TEST_F(TableReportTest, FolderWithoutSeparatorStillNamesTheFile) {
  // Write still uses folder_ with its slash, so the file is sys/Rows.tb. The reader has to put the
  // separator in itself, or it would look for sysRows.tb beside the folder.
  RegCtrl::SetRegString(6, (temp_.path() + "/sys").c_str());
  Write("Rows.tb", "a\n");
  auto count = [](void*, const std::vector<std::string>&) { return TableRowResult::Added; };
  EXPECT_EQ(ReadTableRows(6, "Rows.tb", count, nullptr).added, 1u);
}

// ---- The rows ------------------------------------------------------------------------------------

struct Collected {
  // Holds bad and repeated rows as well, since Collect stores a row before it judges it.
  std::vector<std::vector<std::string>> rows;
};

// Row callback that lets the test file choose the result: a first field of "bad" or "again" gives
// Bad or Repeated, anything else Added. It reads fields[0] unchecked, so the reader must hand over
// at least one field per row.
TableRowResult Collect(void* context, const std::vector<std::string>& fields) {
  auto* collected = static_cast<Collected*>(context);
  collected->rows.push_back(fields);
  if (fields[0] == "bad") return TableRowResult::Bad;
  if (fields[0] == "again") return TableRowResult::Repeated;
  return TableRowResult::Added;
}

TEST_F(TableReportTest, RowsAreSplitTrimmedAndCounted) {
  Write("Rows.tb",
        "' a comment\r\n"
        "\r\n"
        "   \t\n"
        "   ' an indented comment\n"
        " a , b\t,, c \r\n"
        "bad,1\n"
        "again,2\n"
        "single");  // no line end at the end of the file
  Collected got;
  const TableRowCounts counts = ReadTableRows(6, "Rows.tb", Collect, &got);
  EXPECT_TRUE(counts.opened);
  // The rows are those starting with a, bad, again and single; comments and blank lines do not
  // count. Of the four, two are added and one is bad. The repeated row is in neither number, so
  // added + bad may be less than rows.
  EXPECT_EQ(counts.rows, 4u);
  EXPECT_EQ(counts.added, 2u);
  EXPECT_EQ(counts.bad, 1u);
  ASSERT_EQ(got.rows.size(), 4u);
  // Blanks and tabs go from both ends of a field, but the empty field between the two commas
  // stays, so later columns keep their positions.
  EXPECT_EQ(got.rows[0], (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(got.rows[3], std::vector<std::string>{"single"});
}

TEST_F(TableReportTest, LongLinesAreCutAndRowsBounded) {
  std::string content = "x," + std::string(20000, 'y') + "\nnext\n";
  Write("Long.tb", content);
  Collected got;
  ReadTableRows(6, "Long.tb", Collect, &got);
  ASSERT_EQ(got.rows.size(), 2u);
  // The cut line keeps kMaxTableRowLine bytes. "x," takes two of them and the y field has the
  // rest.
  EXPECT_EQ(got.rows[0][1].size(), kMaxTableRowLine - 2);
  // The cut part is dropped up to the line end. Were it read as a further row, this would be a run
  // of y.
  EXPECT_EQ(got.rows[1][0], "next");

  std::string many;
  for (size_t i = 0; i < kMaxTableFileRows + 5; ++i) many += "r\n";
  Write("Many.tb", many);
  auto count = [](void*, const std::vector<std::string>&) { return TableRowResult::Added; };
  // Reading stops at the bound: the five rows beyond it are not counted.
  EXPECT_EQ(ReadTableRows(6, "Many.tb", count, nullptr).rows, kMaxTableFileRows);
}

TEST(TableFieldsTest, Integers) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  // Accepted are digits with an optional minus, within 32 bits. Both ends of the range pass, and
  // 2147483648, one above the top, is refused rather than wrapped. A plus sign, a fraction, a hex
  // prefix or trailing letters refuse the whole text.
  const Case cases[] = {
      {"0", true, 0},
      {"-12", true, -12},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+3", false, 0},
      {"1.5", false, 0},
      {"0x10", false, 0},
      {"12a", false, 0},
      {"99999999999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t value = 0;
    EXPECT_EQ(ReadTableInt(c.text, &value), c.ok);
    // The value counts only after a successful read; what a refused text leaves in it is not laid
    // down here.
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(TableFieldsTest, BitsAndNumbers) {
  struct BitsCase {
    const char* text;
    bool ok;
    int bits;
  };
  // Hex needs its prefix, so F00 is refused, while 3840 is read as decimal and equals 0x0F00.
  // 0xFFFFFFFF fills all 32 bits and comes out as -1 in an int; 0x100000000 needs a 33rd bit and
  // is refused.
  const BitsCase bits[] = {
      {"0x0F00", true, 0x0F00}, {"0xf000", true, 0xF000}, {"0XFF00", true, 0xFF00},  {"0", true, 0},
      {"3840", true, 3840},     {"0xFFFFFFFF", true, -1}, {"0x100000000", false, 0}, {"0x", false, 0},
      {"0xG", false, 0},        {"", false, 0},           {"F00", false, 0},
  };
  for (const BitsCase& c : bits) {
    SCOPED_TRACE(c.text);
    int value = 0;
    EXPECT_EQ(ReadTableBits(c.text, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.bits);
    }
  }
  struct NumberCase {
    const char* text;
    bool ok;
    double value;
  };
  // strtod would accept inf and nan, but a table number must be finite. 1,5 is refused as a whole,
  // not read as 1.
  const NumberCase numbers[] = {
      {"21.7", true, 21.7}, {"-24", true, -24.0}, {"1e3", true, 1000.0}, {"", false, 0.0},
      {"1,5", false, 0.0},  {"inf", false, 0.0},  {"nan", false, 0.0},   {"x", false, 0.0},
  };
  for (const NumberCase& c : numbers) {
    SCOPED_TRACE(c.text);
    double value = 0.0;
    EXPECT_EQ(ReadTableNumber(c.text, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(TableFieldsTest, TextsAreCutBetweenCharacters) {
  EXPECT_EQ(CutTableText("short"), "short");
  // 254 single bytes then a double-byte character: the character does not
  // fit whole and is left out.
  const std::string kanji = Jp("管");
  ASSERT_EQ(kanji.size(), 2u);
  // The limit is 255 bytes: 254 + 2 = 256 is one too many, and keeping only the first byte of the
  // character would leave a broken text.
  const std::string text = std::string(kMaxTableRowText - 1, 'a') + kanji + "tail";
  EXPECT_EQ(CutTableText(text), std::string(kMaxTableRowText - 1, 'a'));
  // One single byte fewer: 253 + 2 = 255 fits exactly, so the character stays and only the tail
  // goes.
  const std::string even = std::string(kMaxTableRowText - 2, 'a') + kanji + "tail";
  EXPECT_EQ(CutTableText(even), std::string(kMaxTableRowText - 2, 'a') + kanji);
}

}  // namespace
