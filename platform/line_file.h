#pragma once
// Line files of the core library.
#include <cstdio>
#include <string>

// A line reader: lines without their line end (LF or CR LF).
class L4X_File {
 public:
  L4X_File() = default;
  ~L4X_File() { Close(); }
  L4X_File(const L4X_File&) = delete;
  L4X_File& operator=(const L4X_File&) = delete;

  // Non-zero when the file is open.
  int ReadOpen(const char* path);
  // Non-zero when a line was read, 0 at the end of the file.
  int ReadLine(std::string& line);
  void SeekToBegin();
  // origin 0 start, 1 current, 2 end; 0 on success.
  int Seek(long long offset, int origin);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  FILE* file_ = nullptr;
};

// The archive of the core library. Extraction prepares a file before it is
// opened for reading; it has nothing to do here, and callers do not look at
// its result.
class FArchive {
 public:
  int Extraction(const char* path);
};
