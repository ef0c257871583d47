/*
 * Builds the solid that fills a door or window opening, reaching from one wall face to the other.
 * The outline gives the width, the levels and the four plan corners; a fitting enlarges them by a
 * margin first. The middles of the two faces then become the ends of a box or a cylinder, which is
 * stored on a new entity. The entity is linked only once its record is accepted, and freed
 * otherwise.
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

int BuildDoorWindow(int fittingKind, double margin, double extension, const FPointArray& outline, int32_t layer,
                    Index** chain, int fittingFlags) {
  if (outline.size() < 7) return 0;
  double lo = outline[1].z;
  double hi = outline[0].z;
  double width = Distance2D(ToPoint(outline[3]), ToPoint(outline[4]));
  if (!(width > 0.0)) return 0;
  double height = hi - lo;
  if (!(height > 0.0)) return 0;

  // Corners: q[0]-q[1] on one wall face, q[2]-q[3] on the other.
  Point3d q[4] = {ToPoint(outline[3]), ToPoint(outline[4]), ToPoint(outline[5]), ToPoint(outline[6])};
  if (fittingKind != 0) {
    // The frame of the fitting widens the hole on both sides and at the
    // top; at the bottom only where there is room below the sill.
    hi += margin;
    // The level itself is compared with the margin: with a margin of 20, a sill at 900 drops to
    // 880, while one at 0 stays.
    if (lo >= margin) lo -= margin;
    Point3d along{};
    NormalizeVector(Point3d{q[1].x - q[0].x, q[1].y - q[0].y, 0.0}, &along);
    // Corners 0 and 3 move back along the wall, 1 and 2 forward, so a width of 900 becomes 940
    // with a margin of 20.
    const double sign[4] = {-1.0, 1.0, 1.0, -1.0};
    for (int k = 0; k < 4; ++k) {
      q[k].x += sign[k] * margin * along.x;
      q[k].y += sign[k] * margin * along.y;
      q[k].z = hi;
    }
    height = hi - lo;
    width += 2.0 * margin;
  }

  const double zc = lo + height / 2.0;
  Point3d a{};
  Point3d b{};
  MidPoint(q[0], q[1], &a);
  MidPoint(q[2], q[3], &b);
  // Both ends get the same level, which keeps the axis horizontal whatever the corner heights
  // were.
  a.z = zc;
  b.z = zc;
  Point3d direction{};
  Point3d axis{};
  NormalizeVector(Sub(q[1], q[0]), &direction);
  // Both wall faces through one line: no thickness to fill.
  if (NormalizeVector(Sub(b, a), &axis) != 0) return 0;
  // Lengthens the solid at both ends: a wall of 200 with extension 10 gives 220.
  if (extension != 0.0) {
    a = Sub(a, Scale(axis, extension));
    b = Add(b, Scale(axis, extension));
  }

  Index* entity = nullptr;
  if (CreateEntityWithVariant(kSurfaceClass, kOpeningFigureVariant, kArchModeNumber, layer, &entity) != kDbOk) {
    return 0;
  }
  DbStatus status = kDbOk;
  // Any non-zero flag gives a round solid with the width as its diameter; the height then only
  // sets the centre level.
  if (fittingFlags != 0) {
    SCircle2 cylinder;
    std::memset(&cylinder, 0, sizeof cylinder);
    const Point3d* centres[2] = {&a, &b};
    for (int k = 0; k < 2; ++k) {
      SCircle& circle = cylinder.s[k];
      PointToArray(*centres[k], circle.o);
      PointToArray(direction, circle.x);
      PointToArray(axis, circle.z);
      circle.r[0] = width / 2.0;
      circle.r[1] = width / 2.0;
    }
    cylinder.l = 1;
    status = AddSubrecords(entity, kKindScircle2, {&cylinder});
  } else {
    SRectangle end;
    MakeRectRecord(a, width, height, axis, direction, &end);
    SRectangle2 box;
    MakeBoxRecord(end, Sub(b, a), &box);
    status = AddSubrecords(entity, kKindSrectangle2, {&box});
  }
  if (status != kDbOk) {
    // Freeing an entity of our own cannot fail.
    (void)CommitEntity(entity, kCommitFree);
    return 0;
  }
  LinkEntityChain(chain, entity);
  return 1;
}
