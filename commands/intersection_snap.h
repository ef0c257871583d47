#pragma once
// The intersection snap: where two picked primitives cross in plan, the
// crossing nearest the pick.
//
// Each primitive is mapped into the common plan by the model-to-sheet
// matrix of its own view record (found by key in the current drawing; the
// identity without a drawing or record; the entity's mode is not read).
// Lines, circles, arcs, open polylines, ellipses and elliptic arcs take
// part; 21 unordered pairs of kinds, each with one handler whose operands
// come in a fixed order (an ellipse kind before any other, pelliparc before
// pellipse, of pline, pcircle and parc the lower kind first, a polyline
// after everything else): the dispatcher swaps a mirrored pair. Lines are
// unbounded; segments, chords and curves bound their crossings. Among
// equally near crossings the first found wins; crossings have z 0 but for
// the two cases curve_solvers.h names.
//
// UI thread only; no message is shown.
#include <cstdint>

#include "geometry/vector.h"
#include "store/status.h"

struct Index;
struct ViewRecord;

// A pair outside the table, an entity without subrecord, or no crossing of
// a polyline pair, an ellipse with a line and an ellipse with a polyline.
constexpr DbStatus kStSnapIntersectionNone = MakeDbStatus(4900, 1);  // 0xd4900100
// The handlers' own failures (no crossing), by pair.
constexpr DbStatus kStCrossLineLine = MakeDbStatus(754, 1);                // 0xd0754100
constexpr DbStatus kStCrossLineCircle = MakeDbStatus(755, 1);              // 0xd0755100
constexpr DbStatus kStCrossLineArc = -1;                                   // the solver's -1
constexpr DbStatus kStCrossCircleCircle = -1;                              // the solver's -1
constexpr DbStatus kStCrossCircleArc = MakeDbStatus(758, 1);               // 0xd0758100
constexpr DbStatus kStCrossArcArc = MakeDbStatus(759, 1);                  // 0xd0759100
constexpr DbStatus kStCrossEllipseArc = MakeDbStatus(766, 1);              // 0xd0766100
constexpr DbStatus kStCrossEllipseCircle = MakeDbStatus(767, 1);           // 0xd0767100
constexpr DbStatus kStCrossEllipseEllipse = MakeDbStatus(768, 1);          // 0xd0768100
constexpr DbStatus kStCrossEllipticArcArc = MakeDbStatus(771, 1);          // 0xd0771100
constexpr DbStatus kStCrossEllipticArcCircle = MakeDbStatus(772, 1);       // 0xd0772100
constexpr DbStatus kStCrossEllipticArcEllipse = MakeDbStatus(774, 1);      // 0xd0774100
constexpr DbStatus kStCrossEllipticArcEllipticArc = MakeDbStatus(775, 1);  // 0xd0775100

// The view record of the key in the current drawing (FindScreenById, for
// every key, 0 included); null without a current drawing.
const ViewRecord* FindScreenInCurrentDrawing(uint64_t screenKey);

// The crossing of the first primitives of a and b nearest the pick: 0 with
// *out, else a status (*out is then (0, 0, 0)).
DbStatus SnapIntersection(Index* a, uint64_t screenKeyA, Index* b, uint64_t screenKeyB, const Point3d& pick,
                          Point3d* out);
// The same with the two entity-to-screen matrices given.
DbStatus SnapIntersectionMapped(Index* a, const Matrix4d& matrixA, Index* b, const Matrix4d& matrixB,
                                const Point3d& pick, Point3d* out);

// One pair handler: the primitive blocks of figure A (the kind named first)
// and B with their matrices; 0 with the kept crossing in *out and its plan
// distance to the pick in *distance, else the handler's failure status.
using CrossPointHandler = DbStatus (*)(const Matrix4d& matrixA, const void* a, const Matrix4d& matrixB, const void* b,
                                       const Point3d& pick, Point3d* out, double* distance);
// The handler of an ordered pair of kinds, null for a pair without one (the
// polyline pairs the dispatcher computes itself, and every pair outside the
// table or out of order).
CrossPointHandler FindCrossPointHandler(int kindA, int kindB);
