/*
 * Cuts a route by shortening the stored one in place and building a new route and a branch node
 * beside it. SplitRouteAtPoint drives the work: it finds which end the fitting holds, makes the
 * two new entities, rewrites line and end ids, then calls ReplaceRouteLinkId and the two attribute
 * copiers, and last refreshes cross lines, labels and measure points. The copiers have to run
 * before the labels are refreshed, because the new piece gets its label record and sizes from
 * them. The state kept between calls is the installed text builder, which RefreshCalcResultLabel
 * consults.
 */
#include "solids/routes/route_split.h"

#include <cstring>
#include <vector>

#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/connection_lookups.h"
#include "parts/material_classes.h"
#include "parts/part_primitives.h"
#include "platform/jtext.h"
#include "solids/common/fitting_geometry.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// A label no farther than this from the working line counts as standing on it and gets no sideways
// offset.
constexpr double kOnLine = 0.1;
// Mask for the high byte of CheckMaterial's class bits; one set bit in it is enough for
// RouteLabelAnchor to treat the material as a duct.
constexpr int kAnyDuctClass = 0xff00;
// The text buffer the system gives a calculation-result label.
constexpr size_t kLabelTextSize = 1040;

CalcResultTextBuilder g_textBuilder = nullptr;

int ToStatus(DbStatus st) { return static_cast<int>(st); }

// Copies the n-th subrecord of the kind as the destination's n-th (over it
// or appended); nothing when the source has none.
DbStatus CopyNth(const Index* source, Index* target, int32_t kind, int32_t n) {
  SubrecordNode* node = FindNthSubrecord(source->firstSubrecord, kind, n);
  if (node == nullptr) return kDbOk;
  // The append lands at position n only when the target already holds n - 1 of the kind; on an
  // empty target, n = 2 would become its first. Callers therefore go upwards, and a start at 2
  // relies on the target having its own first.
  if (CountSubrecords(target, kind) >= n) return ReplaceSubrecord(target, kind, n, node->data);
  return AddSubrecords(target, kind, {node->data});
}

// Every subrecord of the kind, after the destination's own are removed.
DbStatus CopyAll(const Index* source, Index* target, int32_t kind) {
  // Deleting first makes the target end with the source's list, so an empty source leaves it with
  // none. Source and target must be different entities, since the count is taken after the
  // deletion.
  DeleteSubrecordsOfKind(target, kind);
  const int32_t count = CountSubrecords(source, kind);
  for (int32_t i = 1; i <= count; ++i) {
    SubrecordNode* node = FindNthSubrecord(source->firstSubrecord, kind, i);
    if (node == nullptr) continue;
    if (const DbStatus st = AddSubrecords(target, kind, {node->data}); st != kDbOk) return st;
  }
  return kDbOk;
}

// The calculation records a piece and its node share.
constexpr int32_t kCalcKinds[] = {kKindKfuka,      kKindHtani,    kKindKryuuryou, kKindHryuuryou,
                                  kKindKsethuzoku, kKindDfuuryou, kKindSphed};

// Once the ptext is gone, RefreshCalcResultLabel finds no label at its first test and leaves the
// entity alone on later calls.
void DropLabel(Index* entity) {
  DeleteSubrecordsOfKind(entity, kKindLoc);
  DeleteSubrecordsOfKind(entity, kKindNumber);
  DeleteSubrecordsOfKind(entity, kKindPtext);
}

// Where a route's label stands: the middle of its working line, kept off
// the line by half the route's outer size when it stood off it.
int RouteLabelAnchor(Index* route, const Point3d& anchor, Point3d* out) {
  // The anchor passed in is the old label position and serves only to tell the side of the line;
  // its place along the line is given up for the middle. A failing read returns a status, on which
  // the caller drops the label.
  JktypeRecord jk{};
  if (const DbStatus st = GetSubrecord(route, kKindJktype, 1, &jk); st != kDbOk) return ToStatus(st);
  const int32_t material = jk.dat[jktype_field::kMaterial];
  const bool doubleLineDuct =
      (CheckMaterial(material, 3) & kAnyDuctClass) != 0 && jk.dat[jktype_field::kSingleLineCode] == 0;
  PLine line{};
  if (const DbStatus st = GetSubrecord(route, kKindPline, doubleLineDuct ? 2 : 1, &line); st != kDbOk)
    return ToStatus(st);
  const Point3d s = PointFromArray(line.s);
  const Point3d e = PointFromArray(line.e);
  Point3d foot{};
  double distance = 0.0;
  Point3d offset{0.0, 0.0, 0.0};
  // Example: a line from (0,0,0) to (1000,0,0), a label at (300,80,0) and a second size of 100.
  // The foot is (300,0,0), the direction (0,1,0) and half is 50, so the label goes to (500,50,0);
  // the old distance of 80 is not kept.
  if (ProjectPointOnLine3D(s, e, anchor, &foot, &distance) == 0 && distance > kOnLine) {
    Point3d direction{};
    NormalizeVector(Point3d{anchor.x - foot.x, anchor.y - foot.y, anchor.z - foot.z}, &direction);
    KsizehiRecord size{};
    double half = 0.0;
    // Without a size record half stays 0, and the label ends on the middle of the line even if it
    // stood beside it.
    if (GetSubrecord(route, kKindKsizehi, 1, &size) == kDbOk) {
      half = size.ksize[1] / 2.0;
      // Both sizes must be positive for the pair rule; 20 and 30 give an offset of 25 in place of
      // half the second size.
      if (IsKanzai_Haikan_Reibaikan(material, 0) && size.khi[0] > 0.0 && size.khi[1] > 0.0)
        half = (size.khi[0] + size.khi[1]) / 2.0;
    }
    offset = Point3d{direction.x * half, direction.y * half, direction.z * half};
  }
  *out = Point3d{(s.x + e.x) / 2.0 + offset.x, (s.y + e.y) / 2.0 + offset.y, (s.z + e.z) / 2.0 + offset.z};
  return 0;
}

}  // namespace

void SetCalcResultTextBuilder(CalcResultTextBuilder builder) { g_textBuilder = builder; }
CalcResultTextBuilder GetCalcResultTextBuilder() { return g_textBuilder; }

int RefreshCalcResultLabel(Index* entity) {
  if (entity == nullptr || CountSubrecords(entity, kKindPtext) == 0) return 0;
  void* data = nullptr;
  if (GetSubrecordData(entity, kKindPtext, 1, &data) != kDbOk || data == nullptr) {
    DropLabel(entity);
    return 0;
  }
  PText label;
  // The copied record still points at text held by the entity's own node, so the text is
  // duplicated below before the record is written back.
  std::memcpy(&label, data, sizeof label);

  Point3d anchor{};
  if (entity->classNo == kClassRoute) {
    // The old position has to be handed over before label.p is overwritten below, since it alone
    // tells on which side the label stood.
    if (RouteLabelAnchor(entity, PointFromArray(label.p), &anchor) != 0) {
      DropLabel(entity);
      return 0;
    }
  } else if (entity->classNo == kClassBranch) {
    PPoint point{};
    if (GetSubrecord(entity, kKindPpoint, 1, &point) != kDbOk) {
      DropLabel(entity);
      return 0;
    }
    anchor = PointFromArray(point.p);
  } else {
    DropLabel(entity);
    return 0;
  }

  PointToArray(anchor, label.p);
  // The text is held apart from the node the record came from, which the
  // write may replace.
  std::vector<char> euc;
  // The extra byte takes the terminating NUL along; a null text stays null.
  if (label.text != nullptr) euc.assign(label.text, label.text + std::strlen(label.text) + 1);
  label.text = euc.empty() ? nullptr : euc.data();
  if (g_textBuilder != nullptr) {
    // The buffer starts zeroed, so a builder that reports success without writing anything counts
    // as an empty text and the label is dropped.
    char sjis[kLabelTextSize] = {};
    if (g_textBuilder(entity, sjis, sizeof sjis) != 0 || sjis[0] == '\0') {
      DropLabel(entity);
      return 0;
    }
    // Every Shift-JIS byte becomes at most two EUC-JP bytes.
    euc.assign(std::strlen(sjis) * 2 + 1, '\0');
    SjisToEucString(sjis, euc.data());
    label.text = euc.data();
  }
  // Without a builder the label keeps its text.
  if (SetSubrecords(entity, kKindPtext, {&label}) != kDbOk) DropLabel(entity);
  return 0;
}

// The status starts as the no-link code, and only a rewritten mkan or ekan turns it into 0. The
// joint and part index loops run only while it is 0, so a fitting without a link to the old route
// keeps those records untouched.
int ReplaceRouteLinkId(Index* fitting, uint64_t oldId, uint64_t newId) {
  int status = kSplitNoLinkToRoute;
  MkanRecord link{};
  if (GetSubrecord(fitting, kKindMkan, 1, &link) == kDbOk && link.kanidx == oldId) {
    link.kanidx = newId;
    status = ToStatus(ReplaceSubrecord(fitting, kKindMkan, 1, &link));
  } else {
    const int32_t count = CountSubrecords(fitting, kKindEkan);
    for (int32_t i = 1; i <= count; ++i) {
      // A link that cannot be read is passed over like one that names another route; only a
      // failing write ends up in the status.
      if (GetSubrecord(fitting, kKindEkan, i, &link) != kDbOk || link.kanidx != oldId) continue;
      link.kanidx = newId;
      status = ToStatus(ReplaceSubrecord(fitting, kKindEkan, i, &link));
      break;
    }
  }
  const int32_t joints = CountSubrecords(fitting, kKindJoint);
  for (int32_t i = 1; status == 0 && i <= joints; ++i) {
    JointRecord joint{};
    if (GetSubrecord(fitting, kKindJoint, i, &joint) != kDbOk || joint.kanidx != oldId) continue;
    joint.kanidx = newId;
    status = ToStatus(ReplaceSubrecord(fitting, kKindJoint, i, &joint));
  }
  // Part indexes name their route by its low 32 bits only.
  const uint32_t oldLow = static_cast<uint32_t>(oldId);
  const int32_t parts = CountSubrecords(fitting, kKindBuzaiindex);
  for (int32_t i = 1; status == 0 && i <= parts; ++i) {
    BuzaiindexRecord part{};
    if (GetSubrecord(fitting, kKindBuzaiindex, i, &part) != kDbOk || static_cast<uint32_t>(part.indexno) != oldLow)
      continue;
    // The high half is kept: 0x0000000500000012 with the new id 0x34 becomes 0x0000000500000034.
    part.indexno = (part.indexno & 0xFFFFFFFF00000000ULL) | static_cast<uint32_t>(newId);
    status = ToStatus(ReplaceSubrecord(fitting, kKindBuzaiindex, i, &part));
  }
  return status;
}

// The target must already have its own first pline, as a route fresh from CreateRouteLineEntity
// does, because the line copies below start at number 2. The copy stops at the first failure and
// leaves what was copied until then.
int CopySplitRouteAttributes(const Index* source, Index* target) {
  if (source == nullptr || target == nullptr) return ToStatus(kStNewEntityNoMemory);
  DeleteSubrecordsOfKind(target, kKindZflag);
  DeleteSubrecordsOfKind(target, kKindNumbername);
  for (int32_t kind : {static_cast<int32_t>(kKindKtype), static_cast<int32_t>(kKindJktype)}) {
    if (const DbStatus st = CopyNth(source, target, kind, 1); st != kDbOk) return ToStatus(st);
  }
  if (const DbStatus st = CopyAll(source, target, kKindZflag); st != kDbOk) return ToStatus(st);

  PLine own{};
  PLine theirs{};
  // The target's first line has the piece's own end points, so only the style is carried over; if
  // either line cannot be read, this step is passed over.
  if (GetSubrecord(target, kKindPline, 1, &own) == kDbOk && GetSubrecord(source, kKindPline, 1, &theirs) == kDbOk) {
    own.sty = theirs.sty;
    if (const DbStatus st = ReplaceSubrecord(target, kKindPline, 1, &own); st != kDbOk) return ToStatus(st);
  }
  if (const DbStatus st = CopyNth(source, target, kKindColor, 1); st != kDbOk) return ToStatus(st);
  // These lines come with the source's points, so they do not fit the piece yet; SplitRouteAtPoint
  // calls ReorientRouteCrossLines on it afterwards.
  const int32_t lines = CountSubrecords(source, kKindPline);
  for (int32_t i = 2; i <= lines; ++i) {
    if (const DbStatus st = CopyNth(source, target, kKindPline, i); st != kDbOk) return ToStatus(st);
  }
  if (const DbStatus st = CopyAll(source, target, kKindNumbername); st != kDbOk) return ToStatus(st);
  // The copied ptext still holds the old route's label position, which RefreshCalcResultLabel
  // needs to find the side of the line.
  for (int32_t kind : {static_cast<int32_t>(kKindKsizehi), static_cast<int32_t>(kKindReal),
                       static_cast<int32_t>(kKindPtext), static_cast<int32_t>(kKindNumber)}) {
    if (const DbStatus st = CopyNth(source, target, kind, 1); st != kDbOk) return ToStatus(st);
  }
  for (int32_t kind : kCalcKinds) {
    if (const DbStatus st = CopyNth(source, target, kind, 1); st != kDbOk) return ToStatus(st);
  }
  target->layerHigh = source->layerHigh;
  JktypeRecord jk{};
  ZflagRecord z{};
  if (GetSubrecord(target, kKindJktype, 1, &jk) == kDbOk) {
    // The usage is read from the target's zflag copied above, so this must stay after that copy;
    // without a zflag it counts as 0.
    const int32_t usage = GetSubrecord(target, kKindZflag, 1, &z) == kDbOk ? z.dat[zflag_field::kUsage] : 0;
    SetEntitySubKind(GetConveyanceKind(jk.dat[jktype_field::kMaterial], usage), target);
  }
  return 0;
}

// The node gets neither ptext nor sizes nor lines from the route, which is why the split refreshes
// labels on the two routes but not on the node.
int CopySplitRouteAttributesToNode(const Index* source, Index* node) {
  if (source == nullptr || node == nullptr) return ToStatus(kStNewEntityNoMemory);
  if (const DbStatus st = CopyNth(source, node, kKindJktype, 1); st != kDbOk) return ToStatus(st);
  if (const DbStatus st = CopyAll(source, node, kKindZflag); st != kDbOk) return ToStatus(st);
  if (const DbStatus st = CopyAll(source, node, kKindNumbername); st != kDbOk) return ToStatus(st);
  for (int32_t kind : kCalcKinds) {
    if (const DbStatus st = CopyNth(source, node, kind, 1); st != kDbOk) return ToStatus(st);
  }
  node->layerHigh = source->layerHigh;
  return 0;
}

// The point is used as it comes, so the caller has to choose it on the line and between its ends.
int SplitRouteAtPoint(Index* route, Index* fitting, const Point3d& point, Index** newRoute, Index** newNode) {
  Index* piece = nullptr;
  Index* node = nullptr;
  if (newRoute != nullptr) *newRoute = nullptr;
  if (newNode != nullptr) *newNode = nullptr;
  if (route == nullptr || fitting == nullptr || newRoute == nullptr || newNode == nullptr)
    return ToStatus(kStNewEntityNoMemory);
  auto fail = [&](int status) {
    // Freeing an entity of our own cannot fail.
    if (piece != nullptr) (void)CommitEntity(piece, kCommitFree);
    if (node != nullptr) (void)CommitEntity(node, kCommitFree);
    return status;
  };

  // 1. Which end F holds.
  BidxRecord bidx{};
  // Until step 3 nothing has been made or changed, so these early returns need no cleanup through
  // fail.
  if (const DbStatus st = GetSubrecord(route, kKindBidx, 1, &bidx); st != kDbOk) return ToStatus(st);
  EntityId fittingId = 0;
  if (const DbStatus st = GetEntityId(fitting, &fittingId); st != kDbOk) return ToStatus(st);
  int side = -1;
  // The start is tested first, so a route naming the fitting at both ends is cut as if the fitting
  // stood at its start.
  if (bidx.ino[2] == fittingId) {
    side = 0;
  } else if (bidx.ino[3] == fittingId) {
    side = 1;
  } else {
    return kSplitFittingNotAtEnd;
  }
  EntityId routeId = 0;
  if (const DbStatus st = GetEntityId(route, &routeId); st != kDbOk) return ToStatus(st);

  // 2. The line, F's layer and the route's mode number.
  PLine line{};
  if (const DbStatus st = GetSubrecord(route, kKindPline, 1, &line); st != kDbOk) return ToStatus(st);
  int32_t layer = 0;
  if (const DbStatus st = GetEntityLayer(fitting, &layer); st != kDbOk) return ToStatus(st);
  int32_t mode = 0;
  int32_t modeNo = 0;
  if (const DbStatus st = GetEntityMode(route, &mode, &modeNo); st != kDbOk) return ToStatus(st);
  // Example: a line from x = 0 to 1000 cut at 300. With the fitting at the start the new route is
  // 0 to 300 and the old one keeps 300 to 1000; with it at the end the new route is 300 to 1000
  // and the old one keeps 0 to 300.
  const Point3d start = PointFromArray(line.s);
  const Point3d end = PointFromArray(line.e);

  // 3. The new route on F's side and the node at the point.
  if (const DbStatus st =
          CreateRouteLineEntity(side == 0 ? start : point, side == 0 ? point : end, layer, modeNo, &piece);
      st != kDbOk) {
    return fail(ToStatus(st));
  }
  if (const DbStatus st = CreateBranchNodeEntity(point, layer, modeNo, &node); st != kDbOk) return fail(ToStatus(st));
  const EntityId pieceId = EntityIdOf(*piece);
  const EntityId nodeId = EntityIdOf(*node);

  // 4. The old route keeps the other piece.
  PointToArray(point, side == 0 ? line.s : line.e);
  if (const DbStatus st = ReplaceSubrecord(route, kKindPline, 1, &line); st != kDbOk) return fail(ToStatus(st));

  // 5. The ends of both routes.
  BidxRecord pieceBidx = bidx;
  pieceBidx.ino[2 + side] = fittingId;
  pieceBidx.ino[3 - side] = nodeId;
  if (const DbStatus st = AddSubrecords(piece, kKindBidx, {&pieceBidx}); st != kDbOk) return fail(ToStatus(st));
  // Only the id at the cut end changes; the old route's far end keeps its fitting.
  bidx.ino[2 + side] = nodeId;
  if (const DbStatus st = ReplaceSubrecord(route, kKindBidx, 1, &bidx); st != kDbOk) return fail(ToStatus(st));

  // 6. The node's links: the route that starts at it is its mkan.
  MkanRecord oldLink{};
  oldLink.kanidx = routeId;
  MkanRecord newLink{};
  newLink.kanidx = pieceId;
  // With the fitting at the start, the old route now begins at the node and the new one ends
  // there; with it at the end the roles are exchanged.
  const MkanRecord& starting = side == 0 ? oldLink : newLink;
  const MkanRecord& ending = side == 0 ? newLink : oldLink;
  if (const DbStatus st = AddSubrecords(node, kKindMkan, {&starting}); st != kDbOk) return fail(ToStatus(st));
  if (const DbStatus st = AddSubrecords(node, kKindEkan, {&ending}); st != kDbOk) return fail(ToStatus(st));

  // 7.-8. F names the new route; the pieces share the attributes.
  if (const int st = ReplaceRouteLinkId(fitting, routeId, pieceId); st != 0) return fail(st);
  if (const int st = CopySplitRouteAttributes(route, piece); st != 0) return fail(st);
  if (const int st = CopySplitRouteAttributesToNode(route, node); st != 0) return fail(st);

  // 9.-11. Cross lines and labels follow the shortened lines (a duct whose
  // cross lines cannot be turned keeps them as they are), and the measure
  // points on the new piece move to it.
  (void)ReorientRouteCrossLines(route);
  (void)ReorientRouteCrossLines(piece);
  // The labels come after the attribute copy because the piece has its ptext, material and sizes
  // only from then on.
  if (const int st = RefreshCalcResultLabel(route); st != 0) return fail(st);
  if (const int st = RefreshCalcResultLabel(piece); st != 0) return fail(st);
  // A measure point that cannot move stays on the route it was on.
  (void)AddRouteProjection(route, piece);

  *newRoute = piece;
  *newNode = node;
  return 0;
}
