#include <cmath>
#include <cstring>

#include "convert_arch_elec/haunched_beams.h"
#include "convert_arch_elec/member_builders.h"
#include "convert_arch_elec/member_records.h"
#include "convert_arch_elec/outline_tests.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

using namespace archmember;
using namespace pointops;

namespace {

// The vertical of the beam frame as the builders use it: pointing down, the
// way a beam hangs from its top line.
constexpr Point3d kDown{0.0, 0.0, -1.0};

// A beam steeper than 60 degrees is built level: the turn about Y (degrees)
// that lays point 1 straight below the frame's origin, 0 for a beam that
// is built as it lies. `work` is the outline, turned by it.
double LevelSteepBeam(const FPointArray& outline, std::vector<Point3d>* work) {
  work->clear();
  for (const FPoint& p : outline) work->push_back(ToPoint(p));
  if (SlopedMemberFits(outline, 1, nullptr, nullptr, 1) != 0) return 0.0;
  const double turn = outline[1].GetAngleXZ() + 90.0;
  if (turn != 0.0) {
    // Turning the ZX angle up by `turn` is the inverse of RotateY(turn),
    // which takes the finished entity back.
    Matrix4d m;
    MatrixRotateY(-DegToRad(turn), &m);
    for (Point3d& p : *work) TransformPoint(p, m, &p);
  }
  return turn;
}

// The sine of the angle by which point 1 hangs below the beam line: 1 for
// a level beam with point 1 straight below point 0; not above 0 when
// point 1 lies level with or above it.
double HangSine(const Point3d& p0, const Point3d& p1) {
  const Point3d v = Sub(p1, p0);
  const FPoint f(v.x, v.y, v.z);
  return std::sin((f.GetAngleZX() - 90.0) * kPi / 180.0);
}

// Puts the finished beam in front of *chain after turning it back by
// `turn` degrees about Y; a refused turn frees it.
int FinishBeam(Index* entity, double turn, Index** chain) {
  if (turn != 0.0) {
    Matrix4d back;
    MatrixRotateY(DegToRad(turn), &back);
    if (TransformEntityChain(entity, back) != kDbOk) {
      // Freeing an entity of our own cannot fail.
      (void)CommitEntity(entity, kCommitFree);
      return 0;
    }
  }
  LinkEntityChain(chain, entity);
  return 1;
}

// A box between two end rectangles that share their normal's construction:
// each end's normal is its width direction x `reference`.
SRectangle2 HangingBox(const Point3d& centreA, const Point3d& directionA, double widthA, const Point3d& centreB,
                       const Point3d& directionB, double widthB, const Point3d& reference, double height) {
  Point3d normalA{};
  Point3d normalB{};
  UnitCrossProduct(directionA, reference, &normalA);
  UnitCrossProduct(directionB, reference, &normalB);
  SRectangle2 box;
  std::memset(&box, 0, sizeof box);
  MakeRectRecord(centreA, widthA, height, normalA, directionA, &box.s[0]);
  MakeRectRecord(centreB, widthB, height, normalB, directionB, &box.s[1]);
  for (int32_t& joint : box.l) joint = 1;
  return box;
}

}  // namespace

int BuildTrapezoidalBeam(const FPointArray& outline, int32_t layer, Index** chain) {
  if (outline.size() < 7) return 0;
  const bool fits = SlopedMemberFits(outline, 1, nullptr, nullptr, 1) != 0;
  std::vector<Point3d> p;
  const double turn = LevelSteepBeam(outline, &p);

  const Point3d v = Sub(p[1], p[0]);
  const double s = HangSine(p[0], p[1]);
  if (!(s > 0.0)) return 0;
  // On a beam built as it lies the ends are upright cuts, as deep as the
  // section measured vertically.
  const Point3d depthVector = fits ? Point3d{0.0, 0.0, -Length(v) / s} : v;
  const double widthA = Distance2D(p[4], p[5]);
  const double widthB = Distance2D(p[3], p[6]);
  if (!(widthA > 0.0) || !(widthB > 0.0)) return 0;
  const double depth = Length(depthVector);
  if (!(depth > 0.0)) return 0;

  Point3d reference = kDown;
  if (!fits) NormalizeVector(v, &reference);
  Point3d hang{};
  NormalizeVector(depthVector, &hang);
  Point3d directionA{};
  Point3d directionB{};
  NormalizeVector(Sub(p[5], p[4]), &directionA);
  NormalizeVector(Sub(p[6], p[3]), &directionB);
  const SRectangle2 box = HangingBox(Add(p[0], Scale(hang, depth / 2.0)), directionA, widthA,
                                     Add(p[2], Scale(hang, depth / 2.0)), directionB, widthB, reference, depth);

  Index* entity = nullptr;
  if (CreateEntityWithVariant(kSurfaceClass, kArchFigureVariant, kArchModeNumber, layer, &entity) != kDbOk) return 0;
  if (AddSubrecords(entity, kKindSrectangle2, {&box}) != kDbOk) {
    // Freeing an entity of our own cannot fail.
    (void)CommitEntity(entity, kCommitFree);
    return 0;
  }
  return FinishBeam(entity, turn, chain);
}

int BuildHSteelBeam(const double sizes[4], int coreLineStyle, const FPointArray& outline, int32_t layer,
                    Index** chain) {
  if (outline.size() < 7) return 0;
  for (int k = 0; k < 4; ++k) {
    if (!(sizes[k] > 0.0)) return 0;
  }
  const double depth = sizes[0];
  const double webThickness = sizes[2];
  const double flangeThickness = sizes[3];
  std::vector<Point3d> p;
  const double turn = LevelSteepBeam(outline, &p);

  // A beam line that does not run above point 1 gives no section.
  const double s = HangSine(p[0], p[1]);
  if (!(s > 0.0)) return 0;
  const double widthA = Distance2D(p[4], p[5]);
  const double widthB = Distance2D(p[3], p[6]);
  if (!(widthA > 0.0) || !(widthB > 0.0)) return 0;
  // The web is cut by the end faces at their skew to the beam line.
  const double sineA = std::sin(NormalizeAngleRad(PointAngle2D(p[4], p[0]) - PointAngle2D(p[2], p[0])));
  const double sineB = std::sin(NormalizeAngleRad(PointAngle2D(p[3], p[2]) - PointAngle2D(p[0], p[2])));
  if (std::fabs(sineA) < 1e-9 || std::fabs(sineB) < 1e-9) return 0;
  const double webA = std::fabs(webThickness / sineA);
  const double webB = std::fabs(webThickness / sineB);

  const double flange = flangeThickness / s;
  const double full = depth / s;
  const double webHeight = full - 2.0 * flange;
  if (!(webHeight > 0.0)) return 0;

  Point3d directionA{};
  Point3d directionB{};
  NormalizeVector(Sub(p[5], p[4]), &directionA);
  NormalizeVector(Sub(p[6], p[3]), &directionB);
  const auto below = [](const Point3d& q, double drop) { return Point3d{q.x, q.y, q.z - drop}; };
  SRectangle2 boxes[3] = {
      HangingBox(below(p[0], flange / 2.0), directionA, widthA, below(p[2], flange / 2.0), directionB, widthB, kDown,
                 flange),
      HangingBox(below(p[0], full - flange / 2.0), directionA, widthA, below(p[2], full - flange / 2.0), directionB,
                 widthB, kDown, flange),
      HangingBox(below(p[0], full / 2.0), directionA, webA, below(p[2], full / 2.0), directionB, webB, kDown,
                 webHeight),
  };

  Index* entity = nullptr;
  if (CreateEntityWithVariant(kSurfaceClass, kArchFigureVariant, kArchModeNumber, layer, &entity) != kDbOk) return 0;
  for (SRectangle2& box : boxes) {
    SetBoxStyleWord(&box, coreLineStyle);
    if (AddSubrecords(entity, kKindSrectangle2, {&box}) != kDbOk) {
      // Freeing an entity of our own cannot fail.
      (void)CommitEntity(entity, kCommitFree);
      return 0;
    }
  }
  return FinishBeam(entity, turn, chain);
}

int BuildVerticalHaunchBeam(int haunchKind, double depthValue, const double haunchLengths[2],
                            const double haunchDepths[2], const FPointArray& outline, int32_t layer, Index** chain) {
  if (outline.size() < 3) return 0;
  const auto distance = [&outline](int i, int j) { return GetDistance3D(ToPoint(outline[i]), ToPoint(outline[j])); };
  const double length = distance(0, 2);
  if (!(length > 0.0)) return 0;
  const bool slope = haunchKind == 3 || haunchKind == 7;
  if (!(distance(0, 1) > 0.0) || !(depthValue > 0.0)) return 0;

  int segments = 0;
  int widthFrom = 0;
  double lengths[3] = {0.0, 0.0, 0.0};
  if (haunchKind == 3 || haunchKind == 4) {
    if (outline.size() < 9) return 0;
    widthFrom = 5;
    segments = 2;
    lengths[0] = distance(4, 5);
    lengths[1] = length - lengths[0];
  } else if (haunchKind == 7 || haunchKind == 8) {
    if (outline.size() < 11) return 0;
    widthFrom = 6;
    segments = 3;
    lengths[0] = distance(5, 6);
    lengths[2] = distance(3, 4);
    lengths[1] = length - lengths[0] - lengths[2];
  } else {
    return 0;
  }
  const FPoint& a = outline[widthFrom];
  const FPoint& b = outline[widthFrom + 1];
  const double width = Distance2D(ToPoint(a), ToPoint(b));
  if (!(width > 0.0)) return 0;
  const FPoint widthDirection = (b - a).ToUnitVector();

  const bool fits = SlopedMemberFits(outline, segments, haunchLengths, haunchDepths, 0) != 0;
  Index* entity = nullptr;
  if (BuildHaunchedBeamSolid(outline, widthDirection, slope, segments, width, depthValue, lengths, haunchDepths, layer,
                             &entity, fits ? 1 : 0) != 1 ||
      entity == nullptr) {
    return 0;
  }
  LinkEntityChain(chain, entity);
  return 1;
}
