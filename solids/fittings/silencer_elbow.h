#pragma once
// Silencer elbows (duct kind 11): an elbow whose duct bend is wrapped in a
// larger, lined casing. Sub type 2817 (also for round ducts) runs its bend
// between the flanges' inner faces inside a casing 100 wider than the
// duct; sub type 2818 insets the bend by the lining width and joins it to
// the flanges with straight stubs. Both make one duct entity (flanges,
// bend, casing with hatched faces), a port line at each end and a size
// label at the corner. The entry points are declared in
// duct_fitting_builders.h. UI thread only.
//
// Define symbols (defaults in brackets): "DCbunkia" lining width a (100),
// "DCbunkib" casing side allowance b of 2818 (50), "DCbunkil" casing
// allowance l above and below (50), "DCkakudo" hatch angle (45),
// "DChpislb" hatch pitch (1; below 0.1 also 1).
#include <cstdint>

// The work record's parameters (`param`) of a silencer elbow.
namespace silencer_elbow_param {
inline constexpr int kRadius = 0;  // 0.5..10 a ratio of the branch width, 50..10000 a length
}  // namespace silencer_elbow_param

// 2817: the ends are twisted against each other.
inline constexpr int32_t kSilencer2817EndsTwisted = 221381;
// 2817: the radius parameter lies outside 0.5..10 and 50..10000.
inline constexpr int32_t kSilencer2817BadRadius = 221382;
// 2817: the radius with the lining width is short of the lining width + 50.
inline constexpr int32_t kSilencer2817RadiusTooSmall = 221383;
// 2817: the bend through the inset points is tighter than half the main
// (221384) or branch (221385) width plus 50.
inline constexpr int32_t kSilencer2817MainTooTight = 221384;
inline constexpr int32_t kSilencer2817BranchTooTight = 221385;
// 2818: the ends are twisted against each other.
inline constexpr int32_t kSilencer2818EndsTwisted = 251351;
// 2818: the radius parameter lies outside 0.5..10 and 50..10000.
inline constexpr int32_t kSilencer2818BadRadius = 251352;
