// The top-flat / bottom-flat mark of a rectangular bend body.
#include "solids/fittings/bend_level_mark.h"

#include <cmath>

#include "geometry/plane2d.h"
#include "solids/fittings/level_marks.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// The edge mode of a side drawn as a square corner.
constexpr int32_t kEdgeSquareCorner = 2;
// Tops or bottoms this close in z count as level; the slack keeps a
// difference of exactly 0.1 level whatever the rounding of the z values.
constexpr double kLevelTolerance = 0.1 + 1e-9;

}  // namespace

int BendMarkPosition(const SRectangle2& record, double* angleDeg, Point3d* position) {
  *angleDeg = 0.0;
  const Point3d p0 = PointFromArray(record.s[0].o);
  const Point3d p1 = PointFromArray(record.s[1].o);
  const Point3d d0 = PointFromArray(record.s[0].z);
  const Point3d d1 = PointFromArray(record.s[1].z);
  const Point3d q0{p0.x + 1000.0 * d0.x, p0.y + 1000.0 * d0.y, p0.z + 1000.0 * d0.z};
  const Point3d q1{p1.x + 1000.0 * d1.x, p1.y + 1000.0 * d1.y, p1.z + 1000.0 * d1.z};
  Point3d corner;
  const int status = IntersectLineLine2D(p0, q0, p1, q1, &corner);
  if (status != 0) return status;
  Point3d middle;
  MidPoint(p0, p1, &middle);
  corner.z = middle.z;
  if (record.l[0] == kEdgeSquareCorner || record.l[2] == kEdgeSquareCorner) {
    *position = corner;
  } else {
    // Half-way between the chord of the bend and the corner of its axes.
    MidPoint(middle, corner, position);
  }
  return 0;
}

int FlatMarkCode(const Point3d centres[2], const Point3d axes[2], const Point3d widthAxes[2], const double heights[2],
                 int* code) {
  if (centres == nullptr || axes == nullptr || widthAxes == nullptr || heights == nullptr || code == nullptr) return -1;
  double top[2];
  double bottom[2];
  for (int k = 0; k < 2; ++k) {
    Point3d n;
    UnitCrossProduct(axes[k], widthAxes[k], &n);
    const double half = heights[k] / 2.0;
    top[k] = centres[k].z + half * n.z;
    bottom[k] = centres[k].z - half * n.z;
    if (bottom[k] > top[k]) {
      const double swap = top[k];
      top[k] = bottom[k];
      bottom[k] = swap;
    }
  }
  const bool topsLevel = std::fabs(top[0] - top[1]) <= kLevelTolerance;
  const bool bottomsLevel = std::fabs(bottom[0] - bottom[1]) <= kLevelTolerance;
  if (topsLevel && bottomsLevel) {
    *code = kLevelCodeBothLevel;
  } else if (topsLevel) {
    *code = kLevelCodeTopFlat;
  } else if (bottomsLevel) {
    *code = kLevelCodeBottomFlat;
  } else {
    *code = kLevelCodeNoneLevel;
  }
  return 0;
}

Index* PlaceBendFlatMark(int32_t kind, Index* entity) {
  if (kind != kKindSrectangle2) return nullptr;
  const int32_t n = CountSubrecords(entity, kKindSrectangle2);
  if (n <= 0) return nullptr;
  // The body made last.
  SRectangle2 body{};
  if (GetSubrecord(entity, kKindSrectangle2, n, &body) != 0) return nullptr;
  Point3d position;
  double angle = 0.0;
  if (BendMarkPosition(body, &angle, &position) != 0) return nullptr;
  const Point3d centres[2] = {PointFromArray(body.s[0].o), PointFromArray(body.s[1].o)};
  const Point3d axes[2] = {PointFromArray(body.s[0].z), PointFromArray(body.s[1].z)};
  const Point3d widthAxes[2] = {PointFromArray(body.s[0].x), PointFromArray(body.s[1].x)};
  const double heights[2] = {body.s[0].r[1], body.s[1].r[1]};
  int code = kLevelCodeNoneLevel;
  if (FlatMarkCode(centres, axes, widthAxes, heights, &code) != 0) return nullptr;
  // Only the codes 0 and 1 make a text.
  return CreateFlatMarkText(code, position, angle, entity);
}
