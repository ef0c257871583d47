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
// part of the conversion context; the converter holds them, forwards its
// service steps to them (converter_forwards.cpp), and callers and tests
// reach them through their accessors.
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
#include <memory>
#include <string>

#include "convert/conversion_context.h"
#include "convert/electric_part_services.h"
#include "convert/figure_services.h"

struct StartupInfo;
struct ElectricStandardPart;
// The topic converters, each in the header named after it; a source file
// that calls one includes that header.
class LayerConverter;
class PrimitiveConverter;
class EquipmentConverter;
class ConveyanceConverter;
class RouteBuilder;
class ArchitectureConverter;
class ElectricConverter;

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

  // ---- The topic converters (the forwards: converter_forwards.cpp).
  LayerConverter& Layers() { return *m_layerConverter; }
  PrimitiveConverter& Primitives() { return *m_primitives; }
  EquipmentConverter& Equipment() { return *m_equipment; }
  ConveyanceConverter& Conveyance() { return *m_conveyance; }
  RouteBuilder& Routes() { return *m_routes; }
  ArchitectureConverter& Architecture() { return *m_architecture; }
  ElectricConverter& Electric() { return *m_electric; }

  // ---- Layers and services (convert/layer_converter.h).
  int MapLayerNumber(int layer2d) override;

  // ---- Conversion log (conversion_log.cpp).
  void WriteConversionLog();

  // ---- 2D primitives and style (convert/primitive_converter.h; the layer
  // and line-type look-ups and the element links: figure_primitives.cpp).
  Index* ConvertFigureTree(OTEntityProperty* figure, int layer, int elevationStep) override;
  Index* CreatePrimitiveEntity(int classNo, const OTPrimitiveProperty* primitive, int layer, bool renderColor) override;
  int GetColorIndex(uint32_t rgb, bool render, bool display) override;
  int GetPenIndex(double width) override;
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

  // ---- The dimension category (dimensions.cpp).
  int ConvertDimensionCategory(OTEntityProperty* figure, Index** chain);

  // ---- Equipment (convert/equipment_converter.h). The part steps the
  // electrical converter shares.
  int FindBuzaiConvUnit(const std::string& code, struct PartMappingEntry* entry) override;
  int ConvertStandardEquipment(const ElectricStandardPart* part, const void* records, int layer, int color,
                               const std::string& headName, Index** chain) override;
  bool ConvertParametricEquipment(EquipmentAttribute* attribute, const std::string& code, const FPoint& size,
                                  const FPointArray& points, int layer, int color, int parametric,
                                  const std::string& partName, int rotationMode, const double angles[3],
                                  const std::string offsets[3], const std::string parameters[26],
                                  Index** chain) override;
  [[nodiscard]] int BuildEquipmentBox(const class EquipmentAttribute* attribute, Index* chain, bool markView0,
                                      bool applyScale, bool keepMainView) override;
  // ---- Conveyance parts (convert/conveyance_converter.h).
  void FindChildLayerKind(const OTEntityProperty* figure, bool* found, int* layer) override;

 private:
  // The topic converters, each over its part of the context, made in this
  // order by the constructor (figure_loop.cpp).
  std::unique_ptr<LayerConverter> m_layerConverter;
  std::unique_ptr<ArchitectureConverter> m_architecture;
  std::unique_ptr<ElectricConverter> m_electric;
  // Made before the equipment converter, which holds it as its
  // ConveyancePartServices; it reaches the equipment converter through
  // m_equipment, which it follows only once the conversion runs.
  std::unique_ptr<ConveyanceConverter> m_conveyance;
  std::unique_ptr<EquipmentConverter> m_equipment;
  std::unique_ptr<RouteBuilder> m_routes;
  std::unique_ptr<PrimitiveConverter> m_primitives;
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
