#pragma once
// One straight duct piece of a duct run (its flanges, body, reinforcement
// rings and port lines) and the flat cap that closes the open end of a
// table-cut pipe run.
//
// The code block of a piece is the route's first `zflag` (11) with the
// flange codes of the piece's two ends in its first two words (index 0 the
// start, 1 the far end); index zflag_field::kFlangeSeries is passed to the
// flange width look-up and the round flanges, index zflag_field::kUsage is
// looked up in "ukaeri.tb" (a return service lays its rings the other
// way). A flange code is a material code: 101 or 106 ask for a flange
// collar, 0 takes the piece's own material, any other code gives only the
// flat flange face.
//
// Define symbols of the rings (missing: the default in brackets):
// "DCrfauto" (0; rings only when 1), "DCrfsize" / "DCenrfsize" (750 / 450:
// a first size or second size of at least this gets rings; rectangular /
// other materials), "DCrfintm" / "DCenrfintm" (910, at least 300: the
// interval), "DCrfdir" (0; 1 lays the rings on the other side of their
// mark).
//
// Results are 0 or the first failing status. UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct ZflagRecord;

// BuildDuctPiece: the piece would take more reinforcement rings than any
// real duct (kMaxDuctPieceRings); nothing is made.
inline constexpr int32_t kDuctPieceTooManyRings = 0x45220001;
inline constexpr double kMaxDuctPieceRings = 100000.0;

// The length of a port line of a duct piece, inside the piece.
inline constexpr double kDuctPortLineLength = 500.0;

// A duct piece from ends[0] to ends[1] (sizes, width directions `widthDirs`
// and axis directions `axisDirs` per end; the axis points from end 0 to
// end 1) of the material on the layer. *chain gets, head first: the port
// line of end 1, the port line of end 0, the rings (last first), the piece
// (class 76, mode number 8, the two flanges and the body: a box for
// materials 101 and 103, else a cylinder). A flange code whose shape (round
// or rectangular class) differs from the material's is set to 0 in *codes.
// On a failure of the piece itself nothing is handed back; rings and port
// lines made before a later failure stay in *chain. *chain must be empty.
int32_t BuildDuctPiece(const Point3d ends[2], const double firstSizes[2], const double secondSizes[2],
                       const Point3d widthDirs[2], const Point3d axisDirs[2], int32_t material, int32_t layer,
                       ZflagRecord* codes, Index** chain);

// The cap at the open end of a route: a disc of diameter `size1` (pipe
// materials and material 106) or a plate of size1 by size2 (other duct
// materials) at the point, across the width direction with the normal
// `axisDir`; none for material 108 (0, *cap null). The cap is numbered,
// links to the route (`ino`) and is named in the route's `bziidx`. 0 with
// *cap, or the failure (*cap null, the route unchanged).
int32_t BuildDuctOpenEnd(Index* route, const Point3d& point, const Point3d& widthDir, const Point3d& axisDir,
                         double size1, double size2, Index** cap);
