#include "convert_arch_elec/slab_members.h"

#include <algorithm>
#include <cmath>

#include "convert_arch_elec/face_builders.h"
#include "convert_arch_elec/member_records.h"
#include "convert_arch_elec/outline_faces.h"
#include "convert_arch_elec/outline_tests.h"
#include "entitygeom/offset_rotate.h"
#include "geometry/circle_plane2d.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/tessellate.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "handover/fpoint_points.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

using namespace archmember;

namespace {

// Corners closer than this in x and in y are one corner.
constexpr double kCornerMergeDistance = 0.1;
// Thickness vectors within this many degrees of the horizontal extrude the
// plate along its frame; steeper ones give it its vertical thickness.
constexpr double kPlainExtrusionAngle = 30.0;

bool SameCorner(const FPoint& a, const FPoint& b) {
  return std::fabs(a.x - b.x) <= kCornerMergeDistance && std::fabs(a.y - b.y) <= kCornerMergeDistance;
}

bool ArcBitSet(int arcMask, int n) { return n < 32 && ((static_cast<uint32_t>(arcMask) >> n) & 1u) != 0; }

// Appends the inner points of the arc from `from` through `middle` to `to`
// (plan circle, z := baseZ), in the order from `from` to `to`. False when
// the three points make no circle or the arc cannot be divided; nothing is
// appended then (also for a drawing scale not above 0).
bool AppendArcPoints(const FPoint& from, const FPoint& to, const FPoint& middle, double drawingScale, double baseZ,
                     const TessellationSettings& tessellation, FPointArray* plan) {
  if (!(drawingScale > 0.0)) return false;
  Point3d centre{};
  double radius = 0.0;
  if (CircleThroughThreePoints(ToPoint(from), ToPoint(to), ToPoint(middle), &centre, &radius) != 1) return false;
  double a0 = NormalizeAngleDeg(PointAngleDeg(ToPoint(from), centre));
  double a1 = NormalizeAngleDeg(PointAngleDeg(ToPoint(to), centre));
  const double am = NormalizeAngleDeg(PointAngleDeg(ToPoint(middle), centre));
  if (a0 >= a1) a1 += 360.0;
  // The arc is divided counter-clockwise; when the middle point is not on
  // the counter-clockwise arc from `from` to `to`, it runs the other way.
  const bool reversed = a1 < (a0 >= am ? am + 360.0 : am);
  if (reversed) {
    a0 = NormalizeAngleDeg(PointAngleDeg(ToPoint(to), centre));
    a1 = NormalizeAngleDeg(PointAngleDeg(ToPoint(from), centre));
    if (a0 >= a1) a1 += 360.0;
  }
  Point3d points[kMaxBodyPoints];
  const int count =
      TessellateBentBody(centre, DegToRad(a0), DegToRad(a1), radius, Point3d{1.0, 0.0, 0.0}, Point3d{0.0, 0.0, 1.0},
                         0.0, 1.0 / drawingScale, UnitMatrix, UnitMatrix, tessellation, points);
  if (count < 3) return false;
  for (int k = 1; k < count - 1; ++k) {
    const Point3d& p = points[reversed ? count - 1 - k : k];
    plan->emplace_back(p.x, p.y, baseZ);
  }
  return true;
}

// The plan outline of a plate or extruded member from its frame outline:
// the corners F0, F2, F3, ... in order (F1 is the thickness), arcs divided,
// corners that repeat the one before merged. False when it crosses itself.
bool BuildPlanOutline(const FPointArray& frame, int arcMask, double drawingScale, double baseZ,
                      const TessellationSettings& tessellation, FPointArray* plan) {
  plan->clear();
  const size_t last = frame.size() - 1;
  int n = 0;
  for (size_t i = 0; i <= last; i = (i == 0 ? 2 : i + 1), ++n) {
    bool arcDrawn = false;
    if (ArcBitSet(arcMask, n)) {
      const size_t prev = i == 0 ? last : (i == 2 ? 0 : i - 1);
      size_t next = i == 0 ? 2 : i + 1;
      if (next > last) next = 0;
      arcDrawn = AppendArcPoints(frame[prev], frame[next], frame[i], drawingScale, baseZ, tessellation, plan);
    }
    // The arc's points already pass through its middle corner; adding the
    // corner after them would turn the outline back on itself.
    if (arcDrawn) continue;
    if (!plan->empty() && SameCorner(plan->back(), frame[i])) continue;
    plan->push_back(frame[i]);
  }
  if (plan->size() > 1 && SameCorner(plan->back(), plan->front())) plan->pop_back();
  return IsOutlineSelfIntersecting(*plan) == 0;
}

// The frame of a member whose corners start along `first` (x axis) with
// its z axis towards `up` (made square to x): toFrame and toWorld.
void MemberFrame(const FPoint& first, const Point3d& up, Matrix4d* toFrame, Matrix4d* toWorld) {
  Point3d xAxis{};
  NormalizeVector(ToPoint(first), &xAxis);
  Point3d yAxis{};
  PerpendicularToBoth(xAxis, up, &yAxis);
  AxisFrameMatrices(xAxis, yAxis, toFrame, toWorld);
}

// z against the thickness.
Point3d AgainstThickness(const FPoint& thickness) {
  Point3d along{};
  NormalizeVector(ToPoint(thickness), &along);
  return Point3d{-along.x, -along.y, -along.z};
}

// The unit normal of a plate's corners (F0, F2, F3, ...; Newell's sum, so
// concave outlines are fine), turned away from the thickness t. False when
// the corners span no plane or t lies in it.
bool PlateNormal(const FPointArray& frame, const FPoint& t, Point3d* normal) {
  FPointArray corners = frame;
  corners.erase(corners.begin() + 1);
  Point3d sum{0.0, 0.0, 0.0};
  for (size_t i = 0; i < corners.size(); ++i) {
    const FPoint& a = corners[i];
    const FPoint& b = corners[(i + 1) % corners.size()];
    sum.x += (a.y - b.y) * (a.z + b.z);
    sum.y += (a.z - b.z) * (a.x + b.x);
    sum.z += (a.x - b.x) * (a.y + b.y);
  }
  Point3d along{};
  if (NormalizeVector(sum, normal) != 0 || NormalizeVector(ToPoint(t), &along) != 0) return false;
  const double cosine = DotProduct(*normal, along);
  if (std::fabs(cosine) < 1e-6) return false;
  if (cosine > 0.0) *normal = Point3d{-normal->x, -normal->y, -normal->z};
  return true;
}

void TransformOutline(const Matrix4d& m, FPointArray* outline) {
  for (FPoint& p : *outline) p = ToFPoint(TransformedPoint(ToPoint(p), m));
}

// Frees the half-built entity of a member that is not built.
int Abandon(Index* entity) {
  // Freeing an entity of our own cannot fail.
  (void)CommitEntity(entity, kCommitFree);
  return 0;
}

// Takes the entity from its frame to the drawing (toWorld, then the offset
// of P0) and puts it in front of the chain; a failing transform frees it.
int PlaceAndLink(Index* entity, const Matrix4d* toWorld, const FPoint& origin, Index** chain) {
  if (toWorld != nullptr) {
    if (TransformEntityChain(entity, *toWorld) != kDbOk) return Abandon(entity);
    const Point3d offset = ToPoint(origin);
    AddOffsetToEntity(entity, 1, &offset);
  }
  LinkEntityChain(chain, entity);
  return 1;
}

// One end of a panel: a rectangle across the edge from `tail` to `tip`
// (width direction towards `tip`), raised by half the thickness. False for
// an edge of no length.
bool PanelEnd(const FPoint& tip, const FPoint& tail, const FPoint& thickness, SRectangle* end) {
  Point3d direction{};
  if (NormalizeVector(ToPoint(tip - tail), &direction) != 0) return false;
  Point3d centre{};
  MidPoint(ToPoint(tip), ToPoint(tail), &centre);
  centre = Point3d{centre.x + thickness.x / 2.0, centre.y + thickness.y / 2.0, centre.z + thickness.z / 2.0};
  Point3d normal{};
  UnitCrossProduct(direction, ToPoint(thickness), &normal);
  return MakeRectRecord(centre, GetDistance3D(ToPoint(tip), ToPoint(tail)), thickness.Length(), normal, direction,
                        end) == 0;
}

}  // namespace

void BuildSlabExtrusion(const FPointArray& frameOutline, const Matrix4d& toFrame, const Matrix4d& toWorld,
                        Matrix4d* extrusion, bool levelFlag) {
  MatrixIdentity(extrusion);
  if (frameOutline.size() < 2) return;
  const FPoint t = frameOutline[1] - frameOutline[0];
  const double length = t.Length();
  const double plan = std::hypot(t.x, t.y);
  double b = NormalizeAngleDeg(RadToDeg(std::atan2(t.z, plan)));
  if (b >= 180.0) b -= 180.0;
  if (CompareWithTolerance(b, kPlainExtrusionAngle) < 0 || CompareWithTolerance(b, 180.0 - kPlainExtrusionAngle) > 0) {
    extrusion->m[3][2] = -length;
    return;
  }
  // A steep thickness vector gives the plate's vertical thickness.
  const double depth = length / std::cos(std::asin(plan / length));
  if (!levelFlag) {
    const Point3d shift = TransformedDirection(Point3d{0.0, 0.0, -depth}, toFrame);
    extrusion->m[3][0] = shift.x;
    extrusion->m[3][1] = shift.y;
    extrusion->m[3][2] = shift.z;
    return;
  }
  // The far face laid level: every point, taken to drawing axes, goes onto
  // the plane `depth` below the lowest corner.
  double lowest = frameOutline[0].z;
  for (size_t i = 2; i < frameOutline.size(); ++i) lowest = std::min(lowest, frameOutline[i].z);
  Matrix4d flatten;
  MatrixIdentity(&flatten);
  flatten.m[2][2] = 0.0;
  flatten.m[3][2] = lowest - depth;
  MatrixMultiply(toWorld, flatten, extrusion);
  MatrixMultiply(*extrusion, toFrame, extrusion);
}

int BuildSlab(const FPointArray& outline, int arcMask, double drawingScale, int32_t layer, Index** chain,
              bool levelFlag, const TessellationSettings& tessellation) {
  if (outline.size() < 3) return 0;
  const FPoint& p0 = outline[0];
  const FPoint& p1 = outline[1];
  // The thickness is taken downwards from the corners.
  const bool up = !(p1.z > p0.z);
  const FPoint t = up ? p1 - p0 : p0 - p1;
  FPointArray frame;
  frame.reserve(outline.size());
  frame.emplace_back(0.0, 0.0, 0.0);
  frame.push_back(t);
  for (size_t i = 2; i < outline.size(); ++i) frame.push_back(outline[i] - p0);

  // The plate is built on its own plane: with the frame's z against the
  // thickness alone, a thickness not square to a sloped plate would leave
  // the corners at different frame levels, where caps and sides cannot be
  // built. For a square thickness both frames agree.
  Point3d frameZ{};
  if (!PlateNormal(frame, t, &frameZ)) frameZ = AgainstThickness(t);
  Matrix4d toFrame;
  Matrix4d toWorld;
  MemberFrame(frame[2], frameZ, &toFrame, &toWorld);
  Matrix4d extrusion;
  BuildSlabExtrusion(frame, toFrame, toWorld, &extrusion, levelFlag && t.z != 0.0);
  if (!up) {
    // The corners given are the plate's lower face: lift it by the extrusion.
    Matrix4d lift;
    MatrixTranslate(Point3d{extrusion.m[3][0], extrusion.m[3][1], extrusion.m[3][2]}, -1, &lift);
    MatrixMultiply(lift, toWorld, &toWorld);
  }
  TransformOutline(toFrame, &frame);
  FPointArray plan;
  if (!BuildPlanOutline(frame, arcMask, drawingScale, frame[0].z, tessellation, &plan)) return 0;

  Index* entity = nullptr;
  if (CreateEntityWithVariant(kSurfaceClass, kArchFigureVariant, kArchModeNumber, layer, &entity) != kDbOk) return 0;
  if (BuildExtrusionSideFaces(plan, extrusion, entity, -1) != kDbOk) return Abandon(entity);
  if (BuildCapFacesByTransform(0, plan, extrusion, entity) != 1) return Abandon(entity);
  return PlaceAndLink(entity, &toWorld, p0, chain);
}

int BuildFixturePanel(const FPointArray& outline, int32_t layer, Index** chain, bool flatCheck) {
  if (IsFlatOutline(outline, flatCheck ? 1 : 0) == 0) return 0;
  const FPoint thickness = outline[1] - outline[0];
  if (!(thickness.Length() > 0.0)) return 0;
  const size_t count = outline.size();
  if (count != 4 && count != 5) return 0;

  SRectangle2 box{};
  const FPoint& p0 = outline[0];
  const FPoint& p2 = outline[2];
  const FPoint& p3 = outline[3];
  bool ok = PanelEnd(p2, p0, thickness, &box.s[0]);
  ok = ok && (count == 4 ? PanelEnd(p2, p3, thickness, &box.s[1]) : PanelEnd(p3, outline[4], thickness, &box.s[1]));
  if (!ok) return 0;
  for (int32_t& l : box.l) l = 1;
  if (count == 4) {
    // Two panels that meet at a corner would overlap there: the first end
    // wide enough gives up one unit on its far side.
    for (SRectangle& end : box.s) {
      if (end.r[0] >= 2.0) {
        end.r[0] -= 1.0;
        for (int k = 0; k < 3; ++k) end.o[k] -= 0.5 * end.x[k];
        break;
      }
    }
  }

  Index* entity = nullptr;
  if (CreateEntityWithVariant(kSurfaceClass, kArchFigureVariant, kArchModeNumber, layer, &entity) != kDbOk) return 0;
  if (AddSubrecords(entity, kKindSrectangle2, {&box}) != kDbOk) return Abandon(entity);
  LinkEntityChain(chain, entity);
  return 1;
}

int BuildExtrudedOutline(const FPointArray& outline, int arcMask, double drawingScale, int32_t layer, Index** chain,
                         const TessellationSettings& tessellation) {
  if (outline.size() < 4) return 0;
  const FPoint& p0 = outline[0];
  bool level = true;
  for (size_t i = 2; i < outline.size(); ++i) level = level && std::fabs(outline[i].z - p0.z) <= kCornerMergeDistance;

  FPointArray frame = outline;
  Matrix4d toWorld;
  if (!level) {
    for (FPoint& p : frame) p = p - p0;
    Matrix4d toFrame;
    MemberFrame(frame[2], AgainstThickness(frame[1]), &toFrame, &toWorld);
    TransformOutline(toFrame, &frame);
  }
  const double h0 = frame[0].z;
  const double h1 = frame[1].z;
  FPointArray plan;
  if (!BuildPlanOutline(frame, arcMask, drawingScale, h0, tessellation, &plan)) return 0;
  // Corners may stray from the level by up to 0.1; the side panels take
  // their width direction from the corners and would lean with them.
  for (FPoint& p : plan) p.z = h0;

  Index* entity = nullptr;
  if (CreateEntityWithVariant(kSurfaceClass, kArchFigureVariant, kArchModeNumber, layer, &entity) != kDbOk) return 0;
  // The panels' height is kept positive whichever of the two heights is
  // the upper one.
  if (BuildSideFaces(std::max(h0, h1), std::min(h0, h1), plan, entity) != kDbOk) return Abandon(entity);
  if (BuildCapFacesAtHeights(0, h0, h1, plan, entity) != 1) return Abandon(entity);
  return PlaceAndLink(entity, level ? nullptr : &toWorld, p0, chain);
}
