// The VRML export as a window runs it: its options start from the
// drawing's, its dialog's answer decides whether it runs, the chosen
// options reach the written file, and the drawing keeps its own settings
// and external file afterwards.
#include "app/tool_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/process_state.h"
#include "document/database.h"
#include "document/file_state.h"
#include "document/shading.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/app/app_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vrml_file_text.h"

namespace {

// Holds a drawing with a single line and runs the export command on it. The external file name and
// the shading settings are what an export may change for a while, so the tests compare them
// afterwards.
class WindowedVrmlExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetMessageBackend(&messages_);
    SetSoftwareType(5);
    SetSettingsHomeForTest(folder_.path().c_str());
    // Makes db_ the current drawing before the line is added, because the entity is linked through
    // CurrentStore().
    db_.PushCurrent(nullptr);
    // One line from (0,0,0) to (1000,2000,3000) in the store.
    PLine line{};
    line.e[0] = 1000, line.e[1] = 2000, line.e[2] = 3000;
    Index* a = NewTestEntity(1, 1, 1, 51);
    EXPECT_EQ(AddSubrecords(a, kKindPline, {&line}), 0);
    LinkEntityChain(&CurrentStore().StoreHead, a);
    IndexMapAdd(a);
    // A name that does not end in ".wrl", so it cannot be taken as the export's target, and it is
    // easy to recognise when the tests check that it was put back.
    db_.File().ExternalFile() = "before.dwg";
  }
  void TearDown() override {
    // The entities are freed while their drawing is still the current one; the pop then balances
    // the push in SetUp.
    db_.FreeEntities();
    db_.PopCurrent();
    ResetProcessState();
  }

  // Runs the command's steps as the manager does; the options the dialog
  // gets are changed by `answer`, which says whether the user confirmed.
  template <typename Answer>
  int Run(WindowedVrmlExportCommand& command, Answer answer) {
    // Returns -1 when Begin refuses, 0 when NextArg ends the command, as on a cancelled dialog,
    // and otherwise the result of Execute, which is 1 for a written file. A 0 can therefore also
    // come from Execute.
    SetVrmlOptionsDialog([&](VrmlExportOptions& options) {
      ++asked_;
      return answer(options);
    });
    command.SetDatabase(&db_);
    if (!command.Begin(false)) return -1;
    if (!command.NextArg(0, 0)) return 0;
    return command.Execute(0);
  }

  RecordingMessages messages_;
  TempFolder folder_;
  Database db_;
  int asked_ = 0;
};

TEST_F(WindowedVrmlExportTest, TheOptionsStartFromTheDrawingsAndNameAWrlFile) {
  db_.Shading().settings.dataMask = 0x01 | 0x08;
  db_.Shading().settings.division = {35.0, 6, 90};
  db_.Shading().settings.scale = 20;
  db_.Shading().settings.alpha = 51;
  db_.SetDrawingInfo(7, "C:\\plans\\", "plan.dwg", {});
  VrmlExportOptions options = DefaultVrmlExportOptions(db_);
  // "before.dwg" from SetUp is no ".wrl", so the name comes from the drawing: its folder is
  // dropped and "plan.dwg" becomes "plan.wrl".
  EXPECT_EQ(options.path, "plan.wrl");
  EXPECT_EQ(options.outputLine, 0);
  EXPECT_EQ(options.outputMeasure, 1);
  EXPECT_EQ(options.outputText2D, 1);
  EXPECT_EQ(options.outputText3D, 0);
  EXPECT_DOUBLE_EQ(options.dividePitch, 35.0);
  EXPECT_EQ(options.divideMin, 6);
  EXPECT_EQ(options.divideMax, 90);
  // The drawing's scale is turned into its reciprocal, 1 / 20 = 0.05, and the alpha byte into a
  // fraction, 51 / 255 = 0.2.
  EXPECT_DOUBLE_EQ(options.textScale, 1.0 / 20);
  EXPECT_DOUBLE_EQ(options.transparentRate, 51 / 255.0);
  // A ".wrl" the drawing was to be written to is taken as it is.
  db_.File().ExternalFile() = "/tmp/chosen.wrl";
  EXPECT_EQ(DefaultVrmlExportOptions(db_).path, "/tmp/chosen.wrl");
}

TEST_F(WindowedVrmlExportTest, ConfirmedItWritesTheFileWithTheChosenOptionsAndPutsTheDrawingsBack) {
  const ShadingSettings before = db_.Shading().settings;
  const std::string out = folder_.File("model.wrl");
  // Both rounds write the same path, lines on first. Finding no IndexedLineSet in the second
  // therefore also shows that the first file was replaced and not added to.
  for (const int lines : {1, 0}) {
    SCOPED_TRACE(lines);
    WindowedVrmlExportCommand command;
    EXPECT_EQ(Run(command,
                  [&](VrmlExportOptions& options) {
                    options.path = out;
                    options.outputLine = lines;
                    return true;
                  }),
              1);
    EXPECT_TRUE(command.Written());
    const std::string text = vrmltest::ReadVrmlText(out);
    EXPECT_EQ(text.rfind("#VRML V2.0 utf8\n", 0), 0u);
    // The title carries the file name alone, without the folder of the path chosen in the dialog.
    EXPECT_NE(text.find("title\t\"model.wrl\""), std::string::npos);
    EXPECT_EQ(text.find("IndexedLineSet") != std::string::npos, lines == 1) << text;
    EXPECT_EQ(db_.File().ExternalFile(), "before.dwg");
    EXPECT_EQ(db_.Shading().settings.dataMask, before.dataMask);
    EXPECT_DOUBLE_EQ(db_.Shading().settings.scale, before.scale);
  }
  // Once for each of the two runs, so the dialog is not shown again while the file is being
  // written.
  EXPECT_EQ(asked_, 2);
  EXPECT_TRUE(messages_.BoxTextsUtf8().empty()) << ::testing::PrintToString(messages_.BoxTextsUtf8());
}

TEST_F(WindowedVrmlExportTest, CancelledOrWithoutADialogOrAWrlNameItWritesNothing) {
  const std::string out = folder_.File("model.wrl");
  {
    WindowedVrmlExportCommand command;
    EXPECT_EQ(Run(command,
                  [&](VrmlExportOptions& options) {
                    options.path = out;
                    return false;
                  }),
              0)
        << "cancelled: the command ends cancelled";
  }
  {
    WindowedVrmlExportCommand command;
    command.SetDatabase(&db_);
    // Takes away the dialog an earlier Run installed. Run itself cannot be used here because it
    // would install one again, so its steps are written out.
    SetVrmlOptionsDialog({});
    ASSERT_TRUE(command.Begin(false));
    EXPECT_FALSE(command.NextArg(0, 0)) << "nobody to choose the file";
  }
  {
    WindowedVrmlExportCommand command;
    EXPECT_EQ(Run(command,
                  [&](VrmlExportOptions& options) {
                    options.path = folder_.File("model.txt");
                    return true;
                  }),
              0);
    // The recorder is shared by the three blocks, so a count of one also shows that neither the
    // cancelled run nor the one without a dialog put up a box.
    EXPECT_EQ(messages_.BoxTextsUtf8().size(), 1u) << "the name is said to be wrong";
  }
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(std::filesystem::exists(folder_.File("model.txt")));
  // Checked once after all three attempts: a run that stops early must leave the drawing's own
  // file name in place as well.
  EXPECT_EQ(db_.File().ExternalFile(), "before.dwg");
}

}  // namespace
