#pragma once
// Point arithmetic and the clip tests the canvas's figure drawing shares
// (canvas2d/clipped_primitives.cpp, plane_primitives.cpp,
// text_drawing.cpp). Internal to canvas2d.
#include "geometry/point_ops.h"
#include "geometry/vector.h"

class PLCanvas;

namespace canvas_points {

// The geometry's own (one function each, so that a file taking both
// namespaces, as a batched compile may, finds no ambiguity).
using pointops::Add;
using pointops::Scale;
using pointops::Sub;
// a + f b
inline Point3d Along(const Point3d& a, const Point3d& b, double f) {
  return Point3d{a.x + f * b.x, a.y + f * b.y, a.z + f * b.z};
}

}  // namespace canvas_points

namespace canvas_clip {

// The segment through the current clip item's box and then the clip
// window: false when either rejects it; `moved` (may be null) gets bit 0
// when the start was moved and bit 1 when the end was (by either stage).
bool ClipSegment(const PLCanvas& canvas, Point3d* a, Point3d* b, int* moved);

// The trivial tests of a point set: -1 rejected (wholly beyond a face of
// the clip item's box or of the clip window), 0 all inside both, else 1.
// `rotated` (null: not wanted) receives the points in the clip item's
// frame and must hold `count` points; `itemOutside` and `windowOutside`
// (may be null) whether each test found points outside.
int TrivialTest(const PLCanvas& canvas, const Point3d* points, int count, Point3d* rotated, bool* itemOutside,
                bool* windowOutside);

}  // namespace canvas_clip
