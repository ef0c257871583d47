// The converter's service steps that its topic converters carry out: the
// loop and the other topic converters call them through FigureServices and
// ElectricPartServices.
#include "convert/conveyance_converter.h"
#include "convert/equipment_converter.h"
#include "convert/layer_converter.h"
#include "convert/open_vamo2d.h"
#include "convert/primitive_converter.h"

// Hands each call on to the topic converter that does the work: layer numbers to m_layerConverter,
// figures, colours and pens to m_primitives, equipment to m_equipment, and the search for a child
// layer to m_conveyance. Arguments and results pass through unchanged. None of the four pointers
// is tested before use, so the topic converters must exist before the first of these calls.
int OpenVamo2D::MapLayerNumber(int layer2d) { return m_layerConverter->MapLayerNumber(layer2d); }

Index* OpenVamo2D::ConvertFigureTree(OTEntityProperty* figure, int layer, int elevationStep) {
  return m_primitives->ConvertFigureTree(figure, layer, elevationStep);
}

Index* OpenVamo2D::CreatePrimitiveEntity(int classNo, const OTPrimitiveProperty* primitive, int layer,
                                         bool renderColor) {
  return m_primitives->CreatePrimitiveEntity(classNo, primitive, layer, renderColor);
}

// The two flags are both bool, so a swapped order would still compile; keep render before display
// here and in the primitive converter.
int OpenVamo2D::GetColorIndex(uint32_t rgb, bool render, bool display) {
  return m_primitives->GetColorIndex(rgb, render, display);
}

int OpenVamo2D::GetPenIndex(double width) { return m_primitives->GetPenIndex(width); }

int OpenVamo2D::FindBuzaiConvUnit(const std::string& code, PartMappingEntry* entry) {
  return m_equipment->FindBuzaiConvUnit(code, entry);
}

int OpenVamo2D::ConvertStandardEquipment(const ElectricStandardPart* part, const void* records, int layer, int color,
                                         const std::string& headName, Index** chain) {
  return m_equipment->ConvertStandardEquipment(part, records, layer, color, headName, chain);
}

// The bounds 3 and 26 do not reach the compiler, because array parameters are plain pointers; the
// caller must supply arrays of at least those lengths.
bool OpenVamo2D::ConvertParametricEquipment(EquipmentAttribute* attribute, const std::string& code, const FPoint& size,
                                            const FPointArray& points, int layer, int color, int parametric,
                                            const std::string& partName, int rotationMode, const double angles[3],
                                            const std::string offsets[3], const std::string parameters[26],
                                            Index** chain) {
  return m_equipment->ConvertParametricEquipment(attribute, code, size, points, layer, color, parametric, partName,
                                                 rotationMode, angles, offsets, parameters, chain);
}

int OpenVamo2D::BuildEquipmentBox(const EquipmentAttribute* attribute, Index* chain, bool markView0, bool applyScale,
                                  bool keepMainView) {
  return m_equipment->BuildEquipmentBox(attribute, chain, markView0, applyScale, keepMainView);
}

// Both results come back through the pointers, as there is no return value to test.
void OpenVamo2D::FindChildLayerKind(const OTEntityProperty* figure, bool* found, int* layer) {
  m_conveyance->FindChildLayerKind(figure, found, layer);
}
