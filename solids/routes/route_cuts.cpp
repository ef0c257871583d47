/*
 * Shortens a straight route by at most one cut per call and writes the records the two pieces and
 * the new node need. SplitRouteAtMaterialLengths drives the rest: it tries a size change first and
 * falls back to a standard-length cut when no cut came of that. Both cutters read their records
 * and work out a joint's length through the shared `g_lookups`, let CutPoint judge whether the
 * place is usable, and leave the split itself to SplitRouteAtPoint. Reads come before the split,
 * so a failed read leaves the route whole.
 */
#include "solids/routes/route_cuts.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/geometry_helpers.h"
#include "parts/material_classes.h"
#include "parts/part_frames.h"
#include "parts/table_files.h"
#include "solids/joints/branch_node.h"
#include "solids/joints/joint_record.h"
#include "solids/routes/route_split.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

constexpr int kFlexibleClass = 0x6004;
constexpr double kDefaultShortestPiece = 50.0;
constexpr double kSmallestShortestPiece = 0.1;
constexpr double kMinStandardLength = 50.0;
// Tells a cut inside the route from one past its far end: what is left then points the other way,
// about 180 degrees off, instead of about 0.
constexpr double kParallelDegrees = 0.1;
constexpr int32_t kReducerBranchKind = 4;
JointSizeLookups g_lookups;

int ToStatus(DbStatus st) { return static_cast<int>(st); }

// The default is loaded before the look-up and the status is not checked, so a missing symbol
// yields 50. The value is not limited here; only SplitRouteForJoint replaces one below 0.1.
double ShortestPiece() {
  double value = kDefaultShortestPiece;
  GetDefineSymbol("Bunkatu", &value);
  return value;
}

Point3d Along(const Point3d& from, const Point3d& direction, double distance) {
  return Point3d{from.x + direction.x * distance, from.y + direction.y * distance, from.z + direction.z * distance};
}

// The cut point `distance` from `from` towards `to`; false when the piece
// left before `to` would be `shortest` or less, or the point lies beyond it.
bool CutPoint(const Point3d& from, const Point3d& to, double distance, double shortest, Point3d* cut) {
  Point3d direction{};
  // Two coinciding ends give no direction to cut along, which counts as no cut, not as an error.
  if (NormalizeVector(Point3d{to.x - from.x, to.y - from.y, to.z - from.z}, &direction) != 0) return false;
  *cut = Along(from, direction, distance);
  // With ends 1000 apart, a distance of 960 leaves 40 and is refused at a shortest piece of 50;
  // exactly 50 is refused too.
  if (GetDistance3D(*cut, to) <= shortest) return false;
  double angle = 0.0;
  const Point3d origin{0.0, 0.0, 0.0};
  // The distance test alone would accept a point beyond `to`: 1100 on a length of 1000 is also 100
  // away from the end. Only the reversed direction of the remainder gives it away.
  if (GetAngleBetweenLines(direction, origin, Point3d{to.x - cut->x, to.y - cut->y, to.z - cut->z}, origin, &angle) !=
      0)
    return false;
  return angle < kParallelDegrees;
}

void KtypeOf(const JointPort& port, int32_t values[20]) { std::memcpy(values, port.routeKtype, 20 * sizeof(int32_t)); }

// Cuts a text that is too long to fit the field and still terminates it.
void SetWord(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }

// The joint's length along the route at a standard-length cut (step 4).
double StandardJointLength(JointWorkRecord* record) {
  // Each failure in this method yields a length of 0, so the caller still cuts, just without an
  // allowance for the joint.
  if (g_lookups.readJointSizes(record) != 0) return 0.0;
  // The record is prepared before it is copied for the probe, because HasPortWithoutRelation has
  // to see the cleared route id and the line code that the size look-up has just filled in.
  record->ports[2].routeId = 0;
  record->jointType[5] = record->ports[0].lineCode;
  const JointWorkRecord probe = *record;
  int unrelated = 0;
  HasPortWithoutRelation(probe, &unrelated);
  if (unrelated == 0) return record->ports[0].lineValue3 - record->ports[0].lineValue4;

  // A port without a relation means the joint needs a second one beside it; the table row names
  // that one by part number and file word.
  TableFile table;
  if (!table.Open(kFolderSystemTables, "uacheck.tb")) return 0.0;
  int32_t ktype[20];
  KtypeOf(record->ports[0], ktype);
  int32_t part = 0;
  std::string word;
  int direction = 0;
  const JointPort& port = record->ports[0];
  if (FindUacheckRow(&table, port.lineCode, ktype, port.lineSize1, &part, &word, &direction) != 0) return 0.0;
  // The second look-up works on a copy, since the first joint's own length in `record->ports[0]`
  // is still needed for the sum below. A part number of 0 in the row keeps the first joint's.
  JointWorkRecord second = *record;
  if (part != 0) second.jointPartNumber = part;
  SetWord(second.fileWord, sizeof second.fileWord, word.c_str());
  if (g_lookups.readJointSizes(&second) != 0) return 0.0;
  // Adds up both joints: with 30 and 10 at the second's port 2, 25 at its port 0 and 40 at the
  // first's port 0, the length is 30 - 10 + 25 + 40 = 85.
  return second.ports[2].lineValue3 - second.ports[2].lineValue4 + second.ports[0].lineValue3 +
         record->ports[0].lineValue3;
}

// The reducer's `joint` on the node made at a size change.
int StoreReducerJoint(Index* node, const JointWorkRecord& record) {
  JointRecord joint;
  std::memset(&joint, 0, sizeof joint);
  joint.sno = record.jointPartNumber;
  // The flags go above the low byte and the kind into it: flags 0 give 4, flags 1 give 256 + 4 =
  // 260.
  joint.bnktype = (record.jointFlags << 8) + kReducerBranchKind;
  SetWord(joint.jtype, sizeof joint.jtype, record.fileWord);
  SetWord(joint.name, sizeof joint.name, record.sizeName);
  return ToStatus(SetSubrecords(node, kKindJoint, {&joint}));
}

}  // namespace

void SetJointSizeLookups(const JointSizeLookups& lookups) {
  // Takes the whole set over first and then fills its gaps, so the cutters can call both members
  // without a null check.
  g_lookups = lookups;
  // A slot left empty keeps the joint builder's own look-up.
  const JointSizeLookups real;
  if (g_lookups.readJointSizes == nullptr) g_lookups.readJointSizes = real.readJointSizes;
  if (g_lookups.selectJointFileWord == nullptr) g_lookups.selectJointFileWord = real.selectJointFileWord;
}

int SetRouteSectionSizes(Index* route, double a, double b) {
  JktypeRecord jk{};
  int status = ToStatus(GetSubrecord(route, kKindJktype, 1, &jk));
  if (status == 0) {
    const int32_t material = jk.dat[jktype_field::kMaterial];
    KsizehiRecord size{};
    // The record starts zeroed and is written as a whole, so fields that a branch does not set end
    // up as 0.
    if (IsKanzai_Duct_Kaku(material, 0)) {
      size.ksize[0] = a;
      size.ksize[1] = b;
    } else if (IsKanzai_Haikan_Reibaikan(material, 0)) {
      // The two pipes of the pair are looked up separately, each giving a size and an outside
      // size; the second is skipped once the first has failed.
      status = StandardiseDuctSizes(material, a, 0.0, &size.ksize[0], &size.khi[0]);
      if (status == 0) status = StandardiseDuctSizes(material, b, 0.0, &size.ksize[1], &size.khi[1]);
    } else {
      // `b` plays no part here: the second size is the outside size found for `a`.
      status = StandardiseDuctSizes(material, a, 0.0, &size.ksize[0], &size.ksize[1]);
    }
    if (status == 0) status = ToStatus(SetSubrecords(route, kKindKsizehi, {&size}));
  }
  (void)RefreshCalcResultLabel(route);  // always 0: a label it cannot refresh goes
  return status;
}

int SplitRouteAtSizeChange(Index* route, double straightLength, Index* endNode, Index* startNode, Index* endPortLine,
                           Index* startPortLine, Index** newNode, Index** newRoute) {
  // The outputs are cleared before anything can fail, so a caller may test them for null after
  // every return.
  if (newNode != nullptr) *newNode = nullptr;
  if (newRoute != nullptr) *newRoute = nullptr;
  if (newNode == nullptr || newRoute == nullptr) return ToStatus(kStNewEntityNoMemory);
  PLine line{};
  if (const DbStatus st = GetSubrecord(route, kKindPline, 1, &line); st != kDbOk) return ToStatus(st);
  JsizeRecord endPort{}, startPort{};
  if (endPortLine != nullptr) {
    // Both port lines are read before either side is tried, so an unreadable start port line also
    // stops a cut at the end.
    if (const DbStatus st = GetSubrecord(endPortLine, kKindJsize, 1, &endPort); st != kDbOk) return ToStatus(st);
  }
  if (startPortLine != nullptr) {
    if (const DbStatus st = GetSubrecord(startPortLine, kKindJsize, 1, &startPort); st != kDbOk) return ToStatus(st);
  }
  KsizehiRecord size{};
  if (const DbStatus st = GetSubrecord(route, kKindKsizehi, 1, &size); st != kDbOk) return ToStatus(st);
  JktypeRecord jk{};
  if (const DbStatus st = GetSubrecord(route, kKindJktype, 1, &jk); st != kDbOk) return ToStatus(st);
  const double shortest = ShortestPiece();
  // Size and end points are taken once, up front; the split below changes the route they describe.
  const double k0 = size.ksize[0];
  const Point3d p1 = PointFromArray(line.s);
  const Point3d p2 = PointFromArray(line.e);

  // The end side first, then the start side; the reducer stands between
  // the port's size and the route's on each.
  for (int side = 0; side < 2; ++side) {
    const bool atEnd = side == 0;
    const Index* portLine = atEnd ? endPortLine : startPortLine;
    const JsizeRecord& port = atEnd ? endPort : startPort;
    const Index* node = atEnd ? endNode : startNode;
    // A side is passed over without an error; the sizes are compared exactly, and a port size of 0
    // counts as unknown.
    if (portLine == nullptr || port.size1 == k0 || port.size1 == 0.0 || CountSubrecords(node, kKindDuct) != 0) continue;
    JointWorkRecord reducer;
    std::memset(&reducer, 0, sizeof reducer);
    reducer.branchKind = kReducerBranchKind;
    SetWord(reducer.fileWord, sizeof reducer.fileWord, "S");
    reducer.jointPartNumber = jk.dat[jktype_field::kPartCode];
    reducer.jointType[jktype_field::kMaterial] = jk.dat[jktype_field::kMaterial];
    reducer.ports[0].routeType[jktype_field::kMaterial] = jk.dat[jktype_field::kMaterial];
    reducer.ports[2].routeType[jktype_field::kMaterial] = jk.dat[jktype_field::kMaterial];
    // Port 0 of the reducer faces the route's end and port 2 its start. For a route of 100 and a
    // port of 150, the end side gives 150 and 100, the start side 100 and 150.
    reducer.ports[0].size1 = atEnd ? port.size1 : k0;
    reducer.ports[2].size1 = atEnd ? k0 : port.size1;
    if (const int st = g_lookups.readJointSizes(&reducer); st != 0) return st;
    // Different sizes can share one line size in the tables; no reducer is needed then, and the
    // other side gets its turn.
    if (reducer.ports[0].lineSize1 == reducer.ports[2].lineSize1) continue;

    // Takes the reducer's length on the fitting's side. With `straightLength` 100, a reducer value
    // of 60 and a `jlong` of 40, the cut lies 200 from that end.
    const double straight = (atEnd ? reducer.ports[0].lineValue3 : reducer.ports[2].lineValue3) + port.jlong;
    Point3d cut{};
    if (!CutPoint(atEnd ? p2 : p1, atEnd ? p1 : p2, straightLength + straight, shortest, &cut)) continue;
    // A side that gets this far ends the loop, whether it works or not, so the start side is not
    // cut in the same call.
    if (const int st = SplitRouteAtPoint(route, startNode, cut, newRoute, newNode); st != 0) return st;
    // The piece on the port's side takes the port's size.
    int status = SetRouteSectionSizes(atEnd ? route : *newRoute, port.size1, 0.0);
    // The joint is written only once the piece has accepted its new size, so one failure is enough
    // to drop both new entities.
    if (status == 0) status = StoreReducerJoint(*newNode, reducer);
    if (status != 0) {
      // Freeing the pieces of our own cannot fail.
      (void)CommitEntity(*newRoute, kCommitFree);
      (void)CommitEntity(*newNode, kCommitFree);
      *newRoute = nullptr;
      *newNode = nullptr;
    }
    return status;
  }
  return 0;
}

int SplitRouteForJoint(Index* route, double standardLength, Index* startNode, Index* endPortLine,
                       Index* /*startPortLine*/, Index** newNode, Index** newRoute) {
  if (newNode != nullptr) *newNode = nullptr;
  if (newRoute != nullptr) *newRoute = nullptr;
  if (newNode == nullptr || newRoute == nullptr) return ToStatus(kStNewEntityNoMemory);
  PLine line{};
  if (const DbStatus st = GetSubrecord(route, kKindPline, 1, &line); st != kDbOk) return ToStatus(st);
  const Point3d p1 = PointFromArray(line.s);
  const Point3d p2 = PointFromArray(line.e);
  // A route of exactly the standard length is already one full piece and needs none of the reads
  // below.
  if (GetDistance3D(p1, p2) <= standardLength) return 0;

  // Stays zero without a port line, so its two values then add nothing to the distance.
  JsizeRecord endPort{};
  if (endPortLine != nullptr) {
    if (const DbStatus st = GetSubrecord(endPortLine, kKindJsize, 1, &endPort); st != kDbOk) return ToStatus(st);
  }
  JktypeRecord jk{};
  if (const DbStatus st = GetSubrecord(route, kKindJktype, 1, &jk); st != kDbOk) return ToStatus(st);
  JointWorkRecord joint;
  std::memset(&joint, 0, sizeof joint);
  // Both sides of the joint are filled from the same route, because the cut joins two pieces of
  // one size.
  if (const int st = ReadRoutePort(route, &joint.ports[0]); st != 0) return st;
  if (const int st = ReadRoutePort(route, &joint.ports[2]); st != 0) return st;
  joint.jointPartNumber = jk.dat[jktype_field::kPartCode];
  joint.jointType[jktype_field::kPartCode] = jk.dat[jktype_field::kPartCode];
  joint.jointType[jktype_field::kMaterial] = jk.dat[jktype_field::kMaterial];
  joint.jointFlags = 1;
  joint.branchKind = kReducerBranchKind;
  // A failed file word look-up does not stop the cut; the word "S" stands in for it.
  if (g_lookups.selectJointFileWord(&joint) != 0) SetWord(joint.fileWord, sizeof joint.fileWord, "S");

  // For a standard length of 4000, a joint of 20, a `jlong` of 100 and an `nlong` of 10, the cut
  // lies 4000 + 20 + 100 - 10 = 4110 from the end.
  const double jointLength = StandardJointLength(&joint) + endPort.jlong - endPort.nlong;
  double shortest = ShortestPiece();
  if (shortest < kSmallestShortestPiece) shortest = kDefaultShortestPiece;
  Point3d cut{};
  // Measured from the end, since the route keeps that piece. A cut at 4110 on a route of 4150
  // would leave 40, so the route stays whole although it is longer than the standard length.
  if (!CutPoint(p2, p1, standardLength + jointLength, shortest, &cut)) return 0;
  // SplitRouteAtPoint takes the new route before the new node, the reverse of this method's own
  // parameters.
  return SplitRouteAtPoint(route, startNode, cut, newRoute, newNode);
}

int SplitRouteAtMaterialLengths(Index* route, Index* endNode, Index* startNode, Index* endPortLine,
                                Index* startPortLine, Index** newNode, Index** newRoute) {
  if (newNode != nullptr) *newNode = nullptr;
  if (newRoute != nullptr) *newRoute = nullptr;
  if (newNode == nullptr || newRoute == nullptr) return ToStatus(kStNewEntityNoMemory);
  JktypeRecord jk{};
  if (const DbStatus st = GetSubrecord(route, kKindJktype, 1, &jk); st != kDbOk) return ToStatus(st);
  // Decided before the material table is read, so a flexible material needs no entry there.
  if ((CheckMaterial(jk.dat[jktype_field::kMaterial], 3) & kFlexibleClass) != 0) return 0;
  MaterialInfo info;
  if (const int st = GetMaterialInfo(jk.dat[jktype_field::kMaterial], &info); st != 0) return st;
  const int status =
      SplitRouteAtSizeChange(route, info.value1, endNode, startNode, endPortLine, startPortLine, newNode, newRoute);
  double standardOff = 0.0;
  // Looked up after the size change has been handled, so the switch affects the standard-length
  // cut alone.
  if (GetDefineSymbol("Steionoff", &standardOff) == 0 && standardOff == 1.0) return status;
  // A cut already made must end the call here: SplitRouteForJoint clears both outputs first and
  // would lose the new node and route.
  if (status != 0 || *newRoute != nullptr || info.value2 < kMinStandardLength) return status;
  return SplitRouteForJoint(route, info.value2, startNode, endPortLine, startPortLine, newNode, newRoute);
}
