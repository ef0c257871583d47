/*
 * Starts child processes for the tests with fork and execve and waits for each to end.
 * RunBuiltProgram sends the program's output to files under the given home and returns their text
 * with the exit code, while RunShellScript leaves the output streams as inherited and returns the
 * wait status. In both, the child starts with just the environment built or passed here, not the
 * test's own.
 */
#include "tests/app/program_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_folder.h"

// Without the program's path (VAMO3D_PATH) nothing runs: the arguments go
// unused.
ProgramRun RunBuiltProgram([[maybe_unused]] const std::string& home,
                           [[maybe_unused]] const std::vector<std::string>& args,
                           [[maybe_unused]] const std::string& workingFolder) {
  ProgramRun run;
#ifdef VAMO3D_PATH
  const std::string outPath = home + "/stdout.txt";
  const std::string errPath = home + "/stderr.txt";
  std::vector<std::string> env = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                  "XDG_CACHE_HOME=" + home + "/cache", "ASAN_OPTIONS=detect_leaks=1"};
  std::vector<char*> envp;
  // These pointers reach into env's strings, so env must not grow or change before execve.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore = args;
  std::vector<char*> argv = {const_cast<char*>(VAMO3D_PATH)};
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  // With files instead of pipes, the child can write any amount while the parent just waits.
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(out, 0);
  EXPECT_GE(err, 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(126);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(VAMO3D_PATH, argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  // A child killed by a signal leaves exitCode at its initial value; 126 can mean a failed chdir,
  // 127 a failed execve.
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = ReadWholeFile(outPath);
  run.err = ReadWholeFile(errPath);
#endif
  return run;
}

int RunShellScript(const std::string& script, const std::vector<std::string>& env) {
  std::vector<std::string> entries = env;
  std::vector<char*> envp;
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string sh = "/bin/sh", dashC = "-c", body = script;
  char* argv[] = {sh.data(), dashC.data(), body.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::execve("/bin/sh", argv, envp.data());
    _exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // This is the raw status: on Linux a script ending with exit 3 gives 768, so decode it with
  // WIFEXITED and WEXITSTATUS.
  return status;
}
