#pragma once
// The per-primitive dispatch of the aperture and pick searches: one entity's
// primitives, in list order, through the tables of per-kind tests.
//
// The searches over the store (document/aperture_search.h,
// document/pick_search.h) choose the entities and the matrices (identity for
// a sheet entity, the view's for a model entity seen through a view frame)
// and hand over the clip frame in force; here each primitive of the entity
// goes to the test of its kind.
//
// Process-wide state (UI thread only; one search at a time):
//   - the text layout slot, through which the text tests get a text's frame
//     from the canvas (a folder above this one): the program's start-up
//     fills it with the canvas's ComputeTextFrame; while it is empty texts
//     have no frame and are never hit;
//   - CurrentMeasureSize, the `measuresize` data of the entity whose
//     primitives are being tested (the text layout sizes texts by it);
//   - SearchHiddenLine and PickChildPosition (see PickPrimitive).
// ResetPickDispatchState puts them back to their state at start.
#include <cstdint>

#include "entitygeom/aperture_tests.h"
#include "entitygeom/pick_tests.h"
#include "entitygeom/window_test.h"
#include "store/status.h"

struct Index;
struct MeasureSizeRecord;

// ---- Shared state -------------------------------------------------------------

// The text layout of the searches (the canvas's ComputeTextFrame has this
// form); null: texts have no frame.
void SetSearchTextFrame(WindowTextFrameFn frame);
WindowTextFrameFn GetSearchTextFrame();

// The `measuresize` data of the entity under test, or null. Set by
// TestPrimitiveInAperture and PickPrimitive before the first test of an
// entity; it keeps pointing at the last tested entity's data until the next.
extern const MeasureSizeRecord* CurrentMeasureSize;

// Non-zero: a primitive whose nested child chain holds an entity named like
// the view under test is picked through that child entity's primitives (a
// hidden-line view keeps the pieces it draws there). 0 at start; the
// command input's settings switch it.
extern int SearchHiddenLine;

// The position cell PickPrimitive uses while it walks such a child entity;
// it lives between calls so that a continued search resumes inside the
// child.
extern int PickChildPosition;

void ResetPickDispatchState();

// The frame of a text through the matrix by the search's text layout, with
// CurrentMeasureSize: 0 with the corners, kStTextFrameNone without a layout
// or a frame.
DbStatus GetSearchTextFrame(const void* ptext, const Matrix4d& modelToSheet, Point3d corners[4]);

// ---- Aperture dispatch --------------------------------------------------------

constexpr DbStatus kStApertureNoEntity = MakeDbStatus(4002, 1);     // 0xd4002100
constexpr DbStatus kStApertureNoPrimitive = MakeDbStatus(4002, 2);  // 0xd4002200

// The aperture test of a stored text (126): its frame from the search's text
// layout, then ApertureTestTextFrame. Every answer but a hit is
// ApertureMissed(kApertureSourcePtext).
DbStatus ApertureTestPtext(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask,
                           const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);

// The aperture test of a primitive kind; null for a kind without one (132
// ptube, 133 pspline, 164 sellipse2, 184 brep and every non-primitive kind).
ApertureTest ApertureTestForKind(uint32_t kind);

// The entity's primitives against the aperture box, in list order; the first
// hit ends the walk. Sets CurrentMeasureSize. A primitive is passed over when
// the colour, line-type or line-width hide mask hides its attributes (0 in
// the primitive: the entity's own, then its layer's default); a two-section
// solid only when its own head and both end sections are hidden; `ppipe`,
// `spiral` and `smesh` are never filtered. Values beyond a hide mask's table
// are never hidden. 0 with *primitiveIndex the 1-based position of the hit
// subrecord (all kinds counted); kStApertureNoEntity for a null entity;
// kStApertureNoPrimitive when nothing was hit (*primitiveIndex 0).
DbStatus TestPrimitiveInAperture(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                                 const Matrix4d& modelToSheet, const Index* entity, int skipMask, int* primitiveIndex,
                                 const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);

// ---- Pick dispatch --------------------------------------------------------------

constexpr DbStatus kStPickNoTest = MakeDbStatus(4902, 1);  // 0xd4902100
// The answer of a kind whose pick test is not in this build yet: a miss.
constexpr DbStatus kStPickTestNotBuilt = MakeDbStatus(4902, 9);  // 0xd4902900

// The stand-in of the pick tests not built yet (the flat shapes, the
// ellipses and the solids): always kStPickTestNotBuilt, nothing written.
DbStatus PickTestNotBuilt(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                          const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                          double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                          const PickClip* clip);

// The pick test of a primitive kind; null for a kind that is never picked
// (132 ptube, 133 pspline, 138 pclip, 152 smesh, 164 sellipse2, 184 brep and
// every non-primitive kind).
PickTest PickTestForKind(uint32_t kind);

// For a primitive that holds a nested chain of child entities, the first
// entity of that chain whose `entname` equals `name` byte for byte: 0 and
// *child; otherwise the store's status (kind without a chain, empty chain,
// no match, null name) and *child null.
DbStatus FindNamedChildEntity(uint32_t kind, const void* data, const char* name, Index** child);

// Tests the entity's primitives in list order from position 1, or, with the
// continue flag set, from position *position (a position beyond the list
// tests nothing); the continue flag is passed to the first primitive tested
// only. Sets CurrentMeasureSize. While SearchHiddenLine is non-zero, a
// primitive whose nested chain holds an entity named `childName` is
// represented by that child's primitives (PickChildPosition as their
// position cell; the reported position is the parent primitive's).
// On a hit: 0, *position the hit subrecord's position, *subIndex, *hitKind
// and geometry from the test, *color and *style the primitive's own or,
// where those are 0, the entity's `color` and `style` subrecords (0 without
// them). Otherwise the status of the last test made, or kStPickNoTest when
// no subrecord had a test.
DbStatus PickPrimitive(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                       const Matrix4d& modelToSheet, const char* childName, const Index* entity, int skipMask,
                       int* position, int* subIndex, int* hitKind, double* geometry, int* color, int* style,
                       const TessellationSettings& tessellation, const PickClip* clip = nullptr);
