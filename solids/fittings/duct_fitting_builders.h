#pragma once
// The entry points of the duct fitting builders that the builder table
// (solids/common/fitting_builders.cpp) calls by duct kind. Each takes the
// source fitting entity and its filled work record, clears *outChain first
// and hands back a new chain of entities on success (status 0); a builder
// that fails leaves *outChain empty or lets the table free what it holds.
// UI thread only.
#include <cstdint>

struct Index;
struct FittingWorkRecord;

// Solid form.
int32_t BuildElbow(Index* fitting, FittingWorkRecord* work, Index** outChain);              // kind 10
int32_t BuildSplitElbow(Index* fitting, FittingWorkRecord* work, Index** outChain);         // kind 10, two branches
int32_t BuildSilencerElbow2817(Index* fitting, FittingWorkRecord* work, Index** outChain);  // kind 11
int32_t BuildSilencerElbow2818(Index* fitting, FittingWorkRecord* work, Index** outChain);  // kind 11
int32_t BuildDuctKind1(Index* fitting, FittingWorkRecord* work, Index** outChain);          // split branch
int32_t BuildDuctKind2Sub514(Index* fitting, FittingWorkRecord* work, Index** outChain);    // take-offs
int32_t BuildDuctKind2Sub515(Index* fitting, FittingWorkRecord* work, Index** outChain);
int32_t BuildDuctKind2Sub516(Index* fitting, FittingWorkRecord* work, Index** outChain);
int32_t BuildDamper(Index* fitting, FittingWorkRecord* work, Index** outChain);   // kind 4
int32_t BuildHagoita(Index* fitting, FittingWorkRecord* work, Index** outChain);  // kind 13
int32_t BuildCoil(Index* fitting, FittingWorkRecord* work, Index** outChain);     // kind 7
int32_t BuildVavCav(Index* fitting, FittingWorkRecord* work, Index** outChain);   // kind 16
int32_t BuildDrum(Index* fitting, FittingWorkRecord* work, Index** outChain);     // kind 17
// Boxes and chambers (kinds 14, 18) also read the fitting chain.
int32_t BuildBoxChamber(Index* fitting, Index** chainHead, FittingWorkRecord* work, Index** outChain);

// Single-line form.
int32_t BuildAltElbowBranch(Index* fitting, FittingWorkRecord* work, Index** outChain);    // kinds 1, 2, 10
int32_t BuildAltSilencerElbow(Index* fitting, FittingWorkRecord* work, Index** outChain);  // kind 11
int32_t BuildAltHagoita(Index* fitting, FittingWorkRecord* work, Index** outChain);        // kind 13
int32_t BuildAltDuctOther(Index* fitting, FittingWorkRecord* work, Index** outChain);      // kinds 3-9, 12, 16, 17
