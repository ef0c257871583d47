#pragma once
// Section marks of vertical runs: a riser is seen end-on in the plan, so it
// gets a mark entity (class 80 `dkigou`) and one or two lines (class 51)
// over the route's outline: a cross, a diagonal, a diagonal with a half
// stroke, or two parallel strokes, solid or short-dashed depending on
// whether the run goes on on the side hidden below the plan.
//
// The mark type comes from the first value Z of the route's first `zflag`:
// Z = 52 type 4, Z = 78 type 2 (type 3 on a round duct), any other Z above
// 75 type 1, else type 0.
#include <cstdint>

#include "geometry/vector.h"

struct Index;

// Codes of the section marks.
inline constexpr int kSectionMarkOutsideBox = 222271;  // the node segment meets the box otherwise than crossing it
inline constexpr int kSectionMarkNoScale = 222281;     // two strokes need a scale other than 0
inline constexpr int kSectionMarkBadType = 222282;     // a type other than 0..4

// Mark types.
inline constexpr int kSectionMarkCross = 0;
inline constexpr int kSectionMarkDiagonal = 1;
inline constexpr int kSectionMarkTwoStrokes = 2;
inline constexpr int kSectionMarkRoundStrokes = 3;
inline constexpr int kSectionMarkHalfStroke = 4;

// What a mark is built from besides its route.
struct SectionMarkInput {
  // The run's branch nodes, searched before the store; the route's second
  // node is loaded from the store into this chain when it is missing.
  Index** nodes = nullptr;
  // The route's solids, searched before the store, or null. When given,
  // the coaxial rectangles in it are ranked into the route's `bziidx`
  // first.
  Index* solids = nullptr;
  const char* textEuc = "";  // stored in the mark
  int32_t modeNo = 1;        // of the new entities (mode 1); stored in the mark too
  double scale = 1.0;        // sheet scale: divides the stroke pitch; stored in the mark
  // Model -> sheet (row vectors) and back; the identity unless set.
  Matrix4d sheet{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  Matrix4d inverse{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // The box the node segment is classified against; unless set, one that
  // holds every point.
  Point3d boxMin{-1e8, -1e8, -1e8};
  Point3d boxMax{1e8, 1e8, 1e8};
};

// The mark type of a `zflag` value and a material code (round duct
// materials turn type 2 into 3).
int SectionMarkType(int32_t zflagValue, int32_t material);

// The angle (degrees) of the direction taken into the sheet, in the sheet
// plane, rounded to two decimals and folded into [0, 180): 360 counts as
// 0, and an angle of 180 or more loses 180 and turns the direction round.
double SectionMarkSheetAngle(const Matrix4d& sheet, Point3d* direction);

// The mark of the route: the head (class 80, `ppoint` flags byte 4 at the
// mark's centre, `string` the text, `real` the scale, `int` the mode
// number) first, then its lines, all numbered and linked as one group; the
// route gains a `bziidx` naming the head. 0, a store status or a code
// above; on failure *out is null and the route unchanged.
int MakeSectionMark(Index* route, const SectionMarkInput& input, Index** out);

// The head and lines of a mark over the corners P0..P3 (a rectangle: P1 =
// P0 + W E2, P2 = P1 - X E1, P3 = P2 - W E2), put in front of *out, head
// first, not numbered. Type 0: P3-P1 and P0-P2; 1: P3-P1; 4: P3-P1 and a
// half stroke from the middle of P0 and P2 to P2; 2 and 3: two strokes
// parallel to P3-P1, "DCkpich" (1 when not defined) divided by the scale
// apart. The head lies at the rectangle's centre. 0, a store status or a
// code above (nothing made then).
int CreateSectionMarkLines(const Point3d corners[4], int type, int32_t layer, int32_t modeNo, int32_t style,
                           double scale, Index** out);
