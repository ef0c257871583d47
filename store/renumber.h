#pragma once
// Renumbering: every visible entity of a chain gets a new, dense number of
// its mode and modeno, and every reference held in subrecords follows it.
//
// The new numbers continue MaxNumberTable (the drawing's renumber command
// clears the table first, so they start at 1). The chain is numbered from
// its head: the newest entity gets the smallest number. Hidden versions and
// entities with number 0 keep their ids. A second holder of an id gets a
// fresh number of its own; references to that id follow the first holder.
// A reference to an id that no visible entity of the chain carries becomes
// 0. Both anomalies are reported to the user afterwards (FailMsg and one
// message-bar line per id); the renumbering itself never fails.
//
// Runs on the UI thread; the map, the dangling count and the entity being
// remapped travel to the subrecord handlers in the call's own RemapPass.
#include "store/index.h"

// With `showProgress` non-zero the status bar shows the work; ESC does not
// stop it (a half-renumbered drawing would lose its links). Returns 0.
int RenumberEntities(Index* chain, int showProgress);
