#pragma once
// Rectangular branch stubs on a straight rectangular duct (duct kind 2,
// sub type 513): per branch a flange on the run's side, a stub body out to
// the branch duct (a box, or a rectangle-to-round transition for a round
// branch that does not leave square to the run's side), a flange at the
// branch end where the stub has one, and a centre line at the branch end.
// param[0] is the stub's length along the branch; not above 0, the stubs
// are made and dropped and only the centre lines remain. The fitting
// driver (convert/solid_handover.cpp) calls it for sub type 513; the
// builder table has no row for it yet.
//
// On success the out chain holds the stub entity (when param[0] > 0) and
// then the centre lines, the last branch's first; work->mainEntityId is the
// stub entity (else the first centre line) and each branch slot's
// portEntityIds[0] its centre line. On failure the out chain is empty.
// UI thread only.
#include <cstdint>

struct Index;
struct FittingWorkRecord;

// The run (main or straight-on route) is not a rectangular duct.
inline constexpr int32_t kStubRunNotRect = 5132;
// A branch's angles leave no footprint (a sine or cosine of 0).
inline constexpr int32_t kStubBadGeometry = 5131;

int32_t BuildDuctBranchStubs(Index* fitting, FittingWorkRecord* work, Index** out);
