#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/settings.h"
#include "platform/text.h"

namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}
}  // namespace

std::string NativePath(std::string_view path) {
  // Convert first: a CP932 trail byte may be 0x5C, which is no separator.
  std::string out = IsAscii(path) ? std::string(path) : SjisToUtf8(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string ProgramPathFromArgument(std::string_view native) { return Utf8ToSjis(native); }

std::string DisplayPath(std::string_view programPath) { return SjisToUtf8(programPath); }

bool IsSameFile(const char* a, const char* b) {
  struct stat sa;
  struct stat sb;
  return a && b && *a && *b && ::stat(NativePath(a).c_str(), &sa) == 0 && ::stat(NativePath(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

FILE* OpenFile(const char* path, const char* mode) {
  if (!path || !*path) return nullptr;
  return std::fopen(NativePath(path).c_str(), mode);
}

bool FileExists(const char* path) {
  struct stat st;
  return path && *path && ::stat(NativePath(path).c_str(), &st) == 0;
}

bool IsDirectory(const char* path) {
  struct stat st;
  return path && *path && ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const char* path) {
  return path && *path && ::unlink(NativePath(path).c_str()) == 0;
}

namespace {

// An absolute native path without empty and "." components and without a
// separator at its end; false for a relative path or one with "..".
bool NormalisePath(const std::string& native, std::string* out) {
  if (native.empty() || native[0] != '/') return false;
  out->clear();
  size_t i = 0;
  while (i < native.size()) {
    const size_t end = std::min(native.find('/', i), native.size());
    const std::string_view part(native.data() + i, end - i);
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      *out += '/';
      out->append(part);
    }
    i = end + 1;
  }
  if (out->empty()) *out = "/";
  return true;
}

bool Resolve(const std::string& path, std::string* out) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return false;
  *out = buf;
  return true;
}

// The part of `path` below `folder` ("a/b" for "/f/a/b" under "/f"), or
// false when the path does not begin with the folder.
bool BelowFolder(const std::string& path, const std::string& folder, std::string* rest) {
  const std::string prefix = folder == "/" ? folder : folder + "/";
  if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
  *rest = path.substr(prefix.size());
  return true;
}

}  // namespace

bool IsInsideFolder(const char* path, const char* folder) {
  if (!path || !*path || !folder || !*folder) return false;
  std::string p, f, realFolder, realPath, rest;
  if (!NormalisePath(NativePath(path), &p) || !NormalisePath(NativePath(folder), &f)) return false;
  if (!Resolve(f, &realFolder) || !Resolve(p, &realPath)) return false;
  // The path may spell the folder as it was given or as it resolves.
  if (!BelowFolder(p, f, &rest) && !BelowFolder(p, realFolder, &rest)) return false;
  // Below the folder nothing may change on resolving: a link there (to a
  // file outside, or back in through another name) changes the text.
  const std::string prefix = realFolder == "/" ? realFolder : realFolder + "/";
  return realPath == prefix + rest;
}

bool RemoveTempFile(const char* path) {
  const std::string temp = RegCtrl::GetTempDirectory();
  if (!IsInsideFolder(path, temp.c_str())) return false;
  std::string p;
  if (!NormalisePath(NativePath(path), &p)) return false;
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::unlink(p.c_str()) == 0;
}

bool RenameFile(const char* from, const char* to) {
  return from && to && std::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

bool MakeDirectories(const char* path, bool privateToUser) {
  if (!path || !*path) return false;
  std::string p = NativePath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  mode_t mode = privateToUser ? 0700 : 0777;
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i != p.size() && p[i] != '/') continue;
    std::string part = p.substr(0, i);
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  size_t start = 0;
  while (start < name.size() && IsSeparator(name[start])) ++start;
  if (!out.empty() && !IsSeparator(out.back())) out += '/';
  out.append(name.substr(start));
  return out;
}

std::string WithTrailingSeparator(std::string_view folder) {
  std::string out(folder);
  if (out.empty() || !IsSeparator(out.back())) out += '/';
  return out;
}

bool FormatBoundedV(char* buf, size_t size, const char* fmt, va_list ap) {
  if (!buf || size == 0) return false;
  int n = std::vsnprintf(buf, size, fmt, ap);
  if (n < 0) {
    buf[0] = '\0';
    return false;
  }
  return static_cast<size_t>(n) < size;
}

bool FormatBounded(char* buf, size_t size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  bool ok = FormatBoundedV(buf, size, fmt, ap);
  va_end(ap);
  return ok;
}

bool CopyBounded(char* buf, size_t size, std::string_view src) {
  if (!buf || size == 0) return false;
  size_t n = src.size() < size - 1 ? src.size() : size - 1;
  std::memcpy(buf, src.data(), n);
  buf[n] = '\0';
  return n == src.size();
}

std::string FormatString(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, ap);
    out.resize(static_cast<size_t>(n));
  }
  va_end(ap);
  return out;
}

// Writes the bytes into a new file beside `path` and renames it over
// `path`, so a reader sees the old file or the whole new one. The new file
// is made by mkstemp (never through a link someone left there).
bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  const std::string native = NativePath(path);
  std::string temp = native + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), native.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}
