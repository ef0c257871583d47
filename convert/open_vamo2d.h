#pragma once
// The 2D drawing converter: one object per read of a drawing handed over
// by the 2D application. It holds the open middle file, the drawing's
// sheets and factors, the lists the category converters fill and the chain
// of new entities, and drives the figure loop. The caller (the read
// command, convert/read_command.h) commits the result chain.
//
// The operations are spread over several files of convert/ by topic:
// figure_loop.cpp (the loop, categories, end marks), scene_setup.cpp (the
// drawing information, sheets, sky colours, key frames, extents, element
// colours), figure_primitives.cpp (2D primitives and the style mapping),
// layer_map.cpp (layers and service layer groups), conversion_log.cpp,
// startup_info.cpp (delete list, key=value lines) and pending_converters.cpp
// (the category converters that are not written yet keep their figures as
// 2D).
//
// UI thread only.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "parts/system_map.h"
#include "platform/figure_props.h"
#include "render3d/shading.h"
#include "store/index.h"

class Database;
class LinePattern;
class PenWidth;
struct StartupInfo;
struct SheetMapEntry;
struct ElectricStandardPart;
struct ConveyancePartValues;  // convert/parametric_parts.h

// One layer the conversion made for a 2D layer.
struct ConvLayerRecord {
  int layer = 0;  // 3D layer number
  int flag1 = 0;
  int flag2 = 0;
  std::string name;      // Shift-JIS
  std::string kindName;  // Shift-JIS
};

// One service layer group of the converted parts.
struct ServiceLayerGroupRecord {
  int group = 0;  // 1281..1536
  int flag1 = 0;
  int flag2 = 0;
  int color = -1;
  int flag3 = 0;
  int flag4 = 0;
  int serviceCode = 0;
  std::string name;
  std::string familyName;
  std::string extraText;
};

// One service of the converted equipment parts.
struct PartServiceRecord {
  int serviceCode = 0;
  std::string name;  // may be empty
  int family = 0;    // 1..4
  std::set<uint64_t> entities;  // entity numbers
};

class OpenVamo2D {
 public:
  OpenVamo2D();
  virtual ~OpenVamo2D();
  OpenVamo2D(const OpenVamo2D&) = delete;
  OpenVamo2D& operator=(const OpenVamo2D&) = delete;

  // Reads the data stored under the key in the middle file (empty when it
  // has none) and lets the property object parse it.
  virtual void LoadPropertyByKey(uint32_t key, OTLayerProperty* property);

  // ---- Start-up values and delete list (startup_info.cpp).
  static int SplitKeyValue(const std::string& line, std::string* key, std::string* value);
  static int ParsePointXY(const std::string& text, float* x, float* y);
  bool LoadDeleteList(const StartupInfo& info);

  // ---- The loop (figure_loop.cpp).
  void PrepareConversion();
  bool OpenMiddleFile(const std::string& path, bool flag);
  // The result chain, or null on failure or cancel (the chain then freed).
  Index* ConvertFigures();
  int ConvertFigure(OTEntityProperty* figure);
  int ConvertByCategory(OTEntityProperty* figure, Index** chain);
  int ConvertAs2DFigure(OTEntityProperty* figure);
  void AddChildItems(OTEntityProperty* figure, int64_t firstItem);
  bool HasContent(const OTEntityProperty* figure) const;
  void WriteFloorData();
  void SetChainSheetNumber(Index* chain);
  // Sets the end-mark fields of the entity's measuresize from the attribute
  // and answers the mark type; `reference` may be null.
  void ApplyEndMark(OTEndMarkAttribute* attribute, Index* entity, int* markType, const FPoint* reference);

  // ---- Drawing information, sheets and scene (scene_setup.cpp).
  void ApplySkyColors(const StartupInfo& info);
  bool ReadDrawingInfo();
  void MarkReadSheets(const StartupInfo& info);
  int CopyKeyframes();
  void StoreExtents();
  void ApplyElementColors();

  // ---- Layers and services (layer_map.cpp).
  int MapLayerNumber(int layer2d);
  void AssignPartServiceGroups();
  void WriteLayerTables();
  bool HasLayerMark(int layer) const;
  bool HasRecordedLayer(int layer) const;
  void RefitViews();
  // Enters the layer into the layer mark map with its flag cleared.
  void ClearLayerEntryFlag(int layer);

  // ---- Conversion log (conversion_log.cpp).
  void WriteConversionLog();

  // ---- 2D primitives and style (figure_primitives.cpp).
  Index* ConvertFigureTree(OTEntityProperty* figure, int layer, int elevationStep);
  Index* ConvertFigurePrimitives(OTEntityProperty* figure, int layer, int elevationStep);
  Index* ConvertPrimitive(OTPrimitiveProperty* primitive, int layer, int suppressOutline);
  Index* ConvertPoint(OTPrimPointProperty* primitive, int layer);
  Index* ConvertLine(OTPrimLineProperty* primitive, int layer);
  Index* ConvertCircle(OTPrimCircleProperty* primitive, int layer);
  Index* ConvertArc(OTPrimArcProperty* primitive, int layer);
  Index* ConvertEllipse(OTPrimEllipseProperty* primitive, int layer);
  Index* ConvertEllipticArc(OTPrimEllipticArcProperty* primitive, int layer);
  Index* ConvertText(OTPrimTextProperty* primitive, int layer);
  Index* ConvertPolyline(OTPrimPolylineProperty* primitive, int layer, int suppressOutline);
  Index* BuildTextFrame(OTTextFrameAttribute* attribute, const FPoint corners[4], int layer);
  Index* CreatePrimitiveEntity(int classNo, const OTPrimitiveProperty* primitive, int layer, bool renderColor);
  Index* CreateAttributeEntity(int classNo, const OTTextFrameAttribute* attribute, int layer);
  int GetColorIndex(uint32_t rgb, bool render, bool display);
  int GetPenIndex(double width);
  int GetLineTypeNumber(int lineFont) const;
  int FindLayerNumber(const char* kindName, const char* layerName, int number) const;
  std::string GetLayerName(int layer) const;
  void LinkChainEntities(uint64_t elementNumber, Index* first, Index* stop);
  void ExtendDrawingBox(int kind, const void* data);
  void CloseMiddleFile();
  void ClearKeyframesAndActivate();

  // ---- Category converters (pending_converters.cpp until they are
  // written: they keep their figures as 2D).
  int ConvertDimensionCategory(OTEntityProperty* figure, Index** chain);
  int ConvertConveyanceFigure(OTEntityProperty* figure, Index** chain);
  int ConvertArchitecture(OTEntityProperty* figure, Index** chain);
  int ConvertElectric(OTEntityProperty* figure, Index** chain);
  void PrepareEquipmentConversion();
  void LoadArchSettings();
  void LoadElectricColors();
  void ResetConveyanceConverter();
  void FreeConveyanceWork();
  void BuildRoutes();
  void ReportEquipmentResults();
  void FinishArchitecture();
  void ReportElectricResult();
  void UnloadSolidLibrary();
  // Removes the boards of an element from the opening editors (ADD mode).
  void RemoveOpeningElement(uint64_t elementNumber);
  // True when the drawing's view rotation asks for a frame.
  bool ApplyViewRotation();

  // ---- Equipment (one block per file; each owner declares here).
  // @@ops-equipment: equipment_conversion.cpp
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
  // @@ops-part-mapping: part_mapping.cpp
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
  // @@ops-standard-parts: standard_parts.cpp
  // Standard parts (standard_parts.cpp; free helpers and the electrical
  // placement in convert/standard_parts.h). Results: 0 part and part head
  // made, 1 part made without part head, -1 no part. `headName` is
  // Shift-JIS. The out chain is the caller's.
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
  // @@ops-parametric-parts: parametric_parts.cpp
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
  // the number names no line or the template cannot be read.
  Index* CreateParametricPart(int parametric, const std::string& nameEuc, const double values[26], int layer,
                              double thickness);
  bool ConvertParametricPart(const ConveyancePartValues& part, int layer, int color, int parametric,
                             const std::string& partName, int rotationMode, const double angles[3],
                             const FPoint& offset, const double values[26], Index** chain);
  void DumpConveyanceAttribute(const ConveyancePartValues& part);
  // @@ops-messages-boxes: conversion_messages.cpp, region_boxes.cpp
  // Conversion messages: each distinct text once with its count, shown
  // together after the figure loop (conversion_messages.cpp).
  void AddConversionMessage(const std::string& text);
  // (ReportEquipmentResults, declared with the category steps above, shows
  // and clears them, then the equipment summary.)
  // Region boxes and the entities that carry an equipment's data
  // (region_boxes.cpp). Each answers null when nothing could be made.
  Index* BuildEquipmentRegionBox(const EquipmentAttribute* attribute, int layer, int color,
                                 const RoundBodyAttribute* roundBody);
  Index* BuildEquipmentPartHead(const EquipmentAttribute* attribute, int layer, int color);
  Index* BuildEquipmentPorts(const EquipmentAttribute* attribute, int layer);
  Index* BuildEquipmentOutlines(const EquipmentAttribute* attribute, int layer);
  // The region box and part head of a mapped conveyance part: `offset` is
  // the box corner from the part's origin, `size` (W, D, H).
  Index* BuildPartRegionBox(const struct ConveyancePartAttribute* attribute, const FPoint& offset,
                            const FPoint& size, int layer, int color);
  // `values`: the 26 parameters A..Z of the mapping entry.
  Index* BuildMappedPartHead(const struct ConveyancePartAttribute* attribute, const double values[26], int layer,
                             int color);
  // @@ops-placement: placement_frames.cpp, support_bases.cpp
  // Frames are p0 (origin) and the ends p1, p2, p3 of the X, Y and Z axes;
  // an axis 128 units long has scale 1. Part directions and the minimal
  // conveyance part attribute: convert/placement_frames.h.
  // Axis lengths / 128; 0 (outputs untouched) with fewer than 4 points.
  static int GetFrameScale(const FPointArray& frame, double* sx, double* sy, double* sz);
  static int GetPointListScale(const FPointArray& points, double* sx, double* sy, double* sz);
  // Turns every entity of the chain onto the frame (mirrored in X first on
  // a left-handed frame); 0 and nothing done with fewer than 4 points.
  static int OrientChainToFrame(const FPointArray& frame, Index* chain);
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
  // front, 2 back, 3 right, 4 left) onto the faces of its box; 1.
  int BuildEquipmentBox(const class EquipmentAttribute* attribute, Index* chain, bool markView0, bool applyScale,
                        bool keepMainView);
  // The matrix that places a part built in its own frame onto the frame:
  // scale, mirror in X on a left-handed frame, rotation onto the axes,
  // translation p0. With `uniformScale` the three axis scales become one:
  // (sx + sy) / 2 when |sz - 1| <= 0.001, else (sx + sy + sz) / 3.
  // `scaleMatrix` (may be null) receives the scale alone.
  static void BuildPlacementMatrix(const FPointArray& frame, bool uniformScale, struct Matrix4d* matrix,
                                   struct Matrix4d* scaleMatrix, bool* mirrored);
  // Concrete bases, mounts and maintenance spaces drawn as flat outlines.
  int ConvertSupportBase(OTEntityProperty* figure);
  // The cone that marks an open connection port of an equipment drawn with
  // ports: `port` is a three-point polyline (two points across the port
  // opening, then the tip); null when it is not, when it carries a
  // connection number ("connection" >= 0) or the entity cannot be made.
  Index* BuildPortCone(const OTPrimitiveProperty* port, int index, const EquipmentAttribute* equipment);

  // ---- Members (the caller sets the tables and the Database).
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
  const SheetMapEntry* m_currentSheet = nullptr;
  FPoint m_drawingOffset;
  double m_drawingOffsetHeight = 0.0;
  double m_sheetLevel = 0.0;
  double m_sheetPenFactor = 1.0;
  RenderKeyframeArray m_keyframes;
  double m_extentMin[3] = {1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308};
  double m_extentMax[3] = {-1.7976931348623157e308, -1.7976931348623157e308, -1.7976931348623157e308};
  double m_drawingBox[6] = {1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308,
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
  // @@members: further converter state goes here (one line per owner block).
  // @@members-equipment
  // The equipment results of one read are m_equipmentConverted,
  // m_equipmentPartial and m_equipmentFailed (with the messages below).
  // Walk key frames in front of the check markers (eye, unit viewing
  // direction, the marker's name, flag byte 1, its element number).
  struct CheckMarkerKeyframe {
    FPoint eye;
    FPoint direction;
    std::string name;  // Shift-JIS
    uint8_t flag = 1;
    uint64_t element = 0;
  };
  std::vector<CheckMarkerKeyframe> m_checkMarkerKeyframes;
  // @@members-part-mapping
  // Conveyance mapping rows by main part code (whole lines), read on the
  // first look-up of a conversion; fill colours read once per conversion.
  std::map<std::string, std::string> m_conveyanceMappingLines;
  int m_fillColorCeramic = 172;
  int m_fillColorNozzle = 173;
  int m_fillColorOther = 171;
  // @@members-standard-parts
  // Render palette colour of electrical parts whose colour is -1 (0 none).
  int m_electricDefaultColor = 0;
  // @@members-parametric-parts
  // The expression lines of the parametric templates, read on first use in
  // a conversion (empty again after an unreadable file).
  std::vector<std::string> m_parametricLines;
  // @@members-messages-boxes
  std::vector<std::string> m_conversionMessages;     // distinct, in order first added
  std::vector<unsigned> m_conversionMessageCounts;   // parallel to the texts
  int m_equipmentConverted = 0;  // equipment figures converted completely
  int m_equipmentPartial = 0;    // converted with missing pieces
  int m_equipmentFailed = 0;     // not converted
  // @@members-placement
  bool m_hasSupportBases = false;    // a base or mount was converted
  std::map<int, int> m_baseLayers;   // layers of bases and mounts -> flag
  // The figure loop and the scene: the read mode (0 NEW, 1 ADD, 2 REP; set
  // by the read command before ConvertFigures) and the main window that
  // the redraw command goes to after new sky colours (null: none).
  int m_readMode = 0;
  class Window* m_mainWindow = nullptr;
};

// Moves every entity of the chain up by the height (translation (0, 0,
// height)); height 0 does nothing.
void RaiseChain(Index* chain, double height);

// A new entity with the style words: a layer outside 1..1536 becomes 1; a
// colour outside 1..256, a pattern outside 1..32 and a pen outside 1..16
// are absent. Null on failure (the half-made entity freed).
Index* CreateEntityWithStyle(OpenVamo2D* converter, int classNo, int layer, int color, int pattern, int pen);

// Puts a deep copy of the entity in front of the chain; nothing when the
// copy cannot be made.
void PrependEntityCopy(const Index* entity, Index** head);

// True when the sheet name is one of the start-up file's Sheet values.
bool IsSheetListed(const StartupInfo& info, const std::string& sheetName);

// Enters the entity into the drawing's list of painted entities (the class
// 98 entity), once.
void RegisterPaintedEntity(uint64_t entityNumber);
