#pragma once
// Straight members of architecture figures: columns, foundations, walls,
// beams (plain, H-steel, vertically haunched) and door and window bodies.
//
// The builders work on a member's outline in its frame (member_frames.h):
// columns, walls, doors and windows in the member frame (first edge from
// the origin down -Z), beams in the beam frame (from the origin towards
// point 2, point 1 below). The H-steel column of kind 8196 takes the raw
// outline. Outline point i is Pi; "plan" distances use x and y only.
//
// Every builder makes one member entity (class 58, variant 86; 90 for door
// and window bodies; mode 1, mode number 7 on `layer`) and returns 1 with
// the entity put in front of *chain, or 0 with nothing left behind (the
// chain unchanged, a half-built entity freed). Solids are `srectangle2`
// boxes (two end rectangles: centre, width direction, normal, width,
// height; the four joint ints 1) or `scircle2` cylinders (closing int 1).
//
// H-section sizes: depth, flange width, web thickness, flange thickness.
// coreLineStyle = the "Sinsensty" setting (int); H-sections write it into
// the style word of every box header and box end (SetBoxStyleWord).
#include <cstdint>
#include <vector>

struct FPoint;
struct Index;
struct Point3d;
struct SRectangle2;
using FPointArray = std::vector<FPoint>;  // handover/figure_props.h

// Rectangular and free-shape columns, foundations: a box from the end
// rectangle at P1 (width |P3 P4| along unit(P0 - P2), depth |P3 P6|, normal
// unit(P0 - P1)) to P0. 0 for fewer than 7 points, a size not above 0 or a
// zero direction.
int BuildBoxColumn(const FPointArray& outline, int32_t layer, Index** chain);
// Round column: a cylinder of radius plan |P0 P2| from P1 to P0 (circles
// with first direction +X, normal +Z). 0 for fewer than 3 points or a
// radius not above 0.
int BuildRoundColumn(const FPointArray& outline, int32_t layer, Index** chain);
// Trapezoidal wall: a box whose end A hangs from P0 (height P0.z - P1.z,
// thickness |P4 P5| along unit(P5 - P4)) and end B from P2 (height
// P2.z - P1.z, thickness |P3 P6| along unit(P6 - P3)); the normals are
// width direction x (0, 0, -1). 0 for fewer than 7 points or a height or
// thickness not above 0.
int BuildTrapezoidalWall(const FPointArray& outline, int32_t layer, Index** chain);
// H-steel column or foundation: BuildHSection from P1 to P0 with the
// flanges along unit(P4 - P5). 0 for fewer than 7 points, a size not above
// 0 or P4 = P5.
int BuildHSteelColumn(const double sizes[4], int coreLineStyle, const FPointArray& outline, int32_t layer,
                      Index** chain);
// An H-section swept from start to end: a web box (c wide along the flange
// direction f, a - 2d high) centred on the axis, and two flange boxes (b
// wide, d high) centred (a - d) / 2 on either side along unit(axis x f).
// The new entity comes back in *entity, not linked. 0 (no entity) when a or
// b is not above 0, c or d below 0, the web has no height (a <= 2d), start
// and end coincide or f is zero or along the axis; a box of no thickness
// (c or d 0) is left out.
int BuildHSection(const Point3d& start, const Point3d& end, const Point3d& flangeDirection, const double sizes[4],
                  int coreLineStyle, int32_t layer, Index** entity);
// Plain trapezoidal beam: a box hanging from the beam line P0 -> P2, end A
// |P4 P5| wide, end B |P3 P6| wide, as deep as P1 lies below P0 (measured
// vertically on a sloped beam, so that the end cuts stand upright). A beam
// steeper than 60 degrees is built level and turned back about Y. 0 for
// fewer than 7 points, P1 not below the beam line, or a size not above 0.
int BuildTrapezoidalBeam(const FPointArray& outline, int32_t layer, Index** chain);
// H-steel beam: top flange, bottom flange and web boxes hanging from the
// beam line, their heights measured vertically (divided by the slope's
// cosine); the web widths grow with the skew of the end cuts. Steep beams
// as BuildTrapezoidalBeam. The caller's outline is not changed. 0 for
// fewer than 7 points, a size not above 0, P1 not below the beam line, no
// web height (depth <= 2 x flange) or an end cut along the beam.
int BuildHSteelBeam(const double sizes[4], int coreLineStyle, const FPointArray& outline, int32_t layer, Index** chain);
// Trapezoidal beam with vertical haunches (haunch kind 3, 4 one side; 7, 8
// both sides; 3 and 7 slope haunches, 4 and 8 drops): segment lengths and
// the beam width from the outline (9 points one side, 11 both), the solid
// from BuildHaunchedBeamSolid (haunched_beams.h). 0 for any other kind,
// too few points, a length, depth or width not above 0, or when the solid
// is refused.
int BuildVerticalHaunchBeam(int haunchKind, double depthValue, const double haunchLengths[2],
                            const double haunchDepths[2], const FPointArray& outline, int32_t layer, Index** chain);
// Door or window body (variant 90): a box, or a cylinder of radius w / 2
// when `fittingFlags` is not 0, filling the opening between P1.z and P0.z
// across P3 P4 (one wall face) to P5 P6 (the other), made `extension`
// longer beyond both faces. A `fittingKind` not 0 widens it by `margin` on
// both sides and at the top, and at the bottom when the bottom lies at
// least `margin` up. 0 for fewer than 7 points, a width or height not
// above 0 or faces that coincide.
int BuildDoorWindow(int fittingKind, double margin, double extension, const FPointArray& outline, int32_t layer,
                    Index** chain, int fittingFlags);

// The style word (the fourth 16-bit word) of the box header and of both end
// rectangles := style.
void SetBoxStyleWord(SRectangle2* box, int style);
