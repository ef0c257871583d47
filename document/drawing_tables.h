#pragma once
// The drawing's tables beside the store's layer styles and masks: layer
// groups and names, the code/name table, the group layers, the dimension
// settings, the saved zoom layouts, the 63 screens and their papers, the
// layer tags and groups of the 2D conversion and the drawing's properties
// (one per drawing, held by Database; the operations in
// document/layer_tables.cpp and document/table_entities.cpp).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document/drawing_limits.h"
#include "document/screen_tables.h"
#include "store/value_records.h"

class Database;

class DrawingTables {
 public:
  // Each works on the current store, so the drawing must be current. The
  // loads and commits also refresh the process-wide copies of the tables.
  //
  // After a drawing was read: loads every table from its entities, names
  // the unnamed layers, writes the normalised tables back in place (so that
  // every table entity exists) and detects the origin axes.
  void LoadDrawingTables();
  // Right before a drawing is written: every table into its entity in
  // place (outside the history) and the highest numbers into class-1
  // entities. False when any of them could not be written: the drawing
  // must then not be written, or it would lose that table.
  [[nodiscard]] bool SaveDrawingTables();
  void LoadLayerTables();
  void LoadMasks();
  void LoadMeasureSize();
  void LoadScreens();
  void DetectAxes();
  // In place, outside the history: 1 when written, 0 when the entity could
  // not be made (the changed flag then stays).
  [[nodiscard]] int SaveMasks();
  [[nodiscard]] int SaveLayerTables();
  [[nodiscard]] int SaveMeasureSize();
  [[nodiscard]] int SaveScreens();
  [[nodiscard]] int SaveMaxNumbers();
  // Through the history (a new version committed with operation 2): 1 when
  // committed, 0 when nothing was (the changed flag then stays).
  [[nodiscard]] int CommitLayerTables();
  [[nodiscard]] int CommitMasks();
  [[nodiscard]] int CommitMeasureSize();
  [[nodiscard]] int CommitScreens();
  // Names every layer of a live entity whose name is empty "レイヤー%d":
  // from `fromEntity` up to the chain head, or the whole chain for null.
  void NameUnnamedLayers(const Index* fromEntity);
  // Adds (1) or removes (0) the origin axes, outside the history.
  void ShowOriginAxes(int show);
  // The colour number of a layer (bits 16-31 of its style word); a layer
  // outside 1..1549 reads layer 1's.
  int GetLayerColor(int layer) const;
  // Fields of the style word. The setters keep the other fields and store 1
  // for a colour outside 1..256, a pattern outside 1..32 or a pen width
  // outside 1..16. Every layer setter ignores a layer outside 1..1549 and
  // marks the layer tables changed (LayersChanged()).
  int GetLayerPattern(int layer) const;
  int GetLayerPenWidth(int layer) const;
  // The palette's render colour of the layer's colour number.
  uint32_t GetLayerColorRef(int layer) const;
  void SetLayerColor(int layer, int color);
  void SetLayerPattern(int layer, int pattern);
  void SetLayerPenWidth(int layer, int width);
  // Layer mask bits 0 ("Bit1") and 1 ("Bit2"). A non-zero `clear` clears the
  // bit, zero sets it; the setters mark the masks changed.
  int IsLayerMaskBit1Clear(int layer) const;
  int IsLayerMaskBit2Clear(int layer) const;
  void SetLayerMaskBit1(int layer, int clear);
  void SetLayerMaskBit2(int layer, int clear);
  // 0 when the mask equals the current one; else copies it, marks the masks
  // changed and returns 1.
  int SetLayerMask(const uint8_t mask[kLayerTableSize]);
  // Hands a layer mask to the frame of every 2D view of the drawing
  // (SendToViews); the drawing's own mask is not changed here.
  void SetLayerMaskAll(const uint8_t mask[kLayerTableSize]);
  // While the drawing is current its layer styles and layer mask are the
  // store's tables (Store()), so a change takes effect at once; kept for the
  // callers that ask for it after changing layers, and does nothing.
  void CopyLayerTablesToGlobals();
  // Counts the live entities of modes 0 (model) and 1 (draw) of the current
  // store: by mode number (64 ints each, cleared first; class-1 and
  // unnumbered entities left out) or by layer (1550 ints each, added to the
  // caller's counts; mode number 0 left out).
  void CountEntitiesByKind(int32_t* modelCounts, int32_t* drawCounts, int byModeNumber) const;

  explicit DrawingTables(Database& db) : m_db(db) {}
  ~DrawingTables();
  DrawingTables(const DrawingTables&) = delete;
  DrawingTables& operator=(const DrawingTables&) = delete;

  // Layer groups, layer names and values. Every setter ignores a layer
  // outside 1..1549 and marks the layer tables changed; a getter reads
  // layer 1 for a layer outside 1..1549.
  uint32_t GetLayerGroupIndex(int layer) const;
  const std::string& GetLayerName(int layer) const;
  uint32_t GetLayerValue(int layer) const;
  void SetLayerValue(int layer, uint32_t value);
  // Takes only an index of the layer-group list.
  void SetLayerGroupIndex(int layer, int index);
  // The layer joins the group `name` (searched from `start`), which is added
  // when absent.
  void SetLayerGroupByName(int layer, const char* name, int start);
  void GetLayerGroupTable(uint32_t out[kLayerTableSize]) const;
  void SetLayerName(int layer, const char* name);  // null: an empty name
  void CopyLayerNames(std::string out[kLayerTableSize]) const;
  // Layer groups. AddLayerGroup appends `name` (null: "") with value 0 and
  // returns its index; FindLayerGroup gives the first exact match at or
  // after `start`, -1 when none.
  int AddLayerGroup(const char* name);
  int FindLayerGroup(const char* name, int start) const;
  int GetLayerGroupCount() const;
  // 1 and the name of a layer group; 0 (out untouched) outside the list.
  int GetLayerGroupName(int index, std::string* out) const;
  void GetLayerGroupNames(std::vector<std::string>* out) const;  // replaced
  // Group layers 1281..1536: 1 with the value and the second name; else 0.
  int GetGroupLayer(int layer, uint32_t* value, std::string* name) const;
  void SetGroupLayer(int layer, uint32_t value, const char* name);
  // Code/name table: null for an absent code; a null name sets nothing.
  const char* LookupNameByCode(uint32_t code) const;
  void SetCodeName(uint32_t code, const char* name);
  // Dimension settings; a null block sets the defaults
  // (SetDefaultMeasureSize, document/table_entities.h).
  void GetMeasureSize(MeasureSizeRecord* out) const;
  void SetMeasureSize(const MeasureSizeRecord* block);
  // Layer tags of the 2D conversion: -1 for an absent key.
  int32_t GetLayerTag(int32_t key) const;
  void SetLayerTag(int32_t key, int32_t value);
  // Saved zoom layouts (LayoutData, document/screen_tables.h): copies in
  // and out; GetLayout answers 0 outside the array.
  void AddLayout(const LayoutData& layout);
  void ClearLayouts();
  int GetLayout(int index, LayoutData* out) const;
  // The layer operations of the 2D conversion (document/conversion_layers.cpp).
  // The conversion names its operations after the table ones above: the
  // attribute word of a layer is its group index (GetLayerGroupIndex), the
  // style name of an attribute a group name (GetLayerGroupName), setting a
  // style by name is SetLayerGroupByName, naming a layer group with its
  // service code is SetGroupLayer. The layer table needs no copying to the
  // store: while the drawing is current its tables are the store's.
  //
  // The drawing's map from layer group (1281..1536) to service code:
  // insert or replace; -1 for a group without an entry.
  void SetViewScaleEntry(int group, int serviceCode);
  int GetViewScaleEntry(int group) const;

  // Per layer: the index of its layer group.
  auto& LayerGroupIndex() { return m_anLayerGroupIndex; }
  const auto& LayerGroupIndex() const { return m_anLayerGroupIndex; }
  // The layer groups: names and flags.
  std::vector<std::string>& GroupNames() { return m_astrGroupNames; }
  const std::vector<std::string>& GroupNames() const { return m_astrGroupNames; }
  std::vector<uint32_t>& GroupFlags() { return m_anGroupFlags; }
  const std::vector<uint32_t>& GroupFlags() const { return m_anGroupFlags; }
  auto& LayerValues() { return m_anLayerValue; }
  const auto& LayerValues() const { return m_anLayerValue; }
  // kLayerTableSize names.
  std::vector<std::string>& LayerNames() { return m_astrLayerName; }
  const std::vector<std::string>& LayerNames() const { return m_astrLayerName; }
  // The code/name table.
  std::vector<std::string>& CodeNames() { return m_astrCodeName; }
  const std::vector<std::string>& CodeNames() const { return m_astrCodeName; }
  std::vector<uint32_t>& Codes() { return m_anCode; }
  const std::vector<uint32_t>& Codes() const { return m_anCode; }
  // kGroupLayerCount names.
  std::vector<std::string>& GroupLayerNames() { return m_astrGroupLayerName; }
  const std::vector<std::string>& GroupLayerNames() const { return m_astrGroupLayerName; }
  // The dimension settings.
  MeasureSizeRecord& Measure() { return m_measureSize; }
  const MeasureSizeRecord& Measure() const { return m_measureSize; }
  int32_t& AxesShown() { return m_bAxesShown; }
  int32_t AxesShown() const { return m_bAxesShown; }
  int32_t& MasksChanged() { return m_bMasksChanged; }
  int32_t MasksChanged() const { return m_bMasksChanged; }
  int32_t& LayersChanged() { return m_bLayersChanged; }
  int32_t LayersChanged() const { return m_bLayersChanged; }
  // Owned saved zoom layouts (deleted with the tables).
  std::vector<LayoutData*>& Layouts() { return m_arrLayouts; }
  const std::vector<LayoutData*>& Layouts() const { return m_arrLayouts; }
  // 63 screens (names and flags) and the paper of each.
  ScreenData63& Screens() { return m_screens; }
  const ScreenData63& Screens() const { return m_screens; }
  PaperData63& Papers() { return m_papers; }
  const PaperData63& Papers() const { return m_papers; }
  // Layer tags of the 2D conversion.
  std::map<int32_t, int32_t>& LayerTags() { return m_mapLayerTag; }
  const std::map<int32_t, int32_t>& LayerTags() const { return m_mapLayerTag; }
  // The first layer the 2D conversion tries.
  int32_t& ReadFileLayer() { return m_nReadFileLayer; }
  int32_t ReadFileLayer() const { return m_nReadFileLayer; }
  // Layer group -> service code of the groups the conversion made.
  std::map<int32_t, int32_t>& GroupServices() { return m_mapGroupService; }
  const std::map<int32_t, int32_t>& GroupServices() const { return m_mapGroupService; }
  // The drawing file's trailer word and properties. The trailer word is the
  // screen whose picture a save keeps with the drawing: negative none, 0
  // (or outside 1..63) the screen shown when saving, else that screen.
  int32_t& TrailerWord() { return m_nTrailerWord; }
  int32_t TrailerWord() const { return m_nTrailerWord; }
  std::string& PropertyName() { return m_strPropertyName; }
  const std::string& PropertyName() const { return m_strPropertyName; }
  std::string& Comment() { return m_strComment; }
  const std::string& Comment() const { return m_strComment; }

 private:
  Database& m_db;  // the drawing this belongs to
  uint32_t m_anLayerGroupIndex[kLayerTableSize] = {};
  std::vector<std::string> m_astrGroupNames;
  std::vector<uint32_t> m_anGroupFlags;
  uint32_t m_anLayerValue[kLayerTableSize] = {};
  std::vector<std::string> m_astrLayerName = std::vector<std::string>(kLayerTableSize);
  std::vector<std::string> m_astrCodeName;
  std::vector<uint32_t> m_anCode;
  std::vector<std::string> m_astrGroupLayerName = std::vector<std::string>(kGroupLayerCount);
  MeasureSizeRecord m_measureSize = {};
  int32_t m_bAxesShown = 0;
  int32_t m_bMasksChanged = 0;
  int32_t m_bLayersChanged = 0;
  std::vector<LayoutData*> m_arrLayouts;
  ScreenData63 m_screens;
  PaperData63 m_papers;
  std::map<int32_t, int32_t> m_mapLayerTag;
  int32_t m_nReadFileLayer = 0;
  std::map<int32_t, int32_t> m_mapGroupService;
  int32_t m_nTrailerWord = 0;
  std::string m_strPropertyName;
  std::string m_strComment;
};
