#pragma once
// 4 x 4 matrices of the renderer in row-vector form: a point is a row
// vector multiplied from the left, the translation sits in the fourth row.
// Worked in doubles; the GPU takes them as floats, transposed.
#include <array>

using RenderMatrix = std::array<double, 16>;
using RenderMatrixF = std::array<float, 16>;

RenderMatrix RenderIdentity();
// a * b: a applies first.
RenderMatrix RenderMultiply(const RenderMatrix& a, const RenderMatrix& b);
RenderMatrix RenderTranslation(double x, double y, double z);
RenderMatrix RenderScaling(double x, double y, double z);
// Rotations for row vectors: a positive angle turns y toward z (about x),
// x toward y (about z).
RenderMatrix RenderRotationX(double angle);
RenderMatrix RenderRotationZ(double angle);

RenderMatrix RenderFromFloats(const RenderMatrixF& m);
RenderMatrixF RenderToFloats(const RenderMatrix& m);
// The transposed matrix as the constant buffers take it.
RenderMatrixF RenderTransposedFloats(const RenderMatrix& m);
