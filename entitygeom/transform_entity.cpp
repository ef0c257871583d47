// Transforming a whole entity by a matrix.
#include "entitygeom/entity_transforms.h"
#include "entitygeom/transform.h"
#include "store/index.h"
#include "store/store.h"

int TransformEntity(Index* entity, int32_t mode, const Matrix4d* matrix) {
  if (!entity || !matrix) return 0;
  const int32_t flags = SplitTransformModeFlags(&mode);
  const double s = MatrixScaleFactor(*matrix);
  for (SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    TransformSubrecord(node, mode, flags, &s, matrix);
    Index** slot = nullptr;
    if (GetChildChainSlot(static_cast<int32_t>(node->kind), node->data, &slot) != 0 || !slot) continue;
    // Child entities get the plain mode: the text options stay with the
    // entity that was asked for.
    for (Index* child = *slot; child; child = child->next) TransformEntity(child, mode, matrix);
  }
  return 0;
}
