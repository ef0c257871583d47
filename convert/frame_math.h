#pragma once
// Frame arithmetic of converted parts (defined in
// convert/placement_frames.cpp and convert/support_bases.cpp). A frame is
// p0 (origin) and the ends p1, p2, p3 of the X, Y and Z axes; an axis 128
// units long has scale 1. None of these needs a converter.
#include <vector>

struct FPoint;
struct Index;
struct Matrix4d;
using FPointArray = std::vector<FPoint>;  // handover/figure_props.h

// Axis lengths / 128; 0 (outputs untouched) with fewer than 4 points.
int GetFrameScale(const FPointArray& frame, double* sx, double* sy, double* sz);
int GetPointListScale(const FPointArray& points, double* sx, double* sy, double* sz);
// Turns every entity of the chain onto the frame (mirrored in X first on
// a left-handed frame); 0 and nothing done with fewer than 4 points.
int OrientChainToFrame(const FPointArray& frame, Index* chain);
// The matrix that places a part built in its own frame onto the frame:
// scale, mirror in X on a left-handed frame, rotation onto the axes,
// translation p0. With `uniformScale` the three axis scales become one:
// (sx + sy) / 2 when |sz - 1| <= 0.001, else (sx + sy + sz) / 3.
// `scaleMatrix` (may be null) receives the scale alone.
void BuildPlacementMatrix(const FPointArray& frame, bool uniformScale, Matrix4d* matrix, Matrix4d* scaleMatrix,
                          bool* mirrored);
