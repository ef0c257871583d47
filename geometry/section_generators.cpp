#include "geometry/section_generators.h"

#include <cstdlib>
#include <initializer_list>

#include "geometry/body_contact.h"
#include "geometry/circle_rings.h"
#include "geometry/coarse_path.h"
#include "geometry/crossing.h"
#include "geometry/kernel.h"
#include "geometry/meshes.h"
#include "geometry/plane2d.h"
#include "geometry/section_mesh.h"
#include "geometry/space3d.h"
#include "platform/failure.h"

namespace {

// Cut lists of the mesh-based sections: each of the three partial lists
// and their merged list.
constexpr int kCutListPoints = kCircleSectionPoints;
// Corner lines of an srectangle2 body and the most crossings a plane can
// have with them and the two end rectangles.
constexpr int kRectLines = 4;
static_assert(kSrectangle2SectionPoints == kRectLines * (kMeshStride - 1) + 2 * kRectLines,
              "the rectangle section holds every possible crossing");
constexpr int kBandOutlinePoints = kBandOutlineMaxPoints;

// A list of points that stops filling at its capacity: the capacities are
// far above what a section yields in use, and nothing is ever written past
// them.
struct PointList {
  Point3d* points;
  int capacity;
  int count;
  void Append(const Point3d& p) {
    if (count < capacity) points[count++] = p;
  }
};

Point3d GeneratorPlus(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d GeneratorMinus(const Point3d& a, const Point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Point3d UnitCross(const Point3d& a, const Point3d& b) {
  Point3d c;
  UnitCrossProduct(a, b, &c);
  return c;
}

Point3d Unit(const Point3d& v) {
  Point3d u;
  NormalizeVector(v, &u);
  return u;
}

// Appends the crossing of the edge s0s1 with the plane, when there is one.
void CutEdge(const Point3d& p, const Point3d& n, const Point3d& s0, const Point3d& s1, PointList* cuts) {
  Point3d hit;
  if (SegmentPlaneIntersect(p, n, s0, s1, &hit) == 0) cuts->Append(hit);
}

// Puts the points (frame coordinates) into angle order about the first,
// which keeps its place: slot k receives, among slots k..m-1, the first
// point of the smallest angle (a later point moves forward only on a
// strictly smaller angle), so equal angles keep their order.
//
// The angles are counted from the direction towards the mean of the
// points, in (-pi, pi]. The first point lies on the outline of the section,
// so the others lie within less than a half turn about that direction and
// ascending angles walk the outline. Counted from the frame's x axis
// instead, the wedge of the other points may straddle angle 0, and the
// order would jump across the section, losing edges of the outline and
// making edges through its inside. Points at the first point (within
// 0.001) go last: a fan's rings start and end at their station, so a cut
// across a fan body yields its centre twice, and the second copy at the
// end closes the open chain through the fan's second flat face.
void GeneratorAngleOrder(Point3d* pts, int m) {
  if (m < 3) return;
  const Point3d ref = pts[0];
  Point3d mean = {0.0, 0.0, 0.0};
  for (int i = 0; i < m; ++i) {
    mean.x += pts[i].x / m;
    mean.y += pts[i].y / m;
  }
  const double base = PointAngle2D(mean, ref);
  auto angle = [&](const Point3d& p) {
    if (PointsDifferTol2D(p, ref, kLengthTolerance) == 0) return 2.0 * k2Pi;
    double a = PointAngle2D(p, ref) - base;
    if (a > kPi) a -= k2Pi;
    if (a <= -kPi) a += k2Pi;
    return a;
  };
  for (int k = 1; k <= m - 2; ++k) {
    double ak = angle(pts[k]);
    for (int j = k + 1; j <= m - 1; ++j) {
      const double aj = angle(pts[j]);
      if (aj < ak) {
        SwapPoints(&pts[k], &pts[j]);
        ak = aj;
      }
    }
  }
}

// Chains the points from the first: slot k+1 receives, among the later
// slots, the point nearest to the point in slot k (ties keep the earlier).
void NearestNeighbourChain(Point3d* pts, int m) {
  for (int k = 0; k <= m - 2; ++k) {
    double best = GetDistance3D(pts[k], pts[k + 1]);
    for (int j = k + 2; j <= m - 1; ++j) {
      const double d = GetDistance3D(pts[k], pts[j]);
      if (d < best) {
        SwapPoints(&pts[k + 1], &pts[j]);
        best = d;
      }
    }
  }
}

// The points where the line through a and a + u crosses the edges of the
// polygons, found in the frame of the plane, made distinct. A closed
// polygon has the edge from its last point back to its first.
int LineVsPolygons(const Point3d& a, const Point3d& u, const Point3d& n, const Point3d* const* polygons,
                   const int* counts, int polygon_count, bool closed, Point3d* out) {
  const AxisViewFrame frame(n);
  const Point3d fa = frame.Local(a);
  const Point3d fb = frame.Local(GeneratorPlus(a, u));
  PointList hits{out, kSectionCrossingPoints, 0};
  for (int k = 0; k < polygon_count; ++k) {
    const Point3d* poly = polygons[k];
    const int m = counts[k];
    const int edges = closed ? m : m - 1;
    for (int i = 0; i < edges; ++i) {
      const Point3d e0 = frame.Local(poly[i]);
      const Point3d e1 = frame.Local(poly[i + 1 < m ? i + 1 : 0]);
      Point3d hit;
      if (SegmentLineIntersect3D(e0, e1, fa, fb, &hit) == 0) hits.Append(frame.World(hit));
    }
  }
  return RemoveDuplicatePoints(out, hits.count, out);
}

// 1 when one of the crossing points lies on the segment ab, else 0.
int AnyPointOnSegment(const Point3d& a, const Point3d& b, const Point3d* pts, int count) {
  for (int i = 0; i < count; ++i) {
    if (PointOnSegment3D(a, b, pts[i]) == 0) return 1;
  }
  return 0;
}

// Plane section of a body whose rings are in mesh (R rings of C points):
// the cut points of the first half, the middle ring and the second half,
// ordered into one chain when the middle ring is cut, else into up to two
// pieces. closed_rings adds each ring's edge from its last point to its
// first.
int MeshPlaneSection(const Point3d* mesh, int rings, int per_ring, bool closed_rings, const Point3d& p,
                     const Point3d& n, Point3d* out1, int* count1, Point3d* out2, int* count2) {
  Point3d first[kCutListPoints], middle[kCutListPoints], second[kCutListPoints];
  PointList la{first, kCutListPoints, 0};
  PointList lm{middle, kCutListPoints, 0};
  PointList lz{second, kCutListPoints, 0};
  const int g = rings / 2;

  auto cut_ring = [&](int i, PointList* list) {
    if (per_ring < 2) return;
    const Point3d* ring = MeshPoint(mesh, i, 0);
    for (int j = 0; j + 1 < per_ring; ++j) CutEdge(p, n, ring[j], ring[j + 1], list);
    if (closed_rings) CutEdge(p, n, ring[0], ring[per_ring - 1], list);
  };
  auto cut_generators = [&](int i, PointList* list) {
    const Point3d* ring = MeshPoint(mesh, i, 0);
    const Point3d* next = MeshPoint(mesh, i + 1, 0);
    for (int j = 0; j < per_ring; ++j) CutEdge(p, n, ring[j], next[j], list);
  };

  for (int i = 0; i < g; ++i) cut_ring(i, &la);
  for (int i = 0; i < g; ++i) cut_generators(i, &la);
  if (g < rings) cut_ring(g, &lm);
  for (int i = g + 1; i < rings; ++i) cut_ring(i, &lz);
  for (int i = g; i + 1 < rings; ++i) cut_generators(i, &lz);

  const AxisViewFrame frame(n);
  for (PointList* list : {&la, &lm, &lz}) {
    for (int i = 0; i < list->count; ++i) list->points[i] = frame.Local(list->points[i]);
  }

  auto write = [&](const PointList& list, Point3d* out, int* count) {
    for (int i = 0; i < list.count; ++i) out[i] = frame.World(list.points[i]);
    *count = list.count;
  };

  if (lm.count == 0) {
    // The plane misses the middle ring: the halves are separate pieces.
    GeneratorAngleOrder(la.points, la.count);
    GeneratorAngleOrder(lz.points, lz.count);
    if (la.count > 0) {
      write(la, out1, count1);
      if (lz.count == 0) return 1;
      write(lz, out2, count2);
      return 2;
    }
    if (lz.count == 0) return 0;
    write(lz, out1, count1);
    return 1;
  }

  // One piece: the three lists merged in order, then chained.
  Point3d merged[kCutListPoints];
  PointList all{merged, kCutListPoints, 0};
  for (const PointList* list : {&la, &lm, &lz}) {
    for (int i = 0; i < list->count; ++i) all.Append(list->points[i]);
  }
  NearestNeighbourChain(all.points, all.count);
  write(all, out1, count1);
  return 1;
}

// Cuts corner lines (line i at lines[182 * i], counts[i] points, below 1
// for none) and the end edges between neighbouring lines, the last line's
// neighbour being the first.
void CutCornerLines(const Point3d* lines, const int* counts, int line_count, const Point3d& p, const Point3d& n,
                    PointList* cuts) {
  auto length = [&](int i) { return counts[i] > kMeshStride ? kMeshStride : counts[i]; };
  for (int i = 0; i < line_count; ++i) {
    const Point3d* line = lines + i * kMeshStride;
    for (int j = 0; j + 1 < length(i); ++j) CutEdge(p, n, line[j], line[j + 1], cuts);
  }
  for (int k = 0; k < line_count; ++k) {
    const int l = k + 1 < line_count ? k + 1 : 0;
    if (length(k) < 1 || length(l) < 1) continue;
    const Point3d* lk = lines + k * kMeshStride;
    const Point3d* ll = lines + l * kMeshStride;
    CutEdge(p, n, lk[0], ll[0], cuts);
    CutEdge(p, n, lk[length(k) - 1], ll[length(l) - 1], cuts);
  }
}

// Makes the cut points distinct, puts them into angle order about the
// first in the frame of the plane and writes at most capacity of them to
// out. Returns the count.
int OrderSection(const PointList& cuts, const Point3d& n, Point3d* out, int capacity) {
  int m = RemoveDuplicatePoints(cuts.points, cuts.count, cuts.points);
  if (m == 0) return 0;
  const AxisViewFrame frame(n);
  for (int i = 0; i < m; ++i) cuts.points[i] = frame.Local(cuts.points[i]);
  GeneratorAngleOrder(cuts.points, m);
  if (m > capacity) m = capacity;
  for (int i = 0; i < m; ++i) out[i] = frame.World(cuts.points[i]);
  return m;
}

// ---- Section plane normals ---------------------------------------------------

bool SameDirection(const Point3d& u, const Point3d& w) { return PointsDiffer3DFixed(u, w) == 0; }

Point3d Scircle2Normal(const Point3d& dir1, const Point3d& dir2, const Point3d& u) {
  Point3d w;
  if (DirectionsParallel(dir1, dir2) == 0) {
    w = {0.0, 0.0, 0.0};
    PerpendicularVector(dir1, &w);
  } else {
    w = UnitCross(dir1, dir2);
  }
  if (SameDirection(u, w)) return Unit(dir1);
  return UnitCross(u, w);
}

Point3d Sfan2Normal(const Point3d& end1, const Point3d& dir1, const Point3d& end2, const Point3d& dir2,
                    const Point3d& u) {
  const Point3d w =
      DirectionsParallel(dir1, dir2) == 0 ? UnitCross(dir1, GeneratorMinus(end2, end1)) : UnitCross(dir1, dir2);
  return UnitCross(u, w);
}

Point3d Srectangle2Normal(const Point3d& end1, const Point3d& dir1, const Point3d& end2, const Point3d& dir2,
                          const Point3d& u) {
  Point3d w;
  if (DirectionsParallel(dir1, dir2) == 0) {
    Point3d d = Unit(GeneratorMinus(end2, end1));
    if (DirectionsParallel(d, dir1) == 0) PerpendicularVector(dir1, &d);
    w = UnitCross(dir1, d);
  } else {
    w = UnitCross(dir1, dir2);
  }
  return UnitCross(u, w);
}

Point3d Spolygon2Normal(const Point3d& end1, const Point3d& dir1, const Point3d& end2, const Point3d& dir2,
                        const Point3d& u) {
  Point3d w;
  if (DirectionsParallel(dir1, dir2) == 0) {
    const Point3d d = GeneratorMinus(end2, end1);
    if (DirectionsParallel(d, dir1) == 0) {
      w = {0.0, 0.0, 0.0};
      PerpendicularVector(d, &w);
    } else {
      w = UnitCross(dir1, d);
    }
  } else {
    w = UnitCross(dir1, dir2);
  }
  if (SameDirection(u, w)) return Unit(dir1);
  return UnitCross(u, w);
}

Point3d Sline2Normal(const Point3d& dir1, const Point3d& dir2, const Point3d& u) {
  return UnitCross(u, UnitCross(dir1, dir2));
}

// The unit direction of the segment; false for a zero-length segment.
bool SegmentDirection(const Point3d& a, const Point3d& b, Point3d* u) {
  return NormalizeVector(GeneratorMinus(b, a), u) == 0;
}

}  // namespace

// ---- Corner lines -------------------------------------------------------------

int Srectangle2CornerLines(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double width1, double height1,
                           const Point3d& end2, const Point3d& dir2, const Point3d& ref2, double width2, double height2,
                           const double bend_radii[4], const int joint_types[4], Point3d* lines, int counts[4]) {
  Point3d c1[4], c2[4];
  RectCornersInAxisFrame(end1, ref1, UnitCross(dir1, ref1), width1, height1, c1);
  RectCornersInAxisFrame(end2, ref2, UnitCross(dir2, ref2), width2, height2, c2);
  for (int i = 0; i < kRectLines; ++i) {
    counts[i] = ConnectionSideLine(c1[i], dir1, end1, c2[i], dir2, end2, bend_radii[i], joint_types[i],
                                   lines + i * kMeshStride);
  }
  return 0;
}

int Spolygon2CornerLines(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double radius1, int sides1,
                         const Point3d& end2, const Point3d& dir2, const Point3d& ref2, double radius2, int sides2,
                         double bend_radius, int joint_type, Point3d* lines, int* counts) {
  // A mesh has 182 rows, one per line.
  if (sides1 != sides2 || sides1 < 3 || sides1 > kMeshRows) return VAMO_FAIL(kKernelFailed);
  // The polygon routine writes a work value into the slot after the last.
  Point3d v1[kMeshRows + 1], v2[kMeshRows + 1];
  if (RegularPolygonPoints(end1, ref1, UnitCross(dir1, ref1), radius1, sides1, v1) != 0)
    return VAMO_FAIL(kKernelFailed);
  if (RegularPolygonPoints(end2, ref2, UnitCross(dir2, ref2), radius2, sides2, v2) != 0)
    return VAMO_FAIL(kKernelFailed);
  // Copied before the lines are written into a mesh that might hold them.
  const Point3d e1 = end1, d1 = dir1, e2 = end2, d2 = dir2;
  for (int i = 0; i < sides1; ++i) {
    counts[i] = ConnectionSideLine(v1[i], d1, e1, v2[i], d2, e2, bend_radius, joint_type, lines + i * kMeshStride);
  }
  return 0;
}

// ---- Plane sections -----------------------------------------------------------

int Scircle2PlaneSection(const Point3d& end1, const Point3d& dir1, double radius1, const Point3d& end2,
                         const Point3d& dir2, double radius2, double bend_radius, int joint_type, const Point3d& p,
                         const Point3d& n, Point3d* out1, int* count1, Point3d* out2, int* count2) {
  *count1 = 0;
  *count2 = 0;
  const Point3d plane_point = p, normal = n;
  int rings = 0, per_ring = 0;
  const int r = BuildCircleRings(end1, dir1, radius1, end2, dir2, radius2, bend_radius, joint_type, SectionMesh, &rings,
                                 &per_ring);
  if (r != 0) return r;
  return MeshPlaneSection(SectionMesh, rings, per_ring, true, plane_point, normal, out1, count1, out2, count2);
}

int Sfan2PlaneSection(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double radius1,
                      const Point3d& end2, const Point3d& dir2, const Point3d& ref2, double radius2, double start_angle,
                      double end_angle, int fan_flag, double bend_radius, int joint_type, const Point3d& p,
                      const Point3d& n, Point3d* out1, int* count1, Point3d* out2, int* count2) {
  *count1 = 0;
  *count2 = 0;
  const Point3d plane_point = p, normal = n;
  int rings = 0, per_ring = 0;
  // A fan's rings are closed through their station by the builder; an
  // arc's stay open, so no ring gets a closing edge here.
  const int r = BuildSectionRings(end1, dir1, ref1, radius1, end2, dir2, &ref2, radius2, start_angle, end_angle,
                                  fan_flag, bend_radius, joint_type, SectionMesh, &rings, &per_ring);
  if (r != 0) return r;
  return MeshPlaneSection(SectionMesh, rings, per_ring, false, plane_point, normal, out1, count1, out2, count2);
}

int Srectangle2PlaneSection(const Point3d& p, const Point3d& n, const Point3d& end1, const Point3d& dir1,
                            const Point3d& ref1, double width1, double height1, const Point3d& end2,
                            const Point3d& dir2, const Point3d& ref2, double width2, double height2,
                            const double bend_radii[4], const int joint_types[4], Point3d* out) {
  Point3d lines[kRectLines * kMeshStride];
  int counts[kRectLines] = {0, 0, 0, 0};
  Srectangle2CornerLines(end1, dir1, ref1, width1, height1, end2, dir2, ref2, width2, height2, bend_radii, joint_types,
                         lines, counts);
  Point3d cut_points[kSrectangle2SectionPoints];
  PointList cuts{cut_points, kSrectangle2SectionPoints, 0};
  CutCornerLines(lines, counts, kRectLines, p, n, &cuts);
  return OrderSection(cuts, n, out, kSrectangle2SectionPoints);
}

int Spolygon2PlaneSection(const Point3d& p, const Point3d& n, const Point3d& end1, const Point3d& dir1,
                          const Point3d& ref1, double radius1, int sides1, const Point3d& end2, const Point3d& dir2,
                          const Point3d& ref2, double radius2, int sides2, double bend_radius, int joint_type,
                          Point3d* out) {
  const Point3d plane_point = p, normal = n;
  int counts[kMeshRows] = {};
  if (Spolygon2CornerLines(end1, dir1, ref1, radius1, sides1, end2, dir2, ref2, radius2, sides2, bend_radius,
                           joint_type, SectionMesh, counts) != 0) {
    return VAMO_FAIL(kKernelFailed);
  }
  Point3d cut_points[kSpolygon2SectionPoints];
  PointList cuts{cut_points, kSpolygon2SectionPoints, 0};
  CutCornerLines(SectionMesh, counts, sides1, plane_point, normal, &cuts);
  return OrderSection(cuts, normal, out, kSpolygon2SectionPoints);
}

int Sline2PlaneSection(const Point3d& p, const Point3d& n, const Point3d& end1, const Point3d& dir1,
                       const Point3d& ref1, double width1, const Point3d& end2, const Point3d& dir2,
                       const Point3d& ref2, double width2, const double bend_radii[2], const int joint_types[2],
                       Point3d* out) {
  Point3d outline[kBandOutlinePoints];
  const int k = BandOutline(end1, ref1, dir1, width1, end2, ref2, dir2, width2, bend_radii, joint_types, outline);
  // Each outline edge crosses the plane at most once.
  Point3d cut_points[kBandOutlinePoints];
  PointList cuts{cut_points, kBandOutlinePoints, 0};
  for (int i = 0; i < k; ++i) CutEdge(p, n, outline[i], outline[i + 1 < k ? i + 1 : 0], &cuts);
  return OrderSection(cuts, n, out, kSline2SectionPoints);
}

// ---- Line generators ----------------------------------------------------------

int LineVsScircle2Section(const Point3d& end1, const Point3d& dir1, double radius1, const Point3d& end2,
                          const Point3d& dir2, double radius2, double bend_radius, int joint_type, const Point3d& a,
                          const Point3d& u, Point3d* out) {
  const Point3d start = a, along = u;
  const Point3d n = Scircle2Normal(dir1, dir2, along);
  auto* poly1 = static_cast<Point3d*>(std::malloc(sizeof(Point3d) * kCircleSectionPoints));
  auto* poly2 = static_cast<Point3d*>(std::malloc(sizeof(Point3d) * kCircleSectionPoints));
  int result = 0;
  if (poly1 != nullptr && poly2 != nullptr) {
    int c1 = 0, c2 = 0;
    const int pieces = Scircle2PlaneSection(end1, dir1, radius1, end2, dir2, radius2, bend_radius, joint_type, start, n,
                                            poly1, &c1, poly2, &c2);
    if (pieces == 1 || pieces == 2) {
      const Point3d* polys[2] = {poly1, poly2};
      const int counts[2] = {c1, c2};
      result = LineVsPolygons(start, along, n, polys, counts, pieces, true, out);
    }
  }
  std::free(poly1);
  std::free(poly2);
  return result;
}

int LineVsSfan2Section(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double radius1,
                       const Point3d& end2, const Point3d& dir2, const Point3d& ref2, double radius2,
                       double start_angle, double end_angle, int fan_flag, double bend_radius, int joint_type,
                       const Point3d& a, const Point3d& u, Point3d* out) {
  const Point3d start = a, along = u;
  const Point3d n = Sfan2Normal(end1, dir1, end2, dir2, along);
  Point3d poly1[kCircleSectionPoints], poly2[kCircleSectionPoints];
  int c1 = 0, c2 = 0;
  const int pieces = Sfan2PlaneSection(end1, dir1, ref1, radius1, end2, dir2, ref2, radius2, start_angle, end_angle,
                                       fan_flag, bend_radius, joint_type, start, n, poly1, &c1, poly2, &c2);
  if (pieces != 1 && pieces != 2) return pieces;
  const Point3d* polys[2] = {poly1, poly2};
  const int counts[2] = {c1, c2};
  return LineVsPolygons(start, along, n, polys, counts, pieces, false, out);
}

int LineVsSrectangle2Section(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double width1,
                             double height1, const Point3d& end2, const Point3d& dir2, const Point3d& ref2,
                             double width2, double height2, const double bend_radii[4], const int joint_types[4],
                             const Point3d& a, const Point3d& u, Point3d* out) {
  const Point3d n = Srectangle2Normal(end1, dir1, end2, dir2, u);
  Point3d poly[kSrectangle2SectionPoints];
  const int count = Srectangle2PlaneSection(a, n, end1, dir1, ref1, width1, height1, end2, dir2, ref2, width2, height2,
                                            bend_radii, joint_types, poly);
  if (count < 1) return 0;
  const Point3d* polys[1] = {poly};
  return LineVsPolygons(a, u, n, polys, &count, 1, true, out);
}

int LineVsSpolygon2Section(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double radius1, int sides1,
                           const Point3d& end2, const Point3d& dir2, const Point3d& ref2, double radius2, int sides2,
                           double bend_radius, int joint_type, const Point3d& a, const Point3d& u, Point3d* out) {
  const Point3d start = a, along = u;
  const Point3d n = Spolygon2Normal(end1, dir1, end2, dir2, along);
  Point3d poly[kSpolygon2SectionPoints];
  const int count = Spolygon2PlaneSection(start, n, end1, dir1, ref1, radius1, sides1, end2, dir2, ref2, radius2,
                                          sides2, bend_radius, joint_type, poly);
  if (count < 1) return kSpolygon2NoSection;
  const Point3d* polys[1] = {poly};
  return LineVsPolygons(start, along, n, polys, &count, 1, true, out);
}

int LineVsSline2Section(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double width1,
                        const Point3d& end2, const Point3d& dir2, const Point3d& ref2, double width2,
                        const double bend_radii[2], const int joint_types[2], const Point3d& a, const Point3d& u,
                        Point3d* out) {
  const Point3d n = Sline2Normal(dir1, dir2, u);
  Point3d section[kSline2SectionPoints];
  const int count =
      Sline2PlaneSection(a, n, end1, dir1, ref1, width1, end2, dir2, ref2, width2, bend_radii, joint_types, section);
  const AxisViewFrame frame(n);
  const Point3d fa = frame.Local(a);
  const Point3d fb = frame.Local(GeneratorPlus(a, u));
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (PointOnLine3D(fa, fb, frame.Local(section[i])) == 0) out[kept++] = section[i];
  }
  return RemoveDuplicatePoints(out, kept, out);
}

// ---- Entry points -------------------------------------------------------------

int SegmentVsScircle2Section(const Point3d& end1, const Point3d& dir1, double radius1, const Point3d& end2,
                             const Point3d& dir2, double radius2, double bend_radius, int joint_type, const Point3d& a,
                             const Point3d& b) {
  // The body's rings are built into the section mesh: keep the segment's
  // own copy in case a caller's points lie there.
  const Point3d sa = a, sb = b;
  Point3d u;
  if (!SegmentDirection(sa, sb, &u)) return kScircle2ZeroSegment;
  Point3d hits[kSectionCrossingPoints];
  int count = LineVsScircle2Section(end1, dir1, radius1, end2, dir2, radius2, bend_radius, joint_type, sa, u, hits);
  if (count < 1) return 0;
  count = RemoveDuplicatePoints(hits, count, hits);
  return AnyPointOnSegment(sa, sb, hits, count);
}

int SegmentVsSfan2Section(const Point3d& end1, const Point3d& dir1, const Point3d& ref1, double radius1,
                          const Point3d& end2, const Point3d& dir2, const Point3d& ref2, double radius2,
                          double start_angle, double end_angle, int fan_flag, double bend_radius, int joint_type,
                          const Point3d& a, const Point3d& b) {
  const Point3d sa = a, sb = b;
  Point3d u;
  if (!SegmentDirection(sa, sb, &u)) return VAMO_FAIL(kKernelFailed);
  Point3d hits[kSectionCrossingPoints];
  int count = LineVsSfan2Section(end1, dir1, ref1, radius1, end2, dir2, ref2, radius2, start_angle, end_angle, fan_flag,
                                 bend_radius, joint_type, sa, u, hits);
  if (count < 1) return 0;
  count = RemoveDuplicatePoints(hits, count, hits);
  return AnyPointOnSegment(sa, sb, hits, count);
}

int SegmentVsSrectangle2Section(const Point3d& a, const Point3d& b, const Point3d& end1, const Point3d& dir1,
                                const Point3d& ref1, double width1, double height1, const Point3d& end2,
                                const Point3d& dir2, const Point3d& ref2, double width2, double height2,
                                const double bend_radii[4], const int joint_types[4]) {
  Point3d u;
  if (!SegmentDirection(a, b, &u)) return VAMO_FAIL(kKernelFailed);
  Point3d hits[kSectionCrossingPoints];
  const int count = LineVsSrectangle2Section(end1, dir1, ref1, width1, height1, end2, dir2, ref2, width2, height2,
                                             bend_radii, joint_types, a, u, hits);
  return AnyPointOnSegment(a, b, hits, count);
}

int SegmentVsSpolygon2Section(const Point3d& a, const Point3d& b, const Point3d& end1, const Point3d& dir1,
                              const Point3d& ref1, double radius1, int sides1, const Point3d& end2, const Point3d& dir2,
                              const Point3d& ref2, double radius2, int sides2, double bend_radius, int joint_type) {
  const Point3d sa = a, sb = b;
  Point3d u;
  if (!SegmentDirection(sa, sb, &u)) return kSpolygon2ZeroSegment;
  Point3d hits[kSectionCrossingPoints];
  const int count = LineVsSpolygon2Section(end1, dir1, ref1, radius1, sides1, end2, dir2, ref2, radius2, sides2,
                                           bend_radius, joint_type, sa, u, hits);
  return AnyPointOnSegment(sa, sb, hits, count);
}

int SegmentVsSline2Section(const Point3d& a, const Point3d& b, const Point3d& end1, const Point3d& dir1,
                           const Point3d& ref1, double width1, const Point3d& end2, const Point3d& dir2,
                           const Point3d& ref2, double width2, const double bend_radii[2], const int joint_types[2]) {
  Point3d u;
  if (!SegmentDirection(a, b, &u)) return VAMO_FAIL(kKernelFailed);
  Point3d hits[kSectionCrossingPoints];
  const int count =
      LineVsSline2Section(end1, dir1, ref1, width1, end2, dir2, ref2, width2, bend_radii, joint_types, a, u, hits);
  return AnyPointOnSegment(a, b, hits, count);
}
