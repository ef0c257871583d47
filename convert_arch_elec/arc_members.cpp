#include "convert_arch_elec/arc_members.h"

#include <cmath>
#include <cstring>

#include "convert_arch_elec/member_frames.h"
#include "convert_arch_elec/member_records.h"
#include "convert_arch_elec/outline_tests.h"
#include "entitygeom/offset_rotate.h"
#include "geometry/plane2d.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

using namespace archmember;

namespace {

// An end rectangle where two sector records meet: hidden, so that the
// records show as one solid.
void HideJointEnd(SRectangle* end) {
  end->head.sur = kArcJointEndFlags;
  end->head.atr |= 1;
}

double PlanDistance(const FPoint& a, const FPoint& b) { return Distance2D(ToPoint(a), ToPoint(b)); }

PArc ArcDescription(const FPoint& centre, double radius, const FPoint& from, const FPoint& to) {
  PArc arc;
  std::memset(&arc, 0, sizeof(arc));
  PointToArray(ToPoint(centre), arc.o);
  arc.r[0] = radius;
  arc.r[1] = radius;
  arc.s = NormalizeAngleDeg(PointAngleDeg(ToPoint(from), ToPoint(centre)));
  arc.e = NormalizeAngleDeg(PointAngleDeg(ToPoint(to), ToPoint(centre)));
  return arc;
}

// Appends the two records of one sector; records as MakeSectorRecord left
// them even when it reported a failure (only a failing append counts).
DbStatus AppendSector(Index* entity, const PArc& first, const PArc& second, double base, double height,
                      bool hideAllEnds) {
  SRectangle8 records[2];
  int count = 0;
  // The sector helper takes a whole height: round it, so that a height
  // that came out of a frame turn a hair short is not cut by a unit.
  const int status = MakeSectorRecord(first, second, base, static_cast<int>(std::lround(height)), &count, records);
  if (hideAllEnds) {
    for (SRectangle8& record : records) {
      for (SRectangle& end : record.base.s) HideJointEnd(&end);
    }
  } else if (status == 0 && count == 2) {
    HideJointEnd(&records[0].base.s[1]);
    HideJointEnd(&records[1].base.s[0]);
  }
  for (int k = 0; k < count && k < 2; ++k) {
    const DbStatus added = AddSubrecords(entity, kKindSrectangle8, {&records[k]});
    if (added != kDbOk) return added;
  }
  return kDbOk;
}

}  // namespace

int BuildArcWallSolid(const FPointArray& points, int32_t layer, Index** chain) {
  if (points.size() < 8) return 0;
  const double height = points[0].z - points[1].z;
  const double base = points[1].z;
  const FPoint& centre = points[7];
  const double ra = PlanDistance(points[4], centre);
  const double rb = PlanDistance(points[5], centre);
  if (height <= 0.0 || ra <= 0.0 || rb <= 0.0) return 0;

  Index* entity = nullptr;
  if (CreateEntityWithVariant(kSurfaceClass, kArchFigureVariant, kArchModeNumber, layer, &entity) != kDbOk) return 0;

  const FPoint& p3 = points[3];
  const FPoint& p4 = points[4];
  const FPoint& p5 = points[5];
  const FPoint& p6 = points[6];
  // Only exactly equal ends make a ring: an arc that stops short by any
  // amount is a sweep, however long.
  const bool ring = p3.x == p4.x && p3.y == p4.y && p3.z == p4.z && p5.x == p6.x && p5.y == p6.y && p5.z == p6.z;
  DbStatus status = kDbOk;
  if (ring) {
    const double halves[2][2] = {{0.0, 180.0}, {180.0, 360.0}};
    for (const auto& half : halves) {
      PArc first = ArcDescription(centre, ra, p4, p3);
      PArc second = ArcDescription(centre, rb, p5, p6);
      first.s = second.s = half[0];
      first.e = second.e = half[1];
      status = AppendSector(entity, first, second, base, height, true);
      if (status != kDbOk) break;
    }
  } else {
    status = AppendSector(entity, ArcDescription(centre, ra, p4, p3), ArcDescription(centre, rb, p5, p6), base, height,
                          false);
  }
  if (status != kDbOk) {
    // Freeing an entity of our own cannot fail.
    (void)CommitEntity(entity, kCommitFree);
    return 0;
  }
  LinkEntityChain(chain, entity);
  return 1;
}

int BuildArcBeamSolid(const DrawingViewRotation& view, const FPointArray& points, int32_t layer, Index** chain) {
  if (points.size() < 8) return 0;
  FPointArray turned = points;
  Matrix4d viewForward;
  Matrix4d viewBack;
  const bool viewTurned = ApplyViewRotation(view, &turned, &viewForward, &viewBack);

  const Point3d origin = ToPoint(turned[0]);
  std::vector<Point3d> relative;
  relative.reserve(turned.size());
  for (const FPoint& p : turned) relative.push_back(Point3d{p.x - origin.x, p.y - origin.y, p.z - origin.z});

  Point3d axis{};
  Point3d down{};
  NormalizeVector(relative[5], &axis);
  NormalizeVector(relative[1], &down);
  const Point3d up{-down.x, -down.y, -down.z};
  Point3d across{};
  PerpendicularToBoth(axis, up, &across);
  Matrix4d toFrame;
  Matrix4d fromFrame;
  AxisFrameMatrices(axis, across, &toFrame, &fromFrame);

  FPointArray local;
  local.reserve(relative.size());
  for (const Point3d& q : relative) {
    const Point3d f = TransformedPoint(q, toFrame);
    local.emplace_back(f.x, f.y, f.z);
  }
  Index* built = nullptr;
  if (BuildArcWallSolid(local, layer, &built) != 1) return 0;

  if (TransformEntityChain(built, fromFrame) != kDbOk) {
    // Freeing an entity of our own cannot fail.
    (void)CommitEntity(built, kCommitFree);
    return 0;
  }
  AddOffsetToEntity(built, 1, &origin);
  if (viewTurned && TransformEntityChain(built, viewBack) != kDbOk) {
    // Freeing an entity of our own cannot fail.
    (void)CommitEntity(built, kCommitFree);
    return 0;
  }
  LinkEntityChain(chain, built);
  return 1;
}
