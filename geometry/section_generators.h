#pragma once
// Whether a straight segment touches a swept body, found through a plane
// section of the body.
//
// For the swept bodies of circular (scircle2), arc or fan (sarc2, sfan2),
// rectangular (srectangle2), regular-polygon (spolygon2) and flat band
// (sline2) section the question is answered the same way: take a plane that
// contains the segment (and the direction in which the body bends), cut the
// body's wire model with it, order the cut points into a section polygon and
// meet the segment's line with that polygon. The segment touches the body
// when one of the meeting points lies on the segment.
//
// Three layers per kind:
//   SegmentVs...Section   entry point: 1 contact, 0 none, a negative value
//                         for a zero-length segment (every result below 1
//                         means no contact);
//   LineVs...Section      the crossing points of the segment's infinite line
//                         (start A, unit direction u) with the section;
//   ...PlaneSection       the ordered section polygon(s) of the body cut by
//                         the plane through P with unit normal n.
//
// Body arguments are world coordinates: end1/end2 the centres of the end
// sections, dir1/dir2 the unit path directions there (both pointing along
// the path from end 1 to end 2), ref1/ref2 the unit reference directions of
// the end sections (angle 0 of an arc, the width direction of a rectangle,
// the first vertex of a polygon, the cross line of a band), angles in
// radians, joint types 1 straight, 2 corner, 3 bend of the largest radius
// that fits, 4 bend of the given radius, 5 curve, 6 curve between the feet
// of a fillet.
//
// The scircle2, sarc2/sfan2 and spolygon2 routines build into the kernel's
// static SectionMesh (geometry/meshes.h) and are not re-entrant: the mesh
// holds the rings or corner lines of the body last cut, and A, B and P must
// not lie in it. The srectangle2 and sline2 routines use their own buffers
// only. No routine keeps state of its own.
//
// Output arrays must hold the capacities below; no routine writes more
// (a longer list stops filling there).
#include "geometry/vector.h"

// Status words of the zero-length segment and of a failed polygon section.
// As signed ints they are negative: callers read them as no contact.
inline constexpr int kScircle2ZeroSegment = static_cast<int>(0xB6079100u);
inline constexpr int kSpolygon2ZeroSegment = static_cast<int>(0xB6045100u);
inline constexpr int kSpolygon2NoSection = static_cast<int>(0xB6044100u);

// Points a line generator's output must hold.
inline constexpr int kSectionCrossingPoints = 256;
// Points each output polygon of Scircle2PlaneSection / Sfan2PlaneSection
// must hold.
inline constexpr int kCircleSectionPoints = 256;
// Points the output of Srectangle2PlaneSection, Spolygon2PlaneSection and
// Sline2PlaneSection must hold. The rectangle's is the most crossings a
// plane can have with the edges of four corner lines and two end
// rectangles.
inline constexpr int kSrectangle2SectionPoints = 4 * (182 - 1) + 8;
inline constexpr int kSpolygon2SectionPoints = 512;
inline constexpr int kSline2SectionPoints = 20;

// ---- Entry points -----------------------------------------------------------

// scircle2: circular section, radius1 at end 1 to radius2 at end 2.
// kScircle2ZeroSegment when a and b are exactly equal.
int SegmentVsScircle2Section(const Point3d& end1, const Point3d& dir1, double radius1, const Point3d& end2,
                             const Point3d& dir2, double radius2, double bend_radius, int joint_type, const Point3d& a,
                             const Point3d& b);

// sarc2 (fan_flag 0) and sfan2 (fan_flag 1): the arc from start_angle to
// end_angle about the path, angle 0 along ref. -1 for a zero-length
// segment.
int SegmentVsSfan2Section(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double radius1,
                          const Point3d& end2, const Point3d& dir2, const Point3d& ref2, double radius2,
                          double start_angle, double end_angle, int fan_flag, double bend_radius, int joint_type,
                          const Point3d& a, const Point3d& b);

// srectangle2: width along ref, height along unit(dir x ref); each of the
// four corner lines has its own bend radius and joint type. -1 for a
// zero-length segment.
int SegmentVsSrectangle2Section(const Point3d& a, const Point3d& b, const Point3d& end1, const Point3d& dir1,
                                const Point3d& ref1, double width1, double height1, const Point3d& end2,
                                const Point3d& dir2, const Point3d& ref2, double width2, double height2,
                                const double bend_radii[4], const int joint_types[4]);

// spolygon2: regular polygon of circumradius radius, first vertex along ref.
// kSpolygon2ZeroSegment when a and b are exactly equal; 0 when the side
// counts differ or are below 3.
int SegmentVsSpolygon2Section(const Point3d& a, const Point3d& b, const Point3d& end1, const Point3d& dir1,
                              const Point3d& ref1, double radius1, int sides1, const Point3d& end2, const Point3d& dir2,
                              const Point3d& ref2, double radius2, int sides2, double bend_radius, int joint_type);

// sline2: a flat band whose end cross lines of the given widths lie along
// ref1 and ref2; each of its two side lines has its own bend radius and
// joint type. Only section vertices on the segment count. -1 for a
// zero-length segment.
int SegmentVsSline2Section(const Point3d& a, const Point3d& b, const Point3d& end1, const Point3d& dir1,
                           const Point3d& ref1, double width1, const Point3d& end2, const Point3d& dir2,
                           const Point3d& ref2, double width2, const double bend_radii[2], const int joint_types[2]);

// ---- Line generators --------------------------------------------------------
// The distinct points (0.001) where the line through a with unit direction
// u crosses the body's section in a plane that contains the line; out holds
// kSectionCrossingPoints. Returns the count, or a value below 1 for none.

// Closed section polygon(s); 0 when the body cannot be meshed (or the two
// polygon work blocks, taken from the heap per call, cannot be had).
int LineVsScircle2Section(const Point3d& end1, const Point3d& dir1, double radius1, const Point3d& end2,
                          const Point3d& dir2, double radius2, double bend_radius, int joint_type, const Point3d& a,
                          const Point3d& u, Point3d* out);
// Open section chain(s): no edge from the last point back to the first.
// The solver's -1 when the body cannot be meshed.
int LineVsSfan2Section(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double radius1,
                       const Point3d& end2, const Point3d& dir2, const Point3d& ref2, double radius2,
                       double start_angle, double end_angle, int fan_flag, double bend_radius, int joint_type,
                       const Point3d& a, const Point3d& u, Point3d* out);
int LineVsSrectangle2Section(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double width1,
                             double height1, const Point3d& end2, const Point3d& dir2, const Point3d& ref2,
                             double width2, double height2, const double bend_radii[4], const int joint_types[4],
                             const Point3d& a, const Point3d& u, Point3d* out);
// kSpolygon2NoSection when the section is empty or cannot be built.
int LineVsSpolygon2Section(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double radius1, int sides1,
                           const Point3d& end2, const Point3d& dir2, const Point3d& ref2, double radius2, int sides2,
                           double bend_radius, int joint_type, const Point3d& a, const Point3d& u, Point3d* out);
// The section's vertices that lie on the line; no edge is met.
int LineVsSline2Section(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double width1,
                        const Point3d& end2, const Point3d& dir2, const Point3d& ref2, double width2,
                        const double bend_radii[2], const int joint_types[2], const Point3d& a, const Point3d& u,
                        Point3d* out);

// ---- Plane sections ---------------------------------------------------------

// The body's rings (8-degree steps) cut by the plane through p with unit
// normal n. count1 and count2 are set to 0 first. Returns the ring
// builder's non-zero code when the body cannot be meshed, else 0 (no
// section), 1 (one polygon in out1) or 2 (two separate pieces, out1 and
// out2). out1 and out2 hold kCircleSectionPoints each.
int Scircle2PlaneSection(const Point3d& end1, const Point3d& dir1, double radius1, const Point3d& end2,
                         const Point3d& dir2, double radius2, double bend_radius, int joint_type, const Point3d& p,
                         const Point3d& n, Point3d* out1, int* count1, Point3d* out2, int* count2);
int Sfan2PlaneSection(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double radius1,
                      const Point3d& end2, const Point3d& dir2, const Point3d& ref2, double radius2, double start_angle,
                      double end_angle, int fan_flag, double bend_radius, int joint_type, const Point3d& p,
                      const Point3d& n, Point3d* out1, int* count1, Point3d* out2, int* count2);

// The section polygon, its points in angle order about the first one seen
// in the plane; returns the count (0 when the plane misses the body).
// out holds kSrectangle2SectionPoints.
int Srectangle2PlaneSection(const Point3d& p, const Point3d& n, const Point3d& end1, const Point3d& dir1,
                            const Point3d& ref1, double width1, double height1, const Point3d& end2,
                            const Point3d& dir2, const Point3d& ref2, double width2, double height2,
                            const double bend_radii[4], const int joint_types[4], Point3d* out);
// The same from the corner lines built into SectionMesh; -1 when they cannot
// be built. out holds kSpolygon2SectionPoints.
int Spolygon2PlaneSection(const Point3d& p, const Point3d& n, const Point3d& end1, const Point3d& dir1,
                          const Point3d& ref1, double radius1, int sides1, const Point3d& end2, const Point3d& dir2,
                          const Point3d& ref2, double radius2, int sides2, double bend_radius, int joint_type,
                          Point3d* out);
// The band's closed outline cut by the plane; out holds kSline2SectionPoints.
int Sline2PlaneSection(const Point3d& p, const Point3d& n, const Point3d& end1, const Point3d& dir1,
                       const Point3d& ref1, double width1, const Point3d& end2, const Point3d& dir2,
                       const Point3d& ref2, double width2, const double bend_radii[2], const int joint_types[2],
                       Point3d* out);

// ---- Corner lines -----------------------------------------------------------

// The four lines from corner i of the end-1 rectangle to corner i of the
// end-2 rectangle, line i at lines[182 * i] (lines holds 4 * 182 points),
// its point count in counts[i] (-1 when its bend has no solution, 0 when
// its joint cannot be formed). Returns 0.
int Srectangle2CornerLines(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double width1, double height1,
                           const Point3d& end2, const Point3d& dir2, const Point3d& ref2, double width2, double height2,
                           const double bend_radii[4], const int joint_types[4], Point3d* lines, int counts[4]);
// The sides1 lines from vertex i of the end-1 polygon to vertex i of the
// end-2 polygon, line i at lines[182 * i], counts as above (lines holds
// sides1 * 182 points, counts sides1 ints). -1 (nothing written) when the
// side counts differ, are below 3 or above 182 (a mesh has 182 rows);
// else 0.
int Spolygon2CornerLines(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double radius1, int sides1,
                         const Point3d& end2, const Point3d& dir2, const Point3d& ref2, double radius2, int sides2,
                         double bend_radius, int joint_type, Point3d* lines, int* counts);
