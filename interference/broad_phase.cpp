#include "interference/broad_phase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "entitygeom/primitive_extents.h"
#include "interference/entity_test.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Boxes per leaf of the tree.
constexpr uint32_t kLeafBoxes = 4;

struct Accumulator {
  ElementBox box;

  // Adds the primitive's box; false when it has none.
  bool Add(uint32_t kind, const void* data) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    Point3d lo{inf, inf, inf};
    Point3d hi{-inf, -inf, -inf};
    if (GetPrimitiveExtents(kind, data, &lo, &hi) != 0) return false;
    const double l[3] = {lo.x, lo.y, lo.z};
    const double h[3] = {hi.x, hi.y, hi.z};
    // A placed part without triangles answers 0 with the corners untouched:
    // nothing to add.
    if (l[0] == inf && h[0] == -inf) return true;
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(l[k]) || !std::isfinite(h[k])) {
        box.unbounded = true;
        return true;
      }
    }
    for (int k = 0; k < 3; ++k) {
      const double a = std::min(l[k], h[k]);
      const double b = std::max(l[k], h[k]);
      if (box.empty) {
        box.lo[k] = a;
        box.hi[k] = b;
      } else {
        box.lo[k] = std::min(box.lo[k], a);
        box.hi[k] = std::max(box.hi[k], b);
      }
    }
    box.empty = false;
    return true;
  }
};

// ---- The sizes the element test may give a duct-class element.

const Index* FindLive(uint64_t id) {
  Index* e = nullptr;
  if (id == 0 || FindEntityByNumber(id, &e) != 0) return nullptr;
  return e;
}

// The largest radius and the largest section side that the sizing of the
// element test can give a cylinder or box of the element, over its size
// sources (their nominal sizes a and b, with and without the insulation
// offset c; a conduit's diameter in tenths too). `any` stays false when no
// source gives a size.
struct SizeBound {
  double radius = 0;
  double side = 0;
  bool any = false;
};

void AddSource(const Index* source, SizeBound* bound) {
  if (source == nullptr) return;
  KsizehiRecord dims{};
  if (GetSubrecord(source, kKindKsizehi, 1, &dims) != 0) return;
  ZflagRecord attributes{};
  attributes.dat[zflag_field::kInsulationCode] = 0;
  attributes.dat[zflag_field::kInsulated] = -1;
  double c = 0;
  if (GetSubrecord(source, kKindZflag, 1, &attributes) == 0 && attributes.dat[zflag_field::kInsulated] == 1)
    c = -static_cast<double>(attributes.dat[zflag_field::kInsulationCode]);
  const double a = dims.ksize[0];
  const double b = dims.ksize[1];
  for (const double offset : {0.0, c}) {
    for (const double diameter : {a, a / 10.0})
      bound->radius = std::max(bound->radius, std::fabs(diameter / 2.0 + offset));
    for (const double side : {a, b}) bound->side = std::max(bound->side, std::fabs(side + 2.0 * offset));
  }
  bound->any = true;
}

// Every size source the element test may read for the element: the entity
// its `ino` names and, for a damper's fitting, the routes of its `mkan` and
// `ekan`.
SizeBound DuctSizeBound(const Index* element) {
  SizeBound bound;
  if (element->classNo != kClassDuct) return bound;
  uint64_t ino = 0;
  if (GetSubrecord(element, kKindIno, 1, &ino) != 0) return bound;
  const Index* source = FindLive(ino);
  if (source == nullptr) return bound;
  AddSource(source, &bound);
  MkanRecord link{};
  if (GetSubrecord(source, kKindMkan, 1, &link) == 0) AddSource(FindLive(link.kanidx), &bound);
  if (GetSubrecord(source, kKindEkan, 1, &link) == 0) AddSource(FindLive(link.kanidx), &bound);
  return bound;
}

template <typename T>
void CopyBlock(const SubrecordNode& node, T* out) {
  std::memset(out, 0, sizeof *out);
  const size_t bytes = std::min(sizeof *out, static_cast<size_t>(std::max(node.length, 0)));
  std::memcpy(out, node.data, bytes);
}

// Adds the box of the node's cylinder or box at the bound's size.
bool AddSized(const SubrecordNode& node, const SizeBound& bound, Accumulator* acc) {
  if (node.data == nullptr) return true;
  if (node.kind == kKindScircle2) {
    SCircle2 copy;
    CopyBlock(node, &copy);
    for (SCircle& end : copy.s) end.r[0] = end.r[1] = bound.radius;
    return acc->Add(node.kind, &copy);
  }
  if (node.kind == kKindSrectangle2) {
    SRectangle2 copy;
    CopyBlock(node, &copy);
    for (SRectangle& end : copy.s) end.r[0] = end.r[1] = bound.side;
    return acc->Add(node.kind, &copy);
  }
  return true;
}

bool Overlap(const double alo[3], const double ahi[3], const double blo[3], const double bhi[3]) {
  return alo[0] <= bhi[0] && blo[0] <= ahi[0] && alo[1] <= bhi[1] && blo[1] <= ahi[1] && alo[2] <= bhi[2] &&
         blo[2] <= ahi[2];
}

}  // namespace

ElementBox ComputeElementBox(const Index* element) {
  Accumulator acc;
  if (element == nullptr) return acc.box;
  const SizeBound size = DuctSizeBound(element);
  for (const SubrecordNode* node = element->firstSubrecord; node != nullptr; node = node->next) {
    if (!acc.Add(node->kind, node->data)) {
      // The tests pass over a primitive without a box, except where they do
      // not look at its box first: keep such an element in every pair.
      if (IsEntityTestSolid(static_cast<int32_t>(node->kind))) acc.box.unbounded = true;
      continue;
    }
    if (size.any && !AddSized(*node, size, &acc)) acc.box.unbounded = true;
  }
  if (acc.box.unbounded) {
    acc.box.empty = false;
    return acc.box;
  }
  if (!acc.box.empty) {
    for (int k = 0; k < 3; ++k) {
      acc.box.lo[k] -= kBroadPhaseMargin;
      acc.box.hi[k] += kBroadPhaseMargin;
    }
  }
  return acc.box;
}

bool ElementBoxesMayMeet(const ElementBox& a, const ElementBox& b) {
  if (a.empty || b.empty) return false;
  if (a.unbounded || b.unbounded) return true;
  return Overlap(a.lo, a.hi, b.lo, b.hi);
}

// ---- The tree.

ElementBoxTree::ElementBoxTree(std::vector<ElementBox> boxes) : boxes_(std::move(boxes)) {
  for (uint32_t i = 0; i < boxes_.size(); ++i) {
    if (boxes_[i].empty) continue;
    (boxes_[i].unbounded ? unbounded_ : order_).push_back(i);
  }
  if (!order_.empty()) {
    nodes_.reserve(2 * (order_.size() / kLeafBoxes + 1));
    nodes_.push_back({});
    const uint32_t root = 0;
    // Iterative build: (node, begin, end) still to fill.
    struct Pending {
      uint32_t node, begin, end;
    };
    std::vector<Pending> stack{{root, 0, static_cast<uint32_t>(order_.size())}};
    while (!stack.empty()) {
      const Pending p = stack.back();
      stack.pop_back();
      Node n{};
      for (int k = 0; k < 3; ++k) {
        n.lo[k] = boxes_[order_[p.begin]].lo[k];
        n.hi[k] = boxes_[order_[p.begin]].hi[k];
      }
      for (uint32_t i = p.begin + 1; i < p.end; ++i) {
        const ElementBox& b = boxes_[order_[i]];
        for (int k = 0; k < 3; ++k) {
          n.lo[k] = std::min(n.lo[k], b.lo[k]);
          n.hi[k] = std::max(n.hi[k], b.hi[k]);
        }
      }
      if (p.end - p.begin <= kLeafBoxes) {
        n.first = p.begin;
        n.count = p.end - p.begin;
        nodes_[p.node] = n;
        continue;
      }
      // Split at the median of the box centres along the longest side.
      int axis = 0;
      for (int k = 1; k < 3; ++k)
        if (n.hi[k] - n.lo[k] > n.hi[axis] - n.lo[axis]) axis = k;
      const uint32_t mid = p.begin + (p.end - p.begin) / 2;
      std::nth_element(order_.begin() + p.begin, order_.begin() + mid, order_.begin() + p.end,
                       [&](uint32_t x, uint32_t y) {
                         const double cx = boxes_[x].lo[axis] + boxes_[x].hi[axis];
                         const double cy = boxes_[y].lo[axis] + boxes_[y].hi[axis];
                         return cx < cy || (cx == cy && x < y);
                       });
      n.first = static_cast<uint32_t>(nodes_.size());
      n.count = 0;
      nodes_[p.node] = n;
      nodes_.push_back({});
      nodes_.push_back({});
      stack.push_back({n.first, p.begin, mid});
      stack.push_back({n.first + 1, mid, p.end});
    }
  }
}

void ElementBoxTree::Query(const ElementBox& box, std::vector<uint32_t>* out) const {
  out->clear();
  if (box.empty) return;
  if (box.unbounded) {
    for (uint32_t i = 0; i < boxes_.size(); ++i)
      if (!boxes_[i].empty) out->push_back(i);
    return;
  }
  if (!nodes_.empty()) {
    // Median splits keep the depth near log2(n / kLeafBoxes): far below 64.
    uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const Node& n = nodes_[stack[--top]];
      if (!Overlap(n.lo, n.hi, box.lo, box.hi)) continue;
      if (n.count != 0) {
        for (uint32_t i = n.first; i < n.first + n.count; ++i) {
          const ElementBox& b = boxes_[order_[i]];
          if (Overlap(b.lo, b.hi, box.lo, box.hi)) out->push_back(order_[i]);
        }
        continue;
      }
      stack[top++] = n.first;
      stack[top++] = n.first + 1;
    }
  }
  out->insert(out->end(), unbounded_.begin(), unbounded_.end());
  std::sort(out->begin(), out->end());
}
