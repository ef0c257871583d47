/*
 * Splits an outline into triangles and adds them to an entity as faces. BuildLevel holds the whole
 * algorithm and leaves the output to a FaceWriter; each public builder wraps its arguments in one
 * writer and starts a level. For a pocket, the writer's Recurse calls the same public builder
 * again with the depth raised, so levels share only the entity and the caller's references.
 * BuildPlanarOutlineFaces goes a step ahead for a tilted outline: the outline tests work in plan,
 * so it turns the points level and passes the inverse rotation for the writer to apply.
 */
#include "convert_arch_elec/outline_faces.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "convert_arch_elec/face_builders.h"
#include "convert_arch_elec/outline_tests.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// A pocket vertex that has been taken into a pocket already.
constexpr uint8_t kVertexTaken = 255;

// How one member of the family writes its faces.
struct FaceWriter {
  virtual ~FaceWriter() = default;
  // Adjusts the fan centre found inside the outline.
  virtual void PlaceCentre(const FPointArray& /*outline*/, FPoint* /*centre*/) const {}
  // Fan and Triangle return a store status, where 0 is success; Recurse returns a builder's
  // result, where 0 is failure. The checks in BuildLevel differ for that reason.
  virtual DbStatus Fan(const FPoint& centre, const FPointArray& points) const = 0;
  virtual DbStatus Triangle(const FPointArray& points) const = 0;
  virtual int Recurse(int depth, const FPointArray& pocket) const = 0;
};

int BuildLevel(int depth, const FPointArray& outline, const FaceWriter& writer) {
  if (depth + 1 > kOutlineFaceMaxDepth) return 0;
  FPoint centre;
  if (FindPointInsideOutline(outline, &centre) == 0) return 0;
  writer.PlaceCentre(outline, &centre);

  std::vector<uint8_t> flags;
  // With no vertex hidden, one fan from the centre covers the outline and no pocket remains.
  if (ClassifyOutlineVertices(centre, outline, &flags) == 0) {
    return writer.Fan(centre, outline) == 0 ? 1 : 0;
  }
  FPointArray visible;
  for (size_t i = 0; i < outline.size(); ++i) {
    if (flags[i] == kVertexVisible) visible.push_back(outline[i]);
  }
  if (visible.size() < 3) return 0;
  // Leaving out a hidden run puts a chord between the visible vertices on either side of it; the
  // pocket between that chord and the run is filled below.
  if (writer.Fan(centre, visible) != 0) return 0;

  const size_t n = outline.size();
  size_t p = 0;
  while (p < n) {
    if (flags[p] != kVertexHidden) {
      ++p;
      continue;
    }
    // Back to the visible vertex in front of the hidden run.
    size_t j = p;
    // Only a run that spans the end of the list goes back more than one step. With 8 points and 0
    // and 7 hidden, p = 0 steps over 7, marks it taken and stops at 6; the pocket becomes 6, 7, 0,
    // 1, and the scan later passes 7 by.
    for (;;) {
      j = (j + n - 1) % n;
      // At least three vertices are visible here, so both walks meet one before they come round to
      // p, and the two ends of the pocket are different vertices.
      if (j == p) return 0;
      if (flags[j] == kVertexVisible) break;
      flags[j] = kVertexTaken;
    }
    FPointArray pocket;
    for (size_t k = j; k != p; k = (k + 1) % n) pocket.push_back(outline[k]);
    pocket.push_back(outline[p]);
    flags[p] = kVertexTaken;
    // On to the visible vertex behind it.
    size_t q = p;
    bool wrapped = false;
    for (;;) {
      q = (q + 1) % n;
      if (q == 0) wrapped = true;
      if (q == p) return 0;
      pocket.push_back(outline[q]);
      if (flags[q] == kVertexVisible) break;
      flags[q] = kVertexTaken;
    }
    FPoint inner;
    // The centre is inside the outline, so an even number of crossings puts the pocket's point
    // inside too. A pocket that fails either test, such as one whose points all lie on one line,
    // is passed over and the level still succeeds.
    if (FindPointInsideOutline(pocket, &inner) != 0 && SegmentCrossesOutlineOdd(centre, inner, outline) == 0) {
      if (pocket.size() == 3) {
        if (writer.Triangle(pocket) != 0) return 0;
      } else if (writer.Recurse(depth + 1, pocket) == 0) {
        return 0;
      }
    }
    // The walk went past the end of the list, so everything from p on is dealt with; going on from
    // q + 1 would scan the front again.
    if (wrapped) break;
    p = q + 1;
  }
  return 1;
}

struct ByTransform final : FaceWriter {
  const Matrix4d& m;
  Index* entity;
  ByTransform(const Matrix4d& mm, Index* e) : m(mm), entity(e) {}
  DbStatus Fan(const FPoint& c, const FPointArray& pts) const override { return AddFanFacesAndCopy(c, pts, m, entity); }
  DbStatus Triangle(const FPointArray& pts) const override { return AddTriangleFaceAndCopy(pts, m, entity); }
  int Recurse(int depth, const FPointArray& pocket) const override {
    return BuildCapFacesByTransform(depth, pocket, m, entity);
  }
};

struct AtHeights final : FaceWriter {
  double h1, h2;
  Index* entity;
  AtHeights(double a, double b, Index* e) : h1(a), h2(b), entity(e) {}
  DbStatus Fan(const FPoint& c, const FPointArray& pts) const override {
    return BuildTopBottomFaces(h1, h2, c, pts, entity);
  }
  DbStatus Triangle(const FPointArray& pts) const override { return AddTriangleFacesAtHeights(h1, h2, pts, entity); }
  int Recurse(int depth, const FPointArray& pocket) const override {
    return BuildCapFacesAtHeights(depth, h1, h2, pocket, entity);
  }
};

struct WithEdges final : FaceWriter {
  // The caller's list goes down unchanged to each level, so a pocket's closing chord is compared
  // with the caller's edges and not with the pocket's own.
  const FPointArray& edges;
  const Matrix4d& m;
  Index* entity;
  WithEdges(const FPointArray& ed, const Matrix4d& mm, Index* e) : edges(ed), m(mm), entity(e) {}
  // The box centre comes with z 0; for an outline level at z 5 the fan would otherwise rise to a
  // cone.
  void PlaceCentre(const FPointArray& outline, FPoint* centre) const override { centre->z = outline[0].z; }
  DbStatus Fan(const FPoint& c, const FPointArray& pts) const override {
    return AddFanFacesWithEdges(c, pts, edges, m, entity);
  }
  DbStatus Triangle(const FPointArray& pts) const override { return AddTriangleFace(pts, m, entity); }
  int Recurse(int depth, const FPointArray& pocket) const override {
    return BuildOutlineFanFaces(depth, pocket, edges, m, entity);
  }
};

}  // namespace

int BuildCapFacesByTransform(int depth, const FPointArray& outline, const Matrix4d& transform, Index* entity) {
  return BuildLevel(depth, outline, ByTransform(transform, entity));
}

int BuildCapFacesAtHeights(int depth, double height1, double height2, const FPointArray& outline, Index* entity) {
  return BuildLevel(depth, outline, AtHeights(height1, height2, entity));
}

int BuildOutlineFanFaces(int depth, const FPointArray& outline, const FPointArray& edges, const Matrix4d& transform,
                         Index* entity) {
  return BuildLevel(depth, outline, WithEdges(edges, transform, entity));
}

int BuildPlanarOutlineFaces(FPointArray* outline, Index* entity) {
  FPointArray& pts = *outline;
  const size_t n = pts.size();
  if (n < 3) return 0;
  if (n <= 4) {
    SPolylinePoint v[4] = {};
    for (size_t i = 0; i < n; ++i) {
      v[i].typ = 1;
      v[i].sty = kFaceEdge;
      v[i].x = pts[i].x;
      v[i].y = pts[i].y;
      v[i].z = pts[i].z;
    }
    SPolyline face{};
    face.flg = 1;
    face.cnt = static_cast<int32_t>(n);
    face.p = v;
    return AddSubrecords(entity, kKindSpolyline, {&face}) == 0 ? 1 : 0;
  }

  const Point3d p0{pts[0].x, pts[0].y, pts[0].z};
  Point3d u1;
  if (NormalizeVector(Point3d{pts[1].x - p0.x, pts[1].y - p0.y, pts[1].z - p0.z}, &u1) != 0) return 0;
  Point3d normal{0.0, 0.0, 0.0};
  bool found = false;
  for (size_t i = 2; i < n && !found; ++i) {
    const Point3d d{pts[i].x - p0.x, pts[i].y - p0.y, pts[i].z - p0.z};
    Point3d ui;
    if (NormalizeVector(d, &ui) != 0) continue;  // a repeat of point 0 spans no plane
    // The limit is the cosine of about 0.1 degree, and fabs also rules out points behind point 0.
    // After (0,0,0) and (1,0,0), the point (2,0,0) gives 1 and is skipped, while (2,2,0) gives
    // 0.707 and a normal along z.
    if (std::fabs(DotProduct(u1, ui)) <= 0.9999985) {
      UnitCrossProduct(u1, d, &normal);
      found = true;
    }
  }
  if (!found) return 0;

  // Turn the plane's normal about z into the xz plane, then about y onto +z.
  const double a = DegToRad(FPoint(normal.x, normal.y, normal.z).GetAngleXY());
  Matrix4d s, r, q, inverse, sBack, rBack;
  MatrixRotateZ(a, &s);
  const Point3d turned = TransformedDirection(normal, s);
  // A turned normal along x has angle 0 and needs 90 degrees; one already on +z has 90 and needs
  // none.
  const double b = DegToRad(90.0 - FPoint(turned.x, turned.y, turned.z).GetAngleXZ());
  MatrixRotateY(b, &r);
  MatrixMultiply(s, r, &q);
  // The way back undoes the turns in reverse order, y before z; in the other order a tilted
  // outline would not return to its plane.
  MatrixRotateY(-b, &rBack);
  MatrixRotateZ(-a, &sBack);
  MatrixMultiply(rBack, sBack, &inverse);

  // The rotation is about the origin, so the flat points share one z that need not be 0.
  for (FPoint& p : pts) {
    const Point3d flat = TransformedPoint(Point3d{p.x, p.y, p.z}, q);
    p = FPoint(flat.x, flat.y, flat.z);
  }
  return BuildOutlineFanFaces(0, pts, pts, inverse, entity);
}
