#pragma once
// The broad phase of the pair loops: one box per element, computed once per
// loop, and a tree of boxes that answers which elements' boxes overlap a
// given box. Only those pairs go on to the exact tests; every other pair is
// apart for certain, so the loops find the same hits as when they test every
// pair.
//
// An element's box holds every box by which the exact tests (the element
// test, the sleeve test and the entity test) let a primitive of the element
// go on, widened by kBroadPhaseMargin:
//   - the box (GetPrimitiveExtents) of every subrecord that has one: the
//     exact tests pass over subrecords without a box, and each test goes on
//     to a primitive pair only when their boxes are not apart;
//   - for a duct-class element (class 76), the box of its cylinders and
//     boxes at every size the element test may give them (its nominal size
//     from the size source that its `ino` names, or the route of a damper's
//     fitting, with and without the insulation offset, read as the largest
//     of those sizes);
//   - a solid primitive without a box (other than a placed part whose shape
//     cannot be had, which no test uses) or a box that is not finite makes
//     the element unbounded: it is a candidate against every element.
// An element without any box (no primitive the tests use) is empty: no
// pair with it can meet.
//
// The boxes touch no process-wide state; the tree is plain data. Reading a
// placed part's faces may read its part file (entitygeom's part cache).
#include <cstddef>
#include <cstdint>
#include <vector>

struct Index;

// Widening of every element box in drawing units: far above the kernel's
// tolerances (0.001, 0.1), far below the sizes of the elements.
inline constexpr double kBroadPhaseMargin = 1.0;

struct ElementBox {
  double lo[3] = {0, 0, 0};
  double hi[3] = {0, 0, 0};
  bool empty = true;       // no primitive with a box: meets nothing
  bool unbounded = false;  // a primitive that cannot be bounded: meets anything
};

// The element's box as described above (null: empty).
ElementBox ComputeElementBox(const Index* element);

// True when a pair of elements with these boxes may meet: neither is
// empty, and one is unbounded or the boxes overlap on every axis (touching
// counts as overlapping).
bool ElementBoxesMayMeet(const ElementBox& a, const ElementBox& b);

// A bounding-volume tree over a list of element boxes (their places in the
// list are the answers).
class ElementBoxTree {
 public:
  explicit ElementBoxTree(std::vector<ElementBox> boxes);

  // The places of the boxes that may meet `box` (ElementBoxesMayMeet),
  // ascending, into *out (emptied first).
  void Query(const ElementBox& box, std::vector<uint32_t>* out) const;

  size_t size() const { return boxes_.size(); }
  const ElementBox& box(size_t i) const { return boxes_[i]; }

 private:
  struct Node {
    double lo[3];
    double hi[3];
    uint32_t first;  // leaf: range of order_; inner: the left child (right = left + 1)
    uint32_t count;  // leaf: number of boxes; 0 for an inner node
  };
  std::vector<ElementBox> boxes_;
  std::vector<uint32_t> order_;      // bounded boxes, grouped by leaf
  std::vector<uint32_t> unbounded_;  // ascending
  std::vector<Node> nodes_;
};
