#include "app/temp_cleanup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace {

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[text.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The file's last-write time as a calendar time of the local clock, as the
// program's clock counts (LocalTimeToSeconds); 0 before the year 1900.
int64_t LastWriteSeconds(const struct stat& st) {
  const LocalTime local = LocalTimeOf(st.st_mtime);
  if (local.year < 1900) return 0;
  return LocalTimeToSeconds(local);
}

}  // namespace

bool IsOldTempFileName(const std::string& name) {
  if (name.compare(0, 2, "$~") == 0) return false;
  return EndsWithNoCase(name, ".tmp") || EndsWithNoCase(name, ".bmptmp");
}

int64_t TempFileAgeDays(int64_t now, int64_t fileTime) { return (now - fileTime) / 86400; }

int DeleteOldTempFiles() {
  // The core library's switch that could forbid deleting backups has no
  // counterpart here: the settings number alone decides.
  const int minDays = RegCtrl::GetRegInt(kRegTempFileDeleteDays);
  if (minDays < 0) return 0;
  // Without a temporary folder of its own the program deletes nothing (an
  // empty setting must not make the file system's root the folder).
  if (RegCtrl::GetRegString(3).empty()) return 0;
  const std::string folder = RegCtrl::GetTempDirectory();
  const std::string nativeFolder = NativePath(folder);
  char resolved[PATH_MAX];
  if (!::realpath(nativeFolder.c_str(), resolved) || std::strcmp(resolved, "/") == 0) return 0;

  std::vector<std::string> names;
  if (DIR* dir = ::opendir(nativeFolder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (IsOldTempFileName(name)) names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());

  const int64_t now = LocalTimeToSeconds(CurrentClock().Now());
  int deleted = 0;
  for (const std::string& name : names) {
    struct stat st {};
    // lstat: a link is never a file to delete, nor is what it points at.
    if (::lstat((nativeFolder + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (TempFileAgeDays(now, LastWriteSeconds(st)) < minDays) continue;
    // RemoveTempFile checks again that the path is a regular file inside the
    // temporary folder, reached without links.
    if (RemoveTempFile((folder + ProgramPathFromArgument(name)).c_str())) ++deleted;
  }
  return deleted;
}
