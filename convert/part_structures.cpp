// The structure builders: every converted part entity becomes a small
// network of branch nodes (class 92) at its connections and routes (class
// 91) between them, chosen by the part's shape code.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "convert/conveyance_converter.h"
#include "convert/duct_junctions.h"
#include "convert/duct_records.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "convert/part_attributes.h"
#include "convert/pline_points.h"
#include "convert/route_annotations.h"
#include "convert/route_builder.h"
#include "convert/route_edits.h"
#include "convert/route_queries.h"
#include "convert_arch_elec/entity_kind.h"
#include "entitygeom/offset_rotate.h"
#include "geometry/kernel.h"
#include "handover/core_tables.h"
#include "parts/conveyance_helpers.h"
#include "parts/duct_flow.h"
#include "parts/entity_helpers.h"
#include "parts/field_accessors.h"
#include "parts/geometry_helpers.h"
#include "solids/common/fitting_geometry.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr int kPartStructuresRouteClass = 91;
constexpr int kPartStructuresNodeClass = 92;
// Two points closer than this count as the same point, and shorter plan lengths count as vertical.
constexpr double kPartStructuresPointTolerance = 0.1;
// Selectors of CreateConnectionEntity: a negative one makes a node, 0 or more a route. An end node
// needs a partner connection; a fitting node does not, and it also takes over the joint and duct
// records of the part.
constexpr int kSelectorEndNode = -1;
constexpr int kSelectorFittingNode = -2;
// Value of GrpNo_B in a `jktable` record whose connection has no neighbour.
constexpr uint64_t kNoPartner = ~uint64_t{0};

Point3d PartStructuresSub(const Point3d& a, const Point3d& b) { return Point3d{a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3d PartStructuresAdd(const Point3d& a, const Point3d& b) { return Point3d{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d PartStructuresScale(const Point3d& a, double s) { return Point3d{a.x * s, a.y * s, a.z * s}; }
double PartStructuresLen(const Point3d& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// False with a zero vector when v has no length, so callers can go on with the zero vector or test
// the result.
bool PartStructuresUnit(const Point3d& v, Point3d* out) {
  const double l = PartStructuresLen(v);
  *out = l == 0.0 ? Point3d{0, 0, 0} : PartStructuresScale(v, 1.0 / l);
  return l != 0.0;
}
double PartStructuresAngleDeg(const Point3d& u, const Point3d& v) {
  const double lu = PartStructuresLen(u), lv = PartStructuresLen(v);
  if (lu == 0.0 || lv == 0.0) return 0.0;
  double c = (u.x * v.x + u.y * v.y + u.z * v.z) / (lu * lv);
  // Rounding can push the cosine of parallel vectors just past 1, where acos would give NaN.
  c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
  return RadToDeg(std::acos(c));
}
// A tenth of a degree is allowed either way. A vector without length has angle 0 here and so
// counts as parallel to everything.
bool PartStructuresParallelOrAnti(const Point3d& u, const Point3d& v) {
  const double a = PartStructuresAngleDeg(u, v);
  return a < 0.1 || a > 179.9;
}
double PartStructuresPlanLength(const Point3d& a, const Point3d& b) { return std::hypot(b.x - a.x, b.y - a.y); }
// Foot of the perpendicular on the endless line, so it may lie outside a and b. For p (3,4,0) on
// the line from (0,0,0) to (10,0,0) the factor is 30/100 and the foot (3,0,0).
Point3d PartStructuresFootOnLine(const Point3d& p, const Point3d& a, const Point3d& b) {
  const Point3d d = PartStructuresSub(b, a);
  const double l2 = d.x * d.x + d.y * d.y + d.z * d.z;
  if (l2 == 0.0) return a;
  const Point3d v = PartStructuresSub(p, a);
  return PartStructuresAdd(a, PartStructuresScale(d, (v.x * d.x + v.y * d.y + v.z * d.z) / l2));
}

// Numbers start at 1. On false the point keeps its former value, so callers either test the result
// or preset the point.
bool PartStructuresReadPoint(const Index* e, int kind, int n, Point3d* p) {
  Vec3Record r{};
  if (n < 1 || GetSubrecord(e, kind, n, &r) != 0) return false;
  *p = PointFromArray(r.v);
  return true;
}
int PartStructuresWritePoint(Index* e, int kind, int n, const Point3d& p) {
  Vec3Record r{};
  PointToArray(p, r.v);
  return ReplaceSubrecord(e, kind, n, &r);
}
// The `loc` records define how many connections a part has; `kazu` and `jktable` records are read
// with the same numbers.
int ConnectionCount(const Index* part) { return CountSubrecords(part, kKindLoc); }
int PartStructuresClassOf(const Index* e) {
  int32_t c = 0;
  GetEntityClass(e, &c);
  return c;
}

// Orients a route's section and turns it to face d: when its duct side
// `swapSide` faces d the route trades its sizes (and is oriented again);
// when no side does, its line `alignLine` is turned to d.
void FaceRouteSection(Index* route, const Point3d& d, int swapSide, int alignLine) {
  RouteBuilder::OrientRouteSection(route, nullptr);
  // Side 0 means that no side faces d. A side other than 0 and `swapSide` needs no change, and the
  // route stays as oriented.
  const int side = FindDuctSideSegment(route, d);
  if (side == swapSide) {
    // In place over the record just read: nothing that can fail.
    (void)SwapRouteSizes(route);
    RouteBuilder::OrientRouteSection(route, nullptr);
  } else if (side == 0) {
    RouteBuilder::AlignLineToDirection(route, alignLine, d);
  }
}

// Copies the first subrecord of the kind from P (nothing when P has none).
int CopyFirst(Index* e, const Index* p, int kind, size_t size, bool required) {
  // The size must be that of the stored record, since the record is read into this buffer. An
  // absent record is an error only when `required`.
  std::vector<unsigned char> buf(size, 0);
  if (GetSubrecord(p, kind, 1, buf.data()) != 0) return required ? 1 : 0;
  return AddSubrecords(e, kind, {buf.data()});
}
// The `jktable` nodes that follow P's last `kazu` node and belong to no
// port (own index below 0): the links of fittings drawn on the part. A
// port writes its `kazu` before its `jktable`, so the last port's own
// record follows the last `kazu` too; it names the neighbour at that port,
// which the join of adjacent parts handles, not a fitting on the route.
int CopyTrailingJointTables(Index* e, Index* p) {
  std::vector<JktableRecord> tables;
  SubrecordNode* cursor = nullptr;
  int32_t kind = 0;
  void* data = nullptr;
  for (int cont = 0; NextSubrecord(cont, p, &kind, &data, &cursor) == 0 && cursor != nullptr; cont = 1) {
    if (kind == kKindKazu) {
      // Each further `kazu` discards what was gathered, so only the tables behind the last one
      // remain at the end.
      tables.clear();
    } else if (kind == kKindJktable) {
      JktableRecord r{};
      std::memcpy(&r, data, sizeof r);
      if (r.CtrNo_A1 < 0) tables.push_back(r);
    }
  }
  for (const JktableRecord& r : tables) {
    const int st = AddSubrecords(e, kKindJktable, {&r});
    if (st != 0) return st;
  }
  return 0;
}
int CopyNamesAndTypes(Index* e, const Index* p) {
  int st = CopyFirst(e, p, kKindJktype, sizeof(JktypeRecord), false);
  if (st == 0) st = CopyFirst(e, p, kKindZflag, sizeof(ZflagRecord), false);
  const int names = CountSubrecords(p, kKindNumbername);
  for (int i = 1; i <= names && st == 0; ++i) {
    NumberName n{};
    // A name that cannot be read is skipped, while a failed write ends the copying.
    if (GetSubrecord(p, kKindNumbername, i, &n) == 0) st = AddSubrecords(e, kKindNumbername, {&n});
  }
  return st;
}
int MaterialOf(const Index* e) {
  JktypeRecord jk{};
  return GetSubrecord(e, kKindJktype, 1, &jk) == 0 ? jk.dat[jktype_field::kMaterial] : 0;
}

// Puts every entity of the list at the front of *chain (last one first).
void PartStructuresPrepend(Index** chain, std::initializer_list<Index*> list) {
  // Each entity goes in front of the one before, so {a, b, route} gives the chain route, b, a.
  // Entities that were not made are skipped.
  for (Index* e : list) {
    if (e != nullptr) LinkEntityChain(chain, e);
  }
}

}  // namespace

// Makes one node or route of a connection (numbered from 1) from the part's `loc`, `kazu` and
// `jktable` records of that number. On success the caller owns the entity, which is in no chain
// yet; on failure it is freed and *entity stays null. The builders call this for each piece and
// then join the pieces with LinkRouteBetweenNodes.
int ConveyanceConverter::CreateConnectionEntity(Index* part, int connection, int selector, Index** entity) {
  if (entity == nullptr) return 1;
  *entity = nullptr;
  KazuRecord k{};
  JktableRecord j{};
  Point3d at;
  if (part == nullptr || connection < 1 || GetSubrecord(part, kKindKazu, connection, &k) != 0 ||
      GetSubrecord(part, kKindJktable, connection, &j) != 0 ||
      !PartStructuresReadPoint(part, kKindLoc, connection, &at))
    return 1;
  int32_t mode = 0, modeNo = 0, layer = 0;
  GetEntityMode(part, &mode, &modeNo);
  GetEntityLayer(part, &layer);
  const bool route = selector >= 0;
  // Routes need the partner for their other end. Only a fitting node can be made at a connection
  // without one.
  if ((route || selector == kSelectorEndNode) && j.CtrNo_A2 < 0) return 1;
  Index* e = nullptr;
  int st = CreateEntity(route ? kPartStructuresRouteClass : kPartStructuresNodeClass, layer, mode, modeNo, &e);
  if (st != 0) return st;
  auto fail = [&](int status) {
    FreeEntity(e);
    return status;
  };
  if (route) {
    // The partner connection: the one whose own number is J's partner.
    Point3d to;
    bool found = false;
    const int n = ConnectionCount(part);
    // The partner is found by its own number and not by its position, as the two may differ.
    for (int i = 1; i <= n && !found; ++i) {
      JktableRecord o{};
      if (GetSubrecord(part, kKindJktable, i, &o) == 0 && o.CtrNo_A1 == j.CtrNo_A2)
        found = PartStructuresReadPoint(part, kKindLoc, i, &to);
    }
    if (!found) return fail(1);
    StyleRecord style{static_cast<uint32_t>(MakeStyleCode(3, "dotdashed"))};
    PLine line{};
    line.atr = 4;
    // Selector 1 draws the line from the partner to this connection, any other route selector from
    // this connection to the partner. For connection 2 with partner 1, selector 1 starts at point
    // 1.
    PointToArray(selector == 1 ? to : at, line.s);
    PointToArray(selector == 1 ? at : to, line.e);
    st = AddSubrecords(e, kKindStyle, {&style});
    if (st == 0) st = AddSubrecords(e, kKindPline, {&line});
    // The one copied record a route cannot do without: a part lacking it gets no route.
    if (st == 0) st = CopyFirst(e, part, kKindKtype, sizeof(KtypeRecord), true);
    if (st == 0) st = CopyTrailingJointTables(e, part);
    if (st == 0 && CountSubrecords(part, kKindReal) > 0) {
      const double zero = 0.0;
      // The route gets a single zero and not the part's own values; the `int` and `atflg` records
      // of a fitting node are treated the same way.
      st = AddSubrecords(e, kKindReal, {&zero});
    }
  } else {
    PPoint point{};
    point.atr = 4;
    PointToArray(at, point.p);
    Vec3Record loc{};
    PointToArray(at, loc.v);
    st = AddSubrecords(e, kKindPpoint, {&point});
    if (st == 0) st = AddSubrecords(e, kKindLoc, {&loc});
    // Only a node with a neighbour carries the table, so a free end has none.
    if (st == 0 && j.GrpNo_B != kNoPartner) st = AddSubrecords(e, kKindJktable, {&j});
    if (st == 0 && selector == kSelectorFittingNode) {
      st = CopyFirst(e, part, kKindJoint, sizeof(JointRecord), false);
      DuctRecord duct{};
      if (st == 0 && GetSubrecord(part, kKindDuct, 1, &duct) == 0) {
        st = AddSubrecords(e, kKindDuct, {&duct});
        // The axes belong to the duct record and are copied only along with it.
        const int axes = CountSubrecords(part, kKindLoc2);
        for (int i = 1; i <= axes && st == 0; ++i) {
          Loc2Record l{};
          if (GetSubrecord(part, kKindLoc2, i, &l) == 0) st = AddSubrecords(e, kKindLoc2, {&l});
        }
      }
      const int32_t zero = 0;
      if (st == 0 && CountSubrecords(part, kKindInt) > 0) st = AddSubrecords(e, kKindInt, {&zero});
      if (st == 0 && CountSubrecords(part, kKindAtflg) > 0) st = AddSubrecords(e, kKindAtflg, {&zero});
    }
  }
  if (st == 0) {
    e->next = nullptr;
    // LinkRouteBetweenNodes joins entities by their ids, so the numbering has to be done before an
    // entity leaves this method.
    st = AssignEntityNumbers(e);
  }
  if (st == 0) st = CopyNamesAndTypes(e, part);
  if (st != 0) return fail(st);

  // Flows: airflow of an air connection, water flow of a water one.
  bool hasAirflow = false;
  // A negative flow marks the medium the connection does not carry. Water -1 with air 300 gives an
  // airflow record of 300, air -1 with water 20 a water flow record, and two positive flows give
  // neither.
  if (k.dat[kazu_field::kWaterFlow] < 0 && k.dat[kazu_field::kAirflow] > 0) {
    DfuuryouRecord d{};
    d.fuuryou = k.dat[kazu_field::kAirflow];
    st = AddSubrecords(e, kKindDfuuryou, {&d});
    hasAirflow = true;
  } else if (k.dat[kazu_field::kAirflow] < 0 && k.dat[kazu_field::kWaterFlow] > 0) {
    KryuuryouRecord r{};
    r.ryuuryou = k.dat[kazu_field::kWaterFlow];
    st = AddSubrecords(e, kKindKryuuryou, {&r});
  }
  if (st != 0) return fail(st);

  if (route) {
    const int material = MaterialOf(part);
    double size = 0.0;
    // A `size` record supplies the second size directly and the first is taken as given; otherwise
    // the sizes follow from the material.
    if (GetSubrecord(part, kKindSize, 1, &size) == 0) {
      KsizehiRecord s{};
      s.ksize[0] = k.dat[kazu_field::kSize1];
      s.ksize[1] = size;
      st = AddSubrecords(e, kKindKsizehi, {&s});
    } else {
      st = SetRouteSizeRecord(e, material, k.dat[kazu_field::kSize1], k.dat[kazu_field::kSize2]);
      if (st == kRouteSizeNotPositive) st = 0;  // no size: the route keeps none
    }
    if (st != 0) return fail(st);
    if (hasAirflow) {
      KsizehiRecord s{};
      DfuuryouRecord d{};
      if (GetSubrecord(e, kKindKsizehi, 1, &s) == 0 && GetSubrecord(e, kKindDfuuryou, 1, &d) == 0) {
        // A round duct has one diameter, so it passes 0 as second size and gets aspect ratio 1. A
        // rectangular one of 400 by 200 gets 2.
        const bool round = IsKanzai_Duct_Maru(material);
        double loss = 0.0, velocity = 0.0;
        // When the loss cannot be calculated the airflow record stays as written above, with the
        // flow alone.
        if (CalcDuctFrictionLoss(s.ksize[0], round ? 0.0 : s.ksize[1], d.fuuryou, &loss, &velocity) == 0) {
          d.seiathu = loss;
          d.fuusoku = velocity;
          d.asupekuto = round || s.ksize[1] == 0.0 ? 1.0 : s.ksize[0] / s.ksize[1];
          st = ReplaceSubrecord(e, kKindDfuuryou, 1, &d);
        }
      }
    }
    // A duct route the figure gave no airflow gets the design airflow of
    // its size, which the branch fittings are chosen by. A size that
    // cannot be sized (none, or not positive) leaves the route without
    // one: the route itself is sound, so its build goes on.
    if (st == 0 && !hasAirflow) (void)CalcRouteAirflow(e);
    // The route keeps the figure's own sizes next to the chosen ones; HasExactRouteSize compares
    // the two later.
    if (st == 0) st = AddSubrecords(e, kKindKazu, {&k});
    if (st != 0) return fail(st);
  }

  int32_t color = 0;
  if (GetSubrecord(part, kKindColor, 1, &color) == 0) st = SetSubrec11Field0Second(e, color);
  if (st == 0) st = CopyFirst(e, part, kKindKsan, sizeof(KsanRecord), false);
  if (st != 0) return fail(st);
  uint32_t packed = 0;
  if (GetSubrecord(part, kKindVamoKind, 1, &packed) == 0) {
    std::string name, code;
    // Name, code and packed value are read from the part together, so the new entity gets the same
    // kind as the part.
    if (GetEntityKind(part, EntityKindOf(packed), &name, &code, &packed))
      st = SetEntityKind(e, name.c_str(), code.c_str(), packed);
  }
  double radius = 0.0;
  // Radius records start with the second connection: connection 2 reads radius 1, and connection 1
  // has none.
  if (st == 0 && connection > 1 && GetSubrecord(part, kKindRadius, connection - 1, &radius) == 0)
    st = SetSubrec11SizeSecond(e, radius);
  if (st != 0) return fail(st);
  *entity = e;
  return 0;
}

// Joins a route to its two nodes in both directions. One node lists the route as `mkan`, the other
// as `ekan`, and the route's `bidx` names the first in slot 2 and the second in slot 3. Direction
// 1 makes b the `mkan` node, any other value a. A failure can leave the nodes half linked, so
// callers free all the pieces then.
int ConveyanceConverter::LinkRouteBetweenNodes(Index* a, Index* b, Index* route, int direction) {
  if (a == nullptr || b == nullptr || route == nullptr) return 1;
  MkanRecord link{};
  link.kanidx = EntityIdOf(*route);
  Index* mkanNode = direction == 1 ? b : a;
  Index* ekanNode = direction == 1 ? a : b;
  int st = AddSubrecords(ekanNode, kKindEkan, {&link});
  if (st == 0) st = AddSubrecords(mkanNode, kKindMkan, {&link});
  if (st != 0) return st;
  BidxRecord bidx{};
  bidx.ino[2] = EntityIdOf(*mkanNode);
  bidx.ino[3] = EntityIdOf(*ekanNode);
  return SetSubrecords(route, kKindBidx, {&bidx});
}

// False when the size put on the route differs from the figure's, for instance 50 chosen for a
// drawn 48; the builders count such pipes. Refrigerant pipes must match in both sizes. A route
// without either record is not exact.
bool HasExactRouteSize(const Index* route) {
  KsizehiRecord s{};
  KazuRecord k{};
  if (GetSubrecord(route, kKindKsizehi, 1, &s) != 0 || GetSubrecord(route, kKindKazu, 1, &k) != 0) return false;
  if (s.ksize[0] != k.dat[kazu_field::kSize1]) return false;
  if (IsKanzai_Haikan_Reibaikan(MaterialOf(route))) return s.ksize[1] == k.dat[kazu_field::kSize2];
  return true;
}

// Compares the first readable route with each later one. A chain with a single route therefore
// gives false, even when that route is vertical.
bool HasVerticalBend(const Index* chain) {
  bool haveReference = false;
  Point3d r0, r1, rd;
  for (const Index* e = chain; e != nullptr; e = e->next) {
    if (PartStructuresClassOf(e) != kPartStructuresRouteClass) continue;
    Point3d a, b;
    if (!ReadPlinePoints(e, 1, &a, &b)) continue;
    if (!haveReference) {
      r0 = a;
      r1 = b;
      rd = PartStructuresSub(b, a);
      haveReference = true;
      continue;
    }
    // A route without length in plan runs straight up or down, so the bend leaves the horizontal
    // plane.
    if (PartStructuresPlanLength(r0, r1) < kPartStructuresPointTolerance ||
        PartStructuresPlanLength(a, b) < kPartStructuresPointTolerance)
      return true;
    const Point3d d = PartStructuresSub(b, a);
    // Directions that differ in space but agree in plan differ in height: (1,0,0) and (1,0,1) are
    // 45 degrees apart yet have the same plan direction.
    if (!PartStructuresParallelOrAnti(d, rd) &&
        PartStructuresParallelOrAnti(Point3d{d.x, d.y, 0}, Point3d{rd.x, rd.y, 0}))
      return true;
  }
  return false;
}

// Puts the routes that run on through a fitting onto one line. The fitting's `mkan` route M stays
// as reference, and each `ekan` route parallel to it is shifted sideways. With a single branch the
// shared point is then centred between the far ends. *offset gets the last shift made, not the
// sum, and is zero when nothing moved.
int AlignInlineRouteEnds(Index* fitting, Index* chain, Point3d* offset) {
  if (offset != nullptr) *offset = Point3d{0, 0, 0};
  MkanRecord mk{};
  // A fitting without a `mkan` route has no reference line, which is no error.
  if (fitting == nullptr || GetSubrecord(fitting, kKindMkan, 1, &mk) != 0) return 0;
  Index* m = FindEntityInChain(chain, mk.kanidx);
  Point3d m0, m1;
  if (m == nullptr || !ReadPlinePoints(m, 1, &m0, &m1)) return 0;
  const int branches = CountSubrecords(fitting, kKindEkan);
  Point3d last{0, 0, 0};
  for (int i = 1; i <= branches; ++i) {
    EkanRecord ek{};
    if (GetSubrecord(fitting, kKindEkan, i, &ek) != 0) continue;
    Index* e = FindEntityInChain(chain, ek.kanidx);
    Point3d e0, e1;
    if (e == nullptr || !ReadPlinePoints(e, 1, &e0, &e1) ||
        !PartStructuresParallelOrAnti(PartStructuresSub(e1, e0), PartStructuresSub(m1, m0)))
      continue;
    const Point3d foot = PartStructuresFootOnLine(e0, m0, m1);
    if (GetDistance3D(foot, e0) > kPartStructuresPointTolerance) {
      // Moves the start of E onto M's line; since both are parallel, the whole of E then lies on
      // it.
      const Point3d o = PartStructuresSub(foot, e0);
      // The node at E's other end and F move with E when they lie on it.
      BidxRecord bidx{};
      // These tests use E's old points, so the nodes have to be moved before E is.
      if (GetSubrecord(e, kKindBidx, 1, &bidx) == 0) {
        for (int w = 2; w <= 3; ++w) {
          // Slots without an entity are skipped, and so is the fitting, which is handled once
          // below.
          if (bidx.ino[w] == 0 || bidx.ino[w] == EntityIdOf(*fitting)) continue;
          Index* other = FindEntityInChain(chain, bidx.ino[w]);
          PPoint p{};
          if (other != nullptr && GetSubrecord(other, kKindPpoint, 1, &p) == 0 &&
              IsPointOnSegment(e0, e1, PointFromArray(p.p)))
            AddOffsetToEntity(other, 1, &o);
        }
      }
      PPoint fp{};
      if (GetSubrecord(fitting, kKindPpoint, 1, &fp) == 0 && IsPointOnSegment(e0, e1, PointFromArray(fp.p)))
        AddOffsetToEntity(fitting, 1, &o);
      AddOffsetToEntity(e, 1, &o);
      // The length test below needs the shifted points.
      ReadPlinePoints(e, 1, &e0, &e1);
      last = o;
    }
    // Centres the fitting so that both routes get the same length. With several branches one point
    // cannot suit them all, so it stays.
    if (std::fabs(GetDistance3D(m0, m1) - GetDistance3D(e0, e1)) > kPartStructuresPointTolerance && branches == 1) {
      // The shared end and the two far ends.
      const Point3d mEnds[2] = {m0, m1}, eEnds[2] = {e0, e1};
      for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
          if (GetDistance3D(mEnds[a], eEnds[b]) >= kPartStructuresPointTolerance) continue;
          Point3d mid;
          MidPoint(mEnds[1 - a], eEnds[1 - b], &mid);
          // M starts and E ends at the fitting. With M from 0 to 300 and E from -100 to 0 on the x
          // axis, mid is 100: M becomes 100 to 300 and E -100 to 100, both 200 long.
          const Point3d d = PartStructuresSub(mid, m0);
          int st = WritePlinePoints(m, 1, PartStructuresAdd(m0, d), m1);
          if (st == 0) st = WritePlinePoints(e, 1, e0, PartStructuresAdd(e1, d));
          if (st != 0) return st;
          AddOffsetToEntity(fitting, 1, &d);
          last = d;
          // Leaves both loops, as the points compared are out of date now.
          a = b = 2;
        }
      }
    }
  }
  if (offset != nullptr) *offset = last;
  return 0;
}

// Reduces the radii of bends whose routes are too short for them. It reads the `bidx` links and
// the node points, so the run must be fully linked first. Nodes without a bend joint, or without
// exactly two readable routes, are left alone.
int ClampBendJointRadii(Index* run) {
  // The run's open end: its first route.
  Index* first = nullptr;
  for (Index* e = run; e != nullptr && first == nullptr; e = e->next)
    if (PartStructuresClassOf(e) == kPartStructuresRouteClass) first = e;
  if (first == nullptr) return 0;
  JktypeRecord jk{};
  KsizehiRecord size{};
  double least = 0.0;
  if (GetSubrecord(first, kKindKsizehi, 1, &size) == 0) {
    // Lower bound of the radius: half the size, or for a refrigerant pipe half the sum of its two
    // sizes. Single-line pipes are drawn without width and need none.
    least = IsKanzai_Haikan_Reibaikan(MaterialOf(first)) ? (size.ksize[0] + size.ksize[1]) / 2.0 : size.ksize[0] / 2.0;
  }
  if (GetSubrecord(first, kKindJktype, 1, &jk) == 0 && IsTansen(jk.dat[jktype_field::kSingleLineCode])) least = 0.0;
  for (Index* node = run; node != nullptr; node = node->next) {
    JointRecord joint{};
    if (PartStructuresClassOf(node) != kPartStructuresNodeClass || GetSubrecord(node, kKindJoint, 1, &joint) != 0)
      continue;
    if (!IsJointFileName_Bendo(joint.jtype)) continue;
    // The two routes at the node and their far ends.
    std::vector<Point3d> far;
    Point3d at;
    PPoint p{};
    if (GetSubrecord(node, kKindPpoint, 1, &p) != 0) continue;
    at = PointFromArray(p.p);
    for (Index* r = run; r != nullptr; r = r->next) {
      BidxRecord b{};
      if (PartStructuresClassOf(r) != kPartStructuresRouteClass || GetSubrecord(r, kKindBidx, 1, &b) != 0) continue;
      const EntityId id = EntityIdOf(*node);
      if (b.ino[2] != id && b.ino[3] != id) continue;
      Point3d s, e;
      if (!ReadPlinePoints(r, 1, &s, &e)) continue;
      // The end farther from the node is the far one, whichever way the route runs.
      far.push_back(GetDistance3D(s, at) < GetDistance3D(e, at) ? e : s);
    }
    if (far.size() != 2) continue;
    const double l0 = GetDistance3D(at, far[0]), l1 = GetDistance3D(at, far[1]);
    // A leg without length has no direction to measure an angle with.
    if (l0 <= kPartStructuresPointTolerance || l1 <= kPartStructuresPointTolerance) continue;
    const double theta = PartStructuresAngleDeg(PartStructuresSub(far[0], at), PartStructuresSub(far[1], at));
    const double c = std::tan(DegToRad(90.0 - theta / 2.0));
    // Only half of the shorter leg is available, because a route inside the run may have a bend at
    // its other end too.
    const double half = std::min(l0, l1) / 2.0;
    // At a right angle c is 1: legs of 200 and 500 give a half of 100, so a radius of 80 stays and
    // one of 150 is reduced. In a straight run c is 0, and the test also keeps that from dividing.
    if (c <= 0.0 || half >= joint.r / c) continue;
    // The lower bound wins over the leg: with a half of 100 and a size of 250 the radius becomes
    // 125.
    joint.r = std::max(half * c, least);
    const int st = ReplaceSubrecord(node, kKindJoint, 1, &joint);
    if (st != 0) return st;
  }
  return 0;
}

// ---- The builders -------------------------------------------------------------------------------

namespace {

// Frees every entity of the chain and empties it.
void FreeMade(Index** chain) {
  FreeChainAt(chain);
  *chain = nullptr;
}

}  // namespace

// Builds two nodes and the one route between them. Shape code 2 has fitting nodes at both
// connections, 3 only at the second, and the others have plain end nodes.
int ConveyanceConverter::BuildInlineStructure(int shapeCode, Index* part, Index** chain) {
  if (ConnectionCount(part) < 2) return 1;
  Index* a = nullptr;
  Index* b = nullptr;
  Index* route = nullptr;
  int st = CreateConnectionEntity(part, 1, shapeCode == 2 ? kSelectorFittingNode : kSelectorEndNode, &a);
  if (st == 0) {
    st =
        CreateConnectionEntity(part, 2, shapeCode == 2 || shapeCode == 3 ? kSelectorFittingNode : kSelectorEndNode, &b);
  }
  if (st == 0 && (shapeCode == 2 || shapeCode == 3)) st = ToggleJointFlag(b, 1, 0);
  if (st == 0) st = CreateConnectionEntity(part, 1, 1, &route);
  if (st == 0) {
    // Counts pipes whose size had to be changed to a size step. This needs the route's `kazu`
    // record, which CreateConnectionEntity has written.
    if (!HasExactRouteSize(route)) ++m_nearestSizePipes;
    st = AddSubrecords(route, kKindName, {"KAN"});
  }
  if (st == 0) st = LinkRouteBetweenNodes(a, b, route, 1);
  if (st != 0) {
    FreeEntity(a);
    FreeEntity(b);
    FreeEntity(route);
    return st;
  }
  RouteBuilder::OrientRouteSection(route, nullptr);
  Point3d l1, v1, d;
  // The direction from the connection to its `vec` point tells which way the section faces.
  // Without a `vec` the section stays as OrientRouteSection left it.
  if (PartStructuresReadPoint(part, kKindLoc, 1, &l1) && PartStructuresReadPoint(part, kKindVec, 1, &v1) &&
      PartStructuresUnit(PartStructuresSub(v1, l1), &d)) {
    FaceRouteSection(route, d, 3, 4);
  }
  if (CountSubrecords(part, kKindNumber) > 0) {
    int bits = 0;
    BuildConfirmText(route, 1, UnitMatrix, UnitMatrix, 0, 0, 0, &bits);
  }
  PartStructuresPrepend(chain, {a, b, route});  // the chain: route, B, A
  return 0;
}

// Builds a line through all connections in order: node, route, node and so on. Everything is
// gathered in a chain of its own and handed over only when complete. A run that cannot be built
// gives 0 and adds nothing.
int ConveyanceConverter::BuildRunStructure(Index* part, Index** chain) {
  const int n = ConnectionCount(part);
  if (n < 1) return 1;
  Index* run = nullptr;
  Index* previous = nullptr;
  int st = CreateConnectionEntity(part, 1, kSelectorEndNode, &previous);
  if (st != 0) return 0;
  LinkEntityChain(&run, previous);
  for (int i = 2; i <= n; ++i) {
    Index* node = nullptr;
    Index* route = nullptr;
    // Inner connections become fitting nodes, the last one an end node like the first.
    st = CreateConnectionEntity(part, i, i < n ? kSelectorFittingNode : kSelectorEndNode, &node);
    if (st == 0) st = CreateConnectionEntity(part, i, 0, &route);
    if (st == 0) st = AddSubrecords(route, kKindName, {"KAN"});
    // The route starts at the new connection, so the new node becomes its `mkan` node and the
    // previous one its `ekan` node.
    if (st == 0) st = LinkRouteBetweenNodes(node, previous, route, 0);
    if (st != 0) {
      FreeEntity(node);
      FreeEntity(route);
      // Earlier pieces are already in the run, but these two are not, so they are freed
      // separately.
      FreeMade(&run);
      return 0;
    }
    // Tested on the first route only, so a run counts once however many bends it has.
    if (i == 2 && !HasExactRouteSize(route)) ++m_nearestSizePipes;
    if (CountSubrecords(part, kKindNumber) > 0) {
      int bits = 0;
      BuildConfirmText(route, 1, UnitMatrix, UnitMatrix, 0, 0, 0, &bits);
    }
    LinkEntityChain(&run, route);
    LinkEntityChain(&run, node);
    previous = node;
  }
  // Both steps look at the run as a whole and must come after the loop has linked the last piece.
  RouteBuilder::OrientRouteSections(run);
  ClampBendJointRadii(run);
  LinkEntityChain(chain, run);
  return 0;
}

namespace {

// The star: a fitting node F at connection 1, an end node and a route at
// each further connection, linked to F. `directions(i)` gives the route's
// direction. F is returned through *fitting (null when not made).
template <typename DirectionOf, typename AfterFitting>
int BuildStar(ConveyanceConverter* converter, Index* part, DirectionOf directions, AfterFitting afterFitting,
              Index** made, Index** fitting) {
  *made = nullptr;
  *fitting = nullptr;
  const int n = ConnectionCount(part);
  if (n < 2) return 1;
  Index* f = nullptr;
  int st = converter->CreateConnectionEntity(part, 1, kSelectorFittingNode, &f);
  if (st != 0) return st;
  // Runs before any route exists, so it can change the fitting but not look at its links.
  afterFitting(f);
  for (int i = 2; i <= n; ++i) {
    Index* end = nullptr;
    // A connection that yields no end node, for instance for lack of a partner, is left out, and
    // the star simply has one arm fewer.
    if (converter->CreateConnectionEntity(part, i, kSelectorEndNode, &end) != 0) continue;
    Index* route = nullptr;
    // Called exactly once per arm, after the end node and before the route;
    // BuildTransitionStructure relies on this to change the part in between.
    const int direction = directions(i);
    st = converter->CreateConnectionEntity(part, i, direction, &route);
    if (st == 0) st = converter->LinkRouteBetweenNodes(end, f, route, direction);
    if (st != 0) {
      FreeEntity(end);
      FreeEntity(route);
      // The fitting joins the chain only after the last arm, so until then FreeMade does not reach
      // it.
      FreeEntity(f);
      FreeMade(made);
      return st;
    }
    LinkEntityChain(made, end);
    LinkEntityChain(made, route);
  }
  LinkEntityChain(made, f);
  *fitting = f;
  return 0;
}

// Routes of the chain in chain order.
std::vector<Index*> RoutesOf(Index* chain) {
  // Gathering the routes first lets callers change them without walking the chain at the same
  // time.
  std::vector<Index*> routes;
  for (Index* e = chain; e != nullptr; e = e->next)
    if (PartStructuresClassOf(e) == kPartStructuresRouteClass) routes.push_back(e);
  return routes;
}

}  // namespace

// Star for fittings whose routes run straight through. The routes are brought onto one line first
// and only then oriented, because the sections follow the final lines.
int ConveyanceConverter::BuildStarStructureAligned(Index* part, Index** chain) {
  const int n = ConnectionCount(part);
  Index* made = nullptr;
  Index* f = nullptr;
  const int st = BuildStar(
      this, part, [n](int i) { return i == 2 && n > 2 ? 1 : 0; }, [](Index*) {}, &made, &f);
  if (st != 0) return st;
  Point3d offset{0, 0, 0};
  AlignInlineRouteEnds(f, made, &offset);
  // The fitting's further point is moved by the same offset when the alignment shifted something.
  if (PartStructuresLen(offset) > kPartStructuresPointTolerance) OffsetEntityPoint(f, offset);
  RouteBuilder::OrientRouteSections(made);
  LinkEntityChain(chain, made);
  return 0;
}

// Star whose fitting gets a further point 100 away from connection 1, in a direction turned by
// `angle`. Mode 0 first moves connection 1 midway between connections 2 and 3, mode 1 leaves it in
// place, and mode 2 also lets route 2 run towards the fitting like the others.
int ConveyanceConverter::BuildStarStructure(Index* part, double angle, int mode, Index** chain) {
  if (ConnectionCount(part) < 2) return 1;
  Point3d l1, l2, l3, v1, probe;
  PartStructuresReadPoint(part, kKindLoc, 1, &l1);
  PartStructuresReadPoint(part, kKindLoc, 2, &l2);
  bool haveProbe = false;
  if (PartStructuresReadPoint(part, kKindVec, 1, &v1)) {
    // vec 1 turned by the angle about the axis from loc 2 to loc 1.
    Point3d axis;
    if (PartStructuresUnit(PartStructuresSub(l1, l2), &axis)) {
      const double a = DegToRad(angle);
      const Point3d v = PartStructuresSub(v1, l1);
      const double dot = v.x * axis.x + v.y * axis.y + v.z * axis.z;
      // Rotation about a unit axis: the part of v along the axis is kept and the rest is turned.
      // About (0,0,1), v (1,0,0) turned by 90 degrees gives (0,1,0).
      const Point3d cross{axis.y * v.z - axis.z * v.y, axis.z * v.x - axis.x * v.z, axis.x * v.y - axis.y * v.x};
      const Point3d turned = PartStructuresAdd(
          PartStructuresAdd(PartStructuresScale(v, std::cos(a)), PartStructuresScale(cross, std::sin(a))),
          PartStructuresScale(axis, dot * (1.0 - std::cos(a))));
      probe = PartStructuresAdd(l1, turned);
      haveProbe = true;
    }
  } else {
    Point3d axis;
    PartStructuresUnit(PartStructuresSub(l2, l1), &axis);
    Matrix4d toLocal, toWorld;
    ViewAxisMatrices(axis, &toLocal, &toWorld);
    // Without a `vec` point the direction is taken at 90 degrees in the view along the line from
    // connection 1 to 2, and `angle` is not used.
    haveProbe = GetRotatedProbePoint(l1, l1, l2, 90.0, toLocal, toWorld, &probe) == 0;
  }
  Point3d d{0, 0, 0};
  // Worked out from the old position of connection 1, before mode 0 moves it below. It stays zero
  // when no direction is found, and the fitting then gets no further point.
  if (haveProbe && PartStructuresUnit(PartStructuresSub(probe, l1), &d)) d = PartStructuresScale(d, 100.0);
  if (mode == 0 && PartStructuresReadPoint(part, kKindLoc, 3, &l3)) {
    Point3d mid;
    MidPoint(l2, l3, &mid);
    // The new point is written to the part itself, because CreateConnectionEntity reads it from
    // there both for the fitting and for the fitting's end of each route. The part stays changed
    // afterwards.
    const int st = PartStructuresWritePoint(part, kKindLoc, 1, mid);
    if (st != 0) return st;
  }
  Index* made = nullptr;
  Index* f = nullptr;
  const int st = BuildStar(
      this, part, [mode](int i) { return i == 2 && mode != 2 ? 1 : 0; },
      [d](Index* fitting) {
        // Only a real direction is applied; a zero offset would carry none.
        if (PartStructuresLen(d) > 0.0) OffsetEntityPoint(fitting, d);
      },
      &made, &f);
  if (st != 0) return st;
  LinkEntityChain(chain, made);
  return 0;
}

// Builds a fitting node at connection 1. When that connection has no neighbour, it adds a short
// route and an end node towards the `vec` point; otherwise the fitting alone is chained.
int ConveyanceConverter::BuildEndStructure(Index* part, Index** chain) {
  if (ConnectionCount(part) < 1) return 1;
  Index* f = nullptr;
  int st = CreateConnectionEntity(part, 1, kSelectorFittingNode, &f);
  if (st != 0) return st;
  Point3d l1{}, v1{}, v2{}, u{};
  const bool haveLoc = PartStructuresReadPoint(part, kKindLoc, 1, &l1);
  const bool haveVec1 = PartStructuresReadPoint(part, kKindVec, 1, &v1);
  if (haveLoc && haveVec1 && PartStructuresUnit(PartStructuresSub(v1, l1), &u)) {
    Vec3Record r{};
    PointToArray(u, r.v);
    st = AddSubrecords(f, kKindVec, {&r});
  }
  // The second `vec` point gives the direction of the fitting's further point, again at a distance
  // of 100.
  if (st == 0 && haveLoc && PartStructuresReadPoint(part, kKindVec, 2, &v2) &&
      PartStructuresUnit(PartStructuresSub(v2, l1), &u))
    OffsetEntityPoint(f, PartStructuresScale(u, 100.0));
  JktableRecord j{};
  Index* end = nullptr;
  Index* route = nullptr;
  if (st == 0 && haveVec1 && GetSubrecord(part, kKindJktable, 1, &j) == 0 && j.GrpNo_B == kNoPartner) {
    // A free end: the direction point becomes a second connection.
    KazuRecord k{};
    Vec3Record loc{};
    PointToArray(v1, loc.v);
    GetSubrecord(part, kKindKazu, 1, &k);
    // The copy keeps the mark of a missing neighbour, so the new end node gets no `jktable`. Its
    // numbers make it connection 2 with partner 1.
    JktableRecord second = j;
    second.CtrNo_A1 = 2;
    second.CtrNo_A2 = 1;
    // Taken before the records are added, so it is the number the new connection will have.
    const int n = ConnectionCount(part) + 1;
    // The part must hold all three records of the new connection before the end node and the route
    // can be made from it. They stay in the part, also after a failure.
    st = AddSubrecords(part, kKindLoc, {&loc});
    if (st == 0) st = AddSubrecords(part, kKindKazu, {&k});
    if (st == 0) st = AddSubrecords(part, kKindJktable, {&second});
    if (st == 0 && n == 2) {
      // Connection 1 points at the new one.
      if (j.CtrNo_A1 != 1 || j.CtrNo_A2 < 0) {
        // The route looks for a connection whose own number is 1, so the first record has to carry
        // that number.
        j.CtrNo_A1 = 1;
        j.CtrNo_A2 = 2;
        st = ReplaceSubrecord(part, kKindJktable, 1, &j);
      }
    }
    if (st == 0) st = CreateConnectionEntity(part, n, kSelectorEndNode, &end);
    if (st == 0) st = CreateConnectionEntity(part, n, 1, &route);
    if (st == 0) st = LinkRouteBetweenNodes(f, end, route, 1);
  }
  if (st != 0) {
    FreeEntity(f);
    FreeEntity(end);
    FreeEntity(route);
    return st;
  }
  // When the end is not free, `end` and `route` are null here and are skipped.
  PartStructuresPrepend(chain, {end, route, f});
  return 0;
}

// Star for duct fittings with a direction. It may first adjust the part's points, then builds the
// star, turns each route's section to the direction, and tidies the duct records of the fitting.
int ConveyanceConverter::BuildTransitionStructure(int shapeCode, Index* part, Index** chain) {
  if (ConnectionCount(part) < 2) return 1;
  Point3d l1{}, l2{}, l3{}, l4{}, v1{}, d{0, 0, 0};
  PartStructuresReadPoint(part, kKindLoc, 1, &l1);
  PartStructuresReadPoint(part, kKindLoc, 2, &l2);
  // The direction runs from connection 2, not 1, to the `vec` point. Without one d stays zero.
  if (PartStructuresReadPoint(part, kKindVec, 1, &v1)) PartStructuresUnit(PartStructuresSub(v1, l2), &d);
  if (PartStructuresReadPoint(part, kKindLoc, 3, &l3) && PartStructuresReadPoint(part, kKindLoc, 4, &l4) &&
      GetDistance3D(l2, l4) > 0.0) {
    // Puts connections 1 and 3 onto the lines between the others. With 2 at (0,0,0), 4 at
    // (100,0,0) and 1 at (50,20,0) the foot is (50,0,0), and connection 1 moves to (25,0,0).
    const Point3d foot = PartStructuresFootOnLine(l1, l2, l4);
    if (IsPointOnSegment(l2, l4, foot)) {
      Point3d mid;
      MidPoint(l2, foot, &mid);
      PartStructuresWritePoint(part, kKindLoc, 1, mid);
      // Uses the old position of connection 1, which is still in l1.
      PartStructuresWritePoint(part, kKindLoc, 3, PartStructuresFootOnLine(l3, l4, l1));
    }
  }
  Index* made = nullptr;
  Index* f = nullptr;
  const int st = BuildStar(
      this, part,
      [&](int i) {
        if (shapeCode == 61 && i > 2) {
          // A reducer ('='): the further connections are plain duct.
          JktypeRecord jk{};
          if (GetSubrecord(part, kKindJktype, 1, &jk) == 0) {
            // CreateConnectionEntity reads type and material from the part, so this takes effect
            // from the route of connection 3 on. Route 2 is already made with the original values,
            // and the part keeps the new ones.
            jk.dat[jktype_field::kPartCode] = 25;
            jk.dat[jktype_field::kMaterial] = 30;
            // Over the record just read, in place: nothing that can fail.
            (void)ReplaceSubrecord(part, kKindJktype, 1, &jk);
          }
        }
        return i == 2 ? 1 : 0;
      },
      [](Index*) {}, &made, &f);
  if (st != 0) return st;
  for (Index* route : RoutesOf(made)) {
    FaceRouteSection(route, d, 3, 4);
  }
  RouteBuilder::NormaliseDuctRecords(f);
  if (shapeCode == 93) {
    MkanRecord link{};
    // Takes the fitting's `mkan` route, or its `ekan` route when it has none.
    if (GetSubrecord(f, kKindMkan, 1, &link) != 0) GetSubrecord(f, kKindEkan, 1, &link);
    Index* route = FindEntityInChain(made, link.kanidx);
    Point3d s, e, u;
    if (route != nullptr && ReadPlinePoints(route, 3, &s, &e) && PartStructuresUnit(PartStructuresSub(s, e), &u)) {
      Vec3Record r{};
      PointToArray(u, r.v);
      // The fitting's direction: without it the fitting cannot be built.
      if (const DbStatus added = AddSubrecords(f, kKindVec, {&r}); added != kDbOk) {
        FreeMade(&made);
        return added;
      }
    }
    CopyFirst(f, part, kKindHagoita, 256, false);
  }
  LinkEntityChain(chain, made);
  return 0;
}

// Star whose fitting stores a direction: from the first to the second `vec` point, or else from
// connection 1 to the first. If neither can be found, a zero vector is stored.
int ConveyanceConverter::BuildDirectedStructure(Index* part, Index** chain) {
  if (ConnectionCount(part) < 2) return 1;
  Point3d l1, v1, v2, v{0, 0, 0};
  const bool have1 = PartStructuresReadPoint(part, kKindVec, 1, &v1);
  if (!(have1 && PartStructuresReadPoint(part, kKindVec, 2, &v2) &&
        PartStructuresUnit(PartStructuresSub(v2, v1), &v)) &&
      have1 && PartStructuresReadPoint(part, kKindLoc, 1, &l1))
    PartStructuresUnit(PartStructuresSub(v1, l1), &v);
  Index* made = nullptr;
  Index* f = nullptr;
  DbStatus directed = kDbOk;  // the fitting's direction, which it cannot be built without
  const int st = BuildStar(
      this, part, [](int i) { return i == 2 ? 1 : 0; },
      [v, &directed](Index* fitting) {
        Vec3Record r{};
        PointToArray(v, r.v);
        // The callback cannot return a status to BuildStar, so it is kept here and tested after
        // the star is built.
        directed = AddSubrecords(fitting, kKindVec, {&r});
      },
      &made, &f);
  if (st != 0) return st;
  if (directed != kDbOk) {
    // The fitting is part of the chain by now and is freed with it.
    FreeMade(&made);
    return directed;
  }
  for (Index* route : RoutesOf(made)) {
    FaceRouteSection(route, v, 4, 3);
  }
  RouteBuilder::NormaliseDuctRecords(f);
  LinkEntityChain(chain, made);
  return 0;
}

// Builds two fittings, each with an end node and a route, and a middle route between them. Exactly
// four connections are needed: 1 and 3 carry the fittings, 2 and 4 the ends.
int ConveyanceConverter::BuildDoubleFittingStructure(Index* part, Index** chain) {
  if (ConnectionCount(part) != 4) return 1;
  Point3d v1{}, v2{};
  const bool haveAxis =
      PartStructuresReadPoint(part, kKindVec, 1, &v1) && PartStructuresReadPoint(part, kKindVec, 2, &v2);
  Index* made = nullptr;
  Index* fittings[2] = {nullptr, nullptr};
  Point3d feet[2] = {};
  // For each half, the connection of the end node and then that of the fitting.
  const int halves[2][2] = {{2, 1}, {4, 3}};
  for (int h = 0; h < 2; ++h) {
    Index* end = nullptr;
    Index* route = nullptr;
    Index* fit = nullptr;
    const int direction = h == 0 ? 1 : 0;
    int st = CreateConnectionEntity(part, halves[h][0], kSelectorEndNode, &end);
    if (st == 0) st = CreateConnectionEntity(part, halves[h][0], direction, &route);
    if (st == 0) st = CreateConnectionEntity(part, halves[h][1], kSelectorFittingNode, &fit);
    if (st == 0) {
      RouteBuilder::NormaliseDuctRecords(fit);
      DuctRecord duct{};
      Point3d a, b;
      if (GetSubrecord(fit, kKindDuct, 1, &duct) == 0 && ReadPlinePoints(route, 1, &a, &b)) {
        // The first duct value is twice the length of this half's route, so a route of 150 gives
        // 300.
        duct.para[0] = 2.0 * GetDistance3D(a, b);
        st = ReplaceSubrecord(fit, kKindDuct, 1, &duct);
      }
    }
    if (st == 0) st = LinkRouteBetweenNodes(end, fit, route, direction);
    if (st != 0) {
      FreeEntity(end);
      FreeEntity(route);
      FreeEntity(fit);
      FreeMade(&made);
      return st;
    }
    PPoint p{};
    GetSubrecord(fit, kKindPpoint, 1, &p);
    // The middle route is to run on the axis through the two `vec` points, so each fitting's point
    // is projected onto it. Without an axis the points serve as they are.
    feet[h] = haveAxis ? PartStructuresFootOnLine(PointFromArray(p.p), v1, v2) : PointFromArray(p.p);
    fittings[h] = fit;
    PartStructuresPrepend(&made, {end, route, fit});
  }
  Index* middle = nullptr;
  // Made as a second route of connection 4 to get its size, type and flow; its line is then
  // replaced by the one between the two feet.
  int st = CreateConnectionEntity(part, 4, 0, &middle);
  if (st == 0) st = WritePlinePoints(middle, 1, feet[1], feet[0]);
  if (st == 0) st = LinkRouteBetweenNodes(fittings[1], fittings[0], middle, 0);
  if (st != 0) {
    // The middle route enters the chain only below, so it is freed on its own.
    FreeEntity(middle);
    FreeMade(&made);
    return st;
  }
  LinkEntityChain(&made, middle);
  Point3d l2, v3, d;
  // The section direction runs from connection 2 to the third `vec` point. Without it the sections
  // are not oriented here.
  if (PartStructuresReadPoint(part, kKindLoc, 2, &l2) && PartStructuresReadPoint(part, kKindVec, 3, &v3) &&
      PartStructuresUnit(PartStructuresSub(v3, l2), &d)) {
    for (Index* route : RoutesOf(made)) {
      if (CountSubrecords(route, kKindPline) == 0) continue;
      FaceRouteSection(route, d, 3, 4);
    }
  }
  LinkEntityChain(chain, made);
  return 0;
}

// Star for elbows. The order matters: the sizes are settled first, the sections are oriented from
// them, and only then are the elbow and its junction fitted.
int ConveyanceConverter::BuildElbowStructure(Index* part, Index** chain) {
  Index* made = nullptr;
  Index* f = nullptr;
  const int st = BuildStar(
      this, part, [](int i) { return i == 2 ? 1 : 0; }, [](Index*) {}, &made, &f);
  if (st != 0) return st;
  RouteBuilder::NormaliseDuctRecords(f);
  // In a bend that changes height, the two section sizes trade roles. Routes and fitting must be
  // swapped together, or the elbow would not match its ducts.
  if (HasVerticalBend(made)) {
    for (Index* e = made; e != nullptr; e = e->next) {
      (void)SwapRouteSizes(e);  // in place over the record just read: cannot fail
      SwapBoxDuctValues(e);
    }
  }
  RouteBuilder::OrientRouteSections(made);
  RouteBuilder::FitRectangularElbow(made);
  // Gets the address of the chain and may therefore change its head, so `made` has to be read
  // again afterwards.
  if (const int st = AdjustBoxCoilJunction(f, &made); st != 0) {
    FreeMade(&made);
    return st;
  }
  LinkEntityChain(chain, made);
  return 0;
}

// Builds a fitting at connection 1, an end node at connection 2 and a route from 1 to 2, then
// makes the route's third line the one that follows the `vec` direction.
int ConveyanceConverter::BuildTwoPortStructure(Index* part, Index** chain) {
  if (ConnectionCount(part) < 2) return 1;
  Index* a = nullptr;
  Index* b = nullptr;
  Index* route = nullptr;
  int st = CreateConnectionEntity(part, 1, kSelectorFittingNode, &a);
  if (st == 0) st = CreateConnectionEntity(part, 2, kSelectorEndNode, &b);
  if (st == 0) st = CreateConnectionEntity(part, 2, 1, &route);
  // Direction 0 makes the fitting the `mkan` node, which matches the line's start at connection 1.
  if (st == 0) st = LinkRouteBetweenNodes(a, b, route, 0);
  if (st != 0) {
    FreeEntity(a);
    FreeEntity(b);
    FreeEntity(route);
    return st;
  }
  RouteBuilder::OrientRouteSection(route, nullptr);
  Point3d l1, v1, d, s3, e3, s4, e4;
  if (PartStructuresReadPoint(part, kKindLoc, 1, &l1) && PartStructuresReadPoint(part, kKindVec, 1, &v1) &&
      PartStructuresUnit(PartStructuresSub(v1, l1), &d) && ReadPlinePoints(route, 3, &s3, &e3) &&
      ReadPlinePoints(route, 4, &s4, &e4)) {
    Point3d u3, u4;
    PartStructuresUnit(PartStructuresSub(e3, s3), &u3);
    PartStructuresUnit(PartStructuresSub(e4, s4), &u4);
    if (DirectionsParallel(d, u3) == 0 && DirectionsParallel(d, u4) != 0) {
      PLine p3{}, p4{};
      GetSubrecord(route, kKindPline, 3, &p3);
      GetSubrecord(route, kKindPline, 4, &p4);
      p3.children = p4.children = nullptr;
      // The two side lines swap places, each in place over a line just
      // read and without children: nothing that can fail.
      (void)ReplaceSubrecord(route, kKindPline, 3, &p4);
      (void)ReplaceSubrecord(route, kKindPline, 4, &p3);
    }
  }
  RouteBuilder::NormaliseDuctRecords(a);
  PartStructuresPrepend(chain, {a, b, route});  // the chain: route, B, A
  return 0;
}

// Chooses the builder for a shape code. Everything is built into a local chain and joined to the
// caller's only on success, so a failure leaves the caller's chain as it was. A code not listed
// gives 1.
int ConveyanceConverter::BuildPartStructure(int shapeCode, Index* part, Index** chain) {
  if (part == nullptr || chain == nullptr) return 1;
  Index* made = nullptr;
  int st = 1;
  // Set for shapes whose joints need their sub-kinds, which are assigned once the whole structure
  // exists.
  bool jointKinds = false;
  switch (shapeCode) {
    case 0:
    case 2:
    case 3:
    case 50:
    case 55:
      st = BuildInlineStructure(shapeCode, part, &made);
      break;
    case 1:
    case 4:
    case 51:
      st = BuildRunStructure(part, &made);
      break;
    case 10:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
      st = BuildStarStructureAligned(part, &made);
      break;
    case 30:
    case 40:
      st = BuildStarStructureAligned(part, &made);
      jointKinds = true;
      break;
    case 11:
    case 12:
    case 14:
    case 15:
      st = BuildStarStructure(part, 0.0, 2, &made);
      break;
    case 17:
    case 18:
    case 26:
      st = BuildStarStructure(part, 0.0, 1, &made);
      break;
    case 27:
      st = BuildStarStructure(part, 90.0, 1, &made);
      break;
    case 31:
    case 41:
      st = BuildStarStructure(part, 0.0, 0, &made);
      jointKinds = true;
      break;
    case 35:
      // Turning by 180 degrees puts the fitting's further point on the other side of the axis than
      // case 31 does.
      st = BuildStarStructure(part, 180.0, 0, &made);
      jointKinds = true;
      break;
    case 36:
      st = BuildStarStructure(part, 0.0, 1, &made);
      jointKinds = true;
      break;
    case 13:
    case 16:
    case 19:
      st = BuildEndStructure(part, &made);
      break;
    case 32:
    case 33:
      st = BuildEndStructure(part, &made);
      jointKinds = true;
      break;
    case 60:
    case 61:
    case 64:
    case 65:
    case 67:
    case 82:
    case 93:
      st = BuildTransitionStructure(shapeCode, part, &made);
      break;
    case 62:
    case 63:
      st = BuildDirectedStructure(part, &made);
      break;
    case 66:
      st = BuildDoubleFittingStructure(part, &made);
      break;
    case 70:
    case 71:
    case 80:
    case 81:
    case 94:
      st = BuildElbowStructure(part, &made);
      break;
    case 90: {
      JktableRecord j{};
      // A fitting alone, but it must still name a partner. Nothing has been made yet, so returning
      // at once leaves nothing to free.
      if (GetSubrecord(part, kKindJktable, 1, &j) != 0 || j.CtrNo_A2 < 0) return 1;
      st = CreateConnectionEntity(part, 1, kSelectorFittingNode, &made);
      if (st == 0) RouteBuilder::NormaliseDuctRecords(made);
      break;
    }
    case 91:
    case 92:
      st = BuildTwoPortStructure(part, &made);
      break;
    default:
      return 1;
  }
  if (st != 0) {
    FreeMade(&made);
    return st;
  }
  if (jointKinds) SetJointSubKinds(made);
  LinkEntityChain(chain, made);
  return 0;
}
