#pragma once
// Cross-sections placed in the local frame of a direction, and small view
// constructions used by the outline code.
//
// Rectangles, regular polygons and arcs are placed at a point in the plane
// perpendicular to a reference vector, turned so that a given direction is
// their local X. The frame is AxisFrameMatricesZ(direction, reference):
// X = unit direction, Z = reference, Y = Z x X, and the point with frame
// coordinates (u, v) relative to the centre is centre + u*X + v*Y.
//
// The reference must be a unit vector perpendicular to the direction (the
// callers see to it); it is not checked, and a reference that breaks the
// rule scales the section.
//
// Plain functions: nothing allocates or keeps state. Results: 0 success, -1
// failure; a failing routine writes no output.
#include "geometry/vector.h"

// The corners centre + (w/2)X - (h/2)Y, + (w/2)X + (h/2)Y, - (w/2)X + (h/2)Y,
// - (w/2)X - (h/2)Y, in this order. Always 0.
int RectCornersInFrame(const Point3d& centre, const Point3d& direction, const Point3d& reference, double w, double h,
                       Point3d out[4]);

// The n vertices of a regular n-gon of circumradius r: the first on +X, the
// next ones turned by 2pi/n counter-clockwise about the reference each. out
// must hold n points. -1 (nothing written) when n < 3.
int RegularPolygonInFrame(const Point3d& centre, const Point3d& direction, const Point3d& reference, double r, int n,
                          Point3d* out);

// p1 = centre + (w/2)X, p2 = centre - (w/2)X, computed through the frame.
// Always 0.
int BoxCornerInFrame(const Point3d& centre, const Point3d& direction, const Point3d& reference, double w, Point3d* p1,
                     Point3d* p2);

// The same construction for a segment of the given length centred on point
// along axis: a = point + (length/2)*unit(axis), b = point -
// (length/2)*unit(axis), through the frame of axis and reference. Always 0.
int CentredSegmentOnAxis(const Point3d& point, const Point3d& axis, const Point3d& reference, double length, Point3d* a,
                         Point3d* b);

// The end points of the arc of radius r about centre from angle start to
// angle end, in the plane perpendicular to the reference, angles measured
// from the direction counter-clockwise about the reference.
// The direction and then the reference are normalised IN PLACE first (the
// caller's vectors change; callers reuse the unit vectors). -1 (no point
// written) when either is a zero vector (the direction is then still
// normalised if it was not the zero one) or the two are parallel or
// opposite.
int ProjectArcToFrame(const Point3d& centre, double r, Point3d* direction, Point3d* reference, double start, double end,
                      Point3d* start_out, Point3d* end_out);

// With U the 2D direction from base to target and V = U turned +90 degrees:
// p1 = base + along*U + half*V, p2 = base + along*U - half*V, both with the
// base's z.
void LineEndsAtAngle(const Point3d& base, const Point3d& target, double along, double half, Point3d* p1, Point3d* p2);

// Which side of the viewing direction c - a the point b + d lies on: the
// sign (1, -1 or 0 when exactly 0) of its depth z in the frame
// ViewAxisMatrices(c - a). A zero c - a uses that routine's fixed frame.
int SideOfViewDirection(const Point3d& a, const Point3d& b, const Point3d& c, const Point3d& d);

// Two points beside p seen through the view matrix m: with q = p*m and t the
// x and y of (p + v)*m - q, o = t turned -90 degrees with length
// w*MatrixScaleFactor(m); p1 = q + o, p2 = q - o (x and y), both with q's z.
// -1 (nothing written) when t has length 0 (v seen along the view axis).
int OffsetPairInView(const Point3d& p, const Point3d& v, double w, const Matrix4d& m, Point3d* p1, Point3d* p2);
