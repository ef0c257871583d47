#pragma once
// Starting other programs without a shell: the argument vector goes to the
// program as it is.
#include <sys/types.h>

#include <string>
#include <vector>

// Starts the program at `path` with `args` (argv[0] is `path`) and does not
// wait for it. Its standard input reads /dev/null, so that it never waits
// on a terminal that its starter has handed back. The child's process id,
// or -1 when it could not be started (errno tells why).
pid_t SpawnDetached(const std::string& path, const std::vector<std::string>& args);

// Runs `program` (searched on PATH) with `args`, writes `input` to its
// standard input and waits for it; its output goes to /dev/null. True when
// it ran and ended with exit code 0.
bool RunWithInput(const std::string& program, const std::vector<std::string>& args, const std::string& input);
