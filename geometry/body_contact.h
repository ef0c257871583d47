#pragma once
// Exact contact tests and simple point sets for the interference check.
//
// The interference check reduces most pairs of primitive bodies to a few
// tests on points, segments, circles and polygons: a point in a polygon, a
// segment against a sphere, against a circle line in space or against an
// arc in the plane, and the angle range of an arc. The point generators
// here give the outlines those tests are fed with (arcs at a fixed step,
// regular polygons, rectangles).
//
// Plain functions: nothing keeps state, nothing allocates. Results are the
// kernel's ints; callers mostly read the sign (one or more hits, or 0 from
// the polygon test, is contact). Points are equal when every compared
// coordinate differs by at most 0.001. Routines marked 2D read x and y only.
//
// Frames: "the frame of axis A and reference R" is AxisFrameMatrices(A, R)
// (A to +X, R to +Y; R must be a unit vector perpendicular to A); points
// go into a frame and back by the rotation only.
//
// The centred segment of a band's end cross-line is CentredSegmentOnAxis
// in geometry/section_frame.h.
#include "geometry/vector.h"

// The fixed angle step of the point generators: 2pi/45 (8 degrees).
inline constexpr double kFixedArcStep = 6.283185308 / 45.0;

// Most points ArcPointsFixedStep writes unless told otherwise: a full turn
// gives 47; the cap keeps absurd sweeps inside one 182-point row.
inline constexpr int kArcFixedStepMaxPoints = 182;
// Most vertices RegularPolygonPoints writes unless told otherwise.
inline constexpr int kRegularPolygonMaxPoints = 182;

// Point in a polygon in space, tested on its projection into the polygon's
// plane (the point's height over the plane is not looked at). 1 when the
// point lies on an edge (closing edge included, PointOnSegment3D); else the
// parity of the distinct crossings of a ray from the point: 0 inside, -1
// outside. The plane is that of the last vertex, vertex 0 and vertex 1; when
// those three are collinear the test runs in the world XY plane. Any number
// of vertices is accepted; count < 1 gives -1.
int PolygonPointInside(const Point3d* vertices, int count, const Point3d& point);

// Points of the segment p0p1 at distance radius from centre (where the
// segment meets the sphere's surface). 1 or 2 = hits written (a tangent
// within 0.001 gives one); kMeetNone (geometry/circle_plane2d.h) when p0
// equals p1, radius is not above 0 or no hit lies on the segment;
// kMeetBadRadius for a radius not above 0.001 or a frame that cannot be
// built.
int SegmentVsSball(const Point3d& p0, const Point3d& p1, const Point3d& centre, double radius, Point3d hits[2]);

// Points where the segment p0p1 meets the circle line of the given centre
// and radius whose plane holds in_plane and has the given normal.
// in_plane and normal are normalised IN PLACE (the caller's vectors change);
// either being a null vector gives 0. The hits are the 2D hits in the
// frame of in_plane and unit(normal x in_plane), lifted to the circle's
// plane; only those on the 3D line p0p1 (PointOnLine3D) count, the first
// survivor in hits[0]. Result: the number of survivors 0..2, or the negative
// code of the 2D circle test (kMeetNone: no hit on the segment;
// kMeetBadRadius: radius not above 0.001).
int SegmentVsCircle3D(const Point3d& p0, const Point3d& p1, const Point3d& centre, double radius, Point3d* in_plane,
                      Point3d* normal, Point3d hits[2]);

// 2D: points of the segment s0s1 on the arc of the given centre and radius
// from start to end (radians, counter-clockwise; start above end wraps
// through 0). hit1 and hit2 are cleared first (so their z is 0). 1 (hit1)
// or 2 hits; -1 when radius is not above 0.001, s0 equals s1 in x and y or
// no hit lies on the arc; other negative codes of the 2D circle test pass
// through. Hits at the arc's end points are accepted without the angle test.
int ArcSegmentIntersection(const Point3d& centre, double radius, double start, double end, const Point3d& s0,
                           const Point3d& s1, Point3d* hit1, Point3d* hit2);

// 2D: 1 when point equals centre in x and y; 0 when the direction from the
// centre to the point lies within [start, end] (all reduced into [0, 2pi),
// end taken one turn on when start is above it); else -1. An end a whole
// turn or more above the start is the full circle (0 for every point).
int PointWithinArcAngles(double start, double end, const Point3d& point, const Point3d& centre);

// Points of the circle or arc centre + radius*(cos t*d + sin t*r) for t
// from start to end, d = unit(direction) the angle-0 direction and r =
// unit(normal x d); end gets 2pi added when start is above it. The sweep is
// cut into 1 + trunc(|sweep| / kFixedArcStep) equal parts, so a full turn
// gives 47 points, the last equal to the first; a sweep still negative
// (start more than a turn above end) is walked backwards. A sweep that would
// give more than capacity points is cut into capacity - 1 parts. Returns the
// number of points; -1 (nothing written) when direction or normal is a null
// vector, radius is not above 0, the sweep is not finite or capacity < 2.
int ArcPointsFixedStep(const Point3d& centre, double start, double end, double radius, const Point3d& direction,
                       const Point3d& normal, Point3d* points, int capacity = kArcFixedStepMaxPoints);

// Vertices of a regular polygon: vertex k = centre + radius*(cos(2pi k/count)
// X + sin(2pi k/count) Y) with X = unit(x_direction) and Y = y_direction (a
// unit vector perpendicular to X). Writes count points, nothing past them.
// 0; -1 (nothing written) when count < 3 or count > capacity.
int RegularPolygonPoints(const Point3d& centre, const Point3d& x_direction, const Point3d& y_direction, double radius,
                         int count, Point3d* points, int capacity = kRegularPolygonMaxPoints);

// Corners of a rectangle of the given width along the axis and height along
// the reference (a unit vector perpendicular to the axis), centred on
// centre, in the frame of axis and reference with w = width/2, h =
// height/2: (+w, -h), (+w, +h), (-w, +h), (-w, -h). Always 0.
int RectCornersInAxisFrame(const Point3d& centre, const Point3d& axis, const Point3d& reference, double width,
                           double height, Point3d corners[4]);
