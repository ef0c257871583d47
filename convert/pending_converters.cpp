// The category converters and the preparation and finish steps whose own
// conversions are not written yet: a figure keeps its 2D form, a step does
// nothing.
#include "convert/open_vamo2d.h"
#include "convert/route_edits.h"

// Dimensions are kept as drawn until their own conversion exists.
int OpenVamo2D::ConvertDimensionCategory(OTEntityProperty* figure, Index** /*chain*/) {
  m_figureNotBuilt = true;
  return ConvertAs2DFigure(figure);
}

// Sleeves will be built from the part's two ports by the sleeve builder,
// with their display names; until then the caller keeps the figure as 2D.
bool OpenVamo2D::ConvertSleeve(OTEntityProperty* /*figure*/, int /*shapeCode*/) {
  m_figureNotBuilt = true;
  return false;
}

// Parts of the equipment path will get their orientation frame from their
// ports and be built as mapped parts; until then the caller keeps the
// figure as 2D.
bool OpenVamo2D::ConvertEquipmentPart(OTEntityProperty* /*figure*/, int /*shapeCode*/, int /*material*/,
                                      int /*partNumber*/, int /*jointTable*/) {
  m_figureNotBuilt = true;
  return false;
}

// User parts will be built through the conveyance mapping table (parametric
// part, region box or kept drawing with a part head); until then the
// figure is kept as drawn. Its caller drops a figure that this refuses, so
// it is kept here and reported as handled.
int OpenVamo2D::ConvertUserPart(OTEntityProperty* figure, int /*userPartClass*/) {
  m_figureNotBuilt = true;
  return ConvertAs2DFigure(figure);
}

// Steel members are kept as drawn until their solids are built.
int OpenVamo2D::ConvertSteelSection(OTEntityProperty* figure) {
  m_figureNotBuilt = true;
  return ConvertAs2DFigure(figure);
}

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

// Will merge the branch nodes of refrigerant pipe pairs.
void OpenVamo2D::MergeRefrigerantBranches(Index** /*routes*/, Index** /*nodes*/) {}

// Will adjust a duct fitting's values to its neighbouring fitting.
int OpenVamo2D::AdjustDuctRecordByNeighbour(Index* /*node*/, Index* /*routes*/) { return 0; }

// Will build the section mark of a vertical run.
Index* OpenVamo2D::BuildSectionMark(Index* /*route*/, const char* /*textEuc*/, double /*factor*/,
                                    const Matrix4d& /*first*/, const Matrix4d& /*second*/,
                                    const Point3d& /*boxA*/, const Point3d& /*boxB*/) {
  return nullptr;
}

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
