#pragma once
// Circle and arc intersections in the plane.
//
// Meeting points of circles and arcs with each other and with lines and
// segments, and the circle through three points, for snapping, picking,
// clipping and the contact tests. Everything works in the XY plane: z of the
// inputs is ignored and z of every output point is 0. Two points coincide
// when they differ by at most 0.001 in x and in y. Angles are radians,
// counter-clockwise from +X; an arc runs counter-clockwise from its start to
// its end angle.
//
// Routines with two output points set both to (0, 0, 0) first; points beyond
// the count given by the result (both after a negative result, q after 1)
// hold no meeting point. Pure functions: nothing allocates or keeps state.
#include "geometry/vector.h"

// Results of the meeting-point routines beside their counts.
constexpr int kMeetNone = -1;       // no meeting point
constexpr int kMeetBadRadius = -2;  // a radius not above 0.001

// Meeting points of two circles: 2 (p and q), 1 (p; q zero), 0 the same
// circle (concentric, radii within 0.001), kMeetNone (apart, one inside
// the other, or concentric with different radii), kMeetBadRadius.
int CircleCircleIntersection2D(const Point3d& centre1, double r1, const Point3d& centre2, double r2, Point3d* p,
                               Point3d* q);

// Area of the triangle with side lengths |a|, |b|, |c| (Heron); 0 when the
// sides do not make a proper triangle (their sum not greater than twice every
// side).
double TriangleAreaHeron(double a, double b, double c);

// Centre of the circle through three points: 1 (centre written, z 0), or
// the first failure below in their order; the centre is written only on 1.
constexpr int kCircumAllCoincide = -1;
constexpr int kCircumFirstSecondCoincide = -2;  // p1 and p2
constexpr int kCircumFirstThirdCoincide = -3;   // p1 and p3
constexpr int kCircumSecondThirdCoincide = -4;  // p2 and p3
constexpr int kCircumCollinear = -5;
int CircumCentre2D(const Point3d& p1, const Point3d& p2, const Point3d& p3, Point3d* centre);

// CircumCentre2D(p1, p3, p2): kCircumFirstSecondCoincide thus means p1 and
// p3, kCircumFirstThirdCoincide p1 and p2, coincide. On 1 also the radius |p1 - centre| in x and y.
int CircleThroughThreePoints(const Point3d& p1, const Point3d& p2, const Point3d& p3, Point3d* centre, double* radius);

// Meeting points of two arcs that lie within both angle ranges: 2 (p, q),
// 1 (p), 0 the same circle, kMeetNone (none on both arcs, or a bad radius).
int ArcArcIntersection(const Point3d& centre1, double r1, double start1, double end1, const Point3d& centre2, double r2,
                       double start2, double end2, Point3d* p, Point3d* q);

// Meeting points of a circle and the infinite line ab: 2 (p, q), 1 tangent
// (p), kMeetNone (radius not above 0.001, a and b coincide, or the line
// misses). A line through the centre gives the two diametrically opposite
// points, p on the side of a where a is away from the centre.
int CircleLineIntersection2D(const Point3d& centre, double r, const Point3d& a, const Point3d& b, Point3d* p,
                             Point3d* q);

// Meeting points of a circle and the segment ab: 2 (p, q), 1 (p), -1 no
// meeting point on the segment (kMeetNone), kMeetBadRadius.
int CircleSegmentIntersection2D(const Point3d& centre, double r, const Point3d& a, const Point3d& b, Point3d* p,
                                Point3d* q);
