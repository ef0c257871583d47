#pragma once
// The equipment and part-table steps the electrical converter shares with
// the equipment and conveyance conversion; the converter provides them.
//
// UI thread only.
#include <string>

#include "handover/figure_props.h"

struct ElectricStandardPart;  // convert/standard_parts.h
struct PartMappingEntry;      // convert/part_mapping.h
struct Index;

class ElectricPartServices {
 public:
  // Layer of the figure's first drawn item, children first.
  virtual void FindChildLayerKind(const OTEntityProperty* figure, bool* found, int* layer) = 0;
  // The part-code conversion row of an equipment code.
  virtual int FindBuzaiConvUnit(const std::string& code, PartMappingEntry* entry) = 0;
  virtual int ConvertStandardEquipment(const ElectricStandardPart* part, const void* records, int layer, int color,
                                       const std::string& headName, Index** chain) = 0;
  virtual bool ConvertParametricEquipment(EquipmentAttribute* attribute, const std::string& code, const FPoint& size,
                                          const FPointArray& points, int layer, int color, int parametric,
                                          const std::string& partName, int rotationMode, const double angles[3],
                                          const std::string offsets[3], const std::string parameters[26],
                                          Index** chain) = 0;
  [[nodiscard]] virtual int BuildEquipmentBox(const EquipmentAttribute* attribute, Index* chain, bool markView0,
                                              bool applyScale, bool keepMainView) = 0;

 protected:
  ~ElectricPartServices() = default;
};
