#pragma once
// The state of one conversion of a 2D drawing (convert/open_vamo2d.h):
// the open middle file, the drawing's sheets and factors, the lists the
// topic converters fill, their counters and caches. The converter owns it
// privately; each topic converter reaches only the parts it names in its
// own context (a struct of references), and tests and the read command
// reach it through `OpenVamo2D::Context`.
//
// UI thread only.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "convert/conversion_records.h"
#include "document/shading.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "parts/system_map.h"
#include "store/index.h"

class Database;
class LinePattern;
class PenWidth;
struct SheetMapEntry;
class OpenWall;  // convert_arch_elec/opening_editors.h
class OpenSlab;
class Window;

// A walk key frame in front of a check marker (eye, unit viewing
// direction, the marker's name, flag byte 1, its element number).
struct CheckMarkerKeyframe {
  FPoint eye;
  FPoint direction;
  std::string name;  // Shift-JIS
  uint8_t flag = 1;
  uint64_t element = 0;
};

struct ConversionContext {
  ConversionContext();
  ~ConversionContext();
  ConversionContext(const ConversionContext&) = delete;
  ConversionContext& operator=(const ConversionContext&) = delete;

  // The state the conveyance converter and the route builder share.
  ConveyanceRunState ConveyanceRun() {
    return {m_convertedParts,    m_partCopies,        m_attachedFigures,   m_droppedAttachedOwners,
            m_unlistedParts,     m_failedFittings,    m_failedParts,       m_noServiceParts,
            m_nearestSizePipes,  m_notConvertedParts, m_failedRouteSolids, m_failedRouteElements,
            m_conveyanceMatrices};
  }

  int64_t m_middleFile = 0;
  std::map<int, int> m_layerCache;         // ordinary figures
  std::map<int, int> m_conduitLayerCache;  // conduit and gas figures
  std::map<int, bool> m_layerMarks;
  std::set<int> m_recordedLayers;
  // Entities per system number (the system numbering fills it).
  SystemEntityMap m_systemMap;
  // Per-figure flags of the conveyance converter: two general flags,
  // conduit, gas pipe, gas equipment; the first three are cleared before
  // every figure.
  int m_figureFlag1 = 0;
  int m_figureFlag2 = 0;
  int m_conduitFigure = 0;
  int m_gasPipeFigure = 0;
  int m_gasEquipmentFigure = 0;
  bool m_cancelled = false;
  bool m_scaleFigures = false;
  bool m_offsetFigures = false;
  const LinePattern* m_linePatterns = nullptr;
  const PenWidth* m_penWidths = nullptr;
  Database* m_db = nullptr;
  Index* m_resultChain = nullptr;
  // Figures kept as 2D by ConvertAs2DFigure, and whether the figure being
  // converted reached a conversion that is not built yet (both feed the
  // read summary, convert/read_summary.h).
  int m_keptAs2D = 0;
  bool m_figureNotBuilt = false;
  const SheetMapEntry* m_currentSheet = nullptr;
  FPoint m_drawingOffset;
  double m_drawingOffsetHeight = 0.0;
  double m_sheetLevel = 0.0;
  double m_sheetPenFactor = 1.0;
  RenderKeyframeArray m_keyframes;
  double m_extentMin[3] = {1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308};
  double m_extentMax[3] = {-1.7976931348623157e308, -1.7976931348623157e308, -1.7976931348623157e308};
  double m_drawingBox[6] = {1.7976931348623157e308,  1.7976931348623157e308,  1.7976931348623157e308,
                            -1.7976931348623157e308, -1.7976931348623157e308, -1.7976931348623157e308};
  std::string m_middleFilePath;
  OTZumenProperty m_zumen;
  std::vector<std::unique_ptr<OTGlobalProperty>> m_globals;
  std::deque<int> m_freeLayers;
  std::vector<std::unique_ptr<ConvLayerRecord>> m_layers;
  size_t m_firstUnwrittenLayer = 0;
  bool m_hasSymbolLayer = false;
  std::vector<ServiceLayerGroupRecord> m_serviceGroups;
  size_t m_firstUnwrittenServiceGroup = 0;
  int m_highestServiceGroup = 1280;
  std::vector<PartServiceRecord> m_partServices;
  std::vector<std::string> m_logList;
  int m_logCounters[5] = {0, 0, 0, 0, 0};
  std::vector<std::string> m_fontNames;
  std::vector<uint64_t> m_deleteList;
  // Style caches of one conversion.
  std::map<uint32_t, int> m_renderColorCache;
  std::map<uint32_t, int> m_displayColorCacheFlagged;
  std::map<uint32_t, int> m_displayColorCache;
  std::map<double, int> m_penCache;
  // The equipment results of one read are m_equipmentConverted,
  // m_equipmentPartial and m_equipmentFailed (with the messages below).
  // Walk key frames in front of the check markers.
  std::vector<CheckMarkerKeyframe> m_checkMarkerKeyframes;
  // Members without a builder and members a builder refused, reported
  // once at the end of the conversion; the member, fitting (doors and
  // windows) and core-line styles read by LoadArchSettings; whether the
  // boolean difference of group figures is at hand; the opening editors.
  int m_archUndefined = 0;
  int m_archUnconvertible = 0;
  int m_archMemberColor = 169;   // "CGFillColorKUTAI"
  int m_archFittingColor = 170;  // "CGFillColorTATEGU"
  int m_archCoreLineStyle = 0;   // "Sinsensty"
  bool m_hasBrepDifference = false;
  std::unique_ptr<OpenWall> m_openWall;
  std::unique_ptr<OpenSlab> m_openSlab;
  // Conveyance mapping rows by main part code (whole lines), read on the
  // first look-up of a conversion; fill colours read once per conversion.
  std::map<std::string, std::string> m_conveyanceMappingLines;
  int m_fillColorCeramic = 172;
  int m_fillColorNozzle = 173;
  int m_fillColorOther = 171;
  // Render palette colour of electrical parts whose colour is -1 (0 none).
  int m_electricDefaultColor = 0;
  // The expression lines of the parametric templates, read on first use in
  // a conversion (empty again after an unreadable file).
  std::vector<std::string> m_parametricLines;
  std::vector<std::string> m_conversionMessages;    // distinct, in order first added
  std::vector<unsigned> m_conversionMessageCounts;  // parallel to the texts
  int m_equipmentConverted = 0;                     // equipment figures converted completely
  int m_equipmentPartial = 0;                       // converted with missing pieces
  int m_equipmentFailed = 0;                        // not converted
  // State of the conveyance conversion, reset by ResetConveyanceState:
  // the converted parts (routes and branch nodes for BuildRoutes), the 2D
  // copies of fittings, the attached figures by owner element number
  // (chains and the sheet level of the first one), the owners whose
  // attached figures are dropped, part heads waiting for their part (not
  // owned), the six counters of the closing messages and the two
  // transformation matrices of the section marks.
  Index* m_convertedParts = nullptr;
  Index* m_partCopies = nullptr;
  std::map<uint64_t, AttachedFigureEntry> m_attachedFigures;
  std::set<uint64_t> m_droppedAttachedOwners;
  std::vector<Index*> m_pendingPartHeads;
  int m_unlistedParts = 0;      // not in the conveyance-part table, kept 2D
  int m_failedFittings = 0;     // a fitting's solid could not be built
  int m_failedParts = 0;        // no attribute, failed build or store failure
  int m_noServiceParts = 0;     // no spec entry
  int m_nearestSizePipes = 0;   // given the nearest available size
  int m_notConvertedParts = 0;  // user parts that failed (nothing kept)
  // Routes the run builders left without their solid (each logged), and
  // the 2D elements they came from (0: a route linked to none).
  int m_failedRouteSolids = 0;
  std::set<uint64_t> m_failedRouteElements;
  Matrix4d m_conveyanceMatrices[2] = {{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
                                      {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}};
  // Flows of rectangular connections are divided by it (1: the drawing's
  // flows are the program's unit).
  double m_flowUnitFactor = 1.0;
  // The layer every entity of the current conveyance figure goes to
  // (conduits and gas parts keep the layer they are drawn on); 0 none.
  int m_overrideLayer = 0;
  // Reset and read by LoadElectricColors; the counters are reported by
  // ReportElectricResult. m_elecUnconvertible also counts failed equipment.
  int m_elecUndefinedWays = 0;      // cable ways without a builder (sleeves, unknown fittings)
  int m_elecUnconvertible = 0;      // cable ways and equipment that could not be built
  int m_elecPartFillColor = 174;    // "CGFillColorElBuhin"
  int m_elecEquipFillColor = 171;   // "CGFillColorKikiEtc"
  std::set<int> m_cableWayLayers;   // 3D layers that hold cable ways
  bool m_hasSupportBases = false;   // a base or mount was converted
  std::map<int, int> m_baseLayers;  // layers of bases and mounts -> flag
  // The figure loop and the scene: the read mode (0 NEW, 1 ADD, 2 REP; set
  // by the read command before ConvertFigures) and the main window that
  // the redraw command goes to after new sky colours (null: none).
  int m_readMode = 0;
  Window* m_mainWindow = nullptr;
};
