#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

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

// The thread that syncs what StartWriteback handed to the system while the
// writer goes on. On a virtual disk the sync of a large file costs about
// as much as writing it; done in pieces beside the writing, it no longer
// adds to the save. Requests that come while a sync runs are one request.
struct AtomicFile::Syncer {
  explicit Syncer(int descriptor) : fd(descriptor), thread([this] { Run(); }) {}

  void Request() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      pending = true;
    }
    wake.notify_one();
  }

  int Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    thread.join();
    return error;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return pending || stopping; });
      // What is still pending is left to the commit's own fsync.
      if (stopping) return;
      pending = false;
      lock.unlock();
      const int failed = ::fdatasync(fd) != 0 ? errno : 0;
      lock.lock();
      // A write-back error is reported to one sync only: it must not be
      // lost before the commit.
      if (failed != 0 && error == 0) error = failed;
    }
  }

  const int fd;
  std::mutex mutex;
  std::condition_variable wake;
  bool pending = false;
  bool stopping = false;
  int error = 0;
  std::thread thread;  // last: it starts once the rest is made
};

AtomicFile::AtomicFile() = default;
AtomicFile::~AtomicFile() { Abandon(); }

int AtomicFile::StopSyncing() {
  if (!syncer_) return 0;
  const int error = syncer_->Stop();
  syncer_.reset();
  return error;
}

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
  const int fd = ::fileno(stream_);
  // Every dirty page of the file so far; the call does not wait for them.
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  if (!syncer_) {
    try {
      syncer_ = std::make_unique<Syncer>(fd);
    } catch (const std::system_error&) {
      return;  // no thread to be had: the commit syncs everything
    }
  }
  syncer_->Request();
}

bool AtomicFile::Commit() {
  if (!stream_) return Fail(EBADF);
  // Every step is checked: a write that failed earlier (a full disk, a
  // size limit) left only the error flag behind.
  if (std::ferror(stream_)) return Fail(EIO);
  if (std::fflush(stream_) != 0) return Fail(errno);
  if (const int synced = StopSyncing(); synced != 0) return Fail(synced);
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
  StopSyncing();  // before the descriptor it syncs is closed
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
