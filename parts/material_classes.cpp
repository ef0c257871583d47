/*
 * Chooses display variants for routes, branch nodes and chains of solids, and writes them into the
 * entity records. For nodes, three entry points gather route materials from different sources into
 * a RouteClassCount, and DecideNodeVariant turns the counts into one variant, with 0 meaning no
 * change. For chains, the callers pick a variant pair by duct type, material or joint, and
 * SetChainSubKinds applies it. SetConnectionMark does both for a pipe joint, chain first and node
 * last.
 */
#include "parts/material_classes.h"

#include <cstring>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/connection_lookups.h"
#include "parts/field_accessors.h"
#include "parts/fitting_work_record.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"

namespace {

constexpr int kKindMaterial = 3;  // CheckMaterial of a material code
constexpr int kKindPart = 0;      // CheckMaterial of a part code

// The counts of the routes at a node, each in the first class that fits.
struct RouteClassCount {
  int total = 0;
  int flexible = 0;
  int lead = 0;
  int poly = 0;
  int refrigerant = 0;

  void Add(int32_t material) {
    // Routes that fit no class still raise the total, so a single plain pipe among poly routes
    // keeps poly below total and the node falls through to its part code.
    ++total;
    if (IsKanzai_Duct_FlexGroup(material, 0)) {
      ++flexible;
    } else if (IsKanzai_Haikan_Enkan(material, 0)) {
      ++lead;
    } else if (IsKanzai_Haikan_Porikan(material, 0)) {
      ++poly;
    } else if (IsKanzai_Haikan_Reibaikan(material, 0)) {
      ++refrigerant;
    }
  }
};

// The shared decision over counted routes. `valveResult` is what a node
// that already is a valve branch gets; `partCode` feeds the fallback.
uint16_t DecideNodeVariant(const Index* node, const RouteClassCount& count, uint16_t valveResult, int32_t partCode) {
  // This must come first: with no routes every count equals the total, and the next test would
  // report a flexible node.
  if (count.total == 0) return 0;
  if (count.flexible == count.total) return kVariantNodeFlexible;
  if (count.lead == count.total) return kVariantNodeLead;
  // The position of this test matters: all-flexible or all-lead routes override a valve branch,
  // while poly, refrigerant and mixed routes do not.
  if (node->variant == kVariantNodeValve) return valveResult;
  if (count.poly == count.total) return kVariantNodePoly;
  if (count.refrigerant == count.total) return kVariantNodeRefrigerant;
  return GetBranchNodeVariant(partCode, GetSubrec11Field6(node));
}

// The route of a connection record: in the chain, else in the drawing.
const Index* FindRoute(Index* routes, EntityId id) {
  if (id == 0) return nullptr;
  if (Index* found = FindEntityInChain(routes, id)) return found;
  Index* stored = nullptr;
  if (FindEntityByNumber(id, &stored) != 0) return nullptr;
  return stored;
}

void CountConnection(const Index* node, int32_t kind, int32_t n, Index* routes, RouteClassCount* count) {
  MkanRecord record{};
  // An unreadable subrecord or a route found nowhere is skipped without raising the total, so it
  // cannot spoil an "all routes" test. Both kinds are read into an MkanRecord, and only kanidx is
  // used.
  if (GetSubrecord(node, kind, n, &record) != 0) return;
  if (const Index* route = FindRoute(routes, record.kanidx)) count->Add(GetSubrec30Field3(route));
}

}  // namespace

void SetEntitySubKind(uint16_t variant, Index* entity) {
  if (entity != nullptr) entity->variant = variant;
}

uint16_t GetBranchNodeVariant(int32_t partCode, int32_t /*usage*/) {
  const int mask = CheckMaterial(partCode, kKindPart);
  // Rectangular wins when the mask has bits of both duct classes.
  if ((mask & kMaterialClassRectDuct) != 0) return kVariantNodeDuct;
  if ((mask & kMaterialClassRoundDuct) != 0) return kVariantNodeRoundDuct;
  return kVariantNodeJoint;
}

uint16_t GetConveyanceKind(int32_t material, int32_t usage) {
  const int mask = CheckMaterial(material, kKindMaterial);
  if ((mask & kMaterialClassRectDuct) != 0) return kVariantRouteDuct;
  if ((mask & kMaterialClassRoundDuct) != 0) {
    // Flexible is asked only for round ducts, so a rectangular duct material gives 3 whatever that
    // predicate says.
    return IsKanzai_Duct_FlexGroup(material, usage) ? kVariantRouteFlexible : kVariantRouteRoundDuct;
  }
  if (IsKanzai_Haikan_Reibaikan(material, usage)) return kVariantRouteRefrigerant;
  if (IsKanzai_Haikan_Enkan(material, usage)) return kVariantRouteLead;
  if (IsKanzai_Haikan_Porikan(material, usage)) return kVariantRoutePoly;
  return kVariantRoutePipe;
}

uint16_t GetNodeVariantByRoutes(const Index* node, Index* routes) {
  if (node == nullptr) return 0;
  RouteClassCount count;
  CountConnection(node, kKindMkan, 1, routes, &count);
  const int32_t ekans = CountSubrecords(node, kKindEkan);
  // Subrecords are numbered from 1, hence the inclusive upper bound.
  for (int32_t n = 1; n <= ekans; ++n) CountConnection(node, kKindEkan, n, routes, &count);
  return DecideNodeVariant(node, count, kVariantNodeValve, GetSubrec30Field0(node));
}

uint16_t GetBranchSubKindByRoutes(const Index* node, const FittingWorkRecord& record) {
  if (node == nullptr) return 0;
  RouteClassCount count;
  for (const RouteRecord& slot : record.routes) {
    if (slot.routeId != 0) count.Add(slot.material);
  }
  return DecideNodeVariant(node, count, 0, GetSubrec30Field0(node));
}

uint16_t GetJointNodeVariant(const Index* node, const JointWorkRecord& record) {
  if (node == nullptr) return 0;
  RouteClassCount count;
  for (const JointPort& port : record.ports) {
    if (port.routeId != 0) count.Add(port.routeType[3]);
  }
  return DecideNodeVariant(node, count, 0, record.jointType[0]);
}

void GetDuctSubKinds(int32_t ductType, uint16_t* variant, uint16_t* headVariant) {
  struct Row {
    int kind;
    uint16_t variant;
    uint16_t head;
  };
  static constexpr Row kRows[] = {
      {4, 14, 31}, {14, 15, 32}, {11, 16, 33}, {6, 17, 34}, {9, 19, 36},  {13, 20, 37}, {12, 21, 38},
      {5, 22, 39}, {3, 51, 35},  {8, 52, 35},  {7, 53, 54}, {16, 63, 64}, {17, 65, 35}, {18, 78, 79},
  };
  // These defaults stand when the kind has no row in the table.
  uint16_t v = 18;
  uint16_t h = 35;
  const int kind = GetDuctType_Kind(ductType);
  for (const Row& row : kRows) {
    if (row.kind == kind) {
      v = row.variant;
      h = row.head;
      break;
    }
  }
  if (variant != nullptr) *variant = v;
  if (headVariant != nullptr) *headVariant = h;
}

void SetChainSubKinds(int32_t classNo, uint16_t variant, uint16_t headVariant, Index* chain) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    int32_t entityClass = 0;
    if (GetEntityClass(e, &entityClass) != 0) continue;
    if (entityClass == classNo) {
      const bool reinforcing = classNo == kClassDuct && CountSubrecords(e, kKindReal) > 0;
      e->variant = reinforcing ? kVariantReinforcingFlange : variant;
    } else if (entityClass == kClassPartHead) {
      e->variant = headVariant;
    } else if (IsCenterLineEntity(e)) {
      if (classNo == kClassDuct) {
        // The variant is written only once the class change has succeeded, since its number
        // belongs to the new class. A centre line that already has class classNo is caught by the
        // first test and takes the plain variant instead.
        if (SetEntityClass(e, kClassDuct) == 0) e->variant = kVariantDuctCentreLine;
      } else if (classNo == kClassPipe) {
        if (SetEntityClass(e, kClassPipe) == 0) e->variant = kVariantPipeCentreLine;
      }
    }
  }
}

void SetChainSubKindsByDuctType(int32_t ductType, Index* chain) {
  uint16_t variant = 0;
  uint16_t head = 0;
  GetDuctSubKinds(ductType, &variant, &head);
  SetChainSubKinds(kClassDuct, variant, head, chain);
}

void SetChainSubKindsByMaterial(int32_t material, int32_t usage, Index* chain) {
  const int mask = CheckMaterial(material, kKindMaterial);
  if (IsDuctMaterialClass(mask)) {
    uint16_t variant = 13;
    if (IsKanzai_Duct_Maru_Sp(material, usage)) {
      variant = 49;
    } else if (IsKanzai_Duct_FlexGroup(material, usage)) {
      variant = 77;
    }
    SetChainSubKinds(kClassDuct, variant, kVariantHeadForTotals, chain);
    return;
  }
  uint16_t variant = 9;
  if (IsKanzai_Haikan_Enkan(material, usage)) {
    variant = 76;
  } else if (IsKanzai_Haikan_Porikan(material, usage) || IsKanzai_Haikan_Reibaikan(material, usage)) {
    // Poly and refrigerant share one variant for solids, unlike the route variants of
    // GetConveyanceKind.
    variant = 73;
  }
  SetChainSubKinds(kClassPipe, variant, kVariantHeadForTotals, chain);
}

void SetConnectionMark(Index* node, const JointWorkRecord& record, Index* chain) {
  const int32_t usage = node != nullptr ? GetSubrec11Field6(node) : 0;
  const int32_t partCode = record.jointType[0];
  const bool duct = IsDuctMaterialClass(CheckMaterial(partCode, kKindPart));
  const int32_t j = record.jointNumber;
  // The file word is a fixed field: compare only what lies inside it.
  char fileWord[sizeof record.fileWord + 1] = {};
  // The buffer is one byte longer than the field and zeroed, so the text ends even when the field
  // is full.
  std::memcpy(fileWord, record.fileWord, sizeof record.fileWord);
  const bool bend = IsJointFileName_Bendo(fileWord);
  const int32_t classNo = duct ? kClassDuct : kClassPipe;

  // On a valve branch the joint number picks the pair, and a bend makes no difference. A pipe gets
  // 10 and 28 for a table row, 12 and 30 for -4, and 11 and 29 otherwise.
  if (node != nullptr && node->variant == kVariantNodeValve) {
    if (j >= 1) {
      SetChainSubKinds(classNo, duct ? 0 : 10, 28, chain);
    } else if (j == -4) {
      SetChainSubKinds(classNo, duct ? 0 : 12, 30, chain);
    } else {
      // The node stops being a valve here, so the decision at the end may replace this value by
      // one from the routes; with no filled ports it stays.
      node->variant = GetBranchNodeVariant(partCode, usage);
      SetChainSubKinds(classNo, duct ? 50 : 11, 29, chain);
    }
  } else if (j == -4) {
    SetChainSubKinds(classNo, duct ? 0 : 12, 30, chain);
  } else if (duct) {
    SetChainSubKinds(classNo, bend ? 75 : 50, 29, chain);
  } else {
    SetChainSubKinds(classNo, bend ? 74 : 11, 29, chain);
  }

  // Runs last because it reads the node variant as left above. A node that is still a valve gives
  // 0 and is kept, unless its routes are all flexible or all lead. A null node also gives 0, which
  // guards the write below.
  const uint16_t variant = GetJointNodeVariant(node, record);
  if (variant != 0) node->variant = variant;
}
