#pragma once
// Guide vanes of a rectangular bend: a row of quarter-turn blades standing
// along the bend's diagonal, from the mitre point of the inner side towards
// that of the outer side, at a pitch of one tenth of the larger end width.
// The blades are one duct entity (one `sline2` per blade) linked behind the
// elbow entity in its chain; a part-head label stating the vane size
// follows them. Nothing here changes the elbow's own solids.
//
// Arguments come as the bend body's own values: its two end points, end
// widths and heights, the cross axes pointing to the inner side of the bend
// and the axes along the path (index 0 the first end, 1 the second).
// UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;

// BuildGuideVanes: the two ends do not lie in one bend plane.
inline constexpr int32_t kVanesBendNotPlanar = 1;

// Builds the vanes of the elbow entity's bend. `ri` and `ro` are the
// body's inner and outer edge radii; `ri2` and `ro2` the same when their
// override parameter is positive, else 0. The duct type's sub type decides
// how the mitre points follow the body's sides. 0 also when no blade fits
// (no entity then); kVanesBendNotPlanar, or the status of a mitre point
// whose corner edges are parallel (no vanes, and the caller adds no
// label).
int32_t BuildGuideVanes(int32_t ductType, double ri, double ro, double ri2, double ro2, const Point3d ends[2],
                        const double widths[2], const double heights[2], const Point3d innerAxes[2],
                        const Point3d directions[2], Index* elbow);

// The vane label "ガイドベーン<width>x<height>" (the larger end width and
// height, rounded to whole numbers) at the source fitting's part point, on
// the elbow's layer, linked behind the elbow's chain. Only a source of the
// branch node class with a `ppoint` gets one; failures are ignored.
void AddVaneLabel(const double widths[2], const double heights[2], const Index* source, Index* elbow);

// The same with widths and heights used as passed (the split elbow rounds
// them itself).
void AddSplitVaneLabel(const double widths[2], const double heights[2], const Index* source, Index* elbow);
