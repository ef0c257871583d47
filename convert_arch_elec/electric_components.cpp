/*
 * Turns an equipment's points into a local frame, builds its solid in that frame around the
 * origin, and makes the separate part head that carries its name and type. MakeElecComponentFrame
 * comes first: the body builder reads its axes back from points 1, 2 and 3 of the local array,
 * while the matrix is left for the caller to place the result. Both entity makers fill an entity
 * completely before linking it, so a failure frees it and leaves the chain as it was.
 */
#include "convert_arch_elec/electric_components.h"

#include <cstdint>

#include "entitygeom/offset_rotate.h"
#include "handover/fpoint_points.h"
#include "parts/conveyance_helpers.h"
#include "parts/geometry_helpers.h"
#include "platform/jtext.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// Only the directions of the local points matter to the solid, because BuildElecComponentBody
// normalises them again; its size comes from the equipment attributes.
constexpr double kLocalLength = 128.0;
constexpr int32_t kVariantBoxHead = 88;
constexpr uint8_t kHeadPointStyle = 4;
constexpr int32_t kBoxHeadType[3] = {430, 54, 0};

// These values are compared directly with equipmentKind, so the numbers must stay in step with the
// data.
enum ElecKind { kFluorescent = 1, kDownlight = 2, kSwitch = 3, kOutlet = 4, kPanel = 5, kOtherComponent = 6 };

Point3d ElectricComponentsUnit(const FPoint& p) {
  Point3d u;
  NormalizeVector(ToPoint(p), &u);
  return u;
}
void Put(double out[3], const Point3d& p) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}
Point3d Along(const Point3d& p, const Point3d& d, double f) {
  return Point3d{p.x + d.x * f, p.y + d.y * f, p.z + d.z * f};
}

// The comparison is exact, with no tolerance: a point a hair away from P0 still counts as a
// direction.
bool IsZero(const FPoint& p) { return p.x == 0.0 && p.y == 0.0 && p.z == 0.0; }

// The solid record of the body on `entity`; false for a shape without one
// or a store failure.
bool AddBodySolid(Index* entity, const ElecEquipmentAttribute& e, const Point3d& x, const Point3d& u,
                  const RoundBodyAttribute* opening) {
  const Point3d origin{0.0, 0.0, 0.0};
  if (e.shape == 1) {
    SRectangle face{};
    Put(face.o, origin);
    Put(face.x, x);
    Put(face.z, u);
    face.r[0] = e.width;
    face.r[1] = e.depth;
    if (e.height < 1) return AddSubrecords(entity, kKindSrectangle, {&face}) == kDbOk;
    SRectangle2 box{};
    MakeBoxRecord(face, Along(origin, u, e.height), &box);
    for (int i = 0; i < 4; ++i) {
      box.l[i] = 0;
      box.r[i] = 0.0;
    }
    return AddSubrecords(entity, kKindSrectangle2, {&box}) == kDbOk;
  }
  if (e.shape == 2) {
    SCircle circle{};
    Put(circle.o, origin);
    Put(circle.x, x);
    Put(circle.z, u);
    const double radius = (opening != nullptr ? opening->diameter : e.width) / 2.0;
    circle.r[0] = radius;
    circle.r[1] = radius;
    if (e.height < 1) return AddSubrecords(entity, kKindScircle, {&circle}) == kDbOk;
    SCircle2 cylinder{};
    cylinder.s[0] = circle;
    // The second end starts as a copy, so both ends share axes and radius and differ only in their
    // centres along u.
    cylinder.s[1] = circle;
    Put(cylinder.s[1].o, Along(origin, u, opening != nullptr ? opening->height : e.height));
    cylinder.l = 1;
    cylinder.r = 0.0;
    return AddSubrecords(entity, kKindScircle2, {&cylinder}) == kDbOk;
  }
  return false;
}

}  // namespace

std::string ElecLookupCode(const std::string& code) {
  // Codes are compared by byte: "A12" becomes "A02", while "A1" is too short and comes back
  // unchanged.
  if (code.size() < 3 || code[1] == '0') return code;
  std::string lookup = code;
  lookup[1] = '0';
  return lookup;
}

bool MakeElecComponentFrame(const FPointArray& points, FPointArray* local, Matrix4d* toWorld) {
  if (points.size() < 4) return false;
  local->assign(points.size(), FPoint());
  for (size_t i = 1; i < points.size(); ++i) {
    // A point equal to P0 stays zero here, since it has no direction to scale; the second loop
    // then rejects it.
    const FPoint d = points[i] - points[0];
    (*local)[i] = IsZero(d) ? d : d.ToUnitVector() * kLocalLength;
  }
  const Point3d x = ElectricComponentsUnit((*local)[1]);
  const Point3d u = ElectricComponentsUnit((*local)[3]);
  Point3d y;
  // Y is derived from P1 and P3 alone, so P2 does not shape the frame and is merely turned along
  // with the other points.
  PerpendicularToBoth(x, u, &y);
  Matrix4d toFrame;
  AxisFrameMatrices(x, y, &toFrame, toWorld);
  // Index 0 is skipped because it is the origin: a rotation leaves it in place, and the zero test
  // would reject it.
  for (size_t i = 1; i < local->size(); ++i) {
    if (IsZero((*local)[i])) return false;
    Point3d q;
    TransformPoint(ToPoint((*local)[i]), toFrame, &q);
    (*local)[i] = ToFPoint(q);
  }
  return true;
}

int BuildElecComponentBody(const FPointArray& local, const ElecEquipmentAttribute& equipment, int layer, int debugColor,
                           Index** chain, const RoundBodyAttribute* opening) {
  if (local.size() < 4) return 0;
  const Point3d x = ElectricComponentsUnit(local[1]);
  const Point3d y = ElectricComponentsUnit(local[2]);
  const Point3d u = ElectricComponentsUnit(local[3]);
  Index* entity = nullptr;
  if (CreateEntity(debugColor > 0 ? kClassSurface : kClassPart, layer, 1, 1, &entity) != kDbOk) return 0;
  const int32_t colour = debugColor;
  // The colour is added only for a debug surface. Either failure ends in the same release, which
  // is enough because the entity is not in the chain yet.
  if ((debugColor > 0 && AddSubrecords(entity, kKindColor, {&colour}) != kDbOk) ||
      !AddBodySolid(entity, equipment, x, u, opening)) {
    FreeEntity(entity);
    return 0;
  }
  const int kind = equipment.equipmentKind;
  // The solid is built upwards from the origin, so moving it back by half its height centres it: a
  // height of 100 gives a shift of -50 along u. A downlight matches neither branch and keeps its
  // start at the origin.
  if (equipment.height > 0 && (kind == kFluorescent || kind == kSwitch || kind == kOutlet || kind == kOtherComponent)) {
    const Point3d down = Along(Point3d{}, u, -equipment.height / 2.0);
    AddOffsetToEntity(entity, 1, &down);
  } else if (kind == kPanel) {
    // The base is centred on the origin, so a depth of 200 needs a shift of 100 along y to bring
    // the back onto the insertion point.
    const Point3d back = Along(Point3d{}, y, equipment.depth / 2.0);
    AddOffsetToEntity(entity, 1, &back);
  }
  LinkEntityChain(chain, entity);
  return 1;
}

int CreateElecBoxHead(const FPoint& at, const ElecEquipmentAttribute& equipment, int layer, int type[3],
                      Index** chain) {
  Index* head = nullptr;
  if (CreateEntity(kClassPartHead, layer, 1, 1, &head) != kDbOk) return 0;
  head->variant = kVariantBoxHead;
  PPoint point{};
  point.atr = kHeadPointStyle;
  Put(point.p, ToPoint(at));
  bool ok = AddSubrecords(head, kKindPpoint, {&point}) == kDbOk;
  if (ok && !equipment.name.empty()) {
    // The converted text needs its own variable, as the store call receives only a pointer into
    // it.
    const std::string euc = SjisToEucText(equipment.name);
    ok = AddSubrecords(head, kKindName, {euc.c_str()}) == kDbOk;
  }
  TypeRecord record{};
  // The caller's type array is filled before the last store call, so it is set even when that call
  // fails, but not when the entity could not be created.
  for (int i = 0; i < 3; ++i) record.dat[i] = type[i] = kBoxHeadType[i];
  if (!ok || AddSubrecords(head, kKindType, {&record}) != kDbOk) {
    FreeEntity(head);
    return 0;
  }
  LinkEntityChain(chain, head);
  return 1;
}
