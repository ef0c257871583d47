#pragma once
// Point corrections around a base point, in plan: the point input rounds a
// dragged point to a grid, a direction or a length counted from its base,
// or puts it on a line. Angles are in degrees; every function keeps the
// point's own height unless it says otherwise, and leaves the point as it
// is when the pitch (or the direction) is zero.
#include "geometry/vector.h"

// The point on the grid of pitch `pitch` through `base`, turned by `angle`
// degrees about it: each of the turned x and y offsets to its nearest
// multiple of the pitch.
Point3d ReformByGrid(const Point3d& base, const Point3d& point, double pitch, double angle);
// The point turned about `base` (in plan, its plan distance kept) so that
// its direction from the base is the nearest `offset` + k * `pitch`
// degrees.
Point3d ReformByAngle(const Point3d& base, const Point3d& point, double pitch, double offset);
// The point moved along its direction from `base` so that its distance
// from the base (in space) is the nearest multiple of `pitch`; 0 puts it
// on the base.
Point3d ReformByLength(const Point3d& base, const Point3d& point, double pitch);
// The foot of the point on the line through `base` along `direction` (in
// space).
Point3d ReformByVector(const Point3d& base, const Point3d& point, const Point3d& direction);
// from + (to - from) * ratio.
Point3d SetByRatio(const Point3d& from, const Point3d& to, double ratio);
// The foot of the point on the line through a and b in plan; its height is
// the line's there. A line of no plan length gives a.
Point3d Project2D(const Point3d& point, const Point3d& a, const Point3d& b);
