// IsEntityMasked: whether the display masks of the current drawing hide an
// entity.
#include "store/class_table.h"
#include "store/display_masks.h"
#include "store/pick_layer_switch.h"
#include "store/search.h"
#include "store/search_internal.h"

int32_t IsEntityMasked(const Index* entity, int32_t flags) {
  if (!entity) return kStIsEntityMaskedNullEntity;
  // While the getters pick under their layer condition, the layer test
  // reads the bit that condition keeps.
  const int32_t layerFlags = PickLayerSwitch != 0 && flags == 1 ? 2 : flags;

  const int32_t mode = EntityModeOf(entity);
  const int32_t modeno = EntityModeNoOf(entity);
  // Any answer but 0, a failed test included, hides the entity.
  if (modeno == 1) {
    if (TestMaskBit(kMaskKindModel, 1, flags) != 0) return 1;
  } else if (mode == 0 && modeno != 0) {
    if (TestMaskBit(kMaskKindDraw, modeno, flags) != 0) return 1;
  }
  if (TestMaskBit(kMaskKindEntity, GetEntityTypeIndex(entity), flags) != 0) return 1;
  if (TestMaskBit(kMaskKindLayer, entity->layer, layerFlags) != 0) return 1;
  if (PassColorMask(entity) != 0) return 1;
  if (PassLineTypeMask(entity) != 0) return 1;
  if (PassLineWidthMask(entity) != 0) return 1;
  return 0;
}
