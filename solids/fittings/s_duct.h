#pragma once
// S-ducts (duct kind 8) and beam wraps (duct kind 9): fittings that join two
// parallel duct runs which do not lie on one line. The S-duct makes one
// offset (two opposite bends, or one straight box when the offset cannot
// be bent); the beam wrap takes a level duct under or over a beam with an
// offset, a straight middle part at the displaced height and an offset
// back. Both end in flanges, may carry a level-change mark
// (solids/fittings/level_change_marks.h) and leave a port line at each end.
// UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct FittingWorkRecord;
struct HatchRecord;

// The work record's parameters (`param`) of the S-duct (duct kind 8).
namespace s_duct_param {
inline constexpr int kLength = 0;        // signed length along the main route
inline constexpr int kRadiusRule = 1;    // bend radius rule of the offset (BuildOffsetBends); -1 sharp bends
inline constexpr int kFirstRadius = 6;   // written: inner radius of the first bend, 0 when both are equal
inline constexpr int kSecondRadius = 7;  // written: inner radius of the second bend, 0 for one box
inline constexpr int kCentred = 8;       // 0: the offset starts at the fitting point, else it is centred on it
inline constexpr int kLevelMark = 10;    // truncated to an integer, not 0: level-change mark
}  // namespace s_duct_param

// The work record's parameters (`param`) of the beam wrap (duct kind 9).
namespace beam_wrap_param {
inline constexpr int kLength = 0;        // total length, spread evenly about the fitting point
inline constexpr int kMiddleLength = 1;  // length of the middle part (its absolute value)
inline constexpr int kRadiusRule = 2;    // bend radius rule of both offsets (BuildOffsetBends)
inline constexpr int kRise = 3;          // signed height change of the middle part, not 0
inline constexpr int kFirstRadius = 6;   // written: radius of the first offset
inline constexpr int kSecondRadius = 7;  // written: radius of the second offset, 0 for one box
inline constexpr int kLevelMark = 10;    // as s_duct_param::kLevelMark
}  // namespace beam_wrap_param

// BuildOffsetBends: the radius rule is none of -1, 0, 0.5..10, 50..100000.
inline constexpr int32_t kOffsetBadRadiusRule = 0x45136001;
// BuildOffsetBends: the offset axis is perpendicular to the chord P0-P1.
inline constexpr int32_t kOffsetAxisAcrossChord = 0x45136002;
// BuildOffsetBends: a bend radius plus half the size exceeds the offset depth.
inline constexpr int32_t kOffsetBendTooLarge = 0x45136004;
// BuildOffsetBends: the two ends lie on the duct's line.
inline constexpr int32_t kOffsetEndsInLine = 0x45136005;
// BuildBeamWrapDuct: the main route is vertical or not level.
inline constexpr int32_t kBeamWrapRouteNotLevel = 5137;

// The builder of duct kind 8 (FittingBuilder form). Reads the
// s_duct_param parameters, routes[0] and routes[2]. Writes kFirstRadius,
// kSecondRadius (the bend radii used), mainEntityId and portEntityIds[0] of
// both routes. *outChain from its head: port line of routes[2], port line
// of routes[0], the duct entity (class 76, mode number 8), its mark
// entities. On failure *outChain is null and the status is returned
// (kFirstRadius, kSecondRadius may have changed).
int32_t BuildSDuct(Index* fitting, FittingWorkRecord* work, Index** outChain);

// The builder of duct kind 9 (FittingBuilder form). Reads the
// beam_wrap_param parameters; writes and hands back as BuildSDuct.
int32_t BuildBeamWrapDuct(Index* fitting, FittingWorkRecord* work, Index** outChain);

// The two bends of one offset from P0 over the midpoint M to P1, appended
// to `duct`. First sizes are measured along the offset axis E, second
// sizes across it; D is the duct direction at both ends. Radius rule r:
// -1 sharp bends (hatch->code := 3), 0.5..10 that many times the first
// size less half of it, 50..100000 the radius itself, 0 the largest radius
// that fits; when nothing fits with r = 0 one box (edge mode 5) is made
// instead and *boxFlag := 1. *radius0 and *radius1 get the inner radii
// (*radius0 0 when both are equal); they may be the same variable.
int32_t BuildOffsetBends(const Point3d& p0, const Point3d& p1, const double firstSizes[2], const double secondSizes[2],
                         const Point3d& offsetAxis, const Point3d& ductDirection, double radiusRule, HatchRecord* hatch,
                         Index* duct, double* radius0, double* radius1, int* boxFlag);
