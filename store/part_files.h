#pragma once
// Entity streams and numbered part files.
//
// The part tables keep user parts in numbered library files: ordinary store
// files whose first entity is the library's system entity (class 1) and
// whose other entities are the parts, with an index file that points at the
// "ES" line of each part. Two services serve them:
//
// - Reading one entity from an open store file, either the first one after
//   the current position or the one with a given number, so that a reader
//   can seek to a part (SeekDbFile) and take it from there.
// - A process-wide registry of numbered files whose entities have been
//   loaded and renumbered 1..n, for the command that rebuilds the index
//   files: it loads a file by number, works on its entities and releases
//   them again.
//
// Everything runs on the UI thread; the registry is process-wide.
#include <cstdint>

#include "store/status.h"

struct DbFile;
struct Index;
using EntityId = uint64_t;

// ---------------------------------------------------------------------------
// Entity streams.

// The next entity of an open file of generation 1 or 2 whose 55-bit number
// equals that of `id` (mode, modeno and the hidden bit take no part), or
// with id 0 the next entity at all. The caller owns the entity handed out;
// on a failure *entity stays null. Ids are read as they stand (no forcing)
// and nested child chains pass into the entity.
// Statuses: kStReadV2EntityFromStreamNotFound (generation 2, no match
// before the end), those of ReadV1EntityFromStream, the reader's own;
// kStReadDbEntitiesNoFile without a file or an out variable,
// kStReadDbEntitiesOlderVersion for a dump file (generation 0) and
// kStReadDbEntitiesLaterVersion for a generation this program does not know.
DbStatus ReadEntityFromStream(DbFile* file, EntityId id, Index** entity);

// The two generation-specific searches behind it (no set-up of their own).
// Generation 2: reads entity blocks from the current position; entities of
// unknown classes are passed over.
DbStatus ReadV2EntityFromStream(DbFile* file, EntityId id, Index** entity);
// Generation 1 ("START ENTITY" form): the entity handed out takes the id
// asked for (0 for "the next one"); entities of unknown types are passed
// over. kStReadV1EntityFromStreamNoMemory, kStReadV1EntityFromStreamNotFound,
// a subrecord reader's status, kStReadDbLineTooLong.
DbStatus ReadV1EntityFromStream(DbFile* file, EntityId id, Index** entity);

// Reads a whole file of generation 1 or 2 into the chain (the entity read
// last at the head), every id read forced to `mode` and `modeno`; the
// forcing is switched off again afterwards. Generation 0 reads nothing and
// answers 0; a later generation answers kStReadDbEntitiesLaterVersion. The
// end of the file stands for the closing "NE" (library files have none).
// 0 or the reader's status; the entities read before a failure stay in the
// chain.
DbStatus LoadDbEntitiesAs(DbFile* file, int32_t mode, int32_t modeno, Index** chain);

// Writes one entity block (WriteDbEntity); its status (the Part's callers
// have ignored it, so a 0 still means written).
DbStatus WriteDbEntityTo(DbFile* file, const Index* entity);

// ---------------------------------------------------------------------------
// The registry of numbered part files.

struct IdxFileEntry {
  int32_t number;  // the file number
  Index* chain;    // the entities loaded from the file; null for an empty entry
  int32_t count;   // the number given to the last renumbered entity
};

// 1 when the number is already registered; else adds an empty entry and
// answers 0; -1 when the entry cannot be allocated.
int RegisterIdxFile(int32_t number);
// 1 or 0.
int IsIdxFileRegistered(int32_t number);
// Loads the user part data file of the number (GetUserPartDataPath) and
// registers it with its entities, which are read into mode 2 / modeno 1 and
// numbered oldest first: the system entities (class 1) 0, every other
// entity 1, 2, 3 ... (mode, modeno and the hidden bit kept).
// 0; 1 already registered (the entry stays as it is); 2 the file cannot be
// opened; 3 its generation is below 1; 4 reading failed; -1 the entry
// cannot be allocated.
int LoadIdxFileEntities(int32_t number);
// Removes the entry and frees its entities: 0, or 5 when the number is not
// registered.
int UnregisterIdxFile(int32_t number);
// The entry of a registered number (owned by the registry, valid until the
// number is unregistered), or null.
IdxFileEntry* FindIdxFileEntry(int32_t number);

// Frees every entry (process reset).
void ResetIdxFileRegistry();
