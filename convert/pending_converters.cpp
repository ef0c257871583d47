// The category converters and the preparation and finish steps whose own
// conversions are not written yet: a figure keeps its 2D form, a step does
// nothing.
#include "convert/open_vamo2d.h"

// Dimensions are kept as drawn until their own conversion exists.
int OpenVamo2D::ConvertDimensionCategory(OTEntityProperty* figure, Index** /*chain*/) {
  return ConvertAs2DFigure(figure);
}

// Pipes, ducts, fittings, valves and sleeves are kept as drawn for now.
int OpenVamo2D::ConvertConveyanceFigure(OTEntityProperty* figure, Index** /*chain*/) {
  return ConvertAs2DFigure(figure);
}

// Architecture figures are kept as drawn for now.
int OpenVamo2D::ConvertArchitecture(OTEntityProperty* figure, Index** /*chain*/) {
  return ConvertAs2DFigure(figure);
}

// Electrical figures are kept as drawn for now.
int OpenVamo2D::ConvertElectric(OTEntityProperty* figure, Index** /*chain*/) {
  return ConvertAs2DFigure(figure);
}

// No architecture settings are needed while architecture stays 2D.
void OpenVamo2D::LoadArchSettings() {}

// No electrical fill colours are needed while electrical figures stay 2D.
void OpenVamo2D::LoadElectricColors() {}

// The conveyance converter has no working chains or tables yet.
void OpenVamo2D::ResetConveyanceConverter() {}

// Nothing of the conveyance converter to free yet.
void OpenVamo2D::FreeConveyanceWork() {}

// No converted conveyance parts to join into routes yet.
void OpenVamo2D::BuildRoutes() {}

// No openings to cut yet.
void OpenVamo2D::FinishArchitecture() {}

// No electrical results to report yet.
void OpenVamo2D::ReportElectricResult() {}

// The run-time solid library is never loaded yet.
void OpenVamo2D::UnloadSolidLibrary() {}

// The opening editors hold no boards yet.
void OpenVamo2D::RemoveOpeningElement(uint64_t /*elementNumber*/) {}

// The opening editors that would take the drawing's frame do not exist yet.
bool OpenVamo2D::ApplyViewRotation() { return false; }
