#pragma once
// Ball markers of the interference check, the preview of the current hit,
// the narrowing of the list by an area and the camera move to a hit.
//
// Every shown hit of the drawing's interference record gets a ball: an
// ordinary entity of the drawing (class 58, variant 80, mode 1/1, on the
// command's current layer) with, in this order, a colour (94, only when
// the command's colour is above 0), a style 257 (95), a sphere (151 sball)
// at the contact point, the hit number (168) and a label (126 ptext) that
// reads the number with at least three digits ("007", "1234"). Only the
// hits that pass the list filter get one.
//
// UI thread only.
#include <cstddef>
#include <cstdint>

#include "geometry/vector.h"
#include "store/entity_classes.h"

class GetPnts;
class UCmd_T_Kanshou;
struct Index;
struct PText;
struct RenderKeyframeData;

// The variant of the ball marker surface ("surface.80").
inline constexpr int kKanshouBallVariant = kVariantBall;
// The distance from which the camera looks at a hit.
inline constexpr double kKanshouViewDistance = 2000.0;

// A chain of new balls for the shown hits of the record, not yet stored:
// the caller numbers it and adds it to the store (AddKanshouBalls). The
// ball radius comes from the bar's first size text; a radius at or below
// 0.001 (or a text that is no number) is reported with a message and
// replaced by 1. Null when there is no record or it holds no position.
// `complete` (may be null) becomes false when the store refused some ball:
// the chain then lacks it.
Index* BuildKanshouBalls(UCmd_T_Kanshou* command, bool* complete = nullptr);

// One ball entity for a hit, owned by the caller, or null when the store
// refuses it. `surface` is the style value of the sphere's header (the
// setting "Surfaceinsensty"); `colourFlag` non-zero builds the sphere's
// fill word from `colour`.
Index* BuildKanshouBall(UCmd_T_Kanshou* command, int layer, int colour, int surface, double radius, int32_t number,
                        const Point3d& position, int colourFlag);

// The size of a label buffer: "%03d" of any int32 and the terminator.
inline constexpr size_t kKanshouLabelSize = 16;

// Fills the label record of a ball: every field zero except the text
// ("%03d" of the number, written into `label`, at which text->text then
// points), the first attribute byte 4, the insertion point (the position),
// the mode byte 2 (the direction mode: no fixed direction of its own) and
// the character height and width (the radius).
void FillBallLabel(UCmd_T_Kanshou* command, int32_t number, const Point3d& position, double radius, PText* text,
                   char (&label)[kKanshouLabelSize]);

// Deletes every ball of the drawing (one history step with the command's
// other changes; their group neighbours repaired). Returns 1.
int DeleteKanshouBalls(UCmd_T_Kanshou* command);

// True when some ball (class 58, variant 80) of the drawing carries a hit
// number (168).
bool HasKanshouBalls(const UCmd_T_Kanshou* command);

// Numbers the chain and adds it to the store; frees it when that fails.
// Returns the store status (0 also for a null chain).
[[nodiscard]] int AddKanshouBalls(UCmd_T_Kanshou* command, Index* chain);

// The status of a ball the store refused to build (kKanshouBallsMissing)
// or to add: the drawing lacks markers of some shown hits.
inline constexpr int kKanshouBallsMissing = -1;

// Builds the balls of the record's shown hits and stores them. 0 when every
// shown hit got its ball; kKanshouBallsMissing when some ball could not be
// built (the others are stored); else the store status of the failed add
// (then none is stored).
[[nodiscard]] int StoreKanshouBalls(UCmd_T_Kanshou* command);

// Deletes all balls, builds them again from the record and stores them.
// Returns what StoreKanshouBalls returns.
[[nodiscard]] int RebuildKanshouBalls(UCmd_T_Kanshou* command);

// Deletes all balls when any exist (0), else builds and stores them
// (StoreKanshouBalls).
[[nodiscard]] int ToggleKanshouBalls(UCmd_T_Kanshou* command);

// Adds to the list filter the numbers of the shown hits whose positions,
// in the view of the first picked point, lie in the rectangle of the two
// picked points (plan test, tolerance 0.001); the filter is not emptied
// first. Then refills the result list. 0; -10 when the view transform or
// the record is missing, -11 without a second point (the filter
// unchanged). `action` is the bar's code (7).
int NarrowListByArea(UCmd_T_Kanshou* command, const GetPnts& area, int action);

// The key frame that looks at `target` from kKanshouViewDistance: the
// direction is the one from the current camera's eye to the target
// (`current`, may be null: then +y). False when the eye already stands
// within 0.1 of the target (the camera stays); else true with `out` set.
bool ComputeHitKeyframe(const Point3d& target, const RenderKeyframeData* current, RenderKeyframeData* out);

// Turns the 3D camera to the current hit (moving 1: with a transition, 0:
// at once). Nothing when there is no current hit or no such hit; without a
// 3D window the camera is not read and the key frame is sent to nowhere.
void LookAtCurrentHit(UCmd_T_Kanshou* command, int moving);

// The two halves of the command's BarUpdate.
// The area mark (action code 7 only): the rectangle between the first
// picked point of the area input (before one exists: the snapped point)
// and the snapped point or else the point under the cursor; hidden while
// one corner is missing.
void UpdateKanshouAreaMark(UCmd_T_Kanshou* command);
// The preview of the current hit: rubber copies of its two elements (mode
// 1/1, draw codes 1 and 291) and a mark at its position with the bar's
// mark radius; both hidden (and the copies freed) when the current hit is
// not shown.
void UpdateKanshouPreview(UCmd_T_Kanshou* command);
