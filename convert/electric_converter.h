#pragma once
// Electrical figures of a conversion (category 5): equipment (kind 20481),
// cable ways (20482) and figures drawn at a level (20483). A figure that
// cannot be built is logged, counted and kept as drawn with mode number 11.
//
// UI thread only.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "convert/electric_part_services.h"
#include "handover/figure_props.h"
#include "parts/system_map.h"

class Database;
class FigureServices;         // convert/figure_services.h
struct CheckMarkerKeyframe;   // convert/conversion_context.h
struct ElectricStandardPart;  // convert/standard_parts.h
struct PartMappingEntry;      // convert/part_mapping.h
struct Index;

// What the electrical converter uses of a conversion
// (convert/conversion_context.h).
struct ElectricContext {
  Database*& m_db;
  FigureServices& m_figures;
  ElectricPartServices& m_parts;
  Index*& m_resultChain;
  std::vector<std::string>& m_logList;
  const double& m_sheetLevel;
  SystemEntityMap& m_systemMap;
  std::vector<CheckMarkerKeyframe>& m_checkMarkerKeyframes;
  // Reset and read by LoadElectricColors; the counters are reported by
  // ReportElectricResult. m_elecUnconvertible also counts failed equipment.
  int& m_elecUndefinedWays;
  int& m_elecUnconvertible;
  int& m_elecPartFillColor;
  int& m_elecEquipFillColor;
  std::set<int>& m_cableWayLayers;
};

// The electrical steps work on their context as the converter's own state.
class ElectricConverter : private ElectricContext {
 public:
  explicit ElectricConverter(const ElectricContext& context) : ElectricContext(context) {}

  // Category 5: equipment, cable ways and figures drawn at a level each
  // answer 1; their chains go to the result chain here.
  int ConvertElectric(OTEntityProperty* figure);
  void LoadElectricColors();
  void ReportElectricResult();
  int ConvertElecEquipment(OTEntityProperty* figure);
  int ConvertElecLevelFigure(OTEntityProperty* figure);
  // The z of the text's four corners becomes the level; grey 1 paints it
  // 0x404040.
  void SetTextItemLevel(OTPrimTextProperty* item, int grey, double level);
  // The conversion log line of an equipment figure that stays 2D.
  std::string FormatElecEquipLogLine(const OTEntityProperty* figure);
  // An equipment without a part list: a part from the part-code table or
  // a body with its box part head and folded views, placed at P0; else the
  // figure as drawn (logged, counted, mode number 11). Always 1; the chain
  // is unnumbered; *first is the body of a box-route component (null on
  // the table route and for a figure kept 2D).
  int ConvertElecComponent(OTEntityProperty* figure, int layer, int lineColor, Index** chain, Index** first);
  // A walk key frame 2000 behind `point`, looking along the horizontal part
  // of `direction`; nothing for an upright direction.
  void AddCheckMarkerKeyframe(const std::string& name, const FPoint& point, const FPoint& direction, uint64_t element);
  // A cable way: built, labelled, placed, numbered and linked, or logged,
  // counted (m_elecUndefinedWays / m_elecUnconvertible) and kept as 2D.
  int ConvertCableWay(OTEntityProperty* figure);
  // 1 buildable, 0 not convertible, kCableWayUndefined a kind and fitting
  // that name no way; `local` are the points less P0.
  static constexpr int kCableWayUndefined = -1;
  int CheckCableWayAttribute(const FPointArray& local, const CableWayAttribute& way);
  // 1 when every end section of the chain's sline2/srectangle2 primitives
  // is square (an empty chain passes), else 0.
  int CheckCableWaySections(Index* chain);
  // The conversion log line of a cable way that stays 2D.
  std::string FormatCableWayLogLine(const OTEntityProperty* figure);
};
