// Holes of the shape of their opening in a wall: the opening's faces or
// cylinder give an outline in the wall's local frame; the hole's inner side
// runs along it through the thickness, and the part of the opening's box
// outside the outline is filled with triangles on the front and back
// planes (the tiling of the wall face leaves the whole box open).
#include <algorithm>
#include <cmath>
#include <set>

#include "convert_arch_elec/board_geometry.h"
#include "convert_arch_elec/opening_editors.h"
#include "geometry/connection_mesh.h"
#include "geometry/meshes.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"

namespace {

constexpr double kShapedHolesTol = 0.001;

bool Equal(double a, double b) { return std::fabs(a - b) <= kShapedHolesTol; }

Point3d ShapedHolesP(const double v[3]) { return Point3d{v[0], v[1], v[2]}; }

// Writes the side faces of the outline through the wall's thickness, from
// the last edge down to the first.
template <typename Skip>
void WriteSideFaces(OpeningBase& editor, Index* entity, const FPointArray& outline, int colour, uint8_t mask,
                    double nearZ, double farZ, Skip skip) {
  SPolyline face{};
  face.flg = 1;
  face.cnt = 4;
  face.head.sur = static_cast<uint32_t>(colour & 0xFFFF) << 5;
  for (size_t i = outline.size() - 1; i >= 1; --i) {
    const FPoint& p = outline[i];
    const FPoint& q = outline[i - 1];
    if (skip(p, q)) continue;
    const double pts[12] = {p.x, p.y, nearZ, p.x, p.y, farZ, q.x, q.y, farZ, q.x, q.y, nearZ};
    editor.AddFace(entity, &face, pts, mask);
  }
}

}  // namespace

int Orient2D(const FPoint& a, const FPoint& b, const FPoint& c) {
  const double d = (b.y - c.y) * a.x + (c.y - a.y) * b.x + (a.y - b.y) * c.x;
  if (d > kShapedHolesTol) return 1;
  if (d < -kShapedHolesTol) return -1;
  return 0;
}

bool SegmentsCross(const FPoint& a, const FPoint& b, const FPoint& c, const FPoint& d) {
  if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
      std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y)) {
    return false;
  }
  return Orient2D(a, b, c) * Orient2D(a, b, d) < 0 && Orient2D(c, d, a) * Orient2D(c, d, b) < 0;
}

bool OpenWall::PolygonHole(Index* entity, const OpeningBox& box, const WallData& wall) {
  const OpeningBox& wb = BoardBox();
  if (box.top > wb.top || box.bottom < wb.bottom || box.left < wb.left || box.right > wb.right) return false;
  FPointArray outline;
  if (TraceOutline(box.shape, &outline, wall) < 3) return false;
  // Edges along the wall's own boundary need no side face: the wall's top,
  // bottom or end face is open there.
  WriteSideFaces(*this, entity, outline, wall.colour, 1, wb.near, wb.far, [&](const FPoint& p, const FPoint& q) {
    if (Equal(p.x, q.x) && (Equal(p.x, wb.left) || Equal(p.x, wb.right))) return true;
    return Equal(p.y, q.y) && (Equal(p.y, wb.top) || Equal(p.y, wb.bottom));
  });
  return FillHoleBox(entity, box, wall.colour, outline);
}

bool OpenWall::RoundHole(Index* entity, const OpeningBox& box, const WallData& wall) {
  const OpeningBox& wb = BoardBox();
  if (box.top > wb.top + kShapedHolesTol || box.bottom < wb.bottom - kShapedHolesTol ||
      box.left < wb.left - kShapedHolesTol || box.right > wb.right + kShapedHolesTol) {
    return false;
  }
  SCircle2 local{};
  LocalCylinder(box.shape, wall, &local);
  FPointArray outline;
  if (CylinderOutline(&local, m_tessellation, &outline) < 3) return false;
  WriteSideFaces(*this, entity, outline, wall.colour, 5, wb.near, wb.far,
                 [](const FPoint&, const FPoint&) { return false; });
  return FillHoleBox(entity, box, wall.colour, outline);
}

int OpenWall::CylinderOutline(const void* scircle2, const TessellationSettings& tessellation, FPointArray* out) {
  out->clear();
  const auto* cylinder = static_cast<const SCircle2*>(scircle2);
  const bool secondLeads = SideOfViewDirection(ShapedHolesP(cylinder->s[0].o), ShapedHolesP(cylinder->s[0].z),
                                               ShapedHolesP(cylinder->s[1].o), ShapedHolesP(cylinder->s[1].z)) < 0;
  const SCircle& lead = cylinder->s[secondLeads ? 1 : 0];
  const SCircle& other = cylinder->s[secondLeads ? 0 : 1];
  int columns = 0, pathCount = 0, cornerCount = 0;
  int counts[kMeshRows] = {};
  Point3d path[kMeshRows];
  Point3d cornerPath[kMeshRows];
  ConnectionBodyViewMesh(ShapedHolesP(lead.o), ShapedHolesP(lead.z), lead.r[0], ShapedHolesP(other.o),
                         ShapedHolesP(other.z), other.r[0], cylinder->r, cylinder->l, tessellation.chordLength,
                         tessellation, UnitMatrix, UnitMatrix, BodyMesh, &columns, counts, &pathCount, path,
                         &cornerCount, cornerPath);
  const int c = std::min(columns - 1, kMeshStride);
  int d = 0;
  for (int i = 0; i < c; ++i) d = std::max(d, counts[i]);
  if (d < 2 || c < 3) return 0;
  for (int i = 0; i < c; ++i) {
    const Point3d& p = BodyMesh[i];  // ring 0, generator i
    out->emplace_back(p.x, p.y, p.z);
  }
  out->push_back(out->front());
  if (OutlineTurnsLeft(*out)) std::reverse(out->begin(), out->end());
  return static_cast<int>(out->size());
}

bool OpenWall::FillHoleBox(Index* entity, const OpeningBox& box, int colour, const FPointArray& outline) {
  const OpeningBox& wb = BoardBox();
  SPolyline face{};
  face.flg = 1;
  face.cnt = 3;
  face.head.sur = (static_cast<uint32_t>(colour & 0xFFFF) << 5) | kOpeningFaceNoEdges;
  FPoint corners[4] = {FPoint(box.left, box.top), FPoint(box.right, box.top), FPoint(box.right, box.bottom),
                       FPoint(box.left, box.bottom)};

  // An outline that runs up a side of the box from its bottom would be cut
  // by triangles from that side's bottom corner: the corner moves up to the
  // outline's first height above the bottom.
  bool checkCrossing = false;
  auto raise = [&](double sideX, FPoint* corner) {
    std::vector<double> heights;
    for (const FPoint& p : outline) {
      if (!Equal(p.x, sideX) || p.y < box.bottom - kShapedHolesTol) continue;
      if (std::none_of(heights.begin(), heights.end(), [&](double h) { return Equal(h, p.y); })) heights.push_back(p.y);
    }
    std::sort(heights.begin(), heights.end());
    if (heights.size() >= 2 && Equal(heights[0], box.bottom)) {
      corner->y = heights[1];
      checkCrossing = true;
    }
  };
  raise(box.right, &corners[2]);
  raise(box.left, &corners[3]);

  const size_t n = outline.size();
  for (size_t f = n - 1; f >= 1 && n >= 2; --f) {
    const FPoint& p = outline[f];
    const FPoint& q = outline[f - 1];
    int k = 0;
    while (k < 4 && Orient2D(corners[k], p, q) >= 0) ++k;
    if (k == 4) continue;
    const FPoint& corner = corners[k];
    if (checkCrossing) {
      bool crosses = false;
      for (size_t j = 0; j + 1 < n && !crosses; ++j) {
        crosses = SegmentsCross(corner, p, outline[j], outline[j + 1]) ||
                  SegmentsCross(corner, q, outline[j], outline[j + 1]);
      }
      if (crosses) continue;
    }
    auto same = [](const FPoint& a, const FPoint& b) { return Equal(a.x, b.x) && Equal(a.y, b.y); };
    if (same(corner, p) || same(corner, q)) continue;
    if (Equal(p.x, q.x) && (Equal(p.x, box.left) || Equal(p.x, box.right))) continue;
    if (Equal(p.y, q.y) && (Equal(p.y, box.top) || Equal(p.y, box.bottom))) continue;
    const double nearPts[9] = {corner.x, corner.y, wb.near, p.x, p.y, wb.near, q.x, q.y, wb.near};
    // The near triangle turns clockwise seen from the far side, so faces the
    // near side; the far one, taken the other way round, faces the far side.
    const double farPts[9] = {corner.x, corner.y, wb.far, q.x, q.y, wb.far, p.x, p.y, wb.far};
    AddFace(entity, &face, nearPts, 0);
    AddFace(entity, &face, farPts, 0);
  }
  return true;
}
