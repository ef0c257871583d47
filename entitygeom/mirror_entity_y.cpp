// Mirroring a whole entity in the plane y = 0.
#include "entitygeom/entity_transforms.h"
#include "entitygeom/mirror.h"

int MirrorEntityY(Index* entity, int32_t mode) {
  Matrix4d m;
  MatrixIdentity(&m);
  m.m[1][1] = -1.0;
  TransformEntity(entity, mode, &m);
  // A reflection turns arcs and fans the other way round; the primitives
  // are put back into the sense they are read in.
  ReorientMirroredPrimitives(entity, mode);
  return 0;
}
