// Numbered point markers of a figure's definition points.
#include "convert_arch_elec/point_markers.h"

#include <cstdint>

#include "handover/figure_props.h"
#include "parts/conveyance_helpers.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

constexpr int32_t kClassPoint = 50;
constexpr uint16_t kMarkerColour = 4;

// One marker in front of *chain; false when the store refused it (nothing
// is left behind then).
bool AddMarker(double x, double y, double z, int32_t index, int layer, Index** chain) {
  Index* e = nullptr;
  if (CreateEntity(kClassPoint, layer, 1, 1, &e) != kDbOk) return false;
  PPoint point{};
  point.col = kMarkerColour;
  point.p[0] = x;
  point.p[1] = y;
  point.p[2] = z;
  // The number is tried only once the point has been added. The entity is not in the chain yet, so
  // freeing it on failure leaves no link to it.
  if (AddSubrecords(e, kKindPpoint, {&point}) != kDbOk || AddSubrecords(e, kKindInt, {&index}) != kDbOk) {
    FreeEntity(e);
    return false;
  }
  // Linking comes last, so the chain receives only markers that hold both subrecords.
  LinkEntityChain(chain, e);
  return true;
}

}  // namespace

void CreatePointMarkerEntities(const FPointArray& points, int layer, Index** chain) {
  for (size_t i = 0; i < points.size(); ++i) {
    const FPoint& p = points[i];
    // Stopping at the first failure keeps the numbers in the chain without gaps: if point 3 fails,
    // markers 2, 1, 0 remain.
    if (!AddMarker(p.x, p.y, p.z, static_cast<int32_t>(i), layer, chain)) return;
  }
}

// Shares AddMarker with the FPoint version, so both kinds of list give identical markers.
void CreatePointMarkerEntitiesFromPoints(const std::vector<Point3d>& points, int layer, Index** chain) {
  for (size_t i = 0; i < points.size(); ++i) {
    const Point3d& p = points[i];
    if (!AddMarker(p.x, p.y, p.z, static_cast<int32_t>(i), layer, chain)) return;
  }
}
