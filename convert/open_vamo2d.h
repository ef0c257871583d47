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
// conversion_log.cpp,
// startup_info.cpp (delete list). The topic converters
// (convert/layer_converter.h, architecture_converter.h,
// electric_converter.h, equipment_converter.h, route_builder.h) each work
// over their own part of the conversion context; the converter forwards
// to them.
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
#include "convert/electric_converter.h"
#include "convert/equipment_converter.h"
#include "convert/figure_services.h"
#include "convert/route_builder.h"

struct StartupInfo;
struct ElectricStandardPart;
struct ConveyancePartValues;  // convert/parametric_parts.h
struct FittingWorkRecord;     // parts/fitting_work_record.h

class OpenVamo2D : private ConversionContext,
                   public FigureServices,
                   public ElectricPartServices,
                   public ConveyancePartServices {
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
  // Sets the end-mark fields of the entity's measuresize from the attribute
  // and answers the mark type; `reference` may be null. When the sizes
  // cannot be stored the mark type is left as it was (no mark).
  void ApplyEndMark(OTEndMarkAttribute* attribute, Index* entity, int* markType, const FPoint* reference);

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

  // ---- 2D primitives and style (figure_primitives.cpp).
  Index* ConvertFigureTree(OTEntityProperty* figure, int layer, int elevationStep) override;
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
  Index* CreatePrimitiveEntity(int classNo, const OTPrimitiveProperty* primitive, int layer, bool renderColor) override;
  Index* CreateAttributeEntity(int classNo, const OTTextFrameAttribute* attribute, int layer);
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
  void ExtendDrawingBox(int kind, const void* data);
  void CloseMiddleFile();
  void ClearKeyframesAndActivate();

  // ---- Category converters (dimensions.cpp, conveyance_conversion.cpp,
  // architecture_converter.cpp, electric_converter.cpp).
  int ConvertDimensionCategory(OTEntityProperty* figure, Index** chain);
  int ConvertConveyanceFigure(OTEntityProperty* figure, Index** chain);
  int ConvertArchitecture(OTEntityProperty* figure, Index** /*chain*/) {
    return m_architecture.ConvertArchitecture(figure);
  }
  int ConvertElectric(OTEntityProperty* figure, Index** /*chain*/) { return m_electric.ConvertElectric(figure); }
  void LoadArchSettings() { m_architecture.LoadArchSettings(); }
  void LoadElectricColors() { m_electric.LoadElectricColors(); }
  void ResetConveyanceConverter();
  void FreeConveyanceWork();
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
  // ---- Conveyance attributes: conveyance_attributes.cpp
  // Look-ups on a conveyance figure's part attribute (kind 8193, the record
  // of convert/conveyance_attribute.h) and the classification tables of
  // handover/conveyance_tables.h. Figure kinds are 0x1000 x category + n.
  // Part code -> the table unit's values; every numeric output -1 (texts
  // untouched) when the code is not listed. Always 0.
  int FindConveyancePart(const std::string& partCode, int* shapeCode, int* attributeFlag, int* material,
                         int* secondCode, int* fourthCode, std::string* partText, std::string* secondText);
  // The symbol number of a pipe-service symbol; a value below 1 is replaced
  // by the value of the empty symbol (0 when neither is listed). Returns
  // the value it stores.
  int FindPipeServiceSymbol(const std::string& symbol, int* value) override;
  // The service code of the service table (duct for size classes 2 and 3,
  // selector 2 for figure kind 8962, else 1); without a unit 106 for ducts,
  // else 65.
  int GetServiceCode(int figureKind, int sizeClass, int code) override;
  // The above with the figure's kind and size class; -1 without attribute.
  int GetFigureServiceCode(const OTEntityProperty* figure, int code);
  int GetFigureSymbolMode(const OTEntityProperty* figure);
  // The used entry at position `specIndex` of the global properties' duct
  // (size classes 2, 3) or pipe list (global kind 8193 for figure kinds
  // 8704..8959, else 8194). 0 found, 1 not found; index 254 answers 0 at
  // once with empty results. Outputs untouched when not found; a null
  // output is skipped.
  int FindSpecEntry(int figureKind, int sizeClass, int specIndex, int* number, std::string* name,
                    std::string* secondName);
  // With the figure's attribute; 1 without attribute.
  int FindFigureSpec(const OTEntityProperty* figure, int* number, std::string* name, std::string* secondName);
  // The first used entry whose number is `number`; numbers 254 and -1
  // answer 0 at once (outputs empty).
  int FindSpecEntryByNumber(int figureKind, int sizeClass, int number, int* number2, std::string* name,
                            std::string* secondName) override;
  // Fills the size record and the connection of point index `connection`
  // from the attribute's connection lists and link entries (struct in
  // convert/conveyance_attribute.h). `sizes` holds ten values; what is not
  // read stays as the caller set it. Nothing is read without attribute.
  void ReadPortRecord(int connection, const OTEntityProperty* figure, double sizes[10],
                      struct ConveyancePortLink* link);
  // Line style of the figure's innermost first child: found is set in any
  // case; kind flag = MapLayerNumber of the first line-font entry's kind,
  // colour = GetColorIndex of its colour (nothing when it has none).
  void FindLineStyle(const OTEntityProperty* figure, bool* found, int* kindFlag, int* color);
  // The colour index of the first polyline of the first child figure of
  // kind 9229 (depth first); the flag is set when the polyline's first
  // marker is not negative and its second is; found false without one.
  void FindPolylineColor(const OTEntityProperty* figure, bool* found, int* flag, int* color);
  // The conversion-log line of a conveyance figure (CP932).
  std::string FormatPartLogLine(const OTEntityProperty* figure, const std::string& specName,
                                const std::string& secondText);
  std::string FormatPartLogLineBare(const OTEntityProperty* figure);
  // (The code predicates GetPartSymbolMode, IsElectricPartCode ... are
  // free functions of convert/part_codes.h; GetKsanValue, IsVerticalRoute
  // ... of convert/route_queries.h.)
  // The conveyance state of a new conversion (empties the chains, map and
  // pending part heads without freeing, initialises the tables once per
  // process, zeroes the six counters, the two matrices become identity).
  void ResetConveyanceState();
  // Frees the converted-parts chain, the 2D copies chain and the chains
  // of the attached-figure map, then empties them.
  void FreeConveyanceLists();
  // (ResetConveyanceConverter and FreeConveyanceWork, called by the figure
  // loop, run the two above.)
  // ---- Duct shapes and ports: duct_shapes.cpp, port_records.cpp
  // Special duct shapes (duct_shapes.cpp) and the point and record
  // routines that they and the structure builders share.
  // `codes` holds the first two shape codes of the figure (one per entity
  // of its chain); *chain is the figure's chain with the part entity at its
  // head. The split codes 'U', 'V', 'W', 'X', 'Y' put a clone of the part
  // entity at the head of the chain (codes[0] then belongs to the clone,
  // codes[1] to the part entity) and rewrite both codes; 'Q', ']' and '^'
  // only derive duct values; any other code changes nothing. 0, 1 (the part
  // cannot be built this way) or a store status.
  int ReshapeSpecialDuctFigure(int codes[2], Index** chain);
  // The point routines they share (SubrecordPointRef, ProjectSubrecordPoint
  // ...) are free functions of convert/subrecord_points.h, the record
  // exchanges (SwapConnectionRecords, SwapRouteSizes ...) of
  // convert/duct_records.h.
  // Port records of a converted part (port_records.cpp). One port from
  // point n of the figure's part attribute: `kazu`, `jktable`, `loc` for a
  // port, `vec` for a point that is not one. 1 without attribute or when n
  // is not a point index; else the store status of the adds.
  int AddPartPort(Index* entity, const OTEntityProperty* figure, int n);
  // Every port of the part in the order and shape the structure builders
  // of shape code k expect. 0, 1 (the shape does not fit the part) or a
  // store status; the entity is left partly filled on failure.
  int BuildPartPorts(Index* entity, const OTEntityProperty* figure, int k);
  // ---- Part attributes and service groups: part_attributes.cpp, service_groups.cpp
  // Part records of a work entity (part_attributes.cpp; SetRouteSizeRecord
  // in convert/part_attributes.h): display name with size label, `jktype`,
  // `ktype`, `zflag`, a `joint` (pipe fittings) or `duct` record (duct
  // parts), `int`, `size` and the bend radii. `attribute` and `figure` may
  // be null (parts made without a figure); `sizeCode` is the size-code text
  // of the joint record (CP932). 0, or the first failing status: a failing
  // service-combination look-up writes nothing; a failing material or
  // part-head look-up writes everything but `jktype`, `ktype`, `zflag`.
  int WritePartAttributes(Index* entity, int serviceCombination, int shapeCode, int material, int partNumber,
                          int jointTable, const std::string& sizeCode, int symbol, int secondValue,
                          const struct ConveyancePartAttribute* attribute, int figureKind,
                          const OTEntityProperty* figure) override;
  // One `radius` (97) per bend of a multi-bend part (bends at the inner
  // points of the attribute's point list), fitted to the segment lengths.
  // Nothing for a null attribute or fewer than three points. 0, or the
  // store status of the radius that could not be stored (the radii before
  // it stay).
  [[nodiscard]] int SetPartBendRadii(const struct ConveyancePartAttribute* attribute, int shapeCode, Index* entity);
  // ---- Annotations: route_annotations.cpp
  // Annotation texts of routes and branch nodes are stateless free
  // functions (the solid builders call them too): BuildConfirmText,
  // BuildCalcResultText and the per-type text builders in
  // convert/route_annotations.h. The structure builders call
  // BuildConfirmText (route, 1, identity, identity, 0, 0, 0, &bits).
  // ---- Part structures: part_structures.cpp (duct junctions: free functions
  // of convert/duct_junctions.h)
  // The network of one part entity: branch nodes (class 92) at its
  // connections and routes (class 91) between them. `part` is the work
  // entity with its `loc`, `jktable` and `kazu` per connection; the new
  // entities are put at the front of *chain (the part is not taken). 0, 1
  // for an unlisted shape code or too few connections (nothing built), or
  // the status of the builder.
  int BuildPartStructure(int shapeCode, Index* part, Index** chain) override;
  // A route (selector >= 0; 1: end points exchanged), an end node (-1) or a
  // fitting node (-2) from connection i (1-based). 0 and the entity, or a
  // status (1 for a missing record or a connection without partner) with
  // nothing made.
  int CreateConnectionEntity(Index* part, int connection, int selector, Index** entity);
  // Direction 1: a gets an `ekan`, b the `mkan` reference to the route;
  // otherwise a the `mkan`, b the `ekan`. The route's `bidx` becomes (0,
  // 0, number of the `mkan` node, number of the `ekan` node).
  int LinkRouteBetweenNodes(Index* a, Index* b, Index* route, int direction);
  // (HasExactRouteSize and HasVerticalBend: convert/route_queries.h;
  // AlignInlineRouteEnds and ClampBendJointRadii: convert/route_edits.h.)
  // The builders by shape code (BuildPartStructure picks one).
  int BuildInlineStructure(int shapeCode, Index* part, Index** chain);
  int BuildRunStructure(Index* part, Index** chain);
  int BuildStarStructureAligned(Index* part, Index** chain);
  int BuildStarStructure(Index* part, double angle, int mode, Index** chain);
  int BuildEndStructure(Index* part, Index** chain);
  int BuildTransitionStructure(int shapeCode, Index* part, Index** chain);
  int BuildDirectedStructure(Index* part, Index** chain);
  int BuildDoubleFittingStructure(Index* part, Index** chain);
  int BuildElbowStructure(Index* part, Index** chain);
  int BuildTwoPortStructure(Index* part, Index** chain);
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
  // ---- Conveyance parts: conveyance_conversion.cpp
  // Conveyance parts (category 2; the entry ConvertConveyanceFigure is
  // declared with the category steps): a part figure (class 8193) becomes
  // a work entity that the structure builders split into routes and branch
  // nodes, an attached figure (class 8194) waits in the attached-figure map
  // for its owner; any other class is kept as 2D. Each answers 1 (go on
  // with the next figure); a figure that cannot be converted is logged,
  // counted and kept as 2D. SetKsanValue: convert/conveyance_conversion.h.
  int ConvertConveyancePart(OTEntityProperty* figure);
  int CollectAttachedFigure(OTEntityProperty* figure);
  // Appends the size number to the part code of the figure's attribute
  // (figure kinds 8710 and 8966 "%d", 8968 "F%d") and writes the code back
  // into the figure's attribute, so that every later reader sees the
  // extended code; other kinds and figures without attribute unchanged.
  void AppendPartCodeSuffix(OTEntityProperty* figure);
  // The layer of the first drawn item, children first (depth first), then
  // the figure's own primitives; a polyline with a fill index >= 0 (the
  // border of a painted area) is not drawn. The layer is MapLayerNumber of
  // the item's 2D layer. Nothing (outputs untouched) when none is found.
  void FindChildLayerKind(const OTEntityProperty* figure, bool* found, int* layer) override;
  // Converters of the conveyance parts that other paths build (each false
  // or 0 when nothing was built; the caller then logs, counts and keeps the
  // figure as 2D). Sleeves: shape codes 1000..1099.
  bool ConvertSleeve(OTEntityProperty* figure, int shapeCode);
  // Parts made by the equipment path: shape codes 1100 and 1101.
  bool ConvertEquipmentPart(OTEntityProperty* figure, int shapeCode, int material, int partNumber, int jointTable);
  // User parts (class 1..3 of GetUtmPartClass, or 0 for the special figure
  // kinds) through the conveyance mapping table. 0: nothing made.
  int ConvertUserPart(OTEntityProperty* figure, int userPartClass);
  // A steel member (one of the five steel section codes) as one solid
  // entity. 0 when the figure has no conveyance attribute or the entity
  // cannot be made, else 1. steel_sections.cpp.
  int ConvertSteelSection(OTEntityProperty* figure);
  // A part of the conveyance mapping table (mapped_parts.cpp; free helpers
  // in convert/mapped_parts.h): a steel member, a parametric part, a region
  // box over the kept drawing or the kept drawing with a part head. 1 with
  // the numbered, linked chain in *chain (a steel member: its result with
  // *chain null), 0 when nothing was made. A user part adds its record to
  // m_partServices.
  int ConvertMappedPart(OTEntityProperty* figure, Index** chain);

 private:
  // The topic converters, each over its part of the context.
  LayerConverter m_layerConverter;
  ArchitectureConverter m_architecture;
  ElectricConverter m_electric;
  EquipmentConverter m_equipment;
  RouteBuilder m_routes;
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
