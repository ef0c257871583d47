#pragma once
// Circles and arcs in space, projected through a view, against a rectangle
// of the view or an axis-aligned box.
//
// Selection windows, apertures and picks ask whether the circle or arc of a
// primitive (circle, arc, ball, fan, spiral, pipe end) lies inside, outside
// or across a rectangle; arc drawing asks which parts of an arc lie inside
// the view's clip box.
//
// A circle or arc in space: centre c, unit axes u (angle 0) and v (angle
// pi/2), radii a along u and b along v, angles in radians counter-clockwise
// from u towards v; an arc may rise by h along unit(u x v) spread evenly over
// its sweep (a spiral). m is a world-to-view matrix (row vectors).
// Rectangles are two opposite corners p and q (x and y, any order); boxes
// two opposite corners (any order).
//
// Results of the classifiers are the kernel's rectangle codes: 0 inside, -1
// outside, 1 crossing the rectangle's edge. Degenerate sizes are answered,
// not reported. Whether a circle faces the view is judged on the unit
// images of u and v (the view's scale divided out), so the answer does not
// change with the zoom. Plain functions: no allocation, no state, re-entrant.
#include "geometry/circle_rect.h"
#include "geometry/vector.h"

// Most angle ranges ClipArcToBox writes.
inline constexpr int kMaxArcBoxRanges = 27;

// The circle (an ellipse when a and b differ) projected through m against
// the rectangle p, q. A radius a or b not above 0.001 makes the circle its
// centre point. A circle facing the view (its plane parallel to the view
// plane, a and b equal within 0.001) is tested exactly; any other as a
// 46-chord polygon. kRectBadInput for a rectangle whose corners agree within
// 0.001 (no area), unless the circle is a point.
int ClassifyCircleInRect2D(const Point3d& p, const Point3d& q, const Matrix4d& m, const Point3d& u, const Point3d& v,
                           const Point3d& c, double a, double b);

// The arc from start to end (equal within 0.001, or start > end, adds a full
// turn to end: equal angles mean the whole circle), rising by rise along
// unit(u x v), projected through m against the rectangle p, q. -1 when a or
// b is not above 0.001; kRectBadInput for a rectangle without area. A face-on arc is
// tested exactly, any other as a polygon of at most 8 degrees per chord.
int ClassifyArcInRect2D(const Point3d& p, const Point3d& q, const Matrix4d& m, const Point3d& u, const Point3d& v,
                        const Point3d& c, double a, double b, double rise, double start, double end);

// The angle ranges of the arc (centre c, radius r, start to end, axes u and
// v) that lie inside the box with corners box_a and box_b. m1 carries the
// centre, m2 the box (callers pass UnitMatrix for both). starts and ends
// must hold kMaxArcBoxRanges values each; the ranges are written in order.
// Returns the number of ranges (0..kMaxArcBoxRanges); 0 when nothing of the
// arc is inside (in particular when its plane lies outside a slab of the
// box that it is perpendicular to).
int ClipArcToBox(const Point3d& c, double r, double start, double end, const Point3d& u, const Point3d& v,
                 const Matrix4d& m1, const Matrix4d& m2, const Point3d& box_a, const Point3d& box_b, double* starts,
                 double* ends);
