#pragma once
// The per-drawing data object and the current drawing.
//
// Every open drawing has one Database, built and destroyed with its
// document. Each drawing owns its store context (store/store_context.h:
// entity chain, numbers, undo stops, entity index, display tables); the
// store works on the current drawing's. PushCurrent makes a drawing current
// and swaps the previous one out (onto DatabaseStack); PopCurrent undoes
// the last push.
// Every document action, view operation and command runs between a push and
// its pop, so the store always works on the right drawing.
//
// The drawing's data and operations live in its components, each with its
// own header (document/drawing_tables.h, command_history.h, entity_links.h,
// file_state.h, view_registry.h, handover_data.h, shading.h): include the
// header of the component you use. Database keeps the current-drawing
// swap, the part shape cache and the names other folders call, which
// forward to the components.
//
// Everything runs on the UI thread; none of it is guarded.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/drawing_context.h"
#include "document/drawing_limits.h"
#include "document/handover_records.h"
#include "document/screen_tables.h"
#include "entitygeom/part_shape_source.h"
#include "store/db_file.h"
#include "store/index_map.h"
#include "store/store.h"
#include "store/value_records.h"

class BaseRubber;
class CNARODoc;
class CommandHistory;
class DrawingPickTarget;
class DocumentFileState;
class DrawingTables;
class EntityLinks;
class HandoverData;
struct ShadingData;
class ViewRegistry;
class DbConvertBar;
class FOleClientItem;
class LayoutData;
class ViewCanvas;
class Window;
struct Point3d;
struct RasterState;
struct ViewRecord;

class Database {
 public:
  // Empty tables, screen 1, no entities; appended to AllDatabases.
  Database();
  // Frees what the drawing owns (its entities too), deletes the working
  // image files of its 3D view's keyframes, and leaves AllDatabases (and
  // DatabaseStack); when it was current, or the store still worked on it,
  // no drawing is current afterwards. A drawing context still current goes
  // back to the process's own (document/drawing_context.h).
  virtual ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Makes this drawing current: the current one (this one too: nested
  // pushes stack up) is swapped out onto DatabaseStack, `viewCanvas` (may
  // be null) becomes the current view canvas and this drawing is swapped in.
  void PushCurrent(ViewCanvas* viewCanvas);
  // Undoes the last push (call it on the drawing pushed last): this drawing
  // is swapped out, its previous view canvas comes back, and the drawing on
  // top of DatabaseStack becomes current again (none when it is empty: the
  // store then works on the process's own context).
  void PopCurrent();
  // 1 when this drawing is current or on DatabaseStack, else 0.
  int IsCurrentOrStacked() const;
  // The document's close check: while the drawing is current or stacked a
  // command is running on it; the user is told so and 0 is returned (the
  // close is refused). 1 when it may close.
  int ConfirmCanClose() const;

  // Swap-in: the store pointed at this drawing's store context and the
  // current drawing context at this drawing's (document/drawing_context.h:
  // the measure settings copied in, the current view's screen number taken
  // over as the current screen, or the screen number of the context current
  // before when the drawing has no current view).
  void LoadStoreState();

  // Frees every entity of this drawing, undone versions in front of the
  // chain head included, and empties the entity index; its chain head
  // becomes null.
  void FreeEntities();
  // The entity's subrecords plus, for every subrecord that holds a child
  // chain, those of each entity of that chain (recursively); 0 for null.
  static unsigned CountSubrecordsDeep(const Index* entity);

  // The canvases of the 2D views are kept by Views(); AddView (null is
  // ignored) also sets the canvas's drawing, and the current view is the
  // one the last PushCurrent gave.
  void AddView(ViewCanvas* canvas);
  ViewCanvas* GetActiveView() const;
  // The names of the next `count` command entities behind (undo) / in
  // front of (redo) the current chain head, nearest first ("" for one
  // without a name); returns how many were found.
  static int GetUndoCommandNames(int count, std::vector<std::string>* names);
  static int GetRedoCommandNames(int count, std::vector<std::string>* names);
  // The screen and paper tables (document/screen_tables.h), also known by
  // these names here.
  using PaperSizeUnit = ::PaperSizeUnit;
  using ScreenData63 = ::ScreenData63;
  using PaperData63 = ::PaperData63;

  // ---- Part shapes (document/part_shapes.cpp; the files are described in
  // document/part_shapes.h). A placed part (`brep`) names its part and
  // archive; its shape, a list of triangles, lives outside the drawing.
  //
  // One vertex of a part's triangle (56 bytes as stored) and one triangle
  // (entitygeom/part_shape_source.h, where the placed parts' faces read
  // them).
  using PartVertex = PartShapeVertex;
  using PartTriangle = PartShapeTriangle;
  // A part's shape: its triangles in stored order.
  struct PartRecords {
    std::vector<PartTriangle> records;
    // The shape of a stored part text (a shape block: a little-endian
    // unsigned 32-bit count, then the triangles) replaces the records: the
    // whole triangles behind the count, at most count of them; a text too
    // short for the count (an empty one among them) gives none.
    void Assign(const std::string& text);
  };
  // The shape of a part, from this drawing's cache or read into it: a name
  // beginning with "%" from archive `number`, any other name from the user
  // part folder. The pointer stays valid while the drawing lives. False
  // (nothing cached) when the shape cannot be had.
  bool LoadPartText(const std::string& name, int number, const PartRecords** shape);
  // The converters' look-up while they build a drawing: the current
  // drawing's cache, else archive `number` whatever the name, read into
  // this drawing's cache.
  bool GetPartTextCurrent(const std::string& name, int number, const PartRecords** shape);
  // The cache only.
  bool FindPartText(const std::string& name, const PartRecords** shape) const;
  // The shape of one part read from archive `number` / from the user part
  // folder; false (shape untouched) when it cannot be had.
  static bool ReadPartFromArchive(int number, const std::string& name, PartRecords* shape);
  static bool ReadUserPartFile(const std::string& name, PartRecords* shape);
  // After a save: every cached user part (a name not beginning with "%")
  // back into its file in the user part folder, each file replaced
  // atomically. False when the cache is empty or a part was not written.
  bool WriteUserPartTexts() const;
  // A copy of the cached shape of the name (an empty entry is made for a
  // name not yet present).
  void GetPartRecords(const std::string& name, PartRecords* records);
  // The label conversion step after a drawing was converted: runs the label
  // converter (document/label_conversion.h; none installed: no labels) on
  // the layer of the default setting "CGConfirmLay" (102) and,
  // when it made labels, asks the next command end to rebuild the 3D view.
  void RunLabelConversion(uint8_t mode);

  // ---- The components of the drawing. Each keeps its own data; the
  // drawing holds one of each for its whole life.
  DrawingTables& Tables() { return *m_tables; }
  const DrawingTables& Tables() const { return *m_tables; }
  CommandHistory& History() { return *m_history; }
  const CommandHistory& History() const { return *m_history; }
  EntityLinks& Links() { return *m_links; }
  const EntityLinks& Links() const { return *m_links; }
  DocumentFileState& File() { return *m_file; }
  const DocumentFileState& File() const { return *m_file; }
  ViewRegistry& Views() { return *m_views; }
  const ViewRegistry& Views() const { return *m_views; }
  ShadingData& Shading() { return *m_shading; }
  const ShadingData& Shading() const { return *m_shading; }
  HandoverData& Handover() { return *m_handover; }
  const HandoverData& Handover() const { return *m_handover; }
  // The drawing's store: its entity chain, highest-number table, undo and
  // redo stops, entity index, display masks (flag bytes) and layer styles
  // (colour in bits 16-31, pen width in bits 8-15, line pattern in bits
  // 0-7). The store works on it while this drawing is current.
  StoreContext& Store() { return m_store; }
  const StoreContext& Store() const { return m_store; }
  // The drawing's context of the searches and picks: its view-record list,
  // the copy of its measure settings and the current screen
  // (document/drawing_context.h). Current while this drawing is.
  DrawingContext& Context() { return m_context; }
  const DrawingContext& Context() const { return m_context; }
  // The document of the drawing, set by the document right after
  // construction.
  CNARODoc*& Document() { return m_pDocument; }
  CNARODoc* Document() const { return m_pDocument; }
  // The shapes this drawing has used, by part name (compared exactly);
  // nothing is evicted.
  std::map<std::string, PartRecords>& PartTexts() { return m_mapPartText; }
  const std::map<std::string, PartRecords>& PartTexts() const { return m_mapPartText; }
  // The running command that takes the clicks of the drawing's 3D view
  // (document/pick_target.h; not owned; null: none). The command clears it
  // before it goes.
  void SetPickTarget(DrawingPickTarget* target) { m_pPickTarget = target; }
  DrawingPickTarget* GetPickTarget() const { return m_pPickTarget; }

  // ---- The names the other folders call: one-line forwards to the
  // components, documented in the component headers.
  //
  // Tables() (document/drawing_tables.h).
  int GetLayerColor(int layer) const;
  uint32_t GetLayerGroupIndex(int layer) const;
  int GetLayerGroupName(int index, std::string* out) const;
  const std::string& GetLayerName(int layer) const;
  void SetLayerColor(int layer, int color);
  void SetLayerPattern(int layer, int pattern);
  void SetLayerPenWidth(int layer, int width);
  void SetLayerValue(int layer, uint32_t value);
  void SetLayerGroupByName(int layer, const char* name, int start);
  void SetLayerName(int layer, const char* name);
  void SetGroupLayer(int layer, uint32_t value, const char* name);
  void SetLayerMaskBit1(int layer, int clear);
  void SetLayerMaskBit2(int layer, int clear);
  void GetMeasureSize(MeasureSizeRecord* out) const;
  void AddLayout(const LayoutData& layout);
  int GetLayout(int index, LayoutData* out) const;
  void CountEntitiesByKind(int32_t* modelCounts, int32_t* drawCounts, int byModeNumber) const;
  void SetViewScaleEntry(int group, int serviceCode);
  int GetViewScaleEntry(int group) const;
  void LoadDrawingTables();
  [[nodiscard]] bool SaveDrawingTables();
  // History() (document/command_history.h).
  [[nodiscard]] int BeginCommand(const char* name);
  void EndCommand(int followLinks);
  void Undo(int n);
  void Redo(int n);
  int UndoSteps(int k, int* full, std::vector<Index*>* hidden, std::vector<Index*>* shown);
  int RedoSteps(int k, int* full, std::vector<Index*>* hidden, std::vector<Index*>* shown);
  // File() (document/file_state.h).
  int OpenDocumentFile(const char* path);
  int NewFromTemplate();
  int SaveDocumentFile(const char* path);
  void ShowDocumentError(const char* caption);
  void GetDocumentPathName(std::string* out) const;
  void UpdateDocumentTitle(std::string* out);
  int IsPipeUnitFrame() const;
  int IsSingleItemFrame() const;
  int IsDocumentModified() const;
  void ClearSavedEntityTop();
  void ClearDocument();
  int CloseJournal(int deleteFile);
  int CheckDrawingVersion();
  // Views() (document/view_registry.h).
  void RemoveView(ViewCanvas* canvas);
  int64_t GetViewCount() const;
  ViewCanvas* GetViewAt(int index) const;
  Window* GetViewWindow(int index) const;
  Window* GetActiveViewWnd() const;
  void RebuildExtraScreens();
  void BuildViewRecords();
  void RemoveDummyViews();
  void SendToViews(const uint8_t flags[kLayerTableSize]);
  int FitViewToDrawing(Index* viewEntity);
  void ReconcileOleItems(int start, Index* chain);
  // Links() (document/entity_links.h).
  void AddEntityLink(uint64_t elementKey, uint64_t entityId);
  uint64_t FindEntityLink(uint64_t entityId) const;
  void GetEntityLinks(uint64_t elementKey, std::vector<uint64_t>* ids) const;
  int GetLinkedEntities(uint64_t entityId, std::vector<uint64_t>* ids) const;
  bool GetSortRecord(uint64_t elementKey, NameTextRecord* record) const;
  void RemoveEntityLink(uint64_t elementKey, uint64_t entityId);
  int DeleteLinkedEntities(uint64_t elementKey);
  void SetPartLinks(uint64_t key, const std::vector<uint64_t>& linkedKeys);
  void SetEntityValue(uint64_t key, int32_t value);
  void ClearEntityValues();
  const std::map<uint64_t, int32_t>& GetEntityValueMap() const;
  bool GetNumberData(uint64_t key, int32_t* value) const;
  void SetEntityGroup(uint64_t elementKey, const NameTextRecord* record);
  void SetEntityData(uint64_t key, void* data);
  void* FindEntityData(uint64_t key) const;
  void AddCheckedNumber(uint64_t id);
  bool HasCheckedNumber(uint64_t id) const;
  void AddPendingNumber(uint64_t id);
  void DeletePendingGroups();
  void MarkNumber(uint64_t id);
  bool HasMarkedNumber(uint64_t id) const;
  void FindLinkSet(uint64_t entityId, std::vector<uint64_t>* ids) const;
  // Handover() (document/handover_data.h).
  void GetDrawingInfo(int32_t* number, std::string* path, std::string* name, std::vector<std::string>* sheets) const;
  void SetDrawingInfo(int32_t number, const std::string& path, const std::string& name,
                      const std::vector<std::string>& sheets);
  void SetNameMapText(const std::string& name, const SheetMapEntry& entry);
  const SheetMapEntry* FindNameMapText(const std::string& name) const;
  void CopyPartsList(std::vector<SheetMapEntry>* list) const;
  void SetNameText(const std::string& name, const NameTextRecord& record);
  const NameTextRecord* FindNameText(const std::string& name) const;
  // The figure information the 2D application sent last while this
  // drawing's window was active; the figure-information command shows it.
  void SetFigInfoText(const std::string& text);
  const std::string& FigInfoText() const;

 private:
  void DeleteKeyframeImageFiles();

  CNARODoc* m_pDocument = nullptr;
  StoreContext m_store;
  DrawingContext m_context;
  std::unique_ptr<DrawingTables> m_tables;
  std::unique_ptr<CommandHistory> m_history;
  std::unique_ptr<EntityLinks> m_links;
  std::unique_ptr<DocumentFileState> m_file;
  std::unique_ptr<ViewRegistry> m_views;
  std::unique_ptr<ShadingData> m_shading;
  std::unique_ptr<HandoverData> m_handover;
  std::map<std::string, PartRecords> m_mapPartText;
  DrawingPickTarget* m_pPickTarget = nullptr;
};

// ---------------------------------------------------------------------------
// Process-wide state of the drawings.

// Every Database in construction order.
extern std::vector<Database*> AllDatabases;
// The current drawing, or null.
extern Database* CurrentDatabase;
// The previously current drawings, the last pushed at the back.
extern std::vector<Database*> DatabaseStack;
// The new drawing numbered 1 while nothing has happened to it, or null.
extern Database* UntouchedNewDrawing;

inline Database* GetCurrentDatabase() { return CurrentDatabase; }
// Sets the current drawing and points the store at its context (null: at
// the process's own), without the rest of the swap: the current drawing
// context (view list, measure settings, screen) stays where it is. For
// tests and tools that manage that state themselves.
void SetCurrentDatabase(Database* db);

// The index-th entry of AllDatabases; null when index is negative or not
// below the count.
Database* GetDatabaseAt(int index);
int GetDatabaseCount();

// Forgets every drawing (the objects stay with their owners) and puts the
// variables above back to their state at start (process reset).
void ResetDatabaseState();
