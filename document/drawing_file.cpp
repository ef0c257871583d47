#include "document/drawing_file.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/bitmap_names.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/file_state.h"
#include "document/journal_file.h"
#include "document/screen_tables.h"
#include "document/view_registry.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/search.h"
#include "store/store.h"
#include "store/store_context.h"

namespace {

constexpr int32_t kDrawingClassBitmap = 60;  // bitmap: an image placed in the drawing
constexpr size_t kPointerOffset = 19;        // after "CAD database Ver.2 "
constexpr size_t kOldPointerOffset = 20;
constexpr char kPointerTag[] = "DbHeader:Ver=1:";
constexpr char kPropertyName[] = "BUKKEN:";
constexpr char kPropertyComment[] = "COMMENT:";
// One stored OLE item: its entity id (8 bytes), the length of its bytes
// (4 bytes), the bytes.
constexpr size_t kOleItemHead = 12;

// ---- Little-endian fields.

void PutLe(std::string* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint64_t GetLe(const unsigned char* in, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | in[i];
  return value;
}

std::string EncodeTrailer(const DrawingTrailer& t) {
  std::string out;
  PutLe(&out, static_cast<uint64_t>(t.storeTextEnd), 8);
  PutLe(&out, static_cast<uint64_t>(t.oleItemsPos), 8);
  PutLe(&out, static_cast<uint32_t>(t.oleItemCount), 4);
  PutLe(&out, static_cast<uint32_t>(t.thumbnailScreen), 4);
  PutLe(&out, static_cast<uint64_t>(t.thumbnailPos), 8);
  PutLe(&out, t.thumbnailSize, 4);
  PutLe(&out, t.reserved1, 4);
  PutLe(&out, static_cast<uint64_t>(t.propertyTextPos), 8);
  PutLe(&out, t.propertyTextSize, 4);
  PutLe(&out, t.reserved2, 4);
  return out;
}

// The first `n` bytes of a 56-byte image of the trailer; the rest stay 0.
DrawingTrailer DecodeTrailer(const unsigned char* in, size_t n) {
  unsigned char bytes[kDrawingTrailerSize] = {};
  std::memcpy(bytes, in, std::min<size_t>(n, sizeof bytes));
  DrawingTrailer t;
  t.storeTextEnd = static_cast<int64_t>(GetLe(bytes + 0, 8));
  t.oleItemsPos = static_cast<int64_t>(GetLe(bytes + 8, 8));
  t.oleItemCount = static_cast<int32_t>(GetLe(bytes + 16, 4));
  t.thumbnailScreen = static_cast<int32_t>(GetLe(bytes + 20, 4));
  t.thumbnailPos = static_cast<int64_t>(GetLe(bytes + 24, 8));
  t.thumbnailSize = static_cast<uint32_t>(GetLe(bytes + 32, 4));
  t.reserved1 = static_cast<uint32_t>(GetLe(bytes + 36, 4));
  t.propertyTextPos = static_cast<int64_t>(GetLe(bytes + 40, 8));
  t.propertyTextSize = static_cast<uint32_t>(GetLe(bytes + 48, 4));
  t.reserved2 = static_cast<uint32_t>(GetLe(bytes + 52, 4));
  return t;
}

// ---- Reading parts of a file.

class InFile {
 public:
  explicit InFile(const char* path) : f_(OpenFile(path, "rb")) {
    if (f_ && std::fseek(f_, 0, SEEK_END) == 0) length_ = ftello(f_);
    if (length_ < 0) length_ = 0;
  }
  ~InFile() {
    if (f_) std::fclose(f_);
  }
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;
  bool ok() const { return f_ != nullptr; }
  int64_t length() const { return length_; }
  // Up to `n` bytes from `pos` (never beyond the end of the file).
  std::string Read(int64_t pos, int64_t n) {
    std::string out;
    if (!f_ || pos < 0 || n <= 0 || pos >= length_) return out;
    n = std::min(n, length_ - pos);
    if (fseeko(f_, pos, SEEK_SET) != 0) return out;
    out.resize(static_cast<size_t>(n));
    out.resize(std::fread(out.data(), 1, out.size(), f_));
    return out;
  }

 private:
  FILE* f_;
  int64_t length_ = 0;
};

// Whether [pos, pos + size) lies inside a file of `length` bytes.
bool InsideFile(int64_t pos, int64_t size, int64_t length) {
  return pos >= 0 && size >= 0 && pos <= length && size <= length - pos;
}

bool ParseHex(const std::string& text, int64_t* value) {
  if (text.empty() || text.size() > 16) return false;
  uint64_t v = 0;
  for (const char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return false;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  *value = static_cast<int64_t>(v);
  return true;
}

bool ParseDecimal(const std::string& text, int32_t* value) {
  size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  if (i == text.size() || text.size() - i > 10) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// The older pointer: "<hex>,<decimal>," from byte 20, before the '\n'.
bool ParseOldPointer(const unsigned char* header, DrawingTrailer* out) {
  DrawingTrailer parsed;
  DrawingTrailer* trailer = &parsed;
  std::string fields[2];
  int field = 0;
  for (size_t i = kOldPointerOffset; i < static_cast<size_t>(kDbHeaderLineLength); ++i) {
    const char c = static_cast<char>(header[i]);
    if (c == '\n') return false;
    if (c != ',') {
      fields[field].push_back(c);
      continue;
    }
    if (field == 0) {
      if (!ParseHex(fields[0], &trailer->oleItemsPos)) return false;
      trailer->storeTextEnd = trailer->oleItemsPos;
      field = 1;
    } else {
      if (!ParseDecimal(fields[1], &trailer->oleItemCount)) return false;
      *out = parsed;
      return true;
    }
  }
  return false;
}

// ---- The thumbnail: a PNG made in memory, so that no two saves share a
// file.

ThumbnailPainter g_thumbnailPainter = nullptr;

constexpr int kLastSheetScreen = 63;

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void FlushPngBytes(png_structp) {}

// The picture of the thumbnail's screen, drawn by the painter; a white
// square without one, or when the screen has no paper or the painter
// fails. Empty when no thumbnail is written (a negative trailer word) or
// libpng fails.
std::string MakeThumbnailPng(Database& drawing) {
  const int screen = ThumbnailScreen(drawing);
  if (screen < 0) return std::string();
  std::vector<uint8_t> rgb;
  const PaperData63& papers = drawing.Tables().Papers();
  const double width = papers.GetPaperSizeX(screen);
  const double height = papers.GetPaperSizeY(screen);
  const bool painted = g_thumbnailPainter && width > 0 && height > 0 &&
                       g_thumbnailPainter(drawing, screen, width, height, kThumbnailPixels, kThumbnailPixels, &rgb) &&
                       rgb.size() == static_cast<size_t>(kThumbnailPixels) * kThumbnailPixels * 3;
  if (!painted) rgb.assign(static_cast<size_t>(kThumbnailPixels) * kThumbnailPixels * 3, 0xFF);
  return EncodeRgbPng(rgb, kThumbnailPixels, kThumbnailPixels);
}

// ---- Entities.

bool IsLive(const Index* e) { return !(e->flags & kFlagsDelBit) && e->stat != 2; }

const char* BitmapName(Index* e) {
  if (e->classNo != kDrawingClassBitmap) return nullptr;
  void* data = nullptr;
  if (GetSubrecordData(e, kKindFilename, 1, &data) != 0 || !data) return nullptr;
  return static_cast<const char*>(data);
}

std::string SjisToEuc(const std::string& s) { return ConvertText(s, TextCode::Cp932, TextCode::EucJp); }
std::string EucToSjis(const std::string& s) { return ConvertText(s, TextCode::EucJp, TextCode::Cp932); }

// ---- Bitmap images around a save.

constexpr std::string_view kBitmapTempSuffix = ".bmptmp";

bool DrawingFileEndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string ImageNumberName(size_t k) { return FormatString("%03zu.bmp", k); }
std::string TempCopyName(size_t k) { return FormatString("%03zu.bmptmp", k); }

// A working copy kept for an image only undo can bring back: a journal
// stem and "%03d.bmptmp" directly in the temporary folder.
bool IsBitmapTempCopy(const std::string& path) {
  return DrawingFileEndsWith(path, kBitmapTempSuffix) && IsTempBitmapPath(path.c_str());
}

// Copies an image into `target` (written whole) when it lies where the
// drawing keeps its images (bitmap_names.h).
bool CopyBitmapFile(const std::string& source, const std::string& target, const std::string& drawingPath) {
  std::string bytes;
  return IsBitmapSourcePath(source.c_str(), drawingPath.c_str()) && ReadFileBytes(source, &bytes) &&
         WriteFileAtomically(target, bytes);
}

// The temporary folder and a journal name of the drawing made now, without
// its ".tmp", such that none of the copies a save makes ("000.bmp" ...,
// "000.bmptmp" ...) exists yet: two saves within one millisecond must not
// write over each other's copies, which entities may still name. Empty
// when no free name is found.
std::string FreeStagingBase(const Database& drawing, size_t images, size_t copies) {
  constexpr int kMaxBumps = 999;
  const std::string folder = RegCtrl::GetTempDirectory();
  std::string name = drawing.File().MakeJournalName();
  for (int bump = 0; bump <= kMaxBumps; ++bump) {
    const std::string base = folder + name.substr(0, name.size() - 4);
    bool free = true;
    for (size_t i = 0; free && i < images; ++i) free = !FileExists((base + ImageNumberName(i)).c_str());
    for (size_t j = 0; free && j < copies; ++j) free = !FileExists((base + TempCopyName(j)).c_str());
    if (free) return base;
    if (!BumpJournalName(&name)) break;
  }
  return {};
}

template <typename T>
size_t IndexOf(const std::vector<T>& list, const T& value) {
  return static_cast<size_t>(std::find(list.begin(), list.end(), value) - list.begin());
}

// ---- The appendix.

std::string OleItemBlock(const Database& drawing, int32_t* count) {
  std::string block;
  *count = 0;
  for (FOleClientItem* item : drawing.Views().OleItems()) {
    if (!item || !FindEntityInChain(CurrentStore().StoreHead, item->m_nEntityId)) continue;
    const auto* stored = dynamic_cast<const StoredOleItem*>(item);
    const std::string empty;
    const std::string& data = stored ? stored->m_data : empty;
    if (data.size() > UINT32_MAX) continue;
    PutLe(&block, item->m_nEntityId, 8);
    PutLe(&block, data.size(), 4);
    block += data;
    ++*count;
  }
  return block;
}

// The thumbnail block: the PNG made before the store text was written
// (the picture shows the drawing as it is saved). 1 when one was written.
int WriteThumbnail(const std::string& png, std::string* text, DrawingTrailer* trailer) {
  if (trailer->thumbnailScreen < 0 || png.empty() || png.size() > UINT32_MAX) return 0;
  trailer->thumbnailPos = static_cast<int64_t>(text->size());
  trailer->thumbnailSize = static_cast<uint32_t>(png.size());
  *text += png;
  return 1;
}

// The property text block: "BUKKEN:" with the name and "COMMENT:" with the
// comment, each ending in a zero byte; nothing (0) when both are empty.
int WritePropertyText(const Database& drawing, std::string* text, DrawingTrailer* trailer) {
  if (drawing.Tables().PropertyName().empty() && drawing.Tables().Comment().empty()) return 0;
  std::string block = kPropertyName + drawing.Tables().PropertyName();
  block.push_back('\0');
  block += kPropertyComment + drawing.Tables().Comment();
  block.push_back('\0');
  if (block.size() > UINT32_MAX) return 0;
  trailer->propertyTextPos = static_cast<int64_t>(text->size());
  trailer->propertyTextSize = static_cast<uint32_t>(block.size());
  *text += block;
  return 1;
}

// The store text with the appendix behind it and the pointer in its
// header line.
std::string AppendDrawingAppendix(const Database& drawing, std::string text, const std::string& thumbnail) {
  DrawingTrailer trailer;
  trailer.thumbnailScreen = drawing.Tables().TrailerWord();
  trailer.storeTextEnd = static_cast<int64_t>(text.size());

  trailer.oleItemsPos = static_cast<int64_t>(text.size());
  text += OleItemBlock(drawing, &trailer.oleItemCount);
  (void)WriteThumbnail(thumbnail, &text, &trailer);
  (void)WritePropertyText(drawing, &text, &trailer);

  const int64_t at = static_cast<int64_t>(text.size());
  text += EncodeTrailer(trailer);
  const std::string pointer =
      FormatString("%sSize=%d:Pos=%" PRIX64, kPointerTag, kDrawingTrailerSize, static_cast<uint64_t>(at));
  const size_t room = static_cast<size_t>(kDbHeaderLineLength - 1) - kPointerOffset;
  text.replace(kPointerOffset, std::min(room, pointer.size()), pointer.substr(0, room));
  return text;
}

// The store text of the current drawing, written by the store into a file
// of its own beside the target (the packed form exists only as a file);
// 0 and the bytes, or a status code.
int32_t WriteStoreText(Database& drawing, const char* path, bool packed, std::string* text) {
  static unsigned counter = 0;
  // Tagged with the process like every temporary file beside a target,
  // so that what a killed save left can be told from a user's file.
  const std::string staging = std::string(path) + TemporaryNameTag() + FormatString("%u.text", ++counter);
  DbFile* file = OpenNewDbFile(staging.c_str(), packed ? 'w' : 'W');
  if (!file) return kDrawingStatusNoWrite;
  const DbStatus status = WriteDbSection(file);
  if (status != 0) {
    AbandonDbFile(file);
    drawing.File().StoreStatus() = static_cast<int32_t>(status);
    return status == kStWriteDbSectionWriteError ? kDrawingStatusWriteError : kDrawingStatusStoreError;
  }
  if (CloseDbFile(file) != 0) return kDrawingStatusCloseError;
  const bool read = ReadFileBytes(staging, text);
  RemoveFile(staging.c_str());
  if (!read || text->size() < static_cast<size_t>(kDbHeaderLineLength)) return kDrawingStatusWriteError;
  return 0;
}

int32_t WriteWholeDrawing(const char* path, const std::string& bytes, bool replaceExisting) {
  AtomicFile out;
  if (!out.Open(path, replaceExisting)) return kDrawingStatusNoWrite;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out.Stream()) != bytes.size()) {
    out.Abandon();
    return kDrawingStatusWriteError;
  }
  if (out.Commit()) return 0;
  errno = out.Error();
  return kDrawingStatusCloseError;
}

// ---- Reading the appendix.

// False when the items the trailer announces could not all be read (the
// items before the damage are kept).
bool ReadOleItems(Database& drawing, const char* path, const DrawingTrailer& trailer) {
  if (trailer.oleItemsPos == 0 || trailer.oleItemCount == 0) return true;
  InFile in(path);
  if (!in.ok() || !InsideFile(trailer.oleItemsPos, 0, in.length())) return false;
  int64_t pos = trailer.oleItemsPos;
  for (int32_t i = 0; i < trailer.oleItemCount; ++i) {
    const std::string head = in.Read(pos, kOleItemHead);
    const auto* h = reinterpret_cast<const unsigned char*>(head.data());
    const int64_t size = head.size() == kOleItemHead ? static_cast<int64_t>(GetLe(h + 8, 4)) : -1;
    if (size < 0 || !InsideFile(pos + static_cast<int64_t>(kOleItemHead), size, in.length())) {
      MBErrorO(Jp("図面"), JpEn("図面のOLE項目を最後まで読めませんでした。",
                                "The OLE items of the drawing could not be read to their end."));
      return false;
    }
    const uint64_t id = GetLe(h, 8);
    pos += static_cast<int64_t>(kOleItemHead);
    std::string data = in.Read(pos, size);
    pos += size;
    if (id & kIdDelBit) continue;  // its entity was deleted
    auto* item = new StoredOleItem;
    item->m_nEntityId = id;
    item->m_data = std::move(data);
    drawing.Views().AddOleItem(item);
  }
  return true;
}

void ReadPropertyText(Database& drawing, const char* path, const DrawingTrailer& trailer) {
  ReadDrawingPropertyTexts(path, trailer, &drawing.Tables().PropertyName(), &drawing.Tables().Comment());
}

// After a read: a stored image name ("000.bmp") becomes the image beside
// the drawing, and a working copy ("<journal stem>NNN.bmptmp") is looked
// for in the temporary folder alone, whatever folder the name carries; any
// other name is left as it is, never joined to a folder.
void ResolveBitmapPaths(const std::string& drawingPath) {
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
    if (e->flags & kFlagsDelBit) continue;
    const char* name = BitmapName(e);
    if (!name) continue;
    std::string full;
    if (IsStoredBitmapName(name)) {
      full = DrawingBitmapPath(drawingPath, name);
    } else {
      const std::string file = PathFileName(EucToSjis(name));
      if (HasJournalStem(file, kBitmapTempSuffix, 18, 22)) full = RegCtrl::GetTempDirectory() + file;
    }
    if (full.empty() || SjisToEuc(full) == name) continue;
    // Only a lack of memory fails the write; the entity then keeps the name it had.
    (void)SetSubrecords(e, kKindFilename, {SjisToEuc(full).c_str()});
  }
}

// The user working on the drawing (class 11) is saved as its author
// (class 10) with the save time beside the login time; the entity gets its
// class back after the write. Null when the drawing has no such entity.
constexpr int32_t kDrawingClassAuthor = 10;
constexpr int32_t kDrawingClassLoginUser = 11;

int32_t NowSeconds() { return static_cast<int32_t>(LocalTimeToSeconds(GetLocalTimeNow())); }

Index* StampAuthor() {
  Index* user = nullptr;
  for (Index* e = CurrentStore().StoreHead; e && !user; e = e->next)
    if (e->classNo == kDrawingClassLoginUser) user = e;
  if (!user) return nullptr;
  (void)SetEntityClass(user, kDrawingClassAuthor);  // a valid class on a live entity: cannot fail
  int32_t times[2] = {0, 0};
  GetSubrecords(user, kKindTime, {&times[0], &times[1]});
  times[1] = NowSeconds();
  // Only the subrecords the entity has are rewritten; none is added.
  (void)UpdateSubrecords(user, kKindTime, {&times[0], &times[1]});
  return user;
}

int Clamp(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, INT_MAX)); }

}  // namespace

// ---- Bitmap images around a save.

void DocumentFileState::StageBitmapFiles(std::vector<std::string>* names, std::vector<Index*>* entities) {
  names->clear();
  entities->clear();
  BitmapSources().clear();
  BitmapOldNames().clear();
  BitmapTempCopies().clear();

  // The images of the live entities, and those only undo can bring back,
  // each once, in order of first appearance from the newest entity (the
  // undone versions in front of the head first).
  std::vector<std::string> live;
  std::vector<std::string> undoOnly;
  for (Index* e = m_db.Store().ChainFront(); e; e = e->next) {
    const char* name = BitmapName(e);
    if (!name) continue;
    std::vector<std::string>& list = IsLive(e) ? live : undoOnly;
    const std::string source = EucToSjis(name);
    if (IndexOf(list, source) == list.size()) list.push_back(source);
  }
  // An image a live entity names is placed beside the drawing anyway; a
  // working copy in the temporary folder is safe where it is.
  std::vector<std::string> toCopy;
  for (const std::string& name : undoOnly)
    if (IndexOf(live, name) == live.size() && !IsBitmapTempCopy(name)) toCopy.push_back(name);

  // The temporary folder is only looked at (and made) when an image may be
  // read at all.
  const std::string drawingPath = Folder() + FileName();
  const auto readable = [&](const std::string& name) { return IsBitmapSourcePath(name.c_str(), drawingPath.c_str()); };
  const bool anyReadable =
      std::any_of(live.begin(), live.end(), readable) || std::any_of(toCopy.begin(), toCopy.end(), readable);
  const std::string base = anyReadable ? FreeStagingBase(m_db, live.size(), toCopy.size()) : std::string();
  for (size_t i = 0; i < live.size(); ++i) {
    const std::string staged = base + ImageNumberName(i);
    const bool copied = !base.empty() && CopyBitmapFile(live[i], staged, drawingPath);
    names->push_back(copied ? staged : "*" + staged);
  }
  std::vector<std::string> copies(toCopy.size());
  for (size_t j = 0; j < toCopy.size(); ++j) {
    const std::string copy = base + TempCopyName(j);
    if (base.empty() || !CopyBitmapFile(toCopy[j], copy, drawingPath)) continue;  // keeps its name
    copies[j] = copy;
    BitmapTempCopies().push_back(copy);
  }
  BitmapSources() = live;

  for (Index* e = m_db.Store().ChainFront(); e; e = e->next) {
    const char* name = BitmapName(e);
    if (!name) continue;
    const std::string source = EucToSjis(name);
    std::string renamed;
    const size_t k = IndexOf(live, source);
    if (k < live.size()) {
      renamed = ImageNumberName(k);
      entities->push_back(e);
    } else if (const size_t l = IndexOf(toCopy, source); l < toCopy.size() && !copies[l].empty()) {
      renamed = SjisToEuc(copies[l]);
    } else {
      continue;
    }
    BitmapOldNames().emplace_back(e, name);
    (void)SetSubrecords(e, kKindFilename, {renamed.c_str()});  // only a lack of memory fails it
  }
}

void DocumentFileState::PlaceBitmapFiles(const char* path, const std::vector<std::string>& names,
                                         const std::vector<Index*>& entities) {
  const std::string drawing = path ? path : "";
  std::vector<bool> placed(names.size(), false);
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string target = DrawingBitmapPath(drawing, ImageNumberName(k));
    const std::string& staged = names[k];
    const bool failed = staged.empty() || staged[0] == '*';
    if (target.empty()) {
      if (!failed) RemoveTempFile(staged.c_str());
      continue;
    }
    if (!failed) {
      placed[k] = CopyBitmapFile(staged, target, drawing);
      RemoveTempFile(staged.c_str());
      if (placed[k]) continue;
    } else if (k < BitmapSources().size() && IsSameFile(BitmapSources()[k].c_str(), target.c_str())) {
      continue;  // the image is its own target: in place already
    }
    FailMsg((Jp("ビットマップ(") + target + Jp(")の保存ができません。")).c_str(), 30, 0);
  }

  // The entities name their images beside the file; the journal learns it
  // once per entity (a "BITMAP" line names every version of the id).
  std::set<uint64_t> journaled;
  for (Index* e : entities) {
    const char* name = BitmapName(e);
    if (!name) continue;
    const std::string full = DrawingBitmapPath(drawing, name);
    if (full.empty()) continue;
    // Only a lack of memory fails the write; the entity then keeps the name it had.
    (void)SetSubrecords(e, kKindFilename, {SjisToEuc(full).c_str()});
    if (journaled.insert(EntityIdOf(*e)).second) WriteJournalBitmap(EntityIdOf(*e), full.c_str());
  }

  // No entity names a working copy whose image was placed any more.
  for (size_t k = 0; k < BitmapSources().size() && k < placed.size(); ++k)
    if (placed[k] && IsBitmapTempCopy(BitmapSources()[k])) RemoveTempFile(BitmapSources()[k].c_str());

  BitmapSources().clear();
  BitmapOldNames().clear();
  BitmapTempCopies().clear();
}

void DocumentFileState::UnstageBitmapFiles(const std::vector<std::string>& names) {
  // Putting back the names they had: only a lack of memory fails it.
  for (const auto& [e, name] : BitmapOldNames()) (void)SetSubrecords(e, kKindFilename, {name.c_str()});
  for (const std::string& staged : names)
    if (!staged.empty() && staged[0] != '*') RemoveTempFile(staged.c_str());
  for (const std::string& copy : BitmapTempCopies()) RemoveTempFile(copy.c_str());
  BitmapSources().clear();
  BitmapOldNames().clear();
  BitmapTempCopies().clear();
}

void DocumentFileState::DeleteBitmapTemps() {
  if (Origin() != 1 || IsDocumentModified()) return;
  std::set<std::string> seen;
  for (Index* e = m_db.Store().ChainFront(); e; e = e->next) {
    const char* name = BitmapName(e);
    if (!name) continue;
    const std::string file = EucToSjis(name);
    // A name read from a file or a journal: only a working copy of the
    // temporary folder is ever deleted.
    if (seen.insert(file).second && IsBitmapTempCopy(file)) RemoveTempFile(file.c_str());
  }
}

int WriteDrawingFile(Database& drawing, const char* path, bool packed, bool replaceExisting) {
  if (!path) {
    drawing.File().Status() = kDrawingStatusNoWrite;
    return 0;
  }
  int64_t total = 0;
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next)
    if (IsLive(e)) total += Database::CountSubrecordsDeep(e);
  SBarSetText(Jp("図面データを保存中"));
  SBarStartProgress(0, Clamp(total), 0);
  SetDbMater(1);

  // The thumbnail is drawn while the entities still name their images
  // where they lie (the written text names them by number).
  const std::string thumbnail = MakeThumbnailPng(drawing);
  // The images are named by number in the written text; the entities name
  // them beside the new file after a save, and as before after a failure.
  Index* author = StampAuthor();
  std::vector<std::string> stagedNames;
  std::vector<Index*> stagedEntities;
  drawing.File().StageBitmapFiles(&stagedNames, &stagedEntities);
  std::string bytes;
  int32_t status = WriteStoreText(drawing, path, packed, &bytes);

  SBarSetText("");
  SetDbMater(0);
  // The file is written: an ESC now cancels nothing.
  if (status == 0) (void)SBarSetPosProgress(Clamp(total));
  SBarEndProgress();
  if (author) (void)SetEntityClass(author, kDrawingClassLoginUser);  // a valid class on a live entity: cannot fail

  if (status == 0)
    status = WriteWholeDrawing(path, AppendDrawingAppendix(drawing, std::move(bytes), thumbnail), replaceExisting);
  if (status != 0) {
    const int error = errno;
    drawing.File().UnstageBitmapFiles(stagedNames);
    drawing.File().Status() = status;
    errno = error;
    return 0;
  }
  drawing.File().PlaceBitmapFiles(path, stagedNames, stagedEntities);
  if (UntouchedNewDrawing == &drawing) UntouchedNewDrawing = nullptr;
  return 1;
}

int ReadDrawingFile(Database& drawing) {
  const std::string path = drawing.File().Folder() + drawing.File().FileName();
  const int64_t total = GetStoreTextLength(path.c_str());
  DbFile* file = OpenDbFile(path.c_str(), 'r');
  if (!file) {
    drawing.File().Status() = kDrawingStatusNoRead;
    return 0;
  }
  SBarSetText(Jp("図面データを読込中（ESC:中止）"));
  const long start = file->stream ? std::ftell(file->stream) : -1;
  if (start >= 0 && total != 0) {
    SBarStartProgress(static_cast<int>(start), Clamp(total), 0);
    SetDbMater(1);
  }
  UnrecognisedEntityCount = 0;
  UnrecognisedSubrecordCount = 0;
  const DbStatus status = LoadDbEntities(file);
  SBarSetText("");
  SetDbMater(0);
  SBarEndProgress();
  CloseDbFile(file);

  if (status != 0) {
    // The progress bar's cancel answer is not a store status.
    const bool cancelled = (static_cast<uint32_t>(status) >> 28) != 0xD;
    drawing.File().Status() = cancelled ? kDrawingStatusCancelled : kDrawingStatusReadError;
    if (!cancelled) drawing.File().StoreStatus() = static_cast<int32_t>(status);
    return 0;
  }
  if (!CurrentStore().StoreHead) {
    drawing.File().Status() = kDrawingStatusEmpty;
    return 0;
  }
  if (UnrecognisedEntityCount != 0 || UnrecognisedSubrecordCount != 0) {
    std::string text;
    if (UnrecognisedEntityCount != 0)
      text += Jp("不明な要素が") + std::to_string(UnrecognisedEntityCount) + Jp("個ありました。\n");
    if (UnrecognisedSubrecordCount != 0)
      text += Jp("不明なサブレコードが") + std::to_string(UnrecognisedSubrecordCount) + Jp("個ありました。\n");
    text += Jp("\nこれらのデータは削除されます。");
    MBWarningO(Jp("図面"), text.c_str());
  }

  ReadDrawingAppendix(drawing, path.c_str());
  return 1;
}

bool ReadDrawingAppendix(Database& drawing, const char* path, bool* oleItemsWhole) {
  if (oleItemsWhole) *oleItemsWhole = true;
  if (!path) return false;
  ResolveBitmapPaths(path);
  DrawingTrailer trailer;
  if (!ReadDrawingTrailer(path, &trailer)) return false;
  drawing.Tables().TrailerWord() = trailer.thumbnailScreen;
  const bool whole = ReadOleItems(drawing, path, trailer);
  if (oleItemsWhole) *oleItemsWhole = whole;
  ReadPropertyText(drawing, path, trailer);
  return true;
}

bool ReadDrawingTrailer(const char* path, DrawingTrailer* trailer) {
  if (!path || !trailer) return false;
  *trailer = DrawingTrailer();
  InFile in(path);
  if (!in.ok()) return false;
  const std::string header = in.Read(0, kDbHeaderLineLength);
  if (header.size() != static_cast<size_t>(kDbHeaderLineLength)) return false;
  const auto* h = reinterpret_cast<const unsigned char*>(header.data());
  if (header.compare(kPointerOffset, sizeof kPointerTag - 1, kPointerTag) != 0) return ParseOldPointer(h, trailer);

  // "Size=<decimal>:Pos=<hex>" behind the tag; the number fields end at
  // the first character that is not theirs.
  const std::string line = header.substr(kPointerOffset + sizeof kPointerTag - 1);
  if (line.rfind("Size=", 0) != 0) return false;
  const size_t sizeEnd = line.find(':', 5);
  int32_t size = 0;
  if (sizeEnd == std::string::npos || !ParseDecimal(line.substr(5, sizeEnd - 5), &size)) return false;
  if (line.compare(sizeEnd + 1, 4, "Pos=") != 0) return false;
  const size_t posBegin = sizeEnd + 5;
  size_t posEnd = posBegin;
  while (posEnd < line.size() && std::isxdigit(static_cast<unsigned char>(line[posEnd]))) ++posEnd;
  int64_t pos = 0;
  if (!ParseHex(line.substr(posBegin, posEnd - posBegin), &pos)) return false;
  const size_t n = size >= 0 && size <= kDrawingTrailerSize ? static_cast<size_t>(size) : kDrawingTrailerSize;
  if (n == 0) return true;
  if (pos < 0) return false;
  const std::string bytes = in.Read(pos, static_cast<int64_t>(n));
  if (bytes.size() != n) return false;
  *trailer = DecodeTrailer(reinterpret_cast<const unsigned char*>(bytes.data()), n);
  return true;
}

int64_t GetStoreTextLength(const char* path) {
  if (!path) return 0;
  InFile in(path);
  if (!in.ok()) return 0;
  DrawingTrailer trailer;
  if (ReadDrawingTrailer(path, &trailer) && trailer.storeTextEnd > 0)
    return std::min(trailer.storeTextEnd, in.length());
  return in.length();
}

void DeleteDrawingOleItems(Database& drawing) { drawing.Views().FreeOleItems(); }

void SetThumbnailPainter(ThumbnailPainter painter) { g_thumbnailPainter = painter; }

ThumbnailPainter GetThumbnailPainter() { return g_thumbnailPainter; }

int ThumbnailScreen(const Database& drawing) {
  const int32_t word = drawing.Tables().TrailerWord();
  if (word < 0) return -1;
  return word >= 1 && word <= kLastSheetScreen ? word : drawing.Views().Screen();
}

std::string EncodeRgbPng(const std::vector<uint8_t>& rgb, int width, int height) {
  std::string out;
  if (width < 1 || height < 1 || rgb.size() != static_cast<size_t>(width) * height * 3) return out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return out;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &out, AppendPngBytes, FlushPngBytes);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string ReadDrawingThumbnail(const char* path, const DrawingTrailer& trailer) {
  if (!path || trailer.thumbnailPos == 0 || trailer.thumbnailSize == 0) return std::string();
  InFile in(path);
  if (!in.ok() || !InsideFile(trailer.thumbnailPos, trailer.thumbnailSize, in.length())) return std::string();
  return in.Read(trailer.thumbnailPos, trailer.thumbnailSize);
}

void ReadDrawingPropertyTexts(const char* path, const DrawingTrailer& trailer, std::string* name,
                              std::string* comment) {
  name->clear();
  comment->clear();
  if (!path || trailer.propertyTextPos == 0 || trailer.propertyTextSize == 0) return;
  InFile in(path);
  if (!in.ok() || !InsideFile(trailer.propertyTextPos, trailer.propertyTextSize, in.length())) return;
  const std::string block = in.Read(trailer.propertyTextPos, trailer.propertyTextSize);
  size_t at = 0;
  while (at < block.size()) {
    const size_t end = block.find('\0', at);
    if (end == std::string::npos) break;  // an item without its zero byte
    const std::string item = block.substr(at, end - at);
    if (item.rfind(kPropertyName, 0) == 0)
      *name = item.substr(sizeof kPropertyName - 1);
    else if (item.rfind(kPropertyComment, 0) == 0)
      *comment = item.substr(sizeof kPropertyComment - 1);
    at = end + 1;
  }
}
