#pragma once
// Lines, planes and polygon crossings in space.
//
// Exact 3D intersections for the contact tests, the section meshes and the
// picking and conversion code: two lines that should meet, a segment with
// another segment or a line, a line or segment with a plane, and the crossing
// points of two point chains with coincident points merged.
//
// Polygons are closed (the edge from the last vertex back to vertex 0 is an
// edge); polylines are open (n points, n - 1 edges). Points are equal when
// they agree within 0.001 per coordinate. Directions need not be unit.
//
// Results: 0 success or one of the codes below. Crossing routines return a
// count of points. Outputs are unwritten on failure, except that the
// crossing routines keep the points found so far. Nothing allocates or keeps
// state.
#include "geometry/vector.h"

constexpr int kCrossingNone = -1;        // bad input or no meeting
constexpr int kCrossingOffSegment = -2;  // off a segment (LineLineIntersect3D: equal directions)
constexpr int kCrossingParallel = -7;    // line parallel to the plane

// Meeting point of the lines (p1, d1) and (p2, d2), meant for two lines in
// one plane; for skew lines, the point over their plan crossing at the
// height interpolated by plan distance from p1 and p2. kCrossingOffSegment
// when d1 and d2 are equal within 0.001 per coordinate; kCrossingNone when
// the lines are parallel in their plane (opposite or differently long parallel directions included).
int LineLineIntersect3D(const Point3d& p1, const Point3d& d1, const Point3d& p2, const Point3d& d2, Point3d* out);

// Meeting point of the segments a0a1 and b0b1: kCrossingNone when their
// lines do not meet (LineLineIntersectByProjection3D); kCrossingOffSegment
// when the point lies off either segment (PointOnSegment3D). out is written only on 0.
int SegmentSegmentIntersect3D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, Point3d* out);

// The same with the line through b0 and b1 unbounded: kCrossingOffSegment
// only when the point lies off the segment a0a1.
int SegmentLineIntersect3D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, Point3d* out);

// Every point where the segment s0s1 meets an edge of the closed polygon
// (count vertices; closing edge included), in edge order, without merging
// equal points. hits must hold count points. Returns the number written.
int SegmentPolygonEdgeHits(const Point3d& s0, const Point3d& s1, const Point3d* vertices, int count, Point3d* hits);

// Crossing of the line (line_point, direction) with the plane (plane_point,
// normal). kCrossingNone when the normal or the direction is a null vector;
// kCrossingParallel when the line is parallel to the plane (|cos| of the angle between the unit
// direction and the unit normal at most 0.001).
int LinePlaneIntersect(const Point3d& plane_point, const Point3d& normal, const Point3d& line_point,
                       const Point3d& direction, Point3d* out);

// Crossing of the segment s0s1 with the plane: kCrossingNone (null normal
// or zero-length segment); kCrossingParallel; kCrossingOffSegment (the
// crossing lies off the segment, beyond 0.001); out is written only on 0.
int SegmentPlaneIntersect(const Point3d& plane_point, const Point3d& normal, const Point3d& s0, const Point3d& s1,
                          Point3d* out);

// Distinct crossing points of the edges of two chains, in the order found
// (edges of A outer, edges of B inner); a crossing equal to one already found
// is dropped, so out must hold the number of distinct crossings (at most
// one per pair of edges). Counts below 2 give no edges for a polyline; a
// polygon of one point has one zero-length closing edge.
int PolygonPolygonCross(const Point3d* a, int count_a, const Point3d* b, int count_b, Point3d* out);
int PolygonPolylineCross(const Point3d* polygon, int count_polygon, const Point3d* polyline, int count_polyline,
                         Point3d* out);
int PolylinePolylineCross(const Point3d* a, int count_a, const Point3d* b, int count_b, Point3d* out);

// Copies the points to out without those equal to an earlier survivor; the
// first occurrence stays and the survivors keep their order. out may be the
// input array itself (or a disjoint array). Returns the new count.
int RemoveDuplicatePoints(const Point3d* in, int count, Point3d* out);
