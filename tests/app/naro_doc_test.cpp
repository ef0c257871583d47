// The drawing document: new drawings from the shipped template, open, save
// and save as through the document's host, close, and the command line's
// --new.
#include "app/naro_doc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/process_state.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/render_wnd.h"
#include "tests/app/program_run.h"
#include "tests/support/temp_folder.h"

namespace {

// The window system as the document sees it: a scripted save dialog and a
// record of everything else.
class RecordingHost : public DocumentHost {
 public:
  void EnableMainWindow(bool enable) override { enables.push_back(enable); }
  std::string CommandName(int) override { return "New"; }
  bool RunSaveDialog(const std::string& folder, const std::string& file, std::string* path) override {
    dialogs.push_back({folder, file});
    if (answer.empty()) return false;
    *path = answer;
    return true;
  }
  void AddToRecentFiles(const std::string& path) override { recent.push_back(path); }
  void TitleChanged(CNARODoc& document) override { titles.push_back(SjisToUtf8(document.GetTitle())); }
  void FrameTitleChanged(CNAROFrame& frame) override {
    frameTitles.push_back(SjisToUtf8(frame.Document().FrameTitle(&frame)));
  }
  void EndRunningCommand(CNARODoc&) override { ++commandsEnded; }

  std::string answer;  // the dialog's choice; empty: Cancel
  std::vector<bool> enables;
  std::vector<std::pair<std::string, std::string>> dialogs;
  std::vector<std::string> recent;
  std::vector<std::string> titles;
  std::vector<std::string> frameTitles;
  int commandsEnded = 0;
};

class NaroDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(folder_.path().c_str());
    // The shipped template lies in the program folder of an installation.
    RegCtrl::SetRegString(2, (std::string(VAMO_SOURCE_DIR) + "/data/base/").c_str());
  }
  void TearDown() override { ResetProcessState(); }

  TempFolder folder_;
  RecordingMessages messages_;
  RecordingHost host_;
};

TEST_F(NaroDocTest, NewDrawingFromTheShippedTemplateIsSavedThroughTheDialogAndReopened) {
  DrawingDocuments documents(host_);
  CNARODoc* drawing = documents.New();
  ASSERT_NE(drawing, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  EXPECT_EQ(SjisToUtf8(drawing->GetTitle()), "新規図面1");
  EXPECT_TRUE(drawing->GetPathName().empty());
  EXPECT_EQ(host_.enables, (std::vector<bool>{false, true}));

  // A new drawing has no file of its own: Save asks for one, and Cancel
  // writes nothing.
  EXPECT_FALSE(drawing->OnFileSave());
  ASSERT_EQ(host_.dialogs.size(), 1u);
  EXPECT_EQ(host_.dialogs[0].second, "");  // no file name offered for a new drawing

  host_.answer = folder_.File("plan.db");
  ASSERT_TRUE(drawing->OnFileSave());
  EXPECT_TRUE(FileExists(host_.answer.c_str()));
  EXPECT_EQ(SjisToUtf8(drawing->GetTitle()), "plan.db");
  EXPECT_EQ(drawing->GetPathName(), host_.answer);
  EXPECT_EQ(host_.recent, (std::vector<std::string>{host_.answer}));

  // Now it has a file: Save writes it in place without a dialog.
  ASSERT_TRUE(drawing->OnFileSave());
  EXPECT_EQ(host_.dialogs.size(), 2u);
  ASSERT_TRUE(documents.Close(drawing));
  EXPECT_TRUE(documents.Documents().empty());

  CNARODoc* reopened = documents.Open(host_.answer.c_str());
  ASSERT_NE(reopened, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  EXPECT_EQ(SjisToUtf8(reopened->GetTitle()), "plan.db");
  EXPECT_TRUE(messages_.BoxTextsUtf8().empty()) << ::testing::PrintToString(messages_.BoxTextsUtf8());
}

TEST_F(NaroDocTest, AFailedOpenShowsWhyAndKeepsNoDocument) {
  DrawingDocuments documents(host_);
  EXPECT_EQ(documents.Open(folder_.File("missing.db").c_str()), nullptr);
  EXPECT_TRUE(documents.Documents().empty());
  const std::vector<RecordingMessages::Event> boxes = messages_.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(SjisToUtf8(boxes[0].caption), "開く");
  EXPECT_EQ(SjisToUtf8(boxes[0].text), "指定されたファイルが見つかりません。");
  EXPECT_EQ(host_.enables, (std::vector<bool>{false, true}));  // the main window comes back
}

// A drawing file damaged in its body: one box, naming the file, the line
// the reader refused and why (as the command-line jobs name them), and
// nothing said about the journal the open began and took away again.
TEST_F(NaroDocTest, ADamagedDrawingShowsTheLineItStoppedAtInOneBox) {
  std::string bytes = ReadWholeFile(std::string(VAMO_SOURCE_DIR) + "/data/base/naro.frm");
  // The first real value, changed without moving the appendix behind.
  const size_t at = bytes.find("\nR3\n");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 2] = 'x';
  const size_t line = static_cast<size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<long>(at), '\n')) + 2;
  const std::string damaged = folder_.File("damaged.db");
  WriteWholeFile(damaged, bytes);

  DrawingDocuments documents(host_);
  EXPECT_EQ(documents.Open(damaged.c_str()), nullptr);
  EXPECT_TRUE(documents.Documents().empty());
  const std::vector<RecordingMessages::Event> boxes = messages_.Boxes();
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  EXPECT_EQ(SjisToUtf8(boxes[0].caption), "開く");
  const std::string text = SjisToUtf8(boxes[0].text);
  EXPECT_NE(text.find(damaged), std::string::npos) << text;
  EXPECT_NE(text.find("line " + std::to_string(line) + ": \"Rx\" is not a number"), std::string::npos) << text;
}

TEST_F(NaroDocTest, CloseIsRefusedWhileACommandRunsOnTheDrawing) {
  DrawingDocuments documents(host_);
  CNARODoc* drawing = documents.New();
  ASSERT_NE(drawing, nullptr);
  drawing->MakeCurrent();  // as a running command holds it
  EXPECT_FALSE(documents.Close(drawing));
  EXPECT_EQ(documents.Documents().size(), 1u);
  ASSERT_FALSE(messages_.Boxes().empty());
  EXPECT_EQ(SjisToUtf8(messages_.Boxes().back().text), "コマンドが実行中です。\nコマンド終了後に閉じてください。");
  drawing->ReleaseCurrent(false, false);
  EXPECT_TRUE(documents.Close(drawing));
}

TEST_F(NaroDocTest, AFailedSaveShowsWhyAndKeepsThePathName) {
  CNARODoc drawing(host_);
  ASSERT_TRUE(drawing.OnNewDocument());
  host_.enables.clear();
  // A folder that does not exist cannot take the file.
  EXPECT_FALSE(drawing.OnSaveDocument(folder_.File("no-such-folder/plan.db").c_str()));
  const std::vector<RecordingMessages::Event> boxes = messages_.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(SjisToUtf8(boxes[0].caption), "保存");
  EXPECT_TRUE(drawing.GetPathName().empty());
  EXPECT_TRUE(host_.recent.empty());
  EXPECT_EQ(host_.enables, (std::vector<bool>{false, true}));
  drawing.OnCloseDocument();
}

// What the user types in the Save As dialog, and the file written.
struct SaveAsCase {
  const char* typed;
  const char* written;  // null: the drawing refuses the name
};

class NaroDocSaveAsTest : public NaroDocTest, public ::testing::WithParamInterface<SaveAsCase> {};

TEST_P(NaroDocSaveAsTest, ANameWithoutExtensionBecomesADrawingFile) {
  const SaveAsCase& c = GetParam();
  CNARODoc drawing(host_);
  ASSERT_TRUE(drawing.OnNewDocument());
  host_.answer = folder_.File(c.typed);
  if (!c.written) {
    // A typed extension stays as typed, and a drawing is no such file.
    EXPECT_FALSE(drawing.OnFileSaveAs());
    EXPECT_EQ(messages_.BoxTextsUtf8(), (std::vector<std::string>{"拡張子が不正です。"}));
    EXPECT_FALSE(FileExists(host_.answer.c_str()));
    EXPECT_FALSE(FileExists((host_.answer + ".db").c_str()));
    EXPECT_TRUE(drawing.GetPathName().empty());
  } else {
    ASSERT_TRUE(drawing.OnFileSaveAs()) << ::testing::PrintToString(messages_.BoxTextsUtf8());
    const std::string written = folder_.File(c.written);
    EXPECT_TRUE(FileExists(written.c_str()));
    EXPECT_EQ(drawing.GetPathName(), written);
    EXPECT_EQ(host_.recent, (std::vector<std::string>{written}));
  }
  drawing.OnCloseDocument();
}

INSTANTIATE_TEST_SUITE_P(TypedNames, NaroDocSaveAsTest,
                         ::testing::Values(SaveAsCase{"plan", "plan.db"}, SaveAsCase{"plan.db", "plan.db"},
                                           SaveAsCase{"plan.bak", nullptr}),
                         [](const ::testing::TestParamInfo<SaveAsCase>& info) {
                           std::string name = info.param.typed;
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

TEST_F(NaroDocTest, FileCommandsAreDisabledWhileACommandRunsOnTheDrawing) {
  CNARODoc drawing(host_);
  ASSERT_TRUE(drawing.OnNewDocument());
  struct {
    int id;
    bool enabledWhileCurrent;
  } const cases[] = {{kCmdFileClose, false}, {kCmdFileSave, false}, {kCmdFileSaveAs, false}, {kCmdFileNew, true}};
  for (const auto& c : cases) EXPECT_TRUE(drawing.IsFileCommandEnabled(c.id)) << c.id;
  drawing.MakeCurrent();  // as a running command holds it
  for (const auto& c : cases) EXPECT_EQ(drawing.IsFileCommandEnabled(c.id), c.enabledWhileCurrent) << c.id;
  EXPECT_FALSE(drawing.OnFileClose());
  EXPECT_EQ(host_.commandsEnded, 0);
  drawing.ReleaseCurrent(false, false);
  for (const auto& c : cases) EXPECT_TRUE(drawing.IsFileCommandEnabled(c.id)) << c.id;
  EXPECT_TRUE(drawing.OnFileClose());
  EXPECT_EQ(host_.commandsEnded, 1);  // closing ends the running command first
}

// A child frame without windows: the document numbers it and asks about
// its closing.
class BareFrameHost : public ChildFrameHost {
 public:
  void ClientRect(int* left, int* top, int* right, int* bottom) const override {
    *left = 0, *top = 0, *right = 640, *bottom = 480;
  }
  std::unique_ptr<CRenderWnd> MakeRenderWindow(Database&, RenderProperty&) override { return nullptr; }
};

TEST_F(NaroDocTest, OneFrameHasNoNumberAndTwoAreNumberedInOrder) {
  CNARODoc drawing(host_);
  ASSERT_TRUE(drawing.OnNewDocument());
  BareFrameHost frameHost;
  // A frame joins its drawing when it is made and leaves when it goes.
  auto first = std::make_unique<CNAROFrame>(drawing, frameHost);
  ASSERT_EQ(drawing.Frames(), (std::vector<CNAROFrame*>{first.get()}));
  EXPECT_EQ(drawing.FrameNumber(first.get()), 0);
  EXPECT_EQ(SjisToUtf8(drawing.FrameTitle(first.get())), "新規図面1");
  EXPECT_EQ(host_.frameTitles, (std::vector<std::string>{"新規図面1"}));

  host_.frameTitles.clear();
  auto second = std::make_unique<CNAROFrame>(drawing, frameHost);
  drawing.AttachFrame(second.get());  // once only
  EXPECT_EQ(drawing.Frames().size(), 2u);
  EXPECT_EQ(drawing.FrameNumber(first.get()), 1);
  EXPECT_EQ(drawing.FrameNumber(second.get()), 2);
  EXPECT_EQ(host_.frameTitles, (std::vector<std::string>{"新規図面1:1", "新規図面1:2"}));

  // Closing one of two frames asks nothing and leaves the command running.
  EXPECT_TRUE(drawing.CanCloseFrame(second.get()));
  EXPECT_EQ(host_.commandsEnded, 0);

  // The titles follow a save, the numbers stay.
  host_.frameTitles.clear();
  host_.answer = folder_.File("plan.db");
  ASSERT_TRUE(drawing.OnFileSaveAs());
  EXPECT_EQ(host_.frameTitles, (std::vector<std::string>{"plan.db:1", "plan.db:2"}));

  // The frame left alone loses its number; the last frame ends the command
  // before it closes.
  CNAROFrame* const gone = first.get();
  first.reset();
  EXPECT_EQ(drawing.FrameNumber(gone), 0);
  EXPECT_EQ(drawing.FrameNumber(second.get()), 0);
  EXPECT_EQ(SjisToUtf8(drawing.FrameTitle(second.get())), "plan.db");
  EXPECT_TRUE(drawing.CanCloseFrame(second.get()));
  EXPECT_EQ(host_.commandsEnded, 1);
  second.reset();
  EXPECT_TRUE(drawing.Frames().empty());
  drawing.OnCloseDocument();
}

TEST_F(NaroDocTest, BuildShadingBuildsOnlyWhatTheModeAsksFor) {
  CNARODoc drawing(host_);
  ASSERT_TRUE(drawing.OnNewDocument());
  host_.enables.clear();
  ASSERT_FALSE(drawing.HasShadingData());
  // A rebuild without shading data builds nothing and leaves the main
  // window alone.
  EXPECT_FALSE(drawing.BuildShading(true));
  EXPECT_FALSE(drawing.HasShadingData());
  EXPECT_TRUE(host_.enables.empty());

  ASSERT_TRUE(drawing.BuildShading(false)) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  EXPECT_TRUE(drawing.HasShadingData());
  EXPECT_EQ(host_.enables, (std::vector<bool>{false, true}));
  // A first build over existing data answers at once.
  host_.enables.clear();
  EXPECT_TRUE(drawing.BuildShading(false));
  EXPECT_TRUE(host_.enables.empty());
  drawing.OnCloseDocument();
}

const char kJapaneseRule[] = "\r\n――――――――――――――――\r\n";
const char kEnglishRule[] = "\r\n--------------------------------\r\n";

// One new, open or save, with what it writes to the message bar.
struct MessageBarCase {
  const char* name;
  int softwareType;
  bool english;
  const char* rule;       // the separator the line starts with; null: no line
  const char* operation;  // what the line names, UTF-8
};

class NaroDocMessageBarTest : public NaroDocTest, public ::testing::WithParamInterface<MessageBarCase> {};

TEST_P(NaroDocMessageBarTest, NewOpenAndSaveWriteTheirLineExceptNewUnderThe2DApplication) {
  const MessageBarCase& c = GetParam();
  SetSoftwareType(c.softwareType);
  SetEngMode(c.english ? 1 : 0);
  CNARODoc drawing(host_);
  const std::string operation = c.name;
  if (operation == "new") {
    ASSERT_TRUE(drawing.OnNewDocument());
  } else if (operation == "open") {
    EXPECT_FALSE(drawing.OnOpenDocument(folder_.File("missing.db").c_str()));
  } else {
    ASSERT_TRUE(drawing.OnNewDocument());
    messages_.Clear();
    EXPECT_TRUE(drawing.OnSaveDocument(folder_.File("saved.db").c_str()));
  }
  drawing.OnCloseDocument();
  std::vector<std::string> ours;
  for (const std::string& line : messages_.MessageBarUtf8())
    if (line.find('[') != std::string::npos) ours.push_back(line);
  if (c.rule) {
    EXPECT_EQ(ours, (std::vector<std::string>{std::string(c.rule) + "[" + c.operation + "]\r\n"}));
  } else {
    EXPECT_TRUE(ours.empty()) << ::testing::PrintToString(ours);
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, NaroDocMessageBarTest,
                         ::testing::Values(MessageBarCase{"new", 0, false, kJapaneseRule, "New"},
                                           MessageBarCase{"new", 0, true, kEnglishRule, "New"},
                                           MessageBarCase{"new", 5, false, nullptr, ""},
                                           // Open and save write Japanese names in both modes.
                                           MessageBarCase{"open", 5, false, kJapaneseRule, "開く"},
                                           MessageBarCase{"open", 5, true, kEnglishRule, "開く"},
                                           MessageBarCase{"save", 5, false, kJapaneseRule, "保存"}),
                         [](const ::testing::TestParamInfo<MessageBarCase>& info) {
                           return std::string(info.param.name) + "Type" + std::to_string(info.param.softwareType) +
                                  (info.param.english ? "English" : "Japanese");
                         });

// The command line makes a new drawing from the template beside the
// program, and never writes over a file.
TEST(NewDrawingProgramTest, NewMakesADrawingFromTheTemplateAndKeepsExistingFiles) {
  TempFolder folder;
  const ProgramRun made = RunBuiltProgram(folder.path(), {"--new", "first.db"}, folder.path());
  if (made.exitCode == -1) GTEST_SKIP() << "the program is not built here";
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_NE(made.out.find("first.db"), std::string::npos) << made.out;
  const ProgramRun info = RunBuiltProgram(folder.path(), {"--info", "first.db"}, folder.path());
  EXPECT_NE(info.out.find("layerdef.0"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("gamenname.0"), std::string::npos) << info.out;

  const std::string before = ReadWholeFile(folder.File("first.db"));
  const ProgramRun again = RunBuiltProgram(folder.path(), {"--new", "first.db"}, folder.path());
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(ReadWholeFile(folder.File("first.db")), before);

  const ProgramRun fromMissing =
      RunBuiltProgram(folder.path(), {"--new", "second.db", "--template", "missing.frm"}, folder.path());
  EXPECT_EQ(fromMissing.exitCode, 1);
  EXPECT_FALSE(FileExists(folder.File("second.db").c_str()));
}

}  // namespace
