#pragma once
// Gathering the routes that are built together, and the parts placed on a
// route.
//
// A flexible run continues through the branch nodes of its run, and a
// rectangular duct run through its branch take-offs: before the routes are
// built, CollectFlexRouteLinks pulls such neighbours into the route chain
// so that the same pass builds them. Per route, FollowBranchLinks replaces
// the parts placed on it (named by its `bziidx` subrecords) with fresh
// copies of their stored groups.
//
// Chains: the route chain (routes to build; routes are added in front of
// it), the spare chain (routes read but not to be built yet; a route found
// there moves into the route chain), the node chain (branch nodes read;
// nodes fetched from the drawing are added to it), and the part and output
// chains of the route driver. UI thread only.
#include <cstdint>

struct Index;

// CollectFlexRouteLinks: a rectangular route's node holds no link naming
// the route.
inline constexpr int kGatherNoNodeLink = -1;

// Walks the route chain from its last entity towards its first (routes put
// in front meanwhile are met by the same walk). For a flexible route
// (class bits 0x6004) the route beyond each end node that holds exactly one
// `ekan` (a box node excepted) is gathered when its material is the
// route's; for a rectangular duct (0xF00) the routes of a branch take-off
// (duct kind 2) at either end whose links name no built port are gathered
// (the take-off's main route is moved to the front when the route ends
// there). Nodes and routes not in the chains are copied from the drawing.
// 0, or the first failure (a store status, kGatherNoNodeLink); what was
// gathered before stays.
int CollectFlexRouteLinks(Index** routes, Index** spare, Index** nodes);

// While the route holds a `bziidx`: copies the stored group it names (an
// older copy of each member, in the part chain or else in the output
// chain, is freed), links the group's section symbols (class 80; the
// first of them names the route in its `ino`) and then the rest into the
// part chain, and deletes that `bziidx`. A group that cannot be copied is
// skipped, and its `bziidx` kept when it names an entity of the output
// chain (a piece built already in this pass). The stored route is not
// changed. Always 0.
int FollowBranchLinks(Index* route, Index** parts, Index** out);
