// The builders of duct fittings by duct kind, and the choice among them.
//
// A new builder adds one row to kBuilders below (and includes its header);
// nothing else changes. Kinds whose builder is picked by sub type or by
// the second branch route add one row per choice, the most specific first.
#include <cstddef>

#include "handover/core_tables.h"
#include "solids/common/fitting_record.h"
#include "solids/common/flange_stop.h"
#include "solids/fittings/branch_stubs.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/hopper.h"
#include "solids/fittings/s_duct.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/store.h"

namespace {

// Duct kinds of the builder table.
constexpr int32_t kMinDuctKind = 1;
// Upper end of the kinds RunFittingBuilder accepts. A table row for a kind above it would be
// reached only once this bound is raised too, because the range is tested before the table is
// searched.
constexpr int32_t kMaxDuctKind = 18;
// Lies inside the accepted range but has no row in either form. RunFittingBuilder singles it out,
// so it gets the same status as a kind outside the range instead of kFittingNoBuilder.
constexpr int32_t kKindWithoutFitting = 15;
constexpr int32_t kKindBranch = 2;
constexpr int32_t kKindSilencerElbow = 11;
constexpr int32_t kKindBox = 14;
constexpr int32_t kKindChamber = 18;

// The first row that applies wins, so order matters. For kind 10 a second branch picks
// BuildSplitElbow and otherwise the search falls through to BuildElbow; with the two rows swapped,
// the split elbow would never be reached. Each row fills exactly one of the two builder columns,
// and that choice decides how RunFittingBuilder calls it.
const FittingBuilderEntry kBuilders[] = {
    // kind, form, sub type, second branch, builder, builder with chain head
    {12, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, BuildFlangeStop, nullptr},
    {3, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, BuildHopperShortDuctCanvas, nullptr},
    {5, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, BuildHopperShortDuctCanvas, nullptr},
    {6, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, BuildHopperShortDuctCanvas, nullptr},
    {8, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, BuildSDuct, nullptr},
    {9, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, BuildBeamWrapDuct, nullptr},
    {10, kFittingSolidForm, kAnyDuctSubType, 1, BuildSplitElbow, nullptr},
    {10, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, BuildElbow, nullptr},
    {11, kFittingSolidForm, 2817, kAnySecondBranch, BuildSilencerElbow2817, nullptr},
    {11, kFittingSolidForm, 2818, kAnySecondBranch, BuildSilencerElbow2818, nullptr},
    {1, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, BuildDuctKind1, nullptr},
    {2, kFittingSolidForm, 513, kAnySecondBranch, BuildDuctBranchStubs, nullptr},
    {2, kFittingSolidForm, 514, kAnySecondBranch, BuildDuctKind2Sub514, nullptr},
    {2, kFittingSolidForm, 515, kAnySecondBranch, BuildDuctKind2Sub515, nullptr},
    {2, kFittingSolidForm, 516, kAnySecondBranch, BuildDuctKind2Sub516, nullptr},
    {4, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, BuildDamper, nullptr},
    {7, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, BuildCoil, nullptr},
    {13, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, BuildHagoita, nullptr},
    {14, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, nullptr, BuildBoxChamber},
    {16, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, BuildVavCav, nullptr},
    {17, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, BuildDrum, nullptr},
    {18, kFittingSolidForm, kAnyDuctSubType, kAnySecondBranch, nullptr, BuildBoxChamber},
    // Single-line symbols.
    {1, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltElbowBranch, nullptr},
    {2, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltElbowBranch, nullptr},
    {10, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltElbowBranch, nullptr},
    {11, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltSilencerElbow, nullptr},
    {13, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltHagoita, nullptr},
    {3, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltDuctOther, nullptr},
    {4, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltDuctOther, nullptr},
    {5, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltDuctOther, nullptr},
    {6, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltDuctOther, nullptr},
    {7, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltDuctOther, nullptr},
    {8, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltDuctOther, nullptr},
    {9, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltDuctOther, nullptr},
    {12, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltDuctOther, nullptr},
    {16, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltDuctOther, nullptr},
    {17, kFittingSingleLineForm, kAnyDuctSubType, kAnySecondBranch, BuildAltDuctOther, nullptr},
};

// Kind and form must match exactly, while sub type and second branch may be wildcards. A row with
// neither builder is passed over, so a row that is returned can be called through one of its two
// pointers.
bool RowApplies(const FittingBuilderEntry& row, int32_t kind, int32_t form, int32_t subType, int32_t secondBranch) {
  return row.kind == kind && row.form == form && (row.subType == kAnyDuctSubType || row.subType == subType) &&
         (row.secondBranch == kAnySecondBranch || row.secondBranch == secondBranch) &&
         (row.build != nullptr || row.buildWithChain != nullptr);
}

// Sub types of the solid form that make no solid at all: the fitting is
// finished with an empty chain.
bool BuildsNoSolid(int32_t kind, int32_t subType) {
  // Sub types 512 and 519 stop here with an empty chain. 517 and 518 go on to the table, which has
  // no solid row for them, and end as kFittingNoBuilder.
  if (kind == kKindBranch) return subType < 513 || subType > 518;
  // Must name the same sub types as the solid rows of this kind: a row added for another one would
  // not be reached, since this test runs before the search.
  if (kind == kKindSilencerElbow) return subType != 2817 && subType != 2818;
  return false;
}

}  // namespace

// Returns a pointer into the static table, which the caller must not free, or null when no row
// applies. The form is used as given: kinds 14 and 18 yield null for the single-line form unless
// the caller has switched to the solid one, as RunFittingBuilder does.
const FittingBuilderEntry* FindFittingBuilder(const FittingWorkRecord* work, int32_t form) {
  if (work == nullptr) return nullptr;
  const int32_t kind = GetDuctType_Kind(work->ductType);
  const int32_t subType = GetDuctType_SubType(work->ductType);
  // Reduced to 0 or 1 because the table compares for equality with 1, while a route id can be any
  // number.
  const int32_t secondBranch = work->routes[kSecondBranchRouteSlot].routeId != 0 ? 1 : 0;
  for (const FittingBuilderEntry& row : kBuilders) {
    // The loop variable is a reference, so this is the address of the table's own row and stays
    // valid after the return.
    if (RowApplies(row, kind, form, subType, secondBranch)) return &row;
  }
  return nullptr;
}

int32_t RunFittingBuilder(Index* fitting, Index** chainHead, FittingWorkRecord* work, Index** outChain) {
  // The output is cleared before anything else can fail, so every later early return leaves the
  // caller with a null chain.
  if (outChain == nullptr) return kFittingBadArgument;
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;

  JktypeRecord jktype{};
  const DbStatus read = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  if (read != 0) return read;
  int32_t form = IsTansen(jktype.dat[jktype_field::kSingleLineCode]) ? kFittingSingleLineForm : kFittingSolidForm;

  const int32_t kind = GetDuctType_Kind(work->ductType);
  if (kind < kMinDuctKind || kind > kMaxDuctKind || kind == kKindWithoutFitting) {
    return form == kFittingSolidForm ? kFittingNoSolidKind : kFittingNoSingleLineKind;
  }
  // Has to precede the search, which would report kFittingNoBuilder for these sub types. Only the
  // solid form is cut short: the single-line rows take any sub type, so kind 2 with sub type 512
  // still gets its symbol.
  if (form == kFittingSolidForm && BuildsNoSolid(kind, GetDuctType_SubType(work->ductType))) {
    return 0;
  }
  // The form is switched before the search because these two kinds have solid rows only. The
  // zeroed parameter stays in the caller's work record after the call.
  if (form == kFittingSingleLineForm && (kind == kKindBox || kind == kKindChamber)) {
    // Boxes and chambers have no symbol of their own: their solid is drawn
    // without flanges.
    work->param[box_param::kFlangedFaces] = 0.0;
    form = kFittingSolidForm;
  }

  const FittingBuilderEntry* row = FindFittingBuilder(work, form);
  if (row == nullptr) return kFittingNoBuilder;
  int32_t status = 0;
  if (row->build != nullptr) {
    status = row->build(fitting, work, outChain);
  } else {
    // Gives the builder a valid address when the caller passed no chain head. It is local, so
    // anything stored in it is not handed back.
    Index* noChain = nullptr;
    status = row->buildWithChain(fitting, chainHead != nullptr ? chainHead : &noChain, work, outChain);
  }
  if (status != 0 && *outChain != nullptr) {
    // A builder owns its chain only on success.
    FreeEntityChain(*outChain);
    *outChain = nullptr;
  }
  return status;
}
