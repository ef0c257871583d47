/*
 * Keeps the drawing's model box and client rectangle in its shading data as flat arrays, lower
 * corner first and upper corner after it; a null corner leaves the stored values unchanged.
 */
#include "document/database.h"
#include "render3d/shading.h"

void SetShadingExtents(Database& db, const float minimum[3], const float maximum[3]) {
  if (!minimum || !maximum) return;
  for (int i = 0; i < 3; ++i) {
    db.m_shading.modelBox[i] = minimum[i];
    db.m_shading.modelBox[i + 3] = maximum[i];
  }
}

void SetShadingClientRects(Database& db, const float lowerLeft[2], const float upperRight[2]) {
  if (!lowerLeft || !upperRight) return;
  db.m_shading.clientRect[0] = lowerLeft[0];
  db.m_shading.clientRect[1] = lowerLeft[1];
  db.m_shading.clientRect[2] = upperRight[0];
  db.m_shading.clientRect[3] = upperRight[1];
}
