#pragma once
// The recovery journal of a drawing: a plain store file of the current
// generation (header line, never packed) into which the drawing document
// writes the whole store once, then every entity version as a command
// stores it, and a line for every undo, redo and raster file name. After a
// crash the journal is replayed into the empty store of the drawing and
// rebuilds it with its history.
//
// Lines of a journal besides the header:
//   "ES" .. "EE"   an entity block with its state line "S%x" after the
//                  layer line; versions of one entity share the number
//   "UNDO"         undo one command           (written "UNDO\n")
//   "REDO"         redo one command           (written "REDO\n")
//   "PURGE"        drop the redo tail and purge the history
//   "ORIGIN x y z" move every mode-1 entity back by (x, y, z)
//   "BITMAP id"    followed by a line with a raster file name: that name
//                  becomes the `filename` of the entity and its older
//                  versions (WriteJournalBitmap)
// A control line must be the whole line: "UNDO " is no undo.
//
// Where the journal lives and when it is created, flushed and deleted is
// the drawing document's business: it opens the stream, wraps it with
// InitDbFileOnStream, writes the header line with WriteDbHeaderLine and the
// control lines with WriteDbLine.
#include <cstdint>

#include "store/status.h"

struct DbFile;
struct Index;
struct Point3d;
using EntityId = uint64_t;

// Writes every entity of a chain, oldest (tail) first up to the given head,
// hidden versions included, as journal blocks; the OLE items (class 93) are
// left out. 1 when the user cancelled through the progress bar (the walk
// stops), else 0; a null chain gives 0.
int WriteJournalChain(DbFile* file, const Index* chain);

// One journal block: the block of WriteDbEntity without its progress sign
// and with the state line. A subrecord answering 1 (the user's cancel while
// the store progress display is on) ends the block ("EE" is written in every
// case) and gives 1; other results of subrecords are not looked at.
// 0 otherwise; kStWriteJournalEntityNullEntity, and
// kStWriteJournalEntityUnnamedType for a class and variant without a name.
DbStatus WriteJournalEntity(DbFile* file, const Index* entity);

// Writes "BITMAP <id>" (the id in its short form when it has one, else all
// 16 digits) and the file name line. 0; -1 for a null file or name, or a
// name that holds a line break or does not fit one line.
int WriteJournalBitmap(DbFile* file, EntityId id, const char* fileName);

// Replays an open journal into the current store (which should be the empty
// store of the drawing being restored): the id forcing is switched off and
// each version takes the child chains read with it over (ChildCopy::kShare,
// whatever mode the caller's copies use). Generation 2: 0, or the status
// of the damaged entity block (or overlong line, or picture name that a
// version could not take for want of memory) that ended the replay;
// MaxNumberTable is rebuilt either way. Generations 1 and 0 (no journal
// form): -1 with nothing done. A later generation:
// kStReadDbEntitiesLaterVersion with nothing done; a null file:
// kStReadDbEntitiesNoFile.
int32_t ReadDbJournal(DbFile* file);

// The replay itself (called by ReadDbJournal, which sets the reading modes).
DbStatus ReadHistoryJournal(DbFile* file);

// How the replay moves an entity back by the point of an "ORIGIN" line
// (called with mode 1). The store holds no rules for the points of each
// primitive kind: the entity geometry fills the slot in
// (InstallEntityTransformHooks, entitygeom/entity_transforms.h) when the
// program starts. While the slot is empty, ORIGIN lines move nothing; null
// empties it.
using JournalOriginMove = int (*)(Index* entity, int32_t mode, const Point3d* offset);
void SetJournalOriginMove(JournalOriginMove move);
