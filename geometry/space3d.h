#pragma once
// Lines and segments in space.
//
// The three-dimensional counterparts of the plane routines: feet of
// perpendiculars, point-on-line and point-on-segment tests, the nearest point
// of a segment, the meeting point of two lines, the angle test of two
// directions and the crossing of a segment with an axis-parallel plane.
//
// Plain functions on Point3d: nothing allocates or keeps state. Results are
// 0 success and -1 failure; a failing routine writes nothing unless its
// comment says otherwise. Coordinates "agree" when they differ by at most
// 0.001 (kLengthTolerance); angles use ParallelAngleTolerance.
#include "geometry/vector.h"

// Foot of the perpendicular from q to the line p0p1 and |q - foot|. -1
// (nothing written) when p0 and p1 agree on all three axes. foot may be q.
int ProjectPointOnLine3D(const Point3d& p0, const Point3d& p1, const Point3d& q, Point3d* foot, double* distance);

// 0 when q lies on the line ab by direction: q agrees with a or b, or the
// unit direction from a to q equals the unit direction of ab (or its
// opposite) within 0.001 per component. This is an angular test: the
// allowed distance from the line grows with the distance from a. -1 when q
// is off the line or a and b are exactly equal.
int PointOnLine3D(const Point3d& a, const Point3d& b, const Point3d& q);

// PointOnLine3D, and q not beyond both ends on any axis (0.001 of slack).
int PointOnSegment3D(const Point3d& a, const Point3d& b, const Point3d& q);

// When q lies on the segment ab: *t = |a - q| / |a - b| and 0. -1 (t
// untouched) when q is off the segment or a and b are exactly equal.
int PointParamOnSegment(const Point3d& a, const Point3d& b, const Point3d& q, double* t);

// Nearest point of the segment ab to q and its distance. A segment whose
// ends agree is the point a; a foot beyond the segment gives the nearer end
// (b on a tie).
void ClosestPointOnSegment3D(const Point3d& a, const Point3d& b, const Point3d& q, Point3d* nearest, double* distance);

// Meeting point of the infinite lines a0a1 and b0b1, found in the XY, then
// the XZ, then the YZ projection; the third coordinate of both lines must
// agree there within 0.001. -1 (out = (0, 0, 0)) when a line is a point, the
// lines are parallel and apart in a projection, or they do not meet.
int LineLineIntersectByProjection3D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1,
                                    Point3d* out);

// 0 when the angle between u and v lies strictly between
// ParallelAngleTolerance and pi - ParallelAngleTolerance; -1 when they are
// parallel or opposite, or either has all components within 0.001 of 0.
int VectorsNotParallel(const Point3d& u, const Point3d& v);

// Crossing of the segment p0p1 with the plane x = value (axis 0), y = value
// (axis 1) or z = value (any other axis). -1 (nothing written) when both
// ends lie on the same side of the plane, or both within 0.001 of it. out
// may be p0 or p1.
int IntersectSegmentAxisPlane(const Point3d& p0, const Point3d& p1, int axis, double value, Point3d* out);
