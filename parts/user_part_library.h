#pragma once
// Reading the user part libraries and their plate parts.
//
// A library L is a part data file "Ubda%03d.prt" (a store text file: the
// library's system entity, then one class-7 entity per part variant) and an
// index file "Ubda%03d.idx" with one line per part:
//   name i0 .. i8 i9 i10     ("%s %d %d %d %d %d %d %d %d %d %d %d")
// i0..i8 the byte offsets of the "ES" lines of variants 0..8 in the data
// file (-1: no such variant), i9 the offset of the part's line in its plate
// parameter file, i10 the plate number 1..9999 (both -1 when none).
// A plate part is a template "T%03d%s.tnp" (store text whose values are
// placeholders) and a parameter file "T%03d%s.par" of comma-separated
// lines, the part name first, the values after it; the plate code is the
// plate number formatted "%04d".
//
// System libraries (IsUserAreaPart 0) live in settings folder 10 (data and
// index) and 5 (plates); user libraries under the user part root in
// "MyBuzai" and "MyPlate". GetUserPartDataPath below is the string form
// of the one in store/user_part_path.h, refusing an unset folder.
//
// No caching: every read opens and closes its files. A damaged file gives
// a failure status, never a read beyond the file. UI thread only; plate
// parts set the store's process-wide parameter list for the length of one
// read and open their template in parameter mode (DbFile::parameterMode).
#include <cstdint>
#include <string>

#include "store/user_part_path.h"

struct Index;

// One line of an index file.
struct PartIndexEntry {
  std::string name;
  int32_t values[11] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // i0..i10
};

// Results.
inline constexpr int kPartIndexNameNotFound = 255621;
inline constexpr int kPartIndexMissing = 255622;        // name search
inline constexpr int kPartIndexShort = 255623;          // fewer lines than the number
inline constexpr int kPartIndexBadLine = 255624;        // the line gives no twelve fields
inline constexpr int kPartIndexMissingByLine = 255625;  // line search
inline constexpr int kPartVariantRange = 5509;          // ReadUserPartLine: variant outside 0..9
inline constexpr int kPartCopyVariantRange = 5512;      // CopyAs3DPart: variant outside 0..9
inline constexpr int kPartDataUnreadable = 5564;        // data file missing or not a store file
inline constexpr int kPlatePartUnreadable = 5565;       // parameter line or template unreadable
inline constexpr int kPartPathRefused = -1;             // a path that cannot be built or leaves its folder

// Paths (the system's '\' separators). 0, or kPartPathRefused with an
// empty path when a folder is not set, or for a plate code that is empty
// or holds a separator or "..".
int GetUserPartIndexPath(int32_t library, std::string* path);
int GetUserPartDataPath(int32_t library, std::string* path);
int GetUserPlatePartPath(int32_t library, const char* plateCode, std::string* path);   // ".tnp"
int GetUserPlateParamPath(int32_t library, const char* plateCode, std::string* path);  // ".par"

// Looks a part up in the index of library `library`. A key that is a
// non-zero decimal number printed back unchanged ("12", not "012" or "12a")
// is a line number: *key then becomes the part name of that line. Else the
// key is searched as a name. 0 and *entry; kPartIndexNameNotFound,
// kPartIndexMissing, kPartIndexShort, kPartIndexBadLine,
// kPartIndexMissingByLine. entry's integers hold the last line parsed.
int ReadPartIndexLine(int32_t library, std::string* key, PartIndexEntry* entry);

// The entities of variant 0..8 (the data file at the variant's offset) or
// 9 (the plate part of i9, i10) of an indexed part, in *chain (owned by the
// caller). 0; kPartVariantRange; the statuses of the two readers below.
int ReadUserPartLine(int32_t library, int variant, const PartIndexEntry& entry, Index** chain);

// The one entity at byte `offset` of a part data file. 0;
// kPartDataUnreadable; a negative offset or a failing seek gives -1; the
// store's read status.
int ReadPartRecordAt(const char* path, int32_t offset, Index** chain);

// The entities of a plate template, its placeholders filled from the line
// at byte `offset` of the parameter file. 0; kPlatePartUnreadable; 1 when
// the seek fails; the store's read status.
int ReadPlatePart(const char* templatePath, const char* paramPath, int32_t offset, Index** chain);

// Part head number -> library (GetPartHead) -> index line -> entities.
int CreatePartByHead(int32_t partHead, std::string* key, int variant, Index** chain);

// Entities of the drawing from a fetched part: variant 9 a copy of the
// whole chain whose first entity becomes class 59 on the layer, mode 1 and
// mode number; 0..8 ClassifyRunRecords of the first entity with mode 1.
// 0; kPartCopyVariantRange; a store status (*chain then null).
int CopyAs3DPart(int variant, Index* part, int32_t layer, int32_t modeNo, Index** chain);

// One new entity per primitive subrecord of the part entity, carrying the
// style, size, height and marker subrecords before it; each put at the
// front of *chain. 0, or -1 (and a null chain) when none was made.
int ClassifyRunRecords(Index* part, int32_t layer, int32_t mode, int32_t modeNo, Index** chain);

// One class-59 entity holding the part's primitives (styles filled in,
// primitives that come with a size or height left out). 0, or the status
// of CreateEntity or of a primitive that cannot be added (nothing made).
int Create3DPartFromChain(Index* part, int32_t layer, int32_t mode, int32_t modeNo, Index** entity);
