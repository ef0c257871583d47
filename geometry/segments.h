#pragma once
// Two more point and segment tests of the kernel: whether two points lie
// apart in plan, and where two segments in space meet or come closest.
//
// Plain functions on Point3d: nothing allocates or keeps state.
#include "geometry/vector.h"

// 1 when the points differ by more than |t| in x or in y, else 0 (z is not
// looked at).
int PointsApart2D(const Point3d& a, const Point3d& b, double t);

// Where the segments a0a1 and b0b1 meet or come closest:
//   0  they meet: their nearest points lie within 0.001 of each other; out
//      is the meeting point (the middle of the two nearest points);
//   1  they do not meet; out is the middle of the two nearest points;
//  -1  a segment has no length (its ends agree within 0.001 on every
//      axis); out is not written.
// Parallel segments take as nearest points the first point of the overlap
// seen from a0 (or the nearest ends when they do not overlap).
int SegmentSegmentClosest(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, Point3d* out);
