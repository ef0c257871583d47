// The slab rebuild: the faces of one slab, floor or ceiling board replaced
// by faces with a hole for every opening that meets it. In the slab's local
// frame the slab lies in the x-y plane with z through its thickness; the
// outline and the holes are split into simple regions (slab_regions.h),
// every region gets a top and a bottom face, and the outline and the holes
// get side faces.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "convert_arch_elec/opening_editors.h"
#include "convert_arch_elec/slab_regions.h"
#include "entitygeom/entity_transforms.h"
#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

constexpr double kSlabRebuildTol = kLengthTolerance;

// Hides the two edges through the thickness of a rectangular side face.
constexpr uint8_t kThroughEdgesHidden = 5;
// Hides the edge through the thickness at each point of a hole's outline.
constexpr uint8_t kFirstEdgeHidden = 1;

uint32_t FillWord(int colour) { return (static_cast<uint32_t>(colour) & 0xffffu) << 5; }

bool IsFaceShape(const SubrecordNode* shape) {
  return shape != nullptr && (shape->kind == kKindSrectangle || shape->kind == kKindSpolyline);
}

// Left, then bottom (tolerant); an insertion sort keeps equal boxes in
// their order.
void SortBoxes(std::vector<OpeningBox>* boxes) {
  auto before = [](const OpeningBox& a, const OpeningBox& b) {
    if (a.left < b.left - kSlabRebuildTol) return true;
    return CompareWithTolerance(a.left, b.left) == 0 && a.bottom < b.bottom - kSlabRebuildTol;
  };
  for (size_t i = 1; i < boxes->size(); ++i) {
    for (size_t j = i; j > 0 && before((*boxes)[j], (*boxes)[j - 1]); --j) std::swap((*boxes)[j], (*boxes)[j - 1]);
  }
}

bool InsideBox(const OpeningBox& inner, const OpeningBox& outer) {
  return inner.top <= outer.top && inner.bottom >= outer.bottom && inner.left >= outer.left &&
         inner.right <= outer.right;
}

// The outline running clockwise (seen from the far side) when `clockwise`,
// else counter-clockwise. A side face over the edge from point i to point
// i + 1 faces left of that edge: out of the slab along its outline when
// the outline runs clockwise, out of the slab into a hole when the hole's
// outline runs the other way.
FPointArray Running(const FPointArray& outline, bool clockwise) {
  double twiceArea = 0.0;
  for (size_t i = 0; i < outline.size(); ++i) {
    const FPoint& a = outline[i];
    const FPoint& b = outline[(i + 1) % outline.size()];
    twiceArea += a.x * b.y - b.x * a.y;
  }
  if ((twiceArea < 0.0) == clockwise) return outline;
  return FPointArray(outline.rbegin(), outline.rend());
}

void PutBackInFront(Index* entity, const std::vector<SubrecordNode*>& kept) {
  // From the last, so that the faces come back in their old order.
  for (size_t k = kept.size(); k > 0; --k) {
    SubrecordNode* node = kept[k - 1];
    node->next = entity->firstSubrecord;
    entity->firstSubrecord = node;
    if (entity->lastSubrecord == nullptr) entity->lastSubrecord = node;
  }
}

}  // namespace

bool OpenSlab::SlabData::ComputeFrame() {
  if (frameComputed) return true;
  if (!AllocFrame()) return false;

  Point3d p0{0.0, 0.0, 0.0};
  Point3d u{0.0, 0.0, 0.0};
  Point3d w{0.0, 0.0, -1.0};
  for (const SubrecordNode* node : primitives) {
    if (node->kind == kKindSrectangle) continue;
    if (node->kind != kKindSpolyline) return false;
    const auto* poly = static_cast<const SPolyline*>(node->data);
    if (poly->cnt != 3 && poly->cnt != 4) return false;
    p0 = Point3d{poly->p[0].x, poly->p[0].y, poly->p[0].z};
    u = Point3d{poly->p[1].x - p0.x, poly->p[1].y - p0.y, poly->p[1].z - p0.z};
    w = Point3d{poly->p[2].x - p0.x, poly->p[2].y - p0.y, poly->p[2].z - p0.z};
    break;
  }
  Point3d m;
  UnitCrossProduct(u, w, &m);

  const double a = pieceCounts.empty() ? angle : FPoint(m.x, m.y, m.z).GetAngleXY();
  Matrix4d rz;
  MatrixRotateZ(DegToRad(a), &rz);
  const Point3d turned = TransformedDirection(m, rz);
  const double o = DegToRad(FPoint(turned.x, turned.y, turned.z).GetAngleXZ() + 90.0);
  Matrix4d ry;
  MatrixRotateY(o, &ry);
  MatrixMultiply(rz, ry, toLocal.get());

  Matrix4d backY, backZ, shift, turn;
  MatrixRotateY(-o, &backY);
  MatrixRotateZ(DegToRad(-a), &backZ);
  MatrixTranslate(p0, 1, &shift);
  MatrixMultiply(backY, backZ, &turn);
  MatrixMultiply(turn, shift, toWorld.get());
  origin = p0;
  frameComputed = true;
  return true;
}

bool OpeningBase::AddOutlineSideFaces(Index* entity, const FPointArray& outline, int colour, uint8_t mask) {
  const size_t n = outline.size();
  if (n < 3) return false;
  const double nearZ = m_boardBox.near;
  const double farZ = m_boardBox.far;
  SPolyline record{};
  record.head.sur = FillWord(colour);
  record.flg = 1;
  record.cnt = 4;
  for (size_t i = 0; i < n; ++i) {
    const FPoint& p = outline[i];
    const FPoint& q = outline[(i + 1) % n];
    // A traced outline repeats its first point at the end: that edge has
    // no length and no face.
    if (PointsDiffer2D(Point3d{p.x, p.y, 0.0}, Point3d{q.x, q.y, 0.0}) == 0) continue;
    const double points[12] = {p.x, p.y, nearZ, p.x, p.y, farZ, q.x, q.y, farZ, q.x, q.y, nearZ};
    AddFace(entity, &record, points, mask);
  }
  return true;
}

bool OpenSlab::RebuildSlab(SlabData& slab, const std::set<uint64_t>& openings) {
  Index* entity = slab.boardEntity;
  if (entity == nullptr) return false;
  if (slab.pieceCounts.empty() && openings.empty()) return false;
  if (!slab.ComputeFrame()) return false;

  OpeningBox& box = BoardBox();
  LocalBox(slab.primitives, &box, slab);
  FPointArray outline;
  if (TraceOutline(box.shape, &outline, slab) <= 2) return false;

  std::vector<OpeningBox> boxes;
  if (!CollectOpeningBoxes(&boxes, slab, openings)) return false;
  if (boxes.size() > 1) SortBoxes(&boxes);

  std::vector<SlabHole> holes(boxes.size());
  for (size_t k = 0; k < boxes.size(); ++k) {
    holes[k].left = boxes[k].left;
    holes[k].top = boxes[k].top;
    holes[k].right = boxes[k].right;
    holes[k].bottom = boxes[k].bottom;
    TraceOutline(boxes[k].shape, &holes[k].outline, slab);
  }
  SlabRegionSet regions;
  if (!SplitSlabRegions(outline, box.left, box.right, holes, &regions)) return false;

  std::vector<SubrecordNode*> kept;
  StripFaces(entity, &kept);
  if (!AddSlabCapFaces(regions.regions, entity, slab.colour, box.near, box.far)) {
    StripFaces(entity, nullptr);
    PutBackInFront(entity, kept);
    return false;
  }
  for (SubrecordNode* node : kept) FreeSubrecord(node);

  AddOutlineSideFaces(entity, Running(outline, box.far >= box.near), slab.colour, 0);
  // A hole traced from its faces gets side faces along its outline; one
  // without faces of its own gets rectangular ones below, not both.
  for (size_t k = 0; k < boxes.size(); ++k) {
    if (IsFaceShape(boxes[k].shape) && InsideBox(boxes[k], box)) {
      AddOutlineSideFaces(entity, Running(regions.holeOutlines[k], box.far < box.near), slab.colour, kFirstEdgeHidden);
    }
  }

  SPolyline record{};
  record.head.sur = FillWord(slab.colour) | kOpeningFaceNoEdges;
  record.flg = 1;
  record.cnt = 4;
  const double n = box.near;
  const double f = box.far;
  for (const OpeningBox& hole : boxes) {
    if (IsFaceShape(hole.shape)) continue;
    const double top = std::min(hole.top, box.top);
    const double bottom = std::max(hole.bottom, box.bottom);
    const double left = std::max(hole.left, box.left);
    const double right = std::min(hole.right, box.right);
    if (left > box.left + kSlabRebuildTol) {
      const double p[12] = {left, top, n, left, top, f, left, bottom, f, left, bottom, n};
      AddFace(entity, &record, p, kThroughEdgesHidden);
    }
    if (top < box.top - kSlabRebuildTol) {
      const double p[12] = {left, top, f, left, top, n, right, top, n, right, top, f};
      AddFace(entity, &record, p, kThroughEdgesHidden);
    }
    if (right < box.right - kSlabRebuildTol) {
      const double p[12] = {right, top, f, right, top, n, right, bottom, n, right, bottom, f};
      AddFace(entity, &record, p, kThroughEdgesHidden);
    }
    if (bottom > box.bottom + kSlabRebuildTol) {
      const double p[12] = {right, bottom, f, right, bottom, n, left, bottom, n, left, bottom, f};
      AddFace(entity, &record, p, kThroughEdgesHidden);
    }
  }

  TransformEntity(entity, 1, slab.toWorld.get());
  if (HasDrawingFrame()) TransformEntity(entity, 1, &BackwardMatrix());
  return true;
}
