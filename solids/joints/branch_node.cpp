/*
 * Converts the two ends of a branch route: where a node's port line and the route do not relate, a
 * connection joint goes between them, and the route is then split at material lengths.
 * ConvertBranchNode drives this, loading both nodes, looking up their port lines and checking the
 * geometry before anything is inserted. Each end then goes through the same path: a joint is
 * chosen from the node's stored links or the uacheck table, described in a JointWorkRecord, built
 * as a figure at the node, and moved along the route. The node chain and the part chain are shared
 * by all steps, so port lines are looked up again after the insertion.
 */
#include "solids/joints/branch_node.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "entitygeom/offset_rotate.h"
#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "parts/field_accessors.h"
#include "parts/geometry_helpers.h"
#include "parts/material_classes.h"
#include "parts/table_files.h"
#include "solids/common/builder_helpers.h"
#include "solids/joints/joint_record.h"
#include "solids/joints/joint_tables.h"
#include "solids/joints/pipe_joint.h"
#include "solids/routes/route_cuts.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/entity_edits.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

constexpr int32_t kClassPoint = 50;
// Indexes into the ino array of the route's bidx subrecord.
constexpr int kBidxStartNode = 2;
constexpr int kBidxEndNode = 3;
// Points closer than this count as the same point, both when a line is tested for length and when
// the route's end at the node is picked.
constexpr double kPointTolerance = 0.1;
constexpr double kRightAngle = 90.0;
constexpr double kNoStraightLeft = 0.001;
constexpr int32_t kConnectionJointNumber = -4;
constexpr int32_t kConnectionBranchKind = 4;
// A made-up port reaches this far beyond the node along the route.
constexpr double kMadeUpPortLength = 500.0;
// The kind word's bit of a joint whose ends keep their exact sizes.
constexpr int32_t kJointKindExactBit = 0x800;
// Bits of jointFlags, combined with or: a reversed joint starts as 1 | 2 = 3 and becomes 7 when
// the node's own joint carries kJointKindExactBit.
constexpr int32_t kFlagReversed = 1;
constexpr int32_t kFlagExactSizes = 2;
constexpr int32_t kFlagNodeExact = 4;
// The draw code the figure of a connection joint takes from the route.
constexpr int32_t kRouteDrawCode = 4;

int ToStatus(DbStatus st) { return static_cast<int>(st); }

// A text too long for the field is cut, and the field still ends in a zero byte.
void SetWord(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }

// Copies instead of casting, so the byte field needs no int32 alignment; the 80 bytes are exactly
// 20 values.
void KtypeOf(const uint8_t bytes[80], int32_t values[20]) { std::memcpy(values, bytes, 20 * sizeof(int32_t)); }

// The line entity of the first port id the node holds for the route: in
// the part chain, else the stored one. 0 with *line null when the node has
// no such id; -1 when no link of the node names the route.
int FindEndPortLine(const Index* node, const Index* route, Index* parts, Index** line) {
  *line = nullptr;
  // One id for each figure view; only the first view's line is used here.
  uint64_t ids[kFigureViewCount];
  if (const int st = FindPortEntityIds(node, route, ids); st != 0) return st;
  if (ids[0] == 0) return 0;
  *line = FindEntityInChain(parts, ids[0]);
  // A line found in neither place is not an error: the result is 0 with a null line, which
  // CheckBranchNodeGeometry skips and InsertJointAtEnd refuses.
  if (*line == nullptr && FindEntityByNumber(ids[0], line) != kDbOk) *line = nullptr;
  return 0;
}

// The node of `id` from the node chain, else fetched from the store and put
// into the chain.
int FindNode(EntityId id, Index** nodes, Index** node) {
  *node = FindEntityInChain(*nodes, id);
  // Searching the chain first means that later steps work on the copy already loaded, with the
  // edits made to it, instead of on a second one from the store.
  if (*node != nullptr) return 0;
  if (const DbStatus st = GetEntityOfKind(id, kClassBranch, node); st != kDbOk) {
    *node = nullptr;
    return ToStatus(st);
  }
  LinkEntityChain(nodes, *node);
  return 0;
}

// On failure *length is left untouched and the status of the read is returned.
int LineLength(const Index* entity, double* length) {
  PLine line{};
  if (const DbStatus st = GetSubrecord(entity, kKindPline, 1, &line); st != kDbOk) return ToStatus(st);
  *length = GetDistance3D(PointFromArray(line.s), PointFromArray(line.e));
  return 0;
}

int NodeLocation(const Index* node, Point3d* location) {
  PPoint point{};
  if (const DbStatus st = GetSubrecord(node, kKindPpoint, 1, &point); st != kDbOk) return ToStatus(st);
  *location = PointFromArray(point.p);
  return 0;
}

// Subrecord numbers start at 1. A joint that cannot be read is passed over and does not count as a
// match.
bool NodeHasJointFor(const Index* node, EntityId routeId) {
  const int32_t count = CountSubrecords(node, kKindJoint);
  for (int32_t n = 1; n <= count; ++n) {
    JointRecord joint{};
    if (GetSubrecord(node, kKindJoint, n, &joint) == kDbOk && joint.kanidx == routeId) return true;
  }
  return false;
}

// One end of InsertConnectionJoints. 0 when the joint was inserted, else
// the reason the end was left (the figure then freed).
struct JointEnd {
  Index* node;
  // May be null when the node has no port line for the route; the end is then left without a
  // joint.
  Index* portLine;
  Point3d location;  // the node's
  Point3d other;     // the other node's location
};

// Until StoreJointSubrecords has succeeded the figure belongs to this function, so each failure
// after the build goes through `fail`, which frees it. Only then is it linked into the part chain,
// which holds it from there on.
int InsertJointAtEnd(Index* route, EntityId routeId, const int32_t ktype[20], const JointEnd& end, Index** parts) {
  JointWorkRecord record;
  std::memset(&record, 0, sizeof record);
  (void)PruneJointPartLinks(end.node);  // always 0
  if (end.portLine == nullptr) return -1;
  JsizeRecord portSize{};
  if (const DbStatus st = GetSubrecord(end.portLine, kKindJsize, 1, &portSize); st != kDbOk) return ToStatus(st);
  // The distance the figure has to move: the length of the existing port line now, with the length
  // of the figure's own port line added further down.
  double len = 0.0;
  if (const int st = LineLength(end.portLine, &len); st != 0) return st;

  ConnectionJointChoice choice;
  if (SelectConnectionJoint(end.node, routeId, ktype, end.portLine, &choice) == 0) return -1;
  if (const int st = BuildConnectionJointRecord(route, end.node, end.portLine, &record); st != 0) return st;

  // E is the port on the side of the existing port line, D the one on the
  // route's side.
  int e = 0;
  int d = 2;
  if (choice.direction == -1) {
    record.jointFlags = kFlagReversed | kFlagExactSizes;
    e = 2;
    d = 0;
  } else {
    record.jointFlags = kFlagExactSizes;
  }
  if (const int st = PrepareJointPortGeometry(end.node, &record); st != 0) return st;
  // Both words are set after BuildConnectionJointRecord, which clears the whole record and enters
  // the node's own part code. A choice without a part number keeps that code.
  if (choice.partNumber != 0) record.jointPartNumber = choice.partNumber;
  SetWord(record.fileWord, sizeof record.fileWord, choice.fileWord.c_str());
  if (const int st = ReadJointSizes(&record); st != 0) return st;
  // Only the node's first joint is asked for the exact bit. A node without one fails here, before
  // a figure exists that would have to be freed.
  JointRecord nodeJoint{};
  if (const DbStatus st = GetSubrecord(end.node, kKindJoint, 1, &nodeJoint); st != kDbOk) return ToStatus(st);
  if ((nodeJoint.bnktype & kJointKindExactBit) != 0) record.jointFlags |= kFlagNodeExact;

  Index* figure = nullptr;
  if (const int st = BuildJointFigure(end.node, &record, &figure); st != 0) {
    FreeEntityChain(figure);
    return st;
  }
  auto fail = [&figure](int status) {
    FreeEntityChain(figure);
    return status;
  };
  if (const int32_t code = GetSubrec11Field0Second(route); code > 0) {
    for (Index* e2 = figure; e2 != nullptr; e2 = e2->next) SetEntityDrawCodes(e2, kRouteDrawCode, code);
  }

  // The figure's port line towards the existing one adds its length and
  // its straight value; the one towards the route takes the sum.
  Index* a = FindEntityInChain(figure, record.ports[e].lineIds[0]);
  if (a == nullptr) return fail(-1);
  JsizeRecord aSize{};
  if (const DbStatus st = GetSubrecord(a, kKindJsize, 1, &aSize); st != kDbOk) return fail(ToStatus(st));
  double aLength = 0.0;
  if (const int st = LineLength(a, &aLength); st != 0) return fail(st);
  // With an existing port line of 60 and a figure port line of 40, the figure moves by 100. With
  // jlong values of 10 and 5 there, and 20 on the line towards the route, that last line ends up
  // with 35.
  len += aLength;
  const double straight = portSize.jlong + aSize.jlong;
  Index* b = FindEntityInChain(figure, record.ports[d].lineIds[0]);
  if (b == nullptr) return fail(-1);
  JsizeRecord bSize{};
  if (const DbStatus st = GetSubrecord(b, kKindJsize, 1, &bSize); st != kDbOk) return fail(ToStatus(st));
  bSize.jlong += straight;
  if (const DbStatus st = ReplaceSubrecord(b, kKindJsize, 1, &bSize); st != kDbOk) return fail(ToStatus(st));

  // The figure was built at the node; it moves along the route past the
  // existing port line and its own.
  Point3d unit{};
  // The direction runs from this node to the other one, so the offset leads into the route and not
  // away from it. Two nodes at one place give no direction, and the end is left.
  if (GetUnitVector(end.other, end.location, &unit) != 0) return fail(-1);
  Point3d offset{};
  ScaleVector(unit, len, &offset);
  for (Index* e2 = figure; e2 != nullptr; e2 = e2->next) AddOffsetToEntity(e2, 1, &offset);

  // A route id of 0 marks a port as unused. It has to be cleared before the next two calls, since
  // both take the record, but after the port's line ids were used above.
  record.ports[e].routeId = 0;
  SetConnectionMark(nullptr, record, figure);
  const JointWorkRecord stored = record;
  if (const int st = StoreJointSubrecords(end.node, stored); st != 0) return fail(st);
  // Done only after the joint is stored, so an end that fails earlier keeps the point on its port
  // line.
  RemovePortLinePoint(end.portLine, *parts);
  LinkEntityChain(parts, figure);
  return 0;
}

}  // namespace

// Stops at the first nonzero status. A geometry status comes back before any joint is inserted,
// while a failure of the final split leaves inserted joints in the part chain. *newNode and
// *newRoute stay null unless the split sets them.
int ConvertBranchNode(Index* route, Index** nodes, Index** parts, Index** newNode, Index** newRoute) {
  *newNode = nullptr;
  *newRoute = nullptr;
  JktypeRecord jk{};
  // Only the presence of this subrecord matters here; BuildConnectionJointRecord reads its values
  // later, where a failure would merely leave the end without a joint.
  if (const DbStatus st = GetSubrecord(route, kKindJktype, 1, &jk); st != kDbOk) return ToStatus(st);
  BidxRecord bidx{};
  if (const DbStatus st = GetSubrecord(route, kKindBidx, 1, &bidx); st != kDbOk) return ToStatus(st);
  Index* startNode = nullptr;
  Index* endNode = nullptr;
  if (const int st = FindNode(bidx.ino[kBidxStartNode], nodes, &startNode); st != 0) return st;
  if (const int st = FindNode(bidx.ino[kBidxEndNode], nodes, &endNode); st != 0) return st;

  Index* startLine = nullptr;
  Index* endLine = nullptr;
  // Refreshes both captured pointers, so the same lookup serves before and after the insertion.
  auto findLines = [&]() {
    if (const int st = FindEndPortLine(startNode, route, *parts, &startLine); st != 0) return st;
    return FindEndPortLine(endNode, route, *parts, &endLine);
  };
  if (const int st = findLines(); st != 0) return st;
  if (const int st = CheckBranchNodeGeometry(route, endLine, startLine); st != 0) return st;
  if (const int st = InsertConnectionJoints(route, endNode, startNode, endLine, startLine, parts, newNode, newRoute);
      st != 0)
    return st;
  // New figures may stand in for the port lines now.
  if (const int st = findLines(); st != 0) return st;
  return SplitRouteAtMaterialLengths(route, endNode, startNode, endLine, startLine, newNode, newRoute);
}

// Measures between the port faces, the far ends of the port lines. For a route from x = 0 to 1000
// with faces at 50 and 900, the faces run the same way as the route and pass; with the start face
// at 400 and the end face at 300 they run backwards, at 180 degrees, and give
// kBranchAgainstPortLines.
int CheckBranchNodeGeometry(const Index* route, const Index* endPortLine, const Index* startPortLine) {
  PLine line{};
  if (const DbStatus st = GetSubrecord(route, kKindPline, 1, &line); st != kDbOk) return ToStatus(st);
  const Point3d p1 = PointFromArray(line.s);
  const Point3d p2 = PointFromArray(line.e);
  Point3d e = p2;
  Point3d s = p1;
  double straight = 0.0;
  const struct {
    const Index* portLine;
    Point3d* face;
  } ends[2] = {{endPortLine, &e}, {startPortLine, &s}};
  for (const auto& end : ends) {
    // Without a port line the route's own end serves as the face and adds nothing to the straight
    // length.
    if (end.portLine == nullptr) continue;
    PLine portLine{};
    if (const DbStatus st = GetSubrecord(end.portLine, kKindPline, 1, &portLine); st != kDbOk) return ToStatus(st);
    *end.face = PointFromArray(portLine.e);
    JsizeRecord size{};
    // Can be negative: a route of 100 with nlong - jlong of -60 and -40 at its ends leaves 0,
    // which is below the limit and gives kBranchNoStraightLeft. An end without a size record adds
    // nothing.
    if (GetSubrecord(end.portLine, kKindJsize, 1, &size) == kDbOk) straight += size.nlong - size.jlong;
  }
  // Tested before the angle, which has no meaning for a line without a direction.
  if (PointsDiffer3D(p1, p2, kPointTolerance) == 0 || PointsDiffer3D(s, e, kPointTolerance) == 0)
    return kBranchLineNoLength;
  double angle = 0.0;
  if (GetAngleBetweenLines(p1, p2, s, e, &angle) != 0 || angle >= kRightAngle) return kBranchAgainstPortLines;
  if (GetDistance3D(p1, p2) + straight < kNoStraightLeft) return kBranchNoStraightLeft;
  return 0;
}

// Returns 0 even when neither end takes a joint; an error means that the nodes' locations or the
// route's own data could not be read. The ends are handled independently, the end node first, and
// a refusal at one does not stop the other.
int InsertConnectionJoints(Index* route, Index* endNode, Index* startNode, Index* endPortLine, Index* startPortLine,
                           Index** parts, Index** newNode, Index** newRoute) {
  *newNode = nullptr;
  *newRoute = nullptr;
  Point3d endAt{}, startAt{};
  if (const int st = NodeLocation(endNode, &endAt); st != 0) return st;
  if (const int st = NodeLocation(startNode, &startAt); st != 0) return st;
  KtypeRecord ktype{};
  if (const DbStatus st = GetSubrecord(route, kKindKtype, 1, &ktype); st != kDbOk) return ToStatus(st);
  EntityId routeId = 0;
  if (const DbStatus st = GetEntityId(route, &routeId); st != kDbOk) return ToStatus(st);
  // An end that cannot take its joint is left as it is.
  (void)InsertJointAtEnd(route, routeId, ktype.dat, JointEnd{endNode, endPortLine, endAt, startAt}, parts);
  (void)InsertJointAtEnd(route, routeId, ktype.dat, JointEnd{startNode, startPortLine, startAt, endAt}, parts);
  return 0;
}

// Clears the record first, so callers must set flags, part choice and file word afterwards. On
// failure the record is left cleared, because all subrecords are read before the first field is
// filled.
int BuildConnectionJointRecord(const Index* route, const Index* node, const Index* portLine, JointWorkRecord* record) {
  std::memset(record, 0, sizeof *record);
  PPoint location{};
  if (const DbStatus st = GetSubrecord(node, kKindPpoint, 1, &location); st != kDbOk) return ToStatus(st);
  JktypeRecord nodeType{};
  if (const DbStatus st = GetSubrecord(node, kKindJktype, 1, &nodeType); st != kDbOk) return ToStatus(st);
  EntityId routeId = 0;
  if (const DbStatus st = GetEntityId(route, &routeId); st != kDbOk) return ToStatus(st);
  EntityId nodeId = 0;
  if (const DbStatus st = GetEntityId(node, &nodeId); st != kDbOk) return ToStatus(st);
  JktypeRecord routeType{};
  if (const DbStatus st = GetSubrecord(route, kKindJktype, 1, &routeType); st != kDbOk) return ToStatus(st);
  KsizehiRecord sizes{};
  if (const DbStatus st = GetSubrecord(route, kKindKsizehi, 1, &sizes); st != kDbOk) return ToStatus(st);
  PLine line{};
  if (const DbStatus st = GetSubrecord(route, kKindPline, 1, &line); st != kDbOk) return ToStatus(st);
  KtypeRecord ktype{};
  if (const DbStatus st = GetSubrecord(route, kKindKtype, 1, &ktype); st != kDbOk) return ToStatus(st);
  JsizeRecord portSize{};
  if (const DbStatus st = GetSubrecord(portLine, kKindJsize, 1, &portSize); st != kDbOk) return ToStatus(st);

  std::memcpy(record->jointType, nodeType.dat, sizeof record->jointType);
  record->jointNumber = kConnectionJointNumber;
  record->jointPartNumber = nodeType.dat[jktype_field::kPartCode];
  record->branchKind = kConnectionBranchKind;
  record->jointRouteId = routeId;

  // Port 2 is the route, its second end at the node.
  JointPort& routePort = record->ports[2];
  routePort.routeId = routeId;
  std::memcpy(routePort.routeType, routeType.dat, sizeof routePort.routeType);
  routePort.size1 = sizes.ksize[0];
  routePort.size2 = sizes.ksize[1];
  std::memcpy(routePort.end1, line.s, sizeof routePort.end1);
  std::memcpy(routePort.end2, line.e, sizeof routePort.end2);
  static_assert(sizeof routePort.routeKtype == sizeof ktype.dat);
  std::memcpy(routePort.routeKtype, ktype.dat, sizeof routePort.routeKtype);
  // A route drawn from the node outwards is turned round here, so that end2 lies at the node. With
  // the node at x = 0 and a route from 0 to 1000, end1 becomes 1000 and end2 becomes 0; the
  // made-up port below then runs from 0 to -500.
  if (PointsDiffer3D(PointFromArray(location.p), PointFromArray(line.s), kPointTolerance) == 0) {
    routePort.reversed = 1;
    std::memcpy(routePort.end1, line.e, sizeof routePort.end1);
    std::memcpy(routePort.end2, line.s, sizeof routePort.end2);
  }

  // Port 0 is made up at the node, continuing the route beyond it.
  JointPort& nodePort = record->ports[0];
  // The node's own id stands in as route id, since 0 would make the port count as unused.
  nodePort.routeId = nodeId;
  std::memcpy(nodePort.routeType, routeType.dat, sizeof nodePort.routeType);
  // The sizes come from the existing port line, not from the route, so the two ports of the joint
  // can differ in size.
  nodePort.size1 = portSize.size1;
  nodePort.size2 = portSize.size2;
  std::memcpy(nodePort.end1, routePort.end2, sizeof nodePort.end1);
  Point3d unit{};
  // A port of no length gives a zero direction and a made-up port of no length.
  (void)GetUnitVector(PointFromArray(routePort.end2), PointFromArray(routePort.end1), &unit);
  Point3d far{};
  OffsetPointAlong(PointFromArray(nodePort.end1), kMadeUpPortLength, unit, &far);
  nodePort.end2[0] = far.x;
  nodePort.end2[1] = far.y;
  nodePort.end2[2] = far.z;
  nodePort.reversed = 0;
  return 0;
}

// A port is related when its ktype values hold the negative of jointType[5]: for 12, one of the
// twenty has to be -12. Unused ports are skipped, and a single unrelated port sets the flag. The
// return value is 0 in each case.
int HasPortWithoutRelation(const JointWorkRecord& record, int* flag) {
  *flag = 0;
  const int32_t wanted = -record.jointType[5];
  for (const JointPort& port : record.ports) {
    if (port.routeId == 0) continue;
    int32_t ktype[20];
    KtypeOf(port.routeKtype, ktype);
    bool related = false;
    for (int32_t v : ktype) related = related || v == wanted;
    if (!related) *flag = 1;
  }
  return 0;
}

// Reads on from the table's current position and takes the first row that fits, so the order of
// rows decides. The outputs are written only on a match.
int FindUacheckRow(TableFile* table, int32_t code, const int32_t ktype[20], double size, int32_t* partNumber,
                   std::string* fileWord, int* direction) {
  std::string line;
  while (table->ReadLine(line)) {
    int a = 0, b = 0, part = 0, type = 0, threshold = 0;
    char word[64] = {};
    // Rows that do not give all six fields are skipped; the width 63 leaves room for the closing
    // zero in `word`.
    if (std::sscanf(line.c_str(), "%d%d%d%63s%d%d", &a, &b, &part, word, &type, &threshold) != 6) continue;
    int found = 0;
    for (int i = 0; i < 20 && found == 0; ++i) {
      // A row fits in either order. With code -12 and a ktype value of -30, a row starting "12 30"
      // gives direction 1 and one starting "30 12" gives -1. When both orders fit, 1 wins because
      // it is tried first.
      if (a == -code && ktype[i] == -b) found = 1;
    }
    for (int i = 0; i < 20 && found == 0; ++i) {
      if (b == -code && ktype[i] == -a) found = -1;
    }
    if (found == 0 || TestUacheckCondition(threshold, type, size) == 0) continue;
    *partNumber = part;
    *fileWord = word;
    *direction = found;
    return 0;
  }
  return kUacheckNoRow;
}

// A threshold of 0 passes any size, whatever the type. For a threshold of 50 and a size of 50,
// types 1 and 2 pass while 3 and 4 fail; type 3 wants a size above the threshold and type 4 one
// below it. Other types fail.
int TestUacheckCondition(double threshold, int type, double size) {
  if (threshold == 0.0) return 1;
  switch (type) {
    case 1:
      return threshold >= size ? 1 : 0;
    case 2:
      return threshold <= size ? 1 : 0;
    case 3:
      return threshold < size ? 1 : 0;
    case 4:
      return threshold > size ? 1 : 0;
    default:
      return 0;
  }
}

// Returns 1 with *choice filled, or 0 when no joint is to be inserted. A link stored on the node
// for this route takes precedence over the table.
int SelectConnectionJoint(const Index* node, uint64_t routeId, const int32_t ktype[20], const Index* portLine,
                          ConnectionJointChoice* choice) {
  *choice = ConnectionJointChoice{};
  // Keeps a second conversion of the same route from adding another joint at this node.
  if (NodeHasJointFor(node, routeId)) return 0;
  const int32_t count = CountSubrecords(node, kKindBuzaiindex);
  for (int32_t n = 1; n <= count; ++n) {
    BuzaiindexRecord link{};
    if (GetSubrecord(node, kKindBuzaiindex, n, &link) != kDbOk || link.indexno != routeId) continue;
    // A stored link with sheet number 0 settles the matter as no joint, without a look at the
    // table.
    if (link.sheetno == 0) return 0;
    // The name holds the direction digit, then the file word.
    char name[sizeof link.name + 1] = {};
    // The buffer is one byte longer than the field and zeroed, so a name that fills the field
    // still ends. A name of "2abc" gives direction -1 and the file word "abc".
    std::memcpy(name, link.name, sizeof link.name);
    choice->partNumber = link.sheetno;
    choice->direction = name[0] == '2' ? -1 : 1;
    choice->fileWord = name[0] == '\0' ? "" : name + 1;
    return 1;
  }

  JsizeRecord portSize{};
  if (GetSubrecord(portLine, kKindJsize, 1, &portSize) != kDbOk) return 0;
  JointWorkRecord probe;
  std::memset(&probe, 0, sizeof probe);
  // Any nonzero id will do: it makes HasPortWithoutRelation look at this port, while the zeroed
  // ports are skipped.
  probe.ports[2].routeId = 1;
  std::memcpy(probe.ports[2].routeKtype, ktype, sizeof probe.ports[2].routeKtype);
  probe.jointType[5] = portSize.jtype;
  int unrelated = 0;
  HasPortWithoutRelation(probe, &unrelated);
  // The port line's type already relates to the route, so the two meet without a connection joint.
  if (unrelated == 0) return 0;
  TableFile table;
  if (!table.Open(kFolderSystemTables, "uacheck.tb")) return 0;
  if (FindUacheckRow(&table, portSize.jtype, ktype, portSize.size1, &choice->partNumber, &choice->fileWord,
                     &choice->direction) != 0) {
    *choice = ConnectionJointChoice{};
    return 0;
  }
  return 1;
}

// Follows the group links from the port line, first backwards and then forwards, to the first
// point entity lying on the line, and removes that entity's point subrecords; the entity itself
// stays in the chain. Returns 0 whether or not a point was found.
int RemovePortLinePoint(const Index* portLine, Index* parts) {
  PLine line{};
  GroupLinks links{};
  if (GetSubrecord(portLine, kKindPline, 1, &line) != kDbOk || GetSubrecord(portLine, kKindGroup, 1, &links) != kDbOk)
    return 0;
  const Point3d a = PointFromArray(line.s);
  const Point3d b = PointFromArray(line.e);
  // Shared by both directions: it ends the walk round a closed group and keeps the second pass
  // from repeating members the first has seen.
  std::set<EntityId> visited;
  for (const bool previous : {true, false}) {
    for (EntityId id = previous ? links.prev : links.next; id != 0 && visited.insert(id).second;) {
      Index* member = FindEntityInChain(parts, id);
      // A member outside the part chain cannot be followed further, so this direction ends and the
      // other one is still tried.
      if (member == nullptr) break;
      int32_t classNo = 0;
      PPoint point{};
      if (GetEntityClass(member, &classNo) == kDbOk && classNo == kClassPoint &&
          GetSubrecord(member, kKindPpoint, 1, &point) == kDbOk &&
          PointOnSegment3D(a, b, PointFromArray(point.p)) == 0) {
        // Deleting the subrecords of a kind fails only on a null entity.
        (void)DeleteSubrecordsOfKind(member, kKindPpoint);
        return 0;
      }
      GroupLinks next{};
      if (GetSubrecord(member, kKindGroup, 1, &next) != kDbOk) break;
      id = previous ? next.prev : next.next;
    }
  }
  return 0;
}
