#pragma once
// Split elbows (duct kind 10 with two branch routes): one rectangular inlet
// divided across its width into two parts, each turning like an elbow of
// its own into one of the two branch routes. One duct entity holds the
// common inlet flange (with an optional straight piece split in two), the
// two bend bodies and a flange (and optional straight piece) at each
// outlet; guide vanes with their labels and level marks per part; three
// port lines. The parameters are elbow_param's (solids/fittings/elbow.h);
// BuildSplitElbow is declared in duct_fitting_builders.h. UI thread only.
#include <cstdint>

struct FittingWorkRecord;

// The split width is not less than the inlet width (or, splitting by
// areas, the outlets have no area).
inline constexpr int32_t kSplitElbowBadSplit = 221391;
// A part's width and height lines are twisted against the inlet's.
inline constexpr int32_t kSplitElbowEndsTwisted = 221392;
// A part's radius parameter lies outside 0.5..10 and 50..100000.
inline constexpr int32_t kSplitElbowBadRadius = 221393;

// The width of part 0 at the inlet (part 1 takes the rest): `param[2]` > 0
// itself; otherwise by the split mode (|param[2]| - 1, or the define
// symbol "Dwarizuke" for 0): 0 in proportion to the outlet areas, else to
// the outlet airflows (zero airflows write a warning on the standard error
// stream and split by areas). 0 or kSplitElbowBadSplit.
int32_t SplitElbowWidth(const FittingWorkRecord& work, double* width);
