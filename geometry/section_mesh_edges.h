#pragma once
// Section-mesh edges against other bodies.
//
// The interference check pairs a swept body of circle, arc or fan section
// (the first body, given by the 13 body parameters of
// geometry/section_mesh.h, in that order) with a swept body of another
// section (the second body). A mesh-edge loop builds the first body's
// section mesh and tests every edge along its generator lines against the
// second body with that body's segment test; the first edge that touches
// ends the search. The loops walk a private copy of the generator lines,
// since several segment tests rebuild the shared section mesh themselves.
//
// The srectangle8 body, a rectangular section swept between two ends whose
// four corners each follow their own path, has its segment test, line
// generator and plane section here. Its 13 parameters, in this order:
//   p0 start centre, u0 path direction at the start, v0 width direction at
//   the start, w0 start width, h0 start height, p1 end centre, u1 path
//   direction at the end, v1 width direction at the end, w1 end width, h1
//   end height, bend_radii (4, one per corner line), joint_types (4, one per
//   corner line: 1 straight, 2 corner, 3 and 4 bend, 5 curve), directions
//   (8: the path directions of the corner lines at the start, corner by
//   corner, then at the end).
// The height runs along unit(u x v) at each end.
//
// Results of the loops: 1 contact, 0 none, -1 the first body cannot be
// meshed (or the copy of its lines cannot be had); callers read every
// result below 1 as no contact. Not re-entrant: every loop rebuilds the
// static section mesh. One thread only.
#include "geometry/vector.h"

// Corner lines of an srectangle8 body: 4 lines of up to 182 points.
inline constexpr int kSrectangle8Lines = 4;
inline constexpr int kSrectangle8LinePoints = 182;
// Most crossings a plane can have with the corner lines' edges and the 8
// edges of the two end rectangles: the capacity of a plane section's output
// and of the line generator's hits.
inline constexpr int kSrectangle8SectionPoints = kSrectangle8Lines * (kSrectangle8LinePoints - 1) + 8;

// ---- Mesh-edge loops --------------------------------------------------------

// The first body's 13 parameters, then the srectangle8 body's 13.
int SectionMeshVsSrectangle8(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                             const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                             double joint_param, int joint_type, const Point3d& q0, const Point3d& u0,
                             const Point3d& w_dir0, double width0, double height0, const Point3d& q1, const Point3d& u1,
                             const Point3d& w_dir1, double width1, double height1, const double bend_radii[4],
                             const int joint_types[4], const Point3d directions[8]);

// The first body's 13 parameters, then the sfan2 (or sarc2) body's 13: end1,
// dir1, ref1, radius1, end2, dir2, ref2, radius2, start and end angle
// (radians), fan flag (1 fan, 0 arc), bend radius, joint type.
int SectionMeshVsSfan2(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                       const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                       double joint_param, int joint_type, const Point3d& end1, const Point3d& dir1,
                       const Point3d& ref1, double radius1, const Point3d& end2, const Point3d& dir2,
                       const Point3d& ref2, double radius2, double start_angle, double end_angle, int fan_flag,
                       double bend_radius, int body_joint_type);

// The first body's 13 parameters, then the srectangle2 body's 12: end1,
// dir1, ref1, width1, height1, end2, dir2, ref2, width2, height2, bend
// radii (4), joint types (4).
int SectionMeshVsSrectangle2(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                             const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                             double joint_param, int joint_type, const Point3d& end1, const Point3d& dir1,
                             const Point3d& ref1, double width1, double height1, const Point3d& end2,
                             const Point3d& dir2, const Point3d& ref2, double width2, double height2,
                             const double bend_radii[4], const int joint_types[4]);

// The first body's 13 parameters, then the spolygon2 body's 12: end1, dir1,
// ref1, radius1, sides1, end2, dir2, ref2, radius2, sides2, bend radius,
// joint type.
int SectionMeshVsSpolygon2(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                           const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                           double joint_param, int joint_type, const Point3d& end1, const Point3d& dir1,
                           const Point3d& ref1, double radius1, int sides1, const Point3d& end2, const Point3d& dir2,
                           const Point3d& ref2, double radius2, int sides2, double bend_radius, int body_joint_type);

// The first body's 13 parameters, then the sline2 band's 10: end1, dir1,
// ref1, width1, end2, dir2, ref2, width2, bend radii (2, one per side line),
// joint types (2). A band has no thickness and can pass between two
// generator lines without meeting an edge, so for every edge the band's
// section test does not touch, the band is also cut by the plane through
// the edge and across the bend plane, and the pieces of that cut are tested
// against the first body taken as a body of circular section.
int SectionMeshVsSline2(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                        const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                        double joint_param, int joint_type, const Point3d& end1, const Point3d& dir1,
                        const Point3d& ref1, double width1, const Point3d& end2, const Point3d& dir2,
                        const Point3d& ref2, double width2, const double bend_radii[2], const int joint_types[2]);

// ---- The srectangle8 body ---------------------------------------------------

// 1 when the segment s0s1 meets the body's surface (a crossing of its line
// with the section polygon lies on the segment within 0.001); 0 otherwise,
// for a zero-length segment too.
int SegmentVsSrectangle8Box(const Point3d& s0, const Point3d& s1, const Point3d& p0, const Point3d& u0,
                            const Point3d& v0, double w0, double h0, const Point3d& p1, const Point3d& u1,
                            const Point3d& v1, double w1, double h1, const double bend_radii[4],
                            const int joint_types[4], const Point3d directions[8]);

// The distinct points where the line through l with direction d (unit)
// crosses the edges of the body's section by a plane containing the line
// and the cross direction of the body. hits holds kSrectangle8SectionPoints
// points. Returns their number (0 when the plane misses the body).
int LineVsSrectangle8Section(const Point3d& l, const Point3d& d, const Point3d& p0, const Point3d& u0,
                             const Point3d& v0, double w0, double h0, const Point3d& p1, const Point3d& u1,
                             const Point3d& v1, double w1, double h1, const double bend_radii[4],
                             const int joint_types[4], const Point3d directions[8], Point3d* hits);

// The section polygon of the body by the plane through plane_point with
// the given normal: the distinct crossings of the plane with the corner
// lines' edges and the edges of the two end rectangles, vertex 0 first and
// the others in ascending angle about it in the plane. out holds
// kSrectangle8SectionPoints points. Returns the vertex count (0 when the
// plane misses the body).
int Srectangle8PlaneSection(const Point3d& plane_point, const Point3d& normal, const Point3d& p0, const Point3d& u0,
                            const Point3d& v0, double w0, double h0, const Point3d& p1, const Point3d& u1,
                            const Point3d& v1, double w1, double h1, const double bend_radii[4],
                            const int joint_types[4], const Point3d directions[8], Point3d* out);

// The four corner lines: line i (at lines[182 * i]) joins corner i of the
// start rectangle to corner i of the end rectangle along corner i's path
// (its directions, bend radius and joint type); its point count goes to
// counts[i] (below 1 for a line that cannot be built). Corners in the order
// (+w/2, -h/2), (+w/2, +h/2), (-w/2, +h/2), (-w/2, -h/2), width along v,
// height along unit(u x v). lines holds 4 * 182 points. Returns 0.
int Srectangle8CornerLines(const Point3d& p0, const Point3d& u0, const Point3d& v0, double w0, double h0,
                           const Point3d& p1, const Point3d& u1, const Point3d& v1, double w1, double h1,
                           const double bend_radii[4], const int joint_types[4], const Point3d directions[8],
                           Point3d* lines, int counts[4]);
