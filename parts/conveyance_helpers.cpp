/*
 * Builds and inspects conveyance entities on top of the store, working on copies that belong to
 * this code until they are committed, handed over or freed. The settings link list is read and
 * written through such a copy, so the drawing changes only at the commit. The pipe application
 * test reads an entity's own `jktype` first and otherwise walks from the part's group to its
 * branch. Both ways end in two process-wide sets of rejected codes, which stay in force across
 * drawings until they are reset.
 */
#include "parts/conveyance_helpers.h"

#include <cmath>
#include <set>

#include "geometry/kernel.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"

namespace {

// The parallel limit of the conveyance helpers.
constexpr double kParallelDegrees = 0.1;

// Built on first call, so a code can be registered at any point of start-up. The reference is to
// the one shared set, and nothing locks it.
std::set<int32_t>& RejectedMaterials() {
  static std::set<int32_t> codes;
  return codes;
}

std::set<int32_t>& RejectedParts() {
  static std::set<int32_t> codes;
  return codes;
}

// The answer of an entity that carries a `jktype`.
bool RejectedByJointType(const Index* entity, const JktypeRecord& type) {
  // The class decides which value of the record is looked up and in which set. An entity of
  // another class that carries a `jktype` is therefore never rejected.
  switch (static_cast<int16_t>(entity->classNo)) {
    case kClassRoute:
      return IsKanzai_NotPipeVer(type.dat[jktype_field::kMaterial]);
    case kClassBranch:
      return IsBuzai_NotPipeVer(type.dat[jktype_field::kPartCode]);
    default:
      return false;
  }
}

bool AnswersThroughItsBranch(int32_t variant) {
  return variant == 0 || (variant >= 31 && variant <= 39) || variant == 64;
}

}  // namespace

// The caller's pointer is cleared first and set only after every step has succeeded, so it never
// refers to a half-built entity.
DbStatus CreateEntity(int32_t classNo, int32_t layer, int32_t mode, int32_t modeNo, Index** entity) {
  if (entity == nullptr) return kStNewEntityNoMemory;
  *entity = nullptr;
  Index* e = nullptr;
  DbStatus status = NewEntity(&e);
  if (status != 0) return status;
  status = SetEntityClass(e, classNo);
  if (status == 0) status = SetEntityMode(e, mode, modeNo);
  if (status == 0) status = SetEntityLayer(e, layer);
  if (status != 0) {
    FreeEntity(e);
    return status;
  }
  *entity = e;
  return 0;
}

// Compares the angle between the two difference vectors. Directions (1, 0, 0) and (1, 0.001, 0)
// differ by about 0.057 degrees and pass; with 0.002 the angle is about 0.115 and they fail.
// Reversing one line gives nearly 180 degrees, which also fails.
bool IsParallel(const double* a1, const double* a2, const double* b1, const double* b2) {
  const double da[3] = {a1[0] - a2[0], a1[1] - a2[1], a1[2] - a2[2]};
  const double db[3] = {b1[0] - b2[0], b1[1] - b2[1], b1[2] - b2[2]};
  const double f = std::sqrt(da[0] * da[0] + da[1] * da[1] + da[2] * da[2]);
  const double g = std::sqrt(db[0] * db[0] + db[1] * db[1] + db[2] * db[2]);
  double angle = 0.0;
  // With a zero length the division is skipped and the angle stays 0, which counts as parallel.
  if (f * g > 0.0) {
    const double c = (da[0] * db[0] + da[1] * db[1] + da[2] * db[2]) / (f * g);
    // Rounding can push the cosine of collinear lines slightly past 1, where acos gives NaN and
    // the final comparison would turn false. Such values are set to exactly 0 or 180 degrees by
    // their sign.
    if (std::fabs(c) < 1.0) {
      angle = RadToDeg(std::acos(c));
    } else if (std::fabs(c) < 1.001) {
      angle = c > 0.0 ? 0.0 : 180.0;
    }
  }
  return angle < kParallelDegrees;
}

bool IsParallel(const Point3d& a1, const Point3d& a2, const Point3d& b1, const Point3d& b2) {
  const double p[4][3] = {{a1.x, a1.y, a1.z}, {a2.x, a2.y, a2.z}, {b1.x, b1.y, b1.z}, {b2.x, b2.y, b2.z}};
  return IsParallel(p[0], p[1], p[2], p[3]);
}

DbStatus SyncChainWithSettingsLinks(Index** chain, int store) {
  if (chain == nullptr) return kStNewEntityNoMemory;
  Index* settings = nullptr;
  EntityId id = 0;
  Index* cursor = nullptr;
  if (FindEntityByKind(kSearchFirst, 0, 0, kClassSetData, &id, &cursor) == 0) {
    // Works on a copy of the stored settings entity, which every later path must commit or free.
    if (const DbStatus status = CopyEntityByNumber(id, &settings); status != 0) return status;
  } else if (const DbStatus status = CreateEntity(kClassSetData, 0, 0, 0, &settings); status != 0) {
    return status;
  }

  if (store != 0) {
    // The old list goes first, so saving replaces the links instead of appending to them. An empty
    // chain thus saves an empty list.
    DeleteSubrecordsOfKind(settings, kKindIno);
    for (const Index* e = *chain; e != nullptr; e = e->next) {
      const EntityId member = EntityIdOf(*e);
      // A settings entity missing members must not replace the stored one.
      if (const DbStatus status = AddSubrecords(settings, kKindIno, {&member}); status != kDbOk) {
        FreeEntity(settings);
        return status;
      }
    }
    // A refused commit leaves the entity with us.
    if (CommitEntity(settings, kCommitAdd) != 0) FreeEntity(settings);
    return 0;
  }

  const int32_t count = CountSubrecords(settings, kKindIno);
  // Subrecord numbers start at 1. A link that cannot be read or whose entity cannot be copied is
  // skipped, and the rest still load.
  for (int32_t n = 1; n <= count; ++n) {
    EntityId member = 0;
    if (GetSubrecord(settings, kKindIno, n, &member) != 0) continue;
    Index* copy = nullptr;
    if (CopyEntityByNumber(member, &copy) != 0 || copy == nullptr) continue;
    LinkEntityChain(chain, copy);
  }
  // Loading never commits, so a settings entity created just for this call is dropped here.
  FreeEntity(settings);
  return 0;
}

int SetChainColor(Index* chain, int32_t colour) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    // Deleting before adding leaves one colour however many there were. If an add fails, the
    // members before this one have already been changed.
    DeleteSubrecordsOfKind(e, kKindColor);
    if (colour == 0) continue;
    if (const DbStatus status = AddSubrecords(e, kKindColor, {&colour}); status != kDbOk) return status;
  }
  return 0;
}

bool IsNotPipeVersionPart(const Index* entity) {
  if (entity == nullptr) return false;
  JktypeRecord type{};
  // An own `jktype` settles the answer, even when it is false; the group is not consulted then.
  if (GetSubrecord(entity, kKindJktype, 1, &type) == 0) return RejectedByJointType(entity, type);
  if (!AnswersThroughItsBranch(static_cast<int16_t>(entity->variant))) return false;

  // The part's group names its branch through the `ino` of one member.
  Index* group = CopyCurrentGroup(entity);
  EntityId branchId = 0;
  for (const Index* member = group; member != nullptr; member = member->next) {
    if (GetSubrecord(member, kKindIno, 1, &branchId) == 0) break;
    // Clears whatever a failed read may have left, so that a group without any `ino` ends with 0.
    branchId = 0;
  }
  // The id has been copied out, so the group copy can go before the branch is fetched.
  FreeEntityChain(group);
  if (branchId == 0) return false;

  Index* branch = nullptr;
  if (GetEntityOfKind(branchId, kClassBranch, &branch) != 0 || branch == nullptr) return false;
  const bool rejected = GetSubrecord(branch, kKindJktype, 1, &type) == 0 && RejectedByJointType(branch, type);
  FreeEntity(branch);
  return rejected;
}

bool IsKanzai_NotPipeVer(int32_t material) { return RejectedMaterials().count(material) != 0; }

bool IsBuzai_NotPipeVer(int32_t partCode) { return RejectedParts().count(partCode) != 0; }

void SetKanzaiNotPipeVer(int32_t material, bool rejected) {
  if (rejected) {
    RejectedMaterials().insert(material);
  } else {
    RejectedMaterials().erase(material);
  }
}

void SetBuzaiNotPipeVer(int32_t partCode, bool rejected) {
  if (rejected) {
    RejectedParts().insert(partCode);
  } else {
    RejectedParts().erase(partCode);
  }
}

void ResetNotPipeVerTables() {
  RejectedMaterials().clear();
  RejectedParts().clear();
}
