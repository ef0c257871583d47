#pragma once
// A file written whole or not at all.
//
// The bytes go to a new temporary file in the target's own folder (made by
// mkstemp, so never through a link left there); only Commit moves it to the
// target's name, after every write, the flush, fsync and close have
// succeeded. A reader, a killed run or a full disk therefore sees the old
// file (or none) or the whole new one, never a part. A handle that is not
// committed removes its temporary file.
#include <cstdio>
#include <memory>
#include <string>

class AtomicFile {
 public:
  AtomicFile();
  // Abandons a file that was not committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file "<target>.vamo-<pid>-XXXXXX" (the tag of
  // TemporaryNameTag) beside `path` (a program
  // path: CP932, '\' or '/'), mode 0666 less the umask. `replaceExisting`
  // decides what Commit may do to a file of the target's name: replace it,
  // or never touch it (the commit then fails). A replacing write follows
  // a symbolic link at the target's name: the temporary file goes beside
  // the file the link leads to, which Commit replaces, and the link stays;
  // the replaced file's permissions (and its owner and group, as far as
  // the process may set them) pass to the new one. Abandons a file still
  // open first. False, with Error() set, when the file cannot be created.
  // The temporary file holds a lock while it is open, and what a dead run
  // left beside the target is removed first (RemoveDeadTemporaries).
  bool Open(const char* path, bool replaceExisting);
  // The stream to write to; null when nothing is open.
  FILE* Stream() const { return stream_; }
  bool IsOpen() const { return stream_ != nullptr; }

  // Hands what was written so far to the stream and asks the system to
  // start writing it to the disk now; a thread of the handle then syncs it
  // (fdatasync) while more is written, so that Commit's fsync has only the
  // rest to wait for. Nothing fails here: a write failure stays on the
  // stream's error flag, and a failed sync fails Commit.
  void StartWriteback();

  // Finishes the file: the stream's error flag, fflush, fsync and fclose
  // must all succeed; then the temporary file takes the target's name
  // (without `replaceExisting` never over a file that exists by then, not
  // even one that appeared while this file was written) and the folder is
  // synced (best effort). On any failure the temporary file is removed,
  // the target stays as it was, Error() and errno hold the reason
  // (EEXIST: the target exists and may not be replaced) and the answer is
  // false. False also when nothing is open.
  bool Commit();
  // Closes and removes the temporary file; the target is not touched.
  void Abandon();

  // The errno-style reason of the last failure of Open or Commit; 0 after
  // a success.
  int Error() const { return error_; }
  // The file system paths (UTF-8) of the target and of the temporary file
  // (empty when nothing is open).
  const std::string& TargetPath() const { return target_; }
  const std::string& TemporaryPath() const { return temp_; }

 private:
  bool Fail(int error);
  // Ends the syncing thread (after the sync under way): the error of its
  // syncs, 0 when they succeeded or there was none.
  int StopSyncing();

  struct Syncer;
  std::unique_ptr<Syncer> syncer_;
  FILE* stream_ = nullptr;
  std::string target_;
  std::string temp_;
  bool replace_ = false;
  int error_ = 0;
};

// The tag that the program's temporary files carry right behind the name
// they belong to: ".vamo-<pid>-" with this process's id. A killed run
// leaves files named so; the pid tells whose they were.
std::string TemporaryNameTag();

// Removes the temporary files a dead run of the program left in a folder
// (a file system path): regular files of this user, not linked elsewhere,
// whose name is `stem` followed by the tag of a process that no longer
// runs here and that no process holds locked (a run on another computer
// sharing the folder holds its file locked while it writes). With an
// empty stem (the program's own temporary folder) the tag may follow any
// name. Every other file stays, whatever its name. Returns the number of
// files removed.
int RemoveDeadTemporaries(const std::string& nativeFolder, const std::string& stem);
