#pragma once
// The damper (duct kind 4): a straight duct piece between two end flanges
// with the damper blades inside (rectangular plates across a rectangular
// duct, one disc in a round duct), an operating handle whose shape depends
// on the damper's sub type, a port line at each end and a size label.
// UI thread only.
#include <cstdint>

struct Index;
struct FittingWorkRecord;

// The work record's parameters (`param`) of duct kind 4.
namespace damper_param {
inline constexpr int kLength = 0;       // signed length; its sign gives the side the damper lies on
inline constexpr int kOrientation = 1;  // 1..4: which route cross line is the width (see BuildDamper)
inline constexpr int kCentred = 8;      // not 0: centred on the fitting point, else starting there
}  // namespace damper_param

// Statuses of BuildDamper.
inline constexpr int32_t kDamperNoRoute = 221421;         // neither routes[0] nor routes[2]
inline constexpr int32_t kDamperBadOrientation = 221422;  // kOrientation not 1, 2, 3 or 4
inline constexpr int32_t kDamperTooShort = 221423;        // two flange widths longer than the damper
inline constexpr int32_t kDamperNotRectOrRound = 221424;  // material neither rectangular nor round

// The builder of duct kind 4 (FittingBuilder form). Orientation 1 and 3
// take the route's width line as the first axis A (size s1 the port width)
// and its height line as the blade-stacking axis B; 2 and 4 the other way
// round; 1 and 4 negate both axes. Blades: ceil(s2 / 200) plates at pitch
// s2 / n, centred on the damper's middle, each turned 30 degrees about its
// hinge; none when |length| <= 100. Writes mainEntityId (the body) and
// portEntityIds[0] of routes[0] (end 0) and routes[2] (end 1). On success
// *outChain holds, from its head: label, port line 1, port line 0, handle,
// blades, body; on failure nothing is left and *outChain is null.
int32_t BuildDamper(Index* fitting, FittingWorkRecord* work, Index** outChain);
