/*
 * Decides whether an older drawing's automatic architecture can be converted, by a series of scans
 * over the store that ends at the first refusal, save that a layer without usable management data
 * is reported only after the remaining layers have been examined. Old-style entities are ruled out
 * first, then the grid and wall lines are checked and their distinct level pairs gathered per
 * source layer. Those pairs give the system counts, and only layers with a count are then looked
 * up in the management records for their mode. Nothing in the store is changed.
 */
#include "convert_arch_elec/auto_arch_check.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

constexpr int32_t kClassOldGrid = 23;
constexpr int32_t kClassManagement = 21;
constexpr int32_t kClassGridLine = 83;
constexpr int32_t kClassWallLine = 84;
constexpr int32_t kAclayInts = 22;

// Calls visit for every live entity of the class in store order; a class
// of 0 visits every entity. Stops when visit answers false.
template <typename Visit>
void ForEachOfClass(int32_t classNo, Visit visit) {
  // The id and cursor carry the search position from one call to the next, so both must outlive
  // the loop and visit must not alter them.
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus st = FindEntity(kSearchFirst, 0, classNo, 0, &id, &cursor); st == 0 && cursor != nullptr;
       st = FindEntity(kSearchNext, 0, classNo, 0, &id, &cursor)) {
    if (!visit(cursor)) return;
  }
}

// The layer mode of a management record with an `aclay`; false without one.
bool GetManagementMode(Index* record, int32_t* mode) {
  // The first 20 values are tested before the stored mode: a single non-zero one means split
  // layers, reported as 8 whatever value 20 says. Only when all of them are 0 does value 20
  // decide.
  void* data = nullptr;
  if (GetSubrecordData(record, kKindAclay, 1, &data) != 0 || data == nullptr) return false;
  const auto* values = static_cast<const int32_t*>(data);
  for (int i = 0; i < 20; ++i) {
    if (values[i] != 0) {
      *mode = 8;
      return true;
    }
  }
  *mode = values[20];
  return true;
}

}  // namespace

// The level is the height of the first line's start or the first arc's centre, and the storey
// height is the second one's height minus it: 3000 and 6500 give level 3000 and height 3500. The
// outputs stay untouched on false, and a height of 0 or less is returned as it is for the caller
// to judge.
bool GetArchLineLevels(Index* line, double* floorLevel, double* storeyHeight) {
  void* first = nullptr;
  void* second = nullptr;
  if (GetSubrecordData(line, kKindPline, 1, &first) == 0 && GetSubrecordData(line, kKindPline, 2, &second) == 0 &&
      first != nullptr && second != nullptr) {
    *floorLevel = static_cast<const PLine*>(first)->s[2];
    *storeyHeight = static_cast<const PLine*>(second)->s[2] - *floorLevel;
    return true;
  }
  if (GetSubrecordData(line, kKindParc, 1, &first) == 0 && GetSubrecordData(line, kKindParc, 2, &second) == 0 &&
      first != nullptr && second != nullptr) {
    *floorLevel = static_cast<const PArc*>(first)->o[2];
    *storeyHeight = static_cast<const PArc*>(second)->o[2] - *floorLevel;
    return true;
  }
  return false;
}

int32_t CheckAutoArchitecture(int32_t* modeCodes, int32_t* counts) {
  bool oldGrid = false;
  ForEachOfClass(kClassOldGrid, [&](Index*) {
    oldGrid = true;
    return false;
  });
  if (oldGrid) return VAMO_FAIL(kArchCheckOldGrid);

  bool oldReference = false;
  // Class 0 walks every entity, since the old reference subrecord is looked for on any class; the
  // walk ends at the first hit.
  ForEachOfClass(0, [&](Index* e) {
    oldReference = CountSubrecords(e, kKindShinno) > 0;
    return !oldReference;
  });
  if (oldReference) return VAMO_FAIL(kArchCheckOldReference);

  // Shared by both line classes, so a grid line and a wall line with the same level and height on
  // one layer count as one system.
  std::vector<std::pair<double, double>> pairs[kAutoArchSourceLayers];
  bool anyLine = false;
  int32_t code = kArchCheckConvert;
  for (const int32_t classNo : {kClassGridLine, kClassWallLine}) {
    ForEachOfClass(classNo, [&](Index* e) {
      anyLine = true;
      int32_t mode = 0;
      int32_t modeno = 0;
      if (GetEntityMode(e, &mode, &modeno) != 0) {
        code = VAMO_FAIL(kArchCheckNoLineMode);
        // Answering false only ends the walk; the refusal itself travels in code and is returned
        // after the walk.
        return false;
      }
      if (mode != 1 || modeno != 2) {
        code = VAMO_FAIL(kArchCheckOldLineMode);
        return false;
      }
      int32_t layerWord = 0;
      if (GetEntityLayer(e, &layerWord) != 0) {
        code = VAMO_FAIL(kArchCheckNoLineLayer);
        return false;
      }
      double floor = 0;
      double height = 0;
      if (!GetArchLineLevels(e, &floor, &height)) {
        code = VAMO_FAIL(kArchCheckNoLineLevels);
        return false;
      }
      if (height <= 0) {
        code = VAMO_FAIL(kArchCheckBadStoreyHeight);
        return false;
      }
      // The layer number is the low 16 bits of the word.
      const int32_t layer = layerWord & 0xffff;
      if (layer < kAutoArchFirstSourceLayer || layer > kAutoArchLastSourceLayer) {
        code = VAMO_FAIL(kArchCheckBadLayer);
        return false;
      }
      auto& list = pairs[layer - kAutoArchFirstSourceLayer];
      // Further pairs on a full layer are dropped without a refusal, but the walk goes on so that
      // the remaining lines are still checked.
      if (list.size() >= kAutoArchMaxPairsPerLayer) return true;
      for (const auto& p : list) {
        // Exact comparison: the levels were written by the same generator.
        if (p.first == floor && p.second == height) return true;
      }
      list.emplace_back(floor, height);
      return true;
    });
    if (code != kArchCheckConvert) return code;
  }
  // Without any grid or wall line there is nothing to convert, which is a normal answer and not a
  // failure.
  if (!anyLine) return kArchCheckNothing;

  int32_t total = 0;
  for (int32_t k = 0; k < kAutoArchSourceLayers; ++k) {
    counts[k] = static_cast<int32_t>(pairs[k].size());
    total += counts[k];
  }

  int32_t result = kArchCheckConvert;
  for (int32_t k = 0; k < kAutoArchSourceLayers; ++k) {
    // A layer without lines needs no management record, and its mode code keeps the value the
    // caller put there.
    if (counts[k] == 0) continue;
    const int32_t layer = kAutoArchFirstSourceLayer + k;
    bool found = false;
    int32_t layerMode = 0;
    bool mixed = false;
    ForEachOfClass(kClassManagement, [&](Index* e) {
      int32_t layerWord = 0;
      if (GetEntityLayer(e, &layerWord) != 0 || (layerWord & 0xffff) != layer) return true;
      int32_t mode = 0;
      if (!GetManagementMode(e, &mode)) return true;
      if (!found) {
        found = true;
        layerMode = mode;
        return true;
      }
      // Records of one layer must not disagree between 0 and 8, as the layer gets a single mode
      // code.
      if ((layerMode == 0 && mode == 8) || (layerMode == 8 && mode == 0)) {
        mixed = true;
        return false;
      }
      return true;
    });
    if (!found) {
      modeCodes[k] = kAutoArchModeVersion4;
      // Kept for later instead of returned, so the other layers still get their mode codes and a
      // mixed layer further on takes precedence over this result.
      result = VAMO_FAIL(kArchCheckVersion4);
      continue;
    }
    if (mixed) return VAMO_FAIL(kArchCheckMixedModes);
    if (layerMode == 0) modeCodes[k] = kAutoArchModeLayer;
    if (layerMode == 8) modeCodes[k] = kAutoArchModeSplit;
  }
  if (result != kArchCheckConvert) return result;
  // The limit applies to the sum over the layers: six layers with one system each make 6 and are
  // refused.
  return total > kAutoArchMaxSystems ? VAMO_FAIL(kArchCheckTooManySystems) : kArchCheckConvert;
}
