#pragma once
// A pipe run cut into pieces by the pipe size table of its material.
//
// The run between the port faces of the route's two fittings is divided
// into the standard lengths that the table row of the route's first size
// gives (row selection 2 for a vertical run, else 1). Every piece is a pipe
// body with an end part of the part library at its start (the part
// "<prefix><size>" under the table's part number), drawn in view 0 and in
// the views 1..5 that "Jointcal1".."Jointcal5" switch on, and carries a
// label line and a part head "<label name><size> x <length + A>L". A
// dotdashed centre line spans the route, and a run whose first fitting is
// open gets an end cap. The route's `bziidx` names the centre line and then
// the first entity of each piece.
//
// Table row values: the length groups 1..8 (group 1 the standard length,
// group 2 the length of a rest above the standard one), and three reals: the
// end length E (the end part's length and the shortest rest laid as a piece
// of its own), the label addition A and a value R whose integer part goes
// into the piece size record (`jsize`: size 1, size 2, E, A, R).
//
// Results are 0 or the first failing status. UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct JsizeRecord;

// LayTablePipePieces: no memory for the length groups.
inline constexpr int32_t kTablePipeNoMemory = 0x45206000;
// BuildTablePipeBody: a piece shorter than the end length.
inline constexpr int32_t kTablePipeShortPiece = 0x45208000;
// LayTablePipePieces, BuildSingleLineTableRun: the table row gives no
// positive standard length, so the run cannot be divided.
inline constexpr int32_t kTablePipeNoStandardLength = 0x45209000;

// Keeps the centre line alone when the pieces cannot be laid. 0; or the
// failure of the centre line or of the finishing (the route then has no
// `bziidx` and its line tag 0).
int32_t BuildTablePipeRun(Index* route, Index* fittings, Index** solids, const char* tableName);

// The pieces, labels and end cap of the route into *out (each piece with
// its label numbered as a group, its first id appended to the route's
// `bziidx`). On a failure *out is freed and emptied (the caller takes the
// ids out again).
int LayTablePipePieces(Index* route, Index* fittings, Index* solids, const char* tableName, Index** out);

// The layout direction of the pieces, laid from end 2 towards end 1: 1
// puts each piece's end part and label at its end towards end 2, 0 at its
// end towards end 1. Decided by the jsize integers of the first port lines
// of the two fittings, matched against the route's `ktype` pairs (the
// second fitting's first); without a match 1 when the first `ktype` entry
// is negative. 0, or the status of a failed `jsize` or `ktype` read.
int GetPieceDirectionFlag(Index* route, uint64_t portId1, uint64_t portId2, Index* solids, int* flag);

// One piece from `start` (the end part's end) to `end` in every switched-on
// view, put in front of *out.
int BuildTablePipePiece(const Point3d& start, const Point3d& end, double diameter, double endLength, int32_t tablePart,
                        const char* partName, int32_t layer, Index** out);
// View 0: the end part (variant 9, turned onto the piece axis, at the
// start) and the body cylinder from the end to E short of the start.
// kTablePipeShortPiece when the piece is shorter than E.
int BuildTablePipeBody(const Point3d& start, const Point3d& end, double diameter, double endLength, int32_t tablePart,
                       const char* partName, int32_t layer, int32_t modeNo, Index** out);
// Views 1..5: the end part of the slope kind and the outlines and band of
// the pipe, shortened by the end part. Nothing for a piece that is 0.1 or
// shorter in the view's plane.
int BuildTablePipeLayer(int view, const Point3d& start, const Point3d& end, double diameter, int32_t tablePart,
                        const char* partName, int32_t layer, int32_t modeNo, Index** out);
// The label line (labelStart -> pieceStart, carrying the size record) and
// the part head at the piece start, put in front of *out.
int BuildPieceLabel(const Point3d& labelStart, const Point3d& pieceStart, int32_t tablePart, int32_t layer,
                    int32_t modeNo, const JsizeRecord& size, const char* text, Index** out);

// Tells the user that a run was refused for a missing standard length.
void ReportStandardLengthRefused();
