#pragma once
// Beams with horizontal haunches (a widening in plan near a support), built
// as a closed set of triangle faces.
//
// The beam's points are given in the beam frame (BuildBeamFrame): P0 the
// top of the section at the start (the origin), P1 the bottom of the
// section at the start, P2 the top of the section at the end. The depth
// vector m = P1 - P0 (section depth L = |m|), the axis runs from P0 to P2
// (length D, unit direction a). On a sloped beam the two end sections are
// vertical cuts of height o = L / |cos(XZ angle of m + 90 degrees)|; the
// inner stations are square to the axis.
//
// Haunch sizes k[4]: k0, k1 the widening at the start (on the -y and +y
// sides), k2, k3 the widening at the end (on the -y and +y sides). Segment
// lengths along the axis: two segments (haunch, plain) for a haunch at the
// start only, three (haunch, plain, haunch) for haunches at both ends.
#include <cstdint>
#include <vector>

struct FPoint;
using FPointArray = std::vector<FPoint>;  // platform/figure_props.h

struct Index;

// The lengths of the three segments of a beam haunched at both ends: the
// length left beside the middle part (beam length - middle) is split in
// the ratio of the two haunch lengths w0 : w1. False (lengths untouched)
// when w0 + w1 is 0 or any length comes out not above 0.
bool SplitTwoSidedHaunch(double beamLength, double middle, double w0, double w1, double lengths[3]);

// The faceted beam with slope haunches: stations along the bottom line
// A0 = P0 + (0, 0, -o), A1 = A0 + L0 a, then A2 = P2 + (0, 0, -o) (two
// segments), or A3 = P2 + (0, 0, -o) and A2 = A3 - L2 a (three); the top of
// an inner station lies at Ai - m. Every station is a section of four
// corners (top +y, top -y, bottom -y, bottom +y); the sections at the
// haunched ends are wide (w + k on each side, w = width / 2), the inner
// ones width wide. Faces: the two end sections, then two triangles per
// side of every segment, each with the diagonal edge hidden.
// Creates the beam entity (class 58, variant 86, mode number 7 on
// `layer`) into *entity and returns 1; 0 without an entity when
// `segments` is not 2 or 3, fewer than 3 points are given, L is 0, A1 does
// not lie ahead of A0 in x, or the store refuses an append (the entity is
// freed).
int BuildSlopedHaunchFaces(const FPointArray& points, int segments, double width, const double haunch[4],
                           const double lengths[3], int32_t layer, Index** entity);
