#pragma once
// The 2D drawing converter: one object per read of a drawing handed over
// by the 2D application. It holds the open middle file, the drawing's
// sheets and factors, the lists the category converters fill and the chain
// of new entities, and drives the figure loop. The caller (the read
// command, convert/read_command.h) commits the result chain.
//
// The loop's own operations are spread over a few files of convert/:
// figure_loop.cpp (the loop, categories, sheet bookkeeping),
// scene_setup.cpp (the drawing information, sheets, sky colours, key
// frames, extents, element colours), figure_primitives.cpp (layer and
// line-type look-ups, element links, the middle file), dimensions.cpp,
// conversion_log.cpp and startup_info.cpp (delete list). The topic
// converters (convert/layer_converter.h, primitive_converter.h,
// equipment_converter.h, conveyance_converter.h, route_builder.h,
// architecture_converter.h, electric_converter.h) each work over their own
// part of the conversion context; the converter forwards to them, and
// tests reach them through their accessors.
//
// This header holds the converter's loop and context: its members and the
// operations that use the object. Helpers of a topic that need no
// converter are free functions in topic headers, included only where they
// are used: convert/key_value_text.h (start-up lines), frame_math.h
// (placement frames), part_codes.h (part codes and figure kinds),
// subrecord_points.h and duct_records.h (point and record routines of the
// duct shapes), route_queries.h and route_edits.h (work entities of the
// route building), collar_geometry.h.
//
// UI thread only.
#include <cstdint>
#include <string>

#include "convert/architecture_converter.h"
#include "convert/conversion_context.h"
#include "convert/conveyance_converter.h"
#include "convert/electric_converter.h"
#include "convert/equipment_converter.h"
#include "convert/figure_services.h"
#include "convert/primitive_converter.h"
#include "convert/route_builder.h"

struct StartupInfo;
struct ElectricStandardPart;

class OpenVamo2D : private ConversionContext, public FigureServices, public ElectricPartServices {
 public:
  OpenVamo2D();
  virtual ~OpenVamo2D();
  OpenVamo2D(const OpenVamo2D&) = delete;
  OpenVamo2D& operator=(const OpenVamo2D&) = delete;

  // The conversion's state (convert/conversion_context.h): the read command
  // sets the tables, the drawing and the read mode through it before
  // ConvertFigures, and reads the middle file and the sheet factors after.
  ConversionContext& Context() { return *this; }
  const ConversionContext& Context() const { return *this; }

  // Reads the data stored under the key in the middle file (empty when it
  // has none) and lets the property object parse it.
  virtual void LoadPropertyByKey(uint32_t key, OTLayerProperty* property);

  // ---- Start-up values and delete list (startup_info.cpp; the key=value
  // text routines are free functions of convert/key_value_text.h).
  bool LoadDeleteList(const StartupInfo& info);

  // ---- The loop (figure_loop.cpp).
  void PrepareConversion();
  bool OpenMiddleFile(const std::string& path, bool flag);
  // The result chain, or null on failure or cancel (the chain then freed).
  Index* ConvertFigures();
  int ConvertFigure(OTEntityProperty* figure);
  int ConvertByCategory(OTEntityProperty* figure, Index** chain);
  int ConvertAs2DFigure(OTEntityProperty* figure) override;
  void AddChildItems(OTEntityProperty* figure, int64_t firstItem);
  bool HasContent(const OTEntityProperty* figure) const;
  void WriteFloorData();
  void SetChainSheetNumber(Index* chain) override;

  // ---- Drawing information, sheets and scene (scene_setup.cpp).
  void ApplySkyColors(const StartupInfo& info);
  bool ReadDrawingInfo();
  void MarkReadSheets(const StartupInfo& info);
  int CopyKeyframes();
  void StoreExtents();
  void ApplyElementColors();

  // ---- Layers and services (convert/layer_converter.h).
  int MapLayerNumber(int layer2d) override { return m_layerConverter.MapLayerNumber(layer2d); }
  void AssignPartServiceGroups() { m_layerConverter.AssignPartServiceGroups(); }
  void WriteLayerTables() { m_layerConverter.WriteLayerTables(); }
  bool HasLayerMark(int layer) const { return m_layerConverter.HasLayerMark(layer); }
  bool HasRecordedLayer(int layer) const { return m_layerConverter.HasRecordedLayer(layer); }
  void RefitViews() { m_layerConverter.RefitViews(); }
  void ClearLayerEntryFlag(int layer) { m_layerConverter.ClearLayerEntryFlag(layer); }

  // ---- Conversion log (conversion_log.cpp).
  void WriteConversionLog();

  // ---- 2D primitives and style (convert/primitive_converter.h; the layer
  // and line-type look-ups and the element links: figure_primitives.cpp).
  PrimitiveConverter& Primitives() { return m_primitives; }
  Index* ConvertFigureTree(OTEntityProperty* figure, int layer, int elevationStep) override {
    return m_primitives.ConvertFigureTree(figure, layer, elevationStep);
  }
  Index* CreatePrimitiveEntity(int classNo, const OTPrimitiveProperty* primitive, int layer,
                               bool renderColor) override {
    return m_primitives.CreatePrimitiveEntity(classNo, primitive, layer, renderColor);
  }
  int GetColorIndex(uint32_t rgb, bool render, bool display) override {
    return m_primitives.GetColorIndex(rgb, render, display);
  }
  int GetPenIndex(double width) override { return m_primitives.GetPenIndex(width); }
  int GetLineTypeNumber(int lineFont) const override;
  int FindLayerNumber(const char* kindName, const char* layerName, int number) const override;
  std::string GetLayerName(int layer) const override;
  void LinkChainEntities(uint64_t elementNumber, Index* first, Index* stop) override;
  // Records the current sheet (entered into the drawing's sheet names on
  // first use) as the sheet of the 2D element, for the names of
  // interference results and lists; nothing without a current sheet.
  void RecordFigureSheet(uint64_t element) override;
  void CloseMiddleFile();
  void ClearKeyframesAndActivate();

  // ---- Category converters (dimensions.cpp; the architecture and
  // electrical converters).
  int ConvertDimensionCategory(OTEntityProperty* figure, Index** chain);
  int ConvertArchitecture(OTEntityProperty* figure, Index** /*chain*/) {
    return m_architecture.ConvertArchitecture(figure);
  }
  int ConvertElectric(OTEntityProperty* figure, Index** /*chain*/) { return m_electric.ConvertElectric(figure); }
  void LoadArchSettings() { m_architecture.LoadArchSettings(); }
  void LoadElectricColors() { m_electric.LoadElectricColors(); }
  void FinishArchitecture() { m_architecture.FinishArchitecture(); }
  void ReportElectricResult() { m_electric.ReportElectricResult(); }
  void UnloadSolidLibrary() { m_architecture.UnloadSolidLibrary(); }
  void RemoveOpeningElement(uint64_t elementNumber) { m_architecture.RemoveOpeningElement(elementNumber); }
  bool ApplyViewRotation() { return m_architecture.ApplyViewRotation(); }

  // ---- Equipment (convert/equipment_converter.h). The part steps the
  // electrical converter shares.
  EquipmentConverter& Equipment() { return m_equipment; }
  int FindBuzaiConvUnit(const std::string& code, struct PartMappingEntry* entry) override {
    return m_equipment.FindBuzaiConvUnit(code, entry);
  }
  int ConvertStandardEquipment(const ElectricStandardPart* part, const void* records, int layer, int color,
                               const std::string& headName, Index** chain) override {
    return m_equipment.ConvertStandardEquipment(part, records, layer, color, headName, chain);
  }
  bool ConvertParametricEquipment(EquipmentAttribute* attribute, const std::string& code, const FPoint& size,
                                  const FPointArray& points, int layer, int color, int parametric,
                                  const std::string& partName, int rotationMode, const double angles[3],
                                  const std::string offsets[3], const std::string parameters[26],
                                  Index** chain) override {
    return m_equipment.ConvertParametricEquipment(attribute, code, size, points, layer, color, parametric, partName,
                                                  rotationMode, angles, offsets, parameters, chain);
  }
  [[nodiscard]] int BuildEquipmentBox(const class EquipmentAttribute* attribute, Index* chain, bool markView0,
                                      bool applyScale, bool keepMainView) override {
    return m_equipment.BuildEquipmentBox(attribute, chain, markView0, applyScale, keepMainView);
  }
  // ---- Architecture (convert/architecture_converter.h).
  int ConvertArchFigure(OTEntityProperty* figure) { return m_architecture.ConvertArchFigure(figure); }
  int ConvertArchGroup(OTEntityProperty* figure) { return m_architecture.ConvertArchGroup(figure); }
  // ---- Conveyance parts (convert/conveyance_converter.h).
  ConveyanceConverter& Conveyance() { return m_conveyance; }
  void FindChildLayerKind(const OTEntityProperty* figure, bool* found, int* layer) override {
    m_conveyance.FindChildLayerKind(figure, found, layer);
  }
  // ---- Route building (convert/route_builder.h).
  RouteBuilder& Routes() { return m_routes; }
  int ConvertFittingSolids(Index* fitting, Index** routes, Index** out) {
    return m_routes.ConvertFittingSolids(fitting, routes, out);
  }
  // ---- Electrical figures (convert/electric_converter.h).
  std::string FormatElecEquipLogLine(const OTEntityProperty* figure) {
    return m_electric.FormatElecEquipLogLine(figure);
  }
  int ConvertCableWay(OTEntityProperty* figure) { return m_electric.ConvertCableWay(figure); }
  int CheckCableWaySections(Index* chain) { return m_electric.CheckCableWaySections(chain); }
  std::string FormatCableWayLogLine(const OTEntityProperty* figure) { return m_electric.FormatCableWayLogLine(figure); }

 private:
  // The topic converters, each over its part of the context.
  LayerConverter m_layerConverter;
  ArchitectureConverter m_architecture;
  ElectricConverter m_electric;
  // Made before the equipment converter, which holds it as its
  // ConveyancePartServices.
  ConveyanceConverter m_conveyance;
  EquipmentConverter m_equipment;
  RouteBuilder m_routes;
  PrimitiveConverter m_primitives;
};

// Moves every entity of the chain up by the height (translation (0, 0,
// height)); height 0 does nothing.
void RaiseChain(Index* chain, double height);

// Numbers the entities of a figure's new chain and writes their group
// links. False, with the chain freed, when the numbers cannot be given:
// unnumbered entities never enter the drawing.
bool NumberFigureChain(Index* chain);

// A new entity with the style words: a layer outside 1..1536 becomes 1; a
// colour outside 1..256, a pattern outside 1..32 and a pen outside 1..16
// are absent. Null on failure (the half-made entity freed).
Index* CreateEntityWithStyle(int classNo, int layer, int color, int pattern, int pen);

// Puts a deep copy of the entity in front of the chain; nothing when the
// copy cannot be made.
void PrependEntityCopy(const Index* entity, Index** head);

// True when the sheet name is one of the start-up file's Sheet values.
bool IsSheetListed(const StartupInfo& info, const std::string& sheetName);

// Enters the entity into the drawing's list of painted entities (the class
// 98 entity), once.
void RegisterPaintedEntity(uint64_t entityNumber);
