/*
 * Checks start-up and shut-down of the settings, the listing and copying of store files, and the
 * command line of the built program. The fixture gives each test a temporary folder that also
 * serves as the settings home, and a recorder for message boxes. Store tests go round a loop:
 * WriteStore makes a small file, the code under test lists or copies it, and Info or NumbersIn
 * reads the outcome back. Settings, the current database and the message backend are process-wide,
 * so they are set before a test body runs and reset after it. The last test runs the program as a
 * separate process and compares exit code and output.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/render_commands.h"
#include "app/startup.h"
#include "app/store_copy.h"
#include "app/store_info.h"
#include "document/database.h"
#include "document/shading_settings.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/store.h"
#include "tests/app/app_test_support.h"
#include "tests/app/program_run.h"
#include "tests/support/temp_folder.h"

namespace {

class AppTest : public ::testing::Test {
 protected:
  // The state left by an earlier test is cleared first, since the backend and settings home
  // installed below are themselves process-wide.
  void SetUp() override {
    ResetProcessState();
    SetMessageBackend(&messages_);
    std::string pattern = (std::filesystem::temp_directory_path() / "vamo3d-app-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern has to be a writable string
    // and is copied to folder_ only afterwards. A failure here is fatal and the test body does not
    // run.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    SetSettingsHomeForTest(folder_.c_str());
  }
  void TearDown() override {
    ResetProcessState();
    // The error_code overload keeps a failed removal from throwing, so leftovers in the temporary
    // folder do not fail a test.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string Path(const char* name) const { return folder_ + "/" + name; }

  // Writes a store of `count` entities of class 91 ("kan") and one of
  // class 1, plain or packed.
  std::string WriteStore(const char* name, char mode, int count, uint64_t step = 1) {
    Database db;
    SetCurrentDatabase(&db);
    std::vector<Index*> entities;
    for (int i = 0; i < count + 1; ++i) {
      Index* e = NewTestEntity(static_cast<uint64_t>(i + 1) * step, 1, 2, i == 0 ? 1 : 91);
      EXPECT_EQ(AddSubrecords(e, kKindString, {"pipe"}), 0);
      entities.push_back(e);
    }
    const std::string path = Path(name);
    WriteEntitiesToFile(path, mode, entities);
    // db is a local, so the process-wide pointer to it must be cleared before it goes out of
    // scope. The copy tests also rely on this when they expect no current database at the end.
    SetCurrentDatabase(nullptr);
    return path;
  }

  std::string Info(const std::string& path, int expected) { return StoreInfoText(path, expected); }

  RecordingMessages messages_;
  std::string folder_;
};

TEST_F(AppTest, StartUpTakesTheTessellationSettingsAndTheProfile) {
  // The root key is set before the two values so that they are stored under the profile that
  // StartUp opens next. Values 2003 and 2004 must arrive as chordLength and maxSegments, while
  // minSegments was not stored and shows its default of 8.
  RegCtrl::SetRootKey("Software\\DIVAVAR\\NARO");
  RegCtrl::SetRegDouble(2003, 2.5);
  RegCtrl::SetRegInt(2004, 90);
  ASSERT_EQ(StartUp("NARO", false), 1);
  EXPECT_EQ(ProgramShadingSettings().drawingDivision.chordLength, 2.5);
  EXPECT_EQ(ProgramShadingSettings().drawingDivision.maxSegments, 90);
  EXPECT_EQ(ProgramShadingSettings().drawingDivision.minSegments, 8);
  EXPECT_EQ(GetSoftwareType(), 5);
  ShutDown(false);

  // The English start must move the root key to NARO_ENG, so the 2.5 stored under NARO must not
  // show through.
  ASSERT_EQ(StartUp("NARO", true), 1);
  EXPECT_EQ(RegCtrl::GetRootKey(), "Software\\DIVAVAR\\NARO_ENG");
  EXPECT_EQ(IsEngMode(), 1);
  EXPECT_EQ(ProgramShadingSettings().drawingDivision.chordLength, 10.0);  // the English profile has its own values
  ShutDown(true);
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/DIVAVAR/NARO_ENG/Ini.txt"));
}

// An installation switches on the 3D views of the solid builders and gives
// the duct flange widths; what the user saved stays.
TEST_F(AppTest, StartUpSetsTheInstallationDefinesTheUserHasNot) {
  RegCtrl::SetRootKey("Software\\DIVAVAR\\NARO");
  ASSERT_EQ(StartUp("NARO", false), 1);
  SetIniDouble("DChaba2", 35.0);
  // Zero is a saved value like 35.0. The second StartUp must not take it for a missing one and put
  // the installation's value in its place.
  SetIniDouble("Jointcal0", 0.0);
  ShutDown(true);

  ASSERT_EQ(StartUp("NARO", false), 1);
  // The first two rows are what the user set before ShutDown(true); the other three were never set
  // here and must come from the installation defines.
  const struct {
    const char* key;
    double value;
  } cases[] = {{"Jointcal0", 0.0}, {"DChaba2", 35.0}, {"Tansencal0", 1.0}, {"DChaba1", 25.0}, {"DCenhabak3", 40.0}};
  for (const auto& c : cases) {
    // Starts at -1.0, which no row expects, so a lookup that leaves value untouched cannot pass,
    // not even for the row that expects 0.0.
    double value = -1.0;
    EXPECT_EQ(GetIniDouble(c.key, value), 1) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
  ShutDown(false);
}

TEST_F(AppTest, InfoListsTheEntitiesOfPlainAndPackedFiles) {
  // Both forms hold the same four entities, so apart from the form named in the heading the same
  // counts are expected: three of kan.0 and one of system.0.
  for (char mode : {'W', 'w'}) {
    const std::string path = WriteStore(mode == 'w' ? "packed.mdn" : "plain.mdn", mode, 3);
    const std::string text = Info(path, 0);
    EXPECT_NE(text.find(mode == 'w' ? "generation 2, packed" : "generation 2, plain"), std::string::npos) << text;
    EXPECT_NE(text.find("entities: 4 visible, 4 in all"), std::string::npos) << text;
    EXPECT_NE(text.find("kan.0                   3"), std::string::npos) << text;
    EXPECT_NE(text.find("system.0                1"), std::string::npos) << text;
  }
  EXPECT_TRUE(messages_.Boxes().empty());
}

TEST_F(AppTest, InfoReportsFilesItCannotReadWhole) {
  const std::string path = WriteStore("cut.mdn", 'W', 2);
  // Cut the closing "NE": a store that ends early is an error, not a smaller store.
  std::string content;
  {
    std::ifstream in(path, std::ios::binary);
    content.assign(std::istreambuf_iterator<char>(in), {});
  }
  // size() is unsigned, so without this check a file shorter than three bytes would make size() -
  // 3 wrap round to a huge length and nothing would be cut.
  ASSERT_GT(content.size(), 3u);
  // The temporary stream is closed at the end of the statement, so the shortened file is complete
  // on disk before Info opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content.substr(0, content.size() - 3);
  // The empty text shows that the listing prints nothing for a damaged store, not even the
  // entities ahead of the cut. This file and the absent one raise one box each, hence two below.
  EXPECT_EQ(Info(path, 1), "");
  EXPECT_EQ(Info(Path("absent.mdn"), 1), "");
  ASSERT_EQ(messages_.Boxes().size(), 2u);
  EXPECT_EQ(messages_.Boxes()[0].kind, BoxKind::Error);
}

// The numbers of the entities of a store file, oldest first.
std::vector<uint64_t> NumbersIn(const std::string& path) {
  std::vector<uint64_t> numbers;
  DbFile* in = OpenDbFile(path.c_str(), 'r');
  EXPECT_NE(in, nullptr);
  if (!in) return numbers;
  Index* chain = nullptr;
  EXPECT_EQ(ReadDbEntities(in, &chain), 0);
  CloseDbFile(in);
  // New entities are linked at the head of the chain, so the walk starts at the tail and follows
  // prev to get the oldest first. The chain stays valid after the file is closed and is freed here
  // by the caller.
  for (Index* e = GetChainTail(chain); e; e = e->prev) numbers.push_back(GetIdNumber(EntityIdOf(*e)));
  FreeEntityChain(chain);
  return numbers;
}

TEST_F(AppTest, CopyWritesTheOtherFormAndRenumbers) {
  const std::string from = WriteStore("sparse.mdn", 'W', 3, 10);
  EXPECT_EQ(NumbersIn(from), (std::vector<uint64_t>{10, 20, 30, 40}));

  // The field packed is left at its default, which the check of the result shows to be the packed
  // form.
  StoreCopyOptions packed;
  packed.purge = true;
  packed.renumber = true;
  const std::string to = Path("dense.mdn");
  ASSERT_EQ(CopyStoreFile(from.c_str(), to.c_str(), packed), 0);
  EXPECT_NE(Info(to, 0).find("generation 2, packed"), std::string::npos);
  // Numbers are given from the head of the store, the newest entity first.
  EXPECT_EQ(NumbersIn(to), (std::vector<uint64_t>{4, 3, 2, 1}));

  // Without renumber the numbers must come through unchanged, so this copy changes the form alone.
  StoreCopyOptions plain;
  plain.packed = false;
  const std::string back = Path("plain.mdn");
  ASSERT_EQ(CopyStoreFile(to.c_str(), back.c_str(), plain), 0);
  EXPECT_NE(Info(back, 0).find("generation 2, plain"), std::string::npos);
  EXPECT_EQ(NumbersIn(back), (std::vector<uint64_t>{4, 3, 2, 1}));  // order kept
  EXPECT_TRUE(messages_.Boxes().empty());
  EXPECT_EQ(GetCurrentDatabase(), nullptr);
}

TEST_F(AppTest, CopyNeverOverwritesAndLeavesNothingBehindAFailure) {
  const std::string from = WriteStore("a.mdn", 'W', 1);
  const std::string other = WriteStore("b.mdn", 'w', 2);
  // Taken before the refused copy, so that the target can be shown to hold the same entities
  // afterwards and not merely to exist.
  const auto before = NumbersIn(other);
  EXPECT_EQ(CopyStoreFile(from.c_str(), other.c_str(), StoreCopyOptions{}), 1);
  EXPECT_EQ(NumbersIn(other), before);

  // A source cut short is not copied as a smaller store.
  std::string content;
  {
    std::ifstream in(from, std::ios::binary);
    content.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::ofstream(from, std::ios::binary | std::ios::trunc) << content.substr(0, content.size() - 3);
  const std::string to = Path("copy.mdn");
  EXPECT_EQ(CopyStoreFile(from.c_str(), to.c_str(), StoreCopyOptions{}), 1);
  EXPECT_FALSE(std::filesystem::exists(to));
  // One box for the refused overwrite and one for the cut source.
  EXPECT_EQ(messages_.Boxes().size(), 2u);
  EXPECT_EQ(GetCurrentDatabase(), nullptr);
}

TEST_F(AppTest, CopyReplaysARecoveryJournal) {
  // Two pipes stored, then the second deleted: the tombstone of the same
  // number hides it.
  std::string header = "CAD database Ver.2";
  header.resize(127, ' ');
  std::string text = header + "\n";
  // Each pair is an entity number and the state written on its S line. Number 2 comes twice, and
  // its later record with state 2 must win, which leaves only number 1 in the copy.
  for (auto [number, state] : {std::pair{1, 0}, {2, 0}, {2, 2}})
    text += FormatString("ES\nN4100000%d\nCkan.0\nL1\nS%d\nEE\n", number, state);
  const std::string journal = Path("drawing.tmp");
  std::ofstream(journal, std::ios::binary) << text;

  StoreCopyOptions options;
  options.journal = true;
  const std::string to = Path("recovered.mdn");
  ASSERT_EQ(CopyStoreFile(journal.c_str(), to.c_str(), options), 0);
  EXPECT_EQ(NumbersIn(to), (std::vector<uint64_t>{1}));
  EXPECT_TRUE(messages_.Boxes().empty());
}

// ---- The program itself, started as from the command line.

TEST_F(AppTest, UsageErrorsNameTheWrongArgumentOnStandardError) {
#ifndef VAMO3D_PATH
  GTEST_SKIP() << "the program's path is not known to this build";
#endif
  // Each row pairs the arguments with the first line expected on standard error. In a list such as
  // "parts,bar" only the unknown name is reported.
  const struct {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"--bogus"}, "vamo3d: unknown job \"--bogus\""},
      {{"plan.mdn"}, "vamo3d: unknown job \"plan.mdn\""},
      {{"--info"}, "vamo3d: --info: expects FILE..."},
      {{"--copy", "a.mdn"}, "vamo3d: --copy: expects FROM TO"},
      {{"--copy", "a.mdn", "b.mdn", "--plian"}, "vamo3d: --copy: unknown switch \"--plian\""},
      {{"--copy", "a.mdn", "b.mdn", "c.mdn"}, "vamo3d: --copy: unexpected argument \"c.mdn\""},
      {{"--vrml", "a.mdn"}, "vamo3d: --vrml: expects DRAWING OUT.wrl"},
      {{"--vrml", "a.mdn", "b.wrl", "c"}, "vamo3d: --vrml: expects DRAWING OUT.wrl"},
      {{"--interfere"}, "vamo3d: --interfere: expects DRAWING"},
      {{"--interfere", "a.mdn", "--on", "foo"}, "vamo3d: --interfere: unknown option name \"foo\" in --on"},
      {{"--interfere", "a.mdn", "--off", "parts,bar"}, "vamo3d: --interfere: unknown option name \"bar\" in --off"},
      {{"--interfere", "a.mdn", "--on"}, "vamo3d: --interfere: --on expects a comma-separated list of option names"},
      {{"--interfere", "a.mdn", "b.mdn", "c.mdn"}, "vamo3d: --interfere: unexpected argument \"c.mdn\""},
      {{"--interfere", "a.mdn", "--clearance", "1"},
       "vamo3d: --interfere: --clearance expects two element numbers A B and nothing after them"},
      {{"--read", "start.txt"}, "vamo3d: --read: expects STARTUP OUT"},
      {{"--read", "start.txt", "out.mdn", "--mode", "x"}, "vamo3d: --read: --mode takes new, add or rep, not \"x\""},
      {{"--read", "start.txt", "out.mdn", "--mode"}, "vamo3d: --read: --mode takes new, add or rep"},
      {{"--read", "start.txt", "out.mdn", "--into"}, "vamo3d: --read: --into expects DRAWING"},
      {{"--read", "start.txt", "out.mdn", "--into", "a.mdn", "--mode", "new"},
       "vamo3d: --read: --mode new starts a new drawing and does not go with --into"},
      {{"--read", "start.txt", "out.mdn", "--plian"}, "vamo3d: --read: unknown switch \"--plian\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ProgramRun run = RunBuiltProgram(folder_, c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // The whole error text is compared, so an additional message would fail the case as surely as
    // a wrong one.
    EXPECT_EQ(run.err, std::string(c.line) + "\nTry 'vamo3d --help'.\n");
  }
  // A wrong command line starts nothing up: no settings were made.
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/config"));

  const ProgramRun help = RunBuiltProgram(folder_, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // rfind with position 0 can match only at the very start, which makes this a test for a prefix.
  EXPECT_EQ(help.out.rfind("Usage: vamo3d", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
}

}  // namespace
