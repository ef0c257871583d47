#pragma once
// Section mesh of a body swept between two ends.
//
// Circle, arc and fan bodies (and the circular part of a rectangle-circle
// body) are sections carried along a centre path from a start end to an end
// end by a joint type, with a size that changes linearly from start to end.
// The interference check tests such a body edge by edge on its point mesh:
// one ring of section points per station of the path, written into a mesh
// of 182 rings of 182 points (geometry/meshes.h; ring k, point j at index
// k * kMeshStride + j). Every ring of one build has the same point count;
// generator line j is point j of rings 0, 1, 2, ...
//
// The 13 body parameters, in this order, for every builder here and for the
// mesh-edge loops:
//   p0 start point, d0 start direction, v0 start reference direction (angle
//   0 of the section at the start), r0 start size (radius), p1 end point, d1
//   end direction, extra (passed on, never read), r1 end size, a0 and a1 the
//   section's start and end angles (radians about the path; 0 to 2pi is a
//   full circle), fan (1 closes every ring through its station point),
//   joint_param (the bend radius of joint type 4), joint_type (1 straight,
//   2 corner, 3 bend of the largest radius that fits, 4 bend of the given
//   radius, 5 curve, 6 curve between the feet of a fillet of the end lines).
//
// The builders work in the static SectionMesh and CornerMesh and are not
// re-entrant; a caller reads the mesh before anything else builds into it.
// No count ever exceeds the mesh: the rings hold at most 182 points (180
// before the two fan points) and a path at most 182 stations; a step so
// small that it would ask for more is widened to fit.
//
// Angles are radians with the kernel's pi; points and vectors are equal
// when every coordinate differs by at most 0.001.
#include "geometry/vector.h"

// Path and ring step of BuildSectionMesh and BuildSectionRings: 8 degrees.
inline constexpr double kSectionStep = k2Pi / 45;

// Rings of the body into mesh, with the path step (largest angle between
// stations of a bend) and the ring step (largest angle between ring
// points). Writes the ring count and the points per ring (2 more with the
// fan). 0; -1 when the body cannot be built: a corner without a meeting
// point or with a null bisector, no bend, no fillet, fewer than 2 stations,
// a joint type outside 1..6, a step not above 0, or section angles whose
// sweep is negative or not a number. On -1 the mesh holds whatever was
// written before the failure and the counts are not written.
int BuildSectionRingsStepped(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                             const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                             double joint_param, int joint_type, double path_step, double ring_step, Point3d* mesh,
                             int* n_rings, int* n_points);
// BuildSectionRingsStepped with both steps kSectionStep.
int BuildSectionRings(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                      const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                      double joint_param, int joint_type, Point3d* mesh, int* n_rings, int* n_points);

// The body's rings built into SectionMesh, then for joint type 4 the
// tight-bend pass: the corner form of the same ends is built into
// CornerMesh, and every generator line whose first and last segments cross
// (seen in the bend plane) on one of those segments is replaced by three
// points: the corner form's first point, the crossing, the corner form's
// last point (count 3). A line whose end segments are parallel there gets
// "line is parallel\n" on the standard error stream and keeps the count the
// caller preset (0: the edge loops skip it). A bend of only two rings has no
// fold and is left whole. Every other line's count is the ring count.
// line_counts must hold one entry per generator line (182 are enough) and
// is cleared by the caller. The lines are then copied into mesh (callers
// pass SectionMesh itself). *line_count = points per ring. Returns 0; -1 as
// BuildSectionRingsStepped; for joint type 4 the corner build's result.
int BuildSectionMeshStepped(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                            const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                            double joint_param, int joint_type, double path_step, double ring_step, Point3d* mesh,
                            int* line_count, int* line_counts);
// BuildSectionMeshStepped with both steps kSectionStep.
int BuildSectionMesh(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                     const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan, double joint_param,
                     int joint_type, Point3d* mesh, int* line_count, int* line_counts);

// Points of the arc (helix with a rise) about centre in the plane of u and
// v, angles measured in the view frame (ViewAxisMatrices) of the unit cross
// product of u and v, from start to end (end + 2pi when start > end) in
// trunc(sweep / step) + 1 equal steps, rising by `rise` along the axis over
// the sweep; directions: unit(axis x (point - centre)). Returns the number
// of points (at most 182; a smaller step is widened); -1 when u or v is
// null, they are parallel, step is not above 0 or the sweep is negative or
// not a number.
int HelixArcPoints(const Point3d& centre, const Point3d& u, const Point3d& v, double start, double end, double radius,
                   double rise, double step, Point3d* points, Point3d* directions);

// Points of the elliptical arc about centre: semi-axis a along the
// reference, b along unit(axis x reference), parameter angles start to end
// stepped as HelixArcPoints, each point (a cos t, b sin t) turned by
// `rotation` within the plane and raised along the frame's normal by its
// share of `rise`. Returns the number of points (at most 182); -1 for a
// null reference, a step not above 0 or a sweep that is negative or not a
// number.
int EllipseArcPoints(const Point3d& centre, const Point3d& reference, const Point3d& axis, double start, double end,
                     double a, double b, double rotation, double rise, double step, Point3d* points);

// Generator lines i and j of a mesh (lengths from line_counts) as two lists
// of one length *n, the longer length: the longer line is copied whole; the
// shorter, of length s, up to its point s - 2, which is repeated up to index
// n - 2, and its last point goes to index n - 1. For walking the strip
// between neighbouring lines quad by quad. first and second hold 182
// points. 0; -1 (*n = 0) when either line has fewer than 2 points or i or j
// is not a line of the mesh. Counts above 182 are read as 182.
int JoinSectionRows(const Point3d* mesh, const int* line_counts, int i, int j, Point3d* first, Point3d* second, int* n);
