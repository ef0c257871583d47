// The part library rebuild command: the number list, the dialog and the
// overwrite question, the rebuilt files read back with the library reader,
// and the originals kept whole on a cancel, a refused part or a declined
// question.
#include "parts/update_index_command.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "parts/layer_reset.h"
#include "parts/table_files.h"
#include "parts/user_part_library.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/part_files.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

// A part entity (class 7) named `name` with one line; with `facets` also a
// facet set.
Index* PartEntity(uint32_t number, const char* name, bool facets = false) {
  Index* e = AllocEntity();
  e->no = number;
  e->flags = 2u << 30 | 1u << 24;
  e->layer = 1;
  e->layerHigh = 7;  // the system number rides in the layer line
  e->classNo = 7;
  EXPECT_EQ(AddSubrecords(e, kKindName, {name}), 0);
  PLine line{};
  line.s[0] = number;
  line.e[0] = number + 1.0;
  EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
  if (facets) {
    SPolylinePoint points[3] = {{1, 10, 0, 1, 2, 3}, {4, 11, 0, 0, 0, 1}, {0, 12, 0, 7, 8, 9}};
    SPolyline sp{};
    sp.cnt = 3;
    sp.p = points;
    EXPECT_EQ(AddSubrecords(e, kKindSpolyline, {&sp}), 0);
  }
  return e;
}

std::string NameOf(Index* e) {
  char* text = nullptr;
  if (!e || GetSubrecord(e, kKindName, 1, &text) != 0) return "";
  std::string name = text ? text : "";
  DbFree(text);
  return name;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

class UpdateIndexCommandTest : public drawingtest::DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    for (const char* sub : {"lib", "plate"}) MakeDirectories((temp_.path() + "/" + sub).c_str());
    RegCtrl::SetRegString(kFolderPartLibraries, (temp_.path() + "/lib/").c_str());
    RegCtrl::SetRegString(kFolderPlateParts, (temp_.path() + "/plate/").c_str());
    Make(51);
    StoreAll();
    // After the reset, which puts the console back end in place.
    recorder_ = std::make_unique<RecordingMessages>();
  }
  void TearDown() override {
    recorder_.reset();
    DrawingFixture::TearDown();
  }

  std::string Path(const std::string& relative) const { return temp_.path() + "/" + relative; }

  // A data file of library `library`: its system entity, then the parts in
  // order (a name beginning with '!' carries a facet set).
  void WriteLibrary(int library, const std::vector<std::string>& names) {
    DbFile* file = OpenDbFile(Path(FormatString("lib/Ubda%03d.prt", library)).c_str(), 'W');
    ASSERT_NE(file, nullptr);
    Index* system = AllocEntity();
    system->flags = 2u << 30 | 1u << 24;
    system->layer = 1;
    system->classNo = 1;
    WriteDbEntityTo(file, system);
    FreeEntity(system);
    uint32_t number = 1;
    for (const std::string& name : names) {
      const bool facets = name[0] == '!';
      Index* e = PartEntity(number++, facets ? name.c_str() + 1 : name.c_str(), facets);
      WriteDbEntityTo(file, e);
      FreeEntity(e);
    }
    ASSERT_EQ(CloseDbFile(file), 0);
    WriteWholeFile(Path(FormatString("lib/Ubda%03d.idx", library)), "OLD 0 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1\n");
  }

  // Runs the command as the dialog would start it.
  void Run(const std::string& list, int withoutAsking) {
    RecordedUpdateIndex().answer = 1;
    RecordedUpdateIndex().list = list;
    RecordedUpdateIndex().updateWithoutAsking = withoutAsking;
    UCmd_T_UpdateIdxFile command;
    ASSERT_EQ(command.Begin(false), 1);
    EXPECT_FALSE(command.m_bRunsAgain);
    EXPECT_EQ(RunCommandStep(&command, 0), 1);
  }

  std::string Files(int library) const {
    return ReadWholeFile(Path(FormatString("lib/Ubda%03d.prt", library))) + "|" +
           ReadWholeFile(Path(FormatString("lib/Ubda%03d.idx", library)));
  }

  // The entity of a part variant through the index, as the converters
  // fetch it; its name, or "" when it cannot be had.
  std::string Fetch(int library, const char* key, int variant) {
    std::string name = key;
    PartIndexEntry entry;
    if (ReadPartIndexLine(library, &name, &entry) != 0) return "";
    Index* chain = nullptr;
    if (ReadUserPartLine(library, variant, entry, &chain) != 0) return "";
    const std::string fetched = NameOf(chain);
    FreeEntityChain(chain);
    return fetched;
  }

  std::unique_ptr<RecordingMessages> recorder_;
  TempFolder temp_;
};

TEST(ParseLibraryNumbersTest, ItemsAndRanges) {
  const struct {
    const char* text;
    std::vector<uint32_t> numbers;
    int result;
  } cases[] = {
      {"3,5-7", {3, 5, 6, 7}, 0},
      {"7-5", {}, -1},
      {"7-5,3", {3}, -2},
      {"-1,4", {0, 1, 4}, 0},  // an item that starts with a minus is a range from 0
      {"12abc, 4", {12, 4}, 0},
      {"x", {0}, 0},  // text without digits counts 0
      {"", {}, -1},
      {"3--5", {}, -1},
      {"99999,2", {2}, -2},  // beyond the greatest library number
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> numbers = {42};
    EXPECT_EQ(ParseLibraryNumbers(c.text, &numbers), c.result) << c.text;
    EXPECT_EQ(numbers, c.numbers) << c.text;
  }
  // A huge range is bounded by the greatest library number.
  std::vector<uint32_t> numbers;
  EXPECT_EQ(ParseLibraryNumbers("9990-2000000000", &numbers), 0);
  EXPECT_EQ(numbers.size(), 10u);
}

TEST_F(UpdateIndexCommandTest, RebuiltFilesReadBackThroughTheLibraryReader) {
  WriteLibrary(3, {"ABC", "2ABC", "XY"});
  WriteWholeFile(Path("plate/T0030001.par"), "PA,1,2\nPB,3\n");
  Run("3", 1);
  EXPECT_TRUE(Contains(recorder_->MessageBarUtf8(), "ファイル：ubda003.idx, ubda003.prt 更新しました"));
  EXPECT_TRUE(recorder_->FailTextsUtf8().empty());

  EXPECT_EQ(Fetch(3, "ABC", 0), "ABC");
  EXPECT_EQ(Fetch(3, "ABC", 2), "2ABC");
  EXPECT_EQ(Fetch(3, "XY", 0), "XY");
  EXPECT_EQ(Fetch(3, "OLD", 0), "");
  std::string key = "PB";
  PartIndexEntry entry;
  ASSERT_EQ(ReadPartIndexLine(3, &key, &entry), 0);
  EXPECT_EQ(entry.values[9], 7);
  EXPECT_EQ(entry.values[10], 1);
  // The layer line keeps the system number above the layer.
  EXPECT_NE(ReadWholeFile(Path("lib/Ubda003.prt")).find(FormatString("L%d\n", 7 << 16 | 1)), std::string::npos);

  // The system entity counts the parts; the registry is empty again.
  EXPECT_EQ(IsIdxFileRegistered(3), 0);
  ASSERT_EQ(LoadIdxFileEntities(3), 0);
  int systems = 0;
  for (Index* e = FindIdxFileEntry(3)->chain; e; e = e->next) {
    if (e->classNo != 1) continue;
    ++systems;
    int32_t count = 0;
    EXPECT_EQ(GetSubrecord(e, kKindEntitycount, 1, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(CountSubrecords(e, kKindFilename), 1);
  }
  EXPECT_EQ(systems, 1);
  EXPECT_EQ(UnregisterIdxFile(3), 0);
  EXPECT_EQ(FolderEntries(Path("lib")), (std::vector<std::string>{"Ubda003.idx", "Ubda003.prt"}));
}

TEST_F(UpdateIndexCommandTest, LibraryWithoutDataFileIsBuiltFromItsPlates) {
  WriteWholeFile(Path("plate/T0050002.par"), "PZ,1\n");
  Run("5", 0);
  EXPECT_EQ(ReadWholeFile(Path("lib/Ubda005.idx")), "PZ -1 -1 -1 -1 -1 -1 -1 -1 -1 0 2\n");
  ASSERT_EQ(LoadIdxFileEntities(5), 0);
  const Index* chain = FindIdxFileEntry(5)->chain;
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->classNo, 1);
  EXPECT_EQ(chain->next, nullptr);
  EXPECT_EQ(UnregisterIdxFile(5), 0);
}

TEST_F(UpdateIndexCommandTest, OverwriteQuestion) {
  // Declining leaves both files as they were; yes rebuilds them.
  for (const int answer : {kIdNo, kIdYes}) {
    WriteLibrary(3, {"ABC"});
    const std::string before = Files(3);
    recorder_->Clear();
    recorder_->ScriptAnswers({answer});
    Run("3", 0);
    const auto boxes = recorder_->Boxes();
    ASSERT_EQ(boxes.size(), 1u) << answer;
    EXPECT_EQ(SjisToUtf8(boxes[0].caption), "ファイル更新の確認");
    EXPECT_NE(SjisToUtf8(boxes[0].text).find("ファイル名：Ubda003.idx"), std::string::npos);
    if (answer == kIdNo) {
      EXPECT_EQ(Files(3), before);
      EXPECT_TRUE(Contains(recorder_->MessageBarUtf8(), "ubda003.prt キャンセルされました"));
    } else {
      EXPECT_NE(Files(3), before);
      EXPECT_EQ(Fetch(3, "ABC", 0), "ABC");
    }
    EXPECT_EQ(IsIdxFileRegistered(3), 0);
  }
}

TEST_F(UpdateIndexCommandTest, EscKeepsTheOriginalsAndStops) {
  WriteLibrary(3, {"A", "B", "C"});
  WriteLibrary(4, {"D"});
  const std::string three = Files(3), four = Files(4);
  const std::vector<std::string> entries = FolderEntries(Path("lib"));
  recorder_->EscAtProgressStep(2);  // at the second part of library 3
  Run("3,4", 1);
  EXPECT_EQ(Files(3), three);
  EXPECT_EQ(Files(4), four);
  EXPECT_EQ(FolderEntries(Path("lib")), entries);  // no temporary file left
  EXPECT_TRUE(Contains(recorder_->MessageBarUtf8(), "File No:3 変換を中止しました"));
  EXPECT_EQ(IsIdxFileRegistered(3), 0);
}

TEST_F(UpdateIndexCommandTest, PartWithFacetsFailsItsLibraryOnly) {
  WriteLibrary(3, {"A", "!F"});
  WriteLibrary(4, {"D"});
  const std::string three = Files(3);
  Run("3,4", 1);
  EXPECT_EQ(Files(3), three);
  const auto boxes = recorder_->BoxTextsUtf8();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "アウトプロセスではサポートされません\n(db2122_ForUpdateIdx)");
  bool reported = false;
  for (const auto& e : recorder_->Events())
    if (e.type == RecordingMessages::Event::Fail) {
      EXPECT_EQ(SjisToUtf8(e.text), "IDX、PRTファイルを更新出来ませんでした\r\nファイルNo =   3\r\n");
      EXPECT_EQ(e.value, 1);  // kind
      EXPECT_EQ(e.total, kConvertLibraryPartNotWritten);
      reported = true;
    }
  EXPECT_TRUE(reported);
  EXPECT_EQ(Fetch(4, "D", 0), "D");  // the run went on
}

TEST_F(UpdateIndexCommandTest, InvalidListsAndACancelledDialog) {
  WriteLibrary(3, {"A"});
  const std::string before = Files(3);
  Run("7-5", 1);
  EXPECT_EQ(recorder_->FailTextsUtf8(), std::vector<std::string>{"ファイルNoの値が不正です"});
  EXPECT_EQ(Files(3), before);

  recorder_->Clear();
  Run("7-5,3", 1);
  EXPECT_EQ(recorder_->FailTextsUtf8(), std::vector<std::string>{"ファイルNoの値が不正なデータを無視しました"});
  EXPECT_NE(Files(3), before);

  // Cancel: nothing runs.
  WriteLibrary(3, {"A"});
  recorder_->Clear();
  RecordedUpdateIndex().answer = 2;
  RecordedUpdateIndex().list = "3";
  UCmd_T_UpdateIdxFile command;
  ASSERT_EQ(command.Begin(false), 1);
  EXPECT_EQ(RunCommandStep(&command, 0), 1);
  EXPECT_EQ(Files(3), before);
  EXPECT_TRUE(recorder_->Events().empty());
}

}  // namespace
