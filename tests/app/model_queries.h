#pragma once
// Small queries on the current drawing for the end-to-end tests: the
// visible model entities of a class, and a box of points.
#include <algorithm>
#include <vector>

#include "store/index.h"
#include "store/search.h"
#include "store/store.h"

// The visible entities of a class (0: any) in the current drawing, in store
// order.
inline std::vector<Index*> EntitiesOfClass(int32_t classNo) {
  std::vector<Index*> found;
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus st = FindEntity(kSearchFirst, 0, classNo, 0, &id, &cursor); st == 0 && cursor;
       st = FindEntity(kSearchNext, 0, classNo, 0, &id, &cursor)) {
    if (classNo == 0 || cursor->classNo == classNo) found.push_back(cursor);
  }
  return found;
}

// A box of points; empty until a point is added.
struct Box {
  double lo[3] = {1e300, 1e300, 1e300};
  double hi[3] = {-1e300, -1e300, -1e300};
  bool Empty() const { return lo[0] > hi[0]; }
  // Adds the first `dims` coordinates of a point (2: its plan).
  void Add(const double* p, int dims = 3) {
    for (int k = 0; k < dims; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  void Add(const Box& b) {
    if (b.Empty()) return;
    Add(b.lo);
    Add(b.hi);
  }
};
