#pragma once
// Placement frames and small geometric helpers of conveyance part symbols
// and solids: the rotations of the five standard axis orders of a symbol, a
// placement matrix taken from a drawn segment, local frames from
// directions, the nearer of two points, the relation of two segments, the
// tangent points from a point to an arc, arc angles and lengths, division of
// a run by a pitch, the sleeve extension of a pipe, and the reading of a
// route entity into the route record of a fitting.
//
// Points are Point3d; matrices are row-major 4x4 with points as row vectors
// (p' = p * M). Angles are degrees unless a name or comment says radians;
// the pi of these routines is 3.141592654. Every function returns 0 or one
// of the codes below (store statuses pass through unchanged) unless its
// comment names another result. Nothing keeps state between calls and
// nothing allocates; a failure leaves the outputs as far as they were
// written. UI thread only (the entity readers look at the current store).
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct PCircle;
struct PArc;
struct SCircle;
struct RouteRecord;

// ---- Status codes ---------------------------------------------------------------------------------

inline constexpr int kPartRotationBadOrder = 5102;     // PartRotationMatrix
inline constexpr int kPartRotationAltBadOrder = 5112;  // PartRotationMatrixAlt
inline constexpr int kPartPlacementBadPlane = 5116;    // PartPlacementMatrix
inline constexpr int kPartEndBadPlane = 5500;          // PartEndDistance
// TangentPointsToArc.
inline constexpr int kTangentArcRadiiDiffer = 921141;     // |CA| and |CB| differ by more than 0.1
inline constexpr int kTangentPointAtCentre = 921142;      // the outside point is within 0.1 of C
inline constexpr int kTangentPointInsideCircle = 921143;  // the outside point lies inside
// StandardiseDuctSizes.
inline constexpr int kDuctRectSizeNotPositive = 251081;
inline constexpr int kDuctRoundSizeNotPositive = 251082;

// Axis orders 1..5 (the five standard orientations of a part symbol).
inline constexpr int kPartAxisOrderFirst = 1;
inline constexpr int kPartAxisOrderLast = 5;

// ---- Records --------------------------------------------------------------------------------------

// A straight section: its centre, unit axis and length.
struct StraightSection {
  Point3d centre;
  Point3d axis;
  double length;
};

// One length group of a run division: a piece length and the number of
// pieces of it (a double that rises by 1.0 at a time).
struct PitchGroup {
  double length;
  double count;
};
// The groups of a run division. DivideByPitch uses group 0 (the standard
// pitch), group 1 (the second pitch, 0 = none) and group 8 (on entry the
// smallest rest that is carried; on exit the carried rest and the carry
// flag 1.0).
inline constexpr int kPitchGroupCount = 9;
inline constexpr int kPitchGroupStandard = 0;
inline constexpr int kPitchGroupSecond = 1;
inline constexpr int kPitchGroupRest = 8;

// ---- Points and matrices of part symbols ------------------------------------------------------------

// out = (x + r cos a, y + r sin a, z of the base); a in radians. 0.
int PolarOffsetPoint(const Point3d& base, double angle, double r, Point3d* out);

// The rotation of an axis order: Ry(ry) * Rx(rx) * Rz(rz) with
//   1 (0, 0, 0)  2 (90, 0, 0)  3 (-90, -180, 0)  4 (0, 90, 90)  5 (0, -90, -90)
// kPartRotationBadOrder (matrix untouched) for another order.
int PartRotationMatrix(int order, Matrix4d* out);
// Its inverse: Rz(rz) * Rx(rx) * Ry(ry) with
//   1 (0, 0, 0)  2 (-90, 0, 0)  3 (90, 180, 0)  4 (0, -90, -90)  5 (0, 90, 90)
// kPartRotationAltBadOrder (matrix untouched) for another order.
int PartRotationMatrixAlt(int order, Matrix4d* out);
// Axis indices (0 X, 1 Y, 2 Z) of an order: 1 (0, 1, 2), 2 and 3 (0, 2, 1),
// 4 and 5 (1, 2, 0). The third is the plane of the drawn segment as
// GetPlaneAngle counts planes (0 YZ, 1 XZ, 2 XY). -1 (outputs untouched)
// for another order.
int PartAxisOrder(int order, int* first, int* second, int* third);
// Placement of a symbol drawn along p1 -> p2 in the plane of the order:
// PartRotationMatrixAlt(order) followed by a turn about the plane's normal
// by the plan angle of p2 -> p1 in that plane (plus 180 degrees for orders
// 3 and 5), folded upright (FoldAngleUpright) unless the symbol number is
// 52, 61 or 80..89. The codes of PartAxisOrder and PartRotationMatrixAlt,
// the status of GetPlaneAngle, or kPartPlacementBadPlane.
int PartPlacementMatrix(int order, const Point3d& p1, const Point3d& p2, int symbol, Matrix4d* out);
// The angle (radians) reduced into [0, 2pi) and folded by pi so that a text
// or symbol along it reads upright: the result lies in [0, 90.5] or
// (270.5, 360) degrees.
double FoldAngleUpright(double angle);

// Corners c0 = centre + (w/2) u - (h/2) v, c1 = c0 + h v, c2 = c1 - w u,
// c3 = c2 - h v. The axes are used as given (not normalised). 0.
int RectangleCorners(const Point3d& centre, double w, double h, const Point3d& u, const Point3d& v, Point3d out[4]);
// Exchanges the two pointers. 0.
int SwapPointers(void** a, void** b);
// Distance of p and q projected on the plane (0 YZ, 1 XZ, 2 XY);
// kPartEndBadPlane (distance untouched) for another plane.
int PartEndDistance(const Point3d& p, const Point3d& q, int plane, double* distance);
// The rotation that turns +X onto the unit direction from p2 to p1. The
// identity and the status of NormalizeVector (-1) when p1 and p2 coincide.
int MakeAxisFrame(const Point3d& p1, const Point3d& p2, Matrix4d* out);
// A unit vector perpendicular to the direction: UnitCrossProduct(unit
// direction, +X), or with +Y when the unit direction lies within 0.1 of +X
// on every axis. 0.
int MakeUpVector(const Point3d& direction, Point3d* out);

// ---- Choosing and relating points ----------------------------------------------------------------

// The nearer of a and b to the reference (3D) copied to out and 0; 1 with
// out untouched when the two distances differ by less than 0.1.
int PickNearerEnd(const Point3d& a, const Point3d& b, const Point3d& reference, Point3d* out);
// The same with plan (x/y) distances.
int PickNearerPoint(const Point3d& a, const Point3d& b, const Point3d& reference, Point3d* out);
// b when a is farther from the reference than b (3D, no tolerance), else a
// (ties give a). 0.
int PickNearerEndStrict(const Point3d& a, const Point3d& b, const Point3d& reference, Point3d* out);
// The relation of the segments p1-p2 and q1-q2: -1 a segment has no length;
// 0 parallel (within 0.1 degree, either sense) with q1 on the line p1-p2
// (0.001); 1 parallel and apart; 2 the segments meet; 3 neither.
int ClassifySegmentPair(const Point3d& p1, const Point3d& p2, const Point3d& q1, const Point3d& q2);
// 1 when the plan direction from p to q lies within 45..135 or 225..315
// degrees (bounds included), else 0.
int AngleIsVertical(const Point3d& p, const Point3d& q);
// SegmentsNotParallel2D: 1 not parallel, 0 parallel within 0.1 degree, -1 a
// segment without plan length.
int SegmentsNotParallel2D(const Point3d& p1, const Point3d& p2, const Point3d& q1, const Point3d& q2);
// When p lies on the segment a-b in plan (PointParamOnSegment) and its plan
// coordinates agree with the segment's point at that parameter within
// 0.001, p's z becomes the segment's height there. The status of
// PointParamOnSegment (-1: p unchanged).
int ProjectPointOnSegmentXY(const Point3d& a, const Point3d& b, Point3d* p);
// The two ends of a straight section: centre -/+ (length/2) axis.
int GetRectangleEndPoints(const StraightSection& section, Point3d* p1, Point3d* p2);
// With t = (angle + 90) degrees: type 0 (0, L cos t, L sin t), 1 (L cos t,
// 0, L sin t), 2 (L cos t, L sin t, 0); -1 (out untouched) for another type.
int AxisComponents(double angle, int type, double length, Point3d* out);

// ---- Circles and arcs -----------------------------------------------------------------------------

// The solid circle record of a circle or arc primitive: its attribute
// bits, colour, line style and surface word, centre, first plane axis as
// the record's axis, UnitCrossProduct(first axis, second axis) as its
// normal, and both radii; everything else zero. 0.
int CircleToSolidCircleRecord(const PCircle& circle, SCircle* out);
int CircleToSolidCircleRecord(const PArc& arc, SCircle* out);
// Tangent points from D to the arc about C through A and B (worked out in
// the arc's plane, D taken to C's level in it): the count 0..2, written to
// out[0], out[1] in turn (both cleared first); or kTangentPointInsideCircle,
// kTangentPointAtCentre, kTangentArcRadiiDiffer.
int TangentPointsToArc(const Point3d& a, const Point3d& b, const Point3d& c, const Point3d& d, Point3d out[2]);
// 0 when the test angle lies on the counter-clockwise sweep from start
// (included) to end (excluded), all reduced into [0, 360); start = end is a
// full turn. Else -1. Degrees.
int IsAngleBetween(double start, double end, double test);
// Frame of the shorter arc P-Q about C: the unit radial vector at the
// arc's start, the tangent (radial turned -90 degrees about the arc's
// normal) and the sweep in degrees [0, 360). 0.
int ComputeSymbolFramePoints(const Point3d& p, const Point3d& q, const Point3d& c, Point3d* radial, Point3d* tangent,
                             double* sweep);
// Rotates a and b by -angle about UnitCrossProduct(a, b) and replaces the
// angle (degrees) by 360 - angle. 0.
int RotatePointPairAboutAxis(Point3d* a, Point3d* b, double* angle);
// Plan radius |p - centre| and the start and end angles (degrees, [0,
// 360)) of the arc from p to q about the centre; p and q are exchanged when
// q's angle exceeds p's by more than half a turn. *s is the point on the
// circle at the end point's angle (z 0). 0.
int ArcAnglesThroughPoints(const Point3d& centre, const Point3d& p, const Point3d& q, double* radius, double* start,
                           double* end, Point3d* s);
// Plan distance from P to the arc (centre, r, start..end radians): to the
// circle when P's angle lies on the arc, else to the nearer arc end. -1
// when r <= 0.001.
int DistanceToArc2D(const Point3d& centre, double r, const Point3d& p, double start, double end, double* distance);
// Length of the arc of radius r from start to end (radians, counter-
// clockwise; equal angles give the full circle). The centre is not used.
// -1 when r <= 0.001.
int ArcLength(const Point3d& centre, double r, double start, double end, double* length);

// ---- Runs and routes --------------------------------------------------------------------------------

// Counts pitches over the distance p1-p2 into the groups (see PitchGroup).
// 0.
int DivideByPitch(const Point3d& p1, const Point3d& p2, PitchGroup groups[kPitchGroupCount]);
// a' and b' = a and b, each moved outwards (away from the other) by the
// sleeve length of the define symbol "Psin_nagasa" (x >= 50: x itself;
// 0 < x <= 5: x times the route's pipe size) unless the route continues
// straight through a branch node at that end. 0.
int GetSleeveLength(const Index* route, const Point3d& a, const Point3d& b, Point3d* aOut, Point3d* bOut);
// Zeroes the record and fills the route's id, material, first `zflag`,
// sizes, airflow and lines (centre line; for duct materials lines 2-4,
// with the cross lines of a round flexible duct recentred to its
// standard outside size). The first failing store status of the id,
// `zflag`, `jktype`, `ksizehi` and first `pline` reads.
int GetRouteGeometry(const Index* route, RouteRecord* rec);

// Standard sizes of a duct or pipe size: for a rectangular-class material
// (CheckMaterial mode 3, 0xF00) both sizes as they are
// (kDuctRectSizeNotPositive when either is not above 0); for any other
// material the size-step table row of `a` (ReadSizeStepTable: the standard
// size and its second value; kDuctRoundSizeNotPositive when a is not above
// 0). Both outputs start at 0.
int StandardiseDuctSizes(int material, double a, double b, double* first, double* second);
