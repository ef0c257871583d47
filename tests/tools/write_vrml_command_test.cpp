/*
 * Runs the VRML export command from its start conditions to the finished file. The tests store
 * small entities, set layer flags and options in the drawing, run the command and search the
 * written text for coordinates and node names. Layer and mode number flags must be set before
 * Begin, which copies them into the command. Messages, progress and requests to open the file go
 * to recorders, so a test can also check what the user would have seen. The last tests call the
 * title and keyframe view functions directly.
 */
#include "tools/write_vrml_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/file_state.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "render3d/render_property.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vrml_export_support.h"
#include "tests/tools/vrml_file_text.h"
#include "tools/layer_reset.h"

namespace {

// Kept outside the fixture because RecordOpen is a free function and has no fixture to write to.
// PrepareProcess empties it so that paths of an earlier test do not count.
std::vector<std::string> g_opened;
bool RecordOpen(const std::string& path) {
  g_opened.push_back(path);
  return true;
}

int Count(const std::string& text, const std::string& what) { return static_cast<int>(vrmltest::CountOf(text, what)); }

class WriteVrmlTest : public vrmltest::ExportFixture {
 protected:
  // With the recorder in place of the desktop's opener, an export that asks to open its file
  // starts no viewer.
  void PrepareProcess() override {
    SetDesktopOpenerForTest(RecordOpen);
    g_opened.clear();
  }

  // A stored model entity (mode 1) with the given number, class and mode
  // number on the given layer; newer entities go in front of the store.
  Index* Add(uint64_t number, int classNo, int layer = 1, int modeNumber = 1, int variant = 0) {
    Index* e = AllocEntity();
    // The 64-bit id holds the number, the mode and the mode number; the entity keeps its low half
    // in no and its high half in flags.
    const EntityId id = MakeEntityId(number, 1, modeNumber);
    e->no = static_cast<uint32_t>(id);
    e->flags = static_cast<uint32_t>(id >> 32);
    e->layer = layer;
    e->classNo = static_cast<uint16_t>(classNo);
    e->variant = static_cast<uint16_t>(variant);
    // The entity goes into the chain and into the number index, so it can be met by walking the
    // store and also looked up by its id.
    LinkEntityChain(&CurrentStore().StoreHead, e);
    IndexMapAdd(e);
    return e;
  }
  // A pline from the origin to (x, 0, 0).
  static void AddLine(Index* e, double x) {
    PLine line{};
    line.e[0] = x;
    // The ASSERT macros return from the function they stand in, which is why these helpers are
    // void.
    ASSERT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
  }
  // A filled disc of radius 100 about (x, 0, 0).
  static void AddDisc(Index* e, double x) {
    SCircle disc{};
    disc.o[0] = x;
    disc.x[0] = 1;
    disc.z[2] = 1;
    disc.r[0] = 100;
    ASSERT_EQ(AddSubrecords(e, kKindScircle, {&disc}), 0);
  }
};

TEST_F(WriteVrmlTest, BeginNeedsADrawingAWrlPathAndSoftwareType5) {
  EXPECT_FALSE(UCmd_F_WriteVRML(nullptr).Begin(true));
  // The ending must be the last thing in the path: .wrl followed by .bak is refused like a path
  // with no ending. Upper case, tried below, is accepted.
  for (const char* path : {"", "model.wrl.bak", "model.dxf", "model"}) {
    db_->File().ExternalFile() = path;
    EXPECT_FALSE(UCmd_F_WriteVRML(db_).Begin(true)) << path;
  }
  db_->File().ExternalFile() = "C:\\out\\MODEL.WRL";
  // The path is valid from here on, so the software type alone decides between the next two
  // results.
  SetSoftwareType(0);  // would need the options dialog, which is not there
  EXPECT_FALSE(UCmd_F_WriteVRML(db_).Begin(true));
  SetSoftwareType(5);
  EXPECT_TRUE(UCmd_F_WriteVRML(db_).Begin(false));
  // A wrong path ends the command without a word.
  EXPECT_TRUE(messages_.Boxes().empty());
  EXPECT_TRUE(messages_.FailTextsUtf8().empty());
}

TEST_F(WriteVrmlTest, BeginTakesTheDrawingsFlags) {
  db_->Shading().layerFlags[12] = 0x44;
  db_->Shading().modeNumberFlags[6] = 0x11;
  UCmd_F_WriteVRML cmd(db_);
  ASSERT_TRUE(cmd.Begin(true));
  // The whole byte is taken over, including bits that the export itself does not read.
  EXPECT_EQ(cmd.LayerFlags()[12], 0x44);
  EXPECT_EQ(cmd.ModeNumberFlags()[6], 0x11);
  // The neighbouring layer is still 0, so the copy has not shifted the table by one.
  EXPECT_EQ(cmd.LayerFlags()[11], 0);
}

TEST_F(WriteVrmlTest, ExportableEntities) {
  db_->Shading().layerFlags[3] = 0x02;  // hidden in the shading
  db_->Shading().layerFlags[4] = 0x60;  // the export dialog's own bits: not read
  db_->Shading().layerFlags[5] = 0x04;  // translucent: still exported
  db_->Shading().modeNumberFlags[6] = 0x01;
  db_->Shading().modeNumberFlags[7] = 0x10;
  // The flags above are set first because Begin copies them; a change made afterwards would not
  // reach this command.
  UCmd_F_WriteVRML cmd(db_);
  ASSERT_TRUE(cmd.Begin(true));

  // One change to an otherwise exportable entity, so a failing case points to a single condition.
  struct Case {
    const char* name;
    std::function<void(Index*)> change;
    bool exportable;
  };
  // The mode sits in bits 30 and 31 of flags and the mode number in bits 24 to 29. The lowest bits
  // continue the entity number: no = 0 with bit 0 set is number 4294967296, not 0, and is
  // exported.
  const std::vector<Case> cases = {
      {"a model line", [](Index*) {}, true},
      {"deleted", [](Index* e) { e->flags |= kFlagsDelBit; }, false},
      {"number 0", [](Index* e) { e->no = 0; }, false},
      {"number above 32 bits", [](Index* e) { e->no = 0, e->flags |= 1; }, true},
      {"mode 0 (draw)", [](Index* e) { e->flags &= ~(3u << 30); }, false},
      {"mode 2", [](Index* e) { e->flags = (e->flags & ~(3u << 30)) | 2u << 30; }, false},
      {"layer 0", [](Index* e) { e->layer = 0; }, false},
      {"layer 1550", [](Index* e) { e->layer = 1550; }, false},
      {"layer 1549", [](Index* e) { e->layer = 1549; }, true},
      {"hidden layer", [](Index* e) { e->layer = 3; }, false},
      {"layer with the dialog's bits", [](Index* e) { e->layer = 4; }, true},
      {"translucent layer", [](Index* e) { e->layer = 5; }, true},
      {"part head (class skipped)", [](Index* e) { e->classNo = 77; }, false},
      {"print centre line (variant skipped)", [](Index* e) { e->classNo = 58, e->variant = 80; }, false},
      {"surface", [](Index* e) { e->classNo = 58; }, true},
      {"measure", [](Index* e) { e->classNo = 57; }, true},
      {"mode number 0", [](Index* e) { e->flags &= ~(0x3Fu << 24); }, false},
      {"hidden mode number", [](Index* e) { e->flags = (e->flags & ~(0x3Fu << 24)) | 6u << 24; }, false},
      {"mode number with the dialog's bit", [](Index* e) { e->flags = (e->flags & ~(0x3Fu << 24)) | 7u << 24; }, true},
      {"mode number 63", [](Index* e) { e->flags |= 0x3Fu << 24; }, true},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh entity that is not put into the store; the check works on the
    // entity it is handed.
    Index e{};
    const EntityId id = MakeEntityId(5, 1, 1);
    e.no = static_cast<uint32_t>(id);
    // Mode 1 and mode number 1 give 0x41000000 here.
    e.flags = static_cast<uint32_t>(id >> 32);
    e.layer = 1;
    e.classNo = 51;
    c.change(&e);
    EXPECT_EQ(cmd.IsExportable(&e), c.exportable) << c.name;
  }
  EXPECT_FALSE(cmd.IsExportable(nullptr));

  // Measures follow the data mask.
  Index measure{};
  const EntityId id = MakeEntityId(5, 1, 1);
  measure.no = static_cast<uint32_t>(id);
  measure.flags = static_cast<uint32_t>(id >> 32);
  measure.layer = 1;
  measure.classNo = 57;
  // Unlike the layer flags, the data mask is read from the drawing at each check: this change
  // comes after Begin and still takes effect.
  db_->Shading().settings.dataMask = 0x02;
  EXPECT_FALSE(cmd.IsExportable(&measure));
  // Every bit but 0x02 is set, which shows that no other bit of the mask leaves a measure out.
  db_->Shading().settings.dataMask = ~0x02;
  EXPECT_TRUE(cmd.IsExportable(&measure));
}

TEST_F(WriteVrmlTest, WritesTheEntitiesOldestFirstInMetres) {
  for (int i = 1; i <= 3; ++i) AddLine(Add(i, 51), 1000.0 * i);
  Add(4, 77);  // a part head: never exported
  UCmd_F_WriteVRML cmd(db_);
  const std::string text = Export(&cmd);
  EXPECT_EQ(cmd.CollectedCount(), 3);
  EXPECT_TRUE(cmd.LastWriteResult());
  // Searching backwards from position 0 can match only at the start, so this tests how the file
  // begins.
  ASSERT_EQ(text.rfind("#VRML V2.0 utf8\n", 0), 0u) << text;
  EXPECT_NE(text.find("\ttitle\t\"model.wrl\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Application : Vamo3D\""), std::string::npos);
  // The stored 1000 becomes 1.0000 in metres. The last coordinate is a negated zero, hence the
  // minus sign in the text searched for.
  const size_t a = text.find("1.0000 0.0000 -0.0000");
  const size_t b = text.find("2.0000 0.0000 -0.0000");
  const size_t c = text.find("3.0000 0.0000 -0.0000");
  ASSERT_NE(a, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // If the third line were missing, c would be npos, the largest value, and b < c would still
  // hold; c needs this check of its own.
  EXPECT_NE(c, std::string::npos);
  EXPECT_EQ(Count(text, "IndexedLineSet"), 3);
  EXPECT_TRUE(messages_.FailTextsUtf8().empty());
  EXPECT_TRUE(g_opened.empty());  // opening is off by default

  // Progress over the collected entities.
  int starts = 0, steps = 0, ends = 0;
  for (const auto& ev : messages_.Events()) {
    if (ev.type == RecordingMessages::Event::ProgressStart) {
      ++starts;
      // The total is the three collected entities, not the four stored ones.
      EXPECT_EQ(ev.total, 3);
    }
    if (ev.type == RecordingMessages::Event::ProgressStep) ++steps;
    if (ev.type == RecordingMessages::Event::ProgressEnd) ++ends;
  }
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(ends, 1);
}

TEST_F(WriteVrmlTest, MillimetresWhenTheUnitSettingAsks) {
  AddLine(Add(1, 51), 1000.0);
  db_->Shading().settings.vrmlUnit = 1;
  const std::string text = Export();
  // In millimetres the stored value is written unscaled, and with two decimals instead of four.
  EXPECT_NE(text.find("1000.00 0.00 -0.00"), std::string::npos) << text;
  EXPECT_NE(text.find("speed           500.0"), std::string::npos);
}

TEST_F(WriteVrmlTest, NothingExportableIsReportedAndNoFileIsMade) {
  // One entity is left out by its class and the other, an ordinary line, by its deleted bit.
  Add(1, 77);
  Add(2, 51, 1, 1)->flags |= kFlagsDelBit;
  UCmd_F_WriteVRML cmd(db_);
  EXPECT_EQ(Export(&cmd), "");
  EXPECT_EQ(cmd.CollectedCount(), 0);
  EXPECT_FALSE(cmd.LastWriteResult());
  EXPECT_EQ(messages_.FailTextsUtf8(), std::vector<std::string>{"出力する要素がありません"});
  EXPECT_FALSE(FileExists(out_.c_str()));
}

TEST_F(WriteVrmlTest, AFileThatCannotBeCreatedIsReportedAndNotOpened) {
  AddLine(Add(1, 51), 1000.0);
  // The folder named here does not exist, so creating the file fails. The drawing gets the same
  // path, so the command and the test look at one place.
  out_ = folder_.File("missing/model.wrl");
  db_->File().ExternalFile() = out_;
  // Opening is switched on to show that the failed write is what prevents it.
  db_->Shading().settings.openVrml = 1;
  UCmd_F_WriteVRML cmd(db_);
  EXPECT_EQ(Export(&cmd), "");
  EXPECT_FALSE(cmd.LastWriteResult());
  EXPECT_EQ(
      messages_.FailTextsUtf8(),
      std::vector<std::string>{"ファイルが作成できませんでした。同名のファイルが使用中ではないか確認してください"});
  EXPECT_TRUE(g_opened.empty());
}

TEST_F(WriteVrmlTest, OpensTheWrittenFileWhenAsked) {
  AddLine(Add(1, 51), 1000.0);
  db_->Shading().settings.openVrml = 1;
  Export();
  EXPECT_EQ(g_opened, std::vector<std::string>{out_});
}

TEST_F(WriteVrmlTest, EscStopsAfterTheCurrentEntityAndKeepsTheFile) {
  for (int i = 1; i <= 3; ++i) AddLine(Add(i, 51), 1000.0 * i);
  db_->Shading().settings.openVrml = 1;
  // Armed before the export runs; at the first step the first entity is already written, so one
  // line set of three is expected.
  messages_.EscAtProgressStep(1);
  UCmd_F_WriteVRML cmd(db_);
  const std::string text = Export(&cmd);
  EXPECT_TRUE(cmd.LastWriteResult());
  EXPECT_EQ(Count(text, "IndexedLineSet"), 1);
  EXPECT_NE(text.find("1.0000 0.0000 -0.0000"), std::string::npos);
  // The file so far is whole (the last shape closed) and is still opened.
  EXPECT_EQ(text.substr(text.size() - 2), "}\n");
  EXPECT_EQ(g_opened.size(), 1u);
}

TEST_F(WriteVrmlTest, DataMaskLeavesLinesOutButMeasuresKeepTheirs) {
  AddLine(Add(1, 51), 1000.0);  // a line
  AddLine(Add(2, 57), 2000.0);  // a measure
  // Bit 0x01 leaves out plain lines. The line inside a measure does not follow it; bit 0x02
  // governs measures.
  db_->Shading().settings.dataMask = 0x01;
  std::string text = Export();
  EXPECT_EQ(text.find("1.0000 0.0000 -0.0000"), std::string::npos);
  EXPECT_NE(text.find("2.0000 0.0000 -0.0000"), std::string::npos) << text;
  EXPECT_EQ(Count(text, "IndexedLineSet"), 1);

  // With measures left out too, nothing remains.
  db_->Shading().settings.dataMask = 0x03;
  messages_.Clear();
  UCmd_F_WriteVRML cmd(db_);
  ASSERT_TRUE(cmd.Begin(true));
  ASSERT_TRUE(cmd.Execute(0));
  EXPECT_EQ(cmd.CollectedCount(), 1);  // the line is collected, not drawn
  // The file is still written although no shape is left to draw, unlike the case where nothing was
  // collected.
  EXPECT_EQ(Count(vrmltest::ReadVrmlText(out_), "IndexedLineSet"), 0);
}

TEST_F(WriteVrmlTest, FigureGroupsHideOrForceTheirMembers) {
  // Store order (newest first): box head, its neighbour, two members, an
  // entity outside the group.
  AddLine(Add(1, 51), 5000.0);  // outside
  // Added in reverse of the store order, because Add puts each entity in front: number 1 ends up
  // last and the head, number 5, first.
  Index* m2 = Add(2, 51);
  Index* m1 = Add(3, 51);
  AddLine(m2, 4000.0);
  AddLine(m1, 3000.0);
  const uint32_t group = 9;
  // Only the two members carry the group number. The neighbour has none, yet it is written with
  // the group below.
  ASSERT_EQ(AddSubrecords(m1, kKindFiggroupno, {&group}), 0);
  ASSERT_EQ(AddSubrecords(m2, kKindFiggroupno, {&group}), 0);
  AddLine(Add(4, 51), 2000.0);  // the head's neighbour
  Add(5, 77, 1, 1, 88);         // the figure-information box head

  // Hidden groups: the members are not even collected.
  db_->Shading().settings.dataMask = 0x10;
  UCmd_F_WriteVRML hidden(db_);
  std::string text = Export(&hidden);
  // Of the five entities the head is left out by its class and the two members by the mask; the
  // neighbour and the outside line remain.
  EXPECT_EQ(hidden.CollectedCount(), 2);
  EXPECT_EQ(text.find("3.0000 0.0000"), std::string::npos);
  EXPECT_EQ(text.find("4.0000 0.0000"), std::string::npos);

  // Shown groups write their lines even with line output off; the entity
  // outside the group follows the option.
  db_->Shading().settings.dataMask = 0x01;
  UCmd_F_WriteVRML shown(db_);
  text = Export(&shown);
  // The outside line is collected as well and is dropped only when drawn, so the count is 4 while
  // three lines are written.
  EXPECT_EQ(shown.CollectedCount(), 4);
  EXPECT_NE(text.find("2.0000 0.0000"), std::string::npos);
  EXPECT_NE(text.find("3.0000 0.0000"), std::string::npos);
  EXPECT_NE(text.find("4.0000 0.0000"), std::string::npos);
  EXPECT_EQ(text.find("5.0000 0.0000"), std::string::npos);
}

TEST_F(WriteVrmlTest, TranslucentLayersUpTo1548GetTheSettingsTransparency) {
  db_->Shading().layerFlags[1548] = 0x04;
  db_->Shading().layerFlags[1549] = 0x04;
  AddDisc(Add(1, 58, 1548), 0.0);
  AddDisc(Add(2, 58, 1549), 1000.0);
  // 51 of 255 is an opacity of 0.2 here, and the file must show that value as the transparency.
  db_->Shading().settings.alpha = 51;
  const std::string text = Export();
  // The second disc reaches from 900 to 1100, so 1.1000 in metres belongs to it alone and splits
  // the text between the two discs.
  const size_t second = text.find("1.1000 0.0000");  // a point of the second disc
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_NE(text.substr(0, second).find("transparency 0.2\n"), std::string::npos) << text;
  // The line end matters: without it, the search would also match the beginning of "transparency
  // 0.2".
  EXPECT_NE(text.substr(second).find("transparency 0\n"), std::string::npos);
  EXPECT_EQ(text.substr(second).find("transparency 0.2"), std::string::npos);
}

TEST_F(WriteVrmlTest, TheExportTakesTheSegmentLimitsOfTheShadingDivision) {
  PCircle circle{};
  circle.r[0] = 1000;
  circle.x[0] = 1;
  circle.y[1] = 1;
  ASSERT_EQ(AddSubrecords(Add(1, 51), kKindPcircle, {&circle}), 0);
  // The drawing code's own division plays no part in the export.
  db_->Shading().settings.drawingDivision.minSegments = 5;
  db_->Shading().settings.drawingDivision.maxSegments = 50;
  db_->Shading().settings.division.minSegments = 4;
  db_->Shading().settings.division.maxSegments = 16;
  const std::string text = Export();
  // At most 16 segments of the full turn: 17 points (the first repeated).
  const size_t begin = text.find("point [");
  const size_t end = text.find(']', begin);
  ASSERT_NE(begin, std::string::npos);
  // Commas stand between the points, so 16 of them mean 17 points.
  const int points = Count(text.substr(begin, end - begin), ",") + 1;
  EXPECT_LE(points, 17) << text;
  // Four segments, the least allowed, need five points with the first one repeated.
  EXPECT_GE(points, 5);
}

TEST_F(WriteVrmlTest, VersionTextsNameTheFileAndTheProgram) {
  // A search for the last backslash byte by byte would cut inside this character and leave ".wrl"
  // as the title.
  db_->File().ExternalFile() = Jp("C:\\図面\\表.wrl");  // 表 ends in the byte of '\'
  UCmd_F_WriteVRML cmd(db_);
  std::string title;
  std::vector<std::string> lines;
  ASSERT_TRUE(UCmd_F_WriteVRML::GetVersionTexts(&cmd, &title, &lines));
  EXPECT_EQ(title, Jp("表.wrl"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Application : Vamo3D");
  ASSERT_EQ(lines.size(), 2u);
  // The version itself is not compared, so a new program version does not break the test.
  EXPECT_EQ(lines[1].rfind("Version : ", 0), 0u) << lines[1];

  db_->File().ExternalFile() = "/home/me/out/model.wrl";
  ASSERT_TRUE(UCmd_F_WriteVRML::GetVersionTexts(&cmd, &title, &lines));
  EXPECT_EQ(title, "model.wrl");
  // Without a command the call still succeeds and empties the title instead of leaving the
  // previous name in it.
  ASSERT_TRUE(UCmd_F_WriteVRML::GetVersionTexts(nullptr, &title, &lines));
  EXPECT_EQ(title, "");
}

TEST_F(WriteVrmlTest, KeyframeViewpointsLookAlongTheHeading) {
  // The heading turns from +y towards +x and the elevation lifts the view: the direction is (sin
  // heading * cos elevation, cos heading * cos elevation, sin elevation). At an elevation of a
  // quarter pi and heading 0 that is (0, 0.7071, 0.7071); straight down, the heading has no
  // effect.
  struct Case {
    float elevation;
    float heading;
    Point3d direction;
  };
  const double h = std::sqrt(0.5);
  const Case cases[] = {
      {0.0f, 0.0f, {0, 1, 0}},
      {0.0f, static_cast<float>(M_PI / 2), {1, 0, 0}},
      {0.0f, static_cast<float>(M_PI), {0, -1, 0}},
      {static_cast<float>(M_PI / 4), 0.0f, {0, h, h}},
      {static_cast<float>(-M_PI / 2), 1.0f, {0, 0, -1}},
  };
  const float position[3] = {10.0f, 20.0f, 30.0f};
  for (const Case& c : cases) {
    Point3d eye{}, target{};
    ASSERT_TRUE(KeyframeViewpoint(position, c.elevation, c.heading, &eye, &target));
    EXPECT_DOUBLE_EQ(eye.x, 10.0);
    EXPECT_DOUBLE_EQ(eye.y, 20.0);
    // The height of the position changes its sign, 30 to -30, while the direction's z does not.
    // The target lies one unit from the eye, so the differences below are the direction itself.
    EXPECT_DOUBLE_EQ(eye.z, -30.0);
    EXPECT_NEAR(target.x - eye.x, c.direction.x, 1e-6) << c.heading;
    EXPECT_NEAR(target.y - eye.y, c.direction.y, 1e-6) << c.heading;
    EXPECT_NEAR(target.z - eye.z, c.direction.z, 1e-6) << c.elevation;
  }
  Point3d p{};
  // A missing position is refused, and a drawing without keyframes gives an empty list rather than
  // a default view.
  EXPECT_FALSE(KeyframeViewpoint(nullptr, 0, 0, &p, &p));
  EXPECT_TRUE(DrawingKeyframeViews(db_).empty());
}

}  // namespace
