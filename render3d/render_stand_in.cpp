#include "render3d/render_stand_in.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "render3d/gpu.h"
#include "render3d/gpu_managers.h"
#include "render3d/gpu_records.h"

namespace {

constexpr int kStandInVertices = 24;  // four a face, each face its normal
constexpr size_t kStandInIndexLimit = 65536;
// The principal axes are taken only when their box is clearly smaller:
// a pipe along a world axis keeps the world axes.
constexpr double kStandInAxesGain = 0.9;

using StandInVec = std::array<double, 3>;

StandInVec StandInSub(const StandInVec& a, const StandInVec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double StandInDot(const StandInVec& a, const StandInVec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
StandInVec StandInCross(const StandInVec& a, const StandInVec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The eigenvectors of a symmetric 3 x 3 matrix (Jacobi rotations), as the
// rows of `axes`; orthonormal.
void StandInPrincipalAxes(std::array<std::array<double, 3>, 3> m, std::array<StandInVec, 3>* axes) {
  std::array<std::array<double, 3>, 3> v{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (int sweep = 0; sweep < 16; ++sweep) {
    const double off = std::fabs(m[0][1]) + std::fabs(m[0][2]) + std::fabs(m[1][2]);
    const double diagonal = std::fabs(m[0][0]) + std::fabs(m[1][1]) + std::fabs(m[2][2]);
    if (off <= 1e-12 * diagonal || off == 0) break;
    for (int p = 0; p < 2; ++p) {
      for (int q = p + 1; q < 3; ++q) {
        if (m[p][q] == 0) continue;
        const double theta = (m[q][q] - m[p][p]) / (2 * m[p][q]);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1);
        const double s = t * c;
        for (int k = 0; k < 3; ++k) {
          const double mkp = m[k][p], mkq = m[k][q];
          m[k][p] = c * mkp - s * mkq;
          m[k][q] = s * mkp + c * mkq;
        }
        for (int k = 0; k < 3; ++k) {
          const double mpk = m[p][k], mqk = m[q][k];
          m[p][k] = c * mpk - s * mqk;
          m[q][k] = s * mpk + c * mqk;
        }
        for (int k = 0; k < 3; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
    }
  }
  for (int i = 0; i < 3; ++i) (*axes)[i] = {v[0][i], v[1][i], v[2][i]};
}

// The box of `points` along `axes`: minimum and maximum per axis.
void StandInExtents(const std::vector<StandInVec>& points, const std::array<StandInVec, 3>& axes, StandInVec* low,
                    StandInVec* high) {
  for (int a = 0; a < 3; ++a) {
    (*low)[a] = 1e300;
    (*high)[a] = -1e300;
  }
  for (const StandInVec& p : points) {
    for (int a = 0; a < 3; ++a) {
      const double t = StandInDot(p, axes[a]);
      (*low)[a] = std::min((*low)[a], t);
      (*high)[a] = std::max((*high)[a], t);
    }
  }
}

double StandInVolume(const StandInVec& low, const StandInVec& high, double floor) {
  double volume = 1;
  for (int a = 0; a < 3; ++a) volume *= std::max(high[a] - low[a], floor);
  return volume;
}

// Appends the box's 24 vertices and 12 triangles. `outwardCounterClockwise`:
// the piece's outer faces wind counter-clockwise about their outward
// normal; `normalSign` -1 when the piece's normals point inward.
void StandInAppendBox(const std::array<StandInVec, 3>& axes, const StandInVec& low, const StandInVec& high,
                      bool outwardCounterClockwise, double normalSign, std::vector<float>* vertices,
                      std::vector<uint16_t>* indices) {
  const auto corner = [&](int i, int j, int k) {
    const double t[3] = {i ? high[0] : low[0], j ? high[1] : low[1], k ? high[2] : low[2]};
    StandInVec p{0, 0, 0};
    for (int a = 0; a < 3; ++a) {
      for (int c = 0; c < 3; ++c) p[c] += t[a] * axes[a][c];
    }
    return p;
  };
  for (int a = 0; a < 3; ++a) {
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    for (int side = 0; side < 2; ++side) {
      const auto base = static_cast<uint16_t>(vertices->size() / 6);
      StandInVec outward{0, 0, 0};
      for (int k = 0; k < 3; ++k) outward[k] = (side ? 1.0 : -1.0) * axes[a][k];
      // The face's corners around it: (b, c) = (0, 0), (1, 0), (1, 1), (0, 1).
      const int steps[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      StandInVec quad[4];
      for (int q = 0; q < 4; ++q) {
        int ijk[3];
        ijk[a] = side;
        ijk[b] = steps[q][0];
        ijk[c] = steps[q][1];
        quad[q] = corner(ijk[0], ijk[1], ijk[2]);
      }
      // axes[b] x axes[c] = axes[a] for a right-handed frame; the frame may
      // be left-handed, so the winding is read from the corners.
      const StandInVec turn = StandInCross(axes[b], axes[c]);
      const bool firstOrder = (StandInDot(turn, outward) > 0) == outwardCounterClockwise;
      for (const StandInVec& p : quad) {
        for (int k = 0; k < 3; ++k) vertices->push_back(static_cast<float>(p[k]));
        for (int k = 0; k < 3; ++k) vertices->push_back(static_cast<float>(normalSign * outward[k]));
      }
      const uint16_t order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
      for (int n = 0; n < 6; ++n) indices->push_back(static_cast<uint16_t>(base + order[firstOrder ? 0 : 1][n]));
    }
  }
}

}  // namespace

bool MakeMeshStandIns(const RenderMeshMang& manager, std::vector<float>* vertices, std::vector<uint16_t>* indices,
                      std::vector<int32_t>* firstTriangles) {
  vertices->clear();
  indices->clear();
  firstTriangles->assign(manager.order.size(), -1);
  const RenderMesh3* group = manager.mesh.get();
  if (!group) {
    firstTriangles->clear();
    return false;
  }
  const std::vector<float>& cpu = group->cpuVertices;
  const std::vector<uint16_t>& cpuIndices = group->cpuIndices;
  const size_t vertexLimit = cpu.size() / 6;
  const size_t triangleLimit = cpuIndices.size() / 3;
  const auto position = [&](uint16_t i) {
    return StandInVec{cpu[6 * size_t{i}], cpu[6 * size_t{i} + 1], cpu[6 * size_t{i} + 2]};
  };
  const auto normal = [&](uint16_t i) {
    return StandInVec{cpu[6 * size_t{i} + 3], cpu[6 * size_t{i} + 4], cpu[6 * size_t{i} + 5]};
  };
  std::vector<StandInVec> points;
  size_t offset = 0;
  size_t at = 0;
  bool any = false;
  for (const auto& [order, piece] : manager.order) {
    const size_t slot = at++;
    if (piece->vertexCount == 0 || piece->triangleCount == 0) continue;
    const auto count = static_cast<size_t>(piece->triangleCount);
    const size_t first = offset;
    offset += count;
    if (piece->triangleCount < kStandInMinPieceTriangles || first + count > triangleLimit) continue;
    if (vertices->size() / 6 + kStandInVertices > kStandInIndexLimit) break;
    // The piece's corners as its triangles use them.
    points.clear();
    bool valid = true;
    for (size_t t = first; t < first + count && valid; ++t) {
      for (int k = 0; k < 3; ++k) {
        const uint16_t i = cpuIndices[3 * t + k];
        if (i >= vertexLimit) {
          valid = false;
          break;
        }
        points.push_back(position(i));
      }
    }
    if (!valid || points.empty()) continue;
    StandInVec centre{0, 0, 0};
    for (const StandInVec& p : points) {
      for (int k = 0; k < 3; ++k) centre[k] += p[k];
    }
    for (int k = 0; k < 3; ++k) centre[k] /= static_cast<double>(points.size());
    // Winding and normals of the piece's outer side, by the majority of its
    // triangles and vertices (measured from its centre).
    double winding = 0;
    double facing = 0;
    for (size_t t = first; t < first + count; ++t) {
      const uint16_t* tri = cpuIndices.data() + 3 * t;
      const StandInVec a = position(tri[0]), b = position(tri[1]), c = position(tri[2]);
      const StandInVec mid{(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
      const StandInVec out = StandInSub(mid, centre);
      winding += StandInDot(StandInCross(StandInSub(b, a), StandInSub(c, a)), out);
      for (int k = 0; k < 3; ++k) facing += StandInDot(normal(tri[k]), StandInSub(position(tri[k]), centre));
    }
    std::array<std::array<double, 3>, 3> covariance{};
    for (const StandInVec& p : points) {
      const StandInVec d = StandInSub(p, centre);
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) covariance[r][c] += d[r] * d[c];
      }
    }
    const std::array<StandInVec, 3> world{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::array<StandInVec, 3> principal;
    StandInPrincipalAxes(covariance, &principal);
    StandInVec low, high, principalLow, principalHigh;
    StandInExtents(points, world, &low, &high);
    StandInExtents(points, principal, &principalLow, &principalHigh);
    const double size = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    const double floor = 1e-3 * size + 1e-9;
    const bool usePrincipal =
        StandInVolume(principalLow, principalHigh, floor) < kStandInAxesGain * StandInVolume(low, high, floor);
    (*firstTriangles)[slot] = static_cast<int32_t>(indices->size() / 3);
    StandInAppendBox(usePrincipal ? principal : world, usePrincipal ? principalLow : low,
                     usePrincipal ? principalHigh : high, winding >= 0, facing >= 0 ? 1.0 : -1.0, vertices, indices);
    any = true;
  }
  if (!any) {
    vertices->clear();
    indices->clear();
    firstTriangles->clear();
  }
  return any;
}

bool CreateMeshStandInBuffers(GpuDevice* device, GpuContext* context, RenderMeshMang& manager) {
  RenderMesh3* group = manager.mesh.get();
  if (!group) return false;
  group->standInVertexBuffer.reset();
  group->standInIndexBuffer.reset();
  group->standInFirstTriangles.clear();
  if (!device || !context) return false;
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  std::vector<int32_t> firstTriangles;
  if (!MakeMeshStandIns(manager, &vertices, &indices, &firstTriangles)) return false;
  const auto vertexBytes = static_cast<uint32_t>(vertices.size() * sizeof(float));
  const auto indexBytes = static_cast<uint32_t>(indices.size() * sizeof(uint16_t));
  int32_t hr = CreateStagedBuffer(
      *device, *context, kGpuBindVertexBuffer, vertexBytes,
      [&](uint8_t* out) { std::memcpy(out, vertices.data(), vertexBytes); }, &group->standInVertexBuffer);
  if (GpuSucceeded(hr)) {
    hr = CreateStagedBuffer(
        *device, *context, kGpuBindIndexBuffer, indexBytes,
        [&](uint8_t* out) { std::memcpy(out, indices.data(), indexBytes); }, &group->standInIndexBuffer);
  }
  if (!GpuSucceeded(hr)) {
    group->standInVertexBuffer.reset();
    group->standInIndexBuffer.reset();
    return false;
  }
  group->standInFirstTriangles = std::move(firstTriangles);
  return true;
}
