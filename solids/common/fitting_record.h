#pragma once
// The routines that fill, check and measure the work record of one duct
// fitting being built and the records of its routes before a per-kind
// builder runs, and the table of those builders.
//
// The fitting driver, per fitting entity:
//   1. deletes the fitting's `loc2` subrecords and lets the branch type
//      selection rewrite the `duct` type;
//   2. refuses fittings whose routes or part the duct type cannot take;
//   3. zeroes the work record and loads it from the `duct` subrecord
//      (LoadFittingWorkRecord);
//   4. CollectFittingRoutes, ValidateFittingRoutes, PrepareFittingGeometry;
//      the first non-zero status ends the fitting;
//   5. runs the builder of the duct kind (RunFittingBuilder);
//   6. finishes the chain and writes the record back;
//   7. on any failure drops the fitting's `duct` subrecords and frees the
//      output chain.
// Steps 3 and 4 together are PrepareFittingWorkRecord.
//
// The records themselves (FittingWorkRecord, RouteRecord, their sizes and
// route slots) are in parts/fitting_work_record.h. Route orientation inside
// a work record: the main route (`routes[0]`) starts at the fitting, every
// other route ends at it.
//
// Every routine returns a 32-bit status, 0 for success. UI thread only.
#include <cstdint>

#include "geometry/vector.h"
#include "parts/fitting_work_record.h"

struct Index;

// Slot patterns of ValidateFittingRoutes: the sum of the occupied slots'
// bits; kRoutePatternStraightPair replaces main + branch when the two lie
// in line.
inline constexpr int kRoutePatternMain = 16;
inline constexpr int kRoutePatternStraight = 32;
inline constexpr int kRoutePatternBranch = 64;
inline constexpr int kRoutePatternSecondBranch = 128;
inline constexpr int kRoutePatternStraightPair = 336;

// ---- Statuses -------------------------------------------------------------------------------------

// CollectFittingRoutes.
inline constexpr int32_t kFittingMainRouteNoSizes = 255231;     // main route without `ksizehi`
inline constexpr int32_t kFittingRouteNoSizes = 255232;         // further route without `ksizehi`
inline constexpr int32_t kFittingSecondStraightRoute = 255233;  // two routes in line with the main
inline constexpr int32_t kFittingThirdBranchRoute = 255234;     // three routes at an angle
// ValidateFittingRoutes.
inline constexpr int32_t kFittingRoutesAngled = 0x45123001;        // 2 at an angle / main + 2 branches
inline constexpr int32_t kFittingRoutesBranchPair = 0x45123002;    // 3 or 4 routes not allowed
inline constexpr int32_t kFittingRoutesSingle = 0x45123003;        // one route, kind needs more
inline constexpr int32_t kFittingRoutesStraightPair = 0x45123004;  // straight pair not allowed
inline constexpr int32_t kFittingRoutesPattern = 0x45123005;       // any other pattern, none included
// RunFittingBuilder.
inline constexpr int32_t kFittingNoSolidKind = 251273;       // kind 15 or outside 1..18
inline constexpr int32_t kFittingNoSingleLineKind = 251274;  // the same, single-line form
inline constexpr int32_t kFittingNoBuilder = 0x45123006;     // valid kind, no builder yet
// A null fitting, work record or chain argument.
inline constexpr int32_t kFittingBadArgument = 0x45123007;
// PrepareFittingGeometry: an angle between zero-length vectors.
inline constexpr int32_t kFittingDegenerateAngle = 5100;

// ---- Loading and route collection -----------------------------------------------------------------

// Zeroes the record and copies type, reals, text (51 bytes, NUL ended),
// entity id and tail from the fitting's first `duct` subrecord. The store
// status when the fitting has none.
int32_t LoadFittingWorkRecord(const Index* fitting, FittingWorkRecord* work);

// Fills `routes` from the fitting's `mkan` and `ekan` links, oriented and
// classified. Routes not in the chain are loaded from the store (class 91)
// and put in front of *chainHead.
int32_t CollectFittingRoutes(Index* fitting, Index** chainHead, FittingWorkRecord* work);

// Checks the pattern of occupied slots against the duct kind; changes
// nothing.
int32_t ValidateFittingRoutes(const FittingWorkRecord* work);

// Directions, port sizes, width and height lines and the cross axes of
// every occupied slot; may exchange routes[2] with routes[3] (and tail[2]
// with tail[3]).
int32_t PrepareFittingGeometry(FittingWorkRecord* work);

// Of the route's two cross lines, the one lying most nearly across the
// normal becomes the width line (ties: sizeLineA), the other the height
// line; both outputs are cleared first.
int32_t SelectPortCrossLines(const Point3d& normal, const RouteRecord& route, RouteCrossLine* widthLine,
                             RouteCrossLine* heightLine);

// Points and vectors of every present slot times the matrix (row vectors);
// refAxis and ownAxis of the two branch slots only. Always 0.
int32_t TransformFittingRoutes(FittingWorkRecord* work, const Matrix4d& matrix);

// Steps 3 and 4 of the driver: LoadFittingWorkRecord, CollectFittingRoutes,
// ValidateFittingRoutes, PrepareFittingGeometry; the first failure is
// returned.
int32_t PrepareFittingWorkRecord(Index* fitting, Index** chainHead, FittingWorkRecord* work);

// ---- Builders ---------------------------------------------------------------------------------------

// The builder of a duct kind: reads the work record, makes its entities
// into *outChain (empty on entry) and hands it back only on success; on
// failure it frees what it made and leaves *outChain null.
using FittingBuilder = int32_t (*)(Index* fitting, FittingWorkRecord* work, Index** outChain);
// Builders of boxes, chambers, VAV units and drums also get the chain head.
using FittingBuilderWithChain = int32_t (*)(Index* fitting, Index** chainHead, FittingWorkRecord* work,
                                            Index** outChain);

// The work record's parameters (`param`) of boxes and chambers (duct kinds
// 14 and 18) that the driver itself touches.
namespace box_param {
// Flanged faces: 0.0 none, 1.0 the two faces across the width, any other
// value the two faces across the height.
inline constexpr int kFlangedFaces = 7;
}  // namespace box_param

// Drawing forms of a fitting (the single-line code of its `jktype`).
inline constexpr int32_t kFittingSolidForm = 0;
inline constexpr int32_t kFittingSingleLineForm = 1;
// Row wildcards.
inline constexpr int32_t kAnyDuctSubType = -1;
inline constexpr int32_t kAnySecondBranch = -1;

// One row of the builder table (fitting_builders.cpp). A row applies to a
// duct kind in one drawing form, optionally only to one sub type and only
// with (1) or without (0) a second branch route; exactly one of the two
// builder pointers is set. The first row that applies is used.
struct FittingBuilderEntry {
  int32_t kind;
  int32_t form;          // kFittingSolidForm or kFittingSingleLineForm
  int32_t subType;       // GetDuctType_SubType, or kAnyDuctSubType
  int32_t secondBranch;  // routes[3] occupied: 1, empty: 0, or kAnySecondBranch
  FittingBuilder build;
  FittingBuilderWithChain buildWithChain;
};

// The row for the work record's duct type in the form; null when none
// applies.
const FittingBuilderEntry* FindFittingBuilder(const FittingWorkRecord* work, int32_t form);

// Step 5 of the driver: runs the builder chosen by GetDuctType_Kind of
// work->ductType and by the fitting's single-line code (third int of its
// first `jktype`; not 0 = single-line form). *outChain is cleared first.
//   - solid form, kind 15 or outside 1..18: kFittingNoSolidKind;
//   - single-line form, kind 15 or outside 1..18: kFittingNoSingleLineKind;
//   - solid form, kind 2 with a sub type outside 513..518 or kind 11 with
//     one other than 2817 and 2818: no solid, 0 with an empty chain;
//   - single-line form, kinds 14 and 18: box_param::kFlangedFaces := 0,
//     then the solid form's builder;
//   - no row for an otherwise valid kind: kFittingNoBuilder.
// A builder that fails and still hands back a chain has it freed here.
int32_t RunFittingBuilder(Index* fitting, Index** chainHead, FittingWorkRecord* work, Index** outChain);
