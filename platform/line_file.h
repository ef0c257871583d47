#pragma once
// Line files of the core library.
#include <cstdio>
#include <memory>
#include <string>

class AtomicFile;

// A line reader: lines without their line end (LF or CR LF).
class L4X_File {
 public:
  L4X_File() = default;
  ~L4X_File() { Close(); }
  L4X_File(const L4X_File&) = delete;
  L4X_File& operator=(const L4X_File&) = delete;

  // Non-zero when the file is open. Only a regular file opens (see
  // OpenRegularFileForReading): a FIFO or a device is refused at once.
  int ReadOpen(const char* path);
  // Non-zero when a line was read, 0 at the end of the file and when a
  // line is longer than the limit (LineTooLong then tells, and the reading
  // stops there: what follows is not read).
  int ReadLine(std::string& line);
  // The most bytes a line may hold (its line end not counted); lines of a
  // text file never come near the default.
  void SetLineLimit(size_t bytes) { lineLimit_ = bytes; }
  bool LineTooLong() const { return lineTooLong_; }
  void SeekToBegin();
  // origin 0 start, 1 current, 2 end; 0 on success.
  int Seek(long long offset, int origin);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  static constexpr size_t kDefaultLineLimit = 1 << 20;

  FILE* file_ = nullptr;
  size_t lineLimit_ = kDefaultLineLimit;
  bool lineTooLong_ = false;
};

// The archive of the core library. Extraction prepares a file before it is
// opened for reading; it has nothing to do here, and callers do not look at
// its result.
class FArchive {
 public:
  FArchive();
  // Closes as Close does.
  ~FArchive();
  FArchive(const FArchive&) = delete;
  FArchive& operator=(const FArchive&) = delete;

  int Extraction(const char* path);

  // Starts the file `name` in the numbered folder of the settings
  // (RegCtrl::GetRegString; the folder is made when missing) or at a full
  // path. The text goes to a temporary file beside it (AtomicFile) that
  // takes the name, replacing a file there, only at Close. Non-zero when
  // open. Output folder 4 is the user's data folder (docs/design.md "Paths
  // and files").
  int WriteOpen(int folder, const char* name);
  int WriteOpen(const char* path);
  // Writes the text as it is: the caller ends its lines with "\n". Non-zero
  // when written.
  int WriteLine(const char* text);
  // Closes whatever is open. A write is finished: non-zero when everything
  // written reached the file under its name; 0 when a write, the flush or
  // the rename failed (no new file is left, an older one stays as it was).
  int Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  FILE* file_ = nullptr;  // the stream of output_ while open
  std::unique_ptr<AtomicFile> output_;
  bool writeFailed_ = false;
};
