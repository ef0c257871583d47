/*
 * Generates the pipes, ducts and lines of the benchmark model, along with the small helpers the
 * other drawing builder shares. The loop index picks shape, direction, colour and section, while
 * the fixed-seed engine supplies layer, position and length, so changing the number or order of
 * draws changes every later entity.
 */
#include "bench/support/seeded_model.h"

#include <cstdint>
#include <cstdlib>
#include <random>

#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

void AddSeededModelEntities(int count) {
  std::mt19937 random(4242u);
  std::uniform_real_distribution<double> place(0, 200000);
  std::uniform_real_distribution<double> length(500, 4000);
  std::uniform_int_distribution<int> layer(1, 40);
  for (int i = 0; i < count; ++i) {
    Index* e = AllocEntity();
    RequireStoreOk(SetEntityMode(e, 1, 1));
    e->layer = layer(random);
    e->classNo = kClassLine;
    const double x = place(random);
    const double y = place(random);
    const double z = place(random) / 20;
    const double l = length(random);
    // As what is i % 4, pipes alternate between x and y, but ducts (i % 4 == 2) all run along x
    // and lines (i % 4 == 3) all along y.
    const bool alongX = i % 2 == 0;
    const double dx = alongX ? 1 : 0;
    const double dy = alongX ? 0 : 1;
    const int what = i % 4;
    if (what < 2) {
      SCircle2 pipe{};
      pipe.head.col = static_cast<uint16_t>(1 + i % 7);
      for (int end = 0; end < 2; ++end) {
        SCircle& s = pipe.s[end];
        // End 0 sits at the start point and end 1 a full length further; for i = 1 and l = 1000
        // that is (x, y) and (x, y + 1000).
        PutPoint(x + dx * l * end, y + dy * l * end, z, s.o);
        PutPoint(0, 0, 1, s.x);
        PutPoint(dx, dy, 0, s.z);
        // Radii cycle through 25, 50 and 75.
        s.r[0] = s.r[1] = 25 + 25 * (i % 3);
      }
      RequireStoreOk(AddSubrecords(e, kKindScircle2, {&pipe}));
    } else if (what == 2) {
      SRectangle2 duct{};
      duct.col = static_cast<uint16_t>(1 + i % 5);
      for (int end = 0; end < 2; ++end) {
        SRectangle& s = duct.s[end];
        PutPoint(x + dx * l * end, y + dy * l * end, z, s.o);
        PutPoint(0, 0, 1, s.x);
        PutPoint(dx, dy, 0, s.z);
        s.r[0] = 400;
        s.r[1] = 250;
      }
      RequireStoreOk(AddSubrecords(e, kKindSrectangle2, {&duct}));
    } else {
      PLine line{};
      line.col = 3;
      PutPoint(x, y, z, line.s);
      PutPoint(x + dx * l, y + dy * l, z, line.e);
      RequireStoreOk(AddSubrecords(e, kKindPline, {&line}));
    }
    RequireStoreOk(CommitEntity(e, kCommitAdd));
  }
}

void RequireStoreOk(DbStatus status) {
  // Unlike an assert, this check also stays in builds with NDEBUG.
  if (status != kDbOk) std::abort();
}

void PutPoint(double x, double y, double z, double out[3]) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}
