// The window side that the user-settings commands call after an import (the
// shading settings of the open drawings): the fuzz targets drive the file's
// reader alone, which calls none of these.
#include "app/document_list.h"
#include "app/render_commands.h"
#include "render3d/render_property.h"

ShadingSettings& ProgramShadingSettings() {
  static ShadingSettings settings;
  return settings;
}
void SaveRenderSettings() {}
void LoadRenderProperty(ShadingSettings*) {}
void HandShadingSettings(const ShadingSettings&) {}
void RebuildAllShading() {}
