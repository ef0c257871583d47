#pragma once
// View max: refitting a view frame to the model it shows.
//
// After a 2D drawing was converted into 3D entities, every view frame of
// the drawing is refitted so that the visible model entities fill its frame
// rectangle (Database::FitViewToDrawing, which may then round the scale to
// a standard one). The fit rewrites the view frame entity itself, a working
// copy the caller commits when the fit answers 0 and frees otherwise: the
// placements, both matrices, the caption text and the four frame lines.
//
// A view frame (class 5) carries, as subrecords: `name`; two `mat4` (sheet
// to model S, then model to sheet M); two `modelno`, two `loc` (targets),
// four `dloc` (the frame rectangles of the two placements, min and max),
// six `angle` (X, Y, Z rotations in degrees of each placement), two `real`
// (scales), three `depth` (near, far, middle); its caption `ptext`, four
// frame `pline`s and the masks `entitymask`, `layermask`, `modelmask`
// (bit value 2 of a byte: left out of the fit). The second placement is
// the one in effect; missing values take defaults (see RefitViewFrame),
// and every value is written back whole.
//
// UI thread only: the extents walk the current store.
#include <cstdint>

struct ClipFrameRecord;
struct Index;
struct Matrix4d;
struct MeasureSizeRecord;
struct Point3d;
struct PText;
struct ViewClipBox;
struct ViewRecord;

// Modes of RefitViewFrame.
constexpr int kRefitToExtents = 1;  // fit to the extents of the visible entities
constexpr int kRefitSetScale = -1;  // set the given scale, keep the target

// Results of RefitViewFrame besides 0; the entity is left as it was read.
constexpr int kRefitBadMatrix = -1;       // a `mat4` could not be read
constexpr int kRefitBadModelNumber = -2;  // more than two `modelno`
constexpr int kRefitBadPlacement = -4;    // `dloc` not 0, 2 or 4, or more than two `loc`
constexpr int kRefitBadAngles = -5;       // `angle` not 0, 3 or 6
constexpr int kRefitBadScale = -6;        // more than two `real`
constexpr int kRefitBadDepth = -7;        // more than three `depth`

// The settings key (Ini, integer, default 0) that rounds a fitted scale to
// a standard one when it is not 0.
inline constexpr char kViewMaxScaleKey[] = "ViewMaxScaleRefm";

// Refits the view frame entity. Mode kRefitToExtents (scale ignored): the
// second placement's scale fills its frame rectangle with the extents of
// GetViewFrameExtents (the tighter of width and height decides) and its
// target becomes the model point under their middle; a view that shows
// nothing, or whose rectangle is not wider and higher than 0.001, gets the
// scale 1.0 (keeping its target when it shows nothing). Mode kRefitSetScale:
// the given scale, the target kept. Then the frame's depth goes into the
// rectangle's z, the matrices are rebuilt about the rectangle's centre
// (z mirrored), and everything is written back with the caption
// "[model] name scale=S/1" (or "scale=1/S") at the rectangle's lower left
// and the four frame lines round it (colour 293 both). Missing values:
// model numbers 1, rectangle (0, 0)-(1, 1), target the origin, angles 0,
// scales 1.0 (also for a scale not above 0), depths 0; a single first
// value stands for the second too. 0 done, a kRefit* code, or the store's
// status when a write failed (the entity is then half written: free it).
int RefitViewFrame(Index* viewFrame, int mode, double scale);

// The sheet box (points mapped by modelToSheet) of what the view frame
// shows: the live model entities of the current store not hidden by the
// display masks with bit value 2, of class 1..99, layer 1..1549, mode
// number not 0, not left out by the frame's own masks, and no clip frame
// but those named as the view (`viewName`; null: none). Primitives not
// drawn (bit 0 of their flag byte) and lines longer than 10000000 are
// passed over; a text counts with the corners of its frame (see
// SetViewFitTextFrame). Answers the number of primitives counted; min and
// max are written only when it is above 0.
int GetViewFrameExtents(Index* viewFrame, const char* viewName, const Matrix4d& modelToSheet, Point3d* min,
                        Point3d* max);

// The frame of a text as the canvas lays it out: the four corners through
// the matrix, with the dimension settings of the text's entity (null:
// none). 1 with the corners, 0 when the text has no frame. The program's
// start-up fills the slot with the canvas's ComputeTextFrame (which has this
// form); while it is empty (as after the document layer's reset), texts
// take no part in the view extents.
using ViewFitTextFrame = int (*)(const PText& text, const MeasureSizeRecord* style, const Matrix4d* matrix,
                                 Point3d corners[4]);
void SetViewFitTextFrame(ViewFitTextFrame frame);
ViewFitTextFrame GetViewFitTextFrame();

// What a 2D view shows of the model through its first clip frame (the
// head of its chain: the corners and the axis and reference as stored),
// with its three masks: GetVisibleExtentsInView (entitygeom/view_extents.h).
// 1 with the eight corners; 0 (corners untouched) for a null view, a view
// without a clip frame or one that shows nothing there.
int GetVisibleExtentsOfView(const ViewRecord* view, Point3d corners[8]);
// A clip frame record as the quadrilateral test (QuadVisibleInRect) reads it.
void GetViewClipBox(const ClipFrameRecord& frame, ViewClipBox* out);
