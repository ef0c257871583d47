#pragma once
// Pick tests of the flat shapes, the ellipses and the solid primitive kinds:
// which piece of the primitive's wire frame, as the view shows it, lies
// under the pick square.
//
// Every test has the shape PickTest of entitygeom/pick_tests.h (arguments,
// outputs, skipped and missed codes, continuation). A solid is picked by
// its wire frame (section outlines, edges between the sections, outline
// lines), never by a face. Its pieces are numbered from 0 in a fixed order
// (the sub-index); the first piece in that order that lies in or crosses
// the pick square is the hit; a continued test resumes after *subIndex.
//
// Two-section solids put their sections in sweep order first: when the two
// path directions point, summed, from end B towards end A, B is the first
// section. Section pieces then follow that order (except the circular
// solids, whose end sections keep record order); joining edges, connection
// types and face flags keep their side numbers.
//
// Hit kinds: 123 a straight piece (its two ends); 124 a circle and 125 an
// arc (centre, in-plane axes u and v, radius [, angles in degrees, 0.0]);
// 154 a curved piece as a polyline (point count, two values untouched,
// then the points); 160-163 the ellipses (centre, two axes, two radii
// [, angles in degrees]). Geometry is in the entity's own coordinates.
// A straight or corner outline line of a circular solid writes neither
// colour nor style: the entity's are reported for it.
//
// Plain functions: no allocation (fixed work arrays), no state of their own.
// Curved paths and outlines are divided by the tessellation argument.
#include <cstdint>

#include "entitygeom/pick_tests.h"

// Codes (skipped / missed).
constexpr DbStatus kStPickSrectangleSkipped = MakeDbStatus(4911, 1);  // 0xd4911100
constexpr DbStatus kStPickSrectangleMissed = MakeDbStatus(4911, 2);
constexpr DbStatus kStPickSfanSkipped = MakeDbStatus(4912, 1);
constexpr DbStatus kStPickSfanMissed = MakeDbStatus(4912, 2);
constexpr DbStatus kStPickSpolygonSkipped = MakeDbStatus(4913, 1);
constexpr DbStatus kStPickSpolygonMissed = MakeDbStatus(4913, 2);
constexpr DbStatus kStPickSline2Skipped = MakeDbStatus(4914, 1);
constexpr DbStatus kStPickSline2Missed = MakeDbStatus(4914, 2);
constexpr DbStatus kStPickScircle2Skipped = MakeDbStatus(4015, 1);  // 0xd4015100
constexpr DbStatus kStPickScircle2Missed = MakeDbStatus(4015, 2);
constexpr DbStatus kStPickSarc2Skipped = MakeDbStatus(4016, 1);
constexpr DbStatus kStPickSarc2Missed = MakeDbStatus(4016, 2);
constexpr DbStatus kStPickSrectangle2Skipped = MakeDbStatus(4917, 1);
constexpr DbStatus kStPickSrectangle2Missed = MakeDbStatus(4917, 2);
constexpr DbStatus kStPickSfan2Skipped = MakeDbStatus(4018, 1);
constexpr DbStatus kStPickSfan2Missed = MakeDbStatus(4018, 2);
constexpr DbStatus kStPickSpolygon2Skipped = MakeDbStatus(4919, 1);
constexpr DbStatus kStPickSpolygon2Missed = MakeDbStatus(4919, 2);
constexpr DbStatus kStPickSballSkipped = MakeDbStatus(4920, 1);
constexpr DbStatus kStPickSballMissed = MakeDbStatus(4920, 2);
constexpr DbStatus kStPickScircleSkipped = MakeDbStatus(4922, 1);
constexpr DbStatus kStPickScircleMissed = MakeDbStatus(4922, 2);
constexpr DbStatus kStPickSarcSkipped = MakeDbStatus(4923, 1);
constexpr DbStatus kStPickSarcMissed = MakeDbStatus(4923, 2);
constexpr DbStatus kStPickSrectcircleSkipped = MakeDbStatus(4924, 1);
constexpr DbStatus kStPickSrectcircleMissed = MakeDbStatus(4924, 2);
constexpr DbStatus kStPickSpolylineSkipped = MakeDbStatus(4925, 1);
constexpr DbStatus kStPickSpolylineMissed = MakeDbStatus(4925, 2);
constexpr DbStatus kStPickSrectangle8Skipped = MakeDbStatus(4926, 1);
constexpr DbStatus kStPickSrectangle8Missed = MakeDbStatus(4926, 2);
constexpr DbStatus kStPickPellipseSkipped = MakeDbStatus(4927, 1);
constexpr DbStatus kStPickPellipseMissed = MakeDbStatus(4927, 2);
constexpr DbStatus kStPickPelliparcSkipped = MakeDbStatus(4928, 1);
constexpr DbStatus kStPickPelliparcMissed = MakeDbStatus(4928, 2);
constexpr DbStatus kStPickSellipseSkipped = MakeDbStatus(4929, 1);
constexpr DbStatus kStPickSellipseMissed = MakeDbStatus(4929, 2);
constexpr DbStatus kStPickSelliparcSkipped = MakeDbStatus(4930, 1);
constexpr DbStatus kStPickSelliparcMissed = MakeDbStatus(4930, 2);
// A joining edge between two sections that the square does not meet.
constexpr DbStatus kStPickJoinMissed = MakeDbStatus(4999, 1);  // 0xd4999100

// The hidden flag of the solids' 32-bit flag words (a section's edges, a
// solid's joining or outline lines, a face).
constexpr uint32_t kPickHiddenFlag = 0x40000000u;

// The most sides a polygon section is drawn and picked with.
constexpr int kPickPolygonMaxSides = 181;

// ---- Flat shapes and ellipses -------------------------------------------------

// 142 `srectangle`: parts 0-3 the edges (corner k to corner k+1), hit kind
// 123. Hidden (flag word) primitives are skipped. The clip frame passes it
// when its centre, or else any edge, lies in the clip box.
DbStatus PickTestSrectangle(int continueFlag, const Point3d& boxMin, const Point3d& boxMax,
                            const Matrix4d& sheetToModel, const Matrix4d& modelToSheet, const void* data, int skipMask,
                            int* subIndex, int* hitKind, double* geometry, int* color, int* style,
                            const TessellationSettings& tessellation, const PickClip* clip = nullptr);
// 143 `sfan`: parts 0 and 1 the radii at the start and at the end angle
// (hit kind 123, the outer end then the centre), part 2 the arc (125).
DbStatus PickTestSfan(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                      const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                      double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                      const PickClip* clip = nullptr);
// 144 `spolygon`: one part per edge (123); more than kPickPolygonMaxSides
// sides count as that many, none or fewer gives no part.
DbStatus PickTestSpolygon(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                          const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                          double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                          const PickClip* clip = nullptr);
// 160 `pellipse`, 161 `pelliparc`: one part, the outline; under a clip frame
// every chord of the outline must reach the clip box.
DbStatus PickTestPellipse(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                          const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                          double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                          const PickClip* clip = nullptr);
DbStatus PickTestPelliparc(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                           double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                           const PickClip* clip = nullptr);
// 162 `sellipse`, 163 `selliparc`: one part, the outline; the clip frame
// judges the centre alone.
DbStatus PickTestSellipse(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                          const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                          double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                          const PickClip* clip = nullptr);
DbStatus PickTestSelliparc(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                           double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                           const PickClip* clip = nullptr);

// ---- Swept prisms and polylines -------------------------------------------------

// One joining edge of a two-section solid, everything on the sheet (points,
// unit directions, centres; the bend radius already scaled). Type 1 the
// straight segment; type 2 the leg from the first point (element 0) or
// from the second point (any other element) to the corner; types 3-5 the
// whole path as one polyline piece (154). 0 and *hitKind and geometry on a
// hit (mapped back by sheetToModel), else kStPickJoinMissed. modelToSheet
// is not used; tessellation divides a curved path.
DbStatus PickTestConnectionEdge(const Point3d& boxMin, const Point3d& boxMax, const Point3d& firstPoint,
                                const Point3d& firstDirection, const Point3d& firstCentre, const Point3d& secondPoint,
                                const Point3d& secondDirection, const Point3d& secondCentre, int32_t connectionType,
                                double bendRadius, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                                int element, int* hitKind, double* geometry, const TessellationSettings& tessellation);

// 145 `sline2`: 0 and 1 the section lines (sweep order), then the joining
// edges of sides 0 and 1.
DbStatus PickTestSline2(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                        const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                        double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                        const PickClip* clip = nullptr);
// 148 `srectangle2`: 0-7 the section edges (sweep order), then the joining
// edges of sides 0-3 (a corner has two legs, a straight or curved join one
// element, any other type none).
DbStatus PickTestSrectangle2(int continueFlag, const Point3d& boxMin, const Point3d& boxMax,
                             const Matrix4d& sheetToModel, const Matrix4d& modelToSheet, const void* data, int skipMask,
                             int* subIndex, int* hitKind, double* geometry, int* color, int* style,
                             const TessellationSettings& tessellation, const PickClip* clip = nullptr);
// 157 `srectangle8`: as `srectangle2`, its joining edges leaving along the
// stored corner directions.
DbStatus PickTestSrectangle8(int continueFlag, const Point3d& boxMin, const Point3d& boxMax,
                             const Matrix4d& sheetToModel, const Matrix4d& modelToSheet, const void* data, int skipMask,
                             int* subIndex, int* hitKind, double* geometry, int* color, int* style,
                             const TessellationSettings& tessellation, const PickClip* clip = nullptr);
// 150 `spolygon2`: 2n section edges, then per vertex its joining edge.
DbStatus PickTestSpolygon2(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                           double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                           const PickClip* clip = nullptr);
// 154 `spolyline`: its segments (a closed one back to vertex 0); a segment
// starting at a vertex of style 33 is not drawn, a primitive of style 33
// is skipped. The hit reports the start vertex's style when it has one.
DbStatus PickTestSpolyline(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                           double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                           const PickClip* clip = nullptr);

// ---- Curved solids ----------------------------------------------------------------

// 140 `scircle`, 141 `sarc`: the section's circle or arc (124, 125).
DbStatus PickTestScircle(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                         const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                         double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                         const PickClip* clip = nullptr);
DbStatus PickTestSarc(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                      const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                      double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                      const PickClip* clip = nullptr);
// 151 `sball`: the sphere's outline circle in the view (124, with the
// stored radius and the view's own axes).
DbStatus PickTestSball(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                       const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                       double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                       const PickClip* clip = nullptr);
// 146 `scircle2`: 0 and 1 the end circles (record order), then the two
// outline lines of the swept circle as the view shows it.
DbStatus PickTestScircle2(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                          const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                          double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                          const PickClip* clip = nullptr);
// 147 `sarc2`: 0 and 1 the end arcs, then the edges through the arcs'
// start points and through their end points.
DbStatus PickTestSarc2(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                       const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                       double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                       const PickClip* clip = nullptr);
// 149 `sfan2`: 0-2 fan A, 3-5 fan B (radius at start, radius at end, arc),
// then the edges through the start points, the end points and the centres.
DbStatus PickTestSfan2(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                       const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                       double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                       const PickClip* clip = nullptr);
// 153 `srectcircle`: 0-3 the rectangle edges, 4-11 the side lines from the
// corners to the circle's quadrant points, 12 the circle.
DbStatus PickTestSrectcircle(int continueFlag, const Point3d& boxMin, const Point3d& boxMax,
                             const Matrix4d& sheetToModel, const Matrix4d& modelToSheet, const void* data, int skipMask,
                             int* subIndex, int* hitKind, double* geometry, int* color, int* style,
                             const TessellationSettings& tessellation, const PickClip* clip = nullptr);
