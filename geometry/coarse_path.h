#pragma once
// Coarse centre paths, side lines and band outlines between two ends.
//
// Swept bodies run between two ends (a point and a direction each) joined
// by a joint type. The interference check tests their centre path, the
// lines their section corners follow, and for a flat band its closed
// outline, as point lists. Bends are always cut at the fixed step 2pi/45,
// whatever the display tessellation settings say.
//
// Joint types: 1 straight; 2 corner at the meeting point of the end lines;
// 3 bend of the largest radius that fits; 4 bend of the given radius; 5
// curve (eleven points); 6 curve between the feet of a fillet of the end
// lines (CoarseConnectionPath only). Any other type gives 0 points.
//
// Results: the number of points written; 0 for an unknown type or a corner
// that cannot be formed; -1 when a bend cannot be solved. Callers read a
// count below 2 as no path. Plain functions: no state, no allocation.
#include "geometry/vector.h"

// Most points one path or side line writes: a bend's arc (at most 46 points
// at the fixed step) plus both ends.
inline constexpr int kCoarsePathMaxPoints = 48;
// Most points of a band outline: two side lines.
inline constexpr int kBandOutlineMaxPoints = 2 * kCoarsePathMaxPoints;

// Centre path from the end (p0, d0) to the end (p1, d1). radius is the bend
// radius of type 4; offset0 and offset1 are the fillet offsets of type 6
// (distance from the first and from the second end line). points must hold
// kCoarsePathMaxPoints.
int CoarseConnectionPath(const Point3d& p0, const Point3d& d0, const Point3d& p1, const Point3d& d1, double radius,
                         int joint_type, Point3d* points, double offset0 = 0.0, double offset1 = 0.0);

// The line joining a point a of the start section (path direction d0,
// section centre c0) to the matching point b of the end section (d1, c1),
// by joint type 1-5 as for the centre path. points must hold
// kCoarsePathMaxPoints.
int ConnectionSideLine(const Point3d& a, const Point3d& d0, const Point3d& c0, const Point3d& b, const Point3d& d1,
                       const Point3d& c1, double bend_radius, int joint_type, Point3d* points);

// Closed outline of a flat band swept from the cross-line at p0 (direction
// w0, path direction n0, width width0) to the cross-line at p1 (w1, n1,
// width1): side A from A0 = p0 + (width0/2)unit(w0) to its end partner, then
// side B in reverse, ending at B0 = p0 - (width0/2)unit(w0). The end
// partners are swapped when the two sides would cross. bend_radii and
// joint_types are those of side A and side B. A side that fails is left
// out. points must hold kBandOutlineMaxPoints. Returns the point count.
int BandOutline(const Point3d& p0, const Point3d& w0, const Point3d& n0, double width0, const Point3d& p1,
                const Point3d& w1, const Point3d& n1, double width1, const double bend_radii[2],
                const int joint_types[2], Point3d* points);
