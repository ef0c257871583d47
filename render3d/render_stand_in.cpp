#include "render3d/render_stand_in.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "render3d/gpu.h"
#include "render3d/gpu_managers.h"
#include "render3d/gpu_records.h"

namespace {

constexpr int kStandInVertices = 4 * kStandInSides;  // two rings of sides, two ends
constexpr size_t kStandInIndexLimit = 65536;
// The principal axes are taken only when their box is clearly smaller:
// a pipe along a world axis keeps the world axes.
constexpr double kStandInAxesGain = 0.9;
// The share of its prism a piece's volume fills for it to count as slim
// (a straight pipe of 12 or more segments fills about 0.9 of its
// six-sided prism; an elbow far less).
constexpr double kStandInSlimFill = 0.75;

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

// Appends the stand-in along axes[0] (the piece's long axis): a prism
// from `low` to `high` whose section is the polygon `corners` (in the
// plane of axes[1] and axes[2], counter-clockwise). The sides carry the
// corners' directions from the section's middle as normals, so that the
// prism shades round like the pipe it stands for; the two ends the axis.
// `outwardCounterClockwise`: the piece's outer faces wind
// counter-clockwise about their outward normal; `normalSign` -1 when the
// piece's normals point inward.
void StandInAppendPrism(const std::array<StandInVec, 3>& axes, double low, double high,
                        const std::array<std::array<double, 2>, kStandInSides>& corners,
                        const std::array<double, 2>& middle, bool outwardCounterClockwise, double normalSign,
                        std::vector<float>* vertices, std::vector<uint16_t>* indices) {
  const auto base = static_cast<uint16_t>(vertices->size() / 6);
  const auto point = [&](double along, const std::array<double, 2>& at) {
    StandInVec p{0, 0, 0};
    for (int k = 0; k < 3; ++k) p[k] = along * axes[0][k] + at[0] * axes[1][k] + at[1] * axes[2][k];
    return p;
  };
  const auto put = [&](const StandInVec& p, const StandInVec& n) {
    for (int k = 0; k < 3; ++k) vertices->push_back(static_cast<float>(p[k]));
    for (int k = 0; k < 3; ++k) vertices->push_back(static_cast<float>(normalSign * n[k]));
  };
  // Sides: a ring at low, a ring at high; then the two ends.
  constexpr int n = kStandInSides;
  for (int end = 0; end < 2; ++end) {
    for (int c = 0; c < n; ++c) {
      const double du = corners[c][0] - middle[0], dv = corners[c][1] - middle[1];
      const double length = std::sqrt(du * du + dv * dv);
      StandInVec radial{0, 0, 0};
      if (length > 0) {
        for (int k = 0; k < 3; ++k) radial[k] = (du * axes[1][k] + dv * axes[2][k]) / length;
      }
      put(point(end ? high : low, corners[c]), radial);
    }
  }
  for (int end = 0; end < 2; ++end) {
    StandInVec axis{0, 0, 0};
    for (int k = 0; k < 3; ++k) axis[k] = (end ? 1.0 : -1.0) * axes[0][k];
    for (int c = 0; c < n; ++c) put(point(end ? high : low, corners[c]), axis);
  }
  const StandInVec centre = point((low + high) / 2, middle);
  const auto triangle = [&](int a, int b, int c) {
    const auto at = [&](int v) {
      const float* f = vertices->data() + 6 * (size_t{base} + v);
      return StandInVec{f[0], f[1], f[2]};
    };
    const StandInVec pa = at(a), pb = at(b), pc = at(c);
    const StandInVec mid{(pa[0] + pb[0] + pc[0]) / 3, (pa[1] + pb[1] + pc[1]) / 3, (pa[2] + pb[2] + pc[2]) / 3};
    // The prism is convex: its outside is away from its centre.
    const bool counterClockwise =
        StandInDot(StandInCross(StandInSub(pb, pa), StandInSub(pc, pa)), StandInSub(mid, centre)) >= 0;
    if (counterClockwise != outwardCounterClockwise) std::swap(b, c);
    for (const int v : {a, b, c}) indices->push_back(static_cast<uint16_t>(base + v));
  };
  for (int c = 0; c < n; ++c) {
    const int d = (c + 1) % n;
    triangle(c, d, n + d);
    triangle(c, n + d, n + c);
  }
  for (int end = 0; end < 2; ++end) {
    const int first = 2 * n + n * end;
    for (int c = 1; c + 1 < n; ++c) triangle(first, first + c, first + c + 1);
  }
}

}  // namespace

bool MakeMeshStandIns(const RenderMeshMang& manager, std::vector<float>* vertices, std::vector<uint16_t>* indices,
                      std::vector<int32_t>* firstTriangles, std::vector<float>* slimWidths) {
  vertices->clear();
  indices->clear();
  firstTriangles->assign(manager.order.size(), -1);
  if (slimWidths) slimWidths->assign(manager.order.size(), 0.0f);
  const RenderMesh3* group = manager.mesh.get();
  if (!group) {
    firstTriangles->clear();
    if (slimWidths) slimWidths->clear();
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
    const std::array<StandInVec, 3>& frame = usePrincipal ? principal : world;
    const StandInVec& frameLow = usePrincipal ? principalLow : low;
    const StandInVec& frameHigh = usePrincipal ? principalHigh : high;
    // The long axis first; the section in the plane of the other two.
    int longAxis = 0;
    for (int a = 1; a < 3; ++a) {
      if (frameHigh[a] - frameLow[a] > frameHigh[longAxis] - frameLow[longAxis]) longAxis = a;
    }
    const std::array<StandInVec, 3> axes{frame[longAxis], frame[(longAxis + 1) % 3], frame[(longAxis + 2) % 3]};
    // The section: the polygon of the piece's support lines every 60
    // degrees (counter-clockwise from axes[1]).
    constexpr int n = kStandInSides;
    constexpr double kStandInPi = 3.14159265358979323846;
    double directions[n][2];
    for (int d = 0; d < n; ++d) {
      directions[d][0] = std::cos(2 * kStandInPi * d / n);
      directions[d][1] = std::sin(2 * kStandInPi * d / n);
    }
    const double turn = std::sin(2 * kStandInPi / n);
    double support[n];
    for (double& h : support) h = -1e300;
    for (const StandInVec& p : points) {
      const double u = StandInDot(p, axes[1]), v = StandInDot(p, axes[2]);
      for (int d = 0; d < n; ++d) support[d] = std::max(support[d], directions[d][0] * u + directions[d][1] * v);
    }
    std::array<std::array<double, 2>, n> corners;
    std::array<double, 2> middle{0, 0};
    for (int d = 0; d < n; ++d) {
      const int e = (d + 1) % n;
      // n_d . x = h_d and n_e . x = h_e; the determinant is the sine of
      // the turn between them.
      corners[d] = {(support[d] * directions[e][1] - support[e] * directions[d][1]) / turn,
                    (directions[d][0] * support[e] - directions[e][0] * support[d]) / turn};
      middle[0] += corners[d][0] / n;
      middle[1] += corners[d][1] / n;
    }
    const double along[2] = {frameLow[longAxis], frameHigh[longAxis]};
    // A piece that fills its prism (a straight pipe does, an elbow does
    // not) also stands in while it is long on the screen but thin.
    double area = 0;
    for (int d = 0; d < n; ++d) {
      const int e = (d + 1) % n;
      area += corners[d][0] * corners[e][1] - corners[e][0] * corners[d][1];
    }
    const double prismVolume = std::fabs(area) / 2 * (along[1] - along[0]);
    const double pieceVolume = std::fabs(winding) / 6;
    const bool slim = prismVolume > 0 && pieceVolume >= kStandInSlimFill * prismVolume;
    if (slim) {
      // A slim piece's section is the prism's shrunk to the piece's own
      // area: its outline then shows as wide as the piece's on average,
      // where the prism around it would show wider from every side.
      const double scale = std::sqrt(std::min(1.0, pieceVolume / prismVolume));
      for (auto& corner : corners) {
        for (int k = 0; k < 2; ++k) corner[k] = middle[k] + scale * (corner[k] - middle[k]);
      }
    }
    double width = 0;
    for (int d = 0; d < n; ++d) {
      const double u = corners[d][0] - middle[0], v = corners[d][1] - middle[1];
      width = std::max(width, 2 * std::sqrt(u * u + v * v));
    }
    (*firstTriangles)[slot] = static_cast<int32_t>(indices->size() / 3);
    if (slimWidths) (*slimWidths)[slot] = slim ? static_cast<float>(width) : 0.0f;
    StandInAppendPrism(axes, along[0], along[1], corners, middle, winding >= 0, facing >= 0 ? 1.0 : -1.0, vertices,
                       indices);
    any = true;
  }
  if (!any) {
    vertices->clear();
    indices->clear();
    firstTriangles->clear();
    if (slimWidths) slimWidths->clear();
  }
  return any;
}

bool CreateMeshStandInBuffers(GpuDevice* device, GpuContext* context, RenderMeshMang& manager) {
  RenderMesh3* group = manager.mesh.get();
  if (!group) return false;
  group->standInVertexBuffer.reset();
  group->standInIndexBuffer.reset();
  group->standInFirstTriangles.clear();
  group->standInSlimWidths.clear();
  if (!device || !context) return false;
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  std::vector<int32_t> firstTriangles;
  std::vector<float> slimWidths;
  if (!MakeMeshStandIns(manager, &vertices, &indices, &firstTriangles, &slimWidths)) return false;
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
  group->standInSlimWidths = std::move(slimWidths);
  return true;
}
