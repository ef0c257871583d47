#include "render3d/render_cull.h"

#include <algorithm>
#include <cmath>

#include "render3d/gpu_managers.h"
#include "render3d/gpu_records.h"
#include "render3d/render_stand_in.h"

namespace {

// Pixels a line may light beside its own path (its width, and the
// rasteriser's guard band beyond the viewport).
constexpr double kCullLineMargin = 2.0;
// Part of a pixel kept around a screen box against the GPU's float
// rounding and its snapping of vertices to a sub-pixel grid.
constexpr double kCullPixelMargin = 1.0 / 32;
// Relative float rounding allowed in the clip coordinates.
constexpr double kCullRelative = 1e-5;

struct CullClip {
  double x, y, z, w;
};

CullClip CullTransform(const std::array<double, 16>& m, double x, double y, double z) {
  return {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
          x * m[2] + y * m[6] + z * m[10] + m[14], x * m[3] + y * m[7] + z * m[11] + m[15]};
}

// Whether an interval of screen coordinates holds a pixel centre (k + 0.5).
bool CullHoldsCentre(double low, double high) { return std::floor(high - 0.5) >= std::ceil(low - 0.5); }

}  // namespace

RenderCullView MakeRenderCullView(const std::array<float, 16>& view, const std::array<float, 16>& projection, int width,
                                  int height, bool pixelCentres, const std::vector<std::array<float, 4>>& planes) {
  RenderCullView cull;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>(view[4 * r + k]) * projection[4 * k + c];
      cull.viewProjection[4 * r + c] = sum;
    }
  }
  cull.width = width;
  cull.height = height;
  const auto& m = cull.viewProjection;
  const auto column = [&](int c) { return std::sqrt(m[c] * m[c] + m[4 + c] * m[4 + c] + m[8 + c] * m[8 + c]); };
  cull.pixelsX = column(0) * width / 2;
  cull.pixelsY = column(1) * height / 2;
  cull.pixelsWX = column(3) * width / 2;
  cull.pixelsWY = column(3) * height / 2;
  cull.pixelCentres = pixelCentres;
  cull.planes = planes;
  return cull;
}

bool RenderCullBoxHidden(const RenderCullView& view, const float box[6], bool lines) {
  return RenderCullBoxVerdict(view, box, lines) == RenderCullVerdict::kHidden;
}

RenderCullVerdict RenderCullBoxVerdict(const RenderCullView& view, const float box[6], bool lines, double slimWidth) {
  constexpr RenderCullVerdict kShown = RenderCullVerdict::kShown;
  constexpr RenderCullVerdict kHidden = RenderCullVerdict::kHidden;
  if (!(box[0] <= box[3] && box[1] <= box[4] && box[2] <= box[5])) return kShown;
  if (view.width <= 0 || view.height <= 0) return kShown;
  // The clip planes: hidden when every corner lies clearly on the cut side.
  for (const auto& plane : view.planes) {
    bool allCut = true;
    for (int c = 0; c < 8 && allCut; ++c) {
      const double x = box[(c & 1) ? 3 : 0], y = box[(c & 2) ? 4 : 1], z = box[(c & 4) ? 5 : 2];
      const double terms[4] = {plane[0] * x, plane[1] * y, plane[2] * z, static_cast<double>(plane[3])};
      const double distance = terms[0] + terms[1] + terms[2] + terms[3];
      const double scale = std::fabs(terms[0]) + std::fabs(terms[1]) + std::fabs(terms[2]) + std::fabs(terms[3]);
      allCut = distance < -kCullRelative * scale;
    }
    if (allCut) return kHidden;
  }
  // The view volume, widened in x and y by the line margin for lines.
  const double widenX = 1.0 + (lines ? 2 * kCullLineMargin / view.width : 0.0);
  const double widenY = 1.0 + (lines ? 2 * kCullLineMargin / view.height : 0.0);
  int left = 0, right = 0, below = 0, above = 0, nearer = 0, farther = 0;
  bool allInFront = true;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  double nearestW = 0, nearestX = 0, nearestY = 0;  // the corner nearest the eye, on the screen
  // The corners from the lowest one and the box's three edges (the
  // transform is affine in them).
  const std::array<double, 16>& m = view.viewProjection;
  const CullClip base = CullTransform(m, box[0], box[1], box[2]);
  const double dx = static_cast<double>(box[3]) - box[0], dy = static_cast<double>(box[4]) - box[1],
               dz = static_cast<double>(box[5]) - box[2];
  const CullClip edges[3] = {{dx * m[0], dx * m[1], dx * m[2], dx * m[3]},
                             {dy * m[4], dy * m[5], dy * m[6], dy * m[7]},
                             {dz * m[8], dz * m[9], dz * m[10], dz * m[11]}};
  for (int c = 0; c < 8; ++c) {
    CullClip q = base;
    for (int e = 0; e < 3; ++e) {
      if (c & (1 << e)) {
        q.x += edges[e].x;
        q.y += edges[e].y;
        q.z += edges[e].z;
        q.w += edges[e].w;
      }
    }
    const double slack = kCullRelative * (std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z) + std::fabs(q.w));
    left += q.x < -q.w * widenX - slack;
    right += q.x > q.w * widenX + slack;
    below += q.y < -q.w * widenY - slack;
    above += q.y > q.w * widenY + slack;
    nearer += q.z < -slack;
    farther += q.z > q.w + slack;
    // Screen positions only count when the whole box lies well in front of
    // the eye (a corner near or behind it projects without bound).
    if (!(q.w > 1e3 * slack + 1e-12)) {
      allInFront = false;
      continue;
    }
    const double sx = (q.x / q.w + 1.0) * 0.5 * view.width;
    const double sy = (1.0 - q.y / q.w) * 0.5 * view.height;
    if (c == 0 || q.w < nearestW) {
      nearestW = q.w;
      nearestX = q.x / q.w;
      nearestY = q.y / q.w;
    }
    if (c == 0) {
      minX = maxX = sx;
      minY = maxY = sy;
    } else {
      minX = std::min(minX, sx);
      maxX = std::max(maxX, sx);
      minY = std::min(minY, sy);
      maxY = std::max(maxY, sy);
    }
  }
  if (left == 8 || right == 8 || below == 8 || above == 8 || nearer == 8 || farther == 8) return kHidden;
  if (lines || !view.pixelCentres || !allInFront) return kShown;
  const double marginX = kCullPixelMargin + kCullRelative * (std::fabs(minX) + std::fabs(maxX));
  const double marginY = kCullPixelMargin + kCullRelative * (std::fabs(minY) + std::fabs(maxY));
  if (!CullHoldsCentre(minX - marginX, maxX + marginX) || !CullHoldsCentre(minY - marginY, maxY + marginY)) {
    return kHidden;
  }
  const bool small = view.standInPixels > 0 && maxX - minX <= view.standInPixels && maxY - minY <= view.standInPixels;
  if (small) return RenderCullVerdict::kStandIn;
  if (slimWidth > 0 && view.standInSlimPixels > 0) {
    // A length across the view at depth w shows (x + x/w w) / w pixels
    // wide: the x and w columns, the latter by the screen position (at
    // most the edge of the view, where it counts whole).
    const double sx = std::min(std::fabs(nearestX), 1.0), sy = std::min(std::fabs(nearestY), 1.0);
    const double perUnit = std::max(view.pixelsX + sx * view.pixelsWX, view.pixelsY + sy * view.pixelsWY) / nearestW;
    if (slimWidth * perUnit <= view.standInSlimPixels) return RenderCullVerdict::kStandIn;
  }
  return kShown;
}

const std::vector<int32_t>& MeshManagerCullPieces(const RenderMeshMang& manager) {
  static const std::vector<int32_t> kNone;
  const RenderMesh3* group = manager.mesh.get();
  if (!group) return kNone;
  std::vector<int32_t>& pieces = group->cullPieces;
  if (!pieces.empty() || manager.order.empty()) return pieces;
  int32_t offset = 0;
  int32_t at = 0;
  for (const auto& [order, piece] : manager.order) {
    const int32_t slot = at++;
    if (piece->vertexCount == 0 || piece->triangleCount == 0) continue;
    pieces.insert(pieces.end(), {slot, offset, piece->triangleCount});
    offset += piece->triangleCount;
  }
  return pieces;
}

void CullMeshRanges(const RenderCullView& view, const RenderMeshMang& manager, const std::vector<DrawMeshMang>& ranges,
                    bool lines, int32_t gapLimit, std::vector<DrawMeshMang>* runs,
                    std::vector<DrawMeshMang>* standInRuns) {
  runs->clear();
  if (standInRuns) standInRuns->clear();
  const std::vector<float>& boxes = MeshManagerPieceBoxes(manager);
  // The box of the whole manager first: when it is out of sight, so is
  // every piece, and their boxes need no test.
  const bool allHidden = boxes.size() >= 6 && RenderCullBoxHidden(view, boxes.data(), lines);
  const RenderMesh3* group = manager.mesh.get();
  const std::vector<int32_t>* standIns = standInRuns && group && group->standInVertexBuffer &&
                                                 group->standInIndexBuffer &&
                                                 (view.standInPixels > 0 || view.standInSlimPixels > 0)
                                             ? &group->standInFirstTriangles
                                             : nullptr;
  if (standIns && standIns->size() != manager.order.size()) standIns = nullptr;
  const std::vector<float>* slimWidths = standIns ? &group->standInSlimWidths : nullptr;
  if (slimWidths && slimWidths->size() != manager.order.size()) slimWidths = nullptr;
  // The pieces' triangle spans and verdicts, in order (kept between calls:
  // the walk runs every frame).
  struct CullSpan {
    int32_t start, count;
    RenderCullVerdict verdict;
    int32_t standIn;  // first stand-in triangle, or -1
  };
  static thread_local std::vector<CullSpan> spans;
  spans.clear();
  const std::vector<int32_t>& pieces = MeshManagerCullPieces(manager);
  spans.reserve(pieces.size() / 3);
  for (size_t i = 0; i + 2 < pieces.size(); i += 3) {
    const auto at = static_cast<size_t>(pieces[i]);
    const float* box = boxes.size() >= 6 * (at + 2) ? boxes.data() + 6 * (at + 1) : nullptr;
    const int32_t standIn = standIns ? (*standIns)[at] : -1;
    const double slimWidth = standIn >= 0 && slimWidths ? (*slimWidths)[at] : 0.0;
    RenderCullVerdict verdict = RenderCullVerdict::kShown;
    if (box) {
      const bool filled = box[0] <= box[3] && box[1] <= box[4] && box[2] <= box[5];
      verdict = allHidden && filled ? RenderCullVerdict::kHidden : RenderCullBoxVerdict(view, box, lines, slimWidth);
    }
    if (verdict == RenderCullVerdict::kStandIn && standIn < 0) verdict = RenderCullVerdict::kShown;
    spans.push_back({pieces[i + 1], pieces[i + 2], verdict, standIn});
  }
  DrawMeshMang standInRun;
  bool standInOpen = false;
  const auto keepStandIn = [&](int32_t first) {
    if (standInOpen && standInRun.triangleStart + standInRun.triangleCount == first) {
      standInRun.triangleCount += kStandInTriangles;
      return;
    }
    if (standInOpen) standInRuns->push_back(standInRun);
    standInRun = DrawMeshMang{first, kStandInTriangles, 0, 0};
    standInOpen = true;
  };
  for (const DrawMeshMang& range : ranges) {
    if (range.triangleCount < 1) continue;
    const int32_t end = range.triangleStart + range.triangleCount;
    // Triangles of the range outside every piece are kept as they are.
    int32_t cursor = range.triangleStart;
    DrawMeshMang run;
    bool open = false;
    int32_t gap = 0;
    const auto keep = [&](int32_t from, int32_t to) {
      if (open && gap < gapLimit) {
        run.triangleCount = to - run.triangleStart;
      } else {
        if (open) runs->push_back(run);
        run = DrawMeshMang{from, to - from, 0, 0};
        open = true;
      }
      gap = 0;
    };
    const auto first = std::upper_bound(spans.begin(), spans.end(), range.triangleStart,
                                        [](int32_t value, const CullSpan& s) { return value < s.start + s.count; });
    for (auto s = first; s != spans.end() && s->start < end; ++s) {
      const int32_t from = std::max(s->start, range.triangleStart);
      const int32_t to = std::min(s->start + s->count, end);
      if (from > cursor) keep(cursor, from);
      const bool whole = from == s->start && to == s->start + s->count;
      if (s->verdict == RenderCullVerdict::kHidden) {
        gap += to - from;
      } else if (s->verdict == RenderCullVerdict::kStandIn && whole) {
        // The piece is drawn from its stand-in: the run of the full
        // triangles closes before it, so that it is never drawn through.
        if (open) runs->push_back(run);
        open = false;
        gap = 0;
        keepStandIn(s->standIn);
      } else {
        keep(from, to);
      }
      cursor = to;
    }
    if (cursor < end) keep(cursor, end);
    if (open) runs->push_back(run);
  }
  if (standInOpen) standInRuns->push_back(standInRun);
}
