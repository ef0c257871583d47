#pragma once
// Clipping against boxes and rectangles.
//
// What the canvas needs to clip lines and polygons to the visible box, to
// fill and hatch by crossing scan lines with outlines, and what picking needs
// to test primitives against the aperture or selection rectangle: outcodes
// and point-in-box tests, clipping of segments and polygons on selected
// axes, the infinite 2D line against a box, line and polygon crossings and
// their sort, the trivial-reject tests and the basic rectangle tests.
//
// Boxes are two corners. Routines that take "min" and "max" expect the
// minimum and maximum corner (BoundingBoxOfTwoPoints makes them); routines
// that take "corners" accept any two opposite corners.
//
// Axis masks select the axes on which a box limits: kClipAxisX (1),
// kClipAxisY (2), kClipAxisZ (4).
//
// Outcodes of a point against a box: 1 below min x, 2 above max x, 4 below
// min y, 8 above max y, 16 below min z, 32 above max z, each by more than
// 0.001; at most one bit of each pair is set. A segment's outcode keeps the
// start's bits in the low byte and the end's bits shifted left by 8.
//
// Polygons are arrays of Point3d with a count; the closing edge from the last
// point to the first is always part of them.
//
// Plain functions on caller data; only ClipPolygonToBoxAxes takes heap
// memory, and only for large polygons.
#include "geometry/circle_rect.h"
#include "geometry/vector.h"

inline constexpr int kClipAxisX = 1;
inline constexpr int kClipAxisY = 2;
inline constexpr int kClipAxisZ = 4;

// The most points SortPoints2D sorts.
inline constexpr int kSortPointsCapacity = 1024;
// ClipPolygonToBoxAxes works without the heap up to this many input points.
inline constexpr int kClipPolygonStackPoints = 364;

// ---- Boxes and outcodes ----------------------------------------------------

// Outcode of p against the box spanned by corners a and b (bits 1..32).
int PointBoxOutcode(const Point3d& p, const Point3d& a, const Point3d& b);

// 0 when min - 0.001 <= p <= max + 0.001 on every axis of the mask, else -1.
int PointInBoxAxes(const Point3d& p, const Point3d& min, const Point3d& max, int axes);

// 0 when min <= p <= max in x and y, compared exactly; else -1.
int PointInMinMax2D(const Point3d& min, const Point3d& max, const Point3d& p);

// Trivial reject of a point set: -1 when on some selected axis all points lie
// below min, or all lie above max, by more than 0.001; otherwise 1 when any
// point lies outside on a selected axis; else 0 (all inside). count < 1
// gives 0.
int PointsAllOutsideBox(const Point3d* points, int count, const Point3d& min, const Point3d& max, int axes);

// -1 when both ends lie strictly on the outer side of the same side of the
// rectangle (exact compares), else 0.
int SegmentOutsideRect2D(const Point3d& min, const Point3d& max, const Point3d& p, const Point3d& q);

// -1 when the square of half side |r| about the centre lies wholly left,
// right, below or above the rectangle (exact compares), else 0.
int CircleBoundsOverlapRect2D(const Point3d& min, const Point3d& max, const Point3d& centre, double r);

// 0 when the centre of the rectangle a0a1 lies in the bounding box of b0b1
// widened on each side by half the rectangle's signed extent ((a1 - a0) / 2
// per axis) and by min(m1, m2); else -1.
int BoxesOverlapWithMargin2D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, double m1,
                             double m2);

// ---- Clipping --------------------------------------------------------------

// The segment ab against the box of corners c1, c2 (z is left out when the
// box is flat in z, its z extent within 0.001): 0 inside (outputs = input),
// 1 clipped into *a_out and *b_out, -1 outside. Both outputs are always
// written.
int ClipSegmentToBox3D(const Point3d& a, const Point3d& b, const Point3d& c1, const Point3d& c2, Point3d* a_out,
                       Point3d* b_out);

// The segment ab clipped on the selected axes: -1 outside; otherwise bit 1
// when the start was moved and bit 2 when the end was moved (0: untouched).
// Both outputs are always written.
int ClipSegmentToBoxAxes(const Point3d& a, const Point3d& b, const Point3d& min, const Point3d& max, int axes,
                         Point3d* a_out, Point3d* b_out);

// The polygon clipped on the selected axes, one stage per axis in the order
// x, y, z; returns the point count written to out, or -1 when no axis is
// selected or the work buffer cannot be had. Each stage at most doubles its
// input, so out must hold 2 * count points for one selected axis, 4 * count
// for two and 8 * count for three.
int ClipPolygonToBoxAxes(const Point3d* points, int count, const Point3d& min, const Point3d& max, int axes,
                         Point3d* out);

// Where the infinite line pq crosses the sides of the box of corners c1, c2:
// 0 with two distinct points in *first and *second; -1 otherwise, *first
// holding the single crossing when there was one. Both outputs are set to
// (0, 0, 0) first.
int ClipLineToBox2D(const Point3d& p, const Point3d& q, const Point3d& c1, const Point3d& c2, Point3d* first,
                    Point3d* second);

// ---- Lines against outlines ------------------------------------------------

// 1 when the (unbounded) line through p and q meets some edge of the polygon
// (SegmentIntersection2D), else 0.
int SegmentCrossesPolygon2D(const Point3d& p, const Point3d& q, const Point3d* polygon, int count);

// The crossings of the line pq with the polygon's edges, written to out (at
// most one per edge: out must hold count points); a crossing at a vertex is
// counted once, on the edge that ends there. With interpolate_z non-zero the
// crossing's z is interpolated along its edge by plan distance, else 0.
// Returns the number of points written.
int SegmentPolylineIntersections2D(const Point3d& p, const Point3d& q, const Point3d* polygon, int count, Point3d* out,
                                   int interpolate_z);

// The points sorted along y, or along x when consecutive points all agree in
// y within 0.001. -1 for count < 1 or count > kSortPointsCapacity; else 0.
// points and out may be the same array.
int SortPoints2D(const Point3d* points, int count, Point3d* out);

// ---- Rectangles and polygons -----------------------------------------------

// 0 when pt lies in the rectangle of corners p and q, borders included with
// 0.001; else -1.
int PointInRect2D(const Point3d& pt, const Point3d& p, const Point3d& q);

// The corners of the rectangle with diagonal ab, counter-clockwise from the
// lower left, z 0: c1 (min x, min y), c2 (max x, min y), c3 (max x, max y),
// c4 (min x, max y). -1 when the width or the height is 0.001 or less (the
// corners are written all the same), else 0.
int RectCornersFromDiagonal(const Point3d& a, const Point3d& b, Point3d* c1, Point3d* c2, Point3d* c3, Point3d* c4);

// The segment pq against the rectangle of corners c1, c2: kRectInside (both
// ends inside), kRectCrossing, kRectOutside, kRectBadInput (c1 and c2
// within 0.001 in x and y).
int ClassifySegmentInRect2D(const Point3d& p, const Point3d& q, const Point3d& c1, const Point3d& c2);

// The crossing points (z 0) of the segment ab with the edges of the closed
// polygon, in edge order; a crossing at a vertex is found by both edges that
// share it and written twice. out must hold count points (one per edge).
// Returns the number written.
int SegmentPolygonCrossings2D(const Point3d& a, const Point3d& b, const Point3d* vertices, int count, Point3d* out);
