// The `--vrml` export end to end: a drawing written by the store's writer,
// read back, exported and checked in the VRML file.
#include "app/vrml_export.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/startup.h"
#include "document/database.h"
#include "document/shading_settings.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/render_property.h"
#include "render3d/shading.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/app/app_test_support.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vrml_file_text.h"

namespace {

class VrmlExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    // The program reads a drawing's display flags through the 3D view's
    // renderer, which its start installs: a test must not depend on
    // another having started the program first.
    InstallShadingRenderer();
    SetMessageBackend(&messages_);
    SetSoftwareType(5);
    SetSettingsHomeForTest(folder_.path().c_str());
  }
  void TearDown() override { ResetProcessState(); }
  std::string Path(const char* name) const { return folder_.File(name); }

  // A drawing of three model entities: a line (pline from (0,0,0) to
  // (1000,2000,3000)), a pipe (scircle2 of radius 50 from (0,0,0) to
  // (0,0,1000)) and a text "ABC".
  std::string WriteDrawing(const char* name, char mode) {
    Database db;
    SetCurrentDatabase(&db);

    PLine line{};
    line.e[0] = 1000, line.e[1] = 2000, line.e[2] = 3000;
    Index* a = NewTestEntity(1, 1, 1, 51);
    EXPECT_EQ(AddSubrecords(a, kKindPline, {&line}), 0);

    SCircle2 pipe{};
    for (int k = 0; k < 2; ++k) {
      pipe.s[k].o[2] = 1000.0 * k;
      pipe.s[k].x[0] = 1;
      pipe.s[k].z[2] = 1;
      pipe.s[k].r[0] = 50;
    }
    pipe.l = 1;
    Index* b = NewTestEntity(2, 1, 1, 59);
    EXPECT_EQ(AddSubrecords(b, kKindScircle2, {&pipe}), 0);

    PText text{};
    text.xv[0] = 1, text.yv[1] = 1;
    text.w = 3, text.h = 3;
    text.text = const_cast<char*>("ABC");
    Index* c = NewTestEntity(3, 1, 1, 56);
    EXPECT_EQ(AddSubrecords(c, kKindPtext, {&text}), 0);

    const std::string path = Path(name);
    WriteEntitiesToFile(path, mode, {a, b, c});
    SetCurrentDatabase(nullptr);
    return path;
  }

  static std::string Read(const std::string& path) { return ReadWholeFile(path); }
  // A written VRML file, its CR LF line ends read as "\n".
  static std::string ReadVrml(const std::string& path) { return vrmltest::ReadVrmlText(path); }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  RecordingMessages messages_;
  TempFolder folder_;
};

TEST_F(VrmlExportTest, ExportsPlainAndPackedDrawings) {
  for (char mode : {'W', 'w'}) {
    const std::string drawing = WriteDrawing(mode == 'w' ? "packed.mdn" : "plain.mdn", mode);
    const std::string out = Path("plan.wrl");
    WriteWholeFile(out, "an older file");
    ASSERT_EQ(ExportVrmlFile(drawing.c_str(), out.c_str()), 0) << mode;
    EXPECT_TRUE(messages_.Boxes().empty());
    EXPECT_TRUE(messages_.FailTextsUtf8().empty());
    const std::string text = ReadVrml(out);

    // Header, world information, no viewpoints (the drawing has no key frames).
    EXPECT_EQ(text.rfind("#VRML V2.0 utf8\nNavigationInfo {\n", 0), 0u) << text;
    EXPECT_EQ(Count(text, "Background {"), 1);
    EXPECT_NE(text.find("WorldInfo {\n\ttitle\t\"plan.wrl\"\n\tinfo\t[\n\t\t\t\"Application : Vamo3D\""),
              std::string::npos);
    EXPECT_EQ(Count(text, "Viewpoint"), 0);
    EXPECT_EQ(text.find("an older file"), std::string::npos);

    // The line, in metres with the axes (x, z, -y).
    const auto lines = vrmltest::PointListsOf(text, "IndexedLineSet");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (std::vector<double>{0, 0, 0, 1, 3, -2}));

    // The pipe: its side and two end discs, every rim point 0.05 m from
    // the axis, which runs along VRML's y from 0 to 1.
    const auto faces = vrmltest::PointListsOf(text, "IndexedFaceSet");
    ASSERT_EQ(faces.size(), 3u);
    for (const auto& list : faces) {
      ASSERT_EQ(list.size() % 3, 0u);
      for (size_t i = 0; i < list.size(); i += 3) {
        const double r = std::hypot(list[i], list[i + 2]);
        EXPECT_TRUE(std::abs(r - 0.05) < 1e-4 || r < 1e-9) << r;
        EXPECT_TRUE(std::abs(list[i + 1]) < 1e-9 || std::abs(list[i + 1] - 1.0) < 1e-9) << list[i + 1];
      }
    }

    // The text.
    EXPECT_EQ(Count(text, "geometry Text {"), 1);
    EXPECT_NE(text.find("string [ \"ABC\" ]"), std::string::npos);
    // Shapes in the order of the store: line, pipe, text.
    EXPECT_LT(text.find("IndexedLineSet"), text.find("IndexedFaceSet"));
    EXPECT_LT(text.find("IndexedFaceSet"), text.find("geometry Text"));
  }
}

// The export's options are the shading settings the user saved, read at
// start-up: millimetres, no lines, a coarser division pitch.
TEST_F(VrmlExportTest, OptionsComeFromTheSavedShadingSettings) {
  RegCtrl::SetRootKey("Software\\DIVAVAR\\NARO");
  ASSERT_EQ(IniCtrl::Load(), 1);
  ShadingSettings saved;
  saved.vrmlUnit = 1;
  saved.dataMask = 0x01;
  saved.division.chordLength = 40.0;
  SaveRenderProperty(saved);
  ASSERT_EQ(IniCtrl::Save(), 1);
  ResetProcessState();
  SetMessageBackend(&messages_);
  SetSoftwareType(5);
  SetSettingsHomeForTest(folder_.path().c_str());
  const std::string drawing = WriteDrawing("plain.mdn", 'W');
  const std::string out = Path("saved.wrl");

  // The defaults first: metres, lines, the pipe's rim in steps of 20.
  ASSERT_EQ(ExportVrmlFile(drawing.c_str(), out.c_str()), 0);
  std::string text = ReadVrml(out);
  EXPECT_NE(text.find("speed           0.5"), std::string::npos);
  EXPECT_EQ(Count(text, "IndexedLineSet"), 1);
  const size_t fine = vrmltest::PointListsOf(text, "IndexedFaceSet").at(0).size();

  ASSERT_EQ(StartUp("NARO", false), 1);
  ASSERT_EQ(ExportVrmlFile(drawing.c_str(), out.c_str()), 0);
  text = ReadVrml(out);
  EXPECT_NE(text.find("speed           500.0"), std::string::npos) << text.substr(0, 200);
  EXPECT_EQ(Count(text, "IndexedLineSet"), 0);
  const auto faces = vrmltest::PointListsOf(text, "IndexedFaceSet");
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_LT(faces[0].size(), fine);
  for (size_t i = 0; i < faces[0].size(); i += 3) EXPECT_NEAR(std::hypot(faces[0][i], faces[0][i + 2]), 50, 0.01);
  ShutDown(false);
}

TEST_F(VrmlExportTest, AWrongExtensionIsAnErrorBeforeAnythingIsRead) {
  const std::string out = Path("plan.vrml");
  EXPECT_EQ(ExportVrmlFile(Path("missing.mdn").c_str(), out.c_str()), 1);
  ASSERT_EQ(messages_.BoxTextsUtf8().size(), 1u);
  EXPECT_NE(messages_.BoxTextsUtf8()[0].find(".wrl"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(VrmlExportTest, UnreadableDrawingsAndEmptyModelsFail) {
  const std::string out = Path("plan.wrl");
  EXPECT_EQ(ExportVrmlFile(Path("missing.mdn").c_str(), out.c_str()), 1);
  EXPECT_EQ(messages_.BoxTextsUtf8().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(out));

  // A drawing cut short is not exported.
  const std::string drawing = WriteDrawing("plan.mdn", 'W');
  std::string content = Read(drawing);
  WriteWholeFile(drawing, content.substr(0, content.size() / 2));
  messages_.Clear();
  EXPECT_EQ(ExportVrmlFile(drawing.c_str(), out.c_str()), 1);
  EXPECT_EQ(messages_.BoxTextsUtf8().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(out));

  // Nothing to show: a drawing whose only entity has a mode number that a
  // drawing hides until its own flags say otherwise. The command says so
  // and no file is made.
  {
    Database db;
    SetCurrentDatabase(&db);
    Index* e = NewTestEntity(1, 1, 1, 51);
    PLine line{};
    EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
    e->flags = (e->flags & ~(0x3Fu << 24)) | 6u << 24;
    LinkEntityChain(&CurrentStore().StoreHead, e);
    IndexMapAdd(e);
    DbFile* file = OpenDbFile(drawing.c_str(), 'W');
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(WriteDbSection(file), 0);
    EXPECT_EQ(CloseDbFile(file), 0);
    FreeStore();
    SetCurrentDatabase(nullptr);
  }
  messages_.Clear();
  EXPECT_EQ(ExportVrmlFile(drawing.c_str(), out.c_str()), 1);
  EXPECT_EQ(messages_.FailTextsUtf8(), std::vector<std::string>{"出力する要素がありません"});
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(GetCurrentDatabase(), nullptr);
}

// The export replaces an existing file of its name, so it must never take
// the drawing it reads for its output, however the name is spelled.
TEST_F(VrmlExportTest, RefusesToWriteOverTheDrawingItReads) {
  const std::string drawing = WriteDrawing("model.wrl", 'w');
  const std::string bytes = Read(drawing);
  std::filesystem::create_symlink(drawing, Path("link.wrl"));
  for (const std::string& out : {drawing, folder_.path() + "/./model.wrl", Path("link.wrl")}) {
    SCOPED_TRACE(out);
    messages_.Clear();
    EXPECT_EQ(ExportVrmlFile(drawing.c_str(), out.c_str()), 1);
    ASSERT_EQ(messages_.BoxTextsUtf8().size(), 1u);
    EXPECT_NE(messages_.BoxTextsUtf8()[0].find("読み込む図面と同じファイル"), std::string::npos);
    EXPECT_EQ(Read(drawing), bytes);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 2);
}

// A write that fails anywhere (here the file size limit stands for a full
// disk) fails the export with a message; the older file stays as it was
// and no part of the new one is left.
TEST_F(VrmlExportTest, AFailedWriteKeepsTheOlderFile) {
  const std::string drawing = WriteDrawing("plain.mdn", 'W');
  const std::string out = Path("plan.wrl");
  WriteWholeFile(out, "an older file");
  EXPECT_EQ(RunWithFileSizeLimit(256,
                                 [&] {
                                   const int result = ExportVrmlFile(drawing.c_str(), out.c_str());
                                   return result == 1 && messages_.FailTextsUtf8().size() == 1 ? 0 : 1;
                                 }),
            0);
  EXPECT_EQ(Read(out), "an older file");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 2);
  // Without the limit the same export replaces it.
  EXPECT_EQ(ExportVrmlFile(drawing.c_str(), out.c_str()), 0);
  EXPECT_EQ(ReadVrml(out).rfind("#VRML V2.0 utf8\n", 0), 0u);
}

}  // namespace
