#include "render3d/shading.h"

namespace {

// Until the renderer builds render entities there is nothing to empty,
// redraw or rebuild: the data the drawing holds stays as it is.
class ViewShadingRenderer final : public ShadingRenderer {
 public:
  void ClearShadingData(Database& /*db*/, int /*redraw*/) override {}
  void ClearTransparentShading(Database& /*db*/, int /*redraw*/) override {}
  void ClearToolShading(Database& /*db*/, int /*redraw*/) override {}
  void ClearSectionShading(Database& /*db*/, int /*redraw*/) override {}
  void InvalidateShadingWindows(Database& /*db*/) override {}
  void PostShadingCommand(Database& /*db*/) override {}
  void LoadKeyframes(Database& /*db*/) override {}
  void SaveKeyframes(Database& /*db*/) override {}
  int RebuildShadingChain(Database& /*db*/, Index* /*entity*/, int /*flag*/) override { return 0; }
  int RebuildEntitiesShading(Database& /*db*/, const std::vector<Index*>& /*leftList*/,
                             const std::vector<Index*>& /*cameBackList*/) override {
    return 0;
  }
};

}  // namespace

void InstallShadingRenderer() {
  // Never freed: a drawing destroyed while the process exits still reaches
  // it.
  static ViewShadingRenderer* const renderer = new ViewShadingRenderer;
  SetShadingRenderer(renderer);
}
