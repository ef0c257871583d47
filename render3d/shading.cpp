#include "render3d/shading.h"

#include <cfloat>
#include <cstring>

#include "document/database.h"

// Until the renderer builds render entities there is nothing to empty,
// redraw or rebuild: these keep the data the drawing holds consistent.

void ResetShadingExtents(Database& db, int /*redraw*/) {
  ShadingData& s = db.m_shading;
  s.flags = 0;
  for (int i = 0; i < 3; ++i) {
    s.modelBox[i] = FLT_MAX;
    s.modelBox[i + 3] = -FLT_MAX;
  }
}

void ClearShadingData(Database& /*db*/, int /*redraw*/) {}
void ClearTransparentShading(Database& /*db*/, int /*redraw*/) {}
void ClearToolShading(Database& /*db*/, int /*redraw*/) {}
void ClearSectionShading(Database& /*db*/, int /*redraw*/) {}

void GetShadingViewParams(const Database& db, int32_t params[kShadingViewParamCount]) {
  std::memcpy(params, db.m_shading.viewParams, sizeof db.m_shading.viewParams);
}

void SetShadingViewParams(Database& db, const int32_t params[kShadingViewParamCount]) {
  std::memcpy(db.m_shading.viewParams, params, sizeof db.m_shading.viewParams);
}

void InvalidateShadingWindows(Database& /*db*/) {}
void PostShadingCommand(Database& /*db*/) {}
void LoadKeyframes(Database& /*db*/) {}
void SaveKeyframes(Database& /*db*/) {}

int RebuildShadingChain(Database& /*db*/, Index* /*entity*/, int /*flag*/) { return 0; }

int RebuildEntitiesShading(Database& /*db*/, const std::vector<Index*>& /*leftList*/,
                           const std::vector<Index*>& /*cameBackList*/) {
  return 0;
}
