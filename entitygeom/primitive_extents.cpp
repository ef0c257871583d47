#include "entitygeom/primitive_extents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <type_traits>
#include <vector>

#include "entitygeom/primitive_style.h"
#include "geometry/crossing.h"
#include "platform/failure.h"
#include "store/primitives.h"

namespace {

// Half side of the cube that stands for a rectangular section, as a share
// of its larger side. Deliberately a little more than the half diagonal of
// a square (0.7071...), and the same figure stored drawings were checked
// with.
constexpr double kRectangleHalfSideFactor = 0.71;

// An axis-aligned box under construction.
struct Box {
  Point3d lo;
  Point3d hi;
};

Box CubeAbout(const Point3d& c, double d) { return {{c.x - d, c.y - d, c.z - d}, {c.x + d, c.y + d, c.z + d}}; }

Box CubeAbout(const double c[3], double d) { return CubeAbout(PointFromArray(c), d); }

Box Union(const Box& a, const Box& b) {
  return {{std::min(a.lo.x, b.lo.x), std::min(a.lo.y, b.lo.y), std::min(a.lo.z, b.lo.z)},
          {std::max(a.hi.x, b.hi.x), std::max(a.hi.y, b.hi.y), std::max(a.hi.z, b.hi.z)}};
}

void Widen(Box* box, const Point3d& p) {
  box->lo = {std::min(box->lo.x, p.x), std::min(box->lo.y, p.y), std::min(box->lo.z, p.z)};
  box->hi = {std::max(box->hi.x, p.x), std::max(box->hi.y, p.y), std::max(box->hi.z, p.z)};
}

int PrimitiveExtentsPut(const Box& box, Point3d* min, Point3d* max) {
  *min = box.lo;
  *max = box.hi;
  return 0;
}

// centre ± r: the rule of every round section and of the ball.
int CubeExtents(const double centre[3], double r, Point3d* min, Point3d* max) {
  if (!min || !max) return kExtentsNoBox;
  return PrimitiveExtentsPut(CubeAbout(centre, r), min, max);
}

Box RectangleBox(const SCircle& rect) {
  return CubeAbout(rect.o, kRectangleHalfSideFactor * std::max(rect.r[0], rect.r[1]));
}

// How large the cube round the bend of a two-section solid is.
enum class BendCube {
  kGiven,         // the half side is given (radius and size variants)
  kBendDistance,  // the larger distance from the corner to an end centre
};

// What the two-section rule reads of a record.
struct TwoSectionBody {
  Point3d centre[2];
  Point3d axis[2];
  Box end[2];            // box of each end section
  const int32_t* types;  // the record's joint types
  int typeCount;
  int checkedCount;  // the first types checked for a corner on parallel axes
  BendCube cube;
  double halfSide;      // for BendCube::kGiven
  bool midpointCube;    // parallel axes add the midpoint cube
  bool writeEndsFirst;  // the end boxes go to the corners before the joints are read
};

int TwoSectionExtents(const TwoSectionBody& body, Point3d* min, Point3d* max) {
  const Box ends = Union(body.end[0], body.end[1]);
  if (body.writeEndsFirst) PrimitiveExtentsPut(ends, min, max);

  const bool straight =
      std::all_of(body.types, body.types + body.typeCount, [](int32_t t) { return t == kJointStraight; });
  if (straight) return PrimitiveExtentsPut(ends, min, max);

  if (DirectionsParallel(body.axis[0], body.axis[1]) != 0) {
    // The axes are not parallel (or one is null, and then the crossing
    // below fails): the solid bends round the corner where they meet.
    Point3d corner;
    const int r = LineLineIntersect3D(body.centre[0], body.axis[0], body.centre[1], body.axis[1], &corner);
    if (r != 0) return r;
    double d = body.halfSide;
    if (body.cube == BendCube::kBendDistance) {
      d = std::max(GetDistance3D(body.centre[0], corner), GetDistance3D(body.centre[1], corner));
    }
    return PrimitiveExtentsPut(Union(ends, CubeAbout(corner, d)), min, max);
  }

  // Parallel or opposite axes: a corner joint cannot be formed.
  const bool corner =
      std::any_of(body.types, body.types + body.checkedCount, [](int32_t t) { return t == kJointCorner; });
  if (corner) {
    std::fputs("vector error", stderr);
    return VAMO_FAIL(kExtentsCornerJoint);
  }
  if (!body.midpointCube) return PrimitiveExtentsPut(ends, min, max);
  Point3d mid;
  MidPoint(body.centre[0], body.centre[1], &mid);
  return PrimitiveExtentsPut(Union(ends, CubeAbout(mid, GetDistance3D(body.centre[0], mid))), min, max);
}

// Fills the centres, axes and end boxes of the sections of a record whose
// two ends are complete section records with `o` and `z`.
template <typename Section, typename EndBox>
void SetEnds(const Section (&s)[2], EndBox end_box, TwoSectionBody* body) {
  for (int i = 0; i < 2; ++i) {
    body->centre[i] = PointFromArray(s[i].o);
    body->axis[i] = PointFromArray(s[i].z);
    body->end[i] = end_box(s[i]);
  }
}

template <typename Section>
Box RoundEndBox(const Section& s) {
  return CubeAbout(s.o, s.r[0]);
}

// The rule of the swept solids with two round end sections (circle, arc
// and fan sections) and one joint type: the cube round the bend is the
// larger end radius, and parallel axes add the midpoint cube; `sized_by_bend`
// takes the larger distance from the corner to an end centre instead, and
// no midpoint cube.
template <typename Record>
int RoundTwoSectionExtents(const Record& data, bool sized_by_bend, Point3d* min, Point3d* max) {
  TwoSectionBody body{};
  SetEnds(data.s, RoundEndBox<std::remove_cvref_t<decltype(data.s[0])>>, &body);
  body.types = &data.l;
  body.typeCount = body.checkedCount = 1;
  body.cube = sized_by_bend ? BendCube::kBendDistance : BendCube::kGiven;
  body.halfSide = std::max(data.s[0].r[0], data.s[1].r[0]);
  body.midpointCube = !sized_by_bend;
  return TwoSectionExtents(body, min, max);
}

double LargestRectSize(const SRectangle2& rec) {
  return std::max({rec.s[0].r[0], rec.s[0].r[1], rec.s[1].r[0], rec.s[1].r[1]});
}

}  // namespace

int GetPrimitiveExtents(uint32_t kind, const void* data, Point3d* min, Point3d* max) {
  if (!data) return kExtentsNoBox;
  switch (kind) {
    case kKindPpoint:
      return ExtentsPpoint(static_cast<const PPoint*>(data), min, max);
    case kKindPline:
      return ExtentsPline(static_cast<const PLine*>(data), min, max);
    case kKindPcircle:
      return ExtentsPcircle(static_cast<const PCircle*>(data), min, max);
    case kKindParc: {
      // An arc takes the box of its whole circle.
      const auto* arc = static_cast<const PArc*>(data);
      return CubeExtents(arc->o, arc->r[0], min, max);
    }
    case kKindPtext:
      return ExtentsPtext(static_cast<const PText*>(data), min, max);
    case kKindScircle:
      return ExtentsScircle(static_cast<const SCircle*>(data), min, max);
    case kKindSfan: {
      // A fan takes the box of its whole circle.
      const auto* fan = static_cast<const SFan*>(data);
      return CubeExtents(fan->o, fan->r[0], min, max);
    }
    case kKindSpolygon: {
      const auto* polygon = static_cast<const SPolygon*>(data);
      return CubeExtents(polygon->o, polygon->r, min, max);
    }
    case kKindSarc:
      return ExtentsSarc(static_cast<const SArc*>(data), min, max);
    case kKindSrectangle:
      return ExtentsSrectangle(static_cast<const SCircle*>(data), min, max);
    case kKindSline2:
      return ExtentsSline2(static_cast<const SLine2*>(data), min, max);
    case kKindScircle2:
      return GetScircle2Extents(static_cast<const SCircle2*>(data), min, max);
    case kKindSarc2:
      return ExtentsSarc2(static_cast<const SArc2*>(data), min, max);
    case kKindSrectangle2:
      return ExtentsSrectangle2(static_cast<const SRectangle2*>(data), min, max);
    case kKindSfan2:
      return ExtentsSfan2(static_cast<const SFan2*>(data), min, max);
    case kKindSpolygon2:
      return ExtentsSpolygon2(static_cast<const SPolygon2*>(data), min, max);
    case kKindSball:
      return ExtentsSball(static_cast<const SBall*>(data), min, max);
    case kKindSrectcircle:
      return ExtentsSrectcircle(static_cast<const SRectCircle*>(data), min, max);
    case kKindSpolyline:
      return ExtentsSpolyline(static_cast<const SPolyline*>(data), min, max);
    case kKindSrectangle8:
      return GetSrectangle8Extents(static_cast<const SRectangle8*>(data), min, max);
    case kKindBrep:
      return ExtentsBrep(static_cast<const Brep*>(data), min, max);
    default:
      return VAMO_FAIL(kExtentsNoRule);
  }
}

int ExtentsPpoint(const PPoint* data, Point3d* min, Point3d* max) {
  if (!data || !min || !max) return kExtentsNoBox;
  return PrimitiveExtentsPut({PointFromArray(data->p), PointFromArray(data->p)}, min, max);
}

int ExtentsPline(const PLine* data, Point3d* min, Point3d* max) {
  if (!data || !min || !max) return kExtentsNoBox;
  Box box{PointFromArray(data->s), PointFromArray(data->s)};
  Widen(&box, PointFromArray(data->e));
  return PrimitiveExtentsPut(box, min, max);
}

int ExtentsPcircle(const PCircle* data, Point3d* min, Point3d* max) {
  if (!data) return kExtentsNoBox;
  return CubeExtents(data->o, data->r[0], min, max);
}

int ExtentsPtext(const PText* /*data*/, Point3d* /*min*/, Point3d* /*max*/) { return kExtentsNoBox; }

int ExtentsScircle(const SCircle* data, Point3d* min, Point3d* max) {
  if (!data) return kExtentsNoBox;
  return CubeExtents(data->o, data->r[0], min, max);
}

int ExtentsSarc(const SArc* data, Point3d* min, Point3d* max) {
  if (!data) return kExtentsNoBox;
  return CubeExtents(data->o, data->r[0], min, max);
}

int ExtentsSrectangle(const SCircle* data, Point3d* min, Point3d* max) {
  if (!data || !min || !max) return kExtentsNoBox;
  return PrimitiveExtentsPut(RectangleBox(*data), min, max);
}

int ExtentsSline2(const SLine2* data, Point3d* min, Point3d* max) {
  if (!data || !min || !max) return kExtentsNoBox;
  TwoSectionBody body{};
  // A line section's box reaches its full width from the centre on every
  // axis, twice what the line itself needs.
  SetEnds(
      data->s, [](const SLine2Section& s) { return CubeAbout(s.o, s.w); }, &body);
  body.types = data->l;
  body.typeCount = body.checkedCount = 2;
  body.cube = BendCube::kGiven;
  body.halfSide = std::max(data->s[0].w, data->s[1].w);
  body.midpointCube = true;
  return TwoSectionExtents(body, min, max);
}

int GetScircle2Extents(const SCircle2* data, Point3d* min, Point3d* max) {
  if (!data || !min || !max) return kExtentsNoBox;
  return RoundTwoSectionExtents(*data, true, min, max);
}

int ExtentsSarc2(const SArc2* data, Point3d* min, Point3d* max) {
  if (!data || !min || !max) return kExtentsNoBox;
  return RoundTwoSectionExtents(*data, false, min, max);
}

int ExtentsSrectangle2(const SRectangle2* data, Point3d* min, Point3d* max) {
  if (!data || !min || !max) return kExtentsNoBox;
  TwoSectionBody body{};
  SetEnds(data->s, RectangleBox, &body);
  body.types = data->l;
  body.typeCount = body.checkedCount = 4;
  body.cube = BendCube::kGiven;
  body.halfSide = 0.5 * LargestRectSize(*data);
  body.midpointCube = true;
  return TwoSectionExtents(body, min, max);
}

int ExtentsSfan2(const SFan2* data, Point3d* min, Point3d* max) {
  if (!data || !min || !max) return kExtentsNoBox;
  return RoundTwoSectionExtents(*data, false, min, max);
}

int ExtentsSpolygon2(const SPolygon2* data, Point3d* min, Point3d* max) {
  if (!data || !min || !max) return kExtentsNoBox;
  TwoSectionBody body{};
  SetEnds(
      data->s, [](const SPolygon& s) { return CubeAbout(s.o, s.r); }, &body);
  body.types = &data->l;
  body.typeCount = body.checkedCount = 1;
  body.cube = BendCube::kGiven;
  body.halfSide = std::max(data->s[0].r, data->s[1].r);
  body.midpointCube = true;
  return TwoSectionExtents(body, min, max);
}

int ExtentsSball(const SBall* data, Point3d* min, Point3d* max) {
  if (!data) return kExtentsNoBox;
  return CubeExtents(data->o, data->r, min, max);
}

int ExtentsSrectcircle(const SRectCircle* data, Point3d* min, Point3d* max) {
  if (!data || !min || !max) return kExtentsNoBox;
  return PrimitiveExtentsPut(Union(RectangleBox(data->r), CubeAbout(data->c.o, data->c.r[0])), min, max);
}

int ExtentsSpolyline(const SPolyline* data, Point3d* min, Point3d* max) {
  if (!data || !min || !max) return kExtentsNoBox;
  // A polyline without vertices has no box; the array is never read past
  // its count.
  if (data->cnt < 1 || !data->p) return kExtentsNoBox;
  const auto at = [data](int32_t i) { return Point3d{data->p[i].x, data->p[i].y, data->p[i].z}; };
  Box box{at(0), at(0)};
  for (int32_t i = 1; i < data->cnt; ++i) Widen(&box, at(i));
  return PrimitiveExtentsPut(box, min, max);
}

int GetSrectangle8Extents(const SRectangle8* data, Point3d* min, Point3d* max) {
  if (!data || !min || !max) return kExtentsNoBox;
  const SRectangle2& base = data->base;
  TwoSectionBody body{};
  SetEnds(base.s, RectangleBox, &body);
  body.types = base.l;
  body.typeCount = 4;
  // Only the first two sides are checked for a corner on parallel axes.
  body.checkedCount = 2;
  body.cube = BendCube::kGiven;
  body.halfSide = LargestRectSize(base);
  body.midpointCube = true;
  body.writeEndsFirst = true;
  return TwoSectionExtents(body, min, max);
}

int ExtentsBrep(const Brep* data, Point3d* min, Point3d* max) {
  if (!data || !min || !max) return kExtentsNoBox;
  try {
    std::vector<Point3d> faces;
    if (GetPartInstanceFaces(data, &faces) != 0) return kExtentsNoBox;
    // A shape without triangles has no vertex to start the box: the
    // corners stay as they are.
    if (faces.empty()) return 0;
    Box box{faces.front(), faces.front()};
    for (const Point3d& p : faces) Widen(&box, p);
    return PrimitiveExtentsPut(box, min, max);
  } catch (const std::bad_alloc&) {
    return kExtentsNoBox;
  }
}
