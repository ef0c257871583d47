#pragma once
// Conveyance parts of a conversion (category 2): each part figure becomes
// a work entity with its ports and part records, which the part structures
// split into routes and branch nodes for the route building
// (convert/route_builder.h); sleeves, steel sections, user parts and the
// parts of the conveyance mapping table are built here too, attached
// figures wait for their owner, and what cannot be built is logged,
// counted and kept as drawn.
//
// UI thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "convert/conversion_records.h"
#include "convert/conveyance_part_services.h"
#include "geometry/vector.h"

class Database;
class EquipmentConverter;  // convert/equipment_converter.h
class FigureServices;      // convert/figure_services.h
class OTEntityProperty;
class OTGlobalProperty;
class OTZumenProperty;
struct ConveyancePartAttribute;  // convert/conveyance_attribute.h
struct ConveyancePortLink;
struct Index;

// What the conveyance converter uses of a conversion
// (convert/conversion_context.h), beside what it shares with the route
// builder.
struct ConveyanceContext : ConveyanceRunState {
  Database*& m_db;
  FigureServices& m_figures;
  // The equipment steps the mapped parts and support bases are built with.
  // The converter owns it; it is made after this converter, which only
  // reaches it once the conversion runs.
  const std::unique_ptr<EquipmentConverter>& m_equipment;
  Index*& m_resultChain;
  std::vector<std::string>& m_logList;
  const OTZumenProperty& m_zumen;
  const std::vector<std::unique_ptr<OTGlobalProperty>>& m_globals;
  const double& m_sheetLevel;
  std::vector<PartServiceRecord>& m_partServices;
  // Per-figure flags: the first general flag, conduit, gas pipe, gas
  // equipment.
  int& m_figureFlag1;
  int& m_conduitFigure;
  int& m_gasPipeFigure;
  int& m_gasEquipmentFigure;
  // The part heads waiting for their part (not owned).
  std::vector<Index*>& m_pendingPartHeads;
  // Flows of rectangular connections are divided by it.
  const double& m_flowUnitFactor;
  // The layer every entity of the current conveyance figure goes to; 0
  // none.
  int& m_overrideLayer;
};

// The conveyance steps work on their context as the converter's own state.
class ConveyanceConverter : private ConveyanceContext, public ConveyancePartServices {
 public:
  explicit ConveyanceConverter(const ConveyanceContext& context) : ConveyanceContext(context) {}

  // The parts of the conversion the conveyance steps work on (their
  // file-local helpers reach the state through it).
  ConveyanceContext& Context() { return *this; }

  // The figure loop's entry for category 2 (what becomes of each figure:
  // the conveyance parts below).
  int ConvertConveyanceFigure(OTEntityProperty* figure, Index** chain);
  // Before the figure loop the conveyance state is reset, after it the
  // lists are freed (ResetConveyanceState and FreeConveyanceLists below).
  void ResetConveyanceConverter();
  void FreeConveyanceWork();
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
  // ---- Conveyance parts: conveyance_conversion.cpp
  // Conveyance parts (category 2; the entry ConvertConveyanceFigure is
  // declared above): a part figure (class 8193) becomes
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
  void FindChildLayerKind(const OTEntityProperty* figure, bool* found, int* layer);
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
};
