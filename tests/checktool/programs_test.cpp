// The built programs, run as the user runs them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The environment of this process without a display session: the programs
// then take their terminal form.
std::vector<char*> TerminalEnvironment() {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    env.push_back(*e);
  }
  env.push_back(nullptr);
  return env;
}

// Runs `path` with `args`, input from /dev/null, output into files, on the
// terminal.
Outcome RunProgram(const std::string& path, const std::vector<std::string>& args) {
  TempFolder temp;
  const std::string outFile = temp.File("out"), errFile = temp.File("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv = {const_cast<char*>(path.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Outcome o;
  pid_t pid = -1;
  std::vector<char*> env = TerminalEnvironment();
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return o;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
  o.out = ReadWholeFile(outFile);
  o.err = ReadWholeFile(errFile);
  return o;
}

TEST(ProgramsTest, TheSubProgramRefusesEveryOtherStart) {
  const std::vector<std::vector<std::string>> refused = {{}, {"/vm"}, {"/NRX"}, {"NR"}};
  for (const auto& args : refused) {
    const Outcome o = RunProgram(VIDSCOUT_SUB_PATH, args);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("Vidscoutを起動する必要があります。"), std::string::npos) << o.err;
  }
}

TEST(ProgramsTest, TheSubProgramChecksThisMachine) {
  const Outcome o = RunProgram(VIDSCOUT_SUB_PATH, {"/NR"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find("== Vidscout Ver.1.2.0 for NARO ==\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("【チェック結果】\n"), std::string::npos) << o.out;
}

TEST(ProgramsTest, TheMainProgramLooksForTheSubProgramNextToItself) {
  // A copy of the main program in a folder without the sub-program, started
  // from the folder that has one: the sub-program is not found.
  TempFolder temp;
  const std::string copy = temp.File("vidscout");
  std::filesystem::copy_file(VIDSCOUT_PATH, copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  const std::string before = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(VIDSCOUT_SUB_PATH).parent_path());
  const Outcome o = RunProgram(copy, {});
  std::filesystem::current_path(before);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("必要なファイルが見つかりませんでした。"), std::string::npos) << o.err;
}

}  // namespace
