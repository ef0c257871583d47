/*
 * Builds columns and walls as swept solids from the points of an outline. Each builder checks the
 * point count, measures its sizes as distances between fixed outline points and refuses sizes that
 * are not positive. Box columns, round columns and trapezoidal walls fill one record and pass it
 * to AddSingleSolidMember, which creates the entity, stores the record and links it. H columns go
 * through BuildHSection instead, which puts up to three plates on one entity and leaves the
 * linking to its caller. The builders return 1 when built and 0 otherwise, and the chain changes
 * only on success.
 */
#include <cmath>
#include <cstring>

#include "convert_arch_elec/member_builders.h"
#include "convert_arch_elec/member_records.h"
#include "convert_arch_elec/outline_tests.h"
#include "geometry/point_ops.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "parts/geometry_helpers.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

using namespace archmember;
using namespace pointops;

namespace {

// The new member entity with one solid record, put in front of *chain; a
// refused record frees the entity.
int AddSingleSolidMember(int32_t kind, const void* record, int32_t layer, Index** chain) {
  Index* entity = nullptr;
  if (CreateEntityWithVariant(kSurfaceClass, kArchFigureVariant, kArchModeNumber, layer, &entity) != kDbOk) return 0;
  if (AddSubrecords(entity, kind, {record}) != kDbOk) {
    // Freeing an entity of our own cannot fail.
    (void)CommitEntity(entity, kCommitFree);
    return 0;
  }
  LinkEntityChain(chain, entity);
  return 1;
}

}  // namespace

// Keeps only the low 16 bits of the style and writes them to the box and to both end sections, so
// that the three agree. Call it once the record is filled, as BuildHSection does after
// MakeBoxRecord.
void SetBoxStyleWord(SRectangle2* box, int style) {
  const auto word = static_cast<uint16_t>(style);
  box->histy = word;
  box->s[0].head.histy = word;
  box->s[1].head.histy = word;
}

// The base rectangle is centred on outline[1] and swept to outline[0]. Its width direction is
// taken from outline[2] towards outline[0], while the sizes come from the corner points 3, 4 and
// 6.
int BuildBoxColumn(const FPointArray& outline, int32_t layer, Index** chain) {
  if (outline.size() < 7) return 0;
  const Point3d p0 = ToPoint(outline[0]);
  const Point3d p1 = ToPoint(outline[1]);
  const Point3d p2 = ToPoint(outline[2]);
  const double width = GetDistance3D(ToPoint(outline[3]), ToPoint(outline[4]));
  const double depth = GetDistance3D(ToPoint(outline[3]), ToPoint(outline[6]));
  // The negated form also refuses NaN sizes, which a plain `<= 0` would let through.
  if (!(width > 0.0) || !(depth > 0.0)) return 0;
  Point3d widthDirection{};
  Point3d normal{};
  if (NormalizeVector(Sub(p0, p2), &widthDirection) != 0 || NormalizeVector(Sub(p0, p1), &normal) != 0) return 0;

  SRectangle bottom;
  MakeRectRecord(p1, width, depth, normal, widthDirection, &bottom);
  SRectangle2 box;
  MakeBoxRecord(bottom, Sub(p0, p1), &box);
  return AddSingleSolidMember(kKindSrectangle2, &box, layer, chain);
}

int BuildRoundColumn(const FPointArray& outline, int32_t layer, Index** chain) {
  if (outline.size() < 3) return 0;
  // The radius is measured in plan only, so a difference in height between the two points does not
  // enlarge it.
  const double radius = Distance2D(ToPoint(outline[0]), ToPoint(outline[2]));
  if (!(radius > 0.0)) return 0;

  SCircle2 cylinder;
  // Clears the fields that are not set below, so no stray stack content reaches the store.
  std::memset(&cylinder, 0, sizeof cylinder);
  // Bottom centre first, then top. Both circles get the same level axes and radius.
  const FPoint* centres[2] = {&outline[1], &outline[0]};
  for (int k = 0; k < 2; ++k) {
    SCircle& circle = cylinder.s[k];
    PointToArray(ToPoint(*centres[k]), circle.o);
    PointToArray(Point3d{1.0, 0.0, 0.0}, circle.x);
    PointToArray(Point3d{0.0, 0.0, 1.0}, circle.z);
    circle.r[0] = radius;
    circle.r[1] = radius;
  }
  cylinder.l = 1;
  return AddSingleSolidMember(kKindScircle2, &cylinder, layer, chain);
}

// End A stands at p[0] and end B at p[2]; p[1] gives the common base level for both. Thickness and
// direction of A come from p[4] to p[5], those of B from p[3] to p[6].
int BuildTrapezoidalWall(const FPointArray& outline, int32_t layer, Index** chain) {
  if (outline.size() < 7) return 0;
  const Point3d p[7] = {ToPoint(outline[0]), ToPoint(outline[1]), ToPoint(outline[2]), ToPoint(outline[3]),
                        ToPoint(outline[4]), ToPoint(outline[5]), ToPoint(outline[6])};
  const double thicknessA = GetDistance3D(p[4], p[5]);
  const double thicknessB = GetDistance3D(p[3], p[6]);
  if (!(thicknessA > 0.0) || !(thicknessB > 0.0)) return 0;
  const double heightA = p[0].z - p[1].z;
  const double heightB = p[2].z - p[1].z;
  if (!(heightA > 0.0) || !(heightB > 0.0)) return 0;

  const Point3d down{0.0, 0.0, -1.0};
  Point3d directionA{};
  Point3d directionB{};
  // The thickness checks above have already turned away coincident points, so these vectors have a
  // length.
  NormalizeVector(Sub(p[5], p[4]), &directionA);
  NormalizeVector(Sub(p[6], p[3]), &directionB);
  Point3d normalA{};
  Point3d normalB{};
  UnitCrossProduct(directionA, down, &normalA);
  UnitCrossProduct(directionB, down, &normalB);

  // The two ends may differ in height and thickness: the box joins them.
  SRectangle2 box;
  std::memset(&box, 0, sizeof box);
  // Sections are placed by their centre, half the height below the top. With tops at 3000 and 2000
  // over a base of 0 the centres lie at 1500 and 1000, and both ends reach down to 0.
  MakeRectRecord(Point3d{p[0].x, p[0].y, p[0].z - heightA / 2.0}, thicknessA, heightA, normalA, directionA, &box.s[0]);
  MakeRectRecord(Point3d{p[2].x, p[2].y, p[2].z - heightB / 2.0}, thicknessB, heightB, normalB, directionB, &box.s[1]);
  for (int32_t& joint : box.l) joint = 1;
  return AddSingleSolidMember(kKindSrectangle2, &box, layer, chain);
}

int BuildHSteelColumn(const double sizes[4], int coreLineStyle, const FPointArray& outline, int32_t layer,
                      Index** chain) {
  if (outline.size() < 7) return 0;
  // Stricter than BuildHSection, which accepts a web or flange thickness of 0 and leaves out that
  // plate: a column needs all four sizes.
  for (int k = 0; k < 4; ++k) {
    if (!(sizes[k] > 0.0)) return 0;
  }
  Point3d flangeDirection{};
  if (NormalizeVector(Sub(ToPoint(outline[4]), ToPoint(outline[5])), &flangeDirection) != 0) return 0;
  Index* entity = nullptr;
  if (BuildHSection(ToPoint(outline[1]), ToPoint(outline[0]), flangeDirection, sizes, coreLineStyle, layer, &entity) !=
      1) {
    return 0;
  }
  LinkEntityChain(chain, entity);
  return 1;
}

// Sweeps three plates, the web and two flanges, from start to end. The sizes are read in the order
// depth, flange width, web thickness, flange thickness. The new entity is handed over unlinked, so
// the caller has to link or free it.
int BuildHSection(const Point3d& start, const Point3d& end, const Point3d& flangeDirection, const double sizes[4],
                  int coreLineStyle, int32_t layer, Index** entity) {
  *entity = nullptr;
  const double depth = sizes[0];
  const double flangeWidth = sizes[1];
  const double webThickness = sizes[2];
  const double flangeThickness = sizes[3];
  if (!(depth > 0.0) || !(flangeWidth > 0.0) || webThickness < 0.0 || flangeThickness < 0.0) return 0;
  // Flanges that meet or overlap leave no web: such a section is no H.
  const double webHeight = depth - 2.0 * flangeThickness;
  // A depth of 200 with flanges of 12 leaves a web of 176; with flanges of 100 nothing is left and
  // the section is refused.
  if (!(webHeight > 0.0)) return 0;
  const Point3d offset = Sub(end, start);
  Point3d axis{};
  if (NormalizeVector(offset, &axis) != 0) return 0;
  // Flanges along the axis would give end rectangles lying in their own
  // normal: nothing to build.
  if (Length(Cross(axis, flangeDirection)) <= kLengthTolerance) return 0;
  Point3d across{};
  PerpendicularToBoth(flangeDirection, axis, &across);

  // Distance from the section centre to the middle of a flange. For depth 200 and flange 12 it is
  // 94: the flange covers 88 to 100 and starts just where the web of 176 ends.
  const double flangeOffset = (depth - flangeThickness) / 2.0;
  struct Plate {
    Point3d centre;
    double width;
    double height;
  };
  const Plate plates[3] = {
      {start, webThickness, webHeight},
      {Sub(start, Scale(across, flangeOffset)), flangeWidth, flangeThickness},
      {Add(start, Scale(across, flangeOffset)), flangeWidth, flangeThickness},
  };

  // Kept in a local until all plates are stored, so *entity stays null on every failure.
  Index* made = nullptr;
  if (CreateEntityWithVariant(kSurfaceClass, kArchFigureVariant, kArchModeNumber, layer, &made) != kDbOk) return 0;
  for (const Plate& plate : plates) {
    SRectangle rect;
    // A plate of no thickness (web or flange thickness 0) is left out
    // rather than written as an empty record at the origin.
    if (MakeRectRecord(plate.centre, plate.width, plate.height, axis, flangeDirection, &rect) != 0) continue;
    SRectangle2 box;
    MakeBoxRecord(rect, offset, &box);
    SetBoxStyleWord(&box, coreLineStyle);
    if (AddSubrecords(made, kKindSrectangle2, {&box}) != kDbOk) {
      // Freeing an entity of our own cannot fail.
      (void)CommitEntity(made, kCommitFree);
      return 0;
    }
  }
  *entity = made;
  return 1;
}
