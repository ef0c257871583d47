#pragma once
// Rings and connecting curves of connection bodies.
//
// A connection body is a section swept along a path between two connection
// ends. Its surface is described by rings (the section outline at one
// station of the path) and generator lines (the points with the same index
// in successive rings). These are the point generators the body meshes are
// assembled from.
//
// Section frame of a ring: X is the unit reference axis, Y the unit vector
// normal x X, Z the unit normal. Angle t runs from X towards Y
// (counter-clockwise seen from the tip of the normal); the point at angle t
// on a circle of radius r about c is c + r cos t X + r sin t Y. The
// reference axis is normalised but not projected: callers pass one
// perpendicular to the normal.
//
// Outputs go to caller arrays; nothing allocates except the Hermite sampler
// (three work arrays, freed before it returns). On failure the outputs may
// hold partial results and must not be read. No state: re-entrant.
#include "geometry/vector.h"

// Most points CurvePathPoints writes: one row of a point mesh.
inline constexpr int kCurvePathMaxPoints = 182;

// count points of the circular arc from start to end about centre. When
// start > end, end + 2pi is used; equal angles give count equal points, so a
// full ring is asked for as 0 to 2pi (last point = first). 0; -1 (nothing
// written) for a zero reference axis or normal, radius <= 0 or count < 2.
int ArcPointsByCount(const Point3d& centre, double start_angle, double end_angle, double radius,
                     const Point3d& reference_axis, const Point3d& normal, int count, Point3d* out);

// count points of the elliptic arc with semi_axis_x along the reference axis
// and semi_axis_y along Y. start and end are polar angles (the direction
// from the centre to the point); an arc of 0.001 or less (after reduction to
// [0, 2pi)) becomes the whole ellipse. 0; -1 (nothing written) for a zero
// reference axis or normal, a semi-axis <= 0 or count <= 1.
int EllipseArcPointsByCount(const Point3d& centre, const Point3d& reference_axis, const Point3d& normal,
                            double start_angle, double end_angle, double semi_axis_x, double semi_axis_y, int count,
                            Point3d* out);

// n points of the cubic Hermite curve from p1 (leaving along d1) to p2
// (arriving along d2), both tangents of length |p2 - p1|. Returns n; -1 for
// a zero d1 or d2 or n < 2; -2 from the sampler.
int HermiteCurveBetweenEnds(const Point3d& p1, const Point3d& d1, const Point3d& p2, const Point3d& d2, int n,
                            Point3d* out);

// Centre path of a curve joint: sampled with min(first_count, capacity)
// points, then again with trunc(view length / chord) points (at most
// capacity) when that is more. The view length is the polyline length
// divided by the scale of inverse_view (1 when that scale is 0). Ends within
// 0.001 on every axis give the two end points. out holds `capacity` points:
// one mesh row, or less when the caller keeps rows of the mesh for other
// stations (below 2 is taken as 2). view is not read. Returns the count
// (2..capacity); -1 for first_count <= 0, first_count 1, chord <= 0 or a
// zero direction; -2 from the sampler.
int CurvePathPoints(const Point3d& p1, const Point3d& d1, const Point3d& p2, const Point3d& d2, int first_count,
                    double chord, const Matrix4d& view, const Matrix4d& inverse_view, Point3d* out,
                    int capacity = kCurvePathMaxPoints);
