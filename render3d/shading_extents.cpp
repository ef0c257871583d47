#include "document/database.h"
#include "render3d/shading.h"

void SetShadingExtents(Database& db, const float minimum[3], const float maximum[3]) {
  if (!minimum || !maximum) return;
  for (int i = 0; i < 3; ++i) {
    db.m_shading.modelBox[i] = minimum[i];
    db.m_shading.modelBox[i + 3] = maximum[i];
  }
}
