// The drawing's part shape store: the triangles of the placed parts, read
// from the shipped archives and the user's own part files, cached per
// drawing and written back to the user's files after a save. Also the
// label conversion step that follows a drawing's conversion.
#include "document/part_shapes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>

#include "document/command_history.h"
#include "document/label_conversion.h"
#include "document/shading.h"
#include "platform/line_file.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

// The triangles are read and written as they lie in the file.
static_assert(sizeof(PartVertex) == kPartVertexSize);
static_assert(sizeof(PartTriangle) == kPartTriangleSize);
static_assert(std::is_trivially_copyable_v<PartTriangle>);
static_assert(std::endian::native == std::endian::little, "part files are little-endian");

// The layer of the labels when the setting is missing.
constexpr int kDefaultLabelLayer = 102;
// The mode number the label converter gives its labels.
constexpr int kLabelModeNumber = 31;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Opens a part file for reading and gives its length. Only a regular file
// is opened (a pipe or a device named like a part could block or never
// end), and only one of a usable length.
FilePtr OpenPartFile(const std::string& path, uint64_t* length) {
  if (path.empty()) return nullptr;
  const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<uint64_t>(st.st_size) < kPartFileMinSize || static_cast<uint64_t>(st.st_size) > kPartFileMaxSize) {
    ::close(fd);
    return nullptr;
  }
  FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  *length = static_cast<uint64_t>(st.st_size);
  return FilePtr(f);
}

bool ReadU32(FILE* f, uint32_t* value) { return std::fread(value, sizeof *value, 1, f) == 1; }

// A shape block of `size` bytes at the file's position: the whole
// triangles behind the count, at most count of them. `size` is already
// bounded by the file's length, so is the allocation.
bool ReadShapeBlock(FILE* f, uint64_t size, PartRecords* shape) {
  std::vector<PartTriangle> records;
  if (size >= 4) {
    uint32_t count = 0;
    if (!ReadU32(f, &count)) return false;
    const uint64_t n = std::min<uint64_t>(count, (size - 4) / kPartTriangleSize);
    records.resize(static_cast<size_t>(n));
    if (n != 0 && std::fread(records.data(), kPartTriangleSize, records.size(), f) != records.size()) return false;
  }
  shape->records.swap(records);
  return true;
}

bool IsShippedPart(const std::string& name) { return !name.empty() && name[0] == '%'; }

}  // namespace

// ---- Paths -----------------------------------------------------------------

std::string PartArchivePath(int number) {
  return FormatString("%sB%d.brt", WithTrailingSeparator(RegCtrl::GetRegString(10)).c_str(), number);
}

std::string UserPartFilePath(const std::string& name) {
  // A name from a drawing must not choose where a file is read or written:
  // ".." is refused outright, and the file must stay a direct entry of the
  // folder once the path is in the file system's form (a CP932 trail byte
  // 0x5C is no separator, a real '\' or '/' is).
  if (name.find("..") != std::string::npos) return "";
  const std::string folder = WithTrailingSeparator(RegCtrl::GetRegString(7)) + kUserPartFolder + "\\";
  std::string path = folder + "B" + name + ".brt";
  const std::string nativeFolder = NativePath(folder);
  const std::string nativePath = NativePath(path);
  if (nativePath.compare(0, nativeFolder.size(), nativeFolder) != 0 ||
      nativePath.find('/', nativeFolder.size()) != std::string::npos)
    return "";
  // Each name needs a file of its own, or a save would write one part's
  // shape over another's. Bytes CP932 lacks all become U+FFFD (a lead byte
  // at the end takes the '.' of ".brt"), and the user-defined characters
  // that stand for escaped bytes become raw bytes, which can spell another
  // name's characters. A name whose file name converts exactly and holds
  // no such byte is its own (the two codes CP932 has for some characters
  // name one file, as they do where the drawings come from); else the file
  // name must read back as this very name.
  const std::string fileName = "B" + name + ".brt";
  const std::string_view nativeName = std::string_view(nativePath).substr(nativeFolder.size());
  bool exact = false;
  const bool plain = SjisToUtf8(fileName, &exact) == nativeName && exact;
  if (!plain && ProgramPathFromArgument(nativeName) != fileName) return "";
  return path;
}

// ---- Records ---------------------------------------------------------------

void Database::PartRecords::Assign(const std::string& text) {
  if (text.size() < 4) {
    records.clear();
    return;
  }
  uint32_t count = 0;
  std::memcpy(&count, text.data(), sizeof count);
  const uint64_t n = std::min<uint64_t>(count, (text.size() - 4) / kPartTriangleSize);
  records.resize(static_cast<size_t>(n));
  if (n != 0) std::memcpy(records.data(), text.data() + 4, records.size() * kPartTriangleSize);
}

std::string SerializePartRecords(const PartRecords& shape) {
  const uint32_t count = static_cast<uint32_t>(shape.records.size());
  std::string out(4 + shape.records.size() * kPartTriangleSize, '\0');
  std::memcpy(out.data(), &count, sizeof count);
  if (!shape.records.empty())
    std::memcpy(out.data() + 4, shape.records.data(), shape.records.size() * kPartTriangleSize);
  return out;
}

void Database::GetPartRecords(const std::string& name, PartRecords* records) {
  const PartRecords& stored = PartTexts()[name];
  if (records && records != &stored) records->records = stored.records;
}

// ---- The cache -----------------------------------------------------------------

bool Database::FindPartText(const std::string& name, const PartRecords** shape) const {
  const auto found = PartTexts().find(name);
  if (found == PartTexts().end()) return false;
  if (shape) *shape = &found->second;
  return true;
}

namespace {

// Reads a shape with `read` into the cache under `name` and hands out the
// cached copy. False when the read fails or memory runs out.
template <typename Read>
bool ReadIntoCache(std::map<std::string, PartRecords>& cache, const std::string& name, const PartRecords** shape,
                   Read read) {
  try {
    PartRecords fresh;
    if (!read(&fresh)) return false;
    PartRecords& stored = cache[name];
    stored.records.swap(fresh.records);
    if (shape) *shape = &stored;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

const std::vector<PartTriangle>* CurrentDrawingPartShape(const std::string& code, int archive) {
  Database* db = GetCurrentDatabase();
  if (!db) return nullptr;
  const PartRecords* shape = nullptr;
  if (!db->LoadPartText(code, archive, &shape) || !shape) return nullptr;
  return &shape->records;
}

bool Database::LoadPartText(const std::string& name, int number, const PartRecords** shape) {
  if (FindPartText(name, shape)) return true;
  return ReadIntoCache(PartTexts(), name, shape, [&](PartRecords* read) {
    return IsShippedPart(name) ? ReadPartFromArchive(number, name, read) : ReadUserPartFile(name, read);
  });
}

bool Database::GetPartTextCurrent(const std::string& name, int number, const PartRecords** shape) {
  if (CurrentDatabase && CurrentDatabase->FindPartText(name, shape)) return true;
  return ReadIntoCache(PartTexts(), name, shape,
                       [&](PartRecords* read) { return ReadPartFromArchive(number, name, read); });
}

// ---- Files -----------------------------------------------------------------

bool Database::ReadPartFromArchive(int number, const std::string& name, PartRecords* shape) {
  if (!shape) return false;
  try {
    const std::string path = PartArchivePath(number);
    FArchive().Extraction(path.c_str());
    uint64_t length = 0;
    FilePtr f = OpenPartFile(path, &length);
    if (!f) return false;

    uint32_t rawCount = 0;
    if (!ReadU32(f.get(), &rawCount)) return false;
    const int32_t entries = static_cast<int32_t>(rawCount);
    uint64_t at = 4;  // where the next entry begins
    uint32_t offset = 0;
    bool found = false;
    std::string entryName;
    // Every entry takes at least 8 bytes of the file, so a count larger
    // than the file holds ends at its end.
    for (int32_t i = 0; i < entries && !found; ++i) {
      uint32_t nameLength = 0;
      if (length - at < 4 || !ReadU32(f.get(), &nameLength)) return false;
      at += 4;
      if (nameLength > length - at || length - at - nameLength < 4) return false;
      if (nameLength == name.size()) {
        entryName.assign(nameLength, '\0');
        if (nameLength != 0 && std::fread(entryName.data(), 1, nameLength, f.get()) != nameLength) return false;
        found = entryName == name;
      } else if (::fseeko(f.get(), static_cast<off_t>(nameLength), SEEK_CUR) != 0) {
        return false;
      }
      at += nameLength;
      if (!ReadU32(f.get(), &offset)) return false;
      at += 4;
    }
    if (!found || offset == 0) return false;

    if (offset > length - 4) return false;
    if (::fseeko(f.get(), static_cast<off_t>(offset), SEEK_SET) != 0 || ::ftello(f.get()) != static_cast<off_t>(offset))
      return false;
    uint32_t blockLength = 0;
    if (!ReadU32(f.get(), &blockLength)) return false;
    if (blockLength > length - offset - 4) return false;
    return ReadShapeBlock(f.get(), blockLength, shape);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool Database::ReadUserPartFile(const std::string& name, PartRecords* shape) {
  if (!shape) return false;
  try {
    uint64_t length = 0;
    FilePtr f = OpenPartFile(UserPartFilePath(name), &length);
    if (!f) return false;
    return ReadShapeBlock(f.get(), length, shape);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool Database::WriteUserPartTexts() const {
  if (PartTexts().empty()) return false;
  bool all = true;
  for (const auto& [name, shape] : PartTexts()) {
    if (IsShippedPart(name)) continue;  // shipped shapes are never written
    // A shape without triangles is a part that was asked for but never
    // read: its file would be too short to be used again, so writing it
    // could only destroy the user's part.
    if (shape.records.empty()) continue;
    const std::string path = UserPartFilePath(name);
    if (path.empty()) {
      // A name that would lead out of the folder is not written; the
      // others still are.
      all = false;
      continue;
    }
    try {
      if (!WriteFileAtomically(path, SerializePartRecords(shape))) return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  return all;
}

// ---- Label conversion step -----------------------------------------------------

namespace {

LabelConverter InstalledLabelConverter = nullptr;

}  // namespace

void SetLabelConverter(LabelConverter converter) { InstalledLabelConverter = converter; }

LabelConverter GetLabelConverter() { return InstalledLabelConverter; }

void Database::RunLabelConversion(uint8_t mode) {
  int layer = kDefaultLabelLayer;
  GetDefInt("CGConfirmLay", layer);
  const int converted = InstalledLabelConverter ? InstalledLabelConverter(this, mode, layer, kLabelModeNumber) : 0;
  if (converted == 0) return;
  // New labels are shown: the display flag of their mode number (the last
  // of the first 32, which the default flags hide) is cleared when set, and
  // the next command end rebuilds the shading data.
  uint8_t flags[kShadingModeFlagCount] = {};
  GetShadingModelMask(this, flags);
  if (flags[kLabelModeNumber] == 0) return;
  flags[kLabelModeNumber] = 0;
  SetShadingModelMask(this, flags);
  History().ShadingRequest() = -1;
}
