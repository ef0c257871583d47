#pragma once
// Dimensions (figure category 1) as measure entities: the figure is first
// drawn as 2D entities, which are then turned into one main dimension line
// (class 57, variant 60) carrying the measure record with the value text,
// and its extension lines (class 57, variant 61). The category entry is
// OpenVamo2D::ConvertDimensionCategory (convert/dimensions.cpp); these are
// the steps on a chain that need no converter.
//
// The chains are unstored work chains: an entity that leaves one is
// unlinked and freed, never deleted through the store.
#include <cstdint>

#include "store/status.h"

struct Index;
struct MeasureSizeRecord;
class OTEntityProperty;

inline constexpr int32_t kClassMeasure = 57;          // measure
inline constexpr int32_t kClassText = 56;             // text
inline constexpr int32_t kVariantDimensionLine = 60;  // measure.60: the main line
inline constexpr int32_t kVariantExtensionLine = 61;  // measure.61: an extension line

// The value factor of MakeValueDimension that keeps the record's own.
inline constexpr double kKeepValueFactor = -1.0;

// The two 16-bit flags of a dimension figure, the figure text's fields
// `dimensionFlag` and `unitFlag` (0 when absent or not a number 0..65535).
struct DimensionFlags {
  int dimension = 0;
  int unit = 0;
};
DimensionFlags ReadDimensionFlags(const OTEntityProperty& figure);

// Classifies the chain's entities: every entity that is not a text becomes
// an extension line, the last of them in chain order the main line; the
// last text with a `ptext` is the value text. Extension lines have their
// ends swapped, their marks cleared and, where they cross the main line in
// plan, their first end moved onto it with their overshoot (times
// `ratio`) as their measure record; a point becomes a zero-length line.
// With a text, the main line's measure record takes the text's sizes
// (times `ratio`) and its string. *text and *main may be null afterwards.
// `defaults` is the drawing's measure record. 0, or the first failing
// store status (the chain then holds what was done so far).
DbStatus BuildDimensionEntities(Index* chain, const MeasureSizeRecord& defaults, double ratio, Index** text,
                                Index** main);

// The value form: the main line shows the measured value (`factor` its
// value factor, kKeepValueFactor the record's own); the value text goes,
// so do the other texts but the chain's last entity, and only the last two
// extension lines stay. A chain without a main line is left as it is.
DbStatus MakeValueDimension(Index** chain, const MeasureSizeRecord& defaults, double ratio, double factor);

// The text form: the value text's `ptext` moves onto the main line (shown
// flat), and the text entity goes.
DbStatus MakeTextDimension(Index** chain, const MeasureSizeRecord& defaults, double ratio);

// With exactly two extension lines whose first ends lie at least 0.1 apart,
// the main line is redrawn between those two ends.
void FitMainDimensionLine(Index* chain);

// Two chained dimensions share an extension line: the current chain's copy
// of one that the previous chain holds (both ends within 0.1) goes. True
// when one went.
bool RemoveSharedExtensionLine(Index* previous, Index** current);
