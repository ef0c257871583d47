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
using FPointArray = std::vector<FPoint>;  // handover/figure_props.h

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

// Haunch kinds of the member attribute: 1 horizontal slope haunch at one
// end, 2 horizontal drop haunch at one end, 3 and 4 the vertical ones, 5 to
// 8 the same four at both ends.
//
// Builds a beam with horizontal haunches (kind 1, 2, 5 or 6) from its
// points in the beam frame. One-sided (at least 9 points): haunch length
// u = |P3 - P4|, width e = plan distance of P4 and P7, across direction
// unit(P6 - P5), segment lengths (D - u, u). Two-sided (at least 11
// points): middle length v = |P4 - P5|, width e = plan distance of P5 and
// P8, across direction unit(P7 - P6), segment lengths by
// SplitTwoSidedHaunch with the weights haunchLengths (w0, w1).
// haunchSizes = (k0, k1, k2, k3) as the faceted form names them (the
// converter passes the attribute's (S1, S3, S2, S4)). A slope haunch on a
// beam whose end is not level (P2 more than 0.001 above or below P0) that
// passes SlopedMemberFits is built as faces (BuildSlopedHaunchFaces); every
// other beam as boxes (BuildHorizontalHaunchBoxes). 1 and the entity put
// in front of *chain; 0 and nothing left for too few points, D <= 0, P0 not
// above P1, another kind, a width or segment length not above 0, a zero
// across direction, or a builder that refuses.
int BuildHorizontalHaunchBeam(int haunchKind, const FPointArray& points, int32_t layer, const double haunchLengths[2],
                              const double haunchSizes[4], Index** chain);

// The box form of a beam with horizontal haunches: one srectangle2 per
// segment between the bottom stations A0, A1 (, A2, A3) of
// BuildSlopedHaunchFaces. Box widths (first end, second end): (e + k0 + k1)
// for the first segment, e for the middle one, (e + k2 + k3) for a third;
// with `slope` the ends next to the middle segment are e, so the haunches
// taper, otherwise they step. A wide end is moved by (k0 - k1) / 2 (start)
// or (k2 - k3) / 2 (end) along acrossDirection. The first and last ends are
// vertical cuts (normal the level axis direction, height o) centred o / 2
// above their bottom station; inner ends are square to the axis (height L)
// centred on station - m / 2. Width direction of every end:
// acrossDirection; the four joint types 1.
// With `fits` 0 the beam is first laid level (turned about Y so that P1
// lies straight below P0), built, and the entity turned back.
// 1 and the new entity in *entity (not linked); 0 and nothing for a
// segment count other than 2 or 3, fewer than 3 points, L, D or the across
// direction 0, an upright axis, an end size not above 0, or a store
// failure.
int BuildHorizontalHaunchBoxes(const FPointArray& points, const FPoint& acrossDirection, bool slope, int segments,
                               double width, const double haunchSizes[4], const double lengths[3], int32_t layer,
                               Index** entity, int fits);

// The box form of a beam with vertical haunches (two or three boxes, every
// end `width` wide along widthDirection). lengths = (haunch, plain part,
// second haunch), haunchDepths = (d0, d1) the vertical section depths at
// the haunched ends, depthValue b the plain section depth square to the
// axis. c = |cos| of the slope (1 after levelling); with a unit axis a and
// n = unit(P1 - P0):
//  - station 1, slope haunch: U1 = P0 + (0, 0, -b / c) + L0 a, T1 = U1 - b n;
//    drop haunch: V1 = P0 + (0, 0, -d0) + L0 a, T1 = V1 - d0 c n,
//    U1 = V1 - (d0 c - b) n;
//  - station 2 (three segments), slope: U2 = U1 + L1 a, T2 = T1 + L1 a;
//    drop: V2 = P2 + (0, 0, -d1) - L2 a, T2 = V2 - d1 c n,
//    U2 = V2 - (d1 c - b) n.
// Box 1 runs from the vertical cut d0 high below P0 to the section at
// station 1 (T1 to U1 for a slope, T1 to V1 for a drop). Box 2 starts
// there (a drop starts with the plain section T1 to U1) and ends in the
// vertical cut b / c high below P2 (two segments) or the plain section T2
// to U2. Box 3 starts there (a drop with T2 to V2) and ends in the vertical
// cut d1 high below P2. Inner ends are square to the axis.
// With `fits` 0 the beam is laid level, built and turned back.
// 1 and the new entity in *entity (not linked); 0 and nothing for a
// segment count other than 2 or 3, fewer than 3 points, a size or segment
// length not above 0, zero directions, the last inner top station lying
// beyond P2 in x, or a store failure.
int BuildHaunchedBeamSolid(const FPointArray& points, const FPoint& widthDirection, bool slope, int segments,
                           double width, double depthValue, const double lengths[3], const double haunchDepths[2],
                           int32_t layer, Index** entity, int fits);
