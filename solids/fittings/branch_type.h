#pragma once
// The choice of a duct branch fitting's type from how its routes meet.
//
// A duct junction of the 2D drawing does not always say which fitting it
// is. Before a duct fitting is built, SelectBranchDuctType classifies the
// junction (its branch situation), takes the fitting type that the user's
// settings assign to that situation, fills the fitting's parameters from
// the settings and writes a fresh `duct` (34) subrecord. The fitting driver
// calls it with mode 0, which keeps every fitting type a drawing already
// chose where the situation allows it.
//
// Settings (ini keys; a missing key keeps the default):
//   "DuctBunkiType<kk>"      int  duct type of situation key kk (01..10),
//                                 0 = leave the fitting alone
//   "DuctBunkiPara<kk><ii>"  real param[ii] (00..08) of that type
//   "HopperL"                real hopper length (500)
//   "DKugirikigou"           int  stored as param[9] (0)
//
// Routes and fittings are looked up in the chain first, then in the store.
// UI thread only.
#include <cstdint>

struct Index;

// Branch situations: a bit set over the junction's routes (1 main route,
// 2 straight-on route, 4, 8, 16, ... the further routes in `ekan` order),
// or one of the composite codes.
inline constexpr int kBranchMainBit = 1;
inline constexpr int kBranchStraightBit = 2;
inline constexpr int kBranchFirstRouteBit = 4;
// Main and straight-on only, the straight-on route touching the main
// line's start: of the same sizes / of other sizes.
inline constexpr int kBranchStraightEqual = 19;
inline constexpr int kBranchStraightReducing = 35;
// Main, straight-on and one or two small branches (airflow at most a
// quarter of the main airflow): every one round / not every one round.
inline constexpr int kBranchSmallRound = 23;
inline constexpr int kBranchSmallOther = 55;

// Settles the duct type of the fitting by its branch situation and writes
// the new `duct` subrecord (type, param[0..19], the entity id of the one it
// replaces; text and the rest zero). 0 when nothing was to be changed; the
// status of the `jktype` read; the classification's status (nothing is
// written then); the status of the write.
int SelectBranchDuctType(int mode, Index* fitting, Index* chainHead);

// The branch situation of the fitting's routes. 0, or the status of a
// route look-up or line read (*situation then holds what was found so far).
int ClassifyBranchSituation(Index* fitting, Index* chainHead, int* situation);

// 1 when the fitting has two `ekan` routes in the chain, each leading to a
// fitting in the chain that is an elbow (duct kind 10 or 11), and the two
// routes' third lines and fourth lines point the same way (unit vectors
// within 0.001); else 0.
int IsBetweenMatchingElbows(Index* fitting, Index* chainHead);
