// Outline rows of a connection body seen through a view.
#include "geometry/outline_rows.h"

#include <cmath>
#include <cstring>

#include "geometry/bend.h"
#include "geometry/bend_outline.h"
#include "geometry/connection_mesh.h"
#include "geometry/connection_path.h"
#include "geometry/crossing.h"
#include "geometry/curve.h"
#include "geometry/kernel.h"
#include "geometry/meshes.h"
#include "geometry/plane2d.h"
#include "geometry/tessellate.h"
#include "platform/failure.h"

namespace {

// First point count of the curve solver for the arc edge curves.
constexpr int kRowsCurveFirstCount = 10;

Point3d RowsTransformed(const Point3d& p, const Matrix4d& m) {
  Point3d q;
  TransformPoint(p, m, &q);
  return q;
}

Point3d RowsMinus(const Point3d& a, const Point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// True when the direction d is seen along the view axis of m (its unit image
// has no extent in the view plane). A null direction counts as seen end-on.
bool SeenEndOn(const Point3d& d, const Matrix4d& m) {
  Point3d v;
  MultiplyPointMatrix(d, m, &v);
  NormalizeVector(v, &v);
  return std::fabs(v.x) <= kLengthTolerance && std::fabs(v.y) <= kLengthTolerance;
}

// The start- and end-angle points of the section arc at an end whose frame is
// (u, d x u). The caller's vectors are not touched.
int EndArcPoints(const Point3d& centre, double radius, const Point3d& u, const Point3d& d, double start_angle,
                 double end_angle, Point3d* start_point, Point3d* end_point) {
  Point3d x = u, y;
  UnitCrossProduct(d, u, &y);
  return SectionArcEndPoints(centre, radius, &x, &y, start_angle, end_angle, start_point, end_point);
}

}  // namespace

int SectionArcEndPoints(const Point3d& centre, double radius, Point3d* axis_x, Point3d* second, double start_angle,
                        double end_angle, Point3d* start_point, Point3d* end_point) {
  if (NormalizeVector(*axis_x, axis_x) != 0) return VAMO_FAIL(kKernelFailed);
  if (NormalizeVector(*second, second) != 0) return VAMO_FAIL(kKernelFailed);
  if (DirectionsParallel(*axis_x, *second) == 0) return VAMO_FAIL(kKernelFailed);

  // Work in the frame that puts axis_x on X and second on Y; the points keep
  // the centre's position along the frame's third axis.
  Matrix4d to_frame, from_frame;
  AxisFrameMatrices(*axis_x, *second, &to_frame, &from_frame);
  const Point3d c = RowsTransformed(centre, to_frame);
  const Point3d s{c.x + radius * std::cos(start_angle), c.y + radius * std::sin(start_angle), c.z};
  const Point3d e{c.x + radius * std::cos(end_angle), c.y + radius * std::sin(end_angle), c.z};
  *start_point = RowsTransformed(s, from_frame);
  *end_point = RowsTransformed(e, from_frame);
  return 0;
}

int PointWithinSectionArc(const Point3d& centre, double /*radius*/, const Point3d& u, const Point3d& d,
                          double start_angle, double end_angle, const Point3d& point) {
  Point3d y;
  UnitCrossProduct(d, u, &y);
  Matrix4d to_frame, from_frame;
  AxisFrameMatrices(u, y, &to_frame, &from_frame);
  const Point3d c = RowsTransformed(centre, to_frame);
  const Point3d p = RowsTransformed(point, to_frame);
  // PointAngle2D answers 0 when the two coincide within the tolerance.
  const double theta = PointAngle2D(p, c);
  return AngleInRange(start_angle, end_angle, theta) == 0 ? 0 : -1;
}

int BendOutlineRows(const Point3d& p1_in, const Point3d& u1_in, const Point3d& d1_in, double r1, const Point3d& p2_in,
                    const Point3d& u2_in, const Point3d& d2_in, double r2, double bend_radius, double start_angle,
                    double end_angle, double chord, const TessellationSettings& tessellation, const Matrix4d& m,
                    const Matrix4d& m_inv, Point3d row_a[kOutlineRowLength], int* count_a,
                    Point3d row_b[kOutlineRowLength], int* count_b) {
  // The inputs may lie in a caller's buffer that the rows overwrite.
  const Point3d p1 = p1_in, u1 = u1_in, d1 = d1_in, p2 = p2_in, u2 = u2_in, d2 = d2_in;

  // Section frames of the two legs.
  Point3d y1, y2;
  UnitCrossProduct(d1, u1, &y1);
  UnitCrossProduct(d2, u2, &y2);
  Point3d s1, e1, s2, e2;
  if (EndArcPoints(p1, r1, u1, d1, start_angle, end_angle, &s1, &e1) != 0 ||
      EndArcPoints(p2, r2, u2, d2, start_angle, end_angle, &s2, &e2) != 0) {
    return VAMO_FAIL(kBendRowsOutlineFailed);
  }

  // The silhouette of the bend must be had for these ends; its rows serve
  // only as that check.
  {
    Point3d side_a[kBendOutlineMaxPoints], side_b[kBendOutlineMaxPoints];
    int na = 0, nb = 0;
    if (BendOutlineInView(p1, d1, r1, p2, d2, r2, bend_radius, chord, tessellation, m, m_inv, side_a, &na, side_b,
                          &nb) != 0) {
      return VAMO_FAIL(kBendRowsOutlineFailed);
    }
  }

  // Where the start-angle lines (and the end-angle lines) of the two legs
  // meet.
  Point3d xs, xe;
  if (LineLineIntersect3D(s1, d1, s2, d2, &xs) != 0 || LineLineIntersect3D(e1, d1, e2, d2, &xe) != 0) {
    return VAMO_FAIL(kBendRowsLinesApart);
  }

  Point3d centre, t1, t2, x_axis, y_axis;
  double arc_start = 0.0, arc_end = 0.0, rise = 0.0, used = 0.0;
  if (BendBetweenEnds(p1, d1, p2, d2, bend_radius, &centre, &t1, &t2, &arc_start, &arc_end, &x_axis, &y_axis, &rise,
                      &used) != 0) {
    return VAMO_FAIL(kBendRowsOutlineFailed);
  }
  Point3d s1t, e1t, s2t, e2t;
  {
    Point3d x = u1, y = y1;
    if (SectionArcEndPoints(t1, r1, &x, &y, start_angle, end_angle, &s1t, &e1t) != 0)
      return VAMO_FAIL(kBendRowsNoArcPoints);
    x = u2;
    y = y2;
    if (SectionArcEndPoints(t2, r2, &x, &y, start_angle, end_angle, &s2t, &e2t) != 0)
      return VAMO_FAIL(kBendRowsNoArcPoints);
  }

  // A row is a sharp corner when its legs' lines meet before the arc begins
  // (the bend is tighter than the body on that side).
  const Point3d vs1 = RowsTransformed(s1, m), vs2 = RowsTransformed(s2, m);
  const Point3d ve1 = RowsTransformed(e1, m), ve2 = RowsTransformed(e2, m);
  const Point3d vs1t = RowsTransformed(s1t, m), vs2t = RowsTransformed(s2t, m);
  const Point3d ve1t = RowsTransformed(e1t, m), ve2t = RowsTransformed(e2t, m);
  const Point3d vxs = RowsTransformed(xs, m), vxe = RowsTransformed(xe, m);
  const bool start_corner = PointOnSegment2D(vs1, vs1t, vxs) == 0 || PointOnSegment2D(vs2, vs2t, vxs) == 0;
  const bool end_corner = PointOnSegment2D(ve1, ve1t, vxe) == 0 || PointOnSegment2D(ve2, ve2t, vxe) == 0;

  // Stations of the bend: lead-in, arc, lead-out. The arc is kept two
  // points short of a row so that both leads fit.
  if (arc_start > arc_end) arc_end += k2Pi;
  Point3d normal;
  UnitCrossProduct(x_axis, y_axis, &normal);
  Point3d arc[kOutlineRowLength];
  const int arc_count = TessellateBentBodyWithin(centre, arc_start, arc_end, used, x_axis, normal, rise, chord, m,
                                                 m_inv, tessellation, kOutlineRowLength - 2, arc);
  if (arc_count < 2) return VAMO_FAIL(kBendRowsShortArc);

  Point3d stations[kOutlineRowLength];
  Point3d dirs[kOutlineRowLength];
  int n = 0;
  if (PointsDiffer3DFixed(p1, arc[0]) != 0) {
    stations[n] = p1;
    dirs[n++] = d1;
  }
  Point3d bend_normal;
  UnitCrossProduct(d1, d2, &bend_normal);
  for (int i = 0; i < arc_count; ++i) {
    stations[n] = arc[i];
    UnitCrossProduct(bend_normal, RowsMinus(arc[i], centre), &dirs[n++]);
  }
  if (PointsDiffer3DFixed(p2, arc[arc_count - 1]) != 0) {
    stations[n] = p2;
    dirs[n++] = d2;
  }

  // The section frame is carried along the stations so that it turns with
  // the path without twisting; the radius runs linearly from r1 to r2.
  const double step = (r2 - r1) / (n - 1);
  Point3d y = y1;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    Point3d x;
    UnitCrossProduct(y, dirs[i], &x);
    UnitCrossProduct(dirs[i], x, &y);
    Point3d fx = x, fy = y, s, e;
    if (SectionArcEndPoints(stations[i], r1 + i * step, &fx, &fy, start_angle, end_angle, &s, &e) != 0) {
      continue;
    }
    row_a[k] = s;
    row_b[k] = e;
    ++k;
  }
  *count_a = k;
  *count_b = k;
  if (start_corner) {
    row_a[0] = RowsTransformed(vs1, m_inv);
    row_a[1] = RowsTransformed(vxs, m_inv);
    row_a[2] = RowsTransformed(vs2, m_inv);
    *count_a = 3;
  }
  if (end_corner) {
    row_b[0] = RowsTransformed(ve1, m_inv);
    row_b[1] = RowsTransformed(vxe, m_inv);
    row_b[2] = RowsTransformed(ve2, m_inv);
    *count_b = 3;
  }
  return 0;
}

int ConnectionOutlineInView(const Point3d& p1_in, const Point3d& u1_in, const Point3d& d1_in, double r1,
                            const Point3d& p2_in, const Point3d& u2_in, const Point3d& d2_in, double r2,
                            double start_angle, double end_angle, double bend_radius, int joint_type, double chord,
                            const TessellationSettings& tessellation, const Matrix4d& m, const Matrix4d& m_inv,
                            Point3d side_rows[2][kOutlineRowLength], int* side_count_a, int* side_count_b,
                            Point3d arc_edge_rows[2][kOutlineRowLength], int* arc_edge_count_a, int* arc_edge_count_b) {
  // The inputs may lie in the outline work mesh, which a corner joint
  // rebuilds, or in the caller's rows.
  const Point3d p1 = p1_in, u1 = u1_in, d1 = d1_in, p2 = p2_in, u2 = u2_in, d2 = d2_in;
  const Matrix4d view = m, view_inv = m_inv;

  *arc_edge_count_a = 0;
  *arc_edge_count_b = 0;
  *side_count_a = -1;
  *side_count_b = -1;

  // Arc end points of both ends. Without them (a null reference axis) no row
  // of the body can be placed.
  Point3d s1, e1, s2, e2;
  if (EndArcPoints(p1, r1, u1, d1, start_angle, end_angle, &s1, &e1) != 0 ||
      EndArcPoints(p2, r2, u2, d2, start_angle, end_angle, &s2, &e2) != 0) {
    return VAMO_FAIL(kKernelFailed);
  }

  // Side rows with the tessellation setting, not the caller's chord.
  Point3d rows[kOutlineRowsPoints];
  int na = 0, nb = 0;
  const int status = ConnectionOutlineCore(p1, d1, r1, p2, d2, r2, bend_radius, joint_type, tessellation.chordLength,
                                           tessellation, view, view_inv, rows, &na, &nb);
  if (na > 0) std::memcpy(side_rows[0], rows, sizeof(Point3d) * na);
  if (nb > 0) std::memcpy(side_rows[1], rows + kOutlineSideBOffset, sizeof(Point3d) * nb);

  if (status >= 0) {
    Point3d* const row_a = arc_edge_rows[0];
    Point3d* const row_b = arc_edge_rows[1];
    int& count_a = *arc_edge_count_a;
    int& count_b = *arc_edge_count_b;
    const bool straight = SeenEndOn(d1, view) || SeenEndOn(d2, view) || joint_type == kJointStraight;
    if (!straight) {
      switch (joint_type) {
        case kJointCorner: {
          // The generator lines at the start and the end angle of the three
          // rings (the middle one on the mitre).
          int ring_count = 0, columns = 0;
          if (BuildConnectionRingsNoPath(p1, d1, u1, r1, p2, d2, u2, r2, start_angle, end_angle, 0, 0.0, kJointCorner,
                                         chord, tessellation, view, view_inv, KernelWorkMesh2, &ring_count,
                                         &columns) == 0 &&
              columns >= 1) {
            for (int k = 0; k < ring_count && k < kOutlineRowLength; ++k) {
              row_a[k] = *MeshPoint(KernelWorkMesh2, k, 0);
              row_b[k] = *MeshPoint(KernelWorkMesh2, k, columns - 1);
            }
            count_a = count_b = ring_count < kOutlineRowLength ? ring_count : kOutlineRowLength;
          }
          break;
        }
        case kJointLargestBend:
        case kJointGivenBend: {
          int na2 = 0, nb2 = 0;
          if (BendOutlineRows(p1, u1, d1, r1, p2, u2, d2, r2, joint_type == kJointLargestBend ? 0.0 : bend_radius,
                              start_angle, end_angle, chord, tessellation, view, view_inv, row_a, &na2, row_b,
                              &nb2) >= 0) {
            count_a = na2;
            count_b = nb2;
          }
          break;
        }
        case kJointCurve: {
          Point3d directions[kCurveMaxPoints];
          count_a =
              CurveBetweenEnds(s1, d1, p1, s2, d2, p2, kRowsCurveFirstCount, chord, view, view_inv, row_a, directions);
          count_b =
              CurveBetweenEnds(e1, d1, p1, e2, d2, p2, kRowsCurveFirstCount, chord, view, view_inv, row_b, directions);
          break;
        }
        default:
          break;
      }
    }
    if (straight || (count_a == 0 && count_b == 0)) {
      row_a[0] = s1;
      row_a[1] = s2;
      row_b[0] = e1;
      row_b[1] = e2;
      count_a = 2;
      count_b = 2;
    }
  }

  // A side row is usable only when it runs on the body: its ends must lie on
  // the section arc, not across the open side of an arc section.
  if (na >= 1 && PointWithinSectionArc(p1, r1, u1, d1, start_angle, end_angle, side_rows[0][0]) == 0 &&
      PointWithinSectionArc(p2, r2, u2, d2, start_angle, end_angle, side_rows[0][na - 1]) == 0) {
    *side_count_a = na;
  }
  if (nb >= 1 && PointWithinSectionArc(p1, r1, u1, d1, start_angle, end_angle, side_rows[1][0]) == 0 &&
      PointWithinSectionArc(p2, r2, u2, d2, start_angle, end_angle, side_rows[1][nb - 1]) == 0) {
    *side_count_b = nb;
  }
  return status;
}

int ConnectionOutlineWithPath(const Point3d& p1_in, const Point3d& u1, const Point3d& d1_in, double r1,
                              const Point3d& p2_in, const Point3d& u2, const Point3d& d2_in, double r2,
                              double start_angle, double end_angle, double bend_radius, int joint_type, double chord,
                              const TessellationSettings& tessellation, const Matrix4d& m, const Matrix4d& m_inv,
                              Point3d side_rows[2][kOutlineRowLength], int* side_count_a, int* side_count_b,
                              Point3d arc_edge_rows[2][kOutlineRowLength], int* arc_edge_count_a, int* arc_edge_count_b,
                              Point3d* path_points, int* path_count) {
  const Point3d p1 = p1_in, d1 = d1_in, p2 = p2_in, d2 = d2_in;
  const Matrix4d view = m, view_inv = m_inv;
  *side_count_a = 0;
  *side_count_b = 0;
  *arc_edge_count_a = 0;
  *arc_edge_count_b = 0;
  *path_count = 0;
  const int result = ConnectionOutlineInView(p1, u1, d1, r1, p2, u2, d2, r2, start_angle, end_angle, bend_radius,
                                             joint_type, chord, tessellation, view, view_inv, side_rows, side_count_a,
                                             side_count_b, arc_edge_rows, arc_edge_count_a, arc_edge_count_b);
  if (result < 0) return result;
  *path_count = ConnectionPathPoints(p1, d1, p1, p2, d2, p2, bend_radius, joint_type, chord, tessellation, view,
                                     view_inv, path_points, nullptr);
  return result;
}
