#pragma once
// The coil (duct kind 7) and the VAV/CAV unit (duct kind 16): a box of the
// unit's width, depth and height on the duct axis, line marks on its four
// side faces (an X on each for the coil, a V for the VAV/CAV unit), a port
// line at each end and a part-head size label. UI thread only.
#include <cstdint>

struct Index;
struct FittingWorkRecord;

// The work record's parameters (`param`) of duct kinds 7 and 16.
namespace coil_param {
inline constexpr int kWidth = 0;         // absolute value used
inline constexpr int kDepth = 1;         // along the duct axis, absolute value used
inline constexpr int kHeight = 2;        // absolute value used
inline constexpr int kWidthOffset = 3;   // box centre from the reference point along the width
inline constexpr int kHeightOffset = 4;  // and along the height
inline constexpr int kMarkFlip = 5;      // VAV/CAV: not 0 exchanges the ends of the V marks
}  // namespace coil_param

// Neither routes[0] nor routes[2] is present.
inline constexpr int32_t kCoilNoRoute = 22140;

// The builders of duct kinds 7 and 16 (FittingBuilder form). The frame
// (axis, width and height directions) comes from routes[0], else routes[2];
// the reference point is the fitting end of that route's axis line. The
// coil also appends to the fitting three `loc2` segments (axis, width,
// height); the VAV/CAV unit points its V marks by the part's listing in
// "ukaeri.tb" and the mark flip. Writes mainEntityId and portEntityIds[0]
// of routes[0] (start line) and routes[2] (finish line). On success
// *outChain holds, from its head: label, finish port line, start port
// line, unit; on failure nothing is left and *outChain is null.
int32_t BuildCoil(Index* fitting, FittingWorkRecord* work, Index** outChain);
int32_t BuildVavCav(Index* fitting, FittingWorkRecord* work, Index** outChain);
