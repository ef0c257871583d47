#pragma once
// Equipment figures of a conversion (category 3) and the part steps the
// conveyance and electrical converters share with them: the mapping
// tables, standard and parametric parts, region boxes, part heads, ports
// and outlines, the placement of kept drawings on their boxes, support
// bases and the conversion messages shown after the figure loop.
//
// UI thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "convert/conveyance_part_services.h"
#include "handover/figure_props.h"

class Database;
class FigureServices;         // convert/figure_services.h
struct CheckMarkerKeyframe;   // convert/conversion_context.h
struct ElectricStandardPart;  // convert/standard_parts.h
struct ConveyancePartValues;  // convert/parametric_parts.h
struct ConveyancePartAttribute;
struct MappingFigureValues;  // convert/part_mapping.h
struct MappingEntryValues;
struct PartMappingEntry;
struct Index;

// What the equipment converter uses of a conversion
// (convert/conversion_context.h).
struct EquipmentContext {
  Database*& m_db;
  FigureServices& m_figures;
  ConveyancePartServices& m_conveyanceParts;
  Index*& m_resultChain;
  // The converted conveyance parts, which the duct boxes join.
  Index*& m_convertedParts;
  std::vector<std::string>& m_logList;
  const double& m_sheetLevel;
  // Walk key frames in front of the check markers.
  std::vector<CheckMarkerKeyframe>& m_checkMarkerKeyframes;
  // Conveyance mapping rows by main part code (whole lines), read on the
  // first look-up of a conversion; fill colours read once per conversion.
  std::map<std::string, std::string>& m_conveyanceMappingLines;
  int& m_fillColorCeramic;
  int& m_fillColorNozzle;
  int& m_fillColorOther;
  // Render palette colour of electrical parts whose colour is -1 (0 none).
  int& m_electricDefaultColor;
  // The expression lines of the parametric templates, read on first use in
  // a conversion (empty again after an unreadable file).
  std::vector<std::string>& m_parametricLines;
  std::vector<std::string>& m_conversionMessages;    // distinct, in order first added
  std::vector<unsigned>& m_conversionMessageCounts;  // parallel to the texts
  int& m_equipmentConverted;                         // equipment figures converted completely
  int& m_equipmentPartial;                           // converted with missing pieces
  int& m_equipmentFailed;                            // not converted
  bool& m_hasSupportBases;                           // a base or mount was converted
  std::map<int, int>& m_baseLayers;                  // layers of bases and mounts -> flag
};

// The equipment steps work on their context as the converter's own state.
class EquipmentConverter : private EquipmentContext {
 public:
  explicit EquipmentConverter(const EquipmentContext& context) : EquipmentContext(context) {}

  // The parts of the conversion the equipment steps work on (the helpers
  // of the equipment-made parts reach the counters through it).
  EquipmentContext& Context() { return *this; }

  // Resets the equipment counters and mapping rows and reads the fill
  // colours, before the figure loop.
  void PrepareEquipmentConversion();
  // Shows the conversion messages and clears them, then the equipment
  // summary; after the figure loop.
  void ReportEquipmentResults();

  // ---- Equipment (equipment_conversion.cpp).
  // Category 3: an equipment figure (class 12289) is converted, any other
  // figure of the category is kept as 2D. The callee's result.
  int ConvertEquipmentCategory(OTEntityProperty* figure);
  // 0 when the figure has no equipment attribute (a failed figure), else 1.
  // `groupElement` 0: the figure's own element number.
  int ConvertEquipmentFigure(OTEntityProperty* figure, uint64_t groupElement);
  // Converts one equipment figure: stored standard part, mapped part or
  // region box. The finished entities are prepended to *chain. 0 when the
  // figure has no equipment attribute or yields nothing uncounted, else 1.
  int ConvertEquipment(OTEntityProperty* figure, Index** chain);
  // Layer and colour of the figure's first drawn primitive (depth first
  // through the children); false (outputs untouched) when there is none.
  bool FindFigureLayerAndColor(const OTEntityProperty* figure, int* layer, int* color, bool render);
  // A walk key frame looking along the frame's X axis at a check marker.
  bool AddCheckMarkerKeyframe(const EquipmentAttribute* attribute, uint64_t element);
  // The conversion log line of an equipment figure that was not converted.
  std::string MakeEquipmentLogLine(const OTEntityProperty* figure);
  // ---- Part mapping: part_mapping.cpp
  // Mapping tables (part_mapping.cpp; the entry and value types are in
  // convert/part_mapping.h). Each answers 1 (true) when found and complete.
  // The conveyance row of the part's main code with every expression
  // evaluated against the part's values.
  int ReadMappingEntry(const struct MappingFigureValues& part, struct MappingEntryValues* entry);
  // The part-code conversion row of an equipment code (not the normalised
  // code), offsets and parameters as texts; an empty code adds a message.
  int FindEquipmentMapping(const std::string& code, struct PartMappingEntry* entry);
  int FindBuzaiConvUnit(const std::string& code, struct PartMappingEntry* entry);
  bool ExpandMappingExpressions(const struct MappingFigureValues& part, const std::string offsets[3],
                                const std::string parameters[26], FPoint* offset, double values[26]);
  int ResolveParameterLetters(const std::string parameters[26], double values[26]);
  // The three numbers of the category tables for an equipment code.
  int ReadCategoryEntry(const std::string& classification, const std::string& code, int values[3]);
  // ---- Standard parts: standard_parts.cpp
  // Standard parts (standard_parts.cpp; free helpers and the electrical
  // placement in convert/standard_parts.h). Results: 0 part and part head
  // made, 1 part made without part head, kNoStandardPart no part.
  // `headName` is Shift-JIS. The out chain is the caller's.
  static constexpr int kNoStandardPart = -1;
  // A part of the drawing's part store, named by the attribute's normalised
  // code; `records` are the ones the caller found (they are not read).
  int ConvertStoredStandardEquipment(EquipmentAttribute* attribute, const void* records, int layer, int color,
                                     const std::string& headName, Index** chain);
  // The same for an electrical equipment figure.
  int ConvertStandardEquipment(const ElectricStandardPart* part, const void* records, int layer, int color,
                               const std::string& headName, Index** chain);
  // A library part by part number and variant, placed by the mapping
  // entry's rotation (mode, angles in degrees) and offset texts.
  int ConvertMappedStandardEquipment(EquipmentAttribute* attribute, int layer, int color, int partNumber,
                                     const std::string& partName, int rotationMode, const double angles[3],
                                     const std::string offsets[3], int variant, Index** chain);
  // The fill colour of the equipment code (0: none).
  int GetEquipmentFillColor(const EquipmentAttribute* attribute) const;
  // The colour rule of equipment chains: draw codes from the outline colour,
  // else the fill colour of the code in the primitives' style words.
  void ApplyEquipmentColor(const EquipmentAttribute* attribute, Index* chain);
  // ---- Parametric parts: parametric_parts.cpp
  // Parametric parts: a template of the parametric folder whose values come
  // from 26 parameters A..Z (parametric_parts.cpp; the conveyance part's
  // values are described in convert/parametric_parts.h). Names are
  // Shift-JIS unless they say EUC-JP; texts are expressions.
  bool PrepareParametricEquipment(EquipmentAttribute* attribute, int layer, int color, int parametric,
                                  const std::string& partName, int rotationMode, const double angles[3],
                                  const std::string offsets[3], const std::string parameters[26], Index** chain);
  // `attribute` may be null (electrical equipment).
  bool ConvertParametricEquipment(EquipmentAttribute* attribute, const std::string& code, const FPoint& size,
                                  const FPointArray& points, int layer, int color, int parametric,
                                  const std::string& partName, int rotationMode, const double angles[3],
                                  const std::string offsets[3], const std::string parameters[26], Index** chain);
  // The part of template `parametric` with its part head first; null when
  // the number names no line, the template cannot be read or the part head
  // cannot be stored whole.
  Index* CreateParametricPart(int parametric, const std::string& nameEuc, const double values[26], int layer,
                              double thickness);
  bool ConvertParametricPart(const ConveyancePartValues& part, int layer, int color, int parametric,
                             const std::string& partName, int rotationMode, const double angles[3],
                             const FPoint& offset, const double values[26], Index** chain);
  void DumpConveyanceAttribute(const ConveyancePartValues& part);
  // ---- Conversion messages and region boxes: conversion_messages.cpp, region_boxes.cpp
  // Conversion messages: each distinct text once with its count, shown
  // together after the figure loop (conversion_messages.cpp).
  void AddConversionMessage(const std::string& text);
  // (ReportEquipmentResults, declared above, shows and clears them, then
  // the equipment summary.)
  // Region boxes and the entities that carry an equipment's data
  // (region_boxes.cpp). Each answers null when nothing could be made.
  Index* BuildEquipmentRegionBox(const EquipmentAttribute* attribute, int layer, int color,
                                 const RoundBodyAttribute* roundBody);
  Index* BuildEquipmentPartHead(const EquipmentAttribute* attribute, int layer, int color);
  Index* BuildEquipmentPorts(const EquipmentAttribute* attribute, int layer);
  // Each outline the store refuses adds one to *missing (when not null).
  Index* BuildEquipmentOutlines(const EquipmentAttribute* attribute, int layer, int* missing = nullptr);
  // The region box and part head of a mapped conveyance part: `offset` is
  // the box corner from the part's origin, `size` (W, D, H).
  Index* BuildPartRegionBox(const struct ConveyancePartAttribute* attribute, const FPoint& offset, const FPoint& size,
                            int layer, int color);
  // `values`: the 26 parameters A..Z of the mapping entry.
  Index* BuildMappedPartHead(const struct ConveyancePartAttribute* attribute, const double values[26], int layer,
                             int color);
  // ---- Placement: placement_frames.cpp, support_bases.cpp
  // Frames are p0 (origin) and the ends p1, p2, p3 of the X, Y and Z axes;
  // an axis 128 units long has scale 1. Part directions and the minimal
  // conveyance part attribute: convert/placement_frames.h; the frame
  // arithmetic (GetFrameScale, OrientChainToFrame, BuildPlacementMatrix
  // ...): convert/frame_math.h.
  // Unit X and Z of the part and whether its frame is left-handed; an
  // attribute without 2..4 direction points gives the unit frame and a
  // conversion message.
  void GetPartDirections(const struct ConveyancePartAttribute* attribute, FPoint* x, FPoint* z, int* mirrored);
  // 0 when the attribute is null, else 1.
  int OrientChainToPartDirections(const struct ConveyancePartAttribute* attribute, Index* chain);
  // Raise a kept 2D drawing to the top of the equipment's box; 1.
  int LiftFigureOntoBox(const class EquipmentAttribute* attribute, Index* chain);
  int LiftPartFigureOntoBox(const struct ConveyancePartAttribute* attribute, const FPoint& offset, const FPoint& size,
                            Index* chain);
  // Lays the views of a kept equipment drawing (figure groups 0 top, 1
  // front, 2 back, 3 right, 4 left) onto the faces of its box; 1, or 0
  // when the mark of the main view (a second `figgroupno`) could not be
  // stored on some entity (the views are laid all the same).
  [[nodiscard]] int BuildEquipmentBox(const class EquipmentAttribute* attribute, Index* chain, bool markView0,
                                      bool applyScale, bool keepMainView);
  // Concrete bases, mounts and maintenance spaces drawn as flat outlines.
  int ConvertSupportBase(OTEntityProperty* figure);
  // The cone that marks an open connection port of an equipment drawn with
  // ports: `port` is a three-point polyline (two points across the port
  // opening, then the tip); null when it is not, when it carries a
  // connection number ("connection" >= 0) or the entity cannot be made.
  Index* BuildPortCone(const OTPrimitiveProperty* port, int index, const EquipmentAttribute* equipment);
};
