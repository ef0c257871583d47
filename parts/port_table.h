#pragma once
// The connection-port table of a part library: "Ukuti%03d.tb".
//
// Every row is one port of one part: the part name (no blanks, Shift-JIS)
// and the eleven values of the port record (`kutidt`), whitespace
// separated, written "%s %lf %lf %d %d %d %lf %lf %lf %lf %lf %lf". A part
// has one row per port; a table kept by this reader is sorted by part name
// (byte order). The table of library L is the user part root's
// "MyTable\Ukuti%03d.tb" for a user library, else settings folder 6 +
// "Ukuti%03d.tb".
//
// Nothing is cached: every call reads the whole table. A rewrite goes to a
// temporary file beside the table and replaces it in one rename, so a
// failed write leaves the old table whole. A rewrite carries lines that do
// not parse over as they stand, and is not made at all when the table
// exists but cannot be read whole (it cannot be opened, or holds a line
// beyond kMaxTableLine bytes, a NUL byte or too many lines): the table is
// then left as it is. Finding a part's rows reads what it can, lines cut to
// kMaxTableLine bytes. UI thread only; the work entities need an open
// store.
#include <cstdint>
#include <string>

struct Index;
struct KutidtRecord;

// Results.
inline constexpr int kPortRowNotFound = 521790;    // find: the part has fewer rows
inline constexpr int kPortRowNotDeleted = 521791;  // delete: no equal row
inline constexpr int kPortRowBadName = 521792;     // insert: empty name or one with blanks/control bytes
inline constexpr int kPortTableFileError = 601;    // the table cannot be opened / written

// The table path of library `library` (the system's '\' separators). 0, or
// -1 and an empty path when the library has no folder (folder not set).
int GetUkutiTablePath(int32_t library, std::string* path);

// mode k > 0: fills *record from the k-th row of the part (0, or
// kPortRowNotFound). k = 0: inserts *record as a new row of the part in
// name order (after the part's existing rows) and writes the table.
// k < 0: deletes the first row of the part whose eleven values all equal
// *record (reals compared exactly) and writes the table (also when nothing
// was deleted: kPortRowNotDeleted). A missing table counts as empty. A
// store status when a work entity cannot be had; kPortTableFileError when
// an existing table cannot be read whole or the table cannot be written
// (the table is then unchanged).
int ReadUkutiTable(int32_t library, const char* partName, KutidtRecord* record, int mode);

// mode 0: appends every line of the file at `path` to `entity` as `name`
// subrecords (kPortTableFileError when it cannot be opened; else the
// status of the last subrecord added, 0 for an empty file). mode 1: writes
// every `name` subrecord of `entity` as one line, replacing the file
// atomically (kPortTableFileError when it cannot be written, else 0).
// Other modes do nothing and give 0.
int WriteUkutiTable(const char* path, Index* entity, int mode);

// One connection-port entity (class 79, `ppoint` with draw kind 4 at
// (v1, v2, v7) and the `kutidt` record) per row of the part, each put at
// the front of *chain (so in reverse row order; null for no rows), on the
// layer, mode 1 and mode number `modeNo`. 0; on failure the store status,
// every entity made freed and *chain null.
int CreateConnectionPorts(int32_t library, const char* partName, int32_t layer, int32_t modeNo, Index** chain);
