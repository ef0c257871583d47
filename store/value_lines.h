#pragma once
// Value lines and the subrecord handler protocol.
//
// Each subrecord kind has a handler (SubrecordHandler, store/dictionary.h)
// that writes the kind's values as value lines, reads them back into a new
// subrecord of an entity, and rewrites the entity references it holds when
// the store is renumbered:
//
//   op kSubrecordWrite: file open for writing, data = the subrecord's data.
//       Write one value line per field in the kind's order (WriteDbValue),
//       a list as its count then its elements, a child chain last
//       (WriteChildChain when `children` is not null). Return 0.
//   op kSubrecordRead: file positioned after the name line, data = the
//       receiving Index. Start from a zeroed record (plus the kind's read
//       defaults), read the fields in the write order with ReadDbValue and
//       one line buffer of kDbLineSize bytes that starts empty, then the
//       child chain (ReadChildChain), then append the record with
//       AddSubrecords and return its status; a record with a child chain
//       is appended with ChildCopy::kShare, so that its node takes the
//       chain read over whatever mode the caller's copies use, and frees it
//       when the append fails. A non-zero field status ends the handler
//       with that status and nothing appended.
//   op kSubrecordRemap: file null, data = a RemapCall (the subrecord's
//       data and the renumbering pass). Pass every reference through
//       RemapReference and every child chain through AdoptParentIdentity,
//       both with the call's pass; kinds without either return 0 at once.
//
// The end-marker rule: once a value reader meets the subrecord's "SE" (or
// the "NS" of a child chain), that read and every later one of the same
// buffer succeed and leave the destination as it is, so a subrecord written
// with fewer fields reads back with defaults for the rest. Lines a handler
// does not read are skipped by the entity reader.
//
// Handlers are installed into slots by kind at first use
// (InstallSubrecordHandlers); a slot left empty falls back to the
// dictionary's handler column.
#include <cstddef>
#include <cstdint>

#include "store/dictionary.h"
#include "store/status.h"

struct DbFile;
struct Index;
class FUIntMap;
using EntityId = uint64_t;

// ---------------------------------------------------------------------------
// Value line codes.

constexpr int32_t kDbCodeParameter = 0;  // "R$$$": the next number of the parameter list
constexpr int32_t kDbCodeI = 1;          // "I%d": i32
constexpr int32_t kDbCodeR = 2;          // "R%.15g": f64
constexpr int32_t kDbCodeT = 3;          // "T%s": text, bytes as they are
constexpr int32_t kDbCodeX = 4;          // "X%x": u32 (read from an X or N line)
constexpr int32_t kDbCodeN = 5;          // "N%08x" / "N%016llx": an EntityId

// A text value is at most this long: its line with tag and line feed fits
// the 1024-byte line buffer.
constexpr size_t kDbMaxTextValue = 1021;

// The code of an R* field of the file: kDbCodeParameter when the file is in
// parameter mode (DbFile::parameterMode, a part template), else kDbCodeR
// (and for no file).
int32_t DimensionCode(const DbFile* file);

// ---------------------------------------------------------------------------
// Writing values. An integer is written by the code: code 1 as i32, code 2
// as f64, code 4 as u32, code 5 as a 64-bit id (a 32-bit value with a zero
// high word). A double takes codes 2 and 0 only; code 0 writes the
// placeholder "R$$$" whatever the value. Returns 0; -1 for a code that does
// not fit the value (a text takes code 3 only). Write errors show on the
// file's stream.

int WriteDbValue(DbFile* file, int32_t code, int32_t value);
int WriteDbValue(DbFile* file, int32_t code, uint32_t value);
int WriteDbValue(DbFile* file, int32_t code, uint64_t value);
int WriteDbValue(DbFile* file, int32_t code, double value);
// A text (code 3): cut at a line feed after an error box; a text longer
// than kDbMaxTextValue bytes is cut to it (at a character boundary) after
// an error box. A null text is written empty.
int WriteDbValue(DbFile* file, int32_t code, const char* text);
// A text of a fixed field: at most `fieldSize` bytes, up to its NUL.
int WriteDbValue(DbFile* file, int32_t code, const char* text, size_t fieldSize);

// The number of an R line: the real as "%.15g" writes it in the C locale,
// terminated; `text` needs kDbRealTextSize bytes (bytes behind the
// terminator may change). Returns its length.
constexpr size_t kDbRealTextSize = 48;
size_t FormatDbReal(double value, char* text);

// ---------------------------------------------------------------------------
// Reading values. `line` is the handler's buffer of kDbLineSize bytes,
// empty at the first call of a subrecord; it carries a pending end marker
// from call to call. 0 (also at an end marker or the end of the file, the
// destination then unchanged) or a status, which is also written to stderr
// as "Db0698:stat=%x line=%d buf=[%s]".
//
// Destinations by code: int32_t / uint32_t / uint64_t for codes 1, 4 and 5
// (code 4 keeps 32 bits, code 5 is the id after RemapEntityId, narrowed to
// the destination); double for codes 2 and 0; char* with its size for code
// 3 (a longer text is cut to the field at a character boundary). Another
// pairing gives kStReadDbValueBadDestination.

DbStatus ReadDbValue(DbFile* file, char* line, int32_t code, int32_t* value);
DbStatus ReadDbValue(DbFile* file, char* line, int32_t code, uint32_t* value);
DbStatus ReadDbValue(DbFile* file, char* line, int32_t code, uint64_t* value);
DbStatus ReadDbValue(DbFile* file, char* line, int32_t code, double* value);
DbStatus ReadDbValue(DbFile* file, char* line, int32_t code, char* text, size_t size);

// Steps 1-3 of the value reader for handlers that parse a line themselves:
// 1 with the next value line in `line` (line end cut), 0 when an end marker
// is pending or met, or the file ended.
int NextDbValueLine(DbFile* file, char* line);

// 1 for a line that ends a subrecord's values ("SE"), 2 for the opening
// "NS" of a nested section (generation 2; "DE" and "END DATA" give 1 in
// generation 1), else 0; kStIsDbEndMarkerBadVersion (which also counts as
// an end marker) for any other generation.
int32_t IsDbEndMarker(const char* line, const DbFile* file);

// The parsers of the value lines, from the character after the tag.
// Decimal: every digit d makes v = v*10+d (32-bit), each '-' counts, other
// characters are skipped; negated when any '-' was seen.
int32_t ParseDbDecimal(const char* text);
// Number: integer part, fraction, exponent as the store file has always
// read them ("-1.5e2" is -150, "1.#INF" is 1). `clamp` (code 2) brings
// values beyond the finite range to the largest finite value, and nonzero
// values below the smallest normal to the smallest normal, sign kept.
double ParseDbNumber(const char* text, bool clamp);
// An id line's digits: 8 digits or fewer are the short form (flags in bits
// 23-31), more are the whole 64-bit id.
EntityId ParseDbIdText(const char* text);

// The exact parsers of the file readers: the whole text (after the tag) is
// the number, nothing before or after it. 0 with *value set, or
// kStReadDbValueNotANumber, kStReadDbValueNotFinite,
// kStReadDbValueOutOfRange (store/read_failure.h) with *value unchanged.
// Integer: an optional sign and decimal digits, within 32-bit signed.
DbStatus ParseDbIntegerExact(const char* text, int32_t* value);
// Real: an optional sign, digits with an optional point (at least one
// digit), an optional exponent ("-0", "1.5", ".5", "1e-300", "2.5E+17"),
// read in the C locale, finite. A nonzero value below the smallest normal
// becomes the smallest normal, sign kept, as ParseDbNumber with `clamp`
// gives it.
DbStatus ParseDbRealExact(const char* text, double* value);
// Hexadecimal digits only (no sign, no "0x"), at most `maxDigits` of them
// after the leading zeros.
DbStatus ParseDbHexExact(const char* text, int maxDigits, uint64_t* value);
// An id line's digits as ParseDbIdText reads them, hexadecimal digits only,
// at most 16 after the leading zeros.
DbStatus ParseDbIdExact(const char* text, EntityId* value);

// ---------------------------------------------------------------------------
// Child chains.

// Writes a nested section: "NS", every member without `del` whose first
// `entname` does not begin with "FsrDummyView" (members without a name are
// left out), "NE". Returns 0, or the first member's failing status.
DbStatus WriteChildChain(DbFile* file, const Index* chain);
// After a handler's last value: reads the nested section if one follows
// into *chain (members put in front one by one, so the member read last is
// the head). Value lines left before the end marker are skipped. 0 or the
// section reader's status (kStReadDbSectionTooDeep beyond
// kMaxChildChainDepth levels); after a failure *chain holds the members
// read before it, which the handler frees.
DbStatus ReadChildChain(DbFile* file, char* line, Index** chain);

// ---------------------------------------------------------------------------
// Renumbering (the Remap operation).

// One renumbering's remap pass (RenumberEntities owns it): old id to new
// id, the count of references that found no new id, and the entity whose
// subrecords are being remapped.
struct RemapPass {
  const FUIntMap* map = nullptr;
  int32_t dangling = 0;
  const Index* owner = nullptr;
};

// The data of a kSubrecordRemap handler call.
struct RemapCall {
  void* data;       // the subrecord's data (may be null)
  RemapPass* pass;  // never null
};

// A reference through the pass's map: 0 stays 0, a mapped id takes its new
// id, an id missing from the map becomes 0 and counts as dangling. Without
// a map nothing changes. The 32-bit form is looked up as an id with a zero
// high word and takes the low 32 bits of the result. Returns 0.
int RemapReference(RemapPass& pass, EntityId* reference);
int RemapReference(RemapPass& pass, uint32_t* reference);
// Every member of a child chain takes the pass owner's id, layer words,
// class and variant; nothing without an owner. Returns 0.
int AdoptParentIdentity(const RemapPass& pass, Index* chain);

// Id rewriting while reading a file (its DbFile::idForcing): -1 switches
// the forcing off, 2 forces the mode (0..3), 3 forces the modeno (0..63) of
// every id read from the file; 0 applies the file's forcing to one id in
// place (0 stays 0; number and hidden bit kept). Nothing without a file.
// Returns 0.
int RemapEntityId(DbFile* file, int operation, int32_t value);
int RemapEntityId(const DbFile* file, int operation, EntityId* id);

// The parameter list of a template part file: (0, text) sets the list of
// comma-led numbers (the caller owns the text), (1, &value) takes the next
// number. 0; kStReadCommaValueNoList, kStReadCommaValueExhausted.
int32_t ReadCommaValue(int mode, const char* text);
int32_t ReadCommaValue(int mode, double* value);

// ---------------------------------------------------------------------------
// Handler slots.

// Installs a handler for kind 1..186 (null empties the slot); returns the
// previous one. Other kinds change nothing and give null.
SubrecordHandler SetSubrecordHandler(int32_t kind, SubrecordHandler handler);
// The handler the readers, writers and the renumbering call: the
// installed one, else the dictionary's; null when the kind has none.
// Installs every handler on first use.
SubrecordHandler LookupSubrecordHandler(int32_t kind);
// Installs the handlers of every kind once; later calls do nothing until
// ResetSubrecordHandlers. Each group of kinds has one installer, declared
// with its records, that calls SetSubrecordHandler for its kinds
// (InstallTextKindHandlers here, InstallValueRecordHandlers,
// InstallPrimitiveHandlers, InstallDomainRecordHandlers);
// InstallSubrecordHandlers (store/subrecord_handler_slots.cpp) calls every
// one of them. A handler
// must not be installed from a static initialiser: the linker drops
// unreferenced members of the static library.
void InstallSubrecordHandlers();
// The installer of the text kinds.
void InstallTextKindHandlers();
// Empties every slot; the next look-up installs them again (tests).
void ResetSubrecordHandlers();

// The handler of the text kinds (string, name, filename, entname,
// disp_name, vamo_code): one T line; read appends the text.
DbStatus TextKindHandler(int32_t kind, int32_t op, DbFile* file, void* data);

// ---------------------------------------------------------------------------
// Statuses of the value reader beyond the core table.

// A destination that does not fit the code (a handler's mistake).
constexpr DbStatus kStReadDbValueBadDestination = MakeDbStatus(698, 2);
