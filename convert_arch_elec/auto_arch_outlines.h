// Plan outlines of the elements of an automatic-architecture system whose
// member lines carry no display flags: column and footing outlines at the
// crossings (cut open where a plain wall passes), beam outlines 5 below the
// beams and wall section lines. Each outline is a new output-state entity
// (class 64, mode 1, mode number 6) on the layer of the element's role.
#pragma once

#include <cstdint>

#include "store/status.h"

struct Index;
struct PArc;

// Results of TrimArcBySpan.
constexpr int kTrimArcRemoved = 0;
constexpr int kTrimArcTrimmed = 1;
constexpr int kTrimArcSplit = 257;
constexpr int kTrimArcUntouched = 273;

// Draws all outlines of a converted system; B is the block's first layer.
void RebuildSystemOutlines(int32_t firstLayer, Index* crossingChain, Index* gridChain, Index* wallChain);

void BuildFootingOutlines(Index* crossing, int32_t layer, Index* footingGroup);
void BuildColumnOutlines(Index* crossing, int32_t layer, Index* columnGroup);

// Adds to `output` a copy of every line and arc of the beam group, lowered
// by 5.
void CopyLoweredOutline(Index* beamGroup, Index* output);
// The section line between the first two lines of a plain wall (bit 30 in
// its body draw word); nothing without two lines.
void BuildPlainWallSectionLine(Index* wallGroup, Index* output);
// The same, then a visible copy of every `srectangle8` of the wall's
// sections, styled like the wall's arcs (0xFFFF for a straight wall).
void BuildWallSectionLines(Index* wallGroup, Index* output);

// Cut each outline by the wall; the first new piece joins the chain.
void CutOutlineLinesByWall(Index** outlineChain, Index* wallGroup, int32_t layer);
void CutOutlineArcsByWall(Index** outlineChain, Index* wallGroup, int32_t layer);

// Removes the part of the entity's first line between the two cut points
// (ordered along the line's main axis). 0, 1 when the cut is shorter than
// 0.1 in plan, or a store status; a cut strictly inside gives *piece a new
// entity with the part after the cut.
DbStatus CutLineBetween(Index* line, const double cutStart[3], const double cutEnd[3], int32_t layer, Index** piece);

// The angular span (degrees, counter-clockwise from *start to *end) of the
// arc that the wall covers. 0, or 1 when the wall has neither exactly two
// lines nor exactly two arcs or the arc misses one of its boundaries.
int FindWallSpanOnArc(const PArc& arc, Index* wallGroup, double* spanStart, double* spanEnd);

// Takes the span out of the arc: kTrimArc* results; with kTrimArcSplit
// `second` holds the part after the span.
int TrimArcBySpan(PArc* arc, double spanStart, double spanEnd, PArc* second);
