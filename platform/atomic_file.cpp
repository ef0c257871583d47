#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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

// A file that replaces another keeps that file's permissions, and its
// owner and group as far as this process may give them: a save must not
// make a shared drawing private, nor hand it to whoever saved last. Best
// effort: a new file or one that is not a regular file leaves the new
// file's own.
void KeepOwnerAndMode(int fd, const std::string& target) {
  struct stat old;
  if (::lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  struct stat now;
  if (::fstat(fd, &now) != 0) return;
  if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
    // Only root gives a file away; the group alone may still be given.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && now.st_gid != old.st_gid)
      (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);  // best effort, as above
  }
  // After the owner: a change of owner clears the set-id bits, which a
  // drawing or an output never carries anyway.
  (void)::fchmod(fd, old.st_mode & 0777);
}

// Takes an open-file-description lock (F_WRLCK or F_RDLCK) on the whole
// file: true when it is taken (no other holder of a write lock, and for a
// write lock of any lock).
bool LockWhole(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether a process of that id runs on this computer (one of another user
// counts as running).
bool ProcessRuns(long pid) {
  if (pid <= 0 || pid > INT_MAX) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// The process id of a name that is `stem` followed by the temporary tag
// and at least one more character (any stem when `stem` is empty); 0 when
// it is none.
long TaggedPid(const std::string& name, const std::string& stem) {
  static const std::string kTag = ".vamo-";
  size_t at;
  if (!stem.empty()) {
    if (name.compare(0, stem.size(), stem) != 0 || name.compare(stem.size(), kTag.size(), kTag) != 0) return 0;
    at = stem.size();
  } else {
    at = name.find(kTag);
    if (at == std::string::npos || at == 0) return 0;
  }
  const size_t digits = at + kTag.size();
  size_t end = digits;
  while (end < name.size() && end - digits < 10 && name[end] >= '0' && name[end] <= '9') ++end;
  if (end == digits || end + 1 >= name.size() || name[end] != '-') return 0;
  return std::strtol(name.c_str() + digits, nullptr, 10);
}

// Removes one left temporary file when nobody holds it: opened without
// following a link, a regular file of this user with one name, locked by
// this process while its name is checked again and removed.
bool RemoveIfUnheld(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened, named;
  bool removed = false;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() && opened.st_nlink == 1 &&
      LockWhole(fd, F_RDLCK) && ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino) {
    removed = ::unlink(path.c_str()) == 0;
  }
  ::close(fd);
  return removed;
}

}  // namespace

std::string TemporaryNameTag() { return ".vamo-" + std::to_string(static_cast<long>(::getpid())) + "-"; }

int RemoveDeadTemporaries(const std::string& nativeFolder, const std::string& stem) {
  if (nativeFolder.empty() || stem.find('/') != std::string::npos) return 0;
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(nativeFolder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      const long pid = TaggedPid(name, stem);
      if (pid != 0 && !ProcessRuns(pid)) names.push_back(name);
    }
    ::closedir(dir);
  }
  const std::string folder = nativeFolder.back() == '/' ? nativeFolder : nativeFolder + "/";
  int removed = 0;
  for (const std::string& name : names)
    if (RemoveIfUnheld(folder + name)) ++removed;
  return removed;
}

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
  // A replacing write goes through a link to the file it leads to: the
  // link stays, the file behind it gets the new bytes. A new file never
  // goes through one (a link of that name counts as a file that exists).
  if (replaceExisting) target_ = FollowFileLinks(target_);
  replace_ = replaceExisting;
  const size_t cut = target_.find_last_of('/');
  const std::string folder = cut == std::string::npos ? std::string(".") : target_.substr(0, cut + 1);
  // Best effort: a leftover that stays is removed by a later write.
  (void)RemoveDeadTemporaries(folder, cut == std::string::npos ? target_ : target_.substr(cut + 1));
  std::string temp = target_ + TemporaryNameTag() + "XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  temp_ = temp;
  // Held while the file is open: it tells a clean-up elsewhere that the
  // file is being written (best effort: some file systems have no locks).
  (void)LockWhole(fd, F_WRLCK);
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
  if (replace_) KeepOwnerAndMode(::fileno(stream_), target_);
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
