#pragma once
// Aperture hit tests of single primitives.
//
// The aperture is a small square around a point of the sheet (boxMin and
// boxMax; only x and y take part). Each test answers whether one primitive,
// mapped onto the sheet by modelToSheet, touches that square and, while a
// clip frame is in force, also lies (partly) inside the clip frame's box.
// sheetToModel is only handed on to the kernel's circle classifiers;
// tessellation divides the curved paths and outlines that are tested.
//
// Results: 0 hit; ApertureSkipped(kind source) when the primitive's flag byte
// shares a bit with the low byte of skipMask; ApertureMissed(kind source)
// otherwise. Callers tell only 0 from non-zero.
//
// The clip frame is passed in (null: none in force), because the view-record
// list that owns the clip frames lives in a folder above this one: the search
// hands over the box and the sheet-to-frame matrix of its current clip frame.
//
// Plain functions: no allocation, no state.
#include <cstdint>

#include "entitygeom/view_extents.h"
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"
#include "store/status.h"

// The clip frame in force: its box in the frame's axes and the matrix that
// turns sheet directions into those axes (only its upper-left 3x3 is read).
using ApertureClip = ViewClipBox;

// Source numbers of the per-kind tests (the NN of 0xd40NN100 / 0xd40NN200).
constexpr int kApertureSourcePpoint = 4003;
constexpr int kApertureSourcePline = 4004;
constexpr int kApertureSourcePcircle = 4005;
constexpr int kApertureSourceParc = 4006;
constexpr int kApertureSourcePtext = 4007;
constexpr int kApertureSourcePpipe = 4008;
constexpr int kApertureSourceSpiral = 4009;
constexpr int kApertureSourcePclip = 4010;
constexpr int kApertureSourceSrectangle = 4011;
constexpr int kApertureSourceSfan = 4012;
constexpr int kApertureSourceSpolygon = 4013;
constexpr int kApertureSourceSline2 = 4014;
constexpr int kApertureSourceScircle2 = 4015;
constexpr int kApertureSourceSarc2 = 4016;
constexpr int kApertureSourceSrectangle2 = 4017;
constexpr int kApertureSourceSfan2 = 4018;
constexpr int kApertureSourceSpolygon2 = 4019;
constexpr int kApertureSourceSball = 4020;
constexpr int kApertureSourceSmesh = 4021;
constexpr int kApertureSourceScircle = 4022;
constexpr int kApertureSourceSarc = 4023;
constexpr int kApertureSourceSrectcircle = 4024;
constexpr int kApertureSourceSpolyline = 4025;
constexpr int kApertureSourceSrectangle8 = 4026;
constexpr int kApertureSourcePellipse = 4027;
constexpr int kApertureSourcePelliparc = 4028;
constexpr int kApertureSourceSellipse = 4029;
constexpr int kApertureSourceSelliparc = 4030;

constexpr DbStatus ApertureSkipped(int source) { return MakeDbStatus(source, 1); }
constexpr DbStatus ApertureMissed(int source) { return MakeDbStatus(source, 2); }

// The shape of every per-kind test. data is the primitive's record as
// store/primitives.h lays it out.
using ApertureTest = DbStatus (*)(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                                  const Matrix4d& modelToSheet, const void* data, int skipMask,
                                  const TessellationSettings& tessellation, const ApertureClip* clip);

// Points, lines, curves and frames.
DbStatus ApertureTestPpoint(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                            const Matrix4d& modelToSheet, const void* data, int skipMask,
                            const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestPline(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask,
                           const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
// Also for records built only for a test: a PCircle / PArc cleared to zeros
// with the flag byte, centre, radii, axes (and angles) filled in.
DbStatus ApertureTestPcircle(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                             const Matrix4d& modelToSheet, const void* data, int skipMask,
                             const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestParc(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                          const Matrix4d& modelToSheet, const void* data, int skipMask,
                          const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSpiral(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                            const Matrix4d& modelToSheet, const void* data, int skipMask,
                            const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestPpipe(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask,
                           const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestPclip(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask,
                           const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSpolyline(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                               const Matrix4d& modelToSheet, const void* data, int skipMask,
                               const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSmesh(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask,
                           const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestPellipse(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                              const Matrix4d& modelToSheet, const void* data, int skipMask,
                              const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestPelliparc(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                               const Matrix4d& modelToSheet, const void* data, int skipMask,
                               const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSellipse(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                              const Matrix4d& modelToSheet, const void* data, int skipMask,
                              const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSelliparc(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                               const Matrix4d& modelToSheet, const void* data, int skipMask,
                               const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);

// Faces: hit on their outlines only, never inside.
DbStatus ApertureTestScircle(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                             const Matrix4d& modelToSheet, const void* data, int skipMask,
                             const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSarc(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                          const Matrix4d& modelToSheet, const void* data, int skipMask,
                          const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSrectangle(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                                const Matrix4d& modelToSheet, const void* data, int skipMask,
                                const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSfan(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                          const Matrix4d& modelToSheet, const void* data, int skipMask,
                          const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSpolygon(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                              const Matrix4d& modelToSheet, const void* data, int skipMask,
                              const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSball(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask,
                           const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);

// Two-section solids: the end sections, then the lines joining them.
DbStatus ApertureTestSline2(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                            const Matrix4d& modelToSheet, const void* data, int skipMask,
                            const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestScircle2(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                              const Matrix4d& modelToSheet, const void* data, int skipMask,
                              const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSarc2(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask,
                           const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSfan2(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask,
                           const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSpolygon2(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                               const Matrix4d& modelToSheet, const void* data, int skipMask,
                               const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSrectangle2(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                                 const Matrix4d& modelToSheet, const void* data, int skipMask,
                                 const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSrectangle8(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                                 const Matrix4d& modelToSheet, const void* data, int skipMask,
                                 const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);
DbStatus ApertureTestSrectcircle(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                                 const Matrix4d& modelToSheet, const void* data, int skipMask,
                                 const TessellationSettings& tessellation, const ApertureClip* clip = nullptr);

// The text test once the text's frame is known: c[0..3] the frame's corners
// on the sheet, in order around it; atr the text's flag byte; frameStyle
// bits 29-31 of its decoration word (3 rounded ends, 4 circle). A frame whose
// corners all coincide is empty and missed. Every answer other than a hit is
// ApertureMissed(kApertureSourcePtext), skipped texts included.
DbStatus ApertureTestTextFrame(const Point3d& boxMin, const Point3d& boxMax, const Point3d c[4], uint8_t atr,
                               int frameStyle, int skipMask, const ApertureClip* clip = nullptr);

// The two side lines of a pipe on the sheet (z 0): side A from first + o1 to
// second + o2, side B from first - o1 to second - o2, o1 and o2 the ends'
// scaled radii across the pipe. Both sides are cleared first;
// MakeDbStatus(3001, 1) when the two end centres lie within 0.001 of each
// other on the sheet. pipe is a PPipe record.
DbStatus PipeSideLines(const void* pipe, const Matrix4d& modelToSheet, Point3d sideA[2], Point3d sideB[2]);
