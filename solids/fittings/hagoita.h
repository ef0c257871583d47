#pragma once
// The hagoita (duct kind 13): a paddle-shaped piece at a duct end made of
// a flange at the duct, a neck that widens from the duct's size to the
// plate width, and a flat plate in front of it; a port line at the duct
// end and a part-head size label. With a main and a branch route the
// plate is built on the main route and the branch gets only its port line.
// UI thread only.
#include <cstdint>

struct Index;
struct FittingWorkRecord;

// The work record's parameters (`param`) of duct kind 13.
namespace hagoita_param {
inline constexpr int kPlateWidth = 0;
inline constexpr int kPlateLength = 1;  // along the duct
inline constexpr int kNeckLength = 2;   // fitting point back to the plate's near face
inline constexpr int kPlateOffset = 3;  // sideways along the fitting axis
}  // namespace hagoita_param

// Neither routes[0] nor routes[2] is present.
inline constexpr int32_t kHagoitaNoRoute = 5219;

// The builder of duct kind 13 (FittingBuilder form). A one-route fitting
// consumes the fitting's `hagoita` subrecords (the axis of the plate): the
// route record takes it as refAxis and ownAxis, and its sizes are
// exchanged when the neck length is not its second size. Writes
// mainEntityId and portEntityIds[0] of the route(s) used. On success
// *outChain holds, from its head: label, body, port line and, with two
// routes, the branch's port line; on failure nothing is left and
// *outChain is null.
int32_t BuildHagoita(Index* fitting, FittingWorkRecord* work, Index** outChain);
