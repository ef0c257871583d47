// Helpers that adjust converted routes and branch nodes for the solid
// builders.
#include <cmath>

#include "convert/open_vamo2d.h"
#include "convert/pline_points.h"
#include "entitygeom/offset_rotate.h"
#include "geometry/kernel.h"
#include "parts/conveyance_helpers.h"
#include "parts/geometry_helpers.h"
#include "store/dictionary.h"
#include "store/store.h"

namespace {

constexpr double kPlanTolerance = 0.1;

}  // namespace

int OpenVamo2D::AlignLineToDirection(Index* entity, int line, const Point3d& direction) {
  if (entity == nullptr || line < 1) return 0;
  Point3d s0{};
  Point3d e0{};
  if (!ReadPlinePoints(entity, 1, &s0, &e0)) return 0;
  if (std::hypot(e0.x - s0.x, e0.y - s0.y) >= kPlanTolerance) return 0;
  if (std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z) <=
      kPlanTolerance)
    return 0;
  Point3d s{};
  Point3d e{};
  if (!ReadPlinePoints(entity, line, &s, &e)) return 0;
  const Point3d origin{0.0, 0.0, 0.0};
  double angle = 0.0;
  if (GetAngleBetweenLines(direction, origin, e, s, &angle) != 0) return 0;
  // Turned about the line's middle: moved there in plan, turned, moved back.
  const Point3d middle{(s.x + e.x) / 2.0, (s.y + e.y) / 2.0, 0.0};
  SubtractOffset2DFromEntity(entity, 1, &middle);
  RotateEntity(entity, 1, angle * kRadiansPerDegree);
  // The angle has no sense: when the turn went the wrong way, turn back
  // through twice the angle.
  if (ReadPlinePoints(entity, line, &s, &e) && !IsParallel(origin, direction, s, e))
    RotateEntity(entity, 1, -2.0 * angle * kRadiansPerDegree);
  AddOffset2DToEntity(entity, 1, &middle);
  return 0;
}
