// The interference check on seeded random scenes of pipes and ducts (one
// run each, several systems, along x, y, z and diagonals at a few levels)
// among steel posts.
//
// BM_BroadPhase / BM_AllPairs: the pair check alone, at a density that
// stays the same as the scene grows: 1,000, 10,000 and 100,000 elements
// with the broad phase, and the reference that tests every pair on the
// smallest scene. The counter "hits" is the number of hits of one check.
//
// BM_WholeCommand: the whole `--interfere` command on a drawing in memory
// (the check with the command line's options, the names, the balls, the
// result list and the printed lines), on the same scenes and on a dense
// scene of 2,000 elements (second argument 1) with about ten hits per
// element. After the timed runs one more run is timed step by step; the
// counters "check", "names", "balls", "list" and "print" give each step's
// share of it. The growth exponent of the whole command between two sizes
// is log(t2 / t1) / log(n2 / n1).
//
//   taskset -c 2-4 ./build/release/bench/bench_interference
//
// BM_BvhReference: the reference for the pair check: a bounding-volume
// tree over the same element boxes (widened by 1 mm), every overlapping
// pair of elements of two systems (or an element and a post) given to the
// check's own element test, on the same scenes. The check should stay
// within a few times of it.
//
// With VAMO_BENCH_SCENE_OUT set to a path that does not exist, the dense
// scene is also written there as a drawing file once, for comparing the
// `--interfere` output of two builds on it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "app/drawing_io.h"
#include "app/interference_check.h"
#include "app/process_state.h"
#include "commands/naro_cmd.h"
#include "document/database.h"
#include "entitygeom/primitive_extents.h"
#include "geometry/kernel.h"
#include "interference/check_groups.h"
#include "interference/element_test.h"
#include "interference/kanshou_balls.h"
#include "interference/kanshou_command.h"
#include "interference/kanshou_results.h"
#include "interference/pair_loops.h"
#include "interference/result_record.h"
#include "platform/recording_messages.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// The scene under measure must be whole: a store failure ends the run.
void Need(DbStatus status) {
  if (status != kDbOk) std::abort();
}

// Elements per square metre of floor: about one in 0.8 m²; the dense scene
// packs them about fourteen times closer.
constexpr double kElementsPerSquareMetre = 1.25;
constexpr double kDenseElementsPerSquareMetre = 17;

void Put(const Point3d& p, double out[3]) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

Point3d Unit(const Point3d& v) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / n, v.y / n, v.z / n};
}

class Scene {
 public:
  explicit Scene(int elements, double density = kElementsPerSquareMetre) {
    ResetProcessState();
    messages_ = std::make_unique<RecordingMessages>();
    db_ = std::make_unique<Database>();
    SetCurrentDatabase(db_.get());

    std::mt19937 random(1000003u + static_cast<unsigned>(elements));
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const double side = 1000.0 * std::sqrt(elements / density);
    const double levels[] = {2500, 2700, 3000};
    const double radii[] = {15, 25, 50, 100};
    const double sections[][2] = {{200, 100}, {400, 200}, {600, 300}};
    const int posts = elements / 20;
    for (int i = 0; i < elements - posts; ++i) {
      const double length = uniform(500, 6000);
      const Point3d from{uniform(0, side), uniform(0, side), pick(10) < 7 ? levels[pick(3)] : uniform(2300, 3200)};
      Point3d to;
      Point3d across;
      const int way = pick(20);
      if (way == 19) {
        to = {from.x, from.y, from.z + length / 3};
        across = {1, 0, 0};
      } else {
        const double angle = way < 9 ? 0 : way < 18 ? kHalfPi : uniform(0, kPi);
        to = {from.x + length * std::cos(angle), from.y + length * std::sin(angle), from.z};
        across = {-std::sin(angle), std::cos(angle), 0};
      }
      const Point3d axis = Unit({to.x - from.x, to.y - from.y, to.z - from.z});
      const uint32_t system = 1 + static_cast<uint32_t>(pick(6));
      Index* e = nullptr;
      if (pick(100) < 60) {
        e = NewElement(kClassPipe, system);
        SCircle2 c{};
        Put(from, c.s[0].o);
        Put(to, c.s[1].o);
        for (SCircle& end : c.s) {
          Put(axis, end.z);
          Put(across, end.x);
          end.r[0] = end.r[1] = radii[pick(4)];
        }
        c.l = kJointStraight;
        Need(AddSubrecords(e, kKindScircle2, {&c}));
      } else {
        e = NewElement(kClassDuct, system);
        const auto& s = sections[pick(3)];
        SRectangle2 b{};
        Put(from, b.s[0].o);
        Put(to, b.s[1].o);
        for (SRectangle& end : b.s) {
          Put(axis, end.z);
          Put(across, end.x);
          end.r[0] = s[0];
          end.r[1] = s[1];
        }
        for (int k = 0; k < 4; ++k) b.l[k] = kJointStraight;
        Need(AddSubrecords(e, kKindSrectangle2, {&b}));
      }
      const EntityId id = Store(e);
      // Its run, through which the check of the whole drawing finds it.
      Index* run = NewElement(kClassRoute, 0);
      Need(AddSubrecords(run, kKindBziidx, {&id}));
      Store(run);
    }
    for (int i = 0; i < posts; ++i) {
      const double x = uniform(0, side), y = uniform(0, side);
      Index* post = NewElement(kClassSteel, 0);
      SRectangle2 b{};
      Put({x, y, 0}, b.s[0].o);
      Put({x, y, 4000}, b.s[1].o);
      for (SRectangle& end : b.s) {
        Put({0, 0, 1}, end.z);
        Put({1, 0, 0}, end.x);
        end.r[0] = end.r[1] = 300;
      }
      for (int k = 0; k < 4; ++k) b.l[k] = kJointStraight;
      Need(AddSubrecords(post, kKindSrectangle2, {&b}));
      Store(post);
    }
  }
  ~Scene() {
    SetPairSearch(PairSearch::kBroadPhase);
    messages_.reset();
    ResetProcessState();
    db_.reset();
  }

  // One check of the whole drawing; the number of hits.
  int32_t Check() {
    messages_->Clear();
    UCmd_T_Kanshou command;
    KanshouSetting setting;
    setting.steelObstacles = 1;
    setting.withHangers = 1;
    setting.range = 10;
    if (CollectKanshouGroups(&command, GetEnts(), setting) != 0) std::abort();
    int32_t count = 0;
    Index* record = FindInterventionRecord();
    if (record == nullptr || GetSubrecord(record, kKindIndexcount, 1, &count) != 0) return 0;
    return count;
  }

  // The whole command as `--interfere` runs it; the number of lines printed.
  int WholeCommand(FILE* out) {
    messages_->Clear();
    {
      UCmd_T_Kanshou command;
      Prepare(&command);
      RunCommandStep(&command, 0);
      if (command.m_nCheckStatus != 0) std::abort();
    }
    return PrintInterferenceHits(out);
  }

  // The steps of the same command one by one (the check's own naming pass
  // is timed as a second naming pass); seconds per step.
  struct Steps {
    double check = 0, names = 0, balls = 0, list = 0, print = 0;
    double Total() const { return check + names + balls + list + print; }
  };
  Steps TimedSteps(FILE* out) {
    messages_->Clear();
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); };
    Steps steps;
    UCmd_T_Kanshou command;
    Prepare(&command);
    KanshouSetting setting;
    command.m_pBar->GetKanshouFlag(setting);
    Clock::time_point start = Clock::now();
    DeleteKanshouBalls(&command);
    steps.balls += seconds(start);
    start = Clock::now();
    if (CollectKanshouGroups(&command, GetEnts(), setting) != 0) std::abort();
    const double collected = seconds(start);
    start = Clock::now();
    if (NameResultElements(&command) != 1) std::abort();
    steps.names = seconds(start);
    steps.check = collected > steps.names ? collected - steps.names : 0;
    start = Clock::now();
    if (StoreKanshouBalls(&command) != 0) std::abort();
    steps.balls += seconds(start);
    start = Clock::now();
    FillResultList(&command, 1);
    steps.list = seconds(start);
    start = Clock::now();
    PrintInterferenceHits(out);
    steps.print = seconds(start);
    return steps;
  }

  // The reference query: a tree of the element boxes, each pair of
  // overlapping boxes of two systems (posts have none) tested exactly. The
  // number of pairs that meet.
  int32_t ReferenceQuery() {
    struct Item {
      Index* element;
      Point3d lo, hi;
    };
    std::vector<Item> items;
    for (Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next) {
      if (e->classNo != kClassPipe && e->classNo != kClassDuct && e->classNo != kClassSteel) continue;
      Item item{e, {HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}};
      for (const SubrecordNode* n = e->firstSubrecord; n != nullptr; n = n->next) {
        Point3d lo, hi;
        if (GetPrimitiveExtents(n->kind, n->data, &lo, &hi) != 0) continue;
        item.lo = {std::min(item.lo.x, lo.x - 1), std::min(item.lo.y, lo.y - 1), std::min(item.lo.z, lo.z - 1)};
        item.hi = {std::max(item.hi.x, hi.x + 1), std::max(item.hi.y, hi.y + 1), std::max(item.hi.z, hi.z + 1)};
      }
      if (item.lo.x <= item.hi.x) items.push_back(item);
    }
    // The tree: nodes over ranges of `items`, split at the median of the
    // longest side of their box.
    struct Node {
      Point3d lo, hi;
      int begin, end, left, right;
    };
    std::vector<Node> nodes;
    auto build = [&](auto&& self, int begin, int end) -> int {
      Node node{{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}, begin, end, -1, -1};
      for (int i = begin; i < end; ++i) {
        node.lo = {std::min(node.lo.x, items[i].lo.x), std::min(node.lo.y, items[i].lo.y),
                   std::min(node.lo.z, items[i].lo.z)};
        node.hi = {std::max(node.hi.x, items[i].hi.x), std::max(node.hi.y, items[i].hi.y),
                   std::max(node.hi.z, items[i].hi.z)};
      }
      const int at = static_cast<int>(nodes.size());
      nodes.push_back(node);
      if (end - begin > 4) {
        const Point3d size{node.hi.x - node.lo.x, node.hi.y - node.lo.y, node.hi.z - node.lo.z};
        const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
        auto centre = [axis](const Item& item) {
          return axis == 0 ? item.lo.x + item.hi.x : axis == 1 ? item.lo.y + item.hi.y : item.lo.z + item.hi.z;
        };
        const int middle = (begin + end) / 2;
        std::nth_element(items.begin() + begin, items.begin() + middle, items.begin() + end,
                         [&](const Item& a, const Item& b) { return centre(a) < centre(b); });
        const int left = self(self, begin, middle);
        const int right = self(self, middle, end);
        nodes[at].left = left;
        nodes[at].right = right;
      }
      return at;
    };
    if (items.empty()) return 0;
    build(build, 0, static_cast<int>(items.size()));
    auto overlap = [](const Point3d& alo, const Point3d& ahi, const Point3d& blo, const Point3d& bhi) {
      return alo.x <= bhi.x && blo.x <= ahi.x && alo.y <= bhi.y && blo.y <= ahi.y && alo.z <= bhi.z && blo.z <= ahi.z;
    };
    int32_t met = 0;
    std::vector<int> stack;
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& a = items[i];
      stack.assign(1, 0);
      while (!stack.empty()) {
        const Node& node = nodes[stack.back()];
        stack.pop_back();
        if (!overlap(a.lo, a.hi, node.lo, node.hi)) continue;
        if (node.left >= 0) {
          stack.push_back(node.left);
          stack.push_back(node.right);
          continue;
        }
        for (int k = node.begin; k < node.end; ++k) {
          const Item& b = items[k];
          // Each pair once; two posts, or two elements of one system, are
          // no pair of the check.
          if (b.element <= a.element || !overlap(a.lo, a.hi, b.lo, b.hi)) continue;
          const bool postA = a.element->classNo == kClassSteel, postB = b.element->classNo == kClassSteel;
          if (postA && postB) continue;
          if (!postA && !postB && a.element->layerHigh == b.element->layerHigh) continue;
          Point3d contact{};
          if (CheckElementPair(nullptr, a.element, b.element, nullptr, &contact) == kElementsMeet) ++met;
        }
      }
    }
    return met;
  }

  // Writes the drawing to a new file; false when that fails.
  bool Write(const char* path) { return WriteDrawingToNewFile(*db_, path, false, "bench") == 0; }

 private:
  // The command with the command line's options, as `--interfere` sets it.
  static void Prepare(UCmd_T_Kanshou* command) {
    KanshouSetting setting;
    GetDefaultInterferenceOptions(&setting);
    command->m_pBar->m_setting = setting;
    command->m_pBar->m_strBallRadius = "100";
    command->Begin(false);
    command->m_pBar->m_nAction = 2;  // check the whole drawing
  }

  static Index* NewElement(int classNo, uint32_t system) {
    Index* e = AllocEntity();
    e->flags = 1u << 30 | 1u << 24;
    e->classNo = static_cast<uint16_t>(classNo);
    e->layer = 1;
    e->layerHigh = system;
    return e;
  }
  static EntityId Store(Index* e) {
    Need(AssignEntityNumbers(e));
    const EntityId id = EntityIdOf(*e);
    Need(AddEntityChain(e));
    return id;
  }

  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
};

void BM_WholeDrawingCheck(benchmark::State& state, PairSearch search) {
  Scene scene(static_cast<int>(state.range(0)));
  SetPairSearch(search);
  int32_t hits = 0;
  // The check changes the drawing: nothing of it can be optimised away.
  for (auto _ : state) hits = scene.Check();
  state.counters["hits"] = static_cast<double>(hits);
  state.SetComplexityN(state.range(0));
}

void BM_BroadPhase(benchmark::State& state) { BM_WholeDrawingCheck(state, PairSearch::kBroadPhase); }
void BM_AllPairs(benchmark::State& state) { BM_WholeDrawingCheck(state, PairSearch::kAllPairs); }

BENCHMARK(BM_BroadPhase)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_AllPairs)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_WholeCommand(benchmark::State& state) {
  const bool dense = state.range(1) != 0;
  Scene scene(static_cast<int>(state.range(0)), dense ? kDenseElementsPerSquareMetre : kElementsPerSquareMetre);
  if (const char* path = std::getenv("VAMO_BENCH_SCENE_OUT"); path != nullptr && dense) {
    static bool written = false;
    if (!written && !scene.Write(path)) state.SkipWithError("the scene could not be written");
    written = true;
  }
  FILE* out = std::fopen("/dev/null", "w");
  if (out == nullptr) {
    state.SkipWithError("no /dev/null");
    return;
  }
  int lines = 0;
  for (auto _ : state) lines = scene.WholeCommand(out);
  const Scene::Steps steps = scene.TimedSteps(out);
  std::fclose(out);
  const double total = steps.Total() > 0 ? steps.Total() : 1;
  state.counters["hits"] = static_cast<double>(lines);
  state.counters["check"] = steps.check / total;
  state.counters["names"] = steps.names / total;
  state.counters["balls"] = steps.balls / total;
  state.counters["list"] = steps.list / total;
  state.counters["print"] = steps.print / total;
}

void BM_BvhReference(benchmark::State& state) {
  const bool dense = state.range(1) != 0;
  Scene scene(static_cast<int>(state.range(0)), dense ? kDenseElementsPerSquareMetre : kElementsPerSquareMetre);
  int32_t met = 0;
  for (auto _ : state) met = scene.ReferenceQuery();
  state.counters["hits"] = static_cast<double>(met);
}

BENCHMARK(BM_BvhReference)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WholeCommand)->Args({1000, 0})->Args({2000, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeCommand)->Args({10000, 0})->Args({100000, 0})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
