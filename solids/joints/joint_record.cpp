#include "solids/joints/joint_record.h"

#include <cstring>
#include <utility>

#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/material_classes.h"
#include "parts/part_frames.h"
#include "parts/table_files.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

constexpr double kPointTolerance = 0.1;
constexpr double kShortestViewLine = 0.1;
constexpr int kFlexibleClass = 0x6004;
constexpr int kAllViews = 0x3f;
constexpr int32_t kConnectionJointNumber = -4;
constexpr int32_t kReversedJointFlag = 1;
// Header byte of a probe point the joint makes up for itself.
constexpr uint8_t kMadeUpPointMark = 255;

// Branch kinds with a special port layout.
constexpr int32_t kBranchEndOnly = 1;      // only a main route
constexpr int32_t kBranchStraight = 4;     // main route and one straight on
constexpr int32_t kBranchEndFurther = 11;  // only one further route
constexpr int32_t kBranchCornerA = 2;
constexpr int32_t kBranchCornerB = 3;

int ToStatus(DbStatus st) { return static_cast<int>(st); }

void FromPoint(const Point3d& p, double v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

void SwapEnds(JointPort* port) {
  for (int k = 0; k < 3; ++k) std::swap(port->end1[k], port->end2[k]);
}

bool Filled(const JointPort& port) { return port.routeId != 0; }

// Turns the port so that its joint end (end1 for the main port, end2 for
// the others) is the end nearer to the joint; ties leave it as drawn.
void OrientPort(const Point3d& location, bool mainPort, JointPort* port) {
  const Point3d joint = PointFromArray(mainPort ? port->end1 : port->end2);
  const Point3d far = PointFromArray(mainPort ? port->end2 : port->end1);
  Point3d nearer{};
  PickNearerEndStrict(joint, far, location, &nearer);
  if (GetDistance3D(nearer, joint) > kPointTolerance) {
    SwapEnds(port);
    port->reversed = 1;
  }
}

// The route `id` from the chain, else a copy fetched from the store, which
// joins the chain when it has sizes. A route without sizes gives
// `noSizesInChain` or `noSizesFetched` (a fetched copy is freed again).
int FindOrFetchRoute(EntityId id, Index** routes, int noSizesInChain, int noSizesFetched, Index** route, bool* owned) {
  *route = nullptr;
  *owned = false;
  if (routes != nullptr && id != 0) {
    if (Index* found = FindEntityInChain(*routes, id)) {
      if (CountSubrecords(found, kKindKsizehi) <= 0) return noSizesInChain;
      *route = found;
      return 0;
    }
  }
  Index* fetched = nullptr;
  if (const DbStatus st = GetEntityOfKind(id, kClassRoute, &fetched); st != kDbOk) return ToStatus(st);
  if (CountSubrecords(fetched, kKindKsizehi) <= 0) {
    FreeEntity(fetched);
    return noSizesFetched;
  }
  if (routes != nullptr) {
    LinkEntityChain(routes, fetched);
  } else {
    *owned = true;  // nowhere to keep it: read and free
  }
  *route = fetched;
  return 0;
}

// One linked route read into a port block.
int ReadLinkedRoute(EntityId id, Index** routes, int noSizesInChain, int noSizesFetched, JointPort* port) {
  Index* route = nullptr;
  bool owned = false;
  if (const int st = FindOrFetchRoute(id, routes, noSizesInChain, noSizesFetched, &route, &owned); st != 0) return st;
  const int st = ReadRoutePort(route, port);
  if (owned) FreeEntity(route);
  return st;
}

// -1, 0 or 1 per axis of a unit direction (0.1 of slack).
void Classify(const Point3d& d, int out[3]) {
  out[0] = CompareWithGivenTolerance(d.x, 0.0, kPointTolerance);
  out[1] = CompareWithGivenTolerance(d.y, 0.0, kPointTolerance);
  out[2] = CompareWithGivenTolerance(d.z, 0.0, kPointTolerance);
}

// The view bit a route direction along an axis belongs to; 0 for any
// other direction, straight down included.
int ViewBitOf(const Point3d& unit) {
  int c[3];
  Classify(unit, c);
  struct Axis {
    int x, y, z, bit;
  };
  static constexpr Axis kAxes[] = {
      {0, 0, 1, 2}, {0, -1, 0, 4}, {0, 1, 0, 8}, {1, 0, 0, 16}, {-1, 0, 0, 32},
  };
  for (const Axis& a : kAxes) {
    if (c[0] == a.x && c[1] == a.y && c[2] == a.z) return a.bit;
  }
  return 0;
}

// The unit direction from `from` to `to`; the status of a zero length.
int UnitDirection(const double from[3], const double to[3], Point3d* out) {
  const Point3d v{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  return NormalizeVector(v, out);
}

int CountLinks(const Index* entity) { return CountSubrecords(entity, kKindMkan) + CountSubrecords(entity, kKindEkan); }

// The node `id` in the chain that holds `joint` (searched from its head),
// else the stored one.
int FindNode(const Index* joint, EntityId id, Index** node) {
  const Index* head = joint;
  while (head->prev != nullptr) head = head->prev;
  Index* found = id != 0 ? FindEntityInChain(const_cast<Index*>(head), id) : nullptr;
  if (found != nullptr) {
    *node = found;
    return 0;
  }
  return ToStatus(FindEntityByNumber(id, node));
}

void SwapPorts(JointWorkRecord* record, int a, int b, bool swapEnds) {
  std::swap(record->ports[a], record->ports[b]);
  if (swapEnds) {
    SwapEnds(&record->ports[a]);
    SwapEnds(&record->ports[b]);
  }
}

template <size_t N, size_t M>
void CopyText(char (&to)[N], const char (&from)[M]) {
  std::memset(to, 0, N);
  const size_t limit = (N < M ? N : M) - 1;
  std::memcpy(to, from, strnlen(from, limit));
}

}  // namespace

int PruneJointPartLinks(Index* joint) {
  MkanRecord main{};
  const bool hasMain = GetSubrecord(joint, kKindMkan, 1, &main) == kDbOk;
  const int32_t further = CountSubrecords(joint, kKindEkan);
  auto linked = [&](EntityId id) {
    if (hasMain && id == main.kanidx) return true;
    for (int32_t n = 1; n <= further; ++n) {
      EkanRecord link{};
      if (GetSubrecord(joint, kKindEkan, n, &link) == kDbOk && link.kanidx == id) return true;
    }
    return false;
  };
  int32_t n = 1;
  BuzaiindexRecord part{};
  while (GetSubrecord(joint, kKindBuzaiindex, n, &part) == kDbOk) {
    if (linked(part.indexno)) {
      ++n;
    } else if (DeleteSubrecord(joint, kKindBuzaiindex, n) != kDbOk) {
      break;
    }
  }
  return 0;
}

int ReadJointSubrecords(const Index* joint, JointWorkRecord* record) {
  JktypeRecord jk{};
  if (GetSubrecord(joint, kKindJktype, 1, &jk) != kDbOk) return kJointNoJktype;
  std::memcpy(record->jointType, jk.dat, sizeof record->jointType);
  const int32_t partNumber = jk.dat[jktype_field::kPartCode];
  if ((CheckMaterial(partNumber, 0) & kMaterialClassRectDuct) != 0) return kJointRectangularPart;
  JointRecord stored{};
  if (GetSubrecord(joint, kKindJoint, 1, &stored) != kDbOk) {
    record->jointPartNumber = partNumber;
    return 0;
  }
  record->jointNumber = stored.type;
  record->jointPartNumber = stored.sno;
  record->jointRouteId = stored.kanidx;
  record->branchKind = stored.bnktype & 0xff;
  record->jointFlags = stored.bnktype >> 8;
  CopyText(record->fileWord, stored.jtype);
  CopyText(record->sizeName, stored.name);
  record->bendRadius = stored.r;
  record->figureEntityId = stored.bziidx;
  // A row of another part's table does not apply to this part.
  if (stored.sno != partNumber) {
    std::memset(record->fileWord, 0, sizeof record->fileWord);
    record->jointPartNumber = partNumber;
  }
  return 0;
}

int ReadRoutePort(const Index* route, JointPort* port) {
  std::memset(port, 0, sizeof *port);
  auto fail = [port](DbStatus st) {
    std::memset(port, 0, sizeof *port);
    return ToStatus(st);
  };
  JktypeRecord jk{};
  KsizehiRecord size{};
  KtypeRecord ktype{};
  if (const DbStatus st = GetEntityId(route, &port->routeId); st != kDbOk) return fail(st);
  if (const DbStatus st = GetSubrecord(route, kKindJktype, 1, &jk); st != kDbOk) return fail(st);
  if (const DbStatus st = GetSubrecord(route, kKindKsizehi, 1, &size); st != kDbOk) return fail(st);
  // A double-line round duct meets the joint with its second line.
  const bool roundDoubleLine = (CheckMaterial(jk.dat[jktype_field::kMaterial], 3) & kMaterialClassRoundDuct) != 0 &&
                               jk.dat[jktype_field::kSingleLineCode] != 1;
  PLine line{};
  if (const DbStatus st = GetSubrecord(route, kKindPline, roundDoubleLine ? 2 : 1, &line); st != kDbOk) return fail(st);
  if (const DbStatus st = GetSubrecord(route, kKindKtype, 1, &ktype); st != kDbOk) return fail(st);
  std::memcpy(port->routeType, jk.dat, sizeof port->routeType);
  port->size1 = size.ksize[0];
  port->size2 = size.ksize[1];
  port->size3 = size.khi[0];
  port->size4 = size.khi[1];
  port->lineSize1 = size.ksize[0];
  port->lineSize2 = size.ksize[1];
  std::memcpy(port->end1, line.s, sizeof port->end1);
  std::memcpy(port->end2, line.e, sizeof port->end2);
  static_assert(sizeof port->routeKtype == sizeof ktype.dat);
  std::memcpy(port->routeKtype, ktype.dat, sizeof port->routeKtype);
  return 0;
}

int CollectJointPorts(Index* joint, Index** routes, JointWorkRecord* record) {
  PPoint at{};
  if (const DbStatus st = GetSubrecord(joint, kKindPpoint, 1, &at); st != kDbOk) return ToStatus(st);
  const Point3d location = PointFromArray(at.p);
  JointPort* ports = record->ports;

  const int32_t further = CountSubrecords(joint, kKindEkan);
  MkanRecord link{};
  bool hasMain = false;
  int32_t firstFurther = 1;
  if (GetSubrecord(joint, kKindMkan, 1, &link) == kDbOk) {
    hasMain = true;
  } else if (further >= 2) {
    // Without a main route the first further route takes its place.
    if (const DbStatus st = GetSubrecord(joint, kKindEkan, 1, &link); st != kDbOk) return ToStatus(st);
    hasMain = true;
    firstFurther = 2;
  }
  if (hasMain) {
    if (const int st = ReadLinkedRoute(link.kanidx, routes, kJointMainChainNoSize, kJointMainFetchedNoSize, &ports[0]);
        st != 0)
      return st;
    OrientPort(location, true, &ports[0]);
  }

  for (int32_t n = firstFurther; n <= further; ++n) {
    EkanRecord next{};
    if (const DbStatus st = GetSubrecord(joint, kKindEkan, n, &next); st != kDbOk) return ToStatus(st);
    JointPort scratch{};
    if (const int st =
            ReadLinkedRoute(next.kanidx, routes, kJointFurtherChainNoSize, kJointFurtherFetchedNoSize, &scratch);
        st != 0)
      return st;
    OrientPort(location, false, &scratch);
    if (!hasMain) {
      if (Filled(ports[2])) return kJointNoMainTooMany;
      ports[2] = scratch;
    } else if (IsParallel(ports[0].end1, ports[0].end2, scratch.end1, scratch.end2)) {
      if (Filled(ports[1])) return kJointSecondParallel;
      ports[1] = scratch;
    } else if (!Filled(ports[2])) {
      ports[2] = scratch;
    } else if (!Filled(ports[3])) {
      ports[3] = scratch;
    } else {
      return kJointTooManyBranches;
    }
  }

  const bool straightOn = Filled(ports[1]);
  const bool branches = Filled(ports[2]) || Filled(ports[3]);
  if (straightOn && !branches) {
    // A straight joint: the run continues in the "other end" port.
    ports[2] = ports[1];
    std::memset(&ports[1], 0, sizeof ports[1]);
  } else if (straightOn && !IsKanzai_Haikan_Reibaikan(ports[0].routeType[jktype_field::kMaterial], 0)) {
    double larger = 0.0;
    GetDefineSymbol("SEdanochionoff", &larger);
    if (larger == 0.0) {
      ports[1].size1 = ports[0].size1;
    } else if (ports[1].size1 > ports[0].size1) {
      // The larger of the run becomes the main route.
      SwapPorts(record, 0, 1, true);
    }
  }
  if (Filled(ports[2]) && Filled(ports[3]) && ports[3].size1 > ports[2].size1) SwapPorts(record, 2, 3, false);

  int filled = 0;
  bool allFlexible = true;
  for (const JointPort& port : record->ports) {
    if (!Filled(port)) continue;
    ++filled;
    allFlexible = allFlexible && (CheckMaterial(port.routeType[jktype_field::kMaterial], 3) & kFlexibleClass) != 0;
  }
  if (filled >= 2 && allFlexible) return kJointAllFlexible;
  return 0;
}

int PrepareJointPortGeometry(Index* joint, JointWorkRecord* record) {
  JointPort* ports = record->ports;
  KsizehiRecord own{};
  const bool hasOwnSizes = GetSubrecord(joint, kKindKsizehi, 1, &own) == kDbOk;
  const double k0 = hasOwnSizes ? own.ksize[0] : 0.0;
  const double k1 = hasOwnSizes ? own.ksize[1] : 0.0;
  const int32_t kind = record->branchKind;

  // A port beyond `from` (continuing it straight on) for a joint that has
  // only one route.
  auto continueBeyond = [](const JointPort& from, const double atJoint[3], const double inner[3], JointPort* to) {
    to->size1 = from.size1;
    for (int k = 0; k < 3; ++k) {
      to->end1[k] = atJoint[k];
      to->end2[k] = atJoint[k] + (atJoint[k] - inner[k]);
    }
  };
  switch (kind) {
    case kBranchEndFurther:
      continueBeyond(ports[2], ports[2].end2, ports[2].end1, &ports[0]);
      ports[1].size1 = k0 != 0.0 ? k0 : ports[2].size1;
      if (k1 != 0.0) ports[0].size1 = k1;
      std::memcpy(ports[0].routeType, ports[2].routeType, sizeof ports[0].routeType);
      std::memcpy(ports[1].routeType, ports[2].routeType, sizeof ports[1].routeType);
      break;
    case kBranchEndOnly:
      continueBeyond(ports[0], ports[0].end2, ports[0].end1, &ports[2]);
      ports[1].size1 = k0 != 0.0 ? k0 : ports[0].size1;
      if (k1 != 0.0) ports[2].size1 = k1;
      std::memcpy(ports[1].routeType, ports[0].routeType, sizeof ports[1].routeType);
      std::memcpy(ports[2].routeType, ports[0].routeType, sizeof ports[2].routeType);
      break;
    case kBranchStraight:
      ports[1].size1 = k1 != 0.0 ? k1 : ports[2].size1;
      std::memcpy(ports[1].routeType, ports[2].routeType, sizeof ports[1].routeType);
      break;
    case kBranchCornerA:
    case kBranchCornerB:
      ports[1].size1 = k0 != 0.0 ? k0 : ports[0].size1;
      std::memcpy(ports[1].routeType, ports[0].routeType, sizeof ports[1].routeType);
      break;
    default:
      break;
  }

  if (kind == kBranchEndOnly || kind == kBranchStraight || kind == kBranchEndFurther) {
    // Port 1 runs from the probe point (which tells how the figure is
    // rolled about its axis) to the joint.
    PPoint at{};
    if (const DbStatus st = GetSubrecord(joint, kKindPpoint, 1, &at); st != kDbOk) return ToStatus(st);
    PPoint probe{};
    if (GetSubrecord(joint, kKindPpoint, 2, &probe) != kDbOk) {
      probe = PPoint{};
      probe.atr = kMadeUpPointMark;
      double twist = 0.0;
      GetDefineSymbol("SEedakakudo", &twist);
      Point3d point{};
      if (const int st = GetRotatedProbePoint(PointFromArray(at.p), PointFromArray(ports[0].end1),
                                              PointFromArray(ports[0].end2), twist, UnitMatrix, UnitMatrix, &point);
          st != 0)
        return st;
      FromPoint(point, probe.p);
      if (const DbStatus st = AddSubrecords(joint, kKindPpoint, {&probe}); st != kDbOk) return ToStatus(st);
    }
    std::memcpy(ports[1].end1, probe.p, sizeof ports[1].end1);
    std::memcpy(ports[1].end2, at.p, sizeof ports[1].end2);
  } else {
    // Only joints of one run keep their own sizes and probe point.
    if (const DbStatus st = DeleteSubrecordsOfKind(joint, kKindKsizehi); st != kDbOk) return ToStatus(st);
    while (CountSubrecords(joint, kKindPpoint) > 1) {
      if (const DbStatus st = DeleteSubrecord(joint, kKindPpoint, 2); st != kDbOk) return ToStatus(st);
    }
  }

  if ((record->jointFlags & kReversedJointFlag) != 0) {
    switch (kind) {
      case 1:
      case 2:
      case 3:
      case 4:
      case 11:
      case 12:
      case 16:
      case 17:
      case 18:
      case 19:
        SwapPorts(record, 0, 2, true);
        break;
      case 6:
      case 8:
        SwapPorts(record, 0, 1, true);
        break;
      case 9:
        SwapPorts(record, 2, 3, false);
        break;
      default:
        break;
    }
  }
  return 0;
}

int ComputeJointOpenSides(const Index* joint, Index* routes, JointWorkRecord* record) {
  const bool endRule = CountLinks(joint) == 1 && record->symbolNumber == -1;
  int mask = kAllViews;
  for (int p = 0; p < 4; ++p) {
    const JointPort& port = record->ports[p];
    if (!Filled(port)) continue;
    const Index* route = FindEntityInChain(routes, port.routeId);
    if (route == nullptr) continue;
    PLine line{};
    if (const DbStatus st = GetSubrecord(route, kKindPline, 1, &line); st != kDbOk) return ToStatus(st);
    // Away from the joint for a route that ends there, along it for the
    // main route; an end joint looks the other way.
    const bool alongLine = (p == 0) != endRule;
    Point3d d{};
    if (const int st = alongLine ? UnitDirection(line.s, line.e, &d) : UnitDirection(line.e, line.s, &d); st != 0)
      return st;
    mask &= ~ViewBitOf(d);
  }
  if (endRule) mask ^= kAllViews;

  // A route whose far end is open shows that end in its view.
  for (int p = 0; p < 4; ++p) {
    const JointPort& port = record->ports[p];
    if (!Filled(port)) continue;
    const Index* route = FindEntityInChain(routes, port.routeId);
    if (route == nullptr) continue;
    BidxRecord bidx{};
    if (const DbStatus st = GetSubrecord(route, kKindBidx, 1, &bidx); st != kDbOk) return ToStatus(st);
    const EntityId nodeId = p == 0 ? bidx.ino[3] : bidx.ino[2];
    Index* node = nullptr;
    if (const int st = FindNode(joint, nodeId, &node); st != 0) return st;
    if (CountLinks(node) != 1 || CountSubrecords(node, kKindJoint) > 0) continue;
    PLine line{};
    if (const DbStatus st = GetSubrecord(route, kKindPline, 1, &line); st != kDbOk) return ToStatus(st);
    const bool viaFurther = CountSubrecords(node, kKindEkan) == 1;
    Point3d d{};
    if (const int st = viaFurther ? UnitDirection(line.s, line.e, &d) : UnitDirection(line.e, line.s, &d); st != 0)
      return st;
    mask |= ViewBitOf(d);
  }
  record->extraFigureMask = mask;
  return 0;
}

int ComputeJointAxisRotation(int view, const JointPort ports[4], Matrix4d* matrix) {
  MatrixZero(matrix);
  if (view == 0) return -1;
  Matrix4d base{};
  if (const int st = PartRotationMatrixAlt(view, &base); st != 0) return st;
  // The plane the view looks at: plan for view 1, the xz plane for the
  // front and back views, the yz plane for the side views.
  const int plane = view == 1 ? 2 : (view <= 3 ? 1 : 0);
  int status = 0;
  for (int p : {0, 2}) {
    const JointPort& port = ports[p];
    if (!Filled(port)) continue;
    const Point3d end1 = PointFromArray(port.end1);
    const Point3d end2 = PointFromArray(port.end2);
    double length = 0.0;
    if (const int st = PartEndDistance(end1, end2, plane, &length); st != 0) {
      status = st;
      continue;
    }
    if (length <= kShortestViewLine) {
      status = -1;
      continue;
    }
    // From the joint end outwards.
    double degrees = 0.0;
    const int st = p == 0 ? GetPlaneAngle(end2, end1, plane, &degrees) : GetPlaneAngle(end1, end2, plane, &degrees);
    if (st != 0) {
      status = st;
      continue;
    }
    const double angle = degrees * kPi / 180.0;
    Matrix4d turn{};
    if (plane == 0) {
      MatrixRotateX(angle, &turn);
    } else if (plane == 1) {
      MatrixRotateY(angle, &turn);
    } else {
      MatrixRotateZ(angle, &turn);
    }
    MatrixMultiply(turn, base, matrix);
    status = 0;
  }
  return status;
}

int StoreJointSubrecords(Index* joint, const JointWorkRecord& record) {
  JointRecord stored{};
  if (GetSubrecord(joint, kKindJoint, 1, &stored) != kDbOk) stored = JointRecord{};
  stored.type = record.jointNumber;
  stored.sno = record.jointPartNumber;
  stored.kanidx = record.jointRouteId;
  stored.bnktype = static_cast<int32_t>(static_cast<uint32_t>(record.jointFlags) << 8) + record.branchKind;
  CopyText(stored.jtype, record.fileWord);
  CopyText(stored.name, record.sizeName);
  stored.r = record.bendRadius;
  stored.bziidx = record.figureEntityId;
  const bool connection = record.jointNumber == kConnectionJointNumber;
  const DbStatus written =
      connection ? AddSubrecords(joint, kKindJoint, {&stored}) : SetSubrecords(joint, kKindJoint, {&stored});
  if (written != kDbOk) return ToStatus(written);

  // The port lines built for each route go into the route's link.
  auto takeLines = [&record](MkanRecord* link) {
    for (const JointPort& port : record.ports) {
      if (Filled(port) && port.routeId == link->kanidx) {
        std::memcpy(link->shinidx, port.lineIds, sizeof link->shinidx);
        return true;
      }
    }
    return false;
  };
  MkanRecord link{};
  if (GetSubrecord(joint, kKindMkan, 1, &link) == kDbOk && takeLines(&link)) {
    // The subrecord was just read: only a lack of memory fails the write,
    // and the old lines then stay.
    (void)ReplaceSubrecord(joint, kKindMkan, 1, &link);
  }
  const int32_t further = CountSubrecords(joint, kKindEkan);
  for (int32_t n = 1; n <= further; ++n) {
    EkanRecord next{};
    if (GetSubrecord(joint, kKindEkan, n, &next) == kDbOk && takeLines(&next)) {
      (void)ReplaceSubrecord(joint, kKindEkan, n, &next);  // as above
    }
  }

  if (!connection) {
    KsizehiRecord own{};
    if (GetSubrecord(joint, kKindKsizehi, 1, &own) == kDbOk) {
      if (own.ksize[0] != 0.0) own.ksize[0] = record.ports[1].lineSize1;
      if (own.ksize[1] != 0.0) {
        own.ksize[1] = record.ports[record.branchKind == kBranchEndFurther ? 0 : 2].lineSize1;
      }
      (void)ReplaceSubrecord(joint, kKindKsizehi, 1, &own);  // as above: the old sizes stay
    }
  }
  return ToStatus(written);
}
