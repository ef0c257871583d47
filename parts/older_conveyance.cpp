/*
 * Brings older route, node and branch records to the current record kinds, spreads pipe and duct
 * systems over layers, and reshapes sprinkler head groups and section marks. The route conversion
 * takes matching entities out of the caller's pools, works on them in a NetworkRun and hands them
 * back, into the failed chains if a step failed. Layer work goes through a work entity whose
 * `zflag` subrecords act as a table: SetLayerSystemNumbers fills it, one of the SetSystemByLayer
 * functions puts layers in, and MergeLayerSystems then applies them, so the calls need that order.
 * The outline builder and the set of select joint types are process-wide state.
 */
#include "parts/older_conveyance.h"

#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/view_list.h"
#include "handover/core_tables.h"
#include "parts/part_head.h"
#include "parts/size_tables.h"
#include "parts/system_numbers.h"
#include "parts/table_files.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// Classes of the older data and of the sprinkler head groups.
constexpr int32_t kClassOldBranch = 22;  // bnk
constexpr int32_t kClassCircle = 52;
constexpr int32_t kClassSprinklerHead = 78;  // spheddt
constexpr int32_t kClassPort = 79;           // kuti
constexpr int32_t kClassSectionMark = 80;    // dkigou

// The old kind that the current material tables know under 101 (and that
// marks the route in value 5 of its `zflag`).
constexpr int32_t kOldKindRenamed = 102;
constexpr int32_t kOldKindRenamedTo = 101;

// A joint whose first value is this names no part of its own.
constexpr int32_t kJointWithoutPart = -5;

// The circle of a head drawn as this (first byte) is no circle of its own.
constexpr int8_t kHeadCircleNone = -7;
// Port kinds of a made port: a head without size, a head with one.
constexpr int32_t kPortHeadNoSize = 22;
constexpr int32_t kPortHeadSized = 23;

// Service numbers scanned for the usage table's units.
constexpr int32_t kLastServiceNumber = 9999;

// Called by ConvertNetwork once per route. Null leaves the outlines out, and a non-zero result
// ends the conversion and becomes its status.
RouteOutlineBuilder g_outlineBuilder = nullptr;

// The set is built on first use, so code that runs during static initialisation can use it too.
// The reference is to the one shared set, which the callers change in place.
std::set<int32_t>& SelectJointTypes() {
  static std::set<int32_t> types;
  return types;
}

bool Has(const Index* e, int32_t kind) { return CountSubrecords(e, kind) > 0; }

int32_t LayerOf(const Index* e) {
  int32_t layer = 0;
  GetEntityLayer(e, &layer);
  return layer;
}

// Puts `chain` behind the chain in *head.
void AppendChain(Index** head, Index* chain) {
  // Appending an empty chain is allowed, so callers need no check after a search that took
  // nothing.
  if (chain == nullptr) return;
  if (*head == nullptr) {
    *head = chain;
    return;
  }
  // LinkEntityChain puts its second argument in front of the chain in its first. The roles are
  // therefore swapped: the old chain is linked in front of the new one, and the result becomes the
  // head.
  Index* joined = chain;
  LinkEntityChain(&joined, *head);
  *head = joined;
}

// Moves the entities of *pool that pass the test to the back of *out, in
// pool order.
template <typename Test>
void TakeFromPool(Index** pool, Index** out, Test test) {
  // The matches are collected before the first one moves, because unlinking and appending change
  // the `next` pointers the loop follows.
  std::vector<Index*> taken;
  for (Index* e = *pool; e != nullptr; e = e->next)
    if (test(e)) taken.push_back(e);
  for (Index* e : taken) {
    UnlinkEntity(pool, e);
    AppendChain(out, e);
  }
}

// Overwrites the first subrecord of the kind or adds one.
DbStatus PutFirst(Index* e, int32_t kind, const void* data) { return SetSubrecords(e, kind, {data}); }

// Real 3 of the first `ksizehi` (the height); 0 without one.
double HeightOf(const Index* e) {
  KsizehiRecord size{};
  if (GetSubrecord(e, kKindKsizehi, 1, &size) != kDbOk) return 0.0;
  return size.khi[0];
}

// ---- Converting the old records ----

// `jktype`, part head look-up and `zflag` of an old node or old branch; the
// `type` goes.
DbStatus ConvertNodeType(Index* e, TypeRecord* type) {
  // The old record stays in *type after its subrecord is deleted, since ConvertOldNode still needs
  // its first value for the joint. An entity without `type` returns the read status unchanged.
  if (const DbStatus status = GetSubrecord(e, kKindType, 1, type); status != kDbOk) return status;
  JktypeRecord jk{};
  jk.dat[jktype_field::kPartCode] = type->dat[0];
  jk.dat[jktype_field::kSymbolMode] = type->dat[1];
  jk.dat[jktype_field::kSingleLineCode] = type->dat[2];
  int32_t third = 0;
  GetPartHead(type->dat[0], nullptr, nullptr, nullptr, &third);  // a part without a row keeps 0
  jk.dat[jktype_field::kPartHeadValue] = third;
  if (const DbStatus status = PutFirst(e, kKindJktype, &jk); status != kDbOk) return status;
  // An all-zero record overwrites the first `zflag`, so values from before the conversion do not
  // live on in it.
  const ZflagRecord zf{};
  if (const DbStatus status = PutFirst(e, kKindZflag, &zf); status != kDbOk) return status;
  // Deleted last: the presence of `type` is what marks an entity as old in ConvertOldRouteNetwork,
  // so a converted one is not picked up again.
  return DeleteSubrecordsOfKind(e, kKindType);
}

// Works from the three values of `type`. For example (102, 3, 1) gives material 101, symbol number
// 3, single line code 1 and flange series 1, while (50, 3, 1) keeps material 50 and gets flange
// series 0.
DbStatus ConvertOldRoute(Index* route) {
  TypeRecord type{};
  if (const DbStatus status = GetSubrecord(route, kKindType, 1, &type); status != kDbOk) return status;
  JktypeRecord jk{};
  jk.dat[jktype_field::kMaterial] = type.dat[0] == kOldKindRenamed ? kOldKindRenamedTo : type.dat[0];
  jk.dat[jktype_field::kSymbolNumber] = type.dat[1];
  jk.dat[jktype_field::kSingleLineCode] = type.dat[2];
  if (const DbStatus status = PutFirst(route, kKindJktype, &jk); status != kDbOk) return status;
  if (const DbStatus status = DeleteSubrecordsOfKind(route, kKindType); status != kDbOk) return status;
  // A material the tables do not know leaves the route without `ktype`: the
  // later steps treat it like any route of an unknown material.
  MaterialInfo info;
  // The look-up uses the renamed material from `jk`, not the old number in `type`, because the
  // tables know the kind under its new number.
  const int found = GetMaterialInfo(jk.dat[jktype_field::kMaterial], &info);
  // The two range results are accepted like a full match, and the block is copied for them as
  // well.
  if (found == 0 || found == kMaterialValue1Range || found == kMaterialValue2Range) {
    KtypeRecord ktype{};
    // The block is copied byte by byte into the record, so the build must stop if the two sizes
    // ever differ.
    static_assert(sizeof ktype == sizeof info.block);
    std::memcpy(&ktype, info.block, sizeof ktype);
    if (const DbStatus status = PutFirst(route, kKindKtype, &ktype); status != kDbOk) return status;
  }
  ZflagRecord zf{};
  // The renaming loses the difference between old 101 and old 102. This flag keeps it, and it has
  // to be taken from `type`, since `jk` already holds 101 for both.
  zf.dat[zflag_field::kFlangeSeries] = type.dat[0] == kOldKindRenamed ? 1 : 0;
  return PutFirst(route, kKindZflag, &zf);
}

// Adds a link and leaves the earlier ones of the kind in place, so a node can name several routes.
// The order of the calls is the order of the links.
DbStatus AddRouteLink(Index* node, int32_t kind, EntityId route) {
  MkanRecord link{};
  link.kanidx = route;
  return AddSubrecords(node, kind, {&link});
}

// An old node: its records, its part reference, its height above its old
// branch and its route links. *branchId = the old branch it stands at.
DbStatus ConvertOldNode(Index* node, Index* branches, EntityId* branchId) {
  TypeRecord type{};
  if (const DbStatus status = ConvertNodeType(node, &type); status != kDbOk) return status;

  // The part reference moves into a `duct` when the node has `kazu` values, otherwise into a
  // `joint` that takes the old type number. The old kinds go once the new record is stored.
  if (Has(node, kKindBziidx)) {
    EntityId part = 0;
    if (const DbStatus status = GetSubrecord(node, kKindBziidx, 1, &part); status != kDbOk) return status;
    if (Has(node, kKindKazu)) {
      KazuRecord kazu{};
      if (const DbStatus status = GetSubrecord(node, kKindKazu, 1, &kazu); status != kDbOk) return status;
      DuctRecord duct{};
      // The ten `kazu` values keep their positions as the duct's parameters.
      for (int i = 0; i < 10; ++i) duct.para[i] = kazu.dat[i];
      duct.bziidx = part;
      if (const DbStatus status = AddSubrecords(node, kKindDuct, {&duct}); status != kDbOk) return status;
      if (const DbStatus status = DeleteSubrecordsOfKind(node, kKindKazu); status != kDbOk) return status;
    } else {
      JointRecord joint{};
      joint.type = type.dat[0];
      joint.bziidx = part;
      if (const DbStatus status = AddSubrecords(node, kKindJoint, {&joint}); status != kDbOk) return status;
    }
    if (const DbStatus status = DeleteSubrecordsOfKind(node, kKindBziidx); status != kDbOk) return status;
  }

  // Word 0 of `kidx` is the old branch, word 1 the main route and words 2 to 4 the branch routes.
  // For example (7, 12, 15, 0, 0) means branch 7, one `mkan` link to 12 and one `ekan` link to 15.
  KidxRecord kidx{};
  if (const DbStatus status = GetSubrecord(node, kKindKidx, 1, &kidx); status != kDbOk) return status;
  *branchId = kidx.ino[0];
  // The branch is looked up in the chain of this run, so a branch that was not taken from the pool
  // counts as a broken network, just like a zero word.
  const Index* branch = kidx.ino[0] != 0 ? FindEntityInChain(branches, kidx.ino[0]) : nullptr;
  if (branch == nullptr) return kOldRouteNetworkBroken;
  PPoint pos{};
  if (const DbStatus status = GetSubrecord(node, kKindPpoint, 1, &pos); status != kDbOk) return status;
  // The node's height was relative to its branch. A node at 200 on a branch at 2500 gets 2700, and
  // the point's former third coordinate is overwritten.
  pos.p[2] = HeightOf(node) + HeightOf(branch);
  if (const DbStatus status = ReplaceSubrecord(node, kKindPpoint, 1, &pos); status != kDbOk) return status;

  if (kidx.ino[1] != 0)
    if (const DbStatus status = AddRouteLink(node, kKindMkan, kidx.ino[1]); status != kDbOk) return status;
  // Zero words are unused places and give no link, so the number of `ekan` links can be smaller
  // than three.
  for (int w = 2; w <= 4; ++w)
    if (kidx.ino[w] != 0)
      if (const DbStatus status = AddRouteLink(node, kKindEkan, kidx.ino[w]); status != kDbOk) return status;
  // From here on the node no longer knows its branch. The caller must keep *branchId, which
  // FindEndNode needs later.
  return DeleteSubrecordsOfKind(node, kKindKidx);
}

// The single `kanidx` becomes the `mkan` link and the `edakanidx` entries become `ekan` links in
// the same order. The links made here are inherited by nodes that MakeEndNode clones from the
// branch.
DbStatus ConvertOldBranch(Index* branch) {
  TypeRecord type{};
  if (const DbStatus status = ConvertNodeType(branch, &type); status != kDbOk) return status;
  if (Has(branch, kKindKanidx)) {
    EntityId main = 0;
    if (const DbStatus status = GetSubrecord(branch, kKindKanidx, 1, &main); status != kDbOk) return status;
    if (const DbStatus status = AddRouteLink(branch, kKindMkan, main); status != kDbOk) return status;
    if (const DbStatus status = DeleteSubrecordsOfKind(branch, kKindKanidx); status != kDbOk) return status;
  }
  const int32_t count = CountSubrecords(branch, kKindEdakanidx);
  // Subrecords are numbered from 1. The old entries are deleted after the loop, because deleting
  // them on the way would shift the numbers still to be read.
  for (int32_t n = 1; n <= count; ++n) {
    EntityId route = 0;
    if (const DbStatus status = GetSubrecord(branch, kKindEdakanidx, n, &route); status != kDbOk) return status;
    if (const DbStatus status = AddRouteLink(branch, kKindEkan, route); status != kDbOk) return status;
  }
  return DeleteSubrecordsOfKind(branch, kKindEdakanidx);
}

// True when one of the node's `mkan`/`ekan` names the route.
bool NamesRoute(Index* node, EntityId route) {
  // A link that cannot be read counts as not naming the route; the search goes on with the next
  // one.
  for (int32_t kind : {kKindMkan, kKindEkan}) {
    const int32_t count = CountSubrecords(node, kind);
    for (int32_t n = 1; n <= count; ++n) {
      MkanRecord link{};
      if (GetSubrecord(node, kind, n, &link) == kDbOk && link.kanidx == route) return true;
    }
  }
  return false;
}

// The working state of one ConvertOldRouteNetwork run.
struct NetworkRun {
  // These chains hold the entities taken from the caller's pools, and ids are resolved within
  // them. Nodes made during the run join `nodes`, so they go back to the caller with the converted
  // ones.
  Index* routes = nullptr;
  Index* nodes = nullptr;
  Index* branches = nullptr;
  // Converted old node -> the old branch it stands at.
  std::unordered_map<Index*, EntityId> nodeBranch;
  // Old branch -> the node made for the route ends at it.
  std::unordered_map<EntityId, Index*> madeNode;
};

// The node a route end names: a converted node named by its node word or
// its branch word, or a converted old node standing at its branch that
// names the route.
Index* FindEndNode(NetworkRun& run, const BidxRecord& bidx, int end, EntityId route) {
  // Words 0 and 1 of `bidx` are the old branches of the two ends, words 2 and 3 their nodes. For
  // end 1 this reads word 3 first and falls back to word 1 when that node is not in the run.
  if (bidx.ino[2 + end] != 0)
    if (Index* node = FindEntityInChain(run.nodes, bidx.ino[2 + end])) return node;
  const EntityId branch = bidx.ino[end];
  if (branch == 0) return nullptr;
  if (Index* node = FindEntityInChain(run.nodes, branch)) return node;
  // Several nodes may stand at one branch, so the branch alone does not settle the choice; the
  // node must also link to this route.
  for (const auto& [node, at] : run.nodeBranch)
    if (at == branch && NamesRoute(node, route)) return node;
  return nullptr;
}

// A new node for a route end at an old branch, at the end's plan position
// and the height; with `own` set it names only this route.
DbStatus MakeEndNode(NetworkRun& run, const Index* branch, const double* at, double height, bool own, int end,
                     EntityId route, Index** made) {
  *made = nullptr;
  // The branch has been converted by now, so the clone brings its new type records and its route
  // links along.
  Index* node = CloneEntity(branch);
  if (node == nullptr) return kStNewEntityNoMemory;
  // Until the node is in run.nodes this function owns it, so each failure after the cloning has to
  // free it.
  auto fail = [node](DbStatus status) {
    FreeEntity(node);
    return status;
  };
  if (const DbStatus status = SetEntityClass(node, kClassBranch); status != kDbOk) return fail(status);
  // The clone needs numbers of its own; the route will name it by its id, which must differ from
  // the branch's.
  if (const DbStatus status = AssignEntityNumbers(node); status != kDbOk) return fail(status);
  PPoint pos{};
  GetSubrecord(node, kKindPpoint, 1, &pos);  // a branch without one gets a plain point
  pos.p[0] = at[0];
  pos.p[1] = at[1];
  pos.p[2] = height;
  if (const DbStatus status = PutFirst(node, kKindPpoint, &pos); status != kDbOk) return fail(status);
  // A node for one end of a route that has both ends at the branch must not keep the links to the
  // branch's other routes. They are replaced by one link, `mkan` for the first end and `ekan` for
  // the second.
  if (own) {
    if (const DbStatus status = DeleteSubrecordsOfKind(node, kKindMkan); status != kDbOk) return fail(status);
    if (const DbStatus status = DeleteSubrecordsOfKind(node, kKindEkan); status != kDbOk) return fail(status);
    if (const DbStatus status = AddRouteLink(node, end == 0 ? kKindMkan : kKindEkan, route); status != kDbOk)
      return fail(status);
  }
  // Nothing can fail after this step, so the failure path cannot free a node that is already in
  // the chain.
  AppendChain(&run.nodes, node);
  *made = node;
  return kDbOk;
}

// Settles both ends of a route on nodes.
DbStatus ConnectRouteEnds(NetworkRun& run, Index* route) {
  // For both ends in turn: look for an existing node, then for one made earlier at the same
  // branch, and make a new one as the last resort. The route then names the nodes, and its branch
  // words are cleared.
  const EntityId routeId = EntityIdOf(*route);
  BidxRecord bidx{};
  if (GetSubrecord(route, kKindBidx, 1, &bidx) != kDbOk) return kOldRouteNetworkBroken;
  PLine line{};
  if (const DbStatus status = GetSubrecord(route, kKindPline, 1, &line); status != kDbOk) return status;
  KsizehiRecord size{};
  GetSubrecord(route, kKindKsizehi, 1, &size);  // heights 0 without one
  // Decided before the loop and used for both ends. Two zero words do not count as the same
  // branch.
  const bool sameBranch = bidx.ino[0] != 0 && bidx.ino[0] == bidx.ino[1];

  for (int end = 0; end < 2; ++end) {
    // Points into `line`, so the height written below lands in the record that is stored at the
    // end.
    double* point = end == 0 ? line.s : line.e;
    Index* node = FindEndNode(run, bidx, end, routeId);
    // A made node is shared between routes, but not when both ends of this route are at one
    // branch: a node has one height, and the two ends may differ.
    if (node == nullptr && !sameBranch) {
      const auto made = run.madeNode.find(bidx.ino[end]);
      if (made != run.madeNode.end()) node = made->second;
    }
    if (node == nullptr) {
      const Index* branch = bidx.ino[end] != 0 ? FindEntityInChain(run.branches, bidx.ino[end]) : nullptr;
      if (branch == nullptr) return kOldRouteNetworkBroken;
      // Both ends at one branch: the route's own end heights (reals 4 and 5).
      // Otherwise its one height (real 3); the second end reads the route's
      // values even when the first end's new node carries the branch's.
      const double base = sameBranch ? size.khi[1 + end] : size.khi[0];
      // Example for both ends at a branch of height 100 with end heights 50 and 300: the first end
      // gets a node at 150, the second one at 400. With different branches and a route height of
      // 80, the same branch gives 180.
      if (const DbStatus status =
              MakeEndNode(run, branch, point, base + HeightOf(branch), sameBranch, end, routeId, &node);
          status != kDbOk)
        return status;
      // Later routes ending at this branch reuse the node, and with it the height given by the
      // route that came first.
      if (!sameBranch) run.madeNode[bidx.ino[end]] = node;
    }
    PPoint pos{};
    if (const DbStatus status = GetSubrecord(node, kKindPpoint, 1, &pos); status != kDbOk) return status;
    // The node settles the height of the end. The plan position is brought into line later, in the
    // last loop of ConvertNetwork.
    point[2] = pos.p[2];
    bidx.ino[2 + end] = EntityIdOf(*node);
  }
  // Cleared after both ends are settled, because FindEndNode and the branch look-up still read
  // these words for the second end.
  bidx.ino[0] = 0;
  bidx.ino[1] = 0;
  if (const DbStatus status = ReplaceSubrecord(route, kKindBidx, 1, &bidx); status != kDbOk) return status;
  return ReplaceSubrecord(route, kKindPline, 1, &line);
}

// The route a node's `mkan` names in the chain, else its first `ekan`'s.
Index* LeadingRoute(Index* node, Index* routes) {
  // Looks at the first link of either kind. A `mkan` whose route is not in the chain does not end
  // the search; the `ekan` link is tried next.
  for (int32_t kind : {kKindMkan, kKindEkan}) {
    MkanRecord link{};
    if (GetSubrecord(node, kind, 1, &link) != kDbOk) continue;
    if (Index* route = FindEntityInChain(routes, link.kanidx)) return route;
  }
  return nullptr;
}

// Values of one `jktype` taken over from another entity's.
DbStatus CopyJktypeValues(Index* to, const Index* from, std::initializer_list<int> values) {
  JktypeRecord target{}, source{};
  // A source without `jktype` has nothing to give, which is no error. A target without one is,
  // since the values need a record to go into.
  if (GetSubrecord(from, kKindJktype, 1, &source) != kDbOk) return kDbOk;
  if (const DbStatus status = GetSubrecord(to, kKindJktype, 1, &target); status != kDbOk) return status;
  for (int v : values) target.dat[v] = source.dat[v];
  return ReplaceSubrecord(to, kKindJktype, 1, &target);
}

// Runs in stages that build on each other: records first, then the route ends, then the values
// shared between routes and nodes, then the geometry. The first failure ends the run and leaves
// the entities as far as they got.
DbStatus ConvertNetwork(NetworkRun& run) {
  for (Index* r = run.routes; r != nullptr; r = r->next)
    if (const DbStatus status = ConvertOldRoute(r); status != kDbOk) return status;
  for (Index* n = run.nodes; n != nullptr; n = n->next) {
    EntityId branch = 0;
    if (const DbStatus status = ConvertOldNode(n, run.branches, &branch); status != kDbOk) return status;
    // Kept outside the node, because ConvertOldNode has just deleted the `kidx` that held it.
    run.nodeBranch[n] = branch;
  }
  // The branches must be converted before the route ends are connected, since MakeEndNode clones
  // them and relies on their new records and links.
  for (Index* b = run.branches; b != nullptr; b = b->next)
    if (const DbStatus status = ConvertOldBranch(b); status != kDbOk) return status;

  for (Index* r = run.routes; r != nullptr; r = r->next)
    if (const DbStatus status = ConnectRouteEnds(run, r); status != kDbOk) return status;

  // Routes take the part values of their first-end node; nodes and old
  // branches the material values of their leading route.
  for (Index* r = run.routes; r != nullptr; r = r->next) {
    BidxRecord bidx{};
    if (const DbStatus status = GetSubrecord(r, kKindBidx, 1, &bidx); status != kDbOk) return status;
    // Word 2 is the node of the first end, set by ConnectRouteEnds.
    if (const Index* first = FindEntityInChain(run.nodes, bidx.ino[2]))
      if (const DbStatus status = CopyJktypeValues(
              r, first, {jktype_field::kPartCode, jktype_field::kSymbolMode, jktype_field::kPartHeadValue});
          status != kDbOk)
        return status;
  }
  // Material and symbol number do not overlap with the part values copied above, so neither loop
  // undoes the other. Nodes made for route ends are in run.nodes by now and get their material
  // here too.
  for (Index* chain : {run.nodes, run.branches}) {
    for (Index* n = chain; n != nullptr; n = n->next) {
      const Index* route = LeadingRoute(n, run.routes);
      // A node or branch whose links lead to no route of this run keeps the zero material it got
      // on conversion.
      if (route == nullptr) continue;
      if (const DbStatus status = CopyJktypeValues(n, route, {jktype_field::kMaterial, jktype_field::kSymbolNumber});
          status != kDbOk)
        return status;
    }
  }

  // Centre lines from the nodes, outlines, and no old texts.
  for (Index* r = run.routes; r != nullptr; r = r->next) {
    BidxRecord bidx{};
    PLine line{};
    if (const DbStatus status = GetSubrecord(r, kKindBidx, 1, &bidx); status != kDbOk) return status;
    if (const DbStatus status = GetSubrecord(r, kKindPline, 1, &line); status != kDbOk) return status;
    for (int end = 0; end < 2; ++end) {
      const Index* node = FindEntityInChain(run.nodes, bidx.ino[2 + end]);
      PPoint pos{};
      if (node == nullptr) return kOldRouteNetworkBroken;
      if (const DbStatus status = GetSubrecord(node, kKindPpoint, 1, &pos); status != kDbOk) return status;
      // Copies the full point, plan position included, so routes that share a node meet exactly in
      // one point.
      std::memcpy(end == 0 ? line.s : line.e, pos.p, sizeof pos.p);
    }
    // The line has to be stored before the builder is called, because the builder is handed the
    // route itself.
    if (const DbStatus status = ReplaceSubrecord(r, kKindPline, 1, &line); status != kDbOk) return status;
    if (g_outlineBuilder != nullptr)
      if (const int status = g_outlineBuilder(r, run.nodes, run.routes); status != 0) return status;
    if (const DbStatus status = DeleteSubrecordsOfKind(r, kKindPtext); status != kDbOk) return status;
  }
  return kDbOk;
}

// ---- Systems and layers ----

DbStatus ReadEntries(const Index* work, std::vector<ZflagRecord>* entries) {
  // Subrecord n goes to position n - 1, and WriteEntries uses the same rule backwards. Entries
  // must therefore not be added, dropped or reordered between the two calls.
  const int32_t count = CountSubrecords(work, kKindZflag);
  entries->assign(count > 0 ? count : 0, ZflagRecord{});
  for (int32_t n = 1; n <= count; ++n)
    if (const DbStatus status = GetSubrecord(work, kKindZflag, n, &(*entries)[n - 1]); status != kDbOk) return status;
  return kDbOk;
}

DbStatus WriteEntries(Index* work, const std::vector<ZflagRecord>& entries) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (const DbStatus status = ReplaceSubrecord(work, kKindZflag, static_cast<int32_t>(i + 1), &entries[i]);
        status != kDbOk)
      return status;
  return kDbOk;
}

// W entry fields (0-based values of the `zflag` copy).
constexpr int kEntrySystem = 1;
// 0 means that the entry has no layer yet. The placing loops and MergeLayerSystems both test for
// it.
constexpr int kEntryLayer = 2;
// The number of the pass that placed the entry; rule 1 leaves it alone.
constexpr int kEntryOrdinal = 3;
// The layer the entity was on when the table was filled. MergeLayerSystems finds the entry again
// by it.
constexpr int kEntrySourceLayer = 4;
// The entry starts as a copy of an entity's `zflag`, so the usage is at the same position as in
// the entity.
constexpr int kEntryUsage = zflag_field::kUsage;

// The running layer of an assignment.
class LayerCursor {
 public:
  // `mark_` is the layer where the current run began. While it equals `x_`, nothing has moved the
  // cursor and a jump would leave a gap for nothing.
  explicit LayerCursor(int32_t first) : x_(first), mark_(first) {}
  int32_t x() const { return x_; }
  int32_t overflow() const { return overflow_; }

  // Where the usage type changes after a type other than 0, a layer run
  // that has moved starts at the next ten plus one.
  void TypeChange(int32_t previous, int32_t type) {
    // A previous type of 0 means that no unit came before, so the first unit starts at the first
    // layer without a jump.
    if (type != previous && previous != 0) JumpToNextTen();
  }
  void JumpToNextTen() {
    if (x_ == mark_) return;
    // From 14 this gives 14 - 4 + 11 = 21, and from 20 it gives 31. If the result is not below the
    // last layer, the cursor stays where it is and a new run begins there.
    const int32_t next = x_ - x_ % 10 + 11;
    if (next < kLastSystemLayer) x_ = next;
    mark_ = x_;
  }
  // After a unit or pass: past the last layer everything counts as
  // overflow; before it the layer moves on when something was placed.
  void Advance(bool placed) {
    // True once the cursor stands on the last layer. It then stays there, and further groups share
    // that layer while the count goes up.
    if (x_ > kLastSystemLayer - 1)
      ++overflow_;
    else if (placed)
      ++x_;
  }

 private:
  int32_t x_;
  int32_t mark_;
  int32_t overflow_ = 0;
};

// Layer rule 2 (key: source layer) or 3 (key: system number): passes over
// the unplaced entries of one usage, one layer per key.
void PlaceByPasses(std::vector<ZflagRecord>& entries, int32_t usage, int keyField, LayerCursor& cursor) {
  // Example with source layers 5, 8, 5 as keys and the cursor at 11: pass 1 puts the first and
  // third entry on layer 11, pass 2 puts the second on 12, and the closing pass leaves the cursor
  // at 13. The ordinals are 1, 2, 1.
  for (int32_t ordinal = 1;; ++ordinal) {
    const ZflagRecord* first = nullptr;
    for (const ZflagRecord& e : entries)
      if (e.dat[kEntryUsage] == usage && e.dat[kEntryLayer] == 0) {
        first = &e;
        break;
      }
    if (first == nullptr) {
      // Nothing is placed, so the layer does not move, but on the last layer this call still adds
      // to the overflow count.
      cursor.Advance(false);  // the closing pass
      return;
    }
    // The first unplaced entry gives the key, so layers are handed out in the order in which the
    // keys appear in the table.
    const int32_t key = first->dat[keyField];
    for (ZflagRecord& e : entries)
      if (e.dat[kEntryUsage] == usage && e.dat[kEntryLayer] == 0 && e.dat[keyField] == key) {
        e.dat[kEntryLayer] = cursor.x();
        e.dat[kEntryOrdinal] = ordinal;
      }
    cursor.Advance(true);
  }
}

// keyField < 0: rule 1.
DbStatus AssignLayers(Index* work, const UsageLayerTable& units, int32_t firstLayer, int keyField, int32_t* overflow) {
  // Goes through the units in their given order, then places what is left. With units 1 and 2 of
  // type 1 and unit 300 of type 2, rule 1 from layer 11 gives 11, 12 and, after the change of
  // type, 21, provided 21 is below the last layer and all three usages occur.
  if (overflow != nullptr) *overflow = 0;
  std::vector<ZflagRecord> entries;
  if (const DbStatus status = ReadEntries(work, &entries); status != kDbOk) return status;
  LayerCursor cursor(firstLayer);
  int32_t previousType = 0;
  for (const UsageLayerUnit& unit : units) {
    cursor.TypeChange(previousType, unit.type);
    previousType = unit.type;
    if (keyField < 0) {
      // Rule 1 gives a whole usage one layer, whatever its systems or source layers. A usage
      // without entries uses up no layer.
      bool placed = false;
      for (ZflagRecord& e : entries)
        if (e.dat[kEntryUsage] == unit.usage) {
          e.dat[kEntryLayer] = cursor.x();
          placed = true;
        }
      cursor.Advance(placed);
    } else {
      PlaceByPasses(entries, unit.usage, keyField, cursor);
    }
  }
  // The leftovers start a run of their own. Without units there was no run before them, so they
  // begin at the first layer.
  if (previousType != 0) cursor.JumpToNextTen();
  int32_t ordinal = 0;
  for (ZflagRecord& e : entries) {
    // What still has layer 0 has a usage that no unit names. Such entries get a layer one by one,
    // even if they share a usage.
    if (e.dat[kEntryLayer] != 0) continue;
    e.dat[kEntryLayer] = cursor.x();
    if (keyField >= 0) e.dat[kEntryOrdinal] = ++ordinal;
    cursor.Advance(true);
  }
  if (const DbStatus status = WriteEntries(work, entries); status != kDbOk) return status;
  // The message does not turn the result into a failure: the layers are already written, and a
  // caller that passed `overflow` can read the count.
  if (cursor.overflow() > 0) FailMsg(Jp("最後のレイヤーに複数の系統が登録されました"), 20, 0);
  if (overflow != nullptr) *overflow = cursor.overflow();
  return kDbOk;
}

// ---- Merging ----

// The ids of the entities the route or node refers to, in record order.
std::vector<EntityId> ReferredIds(Index* e) {
  // The list may name an id twice when several records refer to it. GatherCopies and ChangeInPlace
  // each skip repeats themselves.
  std::vector<EntityId> ids;
  const int32_t joints = CountSubrecords(e, kKindJoint);
  for (int32_t n = 1; n <= joints; ++n) {
    JointRecord joint{};
    if (GetSubrecord(e, kKindJoint, n, &joint) == kDbOk && joint.type != kJointWithoutPart && joint.bziidx != 0)
      ids.push_back(joint.bziidx);
  }
  const int32_t ducts = CountSubrecords(e, kKindDuct);
  for (int32_t n = 1; n <= ducts; ++n) {
    DuctRecord duct{};
    if (GetSubrecord(e, kKindDuct, n, &duct) == kDbOk && duct.bziidx != 0) ids.push_back(duct.bziidx);
  }
  const int32_t links = CountSubrecords(e, kKindBziidx);
  for (int32_t n = 1; n <= links; ++n) {
    EntityId id = 0;
    if (GetSubrecord(e, kKindBziidx, n, &id) == kDbOk && id != 0) ids.push_back(id);
  }
  return ids;
}

// Copies of the referred groups from the store, numbered and moved, behind
// *out.
DbStatus GatherCopies(Index* owner, int32_t layer, Index** out) {
  int system = 0;
  GetSystemNo(owner, &system);
  for (const EntityId id : ReferredIds(owner)) {
    // Copies are found under the id of the stored entity, so a group that came in through an
    // earlier reference is recognised here.
    if (FindEntityInChain(*out, id) != nullptr) continue;
    Index* copies = nullptr;
    const DbStatus copied = CopyEntityGroup(id, &copies);
    // A reference to an entity the drawing no longer holds is left behind.
    if (copied == kStCopyEntityByNumberNotFound) continue;
    if (copied != kDbOk) return copied;
    // From here to the append the copies belong to this function, so a failure frees the whole
    // chain before returning.
    DbStatus status = SetSystemNoOnChain(copies, static_cast<uint32_t>(system), nullptr);
    // The range is checked before the first copy gets the layer, and a status that already failed
    // is not overwritten.
    if (status == kDbOk && (layer < kFirstSystemLayer || layer > kLastSystemLayer)) status = kSystemLayerOutOfRange;
    for (Index* c = copies; status == kDbOk && c != nullptr; c = c->next) status = SetEntityLayer(c, layer);
    if (status != kDbOk) {
      FreeEntityChain(copies);
      return status;
    }
    // A member already gathered through another reference is not taken twice.
    for (Index* c = copies; c != nullptr;) {
      // Read before the removal, after which `c` may no longer be used.
      Index* next = c->next;
      if (FindEntityInChain(*out, EntityIdOf(*c)) != nullptr) RemoveEntity(&copies, c);
      c = next;
    }
    AppendChain(out, copies);
  }
  return kDbOk;
}

// Changes the referred entities themselves, found through the map, instead of copies. From each
// one it follows the group links in both directions, so the rest of the group gets the same layer
// and system number.
DbStatus ChangeInPlace(Index* owner, int32_t layer, const ReferenceNumberMap& map) {
  int system = 0;
  GetSystemNo(owner, &system);
  const EntityId ownerId = EntityIdOf(*owner);
  std::unordered_set<Index*> seen;
  for (const EntityId id : ReferredIds(owner)) {
    const auto found = map.find(id);
    if (found == map.end()) continue;
    std::vector<Index*> work{found->second};
    while (!work.empty()) {
      Index* e = work.back();
      work.pop_back();
      // Group links can lead back to where they started; without this test the walk would not end.
      if (e == nullptr || !seen.insert(e).second) continue;
      if (const DbStatus status = SetEntityLayer(e, layer); status != kDbOk) return status;
      // A system number out of range is tolerated: the entity still gets its layer and its link to
      // the owner.
      if (const DbStatus status = SetSystemNoField(e, static_cast<uint32_t>(system), nullptr);
          status != kDbOk && status != kStSystemNoOutOfRange)
        return status;
      if (const DbStatus status = SetLinkIfNoJsize(ownerId, e); status != kDbOk) return status;
      GroupLinks links{};
      // An entity without group links stands alone, and the walk goes on with the rest of the
      // list.
      if (GetSubrecord(e, kKindGroup, 1, &links) != kDbOk) continue;
      for (const EntityId next : {links.next, links.prev}) {
        const auto member = map.find(next);
        if (next != 0 && member != map.end()) work.push_back(member->second);
      }
    }
  }
  return kDbOk;
}

// ---- Sprinkler heads ----

Index* FirstOfClass(Index* chain, int32_t classNo) {
  for (Index* e = chain; e != nullptr; e = e->next)
    if (e->classNo == classNo) return e;
  return nullptr;
}

DbStatus SetPointHeight(Index* e, double height) {
  // A missing entity or one without a point is accepted, because a head group need not have a part
  // head.
  if (e == nullptr || !Has(e, kKindPpoint)) return kDbOk;
  PPoint pos{};
  if (const DbStatus status = GetSubrecord(e, kKindPpoint, 1, &pos); status != kDbOk) return status;
  pos.p[2] = height;
  return ReplaceSubrecord(e, kKindPpoint, 1, &pos);
}

// A clone of the head with fresh numbers, without the kinds given.
DbStatus CloneHead(const Index* head, std::initializer_list<int32_t> dropped, Index** clone) {
  *clone = CloneEntity(head);
  if (*clone == nullptr) return kStNewEntityNoMemory;
  // The numbers come first, then the kinds are dropped until one fails. On failure the clone is
  // freed and *clone is null, so callers own a complete clone or none.
  DbStatus status = AssignEntityNumbers(*clone);
  for (int32_t kind : dropped)
    if (status == kDbOk) status = DeleteSubrecordsOfKind(*clone, kind);
  if (status != kDbOk) {
    FreeEntity(*clone);
    *clone = nullptr;
  }
  return status;
}

// The value the sprinkler tables give for a head size.
double HeadTableValue(double size) {
  double keys[kHeadSizeEntries] = {};
  double values[kHeadSizeEntries] = {};
  ReadHeadSizeTable(keys, values);  // without a table every size reads 0
  double value = 0.0;
  LookupHeadSizeTable(size, keys, values, &value);
  return value;
}

// Moves the circles to their new places, gives the heights, and makes a port when the group has
// none. A group without a head is left untouched and counts as success. After a failure the group
// may be partly changed and a circle may already be in *removed, so the caller must deal with both
// chains.
DbStatus ConvertHeadGroup(Index** group, Index** removed) {
  Index* head = FirstOfClass(*group, kClassSprinklerHead);
  if (head == nullptr) return kDbOk;
  Index* partHead = FirstOfClass(*group, kClassPartHead);
  Index* surface = FirstOfClass(*group, kClassSurface);
  Index* circle = FirstOfClass(*group, kClassCircle);
  Index* port = FirstOfClass(*group, kClassPort);

  // The group's circle: the surface's (taken from it) or the circle
  // entity's (which then goes).
  PCircle kept{};
  bool hasKept = false;
  // The surface's circle has precedence. When it is used, a circle entity in the group stays where
  // it is.
  if (surface != nullptr && Has(surface, kKindPcircle)) {
    if (const DbStatus status = GetSubrecord(surface, kKindPcircle, 1, &kept); status != kDbOk) return status;
    if (const DbStatus status = DeleteSubrecord(surface, kKindPcircle, 1); status != kDbOk) return status;
    hasKept = true;
  } else if (circle != nullptr) {
    if (Has(circle, kKindPcircle)) {
      if (const DbStatus status = GetSubrecord(circle, kKindPcircle, 1, &kept); status != kDbOk) return status;
      hasKept = true;
    }
    // Ownership passes to *removed, also for a circle entity that held no circle record.
    UnlinkEntity(group, circle);
    AppendChain(removed, circle);
  }

  KutidtRecord kuti{};
  if (port != nullptr) GetSubrecord(port, kKindKutidt, 1, &kuti);  // a port without one: all zero
  // The port's height applies to part head, head and kept circle. Without a port it is 0.
  const double height = kuti.takasa;
  if (const DbStatus status = SetPointHeight(partHead, height); status != kDbOk) return status;
  if (const DbStatus status = SetPointHeight(head, height); status != kDbOk) return status;

  // New entities wait here, outside the group, so that a failure can free them without touching
  // the group's own members.
  Index* added = nullptr;
  auto fail = [&added](DbStatus status) {
    FreeEntityChain(added);
    return status;
  };
  PCircle own{};
  // The comparison is made on the low byte read as a signed number: 249 reads as -7 and means no
  // circle. Other values give the head's own circle an entity of its own.
  if (GetSubrecord(head, kKindPcircle, 1, &own) == kDbOk && static_cast<int8_t>(own.atr) != kHeadCircleNone) {
    Index* drawn = nullptr;
    // The clone keeps the head's remaining records, such as its style, but not its point, size,
    // pitch or old circle. The circle is added again with its attribute set to 0.
    if (const DbStatus status = CloneHead(head, {kKindPpoint, kKindReal, kKindPitch, kKindPcircle}, &drawn);
        status != kDbOk)
      return fail(status);
    AppendChain(&added, drawn);
    own.atr = 0;
    if (const DbStatus status = AddSubrecords(drawn, kKindPcircle, {&own}); status != kDbOk) return fail(status);
    if (const DbStatus status = SetEntityClass(drawn, kClassCircle); status != kDbOk) return fail(status);
  }
  // The head loses its former circle in either case, and then takes the group's circle if that has
  // a radius above 0.
  if (const DbStatus status = DeleteSubrecordsOfKind(head, kKindPcircle); status != kDbOk) return fail(status);
  if (hasKept && kept.r[0] > 0.0) {
    kept.o[2] = height;
    if (const DbStatus status = AddSubrecords(head, kKindPcircle, {&kept}); status != kDbOk) return fail(status);
  }

  if (port == nullptr) {
    double size = 0.0;
    GetSubrecord(head, kKindReal, 1, &size);  // a head without size: 0
    Index* made = nullptr;
    // The clone is taken after the head's point and circle were settled. Both stay on it, so the
    // made port stands at the head's position.
    if (const DbStatus status = CloneHead(head, {kKindStyle, kKindReal, kKindPitch, kKindKutidt}, &made);
        status != kDbOk)
      return fail(status);
    AppendChain(&added, made);
    KutidtRecord record{};
    // A head of size 0 gives kind 22 and one of size 15 gives kind 23. The table value goes into
    // the record in both cases.
    record.kuti = size == 0.0 ? kPortHeadNoSize : kPortHeadSized;
    record.kdat[3] = HeadTableValue(size);
    if (const DbStatus status = AddSubrecords(made, kKindKutidt, {&record}); status != kDbOk) return fail(status);
    if (const DbStatus status = SetEntityClass(made, kClassPort); status != kDbOk) return fail(status);
  }
  AppendChain(group, added);
  // The group owns the new entities now. Clearing the pointer keeps `fail` from freeing them.
  added = nullptr;
  // Links come last, when the members are settled: the circle may have left the group and new
  // entities may have joined it.
  return SetGroupLinks(*group);
}

}  // namespace

// ---- Outline slot and select joints -----------------------------------------------------------

void SetRouteOutlineBuilder(RouteOutlineBuilder builder) { g_outlineBuilder = builder; }
RouteOutlineBuilder GetRouteOutlineBuilder() { return g_outlineBuilder; }

bool IsJointType_Select(int32_t jointType) { return SelectJointTypes().count(jointType) != 0; }
void SetSelectJointType(int32_t jointType, bool holds) {
  if (holds)
    SelectJointTypes().insert(jointType);
  else
    SelectJointTypes().erase(jointType);
}
// Looks at the first joint of the node; a null node or one without a joint gives false.
bool HasSelectJoint(const Index* node) {
  JointRecord joint{};
  return node != nullptr && GetSubrecord(node, kKindJoint, 1, &joint) == kDbOk && IsJointType_Select(joint.type);
}

// Puts both pieces of process-wide state back to their start values, no builder and no select
// types.
void ResetOlderConveyanceState() {
  g_outlineBuilder = nullptr;
  SelectJointTypes().clear();
}

// ---- Routes, nodes and old branches -----------------------------------------------------------

DbStatus ConvertOldRouteNetwork(Index** routePool, Index** nodePool, Index** branchPool, Index** failedRoutes,
                                Index** failedNodes) {
  NetworkRun run;
  TakeFromPool(routePool, &run.routes, [](const Index* e) { return Has(e, kKindType); });
  TakeFromPool(nodePool, &run.nodes, [](const Index* e) {
    KidxRecord kidx{};
    // An old node must link to at least one route. The words are joined bit by bit, so the result
    // is 0 exactly when the four of them are 0; the branch word 0 is not asked for here.
    return Has(e, kKindType) && GetSubrecord(e, kKindKidx, 1, &kidx) == kDbOk &&
           (kidx.ino[1] | kidx.ino[2] | kidx.ino[3] | kidx.ino[4]) != 0;
  });
  TakeFromPool(branchPool, &run.branches,
               [](const Index* e) { return Has(e, kKindType) && (Has(e, kKindEdakanidx) || Has(e, kKindKanidx)); });

  const DbStatus status = ConvertNetwork(run);
  if (status == kDbOk) {
    AppendChain(routePool, run.routes);
    AppendChain(nodePool, run.nodes);
  } else {
    // The failed chains can hold entities in mixed states, old and converted, together with nodes
    // made before the failure.
    AppendChain(failedRoutes, run.routes);
    AppendChain(failedNodes, run.nodes);
  }
  // The branches go back to their pool whether or not the run succeeded; there is no failed chain
  // for them.
  AppendChain(branchPool, run.branches);
  return status;
}

// ---- Systems and their layers -----------------------------------------------------------------

DbStatus SetLayerSystemNumbers(Index* work, Index* routes, Index* nodes) {
  // The first route supplies the opening entry, so without routes nothing is entered, even if
  // there are nodes.
  if (routes == nullptr) return kDbOk;
  // Builds a table entry from a copy of the entity's own `zflag`, which brings the usage along.
  // System, layer and source layer are then set in the copy; the entity itself is not changed.
  auto entryOf = [](const Index* e, ZflagRecord* entry) {
    if (const DbStatus status = GetSubrecord(e, kKindZflag, 1, entry); status != kDbOk) return status;
    int system = 0;
    GetSystemNo(e, &system);
    entry->dat[kEntrySystem] = system;
    entry->dat[kEntryLayer] = 0;
    entry->dat[kEntrySourceLayer] = LayerOf(e);
    return kDbOk;
  };
  ZflagRecord entry{};
  if (const DbStatus status = entryOf(routes, &entry); status != kDbOk) return status;
  // Number of the first entry this call adds. Entries already in the table from before are not
  // compared, so they do not suppress new ones.
  const int32_t first = CountSubrecords(work, kKindZflag) + 1;
  if (const DbStatus status = AddSubrecords(work, kKindZflag, {&entry}); status != kDbOk) return status;

  for (Index* chain : {routes, nodes}) {
    for (Index* e = chain; e != nullptr; e = e->next) {
      if (const DbStatus status = entryOf(e, &entry); status != kDbOk) return status;
      bool known = false;
      // Counted again for each entity, because the table grows inside the loop.
      const int32_t count = CountSubrecords(work, kKindZflag);
      for (int32_t n = first; n <= count && !known; ++n) {
        ZflagRecord held{};
        if (const DbStatus status = GetSubrecord(work, kKindZflag, n, &held); status != kDbOk) return status;
        // One entry stands for a usage on a source layer. The system number is not compared, so
        // the entry keeps that of the first entity met.
        known = held.dat[kEntryUsage] == entry.dat[kEntryUsage] &&
                held.dat[kEntrySourceLayer] == entry.dat[kEntrySourceLayer];
      }
      if (!known)
        if (const DbStatus status = AddSubrecords(work, kKindZflag, {&entry}); status != kDbOk) return status;
    }
  }
  return kDbOk;
}

void GetUsageLayerUnits(const YoutoTable& table, UsageLayerTable* units) {
  units->clear();
  std::string name;
  // The numbers are scanned upwards, so the units come out sorted, and those without a name are
  // left out. The types are 1 and 2; 0 stays free because AssignLayers uses it for "no unit yet".
  for (int32_t service = 1; service <= kLastServiceNumber; ++service)
    if (table.GetName(service, &name)) units->push_back({service, IsDuctYoutoNumber(service) ? 2 : 1});
}

DbStatus SetSystemByLayer1(Index* work, const UsageLayerTable& units, int32_t firstLayer, int32_t* overflow) {
  // The negative key field selects rule 1, one layer per usage.
  return AssignLayers(work, units, firstLayer, -1, overflow);
}

DbStatus SetSystemByLayer2(Index* work, const UsageLayerTable& units, int32_t firstLayer) {
  // One layer per source layer within a usage. There is no count for the caller here; an overflow
  // shows in the message alone.
  return AssignLayers(work, units, firstLayer, kEntrySourceLayer, nullptr);
}

DbStatus SetSystemByLayer3(Index* work, const UsageLayerTable& units, int32_t firstLayer, int32_t* overflow) {
  // One layer per system number within a usage.
  return AssignLayers(work, units, firstLayer, kEntrySystem, overflow);
}

DbStatus MergeLayerSystems(Index* work, Index* routes, Index* nodes, int referenceMode,
                           const ReferenceNumberMap* numberMap, Index** out) {
  // The table is read once and not written back; the loop changes the entities and what they refer
  // to.
  std::vector<ZflagRecord> entries;
  if (const DbStatus status = ReadEntries(work, &entries); status != kDbOk) return status;
  for (Index* chain : {routes, nodes}) {
    for (Index* e = chain; e != nullptr; e = e->next) {
      ZflagRecord zf{};
      if (const DbStatus status = GetSubrecord(e, kKindZflag, 1, &zf); status != kDbOk) return status;
      int system = 0;
      GetSystemNo(e, &system);
      // Read before the layer is set below, since the entry is found by the layer the entity had
      // when the table was filled.
      const int32_t source = LayerOf(e);
      const ZflagRecord* match = nullptr;
      for (const ZflagRecord& entry : entries)
        if (entry.dat[kEntrySystem] == system && entry.dat[kEntryUsage] == zf.dat[zflag_field::kUsage] &&
            entry.dat[kEntrySourceLayer] == source && entry.dat[kEntryLayer] != 0) {
          match = &entry;
          break;
        }
      // Entities without a placed entry keep their layer, and their references are left alone.
      if (match == nullptr) continue;
      const int32_t layer = match->dat[kEntryLayer];
      if (const DbStatus status = SetEntityLayer(e, layer); status != kDbOk) return status;
      DbStatus status = kDbOk;
      // Mode 0 gathers moved copies in *out and leaves the stored entities as they are. Other
      // modes change the entities in the map. If the pointer a mode needs is null, the references
      // are skipped without an error.
      if (referenceMode == 0)
        status = out != nullptr ? GatherCopies(e, layer, out) : kDbOk;
      else if (numberMap != nullptr)
        status = ChangeInPlace(e, layer, *numberMap);
      if (status != kDbOk) return status;
    }
  }
  return kDbOk;
}

DbStatus ReduceChainToLines(Index* chain) {
  // Keeps the first centre line and the first style of an entity and removes the remaining
  // subrecords. An entity with two lines and two styles ends up with two subrecords.
  for (Index* e = chain; e != nullptr; e = e->next) {
    bool line = false, style = false;
    for (SubrecordNode* node = e->firstSubrecord; node != nullptr;) {
      // Fetched before the node may be removed, after which its own `next` is gone.
      SubrecordNode* next = node->next;
      bool keep = false;
      if (node->kind == kKindPline && !line) keep = line = true;
      if (node->kind == kKindStyle && !style) keep = style = true;
      if (!keep)
        if (const DbStatus status = RemoveSubrecordNode(e, node); status != kDbOk) return status;
      node = next;
    }
    if (const DbStatus status = SetEntityClass(e, kClassLine); status != kDbOk) return status;
    e->variant = 0;
  }
  return kDbOk;
}

// A value already held is reported as kIntValuePresent and not added again, so callers must tell
// that result from a real failure.
DbStatus AddUniqueInt166(Index* entity, int32_t value) {
  const int32_t count = CountSubrecords(entity, kKindInt);
  for (int32_t n = 1; n <= count; ++n) {
    int32_t held = 0;
    if (GetSubrecord(entity, kKindInt, n, &held) == kDbOk && held == value) return kIntValuePresent;
  }
  return AddSubrecords(entity, kKindInt, {&value});
}

DbStatus SetLinkIfNoJsize(EntityId id, Index* entity) {
  // Nothing to link is no error. ChangeInPlace passes entities with `jsize` here as well and
  // relies on kDbOk for them.
  if (id == 0 || entity == nullptr || Has(entity, kKindJsize)) return kDbOk;
  // Overwrites the first link, so a second call with another id replaces the link instead of
  // adding one.
  return PutFirst(entity, kKindIno, &id);
}

// ---- Sprinkler heads and section marks ---------------------------------------------------------

DbStatus ConvertSprinklerHead(Index** group, Index** removed) { return ConvertHeadGroup(group, removed); }

DbStatus CollectKind78Groups(Index** newChain, Index** oldChain) {
  // The ids are collected before the first group is copied, which keeps the search and its cursor
  // apart from the copying.
  std::vector<EntityId> heads;
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus found = FindEntity(kSearchFirst, 0, kClassSprinklerHead, 0, &id, &cursor); found == kDbOk;
       found = FindEntity(kSearchNext, 0, kClassSprinklerHead, 0, &id, &cursor))
    heads.push_back(id);
  for (const EntityId head : heads) {
    // A group can hold several heads. Those that came in with an earlier group are not copied a
    // second time.
    if (FindEntityInChain(*newChain, head) != nullptr) continue;
    Index* group = nullptr;
    // A group that cannot be copied or converted is left out, and the rest goes on; the function
    // returns kDbOk even then.
    if (CopyEntityGroup(head, &group) != kDbOk) continue;
    // The head leads its group, so that the conversion finds it first.
    if (Index* self = FindEntityInChain(group, head); self != nullptr && self != group) {
      UnlinkEntity(&group, self);
      LinkEntityChain(&group, self);
    }
    Index* removed = nullptr;
    // A failed conversion leaves pieces in both chains, so both are freed here. On success they
    // pass to the caller's chains.
    if (ConvertHeadGroup(&group, &removed) != kDbOk) {
      FreeEntityChain(group);
      FreeEntityChain(removed);
      continue;
    }
    AppendChain(newChain, group);
    AppendChain(oldChain, removed);
  }
  return kDbOk;
}

// Gives section marks the name, scale and number of the view they belong to, found through the
// model number in the mark's id.
DbStatus ConvertKind80Numbers(const ViewRecord* views, Index* chain) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    // Deleted marks are passed over, and so are marks that already hold an integer. That makes a
    // second run over the same chain add nothing to finished marks.
    if (e->classNo != kClassSectionMark || (e->flags & kFlagsDelBit) != 0 || Has(e, kKindInt)) continue;
    const int32_t modeNo = GetIdModeNo(EntityIdOf(*e));
    const ViewRecord* view = views;
    while (view != nullptr && view->placement[1].modelNumber != modeNo) view = view->next;
    // A mark whose number belongs to no view stays without the three values.
    if (view == nullptr) continue;
    if (view->name != nullptr)
      if (const DbStatus status = AddSubrecords(e, kKindString, {view->name}); status != kDbOk) return status;
    // The view is found by the model number of placement 1, but the scale comes from placement 0.
    const double scale = view->placement[0].scale;
    if (const DbStatus status = AddSubrecords(e, kKindReal, {&scale}); status != kDbOk) return status;
    // Added last, because its presence is what marks the entity as done in the test above.
    if (const DbStatus status = AddSubrecords(e, kKindInt, {&modeNo}); status != kDbOk) return status;
  }
  return kDbOk;
}
