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
  int ConvertEquipmentCategory(OTEntityProperty* figure, Index** chain);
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
