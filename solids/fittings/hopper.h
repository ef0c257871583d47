#pragma once
// Two-port duct fittings that sit on one straight line between two ducts:
// the hopper (duct kind 3, a transition between two sections of different
// size, rectangular or round), the t1.6 short duct (kind 5) and the canvas
// joint (kind 6). One builder makes all three: flanges, straight collars
// and the sloped body in one class-76 entity, optional level marks on a
// rectangular hopper, a port line at each end and, for the short duct and
// the canvas, hatching and a part-head size label.
//
// When the work record asks for it (hopper_param::kSlopeRule is 1.0) the
// hopper is first lengthened in 10 mm steps until the slope of its steepest
// side stays within 15 or 30 degrees, and the new length goes back into
// hopper_param::kLength.
//
// Local frames of the slope pass: the fitting axis D is local z, the width
// direction local x. UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct FittingWorkRecord;
struct SRectangle2;
struct LevelChangeMeasurement;

// The work record's parameters (`param`) of duct kinds 3, 5 and 6.
namespace hopper_param {
inline constexpr int kLength = 0;      // signed length, mm: the sign gives the side the body lies on
inline constexpr int kSlopeRule = 1;   // 1.0: lengthen until the slope is within its limit
inline constexpr int kSlope = 7;       // written: slope of the steepest side, degrees
inline constexpr int kCentred = 8;     // not 0: the body is centred on the port points
inline constexpr int kLevelMark = 10;  // truncated to an integer, not 0: level marks
// Straight lengths at the start end and at the finish end, from the port
// point, flange included.
inline constexpr int kStartStraight = 11;
inline constexpr int kFinishStraight = 12;
}  // namespace hopper_param

// Statuses of BuildHopperShortDuctCanvas.
inline constexpr int32_t kHopperNoRoute = 255241;       // neither route A nor route B
inline constexpr int32_t kHopperTooShort = 255242;      // 2 x flange width > |length|
inline constexpr int32_t kHopperPipePart = 0x45524001;  // part code of a pipe class

// The builder of duct kinds 3, 5 and 6 (FittingBuilder form). Reads
// ductType, the hopper_param parameters and routes[0] / routes[2]; writes
// kLength and kSlope, mainEntityId and portEntityIds[0] of routes[0] and
// routes[2] (also of an empty slot). On success *outChain holds, from its
// head: the label (kinds 5 and 6), the finish port line, the start port
// line, the duct entity and its level marks. On failure nothing is left
// and *outChain is null; kLength and kSlope may already have been
// rewritten.
int32_t BuildHopperShortDuctCanvas(Index* fitting, FittingWorkRecord* work, Index** outChain);

// The four corners of each end section in the local frame: the start
// section at z(start) + flanges[0] + startExtension, the finish section at
// z(finish) - flanges[1] - finishExtension; corners (+w/2, -h/2),
// (+w/2, +h/2), (-w/2, +h/2), (-w/2, -h/2) around the end point.
void HopperEndCorners(const Point3d& start, const Point3d& finish, double startExtension, double finishExtension,
                      const double widths[2], const double heights[2], const double flanges[2], Point3d startCorners[4],
                      Point3d finishCorners[4]);

// The slope (degrees) of corner pair `corner` seen in the two side views in
// which local z becomes the view's y axis (view 1: Rx(pi/2), view 2:
// Rx(pi/2) then Ry(pi/2)): the larger one, with the two corners in that
// view (view 2 on a tie) in *a (start) and *b (finish).
double HopperSlopeView(int corner, const Point3d startCorners[4], const Point3d finishCorners[4], Point3d* a,
                       Point3d* b);

// Lengthens the fitting seen in a slope view (a start corner, b finish
// corner) until its slope is within the limit: 30 degrees with the larger
// section at the start and 15 otherwise, the other way round when
// listFlag is 1 (the service number is listed in "ukaeri.tb"). The span,
// straight parts included, is first rounded up to whole 10 mm. Rewrites
// hopper_param::kLength (sign kept) and hopper_param::kSlope.
void AdjustHopperLength(double slope, const double widths[2], const double heights[2], const double flanges[2],
                        const Point3d& a, const Point3d& b, int listFlag, FittingWorkRecord* work);

// Marks the start face (face 0) and / or the finish face (face 1) of the
// last subrecord of `kind` (146, 148 or 153) as joint faces: flags byte 125
// and bit 30 of the face's hatch mode word. 0 without doing anything for
// another kind; else the store status of the data look-up.
int MarkJointFaces(bool markStart, bool markFinish, int32_t kind, Index* entity);

// The top-flat or bottom-flat text of the body box (the last srectangle2)
// of the duct, not numbered; null for a kind other than 148, no box, a
// level code without a mark or any failure.
Index* PlaceLevelFlatMark(int32_t kind, Index* entity);

// The rise/drop mark of a rectangular hopper (step symbol lines and the
// "UP"/"DN" value text, not numbered), measured by MeasureLevelChange with
// the difference rounded to two decimals; null when the measurement fails,
// the rounded difference is below 0.01 or anything cannot be made. Return
// flag 1 reverses the word and mirrors the symbol.
Index* PlaceLevelChangeMark(int returnFlag, Index* entity);

// Measures a duct with rectangular flanges: its first two srectangle
// plates, and for each the body face reached from the plate by walking
// through the flange collar (the record is cleared first). 0; the store
// status of a missing plate; 211281 (kStSDuctNoBodyAtPlate) when nothing
// ends at a plate's centre.
int MeasureLevelChange(Index* entity, LevelChangeMeasurement* out);

// Centre (midpoint of the two face centres) and plan angle (degrees in
// [0, 360): face 0's axis V) of a box. Always 0.
int BoxCentreAndAngle(const SRectangle2& record, double* angleDeg, Point3d* centre);
