#pragma once
// Single-line views of a route: its line pieces and marks.
//
// A route whose single-line code is set is drawn in each view that
// "Tansencal0".."Tansencal5" switch on as a line along the run with a
// symbol mark repeated along it; where the route is seen end-on in a view,
// an end mark stands at its position instead. The table variant cuts the
// run by the pipe size table of its material (as the table pipe run does),
// puts the marks of joint symbols at the piece joints and labels each piece
// with its size and length.
//
// Marks are parts "D<number>" of the mark library, found under the part
// head that the mark's mode number names (GetSymbolModeNumber), copied as
// variant 0, scaled by "Kscale" (50) x the mark's size / 4 and given the pen
// group of their number. The pitch of the repeated marks is "Kscale" x the
// mark spacing (the size of mark 0).
//
// Results are 0 or the first failure met; on a failure nothing is added to
// the solid chain and what was made is freed. UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct JsizeRecord;
struct PitchGroup;

// PlaceSymbolsAlongRun: a pitch of 0.1 or less, or a run without extent.
inline constexpr int kSingleLineBadRun = 5116;
// The mode number of mark parts and of the rectangular end mark.
inline constexpr int32_t kSingleLineMarkModeNo = 11;

// The run builders (route, head of the fitting chain, solid chain in front
// of which the result goes): the route's first `bziidx` names the first
// entity made and its line tag becomes 4. A run of which no view draws
// anything fails with the store status of reading that first id. The table
// variant also refuses a table row without a standard length
// (kTablePipeNoStandardLength, with a message); a mark pitch of 0.1 or less
// gives kSingleLineBadRun with a message.
int32_t BuildSingleLineRun(Index* route, Index* fittings, Index** solids);
int32_t BuildSingleLineTableRun(Index* route, Index* fittings, Index** solids, const char* tableName);

// Draws the run start -> end seen in `view` (1..5: the plane of
// PartAxisOrder): without a mark chain one line; with one, copies of the
// marks (already turned into place; set to mode 1 and the mode number): the
// first where the run's dominant coordinate in the view reaches the next
// multiple of `pitch` (one pitch further when that lies within
// markSize / 2 of the start), then one every `pitch` of length in the view
// while more than markSize / 2 remains; the line in pieces that stop
// markSize / 2 (measured along the run) short of each mark. Everything is
// put in front of *out. A run shorter than 0.1 in the view's plane draws
// nothing. 0; kSingleLineBadRun; the first failing store status.
int PlaceSymbolsAlongRun(int view, const Point3d& start, const Point3d& end, int32_t style, double pitch,
                         double markSize, int32_t layer, int32_t modeNo, Index* marks, Index** out);

// The table variant: a copy of the marks at the start and at the point of
// every following label (class 77) of the label chain, and the line pieces
// between them, each starting markSize / 2 past the previous mark. Without
// marks or labels one line. Everything is put in front of *out.
int PlaceSymbolsAtPieceJoints(int view, const Point3d& start, const Point3d& end, int32_t style, double markSize,
                              int32_t layer, int32_t modeNo, Index* marks, Index* labels, Index** out);

// The piece labels of a table run along the local x axis from the origin:
// for every piece of the length groups, a label line of length
// size.jlong (towards +x for direction flag 1, -x for 0) carrying the size
// record, and a part head (sheet number = the table part number) with the
// text "<label name><size1> x <length + size.nlong>L", at the running sum of
// the piece lengths (before the piece for flag 1, after it for 0). The
// label of the last piece comes first in *out.
int BuildSingleLinePieceLabels(int directionFlag, int32_t tablePart, const PitchGroup* groups, int32_t layer,
                               int32_t modeNo, const JsizeRecord& size, const char* labelName, Index** out);

// *flag := 1 when the fitting turns the run (it is a corner), else 0: a
// fitting with a `joint` is not a corner; one with exactly one `mkan` and
// one `ekan` whose routes' centre lines continue each other is not either.
// Routes are looked up in `routes` (from that entity on), then in the
// drawing. Always 0.
int IsCornerFitting(const Index* fitting, Index* routes, int* flag);

// The end mark of a single-line flexible run at the first (endFlag 1) or
// second (0) point of the route's centre line, when the route is seen
// end-on in view 1..5 and that end faces the viewer; else, or when the
// mark part "D<100 x second code + 170>" cannot be found, *out stays null
// and 0.
int BuildFlexEndMark(const Index* route, int endFlag, int view, Index** out);

// The mark part "D<partNumber>" of mark `number` as entities on the layer
// with the mode number, scaled by "Kscale" x the mark's size / 4, with the
// pen group of `number`; *markSize := "Kscale" x the mark's size. 0 with
// *chain, null when the part cannot be found (*lookupStatus then holds the
// status of that look-up, else 0); the status of GetSymbolModeNumber.
int MakeSymbolMark(int32_t number, int32_t partNumber, int32_t layer, int32_t modeNo, Index** chain, double* markSize,
                   int* lookupStatus);
