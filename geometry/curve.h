#pragma once
// Smooth connecting curves between two connection ends.
//
// Joint types 5 and 6 join two ends by a cubic Hermite curve that leaves
// end 1 along its direction of travel and arrives at end 2 along its
// direction. Every curve of the kernel is sampled by SampleHermiteCurve.
//
// The tangent lengths come from the ends' reference points: the reflected
// reference point of an end is 2C - P (P mirrored through C). For the side
// curves of an outline P is a side point and C the centre-line point of the
// same end, so 2C - P is the opposite side point. The start tangent length
// is |P1 - R2|, the end tangent length |P2 - R1|; a tension step widens the
// difference between the two, and both are then scaled so that the longer
// one equals the chord |P1 - P2|.
//
// Results: counts of points written, kCurveBadInput, kCurveNoMemory (the
// sampler's work storage cannot be had). Points are equal when every
// coordinate differs by at most 0.001.
#include "geometry/vector.h"

constexpr int kCurveBadInput = -1;
constexpr int kCurveNoMemory = -2;

// A cubic Hermite curve in space, sampled at segments + 1 evenly spaced
// parameters from startPoint (s = 0) to endPoint (s = 1).
struct HermiteCurve {
  int segments;
  Point3d startTangent;
  Point3d startPoint;
  Point3d endTangent;
  Point3d endPoint;
};

// Points of CurveBetweenEnds (at most) and of CurveBetweenEndsFixed.
inline constexpr int kCurveMaxPoints = 182;
inline constexpr int kFixedCurvePoints = 11;

// The n + 1 values of one coordinate of the cubic Hermite curve with start
// value p0, end value p1 and tangents m0, m1, at s = 0, 1/n, 2/n, ... (the
// parameter is accumulated step by step). n = 0 gives the single value p0.
// 0; -1 (nothing written) for a negative n.
int HermiteBasisSamples(int n, double m0, double m1, double p0, double p1, double* out);

// The segments + 1 points of the curve into out. 0; -1 for negative
// segments; -2 (nothing written) when the work arrays cannot be allocated.
int SampleHermiteCurve(const HermiteCurve& curve, Point3d* out);
// The n points (n - 1 segments) of the curve from a, leaving along the unit
// vector u1 with tangent length g, to b, arriving along u2 with tangent
// length v; the sampler's status.
int SampleHermiteBetween(const Point3d& a, const Point3d& u1, double g, const Point3d& b, const Point3d& u2, double v,
                         int n, Point3d* out);

// One generator line of a curved body: n points and their directions from
// a (on the first end ring, reference point c1 = the ring's centre, travel
// direction d1) to b (on the last ring, c2, d2), with the tension divisor
// 15. Coincident a and b give n - 1 copies of a and b last. When both
// tangent lengths are 0 (both reference points at the midpoint of a and b)
// the chord is used for both. Returns n; -1 for n < 1 or a direction of
// length 0; -2 from the sampler.
int GeneratorLineCurve(const Point3d& a, const Point3d& d1, const Point3d& c1, const Point3d& b, const Point3d& d2,
                       const Point3d& c2, int n, Point3d* points, Point3d* directions);

// A curve whose point count follows its length as seen through the view
// matrix m (about one point per chord length): measured with first points
// (raised to 5, cut to 182), then sampled with trunc(length / chord) points
// raised to 5 and cut to 182. Ends within 0.001 give the two points P1, P2
// with the directions as passed. points and directions hold 182 entries.
// Returns the count (2, or 5..182); -1 for first <= 0, a chord not above 0
// or a direction of length 0; -2 from the sampler. m_inv is not used.
int CurveBetweenEnds(const Point3d& p1, const Point3d& d1, const Point3d& c1, const Point3d& p2, const Point3d& d2,
                     const Point3d& c2, int first, double chord, const Matrix4d& m, const Matrix4d& m_inv,
                     Point3d* points, Point3d* directions);

// The eleven-point curve between two ends whose tension divisor is the Ini
// setting "SPLINE" (read on every call; 15 when it is absent, not above 0
// or not a number). Tangent lengths within 0.001 of 0 count as 1. d1 and d2
// are used as passed (callers pass unit directions). Ends within 0.001 give
// ten copies of P1 (direction d1) and P2 (direction d2). Returns 11; -2 from
// the sampler.
int CurveBetweenEndsFixed(const Point3d& p1, const Point3d& d1, const Point3d& c1, const Point3d& p2, const Point3d& d2,
                          const Point3d& c2, Point3d* points, Point3d* directions);
