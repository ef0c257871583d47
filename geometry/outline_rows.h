#pragma once
// Outline rows of a connection body seen through a view.
//
// The canvas draws a connection body by its outline, and picking tests it
// the same way: the two side rows (the silhouette lines along the body) and,
// for a body whose section is an open arc, the two arc edge rows (the lines
// along the body through the section arc's start-angle points and through
// its end-angle points).
//
// Connection end: point P, direction of travel D (from end 1 towards end 2
// at both ends), radius r and the section's reference axis U (unit,
// perpendicular to D). The section arc runs from start_angle to end_angle,
// measured from U counter-clockwise about D (towards unit(D x U)). Joint
// types as in geometry/connection_mesh.h. m is the view matrix and m_inv its
// inverse (UnitMatrix for both for world results); rows are written in world
// coordinates.
//
// Rows: two rows of kOutlineRowLength points each; a side row count of -1
// means the row must not be drawn or picked.
//
// Process-wide state: corner joints build their rings in KernelWorkMesh2
// (the outline work mesh, geometry/meshes.h), which the interference check
// also uses for its second body: the two must not overlap in time. Not
// re-entrant.
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"

// Points of one outline row.
inline constexpr int kOutlineRowLength = 182;

// The side rows and arc edge rows of the body. The side rows come from
// ConnectionOutlineCore (geometry/connection_path.h) with the tessellation
// chord length of `tessellation`; a side row counts (else -1) only when its first
// point lies within the section arc at end 1 and its last point within the
// arc at end 2. The arc edge rows follow the joint (chord is their chord
// length); where they cannot be had they are the straight rows (start-angle
// points of both ends, end-angle points of both ends, 2 points each). A
// negative count from the curve of a curve joint is passed on as that row's
// count. Returns the status of ConnectionOutlineCore (0 or its negative
// code; then the arc edge counts are 0). -1 with all counts 0 (side counts
// -1) when an end's arc points cannot be had (a null reference axis).
int ConnectionOutlineInView(const Point3d& p1, const Point3d& u1, const Point3d& d1, double r1, const Point3d& p2,
                            const Point3d& u2, const Point3d& d2, double r2, double start_angle, double end_angle,
                            double bend_radius, int joint_type, double chord, const TessellationSettings& tessellation,
                            const Matrix4d& m, const Matrix4d& m_inv, Point3d side_rows[2][kOutlineRowLength],
                            int* side_count_a, int* side_count_b, Point3d arc_edge_rows[2][kOutlineRowLength],
                            int* arc_edge_count_a, int* arc_edge_count_b);

// ConnectionOutlineInView, then the centre path (ConnectionPathPoints with
// the ends as their own reference points) into path_points (182 points).
// All counts are set to 0 first; when the outline fails its result is
// returned and the path is not built. *path_count receives the path
// routine's result (a count, or its negative code).
int ConnectionOutlineWithPath(const Point3d& p1, const Point3d& u1, const Point3d& d1, double r1, const Point3d& p2,
                              const Point3d& u2, const Point3d& d2, double r2, double start_angle, double end_angle,
                              double bend_radius, int joint_type, double chord,
                              const TessellationSettings& tessellation, const Matrix4d& m, const Matrix4d& m_inv,
                              Point3d side_rows[2][kOutlineRowLength], int* side_count_a, int* side_count_b,
                              Point3d arc_edge_rows[2][kOutlineRowLength], int* arc_edge_count_a, int* arc_edge_count_b,
                              Point3d* path_points, int* path_count);

// The arc edge rows of a bend (joint types 3 and 4; pass bend_radius 0 for
// type 3): row_a through the start-angle points, row_b through the
// end-angle points, at most kOutlineRowLength points each. Where the two
// legs' lines meet before the bend's tangent points (bend radius below the
// section radius on that side) the row is the sharp corner: leg start,
// meeting point, leg end. Results: 0 or one of the failures below. Rows
// and counts are written only on 0.
constexpr int kBendRowsOutlineFailed = -1;  // the bend outline fails for these ends, or an end's arc points
constexpr int kBendRowsLinesApart = -2;     // the start-angle or end-angle lines of the legs do not meet
constexpr int kBendRowsNoArcPoints = -3;    // the arc points at a tangent point cannot be had
constexpr int kBendRowsShortArc = -4;       // the bend arc has fewer than 2 points
int BendOutlineRows(const Point3d& p1, const Point3d& u1, const Point3d& d1, double r1, const Point3d& p2,
                    const Point3d& u2, const Point3d& d2, double r2, double bend_radius, double start_angle,
                    double end_angle, double chord, const TessellationSettings& tessellation, const Matrix4d& m,
                    const Matrix4d& m_inv, Point3d row_a[kOutlineRowLength], int* count_a,
                    Point3d row_b[kOutlineRowLength], int* count_b);

// The points at start_angle and end_angle of the circle of the given radius
// about centre, angle 0 along unit(axis_x), angle pi/2 along unit(second)
// (second must be perpendicular to axis_x). axis_x and second are
// normalised IN PLACE. 0; -1 (no point written) when either has length 0 or
// the two are parallel.
int SectionArcEndPoints(const Point3d& centre, double radius, Point3d* axis_x, Point3d* second, double start_angle,
                        double end_angle, Point3d* start_point, Point3d* end_point);

// 0 when the angle of point about centre, in the section frame of (u, d),
// lies within the arc from start_angle to end_angle (a full ring, start and
// end equal after reduction to [0, 2pi), accepts every angle); else -1. The
// radius is not read.
int PointWithinSectionArc(const Point3d& centre, double radius, const Point3d& u, const Point3d& d, double start_angle,
                          double end_angle, const Point3d& point);
