#pragma once
// Silhouette rows of a bend seen through a view, and the two side lines of a
// body whose both ends are seen end-on (two circles in the view).
//
// Ends are (point, direction of travel from end 1 towards end 2, radius = half
// width). m maps world to view coordinates and m_inv back. The side points of
// an end are those of OffsetPairInView: the first ones make side A, the second
// ones side B. Rows are written in view coordinates; the caller carries them
// back to world.
//
// Plain functions: no allocation (fixed local work arrays), no state.
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"

// Most points written to one side row.
inline constexpr int kBendOutlineMaxPoints = 182;

// The two side rows of the bend between (p1, d1, r1) and (p2, d2, r2) with
// the given bend radius (0 asks for the largest that fits), tessellated with
// the chord length. Each row receives at most kBendOutlineMaxPoints points.
// A side whose leg side lines meet before the arc (bend radius below the body
// radius there) is the sharp corner L1, X, L2 (3 points).
// Results: 0 or one of the failures below. Rows and counts are written only
// on 0.
constexpr int kBendOutlineSidePointsFailed = -1;  // an end seen along its axis
constexpr int kBendOutlineLinesApart = -2;        // the side lines of the legs do not meet
constexpr int kBendOutlineSolverFailed = -3;
constexpr int kBendOutlineNoPoints = -4;  // the tessellation gives no points
int BendOutlineInView(const Point3d& p1, const Point3d& d1, double r1, const Point3d& p2, const Point3d& d2, double r2,
                      double bend_radius, double chord, const TessellationSettings& tessellation, const Matrix4d& m,
                      const Matrix4d& m_inv, Point3d* row_a, int* count_a, Point3d* row_b, int* count_b);

// Two lines joining the circles (c1, r1) and (c2, r2) in x and y: line1[0]
// and line2[0] lie on circle 1 (with c1's z), line1[1] and line2[1] on circle
// 2 (with c2's z). They are the common outer tangents when r1 = r2; for
// unequal radii the lines through the offset points, their ends moved onto
// the circles along the lines' normals. When a radius is not above 0.001 (a
// circle seen as a point) that circle's points are its centre. Always 0.
int TangentLinesOfTwoCircles2D(const Point3d& c1, double r1, const Point3d& c2, double r2, Point3d line1[2],
                               Point3d line2[2]);
