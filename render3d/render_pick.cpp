// Picking and the area box: scans over the CPU copies the mesh managers
// keep. A pick skips whole managers by their filters and their bounding
// box, then every piece whose box the ray misses, so that only the
// triangles of the pieces along the ray are tested.
#include <algorithm>
#include <cmath>
#include <limits>

#include "document/database.h"
#include "platform/messages.h"
#include "render3d/gpu_managers.h"
#include "render3d/gpu_records.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"

namespace {

// Doubles, while the stored vertices are floats, so the cross products and divisions of the
// triangle test lose less precision.
struct PickVec3 {
  double x, y, z;
};
PickVec3 PickSub(const PickVec3& a, const PickVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
PickVec3 PickCross(const PickVec3& a, const PickVec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double PickDot(const PickVec3& a, const PickVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A vertex takes six floats in the CPU copy and its position is the first three. The index is not
// checked here: the caller compares it with the vertex count first.
PickVec3 VertexAt(const std::vector<float>& vertices, uint16_t index) {
  const float* v = vertices.data() + size_t{6} * index;
  return {v[0], v[1], v[2]};
}

// Compared with a determinant that grows with both triangle edges and with the length of the
// direction, so it guards the division and does not stand for an angle.
constexpr double kPickEpsilon = 1e-20;

// Ray against triangle, both faces: the distance along the direction, or
// false when the ray misses or the hit lies behind the origin.
bool RayTriangle(const PickVec3& origin, const PickVec3& direction, const PickVec3& v0, const PickVec3& v1,
                 const PickVec3& v2, double* t) {
  // Möller-Trumbore: solves origin + t * direction = v0 + u * e1 + v * e2. The point is inside
  // when u and v are not negative and their sum is at most 1. For v0 (0,0,0), v1 (1,0,0), v2
  // (0,1,0), origin (0.25,0.25,5) and direction (0,0,-1), det is 1, u and v are 0.25 and t is 5.
  const PickVec3 e1 = PickSub(v1, v0);
  const PickVec3 e2 = PickSub(v2, v0);
  const PickVec3 p = PickCross(direction, e2);
  const double det = PickDot(e1, p);
  // Near zero when the ray runs parallel to the triangle or the triangle has no area. The sign of
  // det depends on the face that is met, hence the absolute value.
  if (std::fabs(det) < kPickEpsilon) return false;
  const double inv = 1.0 / det;
  const PickVec3 s = PickSub(origin, v0);
  const double u = PickDot(s, p) * inv;
  if (u < 0.0 || u > 1.0) return false;
  const PickVec3 q = PickCross(s, e1);
  const double v = PickDot(direction, q) * inv;
  if (v < 0.0 || u + v > 1.0) return false;
  *t = PickDot(e2, q) * inv;
  // t counts lengths of the direction, which need not be a unit vector. It is already written when
  // a hit behind the origin returns false, so the caller must test the result first.
  return *t >= 0.0;
}

// The boxes of a manager's triangles, whole and per piece (see
// RenderMesh3::pickBoxes); a piece without triangles gets an empty box.
void PickBuildBoxes(const RenderMeshMang& g, const RenderMesh3& group) {
  constexpr float kHuge = 3.0e38f;
  std::vector<float>& boxes = group.pickBoxes;
  // Six floats a box, minimum then maximum: the whole manager's box comes first, and piece i of
  // g.order (from 0) starts at 6 * (i + 1).
  boxes.assign(6 * (g.order.size() + 1), 0.0f);
  // An inverted box: the first point added sets both sides, and a minimum still above the maximum
  // marks a box that got no points.
  const auto empty = [](float* box) {
    for (int i = 0; i < 3; ++i) {
      box[i] = kHuge;
      box[3 + i] = -kHuge;
    }
  };
  const auto extend = [](float* box, const float* point) {
    for (int i = 0; i < 3; ++i) {
      box[i] = std::min(box[i], point[i]);
      box[3 + i] = std::max(box[3 + i], point[i]);
    }
  };
  float* whole = boxes.data();
  empty(whole);
  const size_t triangleLimit = group.cpuIndices.size() / 3;
  const size_t vertexLimit = group.cpuVertices.size() / 6;
  size_t offset = 0;
  size_t at = 1;
  for (const auto& [order, piece] : g.order) {
    // The slot is taken before the empty-piece test below, so that slots stay in step with
    // g.order.
    float* box = boxes.data() + 6 * at++;
    empty(box);
    if (piece->vertexCount == 0 || piece->triangleCount == 0) continue;
    const auto count = static_cast<size_t>(piece->triangleCount);
    // The second limit stops the scan at the end of the index copy if the piece counts claim more
    // triangles than it holds.
    for (size_t tri = offset; tri < offset + count && tri < triangleLimit; ++tri) {
      const uint16_t* index = group.cpuIndices.data() + 3 * tri;
      if (index[0] >= vertexLimit || index[1] >= vertexLimit || index[2] >= vertexLimit) continue;
      for (int k = 0; k < 3; ++k) extend(box, group.cpuVertices.data() + size_t{6} * index[k]);
    }
    // The pieces' triangles lie one after another in g.order, so each piece starts where the one
    // before it ended. Hidden pieces get a box too, so showing or hiding a piece needs no rebuild.
    offset += count;
    if (box[0] <= box[3]) {
      extend(whole, box);
      extend(whole, box + 3);
    }
  }
}

// True when the ray from the origin meets the box at a distance of 0 or
// more. The box is widened a little, so that a triangle lying in one of
// its faces, which the triangle test may still hit, is never skipped.
bool PickRayMeetsBox(const PickVec3& origin, const PickVec3& direction, const float* box) {
  // An empty box is inverted and must be refused here, before the padding and the slab arithmetic
  // work on its huge limits.
  if (box[0] > box[3]) return false;
  const double o[3] = {origin.x, origin.y, origin.z};
  const double d[3] = {direction.x, direction.y, direction.z};
  // Slab test: [near, far] is the stretch of the ray inside the slabs seen so far. Starting near
  // at 0 drops boxes behind the origin: one spanning t -20 to -10 leaves far at -10, below near.
  double near = 0.0;
  double far = std::numeric_limits<double>::infinity();
  for (int i = 0; i < 3; ++i) {
    // The padding grows with the coordinates, since float rounding does too: faces at 100 and 100
    // give 0.021, faces at 0 give 0.001.
    const double pad = 1e-4 * (std::fabs(box[i]) + std::fabs(box[3 + i])) + 1e-3;
    const double low = box[i] - pad;
    const double high = box[3 + i] + pad;
    // A ray parallel to this slab never crosses its faces, and dividing by zero could give NaN; it
    // is enough that the origin lies between them.
    if (d[i] == 0.0) {
      if (o[i] < low || o[i] > high) return false;
      continue;
    }
    double t0 = (low - o[i]) / d[i];
    double t1 = (high - o[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    near = std::max(near, t0);
    far = std::min(far, t1);
    if (near > far) return false;
  }
  return true;
}

// A point is kept when it lies strictly on the positive side of each plane; a point exactly on a
// plane is cut. With no planes everything is kept.
bool Kept(const std::vector<std::array<float, 4>>& planes, const PickVec3& p) {
  for (const auto& plane : planes) {
    if (!(plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3] > 0.0)) return false;
  }
  return true;
}

}  // namespace

// Builds the boxes on first use and returns the mesh's own vector, so the reference must not
// outlive the mesh. The size is the only sign of outdated boxes: code that changes vertices or
// indices but keeps the number of pieces has to clear pickBoxes.
const std::vector<float>& MeshManagerPieceBoxes(const RenderMeshMang& manager) {
  static const std::vector<float> kNone;
  const RenderMesh3* group = manager.mesh.get();
  if (!group) return kNone;
  if (group->pickBoxes.size() != 6 * (manager.order.size() + 1)) PickBuildBoxes(manager, *group);
  return group->pickBoxes;
}

// Takes the nearest front-facing hit of each manager and keeps the nearest of those. The result is
// written only when a hit is accepted, so on false it holds what the caller put there.
bool PickShadingManagers(const ShadingModel& model, const uint8_t layerFlags[1550], const float origin[3],
                         const float direction[3], const std::vector<std::array<float, 4>>& planes, int selectionMode,
                         RenderPickResult* result) {
  if (!model.managers) return false;
  const PickVec3 o{origin[0], origin[1], origin[2]};
  const PickVec3 d{direction[0], direction[1], direction[2]};
  bool accepted = false;
  double acceptedT = 0;
  for (const auto& entry : model.managers->meshManagers) {
    const RenderMeshMang& g = *entry.second;
    const RenderMesh3* group = g.mesh.get();
    if (!group || group->triangleCount == 0) continue;
    if (!RenderProperty::IsShowRenderSheet(group->sheet)) continue;
    if (!RenderProperty::IsSelectLayerIn(layerFlags, group->layer, selectionMode)) continue;
    if (group->pickBoxes.size() != 6 * (g.order.size() + 1)) PickBuildBoxes(g, *group);
    if (!PickRayMeetsBox(o, d, group->pickBoxes.data())) continue;
    // Skips the whole manager's box. This pointer moves on for every piece, also a skipped one, to
    // match the slots laid out by PickBuildBoxes.
    const float* pieceBox = group->pickBoxes.data() + 6;
    const size_t triangleLimit = group->cpuIndices.size() / 3;
    const size_t vertexLimit = group->cpuVertices.size() / 6;

    bool front = false;
    double frontT = 0;
    PickVec3 frontNormal{0, 0, 0};
    uint64_t frontEntity = 0;
    bool back = false;
    double backT = 0;
    size_t offset = 0;
    for (const auto& [order, piece] : g.order) {
      const float* box = pieceBox;
      pieceBox += 6;
      if (piece->vertexCount == 0 || piece->triangleCount == 0) continue;
      const auto count = static_cast<size_t>(piece->triangleCount);
      if (piece->visible && PickRayMeetsBox(o, d, box)) {
        for (size_t tri = offset; tri < offset + count && tri < triangleLimit; ++tri) {
          const uint16_t* index = group->cpuIndices.data() + 3 * tri;
          if (index[0] >= vertexLimit || index[1] >= vertexLimit || index[2] >= vertexLimit) continue;
          const PickVec3 v0 = VertexAt(group->cpuVertices, index[0]);
          const PickVec3 v1 = VertexAt(group->cpuVertices, index[1]);
          const PickVec3 v2 = VertexAt(group->cpuVertices, index[2]);
          double t = 0;
          if (!RayTriangle(o, d, v0, v1, v2, &t)) continue;
          // The same direction as e1 x e2, with a length of twice the triangle's area. A negative
          // product with the ray means the face looks towards the origin; an edge-on face counts
          // as front.
          const PickVec3 n = PickCross(PickSub(v1, v0), PickSub(v2, v1));
          if (PickDot(n, d) <= 0.0) {
            // Front faces keep the nearest hit and back faces the farthest, so a closed body hit
            // at t 10 and left at t 14 gives the hit point at 10 and the far point at 14. On a tie
            // the earlier triangle stays.
            if (!front || t < frontT) {
              front = true;
              frontT = t;
              frontNormal = n;
              frontEntity = piece->entityKey;
            }
          } else if (!back || t > backT) {
            back = true;
            backT = t;
          }
        }
      }
      // Added for hidden and missed pieces too, or the pieces after them would read the wrong
      // triangles.
      offset += count;
    }
    // Back faces alone give no answer: a manager met only from behind is passed over.
    if (!front) continue;
    const PickVec3 hit{o.x + frontT * d.x, o.y + frontT * d.y, o.z + frontT * d.z};
    // A hit cut away by a clip plane hides this whole manager's answer.
    if (!Kept(planes, hit)) continue;
    // At equal distance the later manager in the map replaces the earlier one.
    if (accepted && frontT > acceptedT) continue;
    accepted = true;
    acceptedT = frontT;
    result->entity = frontEntity;
    result->hit[0] = static_cast<float>(hit.x);
    result->hit[1] = static_cast<float>(hit.y);
    result->hit[2] = static_cast<float>(hit.z);
    // Without a back face, as with an open sheet, the far point is the hit point itself.
    const double farT = back ? backT : frontT;
    result->far[0] = static_cast<float>(o.x + farT * d.x);
    result->far[1] = static_cast<float>(o.y + farT * d.y);
    result->far[2] = static_cast<float>(o.z + farT * d.z);
    const double length = std::sqrt(PickDot(frontNormal, frontNormal));
    // A triangle without area has no normal; it gives (0, 0, 0) rather than a division by zero.
    const double scale = length > 0.0 ? 1.0 / length : 0.0;
    result->normal[0] = static_cast<float>(frontNormal.x * scale);
    result->normal[1] = static_cast<float>(frontNormal.y * scale);
    result->normal[2] = static_cast<float>(frontNormal.z * scale);
  }
  return accepted;
}

void ExtendBox(int64_t index, float minimum[3], float maximum[3], const float point[3]) {
  for (int i = 0; i < 3; ++i) {
    // The first point sets both corners, so the zeros the caller starts from do not stretch the
    // box.
    if (index == 0) {
      minimum[i] = maximum[i] = point[i];
      continue;
    }
    if (point[i] < minimum[i]) minimum[i] = point[i];
    if (point[i] > maximum[i]) maximum[i] = point[i];
  }
}

// Bounds the vertices of visible pieces, without asking the sheet and layer filters that a pick
// applies. With nothing to bound, both corners stay 0.
void ManagersMinMax(const ShadingModel& model, float minimum[3], float maximum[3]) {
  for (int i = 0; i < 3; ++i) minimum[i] = maximum[i] = 0;
  if (!model.managers) return;
  int64_t index = 0;
  for (const auto& entry : model.managers->meshManagers) {
    const RenderMeshMang& g = *entry.second;
    const RenderMesh3* group = g.mesh.get();
    if (!group || group->triangleCount == 0) continue;
    const size_t vertexLimit = group->cpuVertices.size() / 6;
    size_t offset = 0;
    for (const auto& [order, piece] : g.order) {
      if (piece->vertexCount == 0) continue;
      const auto count = static_cast<size_t>(piece->vertexCount);
      if (piece->visible) {
        // index counts the vertices used over all managers, not the position in the array, so it
        // is 0 just for the very first one. Here offset counts vertices, where the pick counts
        // triangles.
        for (size_t v = offset; v < offset + count && v < vertexLimit; ++v)
          ExtendBox(index++, minimum, maximum, group->cpuVertices.data() + 6 * v);
      }
      offset += count;
    }
  }
}

void ShadingAreaMinMax(Database& db, bool report, float minimum[3], float maximum[3]) {
  if (const ShadingModel* model = FindModel(db)) {
    ManagersMinMax(*model, minimum, maximum);
  } else {
    for (int i = 0; i < 3; ++i) minimum[i] = maximum[i] = 0;
  }
  float area[4];
  float extentMin[3];
  float extentMax[3];
  GetShadingArea(db, area, extentMin, extentMax);
  const auto meshArea = [&] { return std::fabs(maximum[0] - minimum[0]) * std::fabs(maximum[1] - minimum[1]); };
  float a1 = meshArea();
  const float a2 = std::fabs(area[2] - area[0]) * std::fabs(area[3] - area[1]);
  // A box with almost no area in x and y, such as that of an empty model, gives way to the extents
  // from GetShadingArea.
  if (a1 < 0.1f) {
    for (int i = 0; i < 3; ++i) {
      minimum[i] = extentMin[i];
      maximum[i] = extentMax[i];
    }
    a1 = meshArea();
  }
  // Reported before the limit is applied, so the text shows the box as measured next to the limit.
  if (report) {
    MBarAddText(
        "AreaMin( %f, %f )\r\nAreaMax( %f, %f )\r\nArea = %f\r\nLimitAreaMin( %f, %f )\r\nLimitAreaMax( %f, %f "
        ")\r\nLimitArea = %f\r\n",
        minimum[0], minimum[1], maximum[0], maximum[1], a1, area[0], area[1], area[2], area[3], a2);
    ReportShadingStatistics(db);
  }
  // A box larger than the limit area is replaced by it, not intersected: 200 x 100 against a limit
  // of 100 x 100 gives the limit, with z flattened to 0. A limit without area sets no limit.
  if (a2 > 0 && a1 > a2) {
    minimum[0] = area[0];
    minimum[1] = area[1];
    maximum[0] = area[2];
    maximum[1] = area[3];
    minimum[2] = maximum[2] = 0;
  }
}

bool CRenderWndD3D::Pick(const float origin[3], const float direction[3], uint64_t* entity, float hit[3], float far[3],
                         float normal[3], int selectionMode) {
  if (!m_document || !m_property) return false;
  const ShadingModel* model = FindModel(*m_document);
  if (!model) return false;
  static const std::vector<std::array<float, 4>> kNoPlanes;
  // The answer is gathered here first, so the caller's outputs stay untouched when nothing is hit.
  RenderPickResult found;
  if (!PickShadingManagers(*model, m_property->layerFlags, origin, direction,
                           m_clipMask != 0 ? ClipPlaneList() : kNoPlanes, selectionMode, &found))
    return false;
  *entity = found.entity;
  for (int i = 0; i < 3; ++i) {
    hit[i] = found.hit[i];
    far[i] = found.far[i];
    normal[i] = found.normal[i];
  }
  return true;
}

void CRenderWndD3D::GetAreaMinMax(float minimum[3], float maximum[3]) {
  if (!m_document) {
    for (int i = 0; i < 3; ++i) minimum[i] = maximum[i] = 0;
    return;
  }
  // Holding Shift adds the text report; the box is the same either way.
  const bool shift = m_host && m_host->IsKeyDown(0x10);
  ShadingAreaMinMax(*m_document, shift, minimum, maximum);
}
