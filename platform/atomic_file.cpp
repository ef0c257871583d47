#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/paths.h"

namespace {

// The folder of a file system path, for its fsync.
std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? std::string("/") : path.substr(0, cut);
}

// Makes the rename durable: without the folder's fsync a crash can lose
// the new name. Best effort (some file systems refuse it).
void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Errors that say the file system does not offer RENAME_NOREPLACE.
bool RenameFlagRefused(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Errors that say the file system has no hard links.
bool LinkRefused(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

// Gives `from` the name `to` unless `to` exists: 0 or an errno value
// (EEXIST when it exists).
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (!RenameFlagRefused(errno)) return errno;
  // link() never replaces either; the temporary name goes afterwards.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (!LinkRefused(errno)) return errno;
  // A file system with neither: look right before the rename.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Fail(int error) {
  Abandon();
  error_ = error != 0 ? error : EIO;
  errno = error_;
  return false;
}

bool AtomicFile::Open(const char* path, bool replaceExisting) {
  Abandon();
  error_ = 0;
  if (!path || !*path) return Fail(ENOENT);
  target_ = NativePath(path);
  if (target_.empty() || target_.back() == '/') return Fail(EISDIR);
  replace_ = replaceExisting;
  std::string temp = target_ + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  temp_ = temp;
  // mkstemp makes the file private; an output gets the mode a plain
  // creation would give it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) {
    const int error = errno;
    ::close(fd);
    return Fail(error);
  }
  stream_ = ::fdopen(fd, "wb");
  if (!stream_) {
    const int error = errno;
    ::close(fd);
    return Fail(error);
  }
  return true;
}

void AtomicFile::StartWriteback() {
  if (!stream_ || std::fflush(stream_) != 0) return;
  // Every dirty page of the file so far; the call does not wait for them.
  ::sync_file_range(::fileno(stream_), 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool AtomicFile::Commit() {
  if (!stream_) return Fail(EBADF);
  // Every step is checked: a write that failed earlier (a full disk, a
  // size limit) left only the error flag behind.
  if (std::ferror(stream_)) return Fail(EIO);
  if (std::fflush(stream_) != 0) return Fail(errno);
  if (::fsync(::fileno(stream_)) != 0) return Fail(errno);
  FILE* stream = stream_;
  stream_ = nullptr;
  if (std::fclose(stream) != 0) return Fail(errno);
  const int error =
      replace_ ? (::rename(temp_.c_str(), target_.c_str()) == 0 ? 0 : errno) : RenameNoReplace(temp_, target_);
  if (error != 0) return Fail(error);
  temp_.clear();
  SyncFolder(target_);
  error_ = 0;
  return true;
}

void AtomicFile::Abandon() {
  const int saved = errno;
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  errno = saved;
}
