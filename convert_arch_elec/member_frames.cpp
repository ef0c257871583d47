// Frames of architecture member outlines: the drawing's view turn, the
// member frame and the beam frame.
#include "convert_arch_elec/member_frames.h"

#include "convert_arch_elec/member_records.h"
#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "handover/fpoint_points.h"

using namespace archmember;

namespace {

FPoint MemberFramesTransformed(const FPoint& p, const Matrix4d& m) { return ToFPoint(TransformedPoint(ToPoint(p), m)); }

void TransformAll(FPointArray* points, const Matrix4d& m) {
  for (FPoint& p : *points) p = MemberFramesTransformed(p, m);
}

Matrix4d RotateX(double angle) {
  Matrix4d m;
  MatrixRotateX(angle, &m);
  return m;
}
Matrix4d RotateY(double angle) {
  Matrix4d m;
  MatrixRotateY(angle, &m);
  return m;
}
Matrix4d RotateZ(double angle) {
  Matrix4d m;
  MatrixRotateZ(angle, &m);
  return m;
}
// Points are row vectors, so the product applies a first and b second; an inverse therefore lists
// the inverse factors in the opposite order.
Matrix4d Times(const Matrix4d& a, const Matrix4d& b) {
  Matrix4d m;
  MatrixMultiply(a, b, &m);
  return m;
}
Matrix4d Translation(const FPoint& p) {
  Matrix4d m;
  MatrixTranslate(ToPoint(p), 1, &m);
  return m;
}

// The outline less its point 0 (empty for an empty outline).
void RelativeToFirst(const FPointArray& outline, FPointArray* local) {
  // The two arrays must be distinct, since clearing local would also empty an outline passed as
  // both.
  local->clear();
  if (outline.empty()) return;
  local->reserve(outline.size());
  for (const FPoint& p : outline) local->push_back(p - outline[0]);
}

}  // namespace

bool ApplyViewRotation(const DrawingViewRotation& view, FPointArray* outline, Matrix4d* forward, Matrix4d* backward) {
  MatrixIdentity(forward);
  MatrixIdentity(backward);
  if (view.kind < 1) return false;
  if (view.kind == 2) {
    *forward = Times(RotateX(kHalfPi), RotateY(-kHalfPi));
    *backward = Times(RotateY(kHalfPi), RotateX(-kHalfPi));
  } else {
    // The angle counts from 90 degrees: 90 gives b = 0 and leaves the outline as it is, 0 gives a
    // quarter turn of -90.
    const double b = view.angle - 90.0;
    MatrixRotateX(DegToRad(b), forward);
    MatrixRotateX(DegToRad(-b), backward);
  }
  TransformAll(outline, *forward);
  return true;
}

void BuildMemberFrame(const FPointArray& outline, FPointArray* local, Matrix4d* forward, Matrix4d* backward) {
  MatrixIdentity(forward);
  MatrixIdentity(backward);
  RelativeToFirst(outline, local);
  if (outline.size() < 2) return;

  // Turn the first edge into the XZ plane (towards +X), then down onto -Z.
  FPoint e = (*local)[1];
  const double d = DegToRad(e.GetAngleXY());
  const Matrix4d rz = RotateZ(d);
  // The XZ angle below is taken from the turned edge, because it gives the full tilt only once y
  // is 0.
  e = MemberFramesTransformed(e, rz);
  // Example: edge (3, 4, 0) becomes (5, 0, 0) after the Z turn, its XZ angle is 0, g is 90 degrees
  // and the edge ends at (0, 0, -5).
  const double g = DegToRad(e.GetAngleXZ() + 90.0);

  *forward = Times(rz, RotateY(-g));
  *backward = Times(Times(RotateY(g), RotateZ(-d)), Translation(outline[0]));
  TransformAll(local, *forward);
}

void BuildBeamFrame(const DrawingViewRotation& view, const FPointArray& outline, FPointArray* local, Matrix4d* forward,
                    Matrix4d* backward) {
  MatrixIdentity(forward);
  MatrixIdentity(backward);
  RelativeToFirst(outline, local);
  if (outline.size() < 3) return;

  Matrix4d viewForward;
  Matrix4d viewBackward;
  const bool turned = ApplyViewRotation(view, local, &viewForward, &viewBackward);
  // These refer into local after the view turn. The last TransformAll overwrites them, so every
  // angle has to be worked out before it.
  const FPoint& q1 = (*local)[1];
  const FPoint& q2 = (*local)[2];

  // Point 0 is the origin here and rotations keep it there, so this tests point 1's height after
  // the view turn: z = -0.0005 still takes the first branch, z = -200 the second.
  if (q1.z - (*local)[0].z >= -kLengthTolerance) {
    // Point 2 onto +X (plan turn, then tilt), then point 1 below the axis.
    const double a = DegToRad(q2.GetAngleXY());
    const Matrix4d rz = RotateZ(a);
    FPoint p1 = MemberFramesTransformed(q1, rz);
    const FPoint p2 = MemberFramesTransformed(q2, rz);
    const double b = -DegToRad(p2.GetAngleXZ());
    const Matrix4d ry = RotateY(b);
    p1 = MemberFramesTransformed(p1, ry);
    // A turn about X leaves point 2 on its axis, so point 1 can be placed last. If it lies towards
    // +Y, its angle is 0 and c = 90 degrees takes it to -Z.
    const double c = DegToRad(p1.GetAngleYZ() + 90.0);
    *forward = Times(Times(rz, ry), RotateX(c));
    *backward = Times(Times(RotateX(-c), RotateY(-b)), RotateZ(-a));
  } else {
    // The normal of the outline's plane onto -Y, so the plane becomes XZ.
    Point3d normal;
    UnitCrossProduct(ToPoint(q1), ToPoint(q2), &normal);
    const FPoint n = ToFPoint(normal);
    // Brings the normal to x = 0 with y not positive, so that one turn about X can finish the job.
    const double a = DegToRad(n.GetAngleXY() + 90.0);
    const Matrix4d rz = RotateZ(a);
    FPoint p1 = MemberFramesTransformed(q1, rz);
    const FPoint turnedNormal = MemberFramesTransformed(n, rz);
    // A normal already along -Y has the YZ angle 180, which gives g = 0 and no tilt.
    const double g = DegToRad(180.0 - turnedNormal.GetAngleYZ());
    const Matrix4d rx = RotateX(-g);
    *forward = Times(rz, rx);
    p1 = MemberFramesTransformed(p1, rx);
    *backward = Times(RotateX(g), RotateZ(-a));
    // The half turn negates x and z and keeps the plane: (3, 0, 2) becomes (-3, 0, -2). Being last
    // in forward, it is undone first in backward.
    if (p1.z > 0.0) {
      *forward = Times(*forward, RotateY(kPi));
      *backward = Times(RotateY(-kPi), *backward);
    }
  }

  // The way back undoes the frame turn, then the view turn, then adds point 0. The offset must
  // come last because it was subtracted in drawing coordinates, before either turn.
  if (turned) *backward = Times(*backward, viewBackward);
  *backward = Times(*backward, Translation(outline[0]));
  // The view turn is already in local, so only the frame's own turn is applied.
  TransformAll(local, *forward);
}
