#pragma once
// Selection-window tests: does an entity match a rectangular window on the
// sheet under a select mode?
//
// The window search of the 2D canvas asks entity by entity. An entity drawn
// directly on the sheet is tested with the identity for both matrices; a
// model entity shown through a view frame with the view's model-to-sheet
// and sheet-to-model matrices, once per clip frame of its model number (or
// once without a clip frame). The clip frame and the text layout reach the
// tests through a WindowSearch record the caller owns: the drawing document
// fills the clip box from its view records (GetViewClipBox) and the
// program's start-up side passes the canvas's ComputeTextFrame, so this
// folder keeps no process-wide cursor of its own.
//
// Per primitive a test answers
//   0 clipped (outside the clip frame: takes no part in the decision),
//   1 inside, 2 outside, 4 crossing the window's border;
// a text may answer an OR of these (3, 5, 6, 7), which the entity level
// treats as crossing. A solid is judged by its outline pieces (section
// outlines, the axis segment between two section centres, mesh points and
// face edges), not by its volume.
//
// Clip-frame pre-test (only with a clip box): reference points are mapped to
// the sheet, turned by the rotation part of the frame's sheet-to-frame
// matrix and tested against the clip box; a primitive whose reference point
// or edges lie outside answers 0. The classification itself always uses the
// whole primitive, x and y only.
//
// Nothing allocates; UI thread only.
#include <cstdint>

#include "entitygeom/view_extents.h"
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"
#include "store/status.h"

struct Index;
struct PText;
struct MeasureSizeRecord;

// Select modes.
constexpr int kSelectAllInside = 1;
constexpr int kSelectAllOutside = 2;
constexpr int kSelectCrossing = 4;
constexpr int kSelectNotAllOutside = 5;
constexpr int kSelectNotAllInside = 6;

// Per-primitive results.
constexpr int kWindowClipped = 0;
constexpr int kWindowInside = 1;
constexpr int kWindowOutside = 2;
constexpr int kWindowCrossing = 4;

// Results of TestEntityInWindow (0: the entity matches).
constexpr DbStatus kStWindowNoEntity = MakeDbStatus(96, 1);  // 0xd0096100
constexpr DbStatus kStWindowNoMatch = MakeDbStatus(96, 2);   // 0xd0096200
constexpr DbStatus kStWindowBadMode = MakeDbStatus(96, 3);   // 0xd0096300
// GetTextFrame: the text has no extent (or no layout is at hand).
constexpr DbStatus kStTextFrameNone = MakeDbStatus(105, 1);  // 0xd0105100

// The text layout: the four frame corners of a text through the matrix with
// the dimension settings of its entity (null: none); 1 with the corners, 0
// when the text has no frame. The canvas's ComputeTextFrame has this form.
using WindowTextFrameFn = int (*)(const PText& text, const MeasureSizeRecord* style, const Matrix4d* matrix,
                                  Point3d corners[4]);

// What one window search carries from primitive to primitive.
struct WindowSearch {
  // The clip frame under test, or null (unclipped).
  const ViewClipBox* clip = nullptr;
  // The text layout; null: texts have no frame and take no part.
  WindowTextFrameFn textFrame = nullptr;
  // The `measuresize` data of the entity under test, or null;
  // TestEntityInWindow sets it for every entity.
  const MeasureSizeRecord* measure = nullptr;
  // How the ellipses are divided into the segments that are tested.
  TessellationSettings tessellation;
};

// The entity against the window of corners a and b (any order; x and y)
// under the select mode. Walks the subrecords in list order (positions
// counted from 1 over all of them); a primitive is tested when its kind has
// a window test, (skipMask & its flag byte) is 0 and no hide mask on hides
// its colour, line type or line width (0 in the primitive: the entity's,
// then the layer's). The results are ORed; mode 1 and 2 match when the OR
// equals the mode, 4 unless it is 1 or 2, 5 unless it is 2, 6 unless it is
// 1. Returns 0 on a match; kStWindowNoEntity for a null entity;
// kStWindowNoMatch when it does not match or nothing was tested (or all was
// clipped); kStWindowBadMode for another mode (after the primitives were
// tested). *firstPosition (may be null) is the position of the first
// primitive tested, 0 when none was. `search` may be null (no clip frame,
// no text layout).
DbStatus TestEntityInWindow(const Point3d& a, const Point3d& b, int mode, const Matrix4d& sheetToModel,
                            const Matrix4d& modelToSheet, const Index* entity, int skipMask, int* firstPosition,
                            WindowSearch* search);

// The per-kind test: the primitive `data` of subrecord kind `kind` against
// the window; -1 for a kind without a window test (133 pspline, 164
// sellipse2, 184 brep and every non-primitive kind) or null data.
int WindowTestPrimitive(uint32_t kind, const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel,
                        const Matrix4d& modelToSheet, const void* data, const WindowSearch& search);

// The frame of a text through the matrix: 0 with the corners (corner 0 the
// origin corner, 1 along the base line, 2 across from 0, 3 above 0);
// kStTextFrameNone when the layout gives none.
DbStatus GetTextFrame(const PText* text, const Matrix4d& matrix, const WindowSearch& search, Point3d corners[4]);

// The per-kind tests WindowTestPrimitive dispatches to, for callers that
// hold a primitive of a known kind. Each answers 0, 1, 2 or 4 (the text
// test also an OR of them); the data must be of the kind named.
int WindowTestPpoint(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                     const void* data, const WindowSearch& search);  // 122 ppoint
int WindowTestPline(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                    const void* data, const WindowSearch& search);  // 123 pline
int WindowTestPcircle(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                      const void* data, const WindowSearch& search);  // 124 pcircle
int WindowTestParc(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                   const void* data, const WindowSearch& search);  // 125 parc and 135 spiral
int WindowTestPtext(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                    const void* data, const WindowSearch& search);  // 126 ptext
int WindowTestPpipe(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                    const void* data, const WindowSearch& search);  // 131 ppipe
int WindowTestPtube(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                    const void* data, const WindowSearch& search);  // 132 ptube
int WindowTestPclip(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                    const void* data, const WindowSearch& search);  // 138 pclip
int WindowTestScircle(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                      const void* data, const WindowSearch& search);  // 140 scircle
int WindowTestSarc(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                   const void* data, const WindowSearch& search);  // 141 sarc
int WindowTestSrectangle(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                         const void* data, const WindowSearch& search);  // 142 srectangle
int WindowTestSfan(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                   const void* data, const WindowSearch& search);  // 143 sfan
int WindowTestSpolygon(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                       const void* data, const WindowSearch& search);  // 144 spolygon
int WindowTestSline2(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                     const void* data, const WindowSearch& search);  // 145 sline2
int WindowTestScircle2(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                       const void* data, const WindowSearch& search);  // 146 scircle2
int WindowTestSarc2(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                    const void* data, const WindowSearch& search);  // 147 sarc2
int WindowTestSrectangle2(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel,
                          const Matrix4d& modelToSheet, const void* data,
                          const WindowSearch& search);  // 148 srectangle2 and 157 srectangle8
int WindowTestSfan2(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                    const void* data, const WindowSearch& search);  // 149 sfan2
int WindowTestSpolygon2(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                        const void* data, const WindowSearch& search);  // 150 spolygon2
int WindowTestSball(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                    const void* data, const WindowSearch& search);  // 151 sball
int WindowTestSmesh(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                    const void* data, const WindowSearch& search);  // 152 smesh
int WindowTestSrectcircle(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel,
                          const Matrix4d& modelToSheet, const void* data,
                          const WindowSearch& search);  // 153 srectcircle
int WindowTestSpolyline(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                        const void* data, const WindowSearch& search);  // 154 spolyline
int WindowTestPellipse(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                       const void* data, const WindowSearch& search);  // 160 pellipse
int WindowTestPelliparc(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                        const void* data, const WindowSearch& search);  // 161 pelliparc
int WindowTestSellipse(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                       const void* data, const WindowSearch& search);  // 162 sellipse
int WindowTestSelliparc(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                        const void* data, const WindowSearch& search);  // 163 selliparc
