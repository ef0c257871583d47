#pragma once
// The history of the store: undo, redo and purge.
//
// The store chain is its own history. Every commit puts a new version, a
// change or a tombstone at the head, and the drawing document commits a
// command boundary entity (class 2, mode 0 / modeno 0, a `string` with the
// command's name) before the changes of each command. From the head the
// chain reads: the changes of the last command, its boundary, the changes
// of the command before, its boundary, ... the entities the drawing was
// loaded with.
//
// Undo moves StoreHead back (along next) over the entities of the last
// commands and swaps the visible versions; the undone entities stay in
// front of StoreHead (reached through prev) as the redo tail, the prev of
// StoreHead being the boundary of the first undone command. Redo moves
// StoreHead forward again. For one history entity e:
//
//   stat of e    undo                                redo
//   0 new        e hidden, out of the index          e shown, in the index
//   1 changed    e hidden; e's older shown, indexed  e shown, indexed; older hidden
//   2 deleted    e stays hidden; older shown,        older hidden, out of the
//                indexed                             index
//
// Superseded versions keep their `newer` link while their newer version is
// undone, so that a redo finds the history as it was.
//
// The drawing document cuts the redo tail (DeleteUndoneBitmapFiles, then
// CutRedoTail) before a new command commits anything: commits after an
// undo without a cut would leave the undone entities unreachable.
#include <cstdint>

#include "store/status.h"

struct Index;

// The class of command boundary entities.
constexpr int32_t kCommandBoundaryClass = 2;

// Undo of n commands one entity per call, for a caller that follows every
// change (the drawing document redraws and relinks what it is given).
// First call (`cont` 0, n >= 1): finds where the undo of n commands stops
// and undoes the head entity; kStUndoStepTooFew, with nothing changed, when
// the history holds fewer than n boundaries or the n-th one has no older
// entity. Later calls (`cont` 1, n not read): undo one more entity each, and
// answer kStUndoStepComplete (the stop cursor cleared) once the undo is
// done. Per undone entity: *removed the version that became hidden (null for
// a tombstone), *restored the older version that became visible (null for a
// new entity); both are cleared first and may be null pointers. A changed or
// deleted version without its older version shows the error box "Undo" and
// is still stepped over.
DbStatus UndoStep(int cont, int32_t n, Index** removed, Index** restored);

// The mirror image: *shown the version that became visible again (null
// when a tombstone is redone), *hidden the older version that became hidden
// (null for a new entity). kStRedoStepTooFew on the first call when there
// is nothing or too little to redo, kStRedoStepComplete once done. The
// error box of a broken history is captioned "Redo".
DbStatus RedoStep(int cont, int32_t n, Index** shown, Index** hidden);

// Undo / redo of n commands at once, without outputs and without messages
// (the journal replay). kStUndoStepsTooFew / kStRedoStepsTooFew with
// nothing changed when the history holds too little.
DbStatus UndoSteps(int32_t n);
DbStatus RedoSteps(int32_t n);

// Detaches the redo tail from StoreHead and frees it; the versions it had
// superseded lose their `newer` link. Returns 0.
int CutRedoTail();

// Throws the history away: the redo tail is cut, every hidden version and
// every command boundary is freed, and the visible entities remain, all as
// new (state 0, no older or newer version). StoreHead becomes the newest of
// them (null when none remains). Returns 0.
int PurgeHistory();

// Deletes the temporary raster files of the bitmap entities (class 60) of
// the redo tail whose `filename` ends in ".bmptmp": only a regular file
// inside the program's temporary folder is ever deleted (RemoveTempFile),
// whatever the name says. The drawing document calls it right before
// CutRedoTail when a command begins after an undo. Returns the number of
// files deleted.
int DeleteUndoneBitmapFiles();
