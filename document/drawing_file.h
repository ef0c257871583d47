#pragma once
// The drawing file: the store text of a drawing followed by an appendix
// the store knows nothing of.
//
//   0     the 128-byte header line of the store file; after a save, bytes
//         19.. carry the trailer pointer "DbHeader:Ver=1:Size=56:Pos=<hex>"
//         (the line keeps its spaces and the '\n' at byte 127)
//   128   the store text, plain or packed, up to storeTextEnd
//   then  OLE items, a PNG thumbnail, the property text, each optional
//   last  the 56-byte trailer (DrawingTrailer) that says where they lie
//
// Older files carry "<hex>,<decimal>," from byte 20 instead of the pointer:
// where the OLE items begin (also the end of the store text) and their
// count. A bare store file has neither and reads as a drawing without an
// appendix.
//
// Everything read from the appendix is bounded by the file's length. A save
// writes the whole file beside the target and renames it over the target
// only once it is complete, so a failed or killed save leaves the old file.
//
// All of it works on the current drawing's store (the drawing must be
// current: PushCurrent) and on the UI thread.
#include <cstdint>
#include <string>
#include <vector>

#include "document/ole_items.h"

class Database;

// The trailer, as it lies in the file (little-endian).
struct DrawingTrailer {
  int64_t storeTextEnd = 0;  // file length right after the store text
  int64_t oleItemsPos = 0;   // 0: no OLE item block
  int32_t oleItemCount = 0;
  int32_t thumbnailScreen = 0;  // negative: no thumbnail; outside 1..63: the current screen
  int64_t thumbnailPos = 0;     // 0: no thumbnail
  uint32_t thumbnailSize = 0;
  uint32_t reserved1 = 0;
  int64_t propertyTextPos = 0;  // 0: no property text
  uint32_t propertyTextSize = 0;
  uint32_t reserved2 = 0;
};
constexpr int kDrawingTrailerSize = 56;
// The thumbnail is a square of this many pixels.
constexpr int kThumbnailPixels = 128;

// The thumbnail's picture: a painter the 2D canvas installs at start-up
// draws a screen of the current drawing, its paper fitted into width x
// height pixels, as red, green and blue bytes (rows from the top) into
// *rgb; false when it made no picture. Without a painter (or when it
// fails) the thumbnail is a white square.
using ThumbnailPainter = bool (*)(Database& drawing, int screen, double paperWidth, double paperHeight, int width,
                                  int height, std::vector<uint8_t>* rgb);
// Null: none (the process reset's value).
void SetThumbnailPainter(ThumbnailPainter painter);
ThumbnailPainter GetThumbnailPainter();
// The screen a save's thumbnail shows: the trailer word of the drawing
// when it is 1..63, else the drawing's current screen; -1 (no thumbnail)
// for a negative trailer word.
int ThumbnailScreen(const Database& drawing);
// The PNG file of a width x height RGB picture (rows from the top); empty
// when libpng fails or the picture is not that size.
std::string EncodeRgbPng(const std::vector<uint8_t>& rgb, int width, int height);

// An OLE item kept with a drawing: its id and the bytes that stand for the
// embedded object. Nothing here can open or activate it; the bytes are
// written back as they were read.
class StoredOleItem : public FOleClientItem {
 public:
  std::string m_data;
};

// Status codes left in the drawing's file status (File().Status()) by the reader and the writer.
constexpr int32_t kDrawingStatusCancelled = 8;    // ESC during the read
constexpr int32_t kDrawingStatusNoRead = 11;      // not opened for reading
constexpr int32_t kDrawingStatusNoWrite = 12;     // not opened for writing
constexpr int32_t kDrawingStatusReadError = 13;   // the store text did not read (File().StoreStatus())
constexpr int32_t kDrawingStatusStoreError = 14;  // the store refused to write (File().StoreStatus())
constexpr int32_t kDrawingStatusWriteError = 15;  // a write of the file failed
constexpr int32_t kDrawingStatusCloseError = 16;  // the file could not be finished or put in place
constexpr int32_t kDrawingStatusEmpty = 20;       // the file holds no entity

// Writes the current drawing to `path` (a program path), packed or plain:
// the store text, the appendix, the trailer and the pointer, into a new
// file that replaces `path` only when all of it was written. The bitmap
// images of the live bitmap entities are copied beside the file
// ("<path without its last three characters>000.bmp", ...) and the
// entities name them there afterwards; every image is copied aside before
// the first one is written, and images only undo can bring back get
// working copies in the temporary folder (Database::StageBitmapFiles,
// PlaceBitmapFiles). 1 written; 0 failed with File().Status() 12, 14, 15 or 16
// (the old file is untouched, the drawing as it was).
// Without `replaceExisting` a file of the name is never replaced, not even
// one that appears while the file is written: 16 with errno EEXIST.
int WriteDrawingFile(Database& drawing, const char* path, bool packed = true, bool replaceExisting = true);

// Reads File().Folder() + File().FileName() into the current store, which must be
// empty; then the bitmap names are resolved (stored numbers beside the
// file, working copies in the temporary folder alone) and the OLE items,
// the property texts and the thumbnail screen are taken from the appendix
// when the file has one. 1 read; 0 failed with File().Status() 8, 11, 13 or 20
// (the store keeps what was read; clearing it is the caller's).
int ReadDrawingFile(Database& drawing);

// What ReadDrawingFile does after the store text was read from `path`:
// bitmap names resolved as there; when it has a trailer, the thumbnail
// screen, the OLE items and the property texts taken from it.
// False when the file has no trailer. *oleItemsWhole (when given) is false
// when the OLE items the trailer announces could not all be read: those
// before the damage are taken, and an error box says so.
bool ReadDrawingAppendix(Database& drawing, const char* path, bool* oleItemsWhole = nullptr);

// The trailer of a drawing file; false when the file has none (a bare store
// file, a file shorter than the header line, an unreadable pointer).
bool ReadDrawingTrailer(const char* path, DrawingTrailer* trailer);
// The bytes of the file's PNG thumbnail as its trailer places them; empty
// when it has none or the block does not lie inside the file.
std::string ReadDrawingThumbnail(const char* path, const DrawingTrailer& trailer);
// The property texts of the file ("BUKKEN:" and "COMMENT:" items, each
// ending in a zero byte); both empty when the file has none. An item
// without its zero byte inside the block ends the walk.
void ReadDrawingPropertyTexts(const char* path, const DrawingTrailer& trailer, std::string* name, std::string* comment);
// Where the store text of the file ends: storeTextEnd when the trailer
// names one (at most the file length), else the file length; 0 when the
// file cannot be opened.
int64_t GetStoreTextLength(const char* path);

// The OLE items a read appended to the drawing are owned by the drawing,
// which frees them when it is cleared or destroyed; this frees them sooner
// (the list is emptied).
void DeleteDrawingOleItems(Database& drawing);
