// A handover read again into the drawing made from it, after that drawing
// was written and is read from its file (`vamo3d --read --into`): the
// entities of an element read again replace those of the first read, since
// the drawing file keeps which entities came from which element.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/process_state.h"
#include "app/read_drawing.h"
#include "convert/middle_file_writer.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "platform/figure_props.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/db_file.h"
#include "store/entity_classes.h"
#include "store/store.h"
#include "tests/app/app_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kClassLineEntity = 51;

class ReadIntoLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    ResetPendingReadRequest();
    SetSettingsHomeForTest(temp_.File("home").c_str());
    RegCtrl::SetRegString(3, temp_.File("home/tmp/").c_str());
    messages_ = std::make_unique<RecordingMessages>();
  }
  void TearDown() override {
    messages_.reset();
    ResetProcessState();
    ResetPendingReadRequest();
  }

  // The handover of one sheet "1F" with one equipment figure (element 5001,
  // a fan with a box of 600 x 400 x 300) whose symbol is a child figure
  // (element 5002) with one line; the start-up file. A read consumes its
  // handover, so each read writes it again.
  std::string WriteHandover(const std::string& extra = "") {
    MiddleFileWriter writer;
    MiddleFileNode& sheet = StartOneSheetMiddleFile(writer);
    OTPrimLineProperty line;
    line.layer = 3;
    line.start = FPoint(2000, 0);
    line.end = FPoint(3000, 0);
    AddFanFigure(sheet, FPoint(), FormatPrimitiveText(line));
    EXPECT_TRUE(writer.WriteFile(temp_.File("e.mid")));
    const std::string startup = temp_.File("startup.txt");
    WriteWholeFile(startup,
                   "MiddleFilePath=" + temp_.path() + "/\nMiddleFileName=e.mid\nZumenID=7\nSheet1=1F\n" + extra);
    return startup;
  }

  // A delete list naming element 5001, in the program's temporary folder.
  std::string DeleteListLine() {
    const std::string path = RegCtrl::GetTempDirectory() + "delete.bin";
    std::string bytes;
    for (uint32_t v : {16u, 0u, 1u, 5001u, 0u})
      for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i) & 0xFF);
    WriteWholeFile(path, bytes);
    return "DelList=" + path + "\n";
  }

  // The entry's exit code; what it printed in `printed_`.
  int Entry(const std::string& startup, const std::string& out, int mode, const std::string& into) {
    ReadDrawingOptions options;
    options.mode = mode;
    options.into = into;
    FILE* sink = std::tmpfile();
    EXPECT_NE(sink, nullptr);
    const int result = RunReadDrawing(startup.c_str(), out.c_str(), options, sink);
    std::rewind(sink);
    printed_.clear();
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, sink)) > 0;) printed_.append(buffer, n);
    std::fclose(sink);
    return result;
  }

  // The live entities of a written drawing: region boxes (3D parts), part
  // heads and lines.
  struct Counts {
    int boxes = 0;
    int heads = 0;
    int lines = 0;
  };
  static Counts CountsOf(const std::string& path) {
    Counts counts;
    Database drawing;
    drawing.PushCurrent(nullptr);
    DbFile* in = OpenDbFile(path.c_str(), 'r');
    EXPECT_NE(in, nullptr);
    if (in) {
      EXPECT_EQ(LoadDbEntities(in), 0u);
      CloseDbFile(in);
    }
    for (const Index* e = CurrentStore().StoreHead; e; e = e->next) {
      if (e->flags & kFlagsDelBit) continue;
      counts.boxes += e->classNo == kClassPart;
      counts.heads += e->classNo == kClassPartHead;
      counts.lines += e->classNo == kClassLineEntity;
    }
    drawing.FreeEntities();
    drawing.PopCurrent();
    return counts;
  }

  TempFolder temp_;
  std::unique_ptr<RecordingMessages> messages_;
  std::string printed_;
};

TEST_F(ReadIntoLinksTest, ReadingTheSameHandoverAgainReplacesItsEquipment) {
  const std::string first = temp_.File("first.vm3");
  ASSERT_EQ(Entry(WriteHandover(), first, kReadModeNew, ""), 0) << printed_;
  const Counts once = CountsOf(first);
  ASSERT_EQ(once.boxes, 1);
  ASSERT_EQ(once.heads, 1);

  struct Case {
    const char* name;
    int mode;
    bool deleteList;
  };
  const Case cases[] = {{"ADD", kReadModeAdd, false}, {"REP listing the element", kReadModeRep, true}};
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = temp_.File("again" + std::to_string(++run) + ".vm3");
    ASSERT_EQ(Entry(WriteHandover(c.deleteList ? DeleteListLine() : ""), out, c.mode, first), 0) << printed_;
    EXPECT_EQ(printed_.find(" 0 deleted"), std::string::npos) << printed_;
    const Counts again = CountsOf(out);
    EXPECT_EQ(again.boxes, once.boxes);
    EXPECT_EQ(again.heads, once.heads);
    EXPECT_EQ(again.lines, once.lines);

    // And once more from the drawing just written: its links were written
    // with it.
    const std::string third = temp_.File("third" + std::to_string(run) + ".vm3");
    ASSERT_EQ(Entry(WriteHandover(c.deleteList ? DeleteListLine() : ""), third, c.mode, out), 0) << printed_;
    const Counts thrice = CountsOf(third);
    EXPECT_EQ(thrice.boxes, once.boxes);
    EXPECT_EQ(thrice.heads, once.heads);
  }
}

// A stored drawing without entities (not even the system entity) takes an
// ADD or a REP read like a new drawing.
TEST_F(ReadIntoLinksTest, AddOrReplaceIntoADrawingWithoutEntitiesConverts) {
  const std::string empty = temp_.File("empty.vm3");
  {
    Database drawing;
    drawing.PushCurrent(nullptr);
    WriteEntitiesToFile(empty, 'W', {});
    drawing.PopCurrent();
  }
  struct Case {
    const char* name;
    int mode;
    bool deleteList;
  };
  const Case cases[] = {{"ADD", kReadModeAdd, false}, {"REP", kReadModeRep, true}};
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = temp_.File("into" + std::to_string(++run) + ".vm3");
    ASSERT_EQ(Entry(WriteHandover(c.deleteList ? DeleteListLine() : ""), out, c.mode, empty), 0) << printed_;
    EXPECT_NE(printed_.find(" 0 deleted"), std::string::npos) << printed_;
    const Counts counts = CountsOf(out);
    EXPECT_EQ(counts.boxes, 1);
    EXPECT_EQ(counts.heads, 1);
  }
}

}  // namespace
