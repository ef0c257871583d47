#pragma once
// The clearance search: how far element A must move along a direction, and
// how far against it, until it no longer meets element B.
//
// The search works on copies of A and B (the drawing is never changed) and
// tests them with the bare element test ElementsInterfere: it doubles the
// step until A is clear, then halves it down to 0.05 to close in on the
// border, and rounds the answer outward to a tenth.
//
// The doubling is bounded: when the step would pass kClearanceStepLimit
// while A still meets B (A inside an endless solid, a damaged record), the
// search gives up and answers as for elements that do not interfere.
//
// UI thread only, not re-entrant (the element test shares the kernel's
// static work data).
#include <cstdint>

#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"
#include "interference/results.h"

class GetEnts;
class UCmd_T_Kanshou;

// The largest doubling step the search takes (drawing units) before it
// gives up.
inline constexpr double kClearanceStepLimit = 1.0e7;

// The outputs of a failed search. The results are the clearance codes of
// interference/results.h.
inline constexpr double kClearanceFailedUp = 0.1;
inline constexpr double kClearanceFailedDown = -0.1;

// 0 when A (number `a`) meets B (number `b`) and both distances were found:
// *upward > 0, the move of A along `direction` (a unit vector) that clears
// it, rounded up to a tenth; *downward < 0, the move along `direction`
// (that is, against it) that clears it, rounded down to a tenth. -1 when
// they do not meet at the start, when either number is not found and when
// a doubling passes kClearanceStepLimit; the outputs are then 0.1 and
// -0.1. Null outputs are allowed (nothing is written to them). Curved
// solids are divided by the tessellation settings.
[[nodiscard]] int FindClearanceDistance(uint64_t a, uint64_t b, double* upward, double* downward,
                                        const Point3d& direction, const TessellationSettings& tessellation);

// FindClearanceDistance along (0, 0, 1), with the check's tessellation
// (CheckTessellation); `command` may be null.
[[nodiscard]] int FindVerticalClearance(UCmd_T_Kanshou* command, uint64_t a, uint64_t b, double* upward,
                                        double* downward);

// The vertical clearance of the input's first picked element (A, the one
// that moves) from its second (B). -1 with 0.1 and -0.1 when the input
// holds fewer than two units.
[[nodiscard]] int MeasurePickedClearance(UCmd_T_Kanshou* command, const GetEnts* pairInput, double* upward,
                                         double* downward);

// The vertical clearance between the two elements of hit `number` of the
// drawing's interference record (the first element as A): the answer of
// FindVerticalClearance; -1 without an interference record, -2 when no hit
// has that number (or its element ids are missing). The outputs are set to
// 0.1 and -0.1 first.
[[nodiscard]] int FindHitClearance(UCmd_T_Kanshou* command, int number, double* upward, double* downward);
