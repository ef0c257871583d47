#pragma once
// Frames of architecture member outlines.
//
// The 2D application gives every architecture member as an outline of
// points in drawing coordinates, often drawn in an elevation or section
// view. Before a member is built its outline is moved into a frame where
// the member lies along fixed axes; the builders work there and the built
// entities are taken back with the frame's backward matrix. Each routine
// returns both matrices: `forward` took the outline (less its point 0) into
// the frame, `backward` takes frame coordinates back to drawing
// coordinates, point 0's offset included, so local point i x backward is
// outline point i again (within rounding).
//
// Matrices are row-major, points row vectors (geometry/vector.h). Angles
// come from the FPoint angle queries in degrees and turn into radians with
// the kernel's pi (DegToRad). None of these reports an error; outlines too
// short for a frame leave both matrices the identity and the builders
// reject them afterwards.
#include <vector>

struct FPoint;
struct Matrix4d;
using FPointArray = std::vector<FPoint>;  // handover/figure_props.h

// The view setting of the drawing information: the view rotation kind and
// its angle in degrees.
struct DrawingViewRotation {
  int kind = 0;
  double angle = 0.0;
};

// Turns the outline in place by the drawing's view setting. Kind below 1:
// false, outline untouched, both matrices the identity. Kind 2: the side
// view, forward RotateX(pi/2) x RotateY(-pi/2) (so (0, 1, 0) goes onto the
// X axis). Any other kind: forward RotateX(angle - 90 degrees). `backward`
// is the inverse of `forward` in each case; true.
bool ApplyViewRotation(const DrawingViewRotation& view, FPointArray* outline, Matrix4d* forward, Matrix4d* backward);

// The frame of columns, walls, doors and windows: `local` (emptied first)
// receives the outline less its point 0, turned so that the first edge
// (point 0 to point 1) runs from the origin down the -Z axis. No view
// rotation. Fewer than 2 points: local is the outline less point 0 and
// both matrices the identity.
void BuildMemberFrame(const FPointArray& outline, FPointArray* local, Matrix4d* forward, Matrix4d* backward);

// The frame of beams: the outline less its point 0 is first turned by the
// view setting, then so that the beam runs from the origin towards point 2
// with point 1 fixing the turn of its section:
//  - point 1 not more than 0.001 below point 0: point 2 goes onto the +X
//    axis and point 1 straight below the axis (y 0, z <= 0);
//  - point 1 lower still: the plane of points 0, 1 and 2 becomes the XZ
//    plane, turned over (half a turn about Y) when point 1 would lie above
//    the X axis.
// `forward` is the frame's own turn (the view turn comes before it, as
// `local` shows); `backward` undoes both and moves back by point 0. Fewer
// than 3 points: local is the outline less point 0, unturned, and both
// matrices the identity.
void BuildBeamFrame(const DrawingViewRotation& view, const FPointArray& outline, FPointArray* local, Matrix4d* forward,
                    Matrix4d* backward);
