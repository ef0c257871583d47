#pragma once
// Circles and arcs against rectangles and bands.
//
// How a circle or arc outline lies with respect to an axis-parallel
// rectangle (window selection, clipping to the view box, view fit), and
// which parts of an arc lie between two parallel lines. 2D routines use x
// and y; a rectangle is two opposite corners in any order; angles are
// radians, counter-clockwise.
//
// Rectangle classification codes: 0 the outline lies inside the rectangle,
// 1 it crosses the rectangle's boundary, -1 it lies outside (only the
// outline counts: a rectangle inside a circle without touching it is
// outside), -2 bad input (radius not above 0.001 or degenerate rectangle).
//
// Pure functions: nothing allocates or keeps state.
#include "geometry/vector.h"

constexpr int kRectInside = 0;
constexpr int kRectCrossing = 1;
constexpr int kRectOutside = -1;
constexpr int kRectBadInput = -2;

// The most sub-arcs ClipArcToBand2D returns.
inline constexpr int kBandSubArcs = 3;

// The square bounding a circle: min = (cx - r, cy - r, 0), max = (cx + r,
// cy + r, 0), 0; -1 (nothing written) when r is not above 0.001.
int CircleBounds2D(const Point3d& centre, double r, Point3d* min, Point3d* max);

// The box bounding the arc, widened where the arc passes an axis direction;
// z of both corners is the centre's z.
void ArcExtents2D(const Point3d& centre, double r, double start, double end, Point3d* min, Point3d* max);

// The box with corners p, q against the rectangle with corners r, s.
int BoxVsRect2D(const Point3d& p, const Point3d& q, const Point3d& r, const Point3d& s);

// A circle outline against the rectangle with corners r1, r2.
int CircleVsRect2D(const Point3d& r1, const Point3d& r2, const Point3d& centre, double radius);

// An arc outline against the rectangle with corners r1, r2; start and end
// equal after reduction mean the full circle.
int ArcVsRect2D(const Point3d& centre, double start, double end, double radius, const Point3d& r1, const Point3d& r2);

// The line where plane 1 (through a, normal n1) meets plane 2 (through b,
// normal n2): its unit direction and its point in the plane through the
// origin perpendicular to it. Parallel planes give the origin.
void PlanePlaneLinePoint(const Point3d& a, const Point3d& n1, const Point3d& b, const Point3d& n2, Point3d* point,
                         Point3d* direction);

// The parts of the arc (centre, r, start, end) that lie between two parallel
// lines through l1 and l2 with common direction d: returns their number (0
// to kBandSubArcs) with their start and end angles, reduced into [0, 2pi),
// in starts[] and ends[]. Nothing is written when the result is 0.
int ClipArcToBand2D(const Point3d& l1, const Point3d& l2, const Point3d& d, const Point3d& centre, double r,
                    double start, double end, double starts[kBandSubArcs], double ends[kBandSubArcs]);
