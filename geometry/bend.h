#pragma once
// Bends and fillets between two connection ends.
//
// A bend joins two ends (point, direction of travel from end 1 towards end
// 2, radius) by a circular arc tangent to both centre lines, with straight
// lead-in and lead-out pieces where the arc does not start or end at the end
// points. D1 points from end 1 towards the corner, D2 from the corner
// towards end 2.
//
// The bend plane frame of two directions (PlaneFrameOfDirections) turns both
// into the frame's XY plane; its z is the height across the bend plane. Only
// the linear part of the frame matrices is used here: a point p goes into
// the frame as p * R and back as q * Rinv, without translation.
//
// Plain functions: nothing allocates or keeps state. Points agree when they
// differ by at most 0.001 per compared coordinate. The 2D routines read x
// and y only; the z they write is stated per routine.
#include "geometry/vector.h"

// Most points RisingArcPoints writes unless told otherwise: one row of a
// point mesh.
inline constexpr int kRisingArcMaxPoints = 182;

// Bend plane frame: to_frame turns the unit cross product of d1 and d2 to +Z
// (ViewAxisMatrices), from_frame turns back. -1 (nothing written) when d1
// and d2 agree on every axis; opposite directions are not rejected.
int PlaneFrameOfDirections(const Point3d& d1, const Point3d& d2, Matrix4d* to_frame, Matrix4d* from_frame);

// The segment ab moved by distance to its left (counter-clockwise normal)
// and to its right, all four points with z = 0. -1 (nothing written) when
// distance <= 0.001 or a and b agree in x and y.
int OffsetSegmentBothSides2D(const Point3d& a, const Point3d& b, double distance, Point3d* left_a, Point3d* left_b,
                             Point3d* right_a, Point3d* right_b);

// 0 when q agrees with a or b in x and y, or lies within 0.001 of the line
// ab; -1 when a and b agree or q is off the line.
int PointOnLine2D(const Point3d& a, const Point3d& b, const Point3d& q);

// Trims or extends the segments A = a0a1 and (when do_b is non-zero) B =
// b0b1 to the meeting point of their lines, keeping on each the end on the
// side of its pick point. The moved end is the corner in x and y, with z
// interpolated (or extrapolated) along the input segment. Result: bit flags of the moved ends (1 A's first end, 2 A's
// second, 4 B's first, 8 B's second; when do_b is 0 only A's bits and B's
// outputs are b0 and b1), or the negative code of IntersectLineLine2D when
// the lines are parallel (the outputs are then copies of the inputs). The
// outputs may be the inputs.
int TrimSegmentsToCorner2D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1,
                           const Point3d& pick_a, const Point3d& pick_b, int do_b, Point3d* a0_out, Point3d* a1_out,
                           Point3d* b0_out, Point3d* b1_out);

// Fillet of radius r between the segments A = a0a1 and B = b0b1 in x and y:
// the segments are trimmed to their corner (TrimSegmentsToCorner2D with
// the picks), then cut back to the tangent points of the arc. centre,
// tangent_a and tangent_b are written so that the arc from tangent_a to
// tangent_b turns counter-clockwise through at most a half turn (the two
// tangent points are exchanged when needed). A radius within 0.001 of 0
// gives the corner as centre and both tangent points. Results: the trim
// flags with both ends of each trimmed segment marked (>= 0);
// kFilletNoCrossing; kFilletOffsetFailed; the negative parallel code of
// the trim. The outputs are written only when the result is >= 0, and may
// be the inputs.
constexpr int kFilletNoCrossing = -1;    // no pair of offset lines crosses
constexpr int kFilletOffsetFailed = -2;  // an offset failed
int FilletTwoSegments2D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1,
                        const Point3d& pick_a, const Point3d& pick_b, double radius, Point3d* a0_out, Point3d* a1_out,
                        Point3d* b0_out, Point3d* b1_out, Point3d* centre, Point3d* tangent_a, Point3d* tangent_b);

// Bend arc between the ends (p1, d1) and (p2, d2) in space, of the given
// radius or, when radius is not in (0, largest), of the largest radius that
// fits. The path climbs linearly with path length from end 1's height to end
// 2's across the bend plane. Outputs, in world coordinates: the arc centre,
// the tangent points t1 and t2, the start and end angles of the arc in the
// bend plane frame (counter-clockwise about x_axis x y_axis, at most a half
// turn), the frame's X and Y axes, the rise of the arc (t2's height above
// t1's across the plane) and the radius used. *radius_used is set first (0,
// or the computed radius before a kBendNoRadius). Results: 0 or one of the
// failures below. On failure the other outputs are not defined.
constexpr int kBendEqualDirections = -1;
constexpr int kBendNoRadius = -2;  // radius used <= 0.001 or p1 agrees with p2
constexpr int kBendCentreLinesParallel = -3;
constexpr int kBendNormalsParallel = -4;  // the normals at the tangent points
constexpr int kBendFilletFailed = -5;
int BendBetweenEnds(const Point3d& p1, const Point3d& d1, const Point3d& p2, const Point3d& d2, double radius,
                    Point3d* centre, Point3d* t1, Point3d* t2, double* start_angle, double* end_angle, Point3d* x_axis,
                    Point3d* y_axis, double* rise, double* radius_used);

// The point at distance a from centre line 1 and b from centre line 2, on
// the inner side of the corner, and its feet t1 on line 1 and t2 on line 2,
// in world coordinates. corner may be null; otherwise it receives the
// meeting point of the two lines. The centre and the corner stand at the
// height of the two ends' plane; for ends at different heights across the
// bend plane, at the height interpolated by plan distance from the two ends
// to the corner (as LineLineIntersect3D does). Results: 0 or one of the
// failures below. Nothing is written on failure.
constexpr int kOffsetFilletEqualDirections = -1;
constexpr int kOffsetFilletCentreLinesParallel = -2;
constexpr int kOffsetFilletBadOffset = -3;             // an offset not above 0.001, or an end on the corner
constexpr int kOffsetFilletNoCrossing = -4;            // no pair of offset segments crosses
constexpr int kOffsetFilletEqualFrameDirections = -5;  // the frame unit directions are equal
constexpr int kOffsetFilletCornerBehind = -6;          // not ahead of end 1 along d1 and behind end 2 along d2
constexpr int kOffsetFilletOffsetParallel = -7;        // an offset line parallel to the other centre line
int FilletByOffsets(const Point3d& p1, const Point3d& d1, const Point3d& p2, const Point3d& d2, double a, double b,
                    Point3d* centre, Point3d* t1, Point3d* t2, Point3d* corner);

// Points of the arc about centre of radius r from angle start to end
// (counter-clockwise; end + 2pi when start > end), angle 0 along u, angle
// pi/2 along the unit cross product of w and u, rising by `rise` along w
// over the sweep. u and w are used as passed (callers pass unit vectors).
// The sweep is cut into int(sweep / step) + 1 equal parts, so *count =
// int(sweep / step) + 2 points; when that exceeds `capacity` (or step is not
// above 0, or the count is not finite) the sweep is cut into capacity - 1
// parts instead, so nothing is written past points[capacity - 1]. Returns 0;
// -1 (*count = 0, nothing written) when capacity < 2.
int RisingArcPoints(const Point3d& centre, double start, double end, double r, const Point3d& u, const Point3d& w,
                    double rise, double step, int* count, Point3d* points, int capacity = kRisingArcMaxPoints);
