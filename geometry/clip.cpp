/*
 * Tests and clips points, segments, lines and polygons against axis-parallel boxes, and finds
 * where lines cross polygon outlines. Segment clipping rests on outcodes: ends that share a bit
 * are rejected at once, otherwise each end is moved to the faces its bits name, and fresh outcodes
 * decide whether the result counts. Polygon clipping runs the segment clipper edge by edge, one
 * axis per stage, passing points between the caller's array and a work buffer. No state outlives a
 * call. Some tests allow a tolerance at the border while the quick-reject tests compare exactly,
 * so the two kinds can disagree close to an edge.
 */
#include "geometry/clip.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "geometry/plane2d.h"
#include "geometry/space3d.h"
#include "platform/failure.h"

namespace {

// Slack on each side of a box. A clipped end lands on the face itself, so the outcode check made
// after clipping needs this slack to absorb rounding.
constexpr double kClipTol = kLengthTolerance;

double ClipCoord(const Point3d& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// The two outcode bits of one axis: below is tested first, so at most one is
// set.
int AxisOutcode(double v, double lo, double hi, int axis) {
  // Each axis owns two neighbouring bits: for y (axis 1) below is 1 << 2 = 4 and above is 2 << 2 =
  // 8. ClipEndOnAxis decodes with the same shifts, so the two must change together.
  if (v < lo - kClipTol) return 1 << (2 * axis);
  if (v > hi + kClipTol) return 2 << (2 * axis);
  return 0;
}

// Outcode of p on the axes of the mask.
int OutcodeAxes(const Point3d& p, const Point3d& min, const Point3d& max, int axes) {
  int code = 0;
  for (int axis = 0; axis < 3; ++axis) {
    if (axes & (1 << axis)) code |= AxisOutcode(ClipCoord(p, axis), ClipCoord(min, axis), ClipCoord(max, axis), axis);
  }
  return code;
}

bool ClipCoincide2D(const Point3d& a, const Point3d& b) { return PointsDiffer2D(a, b) == 0; }

bool InRangeWidened(double v, double lo, double hi) { return v >= lo - kClipTol && v <= hi + kClipTol; }

// Moves one end of the current segment *a *b (the start, or the end when
// `end` is set) to where the segment crosses the face that the end's outcode
// bits of this axis name; returns whether the crossing was found.
bool ClipEndOnAxis(int code, int axis, const Point3d& min, const Point3d& max, Point3d* a, Point3d* b, bool end) {
  // The code is the one taken before any clipping and is not refreshed between axes. An end
  // outside on both x and y is therefore tried against both faces, the second time on the segment
  // as already shortened.
  const int below = 1 << (2 * axis), above = 2 << (2 * axis);
  double value;
  if (code & below) {
    value = ClipCoord(min, axis);
  } else if (code & above) {
    value = ClipCoord(max, axis);
  } else {
    return false;
  }
  // The result goes straight over one of the two points passed in, so IntersectSegmentAxisPlane
  // has to tolerate its output being one of its inputs.
  return IntersectSegmentAxisPlane(*a, *b, axis, value, end ? b : a) == 0;
}

}  // namespace

// ---- Boxes and outcodes -----------------------------------------------------

int PointBoxOutcode(const Point3d& p, const Point3d& a, const Point3d& b) {
  Point3d min, max;
  BoundingBoxOfTwoPoints(a, b, &min, &max);
  return OutcodeAxes(p, min, max, kClipAxisX | kClipAxisY | kClipAxisZ);
}

int PointInBoxAxes(const Point3d& p, const Point3d& min, const Point3d& max, int axes) {
  for (int axis = 0; axis < 3; ++axis) {
    if (!(axes & (1 << axis))) continue;
    if (!InRangeWidened(ClipCoord(p, axis), ClipCoord(min, axis), ClipCoord(max, axis))) return -1;
  }
  return 0;
}

int PointInMinMax2D(const Point3d& min, const Point3d& max, const Point3d& p) {
  return (p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y) ? 0 : -1;
}

// Makes one pass per selected axis. A set with points on both sides is not rejected, since an edge
// between them may cross the box: x values -5 and 15 against 0..10 give 1, while -5 and -1 give
// -1.
int PointsAllOutsideBox(const Point3d* points, int count, const Point3d& min, const Point3d& max, int axes) {
  if (points == nullptr || count < 1) return 0;
  bool any_outside = false;
  for (int axis = 0; axis < 3; ++axis) {
    if (!(axes & (1 << axis))) continue;
    const double lo = ClipCoord(min, axis) - kClipTol, hi = ClipCoord(max, axis) + kClipTol;
    bool all_below = true, all_above = true;
    for (int i = 0; i < count; ++i) {
      const double v = ClipCoord(points[i], axis);
      const bool below = v<lo, above = v> hi;
      if (!below) all_below = false;
      if (!above) all_above = false;
      if (below || above) any_outside = true;
    }
    // Returning here lets a rejection on a later axis win over an any_outside noted on an earlier
    // one.
    if (all_below || all_above) return -1;
  }
  return any_outside ? 1 : 0;
}

// A result of 0 only means that no single side rejects the segment. Against the box 0..10, the
// segment from (-5, 4) to (4, -5) passes outside the lower left corner and still gives 0.
int SegmentOutsideRect2D(const Point3d& min, const Point3d& max, const Point3d& p, const Point3d& q) {
  if (p.x < min.x && q.x < min.x) return -1;
  if (p.y < min.y && q.y < min.y) return -1;
  if (p.x > max.x && q.x > max.x) return -1;
  if (p.y > max.y && q.y > max.y) return -1;
  return 0;
}

int CircleBoundsOverlapRect2D(const Point3d& min, const Point3d& max, const Point3d& centre, double r) {
  // The absolute value makes a negative radius count like a positive one. Squares that only touch
  // the rectangle count as overlapping, because the compares below are strict.
  const double h = std::fabs(r);
  if (centre.x + h < min.x || centre.x - h > max.x) return -1;
  if (centre.y + h < min.y || centre.y - h > max.y) return -1;
  return 0;
}

int BoxesOverlapWithMargin2D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, double m1,
                             double m2) {
  // Half extents taken without sign: corners given the other way round must
  // widen the box, not shrink it.
  const double hx = std::fabs(a1.x - a0.x) / 2.0, hy = std::fabs(a1.y - a0.y) / 2.0;
  // The smaller margin applies. With a0a1 spanning x 0..4, b0b1 spanning x 10..12 and margins 1
  // and 3, the second box is widened by 2 + 1 to 7..15; the first box's centre at x = 2 lies
  // outside, so the result is -1.
  const double m = m1 < m2 ? m1 : m2;
  const Point3d centre = {(a0.x + a1.x) / 2.0, (a0.y + a1.y) / 2.0, 0.0};
  Point3d min, max;
  BoundingBoxOfTwoPoints(b0, b1, &min, &max);
  min.x -= hx + m;
  min.y -= hy + m;
  max.x += hx + m;
  max.y += hy + m;
  return PointInMinMax2D(min, max, centre);
}

// ---- Clipping -------------------------------------------------------------

int ClipSegmentToBox3D(const Point3d& a, const Point3d& b, const Point3d& c1, const Point3d& c2, Point3d* a_out,
                       Point3d* b_out) {
  // Working on copies and writing the outputs last lets a_out and b_out point at the input ends.
  Point3d ca = a, cb = b;
  Point3d min, max;
  BoundingBoxOfTwoPoints(c1, c2, &min, &max);
  // A box flat in z limits only x and y.
  const int axes =
      std::fabs(max.z - min.z) <= kClipTol ? (kClipAxisX | kClipAxisY) : (kClipAxisX | kClipAxisY | kClipAxisZ);
  const int oa = OutcodeAxes(ca, min, max, axes), ob = OutcodeAxes(cb, min, max, axes);
  int result;
  if (oa == 0 && ob == 0) {
    result = 0;
  } else if (oa & ob) {
    // A shared bit puts both ends beyond the same face, so no part of the segment can reach the
    // box.
    result = -1;
  } else {
    bool moved = false;
    for (int axis = 0; axis < 3; ++axis) moved |= ClipEndOnAxis(oa, axis, min, max, &ca, &cb, false);
    for (int axis = 0; axis < 3; ++axis) moved |= ClipEndOnAxis(ob, axis, min, max, &ca, &cb, true);
    // Without a shared bit the segment can still miss the box. For (-5, 4) to (4, -5) against
    // 0..10 the start moves to x = 0 at (0, -1), which is still below min y, so the result is -1.
    // The outputs then hold the partly moved ends.
    if (!moved || OutcodeAxes(ca, min, max, axes) != 0 || OutcodeAxes(cb, min, max, axes) != 0) {
      result = -1;
    } else {
      result = 1;
    }
  }
  *a_out = ca;
  *b_out = cb;
  return result;
}

int ClipSegmentToBoxAxes(const Point3d& a, const Point3d& b, const Point3d& min, const Point3d& max, int axes,
                         Point3d* a_out, Point3d* b_out) {
  Point3d ca = a, cb = b;
  const int oa = OutcodeAxes(ca, min, max, axes), ob = OutcodeAxes(cb, min, max, axes);
  int result = 0;
  if (oa != 0 || ob != 0) {
    if (oa & ob) {
      result = -1;
    } else {
      for (int axis = 0; axis < 3; ++axis) ClipEndOnAxis(oa, axis, min, max, &ca, &cb, false);
      for (int axis = 0; axis < 3; ++axis) ClipEndOnAxis(ob, axis, min, max, &ca, &cb, true);
      if (OutcodeAxes(ca, min, max, axes) != 0 || OutcodeAxes(cb, min, max, axes) != 0) {
        result = -1;
      } else {
        // The bits come from the original outcodes: x from -5 to 15 against 0..10 gives 3, both
        // ends moved. ClipPolygonStage relies on bit 2 to know that the end is a new point.
        result = (oa != 0 ? 1 : 0) | (ob != 0 ? 2 : 0);
      }
    }
  }
  *a_out = ca;
  *b_out = cb;
  return result;
}

namespace {

// One stage of the polygon clip: the closed polygon `in` against the box on
// one axis, walking the edges from the closing edge on. At most two points
// per edge go to out.
int ClipPolygonStage(const Point3d* in, int count, const Point3d& min, const Point3d& max, int axis_bit, Point3d* out) {
  if (count < 1) return 0;
  int n = 0;
  Point3d prev = in[count - 1];
  for (int i = 0; i < count; ++i) {
    const Point3d cur = in[i];
    Point3d a, b;
    const int r = ClipSegmentToBoxAxes(prev, cur, min, max, axis_bit, &a, &b);
    if (r != -1) {
      // The start of each surviving edge is written, but its end only when it was moved; an
      // unmoved end is written as the start of the next edge. Going from x = 5 to 15 against max
      // 10 writes 5 and 10, and the edge coming back from 15 writes 10 as its start.
      out[n++] = a;
      if (r & 2) out[n++] = b;
    }
    prev = cur;
  }
  return n;
}

}  // namespace

// Clipping one axis at a time is what produces the box's corners: the edge that an x stage leaves
// along a face is cut again by the y stage. With one or three stages the first writes to out while
// still reading points, so the two arrays must not overlap.
int ClipPolygonToBoxAxes(const Point3d* points, int count, const Point3d& min, const Point3d& max, int axes,
                         Point3d* out) {
  int stages[3];
  int nstages = 0;
  for (int axis = 0; axis < 3; ++axis) {
    if (axes & (1 << axis)) stages[nstages++] = 1 << axis;
  }
  // Checked before the pointers and the count, so an empty mask gives -1 even for an empty
  // polygon.
  if (nstages == 0) return -1;
  if (points == nullptr || out == nullptr || count < 1) return 0;

  // The work buffer takes the output of the middle stage: with two stages the
  // first (at most 2 * count points), with three the second (at most
  // 4 * count). The stack array covers both for polygons up to the stack
  // limit.
  Point3d stack_work[4 * kClipPolygonStackPoints];
  Point3d* work = stack_work;
  Point3d* heap_work = nullptr;
  if (nstages > 1 && count > kClipPolygonStackPoints) {
    // Sized for the worst case of the stage that fills it: 1000 points need 2000 places with two
    // axes and 4000 with three.
    const std::size_t need = static_cast<std::size_t>(count) * (nstages == 3 ? 4u : 2u);
    heap_work = new (std::nothrow) Point3d[need];
    if (heap_work == nullptr) return -1;
    work = heap_work;
  }

  int n;
  if (nstages == 1) {
    n = ClipPolygonStage(points, count, min, max, stages[0], out);
  } else if (nstages == 2) {
    n = ClipPolygonStage(points, count, min, max, stages[0], work);
    n = ClipPolygonStage(work, n, min, max, stages[1], out);
  } else {
    // out serves as scratch for the first stage, so that a single work buffer is enough and the
    // last stage ends in out again.
    n = ClipPolygonStage(points, count, min, max, stages[0], out);
    n = ClipPolygonStage(out, n, min, max, stages[1], work);
    n = ClipPolygonStage(work, n, min, max, stages[2], out);
  }
  delete[] heap_work;
  return n;
}

int ClipLineToBox2D(const Point3d& p, const Point3d& q, const Point3d& c1, const Point3d& c2, Point3d* first,
                    Point3d* second) {
  *first = {0.0, 0.0, 0.0};
  *second = {0.0, 0.0, 0.0};
  // Both outputs have already been zeroed here while p, q, c1 and c2 are still to be read, so none
  // of these may be the same object as an output.
  Point3d min, max;
  BoundingBoxOfTwoPoints(c1, c2, &min, &max);
  // Left, top, right, bottom.
  const Point3d sides[4][2] = {
      {{min.x, min.y, 0.0}, {min.x, max.y, 0.0}},
      {{min.x, max.y, 0.0}, {max.x, max.y, 0.0}},
      {{max.x, min.y, 0.0}, {max.x, max.y, 0.0}},
      {{min.x, min.y, 0.0}, {max.x, min.y, 0.0}},
  };
  bool have_first = false, have_second = false;
  for (int i = 0; i < 4 && !have_second; ++i) {
    Point3d hit;
    if (IntersectLineLine2D(sides[i][0], sides[i][1], p, q, &hit) != 0) continue;
    // The sides are intersected as endless lines, so hits beyond the box are dropped here.
    if (!InRangeWidened(hit.x, min.x, max.x) || !InRangeWidened(hit.y, min.y, max.y)) continue;
    hit.z = 0.0;
    if (!have_first) {
      *first = hit;
      // A line through a corner hits two sides at the same point, so only a distinct second hit
      // completes the pair. The points come in the order of the sides, not in the direction from p
      // to q.
      have_first = true;
    } else if (PointsDiffer2D(hit, *first)) {
      *second = hit;
      have_second = true;
    }
  }
  return have_second ? 0 : -1;
}

// ---- Lines against outlines ---------------------------------------------------

int SegmentCrossesPolygon2D(const Point3d& p, const Point3d& q, const Point3d* polygon, int count) {
  if (polygon == nullptr || count < 1) return 0;
  for (int i = 0; i < count; ++i) {
    const Point3d& s = polygon[i];
    const Point3d& e = polygon[i + 1 < count ? i + 1 : 0];
    Point3d hit;
    if (SegmentIntersection2D(p, q, s, e, &hit) == 0) return 1;
  }
  return 0;
}

int SegmentPolylineIntersections2D(const Point3d& p, const Point3d& q, const Point3d* polygon, int count, Point3d* out,
                                   int interpolate_z) {
  if (polygon == nullptr || out == nullptr || count < 1) return 0;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const Point3d s = polygon[i];
    const Point3d e = polygon[i + 1 < count ? i + 1 : 0];
    Point3d hit;
    if (SegmentIntersection2D(p, q, s, e, &hit) != 0) continue;
    // A hit on the edge's start is the previous edge's end: counted there.
    if (!PointsDiffer2D(hit, s)) continue;
    hit.z = 0.0;
    if (interpolate_z) {
      const double len = Distance2D(s, e);
      // Linear in plan distance: an edge of length 10 rising from z 2 to 6, hit 2.5 from its
      // start, gives 2 + 0.25 * 4 = 3.
      hit.z = len != 0.0 ? s.z + (Distance2D(s, hit) / len) * (e.z - s.z) : s.z;
    }
    out[n++] = hit;
  }
  return n;
}

int SortPoints2D(const Point3d* points, int count, Point3d* out) {
  if (points == nullptr || out == nullptr || count < 1 || count > kSortPointsCapacity) return -1;
  Point3d work[kSortPointsCapacity];
  for (int i = 0; i < count; ++i) work[i] = points[i];
  if (count == 1) {
    out[0] = work[0];
    return 0;
  }

  // Only neighbours in input order are compared, so a slow drift such as y = 0, 0.0009, 0.0018
  // still counts as level and sorts by x.
  bool by_y = false;
  for (int i = 1; i < count; ++i) {
    if (std::fabs(work[i].y - work[i - 1].y) > kClipTol) {
      by_y = true;
      break;
    }
  }
  auto key = [by_y](const Point3d& p) { return by_y ? p.y : p.x; };

  // Selection: the smallest remaining key goes next (the earliest of equal
  // keys), the rest keep their order.
  int remaining = count;
  int written = 0;
  while (remaining > 0) {
    int best = 0;
    for (int i = 1; i < remaining; ++i) {
      if (key(work[i]) < key(work[best])) best = i;
    }
    out[written++] = work[best];
    for (int i = best; i + 1 < remaining; ++i) work[i] = work[i + 1];
    --remaining;
  }
  return 0;
}

// ---- Rectangles and polygons ------------------------------------------------

int PointInRect2D(const Point3d& pt, const Point3d& p, const Point3d& q) {
  Point3d min, max;
  BoundingBoxOfTwoPoints(p, q, &min, &max);
  if (pt.y < min.y - kClipTol || pt.y > max.y + kClipTol) return -1;
  if (pt.x < min.x - kClipTol || pt.x > max.x + kClipTol) return -1;
  return 0;
}

int RectCornersFromDiagonal(const Point3d& a, const Point3d& b, Point3d* c1, Point3d* c2, Point3d* c3, Point3d* c4) {
  const double x0 = a.x < b.x ? a.x : b.x, x1 = a.x < b.x ? b.x : a.x;
  const double y0 = a.y < b.y ? a.y : b.y, y1 = a.y < b.y ? b.y : a.y;
  *c1 = {x0, y0, 0.0};
  *c2 = {x1, y0, 0.0};
  *c3 = {x1, y1, 0.0};
  *c4 = {x0, y1, 0.0};
  return (x1 - x0 <= kClipTol || y1 - y0 <= kClipTol) ? -1 : 0;
}

int ClassifySegmentInRect2D(const Point3d& p, const Point3d& q, const Point3d& c1, const Point3d& c2) {
  if (ClipCoincide2D(c1, c2)) return VAMO_FAIL(kRectBadInput);
  const bool p_in = PointInRect2D(p, c1, c2) == 0, q_in = PointInRect2D(q, c1, c2) == 0;
  // A rectangle is convex, so two ends inside put the whole segment inside.
  if (p_in && q_in) return 0;
  if (p_in || q_in) return 1;
  Point3d corner[4];
  // The thin-rectangle result is ignored on purpose of the flow: a rectangle with extent on one
  // axis only still has its sides tested.
  RectCornersFromDiagonal(c1, c2, &corner[0], &corner[1], &corner[2], &corner[3]);
  for (int i = 0; i < 4; ++i) {
    Point3d hit;
    // Catches a segment that passes right through with both ends outside, such as (-5, 5) to (15,
    // 5) against 0..10.
    if (SegmentSegmentIntersect2D(p, q, corner[i], corner[(i + 1) % 4], &hit) == 0) return 1;
  }
  return -1;
}

int SegmentPolygonCrossings2D(const Point3d& a, const Point3d& b, const Point3d* vertices, int count, Point3d* out) {
  if (vertices == nullptr || out == nullptr || count < 1) return 0;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    Point3d hit;
    // Hits at a shared vertex are kept twice, unlike in SegmentPolylineIntersections2D: a segment
    // through two opposite corners of a square gives four points, which fills out completely.
    if (SegmentSegmentIntersect2D(vertices[i], vertices[i + 1 < count ? i + 1 : 0], a, b, &hit) == 0) {
      out[n++] = {hit.x, hit.y, 0.0};
    }
  }
  return n;
}
