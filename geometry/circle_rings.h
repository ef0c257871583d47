#pragma once
// Circle section rings of a swept body.
//
// A tube of circular section whose radius changes linearly (by station
// index) from end 1 to end 2, carried along the connection path of its
// joint type, turned into a point mesh (geometry/meshes.h): one ring of
// points per station of the path, every ring with the same point count, so
// that point j of rings 0, 1, 2, ... forms generator line j. The plane
// section of such a body reads the mesh.
//
// Unlike the arc and fan builders (geometry/section_mesh.h) a circle needs
// no section angles and no reference direction: angle 0 of every ring lies
// along unit(N x t), N = unit(dir1 x dir2) the bend normal and t the path
// tangent at the ring's station, and the ring runs about t the full circle
// 0..2pi (the last point repeating the first).
//
// Body arguments: end1 and end2 the centres of the end sections, dir1 and
// dir2 the path directions at the ends (both along the travel from end 1 to
// end 2), radius1 and radius2 the end radii, bend_radius the bend radius of
// joint type 4, joint_type 1 straight, 2 corner, 3 bend of the largest
// radius that fits, 4 bend of bend_radius, 5 curve, 6 curve between the
// feet of a fillet of the end lines (offsets radius1 and radius2). Radii
// change by station index, not by length. For type 6 the straight leads
// from end1 to the first foot and from the last foot to end2 are meshed
// too: where an end lies away from its foot, a ring at the end itself
// comes before (after) the eleven curve rings.
//
// The builder writes into the mesh it is given (callers pass the static
// SectionMesh) and is not re-entrant when given a shared mesh. Nothing is
// written past 182 rings or 182 points per ring: a step so small that it
// would ask for more is widened to fit.
#include "geometry/vector.h"

// Step of BuildCircleRings for the bend arc and the rings: 8 degrees.
inline constexpr double kCircleRingStep = k2Pi / 45;

// The rings of the body into mesh (182 rings of 182 points), with arc_step
// the largest angle between the stations of a bend and ring_step the
// largest angle between the points of a ring. Writes the ring count and the
// points per ring (47 with 8-degree steps). Returns 0; -1 (counts not
// written; the mesh may hold part of the build) for a joint type outside
// 1..6, a corner whose lines do not meet or whose tangents cancel, a bend
// that cannot be built or yields no points, a fillet that cannot be built,
// a path of fewer than 2 stations or a step not above 0.
int BuildCircleRingsStepped(const Point3d& end1, const Point3d& dir1, double radius1, const Point3d& end2,
                            const Point3d& dir2, double radius2, double bend_radius, int joint_type, double arc_step,
                            double ring_step, Point3d* mesh, int* n_rings, int* n_points);

// BuildCircleRingsStepped with both steps kCircleRingStep.
int BuildCircleRings(const Point3d& end1, const Point3d& dir1, double radius1, const Point3d& end2, const Point3d& dir2,
                     double radius2, double bend_radius, int joint_type, Point3d* mesh, int* n_rings, int* n_points);
