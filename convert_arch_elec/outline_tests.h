#pragma once
// Questions the architecture builders ask of a closed outline before they
// build faces on it, and two small helpers.
//
// An outline is a closed point list: edge i runs from point i to point
// i+1, the last edge from the last point back to the first. The tests work
// in plan (x and y) unless z is named. Lengths compare within 0.001, a
// point within 0.1 of an edge lies on the outline, and edges are intersected
// with the angle tolerance of 0.1 degree. Plain functions without state.
#include <cstdint>
#include <vector>

#include "store/status.h"

struct FPoint;
using FPointArray = std::vector<FPoint>;  // handover/figure_props.h

struct Index;

// Vertex flags of ClassifyOutlineVertices.
inline constexpr uint8_t kVertexVisible = 0;
inline constexpr uint8_t kVertexHidden = 1;

// 1 and a point inside the outline, or 0 (point = the last candidate).
// Candidates in order: the plan box centre (z 0), the mean of the points,
// then the midpoints of point j-2 and point j for j = 2 .. count+1. A
// candidate on the outline is never taken.
int FindPointInsideOutline(const FPointArray& outline, FPoint* point);
// 1 when the segment from `from` to `to` crosses the outline an odd number
// of times. A pass through a vertex counts once, a touch of a vertex not at
// all.
int SegmentCrossesOutlineOdd(const FPoint& from, const FPoint& to, const FPointArray& outline);
// 1 when the point lies within 0.1 of an edge in plan.
int IsPointOnOutline(const FPointArray& outline, const FPoint& point);
// Flags every vertex that the segment from the point to it does not reach
// without crossing the outline (kVertexHidden), the others kVertexVisible;
// returns the number hidden. `flags` gets one entry per point.
int ClassifyOutlineVertices(const FPoint& point, const FPointArray& outline, std::vector<uint8_t>* flags);
// 1 when two edges that are not neighbours meet; 0 for 3 points or fewer.
int IsOutlineSelfIntersecting(const FPointArray& outline);
// 0 for fewer than 4 points; 1 when `check` is 0; otherwise 1 when every
// point from the third on lies at the first point's z within 0.1 (the
// second point is not compared).
int IsFlatOutline(const FPointArray& outline, int check);
// 0 when `refuse` is set. Otherwise 1 when the first edge is level (0.001)
// and the outline has 4 points, or 5 points with the segment point 0 to
// point 3 meeting the segment point 2 to point 4; else 0.
int IsRectangularVerticalFace(const FPointArray& outline, int refuse);
// Whether a sloped member between point 0 and point 2 of the outline fits:
// `segments` (< 4) parts of lengths L[k] and section depths h[k] (the
// depths divided by |cos| of the slope when `divide` is set). Slopes
// strictly between 60 and 120 or 240 and 300 degrees are refused.
int SlopedMemberFits(const FPointArray& outline, int segments, const double* lengths, const double* depths, int divide);
// CreateEntity with mode 1; on success a variant above 0 is set on the
// new entity. The store status; nothing is made on failure.
DbStatus CreateEntityWithVariant(int32_t classNo, int32_t variant, int32_t modeNo, int32_t layer, Index** entity);
void CopyPoint3(const FPoint& source, FPoint* destination);
