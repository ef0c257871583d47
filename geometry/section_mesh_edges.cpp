#include "geometry/section_mesh_edges.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "geometry/body_contact.h"
#include "geometry/coarse_path.h"
#include "geometry/crossing.h"
#include "geometry/meshes.h"
#include "geometry/plane2d.h"
#include "geometry/section_generators.h"
#include "geometry/section_mesh.h"
#include "geometry/space3d.h"

namespace {

// ---- The first body's generator lines -------------------------------------

// The first body's generator lines, copied out of the section mesh: the
// segment tests of several kinds rebuild that mesh on every call, so the
// loops walk this copy and pass edge ends that lie in it. Line i, point k
// at points[i * stride + k].
class GeneratorLines {
 public:
  GeneratorLines() = default;
  GeneratorLines(const GeneratorLines&) = delete;
  GeneratorLines& operator=(const GeneratorLines&) = delete;
  ~GeneratorLines() { std::free(points_); }

  // Builds the body's section mesh and copies its lines. False when the
  // body cannot be meshed or the copy cannot be had.
  bool Build(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1, const Point3d& d1,
             const void* extra, double r1, double a0, double a1, int fan, double joint_param, int joint_type) {
    int counts[kMeshStride] = {};
    int line_count = 0;
    if (BuildSectionMesh(p0, d0, v0, r0, p1, d1, extra, r1, a0, a1, fan, joint_param, joint_type, SectionMesh,
                         &line_count, counts) != 0) {
      return false;
    }
    lines_ = line_count < 0 ? 0 : (line_count > kMeshStride ? kMeshStride : line_count);
    stride_ = 0;
    for (int i = 0; i < lines_; ++i) {
      counts_[i] = counts[i] < 0 ? 0 : (counts[i] > kMeshRows ? kMeshRows : counts[i]);
      if (counts_[i] > stride_) stride_ = counts_[i];
    }
    if (lines_ == 0 || stride_ == 0) return true;
    points_ = static_cast<Point3d*>(
        std::malloc(sizeof(Point3d) * static_cast<size_t>(lines_) * static_cast<size_t>(stride_)));
    if (points_ == nullptr) return false;
    for (int i = 0; i < lines_; ++i) {
      for (int k = 0; k < counts_[i]; ++k) points_[i * stride_ + k] = *MeshPoint(SectionMesh, k, i);
    }
    return true;
  }

  int lines() const { return lines_; }
  int count(int i) const { return counts_[i]; }
  const Point3d& point(int i, int k) const { return points_[i * stride_ + k]; }

 private:
  Point3d* points_ = nullptr;
  int lines_ = 0;
  int stride_ = 0;
  int counts_[kMeshStride] = {};
};

// Walks every edge of every generator line of the first body, in order,
// and stops at the first for which `touches` answers true. 1 contact, 0
// none, -1 when the first body cannot be meshed.
template <typename Touches>
int WalkEdges(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1, const Point3d& d1,
              const void* extra, double r1, double a0, double a1, int fan, double joint_param, int joint_type,
              Touches touches) {
  GeneratorLines lines;
  if (!lines.Build(p0, d0, v0, r0, p1, d1, extra, r1, a0, a1, fan, joint_param, joint_type)) {
    return -1;
  }
  for (int i = 0; i < lines.lines(); ++i) {
    for (int k = 0; k + 1 < lines.count(i); ++k) {
      if (touches(lines.point(i, k), lines.point(i, k + 1))) return 1;
    }
  }
  return 0;
}

// ---- Angle order of a plane section ---------------------------------------

// Puts the points (already turned into the frame of the section plane) into
// angle order about the first point, which keeps its place. The angles are
// measured from the direction towards the centroid of the others, in
// (-pi, pi]: the sections met here are convex, so seen from one of its
// vertices all others lie within less than a half turn about that
// direction, and the order runs round the polygon wherever the frame's
// angle 0 happens to fall. Equal angles keep their order.
void AngleOrder(Point3d* points, int count) {
  if (count < 3) return;
  Point3d centroid = {0, 0, 0};
  for (int k = 1; k < count; ++k) {
    centroid.x += points[k].x;
    centroid.y += points[k].y;
  }
  centroid.x /= count - 1;
  centroid.y /= count - 1;
  const double base = PointAngle2D(centroid, points[0]);
  double angle[kSrectangle8SectionPoints];
  for (int k = 1; k < count; ++k) {
    double a = NormalizeAngleRad(PointAngle2D(points[k], points[0]) - base);
    if (a > kPi) a -= k2Pi;
    angle[k] = a;
  }
  // Selection of the smallest remaining angle, taken from the front, so
  // that points of equal angle stay in the order found.
  for (int k = 1; k + 1 < count; ++k) {
    int best = k;
    for (int j = k + 1; j < count; ++j) {
      if (angle[j] < angle[best]) best = j;
    }
    if (best != k) {
      const Point3d p = points[best];
      const double a = angle[best];
      std::memmove(points + k + 1, points + k, sizeof(Point3d) * (best - k));
      std::memmove(angle + k + 1, angle + k, sizeof(double) * (best - k));
      points[k] = p;
      angle[k] = a;
    }
  }
}

// Appends the crossing of the segment s0s1 with the plane.
void CutSegment(const Point3d& plane_point, const Point3d& normal, const Point3d& s0, const Point3d& s1, Point3d* cuts,
                int* count) {
  Point3d x;
  if (*count < kSrectangle8SectionPoints && SegmentPlaneIntersect(plane_point, normal, s0, s1, &x) == 0) {
    cuts[(*count)++] = x;
  }
}

}  // namespace

// ---- Mesh-edge loops --------------------------------------------------------

int SectionMeshVsSrectangle8(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                             const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                             double joint_param, int joint_type, const Point3d& q0, const Point3d& u0,
                             const Point3d& w_dir0, double width0, double height0, const Point3d& q1, const Point3d& u1,
                             const Point3d& w_dir1, double width1, double height1, const double bend_radii[4],
                             const int joint_types[4], const Point3d directions[8]) {
  return WalkEdges(p0, d0, v0, r0, p1, d1, extra, r1, a0, a1, fan, joint_param, joint_type,
                   [&](const Point3d& a, const Point3d& b) {
                     return SegmentVsSrectangle8Box(a, b, q0, u0, w_dir0, width0, height0, q1, u1, w_dir1, width1,
                                                    height1, bend_radii, joint_types, directions) >= 1;
                   });
}

int SectionMeshVsSfan2(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                       const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                       double joint_param, int joint_type, const Point3d& end1, const Point3d& dir1,
                       const Point3d& ref1, double radius1, const Point3d& end2, const Point3d& dir2,
                       const Point3d& ref2, double radius2, double start_angle, double end_angle, int fan_flag,
                       double bend_radius, int body_joint_type) {
  return WalkEdges(p0, d0, v0, r0, p1, d1, extra, r1, a0, a1, fan, joint_param, joint_type,
                   [&](const Point3d& a, const Point3d& b) {
                     return SegmentVsSfan2Section(end1, dir1, ref1, radius1, end2, dir2, ref2, radius2, start_angle,
                                                  end_angle, fan_flag, bend_radius, body_joint_type, a, b) >= 1;
                   });
}

int SectionMeshVsSrectangle2(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                             const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                             double joint_param, int joint_type, const Point3d& end1, const Point3d& dir1,
                             const Point3d& ref1, double width1, double height1, const Point3d& end2,
                             const Point3d& dir2, const Point3d& ref2, double width2, double height2,
                             const double bend_radii[4], const int joint_types[4]) {
  return WalkEdges(p0, d0, v0, r0, p1, d1, extra, r1, a0, a1, fan, joint_param, joint_type,
                   [&](const Point3d& a, const Point3d& b) {
                     return SegmentVsSrectangle2Section(a, b, end1, dir1, ref1, width1, height1, end2, dir2, ref2,
                                                        width2, height2, bend_radii, joint_types) >= 1;
                   });
}

int SectionMeshVsSpolygon2(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                           const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                           double joint_param, int joint_type, const Point3d& end1, const Point3d& dir1,
                           const Point3d& ref1, double radius1, int sides1, const Point3d& end2, const Point3d& dir2,
                           const Point3d& ref2, double radius2, int sides2, double bend_radius, int body_joint_type) {
  return WalkEdges(p0, d0, v0, r0, p1, d1, extra, r1, a0, a1, fan, joint_param, joint_type,
                   [&](const Point3d& a, const Point3d& b) {
                     return SegmentVsSpolygon2Section(a, b, end1, dir1, ref1, radius1, sides1, end2, dir2, ref2,
                                                      radius2, sides2, bend_radius, body_joint_type) >= 1;
                   });
}

int SectionMeshVsSline2(const Point3d& p0, const Point3d& d0, const Point3d& v0, double r0, const Point3d& p1,
                        const Point3d& d1, const void* extra, double r1, double a0, double a1, int fan,
                        double joint_param, int joint_type, const Point3d& end1, const Point3d& dir1,
                        const Point3d& ref1, double width1, const Point3d& end2, const Point3d& dir2,
                        const Point3d& ref2, double width2, const double bend_radii[2], const int joint_types[2]) {
  Point3d bend_normal;
  UnitCrossProduct(d0, d1, &bend_normal);
  return WalkEdges(
      p0, d0, v0, r0, p1, d1, extra, r1, a0, a1, fan, joint_param, joint_type, [&](const Point3d& a, const Point3d& b) {
        if (SegmentVsSline2Section(a, b, end1, dir1, ref1, width1, end2, dir2, ref2, width2, bend_radii, joint_types) >=
            1) {
          return true;
        }
        // The band can pass between two generator lines without meeting an
        // edge: cut it by the plane through the edge and across the bend
        // plane, and test the pieces of the cut against the first body
        // taken as a tube of circular section.
        Point3d edge, normal;
        VectorBetween(a, b, &edge);
        UnitCrossProduct(edge, bend_normal, &normal);
        Point3d cut[kSline2SectionPoints];
        const int n = Sline2PlaneSection(a, normal, end1, dir1, ref1, width1, end2, dir2, ref2, width2, bend_radii,
                                         joint_types, cut);
        for (int m = 0; m + 1 < n; ++m) {
          if (SegmentVsScircle2Section(p0, d0, r0, p1, d1, r1, joint_param, joint_type, cut[m], cut[m + 1]) >= 1) {
            return true;
          }
        }
        return false;
      });
}

// ---- The srectangle8 body ---------------------------------------------------

int SegmentVsSrectangle8Box(const Point3d& s0, const Point3d& s1, const Point3d& p0, const Point3d& u0,
                            const Point3d& v0, double w0, double h0, const Point3d& p1, const Point3d& u1,
                            const Point3d& v1, double w1, double h1, const double bend_radii[4],
                            const int joint_types[4], const Point3d directions[8]) {
  Point3d d, segment;
  VectorBetween(s0, s1, &segment);
  if (NormalizeVector(segment, &d) != 0) return 0;
  Point3d hits[kSrectangle8SectionPoints];
  const int n = LineVsSrectangle8Section(s0, d, p0, u0, v0, w0, h0, p1, u1, v1, w1, h1, bend_radii, joint_types,
                                         directions, hits);
  for (int k = 0; k < n; ++k) {
    if (PointOnSegment3D(s0, s1, hits[k]) == 0) return 1;
  }
  return 0;
}

int LineVsSrectangle8Section(const Point3d& l, const Point3d& d, const Point3d& p0, const Point3d& u0,
                             const Point3d& v0, double w0, double h0, const Point3d& p1, const Point3d& u1,
                             const Point3d& v1, double w1, double h1, const double bend_radii[4],
                             const int joint_types[4], const Point3d directions[8], Point3d* hits) {
  // The section plane contains the line and the body's cross direction,
  // the normal of the plane in which it bends.
  Point3d w = {0, 0, 0};
  if (DirectionsParallel(u0, u1) != 0) {
    UnitCrossProduct(u0, u1, &w);
  } else {
    PerpendicularVector(u0, &w);
  }
  Point3d s;
  UnitCrossProduct(d, w, &s);

  Point3d polygon[kSrectangle8SectionPoints];
  const int count = Srectangle8PlaneSection(l, s, p0, u0, v0, w0, h0, p1, u1, v1, w1, h1, bend_radii, joint_types,
                                            directions, polygon);
  if (count < 1) return 0;

  Matrix4d to_frame, from_frame;
  ViewAxisMatrices(s, &to_frame, &from_frame);
  Point3d a, b;
  const Point3d l2 = {l.x + d.x, l.y + d.y, l.z + d.z};
  MultiplyPointMatrix(l, to_frame, &a);
  MultiplyPointMatrix(l2, to_frame, &b);
  for (int k = 0; k < count; ++k) MultiplyPointMatrix(polygon[k], to_frame, &polygon[k]);
  int found = 0;
  // Edges k to k + 1, then the closing edge between the first and the last
  // vertex.
  for (int k = 0; k < count; ++k) {
    const Point3d& e0 = k + 1 < count ? polygon[k] : polygon[0];
    const Point3d& e1 = k + 1 < count ? polygon[k + 1] : polygon[count - 1];
    Point3d x;
    if (SegmentLineIntersect3D(e0, e1, a, b, &x) == 0) {
      MultiplyPointMatrix(x, from_frame, &hits[found++]);
    }
  }
  return RemoveDuplicatePoints(hits, found, hits);
}

int Srectangle8PlaneSection(const Point3d& plane_point, const Point3d& normal, const Point3d& p0, const Point3d& u0,
                            const Point3d& v0, double w0, double h0, const Point3d& p1, const Point3d& u1,
                            const Point3d& v1, double w1, double h1, const double bend_radii[4],
                            const int joint_types[4], const Point3d directions[8], Point3d* out) {
  Point3d lines[kSrectangle8Lines * kSrectangle8LinePoints];
  int counts[kSrectangle8Lines];
  Srectangle8CornerLines(p0, u0, v0, w0, h0, p1, u1, v1, w1, h1, bend_radii, joint_types, directions, lines, counts);
  for (int& c : counts) c = c < 0 ? 0 : (c > kSrectangle8LinePoints ? kSrectangle8LinePoints : c);
  auto line = [&](int i) { return lines + i * kSrectangle8LinePoints; };

  Point3d cuts[kSrectangle8SectionPoints];
  int n = 0;
  // The side faces' edges: every edge of every corner line.
  for (int i = 0; i < kSrectangle8Lines; ++i) {
    for (int k = 0; k + 1 < counts[i]; ++k) {
      CutSegment(plane_point, normal, line(i)[k], line(i)[k + 1], cuts, &n);
    }
  }
  // The edges of the start and the end rectangle, between neighbouring
  // corner lines that both have points.
  for (int i = 0; i < kSrectangle8Lines; ++i) {
    const int j = (i + 1) % kSrectangle8Lines;
    if (counts[i] < 1 || counts[j] < 1) continue;
    CutSegment(plane_point, normal, line(i)[0], line(j)[0], cuts, &n);
    CutSegment(plane_point, normal, line(i)[counts[i] - 1], line(j)[counts[j] - 1], cuts, &n);
  }
  n = RemoveDuplicatePoints(cuts, n, cuts);
  if (n == 0) return 0;

  Matrix4d to_frame, from_frame;
  ViewAxisMatrices(normal, &to_frame, &from_frame);
  for (int k = 0; k < n; ++k) MultiplyPointMatrix(cuts[k], to_frame, &cuts[k]);
  AngleOrder(cuts, n);
  for (int k = 0; k < n; ++k) MultiplyPointMatrix(cuts[k], from_frame, &out[k]);
  return n;
}

int Srectangle8CornerLines(const Point3d& p0, const Point3d& u0, const Point3d& v0, double w0, double h0,
                           const Point3d& p1, const Point3d& u1, const Point3d& v1, double w1, double h1,
                           const double bend_radii[4], const int joint_types[4], const Point3d directions[8],
                           Point3d* lines, int counts[4]) {
  Point3d r0, r1;
  UnitCrossProduct(u0, v0, &r0);
  UnitCrossProduct(u1, v1, &r1);
  Point3d start[4], end[4];
  RectCornersInAxisFrame(p0, v0, r0, w0, h0, start);
  RectCornersInAxisFrame(p1, v1, r1, w1, h1, end);
  // A side line holds at most kCoarsePathMaxPoints, well within a line's
  // 182.
  static_assert(kCoarsePathMaxPoints <= kSrectangle8LinePoints);
  for (int i = 0; i < kSrectangle8Lines; ++i) {
    counts[i] = ConnectionSideLine(start[i], directions[i], p0, end[i], directions[4 + i], p1, bend_radii[i],
                                   joint_types[i], lines + i * kSrectangle8LinePoints);
  }
  return 0;
}
