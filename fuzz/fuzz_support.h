#pragma once
// The input of a fuzz target as a file the readers can open by name: an
// anonymous memory file, no disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A file that holds the input bytes, opened by its /proc name.
class FuzzInputFile {
 public:
  FuzzInputFile(const uint8_t* data, size_t size) {
    fd_ = memfd_create("vamo-fuzz", 0);
    if (fd_ < 0) return;
    size_t done = 0;
    while (done < size) {
      const ssize_t n = write(fd_, data + done, size - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~FuzzInputFile() {
    if (fd_ >= 0) close(fd_);
  }
  FuzzInputFile(const FuzzInputFile&) = delete;
  FuzzInputFile& operator=(const FuzzInputFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// Points the settings at a private folder of the run (the readers may
// consult a setting; none of the user's may change).
void UseFuzzSettingsHome();

// For the readers that write what they read (the user-settings import):
// empties the run's sandbox and points the settings, the base folder, the
// temporary folder and the user-part folder into it, with the platform's
// state reset, so that no input reaches a file outside it or the next
// input. Answers the sandbox folder (with a trailing '/').
std::string ResetFuzzSandbox();
