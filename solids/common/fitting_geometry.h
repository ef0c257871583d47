#pragma once
// Geometry of fittings and of the lines a route entity carries.
//
// A route (class 91) holds up to four `pline` (123) subrecords: the drawn
// route line (first), the duct axis (second) and two cross lines of the
// duct's end section (third: width line, fourth: height line). The routines
// here build those lines, keep them square to the route after it moved, read
// a route's ends as seen from a fitting, and construct the crossing points
// and tangent points of elbows. Lines built here carry the flags byte 255.
//
// Points are row vectors (geometry/vector.h). Results are 0 for success, a
// store status (passed on unchanged) or one of the codes below. UI thread
// only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;

// RebuildRouteCrossLines: the first line has no length.
inline constexpr int kRouteFirstLineZero = 0x45357001;
// RebuildRouteCrossLines: the material is neither a rectangular nor a round
// duct.
inline constexpr int kRouteNotRectOrRoundDuct = 0x45357002;

// Operations of ToggleJointFlag.
inline constexpr int kJointFlagToggle = 0;
inline constexpr int kJointFlagSet = 1;
inline constexpr int kJointFlagClear = -1;

// The two points of the route's first line, ordered so that the end at the
// fitting comes second when the route starts at it (its `bidx` names the
// fitting as the start node): end then start; otherwise start then end.
// 0, or the store status of the line read.
int GetRouteEnds(const Index* route, const Index* fitting, Point3d* first, Point3d* second);

// The points of two lines that lie over their crossing in the plane spanned
// by the two plane vectors: the frame of their unit cross product is taken
// as plan, the lines are intersected there (0.001 radians of angle
// tolerance) and each output is the point of its own line above or below
// that crossing. 0, or -1 / -2 of LineLineIntersect2D (parallel lines, a
// vanishing determinant); the outputs are not written then.
int IntersectPortAxes(const Point3d& plane1, const Point3d& plane2, const Point3d line1[2], const Point3d line2[2],
                      Point3d* on1, Point3d* on2);

// The tangent points of a bend on its two legs. `axisLines` is indexed like
// the route slots of a fitting: line 0 the main leg's axis, line 2 the
// branch leg's (lines 1 and 3 are not read). Widths, the bend radius, each
// leg's offset axis (across the leg in the bend plane) and direction come
// with them. 0, or the status of IntersectPortAxes (outputs not written).
int ComputeElbowLegEnds(const Point3d axisLines[4][2], double width0, double width2, double radius,
                        const Point3d& offsetAxis0, const Point3d& offsetAxis2, const Point3d& direction0,
                        const Point3d& direction2, Point3d* end0, Point3d* end2);

// Builds the axis and cross lines of a route after conversion: pipe
// materials lose every line after the first; a duct missing any of them
// gets all three (width line horizontal and square to the route in plan, a
// vertical route's plan angle borrowed from a connected route, found
// through its fittings in `fittingChain` / `routeChain` or else in the
// store); a duct with all of them has its cross lines recentred on the
// first line. 0 also when the route lacks `jktype`, `ksizehi` or a first
// line (nothing changes); store failures are passed on.
int BuildRouteOutline(Index* route, Index* fittingChain, Index* routeChain);

// Replaces every line after the first by a fresh axis, width and height
// line. With `raise` 1 the axis of a rectangular, not vertical duct lies
// half the height above the first line. 0; kRouteFirstLineZero;
// kRouteNotRectOrRoundDuct; store failures. On a failure after the first
// step no line after the first is left.
int RebuildRouteCrossLines(Index* route, int raise);

// Turns the cross lines of a vertical route in plan about their midpoints
// so that the width line follows the connected route (its plan angle plus
// 90 degrees, or the plan angle of its width line when it is vertical too).
// 0 (nothing changes) without a connected route, for a route that is not
// vertical or when the target angle is exactly 0; store failures.
int AlignVerticalRouteCrossLines(Index* route, const Index* connected);

// Keeps the axis and cross lines of a duct route square to its first line
// after that line moved: turns them into the first line's plan direction,
// turns the cross lines about the axis and rebuilds them at the first
// line's midpoint with their lengths and the axis offset kept. 0 for other
// materials; the read status when a line is missing (nothing written);
// store failures.
int ReorientRouteCrossLines(Index* route);

// Keeps the axis and cross lines of a duct route on its first line after
// an end of that line moved along it (or the cross lines were taken from a
// neighbouring route): the axis runs the whole first line at the offset it
// had from it, and the cross lines, their lengths kept, are turned square
// to the first line (the height line also square to the width line) and
// centred on its midpoint. A cross line along the first line is left as it
// is. 0 for other materials, for a first line without length and for a
// route without its four lines (nothing changes); store failures.
int CheckRouteBendAngle(Index* route);

// Toggles, sets or clears (kJointFlag*) the bits (1..15; only bits 0-3
// count) shifted left by 8 in the flag word of the entity's `joint` (33)
// subrecord. 0 and nothing changes without a bit in 0..3, without a
// `joint` or for another operation; else the status of the write.
int ToggleJointFlag(Index* entity, int flagBits, int operation);
