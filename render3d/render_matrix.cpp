/*
 * Builds and combines 4 x 4 transforms held as flat arrays, with row i, column j at index i * 4 +
 * j. The builders return new matrices by value, RenderMultiply chains them, and the last three
 * functions convert between double and float. No state is shared.
 */
#include "render3d/render_matrix.h"

#include <cmath>

RenderMatrix RenderIdentity() {
  RenderMatrix m{};
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

RenderMatrix RenderMultiply(const RenderMatrix& a, const RenderMatrix& b) {
  RenderMatrix r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Order matters: translation x = 5 times scaling by 2 gives r[12] = 5 * 2 = 10; the reverse
      // gives 5.
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = sum;
    }
  }
  return r;
}

RenderMatrix RenderTranslation(double x, double y, double z) {
  RenderMatrix m = RenderIdentity();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

RenderMatrix RenderScaling(double x, double y, double z) {
  RenderMatrix m{};
  m[0] = x;
  m[5] = y;
  m[10] = z;
  // Starting from zeros, w must be set here or points would lose it.
  m[15] = 1;
  return m;
}

RenderMatrix RenderRotationX(double angle) {
  RenderMatrix m = RenderIdentity();
  // Angles are in radians, as std::cos and std::sin take them.
  const double c = std::cos(angle), s = std::sin(angle);
  m[5] = c;
  m[6] = s;
  m[9] = -s;
  m[10] = c;
  return m;
}

RenderMatrix RenderRotationZ(double angle) {
  RenderMatrix m = RenderIdentity();
  const double c = std::cos(angle), s = std::sin(angle);
  m[0] = c;
  m[1] = s;
  m[4] = -s;
  m[5] = c;
  return m;
}

RenderMatrix RenderFromFloats(const RenderMatrixF& m) {
  RenderMatrix r{};
  for (int i = 0; i < 16; ++i) r[i] = m[i];
  return r;
}

RenderMatrixF RenderToFloats(const RenderMatrix& m) {
  RenderMatrixF r{};
  for (int i = 0; i < 16; ++i) r[i] = static_cast<float>(m[i]);
  return r;
}

RenderMatrixF RenderTransposedFloats(const RenderMatrix& m) {
  RenderMatrixF t{};
  for (int i = 0; i < 4; ++i) {
    // Translation x moves from index 12 to 3.
    for (int j = 0; j < 4; ++j) t[j * 4 + i] = static_cast<float>(m[i * 4 + j]);
  }
  return t;
}
