#pragma once
// Section meshes of connection bodies.
//
// A connection body is the solid of a pipe or duct run between two
// connection ends: a section (a circle, or a circular arc, open or closed
// through its centre) swept along a centre path whose shape is set by the
// joint type. Its surface is built here as a point mesh (geometry/meshes.h):
// row k is the ring at station k of the path, column i the generator line
// of ring point i.
//
// Connection end: point P, direction of travel D (from end 1 towards end 2
// at both ends; need not be unit), radius r and the section's reference
// axis U (unit, perpendicular to D; angle 0 of the section arc, angles
// counter-clockwise about D). Joint types: 1 straight, 2 corner (mitre ring
// at the crossing of the end lines), 3 bend of the largest radius that fits,
// 4 bend of bend_radius, 5 cubic Hermite curve, 6 curve between the feet of
// a fillet of the end lines with straight lead pieces; any other value is
// straight. fan = 1 closes every ring through its station point (a sector
// section). chord is the tessellation chord length in view units (the
// segment bounds come from `tessellation`); view and
// inverse_view are the view matrix and its inverse (UnitMatrix for both when
// no view scaling is wanted).
//
// Limits. Rows, ring points and path points never exceed 182 (kMeshRows,
// kMeshStride); nothing is written past them. Counts that would go beyond
// are capped as follows:
//   - ring point count m: segment-count settings above 180 are taken as 180
//     while m is chosen (at most 181 points, one row); with the fan closure a
//     ring that would not fit with its two fan points (m > 180) is cut to
//     177 points (176 segments, a multiple of 4 like every full-turn count);
//   - bends (types 3, 4): the arc's stations and the two lead rings always
//     fit (a bend turns by at most half a turn); should they not, the arc is
//     tessellated more coarsely until they do;
//   - type 6: the curve between the fillet feet gets at most 182 stations
//     less one for each lead ring, so lead rings and curve share the 182
//     rows.
//
// Geometry notes:
//   - directions are normalised before use, so their lengths do not change
//     the body;
//   - the mitre ring of a corner holds, at index i, the point where generator
//     line i of the two legs meets the mitre plane, for any section arc;
//   - a station whose radius is not above 0 gets a ring of m copies of its
//     station point (a cone's apex);
//   - type 6 between ends that have no fillet (collinear or parallel end
//     lines, the corner behind an end) is built as the curve joint (type 5)
//     between the ends.
//
// Process-wide state: the builders work in SectionMesh and CornerMesh, which
// every call overwrites; not re-entrant. Inputs are copied before any mesh
// is touched, so they may lie in a mesh. The output mesh must be neither
// SectionMesh nor CornerMesh. No heap use except the Hermite sampler.
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"

// Centre path, directions and rings of a connection body into mesh (182 x
// 182 points): rings 0 .. *rows - 1, each with *columns points; *rows and
// *path_count are the station count, path[] the station points. start_angle
// and end_angle are measured at end 1 from u1; u2 is not read; bend_radius
// is read for joint type 4 only. When the ring point count cannot be
// computed (larger radius or chord not above 0) *columns is -1 and no ring
// point is written, with result 0. Returns 0, or -1 when a bend or curve
// path cannot be tessellated or a ring cannot be placed (a zero direction);
// no count is written then.
int BuildConnectionRings(const Point3d& p1, const Point3d& d1, const Point3d& u1, double r1, const Point3d& p2,
                         const Point3d& d2, const Point3d& u2, double r2, double start_angle, double end_angle, int fan,
                         double bend_radius, int joint_type, double chord, const TessellationSettings& tessellation,
                         const Matrix4d& view, const Matrix4d& inverse_view, Point3d* mesh, int* rows, int* columns,
                         int* path_count, Point3d path[182]);

// BuildConnectionRings without the path outputs; joint type 6 is built as
// type 1 here.
int BuildConnectionRingsNoPath(const Point3d& p1, const Point3d& d1, const Point3d& u1, double r1, const Point3d& p2,
                               const Point3d& d2, const Point3d& u2, double r2, double start_angle, double end_angle,
                               int fan, double bend_radius, int joint_type, double chord,
                               const TessellationSettings& tessellation, const Matrix4d& view,
                               const Matrix4d& inverse_view, Point3d* mesh, int* rows, int* columns);

// The body mesh into out_mesh, generator line by generator line: column i
// (i < *column_count) holds rows_per_line[i] points (2, 3 or the station
// count). Bends whose inner side folds over (a bend radius below the
// section radius) get 3-point inner lines through the corner of the legs;
// corner_path then holds the corner joint's stations (else
// *corner_path_count is 0). *column_count counts the fan points. Returns 0,
// or -1 when the path or the rings cannot be built: all counts are then 0
// and rows_per_line is not written.
int ConnectionBodyMesh(const Point3d& p1, const Point3d& d1, const Point3d& u1, double r1, const Point3d& p2,
                       const Point3d& d2, const Point3d& u2, double r2, double start_angle, double end_angle, int fan,
                       double bend_radius, int joint_type, double chord, const TessellationSettings& tessellation,
                       const Matrix4d& view, const Matrix4d& inverse_view, Point3d* out_mesh, int* column_count,
                       int rows_per_line[182], int* path_count, Point3d path[182], int* corner_path_count,
                       Point3d corner_path[182]);

// ConnectionBodyMesh for a full circular section (0 to 2pi, no fan) whose
// reference axes are taken from the view: at each end the axis perpendicular
// to the end's direction as seen in the view, or the view's X axis when the
// end is seen along its direction. Callers read the counts: all 0 when the
// build failed.
void ConnectionBodyViewMesh(const Point3d& p1, const Point3d& d1, double r1, const Point3d& p2, const Point3d& d2,
                            double r2, double bend_radius, int joint_type, double chord,
                            const TessellationSettings& tessellation, const Matrix4d& view,
                            const Matrix4d& inverse_view, Point3d* out_mesh, int* column_count, int rows_per_line[182],
                            int* path_count, Point3d path[182], int* corner_path_count, Point3d corner_path[182]);
