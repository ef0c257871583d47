#pragma once
// The level mark of a rectangular bend body: a top-flat ("天平") or
// bottom-flat ("地平") text on the body that a duct fitting made last, when
// the two ends of the body differ in height and keep their top or their
// bottom level. The text itself comes from CreateFlatMarkText
// (solids/fittings/level_marks.h). UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct SRectangle2;

// Level codes of FlatMarkCode.
constexpr int kLevelCodeTopFlat = 0;     // tops level, bottoms not: "天平"
constexpr int kLevelCodeBottomFlat = 1;  // bottoms level, tops not: "地平"
constexpr int kLevelCodeBothLevel = 2;   // no mark
constexpr int kLevelCodeNoneLevel = 3;   // no mark

// The mark text of the last `srectangle2` of the entity, numbered, or null:
// only kind 148 is handled; another kind, no such subrecord, a straight
// body, a level code without a mark or any failure gives null. The text is
// not in the store and belongs to the caller.
Index* PlaceBendFlatMark(int32_t kind, Index* entity);

// Where the mark of a bend body stands: the plan meeting point of the two
// end axes (each end's centre along its axis V) at the height of the middle
// of the two end centres when side 0 or side 2 has a square corner (edge
// mode 2); otherwise half-way between that middle and the meeting point.
// *angleDeg is always 0. 0, or the status of IntersectLineLine2D when the
// axes are parallel in plan (nothing written but the angle).
int BendMarkPosition(const SRectangle2& record, double* angleDeg, Point3d* position);

// The level code of a body from its two ends: centres, axis directions
// (axis V), width axes (axis U) and heights. The height direction of end k
// is UnitCrossProduct(axes[k], widthAxes[k]); the tops and the bottoms of
// the two ends are compared in z, a difference of at most 0.1 counting as
// level. 0 and *code; -1 (code not written) for a null argument.
int FlatMarkCode(const Point3d centres[2], const Point3d axes[2], const Point3d widthAxes[2], const double heights[2],
                 int* code);
