#pragma once
// Pick tests of single primitives: which part of a primitive lies under the
// pick square, and what element to report for it.
//
// The pick square is a small square around a point of the sheet (boxMin and
// boxMax; only x and y take part). A primitive is mapped onto the sheet by
// modelToSheet; sheetToModel maps points the test computed on the sheet back
// into the entity's own coordinates for the hit geometry. While a clip frame
// is in force (clip not null) the primitive must also lie (partly) inside
// the clip frame's box.
//
// Every test takes the same arguments:
//   continueFlag  non-zero: the previous hit lay in this very primitive. A
//                 one-part kind is then skipped; a kind of several parts
//                 resumes at the part after *subIndex.
//   data          the primitive's record as store/primitives.h lays it out.
//   skipMask      a primitive whose flag byte shares a bit with its low byte
//                 is skipped.
//   subIndex      in/out: the part hit (0 for one-part kinds).
//   hitKind       the element hit, as a primitive kind (122 point, 123 line,
//                 124 circle, 125 arc, 126 text, 135 spiral, 154 polyline,
//                 160-163 ellipses).
//   geometry      the element's geometry in the entity's own coordinates,
//                 laid out by hit kind (see kPickGeometry* below).
//   color, style  the primitive's own colour and style words, zero-extended
//                 (0: the entity's, which the dispatch fills in).
//   tessellation  how curved outlines and paths are divided into the
//                 segments that are tested (the drawing's settings).
// Results: 0 hit; the kind's skipped code (flag byte, continue flag on a
// one-part kind) or missed code otherwise, and then no output is written.
// Callers tell only 0 from non-zero.
//
// Plain functions: no allocation. The text test reads the process-wide text
// layout and measure settings of entitygeom/pick_dispatch.h.
#include <cstdint>

#include "entitygeom/view_extents.h"
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"
#include "store/status.h"

// The clip frame in force (its box in frame axes and the rotation into them).
using PickClip = ViewClipBox;

// Codes of the tests (skipped / missed).
constexpr DbStatus kStPickPpointSkipped = MakeDbStatus(4903, 1);  // 0xd4903100
constexpr DbStatus kStPickPpointMissed = MakeDbStatus(4903, 2);
constexpr DbStatus kStPickPlineSkipped = MakeDbStatus(4904, 1);
constexpr DbStatus kStPickPlineMissed = MakeDbStatus(4904, 2);
constexpr DbStatus kStPickPcircleSkipped = MakeDbStatus(4905, 1);
constexpr DbStatus kStPickPcircleMissed = MakeDbStatus(4905, 2);
constexpr DbStatus kStPickParcSkipped = MakeDbStatus(4906, 1);
constexpr DbStatus kStPickParcMissed = MakeDbStatus(4906, 2);
// A text has one code for both: skipped, no frame, or missed.
constexpr DbStatus kStPickPtextNone = MakeDbStatus(4907, 1);     // 0xd4907100
constexpr DbStatus kStPickPpipeSkipped = MakeDbStatus(4008, 1);  // 0xd4008100
constexpr DbStatus kStPickPpipeMissed = MakeDbStatus(4008, 2);
constexpr DbStatus kStPickSpiralSkipped = MakeDbStatus(4909, 1);
constexpr DbStatus kStPickSpiralMissed = MakeDbStatus(4909, 2);

// Hit geometry layouts (doubles written), by hit kind:
//   122 point     x, y, z, the point's marker value
//   123 line      first end, second end
//   124 circle    centre, first axis, second axis, radius
//   125 arc       centre, first axis, second axis, radius, start and end
//                 angle (degrees), 0.0
//   126 text      a copy of the whole PText record (its child chain null; its
//                 text pointer still names the stored text, valid while the
//                 store is unchanged); a text whose sizes come from the
//                 dimension settings (size mode 3) is reported with size
//                 mode 1 and the entity's `measuresize` text sizes (zeros
//                 without one)
//   135 spiral    as 125 with the rise as the last value
//   154 polyline  the point count, two values left untouched, then the
//                 points (3 doubles each, at most kPickOutlinePoints)
//   160-163       the ellipse layouts of the flat-shape tests
constexpr int kPickGeometryPoint = 4;
constexpr int kPickGeometryLine = 6;
constexpr int kPickGeometryCircle = 10;
constexpr int kPickGeometryArc = 13;
constexpr int kPickOutlinePoints = 182;
// The size in doubles a caller's geometry buffer needs: an outline polyline
// of kPickOutlinePoints points behind its three leading values (larger than
// the text record).
constexpr int kPickGeometrySize = 3 + 3 * kPickOutlinePoints;

// The shape of every per-kind pick test.
using PickTest = DbStatus (*)(int continueFlag, const Point3d& boxMin, const Point3d& boxMax,
                              const Matrix4d& sheetToModel, const Matrix4d& modelToSheet, const void* data,
                              int skipMask, int* subIndex, int* hitKind, double* geometry, int* color, int* style,
                              const TessellationSettings& tessellation, const PickClip* clip);

// 122 `ppoint`: the projected point inside the clip box and the square
// (edges included).
DbStatus PickTestPpoint(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                        const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                        double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                        const PickClip* clip = nullptr);
// 123 `pline`: the segment not wholly outside the clip box, and inside or
// crossing the square.
DbStatus PickTestPline(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                       const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                       double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                       const PickClip* clip = nullptr);
// 124 `pcircle`: the clip test takes the circle in the sheet's own plane
// (whatever its axes); then its bounding square and its projected outline.
DbStatus PickTestPcircle(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                         const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                         double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                         const PickClip* clip = nullptr);
// 125 `parc`: as the circle, the clip test in the arc's own plane.
DbStatus PickTestParc(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                      const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                      double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                      const PickClip* clip = nullptr);
// 135 `spiral`: never clipped; bounding square of its radius, then the arc.
DbStatus PickTestSpiral(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                        const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                        double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                        const PickClip* clip = nullptr);
// 126 `ptext`: its frame as the canvas lays it out (no layout or no frame:
// skipped); hit on a frame edge, with the square's centre inside the frame,
// or on the rounded ends (frame style 3) or circle (4) of its enclosure.
DbStatus PickTestPtext(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                       const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                       double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                       const PickClip* clip = nullptr);
// 131 `ppipe`, four parts: 0 and 1 the end circles (hit kind 124, the
// circle record's own colour and style), 2 and 3 the two side lines of the
// pipe as the view shows it (hit kind 154, the pipe's colour and style).
// Only the skip mask skips it; a continued test resumes at the next part.
DbStatus PickTestPpipe(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                       const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                       double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                       const PickClip* clip = nullptr);
