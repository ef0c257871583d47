// Hand-made element pairs of the whole-drawing check whose answer is plain
// to see: parallel pipes and ducts at one level that overlap sideways, touch
// or stand apart; an element drawn twice; elements wholly inside others; a
// duct lying along a pipe's axis whose corners stick out of the pipe; pipe
// bends and hexagonal prisms drawn twice, inside ducts and pipes, touching
// and sunk into each other. Each pair is asked in both orders, since the
// check may meet either one first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/kernel.h"
#include "interference/element_test.h"
#include "interference/entity_test.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/interference/pair_loops_support.h"
#include "tests/interference/primitive_records.h"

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

// A pipe bend of radius r that turns by 90 degrees from +x to +y in the
// plane z = at.z on a bend of radius `bend` (the given radius), from `at`.
Index* ElbowAt(const Point3d& at, double r, double bend) {
  Index* e = NewElement(kPipe, 0);
  SCircle2 rec = primrec::MakeScircle2(at, {at.x + bend, at.y + bend, at.z}, {0, 0, 1}, r);
  const double along[2][3] = {{1, 0, 0}, {0, 1, 0}};
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 3; ++i) rec.s[k].z[i] = along[k][i];
  rec.l = kJointGivenBend;
  rec.r = bend;
  EXPECT_EQ(AddSubrecords(e, kKindScircle2, {&rec}), 0);
  return e;
}

// A hexagonal prism along x at (y, z), corner radius r, a corner along y
// (so two of its sides lie square to z, r cos 30 from the axis).
Index* HexPrismAlong(double y, double z, double r, double x0 = 0, double x1 = kLength) {
  Index* e = NewElement(kSteel, 0);
  const SPolygon2 rec = primrec::MakeSpolygon2({x0, y, z}, {x1, y, z}, {0, 1, 0}, r, 6);
  EXPECT_EQ(AddSubrecords(e, kKindSpolygon2, {&rec}), 0);
  return e;
}

// The distance between the axes of two such prisms stacked in z whose sides
// touch: twice r cos 30 for r = 100.
constexpr double kHexStack = 2 * 100 * 0.86602540378443865;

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
      {"the same r50 elbow twice",
       [] {
         return ElbowAt({0, 0, 0}, 50, 150);
       },
       [] {
         return ElbowAt({0, 0, 0}, 50, 150);
       },
       true},
      {"r30 elbow inside a 1000x400 duct", [] { return DuctAlong(0, 0, 1000, 400); },
       [] {
         return ElbowAt({300, -200, 0}, 30, 90);
       },
       true},
      {"r30 elbow inside an r400 pipe", [] { return PipeAlong(0, 0, 400); },
       [] {
         return ElbowAt({300, -100, 0}, 30, 90);
       },
       true},
      {"r50 elbows one on the other (touching)",
       [] {
         return ElbowAt({0, 0, 0}, 50, 150);
       },
       [] {
         return ElbowAt({0, 0, 100}, 50, 150);
       },
       false},
      {"r50 elbows one sunk 1 into the other",
       [] {
         return ElbowAt({0, 0, 0}, 50, 150);
       },
       [] {
         return ElbowAt({0, 0, 99}, 50, 150);
       },
       true},
      {"r50 elbow resting on a 400x200 duct (touching)", [] { return DuctAlong(0, 0, 400, 200, -500, 500); },
       [] {
         return ElbowAt({0, -100, 150}, 50, 150);
       },
       false},
      // The elbow ends at (150, 150, 0) heading +y, on the duct's face y = 150.
      {"r50 elbow ending on a duct's face (touching)", [] { return DuctAlong(250, 0, 200, 200, 0, 300); },
       [] {
         return ElbowAt({0, 0, 0}, 50, 150);
       },
       false},
      {"r50 elbow ending 1 inside a duct", [] { return DuctAlong(249, 0, 200, 200, 0, 300); },
       [] {
         return ElbowAt({0, 0, 0}, 50, 150);
       },
       true},
      {"the same hexagonal prism twice", [] { return HexPrismAlong(0, 0, 100); },
       [] { return HexPrismAlong(0, 0, 100); }, true},
      {"hexagonal prism inside a 400x200 duct", [] { return DuctAlong(0, 0, 400, 200); },
       [] { return HexPrismAlong(0, 0, 80, 100, 900); }, true},
      {"hexagonal prisms side on side (touching)", [] { return HexPrismAlong(0, 0, 100); },
       [] { return HexPrismAlong(0, kHexStack, 100); }, false},
      {"hexagonal prisms end to end (touching)", [] { return HexPrismAlong(0, 0, 100, 0, 1000); },
       [] { return HexPrismAlong(0, 0, 100, 1000, 2000); }, false},
      {"hexagonal prisms sunk 1 into each other", [] { return HexPrismAlong(0, 0, 100); },
       [] { return HexPrismAlong(0, kHexStack - 1, 100); }, true},
      {"hexagonal prism resting on a 400x200 duct (touching)", [] { return DuctAlong(0, 0, 400, 200); },
       [] { return HexPrismAlong(0, 100 + kHexStack / 2, 100); }, false},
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
