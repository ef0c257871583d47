#pragma once
// Level-change marks of offset fittings (S-ducts and beam wraps): a small
// crank-shaped symbol of line entities at the middle of the fitting along
// its plan direction and, beside it, the value text "UP"/"DN" with the
// level difference (CreateLevelValueText, solids/fittings/level_marks.h).
// The marks are measured from the finished duct entity (class 76): its
// first two `srectangle` (142) plates and its `srectangle2` (148) pieces.
// Return-air services reverse the mark (GetReturnFlag). UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;

// Statuses of the measurements.
constexpr int kStSDuctNoBodyAtPlate = 211281;  // no body piece ends at a plate's centre
constexpr int kStBeamWrapNoEntity = 11291;     // no entity given
constexpr int kStBeamWrapNoMiddle = 11292;     // no plain middle piece
constexpr int kStBeamWrapNoBend = 11293;       // no arc bend away from the middle piece

// What a measurement gives (both measurements fill the same record).
struct LevelChangeMeasurement {
  Point3d textPosition;    // where the value text stands
  double planAngle;        // degrees in [0, 360): plan direction of plate 1's axis V
  Point3d markOrigin;      // midpoint of the two plate centres
  double planDistance;     // length of the symbol along its axis
  double markLength;       // height of the symbol across its axis
  int dropFlag;            // 1: "DN", 0: "UP"
  double levelDifference;  // >= 0
};

// The mark chain of an S-duct: symbol lines followed by the value text, all
// numbered; of a beam wrap: the same, not numbered. Null when the
// measurement fails, the level difference is exactly 0 or anything cannot
// be made (nothing is left over then). With return flag 1 the S-duct mark
// reads the other way (UP/DN exchanged) and its symbol is mirrored; the
// beam-wrap mark keeps its word and only its symbol is mirrored.
Index* PlaceSDuctLevelChangeMark(int returnFlag, Index* duct);
Index* PlaceBeamWrapLevelChangeMark(int returnFlag, Index* duct);

// The measurements. The record is cleared first. The S-duct measurement of
// a null entity gives 0 with a zero level difference; the beam-wrap one
// gives kStBeamWrapNoEntity. Missing plates give the store status.
int MeasureSDuctLevelChange(Index* duct, LevelChangeMeasurement* out);
int MeasureBeamWrapLevelChange(Index* duct, LevelChangeMeasurement* out);

// The symbol lines in the mark's own frame (x along the mark, y across it,
// z = 0), each a class-51 line with one `pline` and the style
// MakeStyleCode(3, "solid") on layer 1 with mode 1 and mode number 1; every
// line made is put in front of *chain. The step symbol has four lines, the
// dip symbol six. A line that cannot be made is left out; when the last
// one fails, *chain is freed (null) and its status returned.
int BuildStepMarkLines(double markLength, double planDistance, int dropFlag, Index** chain);
int BuildDipMarkLines(double markLength, double planDistance, int dropFlag, Index** chain);

// 1 for a return-air service, 0 otherwise, from the source's first `zflag`
// (11): its seventh integer when not 0 (listed in "ukaeri.tb"), else its
// first integer modulo 100 (1..25 and 51..75 supply, everything else
// return). 0, or the store status of the `zflag` read or the status of the
// table look-up (flag not written then).
int GetReturnFlag(const Index* source, int* flag);
