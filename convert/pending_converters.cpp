// The category converters and the preparation and finish steps whose own
// conversions are not written yet: a figure keeps its 2D form, a step does
// nothing.
#include "convert/open_vamo2d.h"
#include "convert/route_edits.h"

// Architecture figures are kept as drawn for now.
int OpenVamo2D::ConvertArchitecture(OTEntityProperty* figure, Index** /*chain*/) {
  m_figureNotBuilt = true;
  return ConvertAs2DFigure(figure);
}

// Electrical figures are kept as drawn for now.
int OpenVamo2D::ConvertElectric(OTEntityProperty* figure, Index** /*chain*/) {
  m_figureNotBuilt = true;
  return ConvertAs2DFigure(figure);
}

// No architecture settings are needed while architecture stays 2D.
void OpenVamo2D::LoadArchSettings() {}

// No electrical fill colours are needed while electrical figures stay 2D.
void OpenVamo2D::LoadElectricColors() {}

// Steps of route building whose own files are not written yet: each leaves
// the routes and nodes as they are (or refuses, so the caller goes on).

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
