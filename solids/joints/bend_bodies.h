#pragma once
// Pipe joints drawn with bodies whose file word is "bendo" (a bent pipe,
// one tube or a refrigerant pair of two touching tubes) or "reibai" (the
// separator that splits a refrigerant pair). UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct JointWorkRecord;

// Statuses.
inline constexpr int kBendPairNoDirection = 1;  // no horizontal direction for a pair
inline constexpr int kSeparatorShape = 1;       // a layout the separator cannot take

int BuildDoubleLineBend(Index* joint, JointWorkRecord* record, Index** out);
// *out is empty on failure.
int BuildRefrigerantSeparator(Index* joint, JointWorkRecord* record, Index** out);

// The tangent length of a bend of radius `radius` between main direction
// `a` and branch direction `b`, and the two side vectors that point from
// the tangent points to the bend's centre. The status of the angle
// measurement.
int SeparatorBranchOffset(const Point3d& a, const Point3d& b, double radius, double* tangent, Point3d* sideA,
                          Point3d* sideB);

// What makes the port lines of one view of a joint (AddJointPortLines in
// the builders above; the same contract).
using JointPortLineBuilder = int (*)(JointWorkRecord* record, int view, int32_t layer, Index** out);

// BuildDoubleLineBend once the joint's reference point is known, with the
// port lines made by `portLines`.
int BuildDoubleLineBendAt(Index* joint, JointWorkRecord* record, const Point3d& point, JointPortLineBuilder portLines,
                          Index** out);
// BuildRefrigerantSeparator with the port lines made by `portLines`.
int BuildRefrigerantSeparatorWith(Index* joint, JointWorkRecord* record, JointPortLineBuilder portLines, Index** out);
