/*
 * Runs the shading settings command and the light dialog toggle through host interfaces, and owns
 * the program-wide shading settings. The settings command compares a snapshot taken before the
 * modal dialog with one taken after it, and the differences decide whether the open drawings are
 * rebuilt, redrawn or left alone. New settings and the data mask go to the documents before that
 * choice is made.
 */
#include "app/render_commands.h"

#include "app/document_list.h"
#include "document/shading_settings.h"
#include "render3d/render_property.h"

namespace {

// The settings whose change decides what the open drawings must do.
struct RenderSnapshot {
  float fovY = 0.0f;
  float zNear = 0.0f;
  float zFar = 0.0f;
  int32_t fixedCheck = 0;
  double divlen = 0.0;
  int32_t divMin = 0;
  int32_t divMax = 0;
  double scale = 0.0;
  int32_t edgeLine = 0;
  int32_t edgeLineColor = 0;
  int32_t simple = 0;

  static RenderSnapshot Take() {
    RenderSnapshot s;
    s.fovY = RenderViewProperty::s_fFovY;
    s.zNear = RenderViewProperty::s_fZN;
    s.zFar = RenderViewProperty::s_fZF;
    s.fixedCheck = RenderViewProperty::s_bFixedCheckOperation;
    const ShadingSettings& settings = ProgramShadingSettings();
    s.divlen = settings.division.chordLength;
    s.divMin = settings.division.minSegments;
    s.divMax = settings.division.maxSegments;
    s.scale = settings.scale;
    s.edgeLine = RenderProperty::s_nDrawEdgeLine;
    s.edgeLineColor = RenderProperty::s_nEdgeLineColor;
    s.simple = RenderProperty::s_bSimpleEnable;
    return s;
  }
};

}  // namespace

// The object is made on the first call and the same one is returned from then on, so a change made
// through the reference is seen by later callers.
ShadingSettings& ProgramShadingSettings() {
  static ShadingSettings settings;
  return settings;
}

void OnRenderPropertyCommand(RenderPropertyDialogHost& host) {
  // The dialog edits the settings in place, so after it has run the old values exist only in this
  // copy.
  const RenderSnapshot before = RenderSnapshot::Take();
  if (!host.RunDialog() || !host.MainFrameExists()) return;
  const RenderSnapshot after = RenderSnapshot::Take();

  HandShadingSettings(ProgramShadingSettings());
  const bool maskChanged = ApplyShadingDataMask(ProgramShadingSettings().dataMask, host.ActiveDocument());

  if (host.RemakeLabelsChecked()) RemakeAllLabels();

  if (after.simple != before.simple) ApplyShadingSimpleMode();

  // Tessellation or scale changes alter the shading data itself; camera and
  // edge-line changes only how it is drawn.
  const bool fixedCheckOn = before.fixedCheck == 0 && after.fixedCheck != 0;
  const bool fixedCheckOff = before.fixedCheck != 0 && after.fixedCheck == 0;
  // Values are compared exactly and the first branch wins: with both a new scale and a new fovY
  // only the rebuild is called. Turning the fixed-check switch off, with nothing else changed,
  // enters neither branch and leaves just the speed reset below.
  if (after.divlen != before.divlen || after.divMin != before.divMin || after.divMax != before.divMax ||
      after.scale != before.scale || maskChanged) {
    RebuildAllShading();
  } else if (after.fovY != before.fovY || after.zNear != before.zNear || after.zFar != before.zFar ||
             after.edgeLine != before.edgeLine || after.edgeLineColor != before.edgeLineColor || fixedCheckOn) {
    InvalidateAllShading();
  }

  if (fixedCheckOff) SetAllShadingSpeed(kDefaultShadingSpeed);
}

void OnRenderLightCommand(LightDialogHost& host) {
  if (host.IsShown()) {
    host.Hide();
    return;
  }
  ScreenPoint corner;
  // Without a main window there is no corner to place the dialog at, so it stays hidden.
  if (host.ActiveFrameTopLeft(&corner)) host.Show(corner);
}

CommandState RenderLightCommandUpdate(LightDialogHost& host) { return {true, host.IsShown()}; }

void SaveRenderSettings() {
  // The measuring settings join here once the measure commands keep any.
  SaveRenderProperty(ProgramShadingSettings());
}
