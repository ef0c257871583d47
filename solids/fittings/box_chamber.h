#pragma once
// The box (duct kind 14) and the chamber (duct kind 18): a plenum into
// which any number of ducts lead. One builder makes both: a rectangular
// box solid (hatched when asked) with optional flanges on two opposite
// faces, three `loc2` measuring segments on the fitting, a part-head size
// label, and a port line for every route the fitting's `mkan` and `ekan`
// name, whose id it writes into those records itself. UI thread only.
#include <cstdint>

struct Index;
struct FittingWorkRecord;

// The work record's parameters (`param`) of duct kinds 14 and 18
// (box_param::kFlangedFaces of solids/common/fitting_record.h is index 7).
namespace box_chamber_param {
inline constexpr int kWidth = 0;   // W, along the width axis c
inline constexpr int kLength = 1;  // L, along the route axis f
inline constexpr int kHeight = 2;  // H, along the height axis d
inline constexpr int kOffsetWidth = 3;
inline constexpr int kOffsetLength = 4;
inline constexpr int kOffsetHeight = 5;
inline constexpr int kHatchCode = 6;     // truncated; 0 = no hatch
inline constexpr int kFlangedFaces = 7;  // 0 none, 1 the faces across c, else the faces across d
}  // namespace box_chamber_param

// Statuses of BuildBoxChamber.
inline constexpr int32_t kBoxBadSize = 0x45527001;  // a size not greater than 0
inline constexpr int32_t kBoxNoRoute = 0x45527002;  // none of routes[0..2]

// The builder of duct kinds 14 and 18 (FittingBuilderWithChain form).
// Frame: the first occupied of routes[0], routes[1], routes[2] (c and d its
// two cross lines, f its direction, anchored at the fitting end of its axis
// line). Routes named by the fitting's `mkan` #1 and every `ekan` are taken
// from *chainHead, else copied from the store into it; each gets a port
// line from the foot of the box centre on the route line to the box face
// the route meets, and its record's six port ids become that line's id.
// The port pass runs even when the box part failed; a box part failure is
// still the result then. On success *outChain holds, from its head: the
// port lines (the last route's first), the label, the box; on failure it
// is freed and null.
int32_t BuildBoxChamber(Index* fitting, Index** chainHead, FittingWorkRecord* work, Index** outChain);
