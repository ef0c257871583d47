#pragma once
// Small helpers over the entity store for the conveyance data (routes,
// branches and their parts): making an entity, the parallel test of two
// centre lines, the chain of entities kept in the drawing's settings entity,
// chain colours, and the test of parts that lie outside the pipe
// application.
//
// UI thread only.
#include <cstdint>

#include "geometry/vector.h"
#include "store/entity_classes.h"
#include "store/store.h"

// A new entity, not in the store, owned by the caller: class, then mode and
// mode number, then layer (a layer outside 1..1549 becomes 1). 0 on
// success; on failure the store status, the entity freed and *entity null.
// Needs an open, non-empty store.
DbStatus CreateEntity(int32_t classNo, int32_t layer, int32_t mode, int32_t modeNo, Index** entity);

// True when the angle between the directions a1 -> a2 and b1 -> b2 is
// below 0.1 degree (same sense only: opposite directions are not
// parallel). A line of zero length counts as parallel. Points are three
// doubles each.
bool IsParallel(const double* a1, const double* a2, const double* b1, const double* b2);
bool IsParallel(const Point3d& a1, const Point3d& a2, const Point3d& b1, const Point3d& b2);

// The chain kept in the settings entity (created when the drawing has
// none). With `store` non-zero the ids of the chain's entities, in chain
// order, become the settings entity's `ino` list and the settings entity is
// stored as a new version. With 0 a copy of every listed entity that is
// still stored is put at the front of *chain (so in reverse list order).
// 0, or the status of finding or creating the settings entity; later
// failures are not reported.
DbStatus SyncChainWithSettingsLinks(Index** chain, int store);

// Every entity of the chain gets one `color` (94) = colour, replacing its
// colour subrecords; with colour 0 it loses them all. Always 0.
int SetChainColor(Index* chain, int32_t colour);

// True when the entity lies outside the pipe application: with a `jktype`
// (30), a route (class 91) by its material code (fourth value) and a branch
// (class 92) by its part code (first value); without one, for variants 0,
// 31..39 and 64, the answer for the branch named by the `ino` of the first
// member of its part group that has one. False otherwise and for null.
bool IsNotPipeVersionPart(const Index* entity);

// The tests of the CAD family's material and part tables: true when the
// code is rejected for the pipe application. The tables themselves are not
// read here: they answer from registered codes (empty at start).
bool IsKanzai_NotPipeVer(int32_t material);
bool IsBuzai_NotPipeVer(int32_t partCode);
// Registers a code as rejected (true) or accepted (false).
void SetKanzaiNotPipeVer(int32_t material, bool rejected);
void SetBuzaiNotPipeVer(int32_t partCode, bool rejected);
// Empties both tables; part of the process state reset.
void ResetNotPipeVerTables();
