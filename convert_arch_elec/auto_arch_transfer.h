#pragma once
// Element transfer of the automatic-architecture conversion of older
// drawings: while one system is converted, the element groups hanging on its
// grid lines, wall centre lines and crossings move into the system's block
// of 50 layers (each to the layer of its role), and the lines, slabs,
// ceilings, steel and opening part heads get their output-state classes and
// colours.
//
// The three line chains (grid, wall, crossing) are copies of stored entities
// owned by the caller; the element, reference-figure and part-head chains
// are the caller's too (functions prepend to them). Operations that "store at
// once" add their copies with AddEntityChain, replacing the stored versions.
// A reference that cannot be followed, a missing subrecord or a failed store
// call skips that member, group or step; nothing is reported.
//
// `penLineTable` is the 50 words pen * 256 + line type by layer offset; the
// role style of offset k is penLineTable[k]. UI thread only.
#include <cstdint>

struct Index;

// The display flag byte this conversion writes to hide a figure.
constexpr uint8_t kArchHiddenFlag = 125;

// Flags of TransferElementMembers.
constexpr int kArchGroupsFound = 0x01;
constexpr int kArchFlaggedLines = 0x10;
constexpr int kArchFlaggedSections = 0x20;

// Layer offset of a wall kind (bits 4..7 of the kind); kinds 8..15 in those
// bits, which no table covers, take the plain-wall offset 9.
int WallKindLayerOffset(int32_t wallKind);
// Layer offset of a beam kind (3, 19, 35, 51), or -1 for any other kind.
int BeamKindLayerOffset(int32_t beamKind);

// Moves the wall, beam, column and footing groups of the three chains to
// firstLayer + offset; copied groups are prepended to *elementChain, the
// reference figures (two-line sections) to *referenceChain. Returns the
// kArch* flags above.
int TransferElementMembers(int32_t firstLayer, const int32_t* penLineTable, Index* gridChain, Index* wallChain,
                           Index* crossChain, Index** referenceChain, Index** elementChain);

// Moves the steel groups referred to by `upstno`/`dnstno` of the lines and
// `sbzino` of the crossings to `layer` and stores them at once; a reference
// whose group cannot be copied is removed from its line.
void MoveSteelMembers(int32_t layer, int32_t roleStyle, Index* gridChain, Index* wallChain, Index* crossChain);

// Part heads (class 77) with a `door` on the source layer whose first
// `kabeno` names a line of the grid or wall chain: their groups move to
// `layer` and are prepended to *partHeadChain.
void TransferOpeningPartHeads(int32_t sourceLayer, int32_t layer, int32_t roleStyle, Index* gridChain, Index* wallChain,
                              Index** partHeadChain);

// Slab groups (class 67) of the source layer move to `layer` and are
// prepended to *elementChain.
void TransferSlabs(int32_t sourceLayer, int32_t layer, int32_t roleStyle, Index** elementChain);
// Ceiling groups (class 68) of the source layer move to `layer` and are
// stored at once.
void TransferCeilings(int32_t sourceLayer, int32_t layer, int32_t roleStyle);

// Joined data (class 49, mode 1, mode number 6) of the source layer becomes
// class 64, stored at once.
void ReclassJoinedElements(int32_t sourceLayer);

// Output-state classes for the lines (87, 88, 89, 90), hidden lines coloured
// with the output hidden colour in their primitives.
void ReclassSystemLines(int32_t outputHiddenColour, Index* gridChain, Index* wallChain, Index* crossChain);
// Lines-only systems: hidden lines get a `color` subrecord; classes stay.
void ColourHiddenSystemLines(int32_t archHiddenColour, Index* gridChain, Index* wallChain, Index* crossChain);

// Hides the first `pline`, `pcircle` or `parc` of every line, circle and arc
// element of the chain.
void HideElementOutlines(Index* elementChain);

// After the system record exists: ceilings on firstLayer + 24 become class 73
// (stored when their `sline2` could be coloured), slabs of the element chain
// class 72, both with the output hidden colour on their `sline2`.
void ConvertSlabOutputs(int32_t firstLayer, int32_t outputHiddenColour, Index* elementChain);
// Steel entities (class 69) on `layer` get a class-74 output copy; the
// originals and their coloured faces are hidden and stored.
void ConvertSteelFigures(int32_t layer, int32_t pen, int32_t code);
// Opening part heads become class 71, variant 0.
void ReclassOpeningPartHeads(Index* partHeadChain);
