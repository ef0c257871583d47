// The whole read of a drawing handed over by the 2D application: a middle
// file and a start-up file are written, the read command converts them and
// the entities are checked in the drawing; `vamo3d --read` writes the
// result to a file.
#include "app/read_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "convert/middle_file.h"
#include "convert/middle_file_writer.h"
#include "convert/read_command.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "handover/figure_props.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/table_report.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/app/app_test_support.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kClassLineEntity = 51;
constexpr int kClassCircleEntity = 52;
constexpr int kClassTextEntity = 56;
constexpr int kClassFloorDataEntity = 96;

// One figure of the test drawing.
struct TestFigure {
  std::string sheet;
  uint64_t element;
  int primitiveKind;  // kPrimLine, kPrimCircle, kPrimText
  int layer2d;
  double x;
};

class ReadDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    ResetPendingReadRequest();
    // Settings (and the program's temporary folder) inside the test's own
    // folder.
    SetSettingsHomeForTest(temp_.File("home").c_str());
    messages_ = std::make_unique<RecordingMessages>();
  }
  void TearDown() override {
    if (pushed_) {
      documenttest::PopDrawing(db_.get());
    }
    db_.reset();
    messages_.reset();
    ResetProcessState();
    ResetPendingReadRequest();
  }

  // The middle file: one sheet group with the sheets "1F", "2F" and "X",
  // the figures given, and the layers 3 ("壁") and 5 ("文字").
  std::string WriteMiddleFile(const std::vector<TestFigure>& figures, const std::string& name = "d.mid") {
    MiddleFileWriter writer;
    writer.SetDrawingId(7);
    writer.SetDrawingText(FormatZumenText(OTZumenProperty()));
    OTSheetGroupProperty group;
    group.name = "G";
    MiddleFileNode& groupNode = writer.AddSheetGroup(FormatSheetGroupText(group));
    const std::pair<const char*, double> sheets[] = {{"1F", 0.0}, {"2F", 3000.0}, {"X", 0.0}};
    for (const auto& [sheetName, level] : sheets) {
      OTSheetProperty sheet;
      sheet.name = sheetName;
      sheet.floorName = sheetName;
      sheet.scale = 1.0;
      sheet.floorLevel = level;
      MiddleFileNode& sheetNode = groupNode.AddSheet(FormatSheetText(sheet));
      for (const TestFigure& f : figures) {
        if (f.sheet != sheetName) continue;
        OTEntityProperty figure;
        figure.kind = 1;
        figure.elementNumber = f.element;
        MiddleFileNode& figureNode = sheetNode.AddFigure(FormatEntityText(figure));
        figureNode.AddPrimitive(PrimitiveText(f));
        figureNode.AddEnd();
      }
    }
    OTLayerProperty wall;
    wall.number = 3;
    wall.name = Utf8ToSjis("壁");
    writer.AddIndexEntry(3, FormatLayerText(wall));
    OTLayerProperty notes;
    notes.number = 5;
    notes.name = Utf8ToSjis("文字");
    writer.AddIndexEntry(5, FormatLayerText(notes));
    if (!companion_.empty()) writer.SetCompanion(companion_);
    const std::string path = temp_.File(name);
    EXPECT_TRUE(writer.WriteFile(path));
    return path;
  }

  static std::string PrimitiveText(const TestFigure& f) {
    switch (f.primitiveKind) {
      case kPrimCircle: {
        OTPrimCircleProperty circle;
        circle.layer = f.layer2d;
        circle.color = 0xFF;
        circle.center = FPoint(f.x, 0);
        circle.radius = 50;
        return FormatPrimitiveText(circle);
      }
      case kPrimText: {
        OTPrimTextProperty text;
        text.layer = f.layer2d;
        text.color = 0xFF00;
        text.text = Utf8ToSjis("注記");
        text.height = 100;
        text.width = 100;
        text.corners[0] = FPoint(f.x, 0);
        text.corners[1] = FPoint(f.x + 200, 0);
        text.corners[2] = FPoint(f.x + 200, 100);
        text.corners[3] = FPoint(f.x, 100);
        return FormatPrimitiveText(text);
      }
      default: {
        OTPrimLineProperty line;
        line.layer = f.layer2d;
        line.color = 0xFF;
        line.start = FPoint(f.x, 0);
        line.end = FPoint(f.x + 1000, 0);
        return FormatPrimitiveText(line);
      }
    }
  }

  std::string WriteStartup(const std::string& middleName, const std::string& extra = "",
                           const std::string& sheets = "Sheet1=1F\nSheet2=2F\n") {
    const std::string path = temp_.File("startup.txt");
    WriteWholeFile(path, "MiddleFilePath=" + temp_.path() + "/\nMiddleFileName=" + middleName +
                             "\nZumenID=7\nZumenFilePath=C:\\plans\\\nZumenFileName=plan.dwg\n" + sheets + extra);
    return path;
  }

  // A middle file of one sheet "1F" holding one equipment figure (element
  // 5001: a fan with a box of 600 x 400 x 300 at (2000, 1000)) whose
  // symbol is a child figure with one line.
  void WriteEquipmentMiddleFile(const std::string& name) {
    MiddleFileWriter writer;
    MiddleFileNode& sheetNode = StartOneSheetMiddleFile(writer);

    TestFigure line{"1F", 5002, kPrimLine, 3, 2000};
    AddFanFigure(sheetNode, FPoint(100, 0, 0), PrimitiveText(line));
    ASSERT_TRUE(writer.WriteFile(temp_.File(name)));
  }

  // A new drawing, current, with its system entity and tables.
  void NewDrawing() {
    pushed_ = true;
    documenttest::PushNewDrawing(&db_);
  }

  int RunRead(const std::string& startup, int mode, bool cancel = false) {
    SetPendingReadRequest(startup, mode, cancel);
    UCmd_F_ReadVAMO_DDE command;
    command.SetDatabase(db_.get());
    command.Begin(false);
    const int result = RunCommandStep(&command, 0);
    converted_ = command.Converted();
    return result;
  }

  // The live entities of the drawing by class.
  static std::vector<Index*> Live(int classNo) {
    std::vector<Index*> found;
    for (Index* e = CurrentStore().StoreHead; e; e = e->next)
      if (!(e->flags & kFlagsDelBit) && e->classNo == classNo) found.push_back(e);
    return found;
  }

  std::string LayerName(const Index* e) const { return SjisToUtf8(db_->GetLayerName(e->layer & 0xFFFF)); }

  // The entities linked to an element.
  std::vector<uint64_t> Linked(uint64_t element) const {
    std::vector<uint64_t> ids;
    db_->GetEntityLinks(element, &ids);
    return ids;
  }

  TempFolder temp_;
  std::string companion_;  // the companion file WriteMiddleFile adds, if any
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
  bool pushed_ = false;
  bool converted_ = false;
};

const std::vector<TestFigure> kDrawing = {
    {"1F", 1001, kPrimLine, 3, 0}, {"1F", 1002, kPrimCircle, 3, 2000}, {"1F", 1003, kPrimText, 5, 4000},
    {"2F", 2001, kPrimLine, 3, 0}, {"X", 3001, kPrimLine, 3, 9000},
};

TEST_F(ReadDrawingTest, NewReadPutsTheListedSheetsOnMappedLayers) {
  const std::string middle = WriteMiddleFile(kDrawing);
  NewDrawing();
  ASSERT_EQ(RunRead(WriteStartup("d.mid", "Point1=0,0\nPoint3=1000,500\n"), kReadModeNew), 1);
  EXPECT_TRUE(converted_) << ::testing::PrintToString(messages_->FailTextsUtf8());

  // The 3D view first looks at the 2D view's area widened three times its
  // size on every side.
  const float* area = db_->Shading().clientRect;
  EXPECT_FLOAT_EQ(area[0], -3000.0f);
  EXPECT_FLOAT_EQ(area[1], -1500.0f);
  EXPECT_FLOAT_EQ(area[2], 4000.0f);
  EXPECT_FLOAT_EQ(area[3], 2000.0f);

  const std::vector<Index*> lines = Live(kClassLineEntity);
  const std::vector<Index*> circles = Live(kClassCircleEntity);
  const std::vector<Index*> texts = Live(kClassTextEntity);
  ASSERT_EQ(lines.size(), 2u) << "the sheet not listed is not read";
  ASSERT_EQ(circles.size(), 1u);
  ASSERT_EQ(texts.size(), 1u);

  // Both 2D layers got a 3D layer of their own, named after them.
  EXPECT_EQ(LayerName(lines[0]), "壁");
  EXPECT_EQ(LayerName(circles[0]), "壁");
  EXPECT_EQ(LayerName(texts[0]), "文字");
  EXPECT_EQ(lines[0]->layer, circles[0]->layer);
  EXPECT_NE(texts[0]->layer, lines[0]->layer);
  EXPECT_GE(lines[0]->layer & 0xFFFF, 1);

  // Sheet numbers in the order the sheets were read: the line of "2F" is
  // on sheet 1, everything of "1F" on sheet 0.
  std::multiset<int> lineSheets;
  for (Index* e : lines) lineSheets.insert(static_cast<int16_t>(e->spare));
  EXPECT_EQ(lineSheets, (std::multiset<int>{0, 1}));
  EXPECT_EQ(static_cast<int16_t>(circles[0]->spare), 0);
  EXPECT_EQ(static_cast<int16_t>(texts[0]->spare), 0);
  ASSERT_NE(db_->FindNameMapText("2F"), nullptr);
  EXPECT_EQ(db_->FindNameMapText("2F")->sheetNumber, 1);
  EXPECT_EQ(db_->FindNameMapText("X"), nullptr);

  int32_t id = 0;
  std::vector<std::string> sheets;
  db_->GetDrawingInfo(&id, nullptr, nullptr, &sheets);
  EXPECT_EQ(id, 7);
  EXPECT_EQ(sheets, (std::vector<std::string>{"1F", "2F"}));
  EXPECT_EQ(db_->Tables().ReadFileLayer(), 1);
  EXPECT_EQ(GetEntityDataMapContainer(), nullptr);
  // The read hands the middle file over; it goes once the drawing is safe.
  EXPECT_TRUE(FileExists(middle.c_str()));
  ASSERT_TRUE(HasReadHandover());
  ConsumeReadHandover();
  EXPECT_FALSE(FileExists(middle.c_str())) << "the middle file is consumed";
  EXPECT_FALSE(HasReadHandover());
}

TEST_F(ReadDrawingTest, MarkerFileOrDebugModeKeepsTheMiddleFile) {
  struct Case {
    const char* name;
    bool markerBefore;  // the marker lies there when the read runs
    bool markerAfter;   // put there after the read, before the consumption
    bool debug;
  } cases[] = {
      {"marker", true, false, false},
      {"marker put later", false, true, false},
      {"debug mode", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (pushed_) {
      documenttest::PopDrawing(db_.get());
      pushed_ = false;
    }
    SetDebugMode(c.debug ? 1 : 0);
    const std::string middle = WriteMiddleFile(kDrawing);
    RemoveFile((middle + ".$$$").c_str());
    if (c.markerBefore) WriteWholeFile(middle + ".$$$", "");
    NewDrawing();
    ASSERT_EQ(RunRead(WriteStartup("d.mid"), kReadModeNew), 1);
    EXPECT_TRUE(converted_);
    if (c.markerAfter) WriteWholeFile(middle + ".$$$", "");
    ConsumeReadHandover();
    EXPECT_TRUE(FileExists(middle.c_str()));
  }
}

// A name of the start-up file that is not a bare file name of the middle
// file folder fails the read like a middle file that does not open; the
// file it points at is neither read nor consumed.
TEST_F(ReadDrawingTest, MiddleFileNameWithFoldersIsRefused) {
  ASSERT_TRUE(MakeDirectories(temp_.File("sub").c_str()));
  const std::string outside = WriteMiddleFile(kDrawing, "d.mid");
  const std::string inside = WriteMiddleFile(kDrawing, "sub/d.mid");
  const char* names[] = {"../d.mid", "..\\d.mid", "sub/d.mid", "sub\\d.mid", "..", ".", ""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    if (pushed_) {
      documenttest::PopDrawing(db_.get());
      pushed_ = false;
    }
    // The folder of the request is "sub" for the names that climb out of
    // it, the test folder for those that go down into "sub".
    const std::string folder = std::string(name).rfind("..", 0) == 0 ? temp_.File("sub") + "/" : temp_.path() + "/";
    const std::string startup = temp_.File("startup.txt");
    WriteWholeFile(startup, "MiddleFilePath=" + folder + "\nMiddleFileName=" + name + "\nSheet1=1F\n");
    NewDrawing();
    ASSERT_EQ(RunRead(startup, kReadModeNew), 1);
    EXPECT_FALSE(converted_);
    EXPECT_TRUE(Live(kClassLineEntity).empty());
    EXPECT_FALSE(HasReadHandover());
    ASSERT_FALSE(messages_->FailTextsUtf8().empty());
    EXPECT_EQ(messages_->FailTextsUtf8().back(), "変換中にエラーが発生しました");
    EXPECT_TRUE(FileExists(outside.c_str()));
    EXPECT_TRUE(FileExists(inside.c_str()));
  }
  // The bare name of the same file is read.
  documenttest::PopDrawing(db_.get());
  pushed_ = false;
  NewDrawing();
  ASSERT_EQ(RunRead(WriteStartup("d.mid"), kReadModeNew), 1);
  EXPECT_TRUE(converted_);
}

TEST_F(ReadDrawingTest, FirstReadLayerComesFromTheDefaults) {
  struct Case {
    int setting;
    int firstLayer;
    bool converted;
  } cases[] = {{0, 1, true}, {-5, 1, true}, {40, 40, true}, {1025, 1025, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    if (pushed_) {
      documenttest::PopDrawing(db_.get());
      pushed_ = false;
    }
    DefCtrl::Store().SetInt("ReadFileLay", c.setting);
    WriteMiddleFile({{"1F", 1001, kPrimLine, 3, 0}});
    NewDrawing();
    ASSERT_EQ(RunRead(WriteStartup("d.mid"), kReadModeNew), 1);
    EXPECT_EQ(converted_, c.converted);
    EXPECT_EQ(db_->Tables().ReadFileLayer(), c.firstLayer);
    const std::vector<Index*> lines = Live(kClassLineEntity);
    ASSERT_EQ(lines.size(), 1u);
    // No free layer above 1024: the figure lands on layer 1.
    EXPECT_EQ(lines[0]->layer & 0xFFFF, c.firstLayer > 1024 ? 1 : c.firstLayer);
  }
}

TEST_F(ReadDrawingTest, ReplacingReadDeletesTheListedElements) {
  WriteMiddleFile(kDrawing, "first.mid");
  NewDrawing();
  ASSERT_EQ(RunRead(WriteStartup("first.mid"), kReadModeNew), 1);
  ASSERT_EQ(Live(kClassLineEntity).size(), 2u);
  // Figures kept as 2D are not linked to their elements; a converted part
  // would be. Link the line of element 1001 as a part converter does.
  Index* line1001 = nullptr;
  for (Index* e : Live(kClassLineEntity))
    if (static_cast<int16_t>(e->spare) == 0) line1001 = e;
  ASSERT_NE(line1001, nullptr);
  db_->AddEntityLink(1001, EntityIdOf(*line1001));

  // The 2D application changed element 1001 (now a circle) and lists it
  // for deletion; the part move awaited is over.
  WriteMiddleFile({{"1F", 1001, kPrimCircle, 3, 500}}, "second.mid");
  const uint32_t payload = 4 + 4 + 8;
  std::string bytes;
  auto put32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  put32(payload);
  put32(0);
  put32(1);
  put32(1001);
  put32(0);
  WriteWholeFile(temp_.File("delete.bin"), bytes);
  GetPendingReadRequest().partMoveDrawing = "plan.dwg";
  ASSERT_EQ(RunRead(WriteStartup("second.mid", "DelList=" + temp_.File("delete.bin") + "\n"), kReadModeRep), 1);
  EXPECT_TRUE(converted_) << ::testing::PrintToString(messages_->FailTextsUtf8());

  EXPECT_EQ(Live(kClassLineEntity).size(), 1u) << "the line of 1001 went, that of 2001 stays";
  EXPECT_EQ(Live(kClassCircleEntity).size(), 2u);
  EXPECT_TRUE(Linked(1001).empty());
  EXPECT_TRUE(GetPendingReadRequest().partMoveDrawing.empty());
}

TEST_F(ReadDrawingTest, CancelFlagLeavesTheDrawingAsItWas) {
  const std::string middle = WriteMiddleFile(kDrawing);
  NewDrawing();
  ASSERT_EQ(RunRead(WriteStartup("d.mid"), kReadModeNew, true), 1);
  EXPECT_TRUE(converted_);
  EXPECT_TRUE(Live(kClassLineEntity).empty());
  EXPECT_TRUE(FileExists(middle.c_str())) << "a cancelled request never opens the middle file";
  EXPECT_FALSE(HasReadHandover());
}

TEST_F(ReadDrawingTest, EscapeRollsTheFigurePassBack) {
  WriteMiddleFile(kDrawing);
  NewDrawing();
  messages_->EscAtProgressStep(1);
  ASSERT_EQ(RunRead(WriteStartup("d.mid"), kReadModeNew), 1);
  EXPECT_FALSE(converted_);
  EXPECT_TRUE(Live(kClassLineEntity).empty());
  EXPECT_TRUE(Live(kClassCircleEntity).empty());
  const std::vector<std::string> fails = messages_->FailTextsUtf8();
  ASSERT_FALSE(fails.empty());
  EXPECT_EQ(fails.back(), "変換中にエラーが発生しました");
  EXPECT_FALSE(HasReadHandover());
}

// ---- The program entry.

// An equipment figure of the middle file becomes a region box of its size
// on its frame, with its part head and its drawing kept.
TEST_F(ReadDrawingTest, EquipmentFigureBecomesARegionBoxOnItsFrame) {
  ASSERT_NO_FATAL_FAILURE(WriteEquipmentMiddleFile("e.mid"));
  NewDrawing();
  ASSERT_EQ(RunRead(WriteStartup("e.mid"), kReadModeNew), 1);
  EXPECT_TRUE(converted_) << ::testing::PrintToString(messages_->FailTextsUtf8());

  const std::vector<Index*> boxes = Live(59);
  ASSERT_EQ(boxes.size(), 1u);
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(boxes[0], kKindSrectangle2, 1, &box), 0);
  EXPECT_NEAR(box.s[0].o[0], 2400.0, 1e-6);  // origin + offset + L / 2
  EXPECT_NEAR(box.s[0].o[1], 1200.0, 1e-6);  // origin + W / 2
  EXPECT_NEAR(box.s[0].o[2], 0.0, 1e-6);
  EXPECT_NEAR(box.s[1].o[2], 300.0, 1e-6);
  EXPECT_NEAR(box.s[0].r[0], 600.0, 1e-6);
  EXPECT_NEAR(box.s[0].r[1], 400.0, 1e-6);
  EXPECT_EQ(Live(77).size(), 1u) << "the part head";
  EXPECT_EQ(Live(kClassLineEntity).size(), 1u) << "the drawing is kept";
  // The box and the head belong to the element.
  const std::vector<uint64_t> linked = Linked(5001);
  EXPECT_GE(linked.size(), 2u);
}

class ReadDrawingEntryTest : public ReadDrawingTest {
 protected:
  // Runs the entry and answers its exit code; the printed text in `printed`.
  int Entry(const std::string& startup, const std::string& out, const ReadDrawingOptions& options) {
    FILE* sink = std::tmpfile();
    EXPECT_NE(sink, nullptr);
    const int result = RunReadDrawing(startup.c_str(), out.c_str(), options, sink);
    std::rewind(sink);
    printed_.clear();
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, sink)) > 0) printed_.append(buffer, n);
    std::fclose(sink);
    return result;
  }

  // Reads a written drawing into a drawing of its own (current until the
  // test ends).
  void Load(const std::string& path) {
    db_ = std::make_unique<Database>();
    DbFile* in = OpenDbFile(path.c_str(), 'r');
    ASSERT_NE(in, nullptr);
    db_->PushCurrent(nullptr);
    pushed_ = true;
    ASSERT_EQ(LoadDbEntities(in), 0u);
    CloseDbFile(in);
    db_->LoadDrawingTables();
  }

  std::string printed_;
};

TEST_F(ReadDrawingEntryTest, WritesTheConvertedDrawingPackedOrPlain) {
  for (bool packed : {true, false}) {
    SCOPED_TRACE(packed);
    WriteMiddleFile(kDrawing);
    const std::string out = temp_.File(packed ? "packed.vm3" : "plain.vm3");
    ReadDrawingOptions options;
    options.packed = packed;
    ASSERT_EQ(Entry(WriteStartup("d.mid"), out, options), 0) << printed_;
    // Two lines, a circle, a text and the floor data of the two sheets.
    EXPECT_NE(printed_.find("5 entities made, 0 deleted"), std::string::npos) << printed_;
    const std::string file = ReadWholeFile(out);
    ASSERT_GT(file.size(), 140u);
    EXPECT_EQ(file.compare(128, 11, "Packed 1.00") == 0, packed) << file.substr(128, 16);
    Load(out);
    EXPECT_EQ(Live(kClassLineEntity).size(), 2u);
    EXPECT_EQ(Live(kClassCircleEntity).size(), 1u);
    EXPECT_EQ(Live(kClassTextEntity).size(), 1u);
    EXPECT_EQ(LayerName(Live(kClassTextEntity)[0]), "文字");
    EXPECT_EQ(Live(kClassFloorDataEntity).size(), 1u);
    documenttest::PopDrawing(db_.get());
    pushed_ = false;
  }
}

TEST_F(ReadDrawingEntryTest, AddsToAStoredDrawing) {
  WriteMiddleFile({{"1F", 1001, kPrimLine, 3, 0}}, "first.mid");
  const std::string first = temp_.File("first.vm3");
  ASSERT_EQ(Entry(WriteStartup("first.mid"), first, ReadDrawingOptions()), 0) << printed_;

  WriteMiddleFile({{"1F", 1002, kPrimCircle, 3, 0}}, "second.mid");
  const std::string second = temp_.File("second.vm3");
  ReadDrawingOptions options;
  options.mode = kReadModeAdd;
  options.into = first;
  ASSERT_EQ(Entry(WriteStartup("second.mid"), second, options), 0) << printed_;
  EXPECT_NE(printed_.find("1 entities made, 0 deleted"), std::string::npos) << printed_;
  Load(second);
  ASSERT_EQ(Live(kClassLineEntity).size(), 1u);
  ASSERT_EQ(Live(kClassCircleEntity).size(), 1u);
  // The layer of the same name is taken again.
  EXPECT_EQ(Live(kClassLineEntity)[0]->layer, Live(kClassCircleEntity)[0]->layer);
}

TEST_F(ReadDrawingEntryTest, FailuresWriteNothing) {
  WriteMiddleFile(kDrawing);
  const std::string out = temp_.File("out.vm3");
  // An unreadable start-up file.
  EXPECT_EQ(Entry(temp_.File("none.txt"), out, ReadDrawingOptions()), 1);
  EXPECT_NE(printed_.find("Vamo3DViewer起動用情報ファイルの読み込みに失敗しました"), std::string::npos) << printed_;
  EXPECT_FALSE(FileExists(out.c_str()));
  // A start-up file whose middle file is missing.
  EXPECT_EQ(Entry(WriteStartup("gone.mid"), out, ReadDrawingOptions()), 1);
  EXPECT_NE(printed_.find("変換中にエラーが発生しました"), std::string::npos) << printed_;
  EXPECT_FALSE(FileExists(out.c_str()));
  // An existing OUT is never replaced.
  WriteWholeFile(out, "keep");
  EXPECT_EQ(Entry(WriteStartup("d.mid"), out, ReadDrawingOptions()), 1);
  EXPECT_EQ(ReadWholeFile(out), "keep");
  // A drawing to read into that cannot be opened.
  ReadDrawingOptions into;
  into.mode = kReadModeAdd;
  into.into = temp_.File("missing.vm3");
  EXPECT_EQ(Entry(WriteStartup("d.mid"), temp_.File("other.vm3"), into), 1);
  EXPECT_FALSE(FileExists(temp_.File("other.vm3").c_str()));
}

// The files a REP request hands over: the middle file "d.mid" with its
// companion "side.dat", and a delete list in the program's temporary
// folder; the request replaces element 1001 in a stored drawing.
class ReadHandoverTest : public ReadDrawingEntryTest {
 protected:
  void SetUp() override {
    ReadDrawingEntryTest::SetUp();
    RegCtrl::SetRegString(3, temp_.File("home/tmp/").c_str());
    // The drawing read into, made by a first read (which consumed its own
    // middle file).
    WriteMiddleFile({{"1F", 1001, kPrimLine, 3, 0}}, "base.mid");
    base_ = temp_.File("base.vm3");
    ASSERT_EQ(Entry(WriteStartup("base.mid"), base_, ReadDrawingOptions()), 0) << printed_;
    ASSERT_FALSE(FileExists(temp_.File("base.mid").c_str()));
  }

  // Writes the files of the request; the delete list goes to `deleteList`
  // (default: the program's temporary folder). Answers the start-up file.
  std::string WriteRequest(const std::string& sheets = "Sheet1=1F\n", std::string deleteList = "") {
    companion_ = "side.dat";
    middle_ = WriteMiddleFile(kDrawing, "d.mid");
    companion_.clear();
    if (deleteList.empty()) deleteList = RegCtrl::GetTempDirectory() + "delete.bin";
    deleteList_ = deleteList;
    std::string bytes;
    for (uint32_t v : {16u, 0u, 1u, 1001u, 0u})
      for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i) & 0xFF);
    WriteWholeFile(deleteList_, bytes);
    return WriteStartup("d.mid", "DelList=" + deleteList_ + "\n", sheets);
  }

  ReadDrawingOptions Replace() const {
    ReadDrawingOptions options;
    options.mode = kReadModeRep;
    options.into = base_;
    return options;
  }

  bool MiddleLeft() const { return FileExists(middle_.c_str()); }
  bool CompanionLeft() const { return FileExists(temp_.File("side.dat").c_str()); }
  bool DeleteListLeft() const { return FileExists(deleteList_.c_str()); }

  std::string base_;
  std::string middle_;
  std::string deleteList_;
};

TEST_F(ReadHandoverTest, FailedOrCancelledReadsLeaveEveryFileOfTheRequest) {
  struct Case {
    const char* name;
    std::string sheets;
    bool damaged;     // the sheet walk of the middle file is broken
    bool cancel;      // --cancel
    int escAt;        // ESC at this progress step (0: never)
    const char* out;  // OUT below the test folder
    bool outExists;
    int result;
  };
  const Case cases[] = {
      {"the sheet list names no sheet of the file", "Sheet1=NONE\n", false, false, 0, "out.vm3", false, 1},
      {"damaged middle file", "Sheet1=1F\n", true, false, 0, "out.vm3", false, 1},
      {"cancelled request", "Sheet1=1F\n", false, true, 0, "out.vm3", false, 0},
      {"escape during the figure pass", "Sheet1=1F\n", false, false, 1, "out.vm3", false, 1},
      {"output folder missing", "Sheet1=1F\n", false, false, 0, "none/out.vm3", false, 1},
      {"output exists", "Sheet1=1F\n", false, false, 0, "out.vm3", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = temp_.File(c.out);
    RemoveFile(out.c_str());
    if (c.outExists) WriteWholeFile(out, "keep");
    const std::string startup = WriteRequest(c.sheets);
    if (c.damaged) {
      // The first sheet group record (its offset is in the header) gets a
      // type no record has.
      std::string bytes = ReadWholeFile(middle_);
      ASSERT_GT(bytes.size(), 0x20u);
      size_t group = 0;
      for (int i = 3; i >= 0; --i) group = group << 8 | static_cast<unsigned char>(bytes[0x1C + i]);
      ASSERT_LT(group + 8, bytes.size());
      bytes[group + 4] = 'x';
      WriteWholeFile(middle_, bytes);
      // Still a middle file by its header: the read opens it.
      ASSERT_NE(MiddleFileOpen(middle_), 0);
      ResetMiddleFileReader();
    }
    messages_->EscAtProgressStep(c.escAt);
    ReadDrawingOptions options = Replace();
    options.cancel = c.cancel;
    EXPECT_EQ(Entry(startup, out, options), c.result) << printed_;
    messages_->EscAtProgressStep(0);
    EXPECT_TRUE(MiddleLeft());
    EXPECT_TRUE(CompanionLeft());
    EXPECT_TRUE(DeleteListLeft());
    EXPECT_FALSE(HasReadHandover());
    if (c.outExists) {
      EXPECT_EQ(ReadWholeFile(out), "keep");
    }
  }
}

TEST_F(ReadHandoverTest, WrittenReadConsumesTheFilesOfTheRequest) {
  struct Case {
    const char* name;
    bool marker;             // "d.mid.$$$" lies beside the middle file
    bool deleteListOutside;  // the delete list lies outside the temporary folder
    bool middleLeft;
    bool deleteListLeft;
  };
  const Case cases[] = {
      {"plain", false, false, false, false},
      {"marker keeps the middle file", true, false, true, false},
      {"delete list outside the temporary folder", false, true, false, true},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string startup = WriteRequest("Sheet1=1F\n", c.deleteListOutside ? temp_.File("delete.bin") : "");
    RemoveFile((middle_ + ".$$$").c_str());
    if (c.marker) WriteWholeFile(middle_ + ".$$$", "");
    const std::string out = temp_.File("out" + std::to_string(++run) + ".vm3");
    ASSERT_EQ(Entry(startup, out, Replace()), 0) << printed_;
    EXPECT_EQ(MiddleLeft(), c.middleLeft);
    EXPECT_FALSE(CompanionLeft());
    EXPECT_EQ(DeleteListLeft(), c.deleteListLeft);
    EXPECT_FALSE(HasReadHandover());
  }
}

// A stored drawing without entities (not even the system entity) reads
// like a new drawing: its equipment figures convert.
TEST_F(ReadDrawingEntryTest, ReadsIntoADrawingWithoutEntitiesAsIntoANewOne) {
  ASSERT_NO_FATAL_FAILURE(WriteEquipmentMiddleFile("e.mid"));
  ASSERT_EQ(Entry(WriteStartup("e.mid", "", "Sheet1=1F\n"), temp_.File("new.vm3"), ReadDrawingOptions()), 0)
      << printed_;
  // The first read of the process also warns of the table files it misses
  // (once per process): those lines are not the read's own.
  std::string madeNew;
  for (size_t at = printed_.find(": ") + 2, end = at; at < printed_.size(); at = end + 1) {
    end = std::min(printed_.find('\n', at), printed_.size());
    const std::string line = printed_.substr(at, end - at + 1);
    bool report = false;
    for (const std::string& name : MissingTables()) report = report || line.find(name) != std::string::npos;
    if (!report) madeNew += line;
  }
  Load(temp_.File("new.vm3"));
  const size_t systemNew = Live(kClassSystem).size();
  documenttest::PopDrawing(db_.get());
  pushed_ = false;

  for (char form : {'W', 'w'}) {
    SCOPED_TRACE(form);
    const std::string empty = temp_.File(form == 'w' ? "empty-packed.vm3" : "empty-plain.vm3");
    {
      Database drawing;
      drawing.PushCurrent(nullptr);
      WriteEntitiesToFile(empty, form, {});
      drawing.PopCurrent();
    }
    ASSERT_NO_FATAL_FAILURE(WriteEquipmentMiddleFile("e.mid"));
    ReadDrawingOptions into;
    into.mode = kReadModeAdd;
    into.into = empty;
    const std::string out = temp_.File(form == 'w' ? "into-packed.vm3" : "into-plain.vm3");
    ASSERT_EQ(Entry(WriteStartup("e.mid", "", "Sheet1=1F\n"), out, into), 0) << printed_;
    EXPECT_EQ(printed_.substr(printed_.find(": ") + 2), madeNew);
    Load(out);
    EXPECT_EQ(Live(kClassSystem).size(), systemNew);
    EXPECT_EQ(Live(59).size(), 1u) << "the region box";
    EXPECT_EQ(Live(77).size(), 1u) << "the part head";
    documenttest::PopDrawing(db_.get());
    pushed_ = false;
  }
}

TEST_F(ReadDrawingEntryTest, ModeWords) {
  int mode = -1;
  EXPECT_TRUE(ParseReadMode("new", &mode));
  EXPECT_EQ(mode, kReadModeNew);
  EXPECT_TRUE(ParseReadMode("ADD", &mode));
  EXPECT_EQ(mode, kReadModeAdd);
  EXPECT_TRUE(ParseReadMode("Rep", &mode));
  EXPECT_EQ(mode, kReadModeRep);
  EXPECT_FALSE(ParseReadMode("replace", &mode));
  EXPECT_FALSE(ParseReadMode("", &mode));
  EXPECT_EQ(mode, kReadModeRep);
}

}  // namespace
