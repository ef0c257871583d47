#pragma once
// The two older forms of the store file, read but never written.
//
// Generation 1 (a first line beginning "START" or "ES") uses the subrecord
// handlers of the current form with other block lines:
//
//   entity:    "ES..." or "START ENTITY", header lines up to and including
//              the first line beginning "E" ("C"/"TYPE " type name, "I"/"N"
//              hexadecimal id, "L" decimal layer word, "S" hexadecimal state)
//   subrecord: "SS..." or "START SUBRECORD", "C"/"TYPE " kind name,
//              "DS..." or "START DATA", the values, "DE..." or "END DATA",
//              "SE..." or "END SUBRECORD"
//
// Entities follow one another up to the end of the file (no closing line).
// The value reader (ReadDbValue) also takes the generation-1 value forms
// ("REAL 1.5", "STRING text", "HEX 0x1f", "INDEX 0x12"). A nested child
// chain is a run of entities between the lines "NS" and "NE" behind a
// primitive's last value.
//
// Generation 0 (the dump form, a first line beginning "entity") holds one
// line per entity and one line per subrecord, the subrecord's fields
// spelled out after "data=" in a fixed order per kind, for a limited set of
// kinds; lines are at most kDumpLineSize - 1 bytes long.
//
// Everything in these files is untrusted: texts are bounded, sizes given by
// a file are checked against the record they fill, and a line longer than
// the reader's buffer ends the read with kStReadDbLineTooLong.
//
// Entities whose type names no row of the class table are skipped with
// what they hold and counted in UnrecognisedEntityCount, as the current
// form does: an entity without a class could never be written back.
#include <cstdint>

#include "store/status.h"

struct DbFile;
struct Index;
using EntityId = uint64_t;

// The line buffer of the dump form.
constexpr int kDumpLineSize = 4096;

// ---------------------------------------------------------------------------
// Generation 1.

// Reads a generation-1 file to its end; each entity is put in front of
// *chain as it begins (the entity read last is the head). 0, or
// kStReadV1EntitiesNoMemory, a subrecord's failing status
// (kStReadV1SubrecordUnknownName or its handler's), kStReadDbLineTooLong,
// kStReadV1EntitiesOtherForm (store/read_failure.h) for a body of another
// form: a subrecord line, "NS" or "NE" inside an entity's header lines, or
// an "NE" that closes no section.
// The entities read before a failure stay in the chain.
DbStatus ReadV1Entities(DbFile* file, Index** chain);

// A nested child chain of a generation-1 file, its "NS" already read: the
// entities up to the line "NE" (or the end of the file) into *chain.
DbStatus ReadV1NestedSection(DbFile* file, Index** chain);

// The line that begins an entity ("ES..." or "START ENTITY") and the one
// that begins a subrecord ("SS..." or "START SUBRECORD").
bool IsV1EntityLine(const char* line);
bool IsV1SubrecordLine(const char* line);

// Reads the header lines of one entity, its first line already read, up to
// and including the first line beginning "E". The outputs start at 0: the
// id (after RemapEntityId), the type index of the type name
// (FindTypeByName; 0 unknown), the whole layer word and the state. 0 when
// the header's last line was read, -1 when the file ended first, -2 when a
// subrecord line, "NS" or "NE" came first (a body of another form; the
// failure is remembered, store/read_failure.h); the outputs then hold what
// was read. Null outputs are allowed.
int ReadV1EntityHeader(DbFile* file, EntityId* id, int32_t* typeIndex, int32_t* layer, int32_t* stat);

// Reads one subrecord block, its first line already read, and adds the
// subrecord to the entity through its kind's handler. Returns once the
// handler has read the values (the closing lines are left to the caller,
// which skips them), at "SE..."/"END SUBRECORD", or at the end of the file.
// 0; kStReadV1SubrecordUnknownName when the first name line names no kind;
// the handler's status. Both failures are also written to stderr as
// "Db0078:stat=%x line=%d buf=[%s]".
DbStatus ReadV1Subrecord(DbFile* file, Index* entity);

// Gives an entity of an older form the class and variant of a type index
// (a variant row's class and variant number); false, with both 0, for an
// index that names no row.
bool SetOldFormEntityType(Index* entity, int32_t typeIndex);

// ---------------------------------------------------------------------------
// Generation 0.

// Reads a dump file to its end. Each entity line makes an entity put in
// front of *chain; each record line adds a subrecord to the entity read
// last. 0; kStReadDumpEntitiesFailed when an entity cannot be allocated or
// a record cannot be added (a record before any entity, a real that is not
// finite);
// kStReadDbLineTooLong; kStReadDumpEntitiesOtherForm (store/read_failure.h)
// for a body of another form: a block line of generation 1 or 2 ("ES",
// "NE", "START ENTITY" ...) or a header line, or lines without a single
// entity line. The entities read before a failure stay.
DbStatus ReadDumpEntities(DbFile* file, Index** chain);

// Parses one line as a record line ("record size=%d type=<name> ...
// data=...") and adds its subrecord to the entity (kind 127 reads its 16
// further lines from the file). A line that is no record line, names a
// kind without a dump form or whose values do not all match is skipped
// (0). A record with a real that is not finite ("nan", "inf", "1e999"),
// which the current form could not read back once written, gives
// kStReadDbValueNotFinite (remembered and written to stderr as the value
// reader does, store/read_failure.h). Otherwise AddSubrecords' status (its
// null-entity status without an entity).
DbStatus ReadDumpRecord(DbFile* file, const char* line, Index* entity);

// The first position of `key` in `line`; null when either is null or
// empty, or the key is not there.
const char* FindKeyText(const char* line, const char* key);
