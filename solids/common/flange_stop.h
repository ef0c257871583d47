#pragma once
// The flange stop (duct kind 12): the closed end of a rectangular duct run,
// built as an end plate or as a flange with its collar at the end of the
// fitting's only route.
#include <cstdint>

struct Index;
struct FittingWorkRecord;

// The work record's parameters (`param`) of duct kind 12.
namespace flange_stop_param {
inline constexpr int kFlange = 0;  // 0: an end plate; any other value: a flange
}  // namespace flange_stop_param

// The fitting has neither a main nor a branch route.
inline constexpr int32_t kFlangeStopNoRoute = 0x45528001;

// The builder of duct kind 12 (FittingBuilder form). Reads
// flange_stop_param::kFlange and the main route, else the first branch route;
// makes one class-76 entity (mode 1, mode number 8, the fitting's layer)
// holding the solids and a style subrecord, numbers it, stores its id in
// `mainEntityId` and hands it back in *outChain with group links set. On
// failure nothing is left: *outChain is null and the status is returned.
int32_t BuildFlangeStop(Index* fitting, FittingWorkRecord* work, Index** outChain);
