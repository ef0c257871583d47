#pragma once
// Small queries on the current drawing for the end-to-end tests: the
// visible model entities of a class, the section centres of a body, and a
// box of points.
#include <algorithm>
#include <array>
#include <vector>

#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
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

// The centres of the end sections of an entity's swept solids (boxes,
// cylinders, transitions): where its body runs.
inline std::vector<std::array<double, 3>> SectionCentres(const Index* e) {
  std::vector<std::array<double, 3>> centres;
  const auto add = [&](const double* o) { centres.push_back({o[0], o[1], o[2]}); };
  for (int n = 1; n <= CountSubrecords(e, kKindSrectangle2); ++n) {
    SRectangle2 r{};
    if (GetSubrecord(e, kKindSrectangle2, n, &r) != 0) continue;
    add(r.s[0].o);
    add(r.s[1].o);
  }
  for (int n = 1; n <= CountSubrecords(e, kKindScircle2); ++n) {
    SCircle2 c{};
    if (GetSubrecord(e, kKindScircle2, n, &c) != 0) continue;
    add(c.s[0].o);
    add(c.s[1].o);
  }
  for (int n = 1; n <= CountSubrecords(e, kKindSrectcircle); ++n) {
    SRectCircle t{};
    if (GetSubrecord(e, kKindSrectcircle, n, &t) != 0) continue;
    add(t.r.o);
    add(t.c.o);
  }
  return centres;
}
