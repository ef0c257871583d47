#pragma once
// The result conventions of the interference check, named once.
//
// The check answers at three levels, and the sense of the numbers differs
// between them: a primitive pair answers 0 for a meet, an element pair -1.
// Every function that returns or compares one of these numbers uses the
// names below, so the stored records, the loops and the command read the
// same numbers as the tests that produce them.

// ---- Primitive pairs --------------------------------------------------------
// Returned by the primitive-pair dispatch and its rows (pair_dispatch.h),
// the exact solid tests (straight_tests.h, arc_cylinder_tests.h,
// rect_circle_tests.h, cylinder_volume.h), the cylinder pre-test
// (cylinder_box.h) and the sleeve solid tests (sleeve_tests.h): 0 when the
// two primitives meet, any other value when they are apart or the pair
// cannot be decided. Callers tell only a meet from the rest; the codes
// besides the meet say why (a row may add codes of its own).
inline constexpr int kPairMeet = 0;
// Apart; also the answer for a null record.
inline constexpr int kPairApart = -1;
inline constexpr int kPairNullOperand = -1;
// The second operand's kind has no test here.
inline constexpr int kPairKindNotHandled = -2;
// A wire solid that a test does not take, or a placed part whose faces
// cannot be had.
inline constexpr int kPairWireOrNoFaces = -3;

// ---- Side flag ----------------------------------------------------------------
// The int a side-aware exact test writes on a meet (`side_flag`,
// `side_state`), passed on by the sleeve solid tests as their passage flag:
// 1 when the meet involves the side surfaces (for a sleeve: the primitive
// crosses the sleeve's wall), 0 when only an end face touches (for a
// sleeve: the primitive passes through it).
inline constexpr int kSideCrossing = 1;
inline constexpr int kSideEndOnly = 0;

// ---- Element pairs --------------------------------------------------------------
// Returned by the element tests (CheckElementPair, CheckSleeveAgainstElement
// and ElementsInterfere of element_test.h, EntitiesInterfere of
// entity_test.h) and compared by the pair loops and the clearance search:
// -1 when the two elements interfere, 0 when they do not (null elements
// included).
inline constexpr int kElementsMeet = -1;
inline constexpr int kElementsApart = 0;

// ---- The check's operations -------------------------------------------------------
// The pair loops (pair_loops.h): 0 when the loop ran (to its end or to a
// cancel), -1 when the drawing has no interference record; any other value
// is the store status of the first write of the record that failed.
inline constexpr int kLoopDone = 0;
inline constexpr int kLoopNoRecord = -1;

// The clearance search (clearance.h): 0 when both distances were found, -1
// when they were not (the elements do not meet, an element or the
// interference record is missing, the search gave up), -2 when the record
// holds no hit of the asked number.
inline constexpr int kClearanceFound = 0;
inline constexpr int kClearanceNotFound = -1;
inline constexpr int kClearanceNoSuchHit = -2;

// The narrowing of the result list by an area (NarrowListByArea,
// kanshou_balls.h): 0 narrowed, -10 without the view transform or the
// record, -11 without a second point.
inline constexpr int kNarrowDone = 0;
inline constexpr int kNarrowNoView = -10;
inline constexpr int kNarrowNoSecondPoint = -11;
