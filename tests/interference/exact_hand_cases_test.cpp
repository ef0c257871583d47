// Hand-made element pairs of the whole-drawing check whose answer is plain
// to see: parallel pipes and ducts at one level that overlap sideways, touch
// or stand apart; an element drawn twice; elements wholly inside others; a
// duct lying along a pipe's axis whose corners stick out of the pipe. Each
// pair is asked in both orders, since the check may meet either one first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interference/element_test.h"
#include "interference/entity_test.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/interference/pair_loops_support.h"

namespace {

using namespace pairlooptest;

constexpr double kLength = 1000;

// A pipe of radius r along x at (y, z).
Index* PipeAlong(double y, double z, double r, double x0 = 0, double x1 = kLength) {
  Index* e = NewElement(kPipe, 0);
  AddCylinder(e, {x0, y, z}, {x1, y, z}, r, {0, 1, 0});
  return e;
}

// A duct along x centred at (y, z): w across y, h across z.
Index* DuctAlong(double y, double z, double w, double h, double x0 = 0, double x1 = kLength) {
  Index* e = NewElement(kDuct, 0);
  AddBox(e, {x0, y, z}, {x1, y, z}, {0, 1, 0}, w, h);
  return e;
}

// One closed four-point facet.
void AddQuad(Index* e, const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3) {
  SPolylinePoint pts[4] = {};
  const Point3d ps[4] = {p0, p1, p2, p3};
  for (int i = 0; i < 4; ++i) {
    pts[i].x = ps[i].x;
    pts[i].y = ps[i].y;
    pts[i].z = ps[i].z;
  }
  SPolyline s{};
  s.flg = 1;
  s.cnt = 4;
  s.p = pts;
  ASSERT_EQ(AddSubrecords(e, kKindSpolyline, {&s}), 0);
}

// A column drawn as the six faces of an axis-aligned box (without its top
// face when not `closed`).
Index* FacetColumn(const Point3d& lo, const Point3d& hi, bool closed = true) {
  Index* e = NewElement(kSteel, 0);
  const double x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
  AddQuad(e, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0});
  if (closed) AddQuad(e, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1});
  AddQuad(e, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1});
  AddQuad(e, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0});
  AddQuad(e, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0});
  AddQuad(e, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1});
  return e;
}

struct HandCase {
  std::string name;
  Index* (*first)();
  Index* (*second)();
  bool meet;
};

class ExactHandCases : public StoreFixture {};

TEST_F(ExactHandCases, WholeDrawingCheckAnswersPlainCases) {
  const std::vector<HandCase> cases = {
      {"parallel pipes r50, axes 90 apart", [] { return PipeAlong(0, 0, 50); }, [] { return PipeAlong(90, 0, 50); },
       true},
      {"parallel pipes r50, axes 99 apart", [] { return PipeAlong(0, 0, 50); }, [] { return PipeAlong(99, 0, 50); },
       true},
      {"parallel pipes r50, axes 100 apart (touching)", [] { return PipeAlong(0, 0, 50); },
       [] { return PipeAlong(100, 0, 50); }, false},
      {"parallel pipes r50, axes 101 apart", [] { return PipeAlong(0, 0, 50); }, [] { return PipeAlong(101, 0, 50); },
       false},
      {"the same pipe twice", [] { return PipeAlong(0, 0, 50); }, [] { return PipeAlong(0, 0, 50); }, true},
      {"collinear pipes overlapping by 100", [] { return PipeAlong(0, 0, 50, 0, 1000); },
       [] { return PipeAlong(0, 0, 50, 900, 1900); }, true},
      {"collinear pipes end to end (touching)", [] { return PipeAlong(0, 0, 50, 0, 1000); },
       [] { return PipeAlong(0, 0, 50, 1000, 2000); }, false},
      {"200x100 duct inside a 400x200 duct", [] { return DuctAlong(0, 0, 400, 200); },
       [] { return DuctAlong(0, 0, 200, 100, 100, 900); }, true},
      {"r50 pipe inside a facet-box column",
       [] {
         return FacetColumn({-200, -200, -1000}, {200, 200, 2000});
       },
       [] { return PipeAlong(0, 0, 50, -100, 100); }, true},
      // Facets that do not close hold no inside: nothing to tell.
      {"r50 pipe inside an open facet box",
       [] {
         return FacetColumn({-200, -200, -1000}, {200, 200, 2000}, false);
       },
       [] { return PipeAlong(0, 0, 50, -100, 100); }, false},
      {"r50 pipe beside a facet-box column",
       [] {
         return FacetColumn({-200, -200, -1000}, {200, 200, 2000});
       },
       [] { return PipeAlong(0, 300, 0, -100, 100); }, false},
      {"170x130 duct on the axis of an r100 pipe", [] { return PipeAlong(0, 0, 100); },
       [] { return DuctAlong(0, 0, 170, 130, 100, 900); }, true},
      {"400x200 ducts side by side, 300 apart", [] { return DuctAlong(0, 0, 400, 200); },
       [] { return DuctAlong(300, 0, 400, 200); }, true},
      {"400x200 ducts side by side, 400 apart (touching)", [] { return DuctAlong(0, 0, 400, 200); },
       [] { return DuctAlong(400, 0, 400, 200); }, false},
      {"400x200 ducts one on the other (touching)", [] { return DuctAlong(0, 0, 400, 200); },
       [] { return DuctAlong(0, 200, 400, 200); }, false},
      {"the same duct twice", [] { return DuctAlong(0, 0, 400, 200); }, [] { return DuctAlong(0, 0, 400, 200); }, true},
      {"r50 pipe resting on a 400x200 duct", [] { return DuctAlong(0, 0, 400, 200); },
       [] { return PipeAlong(0, 150, 50); }, false},
      {"r50 pipe sunk 1 into a 400x200 duct", [] { return DuctAlong(0, 0, 400, 200); },
       [] { return PipeAlong(0, 149, 50); }, true},
  };
  for (const HandCase& c : cases) {
    Index* a = c.first();
    Index* b = c.second();
    Point3d contact{};
    // The check's two element tests: the plain one of most pairings and the
    // one with sizes, hangers and sleeves.
    EXPECT_EQ(EntitiesInterfere(a, b, &contact, TessellationSettings{}) == kElementsMeet, c.meet)
        << c.name << " (a, b)";
    EXPECT_EQ(EntitiesInterfere(b, a, &contact, TessellationSettings{}) == kElementsMeet, c.meet)
        << c.name << " (b, a)";
    EXPECT_EQ(CheckElementPair(nullptr, a, b, nullptr, &contact) == kElementsMeet, c.meet)
        << c.name << " (a, b), sized";
    EXPECT_EQ(CheckElementPair(nullptr, b, a, nullptr, &contact) == kElementsMeet, c.meet)
        << c.name << " (b, a), sized";
    FreeEntity(a);
    FreeEntity(b);
  }
}

}  // namespace
