#pragma once
// Level mark texts of duct fittings.
//
// Two kinds of text tell how a fitting changes level:
//   the flat-side text, "天平" (the fitting keeps its top level) or "地平"
//   (it keeps its bottom level), placed on transitions, reducers and bends;
//   the value text, "UP" or "DN" followed by the level difference, placed
//   beside the crank-shaped mark lines of offsets.
// Every text is a class-56 entity with mode 1, mode number 21 and exactly
// one `ptext` (126), styled from the text set named by the ini key
// "KouteiKigouTextSet" (0 when absent) with the line style
// MakeStyleCode(3, "solid").
//
// Nothing is reported: every failure (no store open, a missing subrecord, a
// failed creation or transform, a selector outside 0 and 1) gives no result
// and frees whatever the routine made. UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct SRectangle8;

// Selectors of the flat-side text.
constexpr int kFlatMarkTop = 0;     // "天平"
constexpr int kFlatMarkBottom = 1;  // "地平"

// Class, mode and mode number of every level mark entity.
constexpr int32_t kLevelMarkClass = 56;
constexpr int32_t kLevelMarkMode = 1;
constexpr int32_t kLevelMarkModeNo = 21;

// The flat-side text at `position` on the layer of `layerSource`, turned by
// `angleDeg` (counter-clockwise in plan); an angle a with 90.1 < a <= 270.1
// is turned by a further 180 degrees so that the text never reads upside
// down. Not in the store; null for a selector other than 0 and 1 or any
// failure. The first form numbers the text (AssignEntityNumbers).
Index* CreateFlatMarkText(int selector, const Point3d& position, double angleDeg, const Index* layerSource);
Index* CreateFlatMarkTextUnnumbered(int selector, const Point3d& position, double angleDeg, const Index* layerSource);

// The value text "UP" (drop flag 0) or "DN" (not 0), a blank unless the
// define symbol "Djyoutaispace" is set to a value other than 0, and the
// value in "%lg", at `position` with the angle stored as given. The result
// is the combined chain: `chain` (may be null) in front of the new text.
// On failure null, and `chain` is left to the caller untouched. The first
// form numbers the whole combined chain.
Index* CreateLevelValueText(Index* chain, int dropFlag, double angleDeg, int32_t layer, double value,
                            const Point3d& position);
Index* CreateLevelValueTextUnnumbered(Index* chain, int dropFlag, double angleDeg, int32_t layer, double value,
                                      const Point3d& position);

// The text of the value mark ("UP 150", "DN12.5", ...) into `text` (at
// least kLevelValueTextSize bytes). 0, or -1 for a null buffer.
constexpr int kLevelValueTextSize = 64;
int FormatLevelValueText(int dropFlag, double value, char* text);

// The flat-side mark of a fitting built in a local frame: the last section
// solid of `kind` (148 `srectangle2` or 157 `srectangle8`) of `sections`,
// brought to world by `localToWorld`, decides top-flat, bottom-flat or no
// mark; the text is made in world and then moved into the local frame by
// `worldToLocal` (the caller later moves its whole chain to world). Null
// for other kinds, no such section, a section whose height does not rise
// at either end, a level code without a mark, and any failure.
Index* PlaceSectionFlatMark(int32_t kind, const Matrix4d& worldToLocal, const Matrix4d& localToWorld,
                            const Index* sections);

// Centre (midpoint of the two end-rectangle centres) and plan angle
// (degrees in [0, 360): the direction of the first end's axis V) of a
// `srectangle8`. Always 0.
int Srectangle8CentreAndAngle(const SRectangle8& record, double* angleDeg, Point3d* centre);

// 0 when the end's height direction rises: with n = UnitCrossProduct(
// secondAxis, firstAxis), centre + (height / 2) n and centre - (height / 2) n
// differ in z by 0.1 or more; -1 otherwise.
int CheckEndHeightVertical(const Point3d& centre, const Point3d& secondAxis, const Point3d& firstAxis, double height);
