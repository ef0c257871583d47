#pragma once
// Shared constants of the geometry kernel.
//
// The kernel works with these decimal literals everywhere, not with M_PI:
// stored drawings and the results callers compare against were produced with
// exactly these values, so every routine must use the same ones.

// pi, pi/2, 3pi/2 and 2pi as the kernel's literals.
inline constexpr double kPi = 3.141592654;
inline constexpr double kHalfPi = 1.570796327;
inline constexpr double kThreeHalfPi = 4.712388981;
inline constexpr double k2Pi = 6.283185308;

// Degrees and radians with the kernel's pi. DegToRad and RadToDeg multiply
// and then divide (a * kPi / 180); the factors are for the routines that
// multiply by one precomputed factor. The two ways differ in the last bit,
// and each routine keeps the way its results were made with.
inline constexpr double DegToRad(double a) { return a * kPi / 180.0; }
inline constexpr double RadToDeg(double a) { return a * 180.0 / kPi; }
inline constexpr double kRadiansPerDegree = kPi / 180.0;
inline constexpr double kDegreesPerRadian = 180.0 / kPi;

// The kernel's result when a routine cannot give its answer (bad input, a
// body that cannot be built). A routine with more codes names them in its
// header; a routine whose -1 is an answer (a side, "outside", "no meeting
// point") says so there.
inline constexpr int kKernelFailed = -1;

// Lengths and coordinates differ when they differ by more than this; a
// difference of exactly this much counts as equal.
inline constexpr double kLengthTolerance = 0.001;

// Two lines count as parallel below this angle: 0.1 degree computed with the
// kernel's pi.
inline constexpr double kParallelTolerance = 0.0017453292522222224;

// Joint types: how the centre path of a swept body runs between its two end
// sections. Any other value is taken as straight.
inline constexpr int kJointStraight = 1;
inline constexpr int kJointCorner = 2;       // two legs meeting at the crossing of the end lines
inline constexpr int kJointLargestBend = 3;  // a bend whose radius the solver chooses
inline constexpr int kJointGivenBend = 4;    // a bend of the given radius
inline constexpr int kJointCurve = 5;        // a cubic curve through the two ends
inline constexpr int kJointFilletCurve = 6;  // a curve between the feet of a fillet, with leads
