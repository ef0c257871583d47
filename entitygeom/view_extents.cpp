/*
 * Works out how much space primitives take and what part of it a view shows. GetRecordExtents
 * turns one record into points, gathers them in a local PointBounds and answers their box.
 * GetVisibleExtentsInView walks the stored entities, drops those hidden by the masks, turns each
 * record's box into the view frame, joins the boxes that overlap the frame, trims the result and
 * turns it back as eight corners. The remaining functions test quads, points, segments and arcs
 * against a clip box, where a null box clips nothing. Apart from the entity store that is
 * searched, no state is kept between calls.
 */
#include "entitygeom/view_extents.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "entitygeom/primitive_extents.h"
#include "geometry/clip.h"
#include "geometry/crossing.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/projected_circle.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Bit value of a view-mask byte that keeps an entity out of the view.
constexpr uint8_t kNotDrawnBit = 2;
// Bit 0 of a primitive's flag byte: not drawn.
constexpr uint8_t kInvisibleBit = 1;
// Step of the ring tessellation: at most 8 degrees.
constexpr double kRingStep = 0.13962634017777778;
// Points of a ring of at most one turn: 45 steps and both ends, with room.
constexpr int kRingPoints = 64;
// The most polygon sides bounded.
constexpr int kMaxPolygonSides = 360;
// A frame box is flat when its z extent is at most this.
constexpr double kFlatTolerance = 0.001;

// Reads the very first byte of the record, so the flag byte must stay the first member of every
// record passed here, end sections included.
bool Invisible(const void* data) { return (*static_cast<const uint8_t*>(data) & kInvisibleBit) != 0; }

// Points along the arc of radius r about the centre from `start` to `end`
// (radians; an end below the start runs one turn later), in the plane whose
// angle-0 direction is x_axis and whose normal is `normal`, one point per
// step of at most 8 degrees, both ends included. The count, or -1 for a
// null axis, a radius not above 0 or an angle that is not a number (an
// infinite stored angle reduces to one): such a ring has no step count.
int TessellateTorusRing(const Point3d& centre, double start, double end, double r, const Point3d& x_axis,
                        const Point3d& normal, Point3d* out) {
  Point3d x, n;
  if (NormalizeVector(x_axis, &x) != 0 || NormalizeVector(normal, &n) != 0 || !(r > 0.0)) return -1;
  if (!std::isfinite(start) || !std::isfinite(end)) return -1;
  // y is normal × x, which makes angles grow counter-clockwise as seen from the tip of the normal.
  Point3d y;
  UnitCrossProduct(n, x, &y);
  // From 350 to 10 degrees the end becomes 370 and the sweep 20 degrees: 20 / 8 = 2.5, rounded up
  // to 3 steps and 4 points.
  if (end < start) end += k2Pi;
  const double sweep = end - start;
  // The small subtraction keeps rounding noise from adding a step when the sweep is an exact
  // multiple of the step, such as 45 steps for a full turn.
  int steps = static_cast<int>(std::ceil(sweep / kRingStep - 1e-9));
  // At least one step avoids a division by zero for an empty sweep, which gives the same point
  // twice. At most 63 steps means at most 64 points, the size of the caller's array; a longer
  // sweep gets wider steps instead.
  steps = std::clamp(steps, 1, kRingPoints - 1);
  for (int i = 0; i <= steps; ++i) {
    const double a = start + sweep * i / steps;
    const double u = r * std::cos(a), v = r * std::sin(a);
    out[i] = {centre.x + u * x.x + v * y.x, centre.y + u * x.y + v * y.y, centre.z + u * x.z + v * y.z};
  }
  return steps + 1;
}

// A running set of points whose bounds make a box.
class PointBounds {
 public:
  void Add(const Point3d& p) {
    // The first point sets both corners. Starting from the zeroed members instead would pull the
    // origin into every box.
    if (count_ == 0) {
      min_ = max_ = p;
    } else {
      min_ = {std::min(min_.x, p.x), std::min(min_.y, p.y), std::min(min_.z, p.z)};
      max_ = {std::max(max_.x, p.x), std::max(max_.y, p.y), std::max(max_.z, p.z)};
    }
    ++count_;
  }
  void Add(const Point3d* points, int count) {
    for (int i = 0; i < count; ++i) Add(points[i]);
  }
  // The two corners need not be sorted, since each is added as a point of its own.
  void AddBox(const Point3d& min, const Point3d& max) {
    Add(min);
    Add(max);
  }
  // 1 with the box written, 0 when no point was added.
  int Put(Point3d* min, Point3d* max) const {
    // The outputs stay untouched when nothing was added, so callers must look at the result before
    // they read the box.
    if (count_ == 0) return 0;
    *min = min_;
    *max = max_;
    return 1;
  }
  bool Empty() const { return count_ == 0; }

 private:
  Point3d min_{}, max_{};
  int count_ = 0;
};

Point3d P(const double v[3]) { return PointFromArray(v); }

// The points of a ring (whole circle or arc, radians) into the bounds;
// false when the ring cannot be formed.
bool AddRing(const Point3d& centre, double start, double end, double r, const Point3d& x, const Point3d& normal,
             PointBounds* bounds) {
  // The array matches the step limit in TessellateTorusRing. The points lie on the curve 8 degrees
  // apart or less, so for a sweep of up to one turn the box may fall short of the true curve by
  // about 0.0024 of the radius.
  Point3d points[kRingPoints];
  const int n = TessellateTorusRing(centre, start, end, r, x, normal, points);
  if (n < 1) return false;
  bounds->Add(points, n);
  return true;
}

// Bringing stored angles into one turn bounds the sweep of a ring, and with it the number of
// steps.
double ReducedRadians(double degrees) { return NormalizeAngleRad(DegToRad(degrees)); }

// The parametric angle of an elliptical arc's stored polar angle (degrees).
double ParametricAngle(double degrees, double r1, double r2) {
  const double theta = ReducedRadians(degrees);
  constexpr double kQuadrants[] = {0.0, 1.570796327, 3.141592654, 4.712388981, 6.283185308};
  for (double q : kQuadrants) {
    // On the axes the polar and the parametric angle agree, so close to them the angle is returned
    // as it is. This also keeps tan away from its poles at the quarter and three-quarter turns.
    if (std::fabs(theta - q) <= 0.001) return theta;
  }
  if (r2 == 0.0) return theta;
  // Uses tan(t) = tan(theta) * r1 / r2. atan answers only angles between -90 and 90 degrees, so
  // the second and third quadrants are shifted by half a turn. For 135 degrees with r1 = 2 and r2
  // = 1, atan(-2) is -63.43; less 180 that is -243.43, which reduces to 116.57 degrees.
  double t = std::atan(std::tan(theta) * r1 / r2);
  if (theta > 1.570796327 && theta < 3.141592654) {
    t -= 3.141592654;
  } else if (theta > 3.141592654 && theta < 4.712388981) {
    t += 3.141592654;
  }
  return NormalizeAngleRad(t);
}

// ---- Per-kind members --------------------------------------------------
// Each adds its points to the bounds (nothing for a primitive without a
// box). The flag byte is tested by the dispatcher.

void CircleRecord(const PCircle& c, PointBounds* b) {
  // The record stores two in-plane axes and no normal, so the normal is their cross product. The
  // answer of AddRing is dropped on purpose: a ring that cannot be formed leaves the bounds empty,
  // and the record then reports no box.
  Point3d normal;
  UnitCrossProduct(P(c.x), P(c.y), &normal);
  AddRing(P(c.o), 0.0, k2Pi, c.r[0], P(c.x), normal, b);
}

void ArcRecord(const PArc& a, PointBounds* b) {
  Point3d normal;
  UnitCrossProduct(P(a.x), P(a.y), &normal);
  AddRing(P(a.o), ReducedRadians(a.s), ReducedRadians(a.e), a.r[0], P(a.x), normal, b);
}

void ScircleRecord(const SCircle& c, PointBounds* b) { AddRing(P(c.o), 0.0, k2Pi, c.r[0], P(c.x), P(c.z), b); }

void SarcRecord(const SArc& a, PointBounds* b) {
  AddRing(P(a.o), ReducedRadians(a.s), ReducedRadians(a.e), a.r[0], P(a.x), P(a.z), b);
}

void SfanRecord(const SFan& f, PointBounds* b) {
  AddRing(P(f.o), ReducedRadians(f.s), ReducedRadians(f.e), f.r[0], P(f.x), P(f.z), b);
  // A fan reaches to its centre, which its arc may not cover: with radius 10 from 30 to 60 degrees
  // about the origin the arc spans x from 5 to 8.66, and only the centre brings the box down to 0.
  b->Add(P(f.o));
}

void SrectangleRecord(const SRectangle& r, PointBounds* b) {
  Point3d corners[4];
  RectCornersInFrame(P(r.o), P(r.x), P(r.z), r.r[0], r.r[1], corners);
  b->Add(corners, 4);
}

void SpolygonRecord(const SPolygon& p, PointBounds* b) {
  Point3d vertices[kMaxPolygonSides];
  // Capped to fit the array: a polygon with more sides is bounded by a regular one of 360 sides.
  // When the helper refuses the polygon, nothing is added.
  const int n = std::min(p.n, static_cast<int32_t>(kMaxPolygonSides));
  if (RegularPolygonInFrame(P(p.o), P(p.x), P(p.z), p.r, n, vertices) != 0) return;
  b->Add(vertices, n);
}

// The meeting point of the lines through a and b along da and db, when
// they meet.
void AddMeeting(const Point3d& a, const Point3d& da, const Point3d& b, const Point3d& db, PointBounds* bounds) {
  Point3d meet;
  // These are endless lines, not segments, so the meeting point may lie beyond both ends; that is
  // how the tip of a slanted joint gets into the box. Lines that do not meet add nothing.
  if (LineLineIntersect3D(a, da, b, db, &meet) == 0) bounds->Add(meet);
}

void Sline2Record(const SLine2& s, PointBounds* b) {
  // Indexed by section, then by side. Matching sides of the two sections share the second index,
  // and the joint type l[side] goes with that side.
  Point3d ends[2][2];
  for (int i = 0; i < 2; ++i) {
    BoxCornerInFrame(P(s.s[i].o), P(s.s[i].x), P(s.s[i].z), s.s[i].w, &ends[i][0], &ends[i][1]);
    b->Add(ends[i], 2);
  }
  for (int side = 0; side < 2; ++side) {
    if (s.l[side] != kJointStraight) AddMeeting(ends[0][side], P(s.s[0].z), ends[1][side], P(s.s[1].z), b);
  }
}

// Two ends bounded by squares (or rectangles) in their section planes, with
// the meeting points of the lines through matching corners along the end
// axes where the joint is not straight.
struct SquareEnd {
  Point3d corners[4];
  Point3d axis;
};

template <typename Section>
SquareEnd SquareAround(const Section& s, double half) {
  SquareEnd end;
  // The helper takes full side lengths, hence twice the half size. The square holds the whole
  // circle however the section is turned, at the price of a larger box: for radius 10 its corners
  // lie 14.14 from the centre.
  RectCornersInFrame(P(s.o), P(s.x), P(s.z), 2.0 * half, 2.0 * half, end.corners);
  end.axis = P(s.z);
  return end;
}

void AddSquareEnds(const SquareEnd (&ends)[2], bool straight, PointBounds* b) {
  for (const SquareEnd& end : ends) b->Add(end.corners, 4);
  if (straight) return;
  // Corner k of one end belongs to corner k of the other because both squares come from the same
  // helper in the same order.
  for (int k = 0; k < 4; ++k) AddMeeting(ends[0].corners[k], ends[0].axis, ends[1].corners[k], ends[1].axis, b);
}

template <typename Record>
void RoundPairRecord(const Record& r, PointBounds* b) {
  // Serves circle, arc and fan pairs alike. A drawn arc or fan pair is bounded as if its sections
  // were full circles; the stored angles count only when the ends are bounded alone.
  const SquareEnd ends[2] = {SquareAround(r.s[0], r.s[0].r[0]), SquareAround(r.s[1], r.s[1].r[0])};
  AddSquareEnds(ends, r.l == kJointStraight, b);
}

void Spolygon2Record(const SPolygon2& r, PointBounds* b) {
  const SquareEnd ends[2] = {SquareAround(r.s[0], r.s[0].r), SquareAround(r.s[1], r.s[1].r)};
  AddSquareEnds(ends, r.l == kJointStraight, b);
}

// srectangle2 and srectangle8: the end rectangles, and per side whose joint
// is not straight the meeting point of the lines through its corners along
// `directions` (the end axes, or the stored corner directions).
void RectanglePairRecord(const SRectangle2& r, const Point3d (&directions)[2][4], PointBounds* b) {
  Point3d corners[2][4];
  for (int i = 0; i < 2; ++i) {
    RectCornersInFrame(P(r.s[i].o), P(r.s[i].x), P(r.s[i].z), r.s[i].r[0], r.s[i].r[1], corners[i]);
    b->Add(corners[i], 4);
  }
  for (int k = 0; k < 4; ++k) {
    // Rectangle pairs carry a joint type for each side, unlike the round pairs with one for the
    // whole solid, so a straight side is skipped while its neighbours still add their meeting
    // points.
    if (r.l[k] != kJointStraight) AddMeeting(corners[0][k], directions[0][k], corners[1][k], directions[1][k], b);
  }
}

void Srectangle2Record(const SRectangle2& r, PointBounds* b) {
  Point3d directions[2][4];
  // Here the four edges of an end all run along the section axis; the variant with stored corner
  // directions fills this table from the record instead.
  for (int i = 0; i < 2; ++i) std::fill(std::begin(directions[i]), std::end(directions[i]), P(r.s[i].z));
  RectanglePairRecord(r, directions, b);
}

void Srectangle8Record(const SRectangle8& r, PointBounds* b) {
  Point3d directions[2][4];
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 4; ++k) directions[i][k] = P(r.v[i][k]);
  }
  RectanglePairRecord(r.base, directions, b);
}

void SrectcircleRecord(const SRectCircle& r, PointBounds* b) {
  SrectangleRecord(r.r, b);
  // The round end is bounded by its square. No meeting points are looked for, so the box covers
  // just the two ends.
  b->Add(SquareAround(r.c, r.c.r[0]).corners, 4);
}

void EllipseRecord(const PEllipse& e, PointBounds* b) {
  Point3d normal;
  UnitCrossProduct(P(e.x), P(e.y), &normal);
  Point3d points[kMaxArc3DPoints + 1];
  // The tessellator's count goes straight to Add, where a count of zero or less adds nothing.
  b->Add(points, TessellateArc3D(P(e.o), P(e.x), normal, 0.0, k2Pi, e.r[0], e.r[1], 0.0, points));
}

void EllipticArcRecord(const PEllipArc& e, PointBounds* b) {
  Point3d normal;
  UnitCrossProduct(P(e.x), P(e.y), &normal);
  // The record stores polar angles while the ellipse is stepped by its parameter, so both ends are
  // converted first. With equal radii the two angles are the same.
  const double start = ParametricAngle(e.s, e.r[0], e.r[1]);
  const double end = ParametricAngle(e.e, e.r[0], e.r[1]);
  Point3d points[kMaxArc3DPoints + 1];
  b->Add(points, TessellateArc3D(P(e.o), P(e.x), normal, start, end, e.r[0], e.r[1], 0.0, points));
}

// The end sections of a two-section solid that is itself not drawn: each
// end that is drawn gives its own box.
template <typename Section, typename Member>
void AddVisibleEnds(const Section (&ends)[2], Member member, PointBounds* b) {
  for (const Section& end : ends) {
    if (!Invisible(&end)) member(end, b);
  }
}

// What the 3.105-style members give, as bounds.
template <typename Record>
void EnvelopeRecord(int (*member)(const Record*, Point3d*, Point3d*), const void* data, PointBounds* b) {
  Point3d min, max;
  // These members answer 0 when they wrote a box, the reverse of Put and GetRecordExtents, which
  // answer 1.
  if (member(static_cast<const Record*>(data), &min, &max) == 0) b->AddBox(min, max);
}

}  // namespace

// Answers 1 with the box written, or 0 when the record has none. Kinds made of two sections come
// first, because their ends carry flag bytes of their own and may be drawn although the solid is
// not. Testing the solid's flag before them would lose those ends.
int GetRecordExtents(uint32_t kind, const void* data, Point3d* min, Point3d* max) {
  if (!data || !min || !max) return 0;
  PointBounds b;
  const bool invisible = Invisible(data);
  switch (kind) {
    case kKindScircle2:
      if (invisible) {
        AddVisibleEnds(static_cast<const SCircle2*>(data)->s, ScircleRecord, &b);
      } else {
        RoundPairRecord(*static_cast<const SCircle2*>(data), &b);
      }
      return b.Put(min, max);
    case kKindSarc2:
      if (invisible) {
        AddVisibleEnds(static_cast<const SArc2*>(data)->s, SarcRecord, &b);
      } else {
        RoundPairRecord(*static_cast<const SArc2*>(data), &b);
      }
      return b.Put(min, max);
    case kKindSfan2:
      if (invisible) {
        AddVisibleEnds(static_cast<const SFan2*>(data)->s, SfanRecord, &b);
      } else {
        RoundPairRecord(*static_cast<const SFan2*>(data), &b);
      }
      return b.Put(min, max);
    case kKindSpolygon2:
      if (invisible) {
        AddVisibleEnds(static_cast<const SPolygon2*>(data)->s, SpolygonRecord, &b);
      } else {
        Spolygon2Record(*static_cast<const SPolygon2*>(data), &b);
      }
      return b.Put(min, max);
    case kKindSrectangle2:
      if (invisible) {
        AddVisibleEnds(static_cast<const SRectangle2*>(data)->s, SrectangleRecord, &b);
      } else {
        Srectangle2Record(*static_cast<const SRectangle2*>(data), &b);
      }
      return b.Put(min, max);
    case kKindSrectangle8:
      if (invisible) {
        AddVisibleEnds(static_cast<const SRectangle8*>(data)->base.s, SrectangleRecord, &b);
      } else {
        Srectangle8Record(*static_cast<const SRectangle8*>(data), &b);
      }
      return b.Put(min, max);
    case kKindSrectcircle: {
      const auto& r = *static_cast<const SRectCircle*>(data);
      if (!invisible) {
        SrectcircleRecord(r, &b);
      } else {
        // The two ends are of different shapes, so they are tested one by one here instead of
        // through AddVisibleEnds.
        if (!Invisible(&r.r)) SrectangleRecord(r.r, &b);
        if (!Invisible(&r.c)) ScircleRecord(r.c, &b);
      }
      return b.Put(min, max);
    }
    default:
      break;
  }
  // Kinds with separately drawn ends have returned by now, so for the rest the record's own flag
  // decides.
  if (invisible) return 0;
  switch (kind) {
    case kKindPpoint:
      EnvelopeRecord(ExtentsPpoint, data, &b);
      break;
    case kKindPline:
      EnvelopeRecord(ExtentsPline, data, &b);
      break;
    case kKindPcircle:
      CircleRecord(*static_cast<const PCircle*>(data), &b);
      break;
    case kKindParc:
      ArcRecord(*static_cast<const PArc*>(data), &b);
      break;
    case kKindPtext:
      // A text counts only with its insertion point, which gives a box of no size; its width and
      // height play no part.
      b.Add(P(static_cast<const PText*>(data)->p));
      break;
    case kKindScircle:
      ScircleRecord(*static_cast<const SCircle*>(data), &b);
      break;
    case kKindSarc:
      SarcRecord(*static_cast<const SArc*>(data), &b);
      break;
    case kKindSrectangle:
      SrectangleRecord(*static_cast<const SRectangle*>(data), &b);
      break;
    case kKindSfan:
      SfanRecord(*static_cast<const SFan*>(data), &b);
      break;
    case kKindSpolygon:
      SpolygonRecord(*static_cast<const SPolygon*>(data), &b);
      break;
    case kKindSline2:
      Sline2Record(*static_cast<const SLine2*>(data), &b);
      break;
    case kKindSball:
      EnvelopeRecord(ExtentsSball, data, &b);
      break;
    case kKindSpolyline:
      EnvelopeRecord(ExtentsSpolyline, data, &b);
      break;
    case kKindPellipse:
      EllipseRecord(*static_cast<const PEllipse*>(data), &b);
      break;
    case kKindPelliparc:
      EllipticArcRecord(*static_cast<const PEllipArc*>(data), &b);
      break;
    default:
      return 0;
  }
  return b.Put(min, max);
}

// Corners 0 to 3 run round the face at min.z and corners 4 to 7 repeat that order at max.z, so
// corner i + 4 lies opposite corner i. GetVisibleExtentsInView hands its result out in this order.
void BoxCornerPoints(const Point3d& min, const Point3d& max, Point3d out[8]) {
  const double zs[2] = {min.z, max.z};
  for (int i = 0; i < 2; ++i) {
    out[4 * i + 0] = {min.x, min.y, zs[i]};
    out[4 * i + 1] = {min.x, max.y, zs[i]};
    out[4 * i + 2] = {max.x, max.y, zs[i]};
    out[4 * i + 3] = {max.x, min.y, zs[i]};
  }
}

void BoundsOfEightPoints(const Point3d points[8], Point3d* min, Point3d* max) {
  BoundsOfPointArray(points, 8, min, max);
}

// Each coordinate is sorted on its own, so the results can be other corners of the same box: (5,
// 0, 1) and (2, 3, 0) become (2, 0, 0) and (5, 3, 1).
void SortBoxCorners(Point3d* first, Point3d* second) {
  if (first->x > second->x) std::swap(first->x, second->x);
  if (first->y > second->y) std::swap(first->y, second->y);
  if (first->z > second->z) std::swap(first->z, second->z);
}

int BoundsOfPointArray(const Point3d* points, int count, Point3d* min, Point3d* max) {
  if (count < 1 || !points) return 0;
  PointBounds b;
  b.Add(points, count);
  return b.Put(min, max);
}

int BoxOverlapsFrame(const Point3d& frameMin, const Point3d& frameMax, const Matrix4d& w, Point3d* boxMin,
                     Point3d* boxMax) {
  // The box is input and output: on return it holds the bounds in frame coordinates, even when the
  // answer is 0. All eight corners are needed because a turned box has other extremes; a 10 by 10
  // square turned by 45 degrees becomes 14.14 wide.
  Point3d corners[8];
  BoxCornerPoints(*boxMin, *boxMax, corners);
  for (Point3d& c : corners) TransformPoint(c, w, &c);
  BoundsOfEightPoints(corners, boxMin, boxMax);
  const bool xy =
      frameMin.x <= boxMax->x && boxMin->x <= frameMax.x && frameMin.y <= boxMax->y && boxMin->y <= frameMax.y;
  // A flat frame has no depth to compare with, so only x and y decide and contents at any depth
  // overlap it.
  const bool flat = std::fabs(frameMax.z - frameMin.z) <= kFlatTolerance;
  const bool z = flat || (frameMin.z <= boxMax->z && boxMin->z <= frameMax.z);
  return xy && z ? 1 : 0;
}

int GetVisibleExtentsInView(const Point3d& axis, const Point3d& reference, const Point3d& cornerA,
                            const Point3d& cornerB, const uint8_t* modelMask, const uint8_t* layerMask,
                            const uint8_t* entityMask, Point3d corners[8]) {
  Matrix4d w, f;
  // w leads into the view frame and f leads back out of it. Boxes are compared, joined and trimmed
  // in frame coordinates; only the final corners go through f.
  AxisFrameMatrices(axis, reference, &w, &f);
  Point3d frameMin, frameMax;
  MultiplyPointMatrix(cornerA, w, &frameMin);
  MultiplyPointMatrix(cornerB, w, &frameMax);
  // Turning can swap which corner is smaller, and the overlap test and the trimming both rely on
  // sorted corners.
  SortBoxCorners(&frameMin, &frameMax);

  // The zeroed copies make a null mask hide nothing. A mask that is given must have the full size,
  // since all of it is copied.
  uint8_t models[kExtentsModelMaskSize] = {};
  uint8_t layers[kExtentsLayerMaskSize] = {};
  uint8_t types[kExtentsEntityMaskSize] = {};
  if (modelMask) std::memcpy(models, modelMask, sizeof models);
  if (layerMask) std::memcpy(layers, layerMask, sizeof layers);
  if (entityMask) std::memcpy(types, entityMask, sizeof types);

  PointBounds shown;
  Index* cursor = nullptr;
  EntityId id = 0;
  for (DbStatus st = FindEntity(kSearchFirst, kNotDrawnBit, 0, 0, &id, &cursor); st == 0 && cursor;
       st = FindEntity(kSearchNext, kNotDrawnBit, 0, 0, &id, &cursor)) {
    Index* e = cursor;
    int32_t mode = 0, modeno = 0;
    if (GetEntityMode(e, &mode, &modeno) != 0 || mode != 1) continue;
    if (e->classNo < 1 || e->classNo > 99 || e->classNo == kClassClipFrame) continue;
    const int type = GetEntityTypeIndex(e);
    // The range test has to stand before the mask lookup on the same line, as it keeps the index
    // inside the array; the layer test below works the same way.
    if (type < 0 || type >= kExtentsEntityMaskSize || (types[type] & kNotDrawnBit)) continue;
    if (e->layer < 1 || e->layer >= kExtentsLayerMaskSize || (layers[e->layer] & kNotDrawnBit)) continue;
    if (modeno == 0 || modeno >= kExtentsModelMaskSize || (models[modeno] & kNotDrawnBit)) continue;

    SubrecordNode* node = nullptr;
    int32_t kind = 0;
    void* data = nullptr;
    for (DbStatus sub = NextSubrecord(0, e, &kind, &data, &node); sub == 0 && node;
         sub = NextSubrecord(1, e, &kind, &data, &node)) {
      Point3d min, max;
      if (GetRecordExtents(static_cast<uint32_t>(kind), data, &min, &max) != 1) continue;
      // Measured before the next call turns the box and so enlarges it. A record of excessive span
      // is left out, so that it cannot blow up the joined box.
      if (GetDistance3D(min, max) > kViewExtentsMaxSpan) continue;
      if (BoxOverlapsFrame(frameMin, frameMax, w, &min, &max) != 1) continue;
      // min and max were rewritten by BoxOverlapsFrame, so the joined box is in frame coordinates.
      shown.AddBox(min, max);
    }
  }

  Point3d min, max;
  if (shown.Put(&min, &max) == 0) return 0;
  // Each joined box overlaps the frame, so trimming cannot turn the range round: contents from 60
  // to 130 in a frame from 0 to 100 leave 60 to 100.
  min.x = std::max(min.x, frameMin.x);
  min.y = std::max(min.y, frameMin.y);
  max.x = std::min(max.x, frameMax.x);
  max.y = std::min(max.y, frameMax.y);
  // Uses the same tolerance as the overlap test. With a flat frame the contents keep their own
  // depth instead of being pressed onto the frame plane.
  if (std::fabs(frameMax.z - frameMin.z) > kFlatTolerance) {
    min.z = std::max(min.z, frameMin.z);
    max.z = std::min(max.z, frameMax.z);
  }
  Point3d box[8];
  BoxCornerPoints(min, max, box);
  for (int i = 0; i < 8; ++i) TransformPoint(box[i], f, &corners[i]);
  return 1;
}

// Answers 1 when a side or diagonal reaches into the clip box, if there is one, and a side or
// diagonal reaches into the rectangle. The points must run round the quad in order. The diagonals
// matter when the quad surrounds the target: for a quad from 0 to 10 and a rectangle from 4 to 6
// no side touches it, but the diagonals do.
int QuadVisibleInRect(const Point3d points[4], const ViewClipBox* clip, const Point3d& rectMin,
                      const Point3d& rectMax) {
  // The four sides and the two diagonals.
  constexpr int kSegments[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}};
  if (clip) {
    Point3d rotated[4];
    for (int i = 0; i < 4; ++i) MultiplyPointMatrix(points[i], clip->sheetToFrame, &rotated[i]);
    bool outside = true;
    for (const auto& s : kSegments) {
      Point3d a, b;
      if (ClipSegmentToBox3D(rotated[s[0]], rotated[s[1]], clip->clipMin, clip->clipMax, &a, &b) >= 0) {
        outside = false;
        break;
      }
    }
    if (outside) return 0;
  }
  for (const auto& s : kSegments) {
    // Takes the points as given, not the rotated ones, because the rectangle is in sheet
    // coordinates and only the clip box has a frame of its own.
    if (ClassifySegmentInRect2D(points[s[0]], points[s[1]], rectMin, rectMax) >= 0) return 1;
  }
  return 0;
}

Point3d ToClipFrame(const ViewClipBox& clip, const Point3d& sheet) {
  // The point is mapped like a direction, without a translation, so the limits of the clip box
  // must be given in that same frame.
  return TransformedDirection(sheet, clip.sheetToFrame);
}

bool ClipBoxHoldsPoint(const ViewClipBox* clip, const Point3d& sheet) {
  if (!clip) return true;
  Point3d q = ToClipFrame(*clip, sheet);
  const bool flat = std::fabs(clip->clipMax.z - clip->clipMin.z) <= kLengthTolerance;
  // A flat clip box limits only x and y. Placing the point on the plane of the box keeps its depth
  // from ruling it out: with the box at z = 0, a point at z = 5 is tested at 0.
  if (flat) q.z = std::fmin(clip->clipMin.z, clip->clipMax.z);
  return PointBoxOutcode(q, clip->clipMin, clip->clipMax) == 0;
}

bool ClipBoxMeetsSegment(const ViewClipBox* clip, const Point3d& a, const Point3d& b) {
  if (!clip) return true;
  // The clipped ends are required outputs but are not used; the status alone tells whether part of
  // the segment lies inside.
  Point3d ca, cb;
  return ClipSegmentToBox3D(ToClipFrame(*clip, a), ToClipFrame(*clip, b), clip->clipMin, clip->clipMax, &ca, &cb) >= 0;
}

bool ClipBoxMeetsArc(const ViewClipBox* clip, const Point3d& centre, double radius, double start, double end,
                     const Point3d& frameU, const Point3d& frameV) {
  if (!clip) return true;
  // Room for as many ranges as the clipper can give, though only their number counts: one stretch
  // of the arc inside the box is enough.
  double starts[kMaxArcBoxRanges];
  double ends[kMaxArcBoxRanges];
  // The centre is already in the clip frame, hence the unit matrices. frameU and frameV are passed
  // on unturned, so the caller must give them in the clip frame.
  return ClipArcToBox(ToClipFrame(*clip, centre), radius, start, end, frameU, frameV, UnitMatrix, UnitMatrix,
                      clip->clipMin, clip->clipMax, starts, ends) >= 1;
}
