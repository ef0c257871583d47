// Port records of a converted conveyance part: one `loc`, `jktable` and
// `kazu` per port of the part's work entity, written in the order and shape
// that the part structure builders of its shape code expect (main run
// first, branch last, direction points where a builder orients the part).
#include <cmath>
#include <cstdint>
#include <vector>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert/duct_records.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "geometry/kernel.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// All 64 bits set; in GrpNo_B it marks a link without a connected figure, the only thing
// IsConnected looks at.
constexpr uint64_t kPortRecordsNoElement = ~uint64_t{0};

// One port as its three records.
struct PortRecords {
  Vec3Record loc{};
  JktableRecord link{};
  KazuRecord sizes{};
};

Vec3Record PortRecordsToRecord(const FPoint& p) { return Vec3Record{{p.x, p.y, p.z}}; }

bool IsConnected(const JktableRecord& link) { return link.GrpNo_B != kPortRecordsNoElement; }

// A connection record of no point: own and paired index given, no
// connected figure, link values -1.
JktableRecord MakeLink(uint64_t element, int32_t own, int32_t paired) {
  JktableRecord link{};
  link.GrpNo_A = element;
  link.GrpNo_B = kPortRecordsNoElement;
  link.CtrNo_A1 = own;
  link.CtrNo_A2 = paired;
  link.CtrNo_B1 = -1;
  link.CtrNo_B2 = -1;
  link.Setuzoku = -1;
  return link;
}

int AddPort(Index* entity, const PortRecords& port) {
  // Size record first, then the connection and the position, as a port
  // read from the attribute is written.
  DbStatus st = AddSubrecords(entity, kKindKazu, {&port.sizes});
  // Each record is added only when the one before it went in; the first failing status is returned
  // and records already added stay on the entity.
  if (st == kDbOk) st = AddSubrecords(entity, kKindJktable, {&port.link});
  if (st == kDbOk) st = AddSubrecords(entity, kKindLoc, {&port.loc});
  return static_cast<int>(st);
}

// i counts from 1 and is used for all three kinds, so the n-th loc, jktable and kazu must describe
// the same port. Code that adds or removes one kind alone in front of a port breaks this pairing.
int ReadPort(const Index* entity, int32_t i, PortRecords* port) {
  DbStatus st = GetSubrecord(entity, kKindLoc, i, &port->loc);
  if (st == kDbOk) st = GetSubrecord(entity, kKindJktable, i, &port->link);
  if (st == kDbOk) st = GetSubrecord(entity, kKindKazu, i, &port->sizes);
  return static_cast<int>(st);
}

int ReplacePort(Index* entity, int32_t i, const PortRecords& port) {
  DbStatus st = ReplaceSubrecord(entity, kKindLoc, i, &port.loc);
  if (st == kDbOk) st = ReplaceSubrecord(entity, kKindJktable, i, &port.link);
  if (st == kDbOk) st = ReplaceSubrecord(entity, kKindKazu, i, &port.sizes);
  return static_cast<int>(st);
}

int RemovePort(Index* entity, int32_t i) {
  // One record of each kind goes, which keeps the three sequences in step; the ports behind i then
  // move up by one ordinal.
  for (const int32_t kind : {kKindLoc, kKindJktable, kKindKazu}) {
    const DbStatus st = DeleteSubrecord(entity, kind, i);
    if (st != kDbOk) return static_cast<int>(st);
  }
  return 0;
}

Point3d ToPoint(const Vec3Record& r) { return Point3d{r.v[0], r.v[1], r.v[2]}; }
Vec3Record FromPoint(const Point3d& p) { return Vec3Record{{p.x, p.y, p.z}}; }

// v turned by `degrees` about the unit axis k (right-hand rule).
Point3d RotateAbout(const Point3d& k, const Point3d& v, double degrees) {
  const double a = DegToRad(degrees);
  const double c = std::cos(a);
  const double s = std::sin(a);
  const double kv = k.x * v.x + k.y * v.y + k.z * v.z;
  // Rodrigues' formula: v cos a + (k x v) sin a + k (k . v)(1 - cos a). With k = (0,0,1), v =
  // (1,0,0) and 90 degrees, k x v is (0,1,0) and so is the result. k must have length 1, or the
  // result is scaled wrongly.
  const Point3d kxv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
  return Point3d{v.x * c + kxv.x * s + k.x * kv * (1.0 - c), v.y * c + kxv.y * s + k.y * kv * (1.0 - c),
                 v.z * c + kxv.z * s + k.z * kv * (1.0 - c)};
}

// Multi-point runs (shape codes 1, 4, 51): the two ends are ports from the
// attribute; every interior point becomes a port paired with the one
// before it, with the sizes of the first.
int BuildRunPorts(ConveyanceConverter* converter, Index* entity, const OTEntityProperty* figure,
                  const ConveyancePartAttribute& part, int k) {
  // Each link with a negative value3 takes one point off the end of the run: 5 points and one such
  // link give ends = 4, so points 0 to 3 become the run and point 4 is not used.
  int ends = static_cast<int>(part.points.size());
  for (const ConveyanceLinkEntry& entry : part.links) {
    if (entry.value3 < 0) --ends;
  }
  if (ends <= 1) return 1;
  if (const int st = converter->AddPartPort(entity, figure, 0); st != 0) return st;
  // The interior ports copy this record, so point 0 has to be added first. If AddPartPort stored
  // it as a direction point it wrote no kazu, and a failed read here ends the build.
  KazuRecord first{};
  if (const DbStatus st = GetSubrecord(entity, kKindKazu, 1, &first); st != kDbOk) return static_cast<int>(st);
  // With ends = 4 this adds points 1 and 2 with own and paired index (1, 0) and (2, 1). Neither
  // side of these links names an element.
  for (int i = 1; i <= ends - 2; ++i) {
    PortRecords port;
    port.loc = PortRecordsToRecord(part.points[static_cast<size_t>(i)]);
    port.link = MakeLink(kPortRecordsNoElement, i, i - 1);
    port.sizes = first;
    if (const int st = AddPort(entity, port); st != 0) return st;
  }
  if (const int st = converter->AddPartPort(entity, figure, ends - 1); st != 0) return st;
  if (k == 4 && !part.pairConnections.empty()) {
    // Paired pipes of this shape are sized by their second size.
    const int32_t count = CountSubrecords(entity, kKindKazu);
    // Runs after the last end has been added, so both ends and the copied interior sizes are
    // changed alike. The second size itself stays as it is.
    for (int32_t n = 1; n <= count; ++n) {
      KazuRecord sizes{};
      if (const DbStatus st = GetSubrecord(entity, kKindKazu, n, &sizes); st != kDbOk) return static_cast<int>(st);
      sizes.dat[kazu_field::kSize1] = sizes.dat[kazu_field::kSize2];
      if (const DbStatus st = ReplaceSubrecord(entity, kKindKazu, n, &sizes); st != kDbOk) return static_cast<int>(st);
    }
  }
  return 0;
}

// 15, 82 (and 14, 26): the first two ports point at each other.
int PairFirstPorts(Index* entity, int k) {
  JktableRecord first{}, second{};
  if (const DbStatus st = GetSubrecord(entity, kKindJktable, 1, &first); st != kDbOk) return static_cast<int>(st);
  if (const DbStatus st = GetSubrecord(entity, kKindJktable, 2, &second); st != kDbOk) return static_cast<int>(st);
  // Shape 82 needs at least one of the two ports connected; otherwise 1 is returned before either
  // record is changed.
  if (k == 82 && !IsConnected(first) && !IsConnected(second)) return 1;
  // Each port takes the other's own index as its partner: own indices 2 and 3 give partners 3 and
  // 2. CtrNo_A1 is not written here, so the second assignment still reads the original value.
  first.CtrNo_A2 = second.CtrNo_A1;
  second.CtrNo_A2 = first.CtrNo_A1;
  DbStatus st = ReplaceSubrecord(entity, kKindJktable, 1, &first);
  if (st == kDbOk) st = ReplaceSubrecord(entity, kKindJktable, 2, &second);
  return static_cast<int>(st);
}

// 16, 19: port 2 becomes the first direction point (the old first
// direction point moves behind it).
int FoldSecondPortIntoDirection(Index* entity) {
  JktableRecord first{};
  if (const DbStatus st = GetSubrecord(entity, kKindJktable, 1, &first); st != kDbOk) return static_cast<int>(st);
  // Port 1 must be connected; the refusal comes before any record is touched.
  if (!IsConnected(first)) return 1;
  Vec3Record loc2{};
  if (const DbStatus st = GetSubrecord(entity, kKindLoc, 2, &loc2); st != kDbOk) return static_cast<int>(st);
  SubrecordNode* vec1 = FindNthSubrecord(entity->firstSubrecord, kKindVec, 1);
  if (vec1 != nullptr) {
    // The old first direction point is duplicated behind itself and the front one is then
    // overwritten with port 2's position. Direction points A, B and position P become P, A, B.
    SubrecordNode* copy = AllocSubrecord(kKindVec, vec1->length, vec1->data);
    if (copy == nullptr) return static_cast<int>(kStAddSubrecordsNoMemory);
    InsertSubrecordAfter(entity, vec1, copy);
    if (const DbStatus st = ReplaceSubrecord(entity, kKindVec, 1, &loc2); st != kDbOk) return static_cast<int>(st);
  } else if (const DbStatus st = AddSubrecords(entity, kKindVec, {&loc2}); st != kDbOk) {
    return static_cast<int>(st);
  }
  // Port 2 goes last, once its position is kept as a direction point; a failure further up leaves
  // the port in place.
  return RemovePort(entity, 2);
}

// 24, 64: a middle port in front of the two given ones, both paired with
// it.
int InsertMiddlePort(Index* entity) {
  PortRecords first, second;
  if (ReadPort(entity, 1, &first) != 0 || ReadPort(entity, 2, &second) != 0) return 1;
  // The middle port inherits the sizes and the GrpNo_A of port 1; its position becomes the
  // midpoint, so ends at x = 0 and x = 10 put it at x = 5.
  PortRecords middle = first;
  for (int c = 0; c < 3; ++c) middle.loc.v[c] = (first.loc.v[c] + second.loc.v[c]) * 0.5;
  middle.link.GrpNo_B = kPortRecordsNoElement;
  // Own index 0 without a partner; the two ends are renumbered 1 and 2 and both name 0 as their
  // partner.
  middle.link.CtrNo_A1 = 0;
  middle.link.CtrNo_A2 = -1;
  PortRecords end1 = first;
  end1.link.CtrNo_A1 = 1;
  end1.link.CtrNo_A2 = 0;
  PortRecords end2 = second;
  end2.link.CtrNo_A1 = 2;
  end2.link.CtrNo_A2 = 0;
  std::vector<PortRecords> ports = {middle, end1, end2};
  const int32_t count = CountSubrecords(entity, kKindLoc);
  // The remaining ports are read before anything is written, because the loop below overwrites
  // their slots with ports shifted by one. Their own link indices are kept.
  for (int32_t i = 3; i <= count; ++i) {
    PortRecords port;
    if (const int st = ReadPort(entity, i, &port); st != 0) return st;
    ports.push_back(port);
  }
  for (size_t p = 0; p < ports.size(); ++p) {
    const int32_t n = static_cast<int32_t>(p) + 1;
    // Existing slots are replaced and the one extra port is appended: with 3 ports stored,
    // ordinals 1 to 3 are replaced and the fourth is added.
    const int st = n <= count ? ReplacePort(entity, n, ports[p]) : AddPort(entity, ports[p]);
    if (st != 0) return st;
  }
  return 0;
}

// 32, 33: the end port 1 gives way to two direction points: the port's
// position (33) or a point beyond port 2 (32), and the last direction
// point (33: turned about the part's axis).
int FoldFirstPortIntoDirections(Index* entity, int k) {
  JktableRecord second{};
  if (const DbStatus st = GetSubrecord(entity, kKindJktable, 2, &second); st != kDbOk) return static_cast<int>(st);
  if (!IsConnected(second)) return 1;
  const int32_t directions = CountSubrecords(entity, kKindVec);
  if (directions < 1) return 1;
  // Shape 33 accepts one or two direction points, since their number decides the sense of the turn
  // below.
  if (k == 33 && directions > 2) return 1;
  Vec3Record last{}, loc1{}, loc2{};
  if (const DbStatus st = GetSubrecord(entity, kKindVec, directions, &last); st != kDbOk) return static_cast<int>(st);
  if (const DbStatus st = GetSubrecord(entity, kKindLoc, 1, &loc1); st != kDbOk) return static_cast<int>(st);
  if (const DbStatus st = GetSubrecord(entity, kKindLoc, 2, &loc2); st != kDbOk) return static_cast<int>(st);
  const Point3d p1 = ToPoint(loc1);
  const Point3d p2 = ToPoint(loc2);
  const Point3d axis{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
  Point3d d = ToPoint(last);
  Vec3Record firstDirection{};
  if (k == 33) {
    const double len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Coinciding ends give no axis to turn about; the direction point then stays where it is and
    // the division by zero is avoided.
    if (len > 0.0) {
      const Point3d unit{axis.x / len, axis.y / len, axis.z / len};
      // The turn is taken relative to port 1. With p1 at the origin, p2 = (10,0,0) and a single
      // direction point (0,5,0), the result is (0,0,5); with two direction points the last one
      // turns the other way, to (0,0,-5).
      const Point3d turned =
          RotateAbout(unit, Point3d{d.x - p1.x, d.y - p1.y, d.z - p1.z}, directions == 1 ? 90.0 : -90.0);
      d = Point3d{p1.x + turned.x, p1.y + turned.y, p1.z + turned.z};
    }
    firstDirection = loc1;
  } else {
    // Half the port distance beyond port 2: ends at x = 0 and x = 10 give x = 15.
    firstDirection = FromPoint(Point3d{p1.x + 1.5 * axis.x, p1.y + 1.5 * axis.y, p1.z + 1.5 * axis.z});
  }
  const Vec3Record secondDirection = FromPoint(d);
  if (const DbStatus st = SetSubrecords(entity, kKindVec, {&firstDirection, &secondDirection}); st != kDbOk)
    return static_cast<int>(st);
  // Removed only after both direction points are stored; the former port 2 is port 1 from here on.
  return RemovePort(entity, 1);
}

// 91, 92: route stubs. The two direction points become the stub's two
// ports, sized by the attribute's edge lengths.
int DirectionsToStubPorts(Index* entity, const ConveyancePartAttribute& part, uint64_t element, int k) {
  Vec3Record d1{}, d2{};
  if (GetSubrecord(entity, kKindVec, 1, &d1) != kDbOk || GetSubrecord(entity, kKindVec, 2, &d2) != kDbOk) return 1;
  for (int i = 0; i < 2; ++i) {
    // Ordinal 1 is deleted twice because the second direction point moves up once the first is
    // gone. Both positions were copied to d1 and d2 beforehand.
    if (const DbStatus st = DeleteSubrecord(entity, kKindVec, 1); st != kDbOk) return static_cast<int>(st);
  }
  KazuRecord sizes{};
  for (double& v : sizes.dat) v = -1.0;
  sizes.dat[kazu_field::kSize1] = part.shapeValues[1];
  sizes.dat[kazu_field::kSize2] = part.shapeValues[2];
  if (k == 91) {
    // For 91 the first size is a third of the smaller edge: edges 6 and 9 give 2.
    sizes.dat[kazu_field::kSize1] = std::fmin(part.shapeValues[1], part.shapeValues[2]) / 3.0;
    sizes.dat[kazu_field::kSize2] = 0.0;
  }
  const Vec3Record ends[2] = {d1, d2};
  for (int i = 0; i < 2; ++i) {
    PortRecords port;
    port.loc = ends[i];
    // The two ports name each other: own and paired index are (0, 1) for the first and (1, 0) for
    // the second.
    port.link = MakeLink(element, i, 1 - i);
    port.sizes = sizes;
    if (const int st = AddPort(entity, port); st != 0) return st;
  }
  return 0;
}

}  // namespace

// Adds point n of the figure, counted from 0, unlike the port ordinals of the helpers above. An
// unreadable attribute or an n out of range returns 1 with nothing written.
int ConveyanceConverter::AddPartPort(Index* entity, const OTEntityProperty* figure, int n) {
  ConveyancePartAttribute part;
  if (figure == nullptr || !ReadConveyancePartAttribute(*figure, &part)) return 1;
  if (n < 0 || static_cast<size_t>(n) >= part.points.size()) return 1;
  double sizes[kPortSizeCount];
  for (double& v : sizes) v = -1.0;
  ConveyancePortLink link;
  ReadPortRecord(n, figure, sizes, &link);
  const Vec3Record loc = PortRecordsToRecord(part.points[static_cast<size_t>(n)]);
  // A negative own index means the point is no port: it is stored as a direction point only, so
  // port ordinals can run behind point numbers.
  if (link.own < 0) return static_cast<int>(AddSubrecords(entity, kKindVec, {&loc}));
  PortRecords port;
  port.loc = loc;
  for (int i = 0; i < kPortSizeCount; ++i) port.sizes.dat[i] = sizes[i];
  port.link.GrpNo_A = figure->elementNumber;
  port.link.GrpNo_B = link.connected;
  port.link.CtrNo_A1 = link.own;
  port.link.CtrNo_A2 = link.partner;
  port.link.CtrNo_B1 = link.values[0];
  port.link.CtrNo_B2 = link.values[1];
  port.link.Setuzoku = link.values[2];
  return AddPort(entity, port);
}

int ConveyanceConverter::BuildPartPorts(Index* entity, const OTEntityProperty* figure, int k) {
  ConveyancePartAttribute part;
  if (entity == nullptr || figure == nullptr || !ReadConveyancePartAttribute(*figure, &part)) return 1;
  // Runs are finished here and do not reach the step that keeps leftover links.
  if (k == 1 || k == 4 || k == 51) return BuildRunPorts(this, entity, figure, part, k);

  const int count = static_cast<int>(part.points.size());
  // The starting point sets the port order, which the shape steps below address by ordinal. With 4
  // points, shape 12 adds 1, 2, 3 and then 0 in the switch; shape 14 adds 2, 3 and then 1.
  int first = 0;
  if (k == 12 || k == 13 || k == 15 || k == 82) first = 1;
  if (k == 14 || k == 26) first = 2;
  // Shape 22 takes only point 0 here and point 3 in the switch, so it fails with fewer than 4
  // points.
  const int last = k == 22 ? (count > 0 ? 1 : 0) : count;
  for (int n = first; n < last; ++n) {
    if (const int st = AddPartPort(entity, figure, n); st != 0) return st;
  }
  // These part codes get point 0 added behind the others, before the shape step runs.
  if (part.partCode == "ZBNTSFV100" || part.partCode == "ZBNTSFV200" || part.partCode == "ZDRGJD0100") {
    if (const int st = AddPartPort(entity, figure, 0); st != 0) return st;
  }

  int st = 0;
  switch (k) {
    case 12:
      st = AddPartPort(entity, figure, 0);
      break;
    case 14:
    case 26:
      st = AddPartPort(entity, figure, 1);
      if (st == 0) st = PairFirstPorts(entity, k);
      break;
    case 15:
    case 82:
      st = PairFirstPorts(entity, k);
      break;
    case 16:
    case 19:
      st = FoldSecondPortIntoDirection(entity);
      break;
    case 20:
    case 40:
    case 41:
      st = SwapConnectionRecords(entity, 2, 3);
      break;
    case 22:
      st = AddPartPort(entity, figure, 3);
      break;
    case 23:
      st = RemovePort(entity, 3);
      break;
    case 24:
    case 64:
      st = InsertMiddlePort(entity);
      break;
    case 25: {
      JktableRecord second{};
      Vec3Record loc2{};
      // Port 1 is moved onto port 2's position when port 2 is connected; its link and sizes stay,
      // and port 2 is not changed.
      st = static_cast<int>(GetSubrecord(entity, kKindJktable, 2, &second));
      if (st == 0 && !IsConnected(second)) st = 1;
      if (st == 0) st = static_cast<int>(GetSubrecord(entity, kKindLoc, 2, &loc2));
      if (st == 0) st = static_cast<int>(ReplaceSubrecord(entity, kKindLoc, 1, &loc2));
      break;
    }
    case 32:
    case 33:
      st = FoldFirstPortIntoDirections(entity, k);
      break;
    case 91:
    case 92:
      st = DirectionsToStubPorts(entity, part, figure->elementNumber, k);
      break;
    case 93:
      // The loop above has already added this last point, so it is added a second time at the end.
      st = count > 0 ? AddPartPort(entity, figure, count - 1) : 1;
      break;
    default:
      break;
  }
  if (st != 0) return st;

  // Links of the figure that belong to no point are kept as connection
  // records of their own, behind the ports.
  for (const ConveyanceLinkEntry& entry : part.links) {
    // With 3 points, connections 0 to 2 belong to a point and are skipped, while -1 or 3 gets a
    // record of its own.
    if (entry.connection >= 0 && entry.connection < count) continue;
    // These records have no loc or kazu beside them, so they must come after the last port;
    // further forward they would shift the jktable ordinals against the other two kinds.
    JktableRecord link = MakeLink(figure->elementNumber, -1, -1);
    link.GrpNo_B = entry.element;
    link.CtrNo_B1 = entry.value3;
    link.CtrNo_B2 = entry.value4;
    link.Setuzoku = entry.value6;
    if (const DbStatus add = AddSubrecords(entity, kKindJktable, {&link}); add != kDbOk) return static_cast<int>(add);
  }
  return 0;
}
