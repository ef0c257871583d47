#pragma once
// Runs the built program as a user starts it from the command line.
#include <string>
#include <vector>

// What a run of the built program left: its exit code and both outputs.
struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the built program with the arguments, its home, settings and cache
// in `home`, from `workingFolder` (empty: the test's own). Without the
// program's path in this build nothing runs (exit code -1).
ProgramRun RunBuiltProgram(const std::string& home, const std::vector<std::string>& args,
                           const std::string& workingFolder = "");

// Runs `script` with /bin/sh -c in exactly the environment `env` (NAME=value
// entries) and waits for it; the wait status, or -1 when it could not run.
int RunShellScript(const std::string& script, const std::vector<std::string>& env);
