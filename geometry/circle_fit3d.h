#pragma once
// Circles in space through points, and points tested against such a
// circle in its own plane: the arc vertices of a solid polyline are drawn
// as arcs on the circle through three of them.
//
// The frame of a circle is the rotation of ViewAxisMatrices(normal): it
// takes world directions into the circle's plane (local z along the
// normal). Plain functions: nothing allocates or keeps state.
#include "geometry/vector.h"

// The circle through p1, p2 and p3 in their own plane: its centre, radius
// and frame. 0; -1 (nothing written) when the points are collinear or
// coincide.
int CircleThroughThreePoints3D(const Point3d& p1, const Point3d& p2, const Point3d& p3, Point3d* centre, double* radius,
                               Matrix4d* frame);

// The angle (radians) of point about centre in the plane of frame; 1 when
// the point lies in the centre's plane (frame z within 0.001) at the given
// radius (within 0.001), else 0. The angle is written in either case.
int PointOnCircleInFrame(const Point3d& point, const Point3d& centre, double radius, const Matrix4d& frame,
                         double* angle);
