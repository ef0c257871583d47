// The drawing document: new drawings from the shipped template, open, save
// and save as through the document's host, close, and the command line's
// --new.
#include "app/naro_doc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/process_state.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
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

  std::string answer;  // the dialog's choice; empty: Cancel
  std::vector<bool> enables;
  std::vector<std::pair<std::string, std::string>> dialogs;
  std::vector<std::string> recent;
  std::vector<std::string> titles;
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
