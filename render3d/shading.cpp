/*
 * Forwards the shading calls a drawing makes to free functions that work on the Database passed
 * in, handing int results back unchanged. The forwarding class keeps no state of its own, so one
 * object serves every drawing once InstallShadingRenderer has registered it.
 */
#include "render3d/shading.h"

#include "render3d/shading_build.h"

namespace {

// The drawings' shading calls, carried out on the drawing's shading data
// (render3d/shading_build.h).
class ViewShadingRenderer final : public ShadingRenderer {
 public:
  // The global function takes no redraw flag, so the windows are invalidated here, after the
  // clearing. Its leading :: is needed: the bare name would find this two-argument member and not
  // compile.
  void ClearShadingData(Database& db, int redraw) override {
    ::ClearShadingData(db);
    if (redraw) InvalidateWindows(db);
  }
  void ClearTransparentShading(Database& db, int redraw) override {
    ClearShadingList(db, ShadingList::kTransparent, redraw);
  }
  void ClearToolShading(Database& db, int redraw) override { ClearShadingList(db, ShadingList::kTool, redraw); }
  void ClearSectionShading(Database& db, int redraw) override { ClearShadingList(db, ShadingList::kSection, redraw); }
  void InvalidateShadingWindows(Database& db) override { InvalidateWindows(db); }
  void PostShadingCommand(Database& db) override { PostRecreateShading(db); }
  void LoadKeyframes(Database& db) override { LoadShadingSettings(db); }
  void SaveKeyframes(Database& db) override { SaveShadingSettings(db); }
  int RebuildShadingChain(Database& db, Index* entity, int flag) override {
    return RebuildShadingRange(db, entity, flag);
  }
  int RebuildEntitiesShading(Database& db, const std::vector<Index*>& leftList,
                             const std::vector<Index*>& cameBackList) override {
    return RebuildShadingEntities(db, leftList, cameBackList);
  }
  int ReplaceEntityShading(Database& db, Index* entity) override { return AddEntityShading(db, entity); }
  void RefreshShadingWindows(Database& db) override { RefreshShadingViews(db); }
};

}  // namespace

void InstallShadingRenderer() {
  // Never freed: a drawing destroyed while the process exits still reaches
  // it.
  static ViewShadingRenderer* const renderer = new ViewShadingRenderer;
  // The static is built on the first call only, so a repeated call registers the same pointer.
  SetShadingRenderer(renderer);
}
