#pragma once
// The solid primitives of the duct and pipe builders and the two duct-end
// flanges. Every routine fills one primitive block (store/primitives.h) in a
// zero-filled buffer and appends it to the caller's entity with
// AddSubrecords; no builder writes primitive fields itself. The entity and
// its other subrecords stay the caller's.
//
// Header words written (names of store/primitives.h):
//   flags byte        `atr`
//   line style word   `sty`   (read by masking and picking)
//   face style word   `hasty` (read by the drawing of solid faces)
//   hatch mode word   `sur`, bits 28-29 (the other bits untouched)
//   hatch word        `hat`: bits 28-31 hatch lines, 20-27 angle (degrees),
//                     12-19 pitch
// In an `srectangle2` the four side hatch mode words are `sur[0..3]` and the
// four side hatch words `hat[0..3]`; its edge modes and edge values are
// `l[0..3]` and `r[0..3]` (`scircle2`: `l` and `r`).
//
// A face record (SCircle / SRectangle) holds its centre `o`, the in-plane
// axis U `x` along which size 1 is measured, the face normal V `z` (for
// two-face solids the direction of travel from face 0 to face 1) and the
// two sizes `r[0]`, `r[1]` (width and height, or the two radii).
//
// "Pair" arguments are arrays of two: index 0 for face 0, 1 for face 1.
// Every routine returns the AddSubrecords status (0 on success) unless its
// comment says otherwise. The "solid style word" is MakeStyleCode(2,
// "solid"). UI thread only (the flanges read define symbols).
#include <cstdint>

#include "geometry/vector.h"

struct Index;

// What the callers pass for the hatching of a solid.
struct HatchRecord {
  // AddBoxSolid, AddCylinderSolid: the hatch mode source (a value above 9
  // is reduced by 10, then its two low bits are the mode); AddBendBoxSolid:
  // the bend shape code 1..8; AddBallSolid: also the face style word.
  int32_t code;
  int32_t angle;  // degrees, low byte used
  int32_t pitch;  // low byte used
};

// GetFlangeOffset: a collar length without a listed margin.
inline constexpr int kFlangeOffsetUnknown = 22136;
// Fall-backs of the flanges when a look-up fails.
inline constexpr double kFlangeDefaultMargin = 3.0;
inline constexpr double kFlangeDefaultWidth = 30.0;
// The flags byte of a flange collar.
inline constexpr uint8_t kFlangeCollarFlags = 120;
// The material code under which a round flange's width is looked up.
inline constexpr int32_t kRoundFlangeMaterial = 106;

// A box (`srectangle2`) between two rectangles. Face style word, hatch mode
// and hatch word (1 line, angle, pitch) on both faces; the top header's face
// style word always, its four side hatch mode and hatch words only when
// the hatch code is not 0. All four edge modes := `edgeMode` when it is 1,
// 2 or 3, else 5; edge values 0.
int AddBoxSolid(const Point3d centre[2], const double size1[2], const double size2[2], const Point3d axisU[2],
                const Point3d axisV[2], const HatchRecord& hatch, int edgeMode, Index* entity);

// A cylinder (`scircle2`) between two circles or ellipses (radii as the
// sizes). Faces as AddBoxSolid; the top header's face style word, hatch
// mode and hatch word are always set. Edge mode := `edgeMode`; edge value
// := `edgeValue` only when the edge mode is 4, else 0.
int AddCylinderSolid(const Point3d centre[2], const double radius1[2], const double radius2[2], const Point3d axisU[2],
                     const Point3d axisV[2], int edgeMode, double edgeValue, const HatchRecord& hatch, Index* entity);

// A rectangle-to-circle transition (`srectcircle`): face 0 the rectangle
// (width size1[0], height size2[0]), face 1 the circle (radii size1[1],
// size2[1]). No style, colour or hatch field is set.
int AddSrectcircleSolid(const Point3d centre[2], const double size1[2], const double size2[2], const Point3d axisU[2],
                        const Point3d axisV[2], Index* entity);

// The body of a rectangular bend (`srectangle2`); `hatch.code` is the bend
// shape code. Sides 0 and 1: codes 1, 2, 4 -> edge mode 4 with the bend
// radius; 3, 5 -> 2; else 1. Sides 2 and 3: codes 1, 5, 8 -> edge mode 4
// with min(size1[0], size1[1]) + radius; else 2. Codes 4 and 7 only: the
// solid style word and hatch mode 1 with the hatch word on both faces and
// the top header (all four sides); other codes leave style and hatch zero.
int AddBendBoxSolid(const Point3d centre[2], const double size1[2], const double size2[2], const Point3d axisU[2],
                    const Point3d axisV[2], double bendRadius, const HatchRecord& hatch, Index* entity);

// The flange of a rectangular duct end at P: when the collar end Q is more
// than 0.1 from P a collar box (flags 120, faces at P and Q of a + 2e by
// b + 2e, e = GetFlangeOffset(|PQ|) or 3, the solid style word as each
// face's line style, edge modes 1), then always the flange plate
// (`srectangle`) at P of a + 2w by b + 2w, w = GetRectDuctFlangeWidth(max(a,
// b)) or 30. The first failing append ends it.
int AddRectFlange(const Point3d& p, const Point3d& q, double a, double b, const Point3d& axisU, const Point3d& axisV,
                  Index* entity);

// The flange of a round duct end at P (radii a / 2 and b / 2): nothing and 0
// when Q is within 0.1 of P; else a collar cylinder (flags 120, radii + e,
// the solid style word as its faces' line style, edge mode 1) and the
// flange disc (`scircle`) at P with radii + w, w = GetDuctFlangeWidth(106,
// seriesFlag, 2 max(r1, r2)) or 30.
int AddRoundFlange(const Point3d& p, const Point3d& q, double a, double b, const Point3d& axisU, const Point3d& axisV,
                   int seriesFlag, Index* entity);

// The collar margin of a flange by its collar length: 3 for exactly 25 or
// 30, 4 for exactly 40 or 50; otherwise *margin := 0 and 22136.
int GetFlangeOffset(double collarLength, double* margin);

// A ball (`sball`): face style word := the low 16 bits of hatch.code, hatch
// mode := hatch.code & 3, hatch word (1 line, angle, pitch).
int AddBallSolid(const Point3d& centre, double radius, const HatchRecord& hatch, Index* entity);

// A flat circle or ellipse (`scircle`): face style word := the solid style
// word, hatch mode (hatch.code & 3) and hatch word as for the ball; size 1
// the radius along U, size 2 the other radius.
int AddDiscSolid(const Point3d& centre, double size1, double size2, const Point3d& axisU, const Point3d& axisV,
                 const HatchRecord& hatch, Index* entity);

// A flat rectangle (`srectangle`): as AddDiscSolid with width (along U) and
// height.
int AddPlateSolid(const Point3d& centre, double size1, double size2, const Point3d& axisU, const Point3d& axisV,
                  const HatchRecord& hatch, Index* entity);
