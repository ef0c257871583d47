#pragma once
// The marker of a running program: a lock file that the first running
// instance holds (flock) until it exits. A later start that finds the lock
// held is a double start; it is told so (SetDblRunExe) but not refused.
// The lock goes with the process, so a crashed instance leaves no stale
// marker behind.
#include <string>

enum class InstanceCheck {
  kSingle,    // this process now holds the marker
  kDouble,    // another process holds it: a double start
  kNoMarker,  // no marker could be made (unsafe name, folder or file error)
};

// The folder of the marker: $XDG_RUNTIME_DIR when it is set to an absolute
// path, else the program's temporary folder (needs the registry root). A
// file system path.
std::string SingleInstanceFolder();

// The check in an explicit folder (a file system path) for the executable
// `exeName`: the file "_<exeName>_Check_", created with mode 0600, never
// through a symbolic link. A name that is empty, holds '/', '\' or "..",
// or does not fit a file name is refused (kNoMarker). Sets SetDblRunExe:
// true for kDouble, false otherwise. A process that already holds a marker
// keeps it and answers kSingle.
InstanceCheck CheckSingleInstanceIn(const std::string& folder, const char* exeName);
// The same in SingleInstanceFolder() for the running program's file name.
InstanceCheck CheckSingleInstance();

// Closes the marker (exit; nothing happens when none is held).
void ReleaseSingleInstance();
// Whether this process holds the marker.
bool HoldsSingleInstance();
