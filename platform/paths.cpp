#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/atomic_file.h"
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

namespace {

// A byte that a command-line name holds but CP932 cannot carry travels as
// the private-use character U+E000 + byte (CP932 user-defined area F040..).
constexpr char32_t kByteEscapeBase = 0xE000;

// Whether U+E000 + (the character's low byte) stands for a raw byte: the
// bytes 0x80..0xFF, and 0x5C as the trail byte of an escaped Shift_JIS
// character (a plain '\' is a separator).
bool IsByteEscape(char32_t c) {
  return (c >= kByteEscapeBase + 0x80 && c <= kByteEscapeBase + 0xFF) || c == kByteEscapeBase + 0x5C;
}

// The code point of the valid UTF-8 character at s[i] and its length; 0
// length for an invalid sequence (bad lead, bad continuation, overlong, a
// surrogate, beyond U+10FFFF, cut).
size_t DecodeUtf8(std::string_view s, size_t i, char32_t* out) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n;
  char32_t cp;
  char32_t min;
  if (c < 0x80) {
    *out = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *out = cp;
  return n;
}

std::string EncodeUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The CP932 form of the escape of one byte.
std::string EscapedByte(unsigned char byte) { return Utf8ToSjis(EncodeUtf8(kByteEscapeBase + byte)); }

// The UTF-8 text with every byte escape turned back into its byte; with
// `separators` '\' becomes '/' (a restored 0x5C stays a byte).
std::string RestoreEscapedBytes(const std::string& utf8, bool separators) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const size_t n = DecodeUtf8(utf8, i, &cp);
    if (n == 3 && IsByteEscape(cp)) {
      out += static_cast<char>(cp - kByteEscapeBase);
      i += 3;
      continue;
    }
    const char c = utf8[i];
    out += separators && c == '\\' ? '/' : c;
    ++i;
  }
  return out;
}

}  // namespace

std::string NativePath(std::string_view path) {
  // Convert first: a CP932 trail byte may be 0x5C, which is no separator.
  if (IsAscii(path)) {
    std::string out(path);
    for (char& c : out)
      if (c == '\\') c = '/';
    return out;
  }
  return RestoreEscapedBytes(SjisToUtf8(path), true);
}

std::string ProgramPathFromArgument(std::string_view native) {
  if (IsAscii(native)) return std::string(native);
  std::string out;
  out.reserve(native.size() * 2);
  // After an escaped Shift_JIS lead byte, the next byte is its trail.
  bool trailNext = false;
  for (size_t i = 0; i < native.size();) {
    char32_t cp = 0;
    const size_t n = DecodeUtf8(native, i, &cp);
    if (n == 1) {
      const bool trail = trailNext;
      trailNext = false;
      if (trail && native[i] == '\\') {
        out += EscapedByte(0x5C);
      } else {
        out += native[i];
      }
      ++i;
      continue;
    }
    if (n > 1 && !(cp >= kByteEscapeBase && cp <= kByteEscapeBase + 0xFF)) {
      const std::string_view character = native.substr(i, n);
      bool exact = false;
      std::string sjis = Utf8ToSjis(character, &exact);
      if (exact && SjisToUtf8(sjis) == character) {
        out += sjis;
        trailNext = false;
        i += n;
        continue;
      }
    }
    // Not valid UTF-8, not in CP932, or itself in the escape block: every
    // byte of it travels escaped.
    const size_t count = n == 0 ? 1 : n;
    for (size_t k = 0; k < count; ++k) {
      const auto byte = static_cast<unsigned char>(native[i + k]);
      out += EscapedByte(byte);
      trailNext = trailNext ? false : IsSjisLeadByte(byte);
    }
    i += count;
  }
  return out;
}

std::string DisplayPath(std::string_view programPath) { return NativePath(programPath); }

std::string FollowFileLinks(const std::string& nativePath) {
  std::string path = nativePath;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return nativePath;
    std::string next(target, static_cast<size_t>(n));
    if (next[0] != '/') {
      const size_t cut = path.find_last_of('/');
      if (cut != std::string::npos) next = path.substr(0, cut + 1) + next;
    }
    path = next;
  }
  return nativePath;
}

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

FILE* OpenRegularFileForReading(const char* path) {
  if (!path || !*path) {
    errno = ENOENT;
    return nullptr;
  }
  const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = EINVAL;
  } else {
    // Reads of a regular file wait as reads always do.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
  }
  if (error == 0) {
    if (FILE* file = ::fdopen(fd, "rb")) return file;
    error = errno;
  }
  ::close(fd);
  errno = error;
  return nullptr;
}

bool FileExists(const char* path) {
  struct stat st;
  return path && *path && ::stat(NativePath(path).c_str(), &st) == 0;
}

bool IsDirectory(const char* path) {
  struct stat st;
  return path && *path && ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const char* path) { return path && *path && ::unlink(NativePath(path).c_str()) == 0; }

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

namespace {

// Where the name of a program path starts: after its last separator.
size_t FileNameStart(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (IsSjisLeadByte(c) && i + 1 < path.size()) {
      ++i;
    } else if (c == '/' || c == '\\') {
      start = i + 1;
    }
  }
  return start;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::string* bytes, size_t limit, bool* tooLarge) {
  if (tooLarge != nullptr) *tooLarge = false;
  bytes->clear();
  FILE* file = OpenRegularFileForReading(path.c_str());
  if (file == nullptr) return false;
  char buffer[65536];
  bool ok = true;
  while (true) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file);
    if (got == 0) {
      ok = std::ferror(file) == 0;
      break;
    }
    if (bytes->size() + got > limit) {
      if (tooLarge != nullptr) *tooLarge = true;
      ok = false;
      break;
    }
    bytes->append(buffer, got);
  }
  std::fclose(file);
  return ok;
}

std::string PathFolder(std::string_view path) { return std::string(path.substr(0, FileNameStart(path))); }

std::string PathFileName(std::string_view path) { return std::string(path.substr(FileNameStart(path))); }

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

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  AtomicFile file;
  if (!file.Open(path.c_str(), /*replaceExisting=*/true)) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) != bytes.size()) return false;
  return file.Commit();
}
