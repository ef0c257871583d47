// The object snaps of one pick: the point getter collects at most 50
// primitives around a click and asks each for its end, nearest, middle
// and centre point, and pairs of them for their crossing. Seeded random
// lines, circles, arcs, ellipses and four-point polylines about the pick,
// snapped through the primitive units (the program's snapper, which builds
// the store's record for every call). Measured in picks per second
// (items_per_second):
//   - PointSnaps: the four point snaps of 50 primitives;
//   - Crossings: the crossing of each of 50 primitives with the next.
//
//   ./build/release/bench/bench_object_snap
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "commands/arg_unit.h"

namespace {

// 50 primitive units around the origin.
std::vector<std::unique_ptr<ArgUnitPrim>> ObjectSnapBenchUnits() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> at(-20, 20), radius(2, 30), angle(0, 360);
  const int kinds[] = {kPrimSubLine, kPrimSubCircle, kPrimSubArc, kPrimSubEllipse, kPrimSubPolyline};
  std::vector<std::unique_ptr<ArgUnitPrim>> units;
  for (int i = 0; i < 50; ++i) {
    PrimitiveHit hit;
    hit.p0 = Point3d{at(rng), at(rng), 0};
    hit.p1 = Point3d{at(rng), at(rng), 0};
    hit.value = radius(rng);
    hit.radius2 = hit.value * 0.6;
    hit.startAngle = angle(rng);
    hit.endAngle = angle(rng);
    for (int k = 0; k < 4; ++k) hit.vertices.push_back(Point3d{at(rng), at(rng), 0});
    auto unit = std::make_unique<ArgUnitPrim>();
    unit->m_pick = Point3d{1, 1, 0};
    if (!unit->BuildPrimitive(kinds[i % 5], 0, 0, hit)) std::abort();
    units.push_back(std::move(unit));
  }
  return units;
}

void PointSnaps(benchmark::State& state) {
  const auto units = ObjectSnapBenchUnits();
  for (auto _ : state) {
    int found = 0;
    for (const auto& u : units) {
      found += u->SnapEnd() != nullptr;
      found += u->SnapNearest() != nullptr;
      found += u->SnapMiddle() != nullptr;
      found += u->SnapCentre() != nullptr;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PointSnaps);

void Crossings(benchmark::State& state) {
  const auto units = ObjectSnapBenchUnits();
  // The arc solver's diagnostic lines go to the standard error stream.
  if (!std::freopen("/dev/null", "w", stderr)) std::abort();
  for (auto _ : state) {
    int found = 0;
    for (size_t i = 0; i < units.size(); ++i)
      found += units[i]->SnapIntersection(*units[(i + 1) % units.size()]) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Crossings);

}  // namespace
