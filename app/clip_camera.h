#pragma once
// The camera of a clip window, apart from any window: the standard view
// directions, the turn and tilt of a view by its view angles, the move of
// the target, the zoom, the rebuild of a view record's matrices and clip
// boxes, and the move of one face of a clip box.
//
// A view record's camera is its placement [1] (target, extents, rotation
// angles about X, Y and Z in degrees, scale, the direction's code in
// modelNumber); placement [0] keeps the values an operation set last. The
// view matrix (modelToSheet) takes drawing points, as row vectors, to view
// coordinates: the second matrix of MakeViewTransform(centre of the
// extents, target, scale, angles, z mirrored), whose first (sheetToModel)
// takes the centre to the target.
#include <cstdint>

#include "document/view_list.h"
#include "geometry/vector.h"

// A standard direction: its rotation angles, its code and which mode
// numbers the view shows (mask bytes with the value 3 bits clear).
struct StandardViewPreset {
  Point3d angles{0, 0, 0};
  int32_t viewCode = 11;
  uint8_t modelMask[kViewModelMaskSize] = {};
};
// Kinds 1 front, 2 right, 3 left, 4 back, 5-8 the oblique ones, 9
// arbitrary; any other kind is the plan view (code 11).
StandardViewPreset GetStandardViewPreset(int kind);

// Rotation angles about the axes (the sheet-to-model matrix turns by X,
// then Y, then Z; the view matrix by Z, then Y, then X, so that the side
// views stand upright) and view angles: the horizontal angle turns the drawing about its
// vertical axis, the vertical angle is the eye's height above the horizon
// (90 looks straight down: the plan; 0 a front view; -90 from below), the
// twist turns the picture on the screen. Degrees both ways; the two
// conversions are each other's inverse.
struct ViewAngles {
  double horizontal = 0, vertical = 90, twist = 0;
};
ViewAngles AxisToView(const Point3d& angles);
Point3d ViewToAxis(const ViewAngles& view);

// `value` rounded to `decimals` decimals, halves away from zero.
double RoundOff(double value, int decimals);

// The turn (directions 1 and any other but 2, 3) or tilt (2 up, 3 down) of
// the rotation angles by `angle` degrees: the vertical angle stays within
// -90 ... 90, the view angles are rounded to 2 decimals and the rotation
// angles to 8.
Point3d TurnViewAngles(const Point3d& angles, int direction, double angle);

// A standard direction applied to the record's camera: the preset's angles,
// code and mode-number mask; when the record has a clip box and the
// drawing (the current store) shows something inside it, the target
// becomes the middle of what shows and the scale makes it fit the extents;
// then the scale is taken 0.9 times, the camera rebuilt and the kept
// values set. True when something showed: `zoom` is then its rectangle in
// view coordinates, 5 % larger on every side, for the canvas to zoom to.
struct ClipZoomRect {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
bool ApplyStandardView(ViewRecord* record, int kind, ClipZoomRect* zoom);

// The camera rebuilt from the record's placement [1]: the view matrix and
// its inverse, then every clip box (RefreshClipBoxes). False (nothing
// changed) for a scale of 0.
bool RebuildClipCamera(ViewRecord* record);
// Every clip box's directions turned into view coordinates and normalised,
// its frame matrices from them, and its bounds: its corners through the
// view matrix and the frame.
void RefreshClipBoxes(ViewRecord* record);

// The target moved by `distance` along a screen direction (1 left, 2 up, 3
// down, any other right), turned into drawing coordinates by the inverse
// view matrix; the kept target follows. The camera is rebuilt.
void MoveClipTarget(ViewRecord* record, int direction, double distance);

// The move of one face of the clip boxes: the axis by the low four bits of
// `flags` (1 the box's second direction, 2 the normal of its two directions,
// any other its first), `distance` along it; 0x10 moves the second corner
// (else the first), 0x100 inwards (else outwards). Every box takes the
// first box's new corners and its bounds are recomputed. False when the
// record has no clip box.
bool MoveClipBoxFace(ViewRecord* record, int flags, double distance);
