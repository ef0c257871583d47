#pragma once
// The smallest drawing in which the whole-drawing check finds a hit: two
// runs (class 91), each naming one pipe (class 75) by its branch index
// (subrecord 17); the pipes are cylinders of radius 50 that cross at a
// point, one along x and one along y, in two systems (the check tests pipes
// of different systems against each other). The entities are made, not
// stored: a test stores them or writes them to a file.
#include <cstdint>
#include <vector>

#include "geometry/vector.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/interference/model_entity_support.h"
#include "tests/interference/primitive_records.h"

namespace crossingpipes {

// Numbers of the entities (mode 1, mode number 1).
constexpr uint64_t kRunA = 1;
constexpr uint64_t kPipeA = 2;
constexpr uint64_t kRunB = 3;
constexpr uint64_t kPipeB = 4;
constexpr double kRadius = 50;

using modelentity::Id;

// A new entity of that number and class on layer 1, system `system`.
inline Index* Entity(uint64_t number, int classNo, uint32_t system = 0) {
  return modelentity::NewEntity(number, classNo, 0, system);
}

// A pipe of system `system` from `from` to `to` in the run `run`.
inline Index* Pipe(uint64_t number, uint64_t run, uint32_t system, const Point3d& from, const Point3d& to) {
  Index* pipe = Entity(number, 75, system);
  const EntityId runId = Id(run);
  EXPECT_EQ(AddSubrecords(pipe, kKindIno, {&runId}), kDbOk);
  const Point3d ref = from.z == to.z ? Point3d{0, 0, 1} : Point3d{1, 0, 0};
  const SCircle2 body = primrec::MakeScircle2(from, to, ref, kRadius);
  EXPECT_EQ(AddSubrecords(pipe, kKindScircle2, {&body}), kDbOk);
  return pipe;
}

inline Index* Run(uint64_t number, uint64_t pipe, uint32_t system) {
  Index* run = Entity(number, 91, system);
  const EntityId pipeId = Id(pipe);
  EXPECT_EQ(AddSubrecords(run, kKindBziidx, {&pipeId}), kDbOk);
  return run;
}

// The two runs and pipes; the pipes cross at `at` (pipe A along x, pipe B
// along y, both 2000 long), or pass each other 500 apart in z when
// `crossing` is false.
inline std::vector<Index*> Make(const Point3d& at = {0, 0, 0}, bool crossing = true) {
  const double dz = crossing ? 0 : 500;
  return {Run(kRunA, kPipeA, 1), Pipe(kPipeA, kRunA, 1, {at.x - 1000, at.y, at.z}, {at.x + 1000, at.y, at.z}),
          Run(kRunB, kPipeB, 2),
          Pipe(kPipeB, kRunB, 2, {at.x, at.y - 1000, at.z + dz}, {at.x, at.y + 1000, at.z + dz})};
}

// Puts the entities into the current store and its index as if they had
// been read with the drawing, numbers counted (new entities get fresh
// numbers after them).
inline void Store(const std::vector<Index*>& entities) {
  for (Index* e : entities) {
    LinkEntityChain(&CurrentStore().StoreHead, e);
    IndexMapAdd(e);
  }
  RebuildMaxNumberTable();
}

}  // namespace crossingpipes
