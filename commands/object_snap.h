#pragma once
// Object snaps: one exact point of a picked primitive.
//
// Each function takes an entity record whose n-th subrecord is the
// primitive (a primitive unit's one-primitive entity, n = 1), the pick in
// screen (drawing) coordinates and writes the point of its snap kind:
//   SnapNearestPoint  the point of the figure nearest the pick; the line
//                     and curve kinds choose between their two candidates
//                     by the reference point (callers pass the pick again)
//   SnapEndPoint      the nearest characteristic end: line and arc ends,
//                     text-frame corners, the ends of a circle's outline in
//                     plan, ellipse axis ends; a point figure's point
//   SnapCenterPoint   the centre of a circle, arc, ellipse or text frame,
//                     the middle of a line, half the length of a polyline
//   SnapMidPoint      the middle of a figure or of one of its edges
// for the kinds ppoint, pline, pcircle, parc, ptext, spolyline, pellipse
// and pelliparc. Distances are plan distances (x and y); points keep their
// full 3D position. Among equally near candidates the first listed wins.
//
// Placement: the primitive is mapped into screen coordinates by the
// identity, unless the entity is a model entity (mode 1) and the current
// drawing has a view record on its current screen whose rectangle holds the
// pick: then by that record's model-to-sheet matrix. The entity's own
// `measuresize` subrecord (or none) becomes the text frame's dimension
// style (entitygeom's CurrentMeasureSize) before a handler runs.
//
// Results are store statuses: 0 with the point written, else one of the
// codes below or GetNthSubrecord's; no message is shown. UI thread only.
#include "geometry/vector.h"
#include "store/status.h"

struct Index;

// A kind without a handler.
constexpr DbStatus kStSnapNearestNoKind = MakeDbStatus(1221, 1);  // 0xd1221100
constexpr DbStatus kStSnapEndNoKind = MakeDbStatus(1222, 1);      // 0xd1222100
constexpr DbStatus kStSnapCentreNoKind = MakeDbStatus(1223, 1);   // 0xd1223100
constexpr DbStatus kStSnapMiddleNoKind = MakeDbStatus(4802, 1);   // 0xd4802100
// A text whose frame cannot be computed (no extent, or no text layout).
constexpr DbStatus kStSnapNearestTextFrame = MakeDbStatus(750, 1);  // 0xd0750100
constexpr DbStatus kStSnapEndTextFrame = MakeDbStatus(741, 1);      // 0xd0741100
constexpr DbStatus kStSnapCentreTextFrame = MakeDbStatus(742, 1);   // 0xd0742100
constexpr DbStatus kStSnapMiddleTextFrame = MakeDbStatus(4807, 1);  // 0xd4807100
// An elliptic arc the kernel cannot tessellate.
constexpr DbStatus kStSnapEndEllipticArc = MakeDbStatus(4128, 1);  // 0xd4128100
// Its mid-angle point: the result is then (pick x, pick y, 0).
constexpr DbStatus kStSnapMiddleEllipticArc = MakeDbStatus(4828, 1);  // 0xd4828100
// A polyline without a vertex (end, centre and midpoint) or without a
// segment (nearest point), and a degenerate circle, arc or ellipse for the
// nearest point (radius of 0.001 or less, pick on the centre of a flat
// circle, no tessellation): no point.
constexpr DbStatus kStSnapNearestNoFigure = MakeDbStatus(1221, 2);  // 0xd1221200
constexpr DbStatus kStSnapEndNoFigure = MakeDbStatus(1222, 2);      // 0xd1222200
constexpr DbStatus kStSnapCentreNoFigure = MakeDbStatus(1223, 2);   // 0xd1223200
constexpr DbStatus kStSnapMiddleNoFigure = MakeDbStatus(4802, 2);   // 0xd4802200

DbStatus SnapNearestPoint(Index* entity, int n, const Point3d& pick, const Point3d& reference, Point3d* out);
DbStatus SnapEndPoint(Index* entity, int n, const Point3d& pick, Point3d* out);
DbStatus SnapCenterPoint(Index* entity, int n, const Point3d& pick, Point3d* out);
DbStatus SnapMidPoint(Index* entity, int n, const Point3d& pick, Point3d* out);

// The entity-to-screen matrix of the snaps for an entity picked at `pick`
// (see Placement above).
Matrix4d SnapPlacementMatrix(const Index* entity, const Point3d& pick);
