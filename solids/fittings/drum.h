#pragma once
// The drum (duct kind 17): a rectangular two-port fitting between a duct on
// the main route and one on the other route whose sections may differ in
// size and lie offset across the axis. One duct entity holds a flange at
// each end, optional straight collars and the body, a single `srectangle8`
// whose sides run straight where the two end sections line up and slant
// over half the length where they do not. A port line at each end.
// UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct FittingWorkRecord;
struct SCircle;

// The work record's parameters (`param`) of duct kind 17.
namespace drum_param {
inline constexpr int kLength = 0;   // signed length
inline constexpr int kCentred = 8;  // not 0: centred on the main route's reference point
// Straight lengths at the start and at the finish end, from the port
// point, flange included.
inline constexpr int kStartStraight = 11;
inline constexpr int kFinishStraight = 12;
}  // namespace drum_param

// A route not of the rectangular class, or the two end sections line up on
// all four sides.
inline constexpr int32_t kDrumNotADrum = 1;

// The builder of duct kind 17 (FittingBuilder form). Writes mainEntityId
// and portEntityIds[0] of routes[0] and routes[2]. On success *outChain
// holds, from its head: finish port line, start port line, drum; on
// failure nothing is left and *outChain is null.
int32_t BuildDrum(Index* fitting, FittingWorkRecord* work, Index** outChain);

// The eight edge directions of a drum body between its two end faces
// (face 1 is read with face 0's axes): corners 0..3 of face 0, then of
// face 1, each corner order (+w/2, -h/2), (+w/2, +h/2), (-w/2, +h/2),
// (-w/2, -h/2) with x along axis U. Every direction is face 0's axis V
// except on a side whose two faces do not line up (0.1): there the two
// corners at the inward end (the face lying further in on that side) get
// the unit direction with the offset across the side and half the length
// along the axis. The y sides are only looked at where the x side of the
// same sign lines up. 1 when all four sides line up, else 0.
int DrumEdgeDirections(const SCircle& face0, const SCircle& face1, double directions[2][4][3]);

// The joint-face marking of MarkJointFaces (flags byte 125, bit 30 of the
// face's hatch mode word) on face 0 and / or face 1 of the last
// subrecord of kind 148 or 157. 0 without doing anything for another kind;
// else the store status of the data look-up.
int MarkDrumJointFaces(bool markStart, bool markFinish, int32_t kind, Index* entity);
