#pragma once
// Orientation of pipe joint and fitting symbols.
//
// Joint symbols exist in a fixed set of orientations. The joint builders
// measure how a fitting's two axis segments lie relative to the part's axis
// order (three angles, degrees), then classify the angles into an
// orientation code 0..8, a flip flag and a residual rotation about Z. Code 9
// (free placement) is the caller's own when it has no axis order; no
// classifier returns it.
//
// Windows: c±w is the closed interval [c - w, c + w]; 0±w is [0, w] together
// with [360 - w, 360). Every test is made on angles reduced into [0, 360).
// Plain functions without state.
#include "geometry/vector.h"

// The two axis segments of a fitting: S1 = p1-p2, S2 = q1-q2.
struct PartAxisSegments {
  Point3d p1;
  Point3d p2;
  Point3d q1;
  Point3d q2;
};

// The three measured angles (degrees). A classifier reduces them into
// [0, 360) in place, also when it fails.
struct PartAngles {
  double x;
  double y;
  double z;
};

// ---- Status codes
// ---------------------------------------------------------------------------------

inline constexpr int kPartMeasureBadAxisOrder = 5102;   // members 1, 2 and 4
inline constexpr int kPartMeasure3BadAxisOrder = 5106;  // member 3
inline constexpr int kPartDirectionNoWindow = 5104;     // members 01 and 12
inline constexpr int kPartDirection02NoWindow = 5105;   // member 02
inline constexpr int kAxisDirectionBadOrder = 721191;   // ClassifyAxisDirection
// Members 04..11, 13 and 14 fail with base + n: n = 1 when the x-near-0
// block fails, 8 when no rule applies; members 04 and 08 also use 2..7 for
// their other exclusive blocks (x 30±5, 45±10, 90±10, 270±10, 315±10,
// 330±5).
inline constexpr int kPartDirection04Base = 0x35147000;  // 04 and 05 share it
inline constexpr int kPartDirection06Base = 0x35150000;
inline constexpr int kPartDirection07Base = 0x35151000;
inline constexpr int kPartDirection08Base = 0x35152000;
inline constexpr int kPartDirection09Base = 0x35153000;
inline constexpr int kPartDirection10Base = 0x35154000;
inline constexpr int kPartDirection11Base = 0x35155000;
inline constexpr int kPartDirection13Base = 0x35157000;
inline constexpr int kPartDirection14Base = 0x35158000;

// ---- Measuring
// ------------------------------------------------------------------------------------
//
// Each member builds PartRotationMatrix(axisOrder), moves p2, q1 and q2
// relative to p1 into that frame and measures there:
//   1: z from S1 in XY (minus 90 when S1 has a plan length of at least
//      0.001), x from S1 in YZ after Rz(z), y = 180 - (S2 in XZ after Rz(z)
//      and Rx(x)).
//   2: as 1 with S1 and S2 exchanged, y = -(S1 in XZ after Rz(z), Rx(x)).
//   3: z and x as 1; y = 0 when S2 (after Rz(z)) is shorter than 0.1, else
//      90 - (S2 in XZ after Rx(x)).
//   4: z from S1 in XY, y = -(S1 in XZ after Rz(z)), x = (S2 in YZ after
//      Rz(z) and Ry(-y)) - 90.
// Returns 0, the bad-order code above, or the status of GetPlaneAngle.
int MeasurePartOrientation1(const PartAxisSegments& segments, PartAngles* angles, int axisOrder);
int MeasurePartOrientation2(const PartAxisSegments& segments, PartAngles* angles, int axisOrder);
int MeasurePartOrientation3(const PartAxisSegments& segments, PartAngles* angles, int axisOrder);
int MeasurePartOrientation4(const PartAxisSegments& segments, PartAngles* angles, int axisOrder);

// ---- Classifying
// ----------------------------------------------------------------------------------
//
// (angle triple in/out, out code 0..8, out residual degrees in [0, 360),
// out flip 0/1) -> status. The member serves:
//   01 kind ±1, kind ±3 with symbol kind other than 1   02 kind ±2, branch
//   angle outside 2..55   03 kind ±4 (never fails)   12 kind ±3, symbol kind 1
//   branch angle   37.5..55   [26.25,37.5)  [16.875,26.25)  [8.25,16.875)  [2,8.25)
//   symbol kind≠1     04          05             06              07          13
//   symbol kind 1     08          09             10              11          14
// On failure code, flip and residual carry no meaning.
int ClassifyPartDirection01(PartAngles* angles, int* code, double* residual, int* flip);
int ClassifyPartDirection02(PartAngles* angles, int* code, double* residual, int* flip);
int ClassifyPartDirection03(PartAngles* angles, int* code, double* residual, int* flip);
int ClassifyPartDirection04(PartAngles* angles, int* code, double* residual, int* flip);
int ClassifyPartDirection05(PartAngles* angles, int* code, double* residual, int* flip);
int ClassifyPartDirection06(PartAngles* angles, int* code, double* residual, int* flip);
int ClassifyPartDirection07(PartAngles* angles, int* code, double* residual, int* flip);
int ClassifyPartDirection08(PartAngles* angles, int* code, double* residual, int* flip);
int ClassifyPartDirection09(PartAngles* angles, int* code, double* residual, int* flip);
int ClassifyPartDirection10(PartAngles* angles, int* code, double* residual, int* flip);
int ClassifyPartDirection11(PartAngles* angles, int* code, double* residual, int* flip);
int ClassifyPartDirection12(PartAngles* angles, int* code, double* residual, int* flip);
int ClassifyPartDirection13(PartAngles* angles, int* code, double* residual, int* flip);
int ClassifyPartDirection14(PartAngles* angles, int* code, double* residual, int* flip);

// ---- Straight parts
// -------------------------------------------------------------------------------

// The inclination (degrees) of a-b against the plane of `axis`: d = a.x -
// b.x (0), b.y - a.y (1) or a.z - b.z (2); r = PartEndDistance(a, b, axis);
// angle = atan(d / r), or +90 (d >= 0) / -90 when r is 0. -1 for another
// axis, else the status of PartEndDistance.
int AxisInclinationAngle(const Point3d& a, const Point3d& b, int axis, double* angle);

// The 45-degree direction code of a straight part's slope: the angle is
// reduced into [0, 360) and turned by 180 when in (90, 270]; axis orders 1,
// 2 and 4 give 7 for 35..55 and 5 for 305..325, orders 3 and 5 the other way
// round, anything else 0. kAxisDirectionBadOrder (code 0) for another order.
int ClassifyAxisDirection(double angle, int axisOrder, int* code);
