// The middle-file reader: one open file at a time, found records handed out
// as opaque byte strings. Every position and length read from the file is
// checked against the file's length before it is used, so that a damaged or
// hostile file can neither make a walk loop nor make the reader allocate
// more than the file holds.
#include "convert/middle_file.h"

#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "platform/failure.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr int kAnyType = 1000;
constexpr int64_t kHeaderSize = 128;
constexpr int64_t kRecordHeaderSize = 24;
constexpr size_t kCompanionValueBytes = 36;

uint32_t ReadU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t ReadU64(const unsigned char* p) {
  return static_cast<uint64_t>(ReadU32(p)) | (static_cast<uint64_t>(ReadU32(p + 4)) << 32);
}

int64_t PadTo8(int64_t n) { return (n + 7) & ~static_cast<int64_t>(7); }

struct RecordHeader {
  uint32_t total = 0;
  int type = 0;
  int64_t value = 0;
  uint32_t length = 0;
};

}  // namespace

bool IsBareFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (IsSjisLeadByte(c) && i + 1 < name.size()) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

namespace {

class MiddleDocFile {
 public:
  MiddleDocFile() = default;
  MiddleDocFile(const MiddleDocFile&) = delete;
  MiddleDocFile& operator=(const MiddleDocFile&) = delete;
  ~MiddleDocFile() { Close(); }

  // Closes the file; nothing is deleted (the read handover does that once
  // the drawing is safe).
  void Close() {
    if (file_ != nullptr) {
      std::fclose(file_);
      file_ = nullptr;
    }
    companionPath_.clear();
    path_.clear();
    for (auto& map : index_) map.clear();
  }

  bool Open(const std::string& path) {
    path_ = path;
    // A FIFO or a device must not stop the program: regular files only.
    file_ = OpenRegularFileForReading(path.c_str());
    if (file_ == nullptr) return false;
    if (fseeko(file_, 0, SEEK_END) != 0) return false;
    length_ = ftello(file_);
    if (length_ < 0) return false;
    unsigned char header[kHeaderSize];
    if (!ReadAt(0, header, sizeof header)) return false;
    identity_ = static_cast<int32_t>(ReadU32(header));
    indexStart_ = ReadU32(header + 0x18);
    sheetGroupStart_ = ReadU32(header + 0x1C);
    indexEnd_ = ReadU32(header + 0x28);
    companionOffset_ = ReadU32(header + 0x2C);
    for (int k = 0; k < 16; ++k) globalStart_[k] = ReadU32(header + 0x40 + 4 * k);
    return IsWhole() && BuildIndex() && ReadCompanion();
  }

  int64_t identity() const { return identity_; }
  const std::string& path() const { return path_; }
  const std::string& companionPath() const { return companionPath_; }

  bool ReadHeader(int64_t position, RecordHeader* header) {
    if (position <= 0 || position >= length_) return false;
    unsigned char raw[kRecordHeaderSize];
    if (!ReadAt(position, raw, sizeof raw)) return false;
    header->total = ReadU32(raw);
    header->type = static_cast<int32_t>(ReadU32(raw + 4));
    header->value = static_cast<int64_t>(ReadU64(raw + 8));
    header->length = ReadU32(raw + 16);
    return true;
  }

  // Reads the data of the record; expected type kAnyType takes any type.
  // The length is checked against the file before anything is allocated.
  bool ReadRecordData(int64_t position, int expectedType, std::string* text, int* type) {
    RecordHeader header;
    if (!ReadHeader(position, &header)) return false;
    if (expectedType != kAnyType && header.type != expectedType) return false;
    if (type != nullptr) *type = header.type;
    const int64_t dataStart = position + kRecordHeaderSize;
    if (static_cast<int64_t>(header.length) > length_ - dataStart) return false;
    std::string data(header.length, '\0');
    if (header.length > 0 && !ReadAt(dataStart, data.data(), header.length)) return false;
    *text = std::move(data);
    return true;
  }

  // The record right after the parent's padded data, when the parent is
  // of `parentType` and the child of the type that parent holds.
  int64_t FirstChild(int64_t position, int parentType) {
    RecordHeader parent;
    if (!ReadHeader(position, &parent) || parent.type != parentType) return 0;
    const int64_t child = position + kRecordHeaderSize + PadTo8(parent.length);
    RecordHeader header;
    if (!ReadHeader(child, &header)) return 0;
    const int childType = parentType == kMiddleSheetGroup ? kMiddleSheet
                          : parentType == kMiddleSheet    ? kMiddleFigure
                                                          : kAnyType;
    if (childType != kAnyType && header.type != childType) return 0;
    return child;
  }

  // The record after the whole subtree of the one at `position` (by its
  // total), when its type is `type` (kAnyType: any) and, for type 8, its
  // value is `value`. A total that does not even cover the record's own
  // header and data ends the walk.
  int64_t Next(int64_t position, int type, bool checkValue = false, int64_t value = 0) {
    RecordHeader header;
    if (!ReadHeader(position, &header)) return 0;
    if (type != kAnyType && header.type != type) return 0;
    if (static_cast<int64_t>(header.total) < kRecordHeaderSize + PadTo8(header.length)) return 0;
    const int64_t next = position + header.total;
    RecordHeader nextHeader;
    if (!ReadHeader(next, &nextHeader)) return 0;
    if (type != kAnyType && nextHeader.type != type) return 0;
    if (checkValue && nextHeader.value != value) return 0;
    return next;
  }

  // The record at a section start when it is of the type.
  int64_t At(int64_t position, int type) {
    RecordHeader header;
    if (!ReadHeader(position, &header) || header.type != type) return 0;
    return position;
  }

  int64_t FirstGlobal(int kind) {
    const int64_t start = globalStart_[kind];
    const int64_t end = kind < 15 ? globalStart_[kind + 1] : sheetGroupStart_;
    if (start == end) return 0;
    RecordHeader header;
    if (!ReadHeader(start, &header) || header.type != kMiddleGlobalProperty || header.value != kind) return 0;
    lastKind_ = kind;
    return start;
  }

  int64_t lastKind() const { return lastKind_; }
  int64_t sheetGroupStart() const { return sheetGroupStart_; }
  int64_t lineFontStart() const { return indexEnd_; }

  bool TextByKey(uint32_t key, std::string* text) {
    const auto& map = index_[key >> 28];
    const auto found = map.find(key);
    if (found == map.end()) return false;
    return ReadRecordData(found->second, kMiddleIndexEntry, text, nullptr);
  }

 private:
  bool ReadAt(int64_t position, void* buffer, size_t size) {
    if (position < 0 || static_cast<int64_t>(size) > length_ - position) return false;
    if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) return false;
    return std::fread(buffer, 1, size, file_) == size;
  }

  // Whether the file is not cut short (a copy or transfer that stopped): a
  // cut file would read as a drawing without its last figures or line
  // fonts, and the read would consume it. Every section the header names
  // starts within the file, and the line fonts, the last section the walks
  // reach, hold their data whole. (A cut inside the index or the companion
  // fails their own reads.)
  bool IsWhole() {
    for (const int64_t start : {sheetGroupStart_, indexStart_, indexEnd_, companionOffset_}) {
      if (start > length_) return false;
    }
    for (const int64_t start : globalStart_) {
      if (start > length_) return false;
    }
    RecordHeader header;
    for (int64_t position = indexEnd_; ReadHeader(position, &header) && header.type == kMiddleLineFont;) {
      if (static_cast<int64_t>(header.length) > length_ - position - kRecordHeaderSize) return false;
      if (static_cast<int64_t>(header.total) < kRecordHeaderSize + PadTo8(header.length)) break;
      position += header.total;
    }
    return true;
  }

  bool BuildIndex() {
    int64_t position = indexStart_;
    while (position < indexEnd_) {
      unsigned char raw[kRecordHeaderSize + 4];
      if (!ReadAt(position, raw, sizeof raw)) return false;
      if (static_cast<int32_t>(ReadU32(raw + 4)) != kMiddleIndexEntry) return false;
      const uint32_t total = ReadU32(raw);
      const uint32_t length = ReadU32(raw + 16);
      // A total that does not cover the entry ends the index: the walk
      // could not advance past it.
      if (length < 4 || static_cast<int64_t>(total) < kRecordHeaderSize + PadTo8(length)) break;
      const uint32_t key = ReadU32(raw + kRecordHeaderSize);
      index_[key >> 28].emplace(key, position);  // the first position stays
      position += total;
    }
    return true;
  }

  bool ReadCompanion() {
    if (companionOffset_ == 0) return true;
    std::string data;
    if (!ReadRecordData(companionOffset_, kMiddleCompanion, &data, nullptr)) return false;
    if (data.size() < kCompanionValueBytes) return false;
    const auto* raw = reinterpret_cast<const unsigned char*>(data.data());
    for (int i = 0; i < 4; ++i) companionValues_[i] = ReadU64(raw + 8 * i);
    companionExtra_ = ReadU32(raw + 32);
    std::string name = data.substr(kCompanionValueBytes);
    const size_t zero = name.find('\0');
    if (zero != std::string::npos) name.resize(zero);
    if (!IsBareFileName(name)) return false;
    const std::string companion = PathFolder(path_) + name;
    if (!FileExists(companion.c_str()) || IsDirectory(companion.c_str())) return false;
    companionPath_ = companion;
    return true;
  }

  FILE* file_ = nullptr;
  std::string path_;
  int64_t length_ = 0;
  int64_t identity_ = 0;
  int64_t indexStart_ = 0;
  int64_t sheetGroupStart_ = 0;
  int64_t indexEnd_ = 0;
  int64_t companionOffset_ = 0;
  int64_t globalStart_[16] = {};
  std::map<uint32_t, int64_t> index_[16];
  int64_t lastKind_ = -1;
  uint64_t companionValues_[4] = {0, 0, 0, 0};
  uint32_t companionExtra_ = 0;
  std::string companionPath_;
};

// The process-wide reader: no file or the one open file.
std::unique_ptr<MiddleDocFile> g_open;

// The files of the last read that are to be consumed once its drawing is
// safe; empty paths for none.
struct ReadHandover {
  bool remembered = false;
  std::string middleFile;
  std::string companion;
  std::string deleteList;
};
ReadHandover g_handover;

// Whether the middle file is to be kept: debug mode, or the marker file
// "<path>.$$$" beside it.
bool KeepsMiddleFile(const std::string& path) {
  if (IsDebugMode()) return true;
  const std::string marker = path + ".$$$";
  return FileExists(marker.c_str());
}

MiddleDocFile* OpenDoc() { return g_open.get(); }

// The open file when the handle is its identity.
MiddleDocFile* DocOf(int64_t handle) {
  MiddleDocFile* doc = OpenDoc();
  if (doc == nullptr || handle == 0 || handle != doc->identity()) return nullptr;
  return doc;
}

// The first child of a record of the parent type, or the record after one
// of the type, in the open file; 0 without a file or such a record.
int64_t FirstChildOf(int64_t parent, int parentType) {
  MiddleDocFile* doc = OpenDoc();
  return doc == nullptr ? 0 : doc->FirstChild(parent, parentType);
}
int64_t NextOf(int64_t position, int type) {
  MiddleDocFile* doc = OpenDoc();
  return doc == nullptr ? 0 : doc->Next(position, type);
}

bool TextOf(int64_t position, int type, std::string* text) {
  if (text == nullptr) return false;
  text->clear();
  MiddleDocFile* doc = OpenDoc();
  if (doc == nullptr) return false;
  std::string data;
  if (!doc->ReadRecordData(position, type, &data, nullptr)) return false;
  *text = std::move(data);
  return true;
}

}  // namespace

int64_t MiddleFileOpen(const std::string& path) {
  g_open.reset();
  auto doc = std::make_unique<MiddleDocFile>();
  if (!doc->Open(path)) {
    doc->Close();
    return 0;
  }
  g_open = std::move(doc);
  return g_open->identity();
}

bool MiddleFileGetDrawingText(int64_t handle, std::string* text) {
  if (text == nullptr) return false;
  text->clear();
  if (DocOf(handle) == nullptr) return false;
  return TextOf(kHeaderSize, kMiddleDrawingInfo, text);
}

int64_t MiddleFileFirstGlobalProperty(int64_t handle, int kind) {
  MiddleDocFile* doc = DocOf(handle);
  if (doc == nullptr || kind < 0 || kind > 15) return 0;
  return doc->FirstGlobal(kind);
}

int64_t MiddleFileNextGlobalProperty(int64_t position) {
  MiddleDocFile* doc = OpenDoc();
  if (doc == nullptr || doc->lastKind() < 0) return 0;
  return doc->Next(position, kMiddleGlobalProperty, true, doc->lastKind());
}

bool MiddleFileGetGlobalPropertyText(int64_t position, std::string* text) {
  return TextOf(position, kMiddleGlobalProperty, text);
}

int64_t MiddleFileFirstSheetGroup(int64_t handle) {
  MiddleDocFile* doc = DocOf(handle);
  return doc == nullptr ? 0 : doc->At(doc->sheetGroupStart(), kMiddleSheetGroup);
}

int64_t MiddleFileNextSheetGroup(int64_t position) { return NextOf(position, kMiddleSheetGroup); }

bool MiddleFileGetSheetGroupText(int64_t position, std::string* text) {
  return TextOf(position, kMiddleSheetGroup, text);
}

int64_t MiddleFileFirstSheet(int64_t sheetGroup) { return FirstChildOf(sheetGroup, kMiddleSheetGroup); }

int64_t MiddleFileNextSheet(int64_t position) { return NextOf(position, kMiddleSheet); }

bool MiddleFileGetSheetText(int64_t position, std::string* text) { return TextOf(position, kMiddleSheet, text); }

int64_t MiddleFileFirstFigure(int64_t sheet) { return FirstChildOf(sheet, kMiddleSheet); }

int64_t MiddleFileNextFigure(int64_t position) { return NextOf(position, kMiddleFigure); }

bool MiddleFileGetFigureText(int64_t position, std::string* text) { return TextOf(position, kMiddleFigure, text); }

int64_t MiddleFileFirstItem(int64_t figure) { return FirstChildOf(figure, kMiddleFigure); }

int64_t MiddleFileNextItem(int64_t position) { return NextOf(position, kAnyType); }

int MiddleFileGetItemText(int64_t position, std::string* text) {
  if (text == nullptr) return VAMO_FAIL(kMiddleNoItem);
  text->clear();
  MiddleDocFile* doc = OpenDoc();
  if (doc == nullptr) return VAMO_FAIL(kMiddleNoItem);
  std::string data;
  int type = -1;
  if (!doc->ReadRecordData(position, kAnyType, &data, &type)) return VAMO_FAIL(kMiddleNoItem);
  *text = std::move(data);
  switch (type) {
    case kMiddleFigure:
    case kMiddlePrimitive:
    case kMiddleAttribute:
    case kMiddleItemEnd:
      return type;
    default:
      return kMiddleNoItem;  // another record: its text is handed out all the same
  }
}

int64_t MiddleFileFirstLineFont(int64_t handle) {
  MiddleDocFile* doc = DocOf(handle);
  return doc == nullptr ? 0 : doc->At(doc->lineFontStart(), kMiddleLineFont);
}

int64_t MiddleFileNextLineFont(int64_t position) { return NextOf(position, kMiddleLineFont); }

bool MiddleFileGetLineFontText(int64_t position, std::string* text) { return TextOf(position, kMiddleLineFont, text); }

bool MiddleFileGetTextByKey(int64_t handle, uint32_t key, std::string* text) {
  if (text == nullptr) return false;
  text->clear();
  MiddleDocFile* doc = DocOf(handle);
  if (doc == nullptr) return false;
  std::string data;
  if (!doc->TextByKey(key, &data)) return false;
  *text = std::move(data);
  return true;
}

bool MiddleFileClose(int64_t handle) {
  if (handle == 0) return false;
  g_open.reset();
  return true;
}

bool RememberReadHandover(int64_t handle, const std::string& deleteList) {
  MiddleDocFile* doc = DocOf(handle);
  if (doc == nullptr) return false;
  ReadHandover handover;
  handover.remembered = true;
  if (!KeepsMiddleFile(doc->path())) handover.middleFile = doc->path();
  handover.companion = doc->companionPath();
  handover.deleteList = deleteList;
  g_handover = std::move(handover);
  return true;
}

bool HasReadHandover() { return g_handover.remembered; }

void ConsumeReadHandover() {
  const ReadHandover handover = std::move(g_handover);
  g_handover = ReadHandover();
  if (!handover.remembered) return;
  if (!handover.companion.empty()) RemoveFile(handover.companion.c_str());
  // The keep rules are asked again: a marker put beside the file after the
  // read still keeps it.
  if (!handover.middleFile.empty() && !KeepsMiddleFile(handover.middleFile)) RemoveFile(handover.middleFile.c_str());
  // The delete list's path comes from the request: only a file of the
  // program's own temporary folder goes.
  if (!handover.deleteList.empty()) RemoveTempFile(handover.deleteList.c_str());
}

void ForgetReadHandover() { g_handover = ReadHandover(); }

void ResetMiddleFileReader() {
  g_open.reset();
  ForgetReadHandover();
}
