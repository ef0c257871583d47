// Section output of an automatic-architecture system whose members carry no
// section display flags: a visible copy of every element section with the
// reinforced-concrete marking on its lower end, and the upper lines of the
// grid lines, each in a new output-state record (class 64, mode number 7).
#pragma once

#include <cstdint>

#include "store/status.h"

struct Index;
struct SCircle;
struct SRectangle2;
struct SCircle2;

// Marking of one end record of a two-ended solid: in `sur` bit 28 set and
// bit 29 cleared; in `hat` bits 28-31 := 0011, 20-27 := 0x2D and 12-19 :=
// the marking value's low 8 bits; other bits kept.
void MarkSectionEnd(SCircle* end, int32_t marking);
// The lower end of the solid receives the marking: the second end when the
// first lies at least as high (so on equal heights too), else the first.
void MarkLowerSectionEnd(SRectangle2* record, int32_t marking);
void MarkLowerSectionEnd(SCircle2* record, int32_t marking);
// The marking value of "ACsymbol_rc" (default 75.0), read each time.
int32_t ReadConcreteMarking();

// Joint pieces between the plain walls of a crossing: an `srectangle2`
// from the nearer end of each earlier wall section to the nearer end of
// each later one, added to `output`.
void CollectRunChainB(Index* crossing, Index* output);
// Collects the upper and the lower beams of the lines through the crossing
// (grid lines, then wall centre lines, oldest first) and joins the lowest
// parallel pair of each set.
void CollectRecordsByKinds(uint32_t crossingNumber, const double crossingPoint[3], int32_t roleStyle, Index* output);
// Joins the first pair of plan-parallel beams among those at the lowest
// level, when at least three lie there. Curved beams (no second axis
// point) never count as parallel.
void JoinLowestBeamPair(const uint64_t* beamGroups, int32_t count, const double crossingPoint[3], int32_t roleStyle,
                        Index* output);
// The joint from the nearer end of A's interference section to the farther
// end of B's. The store status of the add; 1 without an output record.
DbStatus BuildBeamJoint(Index* beamGroupA, Index* beamGroupB, const double crossingPoint[3], int32_t roleStyle,
                        int32_t pen, int32_t code, Index* output);

// Builds the section record on B + 39 and the upper-line record on B.
// `roleStyle` is the pen and line entry of offset 39. Returns 0, or the
// status of a failed store call.
DbStatus BuildSectionOutputRecords(int32_t firstLayer, int32_t roleStyle, Index* crossingChain, Index* gridChain,
                                   Index* wallChain, Index* elementChain);
