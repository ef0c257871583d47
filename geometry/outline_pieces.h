#pragma once
// Outline pieces, arcs and chords against rectangles and planes.
//
// Picking and the selection window ask whether one piece of the outline of
// a connection body (straight, corner, bend or curve between two ends), seen
// in a view, meets the aperture rectangle; the arc tests ask where a line
// meets an arc in the plane; the interference check crosses the chords of
// an arc with a plane.
//
// Rectangle tests read x and y only; the plane test works in space. Joint
// kinds of an outline piece: 1 straight, 2 corner, 3 and 4 bend, 5 curve;
// other kinds (6 included) are not outline pieces here. Plain functions: no state,
// re-entrant; only the curve piece allocates (the Hermite sampler's work
// arrays, freed before it returns).
#include "geometry/vector.h"

// Most points TorusRingPlaneHits writes: one per chord of a 182-point arc.
inline constexpr int kTorusRingPlaneMaxHits = 181;

// 0 when the outline piece of the given kind between the ends (p0, d0) and
// (p1, d1) meets the rectangle min / max (x and y), -1 when it does not, or
// when the corner or bend cannot be built or the kind is not an outline
// piece. radius is handed to the bend solver for kinds 3 and 4 (a radius
// that is not in (0, largest) asks for the largest that fits).
int OutlineHitsRect2D(const Point3d& min, const Point3d& max, const Point3d& p0, const Point3d& d0, const Point3d& p1,
                      const Point3d& d1, int kind, double radius);

// The meeting points of the line through q and s with the arc of radius r
// about centre from angle a0 counter-clockwise to a1 (x and y). A point
// within 0.001 of an arc end counts as on the arc. Returns 2 (p1 and p2), 1
// (the one point in p1) or -1 (no meeting point on the arc, or bad input).
// Both outputs are set to (0, 0, 0) first; with 1, p2 may still hold a
// rejected second point. An arc whose sweep is within 0.001 of a full turn
// gives the circle's result unchanged.
int ArcLineIntersection(const Point3d& centre, double r, double a0, double a1, const Point3d& q, const Point3d& s,
                        Point3d* p1, Point3d* p2);

// The points where the chords of the arc (centre, radius, start to end
// angle, angle 0 along x_dir, counter-clockwise about normal, at most 2pi/45
// per chord) cross the plane through plane_point with plane_normal, in
// chord order. out must hold kTorusRingPlaneMaxHits points. Returns the
// number written; 0 when the arc cannot be tessellated.
int TorusRingPlaneHits(const Point3d& plane_point, const Point3d& plane_normal, const Point3d& centre,
                       const Point3d& x_dir, const Point3d& normal, double radius, double start, double end,
                       Point3d* out);
