#pragma once
// Rectangular elbows (duct kind 10 with one branch route): a straight piece
// and a flange at each end and the bend body between them, optional guide
// vanes with their label (solids/fittings/guide_vanes.h), an optional
// top-flat or bottom-flat level mark (solids/fittings/bend_level_mark.h)
// and a port line at each end. The split elbow (two branch routes,
// solids/fittings/split_elbow.h) and the silencer elbows share the
// routines of the second half of this header.
//
// The bend body is an `srectangle2` whose sides 0 and 1 form the inner side
// of the bend and sides 2 and 3 its outer side; an edge mode of 4 is an arc
// of the edge value's radius, 2 a square corner, 1 a straight chamfer.
// BuildElbow's entry point is declared in duct_fitting_builders.h.
// UI thread only.
#include <cstdint>

struct Index;
struct RouteRecord;

// The work record's parameters (`param`) of a rectangular elbow (and, where
// marked, of the split elbow).
namespace elbow_param {
inline constexpr int kRadius = 0;               // 0.5..10 a ratio of the branch width, 50..100000 a length
inline constexpr int kSecondRadius = 1;         // split elbow: radius of part 1; 0 takes kRadius
inline constexpr int kSplitWidth = 2;           // split elbow: > 0 the width of part 0, < 0 a split mode
inline constexpr int kInnerOverride = 3;        // inner radius override
inline constexpr int kOuterOverride = 4;        // outer radius override
inline constexpr int kSecondInnerOverride = 5;  // split elbow: overrides of part 1
inline constexpr int kSecondOuterOverride = 6;
inline constexpr int kVanes = 7;                  // exactly 1.0: guide vanes
inline constexpr int kSecondVanes = 8;            // split elbow: guide vanes of part 1
inline constexpr int kLevelMark = 10;             // truncated to an integer, not 0: level mark
inline constexpr int kMainStraight = 11;          // straight length at the main end, flange included
inline constexpr int kBranchStraight = 12;        // straight length at the branch end, flange included
inline constexpr int kSecondBranchStraight = 13;  // split elbow: at the outlet of part 1
}  // namespace elbow_param

// BuildElbow: the width and height lines of the two ends are twisted by an
// angle that is not a multiple of 90 degrees.
inline constexpr int32_t kElbowEndsTwisted = 221341;
// BuildElbow: the radius parameter lies outside 0.5..10 and 50..100000.
inline constexpr int32_t kElbowBadRadius = 221342;

// Marks the first and / or the second end of the entity's last
// `srectangle2` as joint faces (end byte 125, bit 30 of the face word) in
// place. Only kind 148 is handled (another kind changes nothing and gives
// 0); the status of the look-up otherwise.
int32_t MarkBoxJointFaces(int first, int second, int32_t kind, Index* entity);

// Lowers the radii of the entity's last `srectangle2` to the inner (sides
// 0 and 1) and outer (sides 2 and 3) override minus the correction t. An
// override of 0.5..10 is a ratio of the body's second end width (the outer
// one plus the smaller end width), 50..10000 a length; any other value is
// skipped; a side pair changes only when its current radius exceeds the
// override minus t. 0 without such a subrecord; else the write status.
int32_t ApplyBendRadiusOverrides(Index* entity, double innerParam, double outerParam, double correction);

// The inner (side 0) / outer (side 3) edge value of the entity's last
// `srectangle2` into *radius, and into *copy when the parameter is
// positive. Both 0 when the read fails; nothing for another kind or an
// entity without the subrecord.
void GetBendInnerRadius(int32_t kind, Index* entity, double parameter, double* radius, double* copy);
void GetBendOuterRadius(int32_t kind, Index* entity, double parameter, double* radius, double* copy);

// ---- Shared by the elbow builders ---------------------------------------------------------------

// True when the width and height lines of the two routes lie at 0, 90 or
// 180 degrees to each other (one of the four pairs, to 0.1 degree).
bool ElbowEndsSquare(const RouteRecord& first, const RouteRecord& second);

// The bend shape code of an elbow sub type: 2561 -> 1, 2562 -> 2, 2563 ->
// 3, 2564 -> 5, 2565 -> 8, 2566 -> 9, any other `otherCode`.
int32_t ElbowBendShapeCode(int32_t subType, int32_t otherCode);

// Sub types 2563..2566 square the branch end: its height follows the main
// end.
bool ElbowSquaresBranchEnd(int32_t subType);

// The flange width of a rectangular duct end by its larger side: 0 for the
// flangeless material 103; 30 when the look-up fails.
double ElbowFlangeWidth(int32_t material, double size);

// The radius of an elbow by its parameter: a ratio 0.5..10 of `width`
// (less half of it) or a length 50..maxLength. False outside both ranges.
bool ElbowRadiusByParam(double param, double width, double maxLength, double* radius);
