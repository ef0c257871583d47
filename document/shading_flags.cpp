#include "document/shading_flags.h"

#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/store.h"

namespace {

constexpr int kVariantParametricPart = 25;
constexpr int kVariantFigureInfoBox = 88;
constexpr int32_t kMaskHideGroups = 0x10;
constexpr int32_t kMaskOwnGroupOnly = 0x20;

// The n-th `figgroupno` of the entity as a signed number; false when the
// entity has none.
bool ReadFigureGroup(const Index* entity, int n, int32_t* value) {
  uint32_t raw = 0;
  if (GetSubrecord(entity, kKindFiggroupno, n, &raw) != 0) return false;
  *value = static_cast<int32_t>(raw);
  return true;
}

}  // namespace

void ShadingBuildState::Init(ShadingBuildState& state, int32_t dataMask) {
  state = ShadingBuildState{};
  state.flags = dataMask;
}

int GetShadingEntityInfo(ShadingBuildState& s, const Index* e) {
  if (!e) return 0;
  bool inGroupPrelude = false;  // a box head just found its group
  bool decided = false;         // the result is settled for this entity
  if (e->classNo == kClassPartHead) {
    s.active = 0;
    s.remaining = 0;
    s.countdown = 0;
    s.result = 0;
    if (e->variant == kVariantParametricPart) {
      s.countdown = 2;
      s.result = (s.flags & kMaskHideGroups) ? -1 : 1;
      decided = true;
    } else if (e->variant == kVariantFigureInfoBox) {
      // The group's number: the first non-negative figure group from the
      // second entity after the head on.
      const Index* p = e->next ? e->next->next : nullptr;
      for (; p; p = p->next) {
        int32_t group = 0;
        if (!ReadFigureGroup(p, 1, &group)) break;
        if (group >= 0) {
          s.groupNumber = group;
          s.active = 1;
          s.remaining = 2;
          inGroupPrelude = true;
          break;
        }
      }
    } else {
      decided = true;
    }
  }
  if (!decided && (s.active || inGroupPrelude)) {
    if (s.remaining > 0) {
      --s.remaining;
      s.result = 1;
    } else {
      s.result = -1;
      int32_t first = 0;
      if (!ReadFigureGroup(e, 1, &first)) {
        s.active = 0;
        s.result = 0;
      } else if (s.flags & kMaskHideGroups) {
        // stays hidden
      } else if (!(s.flags & kMaskOwnGroupOnly)) {
        s.result = 1;
      } else {
        int32_t second = 0;
        if (ReadFigureGroup(e, 2, &second) && second == s.groupNumber) s.result = 1;
      }
    }
  }
  const int v = s.result;
  if (s.countdown > 0) {
    --s.countdown;
    if (s.countdown <= 0) s.result = 0;
  }
  return v;
}

bool GetFrameLayerFlags(const Database* db, uint8_t flags[kShadingLayerFlagCount]) {
  // No 3D window shares a frame with a view here: the drawing's own flags.
  GetLayerShadingFlags(db, flags);
  return false;
}
