// The type-change list ("utypchg.tb") and the branch-kind classes of pipe
// joints: which lines are entries, that an entry keeps its whole line, the
// first entry of a part number, registrations before the file, the empty
// list, one read per process until the reset, and the report of a missing
// file.
#include <gtest/gtest.h>

#include <string>

#include "handover/core_tables.h"
#include "handover/layer_reset.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/table_report.h"
#include "platform/text.h"
#include "tests/handover/handover_table_folder.h"
#include "tests/support/temp_folder.h"

namespace {

class TypeChangeTableTest : public HandoverTableFolderTest {
 protected:
  void Write(const std::string& content) { SystemTableFolderTest::Write(kTypeChangeTableFile, content); }

  // The entry text of a part number, or "<status>" when there is none.
  static std::string Entry(int32_t part) {
    std::string text = "untouched";
    const int status = FindTypeChangeEntry(part, &text);
    if (status != 0) {
      EXPECT_EQ(text, "untouched");
      return "<" + std::to_string(status) + ">";
    }
    return text;
  }
};

TEST_F(TypeChangeTableTest, EntriesKeepTheirWholeLine) {
  const std::string kanji = Jp("継手");
  Write(
      "' part kind1 kind2 ... kind19\r\n"
      "\n"
      "   \t\n"
      "  ' indented comment\n"
      "101 non bendo A B\r\n"
      "\t102\tS  T\tU\n"
      "-7 neg\n"
      "103 " +
      kanji +
      " X\n"
      "101 later entry\n"      // the first entry of a number counts
      "1x01 bad number\n"      // bad: not a decimal integer
      "abc def\n"              // bad
      "99999999999 too big\n"  // bad: beyond int32
      "104\n");                // the part number alone
  const TableRowCounts& counts = LoadTypeChangeTable();
  EXPECT_TRUE(counts.opened);
  EXPECT_EQ(counts.rows, 9u);
  EXPECT_EQ(counts.added, 5u);
  EXPECT_EQ(counts.bad, 3u);

  struct Case {
    int32_t part;
    std::string text;
  };
  const Case cases[] = {
      {101, "101 non bendo A B"},
      {102, "\t102\tS  T\tU"},
      {-7, "-7 neg"},
      {103, "103 " + kanji + " X"},
      {104, "104"},
      {105, "<-1>"},
      {0, "<-1>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Entry(c.part), c.text) << c.part;
  EXPECT_EQ(FindTypeChangeEntry(101, nullptr), 0);
}

TEST_F(TypeChangeTableTest, RegistrationsWinAndTheListIsEmptyOnlyWithoutAnyEntry) {
  RecordingMessages messages;
  // No file: the list is empty, and the missing file is reported once.
  EXPECT_EQ(Entry(101), "<" + std::to_string(kTypeChangeTableEmpty) + ">");
  EXPECT_EQ(Entry(102), "<" + std::to_string(kTypeChangeTableEmpty) + ">");
  EXPECT_FALSE(LoadTypeChangeTable().opened);
  ASSERT_EQ(MissingTables().size(), 1u);
  EXPECT_EQ(MissingTables()[0], kTypeChangeTableFile);
  EXPECT_EQ(messages.Boxes().size(), 1u);

  // A registration makes the list non-empty.
  RegisterTypeChangeEntry(101, "101 reg");
  EXPECT_EQ(Entry(101), "101 reg");
  EXPECT_EQ(Entry(102), "<-1>");
  RegisterTypeChangeEntry(101, nullptr);
  EXPECT_EQ(Entry(101), "");

  // The file is read once: writing it now changes nothing until the reset.
  Write("102 file\n101 file\n");
  EXPECT_EQ(Entry(102), "<-1>");
  ResetCoreTables();
  EXPECT_EQ(Entry(102), "102 file");
  EXPECT_EQ(Entry(101), "101 file");
  // A registration counts over the file's entry.
  RegisterTypeChangeEntry(101, "101 mine");
  EXPECT_EQ(Entry(101), "101 mine");
  EXPECT_EQ(Entry(102), "102 file");
}

TEST_F(TypeChangeTableTest, AFileOfCommentsOnlyIsAnEmptyList) {
  Write("' nothing here\n\n1x bad\n");
  EXPECT_EQ(Entry(1), "<" + std::to_string(kTypeChangeTableEmpty) + ">");
  EXPECT_TRUE(LoadTypeChangeTable().opened);
  EXPECT_EQ(LoadTypeChangeTable().bad, 1u);
  EXPECT_TRUE(MissingTables().empty());
}

TEST(JointBranchKindClassesTest, EveryKindHasOneClass) {
  for (int kind = -1; kind <= 21; ++kind) {
    SCOPED_TRACE(kind);
    const bool end = kind == 1 || kind == 11;
    const bool straight = kind == 4;
    const bool corner = kind == 2 || kind == 3 || kind == 12 || (kind >= 16 && kind <= 19);
    const bool separate = (kind >= 5 && kind <= 10) || (kind >= 13 && kind <= 15);
    EXPECT_EQ(IsJointBunkiType_End(kind), end);
    EXPECT_EQ(IsJointBunkiType_Straight(kind), straight);
    EXPECT_EQ(IsJointBunkiType_Corner(kind), corner);
    EXPECT_EQ(IsJointBunkiType_Separate(kind), separate);
    // Each of the kinds 1..19 is in exactly one class; others in none.
    const int classes = end + straight + corner + separate;
    EXPECT_EQ(classes, kind >= 1 && kind <= 19 ? 1 : 0);
  }
}

}  // namespace
