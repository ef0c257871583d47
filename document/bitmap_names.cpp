// Which bitmap file names a drawing accepts (document/bitmap_names.h).
#include "document/bitmap_names.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "document/journal_file.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace {

// Decides whether a path may be read or deleted as a drawing's bitmap. Both path tests check the
// spelling first (absolute, no "..", a name of the right shape), and only then ask the file system
// to resolve the two folders and look at the file itself. Nothing is kept between calls, so an
// answer describes the disk only at the moment of the test.
constexpr std::string_view kBmp = ".bmp";
constexpr std::string_view kBmpTmp = ".bmptmp";

// Compares whole components, split at either separator: "a/../b" is caught, "a..b" is not.
bool HasDotDot(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// The folder of a program path, resolved (links and "." followed); empty
// when it does not exist.
std::string ResolvedFolder(std::string_view path) {
  std::string folder = PathFolder(path);
  if (folder.empty()) return {};
  char resolved[PATH_MAX];
  if (!::realpath(NativePath(folder).c_str(), resolved)) return {};
  return resolved;
}

// Nothing, or a regular file, has the path's name (links refused).
bool FreeOrRegular(const char* path) {
  struct stat st;
  if (::lstat(NativePath(path).c_str(), &st) != 0) return true;
  return S_ISREG(st.st_mode);
}

bool IsAbsolute(std::string_view path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

}  // namespace

bool IsStoredBitmapName(std::string_view name) {
  // The length test comes first so that the subtraction cannot wrap: "000.bmp" (7) passes,
  // "00.bmp" (6) fails.
  if (name.size() < 3 + kBmp.size() || name.substr(name.size() - kBmp.size()) != kBmp) return false;
  for (char c : name.substr(0, name.size() - kBmp.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

std::string DrawingBitmapPath(std::string_view drawingPath, std::string_view storedName) {
  if (drawingPath.size() < 4 || !IsStoredBitmapName(storedName)) return {};
  return std::string(drawingPath.substr(0, drawingPath.size() - 3)) + std::string(storedName);
}

bool IsDrawingBitmapPath(const char* path, const char* drawingPath) {
  if (!path || !drawingPath) return false;
  const std::string_view p(path), d(drawingPath);
  if (!IsAbsolute(p) || !IsAbsolute(d) || HasDotDot(p) || d.size() < 4) return false;
  // The name: the drawing's stem and a stored name.
  const std::string stem = PathFileName(d.substr(0, d.size() - 3));
  const std::string name = PathFileName(p);
  // For "plan.db" and "plan000.bmp" the stem "plan" is cut off and "000.bmp" is tested.
  if (stem.empty() || name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0 ||
      !IsStoredBitmapName(std::string_view(name).substr(stem.size())))
    return false;
  const std::string folder = ResolvedFolder(p);
  // An empty result means the folder could not be resolved; without the first test two such
  // failures would compare equal.
  return !folder.empty() && folder == ResolvedFolder(d) && FreeOrRegular(path);
}

bool IsTempBitmapPath(const char* path) {
  if (!path) return false;
  const std::string_view p(path);
  if (!IsAbsolute(p) || HasDotDot(p)) return false;
  // A journal stem (15 or 16 digits after its "T") and the image number
  // (three digits or more) run together.
  const std::string name = PathFileName(p);
  // The shortest run is 15 + 3 = 18 digits.
  if (!HasJournalStem(name, kBmp, 18, 22) && !HasJournalStem(name, kBmpTmp, 18, 22)) return false;
  const std::string folder = ResolvedFolder(p);
  // ResolvedFolder drops the last path component, so the "x" stands in for a file name.
  return !folder.empty() && folder == ResolvedFolder(RegCtrl::GetTempDirectory() + "x") && FreeOrRegular(path);
}

bool IsBitmapSourcePath(const char* path, const char* drawingPath) {
  // A null drawingPath fails only the second test; working copies are still accepted.
  return IsTempBitmapPath(path) || IsDrawingBitmapPath(path, drawingPath);
}

bool RemoveBitmapFile(const char* path, const char* drawingPath) {
  if (!IsBitmapSourcePath(path, drawingPath)) return false;
  struct stat st;
  // The test above also accepts a name that no file has yet, so existence is checked here.
  if (::lstat(NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return RemoveFile(path);
}
