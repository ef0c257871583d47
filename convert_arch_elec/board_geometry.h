#pragma once
// Small plan and frame helpers of the opening editors' board-local geometry
// (the members themselves are declared with OpeningBase in
// convert_arch_elec/opening_editors.h).
#include <utility>
#include <vector>

#include "convert_arch_elec/opening_editors.h"

struct SCircle2;

// True when the closed outline runs counter-clockwise in plan (positive
// area); a repeated closing point changes nothing.
bool OutlineTurnsLeft(const FPointArray& outline);

// Chains plan segments that meet end to end (0.001) into one point list,
// starting from the first segment; a segment may run either way. When the
// chain comes back to its start, the start point closes the list and
// *closed is true. False when there is no segment.
bool ChainSegments(const std::vector<std::pair<FPoint, FPoint>>& segments, FPointArray* out, bool* closed);

// A copy of a scircle2 subrecord taken into the board's local frame (end
// centres as points, the section directions as directions).
void LocalCylinder(const SubrecordNode* node, const OpeningBase::BoardData& board, SCircle2* out);
