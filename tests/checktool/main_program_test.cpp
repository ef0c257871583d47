/*
 * Checks the way from finding libEGL.so.1 to starting the sub-program, and the process helpers
 * beneath it. The dialog builds candidate paths from system folders and a library path, then
 * either starts the sub-program or shows one message box. Temporary folders stand for the
 * system's, and recorders take the starts and boxes, so the dialog cases launch nothing. The spawn
 * and input cases at the end do run real programs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "checktool/spawn.h"
#include "checktool/vidscout_report.h"
#include "platform/layer_reset.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

// Starts nothing: it notes each request and returns `answer`, so a test can play a failing start
// by setting that to false. The request is noted in both cases. The dialog must use this very
// object, not a copy, for the tests to see its starts.
struct RecordingStarter : ProgramStarter {
  bool answer = true;
  std::vector<std::pair<std::string, std::vector<std::string>>> starts;
  bool Start(const std::string& path, const std::vector<std::string>& args) override {
    starts.emplace_back(path, args);
    return answer;
  }
};

class MainProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the recorder is made. That is why messages_ is optional: a plain
    // member would be constructed with the fixture, before SetUp runs.
    ResetPlatformLayer();
    messages_.emplace();
    std::filesystem::create_directories(temp_.File("system"));
    std::filesystem::create_directories(temp_.File("extra"));
  }
  void TearDown() override { ResetPlatformLayer(); }

  // One system folder plus the given library path. Passing nullopt means the path is not set,
  // which differs from an empty string: that one adds the current folder as a candidate.
  LibrarySearch Search(std::optional<std::string> libraryPath) const {
    return LibrarySearch{{temp_.File("system")}, std::move(libraryPath)};
  }

  TempFolder temp_;
  std::optional<RecordingMessages> messages_;
  RecordingStarter starter_;
};

// Both ':' and ';' separate folders, and a separator at the end leaves an empty last piece. Pieces
// are used as they stand, neither trimmed nor normalised, hence the blanks and the double slash in
// the last two cases.
TEST_F(MainProgramTest, EveryPieceOfAFolderListIsACandidate) {
  struct Case {
    const char* folders;
    std::vector<std::string> candidates;
  } cases[] = {
      {"/usr/lib", {"/usr/lib/libEGL.so.1"}},
      {"/a:/b;/c", {"/a/libEGL.so.1", "/b/libEGL.so.1", "/c/libEGL.so.1"}},
      // An empty piece is the current folder, as the loader reads it.
      {"/a::/b", {"/a/libEGL.so.1", "libEGL.so.1", "/b/libEGL.so.1"}},
      {"", {"libEGL.so.1"}},
      {"/a:", {"/a/libEGL.so.1", "libEGL.so.1"}},
      {"/a/", {"/a//libEGL.so.1"}},
      {" /a ", {" /a /libEGL.so.1"}},
  };
  for (const auto& c : cases) {
    // An entry already in the list shows that candidates are appended, so several folder lists can
    // feed one list in order.
    std::vector<std::string> list = {"before"};
    CVidscoutReportDlg::AddLibraryCandidates(c.folders, list);
    std::vector<std::string> expected = {"before"};
    expected.insert(expected.end(), c.candidates.begin(), c.candidates.end());
    EXPECT_EQ(list, expected) << c.folders;
  }
}

TEST_F(MainProgramTest, TheLibraryInAnyFolderStartsTheSubProgramWithNr) {
  struct Case {
    const char* name;
    const char* libraryIn;  // folder under the temporary folder, or null
    bool libraryPathSet;
    bool found;
  } cases[] = {
      {"in a system folder", "system", false, true},
      {"only in LD_LIBRARY_PATH", "extra", true, true},
      {"in a folder the loader does not read", "extra", false, false},
      {"nowhere", nullptr, true, false},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case, or the library written for one case would still be found in
    // the next.
    TempFolder temp;
    std::filesystem::create_directories(temp.File("system"));
    std::filesystem::create_directories(temp.File("extra"));
    if (c.libraryIn) WriteWholeFile(temp.File(c.libraryIn) + "/libEGL.so.1", "x");
    std::optional<std::string> libraryPath;
    // The search must go on past a folder that does not exist and past an empty piece. The empty
    // piece is the current folder, so the "nowhere" case needs a working folder without
    // libEGL.so.1.
    if (c.libraryPathSet) libraryPath = "/nonexistent::" + temp.File("extra");
    messages_->Clear();
    starter_.starts.clear();
    CVidscoutReportDlg dlg(LibrarySearch{{temp.File("system")}, libraryPath}, "/opt/vamo/vidscout-sub", starter_);
    // This one call does the whole job: it searches, starts or reports, and ends the dialog
    // whichever way the search went.
    EXPECT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.Caption(), "Vidscout Ver.1.2.0 for NARO") << c.name;
    EXPECT_TRUE(dlg.Ended()) << c.name;
    if (c.found) {
      ASSERT_EQ(starter_.starts.size(), 1u) << c.name;
      EXPECT_EQ(starter_.starts[0].first, "/opt/vamo/vidscout-sub");
      EXPECT_EQ(starter_.starts[0].second, std::vector<std::string>{"/NR"});
      EXPECT_TRUE(dlg.SubProgramStarted());
      EXPECT_TRUE(messages_->Boxes().empty()) << c.name;
    } else {
      EXPECT_TRUE(starter_.starts.empty()) << c.name;
      ASSERT_EQ(messages_->Boxes().size(), 1u) << c.name;
      EXPECT_EQ(messages_->Boxes()[0].caption, "Vidscout");
      EXPECT_EQ(messages_->BoxTextsUtf8()[0], "必要なファイルが見つかりませんでした。");
    }
  }
}

TEST_F(MainProgramTest, TheLoaderConfigurationNamesFoldersThroughItsIncludes) {
  const std::string conf = temp_.File("ld.so.conf");
  std::filesystem::create_directories(temp_.File("ld.so.conf.d"));
  WriteWholeFile(conf,
                 "# the loader's folders\n"
                 "include ld.so.conf.d/*.conf\n"
                 "\n"
                 "  /opt/first   # after the includes\n"
                 "hwcap 1 nosegneg\n"
                 "include /no/such/folder/*.conf\n");
  // Including the main file again makes a loop, which the reader must leave with each folder
  // listed once. This file is also written before a-local.conf, yet its folder is expected second,
  // so included files are taken by name and not by creation.
  WriteWholeFile(temp_.File("ld.so.conf.d") + "/b-vendor.conf", "/opt/vendor/lib\ninclude " + conf + "\n");
  WriteWholeFile(temp_.File("ld.so.conf.d") + "/a-local.conf", "/usr/local/lib\n");
  // The relative include is resolved beside the configuration file and expanded where it stands,
  // so its folders precede /opt/first. The comment, the hwcap line and the include that matches
  // nothing add no folder.
  EXPECT_EQ(LibrarySearch::LoaderConfigFolders(conf),
            (std::vector<std::string>{"/usr/local/lib", "/opt/vendor/lib", "/opt/first"}));
  EXPECT_TRUE(LibrarySearch::LoaderConfigFolders(temp_.File("missing.conf")).empty());

  // A library in a folder that only the configuration names is found.
  WriteWholeFile(temp_.File("extra") + "/libEGL.so.1", "x");
  WriteWholeFile(temp_.File("ld.so.conf.d") + "/a-local.conf", temp_.File("extra") + "\n");
  CVidscoutReportDlg dlg(LibrarySearch{LibrarySearch::LoaderConfigFolders(conf), std::nullopt}, "/x/vidscout-sub",
                         starter_);
  EXPECT_TRUE(dlg.FindEglLibrary());
  // This machine's search holds its configuration's folders.
  const LibrarySearch here = LibrarySearch::OfThisMachine();
  // On a machine without this configuration file the list is empty and the loop checks nothing.
  for (const std::string& folder : LibrarySearch::LoaderConfigFolders("/etc/ld.so.conf"))
    EXPECT_NE(std::find(here.systemFolders.begin(), here.systemFolders.end(), folder), here.systemFolders.end())
        << folder;
}

TEST_F(MainProgramTest, AFolderNamedLikeTheLibraryIsNoLibrary) {
  std::filesystem::create_directories(temp_.File("system") + "/libEGL.so.1");
  CVidscoutReportDlg dlg(Search(std::nullopt), "/x/vidscout-sub", starter_);
  EXPECT_FALSE(dlg.FindEglLibrary());
  // The path is listed though it was rejected: candidates are the places looked at, not the hits.
  // With no library path set, the system folder gives the only one.
  EXPECT_EQ(dlg.Candidates(), std::vector<std::string>{temp_.File("system") + "/libEGL.so.1"});
}

// The library is found here, so the start is tried, once. Its failure gives the same message as a
// missing library.
TEST_F(MainProgramTest, ASubProgramThatCannotStartIsReported) {
  WriteWholeFile(temp_.File("system") + "/libEGL.so.1", "x");
  starter_.answer = false;
  CVidscoutReportDlg dlg(Search(std::nullopt), "/x/vidscout-sub", starter_);
  dlg.OnInitDialog();
  EXPECT_EQ(starter_.starts.size(), 1u);
  EXPECT_FALSE(dlg.SubProgramStarted());
  ASSERT_EQ(messages_->Boxes().size(), 1u);
  EXPECT_EQ(messages_->BoxTextsUtf8()[0], "必要なファイルが見つかりませんでした。");
}

TEST_F(MainProgramTest, TheSubProgramLivesNextToTheProgram) {
  EXPECT_EQ(SubProgramPath("/opt/vamo/bin/vidscout"), "/opt/vamo/bin/vidscout-sub");
  EXPECT_EQ(SubProgramPath("/vidscout"), "/vidscout-sub");
  // Without a folder in the path there is no "next to", so the result is empty, and
  // SpawningStarter refuses an empty path.
  EXPECT_EQ(SubProgramPath("vidscout"), "");
  const std::string own = OwnExecutablePath();
  // Holds only while the test binary is built under this name.
  EXPECT_EQ(std::filesystem::path(own).filename(), "test_checktool");
}

// In the script "sh" becomes $0 and the tested argument $1. `! read line` succeeds only at end of
// input, so exit code 0 means both checks passed.
TEST_F(MainProgramTest, SpawnPassesTheArgumentsAsTheyAreAndNoKeyboard) {
  // The child checks its arguments (a blank and a quote included, no shell
  // between) and that its input is empty.
  pid_t pid = SpawnDetached("/bin/sh", {"-c", "[ \"$1\" = '/NR x\"' ] && ! read line", "sh", "/NR x\""});
  ASSERT_GT(pid, 0);
  int status = -1;
  // The spawned process is still a child of the caller, which can wait for it and read its status.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // Cleared first, so that an old ENOENT cannot pass for the one expected from the spawn.
  errno = 0;
  EXPECT_EQ(SpawnDetached(temp_.File("missing"), {"/NR"}), -1);
  EXPECT_EQ(errno, ENOENT);
  SpawningStarter starter;
  EXPECT_FALSE(starter.Start(temp_.File("missing"), {"/NR"}));
  EXPECT_FALSE(starter.Start("", {"/NR"}));
}

// True means that the program ran and exited with 0. The large input is 1 << 20 = 1048576 bytes,
// more than the 64 KiB a Linux pipe holds by default, so it cannot simply wait in a buffer.
TEST_F(MainProgramTest, RunWithInputFeedsTheProgram) {
  EXPECT_TRUE(RunWithInput("sh", {"-c", "read a && [ \"$a\" = 'ログ' ]"}, "ログ\n"));
  EXPECT_FALSE(RunWithInput("sh", {"-c", "exit 3"}, "x"));
  // A program that does not read its input does not stop the writer.
  EXPECT_TRUE(RunWithInput("true", {}, std::string(1 << 20, 'x')));
  EXPECT_FALSE(RunWithInput("no-such-program-of-vamo", {}, "x"));
}

}  // namespace
