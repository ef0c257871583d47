#pragma once
// Cutting a straight route into the pieces it is built from: a reducer a
// fixed straight length away from a fitting of another size, and joints
// at the material's standard length.
//
// Each call makes at most one cut (SplitRouteAtPoint at the route's start
// node): the route keeps the piece on its end side, a new route takes the
// piece on its start side and a new branch node stands at the cut. The
// route driver builds the joint at the new node and calls again on the
// shortened route; the start-side piece is cut when the driver reaches it.
//
// The shortest piece a cut may leave is the define symbol "Bunkatu" (50
// when missing; below 0.1 it counts as 50 at standard lengths). "Steionoff"
// exactly 1 switches the standard-length cuts off.
//
// The joint lengths come from the joint size tables (ReadJointSizes) and
// the joint's file word from SelectJointFileWord; both are reached through
// the slot below, which holds them unless a test puts a stand-in there.
// UI thread only; ResetSolidsLayer puts the real look-ups back.
#include <cstdint>

#include "solids/joints/joint_tables.h"

struct Index;
struct JointWorkRecord;

// The look-ups on a filled joint work record: its joint sizes (the ports'
// line sizes, lengths and codes), and its file word. 0 on success. A
// member left null keeps the real look-up.
struct JointSizeLookups {
  int (*readJointSizes)(JointWorkRecord* record) = ReadJointSizes;
  int (*selectJointFileWord)(JointWorkRecord* record) = SelectJointFileWord;
};
void SetJointSizeLookups(const JointSizeLookups& lookups);

// Cuts at a size change: where the port line at one end (its `jsize`:
// first size, second size, straight value, fourth value, code) has another
// first size than the route (its first `ksizehi`, not 0) and that end's node
// holds no `duct`, a reducer between the two sizes is made up and, when its
// two ends come out with different line sizes, the route is cut
// `straightLength` plus the reducer's and the port line's straight lengths
// away from that end. The end side is tried first, then the start side. The
// piece on the changed side takes the port's size (SetRouteSectionSizes)
// and the new node a `joint` of the reducer (part number, kind word
// (flags << 8) + 4, file word and size name). No cut when the rest would be
// "Bunkatu" or shorter, or the cut would lie beyond the route. 0 with or
// without a cut; the statuses of the reads, the look-up and the cut. A
// failure after the cut frees both outputs (the route stays shortened).
int SplitRouteAtSizeChange(Index* route, double straightLength, Index* endNode, Index* startNode, Index* endPortLine,
                           Index* startPortLine, Index** newNode, Index** newRoute);

// Cuts at the standard length: a route longer than `standardLength` is cut
// that length plus the joint's length (from the joint size tables, or the
// table "uacheck.tb" for a joint that does not fit the route directly) plus
// the end port line's straight value less its fourth value away from its
// end. No cut when the rest would be "Bunkatu" (50 below 0.1) or shorter.
// The start port line is not used. 0 with or without a cut; the statuses of
// the reads and of the cut.
int SplitRouteForJoint(Index* route, double standardLength, Index* startNode, Index* endPortLine, Index* startPortLine,
                       Index** newNode, Index** newRoute);

// The cutting step of a route's branch-node conversion: nothing for a
// flexible material (CheckMaterial mode 3 has a bit of 0x6004); else the
// material's two lengths (GetMaterialInfo: the straight length kept at a
// size change and the standard length) drive SplitRouteAtSizeChange and,
// when that cut nothing, "Steionoff" is not 1 and the standard length is at
// least 50, SplitRouteForJoint. 0 or the first failure; the outputs are
// null unless the route was cut.
int SplitRouteAtMaterialLengths(Index* route, Index* endNode, Index* startNode, Index* endPortLine,
                                Index* startPortLine, Index** newNode, Index** newRoute);

// The route's section sizes after a cut: a rectangular duct keeps (a, b);
// a refrigerant pair takes the standard sizes of a (first and third) and b
// (second and fourth); any other material the standard size of a and its
// outside size (StandardiseDuctSizes). The calculation-result label is
// refreshed in every case. 0, the `jktype` read status, or the status of
// StandardiseDuctSizes or the write.
int SetRouteSectionSizes(Index* route, double a, double b);
