// The category converters and the preparation and finish steps whose own
// conversions are not written yet: a figure keeps its 2D form, a step does
// nothing.
#include "convert/open_vamo2d.h"
#include "convert/route_edits.h"

// Electrical figures are kept as drawn for now.
int OpenVamo2D::ConvertElectric(OTEntityProperty* figure, Index** /*chain*/) {
  m_figureNotBuilt = true;
  return ConvertAs2DFigure(figure);
}

// No electrical fill colours are needed while electrical figures stay 2D.
void OpenVamo2D::LoadElectricColors() {}

// Steps of route building whose own files are not written yet: each leaves
// the routes and nodes as they are (or refuses, so the caller goes on).

// No electrical results to report yet.
void OpenVamo2D::ReportElectricResult() {}
