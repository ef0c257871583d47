/*
 * Detects a second running instance by taking an exclusive flock on a marker file and keeping its
 * descriptor open in g_marker. CheckSingleInstance finds the folder and the executable's name and
 * leaves the rest to CheckSingleInstanceIn, which passes its result on through SetDblRunExe as
 * well.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace {
int g_marker = -1;

// The executable name becomes part of a file name: it must not leave the
// folder or name something else in it.
bool IsSafeName(const char* name) {
  if (!name || !*name) return false;
  if (std::strchr(name, '/') || std::strchr(name, '\\')) return false;
  if (std::strstr(name, "..")) return false;
  // Counts the whole file name: the 8 added characters leave 247 bytes for the name where NAME_MAX
  // is 255.
  return std::strlen(name) + std::strlen("__Check_") <= NAME_MAX;
}

InstanceCheck NoMarker() {
  SetDblRunExe(false);
  return InstanceCheck::kNoMarker;
}
}  // namespace

std::string SingleInstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return WithTrailingSeparator(runtime);
  return NativePath(RegCtrl::GetTempDirectory());
}

InstanceCheck CheckSingleInstanceIn(const std::string& folder, const char* exeName) {
  // Needed because flock belongs to the open file: opening the marker again in this process would
  // conflict with its own lock and look like a double start.
  if (g_marker >= 0) {
    SetDblRunExe(false);
    return InstanceCheck::kSingle;
  }
  if (folder.empty() || !IsSafeName(exeName)) return NoMarker();
  const std::string path = WithTrailingSeparator(folder) + "_" + exeName + "_Check_";
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor, and the lock with it, from passing to programs this one
    // executes.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return NoMarker();
  // Something else left under the name (a folder, a pipe) is no marker.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return NoMarker();
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    // Read before close, which may change errno. Only EWOULDBLOCK means that someone else holds
    // the lock.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    if (!held) return NoMarker();
    SetDblRunExe(true);
    return InstanceCheck::kDouble;
  }
  g_marker = fd;
  SetDblRunExe(false);
  return InstanceCheck::kSingle;
}

InstanceCheck CheckSingleInstance() {
  char buf[4096];
  // readlink adds no end zero, so one byte is kept free for it.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return NoMarker();
  buf[n] = '\0';
  const char* slash = std::strrchr(buf, '/');
  return CheckSingleInstanceIn(SingleInstanceFolder(), slash ? slash + 1 : buf);
}

// Closing drops the lock but leaves the file, whose mere presence means nothing to a later check.
void ReleaseSingleInstance() {
  if (g_marker >= 0) ::close(g_marker);
  g_marker = -1;
}

bool HoldsSingleInstance() { return g_marker >= 0; }
