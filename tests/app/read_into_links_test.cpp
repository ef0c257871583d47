// A handover read again into the drawing made from it, after that drawing
// was written and is read from its file (`vamo3d --read --into`): the
// entities of an element read again replace those of the first read, since
// the drawing file keeps which entities came from which element.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/process_state.h"
#include "app/read_drawing.h"
#include "commands/naro_cmd.h"
#include "convert/middle_file_writer.h"
#include "convert/read_command.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "document/drawing_file.h"
#include "document/drawing_tables.h"
#include "document/drawing_version.h"
#include "handover/figure_props.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/db_file.h"
#include "store/entity_classes.h"
#include "store/store.h"
#include "tests/app/app_test_support.h"
#include "tests/app/example_drawing_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kClassLineEntity = 51;

// Loads a drawing file into a drawing of its own and hands every live
// entity but the history's commands to `visit`.
template <typename Visit>
void ForEachLiveEntity(const std::string& path, Visit visit) {
  Database drawing;
  drawing.PushCurrent(nullptr);
  DbFile* in = OpenDbFile(path.c_str(), 'r');
  EXPECT_NE(in, nullptr);
  if (in) {
    EXPECT_EQ(LoadDbEntities(in), 0u);
    CloseDbFile(in);
  }
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next) {
    if (!(e->flags & kFlagsDelBit) && e->classNo != kClassCommand) visit(*e);
  }
  drawing.FreeEntities();
  drawing.PopCurrent();
}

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
    int all = 0;  // every live entity but the commands of the history
  };
  static Counts CountsOf(const std::string& path) {
    Counts counts;
    ForEachLiveEntity(path, [&counts](const Index& e) {
      counts.boxes += e.classNo == kClassPart;
      counts.heads += e.classNo == kClassPartHead;
      counts.lines += e.classNo == kClassLineEntity;
      ++counts.all;
    });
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

// The window's way: a drawing opened as a document takes a read of the 2D
// drawing, and is saved by the document (under a new name, or in place
// after it was opened again). Its links go with it, so that the same 2D
// drawing read into the saved drawing again (by the command line or by
// the document that opens it) replaces what it made the first time.
TEST_F(ReadIntoLinksTest, ADrawingSavedByItsDocumentKeepsItsLinks) {
  // A drawing file with the system entity and its tables only.
  const std::string start = temp_.File("start.db");
  {
    Database drawing;
    drawing.PushCurrent(nullptr);
    ASSERT_TRUE(StampDrawingVersion());
    drawing.LoadDrawingTables();
    ASSERT_TRUE(drawing.SaveDrawingTables());
    ASSERT_EQ(WriteDrawingFile(drawing, start.c_str()), 1);
    drawing.FreeEntities();
    drawing.PopCurrent();
  }
  const auto readIntoDocument = [&](Database& doc, int mode) {
    doc.PushCurrent(nullptr);
    SetPendingReadRequest(WriteHandover(), mode, false);
    UCmd_F_ReadVAMO_DDE command;
    command.SetDatabase(&doc);
    command.Begin(false);
    EXPECT_NE(RunCommandStep(&command, 0), 0);
    EXPECT_TRUE(command.Converted());
    doc.PopCurrent();
  };
  const auto close = [](Database& doc) {
    doc.PushCurrent(nullptr);
    doc.CloseJournal(1);
    doc.ClearDocument();
    doc.PopCurrent();
  };

  const std::string savedAs = temp_.File("saved-as.db");
  {
    Database doc;
    ASSERT_EQ(doc.OpenDocumentFile(start.c_str()), 1);
    readIntoDocument(doc, kReadModeAdd);
    ASSERT_EQ(doc.SaveDocumentFile(savedAs.c_str()), 1);
    close(doc);
  }
  const Counts once = CountsOf(savedAs);
  ASSERT_EQ(once.boxes, 1);
  ASSERT_EQ(once.heads, 1);

  // Opened again, read into once more and saved in place.
  {
    Database doc;
    ASSERT_EQ(doc.OpenDocumentFile(savedAs.c_str()), 1);
    readIntoDocument(doc, kReadModeAdd);
    ASSERT_EQ(doc.SaveDocumentFile(nullptr), 1);
    close(doc);
  }
  const Counts inPlace = CountsOf(savedAs);
  EXPECT_EQ(inPlace.all, once.all);
  EXPECT_EQ(inPlace.boxes, once.boxes);
  EXPECT_EQ(inPlace.heads, once.heads);
  EXPECT_EQ(inPlace.lines, once.lines);

  // And by the command line into the file the document saved.
  const std::string again = temp_.File("again.db");
  ASSERT_EQ(Entry(WriteHandover(), again, kReadModeAdd, savedAs), 0) << printed_;
  EXPECT_EQ(printed_.find(" 0 deleted"), std::string::npos) << printed_;
  const Counts byLine = CountsOf(again);
  EXPECT_EQ(byLine.all, once.all);
  EXPECT_EQ(byLine.boxes, once.boxes);
  EXPECT_EQ(byLine.heads, once.heads);
}

// What a read writes is a drawing file, as a save writes one; read into a
// drawing file, the drawing's appendix (here its property texts) goes
// along.
TEST_F(ReadIntoLinksTest, TheReadWritesADrawingFileWithTheAppendixOfItsDrawing) {
  const std::string fresh = temp_.File("fresh.db");
  ASSERT_EQ(Entry(WriteHandover(), fresh, kReadModeNew, ""), 0) << printed_;
  DrawingTrailer trailer;
  EXPECT_TRUE(ReadDrawingTrailer(fresh.c_str(), &trailer));
  EXPECT_GT(trailer.storeTextEnd, 128);

  const std::string named = temp_.File("named.db");
  {
    Database drawing;
    drawing.PushCurrent(nullptr);
    DbFile* in = OpenDbFile(fresh.c_str(), 'r');
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(LoadDbEntities(in), 0u);
    CloseDbFile(in);
    drawing.Tables().PropertyName() = "Office";
    drawing.Tables().Comment() = "2F";
    ASSERT_EQ(WriteDrawingFile(drawing, named.c_str()), 1);
    drawing.FreeEntities();
    drawing.PopCurrent();
  }
  const std::string out = temp_.File("added.db");
  ASSERT_EQ(Entry(WriteHandover(), out, kReadModeAdd, named), 0) << printed_;
  Database drawing;
  drawing.PushCurrent(nullptr);
  DbFile* in = OpenDbFile(out.c_str(), 'r');
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(LoadDbEntities(in), 0u);
  CloseDbFile(in);
  EXPECT_TRUE(ReadDrawingAppendix(drawing, out.c_str()));
  EXPECT_EQ(drawing.Tables().PropertyName(), "Office");
  EXPECT_EQ(drawing.Tables().Comment(), "2F");
  DeleteDrawingOleItems(drawing);
  drawing.FreeEntities();
  drawing.PopCurrent();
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

// The bundled example read once, then the same handover added to the
// result twice: the second ADD of an unchanged 2D drawing changes nothing,
// the figures kept as drawn (the grid lines with their marks) and the duct
// pieces of a run that goes on along the next route included.
class ReadExampleAgainTest : public ExampleDrawingTest {
 protected:
  // Adds a fresh copy of the handover to `into`, written to `out`.
  void AddHandover(const std::string& into, const std::string& out, const std::string& folder) {
    const std::string handover = temp_.File(folder);
    std::filesystem::create_directories(handover);
    for (const char* name : {"vamo.ini", "office-2f.mid"})
      std::filesystem::copy_file(Handover() + name, handover + "/" + name);
    FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    ReadDrawingOptions options;
    options.mode = kReadModeAdd;
    options.into = into;
    const int read = RunReadDrawing((handover + "/vamo.ini").c_str(), out.c_str(), options, sink);
    std::fclose(sink);
    ASSERT_EQ(read, 0);
  }

  // The live entities of a drawing file by class (the history's commands
  // left out).
  static std::map<int, int> ClassCounts(const std::string& path) {
    std::map<int, int> counts;
    ForEachLiveEntity(path, [&counts](const Index& e) { ++counts[e.classNo]; });
    return counts;
  }
};

TEST_F(ReadExampleAgainTest, AddingTheSameHandoverAgainChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());
  const std::string first = temp_.File("office-2f.vz");
  const std::string second = temp_.File("second.db");
  const std::string third = temp_.File("third.db");
  ASSERT_NO_FATAL_FAILURE(AddHandover(first, second, "again1"));
  ASSERT_NO_FATAL_FAILURE(AddHandover(second, third, "again2"));
  const std::map<int, int> once = ClassCounts(first);
  EXPECT_EQ(ClassCounts(second), once);
  EXPECT_EQ(ClassCounts(third), once);
}

}  // namespace
