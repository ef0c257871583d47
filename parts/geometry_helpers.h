#pragma once
// Small geometric routines shared by the converters and solid builders:
// offsets along directions, angles between segments and in coordinate
// planes, the probe point that tells how a part is rolled, decimal
// rounding, point-on-segment tests, and the box and ring-sector solid
// records of architecture parts.
//
// Points are Point3d; matrices are row-major with points as row vectors.
// Angles are degrees unless a name or comment says radians. The pi of these
// routines is 3.141592654. Pure functions.
#include <cstdint>

#include "geometry/vector.h"
#include "store/primitives.h"

// Results of degenerate input.
constexpr int kGeomZeroLengthSegment = 5100;    // GetAngleBetweenLines
constexpr int kGeomBadPlane = 5101;             // GetPlaneAngle
constexpr int kGeomBoxFrameDegenerate = 4515;   // MakeBoxFrame
constexpr int kGeomRectSizeNotPositive = 4523;  // MakeRectRecord

// out = p + d * v. Returns 0.
int OffsetPointAlong(const Point3d& p, double d, const Point3d& v, Point3d* out);
// p = (0, 0, 0).
void ClearPoint(Point3d* p);
// The unit vector from b to a; -1 and a zero vector when a = b.
int GetUnitVector(const Point3d& a, const Point3d& b, Point3d* out);
// The angle (0..180) between the directions a1 - a2 and b1 - b2; 5100 and
// 0 when either segment has zero length.
int GetAngleBetweenLines(const Point3d& a1, const Point3d& a2, const Point3d& b1, const Point3d& b2, double* angle);
// The plan angle (degrees, -180..180) of the direction from q to p in the
// YZ (plane 0), XZ (1) or XY (2) plane; 5101 (angle untouched) for another
// plane.
int GetPlaneAngle(const Point3d& p, const Point3d& q, int plane, double* angle);
// The probe point 100 units off a part's axis p0 -> p1 at base b, rolled
// by `twist` degrees about the axis; worked out in the local frame given
// by toLocal and returned in world coordinates by toWorld. 0, or the status
// of GetPlaneAngle.
int GetRotatedProbePoint(const Point3d& b, const Point3d& p0, const Point3d& p1, double twist, const Matrix4d& toLocal,
                         const Matrix4d& toWorld, Point3d* out);
// x rounded to n decimals (negative n: to tens, hundreds ...). Mode 1
// truncates toward zero, mode 2 rounds away from zero, any other mode
// rounds half away from zero. Returns 0.
int RoundToDecimals(double x, int n, int mode, double* out);
// (p.x + d cos a, p.y + d sin a, p.z), a in radians. Returns 0.
int OffsetPointAtAngle(const Point3d& p, double d, double angle, Point3d* out);
// The two points at distance d from p towards q (in plan), set off by w/2
// to the right (*left, angle - 90) and to the left (*right, angle + 90),
// both at q's height. Returns 0.
int OffsetAlongAngle(const Point3d& p, double d, const Point3d& q, double w, Point3d* left, Point3d* right);
// (cos a, sin a, 0), a in radians. Returns 0.
int MakeDirection2D(double angle, Point3d* out);
// Turns *v by 180 degrees in plan (x and y negated) when its plan angle
// differs from the reference's by more than 90 and less than 270 degrees.
void AlignDirection2D(const Point3d& reference, Point3d* v);
// The rectangle frame of a wall piece from a to b (plan), bottom at z,
// height h: centre at mid(a, b) with z + h/2, first axis along a -> b,
// second axis its plan normal, length |a - b|, height |h|. The frame's head
// is not written. 4515 when a and b coincide.
int MakeBoxFrame(const Point3d& a, const Point3d& b, double z, double h, SRectangle* frame);
// A cleared rectangle record with centre, first axis, second axis, length
// and width. 4523 (record left cleared) when length or width is not above
// 0. (The argument order of the axes is second, then first.)
int MakeRectRecord(const Point3d& centre, double length, double width, const Point3d& secondAxis,
                   const Point3d& firstAxis, SRectangle* out);
// A box record from a frame: all four attribute words take the frame's
// attribute word, bottom = frame, top = frame moved by offset, the four
// integers 1.
void MakeBoxRecord(const SRectangle& frame, const Point3d& offset, SRectangle2* out);
// The two ring-sector records (one per half) of a curved wall piece between
// arc A and arc B (centre, radius, start and end angle in degrees), bottom
// at z, height h. *count = 2. 0, or the status of MakeBoxFrame.
int MakeSectorRecord(const PArc& arcA, const PArc& arcB, double z, int h, int* count, SRectangle8 out[2]);
// True when c lies on the segment a-b (3D, 0.1 of slack).
bool IsPointOnSegment(const Point3d& a, const Point3d& b, const Point3d& c);
// Moves q onto the line p0-p1 keeping its plan distance from p0 (on the
// far side of p0 when q lies behind it). Nothing changes when p0 and p1
// are closer than 0.1 in plan. Returns 0.
int AlignPointToLine(const Point3d& p0, const Point3d& p1, Point3d* q);
void SwapDouble(double* a, double* b);
void SwapInts(int* a, int* b);
