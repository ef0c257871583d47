#pragma once
// Facet-level kernel of the interference check.
//
// Every exact test between two solid primitives samples both solids into
// small planar facets and asks these routines whether two facets meet and
// where: a quad against a triangle, a triangle against a triangle, a
// triangle against a disc, a circle against a circle, a convex polygon
// against a triangle, and the volume checks of a quad facet against a
// straight box or cylinder. Beneath them lie the point-in-facet tests, the
// turn-sign test, the segment/plane cut with its result codes, three
// axis-aligned box rejects and the stepping of a strip of facets between two
// point rings of different counts.
//
// Plain functions on Point3d arrays; nothing allocates. Tolerances: 0.001 for
// lengths and coordinates in space (CompareWithTolerance), 0.1 per axis for
// the in-plane side tests made after a facet has been turned into the frame
// of ViewAxisMatrices of its normal (the margins depend on that exact frame).
//
// Facets: a quad is four points Q0..Q3 around a planar convex facet; its plane
// is that of Q0, Q1, Q2 (PlaneNormalFromPoints) through Q0. A triangle is
// three points. Contact points are world coordinates, written only when the
// result reports a contact.
//
// Plain functions: no state of their own.
#include "geometry/vector.h"

// Flag sets of the volume checks; the caller zeroes them before the first
// facet and passes the same set for every facet of one solid.
//   Rect section flags (8 per end plane; FacetAgainstBox takes 16: the set of
//   the plane z = 0, then that of z = length):
//     [0] a section point strictly inside the rectangle, [1] one strictly
//     outside, [2] a section segment crosses a rectangle side within the
//     side, [3] the midpoint of two section points lies strictly inside,
//     [4] a point reaches the +x side, [5] the -x side, [6] +y, [7] -y.
//   Circle section flags (6, shared by both end planes):
//     [0] a section point strictly inside the circle, [1] one strictly
//     outside, [2] a point reaches x >= r, [3] x <= -r, [4] y >= r,
//     [5] y <= -r (each within 0.001).
inline constexpr int kRectSectionFlagCount = 8;
inline constexpr int kBoxSectionFlagCount = 2 * kRectSectionFlagCount;
inline constexpr int kCircleSectionFlagCount = 6;

// "No point" marker of a section slot of FacetAgainstBox.
inline constexpr double kNoSectionPoint = 1.7976931348623157e308;

// Most polygon vertices PolygonAgainstTriangle looks at; more are cut.
inline constexpr int kMaxFacetPolygonPoints = 182;

// ---- Facet against facet ----------------------------------------------------

// 1 when the triangle meets the quad (contact written), else 0. Boxes that
// overlap by 0.001 or less on some axis are apart. A triangle lying in the
// quad's plane (within 0.001) is no contact; *coplanar (when given) tells
// whether the triangle lay in the plane.
int IntersectQuadTriangle(const Point3d quad[4], const Point3d triangle[3], Point3d* contact, bool* coplanar = nullptr);

// 1 when triangle b meets the plane facet of triangle a (contact written),
// else 0. Boxes that only touch still go on to the exact test.
int IntersectTriangleTriangle(const Point3d a[3], const Point3d b[3], Point3d* contact);

// 1 when the triangle meets the disc of the given radius about centre in the
// plane with the given normal (contact written), else 0.
int TriangleAgainstDisc(const Point3d& centre, const Point3d& normal, double radius, const Point3d triangle[3],
                        Point3d* contact);

// 1 when the chord that the plane of circle 1 cuts from circle 2 crosses
// circle 1's rim away from the chord's ends (contact on the rim written),
// else 0; 0 for circles in parallel planes (0.1 degree). Circle 2 is taken
// as the chords of a fixed 8-degree step.
int CircleAgainstCircle(const Point3d& centre1, const Point3d& normal1, double radius1, const Point3d& centre2,
                        const Point3d& normal2, double radius2, Point3d* contact);

// 1 when the triangle meets the convex polygon of `count` points lying in
// the plane (plane_point, normal) (contact in that plane written), else 0.
// The polygon is read only; counts above kMaxFacetPolygonPoints are cut.
int PolygonAgainstTriangle(const Point3d& plane_point, const Point3d& normal, int count, const Point3d* polygon,
                           const Point3d triangle[3], Point3d* contact);

// ---- In-plane tests (points already in the facet's local frame) ------------

// 1 when p lies strictly inside the quad / triangle (x and y only), else 0.
// A point within 0.1 on both axes of its foot on an edge line is outside.
int PointInQuad(const Point3d quad[4], const Point3d& p);
int PointInTriangle(const Point3d triangle[3], const Point3d& p);

// Side of c against the directed line a to b in the x-y plane: +1 left, -1
// right, 0 when c is within 0.1 (both axes) of its foot on the line, a and b
// are that close, or the turn is within about 3.14 degrees of straight.
int DirectionChangeSign(const Point3d& a, const Point3d& b, const Point3d& c);

// ---- Segment against plane ---------------------------------------------------

// Cut of the segment a-b with the plane (plane_point, normal): one of
constexpr int kSegmentPlaneInside = 0;       // strictly inside the segment (hit written)
constexpr int kSegmentPlaneAtEnd = -3;       // at an end within 0.001 (hit written)
constexpr int kSegmentPlaneOutside = -2;     // the line cuts outside the segment (hit written)
constexpr int kSegmentPlaneParallel = -7;    // segment parallel to the plane (kCrossingParallel)
constexpr int kSegmentPlaneDegenerate = -1;  // zero normal or zero-length segment
int IntersectSegmentPlane(const Point3d& plane_point, const Point3d& normal, const Point3d& a, const Point3d& b,
                          Point3d* hit);

// ---- Box rejects -------------------------------------------------------------

// 0 when the axis-aligned boxes of the two facets overlap by more than 0.001
// on each of x, y and z; 1 (apart) otherwise.
int QuadBoxesApart(const Point3d a[4], const Point3d b[4]);
int QuadTriangleBoxesApart(const Point3d quad[4], const Point3d triangle[3]);
int TriangleBoxesApart(const Point3d a[3], const Point3d b[3]);

// ---- Strip between two rings ------------------------------------------------

// One facet of the strip between ring a (count_a points) and ring b
// (count_b points), stepping the indices *i and *j. The facet is written as
// four points, the last two equal when it is a triangle. 0 a facet was
// made, -1 no further facet (or an empty ring). Callers start with
// i = j = 0 and call while i < count_a - 1 or j < count_b - 1.
int StripBetweenRings(const Point3d* ring_a, const Point3d* ring_b, int* i, int* j, int count_a, int count_b,
                      Point3d facet[4]);

// ---- Volume checks -----------------------------------------------------------

// Whether the quad reaches into the box that spans x in [-half_x, half_x],
// y in [-half_y, half_y] and z in [0, length] in the frame of to_box, judged
// from its sections with the two end planes, accumulated in flags (16).
bool FacetAgainstBox(const Point3d quad[4], const Matrix4d& to_box, double half_y, double half_x, double length,
                     unsigned char flags[kBoxSectionFlagCount]);

// Whether the quad reaches into the cylinder of the given radius about the
// z axis from 0 to length in the frame of to_cylinder, accumulated in flags.
bool FacetAgainstCylinder(const Point3d quad[4], const Matrix4d& to_cylinder, double radius, double length,
                          unsigned char flags[kCircleSectionFlagCount]);

// Marks the section points of one end plane (four slots plus the closing
// fifth; a slot whose x or y is kNoSectionPoint holds no point) against
// the rectangle |x| <= half_x, |y| <= half_y.
void MarkSectionAgainstRect(unsigned char flags[kRectSectionFlagCount], const double xs[5], const double ys[5],
                            double half_y, double half_x);

// Marks one section point against the circle of the given radius about the
// origin.
void MarkPointAgainstCircle(unsigned char flags[kCircleSectionFlagCount], double x, double y, double radius);

// True when the flags show a meeting: some point inside (or the section
// reaching all four sides) and some point outside.
bool CircleFlagsMeet(const unsigned char flags[kCircleSectionFlagCount]);

// The two triangles (p0, p1, p2) and (p2, p3, p0) of a quad facet.
void QuadTriangles(const Point3d quad[5], Point3d t1[3], Point3d t2[3]);
