#pragma once
// Files and paths. The program builds paths as the system always has, with
// '\' or '/' as separators and in CP932; every file function here accepts
// both separators and converts the path to the file system's UTF-8.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// The path as the file system wants it: UTF-8, '/' separators, and every
// byte escape of ProgramPathFromArgument back as its raw byte.
std::string NativePath(std::string_view path);

// The program path (CP932) of a file name given on the command line, which
// is bytes as the file system holds them. Valid UTF-8 whose characters
// convert to CP932 and back exactly converts as any text does (an ASCII
// name stays as it is). Every other byte travels as the private-use
// character U+E000 + byte in CP932 (the user-defined area F040..): each
// byte that is not valid UTF-8, each byte of a character CP932 lacks or
// does not give back unchanged, and each byte of a character of U+E000..
// U+E0FF itself; a 0x5C right after an escaped Shift_JIS lead byte is that
// character's trail byte and is escaped too (a plain '\' stays a
// separator). NativePath gives the bytes back, so any name, a Shift_JIS one
// included, names the same file afterwards.
std::string ProgramPathFromArgument(std::string_view native);
// The path as a person at this terminal should see it: the name as the
// file system knows it (NativePath), so that it can be typed or pasted
// back; a name that is not UTF-8 shows as the terminal shows its bytes.
std::string DisplayPath(std::string_view programPath);
// Whether both paths name one existing file (same device and inode).
bool IsSameFile(const char* a, const char* b);
// A file system path (UTF-8, '/') with the symbolic links at its last
// component followed to the name they lead to, which need not exist (a
// link whose target is relative is read from the link's folder). A path
// whose last component is no link comes back as it is; so does one whose
// links go round (more than 40 of them).
std::string FollowFileLinks(const std::string& nativePath);

// fopen with a program path.
FILE* OpenFile(const char* path, const char* mode);
// Opens a file named from outside (a request, a file's contents) for
// reading ("rb"), only when it is a regular file: the open itself never
// waits (O_NONBLOCK), so a FIFO without a writer or a device cannot stop
// the program, and anything but a regular file is refused with EINVAL.
// Null, with errno set, when it is refused or does not open.
FILE* OpenRegularFileForReading(const char* path);

bool FileExists(const char* path);  // a file or a folder
bool IsDirectory(const char* path);
bool RemoveFile(const char* path);  // a file, not a folder
bool RenameFile(const char* from, const char* to);
// Writes the bytes into a new file beside `path` (AtomicFile: made by
// mkstemp, never through a link left there, synced) and renames it over
// `path`: a reader sees the old file or the whole new one. False (the old
// file untouched, no temporary file left) on failure.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
// Whether `path` names an existing entry strictly inside `folder`. Both are
// resolved (realpath) and the resolved path must lie under the resolved
// folder. Refused: a relative path, a path with a ".." component, and a
// path that passes through a symbolic link below the folder (the entry
// itself included); the folder itself may be reached through links.
bool IsInsideFolder(const char* path, const char* folder);
// Deletes a path read from a file or a peer: only a regular file inside the
// program's own temporary folder (RegCtrl::GetTempDirectory, checked with
// IsInsideFolder) is deleted. True when it was.
bool RemoveTempFile(const char* path);
// Creates the folder and its missing parents; `privateToUser` makes every
// folder it creates readable by the user only.
bool MakeDirectories(const char* path, bool privateToUser = false);

// Joins a folder and a name with one separator between them.
std::string JoinPath(std::string_view folder, std::string_view name);
// The path with a separator at its end.
std::string WithTrailingSeparator(std::string_view folder);
// The whole file (a program path) into `bytes`, at most `limit` bytes:
// false when it cannot be opened or read, is no regular file (a folder, a
// FIFO, a device: refused at once), or is larger (then
// `tooLarge`, when given, is set).
bool ReadFileBytes(const std::string& path, std::string* bytes, size_t limit = SIZE_MAX, bool* tooLarge = nullptr);
// The folder part of a program path with its separator ("" for a bare
// name) and the name after it. '/' and '\' separate; a CP932 trail byte
// 0x5C does not.
std::string PathFolder(std::string_view path);
std::string PathFileName(std::string_view path);

// Bounded formatting into a fixed-size buffer (the 260-byte paths and the
// other fixed fields of the system): never writes more than `size` bytes and
// always terminates. Returns true when everything fitted, false when the
// text was cut (or size is 0).
bool FormatBounded(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
bool FormatBoundedV(char* buf, size_t size, const char* fmt, va_list ap) __attribute__((format(printf, 3, 0)));
// Copies at most size-1 bytes of `src` and a zero; true when all fitted.
bool CopyBounded(char* buf, size_t size, std::string_view src);

// printf into a std::string.
std::string FormatString(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

constexpr size_t kMaxPath = 260;
