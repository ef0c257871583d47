#pragma once
// A straight run of rectangular or round duct between two fittings: its duct pieces, flanges and reinforcement.
//
// A route's axis line (second `pline`) runs from P0 at its start fitting
// F1 (`bidx` entry 2) to P1 at its end fitting F2 (entry 3). The pieces are
// laid from S (the port face of F2, or where the run came in) towards E
// (the port face of F1), each one flange pitch long, with a split piece and
// a last piece where a full one would leave less than the shortest last
// piece. Where a duct passes straight through a kind-2 branch fitting (in
// through its main connection, out through a branch connection in line)
// the pitch runs on into the next route: the call for the route where the
// run begins builds every route of it, and the routes it builds answer
// run mode 0 when their own turn comes.
//
// Pitch define symbols by material (shortest last piece L, pitch P, split
// piece T; missing: L 100, P the default, T P / 2; L outside 0..450 is 450,
// a P below L or below 0.1 the default, a T below L or above P is P / 2):
//   101: "DCflpich", "DCfpich" (1820), "DCftpich"
//   103: "DCtlpich", "DCtpich" (1740), "DCttpich"
//   106: "DCenflpich", "DCenfpich" (1820), "DCenftpich"
//   108: "DCenslpich", "DCenspich" (1820), "DCenstpich"
// Other materials get no pieces. A flange code of a run end is the end
// fitting's material code (0 without a `jktype`, -1 for duct sub types 517
// and 518), 0 where the run goes on through a fitting; -1 becomes 103 for
// materials 101 and 103, 108 for 106 and 108.
//
// Neighbouring routes of a run are looked up in the chain that holds the
// route (the converter's route chain); fittings in the fitting chain, then
// in the drawing; port lines in the solid chain, then in the drawing.
// Results are 0 or the first failing status. UI thread only.
#include <cstdint>

#include "geometry/vector.h"
#include "solids/common/builder_helpers.h"

struct Index;

// ExtendRunToPitch: the material has no pitch keys.
inline constexpr int32_t kDuctRunNoPitchKey = 0x45219001;
// ExtendRunToPitch: the route's axis line is shorter than 0.1.
inline constexpr int32_t kDuctRunAxisTooShort = 0x45219002;
// ExtendRunToPitch: the pitch define symbol is 0 or below; BuildDuctRun
// refuses the run with a message.
inline constexpr int32_t kDuctRunPitchNotPositive = 0x45219003;
// PlaceDuctRunPieces: the run would take more than kMaxDuctRunPieces
// pieces (or its pieces stop getting shorter); BuildDuctRun refuses the
// run with a message.
inline constexpr int32_t kDuctRunTooManyPieces = 0x45219004;
inline constexpr double kMaxDuctRunPieces = 100000.0;

// Run modes of GetDuctRunMode and NextStraightRoute.
inline constexpr int kDuctRunBuiltElsewhere = 0;
inline constexpr int kDuctRunEndsHere = 1;
inline constexpr int kDuctRunContinues = 2;

// The run builder of duct materials with single-line code 0. For each
// route of the run: the pieces between the run ends (none when the ports
// overlap), for material class bit 0x8000 the centre line (numbered, in
// the route's `bziidx`, with the route's system number), the insulation
// pass, the line tag 4; its chain goes in front of *solids. Every piece
// and the centre line append their first entity's id to the route's
// `bziidx`. A failing route is left as it was (its chain freed, its
// `bziidx` back, no tag); routes of the run finished before it stay built.
int32_t BuildDuctRun(Index* route, Index* fittings, Index** solids);

// kDuctRunBuiltElsewhere when F2 is a kind-2 fitting (with a `duct` and a
// `mkan`) whose first port entity id for the route is 0; else
// kDuctRunContinues when F1 is a kind-2 fitting whose first `mkan` names
// the route; else kDuctRunEndsHere. The status of a fitting look-up.
int32_t GetDuctRunMode(Index* route, Index* fittings, int* mode);

// The far end X of the straight run that leaves the route through its
// start fitting: walking through kind-2 fittings (start fitting of each
// route) along the route in line (more than 179.9 degrees), X is the port
// face of the first other fitting's port line for the last route, else the
// end of that route's axis line on the fitting's side. 0, 5100 for an angle
// with a zero-length route, or a store status.
int32_t FindStraightRunEnd(Index* route, Index* fittings, Index* solids, Point3d* x);

// E := P0 and S := P1, each replaced by the foot on the axis line P0-P1 of
// the port face of the view-0 port line named by ids1 (for E) or ids2 (for
// S) when that line exists and has a `pline`. Always 0.
int32_t GetRunEndsFromPorts(const uint64_t ids1[kFigureViewCount], const uint64_t ids2[kFigureViewCount],
                            const Point3d& p0, const Point3d& p1, Point3d* e, Point3d* s, Index* solids);

// Moves E on from S by the smallest multiple of the material's pitch that
// is not below |E - S|, but not past the foot of X on the line S-E; E := S
// when E - S leaves the axis direction by 0.1 degree or more; nothing for
// |E - S| <= 0.1. kDuctRunNoPitchKey, kDuctRunPitchNotPositive,
// kDuctRunAxisTooShort, 5100, or a store status.
int32_t ExtendRunToPitch(Index* route, const Point3d& p0, const Point3d& p1, const Point3d& x, Point3d* e,
                         const Point3d& s);

// The row of pieces from S to E (axis direction D, width direction C,
// sizes a by b); codes[0] is the flange code at S, codes[1] at E. Each piece
// is numbered, group-linked, named in the route's `bziidx` and put in
// front of *chain. 0 and nothing for a material without pitch keys or when
// the angle between D and E - S cannot be measured; the status of a
// failing read or piece (the failing piece is freed, earlier ones stay).
int32_t PlaceDuctRunPieces(Index* route, const Point3d& e, const Point3d& s, const Point3d& c, const Point3d& d,
                           double a, double b, const int32_t codes[2], Index** chain);

// The route that goes on in line (at least 179.9 degrees) through F1 among
// F1's `ekan` routes, and its run mode: kDuctRunContinues when its other
// fitting is a kind-2 fitting whose first `mkan` names it, else
// kDuctRunEndsHere; *next null and kDuctRunBuiltElsewhere when none goes
// on. 0, 5100, or a store status.
int32_t NextStraightRoute(Index* route, Index* f1, Index* fittings, Index** next, int* mode);
