#pragma once
// A flexible pipe or duct run through the branch nodes of its run, with its bends.
//
// A flexible hose or duct is one tube through a whole chain of flexible
// routes of one material: from the port face of the fitting where the
// first route begins, past the corners of the chain, to the port face of
// the fitting where the last route ends. Consecutive routes meet at a flex
// joint (a fitting that is not a box and has exactly one `ekan`). Corners
// become bends as large as the straight lengths allow, limited by the bend
// radius recorded at the joint (the fifth word of its second `zflag` / 10).
// A dotdashed centre line of lines and arcs goes with the tube; a run drawn
// single-line keeps only the centre lines, in each view that
// "Tansencal0".."Tansencal5" switch on, with end marks at open ends.
//
// The chain is walked against the direction of the routes' centre lines: a
// route begins at the fitting of its `bidx` entry 3 and ends at that of
// entry 2; a route that follows through its `mkan` end is copied reversed.
// Every route of the chain is tagged 4 (built); the solids are made once,
// for the route that begins the chain, and named in its first `bziidx`.
//
// Results are 0 or the first failing status. UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;

inline constexpr int32_t kFlexNotFlexible = 51691;     // the material has no flexible class bit
inline constexpr int32_t kFlexCopyFailed = 51692;      // the route could not be copied
inline constexpr int32_t kFlexContinuesRoute = 51701;  // built with the chain through its start fitting
inline constexpr int32_t kFlexStartMissing = 51706;    // no start fitting in the fitting chain
inline constexpr int32_t kFlexEndMissing = 51722;      // no end fitting in the fitting chain
// NextFlexRoute: the ends of a chain.
inline constexpr int32_t kFlexJointIsBox = 0xCA00;
inline constexpr int32_t kFlexNotJoint = 5170;  // not exactly one `ekan`
inline constexpr int32_t kFlexOtherMaterial = 51711;
inline constexpr int32_t kFlexAlreadyInChain = 51719;

// Builds the chain that begins with the route (route, head of the fitting
// chain, solid chain in front of which the result goes). kFlexNotFlexible,
// kFlexStartMissing, kFlexContinuesRoute (nothing built: the chain's first
// route builds it), kFlexCopyFailed, kFlexEndMissing or a store status; on
// a failure the route keeps its tag 4.
int32_t BuildFlexibleRun(Index* route, Index* fittings, Index** solids);

// The start of the run: the port face S of the fitting at the route's
// `bidx` entry 3 and the port line's inner point S2 (both the route line's
// second point when the fitting names no port line). kFlexStartMissing,
// kFlexContinuesRoute.
int FindFlexRunStart(Index* route, Index* routes, Index* fittings, Index* solids, Point3d* start, Point3d* inner);

// The route that follows the copy `last` (the head of the chain of copies,
// the copies before it behind it) through the fitting at its `bidx`
// entry 2: a new copy (reversed when it leaves through its `mkan` end) in
// *next, its route in the route chain tagged 4. 0; or a status that ends the
// chain (kFlexJointIsBox, kFlexNotJoint, kFlexAlreadyInChain,
// kFlexOtherMaterial, a store status).
int NextFlexRoute(Index* last, Index* routes, Index* fittings, Index** next);

// The corner at the end of copy `copy`: where its route line comes closest
// to that of the following copy (copy->next), or, for the last copy, the
// port face of the fitting at its `bidx` entry 2 (kFlexEndMissing when that
// is not in the fitting chain).
int GetFlexRouteEnd(const Index* copy, Index* fittings, Index* solids, Point3d* point);
